#pragma once

#include "services/desktop_access_service.h"
#include "sync/sync_database_service.h"

#include <QString>

#include <optional>
#include <variant>

namespace mosalo {

// What the loading screen is waiting for; it picks the screen's text. The two migration values
// belong to a data migration this build never runs.
enum class LoadingType { general, migrationPreparing, migrationRunning, accountDeletion };

// "LoadingType.general".
[[nodiscard]] QString toTextForm(LoadingType type);

// The states of the session: what the application shows before and around the account's work.
struct InitialLoading {
    LoadingType type = LoadingType::general;
    bool operator==(const InitialLoading &) const = default;
};

// The restore failed; the error screen shows the message and offers a retry.
struct InitialError {
    QString message;
    bool operator==(const InitialError &) const = default;
};

struct InitialSignInRequired {
    std::optional<QString> email; // prefilled on the sign-in page
    bool operator==(const InitialSignInRequired &) const = default;
};

// The account may not use the desktop program (yet).
struct InitialDesktopAccessRequired {
    QString email; // empty when the account has none
    std::optional<DesktopAccess> access; // none: the access service could not be reached
    bool operator==(const InitialDesktopAccessRequired &) const = default;
};

// The account's database is open: the per-user objects of `userId` may be made.
struct InitialInitializationComplete {
    QString userId;
    MigrationMode syncMode = MigrationMode::powersync;
    bool operator==(const InitialInitializationComplete &) const = default;
};

// The phone layout's states; the desktop build never enters them.
struct InitialOnboardingInProgress {
    bool operator==(const InitialOnboardingInProgress &) const = default;
};
struct InitialSessionLost {
    bool operator==(const InitialSessionLost &) const = default;
};
struct InitialRecoveryWaiting {
    bool operator==(const InitialRecoveryWaiting &) const = default;
};

using InitialState = std::variant<InitialLoading,
    InitialError,
    InitialSignInRequired,
    InitialDesktopAccessRequired,
    InitialInitializationComplete,
    InitialOnboardingInProgress,
    InitialSessionLost,
    InitialRecoveryWaiting>;

// "InitialState.loading(type: LoadingType.general)", "InitialState.signInRequired(email: null)",
// "InitialState.desktopAccessRequired(email: a@b.c, access: DesktopAccess.requested)", …
[[nodiscard]] QString textForm(const InitialState &state);

} // namespace mosalo
