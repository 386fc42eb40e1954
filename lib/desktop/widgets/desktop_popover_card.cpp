/*
 * Puts popover content into a rounded, bordered frame of fixed width, while the height stays free
 * to follow the content.
 */
#include "desktop/widgets/desktop_popover_card.h"

#include "styles/app_theme.h"
#include "widgets/rounded_frame.h"

#include <QVBoxLayout>

namespace mosalo {

DesktopPopoverCard::DesktopPopoverCard(int width, QWidget *content, QWidget *parent)
    : QWidget(parent)
    , content_(content)
{
    setObjectName(QStringLiteral("desktopPopoverCard"));
    setFixedWidth(width);
    frame_ = new RoundedFrame(
        content_,
        [](const ThemeData &t) {
            return RoundedFrame::Look {
                t.scheme.surfaceContainer, t.scheme.outlineVariant, 8, false
            };
        },
        this);
    auto *layout = new QVBoxLayout(this);
    // Without margins the frame fills the card exactly, so a shadow painted around the card's
    // geometry meets the visible border.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame_);
}

} // namespace mosalo
