/*
 * Supplies the shared working parts of the scan steps: a turning busy mark, the loading and
 * cutting of the legend photo, and the tips. Loading decodes on a worker thread and then hands the
 * picture to the crop controller, from which a later cut is passed to a callback. Both jobs return
 * at once and drop their result if the controller is destroyed meanwhile.
 */
#include "pages/legend_scan/views/legend_step_parts.h"

#include "l10n/texts/legend_scan_texts.h"
#include "pages/legend_scan/legend_picture.h"
#include "utils/logger.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QImageReader>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>
#include <utility>

namespace mosalo {

namespace {

// Runs on a worker thread, so it must not touch widgets or the controller. The auto transform
// applies the orientation stored in the photo. A failed read gives a null image.
QImage decodePhoto(const QString &file)
{
    QImageReader reader(file);
    reader.setAutoTransform(true);
    return reader.read();
}

} // namespace

LegendSpinner::LegendSpinner(Look look, QWidget *parent)
    : QWidget(parent)
    , look_(std::move(look))
{
    setFixedSize(look_.size, look_.size);
    // The timer belongs to the widget and runs until the widget is destroyed.
    auto *timer = new QTimer(this);
    timer->setInterval(look_.intervalMs);
    connect(timer, &QTimer::timeout, this, [this] {
        // The remainder keeps the angle below a full turn: 350 plus a step of 20 gives 10.
        angle_ = (angle_ + look_.stepDegrees) % 360;
        update();
    });
    timer->start();
}

void LegendSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The colour function is asked at each paint, so a new theme shows with the next step.
    painter.setPen(QPen(look_.color ? look_.color(this) : palette().color(QPalette::WindowText),
        look_.width,
        Qt::SolidLine,
        Qt::RoundCap));
    // Half the stroke plus 1 keeps the line inside the widget; a width of 4 gives 3.
    const qreal inset = look_.width / 2 + 1;
    // Qt counts arcs in sixteenths of a degree, counter-clockwise. The negative start makes the
    // mark turn clockwise, and the span of 270 leaves a quarter open.
    painter.drawArc(QRectF(rect()).adjusted(inset, inset, -inset, -inset), -angle_ * 16, 270 * 16);
}

void loadLegendCropPhoto(
    LegendCropController *controller, const QString &file, std::function<void()> unreadable)
{
    auto decoding = [](QPointer<LegendCropController> controller,
                        QString file,
                        std::function<void()> unreadable) -> QCoro::Task<> {
        const QImage picture = co_await QtConcurrent::run(decodePhoto, file);
        // Comes before the failure branch too, so `unreadable` is not called for a controller that
        // is gone.
        if (!controller)
            co_return;
        if (picture.isNull()) {
            logger().w(QStringLiteral("Legend photo could not be read: ") + file);
            if (unreadable)
                unreadable();
            co_return;
        }
        controller->setPicture(picture);
    };
    [[maybe_unused]] auto running = decoding(QPointer(controller), file, std::move(unreadable));
}

// The controller must exist at the call, and `read` must hold a function, as neither is tested
// before use. Without a cut `read` is not called.
void cutLegendCrop(LegendCropController *controller, std::function<void(QImage)> read)
{
    auto reading = [](QPointer<LegendCropController> controller,
                       std::function<void(QImage)> read) -> QCoro::Task<> {
        const std::optional<QImage> cut = co_await controller->cut();
        // A step gone meanwhile (its controller with it) drops the picture.
        if (!controller || !cut)
            co_return;
        read(*cut);
    };
    [[maybe_unused]] auto running = reading(QPointer(controller), std::move(read));
}

QList<LegendTip> legendTips(const LegendScanTexts &texts, bool onComputer)
{
    if (onComputer)
        return { { texts.legendScanDesktopTipLegendTitle(),
                     texts.legendScanDesktopTipLegendText() },
            { texts.legendScanDesktopTipUprightTitle(), texts.legendScanDesktopTipUprightText() },
            { texts.legendScanDesktopTipGlareTitle(), texts.legendScanDesktopTipGlareText() } };
    return { { texts.legendScanTipFillTitle(), texts.legendScanTipFillText() },
        { texts.legendScanTipUprightTitle(), texts.legendScanTipUprightText() },
        { texts.legendScanTipGlareTitle(), texts.legendScanTipGlareText() } };
}

} // namespace mosalo
