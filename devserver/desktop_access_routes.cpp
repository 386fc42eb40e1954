/*
 * Answers which desktop-access status an account has and takes its requests for access. Both
 * routes first turn the request into an account id, then go through one lookup that also gives a
 * new account its starting status. The statuses live in a hash in memory, read from the file once
 * at construction and written back whole after each change. A deletion signal from the token
 * revocations removes an account from both.
 */
#include "desktop_access_routes.h"

#include "json_response.h"
#include "token_revocations.h"
#include "utils/json.h"

#include <QDir>
#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QSaveFile>
#include <QtDebug>

namespace mosalo::devserver {

namespace {
using Status = QHttpServerResponder::StatusCode;

QHttpServerResponse accessError(Status status, const char *reason)
{
    return jsonResponse(Json { { "error", reason } }, status);
}

QHttpServerResponse statusAnswer(const QString &status)
{
    return jsonResponse(Json { { "status", status.toStdString() } });
}

// A missing member and one of another type count the same.
bool isTextMember(const Json &object, const char *key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string();
}

bool isKnownStatus(const QString &status)
{
    return status == DesktopAccessRoutes::kAllowed || status == DesktopAccessRoutes::kRequested
        || status == DesktopAccessRoutes::kNone;
}
} // namespace

DesktopAccessRoutes::DesktopAccessRoutes(
    QHttpServer &http, const RequestAuth &auth, const QString &dataFolder, QObject *parent)
    : QObject(parent)
    , auth_(auth)
    , path_(QDir(dataFolder).filePath(QStringLiteral("desktop_access.json")))
{
    // Loaded before the routes exist, so that no request can give a stored account a new status.
    load();
    connect(&auth_.revocations(),
        &TokenRevocations::accountDeleted,
        this,
        &DesktopAccessRoutes::forgetAccount);
    // The handlers capture `this`, so this object must outlive the server's use of them.
    http.route(QStringLiteral("/api/desktop-access"),
        QHttpServerRequest::Method::Get,
        [this](const QHttpServerRequest &request) { return answerStatus(request); });
    http.route(QStringLiteral("/api/desktop-access/request"),
        QHttpServerRequest::Method::Post,
        [this](const QHttpServerRequest &request) { return requestAccess(request); });
}

DesktopAccessRoutes::~DesktopAccessRoutes() = default;

// A lookup can write: the first one for an account stores its status and saves the file. Changing
// the new-account setting later leaves that account as it is.
QString DesktopAccessRoutes::statusOf(const QString &uid)
{
    if (const auto found = statuses_.constFind(uid); found != statuses_.cend())
        return *found;
    const QString status = newAccountsAllowed_ ? kAllowed : kNone;
    setStatus(uid, status);
    return status;
}

void DesktopAccessRoutes::setStatus(const QString &uid, const QString &status)
{
    // Checked in debug builds. A name outside the three would be saved, but load() would skip it
    // at the next start.
    Q_ASSERT(isKnownStatus(status));
    statuses_.insert(uid, status);
    save();
}

QHttpServerResponse DesktopAccessRoutes::answerStatus(const QHttpServerRequest &request)
{
    const auto uid = auth_.userIdOf(request);
    if (!uid)
        return accessError(Status::Unauthorized, "unauthorized");
    return statusAnswer(statusOf(*uid));
}

QHttpServerResponse DesktopAccessRoutes::requestAccess(const QHttpServerRequest &request)
{
    const auto uid = auth_.userIdOf(request);
    if (!uid)
        return accessError(Status::Unauthorized, "unauthorized");
    const Json body = parseJsonOrDiscarded(request.body());
    // The three texts must be present but are not kept.
    if (!body.is_object() || !isTextMember(body, "platform") || !isTextMember(body, "osVersion")
        || !isTextMember(body, "appVersion"))
        return accessError(Status::BadRequest, "expected platform, osVersion and appVersion texts");
    // An account first seen here is given its starting status before the test, so with new
    // accounts at "none" it goes straight on to "requested" in the same call.
    QString status = statusOf(*uid);
    if (status == kNone) {
        status = kRequested;
        setStatus(*uid, status);
    }
    return statusAnswer(status);
}

void DesktopAccessRoutes::forgetAccount(const QString &uid)
{
    // An account without a status leaves the file untouched.
    if (statuses_.remove(uid) > 0)
        save();
}

void DesktopAccessRoutes::load()
{
    QFile file(path_);
    // A file that cannot be opened, as on a first start, means an empty table and no warning.
    if (!file.open(QIODevice::ReadOnly))
        return;
    const Json stored = parseJsonOrDiscarded(file.readAll());
    if (!stored.is_object()) {
        qWarning("The stored desktop access statuses are unreadable and start over: %s",
            qPrintable(path_));
        return;
    }
    for (const auto &[uid, status] : stored.items()) {
        // A value that is not text becomes an empty name and is skipped like an unknown one, so a
        // bad entry does not cost the others. The next save() leaves it out of the file.
        const QString name
            = status.is_string() ? QString::fromStdString(status.get<std::string>()) : QString();
        if (isKnownStatus(name))
            statuses_.insert(QString::fromStdString(uid), name);
    }
}

void DesktopAccessRoutes::save() const
{
    Json stored = Json::object();
    for (auto it = statuses_.cbegin(); it != statuses_.cend(); ++it)
        stored[it.key().toStdString()] = it.value().toStdString();
    const QByteArray text = QByteArray::fromStdString(stored.dump());
    // QSaveFile replaces the old file at commit(), so a failed write keeps the previous statuses
    // on disk. The new ones still hold in memory until the program ends.
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        qWarning("The desktop access statuses could not be stored: %s", qPrintable(path_));
}

} // namespace mosalo::devserver
