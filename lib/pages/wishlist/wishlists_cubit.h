#pragma once

#include "blocs/state_holder.h"
#include "pages/projects/projects_api.h"
#include "pages/tags/tags_api.h"
#include "pages/wishlist/wishlists_tab_state.h"
#include "services/preference.h"
#include "utils/replaying_value.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>

namespace mosalo {

class MosaSharedPreferences;
class ProjectsRepository;

// Whether the wishlist shows its kits as a grid rather than a list.
inline const Preference<bool> kWishlistGridView { QStringLiteral("tab_wishlist_grid_view_enabled"),
    false };

// The state of the wishlist screens: the account's wishlist items whose name (or a tag's label)
// contains the search text, in name order, and whether they show as a grid. It reads the
// repository and the tags without owning either; each wishlist page makes its own and starts it
// with watchAllStarted().
class WishlistsCubit final : public StateHolder<WishlistsTabState> {
    Q_OBJECT
public:
    // The grid mode starts from "tab_wishlist_grid_view_enabled"; an unreadable value counts as
    // the list.
    WishlistsCubit(ProjectsRepository &repository,
        PersonTags tags,
        MosaSharedPreferences &preferences,
        QObject *parent = nullptr);
    ~WishlistsCubit() override;

    // Follows the repository's wishlist from its next publication on: the current list is not
    // read, so the state stays loading until the repository publishes.
    void watchAllStarted();
    // Filters the repository's current wishlist with the new text at once.
    void onSearchTextChanged(const QString &text);
    // Switches between grid and list, stores the choice and publishes it.
    void onGridViewModeToggle();

    [[nodiscard]] const QString &searchText() const { return searchText_; }
    // Whether the items show as a grid: connect to changed(), then read value(). It stays open
    // after close().
    [[nodiscard]] ReplayingValue<bool> &gridViewMode() { return gridViewMode_; }

protected:
    void recompute() override;

private:
    void emitFilteredAndSorted(const QList<Project> &wishlist);
    [[nodiscard]] QList<Project> currentWishlist();

    QPointer<ProjectsRepository> repository_;
    PersonTags tags_;
    MosaSharedPreferences &preferences_;
    QString searchText_;
    ReplayingValue<bool> gridViewMode_;
    KitNameIndex index_;
    QMetaObject::Connection wishlistSubscription_;
    bool listPending_ = false;
};

} // namespace mosalo
