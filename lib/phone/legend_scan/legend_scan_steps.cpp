/*
 * Builds the views for the steps of the legend scan: the tips, the crop, the reading and the
 * failure. The views do not change the scan themselves; they report through signals or, for the
 * crop, through functions given to the constructor, and their owner decides what comes next. The
 * constructors lay the widgets out mostly without texts, and retranslate() and restyle() then fill
 * and colour them. changeEvent() calls the same methods on a new language or theme, so a text set
 * just in a constructor would stay in the old language. The crop also works in coroutines, which
 * may outlast the view.
 */
#include "phone/legend_scan/legend_scan_steps.h"

#include "l10n/app_localizations.h"
#include "pages/legend_scan/legend_picture.h"
#include "pages/legend_scan/views/legend_crop_editor.h"
#include "pages/legend_scan/views/legend_failure_info.h"
#include "phone/legend_scan/legend_phone_parts.h"
#include "styles/app_theme.h"
#include "styles/icon_codes.h"
#include "styles/roles_of.h"
#include "styles/theme_data.h"
#include "utils/logger.h"
#include "widgets/icon.h"
#include "widgets/legend_views.h"
#include "widgets/palette_text.h"
#include "widgets/project_colors_palette.h"

#include <QCoro/QCoroFuture>
#include <QEvent>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <array>
#include <utility>

namespace mosalo {

namespace {

constexpr QRgb kCanvasBeige = 0xFFEFE6D2;
constexpr std::array<QRgb, 3> kCanvasColors { 0xFF3B4A6B, 0xFF7A2E3A, 0xFF2F5D50 };
constexpr QRgb kReadingHint = 0xFFC8C8CE;
// The first byte is the alpha: 0x8C is 140 of 255, so the veil covers about 55 % of what lies
// below it.
constexpr QRgb kVeil = 0x8C121214;
constexpr int kSideMargin = 20;

// Runs on a worker thread and so touches nothing but its own reader. A file that cannot be read
// gives a null image, which decode() tests for.
QImage decodePhoto(const QString &file)
{
    QImageReader reader(file);
    // Applies the orientation stored in the file; without it a photo taken upright could appear
    // lying on its side.
    reader.setAutoTransform(true);
    return reader.read();
}

// A drilled canvas: the colour under a white grid of 1-pixel lines every 9 pixels.
void paintCanvasPatch(QPainter &painter, const QRectF &area, const QColor &color)
{
    painter.fillRect(area, color);
    painter.setPen(QPen(QColor(255, 255, 255, 71), 1));
    // The 0.5 puts a line on the middle of a pixel column when the area starts at a whole pixel,
    // so antialiasing does not spread it over two. An area 132 wide gets lines at 0, 9, up to 126,
    // which makes 15.
    for (qreal x = area.left(); x <= area.right(); x += 9)
        painter.drawLine(QPointF(x + 0.5, area.top()), QPointF(x + 0.5, area.bottom()));
    for (qreal y = area.top(); y <= area.bottom(); y += 9)
        painter.drawLine(QPointF(area.left(), y + 0.5), QPointF(area.right(), y + 0.5));
}

// What a legend is: drilled canvas on the left, the table of symbols framed on the right, and
// the pill that names it.
class CanvasWithLegend final : public QWidget {
public:
    explicit CanvasWithLegend(QWidget *parent)
        : QWidget(parent)
        , drawing_(new LegendDrawing(5, 22, 118, this))
    {
        setObjectName(QStringLiteral("legendTipsIllustration"));
        setFixedHeight(kHeight);
        // The illustration takes no input itself, so the mouse passes through it to the page that
        // scrolls.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        retranslate();
    }

