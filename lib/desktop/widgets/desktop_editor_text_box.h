#pragma once

#include "desktop/widgets/desktop_field_frame.h"

class QLabel;

namespace mosalo {

// The box around one text field of the kit editor, in the desktop look: the outlined field
// with an optional prefix (a currency symbol) before the typed text, its border in the primary
// colour while the text has the focus and in the error colour while the field shows an error.
// It takes the line edit over as its child; the text stays the line edit's own.
class DesktopEditorTextBox final : public DesktopFieldFrame {
    Q_OBJECT
public:
    static constexpr int kHeight = 38;

    DesktopEditorTextBox(QLineEdit *input, QWidget *parent = nullptr);

    // The text before the typed one; empty shows none.
    void setPrefix(const QString &prefix);
    [[nodiscard]] QString prefix() const;
    void setError(bool error) { setShowsError(error); }
    [[nodiscard]] bool hasError() const { return showsError(); }

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    QLabel *prefix_ = nullptr;
};

} // namespace mosalo
