/*
 * Checks ColorCodeItem, which carries an id, an optional code, an optional name and an optional
 * colour stored in JSON as one integer. The tests follow that integer into the alpha, red, green
 * and blue channels and back out again. Further tests cover absent and null fields, rejected
 * values, filling an existing item, equality and printing. Rejections go through failureOf, which
 * turns the exception into text that can be searched for the key.
 */
#include "models/color_code_item.h"
#include "support/test_registry.h"
#include "utils/json.h"

#include <QTest>

#include <stdexcept>
#include <string>

using namespace mosalo;

namespace {
// Runs `parse` and gives the failure's text, or an empty text when it did not fail.
template <class F>
QString failureOf(F parse)
{
    // Only std::invalid_argument counts as a failure to parse; any other exception passes through
    // to the caller.
    try {
        parse();
    } catch (const std::invalid_argument &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}
} // namespace

class ColorCodeItemTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsAndWritesOpaqueGreen()
    {
        // 4278255360 is 0xFF00FF00: alpha 255, red 0, green 255, blue 0. The name in the same
        // record has no influence on the colour.
        const auto json = Json::parse(
            R"({"colorId":"310","colorCode":"310","colorName":"Black","color":4278255360})");
        const auto item = ColorCodeItem::fromJson(json);
        QCOMPARE(item.colorId, QStringLiteral("310"));
        QCOMPARE(item.colorCode, std::optional<QString>("310"));
        QCOMPARE(item.colorName, std::optional<QString>("Black"));
        // Stops the test before an empty optional would be dereferenced below.
        QVERIFY(item.color.has_value());
        QCOMPARE(item.color->alpha(), 255);
        QCOMPARE(item.color->red(), 0);
        QCOMPARE(item.color->green(), 255);
        QCOMPARE(item.color->blue(), 0);
        // QColor compares its colour model along with the channels, so a colour held in another
        // model would not equal the same green built from RGB values.
        QCOMPARE(item.color->spec(), QColor::Rgb);
        QCOMPARE(item.toJson().dump(), json.dump()); // same keys, same order, same integer
        QCOMPARE(ColorCodeItem::fromJson(item.toJson()), item);
    }

    void keepsEachChannelOfTheInteger()
    {
        // The four bytes 80, 12, 34 and 56 all differ, so any two channels read in the wrong
        // places would show.
        const auto item
            = ColorCodeItem::fromJson(Json { { "colorId", "c" }, { "color", 0x80123456 } });
        QCOMPARE(item.color->alpha(), 0x80);
        QCOMPARE(item.color->red(), 0x12);
        QCOMPARE(item.color->green(), 0x34);
        QCOMPARE(item.color->blue(), 0x56);
        // The top bit is set, so the value exceeds a signed 32-bit int. It must come back as a
        // positive 64-bit number and not as a negative one.
        QCOMPARE(item.toJson()["color"].get<std::int64_t>(), 0x80123456);
    }

    void readsOnlyTheLowThirtyTwoBits()
    {
        // A negative integer is what a signed 32-bit writer leaves for an opaque colour.
        const auto negative
            = ColorCodeItem::fromJson(Json { { "colorId", "c" }, { "color", -16711936 } });
        // Adding 2^32 to -16711936 gives 4278255360, which is 0xFF00FF00, opaque green again.
        QCOMPARE(negative.color, std::optional<QColor>(QColor(0, 255, 0)));
        const auto wide
            = ColorCodeItem::fromJson(Json { { "colorId", "c" }, { "color", 0x1FF00FF00LL } });
        QCOMPARE(wide.color, std::optional<QColor>(QColor(0, 255, 0)));
        // The bit above the low 32 is dropped on reading, so writing gives 0xFF00FF00 and not the
        // number that came in.
        QCOMPARE(wide.toJson()["color"].get<std::int64_t>(), 0xFF00FF00LL);
    }

