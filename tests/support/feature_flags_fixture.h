#pragma once

#include <QNetworkAccessManager>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class QHttpServer;

namespace mosalo {
class FeatureFlags;
}

namespace mosalo::test {
class TempPreferences;

// Feature flags whose values a test chooses: a features document with exactly the named flags
// on (every other flag off) served on a loopback port, and FeatureFlags started against it.
//
//     FeatureFlagsFixture features({ FeatureFlags::tags });
//     QVERIFY(features.isReady());
//     something(&features.flags());
class FeatureFlagsFixture final {
public:
    explicit FeatureFlagsFixture(const QStringList &flagsOn = {});
    ~FeatureFlagsFixture();
    FeatureFlagsFixture(const FeatureFlagsFixture &) = delete;
    FeatureFlagsFixture &operator=(const FeatureFlagsFixture &) = delete;

    // The flags started at construction; their values are known once isReady().
    [[nodiscard]] FeatureFlags &flags() const { return *flags_; }
    [[nodiscard]] bool isReady() const;

    // Serves a document with exactly these flags on from now on.
    void serve(const QStringList &flagsOn);
    // Starts another FeatureFlags of the same account and returns it after its first changed().
    // Its first values are those of the document served at the last start (kept in the cache);
    // when the document served now differs, a second changed() brings its values.
    [[nodiscard]] std::unique_ptr<FeatureFlags> startFlags();

private:
    QNetworkAccessManager network_;
    QTemporaryDir cache_;
    std::unique_ptr<TempPreferences> preferences_;
    std::unique_ptr<QHttpServer> server_;
    QByteArray document_;
    quint16 port_ = 0;
    std::unique_ptr<FeatureFlags> flags_;
};

} // namespace mosalo::test
