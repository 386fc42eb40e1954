/*
 * Takes a kit's cover from address to cropped file in one page with two successive views. The
 * constructor builds the status view and starts load(), which ends either in a failure message
 * with Retry or in the crop view. Once the crop view is up, the status view and its pointers are
 * gone, so code touching them has to run earlier or test status_ first. Closing from either view
 * goes through finish().
 */
#include "pages/projects/kit_photo_crop_page.h"

#include "l10n/texts/projects_texts.h"
#include "pages/kit_check/kit_check_api.h"
#include "pages/projects/failure_text.h"
#include "styles/app_theme.h"
#include "styles/icon_codes.h"
#include "utils/logger.h"
#include "widgets/icon.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

namespace mosalo {

namespace {

// A turning arc in the primary colour, turning only while shown.
class LoadingSpinner final : public QWidget {
public:
    explicit LoadingSpinner(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(36, 36);
        timer_.setInterval(30);
        connect(&timer_, &QTimer::timeout, this, [this] {
            // A step of 12 degrees every 30 ms makes a full turn in 30 steps, about 0.9 seconds;
            // the remainder keeps the angle below 360.
            angle_ = (angle_ + 12) % 360;
            update();
        });
    }

protected:
    void showEvent(QShowEvent *) override { timer_.start(); }
    void hideEvent(QHideEvent *) override { timer_.stop(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = AppTheme::of(this).rolesFor(this).scheme.primary;
        painter.setPen(QPen(color, 3.5, Qt::SolidLine, Qt::RoundCap));
        // The inset of 4 leaves room for half of the 3.5 wide pen, so the round stroke is not cut
        // at the edge.
        const QRectF box = QRectF(rect()).adjusted(4, 4, -4, -4);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise; the minus sign makes
        // the arc turn clockwise. It spans 270 degrees, leaving a quarter open.
        painter.drawArc(box, -angle_ * 16, 270 * 16);
    }

private:
    QTimer timer_;
    int angle_ = 0;
};

// A round button with an icon in the on-surface colour of the theme in effect.
class IconButton final : public QAbstractButton {
public:
    IconButton(char16_t codePoint, QWidget *parent)
        : QAbstractButton(parent)
        , codePoint_(codePoint)
    {
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ThemeData &roles = AppTheme::of(this).rolesFor(this);
        // The wash is the only sign of hover, press and keyboard focus, since the button paints no
        // frame of its own.
        if (underMouse() || isDown() || hasFocus()) {
            painter.setPen(Qt::NoPen);
            QColor wash = roles.scheme.onSurface;
            wash.setAlphaF(isDown() ? 0.14 : 0.08);
            painter.setBrush(wash);
            painter.drawEllipse(QRectF(rect()));
        }
        // A margin of 9 on both sides of the 22 wide icon fills the fixed 40, which keeps it
        // centred; change these numbers together.
        Icon::paint(painter, QRectF(9, 9, 22, 22), codePoint_, roles.scheme.onSurface);
    }
    void enterEvent(QEnterEvent *event) override
    {
        // The wash depends on underMouse(), so entering and leaving each ask for a repaint.
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        update();
        QAbstractButton::leaveEvent(event);
    }

private:
    char16_t codePoint_;
};

} // namespace

// Orientation is dropped: 200 by 300 and 300 by 200 both give 1.5, and a square gives 1, so the
// result is never below 1.
std::optional<double> kitPhotoFrameRatio(const std::optional<PictureDimensions> &size)
{
    if (!size || !size->width || !size->height)
        return std::nullopt;
    const double w = *size->width;
    const double h = *size->height;
    // Written as a negated comparison so that NaN, for which every comparison is false, is turned
    // down along with zero and negative sizes.
    if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h))
        return std::nullopt;
    return std::max(w, h) / std::min(w, h);
}

KitPhotoCropPage::KitPhotoCropPage(
    QString coverUrl, std::optional<PictureDimensions> size, KitPhotoLoader loader, QWidget *parent)
    : QWidget(parent)
    , coverUrl_(std::move(coverUrl))
    , size_(std::move(size))
    , loader_(std::move(loader))
{
    setObjectName(QStringLiteral("kitPhotoCrop"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);

    status_ = new QWidget(this);
    auto *statusColumn = new QVBoxLayout(status_);
    statusColumn->setContentsMargins(8, 8, 12, 24);
    statusColumn->setSpacing(0);
    auto *bar = new QHBoxLayout;
    bar->setSpacing(8);
    auto *back = new IconButton(Icons::close, status_);
    back->setObjectName(QStringLiteral("kitPhotoCropStatusBack"));
    title_ = new QLabel(status_);
    title_->setObjectName(QStringLiteral("kitPhotoCropStatusTitle"));
    TextStyle titleStyle;
    titleStyle.pixelSize = 20;
    titleStyle.weight = QFont::DemiBold;
    title_->setFont(titleStyle.font());
    bar->addWidget(back);
    bar->addWidget(title_, 1);
    statusColumn->addLayout(bar);
    statusColumn->addStretch(1);

    progress_ = new LoadingSpinner(status_);
    progress_->setObjectName(QStringLiteral("kitPhotoCropProgress"));
    statusColumn->addWidget(progress_, 0, Qt::AlignHCenter);
    message_ = new QLabel(status_);
    message_->setObjectName(QStringLiteral("kitPhotoCropMessage"));
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignCenter);
    // A fixed width, so that the wrapped text gets the height it needs.
    message_->setFixedWidth(420);
    TextStyle messageStyle;
    messageStyle.pixelSize = 15;
    message_->setFont(messageStyle.font());
    statusColumn->addWidget(message_, 0, Qt::AlignHCenter);
    statusColumn->addSpacing(16);
    retry_ = new QPushButton(status_);
    retry_->setObjectName(QStringLiteral("kitPhotoCropRetry"));
    retry_->setCursor(Qt::PointingHandCursor);
    statusColumn->addWidget(retry_, 0, Qt::AlignHCenter);
    statusColumn->addStretch(1);
    column_->addWidget(status_);

    connect(back, &QAbstractButton::clicked, this, [this] { finish(std::nullopt); });
    connect(
        retry_, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto loading = load(); });

    // Texts go in before the load starts, because a load that finishes at once already replaces
    // the labels set here.
    retranslate();
    // QCoro starts a task at once and lets it run on after its handle is dropped, so nobody awaits
    // it; load() catches the loader's errors itself.
    [[maybe_unused]] auto loading = load();
}

