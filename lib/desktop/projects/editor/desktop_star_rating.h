#pragma once

#include <QWidget>

namespace mosalo {

// Five stars showing a rating from 0 to 5 (a fraction shows a half star). A click on the n-th
// star chooses n; dragging across the stars chooses the whole number nearest to the pointer,
// from 0 to 5. It only shows what it is given: the owner writes the choice and hands the new
// rating back with setRating.
class DesktopStarRating final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStarSize = 24;
    static constexpr int kStarSpacing = 2;
    static constexpr int kStarCount = 5;

    explicit DesktopStarRating(QWidget *parent = nullptr);

    void setRating(double rating);
    [[nodiscard]] double rating() const { return rating_; }
    [[nodiscard]] QSize sizeHint() const override;
    // The left edge of the n-th star (1 to 5), for the owner's tests and hit areas.
    [[nodiscard]] static int starLeft(int star);

Q_SIGNALS:
    void ratingChosen(int rating);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // The whole number of stars nearest to `x`, from 0 to 5.
    [[nodiscard]] static int nearestRating(double x);

    double rating_ = 0;
    bool pressed_ = false;
    bool dragging_ = false;
    QPointF pressedAt_;
    int lastChosen_ = -1;
};

} // namespace mosalo
