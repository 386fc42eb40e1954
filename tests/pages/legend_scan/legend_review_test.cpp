/*
 * Feeds hand-made rows to LegendReview::of, together with the colour ids already in the kit and
 * the colour lists to search, and compares the matches, groups and outcome texts that come back. A
 * review behaves as a value: toggled, settled, settledWithNewColor, symbolChosen and reopened
 * return another review and leave the one they are called on as it was. A refused change is
 * therefore seen as a result equal to the review before it. Rows are addressed by their position
 * from 0. Most expected ids depend on the order and content of the shared catalogues, so a change
 * there reaches many tests.
 */
#include "pages/legend_scan/legend_review.h"

#include "legend_test_rows.h"
#include "services/color_codes_service.h"
#include "support/log_capture.h"
#include "support/test_registry.h"

#include <QTest>

#include <memory>
#include <optional>

using namespace mosalo;
using test::legendRow;
using test::legendSymbol;
using test::outcomeTexts;

// Qt Test keeps column values in QVariant, so these types must be declared before the first
// addColumn or QFETCH that uses them, and outside any namespace.
Q_DECLARE_METATYPE(std::optional<LegendRowMark>)
Q_DECLARE_METATYPE(std::optional<LegendSymbolHow>)
Q_DECLARE_METATYPE(LegendSymbol)
Q_DECLARE_METATYPE(QList<ColorsCatalogue>)

namespace {

ColorCodeItem colour(const QString &id, const QString &code, const QString &name = {})
{
    // An empty name becomes no name at all, not a name that is blank.
    return ColorCodeItem { id, code, name.isEmpty() ? std::nullopt : std::optional(name), {} };
}

// Small catalogues in the colour codes service's order: 310 is in three of them, 550 in DMC and
// Fairy Dust, 3001 only in Diamond Dotz, 777 in none.
QList<ColorsCatalogue> catalogues()
{
    // The ids differ from the codes outside DMC, so a result shows which catalogue won: 310 gives
    // AB310, FD310, 310 or DD310. "AB 02" holds a space to show that the catalogue's side of the
    // comparison is normalised too.
    return {
        { QStringLiteral("Aurora Borealis"),
            { colour("AB310", "310"), colour("AB01", "AB01"), colour("ABX", "AB 02") } },
        { QStringLiteral("Fairy Dust"), { colour("FD310", "310"), colour("FD550", "550") } },
        { QStringLiteral("DMC"),
            { colour("310", "310", "Black"),
                colour("550", "550"),
                colour("666", "666"),
                colour("699", "699") } },
        { QStringLiteral("Diamond Dotz"), { colour("DD3001", "3001"), colour("DD310", "310") } },
    };
}

// The custom colours cover three cases: a code with stray spaces, a code that catalogues have as
// well, which is reached only when none of those searched has it, and a blank code that must not
// match anything.
std::shared_ptr<const LegendColorLists> lists(const QList<ColorsCatalogue> &from = catalogues(),
    const QList<ColorCodeItem> &custom = { colour("custom_a", " c 77 "),
        colour("custom_b", "310"),
        ColorCodeItem { "custom_blank", QStringLiteral("  "), {}, {} } })
{
    return std::make_shared<const LegendColorLists>(from, custom);
}

QString matchOf(const LegendReview &review, int index)
{
    // A position without a row and a row without a match both give "-", so a test that means the
    // second must use a valid position.
    const auto *row = review.rowAt(index);
    return row && row->match ? row->match->colorId : QStringLiteral("-");
}

// A row without a match must have a new colour, since that is read unchecked. Pass groups such as
// ready() or toAdd(), not rows that are still open.
QStringList idsOf(const QList<LegendReviewRow> &rows)
{
    QStringList ids;
    for (const LegendReviewRow &row : rows)
        ids << (row.match ? row.match->colorId : QStringLiteral("new ") + row.newColor->code);
    return ids;
}

// Gives the fix in the word the outcome uses for it, so the tables below also hold the wording
// that is reported.
QString fixOf(const LegendReviewRow &row)
{
    if (!row.fix)
        return QStringLiteral("-");
    return toWireText(outcomeHowOf(*row.fix));
}

} // namespace