    void missingOptionalFieldsAreNull()
    {
        const auto item = ColorCodeItem::fromJson(Json { { "colorId", "custom_1" } });
        QCOMPARE(item, (ColorCodeItem { "custom_1", std::nullopt, std::nullopt, std::nullopt }));
        // Absent values are written as null under their keys, so the output has all four keys in
        // every case.
        QCOMPARE(item.toJson().dump(),
            std::string(
                R"({"colorId":"custom_1","colorCode":null,"colorName":null,"color":null})"));
        const auto nulls = ColorCodeItem::fromJson(
            Json { { "colorId", "custom_1" }, { "colorCode", nullptr }, { "color", nullptr } });
        // Reading makes no difference between a key that is absent and one that holds null.
        QCOMPARE(nulls, item);
    }

    void rejectsMissingOrWrongValues_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("key");
        QTest::newRow("no colorId") << R"({"colorName":"Black","color":4278190080})"
                                    << "colorId";
        // For the required id, null is no better than an absent key.
        QTest::newRow("null colorId") << R"({"colorId":null})"
                                      << "colorId";
        QTest::newRow("number colorId") << R"({"colorId":310})"
                                        << "colorId";
        QTest::newRow("number colorName") << R"({"colorId":"1","colorName":5})"
                                          << "colorName";
        QTest::newRow("list colorCode") << R"({"colorId":"1","colorCode":["a"]})"
                                        << "colorCode";
        QTest::newRow("text color") << R"({"colorId":"1","color":"#00FF00"})"
                                    << "color";
        // A real number is refused here rather than cut to an integer.
        QTest::newRow("real color") << R"({"colorId":"1","color":1.5})"
                                    << "color";
        QTest::newRow("not an object") << R"(["colorId"])"
                                       << "object";
        QTest::newRow("null") << "null"
                              << "object";
    }
    void rejectsMissingOrWrongValues()
    {
        QFETCH(QString, json);
        QFETCH(QString, key);
        const auto parsed = Json::parse(json.toStdString());
        const QString failure = failureOf([&] { (void)ColorCodeItem::fromJson(parsed); });
        QVERIFY2(failure.contains(key), qPrintable(failure));
    }

    void failedFillLeavesTheItemAsItWas()
    {
        auto item = ColorCodeItem::fromJson(Json { { "colorId", "a" }, { "colorName", "Red" } });
        const auto before = item;
        // The id and the name are valid and only the colour is wrong. Assigning field by field
        // while reading would leave b and Blue in the item, so everything must be read before
        // anything is stored.
        const auto bad = Json { { "colorId", "b" }, { "colorName", "Blue" }, { "color", "red" } };
        QVERIFY(!failureOf([&] { item.setFromJson(bad); }).isEmpty());
        QCOMPARE(item, before);

        // A successful fill replaces the whole item: the earlier name Red is gone because the new
        // object has no colorName.
        item.setFromJson(Json { { "colorId", "b" }, { "colorCode", "B1" } });
        QCOMPARE(item, (ColorCodeItem { "b", QStringLiteral("B1"), std::nullopt, std::nullopt }));
    }

    void comparesAllFourFields()
    {
        const ColorCodeItem base {
            "310", QStringLiteral("310"), QStringLiteral("Black"), QColor(0, 0, 0)
        };
        // From here on one field at a time is changed and the copy is reset between fields, so
        // each inequality is due to a single field.
        auto other = base;
        QCOMPARE(other, base);
        QCOMPARE(qHash(other), qHash(base));
        other.colorId = "311";
        QVERIFY(other != base);
        other = base;
        other.colorCode.reset();
        QVERIFY(other != base);
        other = base;
        other.colorName = QStringLiteral("black");
        QVERIFY(other != base);
        other = base;
        other.color = QColor(0, 0, 1);
        QVERIFY(other != base);
        // No reset is needed first, as the colour is still the only field that differs. An absent
        // colour must differ from black.
        other.color.reset();
        QVERIFY(other != base);
    }

    void printsItsFields()
    {
        // An absent name prints as null. The colour prints as alpha, red, green, blue in
        // hexadecimal; QColor takes alpha as 255 if it is not given, hence the leading ff.
        const ColorCodeItem item { "310", QStringLiteral("310"), std::nullopt, QColor(0, 255, 0) };
        QCOMPARE(item.toString(),
            QStringLiteral("ColorCodeItem(colorId: 310, colorCode: 310, colorName: null, "
                           "color: Color(0xff00ff00))"));
    }
};

MOSALO_TEST(ColorCodeItemTest)
#include "color_code_item_test.moc"
