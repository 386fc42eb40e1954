/*
 * Runs the legend scan as one page that follows the state of its scan holder. Input goes from the
 * step views through callbacks and signals to the holder, whose stateChanged brings render() back
 * to update or replace the view. The page can end through leave(), a finished add or the end of
 * the holder, and closed_ lets just the first of these close the route. The photo dialog and the
 * add may outlast the page, so code that goes on after them tests guarded pointers before it
 * touches a member.
 */
#include "phone/legend_scan/legend_scan_page.h"

#include "l10n/app_localizations.h"
#include "pages/legend_scan/legend_scan_cubit.h"
#include "pages/legend_scan/views/legend_failure_info.h"
#include "phone/legend_scan/legend_check_view.h"
#include "phone/legend_scan/legend_scan_steps.h"
#include "services/legend_scan/legend_scan_api.h"
#include "styles/app_theme.h"
#include "styles/roles_of.h"
#include "styles/theme_data.h"
#include "utils/logger.h"
#include "widgets/navigator.h"
#include "widgets/retire_widget.h"
#include "widgets/route.h"
#include "widgets/snack_bar.h"

#include <QPainter>
#include <QVBoxLayout>

#include <exception>
#include <utility>

namespace mosalo {

namespace {

ImagePickResult pickWithTheSystem(QWidget *parent, LegendScanSource source)
{
    // The camera's result carries no error, so a camera that gives no file ends quietly in pick()
    // unless it throws.
    if (source == LegendScanSource::camera)
        return ImagePickResult { takeImageFromCamera(), std::nullopt };
    return selectImageFileFromGalleryWithResult(systemImageFileChooser(parent));
}

void showSnack(QWidget *view, const QString &text)
{
    if (SnackBarHost *messages = SnackBarHost::of(view)) {
        SnackBarMessage message;
        message.text = text;
        messages->showMessage(std::move(message));
    }
}

// The page's route: the whole window; the back gesture (Escape) steps back instead of closing.
class LegendScanRoute final : public FullWindowRoute {
public:
    explicit LegendScanRoute(LegendScanPage *page)
        : FullWindowRoute(page, QStringLiteral("Legend Scan"))
        , page_(page)
    {
    }

protected:
    void escapePressed() override
    {
        if (page_)
            page_->back();
    }

private:
    // Guarded, so that an Escape that comes after the page has been deleted does nothing.
    QPointer<LegendScanPage> page_;
};

} // namespace

LegendScanPage::LegendScanPage(std::shared_ptr<ProjectColorsController> controller,
    LegendScanEntry entry,
    LegendScanPageServices services,
    QWidget *parent)
    : QWidget(parent)
    , services_(std::move(services))
{
    setObjectName(QStringLiteral("legendScanPage"));
    useAppRoles(this);
    std::unique_ptr<LegendScanApi> api
        = services_.makeApi ? services_.makeApi() : std::unique_ptr<LegendScanApi>();
    auto *scan = new LegendScanCubit(LegendScanServices { std::move(controller),
                                         services_.customColors,
                                         services_.catalogues,
                                         services_.analytics,
                                         services_.symbols },
        entry,
        std::move(api),
        services_.encode ? services_.encode : LegendPictureEncoder(encodeLegendPicture),
        this);
    scan_ = scan;
    // Connected before the first render(), which is called by hand below because the starting
    // state arrives without a signal.
    connect(scan, &StateHolderBase::stateChanged, this, &LegendScanPage::render);
    connect(scan, &QObject::destroyed, this, &LegendScanPage::scanGone);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    render();
}

LegendScanPage::~LegendScanPage()
{
    if (!scan_)
        return;
    // Cut first: the delete below emits destroyed, which would call scanGone() on a page that is
    // already being destroyed.
    disconnect(scan_.data(), nullptr, this, nullptr);
    // The holder is a child of the page, so it has to lose its parent here or ~QWidget would
    // delete it in the middle of the add.
    if (adding_) {
        // The add goes on without the page: the holder finishes it (the symbols saved, the
        // outcome reported), and addNow() deletes it then.
        scan_->setParent(nullptr);
        scan_->close();
        return;
    }
    scan_->close();
    // Deleting it here ends the holder while the page's members still exist; ~QWidget would get to
    // it after they are gone.
    delete scan_.data();
}

void LegendScanPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), rolesOf(this).scheme.surface);
}

