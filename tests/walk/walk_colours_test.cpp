// A kit's colours worked through, with the drill stock following.
#include "walk_fixture.h"

class WalkColoursTest : public WalkFixture {
    Q_OBJECT
private Q_SLOTS:
    // A person adds colours to a kit with the picker, flags one missing and takes it from the
    // spares, finishes the kit and puts its leftovers back, finds the stock changed in the
    // colours tab and adds a custom colour there. The other device sees the stock and the colour.
    void aKitsColoursAreWorkedThroughAndTheStockFollows()
    {
        Installation installation;
        auto root = installation.launch();
        DesktopProjectsPage *page
            = signUpToEmptyLibrary(*root, QStringLiteral("colours@example.org"));
        QVERIFY(page);
        AccountScope &scope = root->accountWindow()->scope();
        const QString uid = userIdOf(*root);
        Phone phone(*server_, uid);
        PowerSyncDrillsStockRepository phoneStock(phone.database);
        PowerSyncCustomColorsRepository phoneColours(uid, phone.database);
        phone.device.connect();

        // A Round kit without colours yet and three bags of 310 in the spares, from the phone.
        Project meadow = Project::createEmptyProject(ProjectStatusTypes::started);
        {
            auto &fields = meadow.edit();
            fields.projectName = QStringLiteral("Meadow");
            fields.drillType = DrillType::Round;
            fields.dimensions = PictureDimensions { 30, 40, SizeMeasureUnit::cm };
        }
        const auto inserted = test::awaitTask(phone.kits.insertProject(meadow));
        QVERIFY(std::holds_alternative<Project>(inserted));
        const QString id = *std::get<Project>(inserted)->documentID;
        (void)test::awaitTask(
            phoneStock.changeBags({ StockChange { QStringLiteral("310"), DrillType::Round, 3 } }));
        const auto spares = [&scope](const char *colorId) {
            const auto record
                = scope.drillsStock().getStockRecordOrNull(QString::fromLatin1(colorId));
            return record ? record->bagsLeftFor(DrillType::Round) : -1.0;
        };
        QTRY_COMPARE_WITH_TIMEOUT(page->shownKitCount(), 1, kScreenLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(spares("310"), 3.0, kScreenLimitMs);

        // The kit's colours tab in the inspector.
        DesktopColorsPane *pane = openKitColours(*root, *page, id);
        QVERIFY(pane);
        // A kit without colours offers to scan its legend or to pick the colours.
        QTRY_VERIFY(visibleNamed(*root, "legendScanEmptyKit"));

        // Two colours picked by hand, found through the picker's search.
        clickWidget(*root, "legendScanEmptyPick");
        DesktopColorsPickerGrid *picker = nullptr;
        QTRY_VERIFY((picker = root->window()->findChild<DesktopColorsPickerGrid *>()));
        for (const char *colour : { "310", "321" }) {
            auto *search
                = qobject_cast<DesktopSearchField *>(visibleNamed(*root, "colorsPickerSearch"));
            QVERIFY(search);
            search->input()->clear();
            typeIntoSearch(*root, "colorsPickerSearch", QString::fromLatin1(colour));
            QRect tile;
            QTRY_VERIFY((tile = picker->tileRect(QString::fromLatin1(colour))).isValid()
                && picker->viewport()->rect().contains(tile.center()));
            QTest::mouseClick(picker->viewport(), Qt::LeftButton, {}, tile.center());
        }
        picture(*root, QStringLiteral("48_colors_picker"));
        clickWidget(*root, "colorsPickerApply");
        QTRY_VERIFY(!root->window()->findChild<DesktopColorsPickerGrid *>());
        const auto kitColours = [&scope, &id] {
            QStringList colours;
            for (const BagsRequiredRecord &bags :
                scope.projects().projectByDocumentId(id).value()->bagsRequired)
                colours.append(bags.colorId);
            return colours;
        };
        QTRY_COMPARE(kitColours(), (QStringList { QStringLiteral("310"), QStringLiteral("321") }));
        auto *count = qobject_cast<QLabel *>(visibleNamed(*root, "desktopColorsCount"));
        QVERIFY(count);
        QTRY_COMPARE(count->text(), QStringLiteral("2 colors"));

        // 310 is missing from the kit: flagged in its dialog and taken from the spares.
        const auto clickPaneTile = [&pane](const QString &colorId) {
            for (DesktopColorTilesGrid *grid : pane->findChildren<DesktopColorTilesGrid *>()) {
                for (qsizetype i = 0; i < grid->colors().size(); ++i) {
                    if (grid->colors().at(i).item.colorId == colorId && grid->isVisible()) {
                        QTest::mouseClick(
                            grid, Qt::LeftButton, {}, grid->tileRect(static_cast<int>(i)).center());
                        return true;
                    }
                }
            }
            return false;
        };
        QTRY_VERIFY(clickPaneTile(QStringLiteral("310")));
        QTRY_VERIFY(visibleNamed(*root, "projectColorDialog"));
        clickWidget(*root, "projectColorSheetMissing");
        QTRY_COMPARE(scope.projects().projectByDocumentId(id).value()->colourIssues.size(), 1);
        // The dialog draws itself again as the flag is stored and read back: a click that lands
        // on a view about to be replaced is made again, as a person would.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&root] {
                if (visibleNamed(*root, "projectColorSheetTakeFromSpares"))
                    return true;
                if (QWidget *more = visibleNamed(*root, "projectColorSheetFindMore");
                    more && more->isEnabled())
                    QTest::mouseClick(more, Qt::LeftButton);
                return false;
            }(),
            kScreenLimitMs);
        picture(*root, QStringLiteral("49_color_dialog_missing"));
        locator().get<AppTheme>().setMode(ThemeMode::dark);
        picture(*root, QStringLiteral("50_color_dialog_missing_dark"));
        locator().get<AppTheme>().setMode(ThemeMode::light);
        clickWidget(*root, "projectColorSheetTakeFromSpares");
        // The dialog closes once the stock and the kit are written, which a loaded machine can
        // take a while: three screen limits.
        if (!QTest::qWaitFor([&root] { return !visibleNamed(*root, "projectColorDialog"); },
                3 * kScreenLimitMs)) {
            const auto kit = scope.projects().projectByDocumentId(id);
            qWarning() << "The colour dialog stayed open: spares of 310" << spares("310")
                       << "open issue"
                       << (kit && kit->openIssueOf(QStringLiteral("310")).has_value())
                       << "take button shown"
                       << (visibleNamed(*root, "projectColorSheetTakeFromSpares") != nullptr);
            QFAIL("The colour dialog did not close after taking from the spares");
        }
        QTRY_COMPARE_WITH_TIMEOUT(spares("310"), 2.0, kScreenLimitMs);
        SnackBarHost *messages = SnackBarHost::of(pane);
        QVERIFY(messages);
        QTRY_COMPARE(messages->currentText(), QStringLiteral("Took 1 bag from spares"));
        QVERIFY(scope.projects().projectByDocumentId(id).value()->colourIssues.size() == 1);
        picture(*root, QStringLiteral("51_colors_pane"));
        locator().get<AppTheme>().setMode(ThemeMode::dark);
        picture(*root, QStringLiteral("52_colors_pane_dark"));
        locator().get<AppTheme>().setMode(ThemeMode::light);

