/*
 * Checks which JSON becomes a promotion and which does not, keeping three outcomes apart: a value,
 * std::nullopt where no id is given, and std::invalid_argument where the input has the wrong shape
 * or type. Input that must succeed goes through read, so those tests can work on a plain
 * Promotion. The strict cases compare field by field and by a round trip through toJson, while the
 * lenient ones look for a fragment of the promotion's text form. Tests with a _data partner run
 * once for each of its rows.
 */
#include "models/promotion.h"
#include "support/test_registry.h"

#include <QTest>

#include <stdexcept>

using namespace mosalo;

namespace {
Promotion read(const char *json)
{
    const auto promotion = Promotion::fromJson(Json::parse(json));
    // Dereferencing an empty optional is undefined, so input without an id stops the caller with
    // an exception instead.
    if (!promotion)
        throw std::logic_error("no promotion");
    return *promotion;
}
} // namespace

class PromotionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsEveryField()
    {
        const Promotion p = read(
            "{\"promotion_id\":\"spring\",\"shopify_discount_code\":\"SPRING15\", "
            "\"discount_percent\":15,\"single_use_only\":\"true\",\"promotion_end_timestamp\":"
            "\"1767225600\", "
            "\"promotion_end_date\":\"2026-04-30T23:59:00Z\",\"promotion_duration_hours\":48, "
            "\"promotion_banner_heading\":\"Spring\",\"promotion_banner_description\":\"15 percent "
            "off\", \"promotion_banner_img_url\":\"banner.png\",\"target_tab\":\"custom_dp\", "
            "\"countdown_tab\":[\"shop\"],\"promotion_activation_date\":\"2026-04-01T00:00:00Z\"}");
        QCOMPARE(p.promotionId, QStringLiteral("spring"));
        QCOMPARE(p.shopifyDiscountCode, std::optional<QString>("SPRING15"));
        QCOMPARE(p.discountPercent, 15);
        // Given as the text "true"; a JSON boolean would read as false, as a row of the next table
        // shows.
        QVERIFY(p.singleUseOnly);
        // The timestamp is a text of digits in the input but a number in the promotion.
        QCOMPARE(p.promotionEndTimestamp, 1767225600);
        QCOMPARE(p.promotionEndDate,
            std::optional(QDateTime(QDate(2026, 4, 30), QTime(23, 59), Qt::UTC)));
        QCOMPARE(p.promotionDurationHours, 48);
        QCOMPARE(p.targetTab, std::optional(PromotionTab::customDp));
        // The elements are optional because a tab name that is not known keeps its place in the
        // list as null.
        QCOMPARE(p.countdownTabs, (QList<std::optional<PromotionTab>> { PromotionTab::shop }));
        // The input has no such date, so the field stays empty rather than getting a default.
        QCOMPARE(p.lastAppliedDate, std::nullopt);
        // Nothing in the JSON names the source; reading through fromJson gives remoteConfig.
        QCOMPARE(p.source, PromotionSource::remoteConfig);
        QCOMPARE(Promotion::fromJson(p.toJson()), std::optional(p));
    }

    void readsLooseValuesByTheirRules_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected");
        // A missing list means both tabs, not an empty list.
        QTest::newRow("no countdown tabs") << "{\"promotion_id\":\"a\"}"
                                           << "countdownTabs: [custom_dp, shop]";
        // The list is itself JSON inside a JSON text: the value is the text ["shop"], which has to
        // be parsed a second time.
        QTest::newRow("countdown tabs as text")
            << "{\"promotion_id\":\"a\",\"countdown_tab\":\"[\\\"shop\\\"]\"}"
            << "countdownTabs: [shop]";
        // The unknown name becomes null in its own position and does not make the read fail, so
        // ["home","shop"] still has two entries.
        QTest::newRow("unknown countdown tab")
            << "{\"promotion_id\":\"a\",\"countdown_tab\":[\"home\",\"shop\"]}"
            << "countdownTabs: [null, shop]";
        QTest::newRow("single use as a flag") << "{\"promotion_id\":\"a\",\"single_use_only\":true}"
                                              << "singleUseOnly: false";
        QTest::newRow("single use as text")
            << "{\"promotion_id\":\"a\",\"single_use_only\":\"true\"}"
            << "singleUseOnly: true";
        QTest::newRow("percent as digits") << "{\"promotion_id\":\"a\",\"discount_percent\":\"15\"}"
                                           << "discountPercent: 15";
        // The whole text has to be a number: "15%" gives 0, neither 15 nor a failure.
        QTest::newRow("percent with letters")
            << "{\"promotion_id\":\"a\",\"discount_percent\":\"15%\"}"
            << "discountPercent: 0";
        QTest::newRow("unknown target tab") << "{\"promotion_id\":\"a\",\"target_tab\":\"home\"}"
                                            << "targetTab: null";
    }

    void readsLooseValuesByTheirRules()
    {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        // The temporary QByteArray lives until the end of the full expression, so the pointer
        // stays valid while read parses it.
        const QString text = read(json.toUtf8().constData()).toString();
        QVERIFY2(text.contains(expected), qPrintable(text));
    }

    void withoutAnIdThereIsNoPromotion()
    {
        QCOMPARE(Promotion::fromJson(Json::parse("{\"discount_percent\":5}")), std::nullopt);
        // A null id counts as a missing one, while an id of another type is malformed and throws.
        QCOMPARE(Promotion::fromJson(Json::parse("{\"promotion_id\":null}")), std::nullopt);
        QCOMPARE(Promotion::fromJson(Json()), std::nullopt);
        QCOMPARE(Promotion::fromRemoteConfig(""), std::nullopt);
        QCOMPARE(Promotion::fromRemoteConfig("null"), std::nullopt);
        QCOMPARE(Promotion::fromRemoteConfigArray(""), QList<Promotion>());
        QCOMPARE(
            Promotion::fromRemoteConfigArray("[{\"discount_percent\":5}]"), QList<Promotion>());
        // An element without an id is dropped and its neighbours are kept: three go in, a and b
        // come out.
        QCOMPARE(Promotion::fromRemoteConfigArray(
                     "[{\"promotion_id\":\"a\"},{\"x\":1},{\"promotion_id\":\"b\"}]")
                     .size(),
            2);
    }

    void malformedPromotionsFail_data()
    {
        QTest::addColumn<QString>("text");
        // Chooses the entry point: true for the list reader, false for the reader of a single
        // promotion.
        QTest::addColumn<bool>("asArray");
        QTest::newRow("not json") << "{promotion" << false;
        QTest::newRow("array as one promotion") << "[]" << false;
        // One element that is not an object fails the whole list, unlike an object without an id,
        // which is only left out.
        QTest::newRow("element not an object") << "[{\"promotion_id\":\"a\"},5]" << true;
        QTest::newRow("object as the list") << "{\"promotion_id\":\"a\"}" << true;
        // Dates are strict where tabs and percentages are lenient: a wrong one throws instead of
        // turning into null.
        QTest::newRow("date that does not parse")
            << "{\"promotion_id\":\"a\",\"promotion_end_date\":\"soon\"}" << false;
        QTest::newRow("text field holding a number")
            << "{\"promotion_id\":\"a\",\"promotion_banner_heading\":5}" << false;
        QTest::newRow("id holding a number") << "{\"promotion_id\":7}" << false;
        QTest::newRow("countdown tabs of numbers")
            << "{\"promotion_id\":\"a\",\"countdown_tab\":[1]}" << false;
    }

    void malformedPromotionsFail()
    {
        QFETCH(QString, text);
        QFETCH(bool, asArray);
        if (asArray)
            QVERIFY_THROWS_EXCEPTION(
                std::invalid_argument, (void)Promotion::fromRemoteConfigArray(text));
        else
            QVERIFY_THROWS_EXCEPTION(
                std::invalid_argument, (void)Promotion::fromRemoteConfig(text));
    }
};

// The .moc include below holds the meta-object code of a Q_OBJECT class declared in a .cpp;
// without it the test does not link.
MOSALO_TEST(PromotionTest)
#include "promotion_test.moc"
