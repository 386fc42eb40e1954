/*
 * Keeps an account's single selection as an optional value: selecting stores the id together with
 * the wishlist flag, clearing stores nullopt, and desktopSelectionOf reaches the one instance
 * through the account's scope, so callers given the same scope share it.
 */
#include "desktop/shell/desktop_selection_cubit.h"

#include "account/account_scope.h"

#include <memory>

namespace mosalo {

DesktopSelectionCubit::DesktopSelectionCubit(QObject *parent)
    : StateHolder(std::nullopt, parent)
{
}

void DesktopSelectionCubit::select(const QString &projectId, bool isWishList)
{
    emitState(DesktopSelection { projectId, isWishList });
}

void DesktopSelectionCubit::clear()
{
    emitState(std::nullopt);
}

const AccountKey<DesktopSelectionCubit> desktopSelectionKey("desktopSelection");

DesktopSelectionCubit &desktopSelectionOf(AccountScope &scope)
{
    return scope.object<DesktopSelectionCubit>(
        desktopSelectionKey,
        [] { return std::make_unique<DesktopSelectionCubit>(); },
        [](DesktopSelectionCubit &selection) { selection.close(); });
}

} // namespace mosalo
