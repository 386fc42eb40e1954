#include "build_settings.h"
#include "services/analytics_collector.h"
#include "services/analytics_manager.h"
#include "support/await_task.h"
#include "support/recording_analytics_sink.h"
#include "support/test_registry.h"
#include "utils/clock.h"
#include "utils/crash_reporter.h"
#include "utils/locator.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>

#include <functional>

using namespace mosalo;

using EventCall = std::function<void(mosalo::AnalyticsManager &)>;
Q_DECLARE_METATYPE(EventCall)

namespace {
// Expected parameters written with single quotes, to keep the table readable.
Json params(const char *text)
{
    return Json::parse(QByteArray(text).replace('\'', '"').toStdString());
}

class KeyRecorder final : public CrashReporter {
public:
    void recordError(const QString &, const QString &, const QString &) override { }
    void setUserIdentifier(const QString &) override { }
    void setCustomKey(const QString &key, const QString &value) override
    {
        keys << key + "=" + value;
    }
    QStringList keys;
};
// What the platform sink receives for an event: the name and each key and value as lower-case
// text (a text without its quotes), in the event's order.
QString sinkCall(const QString &name, const Json &parameters)
{
    QStringList pairs;
    if (parameters.is_object()) {
        for (const auto &[key, value] : parameters.items()) {
            const QString text = value.is_string()
                ? QString::fromStdString(value.get<std::string>())
                : value.is_null() ? QString()
                                  : QString::fromStdString(value.dump());
            pairs << QString::fromStdString(key).toLower() + "=" + text.toLower();
        }
    }
    return name.toLower() + "(" + pairs.join(",") + ")";
}
} // namespace

class AnalyticsManagerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        clock_ = std::make_shared<ManualClock>(QDateTime(QDate(2026, 5, 4), QTime(8, 0), Qt::UTC));
        setAppClock(clock_);
        sink_ = std::make_shared<test::RecordingAnalyticsSink>();
        manager_ = makeManager(QStringLiteral("http://127.0.0.1:1/api/events"));
    }
    void cleanup()
    {
        manager_.reset();
        setAppClock(nullptr);
    }

    void recordsEveryEventUnderItsNameWithItsParameters_data()
    {
        QTest::addColumn<EventCall>("call");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parameters");
        const auto row = [](const char *tag, EventCall call, const char *name, const char *json) {
            QTest::newRow(tag) << call << QString::fromLatin1(name)
                               << QString::fromStdString(params(json).dump());
        };
        using M = AnalyticsManager;
        // Sign-in, account and start-up.
        row(
            "launchFirstTime", [](M &m) { m.launchFirstTime(); }, "launch_first_time", "null");
        row(
            "appReady",
            [](M &m) { m.appReady(true, false, "powersync"); },
            "app_ready",
            "{'ms':1234,'first_launch':true,'direct':false,'sync_mode':'powersync'}");
        row(
            "sendResetPasswordEmail",
            [](M &m) { m.sendResetPasswordEmail(); },
            "send_reset_password_email",
            "null");
        row(
            "passwordChanged", [](M &m) { m.passwordChanged(); }, "password_changed", "null");
        row(
            "accountDeleted",
            [](M &m) { m.accountDeleted(true); },
            "account_deleted",
            "{'was_anonymous':true}");
        row(
            "accountDeletionFailed",
            [](M &m) { m.accountDeletionFailed("TimeoutError"); },
            "account_deletion_failed",
            "{'reason':'TimeoutError'}");
        row(
            "authSessionLost",
            [](M &m) { m.authSessionLost("registered", "u1:registered:session"); },
            "auth_session_lost",
            "{'account_type':'registered','known_accounts':'u1:registered:session'}");
        row(
            "syncOpenWithoutFallback",
            [](M &m) { m.syncOpenWithoutFallback("db_open"); },
            "sync_open_without_fallback",
            "{'stage':'db_open'}");
        row(
            "syncLogoutQueueNotDrained",
            [](M &m) { m.syncLogoutQueueNotDrained(7); },
            "sync_logout_queue_not_drained",
            "{'pending':7}");
        row(
            "desktopAccessBlocked",
            [](M &m) { m.desktopAccessBlocked("unreachable"); },
            "desktop_access_blocked",
            "{'status':'unreachable'}");
        row(
            "desktopAccessRequested",
            [](M &m) { m.desktopAccessRequested(); },
            "desktop_access_requested",
            "null");
        row(
            "desktopSignUpPhoneAnswered",
            [](M &m) { m.desktopSignUpPhoneAnswered("yes"); },
            "desktop_sign_up_phone_answered",
            "{'uses_phone':'yes'}");
        row(
            "reloginAnonymousClicked",
            [](M &m) { m.reloginAnonymousClicked(); },
            "relogin_anonymous_clicked",
            "null");
        row(
            "loginGuestWarning",
            [](M &m) { m.loginGuestWarning("continue", 4); },
            "login_guest_warning",
            "{'action':'continue','items':4}");
        row(
            "whySignupTapped", [](M &m) { m.whySignupTapped(); }, "why_signup_tapped", "null");
        row(
            "guestRecoveryStarted",
            [](M &m) { m.guestRecoveryStarted(2); },
            "guest_recovery_started",
            "{'source':'retry','known_count':2}");
        row(
            "guestRecoverySucceeded",
            [](M &m) { m.guestRecoverySucceeded(); },
            "guest_recovery_succeeded",
            "{'source':'retry'}");
        row(
            "guestRecoveryRefused",
            [](M &m) { m.guestRecoveryRefused("registered"); },
            "guest_recovery_refused",
            "{'reason':'registered'}");
        row(
            "accountNudgeBottomSheetShown",
            [](M &m) { m.accountNudgeBottomSheetShown(5, "milestone"); },
            "account_nudge_bottom_sheet_shown",
            "{'project_count':5,'trigger':'milestone'}");
        row(
            "accountNudgeBottomSheetDismissed",
            [](M &m) { m.accountNudgeBottomSheetDismissed(5); },
            "account_nudge_bottom_sheet_dismissed",
            "{'project_count':5}");
        row(
            "accountNudgeBottomSheetNotNow",
            [](M &m) { m.accountNudgeBottomSheetNotNow(6); },
            "account_nudge_bottom_sheet_not_now",
            "{'project_count':6}");
        row(
            "accountNudgeBottomSheetRemindLater",
            [](M &m) { m.accountNudgeBottomSheetRemindLater(8); },
            "account_nudge_bottom_sheet_remind_later",
            "{'project_count':8}");
        row(
            "accountNudgeSignUpClicked",
            [](M &m) { m.accountNudgeSignUpClicked(9); },
            "account_nudge_signup_clicked",
            "{'project_count':9,'source':'bottom_sheet'}");
        row(
            "desktopLinkOpened",
            [](M &m) { m.desktopLinkOpened("settings", false); },
            "desktop_link_opened",
            "{'source':'settings','guest':false}");
        row(
            "desktopLinkAction without outcome",
            [](M &m) { m.desktopLinkAction("settings", "copy"); },
            "desktop_link_action",
            "{'source':'settings','action':'copy'}");
        row(
            "desktopLinkAction with outcome",
            [](M &m) { m.desktopLinkAction("settings", "send", QStringLiteral("sent")); },
            "desktop_link_action",
            "{'source':'settings','action':'send','outcome':'sent'}");
        row(
            "onboardingPageOpened",
            [](M &m) { m.onboardingPageOpened("drills_in_stock"); },
            "onboarding_page_view",
            "{'page':'drills_in_stock'}");
        row(
            "onboardingClose", [](M &m) { m.onboardingClose(); }, "onboarding_close", "null");
        row(
            "experimentViewed",
            [](M &m) { m.experimentViewed("exp-1", "1"); },
            "experiment_viewed",
            "{'experiment_id':'exp-1','variation_id':'1'}");
        row(
            "logPlatformNativeEvent",
            [](M &m) { m.logPlatformNativeEvent("native_Thing", QStringLiteral("Details")); },
            "native_Thing",
            "{'details':'Details'}");
        row(
            "logPlatformNativeEvent without details",
            [](M &m) { m.logPlatformNativeEvent("native_thing", std::nullopt); },
            "native_thing",
            "{'details':null}");
        // Settings, support and updates.
        row(
            "languageChanged",
            [](M &m) { m.languageChanged("system"); },
            "language_changed",
            "{'language':'system'}");
        row(
            "themeChanged",
            [](M &m) { m.themeChanged("dark"); },
            "theme_changed",
            "{'theme':'dark'}");
        row(
            "currencyChanged",
            [](M &m) { m.currencyChanged("EUR", "USD", "kept", 3); },
            "currency_changed",
            "{'currency':'EUR','from':'USD','older_kits':'kept','count':3}");
        row(
            "supportTapped", [](M &m) { m.supportTapped(); }, "support_tapped", "null");
        row(
            "supportEmailSent", [](M &m) { m.supportEmailSent(); }, "support_email_sent", "null");
        row(
            "rateUsTapped", [](M &m) { m.rateUsTapped(); }, "rate_us_tapped", "null");
        row(
            "facebookPageOpenTapped",
            [](M &m) { m.facebookPageOpenTapped(); },
            "open_facebook_page",
            "null");
        row(
            "sponsorPageOpened",
            [](M &m) { m.sponsorPageOpened(); },
            "sponsor_page_opened",
            "null");
        row(
            "desktopUpdateFound",
            [](M &m) { m.desktopUpdateFound("1.9.0"); },
            "desktop_update_found",
            "{'version':'1.9.0'}");
        row(
            "desktopUpdateDownloaded",
            [](M &m) { m.desktopUpdateDownloaded("1.9.0"); },
            "desktop_update_downloaded",
            "{'version':'1.9.0'}");
        row(
            "desktopUpdateRestart",
            [](M &m) { m.desktopUpdateRestart("1.9.0", true); },
            "desktop_update_restart",
            "{'version':'1.9.0','forced':true}");
        row(
            "desktopUpdateFailed",
            [](M &m) { m.desktopUpdateFailed("restart", "disk full"); },
            "desktop_update_failed",
            "{'stage':'restart','error':'disk full'}");
        row(
            "desktopUpdateFailed without error",
            [](M &m) { m.desktopUpdateFailed("restart", ""); },
            "desktop_update_failed",
            "{'stage':'restart'}");
        // Kits, library and photos.
        row(
            "switchTab",
            [](M &m) { m.switchTab("View Hours"); },
            "switch_tab",
            "{'tabId':'View Hours'}");
        row(
            "addFormOpened for a kit",
            [](M &m) { m.addFormOpened(false, "fab", true); },
            "project_add_opened",
            "{'source':'fab','first_kit':true}");
        row(
            "addFormOpened for the wishlist",
            [](M &m) { m.addFormOpened(true, "fab"); },
            "wishlist_add_opened",
            "{'source':'fab','first_kit':false}");
        row(
            "addProjectSave", [](M &m) { m.addProjectSave(); }, "project_add_save", "null");
        row(
            "addWishListSave", [](M &m) { m.addWishListSave(); }, "wishlist_add_save", "null");
        row(
            "addProjectCancel", [](M &m) { m.addProjectCancel(); }, "project_add_cancel", "null");
        row(
            "addWishListCancel",
            [](M &m) { m.addWishListCancel(); },
            "wishlist_add_cancel",
            "null");
        row(
            "editProjectSave", [](M &m) { m.editProjectSave(); }, "project_edit_save", "null");
        row(
            "editWishListSave", [](M &m) { m.editWishListSave(); }, "wishlist_edit_save", "null");
        row(
            "editProjectCancel",
            [](M &m) { m.editProjectCancel(); },
            "project_edit_cancel",
            "null");
        row(
            "editWishListCancel",
            [](M &m) { m.editWishListCancel(); },
            "wishlist_edit_cancel",
            "null");
        row(
            "switchedProjectToWishlist",
            [](M &m) { m.switchedProjectToWishlist(); },
            "switched_project_to_wishlist",
            "null");
        row(
            "switchedWishListToProject",
            [](M &m) { m.switchedWishListToProject(); },
            "switched_wishlist_to_project",
            "null");
        row(
            "kitCurrencyPicked",
            [](M &m) { m.kitCurrencyPicked("GBP", "editor"); },
            "kit_currency_picked",
            "{'currency':'GBP','source':'editor'}");
        row(
            "finishPromptAnswered",
            [](M &m) { m.finishPromptAnswered("add", "finished"); },
            "finish_prompt_answered",
            "{'answer':'add','status':'finished'}");
        row(
            "kitPhotoCropped",
            [](M &m) { m.kitPhotoCropped("preview"); },
            "kit_photo_cropped",
            "{'from':'preview'}");
        row(
            "progressPhotoAdded",
            [](M &m) { m.progressPhotoAdded(); },
            "progress_photo_added",
            "null");
        row(
            "progressPhotoEdited",
            [](M &m) { m.progressPhotoEdited(); },
            "progress_photo_edited",
            "null");
        row(
            "progressPhotoDeleted",
            [](M &m) { m.progressPhotoDeleted(); },
            "progress_photo_deleted",
            "null");
        row(
            "hetznerPhotoUploaded",
            [](M &m) { m.hetznerPhotoUploaded("jpeg"); },
            "hetzner_photo_uploaded",
            "{'format':'jpeg'}");
        row(
            "hetznerPhotoUploadFailed",
            [](M &m) { m.hetznerPhotoUploadFailed(QStringLiteral("put"), 413); },
            "hetzner_photo_upload_failed",
            "{'stage':'put','status_code':'413'}");
        row(
            "hetznerPhotoUploadFailed without answer",
            [](M &m) { m.hetznerPhotoUploadFailed(std::nullopt, std::nullopt); },
            "hetzner_photo_upload_failed",
            "{'stage':'unknown','status_code':'none'}");
        // Tags.
        row(
            "tagCreated",
            [](M &m) { m.tagCreated("kit_page", 4); },
            "tag_created",
            "{'source':'kit_page','tags_total':4}");
        row(
            "tagUpdated",
            [](M &m) { m.tagUpdated(true, false, true); },
            "tag_updated",
            "{'renamed':true,'recoloured':false,'described':true}");
        row(
            "tagDeleted", [](M &m) { m.tagDeleted(12); }, "tag_deleted", "{'used_on':12}");
        row(
            "tagsReordered", [](M &m) { m.tagsReordered(); }, "tags_reordered", "null");
        row(
            "tagsEditModeOpened",
            [](M &m) { m.tagsEditModeOpened(); },
            "tags_edit_mode_opened",
            "null");
        row(
            "projectTagsChanged",
            [](M &m) { m.projectTagsChanged("kit_page", 2, 1, 3); },
            "project_tags_changed",
            "{'source':'kit_page','added':2,'removed':1,'tags_on_project':3,'projects':1}");
        // Colours, leftovers and stock.
        row(
            "pickColorsApply",
            [](M &m) { m.pickColorsApply(14); },
            "pick_colors_apply",
            "{'amount':14}");
        row(
            "pickColorsCancel", [](M &m) { m.pickColorsCancel(); }, "pick_colors_cancel", "null");
        row(
            "colourRemoved",
            [](M &m) { m.colourRemoved(true); },
            "colour_removed",
            "{'flagged':true}");
        row(
            "colourIssueFlagged",
            [](M &m) { m.colourIssueFlagged("missing", false); },
            "colour_issue_flagged",
            "{'issue':'missing','has_bags_short':false}");
        row(
            "colourIssueResolved",
            [](M &m) { m.colourIssueResolved("spares"); },
            "colour_issue_resolved",
            "{'by':'spares'}");
        row(
            "leftoversAdded",
            [](M &m) { m.leftoversAdded(3, 2.5, "kit_page"); },
            "leftovers_added",
            "{'colours':3,'bags':2.5,'from':'kit_page'}");
        row(
            "leftoversUndone", [](M &m) { m.leftoversUndone(); }, "leftovers_undone", "null");
        row(
            "stockDrillsEdited",
            [](M &m) { m.stockDrillsEdited("leftovers"); },
            "stock_drills_edited",
            "{'location':'leftovers'}");
        row(
            "sparesMoved",
            [](M &m) { m.sparesMoved(2, 1.5, true); },
            "spares_moved",
            "{'colours':2,'bags':1.5,'bulk':true}");
        // Time tracking.
        row(
            "timeTrackTimerStarted",
            [](M &m) { m.timeTrackTimerStarted(); },
            "time_track_timer_started",
            "null");
        row(
            "timeTrackTimerPaused",
            [](M &m) { m.timeTrackTimerPaused(); },
            "time_track_timer_paused",
            "null");
        row(
            "timeTrackTimerResumed",
            [](M &m) { m.timeTrackTimerResumed(); },
            "time_track_timer_resumed",
            "null");
        row(
            "timeTrackTimerStopped",
            [](M &m) { m.timeTrackTimerStopped(95); },
            "time_track_timer_stopped",
            "{'minutes':95}");
        row(
            "timeTrackTimerDiscarded",
            [](M &m) { m.timeTrackTimerDiscarded(); },
            "time_track_timer_discarded",
            "null");
        row(
            "timeTrackTimeAdded",
            [](M &m) { m.timeTrackTimeAdded(30); },
            "time_track_time_added",
            "{'minutes':30}");
        row(
            "timeTrackEditLog", [](M &m) { m.timeTrackEditLog(); }, "time_track_edit_log", "null");
        row(
            "timeTrackDeleteLog",
            [](M &m) { m.timeTrackDeleteLog(); },
            "time_track_delete_log",
            "null");
        row(
            "timeTrackViewHours",
            [](M &m) { m.timeTrackViewHours(); },
            "time_track_view_hours",
            "null");
        row(
            "timeTrackAddHoursTapped",
            [](M &m) { m.timeTrackAddHoursTapped("View Hours"); },
            "time_track_add_hours_tapped",
            "{'page':'View Hours'}");
        row(
            "timeTrackSwitchMode",
            [](M &m) { m.timeTrackSwitchMode("Daily View"); },
            "time_track_switch_mode",
            "{'mode':'Daily View'}");
        // Statistics.
        row(
            "statsOpened", [](M &m) { m.statsOpened("tab"); }, "stats_opened", "{'source':'tab'}");
        row(
            "statsSectionViewed",
            [](M &m) { m.statsSectionViewed("money"); },
            "stats_section_viewed",
            "{'section':'money'}");
        row(
            "statsHintOpened",
            [](M &m) { m.statsHintOpened("pace"); },
            "stats_hint_opened",
            "{'kind':'pace'}");
        row(
            "statsMoneyHidden",
            [](M &m) { m.statsMoneyHidden(true); },
            "stats_money_hidden",
            "{'hidden':true}");
        row(
            "statsPeriodChanged",
            [](M &m) { m.statsPeriodChanged("year", 2); },
            "stats_period_changed",
            "{'period':'year','years_back':2}");
        row(
            "statsRecapShared",
            [](M &m) { m.statsRecapShared(true, false, "share"); },
            "stats_recap_shared",
            "{'covers':true,'hours':false,'how':'share'}");
        // Legend scan.
        row(
            "legendScanStarted",
            [](M &m) { m.legendScanStarted("kit_page", "camera"); },
            "legend_scan_started",
            "{'source':'kit_page','entry':'camera'}");
        row(
            "legendScanResult",
            [](M &m) { m.legendScanResult("ok", 40, 30, 5, 3, 2, 812); },
            "legend_scan_result",
            "{'status':'ok','rows':40,'ready':30,'to_check':5,'unknown':3,'in_kit':2,'ms':812}");
        row(
            "legendScanFailed",
            [](M &m) { m.legendScanFailed("blurry"); },
            "legend_scan_failed",
            "{'reason':'blurry'}");
        row(
            "legendScanRowFixed",
            [](M &m) { m.legendScanRowFixed(QStringLiteral("A"), "typed"); },
            "legend_scan_row_fixed",
            "{'mark':'A','how':'typed'}");
        row(
            "legendScanRowFixed without mark",
            [](M &m) { m.legendScanRowFixed(std::nullopt, "typed"); },
            "legend_scan_row_fixed",
            "{'mark':'none','how':'typed'}");
        row(
            "legendScanApplied",
            [](M &m) { m.legendScanApplied(20, 3, 1, 2); },
            "legend_scan_applied",
            "{'added':20,'fixed':3,'left_out':1,'unticked':2}");
        row(
            "legendScanUndone", [](M &m) { m.legendScanUndone(); }, "legend_scan_undone", "null");
        row(
            "legendScanClosed",
            [](M &m) { m.legendScanClosed("review"); },
            "legend_scan_closed",
            "{'step':'review'}");
        // Kit check, kit autofill and sticker sheets.
        row(
            "kitCheckStarted",
            [](M &m) { m.kitCheckStarted("kit_page"); },
            "kit_check_started",
            "{'source':'kit_page'}");
        row(
            "kitCheckResult without optional values",
            [](M &m) { m.kitCheckResult("kit_page", "high", 10, 2, 500); },
            "kit_check_result",
            "{'source':'kit_page','level':'high','checked':10,'preparing':2,'ms':500}");
        row(
            "kitCheckResult with score and id",
            [](M &m) {
                m.kitCheckResult("kit_page", "high", 10, 2, 500, 0.75, QStringLiteral("c1"));
            },
            "kit_check_result",
            "{'source':'kit_page','level':'high','checked':10,'preparing':2,'ms':500,"
            "'top_score':0.75,'check_id':'c1'}");
        row(
            "kitCheckFailed",
            [](M &m) { m.kitCheckFailed("kit_page", "bad_image"); },
            "kit_check_failed",
            "{'source':'kit_page','reason':'bad_image'}");
        row(
            "kitCheckFeedback",
            [](M &m) { m.kitCheckFeedback("same", "high", 0.5); },
            "kit_check_feedback",
            "{'answer':'same','level':'high','score':0.5}");
        row(
            "kitCheckAction",
            [](M &m) { m.kitCheckAction("open", "low", QStringLiteral("c2")); },
            "kit_check_action",
            "{'action':'open','level':'low','check_id':'c2'}");
        row(
            "kitAutofillStarted",
            [](M &m) { m.kitAutofillStarted("form", "wishlist"); },
            "kit_autofill_started",
            "{'source':'form','entry':'wishlist'}");
        row(
            "kitAutofillResult",
            [](M &m) { m.kitAutofillResult("link", std::nullopt, 6, 2, 900); },
            "kit_autofill_result",
            "{'kind':'link','shop':'','details':6,'versions':2,'ms':900}");
        row(
            "kitAutofillFailed",
            [](M &m) { m.kitAutofillFailed("offline"); },
            "kit_autofill_failed",
            "{'reason':'offline'}");
        row(
            "kitAutofillSaved",
            [](M &m) { m.kitAutofillSaved(QStringLiteral("Shop"), 4, 1); },
            "kit_autofill_saved",
            "{'shop':'Shop','kept':4,'changed':1}");
        row(
            "kitAutofillUndone",
            [](M &m) { m.kitAutofillUndone(6); },
            "kit_autofill_undone",
            "{'details':6}");
        row(
            "kitAutofillVersion",
            [](M &m) { m.kitAutofillVersion("picked"); },
            "kit_autofill_version",
            "{'action':'picked'}");
        row(
            "stickerSheetMade",
            [](M &m) { m.stickerSheetMade(60, 58, "a4", 12); },
            "sticker_sheet_made",
            "{'labels':60,'with_symbol':58,'paper':'a4','size_mm':12}");
        row(
            "stickerSheetFailed",
            [](M &m) { m.stickerSheetFailed("no_colours"); },
            "sticker_sheet_failed",
            "{'reason':'no_colours'}");
        // Canvas sizes.
        row(
            "canvasSizesOpened",
            [](M &m) { m.canvasSizesOpened("kit_page"); },
            "canvas_sizes_opened",
            "{'source':'kit_page'}");
        row(
            "canvasSizesCompared",
            [](M &m) { m.canvasSizesCompared(); },
            "canvas_sizes_compared",
            "null");
        row(
            "canvasSizesAction",
            [](M &m) { m.canvasSizesAction("reset"); },
            "canvas_sizes_action",
            "{'action':'reset'}");
        row(
            "canvasSizesShapeChanged",
            [](M &m) { m.canvasSizesShapeChanged("round"); },
            "canvas_sizes_shape_changed",
            "{'shape':'round'}");
        row(
            "canvasSizesSizeChanged",
            [](M &m) { m.canvasSizesSizeChanged("40x50", "cm", false); },
            "canvas_sizes_size_changed",
            "{'size':'40x50','unit':'cm','other':false}");
        row(
            "canvasSizesSizePicked",
            [](M &m) { m.canvasSizesSizePicked("40x50", "chip"); },
            "canvas_sizes_size_picked",
            "{'size':'40x50','by':'chip'}");
        row(
            "canvasSizesViewMoved",
            [](M &m) { m.canvasSizesViewMoved("pinch"); },
            "canvas_sizes_view_moved",
            "{'how':'pinch'}");
        row(
            "canvasSizesCloseup",
            [](M &m) { m.canvasSizesCloseup("square", true); },
            "canvas_sizes_closeup",
            "{'shape':'square','shader':true}");
        // The build's platform word, as the requests' headers send it.
        row(
            "canvasSizesShaderFailed",
            [](M &m) { m.canvasSizesShaderFailed("no gpu"); },
            "canvas_sizes_shader_failed",
            ("{'platform':'" + std::string(build::kPlatform) + "','error':'no gpu'}").c_str());
        // Export and catalogue.
        row(
            "exportStarted",
            [](M &m) {
                m.exportStarted({ "zip", "settings", "desktop", false });
            },
            "export_started",
            "{'kind':'zip','source':'settings','platform':'desktop','guest':false}");
        row(
            "exportCompleted",
            [](M &m) {
                m.exportCompleted(
                    { "zip", "settings", "desktop", true }, { 1, 2, 3, 4, 5, 6, 7 }, "saved", 0);
            },
            "export_completed",
            "{'kind':'zip','source':'settings','platform':'desktop','guest':true,"
            "'project_count':1,'wishlist_count':2,'photo_count':3,'stock_count':4,"
            "'custom_color_count':5,'size_bytes':6,'duration_ms':7,'outcome':'saved',"
            "'photos_missing':0}");
        row(
            "exportFailed",
            [](M &m) {
                m.exportFailed(
                    { "zip", "settings", "desktop", false }, "write", "ExportNoSpaceException");
            },
            "export_failed",
            "{'kind':'zip','source':'settings','platform':'desktop','guest':false,"
            "'stage':'write','reason':'ExportNoSpaceException'}");
        row(
            "catalogueOpened",
            [](M &m) { m.catalogueOpened("wishlist", 12, 2, true); },
            "catalogue_opened",
            "{'source':'wishlist','kits':12,'filters':2,'search':true}");
        row(
            "catalogueHint",
            [](M &m) { m.catalogueHint("got_it"); },
            "catalogue_hint",
            "{'action':'got_it'}");
        row(
            "cataloguePurpose",
            [](M &m) { m.cataloguePurpose(QStringLiteral("sell")); },
            "catalogue_purpose",
            "{'answer':'sell'}");
        row(
            "cataloguePurpose skipped",
            [](M &m) { m.cataloguePurpose(std::nullopt); },
            "catalogue_purpose",
            "{'answer':'skipped'}");
        row(
            "catalogueMade",
            [](M &m) {
                m.catalogueMade("wishlist", "pdf", 12, 1, false, true, "cover,size", "a4", 9);
            },
            "catalogue_made",
            "{'source':'wishlist','format':'pdf','kits':12,'files':1,'limited':false,"
            "'added_owned':true,'details':'cover,size','paper':'a4','seconds':9}");
        row(
            "catalogueShared",
            [](M &m) { m.catalogueShared("pdf", "saved"); },
            "catalogue_shared",
            "{'format':'pdf','outcome':'saved'}");
        row(
            "catalogueFailed",
            [](M &m) { m.catalogueFailed("pdf", "offline", 2); },
            "catalogue_failed",
            "{'format':'pdf','reason':'offline','file':2}");
    }
    void recordsEveryEventUnderItsNameWithItsParameters()
    {
        QFETCH(EventCall, call);
        QFETCH(QString, name);
        QFETCH(QString, parameters);
        AnalyticsManager::sinceAppStart().start();
        clock_->advanceMs(1234);
        call(*manager_);

        const Json &event = manager_->collector().queued().back();
        QCOMPARE(QString::fromStdString(event["name"].get<std::string>()), name);
        const Json expected = Json::parse(parameters.toStdString());
        // The collector gets an empty map for an event without parameters.
        const Json expectedProperties = expected.is_null() ? Json::object() : expected;
        QCOMPARE(QString::fromStdString(event["properties"].dump()),
            QString::fromStdString(expectedProperties.dump()));
        QCOMPARE(sink_->calls.size(), 1);
        QCOMPARE(sink_->calls.back(), sinkCall(name, expected));
    }

    void thePlatformSinkGetsLowerCaseTexts()
    {
        manager_->switchTab(QStringLiteral("View Hours"));
        manager_->tagCreated(QStringLiteral("Kit_Page"), 12);
        manager_->tagUpdated(true, false, true);
        manager_->leftoversAdded(3, 2.5, QStringLiteral("x"));
        manager_->logPlatformNativeEvent(QStringLiteral("Native_Event"), std::nullopt);
        QCOMPARE(sink_->calls,
            (QStringList { "switch_tab(tabid=view hours)",
                "tag_created(source=kit_page,tags_total=12)",
                "tag_updated(renamed=true,recoloured=false,described=true)",
                "leftovers_added(colours=3,bags=2.5,from=x)",
                "native_event(details=)" }));
        // The collector keeps case and types.
        const auto &queued = manager_->collector().queued();
        QCOMPARE(QString::fromStdString(queued[1]["properties"].dump()),
            QStringLiteral("{\"tabId\":\"View Hours\"}"));
        QVERIFY(queued[2]["properties"]["tags_total"].is_number_integer());
    }

    void loginAndSignUpUseTheStandardEvents()
    {
        manager_->loginSuccess(QStringLiteral("u1"));
        manager_->signupSuccess();
        QCOMPARE(sink_->calls, (QStringList { "login(method=email)", "sign_up(method=email)" }));
        const auto &queued = manager_->collector().queued();
        QCOMPARE(queued[1]["name"].get<std::string>(), "login_success");
        QCOMPARE(queued[1]["properties"].dump(), "{}");
        QCOMPARE(queued[2]["name"].get<std::string>(), "signup_success");
        QCOMPARE(queued[2]["properties"].dump(), "{\"method\":\"email\"}");
    }

    void desktopUpdateFailedCutsTheErrorTo300Characters()
    {
        const QString error = QString(299, QLatin1Char('a')) + "bcdef" + QString(196, 'z');
        manager_->desktopUpdateFailed(QStringLiteral("restart"), error);
        const Json &properties = manager_->collector().queued().back()["properties"];
        const QString sent = QString::fromStdString(properties["error"].get<std::string>());
        QCOMPARE(sent.size(), 300);
        QCOMPARE(sent, error.left(300));
        QVERIFY(sent.endsWith("ab"));
    }

    void userIdAndSyncModeReachTheirReceivers()
    {
        auto keys = std::make_shared<KeyRecorder>();
        CrashReporter::install(keys);
        manager_->setAnalyticsUserId(QStringLiteral("u9"));
        manager_->setSyncMode(QStringLiteral("powersync"));
        manager_->screenViewed(QStringLiteral("/settings"));
        CrashReporter::install(nullptr);
        QCOMPARE(keys->keys, QStringList { "sync_mode=powersync" });
        QCOMPARE(sink_->calls,
            (QStringList { "user:u9", "property:sync_mode=powersync", "screen:/settings" }));
    }

    void flushCollectorGivesUpWhenTheHostDoesNotAnswer()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        manager_ = makeManager(
            QStringLiteral("http://127.0.0.1:%1/api/events").arg(silent.serverPort()));
        manager_->supportTapped();
        QElapsedTimer elapsed;
        elapsed.start();
        test::awaitTask(manager_->flushCollector(std::chrono::milliseconds(300)));
        // Coarse timers may fire up to 5 % early.
        QVERIFY(elapsed.elapsed() >= 280);
        QVERIFY(elapsed.elapsed() < 5000);
        // The batch is still out; when the request's own limit passes it is queued again.
        QVERIFY(manager_->collector().queued().empty());
        QTRY_COMPARE(manager_->collector().queued().size(), size_t(2));
    }

private:
    std::unique_ptr<AnalyticsManager> makeManager(const QString &endpoint)
    {
        AnalyticsCollectorSettings settings;
        settings.endpoint = endpoint;
        settings.surface = QStringLiteral("linux");
        settings.flushDelay = std::chrono::hours(1);
        settings.requestTimeout = std::chrono::milliseconds(800);
        return std::make_unique<AnalyticsManager>(sink_,
            std::make_unique<AnalyticsCollectorClient>(settings, test::offlineCollectorSources()));
    }

    std::shared_ptr<ManualClock> clock_;
    std::shared_ptr<test::RecordingAnalyticsSink> sink_;
    std::unique_ptr<AnalyticsManager> manager_;
};

MOSALO_TEST(AnalyticsManagerTest)
#include "analytics_manager_test.moc"
