/*
 * Hands out one-time upload addresses for a photo and its thumbnail, takes the bytes sent to them,
 * serves the files and deletes them in pairs. requestUploads records a Grant for each of the two
 * files in the PhotoStore, and storePhoto uses it up when a matching upload arrives. The route
 * handlers and the account deletion handler share one PhotoStore. Grants live in memory only, so a
 * restart voids unused addresses, while stored files stay on disk under one folder for each
 * account.
 */
#include "photo_routes.h"

#include "dev_server.h"
#include "request_size_guard.h"
#include "token_revocations.h"
#include "utils/json.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <limits>
#include <memory>
#include <string_view>

namespace mosalo::devserver {

namespace {
using Status = QHttpServerResponder::StatusCode;

// A photo is at most kMaxPhotoBodyBytes, the most the storage route takes.
constexpr qint64 kMaxThumbnailBytes = 1024 * 1024;

// An upload address may be used once, for exactly the announced bytes.
struct Grant {
    // Sent back by the uploader as the "grant" item of the query.
    QString secret;
    qint64 size = 0;
    QByteArray contentType;
};

// Neither a dot nor a slash is in the allowed set, so ".." and names that span several folders do
// not match. This is what allows the text to be used as a folder name.
bool isUserId(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,128}$"));
    return pattern.match(text).hasMatch();
}

// State shared by the photo handlers: where the files are, and which uploads are still expected.
struct PhotoStore {
    QString folder;
    QHash<QString, Grant> grants; // by "<uid>/<file>"

    // Drops the account's photos and unused upload addresses.
    void forgetAccount(const QString &uid)
    {
        // The slash keeps account "ab" from matching the keys of account "abc".
        const QString prefix = uid + QLatin1Char('/');
        grants.removeIf([&prefix](QHash<QString, Grant>::iterator grant) {
            return grant.key().startsWith(prefix);
        });
        // Only a name that passed the check is ever joined to the folder: a deleted token's
        // account may be named anything.
        if (isUserId(uid))
            QDir(QDir(folder).filePath(uid)).removeRecursively();
    }
};

// The request's JSON object; an empty one when the body is not a JSON object.
Json jsonObjectOf(const QHttpServerRequest &request)
{
    // Falling back to an empty object lets callers read fields without a check of their own: each
    // field then simply counts as missing.
    const QByteArray body = request.body();
    Json parsed = parseJsonOrDiscarded(body);
    return parsed.is_object() ? std::move(parsed) : Json::object();
}

// A missing field and one that is not a string both give an empty text, which the callers refuse
// with 400.
QString photoTextField(const Json &object, const char *key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string()
        ? QString::fromStdString(found->get<std::string>())
        : QString();
}

// A whole number of the request, or -1 when it is missing, fractional or out of range.
qint64 sizeField(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end())
        return -1;
    // Unsigned has to be tested first, because is_number_integer is true for unsigned values too.
    // 9223372036854775808, one more than qint64 holds, gives -1 here instead of wrapping round to
    // a negative number.
    if (found->is_number_unsigned())
        return found->get<quint64>() <= quint64(std::numeric_limits<qint64>::max())
            ? found->get<qint64>()
            : -1;
    // Only negative integers get this far. They are returned as they are, and requestUploads
    // refuses them together with -1 by its test for sizes of 0 or less.
    if (found->is_number_integer())
        return found->get<qint64>();
    return -1;
}

// "<uuid>.jpg" or "<uuid>_t.jpg" (or .webp): nothing else names a stored photo.
bool isPhotoFileName(const QString &text)
{
    // Lower-case digits with dashes and no braces, the form in which requestUploads writes its
    // ids; the two must stay in step.
    static const QRegularExpression pattern(QStringLiteral(
        "^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}(_t)?\\.(jpg|webp)$"));
    return pattern.match(text).hasMatch();
}

// Two 64-bit numbers in base 36, up to 13 characters each. Only digits and letters occur, so the
// secret goes into a query without percent-encoding.
QString randomSecret()
{
    return QString::number(QRandomGenerator::system()->generate64(), 36)
        + QString::number(QRandomGenerator::system()->generate64(), 36);
}

QHttpServerResponse photoError(Status status, const QString &message)
{
    return QHttpServerResponse(QJsonObject { { QStringLiteral("error"), message } }, status);
}

