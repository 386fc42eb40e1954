#pragma once

#include "pages/projects/project_editor_controller.h"

#include <QHash>
#include <QObject>
#include <QPointer>

class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace mosalo {

// The longest notes a person can type or paste into a kit, in UTF-16 units, and the longest
// text of every other field. Even written out as JSON escapes (6 bytes a unit), a kit within
// them stays far below what one upload request carries.
inline constexpr int kProjectNotesMaxLength = 20'000;
inline constexpr int kProjectLineMaxLength = 1'000;

// One text box per text field of a kit form, kept in step with the editor controller: typing
// reaches ProjectEditorController::setText at once, and a text the program fills in shows in its
// box. The notes are a multi-line box, every other field a one-line box. Typing or pasting stops
// at the field's limit (kProjectNotesMaxLength, kProjectLineMaxLength); a longer text the kit
// already has is kept as it is and can be shortened. The boxes are made with
// `parent` as their parent; the form places them. Does not own the controller.
class ProjectEditorTextBindings final : public QObject {
    Q_OBJECT
public:
    ProjectEditorTextBindings(ProjectEditorController &editor, QWidget *parent);
    ~ProjectEditorTextBindings() override;

    // The box of a one-line field (every field but the notes).
    [[nodiscard]] QLineEdit *text(ProjectTextField field) const;
    [[nodiscard]] QPlainTextEdit *notes() const;
    // The box of any field, notes included.
    [[nodiscard]] QWidget *box(ProjectTextField field) const;

private:
    ProjectEditorController &editor_;
    QHash<ProjectTextField, QPointer<QLineEdit>> lines_;
    QPointer<QPlainTextEdit> notes_;
};

} // namespace mosalo
