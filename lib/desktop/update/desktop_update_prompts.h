#pragma once

#include "pages/app_actions/app_actions_api.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace mosalo {

class DesktopUpdateCubit;
class DesktopUpdatePolicyCubit;
class Navigator;
class Route;
class TimerHandle;
class TimerSource;

// What the prompts and the forced-update dialog need besides the two state holders.
struct DesktopUpdatePromptsServices {
    DesktopUpdateCubit &updates;
    DesktopUpdatePolicyCubit &policy;
    TimerSource &timers;
    // Opens the maker's website in the system's browser.
    UrlOpener openUrl;
    // The maker's website ("https://mosalo.app"); its host is the web domain the texts name.
    QString website;
};

// Turns the update urgency and the update state into what the person sees, over every screen:
// the forced-update dialog on the root navigator while the urgency is required (never more than
// one, gone as soon as another urgency arrives), and the restart question when an update is
// recommended and downloaded, at most once every 24 hours per version in this run (times from
// appClock(); re-asked at the 30-minute tick). Made by the root view right after the root
// navigator, and lives as long as it.
class DesktopUpdatePrompts final : public QObject {
    Q_OBJECT
public:
    DesktopUpdatePrompts(
        DesktopUpdatePromptsServices services, Navigator &rootNavigator, QObject *parent = nullptr);
    ~DesktopUpdatePrompts() override;

    // Whether the forced-update dialog or the restart question is on screen (for tests).
    [[nodiscard]] bool forceDialogShown() const;
    [[nodiscard]] bool restartQuestionShown() const;

private:
    void onUrgency();
    void openForceDialog();
    void closeForceDialog();
    void maybeAskToRestart();

    DesktopUpdatePromptsServices services_;
    QPointer<Navigator> navigator_;
    QPointer<Route> forceRoute_;
    bool asking_ = false;
    QHash<QString, QDateTime> lastAsked_;
    std::unique_ptr<TimerHandle> recheck_;
};

// The sidebar's "Restart to update" item: shown only while an update is ready to restart; a
// click restarts into it (not forced).
[[nodiscard]] QWidget *makeDesktopRestartItem(DesktopUpdateCubit &updates, QWidget *parent);

} // namespace mosalo
