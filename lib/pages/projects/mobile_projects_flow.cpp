/*
 * Runs the leftovers offer as one sequence: ask, record the answer, then open the leftovers page
 * if it was accepted. Both callbacks come from setLeftoversOffer, and without a prompt the
 * sequence ends before anything is recorded.
 */
#include "pages/projects/mobile_projects_flow.h"

#include "services/analytics_manager.h"

#include <QPointer>
#include <QWidget>

namespace mosalo {

MobileProjectsFlow::MobileProjectsFlow(AnalyticsManager &analytics)
    : analytics_(analytics)
{
}

void MobileProjectsFlow::setLeftoversOffer(FinishLeftoversPrompt prompt, LeftoversOpener open)
{
    prompt_ = std::move(prompt);
    open_ = std::move(open);
}

QCoro::Task<> MobileProjectsFlow::offerLeftovers(QWidget *context, Project kit)
{
    if (!prompt_)
        co_return;
    // The flow lives as long as the account; the view may go while the prompt is open.
    QPointer<QWidget> view = context;
    auto asking = prompt_(context, kit);
    const bool add = co_await std::move(asking);
    analytics_.finishPromptAnswered(add ? QStringLiteral("add") : QStringLiteral("not_now"),
        kit->status == ProjectStatusTypes::abandoned ? QStringLiteral("abandoned")
                                                     : QStringLiteral("finished"));
    // The answer is already recorded here, even when the view has gone and nothing can open.
    if (add && view && open_)
        open_(view, kit);
}

} // namespace mosalo