// Puts `view` in the place of the current step; null leaves the page empty. The old view goes to
// retireWidget instead of being deleted on the spot, since a button of that same view may have
// started the change and its handler may still be running.
void LegendScanPage::showStep(QWidget *view)
{
    if (view_) {
        column_->removeWidget(view_);
        retireWidget(view_);
    }
    view_ = view;
    if (view) {
        column_->addWidget(view);
        view->show();
    }
}

void LegendScanPage::render()
{
    if (!scan_)
        return;
    const LegendScanState &state = scan_->state();
    if (const auto *checking = std::get_if<LegendScanChecking>(&state)) {
        // Toggling or settling a row comes back here as a new checking state. The open list takes
        // it in place, where a new view would lose whatever the old one holds.
        if (auto *check = qobject_cast<LegendCheckView *>(view_)) {
            check->setReview(checking->image, checking->review, checking->adding);
            return;
        }
        showStep(new LegendCheckView(checking->image,
            checking->review,
            checking->adding,
            LegendCheckActions {
                [this] { leave(); },
                [this](int index) {
                    // The view may call after the holder has gone, so the callbacks that use scan_
                    // test it first; leave() and add() do so themselves.
                    if (scan_)
                        scan_->toggle(index);
                },
                [this](int index, const QString &code) {
                    if (scan_)
                        scan_->settle(index, code);
                },
                [this](int index, const LegendNewColor &color) {
                    if (scan_)
                        scan_->settleWithNewColor(index, color);
                },
                [this](int index) {
                    if (scan_)
                        scan_->reopen(index);
                },
                [this](int index, const LegendSymbolChoice &choice) {
                    if (scan_)
                        scan_->chooseSymbol(index, choice);
                },
                [this] { add(); },
            },
            this));
        return;
    }
    if (std::holds_alternative<LegendScanTips>(state)) {
        if (qobject_cast<LegendTipsView *>(view_))
            return;
        auto *tips = new LegendTipsView(this);
        connect(tips, &LegendTipsView::closeClicked, this, [this] { leave(); });
        connect(tips, &LegendTipsView::takePhotoClicked, this, [this] {
            pick(LegendScanSource::camera);
        });
        connect(tips, &LegendTipsView::galleryClicked, this, [this] {
            pick(LegendScanSource::gallery);
        });
        showStep(tips);
    } else if (const auto *cropping = std::get_if<LegendScanCropping>(&state)) {
        // A new photo starts a fresh crop; the same photo keeps the frame drawn so far.
        if (auto *crop = qobject_cast<LegendCropView *>(view_);
            crop && crop->photo() == cropping->photo)
            return;
        showStep(new LegendCropView(
            cropping->photo,
            [this] {
                if (scan_)
                    scan_->retake();
            },
            [this](QImage picture) {
                if (scan_)
                    scan_->read(picture);
            },
            [this] { unreadablePhoto(); },
            this));
    } else if (const auto *reading = std::get_if<LegendScanReading>(&state)) {
        auto *view = new LegendReadingView(reading->image, this);
        connect(view, &LegendReadingView::cancelClicked, this, [this] {
            if (scan_)
                scan_->cropAgain();
        });
        showStep(view);
    } else if (const auto *failed = std::get_if<LegendScanFailed>(&state)) {
        auto *view = new LegendFailureView(failed->image, failed->problem, this);
        connect(view, &LegendFailureView::closeClicked, this, [this] { leave(); });
        connect(view, &LegendFailureView::actionChosen, this, &LegendScanPage::act);
        showStep(view);
    }
}

void LegendScanPage::scanGone()
{
    // Nothing is left to show or to end: the page goes without a result.
    showStep(nullptr);
    if (closed_)
        return;
    // Set before dismiss(), so that anything it sets off finds the page already closed.
    closed_ = true;
    if (Route *route = Route::of(this))
        route->dismiss();
}

void LegendScanPage::unreadablePhoto()
{
    showSnack(this, AppLocalizations::of(this).legendScanBadImageTitle());
    if (scan_)
        scan_->retake();
}