    [[nodiscard]] const QString &pillText() const { return pillText_; }

protected:
    void changeEvent(QEvent *event) override
    {
        // The pill's text is kept for painting, so it has to be fetched again for the new
        // language.
        if (event->type() == QEvent::LanguageChange)
            retranslate();
        QWidget::changeEvent(event);
    }

    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // The drawing is placed by hand and not by a layout, so it has to move with each new size.
        relayout();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRect panel = panelRect();
        QPainterPath clip;
        clip.addRoundedRect(QRectF(panel), 16, 16);
        // Gives the beige panel and the strips on it their rounded corners; the frame and the pill
        // are drawn after the clip is lifted.
        painter.setClipPath(clip);
        painter.fillRect(panel, QColor::fromRgba(kCanvasBeige));
        // Three strips of drilled canvas, 2 : 1 : 2 high.
        const QRectF column(
            panel.left() + kInset, panel.top() + kInset, kCanvasWidth, panel.height() - 2 * kInset);
        // At 184 high the column has 184 - 2 * 14 = 156, which makes strips of 62.4, 31.2 and
        // 62.4. The divisor 5 below is the sum of these shares and has to change with them.
        const std::array<int, 3> flex { 2, 1, 2 };
        qreal top = column.top();
        for (std::size_t i = 0; i < flex.size(); ++i) {
            const qreal height = column.height() * flex.at(i) / 5.0;
            paintCanvasPatch(painter,
                QRectF(column.left(), top, column.width(), height),
                QColor::fromRgba(kCanvasColors.at(i)));
            top += height;
        }
        painter.setClipping(false);
        // Taken from the child's real place, so the frame follows wherever relayout() puts the
        // drawing. It lies 6 outside the drawing, the room that relayout() keeps free.
        const QRectF frame
            = QRectF(drawing_->geometry()).adjusted(-kFramePad, -kFramePad, kFramePad, kFramePad);
        paintDashedOutline(painter, frame, 8, rolesOf(this).scheme.primary, 2.5, 6.5, 11);
        // The pill naming the legend, at the panel's bottom end corner.
        const QFont font = PaletteText::fontOf(12, QFont::Bold);
        const QFontMetrics metrics(font);
        // The pill grows with its text, leaving 10 at each side and 4 above and below. A corner
        // radius of half its height makes the ends fully round.
        const QSizeF pill(metrics.horizontalAdvance(pillText_) + 20, metrics.height() + 8);
        const QRectF place(
            QPointF(panel.right() - pill.width() - 6, panel.bottom() - pill.height() - 6), pill);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(kLegendMarkColor));
        painter.drawRoundedRect(place, pill.height() / 2, pill.height() / 2);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(place, Qt::AlignCenter, pillText_);
    }

private:
    static constexpr int kHeight = 184;
    static constexpr int kInset = 14;
    static constexpr int kCanvasWidth = 132;
    static constexpr int kFramePad = 6;

    [[nodiscard]] QRect panelRect() const
    {
        return rect().adjusted(kSideMargin, 0, -kSideMargin, 0);
    }

    void retranslate()
    {
        pillText_ = AppLocalizations::of(this).legendScanThisIsLegend();
        setAccessibleName(pillText_);
        update();
    }

    void relayout()
    {
        const QSize drawing = drawing_->sizeHint();
        const QRect panel = panelRect();
        // In a widget 360 wide the panel runs from 20 to 339, as QRect's right edge is its last
        // pixel. The drawing then ends at about 339 - 14 - 6 = 319, and the dashed frame around it
        // stays 14 inside the panel.
        const int right = panel.right() - kInset - kFramePad;
        drawing_->setGeometry(right - drawing.width(),
            panel.top() + (panel.height() - drawing.height()) / 2,
            drawing.width(),
            drawing.height());
        update();
    }

    LegendDrawing *drawing_;
    QString pillText_;
};

