/*
 * Checks how a reordered tag list is turned into as few new positions as possible, and the sorting
 * that reads those positions back. The table rows build tags from bare numbers and turn the answer
 * into short texts such as B=3.5, so a row can be checked by hand. One test covers the rising run
 * that decides which tags stay put, another the changes worked out for the rest. The last covers
 * the comparison and the sort built on position and id.
 */
#include "repos/tags/tag_positions.h"
#include "support/test_registry.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace mosalo;

namespace {

// Tags named A, B, C, … in list order, at the given positions.
QList<Tag> tagsAt(const QList<double> &positions)
{
    QList<Tag> tags;
    // The letter comes from the index in the list, not from the size of the position: for 1, 2,
    // 2.0000015, 0.5 the tag D is the one at 0.5.
    for (qsizetype i = 0; i < positions.size(); ++i) {
        Tag tag;
        tag.id = QString(QChar(char16_t(u'A' + i)));
        tag.label = QStringLiteral("Tag ") + tag.id;
        tag.position = positions[i];
        tags.append(tag);
    }
    return tags;
}

// "B=3.5" for each change, in the order they are given.
QStringList changesText(const QList<TagPositionChange> &changes)
{
    QStringList text;
    // Twelve significant digits keep 1.0000015 apart from 1; the default six would print both as
    // 1.
    for (const TagPositionChange &change : changes)
        text << change.id + u'=' + QString::number(change.position, 'g', 12);
    return text;
}

QList<qsizetype> runOf(const QList<double> &positions)
{
    const std::set<qsizetype> run = longestRisingRun(tagsAt(positions));
    return QList<qsizetype>(run.cbegin(), run.cend());
}

} // namespace

class TagPositionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt runs this slot first and then calls the slot of the same name without _data once for each
    // row.
    void movesOnlyTheTagsOutsideTheLongestRisingRun_data()
    {
        QTest::addColumn<QList<double>>("positions");
        QTest::addColumn<QStringList>("orderedIds");
        QTest::addColumn<QStringList>("expected");

        const QList<double> three { 1, 2, 3 };
        const QList<double> four { 1, 2, 3, 4 };
        QTest::newRow("last to the front goes below the first")
            << three << QStringList { "C", "A", "B" } << QStringList { "C=0" };
        QTest::newRow("first to the end goes above the last")
            << three << QStringList { "B", "C", "A" } << QStringList { "A=4" };
        // The wanted order reads 1, 3, 2. Both 1, 3 and 1, 2 rise; A and C stay, and B goes one
        // above 3.
        QTest::newRow("of two equally long runs the earliest stays")
            << three << QStringList { "A", "C", "B" } << QStringList { "B=4" };
        QTest::newRow("a tag between two kept ones takes the middle")
            << four << QStringList { "A", "C", "B", "D" } << QStringList { "B=3.5" };
        QTest::newRow("equal neighbours: the second of the pair moves up")
            << QList<double> { 1, 1, 2 } << QStringList { "A", "B", "C" }
            << QStringList { "B=1.5" };
        QTest::newRow("the current order moves nothing")
            << QList<double> { 1, 2.5, 7 } << QStringList { "A", "B", "C" } << QStringList {};
        QTest::newRow("several before the first kept end one below it, one apart")
            << four << QStringList { "D", "C", "A", "B" } << QStringList { "D=-1", "C=0" };
        QTest::newRow("several after the last kept follow it one apart")
            << three << QStringList { "C", "B", "A" } << QStringList { "B=4", "A=5" };
        // C would have to fit between 1 and 1.0000015, so the list is numbered 1, 2, 3 in the
        // wanted order. A already has 1 and is left out.
        QTest::newRow("no room between the neighbours numbers the list again")
            << QList<double> { 1, 1.0000015, 0.5 } << QStringList { "A", "C", "B" }
            << QStringList { "C=2", "B=3" };
        QTest::newRow("renumbering lists only the tags whose position changes")
            << QList<double> { 1, 2, 2.0000015, 0.5 } << QStringList { "A", "B", "D", "C" }
            << QStringList { "D=3", "C=4" };
        QTest::newRow("unknown and repeated ids are ignored")
            << three << QStringList { "X", "C", "C", "A" } << QStringList { "C=0" };
        // The full order becomes B, A, C, D with positions 2, 1, 3, 4. B, C and D stay, and A
        // takes the middle of 2 and 3.
        QTest::newRow("tags not named follow the named ones in their order")
            << four << QStringList { "B" } << QStringList { "A=2.5" };
        // The current order is by position, here B, C, A. Taking the list order 3, 1, 2 instead
        // would report a move.
        QTest::newRow("no ids keeps the current order")
            << QList<double> { 3, 1, 2 } << QStringList {} << QStringList {};
        QTest::newRow("no tags") << QList<double> {} << QStringList { "A" } << QStringList {};
    }

    void movesOnlyTheTagsOutsideTheLongestRisingRun()
    {
        QFETCH(QList<double>, positions);
        QFETCH(QStringList, orderedIds);
        QFETCH(QStringList, expected);
        QCOMPARE(changesText(tagPositionsAfterReorder(tagsAt(positions), orderedIds)), expected);
    }

    void findsTheEarliestLongestRisingRun_data()
    {
        QTest::addColumn<QList<double>>("positions");
        QTest::addColumn<QList<qsizetype>>("expected");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("rising") << QList<double> { 1, 2, 3 } << QList<qsizetype> { 0, 1, 2 };
        QTest::newRow("equal positions do not rise")
            << QList<double> { 1, 1, 2 } << QList<qsizetype> { 0, 2 };
        // Both 1, 3, 4 and 1, 2, 4 have three members; the run through index 1 is wanted, not the
        // one through index 2.
        QTest::newRow("earliest predecessor wins")
            << QList<double> { 1, 3, 2, 4 } << QList<qsizetype> { 0, 1, 3 };
        QTest::newRow("falling keeps the first")
            << QList<double> { 3, 2, 1 } << QList<qsizetype> { 0 };
        // Every ordering comparison with NaN is false, so it can neither follow 1 nor be followed
        // by 2.
        QTest::newRow("a position that is not a number starts its own run")
            << QList<double> { 1, nan, 2 } << QList<qsizetype> { 0, 2 };
        QTest::newRow("empty") << QList<double> {} << QList<qsizetype> {};
    }

    void findsTheEarliestLongestRisingRun()
    {
        QFETCH(QList<double>, positions);
        QFETCH(QList<qsizetype>, expected);
        QCOMPARE(runOf(positions), expected);
    }

    void ordersByPositionThenByIdCodeUnits()
    {
        // The id z sorts after the other two, so this tag can come first only through its
        // position.
        Tag low { QStringLiteral("z"), QStringLiteral("Low"), TagColor::red, std::nullopt, -0.5 };
        Tag upper { QStringLiteral("B"), QStringLiteral("Upper"), TagColor::red, std::nullopt, 2 };
        Tag lower { QStringLiteral("a"), QStringLiteral("Lower"), TagColor::red, std::nullopt, 2 };
        QVERIFY(compareTagsByPosition(low, upper) < 0);
        QVERIFY(compareTagsByPosition(lower, low) > 0);
        // Code units, not letters: "B" (66) sorts before "a" (97).
        QVERIFY(compareTagsByPosition(upper, lower) < 0);
        QCOMPARE(compareTagsByPosition(lower, lower), 0);

        const QList<Tag> sorted = sortedByPosition({ lower, upper, low });
        QCOMPARE(sorted, (QList<Tag> { low, upper, lower }));
    }
};

// The moc include below is needed because a class with Q_OBJECT is declared in a source file.
MOSALO_TEST(TagPositionsTest)
#include "tag_positions_test.moc"
