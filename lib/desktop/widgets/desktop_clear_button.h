#pragma once

#include <QAbstractButton>

namespace mosalo {

// The small round button of the desktop's fields that takes their text or value away: the close
// glyph in the muted colour, on a disc while the pointer is over it. It takes no focus, so the
// field keeps it.
class DesktopClearButton final : public QAbstractButton {
    Q_OBJECT
public:
    DesktopClearButton(int side, int iconSize, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int iconSize_ = 0;
};

} // namespace mosalo
