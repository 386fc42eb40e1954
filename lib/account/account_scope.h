#pragma once

#include "services/feature_flags.h"
#include "sync/sync_database_service.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace mosalo {

class AccountPreferences;
class AnalyticsManager;
class CustomColorsRepository;
class DocumentStore;
class DrillsStockRepository;
class MosaSharedPreferences;
class ProjectsRepository;
class SponsorService;
class TagsRepository;
class UserRepository;

// What the account's objects are built from: the program-wide services and, for an account kept
// in the document store, that store.
struct AccountScopeServices {
    UserRepository &users;
    SyncDatabaseService &databases;
    MosaSharedPreferences &preferences;
    AnalyticsManager &analytics;
    FeatureFlagsSettings flags;
    std::shared_ptr<DocumentStore> documentStore;
};

// Names one object of an account and its type. The feature that makes the object declares its
// key once, beside the function that hands the object out (`extern const AccountKey<T>` in the
// header, defined in the .cpp); the scope tells keys apart by their address.
struct AccountKeyBase {
    // For messages only.
    const char *name = "";
};

template <class T>
struct AccountKey final : AccountKeyBase {
    constexpr explicit AccountKey(const char *keyName)
        : AccountKeyBase { keyName }
    {
    }
};

// Every object that belongs to one signed-in account, made when the session is complete and
// gone with it. Most are made on first use; the account's preferences at once. The objects that
// read the account's database are made only while it is open (std::logic_error "Sync database
// is not open" otherwise): the session opens it before it makes the scope and closes it only
// after the scope is gone. Destroying the scope closes its objects in the reverse of the order in
// which they were made: an object's maker asks for what it reads first, so what reads an object
// always goes before it.
class AccountScope final : public QObject {
    Q_OBJECT
public:
    // The account's own objects; the features declare theirs beside their code.
    static const AccountKey<ProjectsRepository> projectsKey;
    static const AccountKey<CustomColorsRepository> customColorsKey;
    static const AccountKey<DrillsStockRepository> drillsStockKey;
    static const AccountKey<TagsRepository> tagsKey;
    static const AccountKey<AccountPreferences> accountPreferencesKey;
    static const AccountKey<SponsorService> sponsorKey;
    static const AccountKey<FeatureFlags> featureFlagsKey;

    AccountScope(QString userId,
        MigrationMode syncMode,
        AccountScopeServices services,
        QObject *parent = nullptr);
    ~AccountScope() override;

    [[nodiscard]] const QString &userId() const { return userId_; }
    [[nodiscard]] MigrationMode syncMode() const { return syncMode_; }
    [[nodiscard]] bool isSynchronised() const { return syncMode_ == MigrationMode::powersync; }
    // The program-wide services the account's objects are made from.
    [[nodiscard]] const AccountScopeServices &services() const { return services_; }

    [[nodiscard]] ProjectsRepository &projects();
    [[nodiscard]] CustomColorsRepository &customColors();
    [[nodiscard]] DrillsStockRepository &drillsStock();
    [[nodiscard]] TagsRepository &tags();
    [[nodiscard]] AccountPreferences &accountPreferences();
    [[nodiscard]] SponsorService &sponsor();
    [[nodiscard]] FeatureFlags &featureFlags();

    // Whether the object of `key` was made.
    [[nodiscard]] bool has(const AccountKeyBase &key) const;

    // The object of `key`: made by `make` on first use, closed by `close` (may be empty) when
    // the scope goes, before every object made earlier.
    template <class T>
    T &object(const AccountKey<T> &key,
        const std::function<std::unique_ptr<T>()> &make,
        std::function<void(T &)> close = {})
    {
        if (Slot *made = find(key))
            return *static_cast<T *>(made->object.get());
        std::unique_ptr<T> object = make();
        T *raw = object.get();
        Slot slot { &key, std::shared_ptr<T>(std::move(object)), {} };
        if (close)
            slot.close = [raw, close = std::move(close)] { close(*raw); };
        // Added once made: what the maker asked for was made, and is closed, around it.
        slots_.push_back(std::move(slot));
        return *raw;
    }

Q_SIGNALS:
    // The scope is about to close its objects; views that show them let go now.
    void closing();

private:
    struct Slot {
        const AccountKeyBase *key = nullptr;
        std::shared_ptr<void> object;
        std::function<void()> close;
    };

    [[nodiscard]] Slot *find(const AccountKeyBase &key);
    [[nodiscard]] std::shared_ptr<SyncDatabase> openDatabase() const;
    [[nodiscard]] DocumentStore &documentStore() const;

    QString userId_;
    MigrationMode syncMode_;
    AccountScopeServices services_;
    // In the order the objects were made.
    std::vector<Slot> slots_;
};

} // namespace mosalo
