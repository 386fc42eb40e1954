// A kit's progress photos, and a wishlist item that becomes a kit.
#include "walk_fixture.h"

// One kit and one wishlist item go through the whole desktop window by clicks, keys and drops,
// while a second client, the phone, is signed in as the same user on the same server. Changes are
// checked on screen, in the desktop's account scope and on the phone, so a step passes only once
// it has travelled between the two. Numbered pictures are taken along the way.
class WalkPhotosTest : public WalkFixture {
    Q_OBJECT
private Q_SLOTS:
    // One long scenario in which each step builds on the state left by the one before: the photos
    // need the kit, the gallery needs the photos. QVERIFY and QCOMPARE return from the method on
    // failure, so later steps never run on a broken state.
    void aKitGetsProgressPhotosAndAWishlistItemBecomesAKit()
    {
        // Declared before root, so it is destroyed after it.
        Installation installation;
        auto root = installation.launch();
        signUp(*root, QStringLiteral("photos@example.org"));
        QTRY_VERIFY_WITH_TIMEOUT(root->accountWindow(), kScreenLimitMs);
        auto *page = root->window()->findChild<DesktopProjectsPage *>();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(visibleNamed(*root, "emptyLibrary"), kScreenLimitMs);
        // The reference is taken only after the wait above has seen the account window, which owns
        // the way to the scope.
        AccountScope &scope = root->accountWindow()->scope();
        const QString uid = userIdOf(*root);
        // Takes the id of the user just signed up, so both clients work on the same account.
        Phone phone(*server_, uid);
        phone.device.connect();

        // A kit started on the phone: cover, details, three sittings and five colours.
        Project ocean = Project::createEmptyProject(ProjectStatusTypes::started);
        {
            auto &fields = ocean.edit();
            fields.projectName = QStringLiteral("Ocean Sunset");
            fields.artistName = QStringLiteral("Mara Lind");
            fields.dimensions = PictureDimensions { 40, 50, SizeMeasureUnit::cm };
            fields.drillType = DrillType::Round;
            fields.imageUrl = storeCover(uid, QColor(0x2a6f97));
            fields.cost = 29.9;
            fields.currency = QStringLiteral("EUR");
            fields.rating = 4.5;
            fields.obtainedFrom = QStringLiteral("Sparkle Shop");
            fields.obtainedFromUrl = QStringLiteral("example.com/ocean");
            fields.notes = QStringLiteral("Started on the train; the sky needs two more bags.");
            // The other dates count from here: received 9 days later on 11 October, started 12
            // days later on 14 October.
            const QDateTime ordered(QDate(2026, 10, 2), QTime(10, 0));
            fields.dateOrdered = ordered;
            fields.dateReceived = ordered.addDays(9);
            fields.dateStarted = ordered.addDays(12);
            // Sittings begin 12, 15 and 18 days after the order, so the first coincides with
            // dateStarted. They last 1800 * 2, 1800 * 3 and 1800 * 4 seconds: 1, 1.5 and 2 hours,
            // 4.5 hours in total.
            for (int sitting = 0; sitting < 3; ++sitting) {
                WorkLogRecord record;
                record.recordId = QStringLiteral("sitting%1").arg(sitting);
                const QDateTime began = ordered.addDays(12 + 3 * sitting);
                record.timeStarted = began;
                record.timeEnded = began.addSecs(1800 * (sitting + 2));
                fields.workLogRecords.append(record);
            }
            for (const char *colour : { "310", "321", "3865", "517", "729" }) {
                BagsRequiredRecord bags;
                bags.drillType = DrillType::Round;
                bags.colorId = QString::fromLatin1(colour);
                bags.bagsRequired = 2;
                fields.bagsRequired.append(bags);
            }
        }
        // Inserted through the phone, not the desktop, so the count awaited on the page below also
        // proves that the kit arrived from the other client.
        const auto inserted = test::awaitTask(phone.kits.insertProject(ocean));
        QVERIFY(std::holds_alternative<Project>(inserted));
        // The id comes from the stored project in the result; later lookups on both clients use
        // it.
        const QString id = *std::get<Project>(inserted)->documentID;
        QTRY_COMPARE_WITH_TIMEOUT(page->shownKitCount(), 1, kScreenLimitMs);

        // Selecting it opens the inspector beside the list.
        auto *sections = page->findChild<DesktopProjectSectionsView *>();
        QVERIFY(sections);
        QRect tile;
        // The assignment sits inside the retry, so the rectangle is fetched again until the list
        // has laid out a tile for this kit.
        QTRY_VERIFY((tile = sections->tileRect(id)).isValid());
        // Away from the timer chip, in a card or a row.
        QTest::mouseClick(sections->viewport(),
            Qt::LeftButton,
            {},
            tile.topLeft() + QPoint(tile.width() / 3, tile.height() / 3));
        QTRY_VERIFY(page->showsWorkspace());
        DesktopProjectInspector *inspector = nullptr;
        QTRY_VERIFY((inspector = page->findChild<DesktopProjectInspector *>()));
        clickWidget(*root, "inspectorTab_overview");
        QTRY_VERIFY(inspector->shownTab() == DesktopProjectInspector::Tab::overview);
        QTest::qWait(500);
        picture(*root, QStringLiteral("36_inspector_overview"));
        locator().get<AppTheme>().setMode(ThemeMode::dark);
        picture(*root, QStringLiteral("37_inspector_overview_dark"));
        // Back to light, so that the following pictures start from the same theme.
        locator().get<AppTheme>().setMode(ThemeMode::light);

        // Two progress photos dragged from the file manager onto the photos tab: no question,
        // each titled with its file's date, in the order dropped.
        clickWidget(*root, "inspectorTab_photos");
        DesktopPhotosPane *pane = nullptr;
        QTRY_VERIFY((pane = inspector->findChild<DesktopPhotosPane *>()));
        QStringList files;
        // Ordered as dropped: index 0 is 3 November and index 1 is 20 November. The gallery steps
        // below rely on these positions.
        const QList<QPair<QDate, QColor>> photos { { QDate(2026, 11, 3), QColor(0x8ecae6) },
            { QDate(2026, 11, 20), QColor(0xffb703) } };
        for (const auto &[date, colour] : photos) {
            const QString path = standIn_.filePath(date.toString(Qt::ISODate) + ".png");
            QImage image(1200, 900, QImage::Format_RGB32);
            image.fill(colour);
            QVERIFY(image.save(path));
            // The modification time is set after saving, because writing the image would stamp it
            // with the present. QFile needs the file open to change its time.
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(
                file.setFileTime(QDateTime(date, QTime(18, 0)), QFileDevice::FileModificationTime));
            files << path;
        }
        auto *drop = pane->findChild<ImageDropTarget *>();
        QVERIFY(drop);
        dropFiles(drop, files);
        // Reads the kit afresh on each call and returns a copy of its photo list, so the retrying
        // checks see new data. The kit must exist in the desktop's scope, since the result of the
        // lookup is dereferenced.
        const auto storedPhotos
            = [&] { return scope.projects().projectByDocumentId(id).value()->progressImages; };
        QTRY_COMPARE_WITH_TIMEOUT(storedPhotos().size(), 2, kScreenLimitMs);
        QCOMPARE(storedPhotos().at(0).title, QStringLiteral("November 03, 2026"));
        QCOMPARE(storedPhotos().at(1).title, QStringLiteral("November 20, 2026"));
        QTRY_VERIFY_WITH_TIMEOUT(
            phone.kits.projectByDocumentId(id).value()->progressImages.size() == 2, kScreenLimitMs);
        QTest::qWait(800);
        picture(*root, QStringLiteral("38_inspector_photos"));
        locator().get<AppTheme>().setMode(ThemeMode::dark);
        picture(*root, QStringLiteral("39_inspector_photos_dark"));
        locator().get<AppTheme>().setMode(ThemeMode::light);

        // The newest photo, full screen in the gallery; renamed there.
        QRect newest;
        QTRY_VERIFY((newest = pane->tileRect(1)).isValid());
        QTest::mouseClick(pane->gridViewport(), Qt::LeftButton, {}, newest.center());
        GalleryPhotoViewWrapper *gallery = nullptr;
        QTRY_VERIFY((gallery = root->window()->findChild<GalleryPhotoViewWrapper *>()));
        QTRY_VERIFY(gallery->isVisible());
        // The gallery has to open on the photo that was clicked, not on the first one.
        QCOMPARE(gallery->currentIndex(), 1);
        QTest::qWait(800);
        picture(*root, QStringLiteral("40_gallery"));
        clickWidget(*root, "galleryEdit");
        clickWidget(*root, "galleryEditTitle");
        QLineEdit *title = nullptr;
        QTRY_VERIFY((title = qobject_cast<QLineEdit *>(visibleNamed(*root, "imageTitleField"))));
        // With the old title selected, typing replaces it instead of adding to it.
        title->selectAll();
        typeInto(*root, "imageTitleField", QStringLiteral("Sky done"));
        picture(*root, QStringLiteral("41_gallery_rename"));
        clickWidget(*root, "imageTitleOk");
        QTRY_COMPARE_WITH_TIMEOUT(
            storedPhotos().at(1).title, QStringLiteral("Sky done"), kScreenLimitMs);

        // The other photo deleted: it leaves the kit and the photo storage.
        QTRY_VERIFY_WITH_TIMEOUT(!gallery->isBusy(), kScreenLimitMs);
        clickWidget(*root, "galleryPrevious");
        QTRY_COMPARE(gallery->currentIndex(), 0);
        // Read before the deletion: afterwards index 0 is the renamed photo, and the file check
        // would look for the wrong file.
        const QString first = storedPhotos().at(0).imageUrl;
        clickWidget(*root, "galleryEdit");
        clickWidget(*root, "galleryDelete");
        clickWidget(*root, "galleryDeleteQuestionYes");
        QTRY_COMPARE_WITH_TIMEOUT(storedPhotos().size(), 1, kScreenLimitMs);
        QCOMPARE(storedPhotos().at(0).title, QStringLiteral("Sky done"));
        // Takes the part after the last slash, so "a/b/c.png" gives "c.png".
        const QString firstFile = first.section(QLatin1Char('/'), -1);
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(standIn_.filePath(
                                     QStringLiteral("data/photos/") + uid + '/' + firstFile)),
            kScreenLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(
            phone.kits.projectByDocumentId(id).value()->progressImages.size() == 1, kScreenLimitMs);
        QTest::keyClick(gallery, Qt::Key_Escape);
        QTRY_VERIFY(!root->window()->findChild<GalleryPhotoViewWrapper *>());
        clickWidget(*root, "inspectorTab_colors");
        picture(*root, QStringLiteral("42_inspector_colors"));
        clickWidget(*root, "inspectorTab_time");
        picture(*root, QStringLiteral("43_inspector_time"));

        // A wishlist item added on its page, then moved to the kits: the projects tab shows it
        // selected.
        clickWidget(*root, "sidebarItem_wishlist");
        auto *wishlist = root->window()->findChild<DesktopWishlistPage *>();
        QVERIFY(wishlist);
        QTRY_VERIFY(wishlist->isVisible());
        QTRY_VERIFY(visibleNamed(*root, "emptyWishlist"));
        picture(*root, QStringLiteral("44_wishlist_empty"));
        clickWidget(*root, "emptyWishlistAdd");
        DesktopProjectEditor *editor = nullptr;
        QTRY_VERIFY((editor = root->window()->findChild<DesktopProjectEditor *>()));
        typeInto(*root, "projectEditorField_projectName", QStringLiteral("Northern Lights"));
        clickWidget(*root, "projectEditorSave");
        // Waiting until the editor has left the window matters for the second edit below, where
        // findChild must find the new editor and not this one.
        QTRY_VERIFY(!root->window()->findChild<DesktopProjectEditor *>());
        // Also guards the next line, which takes the first element of the list.
        QTRY_COMPARE(scope.projects().currentWishlist().size(), 1);
        const QString itemId = *scope.projects().currentWishlist().first()->documentID;
        // Searched under the wishlist page, because the projects page has an inspector of its own.
        QTRY_VERIFY(wishlist->findChild<DesktopProjectInspector *>());
        QTest::qWait(500);
        picture(*root, QStringLiteral("45_wishlist_item"));
        locator().get<AppTheme>().setMode(ThemeMode::dark);
        picture(*root, QStringLiteral("46_wishlist_item_dark"));
        locator().get<AppTheme>().setMode(ThemeMode::light);

        clickWidget(*root, "inspectorEdit");
        // The pointer from the first edit is stale by now and is assigned again here.
        QTRY_VERIFY((editor = root->window()->findChild<DesktopProjectEditor *>()));
        auto *status = qobject_cast<QComboBox *>(visibleNamed(*root, "projectEditorStatus"));
        QVERIFY(status);
        status->setFocus();
        // One key press moves the combo box to the next entry. The check that follows asks only
        // that the status is no longer wishList, so it does not depend on which entry comes next.
        QTest::keyClick(status, Qt::Key_Down);
        QTRY_VERIFY(editor->editor().edited()->status != ProjectStatusTypes::wishList);
        clickWidget(*root, "projectEditorSave");
        QTRY_VERIFY(!root->window()->findChild<DesktopProjectEditor *>());
        QTRY_VERIFY(scope.projects().currentWishlist().isEmpty());
        QTRY_VERIFY(page->isVisible());
        QTRY_VERIFY(page->showsWorkspace());
        // The same id as on the wishlist: the item itself has moved, and no copy was made under a
        // new id.
        QCOMPARE(desktopSelectionOf(scope).state()->projectId, itemId);
        QVERIFY(!desktopSelectionOf(scope).state()->isWishList);
        QTRY_VERIFY(page->findChild<DesktopProjectInspector *>());
        QCOMPARE(page->findChild<DesktopProjectInspector *>()->kit()->documentID, itemId);
        picture(*root, QStringLiteral("47_moved_to_kits"));
        QTRY_VERIFY_WITH_TIMEOUT(
            !phone.kits.projectByDocumentId(itemId).value()->isWishList, kScreenLimitMs);

        // Awaited while root, the phone and the installation still exist.
        test::awaitTask(root->shutDown());
    }
};

// Q_OBJECT is used in a .cpp file, so the moc output has to be included after the class, under
// this file's base name.
MOSALO_TEST(WalkPhotosTest)
#include "walk_photos_test.moc"
