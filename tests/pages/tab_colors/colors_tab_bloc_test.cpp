/*
 * Checks which sections, cells and drill type a ColorsTabBloc gives for known stock, kits, custom
 * colours and preferences. Most tests start an account, fill it, obtain a watching bloc from
 * blocOf(), and then read latestSections() through the small lookup helpers. Calls on the bloc and
 * custom colour changes show at once, while stock and kit changes arrive later and are awaited.
 * Blocs made from one account share its preferences, which is how a picked drill type passes from
 * one instance to the next.
 */
#include "pages/tab_colors/colors_tab_bloc.h"

#include "../projects/project_colors/project_colors_account.h"
#include "support/await_task.h"
#include "support/test_registry.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace mosalo;
using test::colorsKit;

namespace {

using StockRows = QList<std::pair<QString, QList<std::pair<DrillType, double>>>>;

// A kit (or wishlist item) of `type` that needs the colours.
Project kitOf(const QString &id, DrillType type, const QStringList &colorIds, bool wishlist = false)
{
    // Each colour is needed with 1 bag of the kit's type. With no colours the kit needs nothing
    // but still has a type, which is enough for tests that only count kits per type.
    return colorsKit(id, [&](ProjectFields &fields) {
        fields.drillType = type;
        fields.isWishList = wishlist;
        if (wishlist)
            fields.status = ProjectStatusTypes::wishList;
        for (const QString &colorId : colorIds)
            fields.bagsRequired.append(BagsRequiredRecord { type, colorId, 1.0 });
    });
}

std::unique_ptr<ColorsTabBloc> blocOf(test::ProjectColorsAccount &account)
{
    const ProjectColorsServices services = account.services();
    auto bloc = std::make_unique<ColorsTabBloc>(ColorsTabServices { account.customColors(),
        account.stock(),
        account.projects(),
        services.colors,
        account.preferences() });
    // Watching starts before the bloc is handed out, so tests can read its drill type and sections
    // straight away.
    bloc->watchAll();
    return bloc;
}

// Gives null when no section has the name. The tests look the section up again after each change
// instead of keeping the pointer, since a change can rebuild the list it points into.
const SectionWithColors *sectionOf(const ColorsTabBloc &bloc, const QString &name)
{
    for (const SectionWithColors &section : bloc.latestSections()) {
        if (section.name == name)
            return &section;
    }
    return nullptr;
}

// A null section gives an empty list, just as a section without cells does; where the difference
// matters, sectionNames() shows whether the section is there.
QStringList codesOf(const SectionWithColors *section)
{
    QStringList codes;
    if (section) {
        // A cell without a code appears as "-", so it still takes its place in the compared order.
        for (const ColorCellData &cell : section->cells)
            codes << cell.item.colorCode.value_or(QStringLiteral("-"));
    }
    return codes;
}

QStringList sectionNames(const ColorsTabBloc &bloc)
{
    QStringList names;
    for (const SectionWithColors &section : bloc.latestSections())
        names << section.name;
    return names;
}

} // namespace