        // Finished in the editor: the prompt offers the leftovers, one bag of each goes back.
        clickWidget(*root, "inspectorEdit");
        DesktopProjectEditor *editor = nullptr;
        QTRY_VERIFY((editor = root->window()->findChild<DesktopProjectEditor *>()));
        auto *status = qobject_cast<QComboBox *>(visibleNamed(*root, "projectEditorStatus"));
        QVERIFY(status);
        const int kept = status->findData(static_cast<int>(ProjectStatusTypes::completedKept));
        QVERIFY(kept > status->currentIndex());
        status->setFocus();
        for (int step = status->currentIndex(); step < kept; ++step)
            QTest::keyClick(status, Qt::Key_Down);
        QTRY_COMPARE(editor->editor().edited()->status, ProjectStatusTypes::completedKept);
        clickWidget(*root, "projectEditorSave");
        QTRY_VERIFY_WITH_TIMEOUT(visibleNamed(*root, "finishLeftoversPrompt"), kScreenLimitMs);
        picture(*root, QStringLiteral("53_finish_prompt"));
        clickWidget(*root, "finishLeftoversPromptAdd");
        QTRY_VERIFY(visibleNamed(*root, "projectLeftoversPage"));
        clickWidget(*root, "leftoversSetAll_1");
        clickWidget(*root, "leftoversAddToSpares");
        QTRY_COMPARE(spares("310"), 3.0);
        QTRY_COMPARE(spares("321"), 1.0);
        picture(*root, QStringLiteral("54_leftovers_added"));
        locator().get<AppTheme>().setMode(ThemeMode::dark);
        picture(*root, QStringLiteral("55_leftovers_added_dark"));
        locator().get<AppTheme>().setMode(ThemeMode::light);
        clickWidget(*root, "leftoversClose");
        QTRY_VERIFY(!visibleNamed(*root, "projectLeftoversPage"));
        QTRY_VERIFY(scope.projects().projectByDocumentId(id).value()->leftovers.has_value());
        QTRY_VERIFY(visibleNamed(*root, "finishedKitCard"));

