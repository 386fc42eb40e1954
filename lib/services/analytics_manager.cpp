#include "services/analytics_manager.h"

#include "services/analytics_collector.h"
#include "services/analytics_sink.h"
#include "utils/clock.h"
#include "utils/crash_reporter.h"
#include "utils/locator.h"
#include "utils/timeout_error.h"

namespace mosalo {

namespace {

// Builds an event's parameter map in the order of the calls.
class Params {
public:
    Params &operator()(const char *key, const QString &value)
    {
        json_[key] = value.toStdString();
        return *this;
    }
    Params &operator()(const char *key, const char *value)
    {
        json_[key] = value;
        return *this;
    }
    Params &operator()(const char *key, qint64 value)
    {
        json_[key] = value;
        return *this;
    }
    Params &operator()(const char *key, int value) { return (*this)(key, qint64(value)); }
    Params &operator()(const char *key, double value)
    {
        json_[key] = value;
        return *this;
    }
    Params &operator()(const char *key, bool value)
    {
        json_[key] = value;
        return *this;
    }
    // Left out when the caller has no value.
    template <class T> Params &whenGiven(const char *key, const std::optional<T> &value)
    {
        if (value)
            (*this)(key, *value);
        return *this;
    }
    Params &merge(const Json &other)
    {
        for (const auto &[key, value] : other.items())
            json_[key] = value;
        return *this;
    }
    operator Json() const { return json_; }

private:
    Json json_ = Json::object();
};

QString sinkText(const Json &value)
{
    if (value.is_null())
        return {};
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>()).toLower();
    return QString::fromStdString(value.dump()).toLower();
}

} // namespace

QString ExportEventContext::toString() const
{
    return QStringLiteral("ExportEventContext(kind: %1, source: %2, platform: %3, guest: %4)")
        .arg(kind, source, platform, guest ? QStringLiteral("true") : QStringLiteral("false"));
}

Json ExportEventContext::parameters() const
{
    return Params()("kind", kind)("source", source)("platform", platform)("guest", guest);
}

void AppStopwatch::start()
{
    startMs_ = appClock().nowMs();
}

qint64 AppStopwatch::elapsedMs() const
{
    return isRunning() ? appClock().nowMs() - startMs_ : 0;
}

AnalyticsManager::AnalyticsManager(
    std::shared_ptr<AnalyticsSink> sink, std::unique_ptr<AnalyticsCollectorClient> collector)
    : sink_(std::move(sink))
    , collector_(std::move(collector))
{
}

AnalyticsManager::~AnalyticsManager() = default;

AnalyticsManager &AnalyticsManager::instance()
{
    if (auto *registered = locator().find<AnalyticsManager>())
        return *registered;
    // Never destroyed: its collector is a QObject that must not outlive the application object
    // in a static destructor.
    static auto *fallback = new AnalyticsManager(std::make_shared<LoggingAnalyticsSink>(),
        std::make_unique<AnalyticsCollectorClient>(AnalyticsCollectorSettings::fromBuild()));
    return *fallback;
}

AppStopwatch &AnalyticsManager::sinceAppStart()
{
    static AppStopwatch stopwatch;
    return stopwatch;
}

void AnalyticsManager::startCollector()
{
    collector_->start();
}

QCoro::Task<> AnalyticsManager::flushCollector(std::chrono::milliseconds limit)
{
    co_await awaitWithin(
        [](AnalyticsCollectorClient *collector) -> QCoro::Task<bool> {
            co_await collector->flush();
            co_return true;
        }(collector_.get()),
        limit);
}

void AnalyticsManager::setAnalyticsUserId(const QString &uid)
{
    sink_->setUserId(uid);
}

void AnalyticsManager::setSyncMode(const QString &mode)
{
    CrashReporter::instance().setCustomKey(QStringLiteral("sync_mode"), mode);
    sink_->setUserProperty(QStringLiteral("sync_mode"), mode);
}

