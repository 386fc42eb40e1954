#pragma once

#include "blocs/running_timer/running_timer_cubit.h"
#include "pages/shell/shell_test_support.h"
#include "repos/power_sync_projects_repository.h"
#include "support/account_database_fixture.h"
#include "support/await_task.h"
#include "support/temp_preferences.h"
#include "sync/sync_schema.h"
#include "utils/clock.h"
#include "utils/locator.h"

#include <QDate>
#include <QDateTime>
#include <QTest>
#include <QTime>

#include <memory>

namespace mosalo::test {

// The records one per line, for comparisons that show every difference.
inline QString textsOf(const QList<WorkLogRecord> &records)
{
    QStringList texts;
    for (const WorkLogRecord &record : records)
        texts << record.toString();
    return texts.join(QLatin1Char('\n'));
}

// A local time on the day the timer tests play on.
inline QDateTime timerDay(int hour, int minute, int second = 0, int ms = 0)
{
    return QDateTime(QDate(2026, 3, 2), QTime(hour, minute, second, ms));
}

// What the running timer of account "u1" stands on: a manual clock in the locator (at 10:00),
// fresh preferences, the kits repository over a temporary synchronised database holding the
// kits "kit" (Ocean) and "other" (Forest), and recorded analytics.
class TimerTestAccount final {
public:
    TimerTestAccount()
        : clock(std::make_shared<ManualClock>(timerDay(10, 0)))
    {
        setAppClock(clock);
        storeKit(QStringLiteral("kit"), QStringLiteral("Ocean"));
        storeKit(QStringLiteral("other"), QStringLiteral("Forest"));
        repository = openRepository();
    }
    ~TimerTestAccount()
    {
        timer.reset();
        repository->close();
        repository.reset();
        if (&appClock() == clock.get())
            setAppClock(nullptr);
    }
    TimerTestAccount(const TimerTestAccount &) = delete;
    TimerTestAccount &operator=(const TimerTestAccount &) = delete;

    void storeKit(const QString &id, const QString &name)
    {
        Project kit = Project::createEmptyProject(ProjectStatusTypes::started);
        kit.edit().documentID = id;
        kit.edit().projectName = name;
        const SqlStatement insert = insertProjectStatement(id, kit);
        awaitTask(database.database()->execute(insert.sql, insert.params));
    }

    // A repository over the database that has published both lists.
    std::unique_ptr<PowerSyncProjectsRepository> openRepository()
    {
        auto opened = std::make_unique<PowerSyncProjectsRepository>(database.database());
        if (!QTest::qWaitFor([&opened] { return opened->hasPublishedBothLists(); }))
            qFatal("The kits repository did not publish its lists");
        return opened;
    }

    RunningTimerCubit &makeTimer(const QString &uid = QStringLiteral("u1"))
    {
        timer.reset();
        timer = std::make_unique<RunningTimerCubit>(
            preferences.preferences(), *repository, *analytics.manager, uid);
        return *timer;
    }

    // The kit's work log in memory.
    [[nodiscard]] QList<WorkLogRecord> logOf(const QString &kitId) const
    {
        const auto kit = repository->projectByDocumentId(kitId);
        return kit ? (*kit)->workLogRecords : QList<WorkLogRecord> {};
    }

    // The kit's work log as the database holds it, read by a repository of its own.
    [[nodiscard]] QList<WorkLogRecord> storedLogOf(const QString &kitId)
    {
        auto reader = openRepository();
        const auto kit = reader->projectByDocumentId(kitId);
        reader->close();
        return kit ? (*kit)->workLogRecords : QList<WorkLogRecord> {};
    }

    // The stored keys of the account's timer that are present.
    [[nodiscard]] QStringList keysOf(const QString &uid = QStringLiteral("u1"))
    {
        QStringList present;
        for (const QString &key : runningTimerKeys(uid))
            if (preferences.preferences().contains(key))
                present << key;
        return present;
    }

    std::shared_ptr<ManualClock> clock;
    TempPreferences preferences;
    AccountDatabaseFixture database { QStringLiteral("u1") };
    RecordedAnalytics analytics;
    std::unique_ptr<PowerSyncProjectsRepository> repository;
    std::unique_ptr<RunningTimerCubit> timer;
};

} // namespace mosalo::test
