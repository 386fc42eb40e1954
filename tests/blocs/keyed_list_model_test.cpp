/*
 * Tests KeyedListModel by its row signals: they are compared with an expected log and replayed on
 * a copy of the rows, so wrong rows and wrong signals both show. kits() and changeSet() turn short
 * texts into lists and change sets, and kitModel() builds a model whose key reads and item
 * comparisons are counted in globals. RowSignals copies the rows shown when it is made, so it is
 * attached after the first list is set; verifyShows() then checks model and copy. The last two
 * tests feed the model through a state holder instead of setItems().
 */
#include "blocs/keyed_list_model.h"
#include "blocs/list_roles.h"
#include "blocs/state_holder.h"
#include "support/log_capture.h"
#include "support/test_registry.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace mosalo;
using test::LogCapture;

namespace {
// What the models of these tests read, so that a test can tell which rows a change touched.
int kitKeyReads = 0;
int kitComparisons = 0;

// The id is the key the model follows a row by; the title is the content that can change under the
// same key.
struct Kit {
    QString id;
    QString title;
    bool operator==(const Kit &other) const
    {
        ++kitComparisons;
        return id == other.id && title == other.title;
    }
};

// "a b' c": kits a, b and c; a prime changes a kit's title but not its id.
QList<Kit> kits(const QString &text)
{
    QList<Kit> list;
    // "b'" becomes id "b" with title "b'", so it matches an earlier "b" by key but not by content.
    // Empty parts are skipped, so an empty text gives an empty list rather than one nameless kit.
    for (const QString &token : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QString id = token;
        id.remove(QLatin1Char('\''));
        list.append(Kit { id, token });
    }
    return list;
}

// Kits k0 to k<count - 1>.
QString numberedKits(int count)
{
    // A count of 3 gives "k0 k1 k2". No space follows the last kit, while the test data replace
    // texts such as "k10 " with the space included, which hits k10 but not k100.
    QStringList ids;
    for (int i = 0; i < count; ++i)
        ids << QStringLiteral("k%1").arg(i);
    return ids.join(QLatin1Char(' '));
}

// Kits k<count - 1> down to k0.
QString reversedKits(int count)
{
    QStringList ids = numberedKits(count).split(QLatin1Char(' '));
    std::reverse(ids.begin(), ids.end());
    return ids.join(QLatin1Char(' '));
}

// "+e ~c -b reorder": e inserted, c changed, b removed, the rest reordered; "whole": all of it.
KeyedChanges changeSet(const QString &text)
{
    // An empty text leaves the set empty, which claims that nothing changed. Keys are kept in the
    // order written, repeats included, and carry no prime: "~c" stands for c becoming c'.
    KeyedChanges changes;
    for (const QString &token : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (token == QLatin1String("whole"))
            changes.whole = true;
        else if (token == QLatin1String("reorder"))
            changes.reordered = true;
        else if (token.startsWith(QLatin1Char('+')))
            changes.inserted << token.mid(1);
        else if (token.startsWith(QLatin1Char('~')))
            changes.changed << token.mid(1);
        else if (token.startsWith(QLatin1Char('-')))
            changes.removed << token.mid(1);
    }
    return changes;
}

using KitModel = KeyedListModel<Kit, QString>;

// The first function gives a row's key and counts each read; the second gives its data. The title
// is the only role answered, so it is the role verifyShows() reads.
std::unique_ptr<KitModel> kitModel()
{
    return std::make_unique<KitModel>(
        [](const Kit &kit) {
            ++kitKeyReads;
            return kit.id;
        },
        [](const Kit &kit, int role) -> QVariant {
            if (role == ListRole::title)
                return kit.title;
            return {};
        });
}

// Writes down the row signals of a model, and replays them on a copy of the rows it showed
// before: a view that follows only these signals ends up with `replayed`. Rows it is told were
// inserted or changed are read from the model, so a changed row without a dataChanged stays
// stale here.
class RowSignals final : public QObject {
public:
    explicit RowSignals(const KitModel &model)
        : model_(model)
    {
        replayed = QList<Kit>(model.items().begin(), model.items().end());
        connect(&model,
            &QAbstractItemModel::rowsRemoved,
            this,
            [this](const QModelIndex &, int first, int last) {
                log << QStringLiteral("remove %1-%2").arg(first).arg(last);
                // The signal's rows are inclusive: "remove 1-2" takes out two rows.
                replayed.remove(first, last - first + 1);
            });
        connect(&model,
            &QAbstractItemModel::rowsInserted,
            this,
            [this](const QModelIndex &, int first, int last) {
                log << QStringLiteral("insert %1-%2").arg(first).arg(last);
                // Going upwards puts each row at its final index, since the rows below it in
                // number are already in the copy.
                for (int row = first; row <= last; ++row)
                    replayed.insert(row, model_.itemAt(row));
            });
        connect(&model,
            &QAbstractItemModel::rowsMoved,
            this,
            [this](const QModelIndex &, int first, int last, const QModelIndex &, int before) {
                log << QStringLiteral("move %1-%2 to %3").arg(first).arg(last).arg(before);
                const QList<Kit> moving = replayed.mid(first, last - first + 1);
                replayed.remove(first, last - first + 1);
                // `before` counts rows as they stood before the move, so a move downwards loses
                // the moved rows from it. For "a b c d" and "move 0-0 to 4", a is taken out and
                // goes in at 4 - 1 = 3, giving b c d a. For "move 3-3 to 0" the target stays 0.
                const int at = before > last ? before - static_cast<int>(moving.size()) : before;
                for (int i = 0; i < moving.size(); ++i)
                    replayed.insert(at + i, moving[i]);
            });
        connect(&model,
            &QAbstractItemModel::dataChanged,
            this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                log << QStringLiteral("change %1-%2").arg(topLeft.row()).arg(bottomRight.row());
                for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
                    replayed[row] = model_.itemAt(row);
            });
        // A reset is only logged and the copy is not reloaded, so a model that resets instead of
        // naming its rows leaves the copy stale.
        connect(&model, &QAbstractItemModel::modelReset, this, [this] {
            log << QStringLiteral("reset");
        });
        // A layout change is followed as a view follows it: through persistent indexes.
        connect(&model, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] {
            // The indexes are taken while the model still has its old order; the model must then
            // update them to the new rows. Those of an earlier layout change are dropped first.
            persistent_.clear();
            for (int row = 0; row < replayed.size(); ++row)
                persistent_.append(QPersistentModelIndex(model_.index(row)));
        });
        connect(&model, &QAbstractItemModel::layoutChanged, this, [this] {
            log << QStringLiteral("layout");
            QList<Kit> reordered(replayed.size());
            // With a b turned into b a, the index made for row 0 now says row 1, so a goes to slot
            // 1. An index the model failed to update would put its kit in the wrong slot.
            for (int row = 0; row < replayed.size(); ++row)
                reordered[persistent_[row].row()] = replayed[row];
            replayed = reordered;
        });
    }

    QStringList log;
    QList<Kit> replayed;

