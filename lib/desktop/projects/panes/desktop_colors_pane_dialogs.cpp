/*
 * Shows one colour of a kit as a card centred on a page that fills the overlay, and keeps the
 * shared controller alive for pages that hold only a reference to it. The body sits in the card's
 * scroll area, the card on the page, the page in a ColorsControllerKeeper, and the keeper in the
 * route that is pushed. The body's layout requests and the page's resizes both lead to
 * placeCard().
 */
#include "desktop/projects/panes/desktop_colors_pane_dialogs.h"

#include "desktop/widgets/desktop_page_routes.h"
#include "pages/projects/project_colors/project_color_sheet_body.h"
#include "pages/projects/project_colors_controller.h"
#include "widgets/navigator.h"
#include "widgets/rounded_frame.h"
#include "widgets/route.h"
#include "widgets/snack_bar.h"

#include <QEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace mosalo {

namespace {

constexpr int kCardMaxWidth = 420;
constexpr int kCardMargin = 32;

// The colour dialog's route: its page covers the whole overlay and places the card itself.
class ProjectColorRoute final : public Route {
public:
    ProjectColorRoute(QWidget *content, Options options)
        : Route(content, std::move(options))
    {
    }

    // Taking the whole overlay lets the page receive the presses beside the card.
    [[nodiscard]] QRect contentGeometry(const QSize &overlay) const override
    {
        return { QPoint(0, 0), overlay };
    }
};

// The clear page of the colour dialog: the card centred on it, as high as the body needs and
// the page allows; a click beside the card closes the dialog.
class ProjectColorPage final : public QWidget {
public:
    ProjectColorPage(QWidget *body, QWidget *parent = nullptr)
        : QWidget(parent)
        , body_(body)
    {
        setObjectName(QStringLiteral("projectColorDialog"));
        scroll_ = new QScrollArea();
        scroll_->setObjectName(QStringLiteral("projectColorDialogScroll"));
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setWidgetResizable(true);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->setWidget(body);
        card_ = desktopDialogPanel(scroll_, QStringLiteral("projectColorDialogCard"));
        card_->setParent(this);
        // The body can change height while the page keeps its size, so resizeEvent() alone would
        // leave the card at its old height.
        body->installEventFilter(this);
        // Messages of changes made inside the dialog show on the dialog.
        new SnackBarHost(this);
    }

    [[nodiscard]] QWidget *card() const { return card_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == body_ && event->type() == QEvent::LayoutRequest)
            placeCard();
        return QWidget::eventFilter(watched, event);
    }

    void resizeEvent(QResizeEvent *event) override
    {
        placeCard();
        QWidget::resizeEvent(event);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        // The card is a direct child of the page, so its geometry and the press are in the same
        // coordinates.
        if (!card_->geometry().contains(event->position().toPoint())) {
            if (Route *route = Route::of(this))
                route->dismiss();
            return;
        }
        QWidget::mousePressEvent(event);
    }

private:
    void placeCard()
    {
        if (!body_)
            return;
        // On a page of 1000 by 700 the card is 420 wide at x = 290. A body needing 900 is cut to
        // 700 - 64 = 636 at y = 32 and scrolls; on a page 300 wide the card gets 236.
        const int width = std::clamp(this->width() - 2 * kCardMargin, 0, kCardMaxWidth);
        const int needed = body_->hasHeightForWidth() ? body_->heightForWidth(width)
                                                      : body_->sizeHint().height();
        // The inner max keeps the upper bound from going below zero on a very low page, as
        // std::clamp needs its bounds in order.
        const int height = std::clamp(needed, 0, std::max(0, this->height() - 2 * kCardMargin));
        card_->setGeometry(
            (this->width() - width) / 2, (this->height() - height) / 2, width, height);
    }

    QPointer<QWidget> body_;
    QScrollArea *scroll_ = nullptr;
    RoundedFrame *card_ = nullptr;
};

} // namespace

ColorsControllerKeeper::ColorsControllerKeeper(
    std::shared_ptr<ProjectColorsController> controller, QWidget *page, QWidget *parent)
    : QWidget(parent)
    , controller_(std::move(controller))
    , page_(page)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(page);
}

// Deletes the page by hand because members go before QWidget deletes its children: otherwise this
// share of the controller would be dropped first. The QPointer is null if the page has already
// gone.
ColorsControllerKeeper::~ColorsControllerKeeper()
{
    // The page may still use the controller while it goes.
    delete page_.data();
}

QSize ColorsControllerKeeper::sizeHint() const
{
    return page_ ? page_->sizeHint() : QWidget::sizeHint();
}

void showProjectColorDialog(QWidget *caller,
    std::shared_ptr<ProjectColorsController> controller,
    PhotoThumbnails *thumbnails,
    const QString &colorId,
    QPointer<SnackBarHost> outerMessenger)
{
    Navigator *navigator = Navigator::of(caller);
    if (!navigator || !controller)
        return;
    // The body closes the route it ends up on, known once the dialog is built around it.
    auto shown = std::make_shared<QPointer<QWidget>>();
    auto *body = new ProjectColorSheetBody(
        *controller,
        thumbnails,
        colorId,
        [shown] {
            if (Route *route = *shown ? Route::of(*shown) : nullptr)
                route->dismiss();
        },
        false,
        std::move(outerMessenger));
    // The share is moved only now, after the body has taken its reference from it; the parameter
    // is empty from here on.
    auto *keeper = new ColorsControllerKeeper(std::move(controller), new ProjectColorPage(body));
    *shown = keeper;
    [[maybe_unused]] auto showing = navigator->push(RouteHandle<void>(new ProjectColorRoute(
        keeper, desktopDialogOptions(QStringLiteral("Project Color"), true, true))));
}

} // namespace mosalo