QJsonObject issueTarget(PhotoStore &store,
    const QString &base,
    const QString &uid,
    const QString &file,
    qint64 size,
    const QString &contentType)
{
    // storePhoto rebuilds this key from the two path segments of the upload address, so key and
    // address must keep the same form.
    const QString key = uid + QLatin1Char('/') + file;
    const Grant grant { randomSecret(), size, contentType.toUtf8() };
    store.grants.insert(key, grant);
    const QString url = base + QStringLiteral("/photos/") + key;
    // The client is told the content type to send because storePhoto compares that header exactly
    // with the one recorded in the grant.
    return QJsonObject { { QStringLiteral("url"), url },
        { QStringLiteral("uploadUrl"), url + QStringLiteral("?grant=") + grant.secret },
        { QStringLiteral("uploadHeaders"),
            QJsonObject { { QStringLiteral("content-type"), contentType } } } };
}

QHttpServerResponse requestUploads(
    DevServer &server, PhotoStore &store, const QHttpServerRequest &request)
{
    const auto uid = server.auth().userIdOf(request);
    if (!uid)
        return photoError(Status::Unauthorized, QStringLiteral("Sign in first"));
    const Json body = jsonObjectOf(request);
    const QString contentType = photoTextField(body, "contentType");
    const qint64 size = sizeField(body, "size");
    const qint64 thumbnailSize = sizeField(body, "thumbnailSize");
    // An empty extension marks an unsupported type and is refused below. The comparison is exact,
    // so "image/JPEG" is refused too.
    const QString extension = contentType == QStringLiteral("image/jpeg") ? QStringLiteral("jpg")
        : contentType == QStringLiteral("image/webp")                     ? QStringLiteral("webp")
                                                                          : QString();
    // Missing or malformed sizes arrive as -1 and fail the lower bounds. The upper bounds are
    // inclusive: a thumbnail of 1048576 bytes passes, one of 1048577 does not.
    if (extension.isEmpty() || size <= 0 || size > kMaxPhotoBodyBytes || thumbnailSize <= 0
        || thumbnailSize > kMaxThumbnailBytes)
        return photoError(Status::BadRequest, QStringLiteral("Unsupported photo"));
    // Both files share one id, "<id>.jpg" and "<id>_t.jpg", which is how releasePhoto finds one
    // from the name of the other.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString base = server.baseUrl();
    return QHttpServerResponse(QJsonObject {
        { QStringLiteral("photo"),
            issueTarget(store, base, *uid, id + QLatin1Char('.') + extension, size, contentType) },
        { QStringLiteral("thumbnail"),
            issueTarget(store,
                base,
                *uid,
                id + QStringLiteral("_t.") + extension,
                thumbnailSize,
                contentType) } });
}

QHttpServerResponse storePhoto(
    PhotoStore &store, const QString &uid, const QString &file, const QHttpServerRequest &request)
{
    // Comes before anything else because both texts are taken from the address and later become
    // parts of a path.
    if (!isUserId(uid) || !isPhotoFileName(file))
        return photoError(Status::NotFound, QStringLiteral("No such photo"));
    const QString key = uid + QLatin1Char('/') + file;
    const auto grant = store.grants.find(key);
    const QString secret = QUrlQuery(request.url()).queryItemValue(QStringLiteral("grant"));
    if (grant == store.grants.end() || secret.isEmpty() || grant->secret != secret)
        return photoError(Status::Forbidden, QStringLiteral("Upload address not valid"));
    // A mismatch leaves the grant in place, so the client can try again with the same address.
    if (request.body().size() != grant->size || request.value("content-type") != grant->contentType)
        return photoError(Status::BadRequest, QStringLiteral("Upload does not match the request"));
    // Spent before the file is written: if writing fails, the address is used up as well and a new
    // one has to be requested. The iterator must not be used after this.
    store.grants.erase(grant);
    const QString folder = QDir(store.folder).filePath(uid);
    QDir().mkpath(folder);
    // QSaveFile writes to a temporary file and renames it in commit(), so a half-written photo
    // never appears under the final name. A failure of mkpath above shows up here, when the file
    // cannot be opened.
    QSaveFile out(QDir(folder).filePath(file));
    if (!out.open(QIODevice::WriteOnly) || out.write(request.body()) != request.body().size()
        || !out.commit())
        return photoError(Status::InternalServerError, QStringLiteral("Photo not stored"));
    return QHttpServerResponse(Status::Ok);
}

QHttpServerResponse servePhoto(const PhotoStore &store, const QString &uid, const QString &file)
{
    if (!isUserId(uid) || !isPhotoFileName(file))
        return photoError(Status::NotFound, QStringLiteral("No such photo"));
    // A file that is missing and one that cannot be opened get the same 404.
    QFile in(QDir(QDir(store.folder).filePath(uid)).filePath(file));
    if (!in.open(QIODevice::ReadOnly))
        return photoError(Status::NotFound, QStringLiteral("No such photo"));
    // The name check leaves only two extensions, so whatever is not .webp is a JPEG.
    const QByteArray type = file.endsWith(QStringLiteral(".webp")) ? "image/webp" : "image/jpeg";
    return QHttpServerResponse(type, in.readAll());
}

