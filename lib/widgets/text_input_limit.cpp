#include "widgets/text_input_limit.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QValidator>

#include <utility>

namespace mosalo {

namespace {

// A line edit lets its validator rewrite the text before anyone sees it: textChanged() and
// textEdited() never carry a text over the limit.
class CutValidator final : public QValidator {
public:
    CutValidator(TextInputLimit::Cut cut, QObject *parent)
        : QValidator(parent)
        , cut_(std::move(cut))
    {
    }

    State validate(QString &input, int &pos) const override
    {
        QString kept = cut_(input);
        if (kept != input) {
            input = std::move(kept);
            pos = static_cast<int>(input.size());
        }
        return Acceptable;
    }

private:
    TextInputLimit::Cut cut_;
};

// A plain-text edit has no validator: the document is shortened right after the change, as an
// undo step of its own (undoing it brings the longer text back, which is cut again).
void cutPlainText(QPlainTextEdit *field, const TextInputLimit::Cut &cut)
{
    const QString text = field->toPlainText();
    const QString kept = cut(text);
    if (kept == text)
        return;
    QTextCursor cursor(field->document());
    cursor.beginEditBlock();
    if (text.startsWith(kept)) {
        cursor.setPosition(static_cast<int>(kept.size()));
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    } else {
        cursor.select(QTextCursor::Document);
        cursor.insertText(kept);
    }
    cursor.endEditBlock();
    cursor.setPosition(static_cast<int>(kept.size()));
    field->setTextCursor(cursor);
}

} // namespace

TextInputLimit::TextInputLimit(Cut cut)
    : cut_(std::move(cut))
{
}

QString TextInputLimit::apply(const QString &text) const
{
    return cut_(text);
}

void TextInputLimit::installOn(QLineEdit *field) const
{
    field->setValidator(new CutValidator(cut_, field));
}

void TextInputLimit::installOn(QPlainTextEdit *field) const
{
    QObject::connect(field, &QPlainTextEdit::textChanged, field, [field, cut = cut_] {
        cutPlainText(field, cut);
    });
}

} // namespace mosalo
