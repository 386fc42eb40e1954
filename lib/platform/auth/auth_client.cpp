#include "platform/auth/auth_client.h"

namespace mosalo {

bool isGuest(const AuthUser &user)
{
    if (user.isAnonymous)
        return true;
    const bool hasEmail = user.email.has_value() && !user.email->isEmpty();
    return !hasEmail && user.providerIds.isEmpty();
}

} // namespace mosalo
