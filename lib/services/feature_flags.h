#pragma once

#include "utils/json_fwd.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <set>
#include <string>
#include <utility>

class QNetworkAccessManager;

namespace mosalo {
class AnalyticsManager;
class FeaturesClient;
class MosaSharedPreferences;

// What the flags of one account are evaluated with besides the account itself.
struct FeatureFlagsSettings {
    QNetworkAccessManager *network = nullptr;
    QString apiHost;
    QString clientKey;
    // Folder that keeps the last features document between runs.
    QString cacheFolder;
    QString appVersion;
    // The build number as text; a text that is no whole number is sent as 0.
    QString appBuild;
    QString platform;
    // Records "experiment viewed" when a flag's value puts the account into a variation of an
    // experiment; none records nothing. It outlives the flags.
    AnalyticsManager *analytics = nullptr;
};

// The feature flags of one signed-in account. Created with start() per account and closed
// with the account's objects; a flag the service does not define, and every flag before the
// first document arrives or after the start failed, is off.
class FeatureFlags final : public QObject {
    Q_OBJECT
public:
    // Flag names as the feature-flag service knows them; renaming one switches the feature off.
    static inline const QString abandonedStatus = QStringLiteral("mosalo-abandoned-status");
    static inline const QString canvasSizes = QStringLiteral("mosalo-canvas-sizes");
    static inline const QString catalogue = QStringLiteral("mosalo-catalogue");
    static inline const QString collectionExport = QStringLiteral("mosalo-collection-export");
    static inline const QString desktopLink = QStringLiteral("mosalo-desktop-link");
    static inline const QString kitAutofill = QStringLiteral("mosalo-kit-autofill");
    static inline const QString kitCheck = QStringLiteral("mosalo-kit-check");
    static inline const QString legendScan = QStringLiteral("mosalo-legend-scan");
    static inline const QString legendSymbols = QStringLiteral("mosalo-legend-symbols");
    static inline const QString stats = QStringLiteral("mosalo-stats");
    static inline const QString stickerSheet = QStringLiteral("mosalo-sticker-sheet");
    static inline const QString tags = QStringLiteral("mosalo-tags");
    [[nodiscard]] static QStringList allFlags();

    // Returns at once; the client starts in the background and changed() follows once the
    // flags are known. `isGuest` is true also when there is no user object. The attributes are
    // read from `preferences` before this returns.
    [[nodiscard]] static std::unique_ptr<FeatureFlags> start(
        const MosaSharedPreferences &preferences,
        bool isGuest,
        const QString &userId,
        FeatureFlagsSettings settings);
    ~FeatureFlags() override;

    // Reading a flag whose value an experiment decides reports the account's variation, once
    // per experiment and variation for the life of these flags.
    [[nodiscard]] bool isOn(const QString &flag) const;
    [[nodiscard]] bool isStarted() const { return client_ != nullptr; }
    // The attributes sent for this account; empty until the start has built them.
    [[nodiscard]] Json attributes() const;
    // Stops every further notification; a start still running drops its client.
    void close();

    // The attributes of an account: "uid", "device", "platform", "appVersion", "appBuild",
    // "guest" and "appLanguage", in this order.
    [[nodiscard]] static Json userAttributes(const MosaSharedPreferences &preferences,
        bool isGuest,
        const QString &userId,
        const FeatureFlagsSettings &settings);
    // The application language sent to the service: the one chosen in `preferences`, else the
    // system's, and "en" for a language the application does not offer.
    [[nodiscard]] static QString appLanguage(const MosaSharedPreferences &preferences);

Q_SIGNALS:
    void changed();

private:
    FeatureFlags() = default;
    QCoro::Task<> startClient(Json attributes, FeatureFlagsSettings settings);
    void notifyChanged();

    std::unique_ptr<FeaturesClient> client_; // absent until started; for good when that failed
    std::unique_ptr<Json> attributes_;
    AnalyticsManager *analytics_ = nullptr;
    // The experiments and variations already reported; isOn() stays const for its readers.
    mutable std::set<std::pair<std::string, int>> reportedExposures_;
    bool closed_ = false;
};

} // namespace mosalo