KitPhotoCropPage::~KitPhotoCropPage() = default;

QCoro::Task<> KitPhotoCropPage::load()
{
    // Each load takes the next number. If load 2 starts while load 1 waits, load 1 later finds 2
    // in the member and leaves the page alone.
    const int generation = ++loadGeneration_;
    showStatus(Phase::loading);
    QPointer<KitPhotoCropPage> self(this);
    QString file;
    std::exception_ptr failure;
    try {
        if (!loader_)
            throw std::runtime_error("no photo loader");
        auto loading = loader_(coverUrl_);
        file = co_await loading;
    } catch (...) {
        failure = std::current_exception();
    }
    // An empty path counts as a failure, so the person gets Retry and not a crop view without a
    // picture.
    if (!failure && file.isEmpty())
        failure = std::make_exception_ptr(std::runtime_error("the loader gave no file"));
    if (failure)
        logger().e(QStringLiteral("Loading the kit photo to crop failed: ") + failureText(failure));
    // The page may be gone after the wait. Up to here only locals are used, and members may be
    // touched only past this check.
    if (!self || generation != loadGeneration_)
        co_return;
    if (failure)
        showStatus(Phase::failed);
    else
        showCropView(file);
}

// Needs the status view to exist, as it uses its widgets without a test. Both callers keep to
// that: the constructor's load and the Retry button, which goes away with the view.
void KitPhotoCropPage::showStatus(Phase phase)
{
    progress_->setVisible(phase == Phase::loading);
    message_->setVisible(phase == Phase::failed);
    retry_->setVisible(phase == Phase::failed);
    setPhase(phase);
}

void KitPhotoCropPage::showCropView(const QString &file)
{
    KitCheckCropPage::Options options;
    options.hint = LocalizedText(&ProjectsTexts::canvasSizesCropHint);
    options.actionLabel = LocalizedText(&ProjectsTexts::canvasSizesCropDone);
    options.frameRatio = kitPhotoFrameRatio(size_);
    // Its controls are "kitPhotoCropDone", "kitPhotoCropCancel", "kitPhotoCropReset", ….
    options.objectNamePrefix = QStringLiteral("kitPhotoCrop");
    cropView_ = new KitCheckCropPage(file, std::move(options), this);
    cropView_->setObjectName(QStringLiteral("kitPhotoCropView"));
    // The crop view is a child of this page, so the captured pointer lasts as long as the view
    // does.
    cropView_->setCloser([this](std::optional<QString> cropped) { finish(std::move(cropped)); });
    // The status view goes for good (later: this may run inside its Retry button's click).
    status_->hide();
    status_->deleteLater();
    // Deletion is deferred, so the pointers are cleared now; retranslate() reads a null status_ as
    // nothing left to translate.
    status_ = nullptr;
    progress_ = nullptr;
    message_ = nullptr;
    retry_ = nullptr;
    title_ = nullptr;
    column_->addWidget(cropView_);
    cropView_->setFocus();
    setPhase(Phase::cropping);
}

// Signals changes only. The page begins in the loading phase, so the first load emits nothing
// until it fails or succeeds, while a retry after a failure emits loading again.
void KitPhotoCropPage::setPhase(Phase phase)
{
    if (phase_ == phase)
        return;
    phase_ = phase;
    update();
    Q_EMIT phaseChanged(phase);
}

void KitPhotoCropPage::finish(std::optional<QString> file)
{
    closeCropPage(this, closer_, std::move(file));
}

void KitPhotoCropPage::retranslate()
{
    if (!status_)
        return;
    const ProjectsTexts &l10n = ProjectsTexts::of(this);
    title_->setText(l10n.kitCheckCrop());
    message_->setText(l10n.kitPhotoLoadFailed());
    // The wrapped height depends on the text's length in the current language, so it is worked out
    // anew after each setText.
    message_->setMinimumHeight(message_->heightForWidth(message_->width()));
    retry_->setText(l10n.retry());
    // The button has no member and is found by the object name the constructor gave it; the two
    // strings must stay the same.
    if (auto *back
        = status_->findChild<QAbstractButton *>(QStringLiteral("kitPhotoCropStatusBack")))
        back->setToolTip(l10n.cancel());
}

void KitPhotoCropPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    // The background is painted by hand from the theme's surface colour, so a new theme needs a
    // repaint.
    if (isThemeChange(event))
        update();
    QWidget::changeEvent(event);
}

void KitPhotoCropPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::of(this).rolesFor(this).scheme.surface);
}

} // namespace mosalo