// How the rows a legend answer gives are matched, changed by the person, and turned into the
// colours to add, the symbols to save and the outcome reported.
class LegendReviewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void automaticMatch_data()
    {
        QTest::addColumn<QList<ColorsCatalogue>>("catalogues");
        QTest::addColumn<QString>("code");
        QTest::addColumn<std::optional<LegendRowMark>>("mark");
        QTest::addColumn<QString>("match");

        const auto all = catalogues();
        // Dropping the first catalogue step by step shows the order of search: with all of them
        // 310 is AB310, without Aurora Borealis FD310, and without Fairy Dust the DMC colour 310.
        auto withoutAb = all;
        withoutAb.removeFirst();
        auto onlyDmcAndDd = withoutAb;
        onlyDmcAndDd.removeFirst();
        // The value streamed into a column must have exactly the column's type, so a bare
        // std::nullopt would not do here.
        const auto none = std::optional<LegendRowMark>();

        QTest::newRow("310, first of AB, FD, DMC") << all << "310" << none << "AB310";
        QTest::newRow("310 without AB") << withoutAb << "310" << none << "FD310";
        QTest::newRow("310 from DMC") << onlyDmcAndDd << "310" << none << "310";
        // With no catalogue left, the search goes on to the custom colours and finds custom_b,
        // whose code is 310.
        QTest::newRow("only a custom colour has it")
            << QList<ColorsCatalogue> {} << "310" << none << "custom_b";
        QTest::newRow("white space and case") << all << "ab 0 1" << none << "AB01";
        QTest::newRow("a catalogue code with a space") << all << "ab02" << none << "ABX";
        QTest::newRow("corrected")
            << all << "699" << std::optional(LegendRowMark::corrected) << "699";
        // "C77" and the custom code " c 77 " are equal once white space and case are left out. The
        // mark for an unknown code does not stop the search, unlike the two marks below.
        QTest::newRow("unknown, a custom code")
            << all << "C77" << std::optional(LegendRowMark::unknown) << "custom_a";
        QTest::newRow("check is never matched")
            << all << "310" << std::optional(LegendRowMark::check) << "-";
        QTest::newRow("not read is never matched")
            << all << "310" << std::optional(LegendRowMark::notRead) << "-";
        // DD3001 has this code, but automatic matching passes Diamond Dotz over. Settling by hand
        // does find it, as settle_data shows.
        QTest::newRow("Diamond Dotz is not read") << all << "3001" << none << "-";
        QTest::newRow("a code nobody has") << all << "777" << none << "-";
        // Without its white space the code of custom_blank is empty as well, so a plain comparison
        // would take the two for equal.
        QTest::newRow("a blank custom code matches nothing") << all << "" << none << "-";
        // The character U+0001 sits between "31" and "0". It is not dropped like white space,
        // which would have made this 310.
        QTest::newRow("a control character") << all << QStringLiteral("31\u00010") << none << "-";
    }
    void automaticMatch()
    {
        QFETCH(QList<ColorsCatalogue>, catalogues);
        QFETCH(QString, code);
        QFETCH(std::optional<LegendRowMark>, mark);
        QFETCH(QString, match);

        const auto review = LegendReview::of({ legendRow(code, mark) }, {}, lists(catalogues));
        QCOMPARE(matchOf(review, 0), match);
        // A row asks for a check exactly when no match was found, whatever the reason.
        QCOMPARE(review.rowAt(0)->needsCheck, match == QLatin1String("-"));
    }

    void rowWithoutCodeOrWithControlCharacters()
    {
        test::LogCapture log;
        LegendRow noCode = legendRow(QString());
        // No code at all, as opposed to an empty one. The row must be opened for checking without
        // its code being read.
        noCode.code.reset();
        const auto review
            = LegendReview::of({ noCode, legendRow(QStringLiteral("3\u000710")) }, {}, lists());
        QVERIFY(review.rowAt(0)->needsCheck);
        QVERIFY(review.rowAt(1)->needsCheck);
        QCOMPARE(review.openCount(), 2);
        // Only the second row is logged; a missing code is no cause for a warning.
        QCOMPARE(log.count(test::LogCapture::Level::warning, "code holds control characters"), 1);
    }

    void groupsAndToggle()
    {
        const auto review = LegendReview::of({ legendRow("310"),
                                                 legendRow("550"),
                                                 legendRow("666", LegendRowMark::check),
                                                 legendRow("699") },
            { QStringLiteral("FD550") },
            lists());
        // 550 is matched to FD550, which is in the kit, so it leaves the ready group for its own.
        // The row to check is in neither.
        QCOMPARE(idsOf(review.ready()), QStringList({ "AB310", "699" }));
        QCOMPARE(idsOf(review.alreadyInKit()), QStringList({ "FD550" }));
        QCOMPARE(review.toCheck().size(), 1);
        QCOMPARE(review.inKitCount(), 1);
        QCOMPARE(review.openCount(), 1);

        // A row in the kit and a row to check stay as they are.
        QCOMPARE(review.toggled(1), review);
        QCOMPARE(review.toggled(2), review);
        // There is no row 9. A position out of range gives the same review back instead of
        // failing.
        QCOMPARE(review.toggled(9), review);
        const auto unticked = review.toggled(3);
        QVERIFY(!unticked.rowAt(3)->ticked);
        QCOMPARE(idsOf(unticked.toAdd()), QStringList { "AB310" });
        // Ticking again leaves no trace: the review equals the one before the first toggle.
        QCOMPARE(unticked.toggled(3), review);
    }

    void settle_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("match");
        QTest::addColumn<QString>("fix");
        QTest::addColumn<bool>("inKit");

        QTest::newRow("a candidate") << "550"
                                     << "FD550"
                                     << "picked" << false;
        // The white space is dropped before the candidates are compared too, so " 5 50" counts as
        // picked and not as typed.
        QTest::newRow("typed like a candidate") << " 5 50"
                                                << "FD550"
                                                << "picked" << false;
        QTest::newRow("not a candidate") << "666"
                                         << "666"
                                         << "typed" << false;
        // A code entered by hand is also looked up in Diamond Dotz, which automatic matching
        // leaves out.
        QTest::newRow("Diamond Dotz by hand") << "3001"
                                              << "DD3001"
                                              << "typed" << false;
        QTest::newRow("already in the kit") << "699"
                                            << "699"
                                            << "typed" << true;
        QTest::newRow("a custom colour") << "c77"
                                         << "custom_a"
                                         << "typed" << false;
        // Nothing is found, so the row gets neither match nor fix and stays open.
        QTest::newRow("a code nobody has") << "777"
                                           << "-"
                                           << "-" << false;
    }
    void settle()
    {
        QFETCH(QString, code);
        QFETCH(QString, match);
        QFETCH(QString, fix);
        QFETCH(bool, inKit);

        // The first code ends in the letter O, not a zero. It is marked for a check, has two
        // candidates and carries a symbol; the second row is matched at once and serves as the one
        // that cannot be settled.
        const auto review = LegendReview::of(
            { legendRow("55O", LegendRowMark::check, { "550", "FD550" }, legendSymbol("A")),
                legendRow("310") },
            { QStringLiteral("699") },
            lists());
        const auto settled = review.settled(0, code);
        const LegendReviewRow &settledRow = *settled.rowAt(0);
        QCOMPARE(matchOf(settled, 0), match);
        QCOMPARE(fixOf(settledRow), fix);
        QCOMPARE(settledRow.inKit, inKit);
        // needsCheck tells how the row came in and stays true after settling. Whether it is still
        // open has to be judged by its match or new colour.
        QVERIFY(settledRow.needsCheck);
        QCOMPARE(settledRow.willBeAdded(), match != QLatin1String("-") && !inKit);
        // A row in the kit is not added, but its symbol is saved for the kit's colour.
        if (inKit) {
            // Only the second row's colour is left to add. That row is not in the outcome either,
            // because it was matched by itself and nobody changed it.
            QCOMPARE(idsOf(settled.toAdd()), QStringList { "AB310" });
            QCOMPARE(settled.symbols().size(), 1);
            QCOMPARE(settled.symbols().first().first.match->colorId, QStringLiteral("699"));
            QCOMPARE(
                outcomeTexts(settled.outcome()), QStringList { "LegendOutcomeRow(0, 699, typed)" });
        }
        // A row that needs no check cannot be settled.
        QCOMPARE(review.settled(1, QStringLiteral("550")), review);
    }

    void newColors()
    {
        const auto review = LegendReview::of({ legendRow("xy1", LegendRowMark::unknown),
                                                 legendRow("XY1?", LegendRowMark::check),
                                                 legendRow("XY 1", LegendRowMark::unknown),
                                                 legendRow("?", LegendRowMark::notRead, { "550" }),
                                                 legendRow("310") },
            {},
            lists());
        // New colours are compared without case and outer spaces, but inner spaces count: "xy1"
        // and " XY1 " are equal, "XY 1" is not. Matching against the catalogues drops inner spaces
        // as well.
        auto next
            = review.settledWithNewColor(0, { QStringLiteral("xy1"), {}, {} })
                  .settledWithNewColor(1, { QStringLiteral(" XY1 "), QStringLiteral("Mint"), {} })
                  .settledWithNewColor(2, { QStringLiteral("XY 1"), {}, QColor(Qt::red) });
        QCOMPARE(next.rowAt(1)->fix, LegendRowFix::custom);
        // The row keeps the code as it was typed, outer spaces included, even though comparisons
        // ignore them.
        QCOMPARE(next.rowAt(1)->swatch().colorCode, QStringLiteral(" XY1 "));
        QCOMPARE(next.rowAt(1)->swatch().colorName, QStringLiteral("Mint"));
        // "xy1" and " XY1 " make one custom colour (the first row's); "XY 1" is another.
        QCOMPARE(idsOf(next.toAdd()), QStringList({ "new xy1", "new XY 1", "AB310" }));

        // A new colour whose code a catalogue has settles the row to that colour.
        const auto known = next.settledWithNewColor(3, { QStringLiteral("550"), {}, {} });
        // 550 is among this row's candidates, so the fix is "picked" although it was entered as a
        // new colour. "66 6" finds 666, which is no candidate, and gives "typed".
        QCOMPARE(matchOf(known, 3), QStringLiteral("FD550"));
        QCOMPARE(known.rowAt(3)->fix, LegendRowFix::picked);
        QCOMPARE(known.settledWithNewColor(3, { QStringLiteral("66 6"), {}, {} }).rowAt(3)->fix,
            LegendRowFix::typed);

        // Blank codes, codes with control characters and rows without a check are refused.
        QCOMPARE(next.settledWithNewColor(3, { QStringLiteral("  "), {}, {} }), next);
        QCOMPARE(next.settledWithNewColor(3, { QStringLiteral("Q\u00021"), {}, {} }), next);
        // Row 4 was matched to AB310 without a check, so even a usable new code is refused.
        QCOMPARE(next.settledWithNewColor(4, { QStringLiteral("QQ1"), {}, {} }), next);
    }

    void reopenKeepsTheSymbolChoice()
    {
        const auto review = LegendReview::of(
            { legendRow("?", LegendRowMark::check, {}, legendSymbol("A")) }, {}, lists());
        const LegendSymbolChoice typed { LegendSymbolHow::typed, QStringLiteral("B") };
        const auto settled = review.settled(0, QStringLiteral("310")).symbolChosen(0, typed);
        const auto reopened = settled.reopened(0);
        const LegendReviewRow &row = *reopened.rowAt(0);
        // Reopening clears all that settled the colour, so the row counts as open again and is not
        // added. The symbol choice is separate and survives.
        QVERIFY(!row.match && !row.newColor && !row.fix);
        QCOMPARE(row.symbolChoice, typed);
        QCOMPARE(reopened.openCount(), 1);
        QVERIFY(!row.willBeAdded());
    }

    void symbolOfARow_data()
    {
        QTest::addColumn<LegendSymbol>("read");
        QTest::addColumn<std::optional<LegendSymbolHow>>("how");
        QTest::addColumn<QString>("symbol");

        // The picture bytes are only the text "png", so choosing the picture cannot depend on
        // decoding it.
        const LegendSymbol all = legendSymbol("A", "M 0 0 L 100 100", QByteArray("png"));
        const LegendSymbol letterAndPicture = legendSymbol("A", std::nullopt, QByteArray("png"));
        const LegendSymbol picture = legendSymbol(std::nullopt, std::nullopt, QByteArray("png"));
        const LegendSymbol nothing = legendSymbol(std::nullopt);
        const auto no = std::optional<LegendSymbolHow>();

        // With no choice made, the first of outline, letter and picture that is there is used. If
        // none is, the symbol is blank and has only its number.
        QTest::newRow("no choice, outline first") << all << no << "KitSymbol(3, drawing)";
        QTest::newRow("no choice, then the letter") << letterAndPicture << no << "KitSymbol(3, A)";
        QTest::newRow("no choice, then the picture") << picture << no << "KitSymbol(3, picture)";
        QTest::newRow("no choice, number only") << nothing << no << "KitSymbol(3, blank)";
        // The line ends after one coordinate of a pair. Such an outline counts as missing and the
        // letter comes next, even though a picture is there too.
        QTest::newRow("an outline that does not parse")
            << legendSymbol("A", "M 0 0 L 100", QByteArray("png")) << no << "KitSymbol(3, A)";
        QTest::newRow("kept") << all << std::optional(LegendSymbolHow::kept)
                              << "KitSymbol(3, drawing)";
        QTest::newRow("typed") << all << std::optional(LegendSymbolHow::typed) << "KitSymbol(3, Z)";
        QTest::newRow("photo") << all << std::optional(LegendSymbolHow::photo)
                               << "KitSymbol(3, picture)";
        // Choosing none still gives a symbol with its number; only the drawing on it is left out.
        QTest::newRow("none") << all << std::optional(LegendSymbolHow::none)
                              << "KitSymbol(3, blank)";
    }
    void symbolOfARow()
    {
        QFETCH(LegendSymbol, read);
        QFETCH(std::optional<LegendSymbolHow>, how);
        QFETCH(QString, symbol);

        // The row under test is third, since the number is the position plus one: index 2 gives 3.
        auto review = LegendReview::of(
            { legendRow("310"), legendRow("550"), legendRow("666", {}, {}, read) }, {}, lists());
        // "Z" goes along with each choice, but only the typed one may use it. The other expected
        // values would show a Z that slipped through.
        if (how)
            review = review.symbolChosen(2, { *how, QStringLiteral("Z") });
        QCOMPARE(review.rowAt(2)->symbol()->toString(), symbol);
        QCOMPARE(review.rowAt(2)->symbol()->number, 3);
        // A row the service read no symbol for has none, and takes no choice.
        QVERIFY(!review.rowAt(0)->symbol());
        QCOMPARE(review.symbolChosen(0, { LegendSymbolHow::none, {} }), review);
    }

    void outcomeRows()
    {
        auto review = LegendReview::of({ legendRow("310"),
                                           legendRow("550", {}, {}, legendSymbol("B")),
                                           legendRow("666"),
                                           legendRow("699"),
                                           legendRow("XY", LegendRowMark::check, { "550" }),
                                           legendRow("?", LegendRowMark::notRead),
                                           legendRow("Q1", LegendRowMark::unknown),
                                           legendRow("3001", LegendRowMark::check) },
            { QStringLiteral("699") },
            lists());
        // Row 0 is left alone and must be missing from the outcome. Row 1 keeps its colour and is
        // listed only for its changed symbol. Row 5 is never settled and ends as left out.
        review = review.symbolChosen(1, { LegendSymbolHow::typed, QStringLiteral("C") })
                     .toggled(2)
                     .settled(4, QStringLiteral("550"))
                     .settledWithNewColor(6, { QStringLiteral(" q1 "), {}, {} })
                     .settled(7, QStringLiteral("3001"));
        // The outcome holds codes, not ids: FD550 is reported as 550 and DD3001 as 3001. A new
        // colour keeps its typed spaces, and rows that add nothing have null.
        QCOMPARE(outcomeTexts(review.outcome()),
            QStringList({
                "LegendOutcomeRow(1, 550, kept, LegendSymbolOutcome(C, typed))",
                "LegendOutcomeRow(2, null, unticked)",
                "LegendOutcomeRow(3, null, inKit)",
                "LegendOutcomeRow(4, 550, picked)",
                "LegendOutcomeRow(5, null, leftOut)",
                "LegendOutcomeRow(6,  q1 , custom)",
                "LegendOutcomeRow(7, 3001, typed)",
            }));
    }
};

MOSALO_TEST(LegendReviewTest)
#include "legend_review_test.moc"