// The round progress ring of the reading step.
class ProgressRing final : public QWidget {
public:
    explicit ProgressRing(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(40, 40);
        auto *timer = new QTimer(this);
        timer->setInterval(40);
        connect(timer, &QTimer::timeout, this, [this] {
            // Steps of 18 degrees every 40 ms make a full turn in 20 ticks, or 800 ms. The
            // remainder keeps the angle from 0 to 342.
            angle_ = (angle_ + 18) % 360;
            update();
        });
        timer->start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor::fromRgba(kLegendPink), 4, Qt::SolidLine, Qt::RoundCap));
        // drawArc takes sixteenths of a degree and counts counter-clockwise, so the minus sign
        // makes the ring turn clockwise. The arc spans 270 degrees and leaves a quarter open. The
        // inset of 3 holds the half of the 4 wide pen that falls outside the path.
        painter.drawArc(QRectF(rect()).adjusted(3, 3, -3, -3), -angle_ * 16, 270 * 16);
    }

private:
    int angle_ = 0;
};

// The whole picture, contained and centred, optionally under the dark veil.
QWidget *pictureView(const QImage &picture, bool veiled, QWidget *parent)
{
    auto *part = new LegendPicturePart(parent);
    part->setObjectName(QStringLiteral("legendStepPicture"));
    part->setPicture(picture);
    if (veiled) {
        auto *veil
            = new LegendFilledBox([](const QWidget *) { return QColor::fromRgba(kVeil); }, 0, part);
        veil->setObjectName(QStringLiteral("legendStepVeil"));
        // The veil is a plain child without a layout, so it has to follow the picture's size
        // itself to keep covering it.
        veil->followParentSize();
    }
    return part;
}

// The layout comes back without a parent; the caller has to add it to another layout, which then
// owns it.
QLayout *padded(QWidget *view, int margin)
{
    auto *line = new QHBoxLayout();
    line->setContentsMargins(margin, 0, margin, 0);
    line->addWidget(view);
    return line;
}

} // namespace

// ---------------------------------------------------------------------------------------------

LegendScanAppBar::LegendScanAppBar(LocalizedText title, bool dark, QWidget *parent)
    : QWidget(parent)
    , titleText_(std::move(title))
    , dark_(dark)
{
    setObjectName(QStringLiteral("legendScanAppBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 6, 16, 6);
    row->setSpacing(4);
    close_ = legendIconButton(QStringLiteral("legendScanClose"), this);
    connect(close_, &QToolButton::clicked, this, &LegendScanAppBar::closeClicked);
    row->addWidget(close_);
    // The colour is given as a function of the view and not as a fixed value, so the light bar can
    // take it from the palette in use. `dark` is copied into it.
    title_ = new PaletteText(
        [dark](const QWidget *view) {
            return dark ? QColor(Qt::white) : ProjectColorsPalette::of(view).text;
        },
        PaletteText::fontOf(18, QFont::Bold),
        false,
        this);
    title_->setObjectName(QStringLiteral("legendScanAppBarTitle"));
    row->addWidget(title_, 1);
    retranslate();
}

QString LegendScanAppBar::title() const
{
    return title_->text();
}

// Renews the icon along with the texts, because its colour is fixed when it is made. That is why a
// theme change leads here too.
void LegendScanAppBar::retranslate()
{
    title_->setText(titleText_.text(this));
    close_->setToolTip(AppLocalizations::of(this).close());
    close_->setIcon(Icon::icon(
        Icons::close, dark_ ? QColor(Qt::white) : ProjectColorsPalette::of(this).text, 22));
}

void LegendScanAppBar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange || isThemeChange(event))
        retranslate();
    QWidget::changeEvent(event);
}

// ---------------------------------------------------------------------------------------------

