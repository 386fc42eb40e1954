/*
 * Checks checkReleaseSignature against signatures made on the spot with libsodium. A key pair
 * built from a fixed seed byte signs generated bytes, and a table of good and damaged inputs
 * states the expected verdict. Every row runs twice, first on the bytes in memory and then on a
 * file holding the same bytes, so both overloads must agree. A second test covers paths that
 * cannot be read as a file.
 */
#include "platform/updater/release_signature.h"
#include "support/test_registry.h"

#include <sodium.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace mosalo;

namespace {

// A key pair made from a fixed seed, and a signer for it.
struct KeyPair {
    // Both buffers get their full size here because libsodium writes straight into their storage
    // and does not grow them.
    QByteArray publicKey = QByteArray(crypto_sign_PUBLICKEYBYTES, '\0');
    QByteArray secretKey = QByteArray(crypto_sign_SECRETKEYBYTES, '\0');

    explicit KeyPair(char seedByte)
    {
        // sodium_init returns 0 the first time and 1 when the library is already initialised, so a
        // second KeyPair passes too; a negative result means failure.
        QVERIFY(sodium_init() >= 0);
        // The key pair depends on nothing but this repeated byte, so KeyPair('s') is the same
        // signer in both tests.
        const QByteArray seed(crypto_sign_SEEDBYTES, seedByte);
        crypto_sign_seed_keypair(reinterpret_cast<unsigned char *>(publicKey.data()),
            reinterpret_cast<unsigned char *>(secretKey.data()),
            reinterpret_cast<const unsigned char *>(seed.constData()));
    }

    [[nodiscard]] QString publicBase64() const { return QString::fromLatin1(publicKey.toBase64()); }

    [[nodiscard]] QByteArray signature(const QByteArray &data) const
    {
        QByteArray signature(crypto_sign_BYTES, '\0');
        // The detached form writes the signature alone, without the message. The length output may
        // be null because the buffer already has the fixed size crypto_sign_BYTES.
        crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()),
            nullptr,
            reinterpret_cast<const unsigned char *>(data.constData()),
            static_cast<unsigned long long>(data.size()),
            reinterpret_cast<const unsigned char *>(secretKey.constData()));
        return signature;
    }
};

QByteArray archiveBytes()
{
    QByteArray bytes;
    // at * 7 repeats its low byte every 256 steps, and at / 256 shifts each following block by
    // one: index 0 gives 0 and index 256 gives 1793, which is 1 as a byte. Neighbouring blocks
    // therefore differ.
    for (int at = 0; at < 100'000; ++at)
        bytes.append(char(at * 7 + at / 256));
    return bytes;
}

QString base64(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace

class ReleaseSignatureTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void checksSignatures_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("signature");
        QTest::addColumn<QString>("key");
        QTest::addColumn<ReleaseSignatureCheck>("expected");
        const KeyPair signer('s');
        const KeyPair stranger('x');
        const QByteArray data = archiveBytes();
        const QByteArray signature = signer.signature(data);
        QByteArray flipped = data;
        // Changes a single bit deep inside the data; the length stays the same, so nothing but the
        // signature can reveal it.
        flipped[54'321] = char(flipped[54'321] ^ 0x01);
        QByteArray badSignature = signature;
        badSignature[10] = char(badSignature[10] ^ 0x80);

        QTest::newRow("good") << data << base64(signature) << signer.publicBase64()
                              << ReleaseSignatureCheck::valid;
        QTest::newRow("white space around") << data << " " + base64(signature) + "\n"
                                            << "\t" + signer.publicBase64() + "\n"
                                            << ReleaseSignatureCheck::valid;
        // No bytes at all is still a signable message, so an empty release must not be taken for
        // an unreadable one.
        QTest::newRow("empty file signed") << QByteArray() << base64(signer.signature({}))
                                           << signer.publicBase64() << ReleaseSignatureCheck::valid;
        QTest::newRow("one flipped byte") << flipped << base64(signature) << signer.publicBase64()
                                          << ReleaseSignatureCheck::mismatch;
        QTest::newRow("altered signature") << data << base64(badSignature) << signer.publicBase64()
                                           << ReleaseSignatureCheck::mismatch;
        QTest::newRow("wrong key") << data << base64(signature) << stranger.publicBase64()
                                   << ReleaseSignatureCheck::mismatch;
        QTest::newRow("no signature")
            << data << QString() << signer.publicBase64() << ReleaseSignatureCheck::badSignature;
        // 63 bytes is one short of an Ed25519 signature. The text is good base64, so it is the
        // decoded length that must be refused.
        QTest::newRow("short signature")
            << data << base64(signature.first(63)) << signer.publicBase64()
            << ReleaseSignatureCheck::badSignature;
        QTest::newRow("signature not base64") << data << "not*base64!" << signer.publicBase64()
                                              << ReleaseSignatureCheck::badSignature;
        QTest::newRow("no key") << data << base64(signature) << QString()
                                << ReleaseSignatureCheck::badKey;
        // Decodes to 33 bytes where a public key has 32; the surplus must not be cut off silently.
        QTest::newRow("key too long") << data << base64(signature) << base64(signer.publicKey + "x")
                                      << ReleaseSignatureCheck::badKey;
        QTest::newRow("key not base64")
            << data << base64(signature) << "%%%%" << ReleaseSignatureCheck::badKey;
    }

    // The same table over bytes in memory and over a file.
    void checksSignatures()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, signature);
        QFETCH(QString, key);
        QFETCH(ReleaseSignatureCheck, expected);
        QCOMPARE(checkReleaseSignature(data, signature, key), expected);

        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QFile file(folder.filePath(QStringLiteral("release.zip")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(data), data.size());
        // Closing flushes the buffered bytes, so the check by path reads the whole file.
        file.close();
        QCOMPARE(checkReleaseSignature(file.fileName(), signature, key), expected);
    }

    void aMissingFileIsUnreadable()
    {
        const KeyPair signer('s');
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Signature and key are both well formed, which leaves the path as the one reason for a
        // refusal.
        const QString signature = base64(signer.signature("x"));
        QCOMPARE(checkReleaseSignature(
                     folder.filePath(QStringLiteral("gone.zip")), signature, signer.publicBase64()),
            ReleaseSignatureCheck::unreadable);
        // A directory exists but has no bytes to read, and must give the same result as a missing
        // file.
        QCOMPARE(checkReleaseSignature(folder.path(), signature, signer.publicBase64()),
            ReleaseSignatureCheck::unreadable);
    }
};

MOSALO_TEST(ReleaseSignatureTest)
#include "release_signature_test.moc"
