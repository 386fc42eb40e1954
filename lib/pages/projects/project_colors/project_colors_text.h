#pragma once

#include "widgets/project_colors_palette.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <functional>

namespace mosalo {

// A text of the kit colour screens, painted in a colour of ProjectColorsPalette (or one the
// holder chooses) at paint time, so it follows the theme; the application's style sheet colours
// every QLabel alike, which these texts must not. One line ends in an ellipsis; a wrapping text
// asks for the height its width needs.
class ProjectColorsText final : public QWidget {
    Q_OBJECT
public:
    // The colour to paint with, read at every paint.
    using ColorOf = std::function<QColor(const QWidget *view)>;

    // A colour of the palette in effect for the view.
    [[nodiscard]] static ColorOf role(QColor ProjectColorsPalette::*role);
    // The UI font at a size in logical pixels.
    [[nodiscard]] static QFont fontOf(int pixelSize, QFont::Weight weight);

    ProjectColorsText(ColorOf color, QFont font, bool wraps, QWidget *parent = nullptr);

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

private:
    [[nodiscard]] int flags() const;

    ColorOf color_;
    QFont font_;
    bool wraps_ = false;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    QString text_;
};

} // namespace mosalo