LegendTipsView::LegendTipsView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("legendTipsView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The title is passed as the getter and not as its text, so the bar can look it up again when
    // the language changes.
    auto *bar = new LegendScanAppBar(&AppLocalizations::legendScanAction, false, this);
    connect(bar, &LegendScanAppBar::closeClicked, this, &LegendTipsView::closeClicked);
    column->addWidget(bar);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("legendTipsScroll"));
    // The body takes the width of the scroll area and the texts wrap within it, so a small screen
    // scrolls up and down and still reaches the buttons at the end.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("legendTipsBody"));
    auto *content = new QVBoxLayout(body);
    content->setContentsMargins(0, 8, 0, 16);
    content->setSpacing(16);
    content->addWidget(new CanvasWithLegend(body));

    // The order has to match the texts in retranslate(), which are joined to these rows by index.
    const std::array<char16_t, 3> icons { Icons::cropFree, Icons::arrowUpward, Icons::sunny };
    for (const char16_t icon : icons) {
        auto *row = new QHBoxLayout();
        row->setContentsMargins(kSideMargin, 0, kSideMargin, 0);
        row->setSpacing(14);
        auto *box = new LegendIconBox(icon, 40, false, body);
        row->addWidget(box, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout();
        texts->setSpacing(2);
        Tip tip;
        tip.title = legendText(legendInk, 15, QFont::Bold, true, body);
        tip.title->setObjectName(QStringLiteral("legendTipTitle"));
        tip.text = legendText(legendMuted, 13, QFont::Normal, true, body);
        texts->addWidget(tip.title);
        texts->addWidget(tip.text);
        row->addLayout(texts, 1);
        content->addLayout(row);
        tips_.append(tip);
    }
    // Takes up the spare height, which keeps the buttons at the bottom on a tall screen.
    content->addStretch(1);

    take_ = new QPushButton(body);
    take_->setObjectName(QStringLiteral("legendTipsTakePhoto"));
    connect(take_, &QPushButton::clicked, this, &LegendTipsView::takePhotoClicked);
    gallery_ = new QPushButton(body);
    gallery_->setObjectName(QStringLiteral("legendTipsGallery"));
    connect(gallery_, &QPushButton::clicked, this, &LegendTipsView::galleryClicked);
    note_ = legendText(legendMuted, 12, QFont::Normal, true, body);
    note_->setObjectName(QStringLiteral("legendTipsNote"));
    note_->setAlignment(Qt::AlignHCenter);
    auto *buttons = new QVBoxLayout();
    buttons->setContentsMargins(kSideMargin, 0, kSideMargin, 0);
    buttons->setSpacing(10);
    buttons->addWidget(take_);
    buttons->addWidget(gallery_);
    buttons->addWidget(note_);
    content->addLayout(buttons);
    // QScrollArea needs the body's layout to be in place before it takes the body over, so this
    // follows the building of the content.
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    restyle();
    retranslate();
}

void LegendTipsView::retranslate()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const std::array<std::pair<QString, QString>, 3> texts {
        std::pair { l10n.legendScanTipFillTitle(), l10n.legendScanTipFillText() },
        std::pair { l10n.legendScanTipUprightTitle(), l10n.legendScanTipUprightText() },
        std::pair { l10n.legendScanTipGlareTitle(), l10n.legendScanTipGlareText() },
    };
    // A fourth row in the constructor needs a fourth pair here: at() on the array throws when the
    // index is past its end.
    for (qsizetype i = 0; i < tips_.size(); ++i) {
        tips_.at(i).title->setText(texts.at(std::size_t(i)).first);
        tips_.at(i).text->setText(texts.at(std::size_t(i)).second);
    }
    take_->setText(l10n.legendScanTakePhoto());
    gallery_->setText(l10n.legendScanChooseFromGallery());
    note_->setText(l10n.legendScanPhotoNote());
}

void LegendTipsView::restyle()
{
    const ThemeData &theme = rolesOf(this);
    const ProjectColorsPalette &palette = ProjectColorsPalette::of(this);
    styleLegendPrimaryButton(take_, theme);
    take_->setIcon(Icon::icon(Icons::photoCamera, Qt::white, 22));
    take_->setIconSize(QSize(22, 22));
    styleLegendSecondaryButton(gallery_, theme, palette);
    // This icon takes the palette's text colour and so has to be made again for a new theme, while
    // the one on the photo button stays white.
    gallery_->setIcon(Icon::icon(Icons::image, palette.text, 22));
    gallery_->setIconSize(QSize(22, 22));
}

void LegendTipsView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (isThemeChange(event))
        restyle();
    QWidget::changeEvent(event);
}

