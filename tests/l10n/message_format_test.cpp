/*
 * Checks the rules by which a message picks a plural form or select case and writes its numbers.
 * Plural choice takes a language, a count and the set of forms the message defines: an exact form
 * comes first, then the category of the language, then "other" if that category is not defined.
 * Whole counts and fractions have separate tables, since a fraction mostly falls outside the rules
 * for whole numbers. The remaining tests cover plain numbers, numbers with the separators of a
 * language, the value type and the language codes.
 */
#include "l10n/message_format.h"
#include "support/test_registry.h"

#include <QTest>

#include <cmath>

using namespace mosalo;

// The test columns carry these enums inside a QVariant. The macro has to stand outside any
// namespace, hence the full names.
Q_DECLARE_METATYPE(mosalo::Language)
Q_DECLARE_METATYPE(mosalo::PluralForm)

namespace {
// Beginning with PluralForms(0) makes every | work on the flag set and not on two bare
// enumerators.
constexpr PluralForms kOneOther = PluralForms(0) | PluralForm::one | PluralForm::other;
constexpr PluralForms kUkrainian
    = PluralForms(0) | PluralForm::one | PluralForm::few | PluralForm::many | PluralForm::other;
constexpr PluralForms kZeroOneOther = kOneOther | PluralForm::zero;
constexpr PluralForms kZeroUkrainian = kUkrainian | PluralForm::zero;
constexpr PluralForms kOneManyOther = kOneOther | PluralForm::many;

const QList<Language> kAllLanguages
    = { Language::en, Language::de, Language::es, Language::fr, Language::nl, Language::uk };
} // namespace

class MessageFormatTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void choosesPluralFormOfAWholeCount_data()
    {
        QTest::addColumn<Language>("language");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<PluralForms>("defined");
        QTest::addColumn<PluralForm>("expected");

        // These four languages share one rule for small counts: only 1 is "one". 21 is in the list
        // because Ukrainian, unlike them, treats it like 1.
        for (auto language : { Language::en, Language::de, Language::es, Language::nl }) {
            const QByteArray code = languageCode(language).toLatin1();
            QTest::newRow(code + " 0") << language << qint64(0) << kOneOther << PluralForm::other;
            QTest::newRow(code + " 1") << language << qint64(1) << kOneOther << PluralForm::one;
            QTest::newRow(code + " 2") << language << qint64(2) << kOneOther << PluralForm::other;
            QTest::newRow(code + " 5") << language << qint64(5) << kOneOther << PluralForm::other;
            QTest::newRow(code + " 21") << language << qint64(21) << kOneOther << PluralForm::other;
        }
        // French counts 0 with 1 as "one", and 2 is the first "other".
        QTest::newRow("fr 0 takes one")
            << Language::fr << qint64(0) << kOneOther << PluralForm::one;
        QTest::newRow("fr 1") << Language::fr << qint64(1) << kOneOther << PluralForm::one;
        QTest::newRow("fr 2") << Language::fr << qint64(2) << kOneOther << PluralForm::other;
        // A form the message does not define falls back to "other". The Spanish 2000000 gives
        // "many" only because its message has that form, and 1000001 is "other" because it is not
        // a whole number of millions.
        QTest::newRow("fr a million without many form")
            << Language::fr << qint64(1000000) << kOneOther << PluralForm::other;
        QTest::newRow("es a million with many form")
            << Language::es << qint64(2000000) << kOneManyOther << PluralForm::many;
        QTest::newRow("es a million and one")
            << Language::es << qint64(1000001) << kOneManyOther << PluralForm::other;

        // The last digit decides, except in the teens: 21 and 101 end in 1 and are "one", 22 and
        // 24 are "few", but 11 to 14 are "many". 111 and 112 show that the last two digits are
        // what is looked at for that exception.
        for (qint64 count : { 1, 21, 101, 1001 })
            QTest::addRow("uk %lld one", count)
                << Language::uk << count << kUkrainian << PluralForm::one;
        for (qint64 count : { 2, 3, 4, 22, 24, 102 })
            QTest::addRow("uk %lld few", count)
                << Language::uk << count << kUkrainian << PluralForm::few;
        for (qint64 count : { 0, 5, 11, 12, 13, 14, 20, 25, 111, 112 })
            QTest::addRow("uk %lld many", count)
                << Language::uk << count << kUkrainian << PluralForm::many;
        QTest::newRow("uk 21 one/other message")
            << Language::uk << qint64(21) << kOneOther << PluralForm::one;
        // Ukrainian 5 is "many" by rule, but this message has only "one" and "other", so it gets
        // "other"; 21 still finds its "one".
        QTest::newRow("uk 5 one/other message")
            << Language::uk << qint64(5) << kOneOther << PluralForm::other;

        for (auto language : kAllLanguages) {
            const QByteArray code = languageCode(language).toLatin1();
            // Each language gets its full set plus "zero", so 0 has a rival form to beat: "one" in
            // French, "many" in Ukrainian.
            const auto defined = language == Language::uk ? kZeroUkrainian : kZeroOneOther;
            QTest::newRow(code + " zero form wins for 0")
                << language << qint64(0) << defined << PluralForm::zero;
            // With no "one" defined, a count of 1 must end at "other" and not at the "zero" form,
            // which is for exactly 0.
            QTest::newRow(code + " zero-other message at 1")
                << language << qint64(1) << (PluralForms(0) | PluralForm::zero | PluralForm::other)
                << PluralForm::other;
        }
        // The sign is dropped first: -21 is judged as 21, which is "one".
        QTest::newRow("negative counts choose by their size")
            << Language::uk << qint64(-21) << kUkrainian << PluralForm::one;
    }

    void choosesPluralFormOfAWholeCount()
    {
        QFETCH(Language, language);
        QFETCH(qint64, count);
        QFETCH(PluralForms, defined);
        QFETCH(PluralForm, expected);
        QCOMPARE(choosePluralForm(language, count, defined), expected);
        // A whole count passed as a double chooses alike.
        QCOMPARE(choosePluralForm(language, static_cast<double>(count), defined), expected);
    }

    void choosesPluralFormOfAFraction_data()
    {
        QTest::addColumn<Language>("language");
        QTest::addColumn<double>("count");
        QTest::addColumn<PluralForm>("expected");

        for (auto language : kAllLanguages) {
            const QByteArray code = languageCode(language).toLatin1();
            // French goes by the count rounded to a whole number: 1.5 rounds to 2 and is "other",
            // while 0.5 and 1.49 round to 1 and are "one". In the other languages a fraction rules
            // out "one".
            QTest::newRow(code + " 1.5") << language << 1.5 << PluralForm::other;
            QTest::newRow(code + " 0.5")
                << language << 0.5
                << (language == Language::fr ? PluralForm::one : PluralForm::other);
            // i is 1, but a visible fraction keeps it out of one, except in French.
            QTest::newRow(code + " 1.0001")
                << language << 1.0001
                << (language == Language::fr ? PluralForm::one : PluralForm::other);
        }
        // A double without a fraction must choose like the integer, so 2.0 is "few" and 21.0 is
        // "one".
        QTest::newRow("uk 2.0 as 2") << Language::uk << 2.0 << PluralForm::few;
        QTest::newRow("uk 21.0 as 21") << Language::uk << 21.0 << PluralForm::one;
        QTest::newRow("en 1.0 as 1") << Language::en << 1.0 << PluralForm::one;
        QTest::newRow("fr 0.4 rounds to 0") << Language::fr << 0.4 << PluralForm::one;
        QTest::newRow("fr 1.49") << Language::fr << 1.49 << PluralForm::one;
        // NaN, infinity and 1e300 have no qint64 equivalent, and converting them would be
        // undefined in C++. They must get "other" without going through the whole-number rule.
        QTest::newRow("not a number") << Language::uk << qQNaN() << PluralForm::other;
        QTest::newRow("infinity") << Language::en << qInf() << PluralForm::other;
        QTest::newRow("beyond the integers") << Language::uk << 1e300 << PluralForm::other;
    }

    void choosesPluralFormOfAFraction()
    {
        QFETCH(Language, language);
        QFETCH(double, count);
        QFETCH(PluralForm, expected);
        // Ukrainian also gets "few" and "many", so that its "other" for a fraction is a real
        // choice and not the fallback for a form left undefined.
        const auto defined = language == Language::uk ? kUkrainian : kOneOther;
        QCOMPARE(choosePluralForm(language, count, defined), expected);
    }

    void exactFormsComeBeforeTheCategory()
    {
        // Spanish 0 is "other" by its rule, French 2 is "other": exact forms still win.
        QCOMPARE(choosePluralForm(Language::es, qint64(0), kZeroOneOther), PluralForm::zero);
        // "two" is matched by value as well, for the integer and for the double 2.0, although
        // neither French nor English has such a category.
        QCOMPARE(choosePluralForm(Language::fr, qint64(2), kOneOther | PluralForm::two),
            PluralForm::two);
        QCOMPARE(choosePluralForm(Language::en, 2.0, kOneOther | PluralForm::two), PluralForm::two);
        // 0.5 is not exactly 0 or 1, so French takes one by its rule, not by the exact form.
        QCOMPARE(choosePluralForm(Language::fr, 0.5, kZeroOneOther), PluralForm::one);
        // pluralCategory() takes no set of defined forms, so it shows the language rule alone:
        // French 0 is "one" here, but "zero" in a message that defines that form.
        QCOMPARE(pluralCategory(Language::fr, qint64(0)), PluralForm::one);
        QCOMPARE(pluralCategory(Language::uk, 1.5), PluralForm::other);
    }

    // The expected number is the zero-based position in the list of the test body, so
    // "crystalRound" is 3, and -1 means no match. Text up to the last dot is ignored: "a.b.square"
    // is matched as "square", and "round." leaves nothing to match.
    void selectsCase_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<int>("expected");
        QTest::newRow("exact") << QStringLiteral("crystalRound") << 3;
        QTest::newRow("dotted prefix") << QStringLiteral("DrillShape.crystalRound") << 3;
        QTest::newRow("several dots") << QStringLiteral("a.b.square") << 1;
        QTest::newRow("no match") << QStringLiteral("hexagon") << -1;
        QTest::newRow("dotted no match") << QStringLiteral("x.hexagon") << -1;
        QTest::newRow("trailing dot") << QStringLiteral("round.") << -1;
        QTest::newRow("empty") << QString() << -1;
        QTest::newRow("case matters") << QStringLiteral("Round") << -1;
    }

    void selectsCase()
    {
        QFETCH(QString, choice);
        QFETCH(int, expected);
        QCOMPARE(
            selectCase(choice, { u"round", u"square", u"special", u"crystalRound" }), expected);
    }

    // Plain numbers do not depend on the language: a point for decimals, no grouping, no ".0" on
    // whole values, and 0.1 without the digits of its binary error.
    void writesPlainNumbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole") << 2.0 << QStringLiteral("2");
        QTest::newRow("half") << 1.5 << QStringLiteral("1.5");
        QTest::newRow("tenth") << 0.1 << QStringLiteral("0.1");
        QTest::newRow("negative") << -3.0 << QStringLiteral("-3");
        QTest::newRow("no grouping") << 1234.0 << QStringLiteral("1234");
    }

    void writesPlainNumbers()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(plainNumber(value), expected);
        QCOMPARE(MessageValue(value).text(), expected);
    }

    void writesTheDecimalPattern_data()
    {
        QTest::addColumn<Language>("language");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en") << Language::en << 1234.0 << QStringLiteral("1,234");
        QTest::newRow("de") << Language::de << 1234.0 << QStringLiteral("1.234");
        QTest::newRow("nl") << Language::nl << 1234567.0 << QStringLiteral("1.234.567");
        // Spanish groups only from five digits on, so 1234 stays whole and 12345 becomes 12.345.
        QTest::newRow("es four digits stay together")
            << Language::es << 1234.0 << QStringLiteral("1234");
        QTest::newRow("es five digits") << Language::es << 12345.0 << QStringLiteral("12.345");
        // The separators are escaped because they look like ordinary spaces: French uses the
        // narrow no-break space, Ukrainian the no-break space.
        QTest::newRow("fr") << Language::fr << 1234.0 << QStringLiteral("1\u202F234");
        QTest::newRow("uk") << Language::uk << 1234.0 << QStringLiteral("1\u00A0234");
        QTest::newRow("short") << Language::en << 999.0 << QStringLiteral("999");
        QTest::newRow("negative") << Language::en << -1234.0 << QStringLiteral("-1,234");
        QTest::newRow("fraction") << Language::de << 1234.5 << QStringLiteral("1.234,5");
        // At most three fraction digits are kept: 1.23456 rounds to 1.235, and 0.0004 rounds to
        // 0.000, whose zeros are dropped together with the point.
        QTest::newRow("three fraction digits")
            << Language::en << 1.23456 << QStringLiteral("1.235");
        QTest::newRow("fraction rounds away") << Language::en << 0.0004 << QStringLiteral("0");
    }

    void writesTheDecimalPattern()
    {
        QFETCH(Language, language);
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(decimalPatternNumber(language, value), expected);
        // Whole values go through the integer overload too and must give the same text. Rows with
        // a fraction are skipped, as the cast would cut it off.
        if (value == std::trunc(value))
            QCOMPARE(decimalPatternNumber(language, static_cast<qint64>(value)), expected);
    }

    // Covers construction from QString, a string literal, int, qint64 and double. Numbers come out
    // in their plain form, so 1234 has no separator.
    void valueTakesTextsAndNumbers()
    {
        QCOMPARE(MessageValue(QStringLiteral("Euro")).text(), QStringLiteral("Euro"));
        QCOMPARE(MessageValue("US Dollar").text(), QStringLiteral("US Dollar"));
        QCOMPARE(MessageValue(1234).text(), QStringLiteral("1234"));
        QCOMPARE(MessageValue(qint64(-5)).text(), QStringLiteral("-5"));
        QCOMPARE(MessageValue(2.0).text(), QStringLiteral("2"));
    }

    void knowsTheLanguageCodes()
    {
        // Each code must lead back to its own language. Unknown codes give no value, and so does
        // "DE", because case matters.
        for (auto language : kAllLanguages)
            QCOMPARE(languageFromCode(languageCode(language)), language);
        QCOMPARE(languageFromCode(u"pt"), std::nullopt);
        QCOMPARE(languageFromCode(u"DE"), std::nullopt);
    }
};

MOSALO_TEST(MessageFormatTest)
#include "message_format_test.moc"