void AnalyticsManager::screenViewed(const QString &routeName)
{
    sink_->logScreenView(routeName);
}

void AnalyticsManager::genericLogEvent(const QString &name, const Json &parameters)
{
    collector_->track(name, parameters);
    AnalyticsSink::Parameters lowered;
    if (parameters.is_object()) {
        for (const auto &[key, value] : parameters.items())
            lowered.append({ QString::fromStdString(key).toLower(), sinkText(value) });
    }
    sink_->logEvent(name.toLower(), lowered);
}

// Sign-in, account and start-up.

void AnalyticsManager::launchFirstTime()
{
    genericLogEvent(QStringLiteral("launch_first_time"));
}

void AnalyticsManager::appReady(bool firstLaunch, bool direct, const QString &syncMode)
{
    genericLogEvent(QStringLiteral("app_ready"),
        Params()("ms", sinceAppStart().elapsedMs())("first_launch", firstLaunch)("direct", direct)(
            "sync_mode", syncMode));
}

void AnalyticsManager::loginSuccess(const QString &)
{
    collector_->track(QStringLiteral("login_success"));
    sink_->logLogin(QStringLiteral("email"));
}

void AnalyticsManager::signupSuccess()
{
    collector_->track(QStringLiteral("signup_success"), Params()("method", "email"));
    sink_->logSignUp(QStringLiteral("email"));
}

void AnalyticsManager::sendResetPasswordEmail()
{
    genericLogEvent(QStringLiteral("send_reset_password_email"));
}

void AnalyticsManager::passwordChanged()
{
    genericLogEvent(QStringLiteral("password_changed"));
}

void AnalyticsManager::accountDeleted(bool wasAnonymous)
{
    genericLogEvent(QStringLiteral("account_deleted"), Params()("was_anonymous", wasAnonymous));
}

void AnalyticsManager::accountDeletionFailed(const QString &reason)
{
    genericLogEvent(QStringLiteral("account_deletion_failed"), Params()("reason", reason));
}

void AnalyticsManager::authSessionLost(const QString &accountType, const QString &knownAccounts)
{
    genericLogEvent(QStringLiteral("auth_session_lost"),
        Params()("account_type", accountType)("known_accounts", knownAccounts));
}

void AnalyticsManager::syncOpenWithoutFallback(const QString &stage)
{
    genericLogEvent(QStringLiteral("sync_open_without_fallback"), Params()("stage", stage));
}

void AnalyticsManager::syncLogoutQueueNotDrained(qint64 pending)
{
    genericLogEvent(QStringLiteral("sync_logout_queue_not_drained"), Params()("pending", pending));
}

void AnalyticsManager::desktopAccessBlocked(const QString &status)
{
    genericLogEvent(QStringLiteral("desktop_access_blocked"), Params()("status", status));
}

void AnalyticsManager::desktopAccessRequested()
{
    genericLogEvent(QStringLiteral("desktop_access_requested"));
}

void AnalyticsManager::desktopSignUpPhoneAnswered(const QString &usesPhone)
{
    genericLogEvent(
        QStringLiteral("desktop_sign_up_phone_answered"), Params()("uses_phone", usesPhone));
}

void AnalyticsManager::reloginAnonymousClicked()
{
    genericLogEvent(QStringLiteral("relogin_anonymous_clicked"));
}

void AnalyticsManager::loginGuestWarning(const QString &action, qint64 items)
{
    genericLogEvent(
        QStringLiteral("login_guest_warning"), Params()("action", action)("items", items));
}

void AnalyticsManager::whySignupTapped()
{
    genericLogEvent(QStringLiteral("why_signup_tapped"));
}

void AnalyticsManager::guestRecoveryStarted(qint64 knownCount)
{
    genericLogEvent(QStringLiteral("guest_recovery_started"),
        Params()("source", "retry")("known_count", knownCount));
}

void AnalyticsManager::guestRecoverySucceeded()
{
    genericLogEvent(QStringLiteral("guest_recovery_succeeded"), Params()("source", "retry"));
}