// ---------------------------------------------------------------------------------------------

LegendCropView::LegendCropView(QString photo,
    std::function<void()> retake,
    std::function<void(QImage)> read,
    std::function<void()> unreadable,
    QWidget *parent)
    : QWidget(parent)
    , photo_(std::move(photo))
    , controller_(new LegendCropController(this))
    , retake_(std::move(retake))
    , read_(std::move(read))
    , unreadable_(std::move(unreadable))
{
    setObjectName(QStringLiteral("legendCropView"));
    auto *dark = new LegendFilledBox(
        [](const QWidget *) { return QColor::fromRgba(kLegendDark); }, 0, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(dark);
    auto *column = new QVBoxLayout(dark);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(10);

    auto *top = new QHBoxLayout();
    top->setContentsMargins(4, 6, 8, 6);
    top->setSpacing(4);
    close_ = legendIconButton(QStringLiteral("legendCropClose"), dark);
    close_->setIcon(Icon::icon(Icons::close, Qt::white, 22));
    // retake_ and read_ are called without a test, so the maker of the view has to supply both: an
    // empty std::function throws when called. unreadable_ may be left empty.
    connect(close_, &QToolButton::clicked, this, [this] { retake_(); });
    top->addWidget(close_);
    title_ = new PaletteText([](const QWidget *) { return QColor(Qt::white); },
        PaletteText::fontOf(17, QFont::Bold),
        false,
        dark);
    top->addWidget(title_, 1);
    turn_ = legendIconButton(QStringLiteral("legendCropTurn"), dark);
    turn_->setIcon(Icon::icon(Icons::rotateRight, Qt::white, 22));
    connect(turn_, &QToolButton::clicked, controller_, &LegendCropController::turn);
    top->addWidget(turn_);
    column->addLayout(top);

    // The editor gets the same controller that the turn button and readNow() use, so what is cut
    // follows from what was set there.
    column->addWidget(new LegendCropEditor(controller_, dark), 1);
    hint_ = new PaletteText([](const QWidget *) { return QColor::fromRgba(kReadingHint); },
        PaletteText::fontOf(13, QFont::Normal),
        true,
        dark);
    hint_->setObjectName(QStringLiteral("legendCropHint"));
    hint_->setAlignment(Qt::AlignHCenter);
    column->addLayout(padded(hint_, kSideMargin));

    auto *buttons = new QHBoxLayout();
    buttons->setContentsMargins(16, 4, 16, 0);
    buttons->setSpacing(12);
    retakeButton_ = new QPushButton(dark);
    retakeButton_->setObjectName(QStringLiteral("legendCropRetake"));
    connect(retakeButton_, &QPushButton::clicked, this, [this] { retake_(); });
    readButton_ = new QPushButton(dark);
    readButton_->setObjectName(QStringLiteral("legendCropRead"));
    connect(readButton_, &QPushButton::clicked, this, [this] { readNow(); });
    // Stretches of 1 and 2 give the read button about two thirds of the row.
    buttons->addWidget(retakeButton_, 1);
    buttons->addWidget(readButton_, 2);
    column->addLayout(buttons);
    connect(controller_, &LegendCropController::cuttingChanged, this, [this] { follow(); });
    retranslate();
    // cuttingChanged reports changes, so the starting state of the buttons is set by hand.
    follow();
    // Comes last, so that the outcome of the decoding meets a finished view.
    decode();
}

LegendCropView::~LegendCropView()
{
    // The controller is a child and would be deleted later, in ~QWidget; dispose() reaches it
    // while this view's own members still exist.
    controller_->dispose();
}

void LegendCropView::retranslate()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const ThemeData &theme = rolesOf(this);
    title_->setText(l10n.legendScanCropTitle());
    close_->setToolTip(l10n.close());
    turn_->setToolTip(l10n.legendScanTurn());
    hint_->setText(l10n.legendScanCropHint());
    retakeButton_->setText(l10n.legendScanRetake());
    // The button styles are set here as well, so this view needs no separate restyle() and a theme
    // change runs the same method.
    styleLegendSecondaryButton(retakeButton_, theme, ProjectColorsPalette::of(this), true);
    readButton_->setText(l10n.legendScanReadColors());
    styleLegendPrimaryButton(readButton_, theme);
}

