/*
 * Checks the two functions behind the yearly recap: recapYearAt, which picks the year under review
 * for a moment, and recapFor, which draws that year's figures from a list of kits. Both get their
 * input as arguments, so the tests need no account, clock or cubit and keep nothing between them.
 * The kits are built by two helpers, one for finished kits and one for waiting ones, and a test
 * then bends single fields to reach an edge.
 */
#include "services/stats/stats_recap.h"

#include "services/stats/stats_kits.h"
#include "support/metatypes.h"
#include "support/test_registry.h"

#include <QTest>

using namespace mosalo;
using namespace mosalo::test;
using namespace std::chrono_literals;

namespace {

// An empty argument leaves its field unset, which differs from setting it to an empty string; a
// test that wants the latter has to write the field itself. Each kit brings 1000 drills and one
// session of two hours on the day before its finish.
Project finishedIn(const QDateTime &finished,
    const QString &shop,
    const QString &artist = {},
    const QString &imageUrl = {})
{
    Project kit = finishedKit(finished, 1000, 2h);
    if (!shop.isEmpty())
        kit.edit().obtainedFrom = shop;
    if (!artist.isEmpty())
        kit.edit().artistName = artist;
    if (!imageUrl.isEmpty())
        kit.edit().imageUrl = imageUrl;
    return kit;
}

// An unfinished kit with a shop: it adds to the shop's overall count but not to the kits finished
// in the year.
Project waitingFrom(const QString &shop)
{
    Project kit = kitWith(ProjectStatusTypes::receivedNotStarted);
    kit.edit().obtainedFrom = shop;
    return kit;
}

} // namespace

class StatsRecapTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The window runs from the first minute of December to the last of January, and both months
    // point to the same year: December to its own, January to the one before. Outside it there is
    // no year.
    void yearInReview_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<std::optional<int>>("year");
        QTest::newRow("1 December") << localAt(2025, 12, 1, 0, 0) << std::optional(2025);
        QTest::newRow("31 December, late") << localAt(2025, 12, 31, 23, 59) << std::optional(2025);
        QTest::newRow("1 January, early") << localAt(2026, 1, 1, 0, 1) << std::optional(2025);
        QTest::newRow("31 January") << localAt(2026, 1, 31, 23, 59) << std::optional(2025);
        QTest::newRow("1 February") << localAt(2026, 2, 1, 0, 0) << std::optional<int>();
        QTest::newRow("30 November") << localAt(2025, 11, 30, 23, 59) << std::optional<int>();
    }
    void yearInReview()
    {
        QFETCH(QDateTime, now);
        QFETCH(std::optional<int>, year);
        // The edges are where the zone matters. 30 November 23:59 in New York is 1 December 04:59
        // in UTC, and reading it in UTC would open the window too early; 31 January 23:59 would
        // likewise fall into February.
        QCOMPARE(recapYearAt(now), year);
        // The same moment given in UTC reads in local time (the zone is New York).
        QCOMPARE(recapYearAt(now.toUTC()), year);
    }

    void figuresOfTheYearOnly()
    {
        Project kept = finishedIn(localAt(2025, 3, 1), QStringLiteral("Shop"));
        // 22:00 on 31 December in New York is already 1 January in UTC, so this kit stays in 2025
        // only if the year is taken from local time. The kit of 31 December 2024 tests the same
        // edge from the other side.
        Project sold = finishedIn(localAt(2025, 12, 31, 22), QStringLiteral("Shop"));
        sold.edit().status = ProjectStatusTypes::completedSold;
        const Project lastYear = finishedIn(localAt(2024, 12, 31, 22), QStringLiteral("Other"));
        // Finished within the year but on the wish list, so its drills, hours and shop all have to
        // stay out.
        Project wish = finishedIn(localAt(2025, 5, 1), QStringLiteral("Other"));
        wish.edit().isWishList = true;
        // Work on a waiting kit counts for the hours, not for the kits.
        Project started = kitWith(ProjectStatusTypes::started);
        started.edit().workLogRecords = { sessionAt(localAt(2025, 7, 1), 90min) };

        const StatsRecap recap = recapFor({ kept, sold, lastYear, wish, started }, 2025);
        QCOMPARE(recap.year, 2025);
        QCOMPARE(recap.finished, 2);
        // The two counted kits bring 1000 drills each; the wish-list kit would make it 3000.
        QCOMPARE(recap.drills, 2000.0);
        // Two sessions of two hours the day before each finish, and the 90 minutes.
        QCOMPARE(recap.hours, std::chrono::milliseconds(2h + 2h + 90min));
        QCOMPARE(recap.favouriteShop, std::optional(QStringLiteral("Shop")));
        QCOMPARE(recap.favouriteArtist, std::nullopt);
        // No kit here has an image, and finished kits without one give no cover.
        QVERIFY(recap.covers.isEmpty());
    }

    // All three shops tie at one kit finished in the year, so the count over all kits decides. In
    // the first row Zen Kits has 1 + 2 = 3, as case and outer spaces are ignored. In the second,
    // Zen Kits and Heart Art have two each, and the alphabet decides. In the third, both short
    // spellings go to Diamond Art Club, which reaches 3.
    void favouriteTies_data()
    {
        QTest::addColumn<QStringList>("waitingShops");
        QTest::addColumn<QString>("favourite");
        // Heart Art and Zen Kits finish one kit each in 2025.
        QTest::newRow("more kits overall wins")
            << QStringList { "Zen Kits", "zen kits " } << QStringLiteral("Zen Kits");
        QTest::newRow("equal overall: the name sorting first")
            << QStringList { "Zen Kits", "Heart Art" } << QStringLiteral("Heart Art");
        QTest::newRow("short form counted with its shop")
            << QStringList { "DAC", "diamondartclub" } << QStringLiteral("Diamond Art Club");
    }
    void favouriteTies()
    {
        QFETCH(QStringList, waitingShops);
        QFETCH(QString, favourite);
        QList<Project> kits {
            finishedIn(localAt(2025, 2, 1), QStringLiteral("Zen Kits")),
            finishedIn(localAt(2025, 4, 1), QStringLiteral("Heart Art")),
            finishedIn(localAt(2025, 6, 1), QStringLiteral("Diamond Art Club")),
        };
        // The extra kits are unfinished, so they break the tie without changing the year's own
        // counts.
        for (const QString &shop : waitingShops)
            kits.append(waitingFrom(shop));
        QCOMPARE(recapFor(kits, 2025).favouriteShop, std::optional(favourite));
    }

    // Case and outer spaces are ignored for artists as for shops, but short forms are not
    // resolved. With the shops' alias all three kits would form one group, and the test could not
    // tell DAC from Diamond Art Club.
    void artistsAreNeverAliased()
    {
        const QList<Project> kits {
            finishedIn(localAt(2025, 2, 1), {}, QStringLiteral("dac")),
            finishedIn(localAt(2025, 3, 1), {}, QStringLiteral("DAC ")),
            finishedIn(localAt(2025, 4, 1), {}, QStringLiteral("Diamond Art Club")),
        };
        // The newest finished kit's spelling is met first: DAC (March) and dac (February) form
        // one group of two, ahead of Diamond Art Club.
        const StatsRecap recap = recapFor(kits, 2025);
        QCOMPARE(recap.favouriteArtist, std::optional(QStringLiteral("DAC")));
        QCOMPARE(recap.favouriteShop, std::nullopt);
    }

    void nineNewestCovers()
    {
        QList<Project> kits;
        // One kit with a photo for each month from January to October makes ten candidates, one
        // more than the recap takes.
        for (int month = 1; month <= 10; ++month) {
            kits.append(finishedIn(localAt(2025, month, 10),
                {},
                {},
                QStringLiteral("https://photos.example/%1.jpg").arg(month)));
        }
        // Finished last but without a photo: never a cover.
        kits.append(finishedIn(localAt(2025, 12, 1), {}));
        // finishedIn skips an empty address, so it is set here by hand: a field that is set but
        // empty must be treated like a missing one.
        Project blank = finishedIn(localAt(2025, 11, 20), {});
        blank.edit().imageUrl = QString();
        kits.append(blank);

        const StatsRecap recap = recapFor(kits, 2025);
        // The two kits without a photo still count as finished: 10 + 2 = 12.
        QCOMPARE(recap.finished, 12);
        QCOMPARE(recap.covers.size(), kRecapMaxCovers);
        // Covers run from newest to oldest. October comes first and February last, so January is
        // the one dropped.
        QCOMPARE(*recap.covers.first()->imageUrl, QStringLiteral("https://photos.example/10.jpg"));
        QCOMPARE(*recap.covers.last()->imageUrl, QStringLiteral("https://photos.example/2.jpg"));
    }

    void oddRecordsGiveSaneFigures()
    {
        // A session ending before it starts, an absurd drill count, a finish in the future
        // year, a finished kit without a date, and nothing else.
        Project backwards = finishedIn(localAt(2025, 5, 1), {});
        WorkLogRecord session = sessionAt(localAt(2025, 5, 1, 10), 1h);
        // Ends an hour before it starts, which would otherwise count as -1 hour.
        session.timeEnded = session.timeStarted.toDateTime().addSecs(-3600);
        backwards.edit().workLogRecords = { session };
        backwards.edit().numberOfDrills = -500;
        const Project future = finishedIn(localAt(2031, 5, 1), {});
        Project undated = finishedIn(localAt(2025, 5, 1), {});
        // The status still says finished, but without a date the kit belongs to no year and is not
        // counted. Its session has a date of its own and still counts.
        undated.edit().dateFinished.reset();

        const StatsRecap recap = recapFor({ backwards, future, undated }, 2025);
        // The kit with the backwards session is the one counted: bad hours and drills do not cost
        // it its place among the finished.
        QCOMPARE(recap.finished, 1);
        QVERIFY(recap.drills >= 0);
        // Only the undated kit's two hours of April count; the backwards session does not.
        QCOMPARE(recap.hours, std::chrono::milliseconds(2h));
        // An empty list gives a recap with zeros, not a failure.
        QCOMPARE(recapFor({}, 2025).finished, 0);
    }
};

MOSALO_TEST(StatsRecapTest)
#include "stats_recap_test.moc"