// The colours view's state over the real repositories and the shipped catalogues: the drill
// type it shows, the stock filter, the search, the order of cells and the open sections.
class ColorsTabBlocTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The followed type is the one with the most stocked colours; a tie goes to the type with more
    // kits, and a further tie to the earlier type, so no data at all gives Round.
    void followedDrillType_data()
    {
        QTest::addColumn<StockRows>("stock");
        QTest::addColumn<QList<Project>>("kits");
        QTest::addColumn<DrillType>("expected");

        // One Round colour with 1 bag and one Square colour with 2 bags count as equal: colours
        // are counted per type, not bags.
        const StockRows roundAndSquare { { "310", { { DrillType::Round, 1 } } },
            { "666", { { DrillType::Square, 2 } } } };
        QTest::newRow("no data") << StockRows() << QList<Project>() << DrillType::Round;
        QTest::newRow("only square bags") << StockRows { { "310", { { DrillType::Square, 2 } } } }
                                          << QList<Project>() << DrillType::Square;
        QTest::newRow("equal stock, more square kits")
            << roundAndSquare
            << QList<Project> { kitOf("k1", DrillType::Square, {}),
                   kitOf("k2", DrillType::Square, {}),
                   kitOf("k3", DrillType::Square, {}) }
            << DrillType::Square;
        // One stocked colour and one kit on each side leave only the order of the types, and Round
        // comes before Square.
        QTest::newRow("equal stock and kits keep the earlier type")
            << roundAndSquare
            << QList<Project> { kitOf("k1", DrillType::Round, {}),
                   kitOf("k2", DrillType::Square, {}) }
            << DrillType::Round;
        // Special has two stocked colours against one for Square, so the two Square kits are not
        // consulted.
        QTest::newRow("more stock wins over more kits")
            << StockRows { { "310", { { DrillType::Special, 1 } } },
                   { "666", { { DrillType::Special, 1 } } },
                   { "321", { { DrillType::Square, 1 } } } }
            << QList<Project> { kitOf("k1", DrillType::Square, {}),
                   kitOf("k2", DrillType::Square, {}) }
            << DrillType::Special;
        // If the two wishlist items counted, they would break the stock tie in favour of Square.
        QTest::newRow("wishlist items never count")
            << roundAndSquare
            << QList<Project> { kitOf("w1", DrillType::Square, {}, true),
                   kitOf("w2", DrillType::Square, {}, true) }
            << DrillType::Round;
        // Square is stored with 0 bags and does not count, so Special wins with half a bag.
        QTest::newRow("a count of 0 is no stock")
            << StockRows { { "310", { { DrillType::Square, 0 }, { DrillType::Special, 0.5 } } } }
            << QList<Project>() << DrillType::Special;
    }

    void followedDrillType()
    {
        QFETCH(StockRows, stock);
        QFETCH(QList<Project>, kits);
        QFETCH(DrillType, expected);
        test::ProjectColorsAccount account;
        QVERIFY(account.start(kits));
        for (const auto &[colorId, bags] : stock)
            account.setStock(colorId, bags);
        QCOMPARE(blocOf(account)->drillType(), expected);
    }

    // Until a pick the type follows the data as it changes; a pick stays, for this and later
    // instances, and an unknown stored name follows the data again.
    void pickIsRemembered()
    {
        test::ProjectColorsAccount account;
        QVERIFY(account.start({}));
        auto bloc = blocOf(account);
        QSignalSpy types(bloc.get(), &ColorsTabBloc::drillTypeChanged);
        account.setStock("310", { { DrillType::Square, 2 } });
        // The first bloc had no data and showed Round; one stocked Square colour is enough to move
        // it.
        QTRY_COMPARE(bloc->drillType(), DrillType::Square);

        bloc->onSwitchedDrillType(DrillType::CrystalRound);
        // The signal carries the new type, and the cells below already have it without any
        // waiting.
        QCOMPARE(types.last().at(0).value<DrillType>(), DrillType::CrystalRound);
        QVERIFY(sectionOf(*bloc, "DMC"));
        QCOMPARE(sectionOf(*bloc, "DMC")->cells.first().drillType, DrillType::CrystalRound);
        // Two Round colours against one Square would move a bloc that follows the data to Round,
        // so an unchanged type afterwards shows that the pick holds.
        account.setStock("666", { { DrillType::Round, 5 } });
        account.setStock("321", { { DrillType::Round, 5 } });
        // 321 is written last, so once its record is there the bloc has had both changes to react
        // to.
        QTRY_VERIFY(account.stock().getStockRecordOrNull("321").has_value());
        QCOMPARE(bloc->drillType(), DrillType::CrystalRound);
        // A second bloc on the same account gets the pick from the preferences, not from the first
        // bloc.
        QCOMPARE(blocOf(account)->drillType(), DrillType::CrystalRound);

        account.preferences().set(kColorsTabDrillType, QStringLiteral("Hexagon"));
        auto following = blocOf(account);
        // With the stored name unknown the data decides again: 666 and 321 are stocked in Round,
        // only 310 in Square.
        QCOMPARE(following->drillType(), DrillType::Round);
        // Round 666 and 321 against Square 310, then Round 321 against Square 310 and 321.
        account.setStock("666", { { DrillType::Round, 0 } });
        account.setStock("321", { { DrillType::Square, 2 } });
        QTRY_COMPARE(following->drillType(), DrillType::Square);
    }

    void cellsCountKitsAndWishlist()
    {
        test::ProjectColorsAccount account;
        QVERIFY(account.start({ kitOf("k1", DrillType::Square, { "310" }),
            kitOf("w1", DrillType::Square, { "310" }, true),
            kitOf("k2", DrillType::Round, { "310" }) }));
        account.setStock("310", { { DrillType::Square, 1.5 } });
        auto bloc = blocOf(account);
        // No type was picked; the one stocked colour is in Square, so the bloc follows to Square
        // and the cells count Square needs.
        QCOMPARE(bloc->drillType(), DrillType::Square);
        const SectionWithColors *dmc = sectionOf(*bloc, "DMC");
        QVERIFY(dmc);
        const auto cell = std::find_if(dmc->cells.cbegin(),
            dmc->cells.cend(),
            [](const ColorCellData &cell) { return cell.item.colorId == "310"; });
        QVERIFY(cell != dmc->cells.cend());
        // k1 and the wishlist item w1 both count, although wishlist items have no say in the
        // followed type. The Round kit k2 is left out.
        QCOMPARE(cell->kitsCount, 2);
        QCOMPARE(cell->bags(), 1.5);
        QCOMPARE(cell->item.colorName, std::optional<QString>("Black"));
    }

    void sortAndSearch_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("customCodes");
        QTest::addColumn<bool>("dmcHas5200");

        // Cells are ordered by the number in their code, not as text: Blanc has no digits and
        // sorts as 0, then come 1, 310 and B5200 as 5200. The test adds them in another order.
        QTest::newRow("no search")
            << QString() << QStringList { "Blanc", "1", "310", "B5200" } << true;
        // The search matches anywhere in the code, so "52" finds B5200.
        QTest::newRow("digits in a code") << "52" << QStringList { "B5200" } << true;
        // Names are searched as well and case is ignored: "ROSE" finds the custom colour with code
        // 1, named "Old rose".
        QTest::newRow("a name in capitals") << "ROSE" << QStringList { "1" } << false;
        QTest::newRow("lower-cased code") << "blan" << QStringList { "Blanc" } << false;
        // The leading space is part of the search, so " 310" finds nothing even though 310 exists.
        QTest::newRow("untrimmed") << " 310" << QStringList() << false;
    }

    void sortAndSearch()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, customCodes);
        QFETCH(bool, dmcHas5200);
        test::ProjectColorsAccount account;
        QVERIFY(account.start({}));
        for (const auto &[code, name] : QList<std::pair<QString, QString>> { { "310", "Black" },
                 { "B5200", "Snow" },
                 { "Blanc", "White" },
                 { "1", "Old rose" } })
            account.customColors().addNewCustomColor(QColor(Qt::red), code, name);
        auto bloc = blocOf(account);
        bloc->onFilterTextChanged(search);
        QCOMPARE(codesOf(sectionOf(*bloc, kCustomColorsSectionName)), customCodes);
        // Only the presence of B5200 is checked, since the catalogue may hold other codes that
        // match the same search.
        QCOMPARE(codesOf(sectionOf(*bloc, "DMC")).contains("B5200"), dmcHas5200);
    }

    // The key is made of all digits of the code joined together, so "3a1" gives 31 and not 3.
    // Without digits it is 0.
    void numberKeys_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<qint64>("key");
        QTest::newRow("letters first") << "B5200" << qint64(5200);
        QTest::newRow("no digits") << "Blanc" << qint64(0);
        QTest::newRow("digits around letters") << "3a1" << qint64(31);
        // Twenty nines do not fit into a qint64, so the key falls back to 0, the same as for a
        // code without digits.
        QTest::newRow("too long") << "99999999999999999999" << qint64(0);
        // The largest qint64 still fits and must come through whole, which puts the fallback to 0
        // just above it.
        QTest::newRow("largest") << "9223372036854775807" << std::numeric_limits<qint64>::max();
    }

    void numberKeys()
    {
        QFETCH(QString, code);
        QFETCH(qint64, key);
        QCOMPARE(colorCodeNumberKey(code), key);
    }

    // 310 has 3 Round bags; 666 has 0 Round and 3 Square bags; the view shows Round.
    void leftoversFilter_data()
    {
        QTest::addColumn<FilterLeftoversOptionEnum>("option");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("sections");
        QTest::addColumn<QStringList>("dmcCodes");

        // No custom section is expected, because the test adds no custom colour and that section
        // appears only once there is one.
        const QStringList catalogues { "Aurora Borealis", "Fairy Dust", "DMC", "Diamond Dotz" };
        // Only DMC has a colour with Round stock, so the other catalogues disappear as whole
        // sections.
        QTest::newRow("in stock only") << FilterLeftoversOptionEnum::InStockOnly << QString()
                                       << QStringList { "DMC" } << QStringList { "310" };
        // Stock decides which sections stay and the search only thins out their cells: DMC
        // remains, but empty.
        QTest::newRow("in stock and searched away")
            << FilterLeftoversOptionEnum::InStockOnly << "zzz" << QStringList { "DMC" }
            << QStringList();
        // Without the stock filter, a search that matches nothing empties the catalogues but keeps
        // their sections.
        QTest::newRow("search matching nothing")
            << FilterLeftoversOptionEnum::ClearFilter << "zzz" << catalogues << QStringList();
        // 666 has 3 Square bags, yet it is out of stock here because only the shown type, Round,
        // counts.
        QTest::newRow("out of stock keeps a count of 0")
            << FilterLeftoversOptionEnum::OutOfStockOnly << "666" << catalogues
            << QStringList { "666" };
        QTest::newRow("out of stock drops a stocked colour")
            << FilterLeftoversOptionEnum::OutOfStockOnly << "310" << catalogues << QStringList();
    }

    void leftoversFilter()
    {
        QFETCH(FilterLeftoversOptionEnum, option);
        QFETCH(QString, search);
        QFETCH(QStringList, sections);
        QFETCH(QStringList, dmcCodes);
        test::ProjectColorsAccount account;
        QVERIFY(account.start({}));
        account.setStock("310", { { DrillType::Round, 3 } });
        account.setStock("666", { { DrillType::Round, 0 }, { DrillType::Square, 3 } });
        auto bloc = blocOf(account);
        // The data alone would be a tie, 310 for Round and 666 for Square. Picking Round keeps the
        // rows independent of how ties are settled.
        bloc->onSwitchedDrillType(DrillType::Round);
        QSignalSpy options(bloc.get(), &ColorsTabBloc::leftoversOptionChanged);
        bloc->onFilterTextChanged(search);
        bloc->onChangedLeftoversFilter(option);
        // The spy was attached before the search, so a count of 1 shows that the search does not
        // announce an option and that the filter call announces it once.
        QCOMPARE(options.size(), 1);
        QCOMPARE(bloc->leftoversOption(), option);
        QCOMPARE(sectionNames(*bloc), sections);
        QCOMPARE(codesOf(sectionOf(*bloc, "DMC")), dmcCodes);
    }

    void toggleSections()
    {
        test::ProjectColorsAccount account;
        QVERIFY(account.start({}));
        auto bloc = blocOf(account);
        QSignalSpy published(bloc.get(), &ColorsTabBloc::sectionsChanged);
        // The number is copied out before toggling, because the section has to be looked up again
        // afterwards.
        const qsizetype cells = sectionOf(*bloc, "DMC")->cells.size();
        // Makes sure the catalogue really loaded; otherwise the later comparison of cell counts
        // could pass on an almost empty section.
        QVERIFY(cells > 400);

        bloc->onDiscloseStateToggle("DMC");
        QCOMPARE(published.size(), 1);
        QVERIFY(!sectionOf(*bloc, "DMC")->open);
        // A closed section keeps its cells and only its open flag changes, so whoever draws the
        // sections has to look at the flag.
        QCOMPARE(sectionOf(*bloc, "DMC")->cells.size(), cells);
        QVERIFY(sectionOf(*bloc, "Fairy Dust")->open);
        bloc->onDiscloseStateToggle("DMC");
        QVERIFY(sectionOf(*bloc, "DMC")->open);
    }

    // Hidden, the sections are not rebuilt for a change of the kits; shown again, they are at
    // once, with the change.
    void hiddenSectionsAreRebuiltWhenShown()
    {
        test::ProjectColorsAccount account;
        QVERIFY(account.start({ kitOf("k1", DrillType::Round, { "310" }) }));
        auto bloc = blocOf(account);
        // Looks the cell up afresh on every call, so it reads the sections as they are now. -1
        // means there is no 310 cell, which differs from a cell with 0 kits.
        const auto kitsOf310 = [&bloc] {
            for (const ColorCellData &cell : sectionOf(*bloc, "DMC")->cells) {
                if (cell.item.colorId == "310")
                    return cell.kitsCount;
            }
            return -1;
        };
        QCOMPARE(kitsOf310(), 1);

        bloc->setShown(false);
        QSignalSpy published(bloc.get(), &ColorsTabBloc::sectionsChanged);
        // Tells when the repository has published the new kit. Without waiting for that, an empty
        // `published` could just mean that the change had not arrived yet.
        QSignalSpy projects(&account.projects(), &ProjectsRepository::projectsChanged);
        auto inserting = account.projects().insertProject(kitOf("k2", DrillType::Round, { "310" }));
        test::awaitTask(std::move(inserting));
        QTRY_VERIFY(!projects.isEmpty());
        QVERIFY(published.isEmpty());
        // The old count remains while hidden: k2 is in the repository but not yet in the sections.
        QCOMPARE(kitsOf310(), 1);

        bloc->setShown(true);
        // Showing rebuilds within the call and publishes once, so the count of 2 can be read
        // without waiting.
        QCOMPARE(published.size(), 1);
        QCOMPARE(kitsOf310(), 2);
        // Shown, nothing was left to rebuild.
        bloc->setShown(false);
        bloc->setShown(true);
        QCOMPARE(published.size(), 1);
    }

    // The views follow the data changes, and nothing is published once closed.
    void followsChangesUntilClosed()
    {
        test::ProjectColorsAccount account;
        QVERIFY(account.start({}));
        auto bloc = blocOf(account);
        QVERIFY(!sectionOf(*bloc, kCustomColorsSectionName));
        account.customColors().addNewCustomColor(QColor(Qt::blue), QStringLiteral("C1"), {});
        // The section comes into being with its first colour, within the call that adds it.
        QCOMPARE(codesOf(sectionOf(*bloc, kCustomColorsSectionName)), QStringList { "C1" });

        bloc->close();
        // Attached after close(), so it sees only what the new colour or the search would publish.
        // Both a data change and a direct call have to stay silent.
        QSignalSpy published(bloc.get(), &ColorsTabBloc::sectionsChanged);
        account.customColors().addNewCustomColor(QColor(Qt::blue), QStringLiteral("C2"), {});
        bloc->onFilterTextChanged("C");
        QVERIFY(published.isEmpty());
    }
};

MOSALO_TEST(ColorsTabBlocTest)

#include "colors_tab_bloc_test.moc"
