#pragma once

#include <QString>

#include <functional>

class QLineEdit;
class QPlainTextEdit;

namespace mosalo {

// Keeps a text field within a limit given as a function that shortens a text. An edit whose
// text the function leaves as it is passes unchanged; any other edit, typed or pasted, leaves
// the field holding the shortened text with the caret at its end. Nothing else about the field
// changes, so a field may carry one limit only.
class TextInputLimit final {
public:
    using Cut = std::function<QString(const QString &)>;

    explicit TextInputLimit(Cut cut);

    // The text as the field would keep it.
    [[nodiscard]] QString apply(const QString &text) const;

    // The limit holds for the field's whole life; installing does not change the text it has.
    void installOn(QLineEdit *field) const;
    void installOn(QPlainTextEdit *field) const;

private:
    Cut cut_;
};

} // namespace mosalo
