/*
 * Checks the tag repository over a real synchronised SQLite database: normalising labels, refusing
 * bad input, positions, reordering and closing. Changes are published from memory before they are
 * written, and the database watch later delivers the table's state again. The tests therefore look
 * at three places: the published list, the tags table and the queue of changes waiting for upload.
 * A queue that has not grown is the proof that an operation wrote nothing. Each test starts with a
 * fresh account database and a repository whose first delivery has already arrived.
 */
#include "repos/tags/power_sync_tags_repository.h"

#include "platform/sync/sqlite_sync_database.h"
#include "support/account_database_fixture.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/sync_test_device.h"
#include "support/test_registry.h"
#include "sync/sync_schema.h"

#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include <memory>
#include <set>

using namespace mosalo;
using namespace std::chrono_literals;

namespace {

// The colour is blue and the description absent on every tag built here, so tests that care about
// either set them afterwards.
Tag tagAt(const char *id, const char *label, double position)
{
    return Tag {
        QString::fromUtf8(id), QString::fromUtf8(label), TagColor::blue, std::nullopt, position
    };
}

QStringList labelsOf(const QList<Tag> &tags)
{
    QStringList labels;
    for (const Tag &tag : tags)
        labels << tag.label;
    return labels;
}

} // namespace

class PowerSyncTagsRepositoryTest : public QObject {
    Q_OBJECT
private:
    // Declared from owner to user: the repository is destroyed first and the fixture with the
    // database last, even if cleanup has not emptied them.
    std::unique_ptr<test::AccountDatabaseFixture> account_;
    std::shared_ptr<SyncDatabase> database_;
    std::unique_ptr<PowerSyncTagsRepository> repository_;

    // Reads the table itself, not the repository's list. Equal positions are ordered by id, and
    // rows that tagFromRow rejects are skipped, so the size counts only readable tags.
    QList<Tag> storedTags()
    {
        QList<Tag> tags;
        const SqlRows rows = awaitRows(QStringLiteral("SELECT * FROM tags ORDER BY position, id"));
        for (const SqlRow &row : rows) {
            if (auto tag = tagFromRow(row))
                tags << *tag;
        }
        return tags;
    }

    SqlRows awaitRows(const QString &sql, const SqlParams &params = {})
    {
        return test::awaitTask(database_->getAll(sql, params));
    }

    // The value is returned as dumped JSON, so a text colour comes back with its quotes, as in
    // "RED". A missing row gives an empty string.
    QString storedColor(const QString &id)
    {
        const SqlRows rows = awaitRows(
            QStringLiteral("SELECT color FROM tags WHERE id = ?"), { id.toStdString() });
        return rows.empty() ? QString() : QString::fromStdString(rows.front()["color"].dump());
    }

    // Writes the rows in one transaction, so that the watch delivers them once.
    void insertRows(const QList<Tag> &tags)
    {
        // The rows are captured by value, so the write owns its data however late the database
        // runs it.
        auto write = [tags](SqlTransaction &tx) {
            for (const Tag &tag : tags) {
                // The parameters have to follow the column order of kInsertTagSql; the null is the
                // description, which is stored empty even if the tag has one.
                tx.execute(kInsertTagSql,
                    { tag.id.toStdString(),
                        tag.label.toStdString(),
                        toStoredName(tag.color).toStdString(),
                        nullptr,
                        tag.position });
            }
        };
        test::awaitTask(database_->writeTransaction(std::move(write)));
    }

    // Stores the rows and waits until the repository lists `listed` tags.
    void storeAndWait(const QList<Tag> &tags, qsizetype listed)
    {
        insertRows(tags);
        // The expected number is passed separately because the repository may list fewer tags than
        // were stored. A failing QVERIFY leaves only this helper, so the calling test runs on,
        // already marked as failed.
        QVERIFY(test::eventually([&] { return repository_->currentTags().size() == listed; }));
    }

    // The queued changes, in queue order.
    std::vector<CrudEntry> queuedChanges()
    {
        // At most 1000 entries are fetched, and no batch at all is treated as an empty queue.
        // Comparing its size with queuedCount holds only while the queue stays below that limit.
        const auto batch = test::awaitTask(database_->getCrudBatch(1000));
        return batch ? batch->crud : std::vector<CrudEntry> {};
    }

    // Tests take this number just before the action and compare afterwards, so that whatever the
    // setup queued does not count.
    qint64 queuedCount() { return test::awaitTask(database_->uploadQueueCount()); }

    // Tags A, B and C at 1, 2 and 3, as the repository lists them.
    void threeTags()
    {
        storeAndWait({ tagAt("A", "Alpha", 1), tagAt("B", "Beta", 2), tagAt("C", "Gamma", 3) }, 3);
    }

