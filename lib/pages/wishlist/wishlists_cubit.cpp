/*
 * Publishes the wishlist, filtered by the search text and kept in name order, as one state. A
 * publication by the repository only raises a flag and schedules recompute(), while a search edit
 * filters at once, as does a tag change when a list is showing. These paths all read the list
 * through currentWishlist(), which lowers the flag, and end in emitFilteredAndSorted(). The grid
 * mode is kept apart and leaves the list state alone.
 */
#include "pages/wishlist/wishlists_cubit.h"

#include "repos/projects_repository.h"
#include "services/mosa_shared_preferences.h"

namespace mosalo {

namespace {

bool storedGridViewMode(const MosaSharedPreferences &preferences)
{
    try {
        return preferences.get(kWishlistGridView);
    } catch (const PreferenceTypeError &) {
        return false;
    }
}

} // namespace

WishlistsCubit::WishlistsCubit(ProjectsRepository &repository,
    PersonTags tags,
    MosaSharedPreferences &preferences,
    QObject *parent)
    : StateHolder(WishlistsLoading {}, parent)
    , repository_(&repository)
    , tags_(std::move(tags))
    , preferences_(preferences)
    , gridViewMode_(storedGridViewMode(preferences))
{
    // A tag renamed, added or deleted changes what a search by tag label finds.
    track(tags_.subscribeToChanges(this, [this](const QList<Tag> &) {
        // While loading, a tag change must not publish a list ahead of the repository.
        if (std::holds_alternative<WishlistsAvailable>(state()))
            emitFilteredAndSorted(currentWishlist());
    }));
}

WishlistsCubit::~WishlistsCubit() = default;

void WishlistsCubit::watchAllStarted()
{
    if (isClosed())
        return;
    // Dropping the old connection first keeps a second call from leaving two of them.
    QObject::disconnect(wishlistSubscription_);
    listPending_ = false;
    if (!repository_)
        return;
    wishlistSubscription_
        = connectTo(repository_.data(), &ProjectsRepository::wishlistChanged, [this] {
              listPending_ = true;
              scheduleRecompute();
          });
}

void WishlistsCubit::onSearchTextChanged(const QString &text)
{
    if (isClosed())
        return;
    searchText_ = text;
    emitFilteredAndSorted(currentWishlist());
}

void WishlistsCubit::onGridViewModeToggle()
{
    const bool grid = !gridViewMode_.value();
    preferences_.set(kWishlistGridView, grid);
    gridViewMode_.setValue(grid);
}

void WishlistsCubit::recompute()
{
    // A search edit made since the publication has already used the new list and lowered the flag,
    // so there is nothing left to do.
    if (!listPending_ || !repository_)
        return;
    emitFilteredAndSorted(currentWishlist());
}

QList<Project> WishlistsCubit::currentWishlist()
{
    // A list published but not yet handled is part of what this answers from.
    listPending_ = false;
    return repository_ ? repository_->currentWishlist() : QList<Project>();
}

void WishlistsCubit::emitFilteredAndSorted(const QList<Project> &wishlist)
{
    index_.follow(wishlist);
    // Only an empty list without search text counts as empty; with text it becomes an available
    // state without items.
    if (wishlist.isEmpty() && searchText_.isEmpty()) {
        emitState(WishlistsEmpty {});
        return;
    }
    if (searchText_.isEmpty()) {
        emitState(WishlistsAvailable { index_.kitsInNameOrder() });
        return;
    }
    const KitTextSearch search { searchText_.toLower(), tags_.idsNamedLike(searchText_), false };
    QList<Project> kept;
    for (const KitNameIndex::Entry &entry : index_.entries()) {
        if (search.matches(entry))
            kept.append(entry.kit);
    }
    emitState(WishlistsAvailable { std::move(kept) });
}

} // namespace mosalo
