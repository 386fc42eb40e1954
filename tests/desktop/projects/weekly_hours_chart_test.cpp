// The seven-day chart as drawn: today's bar last and in the full accent, the other days
// fainter, and the bar tool tips.
#include "support/screen_fixture.h"
#include "support/test_registry.h"
#include "widgets/weekly_hours_chart.h"

#include <QImage>
#include <QLabel>
#include <QTest>

using namespace mosalo;
using namespace std::chrono_literals;

namespace {

// A fixed date instead of the clock keeps the weekday labels known: the last bar must read "Mon",
// and kToday.addDays(-1) is Sunday, 1 March.
const QDate kToday(2026, 3, 2); // a Monday

// Hours on today and on the day before it; nothing on the other days.
WeeklyChartData weekWith(std::chrono::milliseconds yesterday, std::chrono::milliseconds today)
{
    // An end is its start plus the given time, so 3h yesterday runs from 9:00 to 12:00 and 2h
    // today from 8:00 to 10:00, both inside one calendar day. A zero gives a session that ends
    // when it starts.
    const QList<WorkLogRecord> sessions {
        { QStringLiteral("a"),
            QDateTime(kToday.addDays(-1), QTime(9, 0)),
            QDateTime(kToday.addDays(-1), QTime(9, 0)).addMSecs(yesterday.count()),
            std::nullopt },
        { QStringLiteral("b"),
            QDateTime(kToday, QTime(8, 0)),
            QDateTime(kToday, QTime(8, 0)).addMSecs(today.count()),
            std::nullopt },
    };
    return weeklyChartData(sessions, kToday);
}

// The colour a little above the foot of day `index`'s bar.
QColor footOf(const WeeklyHoursChart &chart, const QImage &picture, int index)
{
    // Sampling near the foot gives the same answer for a tall and a short bar, as long as the bar
    // is more than four pixels high.
    const QRect bar = chart.barRect(index);
    return picture.pixelColor(bar.center().x(), bar.bottom() - 4);
}

} // namespace

class WeeklyHoursChartTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The tests never delete their charts: each is a child of the fixture's window and goes with
    // it.
    void cleanup() { screen_.reset(); }

    void todayIsTheLastBarInTheFullAccent_data()
    {
        QTest::addColumn<ThemeMode>("mode");
        QTest::addColumn<QColor>("accent");
        QTest::newRow("light") << ThemeMode::light << QColor(0xEC, 0x00, 0xBE);
        QTest::newRow("dark") << ThemeMode::dark << QColor(0xFF, 0x79, 0xC6);
    }

    void todayIsTheLastBarInTheFullAccent()
    {
        QFETCH(ThemeMode, mode);
        QFETCH(QColor, accent);
        test::ScreenOptions options;
        options.themeMode = mode;
        screen_ = std::make_unique<test::ScreenFixture>(options);
        auto *chart = new WeeklyHoursChart(weekWith(3h, 2h), screen_->window());
        chart->setGeometry(0, 0, 480, chart->sizeHint().height());
        chart->show();

        const QImage picture = chart->grab().toImage();
        QCOMPARE(footOf(*chart, picture, 6), accent);
        const QColor yesterday = footOf(*chart, picture, 5);
        QVERIFY2(yesterday != accent, qPrintable(yesterday.name()));
        // Both accents have more red than green (EC over 00, FF over 79), so one comparison serves
        // both themes.
        QVERIFY(yesterday.red() > yesterday.green()); // still the accent's hue, only fainter
        const QColor empty = footOf(*chart, picture, 4);
        QVERIFY2(qAbs(empty.red() - empty.green()) < 16, qPrintable(empty.name())); // grey
        QCOMPARE(chart->findChild<QLabel *>(QStringLiteral("weeklyChartTitle"))->text(),
            QStringLiteral("Last 7 Days"));
        QCOMPARE(chart->findChild<QLabel *>(QStringLiteral("weeklyChartTotal"))->text(),
            QStringLiteral("5 Hours"));
        QCOMPARE(chart->data().days.last().label, QStringLiteral("Mon"));
    }

    void barsOfANewWeekSettleAtTheirHours()
    {
        screen_ = std::make_unique<test::ScreenFixture>();
        auto *chart = new WeeklyHoursChart(WeeklyChartData::empty(kToday), screen_->window());
        chart->setGeometry(0, 0, 480, chart->sizeHint().height());
        chart->show();
        // Checked before the data arrives, so that the wait below cannot succeed on a bar that had
        // the accent from the start.
        QVERIFY(footOf(*chart, chart->grab().toImage(), 6) != QColor(0xEC, 0x00, 0xBE));

        chart->setData(weekWith(0h, 1h));
        // The total is compared at once, while the bar's colour is polled below: the label must be
        // right when setData() returns, the bar may take longer.
        QCOMPARE(chart->findChild<QLabel *>(QStringLiteral("weeklyChartTotal"))->text(),
            QStringLiteral("1 Hour"));
        // The whole expression is evaluated again on every poll, so each try grabs a new picture.
        QTRY_COMPARE(footOf(*chart, chart->grab().toImage(), 6), QColor(0xEC, 0x00, 0xBE));
    }

    void toolTipSaysTheDaysHours_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("tip");
        QTest::newRow("nothing") << qint64(0) << "0";
        // Seconds are dropped, not rounded: 40 seconds would otherwise round up to a minute. The
        // last row is 90 minutes, split into 1 hour and 30.
        QTest::newRow("40 seconds") << qint64(40'000) << "0";
        QTest::newRow("a minute") << qint64(60'000) << "1 Minute";
        QTest::newRow("an hour and a half") << qint64(5'400'000) << "1 Hour 30 Minutes";
    }

    void toolTipSaysTheDaysHours()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, tip);
        QCOMPARE(WeeklyHoursChart::toolTipOf(
                     DailyHoursData { std::chrono::milliseconds(ms), QStringLiteral("Mon"), true }),
            tip);
    }

private:
    // Built inside the tests that draw, because the theme is handed over at construction; the tool
    // tip test leaves it null.
    std::unique_ptr<test::ScreenFixture> screen_;
};

MOSALO_TEST(WeeklyHoursChartTest)

#include "weekly_hours_chart_test.moc"
