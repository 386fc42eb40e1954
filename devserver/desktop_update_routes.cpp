/*
 * Serves an update feed, the release archive it points to and an update policy, and signs the
 * archive with a key made from a seed. The setters change one shared state, which the three route
 * handlers read when a request comes in. Setting a release or a seed makes the signature again at
 * once, and the feed then just copies it. The handlers also record what they were asked, which the
 * getters give back. An unusable seed does not stop the routes: the signature is empty and the
 * public key too.
 */
#include "desktop_update_routes.h"

#include "build_settings.h"
#include "json_response.h"
#include "utils/json.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QUrl>
#include <QXmlStreamWriter>
#include <QtDebug>

#include <sodium.h>

#include <stdexcept>

namespace mosalo::devserver {

namespace {
using Status = QHttpServerResponder::StatusCode;

// XML readers compare a namespace by its exact text, so this is an identifier and nothing is
// fetched from it.
const QString kSparkleNamespace
    = QStringLiteral("http://www.andymatuschak.org/xml-namespaces/sparkle");
const QString kSeedVariable = QStringLiteral("MOSALO_DEVSERVER_UPDATE_SEED");

// The folder of the routes: /api/desktop-updates/<platform>/.
QString routeFolder()
{
    return QStringLiteral("/api/desktop-updates/%1/").arg(QString::fromUtf8(build::kPlatform));
}

QString archiveName(const QString &version)
{
    return QStringLiteral("mosalo-%1.zip").arg(version);
}

void initialiseSodium()
{
    // A repeated call returns 1, not an error, so each key derivation can call this again.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
}

struct KeyPair {
    QByteArray publicKey;
    QByteArray secretKey;
};

// The key pair of a base64 32-byte seed; none when the text is not one.
std::optional<KeyPair> keyPairOf(const QString &seedBase64)
{
    // Strict decoding refuses a mistyped seed; the lenient default would skip bad characters and
    // might still yield 32 bytes of another key. Trimming allows for a line break at the end of
    // the text.
    const auto decoded = QByteArray::fromBase64Encoding(
        seedBase64.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != crypto_sign_SEEDBYTES)
        return std::nullopt;
    initialiseSodium();
    // Both buffers get their full size first, because libsodium writes through the bare pointers
    // without knowing their length.
    KeyPair keys { QByteArray(crypto_sign_PUBLICKEYBYTES, '\0'),
        QByteArray(crypto_sign_SECRETKEYBYTES, '\0') };
    crypto_sign_seed_keypair(reinterpret_cast<unsigned char *>(keys.publicKey.data()),
        reinterpret_cast<unsigned char *>(keys.secretKey.data()),
        reinterpret_cast<const unsigned char *>(decoded.decoded.constData()));
    return keys;
}

QString defaultSeed()
{
    const QString fromEnvironment = qEnvironmentVariable(qPrintable(kSeedVariable));
    // A variable that is set but empty counts as unset.
    return fromEnvironment.isEmpty() ? QString::fromUtf8(build::kDevServerUpdateSeed)
                                     : fromEnvironment;
}

UpdateRequestSeen seenOf(const QHttpServerRequest &request)
{
    UpdateRequestSeen seen { request.url().path(), request.query(), {} };
    // A header sent twice under the same spelling keeps its last value.
    for (const auto &[name, value] : request.headers())
        seen.headers.insert(QString::fromUtf8(name), QString::fromUtf8(value));
    return seen;
}

QHttpServerResponse notFound()
{
    return jsonResponse(Json { { "error", "not found" } }, Status::NotFound);
}
} // namespace

// State behind the routes. `signature` must match `release` and `seed`, so whoever changes either
// calls sign() afterwards.
struct DesktopUpdateRoutes::Data {
    QString seed = defaultSeed();
    std::optional<StandInRelease> release;
    // The signature of the release's archive, made when the release or the key is set, so that
    // serving the feed never hashes a large archive.
    QString signature;
    QString urgency = QStringLiteral("none");
    // A raw answer of the policy that replaces the urgency's.
    std::optional<std::pair<int, QByteArray>> policyAnswer;
    std::optional<UpdateRequestSeen> feed;
    std::optional<UpdateRequestSeen> policy;
    int archiveRequests = 0;

