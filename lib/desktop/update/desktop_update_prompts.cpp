#include "desktop_update_prompts.h"

#include "utils/timer_source.h"
#include "widgets/navigator.h"
#include "widgets/route.h"

namespace mosalo {

// Placeholder until the prompts land.
DesktopUpdatePrompts::DesktopUpdatePrompts(
    DesktopUpdatePromptsServices services, Navigator &rootNavigator, QObject *parent)
    : QObject(parent)
    , services_(std::move(services))
    , navigator_(&rootNavigator)
{
}

DesktopUpdatePrompts::~DesktopUpdatePrompts() = default;

bool DesktopUpdatePrompts::forceDialogShown() const
{
    return false;
}

bool DesktopUpdatePrompts::restartQuestionShown() const
{
    return false;
}

void DesktopUpdatePrompts::onUrgency() { }
void DesktopUpdatePrompts::openForceDialog() { }
void DesktopUpdatePrompts::closeForceDialog() { }
void DesktopUpdatePrompts::maybeAskToRestart() { }

QWidget *makeDesktopRestartItem(DesktopUpdateCubit &, QWidget *parent)
{
    return new QWidget(parent);
}

} // namespace mosalo
