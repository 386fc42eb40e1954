/*
 * Runs the custom colours repository against the storage backends and compares three views of its
 * state: the list in memory, the number of publications and the stored document. A change shows in
 * memory at once and reaches the store later, so memory is checked directly and the store by
 * polling. Documents put into the store directly play the part of other devices, including damaged
 * ones that must be neither shown nor overwritten. Most tests run once per backend through a data
 * table; those that need unparseable text or closely interleaved deliveries use the synchronised
 * store alone.
 */
#include "custom_colors_backends.h"

#include "backend_rows.h"
#include "repos/custom_colors_repository.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/test_registry.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>

#include <memory>
#include <stdexcept>

using namespace mosalo;

namespace {

// Anchored at both ends, so an id with an eleventh letter or a digit fails as well.
const QRegularExpression kCustomId(QStringLiteral("^custom_[A-Za-z]{10}$"));

// The keys stand in the order in which a colour is written, because the tests compare dumped text
// and a different order would fail.
Json colourJson(const char *id, const char *code, const char *name, quint32 argb)
{
    return Json {
        { "colorId", id }, { "colorCode", code }, { "colorName", name }, { "color", argb }
    };
}

QStringList idsOf(const QList<ColorCodeItem> &colors)
{
    QStringList ids;
    for (const ColorCodeItem &color : colors)
        ids.append(color.colorId);
    return ids;
}

// Null both when nothing is stored and when the document lacks the list. A null value has size 0,
// so a polling comparison of sizes can start before the first write is done.
Json storedList(test::CustomColorsBackend &backend)
{
    const auto document = backend.storedDocument();
    return document ? document->value("customColors", Json()) : Json();
}

// JSON compared as text, so that a failure shows both values.
QString dumped(const Json &json)
{
    return QString::fromStdString(json.dump());
}

// The text for no document is no JSON, so it cannot be mistaken for a stored value.
QString dumped(const std::optional<Json> &json)
{
    return json ? dumped(*json) : QStringLiteral("(nothing stored)");
}

} // namespace

class CustomColorsRepositoryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after each data row, also when a failed check has left the test early, so no backend
    // reaches the next row.
    void cleanup() { backend_.reset(); }

    void newIdsAreTenLettersOfBothCases()
    {
        // A fixed seed, so the same 200 ids are checked in each run.
        QRandomGenerator random(42);
        bool sawLower = false;
        bool sawUpper = false;
        for (int i = 0; i < 200; ++i) {
            const QString id = newCustomColorId(random);
            QVERIFY2(kCustomId.match(id).hasMatch(), qPrintable(id));
            // Skips the seven characters of "custom_", whose lower case would otherwise make the
            // check for lower-case letters pass by itself.
            const QString letters = id.mid(7);
            // Text that changes when it is put in upper case holds at least one lower-case letter;
            // the next line does the same the other way round.
            sawLower = sawLower || letters != letters.toUpper();
            sawUpper = sawUpper || letters != letters.toLower();
        }
        QVERIFY(sawLower);
        QVERIFY(sawUpper);
    }

    void readsTheStoredList_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("document");
        QTest::addColumn<QStringList>("ids");
        for (const QString &backend : test::customColorsBackendNames()) {
            // The ids are not in alphabetical order, so a repository that sorted its list would
            // fail. The second colour has a code and the first has nothing but an id, which is
            // enough to be read.
            test::backendRow(backend, "two colours in order")
                << R"({"customColors":[{"colorId":"custom_b"},{"colorId":"custom_a","colorCode":"A1"}]})"
                << QStringList { "custom_b", "custom_a" };
            test::backendRow(backend, "a document without the list")
                << R"({"other":1})" << QStringList {};
            test::backendRow(backend, "a null list")
                << R"({"customColors":null})" << QStringList {};
            test::backendRow(backend, "a list that is not a list")
                << R"({"customColors":3})" << QStringList {};
        }
    }

    void readsTheStoredList()
    {
        QFETCH(QString, backend);
        QFETCH(QString, document);
        QFETCH(QStringList, ids);
        start(backend);
        // A fresh store yields an empty list, so whatever is read below comes from the stored
        // document.
        QVERIFY(backend_->repository().customColors().isEmpty());

        // Returns only after another publication, so the rows that expect no colours check a
        // delivered list and not the empty one from the start.
        backend_->storeDocument(Json::parse(document.toStdString()));

        QCOMPARE(idsOf(backend_->repository().customColors()), ids);
    }

    void aRowThatIsNoDocumentReadsAsNoColours_data()
    {
        QTest::addColumn<QString>("data");
        // The number of errors that must be logged: an empty text counts as no colours without
        // complaint, while a text that cannot be used is reported once.
        QTest::addColumn<int>("errors");
        QTest::newRow("empty text") << "" << 0;
        QTest::newRow("not JSON") << "{customColors" << 1;
        QTest::newRow("a JSON list") << R"([{"colorId":"custom_a"}])" << 1;
        // 1e400 is well formed but beyond the largest double, about 1.8e308, so it fails as a
        // number and not as syntax.
        QTest::newRow("a number out of range") << R"({"customColors":[1e400]})" << 1;
    }

    void aRowThatIsNoDocumentReadsAsNoColours()
    {
        QFETCH(QString, data);
        QFETCH(int, errors);
        // Created by its own type, because storing raw text is not part of the common interface.
        auto backend = std::make_unique<test::PowerSyncCustomColorsBackend>();
        // Starts from one colour, so that the empty list below proves that the bad row was read
        // and replaced it.
        backend->storeDocument(Json::parse(R"({"customColors":[{"colorId":"custom_a"}]})"));
        QCOMPARE(backend->repository().customColors().size(), 1);
        test::LogCapture log;

        backend->storeData(data.toStdString());

        QVERIFY(backend->repository().customColors().isEmpty());
        QCOMPARE(
            log.count(test::LogCapture::Level::error, "Error parsing custom colors row: "), errors);
    }

    void aStoredListThatDoesNotReadIsNeverOverwritten_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("data");
        // A list of the wrong type is still valid JSON and can be stored in either backend. The
        // rows after it hold text that does not parse, which a store that takes parsed documents
        // cannot be given.
        for (const QString &backend : test::customColorsBackendNames())
            test::backendRow(backend, "a list that is not a list") << R"({"customColors":3})";
        QTest::newRow("powersync: not JSON") << "powersync"
                                             << "{customColors";
        QTest::newRow("powersync: a number out of range")
            << "powersync"
            << R"({"customColors":[{"colorId":"custom_a","color":1e400}]})";
    }

    void aStoredListThatDoesNotReadIsNeverOverwritten()
    {
        QFETCH(QString, backend);
        QFETCH(QString, data);
        start(backend);
        auto &repository = backend_->repository();
        // Taken before the colour is added, since the wait below counts two publications from
        // here.
        const int before = backend_->publications();
        repository.addNewCustomColor(
            QColor(Qt::red), QStringLiteral("N1"), QStringLiteral("Poppy"));
        QTRY_VERIFY(backend_->storedDocument().has_value());
        // The colour is published from memory, then read back from its write; that read must
        // come before the damaged list is stored, or it would pass for the list's delivery.
        QTRY_VERIFY(backend_->publications() >= before + 2);
        {
            test::LogCapture log;
            if (backend == QLatin1String("powersync"))
                static_cast<test::PowerSyncCustomColorsBackend &>(*backend_).storeData(
                    data.toStdString());
            else
                backend_->storeDocument(Json::parse(data.toStdString()));
        }
        // The state after the damage, against which the document is compared once the refused
        // change is over.
        const QString stored = dumped(backend_->storedDocument());

        // The change must be refused outright. The list in memory is empty by now, so writing it
        // with the new colour would replace whatever the damaged document still holds.
        QVERIFY_THROWS_EXCEPTION(StoredCustomColorsUnreadable,
            repository.addNewCustomColor(
                QColor(Qt::blue), QStringLiteral("N2"), QStringLiteral("Sea")));
        QVERIFY(repository.customColors().isEmpty());
        // Gives a write that must not happen time to show up; without the wait the comparison
        // could pass before it arrived.
        QTest::qWait(50);
        QCOMPARE(dumped(backend_->storedDocument()), stored);

        // Once the list reads again, changes go through.
        backend_->storeDocument(Json::parse(R"({"customColors":[{"colorId":"custom_a"}]})"));
        // The stored entry has only an id, so the code, name and colour below all come from this
        // update.
        repository.updateCustomColor(QColor(Qt::green),
            QStringLiteral("G"),
            QStringLiteral("custom_a"),
            QStringLiteral("Leaf"));
        // 4278255360 is 0xff00ff00, opaque green as alpha, red, green and blue.
        QTRY_COMPARE(dumped(storedList(*backend_)),
            QStringLiteral(
                R"([{"colorId":"custom_a","colorCode":"G","colorName":"Leaf","color":4278255360}])"));
    }

    void aMalformedEntryIsSkippedAndKeptWhenAColourIsAdded_data()
    {
        test::addBackendRows(test::customColorsBackendNames());
    }

    void aMalformedEntryIsSkippedAndKeptWhenAColourIsAdded()
    {
        QFETCH(QString, backend);
        start(backend);
        // An entry whose id is a number. The bare 3 in the list below is no map at all, so both
        // kinds of unreadable entry are covered.
        const Json malformed = Json { { "colorId", 17 }, { "colorName", "from a newer version" } };
        const Json stored = Json { { "customColors",
            Json::array({ colourJson("custom_a", "A1", "Sky", 0xff0000ffu),
                malformed,
                3,
                colourJson("custom_b", "B2", "Moss", 0xff00ff00u) }) } };
        test::LogCapture log;

        backend_->storeDocument(stored);

        auto &repository = backend_->repository();
        QCOMPARE(idsOf(repository.customColors()), (QStringList { "custom_a", "custom_b" }));
        // One warning for each of the two unreadable entries; a repeated delivery of the same list
        // may log them again, so this is a lower bound.
        QVERIFY(log.count(test::LogCapture::Level::warning, "Leaving out a custom color") >= 2);

        const ColorCodeItem added = repository.addNewCustomColor(
            QColor(Qt::red), QStringLiteral("N1"), QStringLiteral("Poppy"));

        QCOMPARE(idsOf(repository.customColors()),
            (QStringList { "custom_a", "custom_b", added.colorId }));
        // Readable colours come first and the entries that could not be read follow in their old
        // order: [a, malformed, 3, b] plus a new colour becomes [a, b, new, malformed, 3].
        // Dropping them would lose data that something else wrote.
        const Json expected = Json::array({ colourJson("custom_a", "A1", "Sky", 0xff0000ffu),
            colourJson("custom_b", "B2", "Moss", 0xff00ff00u),
            added.toJson(),
            malformed,
            3 });
        QTRY_COMPARE(dumped(storedList(*backend_)), dumped(expected));
    }

    void addingPublishesFirstAndStoresTheColour_data()
    {
        test::addBackendRows(test::customColorsBackendNames());
    }

    void addingPublishesFirstAndStoresTheColour()
    {
        QFETCH(QString, backend);
        start(backend);
        backend_->storeDocument(Json { { "customColors",
            Json::array({ colourJson("custom_a", "A1", "Sky", 0xff0000ffu) }) } });
        auto &repository = backend_->repository();
        // Taken after the seeding, whose own publication must not count.
        const int seen = backend_->publications();

        const ColorCodeItem added = repository.addNewCustomColor(
            QColor(0x12, 0x34, 0x56), QStringLiteral("N1"), std::nullopt);

        QVERIFY2(kCustomId.match(added.colorId).hasMatch(), qPrintable(added.colorId));
        QCOMPARE(added.colorCode, QStringLiteral("N1"));
        QVERIFY(!added.colorName);
        // Exactly one publication, checked before the event loop runs again, so it comes from
        // memory and not from the store's delivery.
        QCOMPARE(backend_->publications(), seen + 1);
        QCOMPARE(repository.colorById(added.colorId), added);
        QTRY_COMPARE(storedList(*backend_).size(), std::size_t(2));
        // The new colour is appended, so it is the second entry, behind the seeded one.
        QCOMPARE(dumped(storedList(*backend_)[1]), dumped(added.toJson()));
        // The document holds the list and no other key.
        QCOMPARE(backend_->storedDocument()->size(), std::size_t(1));
    }

    // The store's deliveries of reads taken before a later write never show the list as it was
    // before that write, so a colour added then is added to the whole list.
    void coloursAddedOneAfterAnotherAreNeverLost()
    {
        start(QStringLiteral("powersync"));
        auto &repository = backend_->repository();
        // The size of each published list, in order; a list that went back to an earlier state
        // would show as a drop.
        QList<qsizetype> shownSizes;
        connect(&repository,
            &CustomColorsRepository::customColorsChanged,
            this,
            [&shownSizes](
                const QList<ColorCodeItem> &colors) { shownSizes.append(colors.size()); });

        for (int added = 1; added <= 8; ++added) {
            (void)repository.addNewCustomColor(
                std::nullopt, QStringLiteral("C%1").arg(added), std::nullopt);
            // A short pause, so that deliveries of earlier writes fall between later additions.
            // Without it the eight additions would run in one go, and no older read could come in
            // between.
            QTest::qWait(2);
        }
        QTRY_COMPARE(storedList(*backend_).size(), std::size_t(8));
        // Lets late deliveries arrive, since one of them could still replace the full list with an
        // older one.
        QTest::qWait(100);

        QCOMPARE(repository.customColors().size(), 8);
        // Equal sizes in a row are fine, because a colour may be published from memory and again
        // from the store. A run such as 3, 2, 3 fails.
        QVERIFY(std::is_sorted(shownSizes.cbegin(), shownSizes.cend()));
    }

    void updatingChangesTheColourInItsPlace_data()
    {
        test::addBackendRows(test::customColorsBackendNames());
    }

    void updatingChangesTheColourInItsPlace()
    {
        QFETCH(QString, backend);
        start(backend);
        backend_->storeDocument(Json { { "customColors",
            Json::array({ colourJson("custom_a", "A1", "Sky", 0xff0000ffu),
                colourJson("custom_b", "B2", "Moss", 0xff00ff00u) }) } });
        auto &repository = backend_->repository();

        // Changes the first of two colours, so a repository that removed the colour and appended
        // it again would end with custom_b in front.
        repository.updateCustomColor(QColor(Qt::black),
            QStringLiteral("A9"),
            QStringLiteral("custom_a"),
            QStringLiteral("Night"));

        QCOMPARE(idsOf(repository.customColors()), (QStringList { "custom_a", "custom_b" }));
        const ColorCodeItem changed = repository.customColors().front();
        QCOMPARE(changed.colorCode, QStringLiteral("A9"));
        QCOMPARE(changed.colorName, QStringLiteral("Night"));
        QCOMPARE(changed.color, QColor(Qt::black));
        // The first stored entry must be the changed one, so the place is kept in the store as
        // well as in memory.
        QTRY_COMPARE(dumped(storedList(*backend_)[0]), dumped(changed.toJson()));
    }

    void updatingAnUnknownIdFailsBeforeAnythingChanges_data()
    {
        test::addBackendRows(test::customColorsBackendNames());
    }

    void updatingAnUnknownIdFailsBeforeAnythingChanges()
    {
        QFETCH(QString, backend);
        start(backend);
        const Json stored { { "customColors",
            Json::array({ colourJson("custom_a", "A1", "Sky", 0xff0000ffu) }) } };
        backend_->storeDocument(stored);
        const int seen = backend_->publications();

        // Thrown to the caller directly, and the checks below show that neither the list nor the
        // store was touched by then.
        QVERIFY_THROWS_EXCEPTION(std::logic_error,
            backend_->repository().updateCustomColor(
                QColor(Qt::black), QStringLiteral("A9"), QStringLiteral("custom_x"), std::nullopt));

        // Leaves time for a stray write or publication before the counts are compared.
        QTest::qWait(50);
        QCOMPARE(backend_->publications(), seen);
        QCOMPARE(dumped(backend_->storedDocument()), dumped(stored));
        QCOMPARE(backend_->repository().customColors().front().colorCode, QStringLiteral("A1"));
    }

    void aFailedWriteIsLoggedAndTheListStaysPublished_data()
    {
        test::addBackendRows(test::customColorsBackendNames());
    }

    void aFailedWriteIsLoggedAndTheListStaysPublished()
    {
        QFETCH(QString, backend);
        start(backend);
        // Broken after the first list has been published, so only the write of the new colour can
        // fail.
        backend_->breakStore();
        test::LogCapture log;

        const ColorCodeItem added
            = backend_->repository().addNewCustomColor(std::nullopt, std::nullopt, std::nullopt);

        // Adding does not throw when the write fails later; the colour stays in the list in
        // memory.
        QCOMPARE(backend_->repository().colorById(added.colorId), added);
        // The write fails in the background, so the log is polled until its single error appears.
        QTRY_COMPARE(
            log.count(test::LogCapture::Level::error, "Error saving the custom colors: "), 1);
    }

    void closeStopsPublishingAndCanBeCalledTwice_data()
    {
        test::addBackendRows(test::customColorsBackendNames());
    }

    void closeStopsPublishingAndCanBeCalledTwice()
    {
        QFETCH(QString, backend);
        start(backend);
        auto &repository = backend_->repository();
        repository.close();
        // The second call must do nothing.
        repository.close();
        QVERIFY(repository.isClosed());
        const int seen = backend_->publications();

        (void)repository.addNewCustomColor(std::nullopt, QStringLiteral("N1"), std::nullopt);

        // Closing stops the publications but not the writes: the colour added after it still
        // reaches the store.
        QTRY_VERIFY(storedList(*backend_).is_array());
        QTest::qWait(50);
        QCOMPARE(backend_->publications(), seen);
        // The closed repository does not take the added colour into its own list either.
        QVERIFY(repository.customColors().isEmpty());
    }

private:
    // Returns a backend that has already published its first list, so tests compare against a
    // count taken later and not against zero.
    void start(const QString &backend) { backend_ = test::makeCustomColorsBackend(backend); }

    std::unique_ptr<test::CustomColorsBackend> backend_;
};

MOSALO_TEST(CustomColorsRepositoryTest)
#include "custom_colors_repository_test.moc"
