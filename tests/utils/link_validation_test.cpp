/*
 * Checks validateUrl against a table of texts, each with the answer expected. The rows show the
 * rules at work: a web scheme may be missing, the host needs at least two non-empty labels, and
 * spaces are refused wherever they stand.
 */
#include "support/test_registry.h"
#include "utils/link_validation.h"

#include <QTest>

using namespace mosalo;

class LinkValidationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tellsWebLinks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("two labels with path and query, no scheme")
            << QStringLiteral("shop.example/kits/42?ref=a") << true;
        QTest::newRow("https") << QStringLiteral("https://www.example.com") << true;
        // The scheme is compared without regard to case.
        QTest::newRow("scheme in capitals") << QStringLiteral("HTTPS://Example.com/x") << true;
        QTest::newRow("fragment") << QStringLiteral("example.com#top") << true;
        // User info counts as part of a link only behind a scheme; the same text without one is
        // taken for an e-mail address further down.
        QTest::newRow("user info after a scheme")
            << QStringLiteral("http://me@example.com") << true;
        QTest::newRow("single label with port") << QStringLiteral("localhost:8080") << false;
        QTest::newRow("e-mail without scheme") << QStringLiteral("me@example.com") << false;
        QTest::newRow("two dots in a row") << QStringLiteral("example..com") << false;
        QTest::newRow("space") << QStringLiteral("example.com/a b") << false;
        // The text is judged untrimmed, so a caller that accepts padded input has to trim it
        // first.
        QTest::newRow("leading space") << QStringLiteral(" example.com") << false;
        QTest::newRow("other scheme") << QStringLiteral("ftp://example.com") << false;
        // The label after the dot is empty, so this doesn't count as two labels.
        QTest::newRow("host ends in a dot") << QStringLiteral("example.") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("blank") << QStringLiteral("   ") << false;
        QTest::newRow("scheme only") << QStringLiteral("https://") << false;
        // A path of 100,000 characters must still be accepted, which a matcher that gives up on
        // long input would fail.
        QTest::newRow("long path") << QStringLiteral("example.com/") + QString(100000, 'b') << true;
    }
    void tellsWebLinks()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(validateUrl(text), valid);
    }
};

MOSALO_TEST(LinkValidationTest)
#include "link_validation_test.moc"
