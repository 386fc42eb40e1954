#pragma once

#include "pages/tags/sheet/tags_sheet_tones.h"

#include <QAbstractButton>

#include <functional>

namespace mosalo {

// A button of the tags sheet that draws itself with a painting function in the sheet's
// palette: header buttons, the create row, the example buttons, the swatches, the delete
// button. The function is told whether the pointer is over the button or pressing it.
class TagsSheetButton final : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        bool hovered = false;
        bool pressed = false;
    };
    using Paint = std::function<void(
        QPainter &painter, const TagsSheetButton &button, const TagsSheetTones &tones, Look look)>;

    TagsSheetButton(QSize hint, Paint paint, QWidget *parent = nullptr);

    void setHint(QSize hint);
    [[nodiscard]] QSize sizeHint() const override { return hint_; }
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override; // theme changes

private:
    QSize hint_;
    Paint paint_;
    bool hovered_ = false;
};

} // namespace mosalo
