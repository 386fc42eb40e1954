#include "platform/feature_evaluator.h"
#include "support/test_registry.h"

#include <QTest>

using namespace mosalo;

namespace {
Json parse(const char *text)
{
    return Json::parse(text);
}
} // namespace

class FeatureEvaluatorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Reference vectors of the clients of the feature-flag service.
    void hashesLikeTheServiceClients_data()
    {
        QTest::addColumn<QString>("seed");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("version");
        QTest::addColumn<double>("expected");
        QTest::newRow("v1 a") << ""
                              << "a" << 1 << 0.22;
        QTest::newRow("v1 b") << ""
                              << "b" << 1 << 0.077;
        QTest::newRow("v1 seed appended") << "b"
                                          << "a" << 1 << 0.946;
        QTest::newRow("v1 long") << ""
                                 << "8952klfjas09ujkasdf" << 1 << 0.549;
        QTest::newRow("v1 symbols") << ""
                                    << "___)((*\":&" << 1 << 0.563;
        QTest::newRow("v2 seed a") << "seed"
                                   << "a" << 2 << 0.0505;
        QTest::newRow("v2 seed b") << "seed"
                                   << "b" << 2 << 0.2696;
        QTest::newRow("v2 foo ab") << "foo"
                                   << "ab" << 2 << 0.2575;
        QTest::newRow("v2 foo def") << "foo"
                                    << "def" << 2 << 0.2019;
        QTest::newRow("v2 long") << "89123klj"
                                 << "8952klfjas09ujkasdf" << 2 << 0.124;
    }

    void hashesLikeTheServiceClients()
    {
        QFETCH(QString, seed);
        QFETCH(QString, value);
        QFETCH(int, version);
        QFETCH(double, expected);
        const auto n = features::hash(seed, value, version);
        QVERIFY(n.has_value());
        QCOMPARE(*n, expected);
    }

    void unknownHashVersionGivesNoHash()
    {
        QCOMPARE(features::hash("abc", "def", 99), std::nullopt);
    }

    void evaluatesConditions_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<bool>("expected");
        const char *account = R"({"uid":"alice","guest":false,"appBuild":42,"appLanguage":"de",
                                  "appVersion":"1.4.2","tags":["a","b"],"father":{"age":70}})";
        QTest::newRow("equal text") << R"({"uid":"alice"})" << account << true;
        QTest::newRow("other text") << R"({"uid":"bob"})" << account << false;
        QTest::newRow("flag") << R"({"guest":false})" << account << true;
        QTest::newRow("number") << R"({"appBuild":42})" << account << true;
        QTest::newRow("missing attribute") << R"({"country":"NL"})" << account << false;
        QTest::newRow("$in") << R"({"appLanguage":{"$in":["de","nl"]}})" << account << true;
        QTest::newRow("$in not a list") << R"({"appLanguage":{"$in":"de"}})" << account << false;
        QTest::newRow("$nin") << R"({"appLanguage":{"$nin":["de","nl"]}})" << account << false;
        QTest::newRow("$in on a list") << R"({"tags":{"$in":["x","b"]}})" << account << true;
        QTest::newRow("$gt/$lt") << R"({"appBuild":{"$gt":40,"$lt":50}})" << account << true;
        QTest::newRow("$gte fails") << R"({"appBuild":{"$gte":43}})" << account << false;
        QTest::newRow("nested path") << R"({"father.age":{"$gt":65}})" << account << true;
        QTest::newRow("$exists false") << R"({"pets.dog":{"$exists":false}})" << account << true;
        QTest::newRow("$ne") << R"({"uid":{"$ne":"alice"}})" << account << false;
        QTest::newRow("$regex") << R"({"uid":{"$regex":"^al"}})" << account << true;
        QTest::newRow("invalid $regex") << "{\"uid\":{\"$regex\":\"[\"}}" << account << false;
        QTest::newRow("$or") << R"({"$or":[{"uid":"bob"},{"appBuild":42}]})" << account << true;
        QTest::newRow("empty $or") << R"({"$or":[]})" << account << true;
        QTest::newRow("$and") << R"({"$and":[{"uid":"alice"},{"guest":true}]})" << account << false;
        QTest::newRow("$not") << R"({"$not":{"uid":"bob"}})" << account << true;
        QTest::newRow("$vgt") << R"({"appVersion":{"$vgt":"1.4.0"}})" << account << true;
        QTest::newRow("$vlt pre-release")
            << R"({"appVersion":{"$vlt":"1.4.2-beta"}})" << account << false;
        QTest::newRow("$size") << R"({"tags":{"$size":2}})" << account << true;
        QTest::newRow("$elemMatch") << R"({"tags":{"$elemMatch":{"$eq":"b"}}})" << account << true;
        QTest::newRow("$type") << R"({"appBuild":{"$type":"number"}})" << account << true;
        QTest::newRow("unknown operator") << R"({"uid":{"$near":"x"}})" << account << false;
        QTest::newRow("text against number") << R"({"n":{"$gt":5,"$lt":10}})"
                                             << R"({"n":"8"})" << true;
        QTest::newRow("not an object") << R"([1,2])" << account << false;
    }

    void evaluatesConditions()
    {
        QFETCH(QString, condition);
        QFETCH(QString, attributes);
        QFETCH(bool, expected);
        QCOMPARE(features::evalCondition(
                     Json::parse(attributes.toStdString()), Json::parse(condition.toStdString())),
            expected);
    }

    void evaluatesFeatures_data()
    {
        QTest::addColumn<QString>("feature");
        QTest::addColumn<QString>("uid");
        QTest::addColumn<bool>("expected");
        const QString forceForAlice = R"({"defaultValue":false,
            "rules":[{"condition":{"uid":"alice"},"force":true}]})";
        QTest::newRow("default on") << R"({"defaultValue":true})"
                                    << "alice" << true;
        QTest::newRow("no default") << R"({})"
                                    << "alice" << false;
        QTest::newRow("force for the account") << forceForAlice << "alice" << true;
        QTest::newRow("force for another account") << forceForAlice << "bob" << false;
        // With seed "foo" and hash version 2, "def" hashes to 0.2019 and "ab" to 0.2575.
        const QString coverage = R"({"defaultValue":false,"rules":[{"force":true,"coverage":0.22,
            "hashAttribute":"uid","seed":"foo","hashVersion":2}]})";
        QTest::newRow("inside the coverage") << coverage << "def" << true;
        QTest::newRow("outside the coverage") << coverage << "ab" << false;
        const QString range = R"({"defaultValue":false,"rules":[{"force":true,"range":[0.25,0.3],
            "hashAttribute":"uid","seed":"foo","hashVersion":2}]})";
        QTest::newRow("inside the range") << range << "ab" << true;
        QTest::newRow("outside the range") << range << "def" << false;
        QTest::newRow("zero coverage") << R"({"defaultValue":false,"rules":[{"force":true,
            "coverage":0,"hashAttribute":"uid"}]})"
                                       << "def" << false;
        // The account has no "id" attribute, so a rollout on the default hash attribute
        // leaves everyone out.
        QTest::newRow("rollout on a missing attribute") << R"({"defaultValue":false,"rules":[
            {"force":true,"coverage":1}]})"
                                                        << "def" << false;
        const QString filter = R"({"defaultValue":false,"rules":[{"force":true,"filters":[
            {"attribute":"uid","seed":"foo","ranges":[[0.2,0.21]]}]}]})";
        QTest::newRow("inside a filter") << filter << "def" << true;
        QTest::newRow("filtered out") << filter << "ab" << false;
        QTest::newRow("first matching rule wins") << R"({"defaultValue":true,"rules":[
            {"condition":{"uid":"bob"},"force":true},{"condition":{"uid":"alice"},"force":false},
            {"force":true}]})"
                                                  << "alice" << false;
        QTest::newRow("experiment rules are skipped") << R"({"defaultValue":false,"rules":[
            {"variations":[false,true],"hashAttribute":"uid"}]})"
                                                      << "alice" << false;
        QTest::newRow("text false is on") << R"({"defaultValue":"false"})"
                                          << "alice" << true;
        QTest::newRow("zero is off") << R"({"defaultValue":0})"
                                     << "alice" << false;
        QTest::newRow("empty object is on") << R"({"defaultValue":{}})"
                                            << "alice" << true;
    }

    void evaluatesFeatures()
    {
        QFETCH(QString, feature);
        QFETCH(QString, uid);
        QFETCH(bool, expected);
        Json document = Json::object();
        document["mosalo-tags"] = Json::parse(feature.toStdString());
        const Json attributes { { "uid", uid.toStdString() }, { "guest", false } };
        QCOMPARE(
            features::isTruthy(features::evaluate(document, "mosalo-tags", attributes)), expected);
    }

    void unknownOrMalformedFeaturesAreNull()
    {
        const Json document = parse(R"({"mosalo-tags":true,"mosalo-stats":{"defaultValue":true}})");
        QVERIFY(features::evaluate(document, "mosalo-catalogue", {}).is_null());
        QVERIFY(features::evaluate(document, "mosalo-tags", {}).is_null());
        QVERIFY(features::evaluate(Json::array(), "mosalo-stats", {}).is_null());
        QVERIFY(features::evaluate(document, "mosalo-stats", {}) == Json(true));
    }
};

MOSALO_TEST(FeatureEvaluatorTest)
#include "feature_evaluator_test.moc"
