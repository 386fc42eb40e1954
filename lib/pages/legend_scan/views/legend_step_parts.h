#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace mosalo {

class LegendScanTexts;
class LegendCropController;

// What the scan's steps share on both layouts: the turning arc of the reading step, the photo
// loaded into the crop and the crop cut, and the three tips of the first step.

// A turning arc of three quarters of a circle, `size` square, drawn `width` thick in the colour
// `color` gives at paint time; it turns by `stepDegrees` every `intervalMs`.
class LegendSpinner final : public QWidget {
    Q_OBJECT
public:
    struct Look {
        int size = 16;
        qreal width = 2;
        int intervalMs = 50;
        int stepDegrees = 30;
        std::function<QColor(const QWidget *view)> color;
    };

    explicit LegendSpinner(Look look, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look look_;
    int angle_ = 0;
};

// Decodes the photo file off the UI thread (turned as its orientation says) and gives it to the
// crop `controller`; a photo that does not decode is logged and goes to `unreadable`. Nothing
// happens once `controller` (a child of the step) has gone.
void loadLegendCropPhoto(
    LegendCropController *controller, const QString &file, std::function<void()> unreadable);

// Cuts the crop the person framed and hands the picture to `read`; nothing once `controller`
// has gone, or when there is nothing to cut.
void cutLegendCrop(LegendCropController *controller, std::function<void(QImage)> read);

// A tip of the first step: a title over a short text.
struct LegendTip {
    QString title;
    QString text;
};

// The first step's three tips, in order: the legend alone, the numbers upright, no glare; on the
// computer in its own wording.
[[nodiscard]] QList<LegendTip> legendTips(const LegendScanTexts &texts, bool onComputer);

} // namespace mosalo
