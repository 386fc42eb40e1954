/*
 * Serves a features document over loopback HTTP and starts FeatureFlags against it, so that chosen
 * values arrive through a real request. The route answers with whatever document_ holds at that
 * moment, so serve() affects later requests only. Every start shares the same network manager,
 * cache folder and preferences.
 */
#include "support/feature_flags_fixture.h"

#include "services/feature_flags.h"
#include "support/temp_preferences.h"
#include "utils/json.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QSignalSpy>

namespace mosalo::test {

namespace {

// Each flag of the application named once, on or off, with no rules.
QByteArray featuresDocument(const QStringList &flagsOn)
{
    Json features = Json::object();
    for (const QString &flag : FeatureFlags::allFlags())
        features[flag.toStdString()] = Json { { "defaultValue", flagsOn.contains(flag) } };
    const Json document { { "status", 200 }, { "features", features } };
    return QByteArray::fromStdString(document.dump());
}

} // namespace

FeatureFlagsFixture::FeatureFlagsFixture(const QStringList &flagsOn)
    : preferences_(std::make_unique<TempPreferences>())
    , server_(std::make_unique<QHttpServer>())
    , document_(featuresDocument(flagsOn))
{
    server_->route(QStringLiteral("/flags/api/features/<arg>"),
        [this](const QString &) { return QHttpServerResponse("application/json", document_); });
    port_ = server_->listen(QHostAddress::LocalHost);
    if (port_ == 0)
        qWarning("The features document could not be served");
    // Must come after listen(), because the address is built from port_.
    flags_ = startFlags();
}

FeatureFlagsFixture::~FeatureFlagsFixture()
{
    // Flags go first, while their server still exists. The server follows here because its handler
    // reads document_, which member order would destroy before it.
    flags_.reset();
    server_.reset();
}

bool FeatureFlagsFixture::isReady() const
{
    return flags_->isStarted();
}

void FeatureFlagsFixture::serve(const QStringList &flagsOn)
{
    document_ = featuresDocument(flagsOn);
}

std::unique_ptr<FeatureFlags> FeatureFlagsFixture::startFlags()
{
    FeatureFlagsSettings settings { &network_,
        QStringLiteral("http://127.0.0.1:%1/flags").arg(port_),
        QStringLiteral("test-client"),
        cache_.path(),
        QStringLiteral("1.0.0"),
        QStringLiteral("1"),
        QStringLiteral("linux") };
    auto flags = FeatureFlags::start(
        preferences_->preferences(), false, QStringLiteral("u1"), std::move(settings));
    // Waiting runs the event loop, which also lets the server in this thread answer. After 10
    // seconds the flags are returned anyway, with a warning.
    QSignalSpy changed(flags.get(), &FeatureFlags::changed);
    if (!changed.wait(10000))
        qWarning("The feature flags did not start");
    return flags;
}

} // namespace mosalo::test
