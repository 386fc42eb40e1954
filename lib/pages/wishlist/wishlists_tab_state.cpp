/*
 * Gives the wishlist state a readable text and a hash, each depending on which alternative the
 * variant holds.
 */
#include "pages/wishlist/wishlists_tab_state.h"

#include "models/record_support.h"
#include "utils/overloaded.h"

#include <QHashFunctions>

namespace mosalo {

QString textForm(const WishlistsTabState &state)
{
    return std::visit(
        overloaded {
            [](const WishlistsLoading &) { return QStringLiteral("WishlistsTabState.loading()"); },
            [](const WishlistsEmpty &) { return QStringLiteral("WishlistsTabState.empty()"); },
            [](const WishlistsAvailable &available) {
                return QStringLiteral("WishlistsTabState.projectsAvailable(wishlistProjects: ")
                    + listTextForm(available.wishlistProjects,
                        [](const Project &kit) { return kit.toString(); })
                    + QStringLiteral(", isLoading: ")
                    + (available.isLoading ? QStringLiteral("true") : QStringLiteral("false"))
                    + QLatin1Char(')');
            },
        },
        state);
}

size_t qHash(const WishlistsTabState &state, size_t seed)
{
    // The index goes in first because loading and empty carry no data that could tell them apart.
    seed = ::qHash(state.index(), seed);
    if (const auto *available = std::get_if<WishlistsAvailable>(&state)) {
        for (const Project &kit : available->wishlistProjects)
            seed = qHash(kit, seed);
        // A constant is mixed in rather than isLoading: equality ignores that field, so equal
        // states that differ in it must still hash alike.
        seed = ::qHash(false, seed);
    }
    return seed;
}

} // namespace mosalo
