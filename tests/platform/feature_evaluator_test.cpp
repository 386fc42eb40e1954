/*
 * Checks the functions that decide which value a feature flag has for an account: hashing,
 * conditions, the split into variations and the evaluation of whole features. The tests are tables
 * of JSON text and expected results, with no state shared between rows. They build on each other:
 * an account's hash, a number from 0 to 1, decides whether it falls into a rule's coverage, range
 * or variation, so many rows use names whose hashes are listed in the comments. Changing a name,
 * seed or hash version in a row therefore changes its expected result.
 */
#include "platform/feature_evaluator.h"
#include "support/test_registry.h"

#include <QTest>

#include <cmath>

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
        // Version 1 results have at most three decimals and version 2 results at most four, so the
        // two versions split accounts in steps of different size.
        QTest::newRow("v1 a") << ""
                              << "a" << 1 << 0.22;
        QTest::newRow("v1 b") << ""
                              << "b" << 1 << 0.077;
        // The text hashed in version 1 is the value followed by the seed, here "ab". The other
        // version 1 rows have an empty seed and hash the bare value.
        QTest::newRow("v1 seed appended") << "b"
                                          << "a" << 1 << 0.946;
        QTest::newRow("v1 long") << ""
                                 << "8952klfjas09ujkasdf" << 1 << 0.549;
        QTest::newRow("v1 symbols") << ""
                                    << "___)((*\":&" << 1 << 0.563;
        // Version 2 gives other numbers for the same input, so changing the version of a running
        // rollout would reshuffle its accounts.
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
        // Checked before it is dereferenced, because the hash is optional.
        QVERIFY(n.has_value());
        // QCOMPARE allows doubles a tiny relative difference, so the decimal literals need not
        // match to the last bit.
        QCOMPARE(*n, expected);
    }

    // No value rather than 0, since 0 is a real position and would put the account into the first
    // part of a rollout.
    void unknownHashVersionGivesNoHash()
    {
        QCOMPARE(features::hash("abc", "def", 99), std::nullopt);
    }

    void evaluatesConditions_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<bool>("expected");
        // The attributes nearly all rows are tested against. They hold text, a flag, a number, a
        // version, a list and a nested object, so a row just has to state its condition.
        const char *account = R"({"uid":"alice","guest":false,"appBuild":42,"appLanguage":"de",
                                  "appVersion":"1.4.2","tags":["a","b"],"father":{"age":70}})";
        QTest::newRow("equal text") << R"({"uid":"alice"})" << account << true;
        QTest::newRow("other text") << R"({"uid":"bob"})" << account << false;
        QTest::newRow("flag") << R"({"guest":false})" << account << true;
        QTest::newRow("number") << R"({"appBuild":42})" << account << true;
        // A missing attribute does not equal a given value, so the condition fails instead of
        // raising an error.
        QTest::newRow("missing attribute") << R"({"country":"NL"})" << account << false;
        QTest::newRow("$in") << R"({"appLanguage":{"$in":["de","nl"]}})" << account << true;
        // A malformed operand makes the condition fail; the single text is not treated as a list
        // of one.
        QTest::newRow("$in not a list") << R"({"appLanguage":{"$in":"de"}})" << account << false;
        QTest::newRow("$nin") << R"({"appLanguage":{"$nin":["de","nl"]}})" << account << false;
        // When the attribute is a list itself, one shared element is enough: "b" is in both.
        QTest::newRow("$in on a list") << R"({"tags":{"$in":["x","b"]}})" << account << true;
        // Several operators on one attribute must all hold: 42 is above 40 and below 50.
        QTest::newRow("$gt/$lt") << R"({"appBuild":{"$gt":40,"$lt":50}})" << account << true;
        QTest::newRow("$gte fails") << R"({"appBuild":{"$gte":43}})" << account << false;
        // The dot steps into the nested object, so "father.age" finds 70.
        QTest::newRow("nested path") << R"({"father.age":{"$gt":65}})" << account << true;
        // Neither pets nor dog exists; a path that breaks off on the way counts as not existing.
        QTest::newRow("$exists false") << R"({"pets.dog":{"$exists":false}})" << account << true;
        QTest::newRow("$ne") << R"({"uid":{"$ne":"alice"}})" << account << false;
        QTest::newRow("$regex") << R"({"uid":{"$regex":"^al"}})" << account << true;
        // A pattern that does not compile counts as not matching and must not throw, since
        // conditions arrive as data.
        QTest::newRow("invalid $regex") << "{\"uid\":{\"$regex\":\"[\"}}" << account << false;
        QTest::newRow("$or") << R"({"$or":[{"uid":"bob"},{"appBuild":42}]})" << account << true;
        // An empty list of alternatives holds, although no alternative is there to match.
        QTest::newRow("empty $or") << R"({"$or":[]})" << account << true;
        QTest::newRow("$and") << R"({"$and":[{"uid":"alice"},{"guest":true}]})" << account << false;
        QTest::newRow("$not") << R"({"$not":{"uid":"bob"}})" << account << true;
        QTest::newRow("$vgt") << R"({"appVersion":{"$vgt":"1.4.0"}})" << account << true;
        // A pre-release sorts before its release, so 1.4.2 is not below 1.4.2-beta. Comparing the
        // numbers alone would call them equal.
        QTest::newRow("$vlt pre-release")
            << R"({"appVersion":{"$vlt":"1.4.2-beta"}})" << account << false;
        QTest::newRow("$size") << R"({"tags":{"$size":2}})" << account << true;
        QTest::newRow("$elemMatch") << R"({"tags":{"$elemMatch":{"$eq":"b"}}})" << account << true;
        QTest::newRow("$type") << R"({"appBuild":{"$type":"number"}})" << account << true;
        // An operator this code does not know makes the condition fail, so a rule using one is
        // skipped rather than applied to everyone.
        QTest::newRow("unknown operator") << R"({"uid":{"$near":"x"}})" << account << false;
        // The text "8" is compared as a number and lies between 5 and 10. Compared as text it
        // would sort after "10" and fail.
        QTest::newRow("text against number") << R"({"n":{"$gt":5,"$lt":10}})"
                                             << R"({"n":"8"})" << true;
        QTest::newRow("not an object") << R"([1,2])" << account << false;
    }

    void evaluatesConditions()
    {
        QFETCH(QString, condition);
        QFETCH(QString, attributes);
        QFETCH(bool, expected);
        // Attributes come first and the condition second. Both are Json, so swapping them would
        // still compile.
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
        // Without a default the value is null, which counts as off.
        QTest::newRow("no default") << R"({})"
                                    << "alice" << false;
        QTest::newRow("force for the account") << forceForAlice << "alice" << true;
        // No rule fits bob, so the default value false remains.
        QTest::newRow("force for another account") << forceForAlice << "bob" << false;
        // With seed "foo" and hash version 2, "def" hashes to 0.2019 and "ab" to 0.2575.
        const QString coverage = R"({"defaultValue":false,"rules":[{"force":true,"coverage":0.22,
            "hashAttribute":"uid","seed":"foo","hashVersion":2}]})";
        QTest::newRow("inside the coverage") << coverage << "def" << true;
        QTest::newRow("outside the coverage") << coverage << "ab" << false;
        // A range can start above 0, which turns the result round: "ab" at 0.2575 lies between
        // 0.25 and 0.3, "def" at 0.2019 lies below.
        const QString range = R"({"defaultValue":false,"rules":[{"force":true,"range":[0.25,0.3],
            "hashAttribute":"uid","seed":"foo","hashVersion":2}]})";
        QTest::newRow("inside the range") << range << "ab" << true;
        QTest::newRow("outside the range") << range << "def" << false;
        // A coverage of 0 has to be told apart from no coverage at all, which would apply the rule
        // to everyone.
        QTest::newRow("zero coverage") << R"({"defaultValue":false,"rules":[{"force":true,
            "coverage":0,"hashAttribute":"uid"}]})"
                                       << "def" << false;
        // The account has no "id" attribute, so a rollout on the default hash attribute
        // leaves everyone out.
        QTest::newRow("rollout on a missing attribute") << R"({"defaultValue":false,"rules":[
            {"force":true,"coverage":1}]})"
                                                        << "def" << false;
        // A filter brings its own attribute, seed and ranges, separate from the hashing of the
        // rule. Its range from 0.2 to 0.21 holds "def" at 0.2019 but not "ab" at 0.2575.
        const QString filter = R"({"defaultValue":false,"rules":[{"force":true,"filters":[
            {"attribute":"uid","seed":"foo","ranges":[[0.2,0.21]]}]}]})";
        QTest::newRow("inside a filter") << filter << "def" << true;
        QTest::newRow("filtered out") << filter << "ab" << false;
        // The first rule is skipped for alice and the second decides with false. The third has no
        // condition and would turn the feature on if evaluation went on.
        QTest::newRow("first matching rule wins") << R"({"defaultValue":true,"rules":[
            {"condition":{"uid":"bob"},"force":true},{"condition":{"uid":"alice"},"force":false},
            {"force":true}]})"
                                                  << "alice" << false;
        // Text counts as on unless it is empty, so the word "false" turns the feature on. A sender
        // must use a real boolean to switch it off.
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
        // The outer object maps feature keys to their definitions, so the feature of the row is
        // put under the key asked for below.
        document["mosalo-tags"] = Json::parse(feature.toStdString());
        // There is no "id" here, which the rows without a "hashAttribute" depend on.
        const Json attributes { { "uid", uid.toStdString() }, { "guest", false } };
        QCOMPARE(
            features::isTruthy(features::evaluate(document, "mosalo-tags", attributes)), expected);
    }

    // Variation hashes with hash version 1 and seed "exp-tags": alice 0.036, dave 0.212,
    // carol 0.289, erin 0.398, bob 0.995; with the feature key "mosalo-tags" as the seed alice
    // gives 0.692 and carol 0.087; with seed "foo" and version 2 "def" 0.2019 and bob 0.3182.
    void putsTheAccountIntoAnExperimentsVariation_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("uid");
        // Holds JSON text, because the value is compared by its dump: the text a is written with
        // its quotes, true without.
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("exposure"); // experiment:variation, empty when not in it
        // Without weights two variations share the range equally, from 0 to 0.5 and from 0.5 to 1.
        // Hence alice at 0.036 gets the first and bob at 0.995 the second.
        const QString halves = R"({"key":"exp-tags","variations":["a","b"],"hashAttribute":"uid"})";
        QTest::newRow("first half") << halves << "alice"
                                    << R"("a")"
                                    << "exp-tags:0";
        QTest::newRow("second half") << halves << "bob"
                                     << R"("b")"
                                     << "exp-tags:1";
        // With no key in the rule, the feature's key serves both as the seed and as the
        // experiment's name in the exposure. That seed moves alice to 0.692, into the second half,
        // where "exp-tags" had put her in the first.
        const QString byFeature = R"({"variations":[false,true],"hashAttribute":"uid"})";
        QTest::newRow("key and seed default to the feature's key") << byFeature << "alice"
                                                                   << "true"
                                                                   << "mosalo-tags:1";
        QTest::newRow("feature's key, first variation") << byFeature << "carol"
                                                        << "false"
                                                        << "mosalo-tags:0";
        // The first variation now ends at 0.1, so carol at 0.289 moves to the second, while alice
        // at 0.036 stays in the first.
        const QString weighted = R"({"key":"exp-tags","variations":["a","b"],
            "hashAttribute":"uid","weights":[0.1,0.9]})";
        QTest::newRow("weights narrow the first variation") << weighted << "carol"
                                                            << R"("b")"
                                                            << "exp-tags:1";
        QTest::newRow("weights keep the first variation") << weighted << "alice"
                                                          << R"("a")"
                                                          << "exp-tags:0";
        // 0.5 and 0.2 add up to 0.7, so the weights are dropped for equal halves, and carol at
        // 0.289 is in the first.
        QTest::newRow("weights that do not add up are equal")
            << R"({"key":"exp-tags","variations":["a","b"],"hashAttribute":"uid",
                "weights":[0.5,0.2]})"
            << "carol"
            << R"("a")"
            << "exp-tags:0";
        // Coverage shortens each variation from its own start: they cover 0 to 0.25 and 0.5 to
        // 0.75. So dave at 0.212 is in, and erin at 0.398 falls into the gap between them and
        // keeps the default.
        const QString half = R"({"key":"exp-tags","variations":["a","b"],"hashAttribute":"uid",
            "coverage":0.5})";
        QTest::newRow("inside the coverage") << half << "dave"
                                             << R"("a")"
                                             << "exp-tags:0";
        QTest::newRow("outside the coverage") << half << "erin"
                                              << R"("default")"
                                              << "";
        // Given ranges replace the ones worked out from weights and coverage. Here erin at 0.398
        // is in the second, and bob at 0.995 lies beyond both.
        const QString ranges = R"({"key":"exp-tags","variations":["a","b"],"hashAttribute":"uid",
            "ranges":[[0,0.3],[0.3,0.4]]})";
        QTest::newRow("given ranges") << ranges << "erin"
                                      << R"("b")"
                                      << "exp-tags:1";
        QTest::newRow("outside the given ranges") << ranges << "bob"
                                                  << R"("default")"
                                                  << "";
        // With this seed and version bob is at 0.3182, past the 0.25 where the first variation
        // ends.
        QTest::newRow("own seed and hash version")
            << R"({"key":"exp-tags","variations":["a","b"],"hashAttribute":"uid","seed":"foo",
                "hashVersion":2,"weights":[0.25,0.75]})"
            << "bob"
            << R"("b")"
            << "exp-tags:1";
        QTest::newRow("condition passes")
            << R"({"key":"exp-tags","variations":["a","b"],"hashAttribute":"uid",
                "condition":{"guest":false}})"
            << "alice"
            << R"("a")"
            << "exp-tags:0";
        QTest::newRow("condition fails")
            << R"({"key":"exp-tags","variations":["a","b"],"hashAttribute":"uid",
                "condition":{"guest":true}})"
            << "alice"
            << R"("default")"
            << "";
        QTest::newRow("filtered out")
            << R"({"key":"exp-tags","variations":["a","b"],"hashAttribute":"uid",
                "filters":[{"attribute":"uid","seed":"foo","ranges":[[0.9,1]]}]})"
            << "alice"
            << R"("default")"
            << "";
        // No "hashAttribute" is named and the default one, "id", is missing from the attributes,
        // so the account cannot be placed in a variation.
        QTest::newRow("no value to hash") << R"({"key":"exp-tags","variations":["a","b"]})"
                                          << "alice"
                                          << R"("default")"
                                          << "";
        QTest::newRow("one variation is no experiment")
            << R"({"key":"exp-tags","variations":["a"],"hashAttribute":"uid"})"
            << "alice"
            << R"("default")"
            << "";
        // The exposure is recorded, but evaluation goes on as if the rule had not decided. No rule
        // follows, so the default value is the result.
        QTest::newRow("pass-through variation counts the account in, keeps the value")
            << R"({"key":"exp-tags","variations":["a","b"],"hashAttribute":"uid",
                "meta":[{"passthrough":true},{}]})"
            << "alice"
            << R"("default")"
            << "exp-tags:0";
        // When a rule has both, force takes precedence over the variations and no exposure is
        // recorded.
        QTest::newRow("a force rule is no experiment")
            << R"({"key":"exp-tags","variations":["a","b"],"hashAttribute":"uid",
                "force":"forced"})"
            << "alice"
            << R"("forced")"
            << "";
    }

    void putsTheAccountIntoAnExperimentsVariation()
    {
        QFETCH(QString, rule);
        QFETCH(QString, uid);
        QFETCH(QString, value);
        QFETCH(QString, exposure);
        Json document = Json::object();
        // The default is a text that none of the variations use, so a result of "default" shows
        // that the rule gave no value.
        document["mosalo-tags"] = { { "defaultValue", "default" },
            { "rules", Json::array({ Json::parse(rule.toStdString()) }) } };
        const Json attributes { { "uid", uid.toStdString() }, { "guest", false } };
        const auto result = features::evaluateFeature(document, "mosalo-tags", attributes);
        QCOMPARE(QString::fromStdString(result.value.dump()), value);
        QStringList exposures;
        for (const auto &[key, variation] : result.exposures)
            exposures << QString::fromStdString(key) + ':' + QString::number(variation);
        // With no exposures the joined text is empty, which matches the rows that expect none.
        QCOMPARE(exposures.join(','), exposure);
    }

    void laterRulesDecideWhenTheAccountIsNotInTheExperiment()
    {
        // carol hashes to 0.289 with seed "exp-tags": outside a 0.2 coverage, in the first half
        // of the second experiment. An account without the hashed attribute is in neither.
        const Json document = parse(R"({"mosalo-tags":{"defaultValue":"default","rules":[
            {"key":"exp-tags","variations":["a","b"],"hashAttribute":"uid","coverage":0.2},
            {"key":"exp-other","variations":["c","d"],"hashAttribute":"uid","seed":"exp-tags"},
            {"force":"forced"}]}})");
        const auto result
            = features::evaluateFeature(document, "mosalo-tags", { { "uid", "carol" } });
        QVERIFY(result.value == Json("c"));
        // The first experiment must leave no trace: its halves cover 0 to 0.1 and 0.5 to 0.6, and
        // an account at 0.289 outside them is not counted as having seen it.
        const std::vector<features::ExperimentExposure> expected { { "exp-other", 0 } };
        QVERIFY(result.exposures == expected);
        // Without a uid both experiments are passed over, and the last rule, which needs no hash,
        // decides.
        QVERIFY(
            features::evaluate(document, "mosalo-tags", { { "guest", false } }) == Json("forced"));
    }

    void splitsVariationsByWeightAndCoverage_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("coverage");
        QTest::addColumn<QString>("weights");
        // Flattened to start, end, start, end, so n variations give 2n numbers.
        QTest::addColumn<QList<double>>("expected"); // start and end of each variation
        QTest::newRow("equal halves") << 2 << 1.0 << "null" << QList<double> { 0, 0.5, 0.5, 1 };
        // Each of the four starts at its full share, at steps of 0.25, but covers half of it,
        // 0.125. Raising the coverage later therefore extends the ranges without moving accounts
        // from one variation to another.
        QTest::newRow("coverage scales each variation")
            << 4 << 0.5 << "null"
            << QList<double> { 0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875 };
        QTest::newRow("weights") << 2 << 1.0 << "[0.1,0.9]" << QList<double> { 0, 0.1, 0.1, 1 };
        // The sum 1.005 is close enough to 1 to keep the weights as given. They are not rescaled,
        // so the last range ends slightly above 1.
        QTest::newRow("weights near enough to 1")
            << 2 << 1.0 << "[0.3,0.705]" << QList<double> { 0, 0.3, 0.3, 1.005 };
        QTest::newRow("weights not adding up")
            << 2 << 1.0 << "[0.3,0.3]" << QList<double> { 0, 0.5, 0.5, 1 };
        // The two weights add up to 1, but there are three variations, so equal thirds are used.
        QTest::newRow("a weight too few")
            << 3 << 1.0 << "[0.5,0.5]"
            << QList<double> { 0, 1.0 / 3, 1.0 / 3, 2.0 / 3, 2.0 / 3, 1 };
        QTest::newRow("coverage above 1") << 2 << 1.5 << "null" << QList<double> { 0, 0.5, 0.5, 1 };
        // Treated as a coverage of 0: the variations keep their starting points but have no width.
        // A coverage above 1 is likewise held at 1, as the row before shows.
        QTest::newRow("negative coverage")
            << 2 << -1.0 << "null" << QList<double> { 0, 0, 0.5, 0.5 };
        QTest::newRow("no variations") << 0 << 1.0 << "null" << QList<double> {};
    }

    void splitsVariationsByWeightAndCoverage()
    {
        QFETCH(int, count);
        QFETCH(double, coverage);
        QFETCH(QString, weights);
        QFETCH(QList<double>, expected);
        QList<double> bounds;
        for (const auto &[start, end] :
            features::bucketRanges(count, coverage, Json::parse(weights.toStdString())))
            bounds << start << end;
        // Ends the test on a mismatch, so the loop below cannot index past the end of the expected
        // list.
        QCOMPARE(bounds.size(), expected.size());
        for (qsizetype at = 0; at < bounds.size(); ++at)
            QVERIFY2(std::abs(bounds[at] - expected[at]) < 1e-9,
                qPrintable(QStringLiteral("%1 at %2").arg(bounds[at]).arg(at)));
    }

    void unknownOrMalformedFeaturesAreNull()
    {
        // The first entry is a bare true instead of an object with a default value; the second is
        // well formed.
        const Json document = parse(R"({"mosalo-tags":true,"mosalo-stats":{"defaultValue":true}})");
        // Three ways to have no usable definition: the key is absent, its entry is not an object,
        // or the whole document is not an object. Each gives null instead of an error.
        QVERIFY(features::evaluate(document, "mosalo-catalogue", {}).is_null());
        QVERIFY(features::evaluate(document, "mosalo-tags", {}).is_null());
        QVERIFY(features::evaluate(Json::array(), "mosalo-stats", {}).is_null());
        // A malformed neighbour must not spoil the valid entry in the same document.
        QVERIFY(features::evaluate(document, "mosalo-stats", {}) == Json(true));
    }
};

// As the class is defined in a source file, its generated code is included right here, after the
// definition it depends on.
MOSALO_TEST(FeatureEvaluatorTest)
#include "feature_evaluator_test.moc"
