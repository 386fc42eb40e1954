#pragma once

#include <QWidget>

namespace mosalo {

class RoundedFrame;

// The frame of popover content: a card of a fixed width, corners rounded by 8, a surface in the
// surface-container colour with a 1 px outline-variant border, the content clipped to it. The
// popover route paints its shadow. The colours follow the theme (desktop roles).
class DesktopPopoverCard final : public QWidget {
    Q_OBJECT
public:
    DesktopPopoverCard(int width, QWidget *content, QWidget *parent = nullptr);

    [[nodiscard]] QWidget *content() const { return content_; }

private:
    QWidget *content_ = nullptr;
    RoundedFrame *frame_ = nullptr;
};

} // namespace mosalo
