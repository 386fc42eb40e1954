#pragma once

#include "pages/projects/projects_flow.h"

#include <QCoro/QCoroTask>

#include <functional>

class QWidget;

namespace mosalo {

class AnalyticsManager;

// The part of the projects flow every layout shares: after a kit was finished or abandoned with
// its leftovers still unrecorded, the offer to record them. The layouts implement the four
// navigation operations; the phone's own pages are not part of this program.
class MobileProjectsFlow : public ProjectsFlow {
public:
    // Asks whether to add the kit's leftovers now: true to add, false when declined or
    // dismissed. Shown over `context`'s navigator.
    using FinishLeftoversPrompt = std::function<QCoro::Task<bool>(QWidget *context, Project kit)>;
    // Opens the kit's leftovers page over `context`'s navigator.
    using LeftoversOpener = std::function<void(QWidget *context, const Project &kit)>;

    explicit MobileProjectsFlow(AnalyticsManager &analytics);

    // Until the leftovers can be recorded the prompt and the opener are empty, and the offer
    // asks nothing and records nothing.
    void setLeftoversOffer(FinishLeftoversPrompt prompt, LeftoversOpener open);

    // Asks, records "finish_prompt_answered" ("add" or "not_now"; "abandoned" or "finished"),
    // and on "add" opens the leftovers while `context` is still there.
    QCoro::Task<> offerLeftovers(QWidget *context, Project kit);

protected:
    AnalyticsManager &analytics_;

private:
    FinishLeftoversPrompt prompt_;
    LeftoversOpener open_;
};

} // namespace mosalo
