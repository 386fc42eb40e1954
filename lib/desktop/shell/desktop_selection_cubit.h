#pragma once

#include "blocs/state_holder.h"

#include <QString>

#include <optional>

namespace mosalo {
class AccountScope;
template <class T>
struct AccountKey;

// The desktop's single selected kit or wishlist item, named by its document id.
struct DesktopSelection {
    QString projectId;
    bool isWishList = false;
    bool operator==(const DesktopSelection &) const = default;
};

// Holds the desktop's single selection: none at start, at most one kit or wishlist item after.
// The library, the wishlist page and the projects flow change it; the shell follows it to the
// tab that shows the selected item, and the inspector is closed by clearing it. Selecting the
// item that is already selected announces nothing.
class DesktopSelectionCubit final : public StateHolder<std::optional<DesktopSelection>> {
    Q_OBJECT
public:
    explicit DesktopSelectionCubit(QObject *parent = nullptr);

    void select(const QString &projectId, bool isWishList);
    void clear();
};

// The account's one selection, made on first use and closed with the account's objects.
extern const AccountKey<DesktopSelectionCubit> desktopSelectionKey;
[[nodiscard]] DesktopSelectionCubit &desktopSelectionOf(AccountScope &scope);

} // namespace mosalo
