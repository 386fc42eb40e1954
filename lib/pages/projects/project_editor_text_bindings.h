#pragma once

#include "pages/projects/project_editor_controller.h"

#include <QHash>
#include <QObject>
#include <QPointer>

class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace mosalo {

// One text box per text field of a kit form, kept in step with the editor controller: typing
// reaches ProjectEditorController::setText at once, and a text the program fills in shows in its
// box. The notes are a multi-line box, every other field a one-line box. The boxes are made with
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
