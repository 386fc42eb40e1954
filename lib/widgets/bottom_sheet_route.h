#pragma once

#include "widgets/route.h"

#include <QDateTime>

namespace mosalo {

// A modal sheet that stands on the bottom edge of its host, as wide as it needs up to
// kMaxWidth and at most `maxHeightFraction` of the host's height. Its barrier does not close
// it right away: a click outside closes it only from 600 ms after it was opened, so the click
// that opened it cannot close it again. Time is read from appClock().
class BottomSheetRoute : public Route {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 640;
    static constexpr qint64 kOutsideClickDelayMs = 600;

    BottomSheetRoute(QWidget *content, Options options, double maxHeightFraction = 1.0);

    [[nodiscard]] QRect contentGeometry(const QSize &overlay) const override;

protected:
    void outsideClicked() override;

private:
    QDateTime openedAt_;
    double maxHeightFraction_ = 1.0;
};

} // namespace mosalo
