#pragma once

#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace mosalo {

// Grey over a photo page while a change is saved or a photo uploaded, taking every pointer
// event, with a ring in the middle: spinning while no progress is known, else drawn to the share
// done. It only shows; the page says when and places it over itself.
class PhotoBusyOverlay final : public QWidget {
    Q_OBJECT
public:
    enum class Ring { white, primary };

    PhotoBusyOverlay(const QString &objectName, Ring ring, QWidget *parent);

    // Shows (raised) or hides the overlay; progress is the share done, from 0 to 1.
    void setActive(bool active, std::optional<double> progress = std::nullopt);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    Ring ring_ = Ring::white;
    QVariantAnimation *spinner_ = nullptr;
    std::optional<double> progress_;
};

} // namespace mosalo
