/*
 * Exercises the file-backed symbol store and the value type and outline parser it goes with. Each
 * store test works in its own temporary folder, waits for the store's tasks with awaitTask, and
 * then looks at the result through read, the raw file, the symbolsChanged signal or the captured
 * log. The later tests need no files: they check the text form, equality and hash of a symbol, and
 * how kitSymbolPath turns outline text into a painter path. Qt Test runs init and cleanup around
 * every data row too, so rows share no stored state.
 */
#include "services/kit_symbols.h"
#include "support/await_task.h"
#include "support/kit_symbol_values.h"
#include "support/log_capture.h"
#include "support/test_registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace mosalo;
using test::awaitTask;
using test::LogCapture;
using test::makeKitSymbol;

namespace {

// Painter paths compare by fill rule as well as by elements, so each expected path must start with
// the even-odd rule or it would never equal a parsed one.
QPainterPath evenOdd()
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    return path;
}

KitSymbol numbered(int number)
{
    return makeKitSymbol(number);
}

// Start of the warning for an unreadable file. It names k1, so tests that count it must use that
// kit id.
const QString kReadWarning = QStringLiteral("The symbols of kit k1 could not be read:");

} // namespace

class KitSymbolsTest : public QObject {
    Q_OBJECT
private:
    // Declared before the store so that it is destroyed after it; cleanup keeps the same order by
    // hand, and the folder outlives the store that writes into it.
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<LocalKitSymbolsStore> store_;

    QString symbolsFolder() const { return folder_->path() + QStringLiteral("/kit_symbols"); }

