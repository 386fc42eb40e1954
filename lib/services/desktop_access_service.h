#pragma once

#include "platform/auth/auth_client.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;

namespace mosalo {

// Whether an account may use the desktop program, as the maker's API answers.
enum class DesktopAccess { allowed, requested, none };

// "allowed", "requested", "none".
[[nodiscard]] QString toStoredName(DesktopAccess access);
// "DesktopAccess.allowed".
[[nodiscard]] QString toTextForm(DesktopAccess access);
// The value of exactly that status text (letter case counts); none for any other.
[[nodiscard]] std::optional<DesktopAccess> desktopAccessFromStatus(const QString &status);

// An access request that failed: the transport, the time limit, the answer's status or body.
class DesktopAccessException final : public std::runtime_error {
public:
    explicit DesktopAccessException(QString message);
    [[nodiscard]] const QString &message() const { return message_; }
    // "DesktopAccessException: " and the message.
    [[nodiscard]] QString toString() const;

private:
    QString message_;
};

struct DesktopAccessSettings {
    // The maker's API host, without a trailing slash.
    QString apiHost;
    // The platform word the API is told ("linux", "macos").
    QString platform;
    // The most a whole request may take, from sending to the last byte of the answer.
    std::chrono::milliseconds timeout { 5000 };

    [[nodiscard]] static DesktopAccessSettings fromBuild();
};

// Asks the maker's API whether the signed-in account may use the desktop program, and asks it
// for access. Holds no state. Virtual so that the session's tests can answer for it.
class DesktopAccessService : public QObject {
    Q_OBJECT
public:
    explicit DesktopAccessService(AuthClient &auth,
        DesktopAccessSettings settings = DesktopAccessSettings::fromBuild(),
        QObject *parent = nullptr);
    ~DesktopAccessService() override;

    // The account's access; none when the API could not be asked or gave no known answer
    // (every failure is logged, none is thrown).
    virtual QCoro::Task<std::optional<DesktopAccess>> fetchAccess(AuthUser user);
    // Asks for access and gives the new answer; fails with DesktopAccessException.
    virtual QCoro::Task<DesktopAccess> requestAccess(
        AuthUser user, QString appVersion, QString osVersion);

private:
    AuthClient &auth_;
    DesktopAccessSettings settings_;
    std::unique_ptr<QNetworkAccessManager> network_;
};

} // namespace mosalo