void LegendCropView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange || isThemeChange(event))
        retranslate();
    QWidget::changeEvent(event);
}

// While the picture is being cut, turning, retaking and reading are locked, so these buttons
// cannot start a second cut or change the picture under the first. The close button stays usable
// as the way out.
void LegendCropView::follow()
{
    const bool cutting = controller_->isCutting();
    turn_->setEnabled(!cutting);
    retakeButton_->setEnabled(!cutting);
    readButton_->setEnabled(!cutting);
}

void LegendCropView::decode()
{
    // The lambda captures nothing on purpose: its object is gone when decode() returns, and
    // captures would go with it, whereas parameters are copied into the coroutine and last until
    // it ends. The view comes in as a guarded pointer because it can be deleted during the wait.
    auto decoding = [](QPointer<LegendCropView> self, QString file) -> QCoro::Task<> {
        // Decoding a large photo takes time, so it runs on the thread pool and the window stays
        // responsive; the code after the wait touches the view again.
        const QImage picture = co_await QtConcurrent::run(decodePhoto, file);
        if (!self)
            co_return;
        if (picture.isNull()) {
            logger().w(QStringLiteral("Legend photo could not be read: ") + file);
            // The last use of the view on this path: the function may have it replaced by another
            // step.
            if (self->unreadable_)
                self->unreadable_();
            co_return;
        }
        self->controller_->setPicture(picture);
    };
    [[maybe_unused]] auto running = decoding(QPointer(this), photo_);
}

void LegendCropView::readNow()
{
    // The controller is this view's child: a view gone while the picture is cut drops it.
    auto reading = [](QPointer<LegendCropView> self) -> QCoro::Task<> {
        // The task starts at once, so the view still exists here and needs its test just after the
        // wait.
        const std::optional<QImage> cut = co_await self->controller_->cut();
        // Without a cut picture nothing is sent, and the view stays as it is.
        if (!self || !cut)
            co_return;
        // Nothing follows this call, because reading moves the scan on and this view may be
        // replaced.
        self->read_(*cut);
    };
    [[maybe_unused]] auto running = reading(QPointer(this));
}

// ---------------------------------------------------------------------------------------------

LegendReadingView::LegendReadingView(const QImage &picture, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("legendReadingView"));
    auto *dark = new LegendFilledBox(
        [](const QWidget *) { return QColor::fromRgba(kLegendDark); }, 0, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(dark);
    auto *column = new QVBoxLayout(dark);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(0);
    auto *bar = new LegendScanAppBar(&AppLocalizations::legendScanAction, true, dark);
    // Gives this bar's button a name of its own in place of the one that the bar sets for each
    // close button.
    bar->closeButton()->setObjectName(QStringLiteral("legendReadingClose"));
    // The bar's close button and the cancel button send the same signal, so both go back the same
    // way and neither ends the scan here.
    connect(bar, &LegendScanAppBar::closeClicked, this, &LegendReadingView::cancelClicked);
    column->addWidget(bar);
    // The picture has 3 shares of the free height and the texts below have 2: of 600 pixels, about
    // 360 and 240.
    column->addWidget(pictureView(picture, true, dark), 3);

    auto *texts = new QVBoxLayout();
    texts->setSpacing(8);
    // This stretch and the one after the hint share the spare height and so centre the ring and
    // the texts.
    texts->addStretch(1);
    auto *ring = new ProgressRing(dark);
    ring->setObjectName(QStringLiteral("legendReadingRing"));
    texts->addWidget(ring, 0, Qt::AlignHCenter);
    texts->addSpacing(8);
    reading_ = new PaletteText([](const QWidget *) { return QColor(Qt::white); },
        PaletteText::fontOf(18, QFont::Bold),
        true,
        dark);
    reading_->setObjectName(QStringLiteral("legendReadingTitle"));
    reading_->setAlignment(Qt::AlignHCenter);
    hint_ = new PaletteText([](const QWidget *) { return QColor::fromRgba(kReadingHint); },
        PaletteText::fontOf(14, QFont::Normal),
        true,
        dark);
    hint_->setAlignment(Qt::AlignHCenter);
    texts->addLayout(padded(reading_, kSideMargin));
    texts->addLayout(padded(hint_, kSideMargin));
    texts->addStretch(1);
    column->addLayout(texts, 2);
    cancel_ = new QPushButton(dark);
    cancel_->setObjectName(QStringLiteral("legendReadingCancel"));
    connect(cancel_, &QPushButton::clicked, this, &LegendReadingView::cancelClicked);
    column->addLayout(padded(cancel_, 16));
    retranslate();
}

