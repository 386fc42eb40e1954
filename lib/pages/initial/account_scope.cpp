/*
 * Builds and owns the objects of one signed-in account, choosing between the synchronised database
 * and the document store by the sync mode. Accessors go through object(), which makes an object on
 * first use and keeps it in the slot of its row, so later calls return the same one. Objects that
 * need others fetch them through these accessors, which creates them on demand. The destructor
 * walks the slots backwards, so rows must stay ordered with dependencies first.
 */
#include "pages/initial/account_scope.h"

#include "pages/projects/projects_api.h"
#include "pages/tags/tags_api.h"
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

#include <stdexcept>

namespace mosalo {

// For a synchronised account this already needs the open database, so the constructor throws
// without it. The destructor does not run in that case, and closing() is not emitted.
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
    // Emitted while every object made still exists, so that receivers can let go of them before
    // the first one is closed.
    Q_EMIT closing();
    // The order follows the row numbers, not the order of creation: projectsBloc (8) goes before
    // featureFlags (6), tags (3) and projects (0), which it was built from.
    for (auto slot = slots_.rbegin(); slot != slots_.rend(); ++slot) {
        if (!slot->object)
            continue;
        // The close function holds a raw pointer to the object, so it has to run before the reset.
        if (slot->close)
            slot->close();
        slot->object.reset();
    }
}

bool AccountScope::has(Row row) const
{
    return slots_.at(static_cast<std::size_t>(row)).object != nullptr;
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
    // The slot stores a void pointer that object() casts back unchecked, so one row must always be
    // asked for with the same type. If making the object throws, the slot stays empty and the next
    // call tries again.
    return object<ProjectsRepository>(
        Row::projects,
        [this]() -> std::unique_ptr<ProjectsRepository> {
            if (isSynchronised())
                return std::make_unique<PowerSyncProjectsRepository>(openDatabase());
            (void)documentStore();
            // The call above only checks that the store is there and throws if not; this
            // repository is handed the shared pointer itself, which could be null.
            return std::make_unique<FirestoreProjectsRepository>(userId_, services_.documentStore);
        },
        [](ProjectsRepository &repository) { repository.close(); });
}

CustomColorsRepository &AccountScope::customColors()
{
    return object<CustomColorsRepository>(
        Row::customColors,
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
        Row::drillsStock,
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
        Row::tags,
        [this]() -> std::unique_ptr<TagsRepository> {
            // Tags exist only in the synchronised store.
            if (isSynchronised())
                return std::make_unique<PowerSyncTagsRepository>(openDatabase());
            // Callers still get a valid reference for an account in the document store, so
            // personTags() and projectsBloc() need no case of their own.
            return std::make_unique<UnavailableTagsRepository>();
        },
        [](TagsRepository &repository) { repository.close(); });
}

AccountPreferences &AccountScope::accountPreferences()
{
    return object<AccountPreferences>(
        Row::accountPreferences,
        [this] {
            auto preferences = std::make_unique<AccountPreferences>(
                isSynchronised() ? openDatabase() : nullptr, services_.preferences, userId_);
            // Initialised before it enters the slot, so no caller of the accessor gets it half
            // ready.
            preferences->initialize();
            return preferences;
        },
        [](AccountPreferences &preferences) { preferences.close(); });
}

SponsorService &AccountScope::sponsor()
{
    // The test is whose database is open, not the sync mode: an account in the document store also
    // gets the database if it is open under its user id, and otherwise null.
    return object<SponsorService>(
        Row::sponsor,
        [this] {
            // The tier row is synchronised whatever store keeps the kits.
            const std::shared_ptr<SyncDatabase> database
                = services_.databases.uid() == userId_ ? openDatabase() : nullptr;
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
        Row::featureFlags,
        [this] {
            const std::optional<AuthUser> &user = services_.users.currentUser();
            // A missing user counts as a guest. The answer is taken once, when the flags are first
            // made, and is not recomputed on later calls.
            const bool guest = !user || isGuest(*user);
            // A copy, so that adding the analytics pointer and moving the settings away leave the
            // scope's own settings intact.
            FeatureFlagsSettings settings = services_.flags;
            settings.analytics = &services_.analytics;
            return FeatureFlags::start(services_.preferences, guest, userId_, std::move(settings));
        },
        [](FeatureFlags &flags) { flags.close(); });
}

PersonTags AccountScope::personTags()
{
    // Made anew on each call and kept in no slot. The two objects it is given belong to the scope
    // and end with it.
    return PersonTags(&tags(), &featureFlags());
}

ProjectsBloc &AccountScope::projectsBloc()
{
    return object<ProjectsBloc>(
        Row::projectsBloc,
        [this] {
            // These calls may fill other slots while this one is being made. That works because
            // the slots are a fixed array, and closes in the right order because the rows used
            // come before projectsBloc.
            auto bloc
                = std::make_unique<ProjectsBloc>(projects(), personTags(), services_.preferences);
            bloc->watchAllStarted();
            return bloc;
        },
        [](ProjectsBloc &bloc) { bloc.close(); });
}

PersonTagsScope &AccountScope::personTagsScope()
{
    // Without a close function the destructor just destroys this object, still ahead of the tags
    // and flags it was given.
    return object<PersonTagsScope>(Row::personTagsScope,
        [this] { return std::make_unique<PersonTagsScope>(&tags(), &featureFlags()); });
}

} // namespace mosalo
