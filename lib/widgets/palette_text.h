#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <functional>

namespace mosalo {

// A text painted in a colour its holder chooses, read at paint time so that it follows the theme
// (a role of a screen's palette, mostly); the application's style sheet colours every QLabel
// alike, which these texts must not. One line ends in an ellipsis; a wrapping text asks for the
// height its width needs.
class PaletteText : public QWidget {
    Q_OBJECT
public:
    // The colour to paint with, read at every paint.
    using ColorOf = std::function<QColor(const QWidget *view)>;

    // The UI font at a size in logical pixels.
    [[nodiscard]] static QFont fontOf(int pixelSize, QFont::Weight weight);

    PaletteText(ColorOf color, QFont font, bool wraps, QWidget *parent = nullptr);

    void setText(const QString &text);
    [[nodiscard]] const QString &text() const { return text_; }
    void setColor(ColorOf color);
    void setTextFont(const QFont &font);
    void setAlignment(Qt::Alignment alignment);
    [[nodiscard]] QColor color() const { return color_ ? color_(this) : QColor(); }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return wraps_; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

    [[nodiscard]] const QFont &textFont() const { return font_; }
    [[nodiscard]] bool wraps() const { return wraps_; }

private:
    [[nodiscard]] int flags() const;

    ColorOf color_;
    QFont font_;
    bool wraps_ = false;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    QString text_;
};

} // namespace mosalo
