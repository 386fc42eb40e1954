#pragma once

#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace mosalo {
class AnalyticsCollectorClient;
class AnalyticsSink;

// The shared parameters of the three export events.
struct ExportEventContext {
    QString kind;
    QString source;
    QString platform;
    bool guest = false;
    bool operator==(const ExportEventContext &) const = default;
    [[nodiscard]] QString toString() const;
    // "kind", "source", "platform", "guest", in this order.
    [[nodiscard]] Json parameters() const;
};

// Measures the time since the program started; read through appClock().
class AppStopwatch final {
public:
    void start();
    [[nodiscard]] bool isRunning() const { return startMs_ >= 0; }
    [[nodiscard]] qint64 elapsedMs() const;

private:
    qint64 startMs_ = -1;
};

// The one entry point for usage analytics: every feature records what the user did through
// one event method, which hands the event to the platform analytics sink (names, keys and
// values lower-cased texts) and, unchanged, to the application's own collector. Recording an
// event never fails its caller.
class AnalyticsManager final {
public:
    AnalyticsManager(
        std::shared_ptr<AnalyticsSink> sink, std::unique_ptr<AnalyticsCollectorClient> collector);
    ~AnalyticsManager();
    AnalyticsManager(const AnalyticsManager &) = delete;
    AnalyticsManager &operator=(const AnalyticsManager &) = delete;

    // The manager registered in the locator, else one of the process made on first use with
    // the logging sink and the build's collector.
    static AnalyticsManager &instance();
    // Started as the first step of main.
    static AppStopwatch &sinceAppStart();

    [[nodiscard]] AnalyticsCollectorClient &collector() { return *collector_; }

    void startCollector();
    // Sends what is queued, waiting at most `limit`.
    QCoro::Task<> flushCollector(std::chrono::milliseconds limit = std::chrono::seconds(3));
    void setAnalyticsUserId(const QString &uid);
    void setSyncMode(const QString &mode);
    // Reports a page or dialog shown under its route name.
    void screenViewed(const QString &routeName);

    // The identifiers of a secondary analytics client. This build has none, so both are absent
    // and the view mode is not recorded.
    struct SecondaryIds {
        std::optional<QString> deviceId;
        std::optional<QString> userId;
        bool operator==(const SecondaryIds &) const = default;
    };
    [[nodiscard]] SecondaryIds savedAmplitudeIds() const { return {}; }
    void switchedViewModeInProjectsTab(const QString &) { }

    // Sign-in, account and start-up.
    void launchFirstTime();
    void appReady(bool firstLaunch, bool direct, const QString &syncMode);
    void loginSuccess(const QString &uid);
    void signupSuccess();
    void sendResetPasswordEmail();
    void passwordChanged();
    void accountDeleted(bool wasAnonymous);
    void accountDeletionFailed(const QString &reason);
    void authSessionLost(const QString &accountType, const QString &knownAccounts);
    void syncOpenWithoutFallback(const QString &stage);
    void syncLogoutQueueNotDrained(qint64 pending);
    void desktopAccessBlocked(const QString &status);
    void desktopAccessRequested();
    void desktopSignUpPhoneAnswered(const QString &usesPhone);
    void reloginAnonymousClicked();
    void loginGuestWarning(const QString &action, qint64 items);
    void whySignupTapped();
    void guestRecoveryStarted(qint64 knownCount);
    void guestRecoverySucceeded();
    void guestRecoveryRefused(const QString &reason);
    void accountNudgeBottomSheetShown(qint64 projectCount, const QString &trigger);
    void accountNudgeBottomSheetDismissed(qint64 projectCount);
    void accountNudgeBottomSheetNotNow(qint64 projectCount);
    void accountNudgeBottomSheetRemindLater(qint64 projectCount);
    void accountNudgeSignUpClicked(qint64 projectCount);
    void desktopLinkOpened(const QString &source, bool guest);
    void desktopLinkAction(const QString &source,
        const QString &action,
        const std::optional<QString> &outcome = std::nullopt);
    void onboardingPageOpened(const QString &page);
    void onboardingClose();
    void experimentViewed(const QString &experimentId, const QString &variationId);
    void logPlatformNativeEvent(const QString &name, const std::optional<QString> &details);

    // Settings, support and updates.
    void languageChanged(const QString &language);
    void themeChanged(const QString &theme);
    void currencyChanged(
        const QString &currency, const QString &from, const QString &olderKits, qint64 count);
    void supportTapped();
    void supportEmailSent();
    void rateUsTapped();
    void facebookPageOpenTapped();
    void sponsorPageOpened();
    void desktopUpdateFound(const QString &version);
    void desktopUpdateDownloaded(const QString &version);
    void desktopUpdateRestart(const QString &version, bool forced);
    void desktopUpdateFailed(const QString &stage, const QString &error);

    // Kits, library and photos.
    void switchTab(const QString &tabId);
    void addFormOpened(bool isWishList, const QString &source, bool firstKit = false);
    void addProjectSave();
    void addWishListSave();
    void addProjectCancel();
    void addWishListCancel();
    void editProjectSave();
    void editWishListSave();
    void editProjectCancel();
    void editWishListCancel();
    void switchedProjectToWishlist();
    void switchedWishListToProject();
    void kitCurrencyPicked(const QString &currency, const QString &source);
    void finishPromptAnswered(const QString &answer, const QString &status);
    void kitPhotoCropped(const QString &from);
    void progressPhotoAdded();
    void progressPhotoEdited();
    void progressPhotoDeleted();
    void hetznerPhotoUploaded(const QString &format);
    void hetznerPhotoUploadFailed(
        const std::optional<QString> &stage, const std::optional<int> &statusCode);

