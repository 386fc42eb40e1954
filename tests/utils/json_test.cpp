/*
 * Checks the JSON helpers against hostile shapes: text nested very deeply, broken text, and values
 * too large to print whole. The nesting check counts brackets outside strings, and both parse
 * functions have to refuse what exceeds kJsonNestingLimit, one by throwing and the other by
 * returning a discarded value. Excerpts are limited in bytes, end in "…" when something was left
 * out, and stay valid UTF-8.
 */
#include "support/test_registry.h"
#include "utils/json.h"

#include <QByteArray>
#include <QTest>

#include <string>

using namespace mosalo;

namespace {

// Builds `depth` opening brackets, the inner text and as many closing ones: nested(2, "1") is
// "[[1]]".
std::string nested(std::size_t depth, const std::string &inner = {})
{
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

} // namespace

class JsonTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void measuresNestingOutsideStringsOnly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("within");
        QTest::newRow("flat") << "{\"a\":1}" << 1 << true;
        QTest::newRow("two levels under a limit of one") << "{\"a\":[1]}" << 1 << false;
        // Depth falls again at each closer: three siblings inside one array reach 2, not 4.
        QTest::newRow("siblings do not add up") << "[[1],[2],{\"a\":3}]" << 2 << true;
        QTest::newRow("brackets inside a text") << "[\"[[[{{{\"]" << 1 << true;
        QTest::newRow("an escaped quote keeps the text open") << "[\"\\\"[[[[\"]" << 1 << true;
        // The parsed text is one backslash, so the quote after it closes the string. The brackets
        // that follow count and reach depth 3, over the limit of 2.
        QTest::newRow("an escaped backslash ends before the quote")
            << "[\"\\\\\",[[1]]]" << 2 << false;
        QTest::newRow("not JSON at all") << "[[[[" << 3 << false;
        // Closers without an opener must not push the count below zero; the last bracket then
        // gives depth 1.
        QTest::newRow("stray closers") << "]]]][" << 1 << true;
    }

    void measuresNestingOutsideStringsOnly()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(bool, within);
        QCOMPARE(jsonNestingWithin(text.toStdString(), static_cast<std::size_t>(limit)), within);
    }

    void refusesTextNestedDeeperThanTheLimit()
    {
        const std::string atLimit = nested(kJsonNestingLimit, "1");
        QCOMPARE(parseJson(atLimit).dump(), atLimit);
        QVERIFY(!parseJsonOrDiscarded(atLimit).is_discarded());

        // The first depth is the smallest one refused; the second is far beyond it and must fail
        // in the same orderly way.
        for (const std::size_t depth : { kJsonNestingLimit + 1, std::size_t(100'000) }) {
            const std::string deep = nested(depth, "1");
            QVERIFY_THROWS_EXCEPTION(Json::parse_error, (void)parseJson(deep));
            QVERIFY(parseJsonOrDiscarded(deep).is_discarded());
        }
        // Depth inside a text is only text.
        const std::string inText = "\"" + nested(100'000) + "\"";
        // 100,000 openers and as many closers make 200,000 characters.
        QCOMPARE(parseJson(inText).get<std::string>().size(), std::size_t(200'000));
    }

    void badTextIsAParseErrorOrDiscarded_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("cut short") << "{\"a\":";
        QTest::newRow("number out of range") << "[1e400]";
        QTest::newRow("empty") << "";
    }

    void badTextIsAParseErrorOrDiscarded()
    {
        QFETCH(QString, text);
        // The base exception is expected because the rows fail differently: 1e400 is well-formed
        // JSON and raises an out-of-range error, not a parse error.
        QVERIFY_THROWS_EXCEPTION(Json::exception, (void)parseJson(text.toStdString()));
        QVERIFY(parseJsonOrDiscarded(text.toStdString()).is_discarded());
    }

    void anExcerptIsShortWhateverTheValue()
    {
        QCOMPARE(jsonExcerpt(Json { { "a", 1 }, { "b", "x" } }), std::string(R"({"a":1,"b":"x"})"));
        // The limit covers "[1,2", four bytes; the ellipsis comes on top of it.
        QCOMPARE(jsonExcerpt(Json::array({ 1, 2, 3 }), 4), std::string("[1,2…"));

        Json deep = Json::array();
        for (int i = 0; i < 200'000; ++i) {
            // Each pass wraps the value in one more array. Moving keeps a pass cheap, where a copy
            // would duplicate all the levels built so far.
            Json outer = Json::array();
            outer.push_back(std::move(deep));
            deep = std::move(outer);
        }
        QCOMPARE(jsonExcerpt(deep, 10), std::string(10, '[') + "…");

        const Json longText = std::string(10'000'000, 'a');
        QCOMPARE(jsonExcerpt(longText, 5), std::string("\"aaaa…"));
    }

    void anExcerptNeverCutsACharacterInTwo()
    {
        // "ü" is two bytes, "€" three and "𝄞" four; the excerpt ends before a partial one.
        QCOMPARE(jsonExcerpt(Json("üü"), 2), std::string("\"…"));
        // The opening quote takes one of the three bytes, and the two left can't hold the three of
        // "€".
        QCOMPARE(jsonExcerpt(Json("€"), 3), std::string("\"…"));
        // Quote and character fill the five bytes exactly; the ellipsis stands for the closing
        // quote.
        QCOMPARE(jsonExcerpt(Json("𝄞"), 5), std::string("\"𝄞…"));
        QCOMPARE(jsonExcerpt(Json("a𝄞"), 5), std::string("\"a…"));
        // An outside text is quoted as it is, cut the same way.
        QCOMPARE(textExcerpt(QByteArray("a𝄞b"), 3), std::string("a…"));
        QCOMPARE(textExcerpt(QByteArray("a𝄞b"), 5), std::string("a𝄞…"));
        // The text is exactly six bytes long, so nothing is cut and no ellipsis follows.
        QCOMPARE(textExcerpt(QByteArray("a𝄞b"), 6), std::string("a𝄞b"));
    }
};

MOSALO_TEST(JsonTest)
#include "json_test.moc"
