#pragma once

#include "services/desktop_access_service.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

namespace mosalo {
class DesktopGateButton;
class DesktopGateHeading;
class DesktopGateNotice;
class SessionGate;

// The gate of the desktop early access: says whether the account has asked for access, has none
// yet, or could not be checked, and offers to ask for access, to check again or to sign out.
// What it shows follows the access answer it is built with; the initial page builds it again
// when the session brings a new answer.
class DesktopAccessPage final : public QWidget {
    Q_OBJECT
public:
    // `access` none: the access service could not be asked.
    DesktopAccessPage(SessionGate &gate,
        QString email,
        std::optional<DesktopAccess> access,
        QWidget *parent = nullptr);
    ~DesktopAccessPage() override;

    [[nodiscard]] bool isBusy() const { return busy_; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void setBusy(bool busy);
    // Fails with what the session throws besides DesktopAccessException; busy is cleared first.
    QCoro::Task<> request();

    SessionGate &gate_;
    QString email_;
    std::optional<DesktopAccess> access_;
    bool busy_ = false;

    DesktopGateHeading *heading_ = nullptr;
    DesktopGateNotice *failureNotice_ = nullptr;
    DesktopGateButton *requestButton_ = nullptr;
    DesktopGateButton *checkAgainButton_ = nullptr;
    DesktopGateButton *logoutButton_ = nullptr;
};

} // namespace mosalo
