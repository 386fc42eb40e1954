#pragma once

#include "platform/feature_evaluator.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>
#include <stdexcept>

class QNetworkAccessManager;

namespace mosalo {

struct FeaturesClientSettings {
    QString apiHost;
    QString clientKey;
    // Where the last good document is kept between runs (the application's cache folder).
    QString cacheFolder;
    int timeoutMs = 30'000;
};

// Neither the service nor an earlier run gave a features document.
class FeaturesUnavailable final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Client of the feature-flag service's features document: fetches
// "<host>/api/features/<client key>", keeps the last good document on disk and evaluates the
// flags locally for one account's attributes. It never sends the attributes anywhere.
class FeaturesClient final : public QObject {
    Q_OBJECT
public:
    FeaturesClient(QNetworkAccessManager *network,
        FeaturesClientSettings settings,
        Json attributes,
        QObject *parent = nullptr);
    ~FeaturesClient() override;

    // With a document stored by an earlier run it serves that one at once and refreshes it in
    // the background; without one it waits for the fetch. FeaturesUnavailable when neither
    // gives a document.
    QCoro::Task<> initialize();
    // Fetches the document again; featuresChanged() when its features differ from the current
    // ones. FeaturesUnavailable when the fetch fails; the current document stays.
    QCoro::Task<> refresh();

    // The feature's value and the experiments that decided it; null without a document.
    [[nodiscard]] features::FeatureResult evaluate(const QString &key) const;
    [[nodiscard]] Json value(const QString &key) const;
    [[nodiscard]] bool isOn(const QString &key) const;
    [[nodiscard]] const Json &attributes() const { return attributes_; }
    [[nodiscard]] QString cacheFilePath() const;

Q_SIGNALS:
    void featuresChanged();

private:
    QCoro::Task<QByteArray> fetchDocument();
    QCoro::Task<> refreshInBackground();
    bool loadStored();
    void store(const QByteArray &document) const;
    bool adopt(const Json &document);

    QPointer<QNetworkAccessManager> network_;
    FeaturesClientSettings settings_;
    Json attributes_;
    std::optional<Json> features_;
};

} // namespace mosalo