    // Without a release or a usable seed this clears the signature, so that none from an earlier
    // release lingers.
    void sign() { signature = release ? signWithSeed(release->archive, seed) : QString(); }

    [[nodiscard]] QByteArray feedDocument() const
    {
        QByteArray text;
        QXmlStreamWriter xml(&text);
        xml.setAutoFormatting(true);
        xml.writeStartDocument();
        xml.writeStartElement(QStringLiteral("rss"));
        xml.writeAttribute(QStringLiteral("version"), QStringLiteral("2.0"));
        // Must follow the start of the root element and come before its first child, so that the
        // prefix is declared on the root and holds for the attributes in the items.
        xml.writeNamespace(kSparkleNamespace, QStringLiteral("sparkle"));
        xml.writeStartElement(QStringLiteral("channel"));
        xml.writeTextElement(QStringLiteral("title"), QStringLiteral("Mosalo"));
        xml.writeTextElement(QStringLiteral("link"), QString::fromUtf8(build::kWebsite));
        xml.writeTextElement(QStringLiteral("description"), QStringLiteral("Mosalo releases"));
        if (release)
            writeItem(xml, *release);
        xml.writeEndElement();
        xml.writeEndElement();
        xml.writeEndDocument();
        return text;
    }

    void writeItem(QXmlStreamWriter &xml, const StandInRelease &shown) const
    {
        const QString display
            = shown.displayVersion.isEmpty() ? shown.version : shown.displayVersion;
        // An override that is set but empty still wins over the real signature, and the attribute
        // is then left out below.
        const QString itemSignature = shown.signature.value_or(signature);
        // Taken from `archive`, even when other bytes are served in its place.
        const qint64 length = shown.length.value_or(shown.archive.size());
        xml.writeStartElement(QStringLiteral("item"));
        xml.writeTextElement(QStringLiteral("title"), QStringLiteral("Mosalo %1").arg(display));
        // Attributes written next still belong to this element, which closes itself. The one
        // writeEndElement() below therefore ends the item.
        xml.writeEmptyElement(QStringLiteral("enclosure"));
        // Relative, so a client resolves it beside the feed. The "+" is exempt from encoding:
        // version "1.2.0+5" gives "releases/mosalo-1.2.0+5.zip", while a space would become "%20".
        xml.writeAttribute(QStringLiteral("url"),
            QStringLiteral("releases/")
                + QString::fromLatin1(QUrl::toPercentEncoding(archiveName(shown.version), "+")));
        xml.writeAttribute(QStringLiteral("length"), QString::number(length));
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("application/zip"));
        xml.writeAttribute(kSparkleNamespace, QStringLiteral("version"), shown.version);
        xml.writeAttribute(kSparkleNamespace, QStringLiteral("shortVersionString"), display);
        xml.writeAttribute(kSparkleNamespace, QStringLiteral("os"), shown.platform);
        if (!itemSignature.isEmpty())
            xml.writeAttribute(kSparkleNamespace, QStringLiteral("edSignature"), itemSignature);
        xml.writeEndElement();
    }

    [[nodiscard]] QHttpServerResponse answerFeed(const QHttpServerRequest &request)
    {
        // Recorded before the answer is built; each request replaces the one before.
        feed = seenOf(request);
        return QHttpServerResponse(QByteArrayLiteral("application/rss+xml"), feedDocument());
    }

    [[nodiscard]] QHttpServerResponse answerArchive(const QString &name)
    {
        // Counted before the name is checked, so refused requests count as well.
        ++archiveRequests;
        // The name is compared as it arrives and then percent-decoded, so both "mosalo-1.0
        // beta.zip" and "mosalo-1.0%20beta.zip" find version "1.0 beta".
        if (!release
            || (name != archiveName(release->version)
                && QUrl::fromPercentEncoding(name.toUtf8()) != archiveName(release->version)))
            return notFound();
        // The feed's signature and length do not follow `servedArchive`, which lets a test serve a
        // download that contradicts its feed.
        return QHttpServerResponse(QByteArrayLiteral("application/zip"),
            release->servedArchive.value_or(release->archive));
    }