    // Puts raw bytes where the store will look, bypassing its own writing. The folder has to be
    // made here because the store does not create it until it has something to write. The file is
    // closed when the function returns, so a following read sees the whole text.
    void writeFile(const QString &kitId, const QByteArray &text)
    {
        QDir().mkpath(symbolsFolder());
        QFile file(store_->pathOf(kitId));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // A file that cannot be opened gives an empty array, the same as an empty file, so this alone
    // cannot prove that a file exists.
    QByteArray fileText(const QString &kitId)
    {
        QFile file(store_->pathOf(kitId));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private Q_SLOTS:
    void init()
    {
        folder_ = std::make_unique<QTemporaryDir>();
        QVERIFY(folder_->isValid());
        store_ = std::make_unique<LocalKitSymbolsStore>(folder_->path());
    }

    void cleanup()
    {
        store_.reset();
        folder_.reset();
    }

    // A put merges by colour: A changes from 1 to 3, while B, which the second call does not
    // mention, keeps its 2.
    void putSetsTheGivenSymbolsOverTheStoredOnes()
    {
        QSignalSpy changed(store_.get(), &KitSymbolsStore::symbolsChanged);
        awaitTask(store_->put(QStringLiteral("k1"),
            { { QStringLiteral("A"), numbered(1) }, { QStringLiteral("B"), numbered(2) } }));
        awaitTask(store_->put(QStringLiteral("k1"), { { QStringLiteral("A"), numbered(3) } }));

        const KitSymbols expected { { QStringLiteral("A"), numbered(3) },
            { QStringLiteral("B"), numbered(2) } };
        QCOMPARE(awaitTask(store_->read(QStringLiteral("k1"))), expected);
        // Compact, a number alone as the only member, A still first.
        QCOMPARE(fileText(QStringLiteral("k1")), R"({"A":{"number":3},"B":{"number":2}})");
        QCOMPARE(changed.count(), 2);
        // The signal's first argument is the id of the kit that changed.
        QCOMPARE(changed.at(1).at(0).toString(), QStringLiteral("k1"));
    }

    void everyFieldIsStoredAndReadBack()
    {
        // The length is given because the data contains a zero byte, at which a plain C string
        // would end.
        const QByteArray picture("\x89PNG\r\n\x1a\n\x00\xff", 10);
        // Besides a fully filled symbol, this covers a picture that is present but has no bytes,
        // and an empty colour key. Both must survive the round trip and not turn into absent
        // values.
        const KitSymbols symbols {
            { QStringLiteral("310"),
                makeKitSymbol(1, QStringLiteral("★"), QStringLiteral("M 0 0 L 1 1"), picture) },
            { QStringLiteral("custom_x"), makeKitSymbol({}, {}, {}, QByteArray()) },
            { QString(), makeKitSymbol({}, QString()) },
        };
        awaitTask(store_->put(QStringLiteral("k1"), symbols));
        QCOMPARE(awaitTask(store_->read(QStringLiteral("k1"))), symbols);
        // Pictures are stored as padded base64 with the standard alphabet: the last byte, 0xff,
        // becomes "/w==".
        QVERIFY(fileText(QStringLiteral("k1")).contains(R"("picture":"iVBORw0KGgoA/w==")"));
    }

    // A picture that is not a text is dropped and the rest of the symbol, here the number 4, is
    // kept without a warning. This is milder than for the other members, and than for a picture
    // text that is not base64; those count as damage in
    // aDamagedFileReadsEmptyAndIsReplacedByTheNextPut.
    void picturesOfAnotherTypeAreLeftOut_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("number") << QByteArray(R"({"A":{"number":4,"picture":5}})");
        QTest::newRow("null") << QByteArray(R"({"A":{"number":4,"picture":null}})");
        QTest::newRow("object") << QByteArray(R"({"A":{"number":4,"picture":{}}})");
    }

    void picturesOfAnotherTypeAreLeftOut()
    {
        QFETCH(QByteArray, text);
        writeFile(QStringLiteral("k1"), text);
        LogCapture log;
        QCOMPARE(awaitTask(store_->read(QStringLiteral("k1"))),
            KitSymbols({ { QStringLiteral("A"), numbered(4) } }));
        QCOMPARE(log.count(LogCapture::Level::warning, kReadWarning), 0);
    }

    void callsThatChangeNothingWriteNothing()
    {
        QSignalSpy changed(store_.get(), &KitSymbolsStore::symbolsChanged);
        awaitTask(store_->put(QStringLiteral("k1"), {}));
        awaitTask(store_->remove(QStringLiteral("k1"), { QStringLiteral("A") }));
        // Not even the folder may appear, since neither an empty put nor a removal from a kit
        // without a file has anything to store.
        QVERIFY(!QFileInfo::exists(symbolsFolder()));

        // The blanks after the colons matter: the store writes compact JSON, so rewriting the same
        // content would change the text and fail the comparison below.
        const QByteArray stored = R"({"B": {"number": 2}})";
        writeFile(QStringLiteral("k2"), stored);
        awaitTask(store_->remove(QStringLiteral("k2"), { QStringLiteral("A") }));
        QCOMPARE(fileText(QStringLiteral("k2")), stored);
        QCOMPARE(changed.count(), 0);
    }

    void removeDropsOnlyTheNamedColours()
    {
        awaitTask(store_->put(QStringLiteral("k1"),
            { { QStringLiteral("A"), numbered(1) },
                { QStringLiteral("B"), numbered(2) },
                { QStringLiteral("C"), numbered(3) } }));
        // Created after the put, so that only the removal is counted. Three names, one of them
        // unknown, still give one signal for the whole call.
        QSignalSpy changed(store_.get(), &KitSymbolsStore::symbolsChanged);
        awaitTask(store_->remove(QStringLiteral("k1"),
            { QStringLiteral("C"), QStringLiteral("X"), QStringLiteral("A") }));
        QCOMPARE(awaitTask(store_->read(QStringLiteral("k1"))),
            KitSymbols({ { QStringLiteral("B"), numbered(2) } }));
        QCOMPARE(changed.count(), 1);
    }

    // A kit that never had symbols is a normal case, unlike a file that exists but is empty, which
    // counts as damaged.
    void aMissingFileReadsEmptyWithoutAWarning()
    {
        LogCapture log;
        QVERIFY(awaitTask(store_->read(QStringLiteral("k1"))).isEmpty());
        QVERIFY(log.lines(LogCapture::Level::warning).isEmpty());
    }

    void aDamagedFileReadsEmptyAndIsReplacedByTheNextPut_data()
    {
        QTest::addColumn<QByteArray>("text");
        // The outer closing brace is left out.
        QTest::newRow("not JSON") << QByteArray("{\"A\": {\"number\": 1}");
        QTest::newRow("not an object") << QByteArray(R"([{"number": 1}])");
        QTest::newRow("member not an object") << QByteArray(R"({"A": 1})");
        QTest::newRow("number as text") << QByteArray(R"({"A": {"number": "1"}})");
        QTest::newRow("number with a fraction") << QByteArray(R"({"A": {"number": 1.5}})");
        // The largest 32-bit int is 2147483647, so 3000000000 is a whole number that does not fit.
        QTest::newRow("number beyond an int") << QByteArray(R"({"A": {"number": 3000000000}})");
        // Null is not the same as leaving the member out: a symbol without a number is valid and
        // reads back in everyFieldIsStoredAndReadBack.
        QTest::newRow("number null") << QByteArray(R"({"A": {"number": null}})");
        QTest::newRow("char not a text") << QByteArray(R"({"A": {"char": 7}})");
        QTest::newRow("outline not a text") << QByteArray(R"({"A": {"outline": ["M"]}})");
        QTest::newRow("picture not base64") << QByteArray(R"({"A": {"picture": "a*b"}})");
        // The brackets balance, so this is well-formed JSON: 200 arrays, one inside the other.
        QTest::newRow("too deep") << QByteArray(200, '[') + QByteArray(200, ']');
        // The byte 0xff cannot occur anywhere in UTF-8.
        QTest::newRow("not UTF-8") << QByteArray("{\"A\": {\"char\": \"\xff\"}}");
        QTest::newRow("empty") << QByteArray();
    }

    void aDamagedFileReadsEmptyAndIsReplacedByTheNextPut()
    {
        QFETCH(QByteArray, text);
        writeFile(QStringLiteral("k1"), text);
        LogCapture log;
        QVERIFY(awaitTask(store_->read(QStringLiteral("k1"))).isEmpty());
        // Checked before the put below, so the count covers the read alone.
        QCOMPARE(log.count(LogCapture::Level::warning, kReadWarning), 1);

        // A put merges into what is stored, and damaged content counts as nothing stored, so C
        // must be the only symbol afterwards.
        awaitTask(store_->put(QStringLiteral("k1"), { { QStringLiteral("C"), numbered(9) } }));
        QCOMPARE(awaitTask(store_->read(QStringLiteral("k1"))),
            KitSymbols({ { QStringLiteral("C"), numbered(9) } }));
    }

    void everyKitIdStaysInsideTheSymbolsFolder_data()
    {
        QTest::addColumn<QString>("kitId");
        QTest::newRow("slash and blank") << QStringLiteral("a/b c");
        QTest::newRow("parent") << QStringLiteral("..");
        QTest::newRow("self") << QStringLiteral(".");
        QTest::newRow("empty") << QString();
        QTest::newRow("climbing") << QStringLiteral("../../outside");
        QTest::newRow("backslash") << QStringLiteral("..\\x");
        // The percent sign has to be encoded as well, or this id could not be told from one with
        // real slashes.
        QTest::newRow("encoded slash") << QStringLiteral("%2F..%2F");
        QTest::newRow("not ASCII") << QStringLiteral("ü/ñ");
    }

    void everyKitIdStaysInsideTheSymbolsFolder()
    {
        QFETCH(QString, kitId);
        const QFileInfo file(store_->pathOf(kitId));
        QCOMPARE(file.absolutePath(), symbolsFolder());
        QVERIFY(file.fileName().endsWith(QStringLiteral(".json")));

        // Writing for real shows where the file ends up, not just what pathOf claims. The listings
        // include hidden entries, so anything left behind by the write would be noticed too.
        const KitSymbols symbols { { QStringLiteral("A"), numbered(1) } };
        awaitTask(store_->put(kitId, symbols));
        QCOMPARE(awaitTask(store_->read(kitId)), symbols);
        // The folder given holds the symbols folder and nothing else; that holds one file.
        QCOMPARE(
            QDir(folder_->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList { QStringLiteral("kit_symbols") });
        QCOMPARE(QDir(symbolsFolder())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                     .size(),
            1);
    }

    // Two ids sharing a file would overwrite each other's symbols. "a/b" becomes a%2Fb, so the id
    // "a%2Fb" must get another name, which requires its percent sign to be encoded.
    void distinctKitIdsHaveDistinctFiles()
    {
        QVERIFY(store_->pathOf(QStringLiteral("a/b")) != store_->pathOf(QStringLiteral("a%2Fb")));
        QVERIFY(store_->pathOf(QStringLiteral(".")) != store_->pathOf(QString()));
        // The slash becomes %2F and the blank %20, while the marks !*'()~ stay as they are.
        QCOMPARE(QFileInfo(store_->pathOf(QStringLiteral("a/b c!*'()~"))).fileName(),
            QStringLiteral("a%2Fb%20c!*'()~.json"));
    }

    // Without a line of calls per kit, each call would read the file the others had not yet
    // written, and only the last write would count.
    void callsForOneKitStartedTogetherAllCount()
    {
        // C is stored beforehand so that the removal started below has something to drop.
        awaitTask(store_->put(QStringLiteral("k1"), { { QStringLiteral("C"), numbered(3) } }));
        QSignalSpy changed(store_.get(), &KitSymbolsStore::symbolsChanged);

        // None of these tasks is awaited before the next is started, so the calls for k1 overlap.
        // The result is right only if each works on what the one before it left: A added, B added,
        // C removed.
        auto first = store_->put(QStringLiteral("k1"), { { QStringLiteral("A"), numbered(1) } });
        auto second = store_->put(QStringLiteral("k1"), { { QStringLiteral("B"), numbered(2) } });
        auto third = store_->remove(QStringLiteral("k1"), { QStringLiteral("C") });
        auto other = store_->put(QStringLiteral("k2"), { { QStringLiteral("Z"), numbered(0) } });
        auto reading = store_->read(QStringLiteral("k1"));
        awaitTask(std::move(first));
        awaitTask(std::move(second));
        awaitTask(std::move(third));
        awaitTask(std::move(other));

        const KitSymbols expected { { QStringLiteral("A"), numbered(1) },
            { QStringLiteral("B"), numbered(2) } };
        // A read started after the writes sees all of them.
        QCOMPARE(awaitTask(std::move(reading)), expected);
        QCOMPARE(awaitTask(store_->read(QStringLiteral("k1"))), expected);
        // Two puts and one removal for k1 plus one put for k2; the put of C came before the spy.
        QCOMPARE(changed.count(), 4);
    }

    void aFailedWriteReachesTheCallerAndTheNextCallStillRuns()
    {
        // A file where the symbols folder should be makes every write fail.
        QFile blocker(symbolsFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QSignalSpy changed(store_.get(), &KitSymbolsStore::symbolsChanged);
        // The error surfaces where the task is awaited, and no signal may announce a change that
        // was not stored.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
            awaitTask(store_->put(QStringLiteral("k1"), { { QStringLiteral("A"), numbered(1) } })));
        QCOMPARE(changed.count(), 0);

        // With the blocker gone the folder can be created. The second put uses the same kit, so it
        // would hang or fail if the first failure held up later calls for that kit. Only B is
        // expected, because A was never stored.
        QVERIFY(blocker.remove());
        awaitTask(store_->put(QStringLiteral("k1"), { { QStringLiteral("B"), numbered(2) } }));
        QCOMPARE(awaitTask(store_->read(QStringLiteral("k1"))),
            KitSymbols({ { QStringLiteral("B"), numbered(2) } }));
    }

    // The store is destroyed while its put may still be running. The task must finish without
    // using the deleted object and still complete the write, which a new store on the same folder
    // then reads.
    void aStoreDeletedDuringACallIsNotTouched()
    {
        auto writing = store_->put(QStringLiteral("k1"), { { QStringLiteral("A"), numbered(1) } });
        store_.reset();
        awaitTask(std::move(writing));
        store_ = std::make_unique<LocalKitSymbolsStore>(folder_->path());
        QCOMPARE(awaitTask(store_->read(QStringLiteral("k1"))),
            KitSymbols({ { QStringLiteral("A"), numbered(1) } }));
    }

    // The text names just one content, in the order character, drawing, picture, blank. The first
    // row has an outline as well as a character, and the second a picture as well as an outline.
    // An empty picture still counts as a picture, and a missing number shows as null.
    void symbolsHaveATextForm_data()
    {
        QTest::addColumn<KitSymbol>("symbol");
        QTest::addColumn<QString>("text");
        QTest::newRow("character") << makeKitSymbol(3, QStringLiteral("★"), QStringLiteral("M"))
                                   << QStringLiteral("KitSymbol(3, ★)");
        QTest::newRow("drawing") << KitSymbol { 3, {}, QStringLiteral("M"), QByteArray("x") }
                                 << QStringLiteral("KitSymbol(3, drawing)");
        QTest::newRow("picture") << makeKitSymbol({}, {}, {}, QByteArray())
                                 << QStringLiteral("KitSymbol(null, picture)");
        QTest::newRow("blank") << numbered(5) << QStringLiteral("KitSymbol(5, blank)");
    }

    void symbolsHaveATextForm()
    {
        QFETCH(KitSymbol, symbol);
        QFETCH(QString, text);
        QCOMPARE(symbol.toString(), text);
    }

    // Each row differs from the symbol in the test in exactly one field, so a field left out of
    // the comparison or the hash fails its own row. The empty outline row separates an outline
    // that is present but empty from an absent one.
    void symbolsCompareAndHashByEveryField_data()
    {
        QTest::addColumn<KitSymbol>("other");
        QTest::newRow("number") << KitSymbol { 2, QStringLiteral("a"), {}, QByteArray("p") };
        QTest::newRow("no number") << KitSymbol { {}, QStringLiteral("a"), {}, QByteArray("p") };
        QTest::newRow("character") << KitSymbol { 1, QStringLiteral("b"), {}, QByteArray("p") };
        QTest::newRow("empty outline")
            << makeKitSymbol(1, QStringLiteral("a"), QString(), QByteArray("p"));
        QTest::newRow("picture bytes") << KitSymbol { 1, QStringLiteral("a"), {}, QByteArray("q") };
        QTest::newRow("no picture") << makeKitSymbol(1, QStringLiteral("a"));
    }

    void symbolsCompareAndHashByEveryField()
    {
        QFETCH(KitSymbol, other);
        const KitSymbol symbol { 1, QStringLiteral("a"), {}, QByteArray("p") };
        // A picture equal by content but held in another buffer.
        const KitSymbol copy { 1, QStringLiteral("a"), {}, QByteArray(1, 'p') };
        QCOMPARE(symbol, copy);
        QCOMPARE(qHash(symbol), qHash(copy));
        QVERIFY(!(symbol == other));
        // Unequal values may share a hash in general; for these rows a difference shows that the
        // changed field enters it.
        QVERIFY(qHash(symbol) != qHash(other));
    }

    void readsOutlines_data()
    {
        QTest::addColumn<QString>("outline");
        QTest::addColumn<qreal>("side");
        // None for an invalid outline.
        QTest::addColumn<std::optional<QPainterPath>>("expected");

        QPainterPath triangle = evenOdd();
        triangle.moveTo(10, 10);
        triangle.lineTo(90, 10);
        triangle.lineTo(50, 90);
        triangle.closeSubpath();
        QTest::newRow("triangle") << QStringLiteral("M 10 10 L 90 10 L 50 90 Z") << 100.0
                                  << std::optional(triangle);
        // Outline coordinates run on a scale of 100, so side 36 multiplies by 0.36: 10 becomes 3.6
        // and 90 becomes 32.4. The rows with side 100 keep their numbers unchanged.
        QPainterPath scaled = evenOdd();
        scaled.moveTo(3.6, 3.6);
        scaled.lineTo(32.4, 3.6);
        QTest::newRow("scaled to the side")
            << QStringLiteral("M 10 10 L 90 10") << 36.0 << std::optional(scaled);
        // Further pairs after M are moves again, not lines as in SVG path data.
        QPainterPath moves = evenOdd();
        moves.moveTo(10, 10);
        moves.moveTo(90, 90);
        QTest::newRow("two moves")
            << QStringLiteral("M 10 10 90 90") << 100.0 << std::optional(moves);
        // Commas separate like blanks, a command letter needs no space around it, and a second
        // pair after L draws a second line.
        QPainterPath lines = evenOdd();
        lines.moveTo(0, 0);
        lines.lineTo(1, 2);
        lines.lineTo(3, 4);
        QTest::newRow("lines go on")
            << QStringLiteral("M0,0L1,2,3,4") << 100.0 << std::optional(lines);
        // Q takes one control point and an end point, C two control points and an end point.
        QPainterPath curves = evenOdd();
        curves.moveTo(0, 0);
        curves.quadTo(1, 2, 3, 4);
        curves.cubicTo(5, 6, 7, 8, 9, 10);
        curves.quadTo(11, 12, 13, 14);
        QTest::newRow("curves") << QStringLiteral("M 0 0 Q 1 2 3 4 C 5 6 7 8 9 10 Q 11 12 13 14")
                                << 100.0 << std::optional(curves);
        // A minus or a second dot begins a new number: ".5-3.5" gives 0.5 and -3.5, and "1.2.3"
        // gives 1.2 and 0.3. A trailing dot is allowed, so "3." is 3.
        QPainterPath numbers = evenOdd();
        numbers.moveTo(0.5, -3.5);
        numbers.lineTo(3, 4);
        numbers.lineTo(1.2, 0.3);
        QTest::newRow("number forms")
            << QStringLiteral("M.5-3.5L3. 4 1.2.3") << 100.0 << std::optional(numbers);
        // A minus with no digits right after it is skipped: "- 1" gives 1, and "--2" gives -2.
        QPainterPath minus = evenOdd();
        minus.moveTo(1, -2);
        QTest::newRow("minus alone separates")
            << QStringLiteral("M - 1 --2") << 100.0 << std::optional(minus);
        // The letter e only separates, so "1e5" is the pair 1 and 5, not 100000.
        QPainterPath noExponent = evenOdd();
        noExponent.moveTo(1, 5);
        QTest::newRow("no exponent")
            << QStringLiteral("M 1e5") << 100.0 << std::optional(noExponent);
        // An empty outline is valid and gives an empty path, not the missing value of the rows
        // below.
        QTest::newRow("empty") << QString() << 100.0 << std::optional(evenOdd());

        const std::optional<QPainterPath> invalid;
        // M needs two numbers and has only one when L begins.
        QTest::newRow("incomplete before a command")
            << QStringLiteral("M 10 L 20 20") << 100.0 << invalid;
        QTest::newRow("number after Z") << QStringLiteral("Z 10 10") << 100.0 << invalid;
        QTest::newRow("number before a command") << QStringLiteral("10 10") << 100.0 << invalid;
        QTest::newRow("small letters are no commands")
            << QStringLiteral("m 10 10") << 100.0 << invalid;
        // C needs six numbers and the text ends after five.
        QTest::newRow("ends incomplete") << QStringLiteral("M 0 0 C 1 2 3 4 5") << 100.0 << invalid;
        // A one followed by 400 zeros; a double ends near 1.8e308.
        QTest::newRow("beyond a double")
            << QStringLiteral("M 1%1 0").arg(QString(400, u'0')) << 100.0 << invalid;
    }

    void readsOutlines()
    {
        QFETCH(QString, outline);
        QFETCH(qreal, side);
        QFETCH(std::optional<QPainterPath>, expected);
        const auto path = kitSymbolPath(outline, side);
        // Validity is compared first, so that the path is dereferenced only when there is one.
        QCOMPARE(path.has_value(), expected.has_value());
        if (path)
            QCOMPARE(*path, *expected);
    }

    // Both squares run in the same direction, so a winding fill would also fill the inner one;
    // only the even-odd rule leaves it open.
    void innerFiguresCutHoles()
    {
        const auto path = kitSymbolPath(QStringLiteral("M 0 0 L 100 0 L 100 100 L 0 100 Z "
                                                       "M 25 25 L 75 25 L 75 75 L 25 75 Z"),
            40);
        QVERIFY(path);
        // Side 40 scales by 0.4: the outer square spans 0 to 40 and the inner one 10 to 30. So (4,
        // 4) lies in the frame and (20, 20) in the hole.
        QVERIFY(path->contains(QPointF(4, 4)));
        QVERIFY(!path->contains(QPointF(20, 20)));
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated meta-object code has to
// be included below.
MOSALO_TEST(KitSymbolsTest)
#include "kit_symbols_test.moc"
