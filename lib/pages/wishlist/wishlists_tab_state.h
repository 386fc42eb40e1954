#pragma once

#include "models/project.h"

#include <QList>
#include <QString>

#include <variant>

namespace mosalo {

// The states of the wishlist screens.
struct WishlistsLoading {
    bool operator==(const WishlistsLoading &) const = default;
};

// The account has no wishlist items and no search text is entered.
struct WishlistsEmpty {
    bool operator==(const WishlistsEmpty &) const = default;
};

// The items that match the search, in name order; empty when a search matches nothing. Equal
// when the lists are equal item by item; isLoading is false in every state the holder makes and
// takes no part in equality.
struct WishlistsAvailable {
    QList<Project> wishlistProjects;
    bool isLoading = false;

    bool operator==(const WishlistsAvailable &other) const
    {
        return wishlistProjects == other.wishlistProjects;
    }
};

using WishlistsTabState = std::variant<WishlistsLoading, WishlistsEmpty, WishlistsAvailable>;

// "WishlistsTabState.loading()", "WishlistsTabState.projectsAvailable(wishlistProjects: [...],
// isLoading: false)".
[[nodiscard]] QString textForm(const WishlistsTabState &state);
[[nodiscard]] size_t qHash(const WishlistsTabState &state, size_t seed = 0);

} // namespace mosalo