void AnalyticsManager::guestRecoveryRefused(const QString &reason)
{
    genericLogEvent(QStringLiteral("guest_recovery_refused"), Params()("reason", reason));
}

void AnalyticsManager::accountNudgeBottomSheetShown(qint64 projectCount, const QString &trigger)
{
    genericLogEvent(QStringLiteral("account_nudge_bottom_sheet_shown"),
        Params()("project_count", projectCount)("trigger", trigger));
}

void AnalyticsManager::accountNudgeBottomSheetDismissed(qint64 projectCount)
{
    genericLogEvent(QStringLiteral("account_nudge_bottom_sheet_dismissed"),
        Params()("project_count", projectCount));
}

void AnalyticsManager::accountNudgeBottomSheetNotNow(qint64 projectCount)
{
    genericLogEvent(QStringLiteral("account_nudge_bottom_sheet_not_now"),
        Params()("project_count", projectCount));
}

void AnalyticsManager::accountNudgeBottomSheetRemindLater(qint64 projectCount)
{
    genericLogEvent(QStringLiteral("account_nudge_bottom_sheet_remind_later"),
        Params()("project_count", projectCount));
}

void AnalyticsManager::accountNudgeSignUpClicked(qint64 projectCount)
{
    genericLogEvent(QStringLiteral("account_nudge_signup_clicked"),
        Params()("project_count", projectCount)("source", "bottom_sheet"));
}

void AnalyticsManager::desktopLinkOpened(const QString &source, bool guest)
{
    genericLogEvent(
        QStringLiteral("desktop_link_opened"), Params()("source", source)("guest", guest));
}

void AnalyticsManager::desktopLinkAction(
    const QString &source, const QString &action, const std::optional<QString> &outcome)
{
    genericLogEvent(QStringLiteral("desktop_link_action"),
        Params()("source", source)("action", action).whenGiven("outcome", outcome));
}

void AnalyticsManager::onboardingPageOpened(const QString &page)
{
    genericLogEvent(QStringLiteral("onboarding_page_view"), Params()("page", page));
}

void AnalyticsManager::onboardingClose()
{
    genericLogEvent(QStringLiteral("onboarding_close"));
}

void AnalyticsManager::experimentViewed(const QString &experimentId, const QString &variationId)
{
    genericLogEvent(QStringLiteral("experiment_viewed"),
        Params()("experiment_id", experimentId)("variation_id", variationId));
}

void AnalyticsManager::logPlatformNativeEvent(
    const QString &name, const std::optional<QString> &details)
{
    Json parameters = Json::object();
    parameters["details"] = details ? Json(details->toStdString()) : Json();
    genericLogEvent(name, parameters);
}

// Settings, support and updates.

void AnalyticsManager::languageChanged(const QString &language)
{
    genericLogEvent(QStringLiteral("language_changed"), Params()("language", language));
}

void AnalyticsManager::themeChanged(const QString &theme)
{
    genericLogEvent(QStringLiteral("theme_changed"), Params()("theme", theme));
}

void AnalyticsManager::currencyChanged(
    const QString &currency, const QString &from, const QString &olderKits, qint64 count)
{
    genericLogEvent(QStringLiteral("currency_changed"),
        Params()("currency", currency)("from", from)("older_kits", olderKits)("count", count));
}

void AnalyticsManager::supportTapped()
{
    genericLogEvent(QStringLiteral("support_tapped"));
}

void AnalyticsManager::supportEmailSent()
{
    genericLogEvent(QStringLiteral("support_email_sent"));
}

void AnalyticsManager::rateUsTapped()
{
    genericLogEvent(QStringLiteral("rate_us_tapped"));
}

void AnalyticsManager::facebookPageOpenTapped()
{
    genericLogEvent(QStringLiteral("open_facebook_page"));
}

void AnalyticsManager::sponsorPageOpened()
{
    genericLogEvent(QStringLiteral("sponsor_page_opened"));
}

