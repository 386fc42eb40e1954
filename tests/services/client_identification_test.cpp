/*
 * Checks the headers, version text and ID token that the client identification functions hand out.
 * Tests that need known package information install a counting source through
 * resetClientIdentificationForTests, ask for headers or version, and compare both the answers and
 * the number of reads. The result of a read outlives a single call, so a source has to be
 * installed before the first question, and cleanup resets the state after each test function. The
 * ID token tests work on a fake auth client instead.
 */
#include "services/client_identification.h"
#include "support/await_task.h"
#include "support/fake_auth_client.h"
#include "support/test_registry.h"

#include "build_settings.h"

#include <QCoro/QCoroTimer>
#include <QTest>

#include <stdexcept>

using namespace mosalo;

namespace {

// A package-information source that counts how often it is asked and answers after a turn of
// the event loop, as a platform call would.
struct CountingSource {
    std::optional<PackageInfo> info;
    bool fails = false;
    int calls = 0;

    PackageInfoSource function()
    {
        // Captures live in the closure, not in the coroutine frame, so both the installed function
        // and this struct must stay alive until a started read has finished.
        return [this]() -> QCoro::Task<std::optional<PackageInfo>> {
            // Counted before the first suspension, so a read that is still running or later fails
            // is counted too.
            ++calls;
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            if (fails)
                throw std::runtime_error("package information unavailable");
            co_return info;
        };
    }
};

using Headers = ClientHeaderMap;

} // namespace

class ClientIdentificationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Drops the installed function, which still points at a CountingSource local to the test that
    // has just returned.
    void cleanup() { resetClientIdentificationForTests(); }

    void identifiesPlatformAndBuild_data()
    {
        QTest::addColumn<QString>("buildNumber");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("hasBuildHeader");
        QTest::addColumn<QString>("version");
        QTest::newRow("build number") << "45" << false << true << "1.2.3+45";
        QTest::newRow("empty build number") << "" << false << false << "1.2.3";
        // The source still holds 1.2.3 and 45 here, so the row shows that nothing of them is used
        // once the read throws.
        QTest::newRow("read fails") << "45" << true << false << "unknown";
    }

    void identifiesPlatformAndBuild()
    {
        QFETCH(QString, buildNumber);
        QFETCH(bool, fails);
        QFETCH(bool, hasBuildHeader);
        QFETCH(QString, version);
        CountingSource source { PackageInfo { QStringLiteral("1.2.3"), buildNumber }, fails };
        resetClientIdentificationForTests(source.function());

        // The platform header is expected in every row, even after a failed read. Entries are
        // appended in order, so the build header has to come second.
        Headers expected { { QStringLiteral("x-mosalo-platform"),
            QString::fromUtf8(build::kPlatform) } };
        if (hasBuildHeader)
            expected.emplace_back(QStringLiteral("x-mosalo-build"), buildNumber);
        QCOMPARE(*test::awaitTask(clientHeaders()), expected);
        QCOMPARE(test::awaitTask(clientAppVersion()), version);
        // Headers and version together cost one read, also in the failing row.
        QCOMPARE(source.calls, 1);
    }

    void platformWordIsTheBuilds()
    {
        QCOMPARE(clientPlatform(), QString::fromUtf8(build::kPlatform));
#if defined(Q_OS_LINUX)
        QCOMPARE(clientPlatform(), QStringLiteral("linux"));
#elif defined(Q_OS_MACOS)
        QCOMPARE(clientPlatform(), QStringLiteral("macos"));
#endif
    }

    void callersShareOneMapAndOneRead()
    {
        CountingSource source { PackageInfo { QStringLiteral("2.0.0"), QStringLiteral("7") } };
        resetClientIdentificationForTests(source.function());
        // Asked for at the same moment, before anything has been read.
        auto first = clientHeaders();
        auto version = clientAppVersion();
        auto second = clientHeaders();
        const auto firstMap = test::awaitTask(std::move(first));
        const auto secondMap = test::awaitTask(std::move(second));
        QCOMPARE(test::awaitTask(std::move(version)), QStringLiteral("2.0.0+7"));
        // Compares addresses, not contents: an equal copy would fail here.
        QCOMPARE(firstMap.get(), secondMap.get());
        QCOMPARE(test::awaitTask(clientHeaders()).get(), firstMap.get());
        QCOMPARE(source.calls, 1);
    }

    void failedReadIsNotRetried()
    {
        CountingSource source { PackageInfo { QStringLiteral("1.0.0"), QStringLiteral("1") },
            true };
        resetClientIdentificationForTests(source.function());
        QCOMPARE(test::awaitTask(clientAppVersion()), QStringLiteral("unknown"));
        // The source would succeed from now on, so a second "unknown" and a count of one show that
        // the failure was kept.
        source.fails = false;
        QCOMPARE(test::awaitTask(clientAppVersion()), QStringLiteral("unknown"));
        QCOMPARE(test::awaitTask(clientHeaders())->size(), std::size_t(1));
        QCOMPARE(source.calls, 1);
    }

    void buildsOwnInformationByDefault()
    {
        resetClientIdentificationForTests();
        const QString buildNumber = QString::fromUtf8(build::kBuildNumber);
        const QString expected = QString::fromUtf8(build::kAppVersion)
            + (buildNumber.isEmpty() ? QString() : QLatin1Char('+') + buildNumber);
        QCOMPARE(test::awaitTask(clientAppVersion()), expected);
    }

    void currentIdTokenIsAbsentWithoutASignedInAccount()
    {
        test::FakeAuthClient auth;
        QCOMPARE(test::awaitTask(currentIdToken(auth)), std::optional<QString>());
        // Without a user the answer comes without any token request being made.
        QVERIFY(auth.tokenRequests.isEmpty());
    }

    void currentIdTokenIsTheSignedInAccountsWithoutForcedRenewal()
    {
        test::FakeAuthClient auth;
        auth.signIn(QStringLiteral("user-a"));
        QCOMPARE(test::awaitTask(currentIdToken(auth)), std::optional(QStringLiteral("token-1")));
        QCOMPARE(test::awaitTask(currentIdToken(auth)), std::optional(QStringLiteral("token-2")));
        // Two calls give token-1 and token-2, so a token is asked for anew each time.
        QCOMPARE(auth.tokenRequests, (QList<bool> { false, false }));
    }
};

// The test class is declared in a source file, so its moc output has to be included after it.
MOSALO_TEST(ClientIdentificationTest)
#include "client_identification_test.moc"
