#pragma once

#include "services/preference.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>
#include <stdexcept>

class QNetworkAccessManager;

namespace mosalo {
class MosaSharedPreferences;

class RemoteConfigFetchError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct RemoteConfigSettings {
    int fetchTimeoutMs = 60'000;
    // Values fetched less than this long ago are served without asking again.
    qint64 minimumFetchIntervalMs = 3'600'000;
};

// The remotely set configuration values: defaults, then the values activated from the last
// fetch, kept in the preferences so that the next start serves them before it fetches. Fetched
// values take effect only on activate(). Every value is a text; typed getters read it.
class RemoteConfigClient final : public QObject {
    Q_OBJECT
public:
    // The values in use (a JSON object of texts) and the time of the last fetch (milliseconds
    // since the epoch).
    static inline const Preference<std::optional<QString>> kValuesPreference { QStringLiteral(
        "remote_config_values") };
    static inline const Preference<std::optional<qint64>> kFetchedAtPreference { QStringLiteral(
        "remote_config_fetched_at") };

    // `preferences` must be initialised; `url` answers {"entries": {key: text}, "state": …}.
    RemoteConfigClient(QNetworkAccessManager *network,
        QString url,
        MosaSharedPreferences *preferences,
        QObject *parent = nullptr);
    ~RemoteConfigClient() override;

    void setConfigSettings(RemoteConfigSettings settings) { settings_ = settings; }
    void setDefaults(QHash<QString, QString> defaults) { defaults_ = std::move(defaults); }

    // Fetches unless the last successful fetch is younger than the minimum interval.
    // RemoteConfigFetchError on any failure; the values in use stay.
    QCoro::Task<> fetch();
    // Makes fetched values the ones in use; true when that changed any value.
    bool activate();
    QCoro::Task<bool> fetchAndActivate();

    // The value in use: activated, else default, else the empty text.
    [[nodiscard]] QString getString(const QString &key) const;
    // True for "1", "true", "t", "yes", "y", "on" (any case).
    [[nodiscard]] bool getBool(const QString &key) const;
    [[nodiscard]] const QHash<QString, QString> &activeValues() const { return active_; }

private:
    void loadStored();

    QPointer<QNetworkAccessManager> network_;
    QString url_;
    QPointer<MosaSharedPreferences> preferences_;
    RemoteConfigSettings settings_;
    QHash<QString, QString> defaults_;
    QHash<QString, QString> active_;
    std::optional<QHash<QString, QString>> fetched_; // waiting for activate()
};

} // namespace mosalo