    QStringList currentIds() const
    {
        QStringList ids;
        for (const Tag &tag : repository_->currentTags())
            ids << tag.id;
        return ids;
    }

private Q_SLOTS:
    void init()
    {
        account_ = std::make_unique<test::AccountDatabaseFixture>();
        database_ = account_->database();
        repository_ = std::make_unique<PowerSyncTagsRepository>(database_);
        // The watch's first delivery, so that none arrives in the middle of a test.
        QSignalSpy delivered(&repository_->tagsStream(), &ReplayingValueBase::changed);
        QVERIFY(delivered.wait());
    }

    void cleanup()
    {
        // The repository is closed while its database is still there; then the shared handle is
        // dropped, and the fixture goes last.
        if (repository_)
            repository_->close();
        repository_.reset();
        database_.reset();
        account_.reset();
    }

    void createsANormalisedTagAndReusesItForTheSameLabel()
    {
        QSignalSpy published(&repository_->tagsStream(), &ReplayingValueBase::changed);
        // The task is kept and not awaited yet, which lets the next checks see the state published
        // before the write has finished.
        auto creating
            = repository_->createTag(QStringLiteral("  Winter \t  sale\n"), TagColor::red);
        // The list is published from memory before the row is written.
        QCOMPARE(labelsOf(repository_->currentTags()), QStringList { "Winter sale" });
        QVERIFY(!published.isEmpty());
        const std::optional<Tag> created = test::awaitTask(std::move(creating));
        QVERIFY(created);
        QCOMPARE(created->label, QStringLiteral("Winter sale"));
        // In an empty list the first tag gets position 1.
        QCOMPARE(created->position, 1.0);
        QVERIFY(!created->description);
        QVERIFY(QUuid::fromString(created->id).version() == QUuid::Random);
        QCOMPARE(storedTags(), QList<Tag> { *created });
        QCOMPARE(storedColor(created->id), QStringLiteral("\"RED\""));

        const qint64 queuedBefore = queuedCount();
        // The label differs only in case, so the existing tag comes back unchanged: still red,
        // although blue was asked for, and with nothing queued.
        const auto again = test::awaitTask(
            repository_->createTag(QStringLiteral("WINTER SALE"), TagColor::blue));
        QCOMPARE(again, created);
        QCOMPARE(queuedCount(), queuedBefore);
        QCOMPARE(storedTags().size(), 1);
    }

    void refusesALabelThatNormalisesToNothing_data()
    {
        QTest::addColumn<QString>("label");
        QTest::newRow("white space only") << QStringLiteral(" \t\n ");
        // Not blank, yet refused all the same: a label that is too long is rejected as a whole and
        // not cut to fit.
        QTest::newRow("41 letters") << QString(41, u'x');
    }

    void refusesALabelThatNormalisesToNothing()
    {
        QFETCH(QString, label);
        QVERIFY(!test::awaitTask(repository_->createTag(label, TagColor::gray)));
        QVERIFY(repository_->currentTags().isEmpty());
        QCOMPARE(queuedCount(), qint64(0));
    }

    void aNewTagGoesOneAboveTheHighestPosition()
    {
        // The highest position belongs to Beta, which is neither first nor last in the input, so
        // the new tag must get 7 + 1 = 8. By position the table then reads Gamma 1, Alpha 2.5,
        // Beta 7, Delta 8.
        storeAndWait(
            { tagAt("A", "Alpha", 2.5), tagAt("B", "Beta", 7), tagAt("C", "Gamma", 1) }, 3);
        const auto created
            = test::awaitTask(repository_->createTag(QStringLiteral("Delta"), TagColor::green));
        QVERIFY(created);
        QCOMPARE(created->position, 8.0);
        QCOMPARE(labelsOf(storedTags()), (QStringList { "Gamma", "Alpha", "Beta", "Delta" }));
    }

    void leavesOutRowsWithoutANameAndKeepsTheRest()
    {
        test::LogCapture log;
        // Three rows are stored but only two are awaited, since a label of blanks leaves no name.
        storeAndWait(
            { tagAt("A", "Alpha", 1), tagAt("blank", "   ", 2), tagAt("C", "Gamma", 3) }, 2);
        QCOMPARE(currentIds(), (QStringList { "A", "C" }));
        // At least one entry and not exactly one, because each delivery of the watch may read the
        // bad row again.
        QVERIFY(log.count(test::LogCapture::Level::error, QStringLiteral("Leaving out the tag row"))
            >= 1);
    }

