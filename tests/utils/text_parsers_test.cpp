/*
 * Checks the parsers that turn loose text and variants into optional numbers, and the helper that
 * pulls a group out of a regular expression match. Two table-driven tests feed doubleParser and
 * drillCountParser, which read the same text differently: "12,345" is a grouped whole number only
 * for the second. Unreadable text gives an absent result rather than an error, while
 * stringOrIntToInt throws for a variant of an unsuitable type.
 */
#include "support/test_registry.h"
#include "utils/text_parsers.h"

#include <QRegularExpression>
#include <QTest>
#include <QVariant>

using namespace mosalo;

using OptionalDouble = std::optional<double>;
// Makes the optional known to Qt's metatype system, through which a data column stores it and
// QFETCH reads it back.
Q_DECLARE_METATYPE(OptionalDouble)

class TextParsersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsDecimalNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<OptionalDouble>("expected");
        QTest::newRow("comma as decimal point") << QStringLiteral("12,5") << OptionalDouble(12.5);
        QTest::newRow("full stop") << QStringLiteral("3.25") << OptionalDouble(3.25);
        QTest::newRow("sign and exponent") << QStringLiteral("-1.5e2") << OptionalDouble(-150.0);
        QTest::newRow("white space around") << QStringLiteral("  7 ") << OptionalDouble(7.0);
        QTest::newRow("leading point") << QStringLiteral(".5") << OptionalDouble(0.5);
        QTest::newRow("empty") << QString() << OptionalDouble();
        QTest::newRow("blank") << QStringLiteral("   ") << OptionalDouble();
        QTest::newRow("words") << QStringLiteral("twelve") << OptionalDouble();
        // The comma counts as a decimal point here, so this text has two of them and is refused
        // instead of being read as 1234.5.
        QTest::newRow("two points") << QStringLiteral("1,234.5") << OptionalDouble();
        QTest::newRow("not a number") << QStringLiteral("NaN") << OptionalDouble();
        QTest::newRow("infinity") << QStringLiteral("Infinity") << OptionalDouble();
        QTest::newRow("negative infinity") << QStringLiteral("-inf") << OptionalDouble();
        // The largest double is about 1.8e308, so this would overflow to infinity; absent is
        // expected instead.
        QTest::newRow("too large for a double") << QStringLiteral("1e999") << OptionalDouble();
        QTest::newRow("hex") << QStringLiteral("0x10") << OptionalDouble();
        QTest::newRow("space inside") << QStringLiteral("1 2") << OptionalDouble();
    }
    void readsDecimalNumbers()
    {
        QFETCH(QString, text);
        QFETCH(OptionalDouble, expected);
        QCOMPARE(doubleParser(text), expected);
    }

    void absentTextGivesAbsentNumber()
    {
        QCOMPARE(doubleParser(std::nullopt), std::nullopt);
        QCOMPARE(drillCountParser(std::nullopt), std::nullopt);
    }

    void readsDrillCounts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<OptionalDouble>("expected");
        // A comma followed by exactly three digits is a group separator for counts, giving 12345
        // and not 12.345.
        QTest::newRow("comma grouped") << QStringLiteral("12,345") << OptionalDouble(12345);
        QTest::newRow("space grouped") << QStringLiteral("1 234 567") << OptionalDouble(1234567);
        QTest::newRow("full stop grouped")
            << QStringLiteral("1.234.567") << OptionalDouble(1234567);
        QTest::newRow("apostrophe grouped") << QStringLiteral("12'345") << OptionalDouble(12345);
        QTest::newRow("no-break space grouped")
            << QString::fromUtf8("12\u00A0345") << OptionalDouble(12345);
        QTest::newRow("narrow no-break space grouped")
            << QString::fromUtf8("1\u202F234\u202F567") << OptionalDouble(1234567);
        QTest::newRow("right quotation mark grouped")
            << QString::fromUtf8("12\u2019345") << OptionalDouble(12345);
        // One digit after the comma cannot be a group, so the text falls back to the decimal
        // reading and gives 12.5.
        QTest::newRow("decimal comma") << QStringLiteral("12,5") << OptionalDouble(12.5);
        QTest::newRow("mixed separators fail") << QStringLiteral("1,234.5") << OptionalDouble();
        // Every group has three digits, but the separators differ, so it is not a grouped number;
        // as a decimal it would have two points, so nothing is left to return.
        QTest::newRow("separators must agree") << QStringLiteral("1,234.567") << OptionalDouble();
        // A grouped number may not start with zero, so the comma turns into a decimal point:
        // 012.345 is 12.345.
        QTest::newRow("leading zero is not grouped")
            << QStringLiteral("012,345") << OptionalDouble(12.345);
        QTest::newRow("trimmed") << QStringLiteral("  7  ") << OptionalDouble(7);
        QTest::newRow("empty") << QString() << OptionalDouble();
        QTest::newRow("blank") << QStringLiteral(" \t ") << OptionalDouble();
        QTest::newRow("negative") << QStringLiteral("-12") << OptionalDouble(-12);
        // The grouped form takes no sign, so this too is read as a decimal, -12.345 and not
        // -12345.
        QTest::newRow("negative grouped is not grouped")
            << QStringLiteral("-12,345") << OptionalDouble(-12.345);
        QTest::newRow("not a number") << QStringLiteral("NaN") << OptionalDouble();
        QTest::newRow("infinity") << QStringLiteral("Infinity") << OptionalDouble();
        QTest::newRow("letters") << QStringLiteral("12 bags") << OptionalDouble();
        // The text is validly grouped but has 3 + 120 * 3 = 363 digits, beyond the range of a
        // double, so the grouped path must check for overflow as well.
        QTest::newRow("huge grouped")
            << QStringLiteral("999") + QString(",999").repeated(120) << OptionalDouble();
    }
    void readsDrillCounts()
    {
        QFETCH(QString, text);
        QFETCH(OptionalDouble, expected);
        QCOMPARE(drillCountParser(text), expected);
    }

    void readsIntegersFromTextsAndIntegers()
    {
        QCOMPARE(stringOrIntToInt(QVariant(QStringLiteral("42"))), std::optional<qint64>(42));
        QCOMPARE(stringOrIntToInt(QVariant(QStringLiteral("-7"))), std::optional<qint64>(-7));
        QCOMPARE(stringOrIntToInt(QVariant(12)), std::optional<qint64>(12));
        // 2 to the power of 40 does not fit in 32 bits, so this fails if the value passes through
        // an int on the way.
        QCOMPARE(
            stringOrIntToInt(QVariant(qint64(1) << 40)), std::optional<qint64>(qint64(1) << 40));
        // An invalid variant means no value and gives an absent result; it must not throw like the
        // unsuitable types below.
        QCOMPARE(stringOrIntToInt(QVariant()), std::nullopt);
        QCOMPARE(stringOrIntToInt(QVariant(QStringLiteral("4.5"))), std::nullopt);
        QCOMPARE(stringOrIntToInt(QVariant(QStringLiteral(""))), std::nullopt);
        QCOMPARE(stringOrIntToInt(QVariant(QStringLiteral("NaN"))), std::nullopt);
        // The digits are valid but exceed the qint64 maximum of about 9.2e18, so the result is
        // absent, not clamped or wrapped.
        QCOMPARE(
            stringOrIntToInt(QVariant(QStringLiteral("99999999999999999999999"))), std::nullopt);
    }

    void rejectsOtherKindsOfValue()
    {
        // A double is refused by its type, whereas the text "4.5" merely gives an absent result.
        // The cast to void discards the return value on purpose.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, (void)stringOrIntToInt(QVariant(4.5)));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, (void)stringOrIntToInt(QVariant(true)));
    }

    void capturesTheFirstGroupOfTheFirstMatch()
    {
        const QRegularExpression size(QStringLiteral(R"((\d+)x(\d+))"));
        // The first match is 40x50 and its first group is 40; the second group and the later 30x40
        // are ignored.
        QCOMPARE(capturedRegExpGroup(QStringLiteral("40x50 and 30x40"), size),
            std::optional<QString>(QStringLiteral("40")));
        QCOMPARE(capturedRegExpGroup(QStringLiteral("no size"), size), std::nullopt);
        // The pattern matches but has no group to capture, so the whole match is not returned in
        // its place.
        QCOMPARE(capturedRegExpGroup(QStringLiteral("40x50"), QRegularExpression("\\d+x\\d+")),
            std::nullopt);
        // The match succeeds without the optional group taking part, which counts as absent and
        // not as an empty string.
        QCOMPARE(
            capturedRegExpGroup(QStringLiteral("b"), QRegularExpression("(a)?b")), std::nullopt);
        // The unclosed bracket makes the pattern invalid, which is expected to give an absent
        // result like a failed match.
        QCOMPARE(capturedRegExpGroup(QStringLiteral("a"), QRegularExpression("(a")), std::nullopt);
    }
};

MOSALO_TEST(TextParsersTest)
#include "text_parsers_test.moc"
