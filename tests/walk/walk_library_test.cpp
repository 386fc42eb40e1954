// The library: kits synced from another device, a kit added, edited, moved and deleted, and the
// keys that work after a tab switch.
#include "walk_fixture.h"

// Drives the desktop window with simulated clicks, keys and drops, and checks each outcome in the
// widgets and in the account's repositories. The first two walks also run a second device on the
// same account, the first as the source of kits and the second as their receiver. Every walk
// launches its own installation, signs up, waits for the empty library and ends by awaiting
// shutdown. Steps build on the state left by earlier ones, so they can't be reordered. Changes
// that arrive later are awaited with the QTRY macros, which keep the event loop running; plain
// checks hold at once.
class WalkLibraryTest : public WalkFixture {
    Q_OBJECT
private Q_SLOTS:
    // Kits added on a phone of the same account arrive in the library through the sync service;
    // a person searches them, narrows them with a sidebar filter, switches to the grid, opens one
    // beside the list and goes back with Escape; a search without matches is cleared at once.
    void theLibraryShowsKitsSyncedFromAnotherDevice()
    {
        Installation installation;
        auto root = installation.launch();
        signUp(*root, QStringLiteral("library@example.org"));
        QTRY_VERIFY_WITH_TIMEOUT(root->accountWindow(), kScreenLimitMs);
        auto *page = root->window()->findChild<DesktopProjectsPage *>();
        QVERIFY(page);
        QTRY_VERIFY(page->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(visibleNamed(*root, "emptyLibrary"), kScreenLimitMs);
        picture(*root, QStringLiteral("17_library_empty"));

        // The second device is opened with this id, which puts its kits and tags in the account
        // the window shows. The id also names the folder the covers are stored under.
        const QString uid = userIdOf(*root);
        QVERIFY(!uid.isEmpty());
        Phone phone(*server_, uid);
        PowerSyncTagsRepository phoneTags(phone.database);
        phone.device.connect();
        // The tags come before the kits because the kits refer to them by the ids they get here.
        const auto gift
            = test::awaitTask(phoneTags.createTag(QStringLiteral("Gift"), TagColor::pink));
        const auto travel
            = test::awaitTask(phoneTags.createTag(QStringLiteral("Travel"), TagColor::blue));
        QVERIFY(gift && travel);
        // One row of the table below. A cover left as {} is an invalid QColor and stands for a kit
        // without a picture.
        struct Planned {
            const char *name;
            ProjectStatusTypes status;
            double width;
            double height;
            QStringList tags;
            QColor cover;
        };
        // The later counts depend on this mix. Three kits have a completed status, two are
        // started, and only one name contains "ocean". "Venice Canal" is completed, so a search
        // for it under the started filter finds nothing. A kit added or given another status here
        // changes the numbers expected further down.
        const QList<Planned> planned {
            { "Ocean Sunset", ProjectStatusTypes::started, 40, 50, { gift->id }, QColor(0x2a6f97) },
            { "Midnight Owl", ProjectStatusTypes::started, 30, 40, {}, QColor(0x3d405b) },
            { "Cherry Blossom",
                ProjectStatusTypes::onHold,
                60,
                80,
                { travel->id },
                QColor(0xe5989b) },
            { "Mountain Lake",
                ProjectStatusTypes::receivedNotStarted,
                50,
                70,
                {},
                QColor(0x52796f) },
            { "Lavender Field",
                ProjectStatusTypes::notReceived,
                45,
                45,
                { gift->id, travel->id },
                {} },
            { "Golden Fox", ProjectStatusTypes::completedKept, 35, 45, {}, QColor(0xdda15e) },
            { "Venice Canal",
                ProjectStatusTypes::completedSold,
                70,
                50,
                { travel->id },
                QColor(0x8ecae6) },
            { "Rose Garden", ProjectStatusTypes::completedGifted, 40, 40, { gift->id }, {} },
        };
        // Gives each kit a different number of colours: 20 for the first, 24 for the second, up to
        // 48 for the eighth.
        int number = 0;
        for (const Planned &each : planned) {
            Project kit = Project::createEmptyProject(each.status);
            auto &fields = kit.edit();
            fields.projectName = QString::fromUtf8(each.name);
            fields.dimensions = PictureDimensions { each.width, each.height, SizeMeasureUnit::cm };
            fields.numberOfColors = 20 + 4 * number;
            fields.tags = each.tags;
            // "Lavender Field" and "Rose Garden" skip this, so the library is also pictured with
            // kits that have no cover.
            if (each.cover.isValid())
                fields.imageUrl = storeCover(uid, each.cover);
            ++number;
            QVERIFY(
                std::holds_alternative<Project>(test::awaitTask(phone.kits.insertProject(kit))));
        }
        // The kits were written on the other device and have to travel through the sync service,
        // hence the longer limit. The searches and filters below work on kits already here and use
        // the default one.
        QTRY_COMPARE_WITH_TIMEOUT(page->shownKitCount(), 8, kScreenLimitMs);
        QCOMPARE(page->isGridView(), false);
        picture(*root, QStringLiteral("18_library_list"));

        typeIntoSearch(*root, "librarySearch", QStringLiteral("ocean"));
        QTRY_COMPARE(page->shownKitCount(), 1);
        picture(*root, QStringLiteral("19_library_search"));
        clickWidget(*root, "searchClear");
        QTRY_COMPARE(page->shownKitCount(), 8);

        // Finished takes in the three completed statuses, kept, sold and gifted: "Golden Fox",
        // "Venice Canal" and "Rose Garden".
        clickWidget(*root, "statusRow_finished");
        QTRY_COMPARE(page->shownKitCount(), 3);
        picture(*root, QStringLiteral("20_library_finished"));
        clickWidget(*root, "allProjectsRow");
        QTRY_COMPARE(page->shownKitCount(), 8);

        clickWidget(*root, "gridSegment");
        QTRY_VERIFY(page->isGridView());
        auto *sections = page->findChild<DesktopProjectSectionsView *>();
        QVERIFY(sections);
        // The page and the view inside it each report the grid. The view's own state matters here,
        // as its tile rectangles are used for the click further down.
        QTRY_VERIFY(sections->isGridView());
        // Let the covers arrive from the stand-in's photo storage.
        QTest::qWait(500);
        picture(*root, QStringLiteral("21_library_grid"));
        locator().get<AppTheme>().setMode(ThemeMode::dark);
        picture(*root, QStringLiteral("22_library_grid_dark"));
        locator().get<LocalizationScope>().applyLanguage(
            QStringLiteral("de"), { QStringLiteral("de") });
        // The picture is taken only once the new language is in force, otherwise it could still
        // show English text.
        QTRY_COMPARE(AppLocalizations::of().localeName(), QStringLiteral("de"));
        picture(*root, QStringLiteral("23_library_grid_dark_german"));
        clickWidget(*root, "listSegment");
        QTRY_VERIFY(!page->isGridView());
        picture(*root, QStringLiteral("24_library_list_dark_german"));
        locator().get<AppTheme>().setMode(ThemeMode::light);
        locator().get<LocalizationScope>().applyLanguage(
            QStringLiteral("en"), { QStringLiteral("en") });
        // Back to the grid after the list pictures. This is the last change of layout in the walk,
        // and the restart at the end expects to find the grid.
        clickWidget(*root, "gridSegment");
        QTRY_VERIFY(sections->isGridView());

        // A kit opens beside the list; Escape goes back to the library.
        QString oceanId;
        // The ids were made on the other device and not kept there, so the kit is found by its
        // name, which is unique in the table.
        for (const Project &kit : root->accountWindow()->scope().projects().currentProjects()) {
            if (kit->projectName == QStringLiteral("Ocean Sunset"))
                oceanId = kit->documentID.value_or(QString());
        }
        QVERIFY(!oceanId.isEmpty());
        QRect tile;
        // The assignment sits inside the check so that the rectangle is asked for again on every
        // try, until the kit has a tile. The same form is used below for widgets that appear after
        // a click.
        QTRY_VERIFY((tile = sections->tileRect(oceanId)).isValid());
        // The rectangle is in the viewport's coordinates, so the viewport gets the click, 30
        // pixels above the tile's centre.
        QTest::mouseClick(sections->viewport(), Qt::LeftButton, {}, tile.center() - QPoint(0, 30));
        QTRY_VERIFY(page->showsWorkspace());
        const auto selected = desktopSelectionOf(root->accountWindow()->scope()).state();
        QVERIFY(selected);
        QCOMPARE(selected->projectId, oceanId);
        picture(*root, QStringLiteral("25_library_selected"));

        // The kit's tags: a new tag typed and put on with Return, then renamed in its edit card;
        // the sidebar filters the library by it.
        AccountScope &scope = root->accountWindow()->scope();
        clickWidget(*root, "overviewTagsRow");
        TagsPopover *popover = nullptr;
        QTRY_VERIFY((popover = root->window()->findChild<TagsPopover *>()));
        auto *query = popover->findChild<QLineEdit *>(QStringLiteral("tagsQuery"));
        QVERIFY(query);
        QTRY_VERIFY(query->hasFocus());
        QTest::keyClicks(query, QStringLiteral("Favorite"));
        // Return is pressed only after the row offering to create the tag is there, as that row is
        // what makes a new tag out of the typed text.
        QTRY_VERIFY(popover->hasCreateRow());
        picture(*root, QStringLiteral("27_tags_popover_create"));
        QTest::keyClick(query, Qt::Key_Return);
        // Keeps the tag as it was when created. Its id stays good for the checks after the
        // renaming, while its label here remains "Favorite".
        std::optional<Tag> favourite;
        QTRY_VERIFY_WITH_TIMEOUT(
            (favourite = scope.tags().tagByLabel(QStringLiteral("Favorite"))), kScreenLimitMs);
        QTRY_VERIFY(
            scope.projects().projectByDocumentId(oceanId).value()->tags.contains(favourite->id));
        // Its row in the popover, in the account's tag order.
        int favouriteRow = -1;
        // The lambda is called anew on every try. It takes the tag's place in the account's order
        // as its row in the popover, and stops at the shorter of the two lists, because the
        // popover may not have caught up with the repository yet. A tag without a row leaves the
        // index at -1 and the check goes on waiting.
        QTRY_VERIFY([&] {
            const QList<Tag> tags = scope.tags().currentTags();
            for (int row = 0; row < tags.size() && row < popover->rowCount(); ++row) {
                if (tags.at(row).id == favourite->id)
                    favouriteRow = row;
            }
            return favouriteRow >= 0;
        }());
        const QRect row = popover->rowRect(favouriteRow);
        // Two moves: a move to where the pointer already is is dropped.
        QTest::mouseMove(popover->rowsView(), row.center() - QPoint(30, 0));
        QTest::mouseMove(popover->rowsView(), row.center());
        QTRY_COMPARE(popover->highlightedRow(), favouriteRow);
        // The edit button at the row's end.
        QTest::mouseClick(
            popover->rowsView(), Qt::LeftButton, {}, QPoint(row.right() - 15, row.center().y()));
        QTRY_VERIFY(popover->editCard());
        auto *name = popover->editCard()->findChild<QLineEdit *>(QStringLiteral("tagNameField"));
        QVERIFY(name);
        // Selecting the old label first makes the typed one replace it instead of being added to
        // it.
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("Favourites"));
        picture(*root, QStringLiteral("28_tags_popover_edit"));
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_VERIFY(!popover->editCard());
        // The first Return closed only the edit card. Escape in the query field closes the
        // popover, and the wait lasts until it is no longer among the window's children.
        QTest::keyClick(query, Qt::Key_Escape);
        QTRY_VERIFY(!root->window()->findChild<TagsPopover *>());
        // Looked up by id, since the label is what changed.
        QTRY_COMPARE_WITH_TIMEOUT(scope.tags().tagById(favourite->id).value().label,
            QStringLiteral("Favourites"),
            kScreenLimitMs);

        // The popover that held the focus is gone, so there may be no focused widget. The page
        // then takes the key, because a key can't be sent to a null widget.
        QTest::keyClick(
            QApplication::focusWidget() ? QApplication::focusWidget() : page, Qt::Key_Escape);
        QTRY_VERIFY(!page->showsWorkspace());
        QVERIFY(!desktopSelectionOf(scope).state());
        // The sidebar row's object name ends in the tag's id. The bytes are held in a variable so
        // that the pointer passed to the click stays valid.
        const QByteArray favouriteRowName = QStringLiteral("tagRow_%1").arg(favourite->id).toUtf8();
        clickWidget(*root, favouriteRowName.constData());
        QTRY_COMPARE(page->shownKitCount(), 1);
        picture(*root, QStringLiteral("29_library_by_tag"));
        clickWidget(*root, "allProjectsRow");
        QTRY_COMPARE(page->shownKitCount(), 8);

        // Nothing matches a search and a filter together; "Clear All" removes both.
        clickWidget(*root, "statusRow_started");
        // "Ocean Sunset" and "Midnight Owl" are the started ones; neither matches the search that
        // follows.
        QTRY_COMPARE(page->shownKitCount(), 2);
        typeIntoSearch(*root, "librarySearch", QStringLiteral("venice"));
        QTRY_VERIFY(visibleNamed(*root, "noMatches"));
        picture(*root, QStringLiteral("26_library_no_matches"));
        clickWidget(*root, "clearAllButton");
        QTRY_COMPARE(page->shownKitCount(), 8);
        QCOMPARE(page->searchText(), QString());

        // The first run is shut down and destroyed before the second starts on the same
        // installation, so the grid seen there comes from what was stored. Nobody signs up again:
        // the account window has to open from the kept session.
        test::awaitTask(root->shutDown());
        root.reset();
        // The grid is remembered for the next start.
        auto again = installation.launch();
        QTRY_VERIFY_WITH_TIMEOUT(again->accountWindow(), kScreenLimitMs);
        auto *shownAgain = again->window()->findChild<DesktopProjectsPage *>();
        QVERIFY(shownAgain);
        QVERIFY(shownAgain->isGridView());
        test::awaitTask(again->shutDown());
    }