    void updatesLabelColourAndTrimmedDescription()
    {
        threeTags();
        Tag edit = *repository_->tagById(QStringLiteral("B"));
        edit.label = QStringLiteral(" Beta   two ");
        edit.color = TagColor::marineBlue;
        edit.description = QStringLiteral("  kits from the spring sale  ");
        edit.position = 99; // the stored position stands
        QVERIFY(test::awaitTask(repository_->updateTag(edit)));

        // Runs of white space inside the label shrink to one space, the description loses its
        // outer blanks, and the position remains 2 in spite of the 99 in the edit.
        const Tag expected { QStringLiteral("B"),
            QStringLiteral("Beta two"),
            TagColor::marineBlue,
            QStringLiteral("kits from the spring sale"),
            2 };
        QCOMPARE(repository_->tagById(QStringLiteral("B")), expected);
        QCOMPARE(currentIds(), (QStringList { "A", "B", "C" }));
        // Index 1 is B, the second row by position. value() gives a default tag when the row is
        // missing, so polling cannot run past the end of the list.
        QVERIFY(test::eventually([&] { return storedTags().value(1) == expected; }));
        QCOMPARE(storedColor(QStringLiteral("B")), QStringLiteral("\"MARINE_BLUE\""));
    }

    void storesADescriptionOfOnlyWhiteSpaceAsNull()
    {
        threeTags();
        Tag edit = *repository_->tagById(QStringLiteral("A"));
        // A real description is stored first; otherwise the null checked below could simply be the
        // one from the insert.
        edit.description = QStringLiteral("first");
        QVERIFY(test::awaitTask(repository_->updateTag(edit)));
        edit.description = QStringLiteral(" \t ");
        QVERIFY(test::awaitTask(repository_->updateTag(edit)));
        const SqlRows rows
            = awaitRows(QStringLiteral("SELECT description FROM tags WHERE id = 'A'"));
        QVERIFY(rows.front()["description"].is_null());
        // The watch may still deliver the first edit; the table's state wins in the end.
        QVERIFY(test::eventually(
            [&] { return !repository_->tagById(QStringLiteral("A"))->description; }));
    }

    void anUpdateWithTheStoredValuesWritesNothing()
    {
        threeTags();
        const qint64 queuedBefore = queuedCount();
        // The values differ from the stored ones only before normalising: the label becomes Gamma
        // again and the blank description becomes none. The comparison must therefore use the
        // normalised values.
        Tag same = *repository_->tagById(QStringLiteral("C"));
        same.label = QStringLiteral("  Gamma ");
        same.description = QStringLiteral("   ");
        QVERIFY(test::awaitTask(repository_->updateTag(same)));
        QCOMPARE(queuedCount(), queuedBefore);
    }

