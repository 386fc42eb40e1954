/*
 * Checks how release feeds are read and how an update is picked from them, using documents and
 * item lists built in memory. readAppcast turns the bytes of a feed into items or throws
 * AppcastError, compareVersions orders version texts, and bestUpdate picks one item for a platform
 * and a running version. The table-driven tests take their rows from the slot of the same name
 * ending in _data, which Qt Test calls first, and then run once per row.
 */
#include "platform/updater/appcast.h"
#include "support/log_capture.h"
#include "support/test_registry.h"

#include <QTest>

using namespace mosalo;
using test::LogCapture;

namespace {

// Relative archive addresses are resolved against this one, so its folders matter:
// "../archives/x.zip" becomes /desktop/archives/x.zip, and "a.zip" becomes /desktop/linux/a.zip.
const QUrl kFeedUrl(QStringLiteral("https://updates.example.com/desktop/linux/appcast.xml"));

// Wraps items in a complete RSS document. The prefix changes just the namespace declaration, so
// items passed in must use the same prefix on their own attributes and elements.
QByteArray feed(const QByteArray &items, const QByteArray &prefix = "sparkle")
{
    return "<?xml version='1.0' encoding='utf-8'?>\n<rss version='2.0' xmlns:" + prefix
        + "='http://www.andymatuschak.org/xml-namespaces/sparkle'>\n<channel><title>Mosalo</title>"
        + items + "</channel></rss>";
}

// An item for the bestUpdate tests, which vary the version and the platform. The version text also
// goes into the archive address, so items of different versions differ in several fields.
AppcastItem item(const QString &version, const QString &os = QStringLiteral("linux"))
{
    return AppcastItem {
        .version = version,
        .displayVersion = version,
        .archiveUrl = QUrl(QStringLiteral("https://updates.example.com/") + version + ".zip"),
        .length = 10,
        .edSignature = {},
        .os = os,
    };
}

} // namespace

class AppcastTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives two versions and the exact result of comparing a with b: 1 when a is newer,
    // -1 when it is older, 0 when they rank the same.
    void comparesVersions_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected");
        QTest::newRow("equal") << "1.0"
                               << "1.0" << 0;
        // Missing trailing parts count as zero.
        QTest::newRow("padded") << "1.0"
                                << "1.0.0" << 0;
        QTest::newRow("padded one number") << "1"
                                           << "1.0.0" << 0;
        QTest::newRow("patch") << "1.0.1"
                               << "1.0" << 1;
        QTest::newRow("numbers not text") << "10"
                                          << "2" << 1;
        QTest::newRow("minor numbers") << "1.10"
                                       << "1.9" << 1;
        // A letter directly after a number marks a pre-release, which ranks below the same version
        // without it.
        QTest::newRow("release after beta") << "1.0"
                                            << "1.0b1" << 1;
        // The extra zero part must not lift the beta above the release: 1.0 counts as 1.0.0, and
        // 1.0.0b1 comes before that.
        QTest::newRow("release after padded beta") << "1.0"
                                                   << "1.0.0b1" << 1;
        QTest::newRow("betas") << "1.0b2"
                               << "1.0b1" << 1;
        QTest::newRow("alphas") << "1.0a1"
                                << "1.0a2" << -1;
        // The letter decides before the number behind it, so b1 beats a9.
        QTest::newRow("beta after alpha") << "1.0b1"
                                          << "1.0a9" << 1;
        // Text from a dash onwards does not count, unlike a letter suffix: 1.2-beta ranks the same
        // as 1.2, while 1.0b1 ranks below 1.0.
        QTest::newRow("dash suffix") << "1.2-beta"
                                     << "1.2" << 0;
        QTest::newRow("dash suffix ignored") << "2.0-rc9"
                                             << "2.0-rc1" << 0;
        QTest::newRow("leading dash kept") << "-1"
                                           << "1" << -1;
        QTest::newRow("number over text") << "1.0.1"
                                          << "1.0.a" << 1;
        // After the shared "1." the left side has the number 01 and the right side another dot;
        // the number wins.
        QTest::newRow("number over separator") << "1.01"
                                               << "1..1" << 1;
        QTest::newRow("separators alike") << "a_1"
                                          << "a.1" << 0;
        QTest::newRow("leading zeros") << "1.01"
                                       << "1.1" << 0;
        // These numbers do not fit a 64-bit integer, so converting them would lose the difference
        // in the last digit.
        QTest::newRow("long numbers") << "1.99999999999999999999999"
                                      << "1.99999999999999999999998" << 1;
        // The left number has one digit more and is therefore larger, although its first digit is
        // 1 and the other's is 9. Comparing the digits as text would turn the result round.
        QTest::newRow("longer number") << "1.100000000000000000000"
                                       << "1.99999999999999999999" << 1;
        QTest::newRow("empty") << ""
                               << "" << 0;
        QTest::newRow("anything after nothing") << "1"
                                                << "" << 1;
        QTest::newRow("text") << "abc"
                              << "abd" << -1;
    }

    // Every row is checked in both directions, so a comparison that favours its first or second
    // argument fails even where the forward result is right.
    void comparesVersions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        QCOMPARE(compareVersions(a, b), expected);
        QCOMPARE(compareVersions(b, a), -expected);
    }

    // One document of eight items, of which three are kept and five are left out, shows that a bad
    // item does not spoil the rest of the feed.
    void readsReleases()
    {
        // Has to exist before the feed is read, as the warnings are counted at the end.
        LogCapture log;
        // The first item shows that a version on the enclosure wins over the element, that a space
        // in an address is encoded and that the signature is trimmed. The second takes its version
        // from an element with line breaks around it and has a negative length; the third has a
        // length that is no number.
        const QByteArray document = feed(
            "<item><title>Newest</title><sparkle:version>ignored for the "
            "attribute</sparkle:version>\n"
            "  <enclosure url='https://cdn.example.com/mosalo 2.1.zip' length='12345' "
            "type='application/zip'\n"
            "    sparkle:version='2.1' sparkle:shortVersionString='Spring 2.1'\n"
            "    sparkle:edSignature=' c2ln ' sparkle:os='linux'/></item>\n"
            "<item><sparkle:version>\n"
            "    2.0 "
            "</sparkle:version><sparkle:shortVersionString>Two</sparkle:shortVersionString>\n"
            "  <enclosure url='../archives/mosalo-2.0.zip' length='-5'/></item>\n"
            "<item><enclosure url='https://cdn.example.com/x.zip' length='lots' "
            "sparkle:version='1.9'\n"
            "    sparkle:os='windows'/></item>\n"
            "<item><enclosure url='https://cdn.example.com/no-version.zip' length='1'/></item>\n"
            "<item><enclosure url='ftp://cdn.example.com/old.zip' sparkle:version='1.8'/></item>\n"
            "<item><enclosure url='file:///etc/passwd' sparkle:version='1.7'/></item>\n"
            "<item><link>https://example.com/news</link><sparkle:version>1.6</sparkle:version></"
            "item>\n"
            "<item><enclosure url='https://cdn.example.com/other-namespace.zip'\n"
            "    xmlns:other='http://example.com/not-the-release-namespace' "
            "other:version='1.5'/></item>\n");
        const std::vector<AppcastItem> items = readAppcast(document, kFeedUrl);
        // Items keep the order of the document. Lengths of -5 and "lots" both become 0, a missing
        // platform becomes macos, and a missing display version falls back to the version itself.
        const std::vector<AppcastItem> expected {
            AppcastItem {
                .version = QStringLiteral("2.1"),
                .displayVersion = QStringLiteral("Spring 2.1"),
                .archiveUrl = QUrl(QStringLiteral("https://cdn.example.com/mosalo%202.1.zip")),
                .length = 12345,
                .edSignature = QStringLiteral("c2ln"),
                .os = QStringLiteral("linux"),
            },
            AppcastItem {
                .version = QStringLiteral("2.0"),
                .displayVersion = QStringLiteral("Two"),
                .archiveUrl = QUrl(
                    QStringLiteral("https://updates.example.com/desktop/archives/mosalo-2.0.zip")),
                .length = 0,
                .edSignature = {},
                .os = QStringLiteral("macos"),
            },
            AppcastItem {
                .version = QStringLiteral("1.9"),
                .displayVersion = QStringLiteral("1.9"),
                .archiveUrl = QUrl(QStringLiteral("https://cdn.example.com/x.zip")),
                .length = 0,
                .edSignature = {},
                .os = QStringLiteral("windows"),
            },
        };
        QCOMPARE(items, expected);
        // Each item left out says why.
        QCOMPARE(log.count(LogCapture::Level::warning, QStringLiteral("has no version")), 2);
        // These are the ftp and the file address. The two without a version are no-version.zip and
        // other-namespace.zip, whose version attribute belongs to a foreign namespace.
        QCOMPARE(log.count(LogCapture::Level::warning, QStringLiteral("not http or https")), 2);
        QCOMPARE(log.count(LogCapture::Level::warning, QStringLiteral("has no archive")), 1);
    }

    // The prefix is free to choose in XML. Here "up" is bound to the release namespace, so
    // up:version must be read just as sparkle:version is.
    void matchesTheNamespaceByAddress()
    {
        const QByteArray items = "<item><enclosure url='a.zip' up:version='3'/></item>";
        const std::vector<AppcastItem> read = readAppcast(feed(items, "up"), kFeedUrl);
        QCOMPARE(read.size(), 1u);
        QCOMPARE(read.front().version, QStringLiteral("3"));
        QCOMPARE(read.front().archiveUrl,
            QUrl(QStringLiteral("https://updates.example.com/desktop/linux/a.zip")));
    }

    // Each row pairs a document with a piece of the error message, so a document refused for the
    // wrong reason fails too.
    void refusesDocumentsThatAreNoFeed_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty") << QByteArray() << "empty";
        QTest::newRow("not XML") << QByteArray("{\"version\": \"2.0\"}") << "not well-formed";
        QTest::newRow("HTML error page")
            << QByteArray("<html><body><h1>Bad gateway</h1></body></html>") << "not an RSS feed";
        // Dropping the last 10 characters leaves the text ending in "</chan", with the item still
        // open.
        QTest::newRow("cut off") << feed("<item>").chopped(10) << "not well-formed";
        QTest::newRow("no channel")
            << QByteArray("<rss version=\"2.0\"><item/></rss>") << "without a channel";
        QTest::newRow("text after the feed") << feed({}) + "<rss/>"
                                             << "not well-formed";
        // The declaration itself is the reason for the refusal, before the size of the expanded
        // text could matter.
        QTest::newRow("entity declared") << QByteArray(
            "<?xml version='1.0'?>\n"
            "<!DOCTYPE rss [<!ENTITY big 'aaaaaaaaaa'>]>\n"
            "<rss><channel><item><title>&big;</title>"
            "</item></channel></rss>") << "declares entities";
        QTest::newRow("external entity") << QByteArray("<?xml version='1.0'?>\n"
                                                       "<!DOCTYPE rss [<!ENTITY secret SYSTEM "
                                                       "'file:///etc/passwd'>]>\n"
                                                       "<rss><channel><title>&secret;</title>"
                                                       "</channel></rss>")
                                         << "declares entities";
        // Without a declaration the reference is an ordinary XML error, hence the different
        // reason.
        QTest::newRow("undeclared entity")
            << QByteArray("<rss><channel><title>&secret;</title></channel></rss>")
            << "not well-formed";
        // The spaces alone fill 4 MiB, and the RSS text around them takes the document past that.
        QTest::newRow("too large") << feed(QByteArray(4 * 1024 * 1024, ' ')) << "larger than";
        QByteArray many;
        // Counting from 0 up to and including 1000 gives 1001 items, one above the limit.
        for (int at = 0; at <= 1000; ++at)
            many += "<item><enclosure url='a.zip' sparkle:version='1'/></item>";
        QTest::newRow("too many items") << feed(many) << "more than 1000 items";
    }

    void refusesDocumentsThatAreNoFeed()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, reason);
        // A document that is accepted reaches QFAIL and fails the row. The message is checked in
        // the handler and printed in full if the expected reason is not in it.
        try {
            (void)readAppcast(document, kFeedUrl);
            QFAIL("the document was read");
        } catch (const AppcastError &error) {
            const QString message = QString::fromStdString(error.what());
            QVERIFY2(message.contains(reason), qPrintable(message));
        }
    }

    void choosesTheNewestNewerRelease_data()
    {
        QTest::addColumn<QStringList>("versions");
        QTest::addColumn<QString>("running");
        QTest::addColumn<int>("chosen"); // index into versions, -1 for none
        QTest::newRow("newest of several") << QStringList { "1.1", "1.3", "1.2" } << "1.0" << 1;
        // 1.2 and 1.2.0 rank the same, so the earlier one in the feed must stay the choice.
        QTest::newRow("first of equal") << QStringList { "1.2", "1.2.0", "1.1" } << "1.0" << 0;
        QTest::newRow("nothing newer") << QStringList { "1.0", "0.9" } << "1.0.0" << -1;
        QTest::newRow("older than running") << QStringList { "1.0b1" } << "1.0" << -1;
        QTest::newRow("release after its beta") << QStringList { "1.0" } << "1.0b3" << 0;
        // "latest" holds no number and cannot be ranked against 1.0, so it is passed over and 1.1
        // at index 1 is chosen.
        QTest::newRow("versions without numbers left out")
            << QStringList { "latest", "1.1" } << "1.0" << 1;
        QTest::newRow("only without numbers") << QStringList { "latest" } << "1.0" << -1;
        // Nothing can be called newer than a running version without a number, so no update is
        // offered.
        QTest::newRow("running version without a number") << QStringList { "1.1" } << "dev" << -1;
        QTest::newRow("empty feed") << QStringList {} << "1.0" << -1;
    }

    void choosesTheNewestNewerRelease()
    {
        QFETCH(QStringList, versions);
        QFETCH(QString, running);
        QFETCH(int, chosen);
        std::vector<AppcastItem> items;
        for (const QString &version : versions)
            items.push_back(item(version));
        const std::optional<AppcastItem> best = bestUpdate(items, QStringLiteral("linux"), running);
        if (chosen < 0) {
            QVERIFY(!best);
        } else {
            QVERIFY(best);
            // The whole item is compared, which tells equal-ranking versions apart: 1.2 and 1.2.0
            // differ in their text and archive address.
            QCOMPARE(*best, items[chosen]);
        }
    }

    // Both foreign items are newer than the linux one, so a choice made by version alone would
    // return 4.0.
    void ignoresOtherPlatforms()
    {
        const std::vector<AppcastItem> items {
            item(QStringLiteral("3.0"), QStringLiteral("macos")),
            item(QStringLiteral("2.0"), QStringLiteral("linux")),
            item(QStringLiteral("4.0"), QStringLiteral("windows")),
        };
        const std::optional<AppcastItem> best
            = bestUpdate(items, QStringLiteral("linux"), QStringLiteral("1.0"));
        QVERIFY(best);
        QCOMPARE(best->version, QStringLiteral("2.0"));
        // With 2.0 already running, the newer releases of other platforms must not fill the gap.
        QVERIFY(!bestUpdate(items, QStringLiteral("linux"), QStringLiteral("2.0")));
    }
};

// The moc output has to be included below because the Q_OBJECT class is defined in this source
// file and not in a header.
MOSALO_TEST(AppcastTest)
#include "appcast_test.moc"
