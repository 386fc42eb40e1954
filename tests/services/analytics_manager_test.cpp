/*
 * Checks what the analytics manager hands to its two receivers, the collector's queue and the
 * platform sink, for one call at a time. Before each test or data row, init() builds a new manager
 * on a manual clock, with a flush delay of an hour so that events stay queued while they are
 * inspected. One data-driven test has handwritten rows; the other reads the events table itself
 * and calls the generated methods by name. Expected parameters travel as JSON text and are
 * compared as dumps, so a number sent as a text counts as a difference.
 */
#include "build_settings.h"
#include "services/analytics_collector.h"
#include "services/analytics_manager.h"
#include "support/await_task.h"
#include "support/recording_analytics_sink.h"
#include "support/test_registry.h"
#include "utils/clock.h"
#include "utils/crash_reporter.h"
#include "utils/locator.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTcpServer>
#include <QTest>
#include <QVariant>

#include <functional>

using namespace mosalo;

using EventCall = std::function<void(mosalo::AnalyticsManager &)>;
// Lets QTest::addColumn and QFETCH carry the callable, since they work on declared metatypes.
Q_DECLARE_METATYPE(EventCall)

namespace mosalo::test {
// Generated from the events table: each of its methods by name, called with one argument per
// parameter that is no fixed value; an invalid QVariant is an absent optional.
using AnalyticsEventCall = std::function<void(AnalyticsEvents &, const QVariantList &)>;
const QHash<QString, AnalyticsEventCall> &analyticsEventCalls();
} // namespace mosalo::test

namespace {
// Expected parameters written with single quotes, to keep the table readable.
Json params(const char *text)
{
    // Turns {'ms':1234} into {"ms":1234} before parsing. Every single quote is replaced, so an
    // expected value cannot contain an apostrophe.
    return Json::parse(QByteArray(text).replace('\'', '"').toStdString());
}

// Keeps the custom keys as "key=value" and drops errors and user identifiers, so a test that uses
// it can say nothing about those two.
class KeyRecorder final : public CrashReporter {
public:
    void recordError(const QString &, const QString &, const QString &) override { }
    void setUserIdentifier(const QString &) override { }
    void setCustomKey(const QString &key, const QString &value) override
    {
        keys << key + "=" + value;
    }
    QStringList keys;
};
// What the platform sink receives for an event: the name and each key and value as lower-case
// text (a text without its quotes), in the event's order.
QString sinkCall(const QString &name, const Json &parameters)
{
    QStringList pairs;
    // Parameters that are no object, such as JSON null, leave the list empty and give "name()".
    if (parameters.is_object()) {
        for (const auto &[key, value] : parameters.items()) {
            // Strings are taken raw because dump() would add quotes. A null becomes an empty text,
            // so {"details":null} reads "details=", and numbers and booleans use their JSON form,
            // such as 2.5 or true.
            const QString text = value.is_string()
                ? QString::fromStdString(value.get<std::string>())
                : value.is_null() ? QString()
                                  : QString::fromStdString(value.dump());
            pairs << QString::fromStdString(key).toLower() + "=" + text.toLower();
        }
    }
    return name.toLower() + "(" + pairs.join(",") + ")";
}

// One line of the events table, read the way its head comment describes it.
struct TableEvent {
    QString method;
    QString name;
    QStringList parameters;
};

QList<TableEvent> tableEvents()
{
    QFile file(QStringLiteral(MOSALO_ANALYTICS_EVENTS));
    // Stops the whole run, because without the table there are no rows to build and no event would
    // be checked.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        qFatal("The events table cannot be read");
    QList<TableEvent> events;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList columns = line.split(u'\t');
        // value() gives an empty text for a column that is not there, so a line of two columns is
        // an event without parameters. Skipping empty parts keeps an empty third column from
        // becoming one nameless parameter. Parameters are split at spaces, so a default or fixed
        // value with a space in it would be cut in two.
        events.append({ columns.value(0),
            columns.value(1),
            columns.value(2).split(u' ', Qt::SkipEmptyParts) });
    }
    return events;
}