void LegendReadingView::retranslate()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    reading_->setText(l10n.legendScanReading());
    hint_->setText(l10n.legendScanReadingHint());
    cancel_->setText(l10n.cancel());
    styleLegendSecondaryButton(cancel_, rolesOf(this), ProjectColorsPalette::of(this), true);
}

void LegendReadingView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange || isThemeChange(event))
        retranslate();
    QWidget::changeEvent(event);
}

// ---------------------------------------------------------------------------------------------

LegendFailureView::LegendFailureView(
    const QImage &picture, LegendScanProblem problem, QWidget *parent)
    : QWidget(parent)
    , problem_(problem)
{
    setObjectName(QStringLiteral("legendFailureView"));
    // Used here for the shape of the view: the icon, the number of checks, whether there is a
    // note, and the actions. The wording is fetched again in retranslate(), which allows the
    // language to change later.
    const LegendFailureInfo info
        = LegendFailureInfo::of(problem, /*onComputer=*/false, AppLocalizations::of(this));
    actions_ = info.actions;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new LegendScanAppBar(&AppLocalizations::legendScanAction, false, this);
    connect(bar, &LegendScanAppBar::closeClicked, this, &LegendFailureView::closeClicked);
    column->addWidget(bar);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("legendFailureBody"));
    auto *content = new QVBoxLayout(body);
    content->setContentsMargins(16, 4, 16, 16);
    content->setSpacing(14);

    auto *pictureBox = new LegendFilledBox(legendCard, 14, body);
    // The margins of 8 leave 204 - 16 = 188 for the height of the picture.
    pictureBox->setFixedHeight(204);
    auto *pictureLine = new QVBoxLayout(pictureBox);
    pictureLine->setContentsMargins(8, 8, 8, 8);
    pictureLine->addWidget(pictureView(picture, false, pictureBox));
    content->addWidget(pictureBox);

    auto *heading = new QHBoxLayout();
    heading->setSpacing(14);
    iconBox_ = new LegendIconBox(info.icon, 48, info.warn, body);
    iconBox_->setObjectName(QStringLiteral("legendFailureIcon"));
    heading->addWidget(iconBox_, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout();
    texts->setSpacing(4);
    title_ = legendText(legendInk, 20, QFont::Bold, true, body);
    title_->setObjectName(QStringLiteral("legendFailureTitle"));
    text_ = legendText(legendMuted, 15, QFont::Normal, true, body);
    text_->setObjectName(QStringLiteral("legendFailureText"));
    texts->addWidget(title_);
    texts->addWidget(text_);
    heading->addLayout(texts, 1);
    content->addLayout(heading);

    // One empty label is made for each check; checks_ keeps them in order for retranslate() to
    // fill.
    for (qsizetype i = 0; i < info.checks.size(); ++i) {
        auto *line = new QHBoxLayout();
        line->setSpacing(10);
        line->setContentsMargins(4, 0, 0, 0);
        auto *bullet = new LegendFilledBox(legendWarning, 3, body);
        // A box of 6 by 6 with a corner radius of 3 comes out as a round dot.
        bullet->setFixedSize(6, 6);
        line->addWidget(bullet, 0, Qt::AlignVCenter);
        auto *check = legendText(legendInk, 14, QFont::Normal, true, body);
        check->setObjectName(QStringLiteral("legendFailureCheck"));
        line->addWidget(check, 1);
        content->addLayout(line);
        checks_.append(check);
    }
    // note_ is set just when the problem has a note, so retranslate() has to test it before use.
    if (info.note) {
        auto *noteBox = new LegendFilledBox(legendCard, 12, body);
        auto *noteLine = new QVBoxLayout(noteBox);
        noteLine->setContentsMargins(14, 12, 14, 12);
        note_ = legendText(legendInk, 14, QFont::Normal, true, noteBox);
        note_->setObjectName(QStringLiteral("legendFailureNote"));
        noteLine->addWidget(note_);
        content->addWidget(noteBox);
    }
    content->addStretch(1);
    auto *buttons = new QVBoxLayout();
    buttons->setSpacing(10);
    // Buttons are added in the order of actions_, so entry i of buttons_ belongs to entry i of
    // actions_; retranslate() and restyle() depend on it. Each handler copies its action, because
    // the loop variable is gone by the time of a click.
    for (const LegendFailureAction action : std::as_const(actions_)) {
        auto *button = new QPushButton(body);
        button->setObjectName(QStringLiteral("legendFailureAction"));
        connect(
            button, &QPushButton::clicked, this, [this, action] { Q_EMIT actionChosen(action); });
        buttons->addWidget(button);
        buttons_.append(button);
    }
    content->addLayout(buttons);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    restyle();
    retranslate();
}

