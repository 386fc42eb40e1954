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
struct Kit {
    QString id;
    QString title;
    bool operator==(const Kit &) const = default;
};

// "a b' c": kits a, b and c; a prime changes a kit's title but not its id.
QList<Kit> kits(const QString &text)
{
    QList<Kit> list;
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

using KitModel = KeyedListModel<Kit, QString>;

std::unique_ptr<KitModel> kitModel()
{
    return std::make_unique<KitModel>([](const Kit &kit) { return kit.id; },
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
                replayed.remove(first, last - first + 1);
            });
        connect(&model,
            &QAbstractItemModel::rowsInserted,
            this,
            [this](const QModelIndex &, int first, int last) {
                log << QStringLiteral("insert %1-%2").arg(first).arg(last);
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
        connect(&model, &QAbstractItemModel::modelReset, this, [this] {
            log << QStringLiteral("reset");
        });
        // A layout change is followed as a view follows it: through persistent indexes.
        connect(&model, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] {
            persistent_.clear();
            for (int row = 0; row < replayed.size(); ++row)
                persistent_.append(QPersistentModelIndex(model_.index(row)));
        });
        connect(&model, &QAbstractItemModel::layoutChanged, this, [this] {
            log << QStringLiteral("layout");
            QList<Kit> reordered(replayed.size());
            for (int row = 0; row < replayed.size(); ++row)
                reordered[persistent_[row].row()] = replayed[row];
            replayed = reordered;
        });
    }

    QStringList log;
    QList<Kit> replayed;

private:
    const KitModel &model_;
    QList<QPersistentModelIndex> persistent_;
};

struct KitsState {
    QList<Kit> kits;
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
} // namespace

class KeyedListModelTest : public QObject {
    Q_OBJECT
private:
    // The model shows `expected` and a view that followed its signals shows the same.
    static void verifyShows(
        const KitModel &model, const RowSignals &recorded, const QList<Kit> &expected)
    {
        QCOMPARE(QList<Kit>(model.items().begin(), model.items().end()), expected);
        QCOMPARE(recorded.replayed, expected);
        QCOMPARE(model.rowCount(), expected.size());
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
        QTest::newRow("one changed, one inserted, one removed")
            << "a b c d"
            << "a c' d e" << QStringList { "remove 1-1", "insert 3-3", "change 1-1" };
        QTest::newRow("last to first") << "a b c d"
                                       << "d a b c" << QStringList { "move 3-3 to 0" };
        QTest::newRow("first to last") << "a b c d"
                                       << "b c d a" << QStringList { "move 0-0 to 4" };
        QTest::newRow("moved and changed")
            << "a b c"
            << "c' a b" << QStringList { "move 2-2 to 0", "change 0-0" };
        QTest::newRow("runs go in one signal each")
            << "a b c d e f"
            << "a d' e' x y f" << QStringList { "remove 1-2", "insert 3-4", "change 1-2" };
        QTest::newRow("nothing changed") << "a b c"
                                         << "a b c" << QStringList {};
        QTest::newRow("a new order of many rows is one layout change")
            << numberedKits(100) << reversedKits(100) << QStringList { "layout" };
        QTest::newRow("a new order with changes")
            << "a b c d e f g h i j k l m n o p q r s t u v w x y z A B C D E F G H"
            << "H G F E D C B A z y x w v u t s r q p o n m l k j i h g f e d' c b a"
            << QStringList { "layout", "change 30-30" };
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
        QTest::newRow("a key listed twice keeps its first item") << "a b"
                                                                 << "c a b' a' c'"
                                                                 << "c a b'";
        QTest::newRow("5,000 reversed") << numberedKits(5000) << reversedKits(5000) << QString();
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
        QAbstractItemModelTester tester(
            model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        model->setItems(kits(before));
        RowSignals recorded(*model);
        LogCapture log;
        model->setItems(kits(after));
        verifyShows(*model, recorded, kits(shown));
        QVERIFY(!recorded.log.contains(QStringLiteral("reset")));
        const bool hadDuplicates = kits(after).size() != kits(shown).size();
        QCOMPARE(log.count(LogCapture::Level::warning,
                     "A list model dropped items whose key was already listed: "),
            hadDuplicates ? 1 : 0);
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
        QVERIFY(recorded.log.isEmpty());
        QTRY_COMPARE(recorded.log, (QStringList { "move 0-0 to 2", "change 0-0" }));
        verifyShows(*model, recorded, kits("b' a"));
    }
};

MOSALO_TEST(KeyedListModelTest)
#include "keyed_list_model_test.moc"
