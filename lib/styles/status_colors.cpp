/*
 * Turns a project status into one opaque colour by a stateless switch, independent of the theme.
 */
#include "styles/status_colors.h"

namespace mosalo {

QColor getStatusColor(ProjectStatusTypes status)
{
    switch (status) {
    case ProjectStatusTypes::wishList:
        return QColor::fromRgba(0xFF9C27B0);
    case ProjectStatusTypes::notReceived:
        return QColor::fromRgba(0xFFFF9800);
    case ProjectStatusTypes::receivedNotStarted:
        return QColor::fromRgba(0xFF2196F3);
    case ProjectStatusTypes::started:
        return QColor::fromRgba(0xFF4CAF50);
    case ProjectStatusTypes::onHold:
        return QColor::fromRgba(0xFFFFA000);
    case ProjectStatusTypes::completedKept:
        return QColor::fromRgba(0xFF009688);
    case ProjectStatusTypes::completedSold:
        return QColor::fromRgba(0xFF3F51B5);
    case ProjectStatusTypes::completedGifted:
        return QColor::fromRgba(0xFFEC00BE);
    // abandoned shares the colour after the switch with a value outside the enum, so the result is
    // valid for every input. Without a default label, compilers can warn about an unhandled
    // status.
    case ProjectStatusTypes::abandoned:
        break;
    }
    return QColor::fromRgba(0xFF607D8B);
}

} // namespace mosalo