void AnalyticsManager::desktopUpdateFound(const QString &version)
{
    genericLogEvent(QStringLiteral("desktop_update_found"), Params()("version", version));
}

void AnalyticsManager::desktopUpdateDownloaded(const QString &version)
{
    genericLogEvent(QStringLiteral("desktop_update_downloaded"), Params()("version", version));
}

void AnalyticsManager::desktopUpdateRestart(const QString &version, bool forced)
{
    genericLogEvent(
        QStringLiteral("desktop_update_restart"), Params()("version", version)("forced", forced));
}

void AnalyticsManager::desktopUpdateFailed(const QString &stage, const QString &error)
{
    constexpr qsizetype kMaxErrorLength = 300;
    Params parameters;
    parameters("stage", stage);
    if (!error.isEmpty())
        parameters("error", error.left(kMaxErrorLength));
    genericLogEvent(QStringLiteral("desktop_update_failed"), parameters);
}

// Kits, library and photos.

void AnalyticsManager::switchTab(const QString &tabId)
{
    genericLogEvent(QStringLiteral("switch_tab"), Params()("tabId", tabId));
}

void AnalyticsManager::addFormOpened(bool isWishList, const QString &source, bool firstKit)
{
    genericLogEvent(
        isWishList ? QStringLiteral("wishlist_add_opened") : QStringLiteral("project_add_opened"),
        Params()("source", source)("first_kit", firstKit));
}

void AnalyticsManager::addProjectSave()
{
    genericLogEvent(QStringLiteral("project_add_save"));
}
void AnalyticsManager::addWishListSave()
{
    genericLogEvent(QStringLiteral("wishlist_add_save"));
}
void AnalyticsManager::addProjectCancel()
{
    genericLogEvent(QStringLiteral("project_add_cancel"));
}
void AnalyticsManager::addWishListCancel()
{
    genericLogEvent(QStringLiteral("wishlist_add_cancel"));
}
void AnalyticsManager::editProjectSave()
{
    genericLogEvent(QStringLiteral("project_edit_save"));
}
void AnalyticsManager::editWishListSave()
{
    genericLogEvent(QStringLiteral("wishlist_edit_save"));
}
void AnalyticsManager::editProjectCancel()
{
    genericLogEvent(QStringLiteral("project_edit_cancel"));
}
void AnalyticsManager::editWishListCancel()
{
    genericLogEvent(QStringLiteral("wishlist_edit_cancel"));
}
void AnalyticsManager::switchedProjectToWishlist()
{
    genericLogEvent(QStringLiteral("switched_project_to_wishlist"));
}
void AnalyticsManager::switchedWishListToProject()
{
    genericLogEvent(QStringLiteral("switched_wishlist_to_project"));
}

void AnalyticsManager::kitCurrencyPicked(const QString &currency, const QString &source)
{
    genericLogEvent(
        QStringLiteral("kit_currency_picked"), Params()("currency", currency)("source", source));
}

void AnalyticsManager::finishPromptAnswered(const QString &answer, const QString &status)
{
    genericLogEvent(
        QStringLiteral("finish_prompt_answered"), Params()("answer", answer)("status", status));
}

void AnalyticsManager::kitPhotoCropped(const QString &from)
{
    genericLogEvent(QStringLiteral("kit_photo_cropped"), Params()("from", from));
}

void AnalyticsManager::progressPhotoAdded()
{
    genericLogEvent(QStringLiteral("progress_photo_added"));
}
void AnalyticsManager::progressPhotoEdited()
{
    genericLogEvent(QStringLiteral("progress_photo_edited"));
}
void AnalyticsManager::progressPhotoDeleted()
{
    genericLogEvent(QStringLiteral("progress_photo_deleted"));
}

void AnalyticsManager::hetznerPhotoUploaded(const QString &format)
{
    genericLogEvent(QStringLiteral("hetzner_photo_uploaded"), Params()("format", format));
}

