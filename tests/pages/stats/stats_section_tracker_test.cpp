/*
 * Places two section trackers far apart in a scroll area and checks, through the analytics events
 * of a real cubit, that a section is reported when it comes into view and not again afterwards.
 */
#include "pages/stats/stats_section_tracker.h"

#include "../tags/tags_test_account.h"
#include "pages/stats/stats_cubit.h"
#include "repos/power_sync_projects_repository.h"
#include "support/screen_fixture.h"
#include "support/temp_preferences.h"
#include "support/test_registry.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace mosalo;
using namespace mosalo::test;

class StatsSectionTrackerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reportsOnceWhenScrolledIntoView()
    {
        ScreenFixture screen;
        // Preferences and account are declared before the cubit that was given them, so they are
        // destroyed after it.
        TempPreferences preferences;
        TagsTestAccount account;
        QVERIFY(account.open());
        StatsCubit cubit(account.projects(), preferences.preferences(), account.analytics());

        auto *area = new QScrollArea(screen.window());
        area->setWidgetResizable(true);
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        // Builds a tracker around content of fixed height and adds it to the column, whose page
        // widget becomes its parent.
        const auto section = [&](const QString &name) {
            auto *content = new QWidget;
            content->setFixedHeight(120);
            auto *tracker = new StatsSectionTracker(cubit, name, content);
            column->addWidget(tracker);
            return tracker;
        };
        StatsSectionTracker *top = section(QStringLiteral("overview"));
        // The gap pushes the second section to about 1620 pixels down, far below a viewport 300
        // high, so it cannot be in view at the start.
        auto *gap = new QWidget;
        gap->setFixedHeight(1500);
        column->addWidget(gap);
        StatsSectionTracker *bottom = section(QStringLiteral("money"));
        area->setWidget(page);
        area->resize(400, 300);
        area->show();

        // The report may need the event loop to run, hence the retrying check. The other section
        // is checked after it, when a report has demonstrably had time to arrive.
        QTRY_VERIFY(top->hasReported());
        QVERIFY(!bottom->hasReported());
        const QString overview = QStringLiteral("stats_section_viewed(section=overview)");
        const QString money = QStringLiteral("stats_section_viewed(section=money)");
        QCOMPARE(account.events(QStringLiteral("stats_section_viewed")), QStringList { overview });

        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        QTRY_VERIFY(bottom->hasReported());
        // Leaves the section and comes back. hasReported() would stay true either way, so the list
        // of events is what shows that no second one was sent.
        area->verticalScrollBar()->setValue(0);
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        QCOMPARE(account.events(QStringLiteral("stats_section_viewed")),
            QStringList({ overview, money }));
        // Deleted by hand so that the trackers go while their cubit still exists. The window is
        // declared first and would otherwise take them down after the cubit.
        delete area;
    }
};

MOSALO_TEST(StatsSectionTrackerTest)
#include "stats_section_tracker_test.moc"
