// Time on a kit: the timer across a restart, the statistics with the year's recap, and a timer
// stop that fails.
#include "walk_fixture.h"

// Each slot builds its own Installation, launches it, signs up a new account and only then
// replaces the app clock, so sign-up runs on the clock the launch left in place. From there time
// moves only through advanceMs. The checks mostly poll, because a click is handled and stored
// through the event loop rather than at once.
class WalkTimeTest : public WalkFixture {
    Q_OBJECT
private Q_SLOTS:
    // A person times a sitting on a kit with the sidebar's timer card: pause, resume and stop
    // land as one sitting in the kit's work log; a timer still running when the program quits
    // is running again after the next start.
    void aTimerRunsAcrossARestart()
    {
        Installation installation;
        auto root = installation.launch();
        signUp(*root, QStringLiteral("timer@example.org"));
        QTRY_VERIFY_WITH_TIMEOUT(root->accountWindow(), kScreenLimitMs);
        const QDateTime start = QDateTime::currentDateTime();
        // The test keeps its own pointer to the clock it hands to the app, so each advanceMs below
        // is seen by the running timer.
        auto clock = std::make_shared<ManualClock>(start);
        setAppClock(clock);

        // The kit arrives as if added on another device; the library that starts timers comes
        // later, so the sitting is started through the account's timer.
        AccountScope &scope = root->accountWindow()->scope();
        Project kit = Project::createEmptyProject(ProjectStatusTypes::started);
        kit.edit().projectName = QStringLiteral("Ocean");
        const auto inserted = test::awaitTask(scope.projects().insertProject(kit));
        // The insert answers with a variant. This check ends the test when it holds something
        // other than a Project, before std::get would throw.
        QVERIFY(std::holds_alternative<Project>(inserted));
        const QString kitId = *std::get<Project>(inserted)->documentID;
        runningTimerOf(scope).startTimer(kitId);

        auto *card = root->window()->findChild<QWidget *>(QStringLiteral("desktopTimerCard"));
        QVERIFY(card);
        QTRY_VERIFY(card->isVisible());
        // Only running time may count: 30 minutes run, 30 minutes pass while paused, then 15 more
        // run. The clock moves 75 minutes in all, and the log must show 30 + 15 = 45.
        clock->advanceMs(30 * 60'000);
        clickNamed(*card, "timerCardPauseResume");
        // The next advance must wait for this state. If the clock moved before the pause took
        // effect, paused minutes would be counted as worked.
        QTRY_VERIFY(std::holds_alternative<RunningTimerPaused>(runningTimerOf(scope).state()));
        picture(*root, QStringLiteral("09_timer_paused"));
        clock->advanceMs(30 * 60'000);
        clickNamed(*card, "timerCardPauseResume");
        QTRY_VERIFY(std::holds_alternative<RunningTimerRunning>(runningTimerOf(scope).state()));
        clock->advanceMs(15 * 60'000);
        clickNamed(*card, "timerCardStop");
        QTRY_VERIFY(std::holds_alternative<RunningTimerIdle>(runningTimerOf(scope).state()));
        QList<WorkLogRecord> log;
        // The lambda reads the kits afresh at each poll, and log lives outside it so that the
        // sitting found last is still there for the comparison below.
        QTRY_VERIFY([&] {
            for (const Project &each : scope.projects().currentProjects()) {
                if (each->documentID == kitId)
                    log = each->workLogRecords;
            }
            return log.size() == 1;
        }());
        // QCOMPARE needs the same type on both sides, so the 45 minutes are wrapped as an optional
        // of microseconds. This also fails when the duration is not set at all.
        QCOMPARE(log.first().activeDuration,
            std::optional<std::chrono::microseconds>(std::chrono::minutes(45)));
        picture(*root, QStringLiteral("10_timer_stopped"));

        // This second timer is left running on purpose, so that the shutdown has a running state
        // to carry over.
        runningTimerOf(scope).startTimer(kitId);
        // The shutdown is awaited before the root is destroyed, and both come before the second
        // launch, so two runs never use the same installation at once. The scope and card above
        // belong to the first run and must not be used after this.
        test::awaitTask(root->shutDown());
        root.reset();

        auto again = installation.launch();
        QTRY_VERIFY_WITH_TIMEOUT(again->accountWindow(), kScreenLimitMs);
        // The state is read once, without polling: the timer has to be running by the time the
        // account window exists.
        const RunningTimerState restored = runningTimerOf(again->accountWindow()->scope()).state();
        QVERIFY2(
            std::holds_alternative<RunningTimerRunning>(restored), qPrintable(toString(restored)));
        // A running timer alone is not enough; it must still belong to the kit it was started for.
        QCOMPARE(projectIdOf(restored), std::optional<QString>(kitId));
        auto *shownAgain
            = again->window()->findChild<QWidget *>(QStringLiteral("desktopTimerCard"));
        QVERIFY(shownAgain);
        QTRY_VERIFY(shownAgain->isVisible());
        picture(*again, QStringLiteral("11_timer_after_restart"));
        test::awaitTask(again->shutDown());
    }

    void theStatisticsShowTheYearAndSaveItsRecap()
    {
        Installation installation;
        auto root = installation.launch();
        signUp(*root, QStringLiteral("stats@example.org"));
        QTRY_VERIFY_WITH_TIMEOUT(root->accountWindow(), kScreenLimitMs);
        // A fixed day in December 2026 makes 2026 the current year for the statistics, so the
        // finish dates below fall into this year or last whatever the real date is.
        const QDateTime now(QDate(2026, 12, 15), QTime(12, 0));
        setAppClock(std::make_shared<ManualClock>(now));
        AccountScope &scope = root->accountWindow()->scope();
        const QString uid = userIdOf(*root);
        // The phone is a second device of the same user on the same server. The kits are inserted
        // there and reach the desktop by sync, which is why their number is awaited after the
        // loop.
        Phone phone(*server_, uid);
        phone.device.connect();

        // Five kits finished this year and two last year, with sittings, prices and shops; one
        // waiting in the stash.
        struct Fixture {
            // A null finished date marks a kit that was never worked on; the loop below then gives
            // it no start, finish or sittings.
            const char *name;
            ProjectStatusTypes status;
            QDate finished;
            const char *shop;
            const char *artist;
            QColor cover;
        };
        // Harbour Lights spells its shop in lower case. For 2026, Sparkle Shop leads Gem Corner 3
        // to 2 if case is ignored, but ties 2 to 2 if it is not, so the favourite shop checked
        // below depends on this spelling.
        const QList<Fixture> collection {
            { "Lavender Field",
                ProjectStatusTypes::completedKept,
                QDate(2026, 2, 14),
                "Sparkle Shop",
                "Mara Lind",
                QColor(0x9d8df1) },
            { "Harbour Lights",
                ProjectStatusTypes::completedGifted,
                QDate(2026, 4, 3),
                "sparkle shop",
                "Mara Lind",
                QColor(0x2a6f97) },
            { "Fox at Dawn",
                ProjectStatusTypes::completedKept,
                QDate(2026, 6, 21),
                "Gem Corner",
                "Ivo Brand",
                QColor(0xe76f51) },
            { "Winter Owl",
                ProjectStatusTypes::completedSold,
                QDate(2026, 9, 9),
                "Sparkle Shop",
                "Mara Lind",
                QColor(0x8ecae6) },
            { "Poppies",
                ProjectStatusTypes::completedKept,
                QDate(2026, 11, 30),
                "Gem Corner",
                "Ivo Brand",
                QColor(0xd62828) },
            { "Old Mill",
                ProjectStatusTypes::completedKept,
                QDate(2025, 5, 2),
                "Gem Corner",
                "Ivo Brand",
                QColor(0x6a994e) },
            { "Sea Glass",
                ProjectStatusTypes::completedKept,
                QDate(2025, 10, 12),
                "Sparkle Shop",
                "Mara Lind",
                QColor(0x90e0ef) },
            { "Night Garden",
                ProjectStatusTypes::receivedNotStarted,
                QDate(),
                "Gem Corner",
                "Mara Lind",
                QColor(0x3a0ca3) },
        };
        for (const Fixture &each : collection) {
            Project kit = Project::createEmptyProject(each.status);
            auto &fields = kit.edit();
            fields.projectName = QString::fromLatin1(each.name);
            fields.obtainedFrom = QString::fromLatin1(each.shop);
            fields.artistName = QString::fromLatin1(each.artist);
            fields.dimensions = PictureDimensions { 40, 50, SizeMeasureUnit::cm };
            fields.drillType = DrillType::Square;
            fields.cost = 24.5;
            fields.currency = QStringLiteral("USD");
            fields.imageUrl = storeCover(uid, each.cover);
            // The other dates are derived from the finish. Lavender Field, finished on 14 February
            // 2026, was started on 5 January, received on 26 December 2025 and ordered on 16
            // December 2025, so a kit's dates can lie in two years. Night Garden has no finish and
            // counts back from 2 November instead.
            const QDate started
                = each.finished.isValid() ? each.finished.addDays(-40) : QDate(2026, 11, 2);
            fields.dateOrdered = QDateTime(started.addDays(-20), QTime(9, 0));
            fields.dateReceived = QDateTime(started.addDays(-10), QTime(9, 0));
            if (each.finished.isValid()) {
                fields.dateStarted = QDateTime(started, QTime(9, 0));
                fields.dateFinished = QDateTime(each.finished, QTime(20, 0));
                // The four sittings fall on days 0, 8, 16 and 24 after the start, well before the
                // finish on day 40. At 5400 seconds each they make 6 hours per finished kit.
                for (int sitting = 0; sitting < 4; ++sitting) {
                    WorkLogRecord record;
                    // These ids repeat from kit to kit and are unique only within one kit's log.
                    record.recordId = QStringLiteral("sitting%1").arg(sitting);
                    const QDateTime began(started.addDays(8 * sitting), QTime(19, 0));
                    record.timeStarted = began;
                    record.timeEnded = began.addSecs(5400);
                    fields.workLogRecords.append(record);
                }
            }
            if (each.status == ProjectStatusTypes::completedSold)
                fields.priceSold = 60;
            const auto inserted = test::awaitTask(phone.kits.insertProject(kit));
            QVERIFY(std::holds_alternative<Project>(inserted));
        }
        // All eight kits must have arrived before the page is opened, otherwise the counts below
        // could be taken from part of the collection.
        QTRY_COMPARE_WITH_TIMEOUT(
            scope.projects().currentProjects().size(), collection.size(), kScreenLimitMs);

        // The statistics tab: the flag is on in the stand-in.
        clickWidget(*root, "sidebarItem_stats");
        DesktopStatsPage *stats = nullptr;
        // The assignment runs again at each poll. While the page is not visible the cast leaves
        // stats null and the wait goes on; afterwards stats points to the page for the rest of the
        // test.
        QTRY_VERIFY(
            (stats = qobject_cast<DesktopStatsPage *>(visibleNamed(*root, "desktopStatsPage"))));
        stats->cubit().refresh();
        // Only the five finish dates in 2026 count. The two kits of 2025 and the one without a
        // finish date stay out.
        QTRY_COMPARE(stats->cubit().state().stats.overview.finished, 5);
        // This has to come before the two comparisons, which dereference the optional.
        QVERIFY(stats->cubit().state().recap.has_value());
        QCOMPARE(stats->cubit().state().recap->year, 2026);
        QCOMPARE(stats->cubit().state().recap->favouriteShop, QStringLiteral("Sparkle Shop"));
        QTRY_VERIFY(stats->recapCard() && stats->recapCard()->isVisible());
        // A visible card may still be changing, so the event loop runs for another 800 ms before
        // the picture is taken.
        QTest::qWait(800);
        picture(*root, QStringLiteral("59_stats"));
        // Each step from here changes one setting only: dark theme, then Ukrainian, then light
        // theme, then English again. The last two put back what the later steps and pictures
        // expect.
        locator().get<AppTheme>().setMode(ThemeMode::dark);
        picture(*root, QStringLiteral("60_stats_dark"));
        locator().get<LocalizationScope>().applyLanguage(
            QStringLiteral("uk"), { QStringLiteral("uk") });
        // The locale name is awaited before the picture, so the picture is not taken while the old
        // language is still in force.
        QTRY_COMPARE(AppLocalizations::of().localeName(), QStringLiteral("uk"));
        picture(*root, QStringLiteral("61_stats_dark_ukrainian"));
        locator().get<AppTheme>().setMode(ThemeMode::light);
        picture(*root, QStringLiteral("62_stats_ukrainian"));
        locator().get<LocalizationScope>().applyLanguage(
            QStringLiteral("en"), { QStringLiteral("en") });
        QTRY_COMPARE(AppLocalizations::of().localeName(), QStringLiteral("en"));

        // A year back, then the amounts hidden.
        QAbstractButton *back = stats->periodControl()->backButton();
        // A disabled button ignores the click, which would show up only later as a timeout on the
        // period; checking it here names the cause.
        QVERIFY(back && back->isEnabled());
        QTest::mouseClick(back, Qt::LeftButton);
        QTRY_VERIFY(stats->cubit().state().period == StatsPeriod(StatsYear { .year = 2025 }));
        // The period and its figures are awaited separately, since the new period may be set
        // before its figures are ready. The two kits are Old Mill and Sea Glass.
        QTRY_COMPARE(stats->cubit().state().stats.overview.finished, 2);
        clickWidget(*root, "statsMoneyButton");
        QTRY_VERIFY(stats->cubit().state().moneyHidden);
        picture(*root, QStringLiteral("63_stats_last_year_hidden"));
        // Goes back to 2026, the year whose recap was checked above, before that recap is saved.
        QAbstractButton *forward = stats->periodControl()->forwardButton();
        QTest::mouseClick(forward, Qt::LeftButton);
        QTRY_VERIFY(stats->cubit().state().period == StatsPeriod(StatsYear { .year = 2026 }));

        // The recap saved as "card": the dialog completes the name.
        QTemporaryDir saved;
        // The save button opens a modal dialog, and the click does not return until it closes. The
        // answer is therefore queued before the click and runs inside the dialog's own event loop.
        QTimer::singleShot(0, [&saved] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            // A failing QVERIFY in here leaves only the lambda, not the test slot, though the
            // failure is still recorded.
            QVERIFY(dialog);
            dialog->setDirectory(saved.path());
            // fileNameEdit is the object name inside Qt's own file dialog. A native system dialog
            // has no such child, so this works only while the app uses Qt's.
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))
                ->setText(QStringLiteral("card"));
            // Queued, so the dialog is accepted after this lambda has returned.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        });
        clickWidget(*root, "statsRecapSave");
        const QString card = saved.filePath(QStringLiteral("card.png"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(card), kScreenLimitMs);
        QImage image;
        // The file can exist before it is fully written, so loading is retried until it succeeds.
        QTRY_VERIFY(image.load(card));
        QCOMPARE(image.size(), QSize(1080, 1350));
        const QString recap = QDir(pictures_).filePath(QStringLiteral("64_recap.png"));
        // QFile::copy refuses to overwrite, so a picture left by an earlier run has to go first.
        // The result is ignored because there may be none.
        QFile::remove(recap);
        QVERIFY(QFile::copy(card, recap));
        QTRY_VERIFY(visibleNamed(*root, "snackBarText"));

        // The app clock is shared by the whole process; without this, later tests would stay in
        // December 2026.
        setAppClock(std::make_shared<SystemClock>());
        test::awaitTask(root->shutDown());
    }

    // The account's database refuses the work log's write, as a full disk would: stopping the
    // timer keeps it running and says so; once writes succeed again the stop logs the sitting.
    // In December the recap saved as "recap.2025" becomes "recap.2025.png", and the dialog asks
    // before replacing the file of that name: refused, the file stays; accepted, it is replaced.
    void aFailedTimerStopIsToldAndTheRecapAsksBeforeReplacingAFile()
    {
        Installation installation;
        auto root = installation.launch();
        signUp(*root, QStringLiteral("refused@example.org"));
        QTRY_VERIFY_WITH_TIMEOUT(root->accountWindow(), kScreenLimitMs);
        auto clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 12, 15), QTime(19, 0)));
        setAppClock(clock);
        AccountScope &scope = root->accountWindow()->scope();

        // A kit finished this year, which the recap shows, and one being worked on.
        Project lavender = Project::createEmptyProject(ProjectStatusTypes::completedKept);
        lavender.edit().projectName = QStringLiteral("Lavender Field");
        lavender.edit().dateStarted = QDateTime(QDate(2026, 10, 1), QTime(9, 0));
        lavender.edit().dateFinished = QDateTime(QDate(2026, 11, 30), QTime(20, 0));
        WorkLogRecord sitting;
        sitting.recordId = QStringLiteral("sitting");
        const QDateTime began(QDate(2026, 11, 2), QTime(19, 0));
        sitting.timeStarted = began;
        sitting.timeEnded = began.addSecs(5400);
        lavender.edit().workLogRecords = { sitting };
        QVERIFY(std::holds_alternative<Project>(
            test::awaitTask(scope.projects().insertProject(lavender))));
        Project ocean = Project::createEmptyProject(ProjectStatusTypes::started);
        ocean.edit().projectName = QStringLiteral("Ocean");
        const auto inserted = test::awaitTask(scope.projects().insertProject(ocean));
        QVERIFY(std::holds_alternative<Project>(inserted));
        const QString kitId = *std::get<Project>(inserted)->documentID;

        RunningTimerCubit &timer = runningTimerOf(scope);
        timer.startTimer(kitId);
        auto *card = root->window()->findChild<QWidget *>(QStringLiteral("desktopTimerCard"));
        QVERIFY(card);
        QTRY_VERIFY(card->isVisible());
        // These 30 minutes are the only time that passes in this test, so the message after the
        // successful stop must say 30m.
        clock->advanceMs(30 * 60'000);
        const std::shared_ptr<SyncDatabase> database
            = locator().get<SyncDatabaseService>().database();
        // The trigger aborts each UPDATE on the kits' table and leaves the stored row as it was;
        // inserts and reads still work. It is created only after the kit is stored and the timer
        // runs, so that the stop is what fails. It stays in the database until it is dropped.
        test::awaitTask(database->execute(
            QStringLiteral("CREATE TRIGGER walk_refuse_kit_updates BEFORE UPDATE ON "
                           "ps_data__projects BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
        clickNamed(*card, "timerCardStop");
        SnackBarHost *messages = SnackBarHost::of(card);
        QVERIFY(messages);
        QTRY_COMPARE_WITH_TIMEOUT(
            messages->currentText(), AppLocalizations::of().timerStopFailed(), kScreenLimitMs);
        // No polling is needed here: once the failure message is shown, the attempt is over and
        // the timer must still be running.
        QVERIFY(std::holds_alternative<RunningTimerRunning>(timer.state()));
        QVERIFY(card->isVisible());
        picture(*root, QStringLiteral("70_timer_stop_refused"));

        // With the trigger gone, the same button is pressed again. The clock has not moved, so the
        // second attempt logs the same 30 minutes.
        test::awaitTask(database->execute(QStringLiteral("DROP TRIGGER walk_refuse_kit_updates")));
        clickNamed(*card, "timerCardStop");
        QTRY_VERIFY(std::holds_alternative<RunningTimerIdle>(timer.state()));
        QTRY_COMPARE(messages->currentText(), QStringLiteral("Added 30m to Ocean"));
        // Exactly one sitting shows that the refused attempt left nothing behind and the second
        // was not logged twice.
        QTRY_COMPARE(scope.projects().projectByDocumentId(kitId).value()->workLogRecords.size(),
            qsizetype(1));

        // The statistics tab, with the recap of 2026.
        clickWidget(*root, "sidebarItem_stats");
        DesktopStatsPage *stats = nullptr;
        QTRY_VERIFY(
            (stats = qobject_cast<DesktopStatsPage *>(visibleNamed(*root, "desktopStatsPage"))));
        stats->cubit().refresh();
        // The null check comes first because the card may not exist yet while this polls.
        QTRY_VERIFY_WITH_TIMEOUT(
            stats->recapCard() && stats->recapCard()->isVisible(), kScreenLimitMs);
        QTemporaryDir saved;
        // In the typed name the part after the dot looks like a file suffix, a case the plain name
        // "card" in the test above does not cover.
        const QString target = saved.filePath(QStringLiteral("recap.2025.png"));
        {
            // The inner block closes the file, so its bytes are on disk before the dialog looks at
            // the folder.
            QFile older(target);
            QVERIFY(older.open(QIODevice::WriteOnly));
            older.write("an older picture");
        }
        // Gathers the text of each question, so its size also tells how often the dialog has
        // asked.
        QStringList questions;
        // Saves the recap as "recap.2025" and answers the question about replacing.
        const auto saveAnswering = [&](QMessageBox::StandardButton answer) {
            // The answer is captured by value because it is a parameter of the outer lambda; the
            // rest are locals of the slot, which outlive both timers.
            QTimer::singleShot(0, [&, answer] {
                auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                dialog->setDirectory(saved.path());
                dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))
                    ->setText(QStringLiteral("recap.2025"));
                // Queued before the accept below, because accepting opens the question box and
                // blocks until it is answered. This timer fires inside that box's event loop.
                QTimer::singleShot(0, [&, answer] {
                    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                    QVERIFY(box);
                    questions << box->text();
                    QVERIFY(box->grab().save(
                        QDir(pictures_).filePath(QStringLiteral("71_recap_replace_question.png"))));
                    box->button(answer)->click();
                });
                // Called directly this time, not queued, so it returns only after the question is
                // answered and the visibility check below sees the outcome. It goes by name
                // because QFileDialog declares accept as protected.
                QMetaObject::invokeMethod(dialog, "accept");
                // Refused, the dialog stays for another name; here it is cancelled.
                if (dialog->isVisible())
                    dialog->reject();
            });
            clickWidget(*root, "statsRecapSave");
        };

        saveAnswering(QMessageBox::No);
        // Read without polling, since saveAnswering returns only after the question and the dialog
        // are both closed.
        QCOMPARE(questions.size(), 1);
        QVERIFY2(questions.first().contains(QStringLiteral("recap.2025.png")),
            qPrintable(questions.first()));
        // One file in the folder means that nothing was saved under the bare name "recap.2025"
        // either.
        QCOMPARE(QDir(saved.path()).entryList(QDir::Files),
            QStringList { QStringLiteral("recap.2025.png") });
        {
            QFile kept(target);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), QByteArray("an older picture"));
        }

        saveAnswering(QMessageBox::Yes);
        QCOMPARE(questions.size(), 2);
        QImage image;
        // The old content is no picture, so loading fails until the new file is complete. Success
        // thus proves the replacement.
        QTRY_VERIFY_WITH_TIMEOUT(image.load(target), kScreenLimitMs);
        QCOMPARE(image.size(), QSize(1080, 1350));
        QCOMPARE(QDir(saved.path()).entryList(QDir::Files),
            QStringList { QStringLiteral("recap.2025.png") });
        QTRY_COMPARE(messages->currentText(), QStringLiteral("Image saved"));
        picture(*root, QStringLiteral("72_recap_replaced"));

        setAppClock(std::make_shared<SystemClock>());
        test::awaitTask(root->shutDown());
    }
};

MOSALO_TEST(WalkTimeTest)
#include "walk_time_test.moc"