void AnalyticsManager::hetznerPhotoUploadFailed(
    const std::optional<QString> &stage, const std::optional<int> &statusCode)
{
    genericLogEvent(QStringLiteral("hetzner_photo_upload_failed"),
        Params()("stage", stage.value_or(QStringLiteral("unknown")))(
            "status_code", statusCode ? QString::number(*statusCode) : QStringLiteral("none")));
}

// Tags.

void AnalyticsManager::tagCreated(const QString &source, qint64 tagsTotal)
{
    genericLogEvent(
        QStringLiteral("tag_created"), Params()("source", source)("tags_total", tagsTotal));
}

void AnalyticsManager::tagUpdated(bool renamed, bool recoloured, bool described)
{
    genericLogEvent(QStringLiteral("tag_updated"),
        Params()("renamed", renamed)("recoloured", recoloured)("described", described));
}

void AnalyticsManager::tagDeleted(qint64 usedOn)
{
    genericLogEvent(QStringLiteral("tag_deleted"), Params()("used_on", usedOn));
}

void AnalyticsManager::tagsReordered()
{
    genericLogEvent(QStringLiteral("tags_reordered"));
}

void AnalyticsManager::tagsEditModeOpened()
{
    genericLogEvent(QStringLiteral("tags_edit_mode_opened"));
}

void AnalyticsManager::projectTagsChanged(
    const QString &source, qint64 added, qint64 removed, qint64 tagsOnProject)
{
    genericLogEvent(QStringLiteral("project_tags_changed"),
        Params()("source", source)("added", added)("removed", removed)(
            "tags_on_project", tagsOnProject)("projects", 1));
}

// Colours, leftovers and stock.

void AnalyticsManager::pickColorsApply(qint64 amount)
{
    genericLogEvent(QStringLiteral("pick_colors_apply"), Params()("amount", amount));
}

void AnalyticsManager::pickColorsCancel()
{
    genericLogEvent(QStringLiteral("pick_colors_cancel"));
}

void AnalyticsManager::colourRemoved(bool flagged)
{
    genericLogEvent(QStringLiteral("colour_removed"), Params()("flagged", flagged));
}

void AnalyticsManager::colourIssueFlagged(const QString &issue, bool hasBagsShort)
{
    genericLogEvent(QStringLiteral("colour_issue_flagged"),
        Params()("issue", issue)("has_bags_short", hasBagsShort));
}

void AnalyticsManager::colourIssueResolved(const QString &by)
{
    genericLogEvent(QStringLiteral("colour_issue_resolved"), Params()("by", by));
}

void AnalyticsManager::leftoversAdded(qint64 colours, double bags, const QString &from)
{
    genericLogEvent(QStringLiteral("leftovers_added"),
        Params()("colours", colours)("bags", bags)("from", from));
}

void AnalyticsManager::leftoversUndone()
{
    genericLogEvent(QStringLiteral("leftovers_undone"));
}

void AnalyticsManager::stockDrillsEdited(const QString &location)
{
    genericLogEvent(QStringLiteral("stock_drills_edited"), Params()("location", location));
}

void AnalyticsManager::sparesMoved(qint64 colours, double bags, bool bulk)
{
    genericLogEvent(
        QStringLiteral("spares_moved"), Params()("colours", colours)("bags", bags)("bulk", bulk));
}

// Time tracking.

void AnalyticsManager::timeTrackTimerStarted()
{
    genericLogEvent(QStringLiteral("time_track_timer_started"));
}
void AnalyticsManager::timeTrackTimerPaused()
{
    genericLogEvent(QStringLiteral("time_track_timer_paused"));
}
void AnalyticsManager::timeTrackTimerResumed()
{
    genericLogEvent(QStringLiteral("time_track_timer_resumed"));
}

void AnalyticsManager::timeTrackTimerStopped(qint64 minutes)
{
    genericLogEvent(QStringLiteral("time_track_timer_stopped"), Params()("minutes", minutes));
}