    // Each row is meant to be refused for one reason, with the other fields acceptable, so that a
    // check that stops working shows up in its own row.
    void refusesAnUpdate_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("description");
        // With the leading blank the text has 502 characters, and trimming leaves 501, one more
        // than the 500 accepted further down. The length is thus measured after trimming.
        QTest::newRow("description of 501 characters after trimming")
            << "A"
            << "Alpha" << QString(501, u'd').prepend(u' ');
        // Trimmed and compared without regard to case, this is the label of tag C.
        QTest::newRow("label of another tag in other case") << "A"
                                                            << "  gAMMA" << QString();
        QTest::newRow("label that normalises to nothing") << "A"
                                                          << "   " << QString();
        QTest::newRow("id without a tag") << "nobody"
                                          << "Nobody" << QString();
    }

    void refusesAnUpdate()
    {
        QFETCH(QString, id);
        QFETCH(QString, label);
        QFETCH(QString, description);
        threeTags();
        const QList<Tag> before = repository_->currentTags();
        const qint64 queuedBefore = queuedCount();
        // The description is always set here, so rows without one pass an empty string and not a
        // missing value.
        const Tag edit { id, label, TagColor::pink, description, 1 };
        QVERIFY(!test::awaitTask(repository_->updateTag(edit)));
        // A refusal must leave no trace in memory either, as an update is otherwise published
        // before it is written.
        QCOMPARE(repository_->currentTags(), before);
        QCOMPARE(queuedCount(), queuedBefore);
    }

    // The upper bound itself is allowed; together with the refused 501 characters this fixes the
    // limit on both sides.
    void acceptsADescriptionOfExactly500Characters()
    {
        threeTags();
        Tag edit = *repository_->tagById(QStringLiteral("A"));
        edit.description = QString(500, u'd');
        QVERIFY(test::awaitTask(repository_->updateTag(edit)));
        QCOMPARE(repository_->tagById(QStringLiteral("A"))->description, edit.description);
    }

    void deletesTheTagFromTheListAndTheTable()
    {
        threeTags();
        auto deleting = repository_->deleteTag(QStringLiteral("B"));
        // The tag has left the published list before the deletion has been awaited.
        QCOMPARE(currentIds(), (QStringList { "A", "C" }));
        test::awaitTask(std::move(deleting));
        QCOMPARE(labelsOf(storedTags()), (QStringList { "Alpha", "Gamma" }));
    }

    void reorderPublishesTheNewOrderAndWritesOnlyMovedTags()
    {
        threeTags();
        const qint64 queuedBefore = queuedCount();
        // Moving C to the front needs one new position: C drops from 3 to 0, below A at 1, while A
        // and B keep 1 and 2. Hence a single patch in the queue.
        auto reordering = repository_->reorderTags({ "C", "A", "B" });
        QCOMPARE(currentIds(), (QStringList { "C", "A", "B" }));
        test::awaitTask(std::move(reordering));

        QCOMPARE(repository_->tagById(QStringLiteral("C"))->position, 0.0);
        const auto queued = queuedChanges();
        QCOMPARE(qint64(queued.size()), queuedBefore + 1);
        QCOMPARE(queued.back().id, QStringLiteral("C"));
        QCOMPARE(queued.back().op, CrudOp::patch);
        // The order is checked again after the write, because a delivery from the watch replaces
        // the list published from memory.
        QVERIFY(test::eventually([&] { return currentIds() == QStringList { "C", "A", "B" }; }));
        QCOMPARE(storedTags().front().position, 0.0);
    }

    void renumberingWritesTheChangedTagsInOneTransaction()
    {
        // The stored order is C, A, B, D. Putting C between A at 1 and B at 1.0000015 leaves a gap
        // of only 0.0000015, too narrow for a new position, so the whole list is renumbered from 1
        // to 4. C goes from 0.5 to 2, B to 3 and D from 9 to 4.
        storeAndWait({ tagAt("A", "Alpha", 1),
                         tagAt("B", "Beta", 1.0000015),
                         tagAt("C", "Gamma", 0.5),
                         tagAt("D", "Delta", 9) },
            4);
        const qint64 queuedBefore = queuedCount();

        test::awaitTask(repository_->reorderTags({ "A", "C", "B", "D" }));

        QCOMPARE(currentIds(), (QStringList { "A", "C", "B", "D" }));
        QList<double> positions;
        for (const Tag &tag : storedTags())
            positions << tag.position;
        QCOMPARE(positions, (QList<double> { 1, 2, 3, 4 }));
        // A already sits at 1 and is not written.
        const auto queued = queuedChanges();
        QCOMPARE(qint64(queued.size()), queuedBefore + 3);
        std::set<QString> written;
        std::set<std::optional<qint64>> transactions;
        // The last three entries are the ones from this reorder; the size check above makes sure
        // that there are three. A single transaction id among them shows that the renumbering
        // cannot be stored in part.
        for (auto entry = queued.end() - 3; entry != queued.end(); ++entry) {
            written.insert(entry->id);
            transactions.insert(entry->transactionId);
        }
        QCOMPARE(written, (std::set<QString> { "B", "C", "D" }));
        QCOMPARE(transactions.size(), size_t(1));
    }

    void aReorderThatMovesNothingWritesNothing()
    {
        threeTags();
        QSignalSpy published(&repository_->tagsStream(), &ReplayingValueBase::changed);
        const qint64 queuedBefore = queuedCount();
        // An id without a tag is ignored and does not count as a move, so there is neither a write
        // nor a new publication.
        test::awaitTask(repository_->reorderTags({ "A", "B", "C", "unknown" }));
        QCOMPARE(queuedCount(), queuedBefore);
        QCOMPARE(published.count(), 0);
    }

    // Closing freezes the published list: the inserted row is not picked up, and deleting A
    // afterwards finishes its task but leaves A in the list. A second close must do no harm, since
    // cleanup closes the repository once more.
    void publishesNothingAfterCloseEvenWhenClosedTwice()
    {
        threeTags();
        QSignalSpy published(&repository_->tagsStream(), &ReplayingValueBase::changed);
        repository_->close();
        repository_->close();
        QVERIFY(repository_->isClosed());
        insertRows({ tagAt("D", "Delta", 4) });
        test::awaitTask(repository_->deleteTag(QStringLiteral("A")));
        // That nothing arrives cannot be awaited, so the event loop gets a short time in which a
        // stray delivery would show.
        test::pauseFor(50ms);
        QCOMPARE(published.count(), 0);
        QCOMPARE(currentIds(), (QStringList { "A", "B", "C" }));
    }
};

MOSALO_TEST(PowerSyncTagsRepositoryTest)
#include "power_sync_tags_repository_test.moc"
