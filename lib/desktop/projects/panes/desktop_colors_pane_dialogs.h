#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

namespace mosalo {

class PhotoThumbnails;
class ProjectColorsController;
class RoundedFrame;
class SnackBarHost;

// The content of a dialog that works on a kit's colours controller: it holds `page` and a share
// of the controller, and lets the page go before the share, so the controller outlives every
// view that uses it even when the pane that made it is gone first.
class ColorsControllerKeeper final : public QWidget {
    Q_OBJECT
public:
    ColorsControllerKeeper(std::shared_ptr<ProjectColorsController> controller,
        QWidget *page,
        QWidget *parent = nullptr);
    ~ColorsControllerKeeper() override;

    [[nodiscard]] QWidget *page() const { return page_; }
    [[nodiscard]] QSize sizeHint() const override;

private:
    std::shared_ptr<ProjectColorsController> controller_;
    QPointer<QWidget> page_;
};

// One colour of a kit in a dialog (route "Project Color") over `caller`'s nearest navigator: a
// clear page with its own snack-bar host, dimmed behind, and centred on it a card at most 420 px
// wide scrolling the colour's sheet body. A click outside the card and Escape close it, as does
// the body when a change it made closes it; the messages of such changes go to `outerMessenger`.
// Returns at once.
void showProjectColorDialog(QWidget *caller,
    std::shared_ptr<ProjectColorsController> controller,
    PhotoThumbnails *thumbnails,
    const QString &colorId,
    QPointer<SnackBarHost> outerMessenger);

} // namespace mosalo
