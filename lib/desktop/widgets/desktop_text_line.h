#pragma once

#include <QWidget>

namespace mosalo {
struct ColorScheme;
struct ThemeData;

// One line of text in a font and a colour taken from the theme's roles, as wide as its text:
// the small texts that sit among chips in a wrapping row. The holder calls refreshFont() when
// the theme changes.
class DesktopTextLine final : public QWidget {
public:
    struct Look {
        QFont (*font)(const ThemeData &roles) = nullptr;
        QColor ColorScheme::*color = nullptr;
        // Qt::AlignLeft or Qt::AlignRight; the line is always centred vertically.
        Qt::Alignment alignment = Qt::AlignLeft;
        // How a line narrower than its text is cut (Qt::ElideNone: clipped).
        Qt::TextElideMode elide = Qt::ElideNone;
    };

    explicit DesktopTextLine(Look look, QWidget *parent = nullptr);

    void setText(const QString &text);
    [[nodiscard]] const QString &text() const { return text_; }

    [[nodiscard]] QSize sizeHint() const override;

    // Takes the font from the roles again.
    void refreshFont();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look look_;
    QString text_;
};

} // namespace mosalo