        // The colours tab: 310 found by its code, with its three bags in the inspector.
        clickWidget(*root, "sidebarItem_colors");
        auto *colours = qobject_cast<DesktopColorsPage *>(visibleNamed(*root, "desktopColorsPage"));
        QTRY_VERIFY((
            colours = qobject_cast<DesktopColorsPage *>(visibleNamed(*root, "desktopColorsPage"))));
        QTRY_VERIFY(visibleNamed(*root, "colorsSidebarFilters"));
        typeIntoSearch(*root, "colorsSearch", QStringLiteral("310"));
        auto *wall = colours->findChild<DesktopColorsWall *>();
        QVERIFY(wall);
        QRect wallTile;
        QTRY_VERIFY((wallTile = wall->tileRect(QStringLiteral("310"))).isValid()
            && wall->viewport()->rect().contains(wallTile.center()));
        QTest::mouseClick(wall->viewport(), Qt::LeftButton, {}, wallTile.center());
        QTRY_VERIFY(visibleNamed(*root, "colorInspector"));
        auto *stock = qobject_cast<QLineEdit *>(visibleNamed(*root, "stockCountField"));
        QVERIFY(stock);
        QTRY_COMPARE(stock->text(), QStringLiteral("3"));
        picture(*root, QStringLiteral("56_colors_tab"));
        locator().get<AppTheme>().setMode(ThemeMode::dark);
        picture(*root, QStringLiteral("57_colors_tab_dark"));
        locator().get<AppTheme>().setMode(ThemeMode::light);

        // A custom colour, added with Ctrl+N and seen at once and on the phone.
        QTest::keyClick(colours, Qt::Key_N, Qt::ControlModifier);
        QTRY_VERIFY(visibleNamed(*root, "customColorDialog"));
        typeInto(*root, "customColorCode", QStringLiteral("MY1"));
        typeInto(*root, "customColorName", QStringLiteral("Moss"));
        picture(*root, QStringLiteral("58_custom_color"));
        clickWidget(*root, "customColorSave");
        QTRY_VERIFY(!visibleNamed(*root, "customColorDialog"));
        QTRY_COMPARE(scope.customColors().customColors().size(), 1);
        QCOMPARE(scope.customColors().customColors().first().colorCode, QStringLiteral("MY1"));
        QVERIFY(scope.customColors().customColors().first().colorId.startsWith(
            QStringLiteral("custom_")));

        // The phone sees the stock and the colour.
        QTRY_COMPARE_WITH_TIMEOUT(
            phoneStock.getStockRecordOrNull(QStringLiteral("310"))->bagsLeftFor(DrillType::Round),
            3.0,
            kScreenLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(phoneColours.customColors().size(), 1, kScreenLimitMs);
    }
};

MOSALO_TEST(WalkColoursTest)
#include "walk_colours_test.moc"
