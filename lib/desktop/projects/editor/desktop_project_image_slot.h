#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace mosalo {

class DesktopButtonSpinner;
class Icon;
class PhotoThumbnails;
class ProjectEditorController;

// The cover slot of the kit editor: always 4:3, drawn from the controller's cover state: a
// spinner while a picture uploads, the cover (cropped to fill) with Crop and Change while the
// kit has one, else an empty slot that asks for a picture and picks one on a click. Its border
// takes the primary colour while files are dragged over it. The slot only shows and asks: the
// dialog runs the pick and the crop, and the drop target around the slot takes the files.
class DesktopProjectImageSlot final : public QWidget {
    Q_OBJECT
public:
    enum class Look { empty, uploading, cover };

    struct Actions {
        std::function<void()> pick;
        std::function<void()> crop;
        // Whether Crop is offered now (read at each redraw).
        std::function<bool()> cropOffered;
    };

    DesktopProjectImageSlot(ProjectEditorController &editor,
        PhotoThumbnails &covers,
        Actions actions,
        QWidget *parent = nullptr);

    void setDragging(bool dragging);
    [[nodiscard]] bool isDragging() const { return dragging_; }
    [[nodiscard]] Look look() const { return look_; }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildChildren();
    void retranslate();
    void applyTheme();
    void render();
    void placeChildren();
    [[nodiscard]] QRect pictureRect() const;
    [[nodiscard]] QString coverUrl() const;

    ProjectEditorController &editor_;
    PhotoThumbnails &covers_;
    Actions actions_;
    Look look_ = Look::empty;
    bool dragging_ = false;
    QWidget *emptyBox_ = nullptr;
    Icon *emptyIcon_ = nullptr;
    QLabel *setImage_ = nullptr;
    QLabel *hint_ = nullptr;
    DesktopButtonSpinner *spinner_ = nullptr;
    QPushButton *crop_ = nullptr;
    QPushButton *change_ = nullptr;
};

} // namespace mosalo
