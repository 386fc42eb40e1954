/*
 * Checks the colour picker's state holder over a real account: how its sections arrive and are
 * searched, how ticks and collapsed sections change the state, and what a save writes to the kit.
 * A test usually starts the account with a kit, builds a bloc, waits for its first state change,
 * calls its methods, then compares its state or the stored kit. Sections and records are turned
 * into short text lines, so one comparison covers both content and order. The account is new for
 * each data row, and the tests call start() before they build a bloc.
 */
#include "pages/projects/colors_picker/colors_picker_bloc.h"

#include "../published_projects_repository.h"
#include "colors_picker_account.h"
#include "support/log_capture.h"
#include "support/test_registry.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace mosalo;
using test::awaitTask;
using test::pickerColor;
using test::pickerKit;
using test::sectionLines;

namespace {

const QString kKit = QStringLiteral("kit1");

BagsRequiredRecord bags(const QString &id, double amount, DrillType type = DrillType::Square)
{
    return BagsRequiredRecord { type, id, amount };
}

ColourIssue missing(const QString &id)
{
    ColourIssue issue;
    issue.colorId = id;
    issue.issue = ColourIssueType::missing;
    issue.flaggedAt = QDateTime(QDate(2026, 5, 1), QTime(10, 0), Qt::LocalTime);
    return issue;
}

// Keeps the order of the records, so a comparison also checks the sorting. The amount is printed
// without trailing zeros: 2.0 gives "310 Square 2" and 2.5 gives "310 Square 2.5".
QStringList bagsText(const QList<BagsRequiredRecord> &records)
{
    QStringList texts;
    for (const BagsRequiredRecord &record : records) {
        texts << QStringLiteral("%1 %2 %3")
                     .arg(record.colorId, toStoredName(record.drillType))
                     .arg(record.bagsRequired);
    }
    return texts;
}

QStringList issueIds(const QList<ColourIssue> &issues)
{
    QStringList ids;
    for (const ColourIssue &issue : issues)
        ids << issue.colorId;
    return ids;
}

// The first colour has a code, a name and a colour. The second has none of them, so it appears in
// the unfiltered list but matches no search until a sync gives it a name.
const QList<ColorCodeItem> kCustom = {
    pickerColor(QStringLiteral("custom_AbcdeFGHIJ"),
        QStringLiteral("C1"),
        QStringLiteral("Rose 31"),
        QColor(0xff, 0x80, 0x80)),
    pickerColor(QStringLiteral("custom_KLMnopQRST"), std::nullopt, std::nullopt, std::nullopt),
};

// The sections of the test catalogues, unfiltered, after the account's custom colours.
const QStringList kAllCatalogueLines = {
    QStringLiteral("DMC: 310 3031 7 B5200"),
    QStringLiteral("Diamond Dotz: DD2310 DD3001"),
};

} // namespace

// The colour picker's state over a real account: the kits and custom colours repositories on
// a temporary synchronised database, small catalogues, and symbols kept in memory.
class ColorsPickerBlocTest : public QObject {
    Q_OBJECT
private:
    // Made in init() and released in cleanup(), so a() is valid only while a test runs. The blocs
    // are locals of the tests and are gone before the account is.
    std::unique_ptr<test::ColorsPickerAccount> account_;

    test::ColorsPickerAccount &a() { return *account_; }

    // A bloc whose unfiltered sections have arrived.
    std::unique_ptr<ColorsPickerBloc> openBloc(const QStringList &selected, bool symbols = true)
    {
        auto bloc = a().bloc(kKit, selected, symbols);
        // The spy is attached after construction and still catches the first change, because the
        // bloc starts with its initial state and the sections come later, through the event loop.
        QSignalSpy changed(bloc.get(), &StateHolderBase::stateChanged);
        // A timeout only logs a warning: the caller still gets the bloc and may go on with no
        // sections in it.
        if (!changed.wait(5000))
            qWarning("The picker's sections did not arrive");
        return bloc;
    }

private Q_SLOTS:
    void init() { account_ = std::make_unique<test::ColorsPickerAccount>(); }
    void cleanup() { account_.reset(); }

