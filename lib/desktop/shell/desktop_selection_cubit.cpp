#include "desktop/shell/desktop_selection_cubit.h"

#include "pages/initial/account_scope.h"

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

DesktopSelectionCubit &desktopSelectionOf(AccountScope &scope)
{
    return scope.object<DesktopSelectionCubit>(
        AccountScope::Row::desktopSelection,
        [] { return std::make_unique<DesktopSelectionCubit>(); },
        [](DesktopSelectionCubit &selection) { selection.close(); });
}

} // namespace mosalo
