/*
 * Keeps an account's default currency in step between the device's preferences and a configuration
 * row in the sync database. initialize() watches the row, passing each usable result through
 * adopt() to the local store and changed(), and waits for a recent sync before writeFirstRow()
 * fills in a missing row. setDefaultCurrency() goes the other way: it writes the database first
 * and adopts the value afterwards. Without a database only the local value is used. After close()
 * nothing is adopted any more.
 */
#include "repos/account_preferences.h"

#include "platform/sync/sync_database.h"
#include "services/default_currency.h"
#include "services/mosa_shared_preferences.h"
#include "sync/configuration_row.h"
#include "utils/clock.h"
#include "utils/logger.h"

#include <QLocale>
#include <QPointer>

namespace mosalo {

namespace {

// The data of the preferences row is {"currency": code}; other devices read this name too.
const char *const kCurrencyKey = "currency";

const QString kRowExistsSql = QStringLiteral("SELECT 1 FROM configuration WHERE id = ?");
const QString kAnyKitSql = QStringLiteral("SELECT 1 FROM projects LIMIT 1");
// Touches only kits that have no currency of their own but at least one amount; a kit without
// amounts keeps following the default. The counting query below repeats this condition, so change
// both together or the count no longer matches what gets pinned.
const QString kPinFollowingKitsSql = QStringLiteral(
    "UPDATE projects SET currency = ? WHERE currency IS NULL AND (cost IS NOT NULL OR "
    "shippingCost IS NOT NULL OR taxCost IS NOT NULL OR priceSold IS NOT NULL)");
const QString kCountFollowingKitsSql = QStringLiteral(
    "SELECT COUNT(*) AS kits FROM projects WHERE currency IS NULL AND (cost IS NOT NULL OR "
    "shippingCost IS NOT NULL OR taxCost IS NOT NULL OR priceSold IS NOT NULL)");

const QString kFirstRowError = QStringLiteral("Error writing the first preferences row: ");

// A sync counts as fresh when it ended at most this long before the check started, so the check
// sees every row the sync brought in.
constexpr qint64 kFreshSyncSeconds = 60;

QString rowIdOf(const QString &uid)
{
    return configurationRowId(uid, kPreferencesDocType);
}

// The values bind by position: row id, document type, then the JSON text, which for EUR is
// {"currency":"EUR"}.
SqlParams rowValues(const QString &rowId, const Currency &currency)
{
    Json data = Json::object();
    data[kCurrencyKey] = currency.code.toStdString();
    return { rowId.toStdString(), kPreferencesDocType.toStdString(), data.dump() };
}

// The currency a row's data column names; none for anything that is not a JSON object with a
// currency code under "currency".
std::optional<Currency> currencyOfRow(const Json &data)
{
    if (!data.is_string() || data.get_ref<const std::string &>().empty())
        return std::nullopt;
    const Json decoded = parseJsonOrDiscarded(data.get_ref<const std::string &>());
    if (!decoded.is_object() || !decoded.contains(kCurrencyKey)
        || !decoded[kCurrencyKey].is_string())
        return std::nullopt;
    const QString code = QString::fromStdString(decoded[kCurrencyKey].get<std::string>());
    // An unknown code yields none, which adopt() ignores, so a bad row leaves the current currency
    // as it is.
    if (!Currency::isCode(code))
        return std::nullopt;
    return Currency::fromCode(code);
}

// False when no sync has ever completed, and also when the last one ended exactly at the
// threshold.
bool isSyncedAfter(const SyncStatus &status, const QDateTime &threshold)
{
    return status.lastSyncedAt && *status.lastSyncedAt > threshold;
}

} // namespace

// The default currency starts from the device's stored preference, so a value is there before
// initialize() and before any sync.
AccountPreferences::AccountPreferences(std::shared_ptr<SyncDatabase> database,
    MosaSharedPreferences &preferences,
    QString uid,
    RegionFunction regionOfDevice,
    QObject *parent)
    : QObject(parent)
    , database_(std::move(database))
    , preferences_(preferences)
    , uid_(std::move(uid))
    , regionOfDevice_(std::move(regionOfDevice))
    , defaultCurrency_(Currency::fromCode(preferences.get(kSelectedCurrency)))
{
}

AccountPreferences::~AccountPreferences() = default;

std::optional<QString> AccountPreferences::systemRegion()
{
    const QLocale::Territory territory = QLocale::system().territory();
    if (territory == QLocale::AnyTerritory)
        return std::nullopt;
    return QLocale::territoryToCode(territory);
}

void AccountPreferences::initialize()
{
    // A second call does nothing while the watch exists. close() resets the watch, so closed_ is
    // what keeps a later call from starting again.
    if (!database_ || closed_ || watch_)
        return;
    watch_ = database_->watch(kReadConfigurationSql, { rowIdOf(uid_).toStdString() });
    connect(watch_.get(), &SqlWatch::resultsChanged, this, [this](const SqlRows &rows) {
        if (!rows.empty() && rows.front().is_object() && rows.front().contains("data"))
            adopt(currencyOfRow(rows.front()["data"]));
    });
    connect(watch_.get(), &SqlWatch::errorOccurred, this, [](const QString &message) {
        logger().e(QStringLiteral("Error watching the preferences row: ") + message);
    });
    waitForFreshSync();
}

void AccountPreferences::waitForFreshSync()
{
    // Computed once and captured by value below. For a check started at 12:00:00 the threshold is
    // 11:59:00: a sync that ended at 11:59:30 is fresh, one from 11:58:00 is not, and the write
    // waits for a later one.
    const QDateTime threshold = appClock().now().addSecs(-kFreshSyncSeconds);
    if (isSyncedAfter(database_->currentStatus(), threshold)) {
        // Not awaited: it ends in its own handler, which logs a failure.
        [[maybe_unused]] auto writing = writeFirstRow();
        return;
    }
    // No time limit: offline, the seeded device value stands until a sync completes.
    freshSyncWait_ = connect(database_.get(),
        &SyncDatabase::statusChanged,
        this,
        [this, threshold](const SyncStatus &status) {
            if (!isSyncedAfter(status, threshold))
                return;
            // Disconnected before writing, so further status changes do not start the write again.
            disconnect(freshSyncWait_);
            [[maybe_unused]] auto writing = writeFirstRow();
        });
}

// Runs detached from its caller, so exceptions are caught and logged here. The preferences and
// region are read before the wait, and the database pointer is copied so that it outlives this
// object if need be.
QCoro::Task<> AccountPreferences::writeFirstRow()
{
    QPointer<AccountPreferences> self(this);
    try {
        const std::shared_ptr<SyncDatabase> database = database_;
        const QString rowId = rowIdOf(uid_);
        const bool hasChosenCurrency = preferences_.contains(kSelectedCurrency);
        const Currency chosen = Currency::fromCode(preferences_.get(kSelectedCurrency));
        const std::optional<QString> region = regionOfDevice_ ? regionOfDevice_() : std::nullopt;
        // Captures values and not this, since the transaction may run after the object is gone.
        auto writeUnlessPresent = [rowId, hasChosenCurrency, chosen, region](SqlTransaction &tx) {
            // Checked inside the transaction, so a row that is already there, such as one brought
            // in by the sync, is never overwritten.
            if (tx.getOptional(kRowExistsSql, { rowId.toStdString() }))
                return;
            // With neither a stored choice nor kits, the region decides; a missing region or one
            // without a known currency gives USD.
            const bool hasKits = tx.getOptional(kAnyKitSql).has_value();
            // A device choice or existing kits mean prices already follow that currency; only a
            // new account on a fresh device starts from its region.
            const Currency currency = hasChosenCurrency || hasKits
                ? chosen
                : Currency::ofRegion(region).value_or(Currency::fromCode(QStringLiteral("USD")));
            tx.execute(kWriteConfigurationSql, rowValues(rowId, currency));
        };
        auto pending = database->writeTransaction(std::move(writeUnlessPresent));
        co_await pending;
    } catch (const std::exception &error) {
        // The object may have been destroyed during the wait, so self is tested before closed_ is
        // read. A failure after close() is not logged.
        if (self && !self->closed_)
            logger().e(kFirstRowError + QString::fromUtf8(error.what()));
    } catch (...) {
        if (self && !self->closed_)
            logger().e(kFirstRowError + QStringLiteral("unknown error"));
    }
}

QCoro::Task<> AccountPreferences::setDefaultCurrency(
    Currency currency, std::optional<Currency> pinOnFollowing)
{
    QPointer<AccountPreferences> self(this);
    if (database_) {
        const std::shared_ptr<SyncDatabase> database = database_;
        // Pinning and the new default share one transaction, so priced kits without a currency are
        // never left following the new default when a pin was asked for.
        auto write = [rowId = rowIdOf(uid_), currency, pinOnFollowing](SqlTransaction &tx) {
            if (pinOnFollowing)
                tx.execute(kPinFollowingKitsSql, { pinOnFollowing->code.toStdString() });
            tx.execute(kWriteConfigurationSql, rowValues(rowId, currency));
        };
        auto pending = database->writeTransaction(std::move(write));
        co_await pending;
        // Past the wait, members may be touched only if the object still exists.
        if (!self)
            co_return;
    }
    adopt(currency);
}

QCoro::Task<int> AccountPreferences::countKitsFollowingDefault()
{
    if (!database_)
        co_return 0;
    const std::shared_ptr<SyncDatabase> database = database_;
    auto pending = database->getOptional(kCountFollowingKitsSql);
    const std::optional<SqlRow> row = co_await pending;
    // A missing row or a count that is not an integer answers 0, the same as having no database.
    if (!row || !row->is_object() || !row->contains("kits") || !(*row)["kits"].is_number_integer())
        co_return 0;
    co_return (*row)["kits"].get<int>();
}

void AccountPreferences::adopt(const std::optional<Currency> &currency)
{
    // The equality test also ends the echo: when the watch reports the row just written here,
    // changed() is not emitted a second time.
    if (closed_ || !currency || *currency == defaultCurrency_.value())
        return;
    // The store and the value are updated before the signal, so receivers already read the new
    // currency.
    preferences_.set(kSelectedCurrency, currency->code);
    defaultCurrency_.setValue(*currency);
    Q_EMIT changed();
}

void AccountPreferences::close()
{
    // Set first, so a setDefaultCurrency() still waiting for its transaction later stops in
    // adopt() and does not set the closed value.
    closed_ = true;
    disconnect(freshSyncWait_);
    if (watch_) {
        watch_->cancel();
        watch_.reset();
    }
    defaultCurrency_.close();
}

} // namespace mosalo
