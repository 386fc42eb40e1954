/*
 * Checks how colour ids and hex colour texts are read, with a log capture open during each hex
 * reading so that the error lines can be counted too. A readable colour and "N/A" log nothing,
 * while other unreadable text gives no colour and one error.
 */
#include "support/log_capture.h"
#include "support/test_registry.h"
#include "utils/color_text.h"

#include <QRegularExpression>
#include <QTest>

using namespace mosalo;
using Level = test::LogCapture::Level;

class ColorTextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsHexColours()
    {
        test::LogCapture log;
        QCOMPARE(hexToColor(QStringLiteral("#FF0000")), std::optional<QColor>(QColor(255, 0, 0)));
        // The top byte of rgba() is alpha, so 0xFF here means opaque, though the text names no
        // alpha. The lower-case digits must read like capitals.
        QCOMPARE(hexToColor(QStringLiteral("#00ff7f"))->rgba(), 0xFF00FF7Fu);
        QCOMPARE(hexToColor(QStringLiteral(" #000000 "))->alpha(), 255);
        QCOMPARE(log.allLines(), QStringList());
    }

    void notAvailableIsNoColourAndNoFault_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QStringLiteral("N/A");
        QTest::newRow("with spaces around") << QStringLiteral("  N/A ");
    }
    void notAvailableIsNoColourAndNoFault()
    {
        QFETCH(QString, text);
        test::LogCapture log;
        QCOMPARE(hexToColor(text), std::nullopt);
        QCOMPARE(log.allLines(), QStringList());
    }

    void textThatIsNoColourIsLoggedOnce_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("not hex") << QStringLiteral("#XYZ");
        QTest::newRow("empty") << QString();
        QTest::newRow("blank") << QStringLiteral("   ");
        QTest::newRow("hash alone") << QStringLiteral("#");
        // A signed number parser would take "-1", so the sign has to be refused explicitly.
        QTest::newRow("negative") << QStringLiteral("#-1");
        // Ten hex digits are 40 bits, more than a 32-bit colour holds.
        QTest::newRow("too many digits") << QStringLiteral("#FFFFFFFFFF");
        QTest::newRow("words") << QStringLiteral("NaN");
    }
    void textThatIsNoColourIsLoggedOnce()
    {
        QFETCH(QString, text);
        test::LogCapture log;
        QCOMPARE(hexToColor(text), std::nullopt);
        // Counting all error lines first shows that the expected message is the only one.
        QCOMPARE(log.lines(Level::error).size(), 1);
        QCOMPARE(
            log.count(Level::error, QStringLiteral("Could not read a colour from hex text")), 1);
    }

    void tellsCustomColourIds()
    {
        QVERIFY(isColorIdForCustomColor(QStringLiteral("custom_12ab")));
        QVERIFY(!isColorIdForCustomColor(QStringLiteral("dmc_310")));
        // Removing each match leaves the digits 3, 1 and 0 joined together.
        QCOMPARE(QStringLiteral("DMC 3-10a").remove(regExpNonDigits()), QStringLiteral("310"));
    }
};

MOSALO_TEST(ColorTextTest)
#include "color_text_test.moc"