// A value of the parameter's type that differs from parameter to parameter; texts in mixed
// case, to see what the platform sink lowers.
QVariant sampleOf(const QString &key, const QString &type, int index)
{
    if (type == u"text")
        return QString(QStringLiteral("Value Of ") + key);
    // Stored as qint64 on purpose: jsonOf recognises LongLong, not Int. Index 0 gives 2 and index
    // 3 gives 5.
    if (type == u"int")
        return qint64(index + 2);
    // The half keeps the value from being a whole number, so a real that was rounded to an integer
    // would show.
    if (type == u"real")
        return index + 0.5;
    // Any other type is treated as a boolean. It alternates, so two neighbouring booleans differ
    // and a swap between them is noticed.
    return index % 2 == 0;
}

Json jsonOf(const QVariant &value)
{
    // Goes by the type stored in the QVariant, not by the table. A plain int would fall through to
    // the default and come out as true or false, so a new kind of sample needs its own case here.
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return value.toString().toStdString();
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::Double:
        return value.toDouble();
    default:
        return value.toBool();
    }
}
} // namespace

class AnalyticsManagerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // The manual clock goes in before the manager is built, so that construction already runs
        // under it. Time then moves only when a test advances it.
        clock_ = std::make_shared<ManualClock>(QDateTime(QDate(2026, 5, 4), QTime(8, 0), Qt::UTC));
        setAppClock(clock_);
        sink_ = std::make_shared<test::RecordingAnalyticsSink>();
        manager_ = makeManager(QStringLiteral("http://127.0.0.1:1/api/events"));
    }
    void cleanup()
    {
        // The manager goes first, while the manual clock is still installed.
        manager_.reset();
        setAppClock(nullptr);
    }

    // The events whose parameters AnalyticsManager computes itself; the table's events are
    // taken from the table below.
    void recordsTheComputedEvents_data()
    {
        QTest::addColumn<EventCall>("call");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parameters");
        // Parses and dumps the expected text again, so that it has the same spacing and number
        // format as the dump of the recorded event it is compared with.
        const auto row = [](const char *tag, EventCall call, const char *name, const char *json) {
            QTest::newRow(tag) << call << QString::fromLatin1(name)
                               << QString::fromStdString(params(json).dump());
        };
        using M = AnalyticsManager;
        // The 1234 is the time by which the test function moves the clock between starting the
        // stopwatch and making the call.
        row(
            "appReady",
            [](M &m) { m.appReady(true, false, "powersync"); },
            "app_ready",
            "{'ms':1234,'first_launch':true,'direct':false,'sync_mode':'powersync'}");
        row(
            "logPlatformNativeEvent",
            [](M &m) { m.logPlatformNativeEvent("native_Thing", QStringLiteral("Details")); },
            "native_Thing",
            "{'details':'Details'}");
        // Absent details stay in the event as null rather than being left out, unlike the empty
        // error of desktopUpdateFailed below.
        row(
            "logPlatformNativeEvent without details",
            [](M &m) { m.logPlatformNativeEvent("native_thing", std::nullopt); },
            "native_thing",
            "{'details':null}");
        row(
            "desktopUpdateFailed",
            [](M &m) { m.desktopUpdateFailed("restart", "disk full"); },
            "desktop_update_failed",
            "{'stage':'restart','error':'disk full'}");
        // An empty error drops the key altogether instead of sending an empty text.
        row(
            "desktopUpdateFailed without error",
            [](M &m) { m.desktopUpdateFailed("restart", ""); },
            "desktop_update_failed",
            "{'stage':'restart'}");
        row(
            "addFormOpened for a kit",
            [](M &m) { m.addFormOpened(false, "fab", true); },
            "project_add_opened",
            "{'source':'fab','first_kit':true}");
        // The first argument selects the event's name, project_add_opened or wishlist_add_opened.
        // Leaving out the last one sends first_kit as false.
        row(
            "addFormOpened for the wishlist",
            [](M &m) { m.addFormOpened(true, "fab"); },
            "wishlist_add_opened",
            "{'source':'fab','first_kit':false}");
        // The status goes in as the number 413 and is recorded as the text '413', so that it
        // shares one type with the 'none' of the next row.
        row(
            "hetznerPhotoUploadFailed",
            [](M &m) { m.hetznerPhotoUploadFailed(QStringLiteral("put"), 413); },
            "hetzner_photo_upload_failed",
            "{'stage':'put','status_code':'413'}");
        row(
            "hetznerPhotoUploadFailed without answer",
            [](M &m) { m.hetznerPhotoUploadFailed(std::nullopt, std::nullopt); },
            "hetzner_photo_upload_failed",
            "{'stage':'unknown','status_code':'none'}");
        // The build's platform word, as the requests' headers send it.
        row(
            "canvasSizesShaderFailed",
            [](M &m) { m.canvasSizesShaderFailed("no gpu"); },
            "canvas_sizes_shader_failed",
            ("{'platform':'" + std::string(build::kPlatform) + "','error':'no gpu'}").c_str());
        row(
            "exportStarted",
            [](M &m) {
                m.exportStarted({ "zip", "settings", "desktop", false });
            },
            "export_started",
            "{'kind':'zip','source':'settings','platform':'desktop','guest':false}");
        // The numbers 1 to 7 are all different, so two counts swapped on the way into the event
        // would show. The 0 after the outcome is photos_missing.
        row(
            "exportCompleted",
            [](M &m) {
                m.exportCompleted(
                    { "zip", "settings", "desktop", true }, { 1, 2, 3, 4, 5, 6, 7 }, "saved", 0);
            },
            "export_completed",
            "{'kind':'zip','source':'settings','platform':'desktop','guest':true,"
            "'project_count':1,'wishlist_count':2,'photo_count':3,'stock_count':4,"
            "'custom_color_count':5,'size_bytes':6,'duration_ms':7,'outcome':'saved',"
            "'photos_missing':0}");
        row(
            "exportFailed",
            [](M &m) {
                m.exportFailed(
                    { "zip", "settings", "desktop", false }, "write", "ExportNoSpaceException");
            },
            "export_failed",
            "{'kind':'zip','source':'settings','platform':'desktop','guest':false,"
            "'stage':'write','reason':'ExportNoSpaceException'}");
    }
    void recordsTheComputedEvents()
    {
        QFETCH(EventCall, call);
        QFETCH(QString, name);
        QFETCH(QString, parameters);
        // The stopwatch is reached through the class and not through this row's manager, so it is
        // restarted for each row. Starting it before the clock moves makes the elapsed time
        // exactly 1234 ms.
        AnalyticsManager::sinceAppStart().start();
        clock_->advanceMs(1234);
        call(*manager_);

        // Looks at the last entry, because the queue already holds one before the test makes its
        // call.
        const Json &event = manager_->collector().queued().back();
        QCOMPARE(QString::fromStdString(event["name"].get<std::string>()), name);
        const Json expected = Json::parse(parameters.toStdString());
        // The collector gets an empty map for an event without parameters.
        const Json expectedProperties = expected.is_null() ? Json::object() : expected;
        QCOMPARE(QString::fromStdString(event["properties"].dump()),
            QString::fromStdString(expectedProperties.dump()));
        // The sink is new for each row, so a size of 1 means that the call reached it exactly
        // once.
        QCOMPARE(sink_->calls.size(), 1);
        QCOMPARE(sink_->calls.back(), sinkCall(name, expected));
    }

    // Every line of the events table, once with every parameter given and, when it has
    // optional ones, once without them: absent ones left out or sent as their default, fixed
    // values always sent.
    void recordsEveryEventOfTheTable_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("arguments");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parameters");
        const QList<TableEvent> events = tableEvents();
        // An empty list fails here, since it would leave the test function with nothing to check.
        QVERIFY(!events.isEmpty());
        for (const TableEvent &event : events) {
            // An event with the parameters action:text check_id:text? source="x" gives two rows.
            // The first passes two values and expects all three keys; the second passes an action
            // and an invalid QVariant and expects only action and source.
            for (const bool withOptional : { true, false }) {
                QVariantList arguments;
                Json expected = Json::object();
                bool hasOptional = false;
                for (const QString &parameter : event.parameters) {
                    const qsizetype colon = parameter.indexOf(u':');
                    const qsizetype equals = parameter.indexOf(u'=');
                    // A parameter is fixed when it has no colon or when the equals sign comes
                    // first. In source="a:b" the equals sign is at 6 and the colon at 9, so it is
                    // fixed; in x:int?=3 the colon is at 1 and the equals sign at 6, so it is a
                    // real parameter with a default.
                    if (colon < 0 || (equals >= 0 && equals < colon)) {
                        expected[parameter.left(equals).toStdString()]
                            = Json::parse(parameter.mid(equals + 1).toStdString());
                        continue;
                    }
                    const QString key = parameter.left(colon);
                    QString type = parameter.mid(colon + 1);
                    // For x:int?=3 the text after the colon is int?=3: the mark is at 3, the
                    // fallback becomes "=3" and the type is cut to int. For x:text? the fallback
                    // is empty, which means there is no default.
                    const qsizetype mark = type.indexOf(u'?');
                    const bool optional = mark >= 0;
                    const QString fallback = optional ? type.mid(mark + 1) : QString();
                    type = type.left(optional ? mark : type.size());
                    hasOptional = hasOptional || optional;
                    if (optional && !withOptional) {
                        // The invalid value holds the place of the absent parameter, so that the
                        // arguments after it keep their positions.
                        arguments.append(QVariant());
                        // With a default the key is still expected, holding that default; without
                        // one it must be missing from the event.
                        if (fallback.startsWith(u'='))
                            expected[key.toStdString()]
                                = Json::parse(fallback.mid(1).toStdString());
                        continue;
                    }
                    // The index counts the arguments so far. Fixed values add none, so they do not
                    // shift the samples.
                    const QVariant value = sampleOf(key, type, int(arguments.size()));
                    arguments.append(value);
                    expected[key.toStdString()] = jsonOf(value);
                }
                // Without optional parameters the second pass would only repeat the first row.
                if (!withOptional && !hasOptional)
                    continue;
                QTest::addRow("%s%s",
                    qPrintable(event.method),
                    withOptional ? "" : " without optional parameters")
                    << event.method << arguments << event.name
                    << QString::fromStdString(expected.dump());
            }
        }
    }
    void recordsEveryEventOfTheTable()
    {
        QFETCH(QString, method);
        QFETCH(QVariantList, arguments);
        QFETCH(QString, name);
        QFETCH(QString, parameters);
        const auto call = test::analyticsEventCalls().constFind(method);
        // Fails with the method's name when the generated map lacks it, before the iterator is
        // dereferenced. The table read here and the one the map was generated from have to agree.
        QVERIFY2(call != test::analyticsEventCalls().cend(), qPrintable(method));
        (*call)(*manager_, arguments);

        const Json &event = manager_->collector().queued().back();
        QCOMPARE(QString::fromStdString(event["name"].get<std::string>()), name);
        // The expected text was itself written by dump(), so it can be compared directly.
        QCOMPARE(QString::fromStdString(event["properties"].dump()), parameters);
        QCOMPARE(sink_->calls.size(), 1);
        QCOMPARE(sink_->calls.back(), sinkCall(name, Json::parse(parameters.toStdString())));
    }

    void thePlatformSinkGetsLowerCaseTexts()
    {
        manager_->switchTab(QStringLiteral("View Hours"));
        manager_->tagCreated(QStringLiteral("Kit_Page"), 12);
        manager_->tagUpdated(true, false, true);
        manager_->leftoversAdded(3, 2.5, QStringLiteral("x"));
        manager_->logPlatformNativeEvent(QStringLiteral("Native_Event"), std::nullopt);
        QCOMPARE(sink_->calls,
            (QStringList { "switch_tab(tabid=view hours)",
                "tag_created(source=kit_page,tags_total=12)",
                "tag_updated(renamed=true,recoloured=false,described=true)",
                "leftovers_added(colours=3,bags=2.5,from=x)",
                "native_event(details=)" }));
        // The collector keeps case and types.
        const auto &queued = manager_->collector().queued();
        // The first call is found at index 1, because an entry the test did not ask for comes
        // before it. That entry does not reach the sink, whose five calls above match the five
        // made here.
        QCOMPARE(QString::fromStdString(queued[1]["properties"].dump()),
            QStringLiteral("{\"tabId\":\"View Hours\"}"));
        // The sink was given 12 as text, while the collector must still hold a number.
        QVERIFY(queued[2]["properties"]["tags_total"].is_number_integer());
    }

    void loginAndSignUpUseTheStandardEvents()
    {
        manager_->loginSuccess(QStringLiteral("u1"));
        manager_->signupSuccess();
        // The two receivers get different names for the same call: the sink sees login and
        // sign_up, both with the method email, and the collector keeps login_success and
        // signup_success. The user id u1 appears in neither login event.
        QCOMPARE(sink_->calls, (QStringList { "login(method=email)", "sign_up(method=email)" }));
        const auto &queued = manager_->collector().queued();
        QCOMPARE(queued[1]["name"].get<std::string>(), "login_success");
        QCOMPARE(queued[1]["properties"].dump(), "{}");
        QCOMPARE(queued[2]["name"].get<std::string>(), "signup_success");
        QCOMPARE(queued[2]["properties"].dump(), "{\"method\":\"email\"}");
    }

    void desktopUpdateFailedCutsTheErrorTo300Characters()
    {
        // Makes 299 + 5 + 196 = 500 characters with the cut falling inside "bcdef". The first 300
        // are the 299 letters a and the b, so a cut one character early would end in "aa" and one
        // character late in "bc".
        const QString error = QString(299, QLatin1Char('a')) + "bcdef" + QString(196, 'z');
        manager_->desktopUpdateFailed(QStringLiteral("restart"), error);
        const Json &properties = manager_->collector().queued().back()["properties"];
        const QString sent = QString::fromStdString(properties["error"].get<std::string>());
        QCOMPARE(sent.size(), 300);
        QCOMPARE(sent, error.left(300));
        QVERIFY(sent.endsWith("ab"));
    }

    void userIdAndSyncModeReachTheirReceivers()
    {
        auto keys = std::make_shared<KeyRecorder>();
        CrashReporter::install(keys);
        manager_->setAnalyticsUserId(QStringLiteral("u9"));
        manager_->setSyncMode(QStringLiteral("powersync"));
        manager_->screenViewed(QStringLiteral("/settings"));
        // Taken out before the comparisons, because a failing QCOMPARE returns at once and would
        // leave the recorder installed for later tests.
        CrashReporter::install(nullptr);
        // Only the sync mode arrives as a custom key; the user id and the screen must not turn up
        // here.
        QCOMPARE(keys->keys, QStringList { "sync_mode=powersync" });
        QCOMPARE(sink_->calls,
            (QStringList { "user:u9", "property:sync_mode=powersync", "screen:/settings" }));
    }

    void flushCollectorGivesUpWhenTheHostDoesNotAnswer()
    {
        // Listens but never reads or answers, so a client can connect and then waits for a reply
        // until its own time-out.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        // Replaces the manager from init(), whose endpoint does not point at this server.
        manager_ = makeManager(
            QStringLiteral("http://127.0.0.1:%1/api/events").arg(silent.serverPort()));
        manager_->supportTapped();
        QElapsedTimer elapsed;
        elapsed.start();
        // The limit of 300 ms is shorter than the request time-out of 800 ms set in makeManager,
        // so it is the flush that gives up first, with the request still open.
        test::awaitTask(manager_->flushCollector(std::chrono::milliseconds(300)));
        // Coarse timers may fire up to 5 % early.
        QVERIFY(elapsed.elapsed() >= 280);
        QVERIFY(elapsed.elapsed() < 5000);
        // The batch is still out; when the request's own limit passes it is queued again.
        QVERIFY(manager_->collector().queued().empty());
        // Two events come back: the one queued before the test's call and the one from
        // supportTapped. The macro keeps polling, as the request fails only about half a second
        // after the flush has returned.
        QTRY_COMPARE(manager_->collector().queued().size(), size_t(2));
    }

private:
    std::unique_ptr<AnalyticsManager> makeManager(const QString &endpoint)
    {
        AnalyticsCollectorSettings settings;
        settings.endpoint = endpoint;
        settings.surface = QStringLiteral("linux");
        settings.flushDelay = std::chrono::hours(1);
        // Has to stay above the 300 ms given to flushCollector and well below the default five
        // seconds of QTRY_COMPARE, or the flush test loses its meaning.
        settings.requestTimeout = std::chrono::milliseconds(800);
        // The manager shares sink_ with the test, which is how its calls can be read back
        // afterwards.
        return std::make_unique<AnalyticsManager>(sink_,
            std::make_unique<AnalyticsCollectorClient>(settings, test::offlineCollectorSources()));
    }

    std::shared_ptr<ManualClock> clock_;
    std::shared_ptr<test::RecordingAnalyticsSink> sink_;
    std::unique_ptr<AnalyticsManager> manager_;
};

MOSALO_TEST(AnalyticsManagerTest)
#include "analytics_manager_test.moc"
