/*
 * Keeps the application's local settings in one INI file through QSettings, each value written as
 * JSON text. Reads go through value(), which decodes that text and throws PreferenceTypeError on a
 * wrong form; writes go through setValue() or remove(). They reach the file through store(), which
 * throws until initialize() has run. The accessors for theme, language, known accounts and sign-in
 * are built on these. Names marked as account-scoped gather in one process-wide registry, which
 * clearAccountScopedPrefs() walks.
 */
#include "services/mosa_shared_preferences.h"

#include "utils/clock.h"
#include "utils/json.h"
#include "utils/logger.h"

#include <QCoro/QCoroSignal>
#include <QSet>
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
// The account's uid follows this prefix, so every account has a key of its own.
const QString kMigrationModePrefix = QStringLiteral("migration_mode_");

// The settings features declared accountScoped. They are declared while the program loads, so
// the sets are complete before anything is read.
struct AccountScopedNames {
    QSet<QString> names;
    QSet<QString> prefixes;
};

// The registry is built on the first call. Markers in other source files may run during static
// initialization, before a namespace-level object here would be constructed.
AccountScopedNames &accountScopedNames()
{
    static AccountScopedNames scoped;
    return scoped;
}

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
        // An explicit array, so that an empty list is stored as [] and not as null, which decode()
        // would refuse.
        Json array = Json::array();
        for (const QString &item : value)
            array.push_back(item.toStdString());
        return array;
    } else {
        return value;
    }
}

// Accepts only the exact JSON form and converts nothing: the text "42" is no whole number, and 42
// is no text. An absent result makes value() throw.
template <PreferenceValue T>
std::optional<T> decode(const Json &json)
{
    if constexpr (std::same_as<T, QString>) {
        if (json.is_string())
            return QString::fromStdString(json.get<std::string>());
    } else if constexpr (std::same_as<T, qint64>) {
        // Reading 9223372036854775808 as qint64 would wrap to a negative number, so anything above
        // the signed maximum is refused first.
        if (json.is_number_unsigned()
            && json.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        // A number with a fraction part, even 42.0, is not an integer here and is refused.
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
            // One foreign item rejects the whole list; skipping it would pass off a shortened list
            // as the stored one.
            if (!item.is_string())
                return std::nullopt;
            list.append(QString::fromStdString(item.get<std::string>()));
        }
        return list;
    }
    return std::nullopt;
}

// The words end the sentence "Preference … does not hold a …" in PreferenceTypeError.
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

void markAccountScopedName(const QString &name)
{
    accountScopedNames().names.insert(name);
}

// The uid is added to the prefix only when clearAccountScopedPrefs() runs.
void markAccountScopedPrefix(const QString &prefix)
{
    accountScopedNames().prefixes.insert(prefix);
}

// The key is also kept apart from the message, so that a handler need not parse the text for it.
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

// Defined here because deleting settings_ needs the complete QSettings type, which the header only
// declares. Deleting it also writes out pending changes.
MosaSharedPreferences::~MosaSharedPreferences() = default;

QString MosaSharedPreferences::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
        + QStringLiteral("/preferences.ini");
}

QCoro::Task<bool> MosaSharedPreferences::initialize()
{
    // A second call neither reopens the file nor emits again. settings_ is set before the signal,
    // so whoever the signal wakes can already read.
    if (!settings_) {
        settings_ = std::make_unique<QSettings>(filePath_, QSettings::IniFormat);
        Q_EMIT initializationCompleted();
    }
    co_return true;
}

QCoro::Task<> MosaSharedPreferences::initialized()
{
    // The signal comes only once; waiting for it after initialization would never end.
    if (!isInitialized())
        co_await qCoro(this, &MosaSharedPreferences::initializationCompleted);
}

// The key serves only to name the culprit in the error message.
QSettings &MosaSharedPreferences::store(const QString &key) const
{
    if (!settings_) {
        throw std::logic_error(
            QStringLiteral("Preferences used before initialize: %1").arg(key).toStdString());
    }
    return *settings_;
}

// Checks contains() first, so that absent means only "not stored"; a stored value that cannot be
// decoded throws instead.
template <PreferenceValue T>
std::optional<T> MosaSharedPreferences::value(const QString &key) const
{
    QSettings &settings = store(key);
    if (!settings.contains(key))
        return std::nullopt;
    const QVariant raw = settings.value(key);
    // QSettings returns a hand-edited line with an unquoted comma, such as a, b, as a string list;
    // that falls through to the error.
    if (raw.metaType().id() == QMetaType::QString) {
        const Json json = parseJsonOrDiscarded(raw.toString().toStdString());
        if (!json.is_discarded()) {
            if (auto decoded = decode<T>(json))
                return decoded;
        }
    }
    throw PreferenceTypeError(key, formName<T>());
}

// The JSON quotes are stored too, so the text "42" and the number 42 stay distinct in the file.
template <PreferenceValue T>
void MosaSharedPreferences::setValue(const QString &key, const T &value)
{
    store(key).setValue(key, QString::fromStdString(encode(value).dump()));
}