private:
    // Only a reference, so the model has to outlive the recorder; the tests declare the model
    // first.
    const KitModel &model_;
    QList<QPersistentModelIndex> persistent_;
};

struct KitsState {
    QList<Kit> kits;
    // Comparing states can run the counted Kit comparison, so comparison counts are asserted only
    // where no holder takes part.
    bool operator==(const KitsState &) const = default;
};

// Publishes the latest list handed to it once per turn of the event loop.
class KitsHolder final : public StateHolder<KitsState> {
public:
    KitsHolder()
        : StateHolder(KitsState {})
    {
    }
    void receive(QList<Kit> kits)
    {
        latest_ = std::move(kits);
        scheduleRecompute();
    }

protected:
    void recompute() override { emitState(KitsState { latest_ }); }

private:
    QList<Kit> latest_;
};

struct KitChangesState {
    QList<Kit> kits;
    KeyedChanges changes; // from the kits of the state emitted before
    bool operator==(const KitChangesState &) const = default;
};

// Publishes the latest list with its changes once per turn of the event loop; lists that arrive
// in one turn are published as a whole list.
class KitChangesHolder final : public StateHolder<KitChangesState> {
public:
    KitChangesHolder()
        : StateHolder(KitChangesState {})
    {
    }
    void receive(QList<Kit> kits, KeyedChanges changes)
    {
        // A change set describes one step from the list published before. When a second list
        // arrives in the same turn, its set says nothing of the first step, so "+new" followed by
        // "~k0" is published as everything changed. The question has to come before
        // scheduleRecompute(), after which the answer would be yes each time.
        changes_ = isRecomputeScheduled() ? KeyedChanges::everything() : std::move(changes);
        latest_ = std::move(kits);
        scheduleRecompute();
    }

protected:
    void recompute() override { emitState(KitChangesState { latest_, changes_ }); }

private:
    QList<Kit> latest_;
    KeyedChanges changes_;
};

