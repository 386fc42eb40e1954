#pragma once

#include "request_auth.h"

#include <QHash>
#include <QObject>
#include <QString>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponse;

namespace mosalo::devserver {

// The maker's desktop-access endpoints for the bearer token's account: GET /api/desktop-access
// answers {"status": "allowed" | "requested" | "none"}, and POST /api/desktop-access/request
// (a JSON object with the texts "platform", "osVersion" and "appVersion") asks for access,
// which turns "none" into "requested" and leaves the other two as they are. Without a valid
// token both answer 401. An account gets its status the first time either route sees it, and
// keeps it: the statuses live in "desktop_access.json" of the data folder, and a deleted
// account's status goes with it.
class DesktopAccessRoutes final : public QObject {
    Q_OBJECT
public:
    DesktopAccessRoutes(QHttpServer &http,
        const RequestAuth &auth,
        const QString &dataFolder,
        QObject *parent = nullptr);
    ~DesktopAccessRoutes() override;

    // Stored names of the statuses; the file keeps them, so renaming one changes what a
    // restarted stand-in answers.
    static inline const QString kAllowed = QStringLiteral("allowed");
    static inline const QString kRequested = QStringLiteral("requested");
    static inline const QString kNone = QStringLiteral("none");

    // Accounts seen from now on start as "allowed" (the default, so that one machine runs the
    // whole program) or, when false, as "none", which is what the early-access page needs.
    void setNewAccountsAllowed(bool allowed) { newAccountsAllowed_ = allowed; }
    // The account's status; an account not seen yet gets the new-account status.
    [[nodiscard]] QString statusOf(const QString &uid);
    // Sets the account's status, as the maker does when granting access. `status` is one of
    // the three names.
    void setStatus(const QString &uid, const QString &status);

private:
    QHttpServerResponse answerStatus(const QHttpServerRequest &request);
    QHttpServerResponse requestAccess(const QHttpServerRequest &request);
    void forgetAccount(const QString &uid);
    void load();
    void save() const;

    RequestAuth auth_;
    QString path_;
    bool newAccountsAllowed_ = true;
    // By account id.
    QHash<QString, QString> statuses_;
};

} // namespace mosalo::devserver
