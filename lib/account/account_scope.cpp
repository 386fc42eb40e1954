/*
 * Makes the objects of one account on demand and closes them when the scope goes. Each accessor
 * hands its key, a maker and a closer to object(), which returns the object already made or runs
 * the maker and appends a slot. The makers of the kits, colours and stock choose between the
 * synchronised database and the document store by the account's mode, which stays fixed for the
 * life of the scope. The order of slots_ is the order of making, and the destructor walks it
 * backwards.
 */
#include "account/account_scope.h"

#include "platform/auth/auth_client.h"
#include "repos/account_preferences.h"
#include "repos/firestore_custom_colors_repository.h"
#include "repos/firestore_drills_stock_repository.h"
#include "repos/firestore_projects_repository.h"
#include "repos/power_sync_custom_colors_repository.h"
#include "repos/power_sync_drills_stock_repository.h"
#include "repos/power_sync_projects_repository.h"
#include "repos/sponsor_service.h"
#include "repos/tags/power_sync_tags_repository.h"
#include "repos/tags/unavailable_tags_repository.h"
#include "repos/user_repository.h"

#include <algorithm>
#include <stdexcept>

namespace mosalo {

// The key constructor is constexpr and the names are literals, so the keys are ready before any
// dynamic initialisation runs.
const AccountKey<ProjectsRepository> AccountScope::projectsKey("projects");
const AccountKey<CustomColorsRepository> AccountScope::customColorsKey("customColors");
const AccountKey<DrillsStockRepository> AccountScope::drillsStockKey("drillsStock");
const AccountKey<TagsRepository> AccountScope::tagsKey("tags");
const AccountKey<AccountPreferences> AccountScope::accountPreferencesKey("accountPreferences");
const AccountKey<SponsorService> AccountScope::sponsorKey("sponsor");
const AccountKey<FeatureFlags> AccountScope::featureFlagsKey("featureFlags");

// The body runs once all members are set, as the maker of the preferences reads the user id, the
// mode and the services. For a synchronised account the database must already be open, or the
// exception from openDatabase() leaves the constructor and no scope exists.
AccountScope::AccountScope(
    QString userId, MigrationMode syncMode, AccountScopeServices services, QObject *parent)
    : QObject(parent)
    , userId_(std::move(userId))
    , syncMode_(syncMode)
    , services_(std::move(services))
{
    // The account's default currency is read by the first screens, so it starts following its
    // row at once.
    (void)accountPreferences();
}

AccountScope::~AccountScope()
{
    // Sent while every object is still open, so a directly connected receiver can let go of them
    // before the first one closes.
    Q_EMIT closing();
    while (!slots_.empty()) {
        // Taken out first: a close that asks for an object of the scope finds the ones still
        // open, never the one being closed.
        Slot slot = std::move(slots_.back());
        // The loop looks at slots_ afresh each time, so an object first made by a closer is
        // appended and closed as well. With preferences, projects and tags made in that order,
        // tags closes first and preferences last. Each object is released after its closer has
        // run, when slot goes out of scope.
        slots_.pop_back();
        if (slot.close)
            slot.close();
    }
}

bool AccountScope::has(const AccountKeyBase &key) const
{
    return std::any_of(
        slots_.begin(), slots_.end(), [&key](const Slot &slot) { return slot.key == &key; });
}

// The pointer leads into slots_ and is good only until a slot is added or removed, so it must be
// used at once and not kept.
AccountScope::Slot *AccountScope::find(const AccountKeyBase &key)
{
    const auto found = std::find_if(
        slots_.begin(), slots_.end(), [&key](const Slot &slot) { return slot.key == &key; });
    return found == slots_.end() ? nullptr : &*found;
}

std::shared_ptr<SyncDatabase> AccountScope::openDatabase() const
{
    // Throws "Sync database is not open" when the session closed it too early.
    return services_.databases.database();
}

DocumentStore &AccountScope::documentStore() const
{
    if (!services_.documentStore)
        throw std::logic_error("The account is kept in the document store, which is not open");
    return *services_.documentStore;
}

ProjectsRepository &AccountScope::projects()
{
    // The maker names its return type because its branches return unique pointers to different
    // classes, which a lambda cannot reconcile by itself.
    return object<ProjectsRepository>(
        projectsKey,
        [this]() -> std::unique_ptr<ProjectsRepository> {
            if (isSynchronised())
                return std::make_unique<PowerSyncProjectsRepository>(openDatabase());
            (void)documentStore();
            // This repository takes the shared pointer, not a reference, so the call above serves
            // only for its check: a missing store throws std::logic_error before the repository is
            // made.
            return std::make_unique<FirestoreProjectsRepository>(userId_, services_.documentStore);
        },
        [](ProjectsRepository &repository) { repository.close(); });
}

CustomColorsRepository &AccountScope::customColors()
{
    return object<CustomColorsRepository>(
        customColorsKey,
        [this]() -> std::unique_ptr<CustomColorsRepository> {
            if (isSynchronised())
                return std::make_unique<PowerSyncCustomColorsRepository>(userId_, openDatabase());
            return std::make_unique<FirestoreCustomColorsRepository>(documentStore(), userId_);
        },
        [](CustomColorsRepository &repository) { repository.close(); });
}

DrillsStockRepository &AccountScope::drillsStock()
{
    return object<DrillsStockRepository>(
        drillsStockKey,
        [this]() -> std::unique_ptr<DrillsStockRepository> {
            if (isSynchronised())
                return std::make_unique<PowerSyncDrillsStockRepository>(openDatabase());
            return std::make_unique<FirestoreDrillsStockRepository>(documentStore(), userId_);
        },
        [](DrillsStockRepository &repository) { repository.close(); });
}

TagsRepository &AccountScope::tags()
{
    return object<TagsRepository>(
        tagsKey,
        [this]() -> std::unique_ptr<TagsRepository> {
            // Tags exist only in the synchronised store.
            if (isSynchronised())
                return std::make_unique<PowerSyncTagsRepository>(openDatabase());
            // An account kept in the document store still gets an object, so callers of tags()
            // have no null case to handle.
            return std::make_unique<UnavailableTagsRepository>();
        },
        [](TagsRepository &repository) { repository.close(); });
}

AccountPreferences &AccountScope::accountPreferences()
{
    return object<AccountPreferences>(
        accountPreferencesKey,
        [this] {
            auto preferences = std::make_unique<AccountPreferences>(
                isSynchronised() ? openDatabase() : nullptr, services_.preferences, userId_);
            // Runs before the slot is stored. If it throws, nothing is kept under the key and the
            // next call makes the preferences anew.
            preferences->initialize();
            return preferences;
        },
        [](AccountPreferences &preferences) { preferences.close(); });
}

SponsorService &AccountScope::sponsor()
{
    return object<SponsorService>(
        sponsorKey,
        [this] {
            // The tier row is synchronised whatever store keeps the kits.
            const std::shared_ptr<SyncDatabase> database
                = services_.databases.uid() == userId_ ? openDatabase() : nullptr;
            // The database is null when the service's uid is not this account's, so the rows of
            // another account are not read here.
            auto sponsor
                = std::make_unique<SponsorService>(database, services_.preferences, userId_);
            sponsor->initialize();
            return sponsor;
        },
        [](SponsorService &sponsor) { sponsor.close(); });
}

FeatureFlags &AccountScope::featureFlags()
{
    return object<FeatureFlags>(
        featureFlagsKey,
        [this] {
            const std::optional<AuthUser> &user = services_.users.currentUser();
            // Worked out once, when the flags are first asked for; having no current user counts
            // as guest. A later change of user does not reach flags already made.
            const bool guest = !user || isGuest(*user);
            // A copy, so that setting the analytics pointer and moving the settings away leave
            // services_.flags as it was.
            FeatureFlagsSettings settings = services_.flags;
            settings.analytics = &services_.analytics;
            return FeatureFlags::start(services_.preferences, guest, userId_, std::move(settings));
        },
        [](FeatureFlags &flags) { flags.close(); });
}

} // namespace mosalo
