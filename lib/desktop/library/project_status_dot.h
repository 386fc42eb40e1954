#pragma once

#include "models/project_enums.h"

#include <QWidget>

class QPainter;

namespace mosalo {

// The small filled circle, 7 across, in the colour of a kit status: beside status rows, section
// headers and the status of a kit in the lists. Delegates draw it with paint().
class ProjectStatusDot final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDiameter = 7;

    explicit ProjectStatusDot(ProjectStatusTypes status, QWidget *parent = nullptr);

    void setStatus(ProjectStatusTypes status);
    [[nodiscard]] ProjectStatusTypes status() const { return status_; }

    [[nodiscard]] QSize sizeHint() const override;

    // Draws the dot centred on `centre`.
    static void paint(QPainter &painter, QPointF centre, ProjectStatusTypes status);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ProjectStatusTypes status_;
};

} // namespace mosalo
