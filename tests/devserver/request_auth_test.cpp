/*
 * Issues tokens with a RequestAuth opened on a temporary folder and asks that instance, or another
 * one, which user they belong to. The signing key lives in the folder, so two instances agree on a
 * token exactly when they share it. Refusals show as an empty optional from userIdForToken(). The
 * tests make their own folders and share no state.
 */
#include "dev_server.h"
#include "request_auth.h"
#include "support/test_registry.h"
#include "sync_test_client.h"
#include "token_signer.h"
#include "utils/json.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace mosalo;

class RequestAuthTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void acceptsItsOwnFreshTokens()
    {
        QTemporaryDir dir;
        devserver::RequestAuth auth(dir.path());
        const QString token = auth.tokenFor(QStringLiteral("user-1"));
        // Two dots separate three parts: header, payload and signature.
        QCOMPARE(token.count(QLatin1Char('.')), 2);
        QCOMPARE(auth.userIdForToken(token), std::optional<QString>(QStringLiteral("user-1")));
        // Without an issue time the token carries no expiry at all; the overload with a time, used
        // below, adds one 3600 seconds later.
        QVERIFY(!auth.claimsOf(token)->expiresAtSecs.has_value());

        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const auto dated = auth.claimsOf(
            auth.tokenFor(QStringLiteral("user-1"), now, QStringLiteral("a@example.org")));
        // A failed QVERIFY leaves the test function, so the dereferences below run only on a value
        // that exists.
        QVERIFY(dated.has_value());
        QCOMPARE(dated->expiresAtSecs, std::optional<qint64>(now + 3600));
        QCOMPARE(dated->email, std::optional<QString>(QStringLiteral("a@example.org")));
    }

    void keepsItsKeyAcrossRestarts()
    {
        QTemporaryDir dir;
        // This instance is a temporary that is gone at the end of the statement, so the next one
        // can know the key only from the folder.
        const QString token = devserver::RequestAuth(dir.path()).tokenFor(QStringLiteral("u7"));
        devserver::RequestAuth restarted(dir.path());
        QCOMPARE(restarted.userIdForToken(token), std::optional<QString>(QStringLiteral("u7")));

        // The private key is readable by its owner only.
        const QFile key(QDir(dir.path()).filePath(QStringLiteral("auth-signing-key")));
        QVERIFY(key.exists());
        // Qt also reports the rights of the current user, which repeat the owner's here. They are
        // masked out, and a bit for group or others would make the comparison fail.
        QCOMPARE(key.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        QTemporaryDir otherDir;
        // A different folder means a different key, so the same well-formed token has to fail
        // there.
        devserver::RequestAuth stranger(otherDir.path());
        QVERIFY(!stranger.userIdForToken(token).has_value());
    }

    void refusesTamperedExpiredAndMadeUpTokens_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("payload changed") << "payload";
        QTest::newRow("signature changed") << "signature";
        QTest::newRow("expired") << "expired";
        QTest::newRow("old made-up form") << "dev-token";
        QTest::newRow("two parts") << "two-parts";
        // No branch of the test handles this kind, so the token keeps its default-constructed
        // value.
        QTest::newRow("empty") << "empty";
        QTest::newRow("unsigned emulator style") << "unsigned";
    }
    void refusesTamperedExpiredAndMadeUpTokens()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        devserver::RequestAuth auth(dir.path());
        const QString good = auth.tokenFor(QStringLiteral("victim"));
        // Index 0 is the header, 1 the payload and 2 the signature; the branches below put them
        // together again in altered form.
        QStringList parts = good.split(QLatin1Char('.'));
        QString token;
        if (kind == QLatin1String("payload")) {
            // Another user id in a payload that keeps the original signature.
            const QByteArray payload = QByteArray::fromBase64(parts[1].toLatin1(),
                QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
            QByteArray forged = payload;
            forged.replace("victim", "attacker");
            parts[1] = QString::fromLatin1(
                forged.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
            token = parts.join(QLatin1Char('.'));
        } else if (kind == QLatin1String("signature")) {
            QString signature = parts[2];
            // Swapping to A, or to B if it already was A, guarantees a real change. A character
            // near the start is used because the last one of a Base64 text may hold bits that
            // decoding drops.
            signature[5] = signature[5] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
            parts[2] = signature;
            token = parts.join(QLatin1Char('.'));
        } else if (kind == QLatin1String("expired")) {
            // A lifetime of 3600 seconds makes this token an hour overdue. Its signature is
            // genuine, so expiry alone must refuse it.
            const qint64 twoHoursAgo = QDateTime::currentSecsSinceEpoch() - 2 * 3600;
            token = auth.tokenFor(QStringLiteral("victim"), twoHoursAgo);
        } else if (kind == QLatin1String("dev-token")) {
            token = QStringLiteral("dev-token:victim");
        } else if (kind == QLatin1String("two-parts")) {
            token = parts[0] + QLatin1Char('.') + parts[1];
        } else if (kind == QLatin1String("unsigned")) {
            // The trailing dot keeps three parts with an empty signature, unlike the two-part case
            // above, which lacks the last part entirely.
            token = parts[0] + QLatin1Char('.') + parts[1] + QLatin1Char('.');
        }
        QVERIFY(!auth.userIdForToken(token).has_value());
    }

    void refusesSignedClaimsNestedDeeperThanTheLimit()
    {
        QTemporaryDir dir;
        devserver::RequestAuth auth(dir.path());
        // Opened on the same folder, so it signs with the key that auth checks against. This
        // allows claims that tokenFor() would not produce.
        const auto signer = devserver::TokenSigner::openIn(dir.path());
        Json claims { { "sub", "u" }, { "iat", QDateTime::currentSecsSinceEpoch() } };

        // Both tokens are signed correctly and differ only in depth, so the second refusal can
        // only come from the nesting. The claims object adds one more level around the lists.
        claims["x"] = Json::parse(test::nestedLists(126).toStdString());
        QCOMPARE(auth.userIdForToken(signer->sign(claims)), std::optional(QStringLiteral("u")));
        claims["x"] = Json::parse(test::nestedLists(200).toStdString());
        QVERIFY(!auth.userIdForToken(signer->sign(claims)).has_value());
    }

    void tokenStillValidJustBeforeItExpires()
    {
        QTemporaryDir dir;
        devserver::RequestAuth auth(dir.path());
        // 3500 of the 3600 seconds have passed; the remaining 100 leave room for a slow test run.
        const qint64 almostAnHourAgo = QDateTime::currentSecsSinceEpoch() - 3500;
        QVERIFY(auth.userIdForToken(auth.tokenFor(QStringLiteral("u"), almostAnHourAgo)));
    }
};

MOSALO_TEST(RequestAuthTest)
#include "request_auth_test.moc"