// The template bodies are visible only in this file, so the forms other files use must be
// instantiated here, after the definitions. A new form needs a line in both groups and a branch in
// encode(), decode() and formName().
template std::optional<QString> MosaSharedPreferences::value(const QString &) const;
template std::optional<qint64> MosaSharedPreferences::value(const QString &) const;
template std::optional<bool> MosaSharedPreferences::value(const QString &) const;
template std::optional<QStringList> MosaSharedPreferences::value(const QString &) const;
template void MosaSharedPreferences::setValue(const QString &, const QString &);
template void MosaSharedPreferences::setValue(const QString &, const qint64 &);
template void MosaSharedPreferences::setValue(const QString &, const bool &);
template void MosaSharedPreferences::setValue(const QString &, const QStringList &);

// Absent removes the key. A stored JSON null would make the next read throw, as decode() accepts
// it for none of the forms.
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
    // Not a real key, only the name store() puts in its error message.
    return store(QStringLiteral("(all keys)")).allKeys();
}

bool MosaSharedPreferences::sync()
{
    // QSettings::sync() returns nothing, so the outcome has to be read from status().
    QSettings &settings = store(QStringLiteral("(sync)"));
    settings.sync();
    return settings.status() == QSettings::NoError;
}

// Swallows only the type error; the std::logic_error for use before initialize() still reaches the
// caller.
std::optional<QString> MosaSharedPreferences::textOrAbsent(const QString &key) const
{
    try {
        return value<QString>(key);
    } catch (const PreferenceTypeError &) {
        return std::nullopt;
    }
}

// Undoes two layers of JSON: value() unwraps the stored text, then this parses what the text
// itself contains.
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
    return value<QString>(kThemeMode).value_or(QStringLiteral("system"));
}

void MosaSharedPreferences::setThemeMode(const QString &mode)
{
    setValue(kThemeMode, mode);
}

// Has to run before firstStartCheck(): once that has stored the time stamp, a new install would
// get "light" instead of "system". Only the key's presence counts, so an unreadable theme is left
// as it is.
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

// Reads each key just to see whether it throws. Run it before themeMode() and selectedLanguage(),
// which let the type error through to their callers.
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

// Damaged data never throws here: a value that is no array gives an empty list, and an item
// KnownAccount::fromJson() cannot read is skipped. The next save then drops such items from the
// file.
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

// The array is turned into text and stored as a text value, so it is encoded twice; jsonOrAbsent()
// is the counterpart.
void MosaSharedPreferences::saveKnownAccounts(const QList<KnownAccount> &accounts)
{
    Json array = Json::array();
    for (const KnownAccount &account : accounts)
        array.push_back(account.toJson());
    setValue(kKnownAccounts, QString::fromStdString(array.dump()));
}

// Rebuilds the account's entry instead of editing it: of an earlier entry with the same uid only
// firstSeen carries over. With ten accounts stored, an eleventh uid makes the list eleven long,
// and the entry with the oldest lastSeen is cut.
void MosaSharedPreferences::rememberAccount(const QString &accountType, const QString &uid)
{
    const QDateTime now = appClock().now();
    QList<KnownAccount> accounts = knownAccounts();
    QDateTime firstSeen = now;
    const auto earlier = std::find_if(
        accounts.cbegin(), accounts.cend(), [&](const auto &a) { return a.uid == uid; });
    // Must be read before removeIf(), which deletes the entry and invalidates the iterator.
    if (earlier != accounts.cend())
        firstSeen = earlier->firstSeen;
    accounts.removeIf([&](const KnownAccount &a) { return a.uid == uid; });
    // In front before the stable sort, so that an account seen in the same millisecond as
    // another still counts as the newest.
    accounts.prepend(KnownAccount { uid, accountType, firstSeen, now, QStringLiteral("session") });
    std::stable_sort(accounts.begin(), accounts.end(), [](const auto &a, const auto &b) {
        return a.lastSeen > b.lastSeen;
    });
    // Guarded because resize() on a shorter list would pad it with empty entries.
    if (accounts.size() > kMaxKnownAccounts)
        accounts.resize(kMaxKnownAccounts);
    saveKnownAccounts(accounts);
}

// Changes only the type; lastSeen and the order stay. An unknown uid is not added, and an entry
// already marked causes no write.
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
    // Saving only after a removal avoids creating the key with an empty list.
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

// A stored type wins. Otherwise a key with the migration prefix, whichever uid follows it, gives
// "unknown"; with neither the result is absent.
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

// Answers true once: the time stamp stored here, in milliseconds, makes later calls return false.
// Its presence alone decides, even if its value is unreadable.
bool MosaSharedPreferences::firstStartCheck()
{
    if (contains(kFirstLaunchTimestamp))
        return false;
    setFirstLaunchTimestamp(appClock().nowMs());
    return true;
}

// Plain names are removed whatever the uid, so they are taken to belong to the account being
// cleared. Prefixed names are removed for this uid only: with prefix "p_" and uid "u1", "p_u1"
// goes and "p_u2" stays.
void MosaSharedPreferences::clearAccountScopedPrefs(const QString &uid)
{
    const AccountScopedNames &scoped = accountScopedNames();
    for (const QString &key : scoped.names)
        remove(key);
    for (const QString &prefix : scoped.prefixes)
        remove(prefix + uid);
    for (const QString &key : { kSignedInAccountType, kSignedInEmail, kMigrationModePrefix + uid })
        remove(key);
    forgetKnownAccount(uid);
    // A recovery pending for another account is kept. textOrAbsent() is used so that a damaged
    // value cannot throw here, and an absent one never equals the uid.
    if (textOrAbsent(kRecoveryPendingUid) == uid)
        clearRecoveryPendingUid();
}

} // namespace mosalo