    void sectionsArriveAfterTheInitialState_data()
    {
        QTest::addColumn<QList<ColorCodeItem>>("custom");
        QTest::addColumn<QString>("customLine");

        QTest::newRow("no custom colours") << QList<ColorCodeItem> {} << "Custom Colors:";
        QTest::newRow("custom colours")
            << kCustom << "Custom Colors: custom_AbcdeFGHIJ custom_KLMnopQRST";
    }
    void sectionsArriveAfterTheInitialState()
    {
        QFETCH(QList<ColorCodeItem>, custom);
        QFETCH(QString, customLine);
        QVERIFY(a().start({ pickerKit(kKit, DrillType::Square, {}) }, custom));

        // A colour of the kit twice (two drill types) is ticked once.
        auto bloc = a().bloc(kKit, { QStringLiteral("7"), QStringLiteral("310"), "7" });
        // Compared before the event loop runs, so the sections cannot be there yet. The ids 7,
        // 310, 7 become 7, 310: the first occurrence decides the place.
        QCOMPARE(bloc->state(), ProjectColorsPickerState::initial({ "7", "310" }));

        QSignalSpy changed(bloc.get(), &StateHolderBase::stateChanged);
        QVERIFY(changed.wait(5000));
        QCOMPARE(sectionLines(bloc->state()), QStringList { customLine } + kAllCatalogueLines);
        QCOMPARE(bloc->state().selectedColorIds, (QStringList { "7", "310" }));
        QVERIFY(bloc->state().hiddenSections.isEmpty());
        QVERIFY(bloc->isColorSet(QStringLiteral("310")));
        QVERIFY(!bloc->isColorSet(QStringLiteral("3031")));
    }