void LegendScanPage::back()
{
    if (!scan_)
        return;
    // `state` refers into the holder and a call may replace it, so the chain makes one call at
    // most and does not read it afterwards.
    const LegendScanState &state = scan_->state();
    if (std::holds_alternative<LegendScanReading>(state))
        scan_->cropAgain();
    else if (std::holds_alternative<LegendScanCropping>(state))
        scan_->retake();
    else
        leave();
}

void LegendScanPage::pick(LegendScanSource source)
{
    if (!scan_ || scan_->isClosed())
        return;
    const QPointer<LegendScanPage> self(this);
    ImagePickResult picked;
    try {
        // The system's dialog runs its own event loop: the page may be gone when it returns.
        picked
            = services_.pickPhoto ? services_.pickPhoto(source) : pickWithTheSystem(this, source);
    } catch (const std::exception &error) {
        logger().w(
            QStringLiteral("Legend photo could not be taken: ") + QString::fromUtf8(error.what()));
        // A thrown error lands in the same field as one the picker returns, so both end in the
        // message below.
        picked.error = QString::fromUtf8(error.what());
    }
    // Has to come before any use of a member, scan_ included.
    if (!self)
        return;
    if (picked.error) {
        showSnack(this, AppLocalizations::of(this).couldNotAccessPhotos());
        return;
    }
    // Neither file nor error means that nothing was chosen, and the step stays as it is. The
    // holder is tested again because it may have closed while the dialog was open.
    if (picked.file && scan_ && !scan_->isClosed())
        scan_->photoPicked(*picked.file, source);
}

void LegendScanPage::act(LegendFailureAction action)
{
    if (scan_)
        carryOutLegendFailureAction(
            *scan_, action, [this] { leave(LegendScanResult(LegendScanPickByHand {})); });
}

void LegendScanPage::add()
{
    if (scan_ && !adding_) {
        // The task starts at once and runs on after its handle is dropped. adding_ is set before
        // addNow() first waits, so a second press finds it and does nothing.
        [[maybe_unused]] auto running = addNow();
    }
}

QCoro::Task<> LegendScanPage::addNow()
{
    // Both pointers live in the coroutine and not in the page: after the wait `this` may be gone,
    // and scan_ with it.
    const QPointer<LegendScanPage> self(this);
    const QPointer<LegendScanCubit> scan = scan_;
    adding_ = true;
    const std::optional<LegendColorsAdded> added = co_await scan->add();
    // The holder is deleted later and not at once, as its own code may have resumed this coroutine
    // and still has to return.
    if (!self) {
        // The page went during the add and left the holder to finish it.
        if (scan)
            scan->deleteLater();
        co_return;
    }
    adding_ = false;
    // Without added colours the page stays open, and with adding_ back to false the button works
    // again.
    if (!added || closed_)
        co_return;
    closed_ = true;
    RouteHandle<LegendScanResult>::of(this).close(LegendScanResult(LegendScanAdded { *added }));
}

void LegendScanPage::leave(std::optional<LegendScanResult> result)
{
    // Nothing closes the page while the colours are being added.
    if (closed_ || !scan_ || scan_->isAdding())
        return;
    // Set before the holder is told, so that a holder that ends during the call does not make
    // scanGone() dismiss the route too.
    closed_ = true;
    scan_->leave();
    const auto route = RouteHandle<LegendScanResult>::of(this);
    if (result)
        route.close(std::move(*result));
    else if (route)
        route->dismiss();
}

QCoro::Task<std::optional<LegendScanResult>> startLegendScan(QWidget *caller,
    std::shared_ptr<ProjectColorsController> controller,
    LegendScanEntry entry,
    LegendScanPageServices services)
{
    // Tested before the page is made, so that no page and no scan exist without a navigator to
    // show them.
    Navigator *navigator = caller ? Navigator::of(caller) : nullptr;
    if (!navigator)
        co_return std::nullopt;
    auto *page = new LegendScanPage(std::move(controller), entry, std::move(services));
    co_return co_await navigator->push(RouteHandle<LegendScanResult>(new LegendScanRoute(page)));
}

} // namespace mosalo
