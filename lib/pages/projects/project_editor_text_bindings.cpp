#include "pages/projects/project_editor_text_bindings.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace mosalo {

namespace {

// "projectEditorField_width": the text form of the field without its type.
QString boxName(ProjectTextField field)
{
    return QStringLiteral("projectEditorField_") + toString(field).section(QLatin1Char('.'), 1);
}

} // namespace

ProjectEditorTextBindings::ProjectEditorTextBindings(
    ProjectEditorController &editor, QWidget *parent)
    : QObject(parent)
    , editor_(editor)
{
    for (const ProjectTextField field : kProjectTextFields) {
        if (field == ProjectTextField::notes) {
            notes_ = new QPlainTextEdit(parent);
            notes_->setObjectName(boxName(field));
            notes_->setPlainText(editor_.textOf(field));
            connect(notes_, &QPlainTextEdit::textChanged, this, [this, field] {
                editor_.setText(field, notes_->toPlainText());
            });
            continue;
        }
        auto *line = new QLineEdit(parent);
        line->setObjectName(boxName(field));
        line->setText(editor_.textOf(field));
        // Connected after the first text: the box starts with what the controller holds.
        connect(line, &QLineEdit::textChanged, this, [this, field](const QString &text) {
            editor_.setText(field, text);
        });
        lines_.insert(field, line);
    }
    connect(&editor_, &ProjectEditorController::textFilled, this, [this](ProjectTextField field) {
        const QString text = editor_.textOf(field);
        if (field == ProjectTextField::notes) {
            if (notes_ && notes_->toPlainText() != text)
                notes_->setPlainText(text);
            return;
        }
        QLineEdit *line = lines_.value(field);
        if (line && line->text() != text)
            line->setText(text);
    });
}

ProjectEditorTextBindings::~ProjectEditorTextBindings() = default;

QLineEdit *ProjectEditorTextBindings::text(ProjectTextField field) const
{
    return lines_.value(field);
}

QPlainTextEdit *ProjectEditorTextBindings::notes() const
{
    return notes_;
}

QWidget *ProjectEditorTextBindings::box(ProjectTextField field) const
{
    if (field == ProjectTextField::notes)
        return notes_;
    return lines_.value(field);
}

} // namespace mosalo
