#pragma once

#include "pages/kit_check/kit_check_api.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

namespace mosalo {

class LegendCropController;

// The crop step's editor: the controller's photo, turned as the controller says, on a dark
// panel under a free crop frame (corner handles; the frame moves when dragged inside). Every
// change of the frame goes to the controller; a turn starts the frame again at the whole turned
// photo.
class LegendCropEditor final : public QWidget {
    Q_OBJECT
public:
    explicit LegendCropEditor(LegendCropController *controller, QWidget *parent = nullptr);

    [[nodiscard]] const KitCheckCropFrame &frame() const { return frame_; }
    [[nodiscard]] QSize sizeHint() const override { return { 480, 320 }; }
    [[nodiscard]] QSize minimumSizeHint() const override { return { 120, 120 }; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void follow();
    [[nodiscard]] QRectF area() const;

    QPointer<LegendCropController> controller_;
    QImage turned_;
    int turnedFor_ = -1;
    qint64 pictureKey_ = 0;
    KitCheckCropFrame frame_;
    KitCheckCropFrame::Handle handle_ = KitCheckCropFrame::Handle::none;
    QPointF last_;
    bool pressed_ = false;
};

} // namespace mosalo