void AnalyticsManager::timeTrackTimerDiscarded()
{
    genericLogEvent(QStringLiteral("time_track_timer_discarded"));
}

void AnalyticsManager::timeTrackTimeAdded(qint64 minutes)
{
    genericLogEvent(QStringLiteral("time_track_time_added"), Params()("minutes", minutes));
}

void AnalyticsManager::timeTrackEditLog()
{
    genericLogEvent(QStringLiteral("time_track_edit_log"));
}
void AnalyticsManager::timeTrackDeleteLog()
{
    genericLogEvent(QStringLiteral("time_track_delete_log"));
}
void AnalyticsManager::timeTrackViewHours()
{
    genericLogEvent(QStringLiteral("time_track_view_hours"));
}

void AnalyticsManager::timeTrackAddHoursTapped(const QString &page)
{
    genericLogEvent(QStringLiteral("time_track_add_hours_tapped"), Params()("page", page));
}

void AnalyticsManager::timeTrackSwitchMode(const QString &mode)
{
    genericLogEvent(QStringLiteral("time_track_switch_mode"), Params()("mode", mode));
}

// Statistics.

void AnalyticsManager::statsOpened(const QString &source)
{
    genericLogEvent(QStringLiteral("stats_opened"), Params()("source", source));
}

void AnalyticsManager::statsSectionViewed(const QString &section)
{
    genericLogEvent(QStringLiteral("stats_section_viewed"), Params()("section", section));
}

void AnalyticsManager::statsHintOpened(const QString &kind)
{
    genericLogEvent(QStringLiteral("stats_hint_opened"), Params()("kind", kind));
}

void AnalyticsManager::statsMoneyHidden(bool hidden)
{
    genericLogEvent(QStringLiteral("stats_money_hidden"), Params()("hidden", hidden));
}

void AnalyticsManager::statsPeriodChanged(const QString &period, qint64 yearsBack)
{
    genericLogEvent(QStringLiteral("stats_period_changed"),
        Params()("period", period)("years_back", yearsBack));
}

void AnalyticsManager::statsRecapShared(bool covers, bool hours, const QString &how)
{
    genericLogEvent(QStringLiteral("stats_recap_shared"),
        Params()("covers", covers)("hours", hours)("how", how));
}

// Legend scan.

void AnalyticsManager::legendScanStarted(const QString &source, const QString &entry)
{
    genericLogEvent(
        QStringLiteral("legend_scan_started"), Params()("source", source)("entry", entry));
}

void AnalyticsManager::legendScanResult(const QString &status,
    qint64 rows,
    qint64 ready,
    qint64 toCheck,
    qint64 unknown,
    qint64 inKit,
    qint64 ms)
{
    genericLogEvent(QStringLiteral("legend_scan_result"),
        Params()("status", status)("rows", rows)("ready", ready)("to_check", toCheck)(
            "unknown", unknown)("in_kit", inKit)("ms", ms));
}

void AnalyticsManager::legendScanFailed(const QString &reason)
{
    genericLogEvent(QStringLiteral("legend_scan_failed"), Params()("reason", reason));
}

void AnalyticsManager::legendScanRowFixed(const std::optional<QString> &mark, const QString &how)
{
    genericLogEvent(QStringLiteral("legend_scan_row_fixed"),
        Params()("mark", mark.value_or(QStringLiteral("none")))("how", how));
}

void AnalyticsManager::legendScanApplied(
    qint64 added, qint64 fixed, qint64 leftOut, qint64 unticked)
{
    genericLogEvent(QStringLiteral("legend_scan_applied"),
        Params()("added", added)("fixed", fixed)("left_out", leftOut)("unticked", unticked));
}

void AnalyticsManager::legendScanUndone()
{
    genericLogEvent(QStringLiteral("legend_scan_undone"));
}

void AnalyticsManager::legendScanClosed(const QString &step)
{
    genericLogEvent(QStringLiteral("legend_scan_closed"), Params()("step", step));
}

