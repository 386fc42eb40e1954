#pragma once

#include <QWidget>

namespace mosalo {

class AppTheme;
class RoundedFrame;

// The frame of popover content: a card of a fixed width, corners rounded by 8, a surface in the
// surface-container colour with a 1 px outline-variant border, the content clipped to it. The
// popover route paints its shadow.
class DesktopPopoverCard final : public QWidget {
    Q_OBJECT
public:
    DesktopPopoverCard(int width, QWidget *content, const AppTheme &theme,
                       QWidget *parent = nullptr);

    [[nodiscard]] QWidget *content() const { return content_; }

private:
    void restyle();

    const AppTheme &theme_;
    QWidget *content_ = nullptr;
    RoundedFrame *frame_ = nullptr;
};

} // namespace mosalo
