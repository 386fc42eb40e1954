/*
 * Places a sheet at the bottom centre of its host and ignores outside clicks until it has been
 * open long enough.
 */
#include "widgets/bottom_sheet_route.h"

#include "utils/clock.h"

namespace mosalo {

BottomSheetRoute::BottomSheetRoute(QWidget *content, Options options, double maxHeightFraction)
    : Route(content, std::move(options))
    , openedAt_(appClock().now())
    , maxHeightFraction_(maxHeightFraction)
{
}

QRect BottomSheetRoute::contentGeometry(const QSize &overlay) const
{
    // In a 1000 by 800 host with a fraction of 0.5, content wanting 500 pixels gets 640 by 400 at
    // (180, 400).
    const int width = qMin(overlay.width(), kMaxWidth);
    const int wanted = content()->hasHeightForWidth() ? content()->heightForWidth(width)
                                                      : content()->sizeHint().height();
    const int height = qMin(wanted, static_cast<int>(overlay.height() * maxHeightFraction_));
    return { (overlay.width() - width) / 2, overlay.height() - height, width, height };
}

void BottomSheetRoute::outsideClicked()
{
    // Strictly more than 599,999 microseconds: exactly 600 ms already counts.
    if (openedAt_.msecsTo(appClock().now()) >= kOutsideClickDelayMs)
        dismiss();
}

} // namespace mosalo
