/*
 * Shows a question dialog and turns its callback into an awaited answer. The coroutine finds the
 * dialog's route on the navigator, waits for it to pop, then reads a flag that the confirm
 * callback sets; every other way out leaves the flag false.
 */
#include "pages/tags/tag_delete_question.h"

#include "l10n/texts/tags_texts.h"
#include "widgets/message_dialog.h"
#include "widgets/navigator.h"
#include "widgets/route.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QPointer>

#include <chrono>
#include <memory>

namespace mosalo {

QCoro::Task<bool> confirmTagDelete(QWidget *caller, Tag tag, int kitCount)
{
    Navigator *navigator = Navigator::of(caller);
    if (!navigator)
        co_return false;
    QuestionDialog question;
    question.name = QStringLiteral("tagDelete");
    question.routeName = QStringLiteral("Delete Tag");
    const QString label = tag.label;
    question.title
        = LocalizedText([label](const TagsTexts &l10n) { return l10n.tagDeleteQuestion(label); });
    // A negative count leaves the message unset, so the dialog makes no claim about usage.
    if (kitCount >= 0)
        question.message = LocalizedText(
            [kitCount](const TagsTexts &l10n) { return l10n.tagDeleteQuestionUsed(kitCount); });
    question.cancelLabel = &TagsTexts::cancel;
    question.confirmLabel = &TagsTexts::delete_;
    question.destructive = true;
    // Shared with the callback, which the dialog may keep longer than this coroutine's frame
    // lives.
    auto confirmed = std::make_shared<bool>(false);
    const int before = navigator->overlayCount();
    showQuestionDialog(caller, question, [confirmed] { *confirmed = true; });
    // An unchanged count means no dialog opened; the top route would then be another one, and the
    // wait would be for the wrong pop.
    if (navigator->overlayCount() == before)
        co_return false;
    QPointer<Route> dialog = navigator->topRoute();
    if (!dialog)
        co_return false;
    co_await qCoro(dialog.data(), &Route::popped);
    // "Delete" tells its answer just after the question's pop: one more turn and it is known.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    co_return *confirmed;
}

} // namespace mosalo