    [[nodiscard]] QHttpServerResponse answerPolicy(const QHttpServerRequest &request)
    {
        policy = seenOf(request);
        // A raw answer goes out unchanged and labelled as JSON, whether or not its body parses.
        if (policyAnswer) {
            return QHttpServerResponse(QByteArrayLiteral("application/json"),
                policyAnswer->second,
                static_cast<Status>(policyAnswer->first));
        }
        return jsonResponse(Json { { "update", urgency.toStdString() } });
    }
};

DesktopUpdateRoutes::DesktopUpdateRoutes(QHttpServer &http, QObject *parent)
    : QObject(parent)
    , d_(std::make_unique<Data>())
{
    // A bad seed is reported once here, since signing later yields an empty text without a
    // warning.
    if (!keyPairOf(d_->seed))
        qWarning("%s is not base64 of 32 bytes; releases go unsigned", qPrintable(kSeedVariable));
    const QString folder = routeFolder();
    http.route(folder + QStringLiteral("appcast.xml"),
        QHttpServerRequest::Method::Get,
        [this](const QHttpServerRequest &request) { return d_->answerFeed(request); });
    http.route(folder + QStringLiteral("releases/<arg>"),
        QHttpServerRequest::Method::Get,
        [this](const QString &name) { return d_->answerArchive(name); });
    http.route(folder + QStringLiteral("policy"),
        QHttpServerRequest::Method::Get,
        [this](const QHttpServerRequest &request) { return d_->answerPolicy(request); });
}

// Data is complete at this point, as the unique_ptr needs in order to delete it.
DesktopUpdateRoutes::~DesktopUpdateRoutes() = default;

void DesktopUpdateRoutes::setRelease(std::optional<StandInRelease> release)
{
    // The release must be in place before sign(), which reads its archive from there.
    d_->release = std::move(release);
    d_->sign();
}

void DesktopUpdateRoutes::setPolicy(const QString &urgency)
{
    d_->urgency = urgency;
    // Without this a raw answer set earlier would go on hiding the urgency.
    d_->policyAnswer.reset();
}

void DesktopUpdateRoutes::setPolicyAnswer(int status, const QByteArray &body)
{
    d_->policyAnswer = std::pair(status, body);
}

// The current release is signed again, so the feed and publicKey() change together. An unusable
// seed is stored too and leaves both without a key.
void DesktopUpdateRoutes::setSigningSeed(const QString &seedBase64)
{
    if (!keyPairOf(seedBase64))
        qWarning("The update signing seed is not base64 of 32 bytes; releases go unsigned");
    d_->seed = seedBase64;
    d_->sign();
}

QString DesktopUpdateRoutes::publicKey() const
{
    // Derived from the seed at each call, so it follows setSigningSeed() with no second copy to
    // keep in step.
    const auto keys = keyPairOf(d_->seed);
    return keys ? QString::fromLatin1(keys->publicKey.toBase64()) : QString();
}

// The reference points into this object's state: it shows later requests too and ends with the
// object. Copy it to compare two requests.
const std::optional<UpdateRequestSeen> &DesktopUpdateRoutes::lastFeedRequest() const
{
    return d_->feed;
}

const std::optional<UpdateRequestSeen> &DesktopUpdateRoutes::lastPolicyRequest() const
{
    return d_->policy;
}

int DesktopUpdateRoutes::archiveRequests() const
{
    return d_->archiveRequests;
}

// The same data and seed give the same text, as Ed25519 signatures are deterministic. The 64
// signature bytes become 88 base64 characters; an unusable seed gives an empty text.
QString signWithSeed(const QByteArray &data, const QString &seedBase64)
{
    const auto keys = keyPairOf(seedBase64);
    if (!keys)
        return {};
    QByteArray signature(crypto_sign_BYTES, '\0');
    // The null argument declines the signature's length, which is fixed at crypto_sign_BYTES.
    crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()),
        nullptr,
        reinterpret_cast<const unsigned char *>(data.constData()),
        static_cast<unsigned long long>(data.size()),
        reinterpret_cast<const unsigned char *>(keys->secretKey.constData()));
    return QString::fromLatin1(signature.toBase64());
}

} // namespace mosalo::devserver