// Kit check, kit autofill and sticker sheets.

void AnalyticsManager::kitCheckStarted(const QString &source)
{
    genericLogEvent(QStringLiteral("kit_check_started"), Params()("source", source));
}

void AnalyticsManager::kitCheckResult(const QString &source,
    const QString &level,
    qint64 checked,
    qint64 preparing,
    qint64 ms,
    const std::optional<double> &topScore,
    const std::optional<QString> &checkId)
{
    genericLogEvent(QStringLiteral("kit_check_result"),
        Params()("source", source)("level", level)("checked", checked)("preparing", preparing)(
            "ms", ms)
            .whenGiven("top_score", topScore)
            .whenGiven("check_id", checkId));
}

void AnalyticsManager::kitCheckFailed(const QString &source, const QString &reason)
{
    genericLogEvent(
        QStringLiteral("kit_check_failed"), Params()("source", source)("reason", reason));
}

void AnalyticsManager::kitCheckFeedback(const QString &answer,
    const QString &level,
    double score,
    const std::optional<QString> &checkId)
{
    genericLogEvent(QStringLiteral("kit_check_feedback"),
        Params()("answer", answer)("level", level)("score", score).whenGiven("check_id", checkId));
}

void AnalyticsManager::kitCheckAction(
    const QString &action, const QString &level, const std::optional<QString> &checkId)
{
    genericLogEvent(QStringLiteral("kit_check_action"),
        Params()("action", action)("level", level).whenGiven("check_id", checkId));
}

void AnalyticsManager::kitAutofillStarted(const QString &source, const QString &entry)
{
    genericLogEvent(
        QStringLiteral("kit_autofill_started"), Params()("source", source)("entry", entry));
}

void AnalyticsManager::kitAutofillResult(const QString &kind,
    const std::optional<QString> &shop,
    qint64 details,
    qint64 versions,
    qint64 ms)
{
    genericLogEvent(QStringLiteral("kit_autofill_result"),
        Params()("kind", kind)("shop", shop.value_or(QString()))("details", details)(
            "versions", versions)("ms", ms));
}

void AnalyticsManager::kitAutofillFailed(const QString &reason)
{
    genericLogEvent(QStringLiteral("kit_autofill_failed"), Params()("reason", reason));
}

void AnalyticsManager::kitAutofillSaved(
    const std::optional<QString> &shop, qint64 kept, qint64 changed)
{
    genericLogEvent(QStringLiteral("kit_autofill_saved"),
        Params()("shop", shop.value_or(QString()))("kept", kept)("changed", changed));
}

void AnalyticsManager::kitAutofillUndone(qint64 details)
{
    genericLogEvent(QStringLiteral("kit_autofill_undone"), Params()("details", details));
}

void AnalyticsManager::kitAutofillVersion(const QString &action)
{
    genericLogEvent(QStringLiteral("kit_autofill_version"), Params()("action", action));
}

void AnalyticsManager::stickerSheetMade(
    qint64 labels, qint64 withSymbol, const QString &paper, qint64 sizeMm)
{
    genericLogEvent(QStringLiteral("sticker_sheet_made"),
        Params()("labels", labels)("with_symbol", withSymbol)("paper", paper)("size_mm", sizeMm));
}

void AnalyticsManager::stickerSheetFailed(const QString &reason)
{
    genericLogEvent(QStringLiteral("sticker_sheet_failed"), Params()("reason", reason));
}

// Canvas sizes.

void AnalyticsManager::canvasSizesOpened(const QString &source)
{
    genericLogEvent(QStringLiteral("canvas_sizes_opened"), Params()("source", source));
}

void AnalyticsManager::canvasSizesCompared()
{
    genericLogEvent(QStringLiteral("canvas_sizes_compared"));
}

void AnalyticsManager::canvasSizesAction(const QString &action)
{
    genericLogEvent(QStringLiteral("canvas_sizes_action"), Params()("action", action));
}

