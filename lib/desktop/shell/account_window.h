#pragma once

#include "desktop/shell/desktop_shell.h"
#include "services/feature_flags.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace mosalo {

class AccountScope;
class AnalyticsManager;
class DeepLinksCubit;
class MosaSharedPreferences;
class Navigator;
class SyncDatabaseService;
class SyncNotices;
class UserRepository;
struct InitialInitializationComplete;

// What the signed-in account's window is built from: the program-wide services, the account's
// feature-flag settings and the pages the workspace's features add to the shell.
struct AccountWindowServices {
    using PagesFactory = std::function<DesktopShellPages(AccountScope &scope)>;

    UserRepository &users;
    SyncDatabaseService &databases;
    MosaSharedPreferences &preferences;
    AnalyticsManager &analytics;
    FeatureFlagsSettings flags;
    DeepLinksCubit *links = nullptr;
    PagesFactory pages;
};

// The window's content while an account is signed in: it owns the account's objects (the
// scope) and the desktop shell over them, with the navigator of the account's routes. Going, it
// deletes the shell and its routes first and then the scope, so no view outlives an object it
// shows; the session closes the database only after that.
class AccountWindow final : public QWidget {
    Q_OBJECT
public:
    AccountWindow(const InitialInitializationComplete &session,
        AccountWindowServices services,
        QWidget *parent = nullptr);
    ~AccountWindow() override;

    [[nodiscard]] AccountScope &scope() const { return *scope_; }
    [[nodiscard]] DesktopShell &shell() const { return *shell_; }
    [[nodiscard]] Navigator &navigator() const { return *navigator_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    std::unique_ptr<AccountScope> scope_;
    DesktopShell *shell_ = nullptr;
    Navigator *navigator_ = nullptr;
    SyncNotices *syncNotices_ = nullptr;
};

} // namespace mosalo