void LegendFailureView::retranslate()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    // The problem is kept, so the same information can be asked for again in the language now in
    // use.
    const LegendFailureInfo info = LegendFailureInfo::of(problem_, false, l10n);
    title_->setText(info.title);
    text_->setText(info.text);
    // Stops at the shorter of the two lists, so neither is read past its end if the number of
    // checks should differ.
    for (qsizetype i = 0; i < checks_.size() && i < info.checks.size(); ++i)
        checks_.at(i)->setText(info.checks.at(i));
    if (note_ && info.note)
        note_->setText(*info.note);
    for (qsizetype i = 0; i < buttons_.size(); ++i)
        buttons_.at(i)->setText(LegendFailureInfo::labelOf(actions_.at(i), problem_, false, l10n));
}

void LegendFailureView::restyle()
{
    const ThemeData &theme = rolesOf(this);
    const ProjectColorsPalette &palette = ProjectColorsPalette::of(this);
    // The place in the list sets the rank: the first action gets the filled button, the second the
    // secondary style and any further one a link. With three actions that makes one of each.
    for (qsizetype i = 0; i < buttons_.size(); ++i) {
        QPushButton *button = buttons_.at(i);
        const LegendFailureAction action = actions_.at(i);
        if (i == 0) {
            styleLegendPrimaryButton(button, theme);
            // The first button gets an icon for two of the actions; 0 stands for no icon and
            // leaves the button with its text alone.
            const char16_t icon = action == LegendFailureAction::retake ? Icons::photoCamera
                : action == LegendFailureAction::cropAgain              ? Icons::rotateRight
                                                                        : char16_t(0);
            if (icon) {
                button->setIcon(Icon::icon(icon, Qt::white, 22));
                button->setIconSize(QSize(22, 22));
            }
        } else if (i == 1) {
            styleLegendSecondaryButton(button, theme, palette);
        } else {
            styleLegendLinkButton(button, legendAccentText(this), theme);
        }
    }
}

void LegendFailureView::changeEvent(QEvent *event)
{
    // Texts and colours are renewed separately here, as the wording does not depend on the theme.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (isThemeChange(event))
        restyle();
    QWidget::changeEvent(event);
}

} // namespace mosalo
