/*
 * Runs the drill stock repository against its storage backends and checks the counts in three
 * places: the totals a call returns, the list in memory and the stored records. Calls that return
 * a task are awaited and hand back the previous totals, which restoreBags() accepts as an undo.
 * updateStockRecordBagsLeft() returns nothing, shows its change at once and writes in the
 * background, so its effects on the store are polled. Each test calls start(), which creates the
 * backend and records publications, and then seeds the stock it needs. The tests on interleaved
 * writes and on a failing change use the synchronised store alone.
 */
#include "stock_backends.h"

#include "backend_rows.h"
#include "models/combined_stock_record.h"
#include "repos/drills_stock_repository.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/test_registry.h"

#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace mosalo;

namespace {

using Counts = QList<StockTotal>;

StockTotal total(const char *colorId, DrillType type, double bags)
{
    return { QString::fromLatin1(colorId), type, bags };
}

StockChange change(const char *colorId, DrillType type, double delta)
{
    return { QString::fromLatin1(colorId), type, delta };
}

// Lists are compared as text, so a failure shows the totals and their order counts too.
QString shown(const Counts &totals)
{
    QStringList parts;
    for (const StockTotal &each : totals)
        parts.append(each.toString());
    return parts.join(QStringLiteral(", "));
}

// The stored record of a colour, as a record; none when the colour has no stored record.
std::optional<CombinedStockRecord> storedRecordOf(
    test::StockBackend &backend, const QString &colorId)
{
    // The search does not stop at the first match, so with several records of one colour the last
    // one wins, as it does in the repository.
    std::optional<CombinedStockRecord> found;
    for (const Json &fields : backend.storedRecords()) {
        if (fields.value("colorId", Json()) == Json(colorId.toStdString()))
            found = CombinedStockRecord::fromJson(
                fields, QString::fromStdString(fields.value("id", std::string())));
    }
    return found;
}

// Seeds one stored record per colour with the counts of `totals`; ids are "row-<colour>".
void seedTotals(test::StockBackend &backend, const Counts &totals)
{
    // Gathers the totals into one record per colour, since two records for c1 would not add up.
    // The map is sorted, so records are seeded in order of colour id and not in the order of the
    // list.
    QMap<QString, Json> byColor;
    for (const StockTotal &each : totals) {
        Json &fields = byColor[each.colorId];
        fields["colorId"] = each.colorId.toStdString();
        // Only the counts named in the totals are written; the others stay absent from the stored
        // record, not zero.
        fields[toStoredName(each.drillType).toStdString()] = each.bags;
    }
    for (auto it = byColor.cbegin(); it != byColor.cend(); ++it)
        backend.seed(QStringLiteral("row-") + it.key(), it.value());
}

} // namespace

class DrillsStockRepositoryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The same test object serves each test and data row, so the recorded publications have to be
    // emptied between them.
    void init() { published_.clear(); }

    void cleanup() { backend_.reset(); }

    void changeBagsStoresRoundedCountsAndReturnsThePrevious_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<Counts>("initial");
        QTest::addColumn<QList<StockChange>>("changes");
        // The totals that the call must return: the count before the change, once for each count
        // that changed.
        QTest::addColumn<Counts>("previous");
        QTest::addColumn<Counts>("stored");
        for (const QString &backend : test::stockBackendNames()) {
            // 2.0 + 1.25 is 3.25, which is stored with one decimal as 3.3.
            test::backendRow(backend, "+1.25 on 2.0 stores 3.3")
                << Counts { total("c1", DrillType::Square, 2.0) }
                << QList<StockChange> { change("c1", DrillType::Square, 1.25) }
                << Counts { total("c1", DrillType::Square, 2.0) }
                << Counts { total("c1", DrillType::Square, 3.3) };
            // 2.0 - 5 would be -3; a count stops at zero. The previous total still says 2.0, so an
            // undo brings back what was there.
            test::backendRow(backend, "-5 on 2.0 stores 0")
                << Counts { total("c1", DrillType::Round, 2.0) }
                << QList<StockChange> { change("c1", DrillType::Round, -5) }
                << Counts { total("c1", DrillType::Round, 2.0) }
                << Counts { total("c1", DrillType::Round, 0.0) };
            // Both changes apply to the same count, 0 + 1 + 1 = 2, yet it is reported once, with
            // its value before the first of them.
            test::backendRow(backend, "+1 twice on 0 stores 2, one previous total")
                << Counts { total("c1", DrillType::Square, 0.0) }
                << QList<StockChange> { change("c1", DrillType::Square, 1),
                       change("c1", DrillType::Square, 1) }
                << Counts { total("c1", DrillType::Square, 0.0) }
                << Counts { total("c1", DrillType::Square, 2.0) };
            // With nothing to change there are no previous totals, and the end of the test then
            // expects no publication either.
            test::backendRow(backend, "a delta of 0 does nothing")
                << Counts { total("c1", DrillType::Square, 2.0) }
                << QList<StockChange> { change("c1", DrillType::Square, 0) } << Counts {}
                << Counts { total("c1", DrillType::Square, 2.0) };
            // A missing record counts as 0.0 in the previous totals and is created by the change,
            // while the record of c1 stays as it was.
            test::backendRow(backend, "a colour without a record")
                << Counts { total("c1", DrillType::Square, 2.0) }
                << QList<StockChange> { change("c2", DrillType::CrystalRound, 1.5) }
                << Counts { total("c2", DrillType::CrystalRound, 0.0) }
                << Counts { total("c1", DrillType::Square, 2.0),
                       total("c2", DrillType::CrystalRound, 1.5) };
            // The previous totals follow the order of the changes, c2 before c1, and leave out
            // Square, whose delta is 0. The stored values are 1.0 + 0.25 = 1.25, rounded to 1.3,
            // and 4.0 - 1.5 = 2.5.
            test::backendRow(backend, "several colours and types, in change order")
                << Counts { total("c1", DrillType::Square, 2.0),
                       total("c1", DrillType::Round, 4.0),
                       total("c2", DrillType::Special, 1.0) }
                << QList<StockChange> { change("c2", DrillType::Special, 0.25),
                       change("c1", DrillType::Round, -1.5),
                       change("c1", DrillType::Square, 0) }
                << Counts { total("c2", DrillType::Special, 1.0),
                       total("c1", DrillType::Round, 4.0) }
                << Counts { total("c1", DrillType::Square, 2.0),
                       total("c1", DrillType::Round, 2.5),
                       total("c2", DrillType::Special, 1.3) };
        }
    }

    void changeBagsStoresRoundedCountsAndReturnsThePrevious()
    {
        QFETCH(QString, backend);
        QFETCH(Counts, initial);
        QFETCH(QList<StockChange>, changes);
        QFETCH(Counts, previous);
        QFETCH(Counts, stored);
        start(backend);
        seedTotals(*backend_, initial);
        // Taken after the seeding, whose own publications must not count.
        const int publishedBefore = published_.size();

        const Counts result = test::awaitTask(backend_->repository().changeBags(changes));

        QCOMPARE(shown(result), shown(previous));
        for (const StockTotal &expected : stored) {
            // Published once the change is done, not only when the store delivers again.
            const auto known = backend_->repository().getStockRecordOrNull(expected.colorId);
            QVERIFY2(known, qPrintable(expected.colorId));
            QCOMPARE(known->bagsLeftFor(expected.drillType), expected.bags);
            // Polled, as the stored record may trail the finished call.
            QTRY_COMPARE(storedCount(expected.colorId, expected.drillType), expected.bags);
        }
        // There is a publication exactly when some count changed, so a change of 0 must stay
        // silent.
        QCOMPARE(published_.size() > publishedBefore, !previous.isEmpty());
    }

    void aNewColourGetsARecordWithZeroInTheOtherCounts_data()
    {
        test::addBackendRows(test::stockBackendNames());
    }

    void aNewColourGetsARecordWithZeroInTheOtherCounts()
    {
        QFETCH(QString, backend);
        start(backend);

        (void)test::awaitTask(
            backend_->repository().changeBags({ change("new", DrillType::Round, 2) }));

        // Waits for exactly one record, so a change that created two for the same colour would
        // fail.
        QTRY_COMPARE(backend_->storedRecords().size(), 1);
        const QList<Json> records = backend_->storedRecords();
        const Json &fields = records.front();
        QVERIFY(fields.value("id", Json()).is_string());
        QVERIFY(!fields["id"].get<std::string>().empty());
        // Goes through the drill types one by one: a count that was not set must be stored as the
        // number 0.0, not as null.
        for (const DrillType type : enumValues<DrillType>()) {
            const Json &count = fields[toStoredName(type).toStdString()];
            QVERIFY2(count.is_number(), qPrintable(toStoredName(type)));
            QCOMPARE(count.get<double>(), type == DrillType::Round ? 2.0 : 0.0);
        }
        const auto known = backend_->repository().getStockRecordOrNull(QStringLiteral("new"));
        QVERIFY(known);
        // Memory must know the record by its stored id, or a later change of the colour could not
        // reach the same record.
        QCOMPARE(known->id.value_or(QString()).toStdString(), fields["id"].get<std::string>());
    }

    void moveBagsAndRestoreBagsUndoEachOther_data()
    {
        test::addBackendRows(test::stockBackendNames());
    }

    void moveBagsAndRestoreBagsUndoEachOther()
    {
        QFETCH(QString, backend);
        start(backend);
        seedTotals(
            *backend_, { total("c1", DrillType::Square, 2), total("c1", DrillType::Round, 1) });
        auto &repository = backend_->repository();

        const Counts moved = test::awaitTask(
            repository.moveBags(QStringLiteral("c1"), DrillType::Square, DrillType::Round));

        // The source type comes first and the target second, each with its count before the move.
        QCOMPARE(shown(moved),
            shown({ total("c1", DrillType::Square, 2), total("c1", DrillType::Round, 1) }));
        // The source is emptied and its bags are added to the target: 2 and 1 become 0 and 3.
        QTRY_COMPARE(storedCount("c1", DrillType::Square), 0.0);
        QTRY_COMPARE(storedCount("c1", DrillType::Round), 3.0);

        // Takes totals as absolute counts, not as differences, and returns the ones it replaced,
        // here 0 and 3.
        const Counts undone = test::awaitTask(repository.restoreBags(moved));

        QCOMPARE(shown(undone),
            shown({ total("c1", DrillType::Square, 0), total("c1", DrillType::Round, 3) }));
        QTRY_COMPARE(storedCount("c1", DrillType::Square), 2.0);
        QTRY_COMPARE(storedCount("c1", DrillType::Round), 1.0);
        QCOMPARE(
            repository.getStockRecordOrNull(QStringLiteral("c1"))->bagsLeftFor(DrillType::Round),
            1.0);
        // The undo can itself be undone.
        const Counts redone = test::awaitTask(repository.restoreBags(undone));
        // Restoring what the undo returned replaces the original counts again, so it reports the
        // same totals as the first move.
        QCOMPARE(shown(redone), shown(moved));
        QTRY_COMPARE(storedCount("c1", DrillType::Round), 3.0);
    }

    void moveBagsOfColorsMovesEachColourFromItsOwnType_data()
    {
        test::addBackendRows(test::stockBackendNames());
    }

    void moveBagsOfColorsMovesEachColourFromItsOwnType()
    {
        QFETCH(QString, backend);
        start(backend);
        seedTotals(*backend_,
            { total("c1", DrillType::Square, 2.25),
                total("c1", DrillType::Round, 1),
                total("c2", DrillType::Special, 4),
                total("c3", DrillType::Round, 5) });

        // The colours are passed as c2, c3, c1, so the order of the result shows whether it
        // follows the request or the stored records.
        const Counts previous = test::awaitTask(backend_->repository().moveBagsOfColors(
            { { QStringLiteral("c2"), DrillType::Special },
                { QStringLiteral("c3"), DrillType::Round },
                { QStringLiteral("c1"), DrillType::Square } },
            DrillType::Round));

        // c3 already is round drills and is left alone.
        QCOMPARE(shown(previous),
            shown({ total("c2", DrillType::Special, 4),
                total("c2", DrillType::Round, 0),
                total("c1", DrillType::Square, 2.25),
                total("c1", DrillType::Round, 1) }));
        // 1 + 2.25 is 3.25, which a move rounds to 3.3 just as a change does.
        QTRY_COMPARE(storedCount("c1", DrillType::Round), 3.3);
        QTRY_COMPARE(storedCount("c2", DrillType::Round), 4.0);
        QTRY_COMPARE(storedCount("c2", DrillType::Special), 0.0);
        // Not polled: the count was seeded as 5 and must simply still be there.
        QCOMPARE(storedCount("c3", DrillType::Round), 5.0);
    }

    void movingToTheSameTypeWritesNothing_data()
    {
        test::addBackendRows(test::stockBackendNames());
    }

    void movingToTheSameTypeWritesNothing()
    {
        QFETCH(QString, backend);
        start(backend);
        seedTotals(*backend_, { total("c1", DrillType::Square, 2) });
        // Keeps the complete records, so that the comparison also notices a new record or a zero
        // written into an absent count.
        const QList<Json> before = backend_->storedRecords();
        const int publishedBefore = published_.size();

        // c2 has no record at all, and a move that does nothing must not create one.
        const Counts previous = test::awaitTask(backend_->repository().moveBagsOfColors(
            { { QStringLiteral("c1"), DrillType::Square },
                { QStringLiteral("c2"), DrillType::Square } },
            DrillType::Square));

        QVERIFY(previous.isEmpty());
        QVERIFY(backend_->storedRecords() == before);
        QCOMPARE(published_.size(), publishedBefore);
    }

    void updateStockRecordBagsLeftRoundsOnlyAnExistingRecord_data()
    {
        test::addBackendRows(test::stockBackendNames());
    }

    void updateStockRecordBagsLeftRoundsOnlyAnExistingRecord()
    {
        QFETCH(QString, backend);
        start(backend);
        seedTotals(*backend_, { total("c1", DrillType::Square, 2) });
        auto &repository = backend_->repository();

        // c1 has a record, so its count is rounded to 1.3. c2 has none, and the record made for it
        // keeps 1.26 as given.
        repository.updateStockRecordBagsLeft(DrillType::Round, QStringLiteral("c1"), 1.26);
        repository.updateStockRecordBagsLeft(DrillType::Round, QStringLiteral("c2"), 1.26);

        // Both are published before their writes are done.
        QCOMPARE(
            repository.getStockRecordOrNull(QStringLiteral("c1"))->bagsLeftFor(DrillType::Round),
            1.3);
        QCOMPARE(
            repository.getStockRecordOrNull(QStringLiteral("c2"))->bagsLeftFor(DrillType::Round),
            1.26);
        QTRY_COMPARE(storedCount("c1", DrillType::Round), 1.3);
        QTRY_COMPARE(storedCount("c2", DrillType::Round), 1.26);
        // Setting one count leaves the others of the record alone.
        QCOMPARE(storedCount("c1", DrillType::Square), 2.0);
    }

    void aChangeThatCannotBeStoredFailsAndPublishesNothing()
    {
        start(QStringLiteral("powersync"));
        seedTotals(*backend_, { total("c1", DrillType::Square, 2) });
        // Broken only after the seeding, so the repository knows the count of 2 when its change
        // fails.
        backend_->breakStore();
        const int publishedBefore = published_.size();

        // The failure reaches the caller through the awaited task. The base class is enough here,
        // since the kind of exception depends on the store.
        QVERIFY_THROWS_EXCEPTION(std::exception,
            test::awaitTask(
                backend_->repository().changeBags({ change("c1", DrillType::Square, 1) })));

        QCOMPARE(published_.size(), publishedBefore);
        // changeBags() shows a change only once it is stored, so the old count stays.
        // updateStockRecordBagsLeft() works the other way round and keeps its change in memory
        // after a failed write.
        QCOMPARE(backend_->repository()
                     .getStockRecordOrNull(QStringLiteral("c1"))
                     ->bagsLeftFor(DrillType::Square),
            2.0);
    }

    void changesStartedTogetherAddUp_data() { test::addBackendRows(test::stockBackendNames()); }

    void changesStartedTogetherAddUp()
    {
        QFETCH(QString, backend);
        start(backend);
        seedTotals(*backend_, { total("c1", DrillType::Square, 1) });
        auto &repository = backend_->repository();

        // The second starts before the first has stored anything.
        auto first = repository.changeBags({ change("c1", DrillType::Square, 1) });
        // A QCoro task starts running when it is called and not when it is awaited, so both
        // changes are under way before the first await.
        auto second = repository.changeBags({ change("c1", DrillType::Square, 0.5) });
        const Counts firstPrevious = test::awaitTask(std::move(first));
        const Counts secondPrevious = test::awaitTask(std::move(second));

        QCOMPARE(shown(firstPrevious), shown({ total("c1", DrillType::Square, 1) }));
        // The second call must build on the result of the first: 1 + 1 = 2 before it and 2 + 0.5 =
        // 2.5 after it. Had both started from 1, one of the two changes would be lost.
        QCOMPARE(shown(secondPrevious), shown({ total("c1", DrillType::Square, 2) }));
        QTRY_COMPARE(storedCount("c1", DrillType::Square), 2.5);
        QTRY_COMPARE(
            repository.getStockRecordOrNull(QStringLiteral("c1"))->bagsLeftFor(DrillType::Square),
            2.5);
    }

    // The store's deliveries of reads taken before a later write never show the count as it
    // was before that write.
    void countsNeverGoBackWhileWritesFollowEachOther()
    {
        start(QStringLiteral("powersync"));
        seedTotals(*backend_, { total("c1", DrillType::Square, 0) });
        auto &repository = backend_->repository();
        // Each published count of c1, in order, whether it came from memory or from a delivery.
        QList<double> shownCounts;
        connect(&repository,
            &DrillsStockRepository::stockChanged,
            this,
            [&shownCounts](const QList<CombinedStockRecord> &records) {
                for (const CombinedStockRecord &record : records) {
                    if (record.colorId == QStringLiteral("c1"))
                        shownCounts.append(record.bagsLeftFor(DrillType::Square));
                }
            });

        // Five awaited changes bring the count to 2.5. The loop after it goes on from there with
        // absolute values from 3.0 to 5.0 that it does not wait for, so both ways of writing meet.
        for (int step = 1; step <= 5; ++step)
            (void)test::awaitTask(repository.changeBags({ change("c1", DrillType::Square, 0.5) }));
        for (int step = 6; step <= 10; ++step) {
            repository.updateStockRecordBagsLeft(
                DrillType::Square, QStringLiteral("c1"), step * 0.5);
            // Lets in whatever deliveries are ready without waiting for the write, so that reads
            // of earlier states can arrive between the later steps.
            QCoreApplication::processEvents();
        }
        QTRY_COMPARE(storedCount("c1", DrillType::Square), 5.0);
        // A late delivery could still bring back an older count after the last write has been seen
        // in the store.
        QTest::qWait(100);

        QVERIFY(!shownCounts.isEmpty());
        // The final count has to be shown too, not only stored.
        QCOMPARE(shownCounts.last(), 5.0);
        // Equal neighbours are allowed, because the same count may be published from memory and
        // again by the store. A step down, such as 3.5 after 4.0, means that an old read replaced
        // a newer change.
        for (qsizetype i = 1; i < shownCounts.size(); ++i)
            QVERIFY2(shownCounts.at(i) >= shownCounts.at(i - 1),
                qPrintable(QStringLiteral("shown: %1").arg([&shownCounts] {
                    // Puts the whole sequence into the message, since the failing pair alone would
                    // not show where the old count came from.
                    QStringList texts;
                    for (const double count : shownCounts)
                        texts.append(QString::number(count));
                    return texts.join(QLatin1Char(' '));
                }())));
    }

    // Steps of one count from the colours view while another device's changes of it arrive: each
    // step is made to the count the store holds, so nothing is lost, also when this list has
    // not heard of the other device's change yet.
    void stepsOfOneCountAddUpWithChangesFromElsewhere()
    {
        start(QStringLiteral("powersync"));
        seedTotals(*backend_, { total("c1", DrillType::Square, 0) });
        auto &repository = backend_->repository();
        // The other device's change is addressed by the id of the record, not by its colour.
        const QString id = repository.getStockRecordOrNull(QStringLiteral("c1"))->id.value();
        // Reads the list in memory on each call, which may lag behind the store; that lag is what
        // the test is about.
        const auto shownCount = [&repository] {
            return repository.getStockRecordOrNull(QStringLiteral("c1"))
                ->bagsLeftFor(DrillType::Square);
        };

        double elsewhere = 0;
        // Steps 3, 6 and 9 bring two bags each from elsewhere, so the end is 10 + 6 = 16.
        for (int step = 1; step <= 10; ++step) {
            if (step % 3 == 0) {
                // Another device adds two bags: stored at once, delivered later.
                elsewhere += 2;
                backend_->addToStoredCount(id, DrillType::Square, 2);
            }
            // The call is given an absolute count taken from the list in memory. If that shows 2
            // while the store already holds 4, the call asks for 3, but the store has to end at 5:
            // the step of one is what counts, and storing 3 would lose the other device's bags.
            repository.updateStockRecordBagsLeft(
                DrillType::Square, QStringLiteral("c1"), shownCount() + 1);
            // Events run only after even steps, so the steps after odd ones work on a list that
            // may not have heard of the latest changes.
            if (step % 2 == 0)
                QCoreApplication::processEvents();
        }
        QTRY_COMPARE(storedCount("c1", DrillType::Square), 10.0 + elsewhere);
        // Once the deliveries are in, memory must agree with the store as well.
        QTRY_COMPARE(shownCount(), 10.0 + elsewhere);
    }

    void laterRecordOfAColourWins_data() { test::addBackendRows(test::stockBackendNames()); }

    void laterRecordOfAColourWins()
    {
        QFETCH(QString, backend);
        start(backend);
        // Two records for the same colour, told apart by id and count; the one seeded last has to
        // be used.
        backend_->seed(QStringLiteral("first"), Json { { "colorId", "c1" }, { "Square", 1.0 } });
        backend_->seed(QStringLiteral("second"), Json { { "colorId", "c1" }, { "Square", 5.0 } });
        auto &repository = backend_->repository();
        QCOMPARE(
            repository.getStockRecordOrNull(QStringLiteral("c1"))->id, QStringLiteral("second"));

        const Counts previous
            = test::awaitTask(repository.changeBags({ change("c1", DrillType::Square, 1) }));

        // The previous total is the 5 of the later record alone, neither the 1 of the first nor
        // the sum of 6.
        QCOMPARE(shown(previous), shown({ total("c1", DrillType::Square, 5) }));
        // The earlier record is passed over but stays in the list.
        QCOMPARE(repository.stockRecords().size(), 2);
        QTRY_COMPARE(storedCount("c1", DrillType::Square), 6.0);
        // The change goes to the record in use, 5 + 1 = 6, and the other one keeps its 1. The
        // look-up by colour sees just one of them, so both are checked by id.
        for (const Json &fields : backend_->storedRecords()) {
            const double expected = fields["id"] == "second" ? 6.0 : 1.0;
            QCOMPARE(fields["Square"].get<double>(), expected);
        }
    }

    void aFailedWriteOfBagsLeftIsLogged_data() { test::addBackendRows(test::stockBackendNames()); }

    void aFailedWriteOfBagsLeftIsLogged()
    {
        QFETCH(QString, backend);
        start(backend);
        seedTotals(*backend_, { total("c1", DrillType::Square, 2) });
        // Broken after the seeding, so that c1 has a record in the list and c2 has none.
        backend_->breakStore();
        test::LogCapture log;
        auto &repository = backend_->repository();

        // One write to an existing record and one that has to create a record; each must log its
        // own failure, which makes two errors.
        repository.updateStockRecordBagsLeft(DrillType::Square, QStringLiteral("c1"), 4);
        repository.updateStockRecordBagsLeft(DrillType::Square, QStringLiteral("c2"), 1);

        QTRY_COMPARE(log.count(test::LogCapture::Level::error, "Error saving the bags left: "), 2);
        // The lists in memory keep the change until the store delivers again.
        QCOMPARE(
            repository.getStockRecordOrNull(QStringLiteral("c1"))->bagsLeftFor(DrillType::Square),
            4.0);
        // The record created for c2 also stays in memory although it was never stored.
        QVERIFY(repository.getStockRecordOrNull(QStringLiteral("c2")));
    }

    void closeStopsPublishingAndCanBeCalledTwice_data()
    {
        test::addBackendRows(test::stockBackendNames());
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
        const int publishedBefore = published_.size();

        (void)test::awaitTask(repository.changeBags({ change("c1", DrillType::Square, 1) }));
        // Gives a late delivery the chance to cause a publication that must not come.
        QTest::qWait(50);

        QCOMPARE(published_.size(), publishedBefore);
        // A change still reaches the store after closing. Nothing was seeded, so the new record
        // holds 0 + 1 = 1.
        QTRY_COMPARE(storedCount("c1", DrillType::Square), 1.0);
    }

