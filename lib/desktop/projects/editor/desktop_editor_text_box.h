#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

namespace mosalo {

// The box around one text field of the kit editor, in the desktop look: the outlined field
// with an optional prefix (a currency symbol) before the typed text, its border in the primary
// colour while the text has the focus and in the error colour while the field shows an error.
// It takes the line edit over as its child; the text stays the line edit's own.
class DesktopEditorTextBox final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 38;

    DesktopEditorTextBox(QLineEdit *input, QWidget *parent = nullptr);

    [[nodiscard]] QLineEdit *input() const { return input_; }
    // The text before the typed one; empty shows none.
    void setPrefix(const QString &prefix);
    [[nodiscard]] QString prefix() const;
    void setError(bool error);
    [[nodiscard]] bool hasError() const { return error_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restyle();

    QLineEdit *input_ = nullptr;
    QLabel *prefix_ = nullptr;
    bool error_ = false;
};

} // namespace mosalo