QHttpServerResponse releasePhoto(
    DevServer &server, PhotoStore &store, const QHttpServerRequest &request)
{
    const auto uid = server.auth().userIdOf(request);
    if (!uid)
        return photoError(Status::Unauthorized, QStringLiteral("Sign in first"));
    const QString url = photoTextField(jsonObjectOf(request), "url");
    // Unlike storedPhotoPath, this insists on the server's own base address.
    const QString prefix = server.baseUrl() + QStringLiteral("/photos/");
    if (!url.startsWith(prefix))
        return photoError(Status::BadRequest, QStringLiteral("Not a photo of this storage"));
    const QStringList parts = url.mid(prefix.size()).split(QLatin1Char('/'));
    // The address must be the plain "url" of an upload answer: with "?grant=…" still attached, the
    // last part is no photo file name and gets 400.
    if (parts.size() != 2 || !isUserId(parts[0]) || !isPhotoFileName(parts[1]))
        return photoError(Status::BadRequest, QStringLiteral("Not a photo of this storage"));
    if (parts[0] != *uid)
        return photoError(Status::Forbidden, QStringLiteral("Photo of another account"));
    const QDir folder(QDir(store.folder).filePath(parts[0]));
    // Always found, since the name check requires an extension.
    const int dot = parts[1].lastIndexOf(QLatin1Char('.'));
    // The address of either file releases both: "<uuid>_t.jpg" and "<uuid>.jpg" each give the stem
    // "<uuid>".
    const QString stem = parts[1].left(dot).remove(QRegularExpression(QStringLiteral("_t$")));
    const QString extension = parts[1].mid(dot);
    // The results are ignored on purpose of repetition: releasing a photo that is already gone, or
    // never had a thumbnail stored, answers 204 as well.
    QFile::remove(folder.filePath(stem + extension));
    QFile::remove(folder.filePath(stem + QStringLiteral("_t") + extension));
    return QHttpServerResponse(Status::NoContent);
}
} // namespace

std::optional<QString> storedPhotoPath(
    const QString &dataFolder, const QString &uid, const QString &photoUrl)
{
    // An address that does not parse has an empty path and fails the count of parts below.
    // Decoding comes before the split, so an encoded slash (%2F) counts as a separator. Host and
    // query are not looked at.
    const QString path = QUrl(photoUrl, QUrl::StrictMode).path(QUrl::FullyDecoded);
    const QStringList parts = path.split(QLatin1Char('/'));
    // "", "photos", uid, file.
    if (parts.size() != 4 || !parts[0].isEmpty() || parts[1] != QStringLiteral("photos")
        || parts[2] != uid || !isUserId(uid) || !isPhotoFileName(parts[3]))
        return std::nullopt;
    // The same layout that addPhotoRoutes and storePhoto use; a change of one needs a change of
    // the other.
    return QDir(QDir(dataFolder).filePath(QStringLiteral("photos/") + uid)).filePath(parts[3]);
}

void addPhotoRoutes(DevServer &server)
{
    // Every lambda below holds a share of the store, so it lives as long as any route or the
    // connection does.
    auto store = std::make_shared<PhotoStore>();
    store->folder = QDir(server.dataFolder()).filePath(QStringLiteral("photos"));
    // With the server as context object, the connection ends when the server is destroyed.
    QObject::connect(&server.auth().revocations(),
        &TokenRevocations::accountDeleted,
        &server,
        [store](const QString &uid) { store->forgetAccount(uid); });
    QHttpServer &http = server.http();
    http.route(QStringLiteral("/api/photos/uploads"),
        QHttpServerRequest::Method::Post,
        [&server, store](
            const QHttpServerRequest &request) { return requestUploads(server, *store, request); });
    http.route(QStringLiteral("/api/photos"),
        QHttpServerRequest::Method::Delete,
        [&server, store](
            const QHttpServerRequest &request) { return releasePhoto(server, *store, request); });
    // Each <arg> takes one path segment. Storing and serving share this path, and the method
    // decides between them.
    http.route(QStringLiteral("/photos/<arg>/<arg>"),
        QHttpServerRequest::Method::Put,
        [store](const QString &uid, const QString &file, const QHttpServerRequest &request) {
            return storePhoto(*store, uid, file, request);
        });
    http.route(QStringLiteral("/photos/<arg>/<arg>"),
        QHttpServerRequest::Method::Get,
        [store](const QString &uid, const QString &file) { return servePhoto(*store, uid, file); });
}

} // namespace mosalo::devserver
