#pragma once

#include <QListView>

namespace mosalo {

// A list of the tags sheet: rows of one height on the sheet's background, as tall as its rows
// (the sheet is sized by its content), a tap on a row reported by clicked(). With a drag
// handle width, a press at the start of a row lifts it at once (no long press): the row
// follows the pointer over the list, the rows it passes make room (through previewMove(),
// which the owner applies to its model) and the drop reports the whole move once.
class TagsSheetListView final : public QListView {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 52;

    explicit TagsSheetListView(QWidget *parent = nullptr);

    // 0: rows cannot be dragged.
    void setHandleWidth(int width);
    [[nodiscard]] int handleWidth() const { return handleWidth_; }
    // The row being dragged (where it stands now), or -1. Delegates leave its place empty.
    [[nodiscard]] int liftedRow() const { return liftedRow_; }
    // True while the floating copy of the lifted row is painted.
    [[nodiscard]] bool isPaintingLifted() const { return paintingLifted_; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The lifted row passed another: the owner moves the row at `from` to `to` in its model.
    void previewMove(int from, int to);
    // The lifted row was let go: it moved from `from` to `to` (equal: it went back).
    void dropped(int from, int to);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;

private:
    void endDrag(bool report);

    int handleWidth_ = 0;
    int originRow_ = -1;
    int liftedRow_ = -1;
    int grabOffset_ = 0;
    int pointerY_ = 0;
    bool paintingLifted_ = false;
};

} // namespace mosalo
