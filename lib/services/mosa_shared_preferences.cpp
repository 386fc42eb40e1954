#include "services/mosa_shared_preferences.h"

#include "utils/clock.h"
#include "utils/json.h"
#include "utils/logger.h"

#include <QCoro/QCoroSignal>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <limits>

namespace mosalo {

namespace {

// Stored names: renaming one loses what users have saved under the old name.
const QString kThemeMode = QStringLiteral("theme_mode");
const QString kSelectedLanguage = QStringLiteral("selected_language");
const QString kKnownAccounts = QStringLiteral("known_accounts");
const QString kSignedInAccountType = QStringLiteral("signed_in_account_type");
const QString kSignedInEmail = QStringLiteral("signed_in_email");
const QString kRecoveryPendingUid = QStringLiteral("recovery_pending_uid");
const QString kFirstLaunchTimestamp = QStringLiteral("first_launch_timestamp");
const QString kDesktopAccessAllowedPrefix = QStringLiteral("desktop_access_allowed_");
const QString kMigrationModePrefix = QStringLiteral("migration_mode_");
const QString kDesktopUpdateUrgency = QStringLiteral("desktop_update_urgency");
const QString kTabProjectsGridView = QStringLiteral("tab_projects_grid_view_enabled");
const QString kTabWishlistGridView = QStringLiteral("tab_wishlist_grid_view_enabled");
const QString kProjectsSortType = QStringLiteral("projects_sort_type");
const QString kColorsTabDrillType = QStringLiteral("colors_tab_drill_type");
const QString kCatalogueHintSeen = QStringLiteral("catalogue_hint_seen");
const QString kKitCheckHintSeen = QStringLiteral("kit_check_hint_seen");
const QString kCataloguePurposeAsked = QStringLiteral("catalogue_purpose_asked");
const QString kCatalogueName = QStringLiteral("catalogue_name");
const QString kCatalogueSetupPrefix = QStringLiteral("catalogue_setup_");
const QString kStatsMoneyHidden = QStringLiteral("stats_money_hidden");
const QString kSparesReviewKept = QStringLiteral("spares_review_kept");
const QString kSponsorTier = QStringLiteral("sponsor_tier");
const QString kRunningTimerProjectId = QStringLiteral("running_timer_project_id");
const QString kRunningTimerStartedAt = QStringLiteral("running_timer_started_at");
const QString kRunningTimerResumedAt = QStringLiteral("running_timer_resumed_at");
const QString kRunningTimerPausedAt = QStringLiteral("running_timer_paused_at");
const QString kRunningTimerWorkedBefore = QStringLiteral("running_timer_worked_before");
const QString kRunningTimerSessionId = QStringLiteral("running_timer_session_id");
const QString kNudgeDismissCount = QStringLiteral("account_nudge_dismiss_count");
const QString kNudgeProjectCountAtDismiss
    = QStringLiteral("account_nudge_project_count_at_dismiss");
const QString kNudgeMilestone5Projects = QStringLiteral("account_nudge_milestone_5_projects");
const QString kNudgeLastPromptTimestamp = QStringLiteral("account_nudge_last_prompt_timestamp");

constexpr qsizetype kMaxKnownAccounts = 10;
const QString kRegistered = QStringLiteral("registered");

// INI files keep only text, so every value is written as its JSON text: "dark" as "\"dark\"",
// 42 as "42", true as "true", a list as a JSON array. Reading it back tells the forms apart,
// and whole numbers keep all 64 bits.
template <PreferenceValue T>
Json encode(const T &value)
{
    if constexpr (std::same_as<T, QString>) {
        return value.toStdString();
    } else if constexpr (std::same_as<T, QStringList>) {
        Json array = Json::array();
        for (const QString &item : value)
            array.push_back(item.toStdString());
        return array;
    } else {
        return value;
    }
}

template <PreferenceValue T>
std::optional<T> decode(const Json &json)
{
    if constexpr (std::same_as<T, QString>) {
        if (json.is_string())
            return QString::fromStdString(json.get<std::string>());
    } else if constexpr (std::same_as<T, qint64>) {
        if (json.is_number_unsigned()
            && json.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        if (json.is_number_integer())
            return json.get<qint64>();
    } else if constexpr (std::same_as<T, bool>) {
        if (json.is_boolean())
            return json.get<bool>();
    } else {
        if (!json.is_array())
            return std::nullopt;
        QStringList list;
        for (const Json &item : json) {
            if (!item.is_string())
                return std::nullopt;
            list.append(QString::fromStdString(item.get<std::string>()));
        }
        return list;
    }
    return std::nullopt;
}

template <PreferenceValue T>
QString formName()
{
    if constexpr (std::same_as<T, QString>)
        return QStringLiteral("text");
    else if constexpr (std::same_as<T, qint64>)
        return QStringLiteral("whole number");
    else if constexpr (std::same_as<T, bool>)
        return QStringLiteral("flag");
    else
        return QStringLiteral("list of texts");
}

} // namespace

PreferenceTypeError::PreferenceTypeError(const QString &key, const QString &expected)
    : std::runtime_error(
        QStringLiteral("Preference %1 does not hold a %2").arg(key, expected).toStdString())
    , key_(key)
{
}

MosaSharedPreferences::MosaSharedPreferences(QString filePath, QObject *parent)
    : QObject(parent)
    , filePath_(std::move(filePath))
{
}

MosaSharedPreferences::~MosaSharedPreferences() = default;

QString MosaSharedPreferences::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
        + QStringLiteral("/preferences.ini");
}

QCoro::Task<bool> MosaSharedPreferences::initialize()
{
    if (!settings_) {
        settings_ = std::make_unique<QSettings>(filePath_, QSettings::IniFormat);
        Q_EMIT initializationCompleted();
    }
    co_return true;
}

QCoro::Task<> MosaSharedPreferences::initialized()
{
    if (!isInitialized())
        co_await qCoro(this, &MosaSharedPreferences::initializationCompleted);
}

QSettings &MosaSharedPreferences::store(const QString &key) const
{
    if (!settings_) {
        throw std::logic_error(
            QStringLiteral("Preferences used before initialize: %1").arg(key).toStdString());
    }
    return *settings_;
}

template <PreferenceValue T>
std::optional<T> MosaSharedPreferences::value(const QString &key) const
{
    QSettings &settings = store(key);
    if (!settings.contains(key))
        return std::nullopt;
    const QVariant raw = settings.value(key);
    if (raw.metaType().id() == QMetaType::QString) {
        const Json json = parseJsonOrDiscarded(raw.toString().toStdString());
        if (!json.is_discarded()) {
            if (auto decoded = decode<T>(json))
                return decoded;
        }
    }
    throw PreferenceTypeError(key, formName<T>());
}

template <PreferenceValue T>
void MosaSharedPreferences::setValue(const QString &key, const T &value)
{
    store(key).setValue(key, QString::fromStdString(encode(value).dump()));
}

template std::optional<QString> MosaSharedPreferences::value(const QString &) const;
template std::optional<qint64> MosaSharedPreferences::value(const QString &) const;
template std::optional<bool> MosaSharedPreferences::value(const QString &) const;
template std::optional<QStringList> MosaSharedPreferences::value(const QString &) const;
template void MosaSharedPreferences::setValue(const QString &, const QString &);
template void MosaSharedPreferences::setValue(const QString &, const qint64 &);
template void MosaSharedPreferences::setValue(const QString &, const bool &);
template void MosaSharedPreferences::setValue(const QString &, const QStringList &);

template <PreferenceValue T>
void MosaSharedPreferences::setOrRemove(const QString &key, const std::optional<T> &value)
{
    if (value)
        setValue(key, *value);
    else
        remove(key);
}

void MosaSharedPreferences::remove(const QString &key)
{
    store(key).remove(key);
}

bool MosaSharedPreferences::contains(const QString &key) const
{
    return store(key).contains(key);
}

QStringList MosaSharedPreferences::keys() const
{
    return store(QStringLiteral("(all keys)")).allKeys();
}

bool MosaSharedPreferences::sync()
{
    QSettings &settings = store(QStringLiteral("(sync)"));
    settings.sync();
    return settings.status() == QSettings::NoError;
}

std::optional<QString> MosaSharedPreferences::textOrAbsent(const QString &key) const
{
    try {
        return value<QString>(key);
    } catch (const PreferenceTypeError &) {
        return std::nullopt;
    }
}

std::optional<Json> MosaSharedPreferences::jsonOrAbsent(const QString &key) const
{
    const auto text = textOrAbsent(key);
    if (!text)
        return std::nullopt;
    Json json = parseJsonOrDiscarded(text->toStdString());
    if (json.is_discarded())
        return std::nullopt;
    return json;
}

QString MosaSharedPreferences::themeMode() const
{
    return safeGetter(kThemeMode, QStringLiteral("system"));
}

void MosaSharedPreferences::setThemeMode(const QString &mode)
{
    setValue(kThemeMode, mode);
}

void MosaSharedPreferences::saveDefaultThemeIfUnset()
{
    if (contains(kThemeMode))
        return;
    // Without a launch time stamp this is the first launch ever (the first-start check stores
    // it later in start-up); with one, the install predates the theme setting, whose look was
    // the light one.
    setThemeMode(
        contains(kFirstLaunchTimestamp) ? QStringLiteral("light") : QStringLiteral("system"));
}

std::optional<QString> MosaSharedPreferences::selectedLanguage() const
{
    return value<QString>(kSelectedLanguage);
}

void MosaSharedPreferences::setSelectedLanguage(const std::optional<QString> &code)
{
    setOrRemove(kSelectedLanguage, code);
}

void MosaSharedPreferences::forgetUnreadableThemeAndLanguage()
{
    for (const QString &key : { kThemeMode, kSelectedLanguage }) {
        try {
            (void)value<QString>(key);
        } catch (const PreferenceTypeError &error) {
            logger().w(QStringLiteral("Taking the stored value as not set: ")
                + QString::fromUtf8(error.what()));
            remove(key);
        }
    }
}

QList<KnownAccount> MosaSharedPreferences::knownAccounts() const
{
    const auto json = jsonOrAbsent(kKnownAccounts);
    if (!json || !json->is_array())
        return {};
    QList<KnownAccount> accounts;
    for (const Json &item : *json) {
        if (auto account = KnownAccount::fromJson(item))
            accounts.append(std::move(*account));
    }
    return accounts;
}

void MosaSharedPreferences::saveKnownAccounts(const QList<KnownAccount> &accounts)
{
    Json array = Json::array();
    for (const KnownAccount &account : accounts)
        array.push_back(account.toJson());
    setValue(kKnownAccounts, QString::fromStdString(array.dump()));
}

void MosaSharedPreferences::rememberAccount(const QString &accountType, const QString &uid)
{
    const QDateTime now = appClock().now();
    QList<KnownAccount> accounts = knownAccounts();
    QDateTime firstSeen = now;
    const auto earlier = std::find_if(
        accounts.cbegin(), accounts.cend(), [&](const auto &a) { return a.uid == uid; });
    if (earlier != accounts.cend())
        firstSeen = earlier->firstSeen;
    accounts.removeIf([&](const KnownAccount &a) { return a.uid == uid; });
    // In front before the stable sort, so that an account seen in the same millisecond as
    // another still counts as the newest.
    accounts.prepend(KnownAccount { uid, accountType, firstSeen, now, QStringLiteral("session") });
    std::stable_sort(accounts.begin(), accounts.end(), [](const auto &a, const auto &b) {
        return a.lastSeen > b.lastSeen;
    });
    if (accounts.size() > kMaxKnownAccounts)
        accounts.resize(kMaxKnownAccounts);
    saveKnownAccounts(accounts);
}

void MosaSharedPreferences::markKnownAccount(const QString &uid)
{
    QList<KnownAccount> accounts = knownAccounts();
    const auto found = std::find_if(
        accounts.begin(), accounts.end(), [&](const auto &a) { return a.uid == uid; });
    if (found == accounts.end() || found->type == kRegistered)
        return;
    found->type = kRegistered;
    saveKnownAccounts(accounts);
}

void MosaSharedPreferences::forgetKnownAccount(const QString &uid)
{
    QList<KnownAccount> accounts = knownAccounts();
    if (accounts.removeIf([&](const KnownAccount &a) { return a.uid == uid; }) > 0)
        saveKnownAccounts(accounts);
}

std::optional<QString> MosaSharedPreferences::signedInAccountType() const
{
    return value<QString>(kSignedInAccountType);
}

void MosaSharedPreferences::setSignedInAccountType(const std::optional<QString> &type)
{
    setOrRemove(kSignedInAccountType, type);
}

std::optional<QString> MosaSharedPreferences::signedInEmail() const
{
    return value<QString>(kSignedInEmail);
}

void MosaSharedPreferences::setSignedInEmail(const std::optional<QString> &email)
{
    setOrRemove(kSignedInEmail, email);
}

std::optional<QString> MosaSharedPreferences::lostSessionAccountType() const
{
    if (auto type = signedInAccountType())
        return type;
    const QStringList all = keys();
    const bool migrated = std::any_of(all.cbegin(), all.cend(), [](const QString &key) {
        return key.startsWith(kMigrationModePrefix);
    });
    if (migrated)
        return QStringLiteral("unknown");
    return std::nullopt;
}

std::optional<QString> MosaSharedPreferences::recoveryPendingUid() const
{
    return value<QString>(kRecoveryPendingUid);
}

void MosaSharedPreferences::clearRecoveryPendingUid()
{
    remove(kRecoveryPendingUid);
}

std::optional<qint64> MosaSharedPreferences::firstLaunchTimestamp() const
{
    return value<qint64>(kFirstLaunchTimestamp);
}

void MosaSharedPreferences::setFirstLaunchTimestamp(qint64 timestamp)
{
    setValue(kFirstLaunchTimestamp, timestamp);
}

bool MosaSharedPreferences::firstStartCheck()
{
    if (contains(kFirstLaunchTimestamp))
        return false;
    setFirstLaunchTimestamp(appClock().nowMs());
    return true;
}

bool MosaSharedPreferences::desktopAccessAllowedForUser(const QString &uid) const
{
    return safeGetter(kDesktopAccessAllowedPrefix + uid, false);
}

void MosaSharedPreferences::setDesktopAccessAllowedForUser(const QString &uid, bool allowed)
{
    setValue(kDesktopAccessAllowedPrefix + uid, allowed);
}

std::optional<QString> MosaSharedPreferences::desktopUpdateUrgencyForVersion(
    const QString &version) const
{
    const auto stored = textOrAbsent(kDesktopUpdateUrgency);
    if (!stored)
        return std::nullopt;
    const QStringList parts = stored->split(u' ');
    if (parts.size() != 2 || parts.first() != version)
        return std::nullopt;
    return parts.last();
}

void MosaSharedPreferences::setDesktopUpdateUrgencyForVersion(
    const QString &version, const QString &urgency)
{
    setValue(kDesktopUpdateUrgency, version + u' ' + urgency);
}

bool MosaSharedPreferences::isGridViewEnabledForTabProjects() const
{
    return safeGetter(kTabProjectsGridView, false);
}

void MosaSharedPreferences::setGridViewEnabledForTabProjects(bool enabled)
{
    setValue(kTabProjectsGridView, enabled);
}

bool MosaSharedPreferences::isGridViewEnabledForWishList() const
{
    return safeGetter(kTabWishlistGridView, false);
}

void MosaSharedPreferences::setGridViewEnabledForWishList(bool enabled)
{
    setValue(kTabWishlistGridView, enabled);
}

std::optional<QString> MosaSharedPreferences::projectsSortType() const
{
    return value<QString>(kProjectsSortType);
}

void MosaSharedPreferences::setProjectsSortType(const QString &sortType)
{
    setValue(kProjectsSortType, sortType);
}

std::optional<QString> MosaSharedPreferences::colorsTabDrillType() const
{
    return value<QString>(kColorsTabDrillType);
}

void MosaSharedPreferences::setColorsTabDrillType(const QString &drillType)
{
    setValue(kColorsTabDrillType, drillType);
}

bool MosaSharedPreferences::catalogueHintSeen() const
{
    return safeGetter(kCatalogueHintSeen, false);
}

void MosaSharedPreferences::markCatalogueHintSeen()
{
    setValue(kCatalogueHintSeen, true);
}

bool MosaSharedPreferences::kitCheckHintSeen() const
{
    return safeGetter(kKitCheckHintSeen, false);
}

void MosaSharedPreferences::markKitCheckHintSeen()
{
    setValue(kKitCheckHintSeen, true);
}

bool MosaSharedPreferences::cataloguePurposeAsked() const
{
    return safeGetter(kCataloguePurposeAsked, false);
}

void MosaSharedPreferences::markCataloguePurposeAsked()
{
    setValue(kCataloguePurposeAsked, true);
}

QString MosaSharedPreferences::catalogueName() const
{
    return safeGetter(kCatalogueName, QString());
}

void MosaSharedPreferences::setCatalogueName(const QString &name)
{
    setValue(kCatalogueName, name);
}

Json MosaSharedPreferences::catalogueSetupOf(const QString &source) const
{
    auto json = jsonOrAbsent(kCatalogueSetupPrefix + source);
    if (!json || !json->is_object())
        return Json::object();
    return std::move(*json);
}

void MosaSharedPreferences::setCatalogueSetupOf(const QString &source, const Json &setup)
{
    setValue(kCatalogueSetupPrefix + source, QString::fromStdString(setup.dump()));
}

bool MosaSharedPreferences::statsMoneyHidden() const
{
    return safeGetter(kStatsMoneyHidden, false);
}

void MosaSharedPreferences::setStatsMoneyHidden(bool hidden)
{
    setValue(kStatsMoneyHidden, hidden);
}

bool MosaSharedPreferences::sparesReviewKept(const QString &kitId, const QString &drillType) const
{
    return safeGetter(kSparesReviewKept, QStringList()).contains(kitId + u' ' + drillType);
}

void MosaSharedPreferences::markSparesReviewKept(const QString &kitId, const QString &drillType)
{
    QStringList kept = safeGetter(kSparesReviewKept, QStringList());
    kept.append(kitId + u' ' + drillType);
    setValue(kSparesReviewKept, kept);
}

std::optional<QString> MosaSharedPreferences::sponsorTier() const
{
    return value<QString>(kSponsorTier);
}

void MosaSharedPreferences::setSponsorTier(const std::optional<QString> &tier)
{
    setOrRemove(kSponsorTier, tier);
}

std::optional<QString> MosaSharedPreferences::runningTimerProjectId() const
{
    return value<QString>(kRunningTimerProjectId);
}

void MosaSharedPreferences::setRunningTimerProjectId(const std::optional<QString> &projectId)
{
    setOrRemove(kRunningTimerProjectId, projectId);
}

std::optional<qint64> MosaSharedPreferences::runningTimerStartedAt() const
{
    return value<qint64>(kRunningTimerStartedAt);
}

void MosaSharedPreferences::setRunningTimerStartedAt(std::optional<qint64> timestamp)
{
    setOrRemove(kRunningTimerStartedAt, timestamp);
}

std::optional<qint64> MosaSharedPreferences::runningTimerResumedAt() const
{
    return value<qint64>(kRunningTimerResumedAt);
}

void MosaSharedPreferences::setRunningTimerResumedAt(std::optional<qint64> timestamp)
{
    setOrRemove(kRunningTimerResumedAt, timestamp);
}

std::optional<qint64> MosaSharedPreferences::runningTimerPausedAt() const
{
    return value<qint64>(kRunningTimerPausedAt);
}

void MosaSharedPreferences::setRunningTimerPausedAt(std::optional<qint64> timestamp)
{
    setOrRemove(kRunningTimerPausedAt, timestamp);
}

std::optional<qint64> MosaSharedPreferences::runningTimerWorkedBeforeMillis() const
{
    return value<qint64>(kRunningTimerWorkedBefore);
}

void MosaSharedPreferences::setRunningTimerWorkedBeforeMillis(std::optional<qint64> millis)
{
    setOrRemove(kRunningTimerWorkedBefore, millis);
}

std::optional<QString> MosaSharedPreferences::runningTimerSessionId() const
{
    return value<QString>(kRunningTimerSessionId);
}

void MosaSharedPreferences::setRunningTimerSessionId(const std::optional<QString> &sessionId)
{
    setOrRemove(kRunningTimerSessionId, sessionId);
}

qint64 MosaSharedPreferences::accountNudgeDismissCount() const
{
    return safeGetter<qint64>(kNudgeDismissCount, 0);
}

void MosaSharedPreferences::setAccountNudgeDismissCount(qint64 count)
{
    setValue(kNudgeDismissCount, count);
}

qint64 MosaSharedPreferences::accountNudgeProjectCountAtLastDismiss() const
{
    return safeGetter<qint64>(kNudgeProjectCountAtDismiss, 0);
}

void MosaSharedPreferences::setAccountNudgeProjectCountAtLastDismiss(qint64 count)
{
    setValue(kNudgeProjectCountAtDismiss, count);
}

bool MosaSharedPreferences::accountNudgeMilestone5ProjectsShown() const
{
    return safeGetter(kNudgeMilestone5Projects, false);
}

void MosaSharedPreferences::markAccountNudgeMilestone5ProjectsShown()
{
    setValue(kNudgeMilestone5Projects, true);
}

std::optional<qint64> MosaSharedPreferences::accountNudgeLastPromptTimestamp() const
{
    return value<qint64>(kNudgeLastPromptTimestamp);
}

void MosaSharedPreferences::setAccountNudgeLastPromptTimestamp(qint64 timestamp)
{
    setValue(kNudgeLastPromptTimestamp, timestamp);
}

void MosaSharedPreferences::clearAccountScopedPrefs(const QString &uid)
{
    const QString accountKeys[] = {
        kSponsorTier,
        kRunningTimerProjectId,
        kRunningTimerStartedAt,
        kRunningTimerResumedAt,
        kRunningTimerWorkedBefore,
        kRunningTimerPausedAt,
        kRunningTimerSessionId,
        // The running timer's keys carry their owner's id.
        kRunningTimerProjectId + QLatin1Char('_') + uid,
        kRunningTimerStartedAt + QLatin1Char('_') + uid,
        kRunningTimerResumedAt + QLatin1Char('_') + uid,
        kRunningTimerWorkedBefore + QLatin1Char('_') + uid,
        kRunningTimerPausedAt + QLatin1Char('_') + uid,
        kRunningTimerSessionId + QLatin1Char('_') + uid,
        kNudgeLastPromptTimestamp,
        kNudgeDismissCount,
        kNudgeMilestone5Projects,
        kNudgeProjectCountAtDismiss,
        kSignedInAccountType,
        kSignedInEmail,
        kMigrationModePrefix + uid,
        kDesktopAccessAllowedPrefix + uid,
    };
    for (const QString &key : accountKeys)
        remove(key);
    forgetKnownAccount(uid);
    if (textOrAbsent(kRecoveryPendingUid) == uid)
        clearRecoveryPendingUid();
}

} // namespace mosalo
