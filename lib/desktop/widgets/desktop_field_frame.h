#pragma once

#include <QWidget>

class QLineEdit;

namespace mosalo {

// The outlined box of the desktop's one-line text fields (the search box, the kit editor's
// fields). It holds a frameless line edit, paints the box around it with the border in the
// primary colour while the text has the focus (in the error colour while an error is shown),
// and puts the caret in the text on a click anywhere in the box. A field built on it adds what
// sits beside the text and keeps the text the line edit's own.
class DesktopFieldFrame : public QWidget {
    Q_OBJECT
public:
    [[nodiscard]] QLineEdit *input() const { return input_; }

protected:
    explicit DesktopFieldFrame(QWidget *parent = nullptr);

    // Takes `input` over as the field's text (frameless, transparent, the box's focus proxy);
    // called once, from the field's constructor.
    void holdInput(QLineEdit *input);
    // The input's font and colours from the theme in effect; a field calls it from its restyle.
    void styleInput();
    void setShowsError(bool error);
    [[nodiscard]] bool showsError() const { return error_; }

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *input_ = nullptr;
    bool error_ = false;
};

} // namespace mosalo