    // Over the four shipped catalogues: the custom colours, then every catalogue whole in the
    // catalogues' order; a search looks into each of them.
    void sectionsOfTheShippedCatalogues()
    {
        QVERIFY(a().start({ pickerKit(kKit, DrillType::Square, {}) }, kCustom));
        ColorCodesService shipped;
        awaitTask(shipped.loaded());
        // Takes the account's services but swaps its small catalogues for the shipped ones. The
        // shipped service is declared before the bloc and so outlives it.
        const ColorsPickerServices services = a().services();
        ColorsPickerBloc bloc(ColorsPickerServices { services.projects,
                                  services.customColors,
                                  shipped,
                                  services.symbols,
                                  services.analytics },
            kKit,
            {});
        QSignalSpy changed(&bloc, &StateHolderBase::stateChanged);
        QVERIFY(changed.wait(5000));

        const QList<ColorsPickerSectionData> &sections = bloc.state().sectionData;
        QStringList names;
        for (const ColorsPickerSectionData &section : sections)
            names << section.name;
        QCOMPARE(names,
            (QStringList {
                "Custom Colors", "Aurora Borealis", "Fairy Dust", "DMC", "Diamond Dotz" }));
        QCOMPARE(sections.first().colors, kCustom);
        // Section 0 holds the custom colours, so section i belongs to catalogue i - 1: section 3,
        // DMC, is compared with catalogue 2.
        for (qsizetype i = 1; i < sections.size(); ++i)
            QCOMPARE(sections.at(i).colors, shipped.colorCatalogues().at(i - 1).colors);

        bloc.onFilterTextChanged(QStringLiteral("31"));
        const QStringList lines = sectionLines(bloc.state());
        // A search does not drop sections: the custom one and four catalogues still give 5 lines,
        // matches or not, which is why DMC can be read at index 3.
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines.at(0), QStringLiteral("Custom Colors: custom_AbcdeFGHIJ"));
        QCOMPARE(lines.at(3),
            QStringLiteral("DMC: 31 310 311 312 315 316 317 318 319 731 831 931 3031 3731 3831"));
    }

    void searchBeforeTheSectionsArriveStays()
    {
        QVERIFY(a().start({ pickerKit(kKit, DrillType::Square, {}) }));
        auto bloc = a().bloc(kKit, {});
        bloc->onFilterTextChanged(QStringLiteral("neon"));
        // Gives the sections time to arrive. If their arrival put in the unfiltered lists, the DMC
        // line would show four colours here instead of none.
        QTest::qWait(20);
        QCOMPARE(sectionLines(bloc->state()),
            (QStringList { "Custom Colors:", "DMC:", "Diamond Dotz: DD3001" }));
    }

    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");

        QTest::newRow("empty keeps all")
            << QString()
            << QStringList { "Custom Colors: custom_AbcdeFGHIJ custom_KLMnopQRST" }
                + kAllCatalogueLines;
        QTest::newRow("name, ignoring case")
            << "BLACK" << QStringList { "Custom Colors:", "DMC: 310", "Diamond Dotz:" };
        // The text may stand anywhere in a code, as in 310, 3031 and DD2310. The custom colour has
        // the code C1 and is found through its name, Rose 31.
        QTest::newRow("31 in codes and names") << "31"
                                               << QStringList { "Custom Colors: custom_AbcdeFGHIJ",
                                                      "DMC: 310 3031",
                                                      "Diamond Dotz: DD2310" };
        // The text is not trimmed: the blank has to be found too, so a name that ends in "dark"
        // does not match.
        QTest::newRow("trailing blank only where a blank follows")
            << "dark " << QStringList { "Custom Colors:", "DMC:", "Diamond Dotz: DD2310" };
        QTest::newRow("code of a custom colour")
            << "c1" << QStringList { "Custom Colors: custom_AbcdeFGHIJ", "DMC:", "Diamond Dotz:" };
        QTest::newRow("no match leaves empty sections")
            << "zz" << QStringList { "Custom Colors:", "DMC:", "Diamond Dotz:" };
    }
    void search()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QVERIFY(a().start({ pickerKit(kKit, DrillType::Square, {}) }, kCustom));
        auto bloc = openBloc({ QStringLiteral("7") });
        // DMC is collapsed before the search, yet its matches are still expected: collapsing puts
        // the name into hiddenSections and leaves the section's colours in sectionData.
        bloc->onToggleSectionVisibility(QStringLiteral("DMC"));

        bloc->onFilterTextChanged(text);
        QCOMPARE(sectionLines(bloc->state()), lines);
        QCOMPARE(bloc->state().selectedColorIds, QStringList { "7" });
        QCOMPARE(bloc->state().hiddenSections, QStringList { "DMC" });
        // The searched text does not go into the state, so filterText stays empty even after a
        // search for "31".
        QVERIFY(bloc->state().filterText.isEmpty());

        // Every search starts from the full list.
        bloc->onFilterTextChanged(QString());
        QCOMPARE(sectionLines(bloc->state()),
            QStringList { "Custom Colors: custom_AbcdeFGHIJ custom_KLMnopQRST" }
                + kAllCatalogueLines);
    }

    // The search reads each custom colour as the account holds it now; one that a sync removed
    // matches nothing (and the section keeps the list it was opened with).
    void searchReadsTheCustomColoursOfNow()
    {
        QVERIFY(a().start({ pickerKit(kKit, DrillType::Square, {}) }, kCustom));
        auto bloc = openBloc({});
        QVERIFY(a().syncCustomColors({ pickerColor(QStringLiteral("custom_KLMnopQRST"),
            QStringLiteral("C9"),
            QStringLiteral("Tulip"),
            std::nullopt) }));

        // The letter stands in the old name Rose 31 and in the id custom_KLMnopQRST. The empty
        // line shows that the removed colour is no longer matched by its old name and that ids are
        // not searched.
        bloc->onFilterTextChanged(QStringLiteral("r"));
        QCOMPARE(sectionLines(bloc->state()).first(), QStringLiteral("Custom Colors:"));
        bloc->onFilterTextChanged(QStringLiteral("tulip"));
        QCOMPARE(sectionLines(bloc->state()),
            (QStringList { "Custom Colors: custom_KLMnopQRST", "DMC:", "Diamond Dotz:" }));
        // An empty text brings back the list from the opening, so the colour removed by the sync
        // is listed again.
        bloc->onFilterTextChanged(QString());
        QCOMPARE(sectionLines(bloc->state()).first(),
            QStringLiteral("Custom Colors: custom_AbcdeFGHIJ custom_KLMnopQRST"));
    }

    void tickingAndCollapsing()
    {
        QVERIFY(a().start({ pickerKit(kKit, DrillType::Square, {}) }));
        auto bloc = openBloc({ QStringLiteral("310"), QStringLiteral("7") });
        bloc->onFilterTextChanged(QStringLiteral("31"));
        const auto searched = bloc->state().sectionData;

        // A toggle appends an id that is not ticked and takes out one that is: 310, 7 becomes 310,
        // 7, 3031 and then 7, 3031. The filtered sections must stay as they are.
        bloc->onToggleColorPresence(QStringLiteral("3031"));
        QCOMPARE(bloc->state().selectedColorIds, (QStringList { "310", "7", "3031" }));
        bloc->onToggleColorPresence(QStringLiteral("310"));
        QCOMPARE(bloc->state().selectedColorIds, (QStringList { "7", "3031" }));
        QVERIFY(!bloc->isColorSet(QStringLiteral("310")));
        // Ticked again, it goes to the end.
        bloc->onToggleColorPresence(QStringLiteral("310"));
        QCOMPARE(bloc->state().selectedColorIds, (QStringList { "7", "3031", "310" }));
        QCOMPARE(bloc->state().sectionData, searched);

        bloc->onToggleSectionVisibility(QStringLiteral("Diamond Dotz"));
        bloc->onToggleSectionVisibility(QStringLiteral("Custom Colors"));
        QCOMPARE(bloc->state().hiddenSections, (QStringList { "Diamond Dotz", "Custom Colors" }));
        bloc->onToggleSectionVisibility(QStringLiteral("Diamond Dotz"));
        QCOMPARE(bloc->state().hiddenSections, QStringList { "Custom Colors" });
        QCOMPARE(bloc->state().selectedColorIds, (QStringList { "7", "3031", "310" }));
        QCOMPARE(bloc->state().sectionData, searched);
    }

    void readableForm()
    {
        // The state is put together by hand, without a bloc. Lists print in square brackets,
        // ticked ids and hidden sections in braces, and an absent name or colour prints as null.
        ProjectColorsPickerState state = ProjectColorsPickerState::initial({ "7", "310" });
        state.sectionData = { { QStringLiteral("DMC"),
            { pickerColor(
                QStringLiteral("7"), QStringLiteral("7"), std::nullopt, std::nullopt) } } };
        state.hiddenSections = { QStringLiteral("DMC") };
        QCOMPARE(state.toString(),
            QStringLiteral("ProjectColorsPickerState(sectionData: [ColorsPickerSectionData(name: "
                           "DMC, colors: [ColorCodeItem(colorId: 7, colorCode: 7, colorName: "
                           "null, color: null)])], selectedColorIds: {7, 310}, filterText: , "
                           "hiddenSections: {DMC})"));
    }

    void persist_data()
    {
        QTest::addColumn<DrillType>("drillType");
        QTest::addColumn<QList<BagsRequiredRecord>>("stored");
        QTest::addColumn<QStringList>("issues");
        QTest::addColumn<QStringList>("toggles");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("expectedIssues");
        // Text form of the single call expected on the symbols store: the kit id, a colon, then
        // the newly picked ids joined by commas. "kit1:" stands for a call with no ids.
        QTest::addColumn<QString>("symbolsRemoval");

        // A save sorts the records even when nothing was toggled. 7 comes before 310, which is
        // neither the stored order nor that of the catalogue, where 310, 3031, 7 and B5200 follow
        // each other.
        QTest::newRow("unchanged, re-sorted")
            << DrillType::Square
            << QList<BagsRequiredRecord> { bags("B5200", 1), bags("310", 2), bags("7", 0.5) }
            << QStringList { "310" } << QStringList {}
            << QStringList { "7 Square 0.5", "310 Square 2", "B5200 Square 1" }
            << QStringList { "310" } << "kit1:";
        // New records get 0 bags and the kit's CrystalRound, while the stored 310 keeps Square.
        // The records are sorted, but the ids for the symbols store stay in the order of ticking,
        // custom colour first.
        QTest::newRow("added under the kit's drill type, in order")
            << DrillType::CrystalRound << QList<BagsRequiredRecord> { bags("310", 2) }
            << QStringList {} << QStringList { "custom_AbcdeFGHIJ", "7" }
            << QStringList { "7 CrystalRound 0",
                   "310 Square 2",
                   "custom_AbcdeFGHIJ CrystalRound 0" }
            << QStringList {} << "kit1:custom_AbcdeFGHIJ,7";
        QTest::newRow("unticked loses its bags and issue")
            << DrillType::Square << QList<BagsRequiredRecord> { bags("310", 2.5), bags("3031", 1) }
            << QStringList { "3031", "310" } << QStringList { "310" }
            << QStringList { "3031 Square 1" } << QStringList { "3031" } << "kit1:";
        // 310 has two records but is a single entry in the ticked ids, so one toggle removes both
        // records.
        QTest::newRow("unticked loses every drill type")
            << DrillType::Square
            << QList<BagsRequiredRecord> { bags("310", 2, DrillType::Square),
                   bags("7", 1),
                   bags("310", 1, DrillType::Round) }
            << QStringList {} << QStringList { "310" } << QStringList { "7 Square 1" }
            << QStringList {} << "kit1:";
        // What counts is the ticks at the time of the save, not the toggles before it. 310 keeps
        // Square and 2.5 bags instead of starting again as Round with 0, and is not reported as
        // newly picked.
        QTest::newRow("unticked and ticked again in one visit keeps its bags")
            << DrillType::Round << QList<BagsRequiredRecord> { bags("310", 2.5, DrillType::Square) }
            << QStringList { "310" } << QStringList { "310", "310" }
            << QStringList { "310 Square 2.5" } << QStringList { "310" } << "kit1:";
        QTest::newRow("an id no catalogue holds stays")
            << DrillType::Square << QList<BagsRequiredRecord> { bags("X99", 3), bags("7", 1) }
            << QStringList { "X99" } << QStringList { "7" } << QStringList { "X99 Square 3" }
            << QStringList { "X99" } << "kit1:";
    }
    void persist()
    {
        QFETCH(DrillType, drillType);
        QFETCH(QList<BagsRequiredRecord>, stored);
        QFETCH(QStringList, issues);
        QFETCH(QStringList, toggles);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, expectedIssues);
        QFETCH(QString, symbolsRemoval);
        QList<ColourIssue> storedIssues;
        for (const QString &id : issues)
            storedIssues << missing(id);
        Project kit = pickerKit(kKit, drillType, stored, storedIssues);
        // The picker has no hand in the notes, so they must come back unchanged; a save that
        // rebuilt the kit from the ticks would lose them.
        kit.edit().notes = QStringLiteral("kept");
        QVERIFY(a().start({ kit }, kCustom));

        QStringList selected;
        for (const BagsRequiredRecord &record : stored)
            selected << record.colorId;
        auto bloc = openBloc(selected);
        for (const QString &id : toggles)
            bloc->onToggleColorPresence(id);

        // The task is awaited only after the next toggle, so the ticks to write must be settled
        // when this call returns. Otherwise DD3001 would turn up in the stored records.
        auto writing = bloc->persistProjectColorsPresence();
        // Ticks made while it writes do not count.
        bloc->onToggleColorPresence(QStringLiteral("DD3001"));
        awaitTask(std::move(writing));

        const std::optional<Project> written = a().storedKit(kKit);
        QVERIFY(written);
        QCOMPARE(bagsText((*written)->bagsRequired), expected);
        QCOMPARE(issueIds((*written)->colourIssues), expectedIssues);
        QCOMPARE((*written)->notes, std::optional<QString>(QStringLiteral("kept")));
        QCOMPARE((*written)->drillType, drillType);
        QCOMPARE(a().symbols().removals, QStringList { symbolsRemoval });
    }

    void colourPickedAgainAfterRemovalStartsAtZero()
    {
        QVERIFY(a().start(
            { pickerKit(kKit, DrillType::Square, { bags("310", 2.5) }, { missing("310") }) }));
        auto first = openBloc({ QStringLiteral("310") });
        first->onToggleColorPresence(QStringLiteral("310"));
        awaitTask(first->persistProjectColorsPresence());
        Project changed = *a().projects().projectByDocumentId(kKit);
        changed.edit().drillType = DrillType::CrystalSquare;
        awaitTask(a().projects().modifyProjectData(changed));

        // The store's delivery of the first write may still replace the kit for a moment.
        QTRY_COMPARE(
            (*a().projects().projectByDocumentId(kKit))->drillType, DrillType::CrystalSquare);
        auto second = openBloc({});
        second->onToggleColorPresence(QStringLiteral("310"));
        awaitTask(second->persistProjectColorsPresence());
        const std::optional<Project> written = a().storedKit(kKit);
        // Had the first record survived in any form, this could read "310 Square 2.5". The new one
        // takes the kit's present drill type and starts with no bags.
        QCOMPARE(bagsText((*written)->bagsRequired), QStringList { "310 CrystalSquare 0" });
        QVERIFY((*written)->colourIssues.isEmpty());
    }

    void persistClearsSymbolsOfPickedColoursOnly()
    {
        QVERIFY(
            a().start({ pickerKit(kKit, DrillType::Square, { bags("310", 1), bags("7", 1) }) }));
        const KitSymbol star { 1, QStringLiteral("★"), std::nullopt, std::nullopt };
        a().symbols().symbols[kKit] = KitSymbols { { QStringLiteral("310"), star },
            { QStringLiteral("7"), star },
            { QStringLiteral("3031"), star } };
        auto bloc = openBloc({ QStringLiteral("310"), QStringLiteral("7") });
        bloc->onToggleColorPresence(QStringLiteral("3031"));
        bloc->onToggleColorPresence(QStringLiteral("7"));

        awaitTask(bloc->persistProjectColorsPresence());
        // 3031 was newly picked and loses the symbol it had from before. 310 was left alone and 7
        // was unticked, and both keep theirs.
        QCOMPARE(a().symbols().symbols.value(kKit).colorIds(), (QStringList { "310", "7" }));
    }

    void persistOfADeletedKitWritesNothing()
    {
        QVERIFY(a().start({ pickerKit(kKit, DrillType::Square, { bags("310", 1) }) }));
        auto bloc = openBloc({ QStringLiteral("310") });
        bloc->onToggleColorPresence(QStringLiteral("7"));
        awaitTask(a().projects().deleteProject(kKit));

        try {
            awaitTask(bloc->persistProjectColorsPresence());
            QFAIL("The write of a deleted kit succeeded");
        } catch (const std::runtime_error &error) {
            QCOMPARE(QString::fromUtf8(error.what()),
                QStringLiteral("Project with this id is missing!"));
        }
        // Leaves time for a late write to come through, so the next checks would notice if the kit
        // were created again.
        QTest::qWait(20);
        QVERIFY(!a().storedKit(kKit));
        QVERIFY(!a().projects().projectByDocumentId(kKit));
        // The symbols may be touched only once the kit is written, so a failed save must not have
        // asked for a removal.
        QVERIFY(a().symbols().removals.isEmpty());
    }

    void persistFailures_data()
    {
        // writeFails puts in a repository that refuses the write, symbolsFail makes the symbols
        // store fail, and withSymbols decides whether the services have such a store. A refused
        // kit write reaches the caller as an exception, while a failed clearing of symbols is just
        // logged and the save still succeeds.
        QTest::addColumn<bool>("writeFails");
        QTest::addColumn<bool>("symbolsFail");
        QTest::addColumn<bool>("withSymbols");

        QTest::newRow("kit write fails") << true << false << true;
        QTest::newRow("symbols not cleared") << false << true << true;
        QTest::newRow("no symbols store") << false << false << false;
    }
    void persistFailures()
    {
        QFETCH(bool, writeFails);
        QFETCH(bool, symbolsFail);
        QFETCH(bool, withSymbols);
        const Project kit = pickerKit(kKit, DrillType::Square, { bags("310", 1) });
        QVERIFY(a().start({ kit }));
        a().symbols().failing = symbolsFail;
        test::PublishedProjectsRepository refusing;
        // With the kit published here the bloc can find it, so the save fails at the write itself
        // and not earlier with the error for a missing kit.
        refusing.publishKits({ kit });
        ColorsPickerServices services = a().services(withSymbols);
        auto bloc = std::make_unique<ColorsPickerBloc>(
            ColorsPickerServices { writeFails ? refusing : services.projects,
                services.customColors,
                services.colors,
                services.symbols,
                services.analytics },
            kKit,
            QStringList { QStringLiteral("310") });
        bloc->onToggleColorPresence(QStringLiteral("7"));
        test::LogCapture log;

        bool failed = false;
        try {
            awaitTask(bloc->persistProjectColorsPresence());
        } catch (const UnsupportedOperationError &) {
            failed = true;
        }
        QCOMPARE(failed, writeFails);
        // The && binds tighter than the ?:, so one removal is expected when the kit write succeeds
        // and a store is present. The failing store counts as well: its call is recorded although
        // it fails.
        QCOMPARE(a().symbols().removals.size(), !writeFails && withSymbols ? 1 : 0);
        QCOMPARE(log.count(test::LogCapture::Level::warning,
                     QStringLiteral("The symbols of kit kit1 were not cleared: disk full")),
            symbolsFail ? 1 : 0);
        // Read from the real account in each row. A refused write leaves the single old record; in
        // the other two rows 7 is added, even where clearing the symbols failed.
        const QStringList expected = writeFails ? QStringList { "310 Square 1" }
                                                : QStringList { "7 Square 0", "310 Square 1" };
        QCOMPARE(bagsText((*a().storedKit(kKit))->bagsRequired), expected);
    }
};

MOSALO_TEST(ColorsPickerBlocTest)

#include "colors_picker_bloc_test.moc"