void AnalyticsManager::canvasSizesShapeChanged(const QString &shape)
{
    genericLogEvent(QStringLiteral("canvas_sizes_shape_changed"), Params()("shape", shape));
}

void AnalyticsManager::canvasSizesSizeChanged(const QString &size, const QString &unit, bool other)
{
    genericLogEvent(QStringLiteral("canvas_sizes_size_changed"),
        Params()("size", size)("unit", unit)("other", other));
}

void AnalyticsManager::canvasSizesSizePicked(const QString &size, const QString &by)
{
    genericLogEvent(QStringLiteral("canvas_sizes_size_picked"), Params()("size", size)("by", by));
}

void AnalyticsManager::canvasSizesViewMoved(const QString &how)
{
    genericLogEvent(QStringLiteral("canvas_sizes_view_moved"), Params()("how", how));
}

void AnalyticsManager::canvasSizesCloseup(const QString &shape, bool shader)
{
    genericLogEvent(
        QStringLiteral("canvas_sizes_closeup"), Params()("shape", shape)("shader", shader));
}

void AnalyticsManager::canvasSizesShaderFailed(const QString &error)
{
    genericLogEvent(QStringLiteral("canvas_sizes_shader_failed"),
        Params()("platform", "macos")("error", error));
}

// Export and catalogue.

void AnalyticsManager::exportStarted(const ExportEventContext &context)
{
    genericLogEvent(QStringLiteral("export_started"), context.parameters());
}

void AnalyticsManager::exportCompleted(const ExportEventContext &context,
    const ExportCounts &counts,
    const QString &outcome,
    qint64 photosMissing)
{
    genericLogEvent(QStringLiteral("export_completed"),
        Params().merge(context.parameters())("project_count", counts.projectCount)(
            "wishlist_count", counts.wishlistCount)("photo_count", counts.photoCount)(
            "stock_count", counts.stockCount)("custom_color_count", counts.customColorCount)(
            "size_bytes", counts.sizeBytes)("duration_ms", counts.durationMs)("outcome", outcome)(
            "photos_missing", photosMissing));
}

void AnalyticsManager::exportFailed(
    const ExportEventContext &context, const QString &stage, const QString &reason)
{
    genericLogEvent(QStringLiteral("export_failed"),
        Params().merge(context.parameters())("stage", stage)("reason", reason));
}

void AnalyticsManager::catalogueOpened(
    const QString &source, qint64 kits, qint64 filters, bool search)
{
    genericLogEvent(QStringLiteral("catalogue_opened"),
        Params()("source", source)("kits", kits)("filters", filters)("search", search));
}

void AnalyticsManager::catalogueHint(const QString &action)
{
    genericLogEvent(QStringLiteral("catalogue_hint"), Params()("action", action));
}

void AnalyticsManager::cataloguePurpose(const std::optional<QString> &answer)
{
    genericLogEvent(QStringLiteral("catalogue_purpose"),
        Params()("answer", answer.value_or(QStringLiteral("skipped"))));
}

void AnalyticsManager::catalogueMade(const QString &source,
    const QString &format,
    qint64 kits,
    qint64 files,
    bool limited,
    bool addedOwned,
    const QString &details,
    const QString &paper,
    qint64 seconds)
{
    genericLogEvent(QStringLiteral("catalogue_made"),
        Params()("source", source)("format", format)("kits", kits)("files", files)(
            "limited", limited)("added_owned", addedOwned)("details", details)("paper", paper)(
            "seconds", seconds));
}

void AnalyticsManager::catalogueShared(const QString &format, const QString &outcome)
{
    genericLogEvent(
        QStringLiteral("catalogue_shared"), Params()("format", format)("outcome", outcome));
}

void AnalyticsManager::catalogueFailed(const QString &format, const QString &reason, qint64 file)
{
    genericLogEvent(QStringLiteral("catalogue_failed"),
        Params()("format", format)("reason", reason)("file", file));
}

} // namespace mosalo
