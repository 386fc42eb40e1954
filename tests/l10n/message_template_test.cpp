/*
 * Checks how a message template is split into parts and which problems are reported for a faulty
 * one. Two tests look straight at the parsed parts. The table test passes a text and a single
 * parameter of a chosen type through problemsOf and searches the joined report for a fragment. The
 * last test ties the parameter types to the type names that those reports quote.
 */
#include "l10n/message_template.h"
#include "support/test_registry.h"

#include <QTest>

using namespace mosalo;

namespace {
using Type = MessageParameterType;

// Joins the problems with newlines, so a row can search all of them at once and a failure prints
// the whole list. No problems give an empty string.
QString problemsOf(const std::string &text, const std::vector<MessageParameter> &parameters)
{
    QStringList found;
    for (const auto &problem : messageTemplateProblems(text, parameters))
        found.append(QString::fromStdString(problem));
    return found.join(u'\n');
}
} // namespace

// Q_OBJECT in a source file makes moc write its output to a .moc file, which has to be included
// below the class. QTest runs each private slot as a test and feeds it from the slot of the same
// name ending in _data, if there is one.
class MessageTemplateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parsesTextPlaceholdersAndChoices()
    {
        // Parameter 1 chooses the form and is also inserted in the other form. Of the closing
        // braces there, the first ends the inner placeholder, the next the form and the last the
        // plural.
        const auto parts = parseMessageTemplate(
            "Used in {1, plural, one{1 project} other{{1} projects}} by {2}");
        QCOMPARE(parts.size(), std::size_t(4));
        QCOMPARE(parts[0].text, std::string("Used in "));
        QCOMPARE(parts[1].kind, MessagePart::Kind::plural);
        QCOMPARE(parts[1].argument, 1);
        QCOMPARE(parts[1].forms.size(), std::size_t(2));
        QCOMPARE(parts[1].forms[0].name, std::string("one"));
        QCOMPARE(parts[1].forms[0].parts[0].text, std::string("1 project"));
        QCOMPARE(parts[1].forms[1].parts[0].kind, MessagePart::Kind::argument);
        QCOMPARE(parts[1].forms[1].parts[1].text, std::string(" projects"));
        QCOMPARE(parts[2].text, std::string(" by "));
        QCOMPARE(parts[3].argument, 2);
        // Parameter 1 occurs twice, as chooser and as inserted value, but is listed once.
        QCOMPARE(usedParameters(parts), (std::vector<int> { 1, 2 }));
    }

    void keepsEverythingElseLiteral()
    {
        // Apostrophes, quotes, "#", newlines and spaces inside forms are text, not syntax.
        const std::string text = "l'instant \"#\" «{1}»\n{2, select, a{ x' } other{#}}";
        const auto parts = parseMessageTemplate(text);
        QCOMPARE(parts[0].text, std::string("l'instant \"#\" «"));
        QCOMPARE(parts[2].text, std::string("»\n"));
        QCOMPARE(parts[3].forms[0].parts[0].text, std::string(" x' "));
        QCOMPARE(parts[3].forms[1].parts[0].text, std::string("#"));
    }

    void reportsProblems_data()
    {
        // A cell must have exactly the type of its column. The parameter type therefore travels as
        // an int and is cast back to the enum in the test, while string literals are turned into
        // QString by QTest.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("parameterType");
        QTest::addColumn<QString>("problem");
        const int integer = int(Type::integer);
        const int text = int(Type::text);
        QTest::newRow("unclosed placeholder") << "Used in {1" << integer << "does not parse";
        QTest::newRow("stray closing brace") << "Used in }" << integer << "unmatched }";
        QTest::newRow("named placeholder") << "page {page}" << text << "does not parse";
        QTest::newRow("parameter zero") << "{0}" << text << "start at 1";
        QTest::newRow("unknown kind")
            << "{1, choice, a{b} other{c}}" << text << "unknown placeholder kind";
        QTest::newRow("unknown parameter") << "{1} and {2}" << text << "unknown parameter {2}";
        QTest::newRow("unknown parameter in a form")
            << "{1, plural, one{x} other{{3}}}" << integer << "unknown parameter {3}";
        QTest::newRow("plural without other")
            << "{1, plural, one{x} few{y}}" << integer << "plural of {1} has no other form";
        QTest::newRow("select without other")
            << "{1, select, round{x}}" << text << "select of {1} has no other form";
        QTest::newRow("unknown plural form")
            << "{1, plural, eins{x} other{y}}" << integer << "unknown form \"eins\"";
        QTest::newRow("form twice")
            << "{1, plural, one{x} one{y} other{z}}" << integer << "defines \"one\" twice";
        QTest::newRow("plural on a text")
            << "{1, plural, one{x} other{y}}" << text
            << "type mismatch: {1} (String) cannot choose a plural form";
        QTest::newRow("select on a count")
            << "{1, select, a{x} other{y}}" << integer
            << "type mismatch: {1} (int) cannot choose a select case";
        // A fraction may choose a plural form but may not be inserted as text; the row "double
        // chooses" is the accepted counterpart.
        QTest::newRow("double inserted")
            << "{1} bags" << int(Type::fraction) << "type mismatch: {1} (double) only chooses";
        QTest::newRow("sound plural")
            << "{1, plural, zero{none} one{1} other{{1}}}" << integer << "";
        QTest::newRow("sound select on a value")
            << "{1, select, a{x} other{y}}" << int(Type::value) << "";
        QTest::newRow("double chooses")
            << "{1, plural, one{bag} other{bags}}" << int(Type::fraction) << "";
        QTest::newRow("unused parameter") << "or press ⌘V" << text << "";
        // Wraps x in the given number of selects. Depth 2 gives {1, select, a{{1, select, a{x}
        // other{y}}} other{y}}, so the braces balance at any depth and only the nesting can be at
        // fault.
        const auto nestedSelects = [](int depth) {
            QString nested;
            for (int i = 0; i < depth; ++i)
                nested += QStringLiteral("{1, select, a{");
            nested += QStringLiteral("x");
            for (int i = 0; i < depth; ++i)
                nested += QStringLiteral("} other{y}}");
            return nested;
        };
        QTest::newRow("choices nested 16 deep") << nestedSelects(16) << int(Type::value) << "";
        // One level past the limit: 16 levels are accepted, the 17th is reported.
        QTest::newRow("choices nested 17 deep")
            << nestedSelects(17) << int(Type::value) << "nested deeper than 16 levels";
        // Each level adds 25 characters, so this text has 125,001. It must end in the same report
        // as 17 levels, without using up the stack on the way down.
        QTest::newRow("choices nested 5,000 deep")
            << nestedSelects(5000) << int(Type::value) << "nested deeper than 16 levels";
    }

    void reportsProblems()
    {
        QFETCH(QString, text);
        QFETCH(int, parameterType);
        QFETCH(QString, problem);
        const std::vector<MessageParameter> parameters
            = { { static_cast<Type>(parameterType), false } };
        const QString found = problemsOf(text.toStdString(), parameters);
        // An empty expectation demands that nothing at all is reported. Otherwise a fragment is
        // enough, so wording around it may change and further problems may stand beside it.
        if (problem.isEmpty())
            QCOMPARE(found, QString());
        else
            QVERIFY2(found.contains(problem), qPrintable(found));
    }

    void readsTheTypeNamesOfTheCatalogue()
    {
        for (auto type : { Type::integer, Type::number, Type::fraction, Type::text, Type::value })
            QCOMPARE(parameterTypeFromName(parameterTypeName(type)), type);
        QCOMPARE(parameterTypeName(Type::text), std::string("String"));
        // Type names are matched by case: String is known, string is not.
        QCOMPARE(parameterTypeFromName("string"), std::nullopt);
    }
};

MOSALO_TEST(MessageTemplateTest)
#include "message_template_test.moc"