    // A kit added through the editor dialog with a dropped cover, seen in the library and on a
    // second device, edited, moved to the wishlist and deleted.
    void aKitIsAddedEditedMovedAndDeleted()
    {
        Installation installation;
        auto root = installation.launch();
        signUp(*root, QStringLiteral("editor@example.org"));
        QTRY_VERIFY_WITH_TIMEOUT(root->accountWindow(), kScreenLimitMs);
        auto *page = root->window()->findChild<DesktopProjectsPage *>();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(visibleNamed(*root, "emptyLibrary"), kScreenLimitMs);
        AccountScope &scope = root->accountWindow()->scope();
        const QString uid = userIdOf(*root);
        Phone phone(*server_, uid);
        // Connected before any kit exists, so whatever it holds later has come from the window
        // through the sync service.
        phone.device.connect();

        // Save with an empty name: the field and the header say what is wrong.
        clickWidget(*root, "emptyLibraryAdd");
        DesktopProjectEditor *editor = nullptr;
        QTRY_VERIFY((editor = root->window()->findChild<DesktopProjectEditor *>()));
        QTRY_VERIFY(editor->isVisible());
        picture(*root, QStringLiteral("30_editor_new"));
        // The refused save leaves the editor open, and the fields below are filled in that same
        // dialog.
        clickWidget(*root, "projectEditorSave");
        QTRY_VERIFY(visibleNamed(*root, "projectEditorHeaderError"));
        auto *nameError
            = qobject_cast<QLabel *>(visibleNamed(*root, "projectEditorError_projectName"));
        QVERIFY(nameError);
        QCOMPARE(nameError->text(), QStringLiteral("Please enter the project name"));
        picture(*root, QStringLiteral("31_editor_errors"));

        typeInto(*root, "projectEditorField_projectName", QStringLiteral("Starry Night"));
        typeInto(*root, "projectEditorField_width", QStringLiteral("40"));
        typeInto(*root, "projectEditorField_height", QStringLiteral("50"));
        // Typed with a decimal comma; the saved kit must hold 24.5.
        typeInto(*root, "projectEditorField_cost", QStringLiteral("24,5"));
        // A picture dragged from the file manager onto the image slot.
        const QString cover = standIn_.filePath(QStringLiteral("starry-night.jpg"));
        // This local image hides the fixture's picture() for the rest of the method, which is why
        // the screenshots from here on are called through this->.
        QImage picture(1600, 1200, QImage::Format_RGB32);
        picture.fill(QColor(0x1d3557));
        QPainter painter(&picture);
        painter.setBrush(QColor(0xf1c453));
        painter.drawEllipse(QPoint(1100, 350), 180, 180);
        // The painter has to let go of the image before it is saved.
        painter.end();
        QVERIFY(picture.save(cover));
        auto *drop = editor->findChild<ImageDropTarget *>();
        QVERIFY(drop);
        dropFiles(drop, { cover });
        // The dropped file isn't taken in at once. The kit is saved only after the editor reports
        // the image as set, so that the cover goes with it.
        QTRY_VERIFY_WITH_TIMEOUT(
            editor->editor().imageEditState().value() == ProjectImageEditState::imageSet,
            kScreenLimitMs);
        QTest::qWait(500);
        this->picture(*root, QStringLiteral("32_editor_filled"));
        locator().get<AppTheme>().setMode(ThemeMode::dark);
        this->picture(*root, QStringLiteral("33_editor_filled_dark"));
        locator().get<AppTheme>().setMode(ThemeMode::light);

        clickWidget(*root, "projectEditorSave");
        // Waiting for the old editor to be gone matters for the next opening too: the search for
        // an editor could otherwise return the one just closed.
        QTRY_VERIFY(!root->window()->findChild<DesktopProjectEditor *>());
        QTRY_COMPARE(scope.projects().currentProjects().size(), 1);
        const Project added = scope.projects().currentProjects().first();
        QCOMPARE(added->projectName, QStringLiteral("Starry Night"));
        QCOMPARE(added->cost, 24.5);
        QVERIFY(added->imageUrl && !added->imageUrl->isEmpty());
        const QString id = *added->documentID;
        // The new kit is selected and shown beside the list.
        QTRY_VERIFY(page->showsWorkspace());
        QCOMPARE(desktopSelectionOf(scope).state()->projectId, id);
        QTest::qWait(500);
        this->picture(*root, QStringLiteral("34_kit_added"));
        // The kit must have arrived before its value is read. Later checks on the other device can
        // read it directly, as it stays there until it is deleted.
        QTRY_VERIFY_WITH_TIMEOUT(phone.kits.projectByDocumentId(id).has_value(), kScreenLimitMs);
        QCOMPARE(phone.kits.projectByDocumentId(id).value()->imageUrl, added->imageUrl);

        // Edit: a new name reaches the other device.
        clickWidget(*root, "inspectorEdit");
        QTRY_VERIFY((editor = root->window()->findChild<DesktopProjectEditor *>()));
        auto *name
            = qobject_cast<QLineEdit *>(visibleNamed(*root, "projectEditorField_projectName"));
        QVERIFY(name);
        name->selectAll();
        typeInto(*root, "projectEditorField_projectName", QStringLiteral("Starry Night II"));
        this->picture(*root, QStringLiteral("35_editor_edit"));
        QTest::keyClick(name, Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY(!root->window()->findChild<DesktopProjectEditor *>());
        QTRY_COMPARE_WITH_TIMEOUT(phone.kits.projectByDocumentId(id).value()->projectName,
            QStringLiteral("Starry Night II"),
            kScreenLimitMs);

        // Moved to the wishlist: the selection follows it to the wishlist tab.
        clickWidget(*root, "inspectorEdit");
        QTRY_VERIFY((editor = root->window()->findChild<DesktopProjectEditor *>()));
        auto *status = qobject_cast<QComboBox *>(visibleNamed(*root, "projectEditorStatus"));
        QVERIFY(status);
        // Home picks the first entry of the drop-down, so the wishlist has to be the first one for
        // the key press below to choose it.
        QCOMPARE(status->itemData(0).toInt(), static_cast<int>(ProjectStatusTypes::wishList));
        status->setFocus();
        QTest::keyClick(status, Qt::Key_Home);
        // The editor's own copy of the kit must hold the new status before Save is clicked.
        QTRY_COMPARE(editor->editor().edited()->status, ProjectStatusTypes::wishList);
        clickWidget(*root, "projectEditorSave");
        QTRY_VERIFY(!root->window()->findChild<DesktopProjectEditor *>());
        QTRY_COMPARE(scope.projects().currentWishlist().size(), 1);
        QVERIFY(scope.projects().currentProjects().isEmpty());
        // The same kit stays selected, now marked as a wishlist one, and the projects page gives
        // way to the wishlist page.
        QTRY_VERIFY(desktopSelectionOf(scope).state()->isWishList);
        QTRY_VERIFY(!page->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(
            phone.kits.projectByDocumentId(id).value()->isWishList, kScreenLimitMs);

        // Deleted from its editor, opened from the wishlist page's inspector.
        auto *wishlist = root->window()->findChild<DesktopWishlistPage *>();
        QVERIFY(wishlist);
        // The edit button is clicked by a name the projects page's inspector used too, so the
        // wishlist page has to be the one on screen first.
        QTRY_VERIFY(wishlist->isVisible());
        clickWidget(*root, "inspectorEdit");
        QTRY_VERIFY((editor = root->window()->findChild<DesktopProjectEditor *>()));
        clickWidget(*root, "projectEditorDelete");
        clickWidget(*root, "projectDeleteYes");
        QTRY_VERIFY(!root->window()->findChild<DesktopProjectEditor *>());
        QTRY_VERIFY(scope.projects().currentWishlist().isEmpty());
        QVERIFY(!desktopSelectionOf(scope).state());
        QTRY_VERIFY_WITH_TIMEOUT(!phone.kits.projectByDocumentId(id).has_value(), kScreenLimitMs);
        // Its cover is gone from the photo storage.
        const QString coverFile = added->imageUrl->section(QLatin1Char('/'), -1);
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(standIn_.filePath(
                                     QStringLiteral("data/photos/") + uid + '/' + coverFile)),
            kScreenLimitMs);

        test::awaitTask(root->shutDown());
    }

    // The keys of the window as a person presses them: Ctrl+N right after switching tabs opens
    // the editor, Ctrl+S saves from the status drop-down, Escape then leaves the new kit; three
    // tags picked from the popover by the arrow keys and Return, the last row in sight.
    void keysWorkAfterATabSwitchAndTagsArePickedByKeys()
    {
        Installation installation;
        auto root = installation.launch();
        signUp(*root, QStringLiteral("keys@example.org"));
        QTRY_VERIFY_WITH_TIMEOUT(root->accountWindow(), kScreenLimitMs);
        auto *page = root->window()->findChild<DesktopProjectsPage *>();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(visibleNamed(*root, "emptyLibrary"), kScreenLimitMs);
        AccountScope &scope = root->accountWindow()->scope();

        clickWidget(*root, "sidebarItem_colors");
        clickWidget(*root, "sidebarItem_projects");
        QTRY_VERIFY(page->isVisible());
        // The key goes to whatever has the focus, as a real key press would. If the tab switch
        // left nothing focused, the shortcut would have nowhere to arrive.
        QVERIFY(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
        DesktopProjectEditor *editor = nullptr;
        QTRY_VERIFY((editor = root->window()->findChild<DesktopProjectEditor *>()));
        QTRY_VERIFY(editor->isVisible());
        typeInto(*root, "projectEditorField_projectName", QStringLiteral("Harbour Lights"));
        auto *status = qobject_cast<QComboBox *>(visibleNamed(*root, "projectEditorStatus"));
        QVERIFY(status);
        status->setFocus();
        // Sent to the drop-down itself, which must let the shortcut through to the editor instead
        // of using the letter to pick an entry.
        QTest::keyClick(status, Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY(!root->window()->findChild<DesktopProjectEditor *>());
        QTRY_COMPARE(scope.projects().currentProjects().size(), 1);
        const QString id = *scope.projects().currentProjects().first()->documentID;
        QTRY_VERIFY(page->showsWorkspace());
        QVERIFY(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!page->showsWorkspace());
        QVERIFY(!desktopSelectionOf(scope).state());

        // Three tags made in the popover, then taken off and picked again by the keys alone.
        desktopSelectionOf(scope).select(id, false);
        QTRY_VERIFY(page->showsWorkspace());
        clickWidget(*root, "overviewTagsRow");
        TagsPopover *popover = nullptr;
        QTRY_VERIFY((popover = root->window()->findChild<TagsPopover *>()));
        auto *query = popover->findChild<QLineEdit *>(QStringLiteral("tagsQuery"));
        QTRY_VERIFY(query->hasFocus());
        const QStringList labels { "Gift for Mum", "Winter evenings", "Frame it later" };
        for (const QString &label : labels) {
            QTest::keyClicks(query, label);
            QTRY_VERIFY(popover->hasCreateRow());
            QTest::keyClick(query, Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(scope.tags().tagByLabel(label), kScreenLimitMs);
            // The field has to be empty before the next label is typed, or the two would run
            // together into one tag.
            QTRY_VERIFY(query->text().isEmpty());
        }
        const auto storedTags = [&scope, &id] {
            return scope.projects().projectByDocumentId(id).value()->tags.size();
        };
        QTRY_COMPARE_WITH_TIMEOUT(storedTags(), 3, kScreenLimitMs);
        QTRY_COMPARE(popover->rowCount(), 3);
        // Each row in turn comes off with Return, the highlight moved by the arrows.
        for (int row = 0; row < 3; ++row) {
            // With the highlight on the first row, the kit goes from three tags to two, one and
            // none. Down moves the highlight from row 0 to 1 and then to 2; the third Down finds
            // no further row and leaves it at 2, which is checked after the loop. Unticked tags
            // keep their rows.
            QTest::keyClick(query, Qt::Key_Return);
            QTRY_COMPARE_WITH_TIMEOUT(storedTags(), 2 - row, kScreenLimitMs);
            QTest::keyClick(query, Qt::Key_Down);
        }
        QCOMPARE(popover->highlightedRow(), 2);
        // Two steps up lead from row 2 back to row 0, where the second pass starts.
        QTest::keyClick(query, Qt::Key_Up);
        QTest::keyClick(query, Qt::Key_Up);
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(popover->highlightedRow(), row);
            // The highlighted row is in sight: inside the list and above the key hints.
            const QRect shown(popover->rowsView()->mapTo(popover, popover->rowRect(row).topLeft()),
                popover->rowRect(row).size());
            // The row, the list and the hints have different parents, so all are mapped to the
            // popover's coordinates before they are compared.
            auto *list = popover->findChild<QWidget *>(QStringLiteral("tagsList"));
            const QRect listBox(list->mapTo(popover, QPoint(0, 0)), list->size());
            auto *hints = popover->findChild<QWidget *>(QStringLiteral("tagsKeyHints"));
            QVERIFY2(listBox.contains(shown), qPrintable(QString::number(row)));
            // A QRect's bottom is its last pixel row, so being strictly less than the hints' top
            // means the two don't overlap.
            QVERIFY2(shown.bottom() < hints->mapTo(popover, QPoint(0, 0)).y(),
                qPrintable(QString::number(row)));
            QTest::keyClick(query, Qt::Key_Return);
            // The tags go back on in the same order, one, two and three, each awaited before the
            // highlight moves on.
            QTRY_COMPARE_WITH_TIMEOUT(storedTags(), row + 1, kScreenLimitMs);
            QTest::keyClick(query, Qt::Key_Down);
        }
        picture(*root, QStringLiteral("80_tags_picked_by_keys"));
        QTest::keyClick(query, Qt::Key_Escape);
        QTRY_VERIFY(!root->window()->findChild<TagsPopover *>());

        test::awaitTask(root->shutDown());
    }
};

// A class with Q_OBJECT that is defined in a .cpp needs its moc output included after it, or its
// meta-object code would be missing at link time.
MOSALO_TEST(WalkLibraryTest)
#include "walk_library_test.moc"
