#include "pages/projects/project_editor_text_bindings.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <algorithm>
#include <memory>

namespace mosalo {

namespace {

// "projectEditorField_width": the text form of the field without its type.
QString boxName(ProjectTextField field)
{
    return QStringLiteral("projectEditorField_") + toString(field).section(QLatin1Char('.'), 1);
}

// A one-line box takes kProjectLineMaxLength, or the longer text it is given, which it would
// otherwise cut.
void showLine(QLineEdit *line, const QString &text)
{
    line->setMaxLength(std::max(kProjectLineMaxLength, static_cast<int>(text.size())));
    line->setText(text);
}

// What an edit of the notes adds beyond kProjectNotesMaxLength is taken out of what it added,
// its end first, without splitting a surrogate pair; the rest of the text stays.
void limitNotes(QPlainTextEdit *notes)
{
    auto previous = std::make_shared<QString>(notes->toPlainText());
    QObject::connect(notes, &QPlainTextEdit::textChanged, notes, [notes, previous] {
        const QString text = notes->toPlainText();
        const qsizetype excess
            = std::min(text.size() - kProjectNotesMaxLength, text.size() - previous->size());
        if (excess <= 0) {
            *previous = text;
            return;
        }
        // What was added lies between what the old and the new text share at either end.
        const qsizetype before = previous->size();
        qsizetype prefix = 0;
        while (prefix < before && text.at(prefix) == previous->at(prefix))
            ++prefix;
        qsizetype suffix = 0;
        while (suffix < before - prefix
            && text.at(text.size() - 1 - suffix) == previous->at(before - 1 - suffix))
            ++suffix;
        const qsizetype stop = text.size() - suffix;
        qsizetype start = stop - excess;
        if (start > 0 && text.at(start - 1).isHighSurrogate())
            --start;
        QTextCursor cursor(notes->document());
        cursor.setPosition(static_cast<int>(start));
        cursor.setPosition(static_cast<int>(stop), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        notes->setTextCursor(cursor);
        *previous = notes->toPlainText();
    });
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
            limitNotes(notes_);
            connect(notes_, &QPlainTextEdit::textChanged, this, [this, field] {
                editor_.setText(field, notes_->toPlainText());
            });
            continue;
        }
        auto *line = new QLineEdit(parent);
        line->setObjectName(boxName(field));
        showLine(line, editor_.textOf(field));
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
            showLine(line, text);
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
