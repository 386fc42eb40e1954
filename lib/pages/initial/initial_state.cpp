/*
 * Writes session states and loading types as text. textForm() visits the variant with one lambda
 * per alternative and leaves the type of a loading state to toTextForm(). std::visit must accept
 * each alternative, so a new state without a lambda does not compile.
 */
#include "pages/initial/initial_state.h"

#include "models/record_support.h"
#include "utils/overloaded.h"

namespace mosalo {

QString toTextForm(LoadingType type)
{
    switch (type) {
    case LoadingType::general:
        return QStringLiteral("LoadingType.general");
    case LoadingType::migrationPreparing:
        return QStringLiteral("LoadingType.migrationPreparing");
    case LoadingType::migrationRunning:
        return QStringLiteral("LoadingType.migrationRunning");
    case LoadingType::accountDeletion:
        return QStringLiteral("LoadingType.accountDeletion");
    }
    // Reached only by a value that is no enumerator, such as a cast integer. The switch has no
    // default, so compilers can warn when an enumerator is added without a text.
    return {};
}

QString textForm(const InitialState &state)
{
    // std::visit needs one common return type, so each lambda has to give a QString.
    return std::visit(
        overloaded {
            [](const InitialLoading &loading) {
                return "InitialState.loading(type: " + toTextForm(loading.type) + ')';
            },
            [](const InitialError &error) {
                return "InitialState.error(message: " + error.message + ')';
            },
            [](const InitialSignInRequired &signIn) {
                // A missing e-mail appears as null, which keeps it apart from an empty one.
                return "InitialState.signInRequired(email: " + nullableTextForm(signIn.email) + ')';
            },
            [](const InitialDesktopAccessRequired &required) {
                return "InitialState.desktopAccessRequired(email: " + required.email + ", access: "
                    + nullOr(
                        required.access, [](DesktopAccess access) { return toTextForm(access); })
                    + ')';
            },
            [](const InitialInitializationComplete &complete) {
                return "InitialState.initializationComplete(userId: " + complete.userId
                    + ", syncMode: MigrationMode." + toStoredName(complete.syncMode) + ')';
            },
            [](const InitialOnboardingInProgress &) {
                return QStringLiteral("InitialState.onboardingInProgress()");
            },
            [](const InitialSessionLost &) { return QStringLiteral("InitialState.sessionLost()"); },
            [](const InitialRecoveryWaiting &) {
                return QStringLiteral("InitialState.recoveryWaiting()");
            },
        },
        state);
}

} // namespace mosalo