private:
    // Connects only after the backend is complete, so lists published while it was being created
    // are not recorded. The tests compare sizes before and after a step and do not rely on a
    // total.
    void start(const QString &backend)
    {
        backend_ = test::makeStockBackend(backend);
        connect(&backend_->repository(),
            &DrillsStockRepository::stockChanged,
            this,
            [this](const QList<CombinedStockRecord> &records) { published_.append(records); });
    }

    // The stored count; -1 while the colour has no stored record.
    double storedCount(const QString &colorId, DrillType type)
    {
        const auto record = storedRecordOf(*backend_, colorId);
        // No count is negative, so -1 keeps a polling comparison waiting until the record exists
        // and cannot pass for a stored 0.
        return record ? record->bagsLeftFor(type) : -1.0;
    }

    double storedCount(const char *colorId, DrillType type)
    {
        return storedCount(QString::fromLatin1(colorId), type);
    }

    // Replaced by start() and destroyed in cleanup(), so each data row works on a store of its
    // own.
    std::unique_ptr<test::StockBackend> backend_;
    // One entry for each publication since init(); the tests look only at how many there are.
    QList<QList<CombinedStockRecord>> published_;
};

MOSALO_TEST(DrillsStockRepositoryTest)
#include "drills_stock_repository_test.moc"
