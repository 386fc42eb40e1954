#pragma once

#include "pages/projects/project_colors_state.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

class QPushButton;
class QToolButton;

namespace mosalo {

class ProjectColorsAppBarTitle;
class ProjectColorsController;
class ProjectColorsText;

// Asks whether the bags of a kit's colours saved only under another drill type are really of
// the kit's type: every colour of `review` ticked at first; "Change" moves the bags of the
// ticked colours to the kit's type and closes its route with the SparesMoved
// (RouteHandle<SparesMoved>), "Keep" remembers the review as answered and closes without a
// result, as does the close button. The route is named "Spares Review".
class ProjectSparesReviewPage final : public QWidget {
    Q_OBJECT
public:
    ProjectSparesReviewPage(
        ProjectColorsController &controller, SparesReview review, QWidget *parent = nullptr);
    ~ProjectSparesReviewPage() override;

    // The ids of the ticked colours, in the review's order.
    [[nodiscard]] QStringList tickedIds() const;
    // The sum of the ticked colours' bags under the review's type, rounded to one decimal.
    [[nodiscard]] double tickedTotal() const;
    // The row of a colour of the review (a click on it toggles the tick), or none.
    [[nodiscard]] QWidget *rowOf(const QString &colorId) const;
    [[nodiscard]] QPushButton *changeButton() const { return change_; }
    [[nodiscard]] QPushButton *keepButton() const { return keep_; }
    [[nodiscard]] QToolButton *closeButton() const { return close_; }

    // A phone's width: the page dialog that shows it shrinks to this.
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    class Row;

    void toggle(const QString &colorId);
    void retranslate();
    void restyle();
    void render();
    QCoro::Task<> change();
    void keep();
    void dismiss();

    ProjectColorsController &controller_;
    SparesReview review_;
    QSet<QString> ticked_;
    bool changing_ = false;
    QToolButton *close_ = nullptr;
    ProjectColorsAppBarTitle *title_ = nullptr;
    ProjectColorsText *question_ = nullptr;
    ProjectColorsText *intro_ = nullptr;
    ProjectColorsText *note_ = nullptr;
    QList<Row *> rows_;
    QPushButton *change_ = nullptr;
    QPushButton *keep_ = nullptr;
};

} // namespace mosalo
