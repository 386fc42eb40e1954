#pragma once

#include "l10n/localized_text.h"

#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QWidget;

namespace mosalo {

class CenteredRoute;
struct ThemeData;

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

// The pieces every dialog of the program is drawn with, for a dialog with a body of its own.
// A dialog's title: wrapped, in the theme's small headline.
[[nodiscard]] QLabel *makeDialogTitle(
    const LocalizedText &text, const QString &objectName, const ThemeData &theme);
// body on the dialogs' rounded surface, in the application roles, on a centred route named
// routeName over the caller's barrier, at most maxSize large; the caller pushes it. A click
// outside and Escape close it unless it is not `dismissible`.
[[nodiscard]] CenteredRoute *makeDialogRoute(QWidget *caller,
    QWidget *body,
    QString routeName,
    const QSize &maxSize,
    bool dismissible = true);

} // namespace mosalo
