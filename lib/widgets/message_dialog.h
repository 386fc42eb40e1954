#pragma once

#include "l10n/localized_text.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace mosalo {

// The program's plain message: an optional title, the message (scrolling when long) and one
// "OK" button, as a dialog over the caller's navigator, in the application roles. It returns at
// once; "OK", a click outside and Escape close it. Its texts follow a change of language.
void showMessageDialog(
    QWidget *caller, const std::optional<LocalizedText> &title, const LocalizedText &message);

// A question with two answers, drawn like the message dialog.
struct QuestionDialog {
    // Names the dialog's parts for tests and styling: "<name>Dialog", "<name>Title",
    // "<name>Cancel" and "<name>Yes".
    QString name;
    // The route's name, reported as the screen shown.
    QString routeName;
    LocalizedText title;
    LocalizedText cancelLabel;
    LocalizedText confirmLabel;
    // A text under the title ("<name>Text").
    std::optional<LocalizedText> message {};
    // The confirming answer destroys something: it is drawn in the error colour.
    bool destructive = false;
};

// Shows the question over the caller's navigator and returns at once. The confirming answer
// closes the dialog and then calls `onConfirm`; the other answer, a click outside and Escape
// only close it.
void showQuestionDialog(
    QWidget *caller, const QuestionDialog &question, std::function<void()> onConfirm);

} // namespace mosalo
