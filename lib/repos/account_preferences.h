#pragma once

#include "models/currency.h"
#include "utils/replaying_value.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace mosalo {
class MosaSharedPreferences;
class SqlWatch;
class SyncDatabase;

// The account's default currency, the one kits without their own are priced in. It lives in the
// account's preferences row of the synchronised configuration table, so every device of the
// account shows the same default, and is mirrored into the device's "selected_currency" for
// code that has no account at hand. One per signed-in account; it never overwrites a row that
// another device wrote.
class AccountPreferences final : public QObject {
    Q_OBJECT
public:
    // The country code of the device's region ("DE"), absent when it has none.
    using RegionFunction = std::function<std::optional<QString>()>;

    // Without a database the default is the device's own choice and stays local.
    AccountPreferences(std::shared_ptr<SyncDatabase> database,
        MosaSharedPreferences &preferences,
        QString uid,
        RegionFunction regionOfDevice = systemRegion,
        QObject *parent = nullptr);
    ~AccountPreferences() override;

    // The region of the system locale.
    [[nodiscard]] static std::optional<QString> systemRegion();

    // Starts following the preferences row and, once a sync has brought in what the account
    // already holds, writes the row when the account has none.
    void initialize();

    [[nodiscard]] Currency defaultCurrency() const { return defaultCurrency_.value(); }
    // Replays the default; a new value only when it differs from the last one.
    [[nodiscard]] ReplayingValue<Currency> &defaultCurrencyStream() { return defaultCurrency_; }

    // Makes `currency` the default. With `pinOnFollowing`, the kits that have an amount and no
    // currency of their own get that currency first, in the same transaction, so that they keep
    // the one they were priced in.
    QCoro::Task<> setDefaultCurrency(Currency currency, std::optional<Currency> pinOnFollowing);
    // How many kits have an amount but no currency of their own; 0 without a database.
    QCoro::Task<int> countKitsFollowingDefault();

    // Stops the row watch and any pending first-row check; nothing is adopted, written or
    // announced afterwards. Safe to call more than once.
    void close();
    [[nodiscard]] bool isClosed() const { return closed_; }

Q_SIGNALS:
    void changed();

private:
    void waitForFreshSync();
    QCoro::Task<> writeFirstRow();
    void adopt(const std::optional<Currency> &currency);

    std::shared_ptr<SyncDatabase> database_;
    MosaSharedPreferences &preferences_;
    QString uid_;
    RegionFunction regionOfDevice_;
    std::unique_ptr<SqlWatch> watch_;
    QMetaObject::Connection freshSyncWait_;
    bool closed_ = false;
    ReplayingValue<Currency> defaultCurrency_;
};

} // namespace mosalo