    // Tags.
    void tagCreated(const QString &source, qint64 tagsTotal);
    void tagUpdated(bool renamed, bool recoloured, bool described);
    void tagDeleted(qint64 usedOn);
    void tagsReordered();
    void tagsEditModeOpened();
    void projectTagsChanged(
        const QString &source, qint64 added, qint64 removed, qint64 tagsOnProject);

    // Colours, leftovers and stock.
    void pickColorsApply(qint64 amount);
    void pickColorsCancel();
    void colourRemoved(bool flagged);
    void colourIssueFlagged(const QString &issue, bool hasBagsShort);
    void colourIssueResolved(const QString &by);
    void leftoversAdded(qint64 colours, double bags, const QString &from);
    void leftoversUndone();
    void stockDrillsEdited(const QString &location);
    void sparesMoved(qint64 colours, double bags, bool bulk);

    // Time tracking.
    void timeTrackTimerStarted();
    void timeTrackTimerPaused();
    void timeTrackTimerResumed();
    void timeTrackTimerStopped(qint64 minutes);
    void timeTrackTimerDiscarded();
    void timeTrackTimeAdded(qint64 minutes);
    void timeTrackEditLog();
    void timeTrackDeleteLog();
    void timeTrackViewHours();
    void timeTrackAddHoursTapped(const QString &page);
    void timeTrackSwitchMode(const QString &mode);

    // Statistics.
    void statsOpened(const QString &source);
    void statsSectionViewed(const QString &section);
    void statsHintOpened(const QString &kind);
    void statsMoneyHidden(bool hidden);
    void statsPeriodChanged(const QString &period, qint64 yearsBack);
    void statsRecapShared(bool covers, bool hours, const QString &how);

    // Legend scan.
    void legendScanStarted(const QString &source, const QString &entry);
    void legendScanResult(const QString &status,
        qint64 rows,
        qint64 ready,
        qint64 toCheck,
        qint64 unknown,
        qint64 inKit,
        qint64 ms);
    void legendScanFailed(const QString &reason);
    void legendScanRowFixed(const std::optional<QString> &mark, const QString &how);
    void legendScanApplied(qint64 added, qint64 fixed, qint64 leftOut, qint64 unticked);
    void legendScanUndone();
    void legendScanClosed(const QString &step);

    // Kit check, kit autofill and sticker sheets.
    void kitCheckStarted(const QString &source);
    void kitCheckResult(const QString &source,
        const QString &level,
        qint64 checked,
        qint64 preparing,
        qint64 ms,
        const std::optional<double> &topScore = std::nullopt,
        const std::optional<QString> &checkId = std::nullopt);
    void kitCheckFailed(const QString &source, const QString &reason);
    void kitCheckFeedback(const QString &answer,
        const QString &level,
        double score,
        const std::optional<QString> &checkId = std::nullopt);
    void kitCheckAction(const QString &action,
        const QString &level,
        const std::optional<QString> &checkId = std::nullopt);
    void kitAutofillStarted(const QString &source, const QString &entry);
    void kitAutofillResult(const QString &kind,
        const std::optional<QString> &shop,
        qint64 details,
        qint64 versions,
        qint64 ms);
    void kitAutofillFailed(const QString &reason);
    void kitAutofillSaved(const std::optional<QString> &shop, qint64 kept, qint64 changed);
    void kitAutofillUndone(qint64 details);
    void kitAutofillVersion(const QString &action);
    void stickerSheetMade(qint64 labels, qint64 withSymbol, const QString &paper, qint64 sizeMm);
    void stickerSheetFailed(const QString &reason);

    // Canvas sizes.
    void canvasSizesOpened(const QString &source);
    void canvasSizesCompared();
    void canvasSizesAction(const QString &action);
    void canvasSizesShapeChanged(const QString &shape);
    void canvasSizesSizeChanged(const QString &size, const QString &unit, bool other);
    void canvasSizesSizePicked(const QString &size, const QString &by);
    void canvasSizesViewMoved(const QString &how);
    void canvasSizesCloseup(const QString &shape, bool shader);
    void canvasSizesShaderFailed(const QString &error);

    // Export and catalogue.
    struct ExportCounts {
        qint64 projectCount = 0;
        qint64 wishlistCount = 0;
        qint64 photoCount = 0;
        qint64 stockCount = 0;
        qint64 customColorCount = 0;
        qint64 sizeBytes = 0;
        qint64 durationMs = 0;
    };
    void exportStarted(const ExportEventContext &context);
    void exportCompleted(const ExportEventContext &context,
        const ExportCounts &counts,
        const QString &outcome,
        qint64 photosMissing);
    void exportFailed(
        const ExportEventContext &context, const QString &stage, const QString &reason);
    void catalogueOpened(const QString &source, qint64 kits, qint64 filters, bool search);
    void catalogueHint(const QString &action);
    void cataloguePurpose(const std::optional<QString> &answer);
    void catalogueMade(const QString &source,
        const QString &format,
        qint64 kits,
        qint64 files,
        bool limited,
        bool addedOwned,
        const QString &details,
        const QString &paper,
        qint64 seconds);
    void catalogueShared(const QString &format, const QString &outcome);
    void catalogueFailed(const QString &format, const QString &reason, qint64 file);

private:
    // `parameters` is a JSON object in the order of the event's row, or null for none.
    void genericLogEvent(const QString &name, const Json &parameters = Json());

    std::shared_ptr<AnalyticsSink> sink_;
    std::unique_ptr<AnalyticsCollectorClient> collector_;
};

} // namespace mosalo