// The row signals a model that compares every row gives for going from `before` to `after`.
QStringList signalsOfComparingEveryRow(const QList<Kit> &before, const QList<Kit> &after)
{
    // A second model, given no change set, serves as the reference: a list applied with its
    // changes must give the same signals as one compared row by row.
    auto model = kitModel();
    model->setItems(before);
    // Attached after `before` is shown, so that filling the model is not logged.
    RowSignals recorded(*model);
    model->setItems(after);
    return recorded.log;
}

// The common beginning of the warning given when a change set does not fit the list; tests expect
// it once in that case and not at all otherwise.
const char kChangesDisagree[] = "A list model compared every row because the changes";
} // namespace

// A slot with a `_data` twin runs once for each row of that table and fetches its columns by name;
// the other slots run once.
class KeyedListModelTest : public QObject {
    Q_OBJECT
private:
    // The model shows `expected` and a view that followed its signals shows the same.
    static void verifyShows(
        const KitModel &model, const RowSignals &recorded, const QList<Kit> &expected)
    {
        // These comparisons count in kitComparisons too, so a test that checks the counter has to
        // copy it before calling this.
        QCOMPARE(QList<Kit>(model.items().begin(), model.items().end()), expected);
        QCOMPARE(recorded.replayed, expected);
        QCOMPARE(model.rowCount(), expected.size());
        // Looking each key up by rowOf() as well catches a key-to-row table that was not updated
        // after rows moved, even when the rows themselves are right.
        for (int row = 0; row < expected.size(); ++row) {
            QCOMPARE(model.data(model.index(row), ListRole::title).toString(), expected[row].title);
            QCOMPARE(model.rowOf(expected[row].id), row);
        }
    }

private Q_SLOTS:
    void appliesOnlyTheRowsThatChanged_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("expected");
        // Removals come first, then inserts, then changes, each numbered in the list as it stands
        // by then: without b the rows are a c d, e goes in at 3, and c' is row 1 of the finished
        // list, not its old row 2.
        QTest::newRow("one changed, one inserted, one removed")
            << "a b c d"
            << "a c' d e" << QStringList { "remove 1-1", "insert 3-3", "change 1-1" };
        QTest::newRow("last to first") << "a b c d"
                                       << "d a b c" << QStringList { "move 3-3 to 0" };
        // A move's target is the row it goes in front of, counted before the move, so 4 means
        // after the last of four rows.
        QTest::newRow("first to last") << "a b c d"
                                       << "b c d a" << QStringList { "move 0-0 to 4" };
        // The move comes first, so the change names row 0, where c' ends up, and not row 2.
        QTest::newRow("moved and changed")
            << "a b c"
            << "c' a b" << QStringList { "move 2-2 to 0", "change 0-0" };
        // b and c leave as rows 1-2, which makes a d e f; x and y go in at 3-4, and d' and e' are
        // then rows 1-2. Neighbouring rows share one signal in all three steps.
        QTest::newRow("runs go in one signal each")
            << "a b c d e f"
            << "a d' e' x y f" << QStringList { "remove 1-2", "insert 3-4", "change 1-2" };
        QTest::newRow("nothing changed") << "a b c"
                                         << "a b c" << QStringList {};
        // Moving the rows one at a time would take about as many signals as there are rows; a
        // single layout change replaces them.
        QTest::newRow("a new order of many rows is one layout change")
            << numberedKits(100) << reversedKits(100) << QStringList { "layout" };
        // There are 34 kits, so the kit at row r lands at row 33 - r: d goes from 3 to 30, and its
        // change is reported there after the layout change.
        QTest::newRow("a new order with changes")
            << "a b c d e f g h i j k l m n o p q r s t u v w x y z A B C D E F G H"
            << "H G F E D C B A z y x w v u t s r q p o n m l k j i h g f e d' c b a"
            << QStringList { "layout", "change 30-30" };
        // k10 goes in front of k4001, so its target is 4001. The rows between shift up by one
        // without signals of their own, which puts k4000 at 3999. One move among thousands of rows
        // must not become a layout change.
        QTest::newRow("one of 5,000 moved and one changed")
            << numberedKits(5000)
            << numberedKits(5000)
                   .replace(QStringLiteral("k10 "), QString())
                   .replace(QStringLiteral("k4000 "), QStringLiteral("k4000' k10 "))
            << QStringList { "move 10-10 to 4001", "change 3999-3999" };
    }

    void appliesOnlyTheRowsThatChanged()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QStringList, expected);
        auto model = kitModel();
        model->setItems(kits(before));
        RowSignals recorded(*model);
        model->setItems(kits(after));
        QCOMPARE(recorded.log, expected);
        verifyShows(*model, recorded, kits(after));
    }

    void keepsTheModelConsistentThroughTransitions_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // An empty `shown` means the same rows as `after`; it is filled in only where the model
        // shows something else or the list is short.
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty to some") << ""
                                       << "a b c"
                                       << "a b c";
        QTest::newRow("some to empty") << "a b c"
                                       << ""
                                       << "";
        QTest::newRow("reversed") << "a b c d e f"
                                  << "f e d c b a"
                                  << "f e d c b a";
        QTest::newRow("shuffled with changes") << "a b c d e f g"
                                               << "g' c a e' f b d"
                                               << "g' c a e' f b d";
        QTest::newRow("inserted and removed between") << "a b c d e"
                                                      << "x a c y e z"
                                                      << "x a c y e z";
        QTest::newRow("nothing in common") << "a b c"
                                           << "x y"
                                           << "x y";
        // The later a' and c' repeat keys already listed, so they are dropped along with their
        // titles: c a b' remains.
        QTest::newRow("a key listed twice keeps its first item") << "a b"
                                                                 << "c a b' a' c'"
                                                                 << "c a b'";
        QTest::newRow("5,000 reversed") << numberedKits(5000) << reversedKits(5000) << QString();
        // new1 takes the place of k150, while new2 is added in front of k3, which stays under its
        // key with a new title. The list grows from 200 to 201 rows.
        QTest::newRow("many reordered, some removed and inserted")
            << numberedKits(200)
            << reversedKits(200)
                   .replace(QStringLiteral("k150 "), QStringLiteral("new1 "))
                   .replace(QStringLiteral("k3 "), QStringLiteral("new2 k3' "))
            << QString();
    }

    void keepsTheModelConsistentThroughTransitions()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, shown);
        if (shown.isEmpty())
            shown = after;
        auto model = kitModel();
        // Qt's own checker watches the model's signals and indexes and reports a broken rule as a
        // test failure. It is attached before the first list, so filling the empty model is
        // checked as well.
        QAbstractItemModelTester tester(
            model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        model->setItems(kits(before));
        RowSignals recorded(*model);
        LogCapture log;
        model->setItems(kits(after));
        verifyShows(*model, recorded, kits(shown));
        // After a reset a view loses its selection and current row, so it is ruled out even for
        // lists with nothing in common.
        QVERIFY(!recorded.log.contains(QStringLiteral("reset")));
        // Fewer rows shown than listed means some were dropped. One warning covers them all: the
        // duplicate case drops two items and still expects a count of 1.
        const bool hadDuplicates = kits(after).size() != kits(shown).size();
        QCOMPARE(log.count(LogCapture::Level::warning,
                     "A list model dropped items whose key was already listed: "),
            hadDuplicates ? 1 : 0);
    }

    void appliesAChangeSet_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("changes");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("one changed row") << "a b c d e"
                                         << "a b c' d e"
                                         << "~c" << QStringList { "change 2-2" };
        // The keys are named out of order on purpose: the signals go by row, so b' and c' join as
        // 1-2 and e' stands alone as 4-4.
        QTest::newRow("changed rows side by side go in one signal")
            << "a b c d e"
            << "a b' c' d e'"
            << "~e ~c ~b" << QStringList { "change 1-2", "change 4-4" };
        // Two mentions of one key must still give a single signal.
        QTest::newRow("a row named twice") << "a b c"
                                           << "a b' c"
                                           << "~b ~b" << QStringList { "change 1-1" };
        QTest::newRow("an empty change set") << "a b c"
                                             << "a b c"
                                             << "" << QStringList {};
        QTest::newRow("one of 5,000 changed")
            << numberedKits(5000)
            << numberedKits(5000).replace(QStringLiteral("k4000 "), QStringLiteral("k4000' "))
            << "~k4000" << QStringList { "change 4000-4000" };
        QTest::newRow("inserted, removed and changed")
            << "a b c d"
            << "a c' d e"
            << "+e ~c -b" << QStringList { "remove 1-1", "insert 3-3", "change 1-1" };
        // c was row 2, and the two inserts in front of it make it row 4 by the time its change is
        // reported.
        QTest::newRow("inserted at the front and changed at the end")
            << "a b c"
            << "x y a b c'"
            << "+x +y ~c" << QStringList { "insert 0-1", "change 4-4" };
        QTest::newRow("everything removed") << "a b c"
                                            << ""
                                            << "-a -b -c" << QStringList { "remove 0-2" };
        // A change set says only that the order changed, not which rows moved; the model has to
        // work out the move from the new list.
        QTest::newRow("reordered and changed")
            << "a b c"
            << "c' a b"
            << "~c reorder" << QStringList { "move 2-2 to 0", "change 0-0" };
        QTest::newRow("a new order of many rows")
            << numberedKits(100) << reversedKits(100) << "reorder" << QStringList { "layout" };
        // "whole" names no keys, so these signals can come only from comparing the two lists.
        QTest::newRow("a whole list is compared row by row")
            << "a b c d"
            << "a c' d e"
            << "whole" << QStringList { "remove 1-1", "insert 3-3", "change 1-1" };
    }

    void appliesAChangeSet()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, changes);
        QFETCH(QStringList, expected);
        const KeyedChanges changeSetAfter = changeSet(changes);
        auto model = kitModel();
        QAbstractItemModelTester tester(
            model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        model->setItems(kits(before));
        RowSignals recorded(*model);
        LogCapture log;
        const QList<Kit> next = kits(after);
        // Zeroed after the first list was set, so that only the call with the change set is
        // counted.
        kitKeyReads = 0;
        kitComparisons = 0;
        model->setItems(next, changeSetAfter);
        // Copied at once, because the checks below compare kits and build another model, which
        // raises both counters.
        const int keyReads = kitKeyReads;
        const int comparisons = kitComparisons;

        QCOMPARE(recorded.log, expected);
        verifyShows(*model, recorded, next);
        QCOMPARE(signalsOfComparingEveryRow(kits(before), next), expected);
        QCOMPARE(log.count(LogCapture::Level::warning, kChangesDisagree), 0);
        // A change set spares comparing items, and rows that stay in place are not even read.
        if (!changeSetAfter.whole)
            QCOMPARE(comparisons, 0);
        // With no rows coming, going or moving, the model may read at most one key for each key
        // named; an empty change set allows no reads, and a key named twice allows two.
        if (!changeSetAfter.whole && !changeSetAfter.reordered && changeSetAfter.inserted.isEmpty()
            && changeSetAfter.removed.isEmpty())
            QVERIFY(keyReads <= changeSetAfter.changed.size());
    }

    void comparesEveryRowWhenTheChangesDoNotMatchTheList_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("changes");
        QTest::newRow("a changed key that is not shown") << "a b c"
                                                         << "a b' c"
                                                         << "~z";
        // b changed, but it also went from row 1 to row 0, and the set does not say that the order
        // changed.
        QTest::newRow("a changed key in another row") << "a b c"
                                                      << "b' a c"
                                                      << "~b";
        QTest::newRow("an empty change set with a longer list") << "a b c"
                                                                << "a b c d"
                                                                << "";
        QTest::newRow("a shorter list without a remove") << "a b c"
                                                         << "a c'"
                                                         << "~c";
        // 3 rows plus 1 insert should make 4, but the list has 3, as the loss of b is not named.
        QTest::newRow("counts that do not add up") << "a b c"
                                                   << "a x c"
                                                   << "+x";
        // The count fits, 3 + 1 = 4, so only the keys give it away: c was shown before and d was
        // not.
        QTest::newRow("an insert of a shown key") << "a b c"
                                                  << "a b c' d"
                                                  << "+c ~d";
        QTest::newRow("a key named inserted and changed") << "a b"
                                                          << "a b x"
                                                          << "+x ~x";
        // The count fits here too, 3 - 1 = 2, but z was never shown and the missing c is not
        // named.
        QTest::newRow("a remove of a key not shown") << "a b c"
                                                     << "a b"
                                                     << "-z";
        // Again 3 - 1 = 2 rows, yet a is still in the list and b is the one that left.
        QTest::newRow("a remove of a key still listed") << "a b c"
                                                        << "a c"
                                                        << "-a";
        // d is called changed although the new list no longer has it.
        QTest::newRow("a change of a removed key") << "a b c d"
                                                   << "a c x"
                                                   << "+x -b ~d";
    }

    void comparesEveryRowWhenTheChangesDoNotMatchTheList()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, changes);
        auto model = kitModel();
        QAbstractItemModelTester tester(
            model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        model->setItems(kits(before));
        RowSignals recorded(*model);
        LogCapture log;
        model->setItems(kits(after), changeSet(changes));
        verifyShows(*model, recorded, kits(after));
        // Falling back must look just like a call without a change set: the same signals in the
        // same order, with nothing half applied from the set beforehand.
        QCOMPARE(recorded.log, signalsOfComparingEveryRow(kits(before), kits(after)));
        QCOMPARE(log.count(LogCapture::Level::warning, kChangesDisagree), 1);
    }

    void followsAHoldersChangesOncePerTurn()
    {
        KitChangesHolder holder;
        auto model = kitModel();
        // The first list is published before the model follows the holder, so follow() has to show
        // a state that is already there.
        holder.receive(kits(numberedKits(100)), KeyedChanges::everything());
        QCoreApplication::processEvents();
        model->follow(
            &holder,
            [](const KitChangesState &state) { return state.kits; },
            [](const KitChangesState &state) { return state.changes; });
        RowSignals recorded(*model);
        // No turn of the event loop has passed since follow(), so the rows must have been filled
        // in during that call.
        verifyShows(*model, recorded, kits(numberedKits(100)));

        const QString oneChanged
            = numberedKits(100).replace(QStringLiteral("k50 "), QStringLiteral("k50' "));
        holder.receive(kits(oneChanged), changeSet("~k50"));
        // receive() has only scheduled the update, so zeroing here still comes before the model is
        // touched.
        kitKeyReads = 0;
        QTRY_COMPARE(recorded.log, QStringList { "change 50-50" });
        QVERIFY(kitKeyReads <= 1);
        verifyShows(*model, recorded, kits(oneChanged));

        // A state whose list did not change carries no changes, and the model stays as it is.
        recorded.log.clear();
        // The log would also be empty if nothing had been published yet, so the test waits for the
        // state itself before it looks.
        QSignalSpy published(&holder, &StateHolderBase::stateChanged);
        holder.receive(kits(oneChanged), KeyedChanges {});
        QVERIFY(published.wait());
        QVERIFY(recorded.log.isEmpty());

        const QString withNew = QStringLiteral("new ") + oneChanged;
        // The space in front is needed: "new " now precedes k0, and the pattern has to take k0 as
        // a whole word.
        const QString withNewAndChanged
            = QString(withNew).replace(QStringLiteral(" k0 "), QStringLiteral(" k0' "));
        holder.receive(kits(withNew), changeSet("+new"));
        // Both arrive in one turn, so the holder publishes them as a whole list. The model still
        // finds just the two differences: new at row 0, and k0', which it pushed to row 1.
        holder.receive(kits(withNewAndChanged), changeSet("~k0"));
        QTRY_COMPARE(recorded.log, (QStringList { "insert 0-0", "change 1-1" }));
        verifyShows(*model, recorded, kits(withNewAndChanged));
    }

    void followsAHoldersListOncePerTurn()
    {
        KitsHolder holder;
        auto model = kitModel();
        holder.receive(kits("a b"));
        QCoreApplication::processEvents();
        model->follow(&holder, [](const KitsState &state) { return state.kits; });
        RowSignals recorded(*model);
        verifyShows(*model, recorded, kits("a b"));

        holder.receive(kits("a b c"));
        holder.receive(kits("b a"));
        holder.receive(kits("b' a"));
        // Nothing may reach the model before the event loop turns, however many lists were handed
        // over.
        QVERIFY(recorded.log.isEmpty());
        // Only the last list counts, so c never appears. From a b to b' a, a moves behind b and b'
        // is then changed in row 0; moving b to the front would give the same order, but the
        // expected log fixes which row moves.
        QTRY_COMPARE(recorded.log, (QStringList { "move 0-0 to 2", "change 0-0" }));
        verifyShows(*model, recorded, kits("b' a"));
    }
};

MOSALO_TEST(KeyedListModelTest)
#include "keyed_list_model_test.moc"
