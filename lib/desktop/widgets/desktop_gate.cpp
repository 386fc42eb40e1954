/*
 * Draws the frame, texts, buttons and notices that gate pages are built from. Text and background
 * colours are worked out in the paint handlers, so a theme change needs no more than a repaint for
 * them, while fonts are stored on the labels and have to be taken again by followTheme(). Texts
 * that depend on the language are looked up again when a LanguageChange event arrives. A page
 * hands its content to DesktopGateScaffold, whose layouts reparent it into the card; a button
 * shows work in progress through setBusy(), and a notice shows its outcome through setNotice().
 */
#include "desktop/widgets/desktop_gate.h"

#include "l10n/app_localizations.h"
#include "styles/app_theme.h"
#include "widgets/rounded_frame.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace mosalo {

namespace {
constexpr int kColumnWidth = 440;
constexpr int kCardPadding = 28;
constexpr int kLogoHeight = 52;
constexpr int kLogoTitleGap = 10;
// Kept at three times the height it is shown at, so that it stays sharp on dense screens.
constexpr char kLogoFile[] = ":/images/Mosalo_logo.png";
// The information notice's green; the themes have no success role.
constexpr QRgb kSuccessGreenLight = 0xFF2E7D32;
constexpr QRgb kSuccessGreenDark = 0xFF81C784;

// A text role may carry no colour of its own; the invalid colour then falls back to on-surface, so
// that the pen is given a usable one.
QColor orOnSurface(const TextStyle &style, const ThemeData &theme)
{
    return style.color.isValid() ? style.color : theme.scheme.onSurface;
}

// The program's logo above its title, 52 high, scaled smoothly from the larger picture.
class GateLogo final : public QWidget {
public:
    explicit GateLogo(QWidget *parent = nullptr)
        : QWidget(parent)
        , picture_(QString::fromLatin1(kLogoFile))
    {
        setObjectName(QStringLiteral("gateLogo"));
        // The width keeps the picture's proportions: one of 468 by 156 gives 468 * 52 / 156 = 156.
        // A picture that failed to load has height 0, so it is caught before the division and
        // leaves an empty square of 52.
        const int width = picture_.isNull()
            ? kLogoHeight
            : qRound(double(picture_.width()) * kLogoHeight / picture_.height());
        setFixedSize(width, kLogoHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(rect(), picture_);
    }

private:
    QPixmap picture_;
};
} // namespace

// `styleOf` must hold a function: followTheme() calls it here already, and an empty std::function
// would throw.
GateText::GateText(StyleOf styleOf, QWidget *parent)
    : QLabel(parent)
    , styleOf_(std::move(styleOf))
{
    setWordWrap(true);
    followTheme();
}

void GateText::setStyleOf(StyleOf styleOf)
{
    styleOf_ = std::move(styleOf);
    followTheme();
    // A style that differs from the last one just in its colour leaves the font as it was, so the
    // repaint is asked for here and not left to setFont().
    update();
}

// Worked out afresh on each call and never stored, so it follows both the theme and the last
// setStyleOf().
QColor GateText::textColor() const
{
    const ThemeData &theme = AppTheme::of(this).rolesFor(this);
    return orOnSurface(styleOf_(theme), theme);
}

void GateText::setItalic(bool italic)
{
    italic_ = italic;
    followTheme();
}

// The font is rebuilt from the role each time, which would drop the italic; that is why it is kept
// in italic_ and put back here.
void GateText::followTheme()
{
    QFont font = styleOf_(AppTheme::of(this).rolesFor(this)).font();
    font.setItalic(italic_);
    setFont(font);
}

void GateText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(textColor());
    painter.setFont(font());
    // The base class's painting is replaced whole, so the alignment and word wrap set on the label
    // have to be passed on by hand. Other QLabel features, such as rich text or a pixmap, are not
    // drawn.
    int flags = static_cast<int>(alignment());
    if (wordWrap())
        flags |= Qt::TextWordWrap;
    painter.drawText(contentsRect(), flags, text());
}

void GateText::changeEvent(QEvent *event)
{
    if (isThemeChange(event))
        followTheme();
    QLabel::changeEvent(event);
}

// The timer is created stopped and runs just between showEvent() and hideEvent(), so a hidden
// spinner causes no wake-ups.
DesktopButtonSpinner::DesktopButtonSpinner(int side, int stroke, QWidget *parent)
    : QWidget(parent)
    , timer_(new QTimer(this))
    , stroke_(stroke)
{
    setObjectName(QStringLiteral("buttonSpinner"));
    setFixedSize(side, side);
    // Lets clicks through to the widget beneath, such as the button the spinner lies on.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_->setInterval(40);
    connect(timer_, &QTimer::timeout, this, [this] {
        // 24 degrees every 40 ms make a full turn in 15 steps, or 600 ms. The remainder keeps the
        // angle in 0 to 359: 336 + 24 gives 0.
        angle_ = (angle_ + 24) % 360;
        update();
    });
}

void DesktopButtonSpinner::setColor(const QColor &color)
{
    color_ = color;
    update();
}

void DesktopButtonSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color
        = color_.isValid() ? color_ : AppTheme::of(this).rolesFor(this).scheme.primary;
    QPen pen(color, stroke_);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // The pen is centred on the arc, so half its width falls outside; the further half pixel
    // leaves room for the smoothed edge. A side of 18 with a stroke of 2 gives an inset of 1.5 and
    // a box 15 wide.
    const qreal inset = stroke_ / 2.0 + 0.5;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // Qt counts angles anticlockwise in sixteenths of a degree.
    painter.drawArc(box, -angle_ * 16, 270 * 16);
}

void DesktopButtonSpinner::showEvent(QShowEvent *event)
{
    timer_->start();
    QWidget::showEvent(event);
}

void DesktopButtonSpinner::hideEvent(QHideEvent *event)
{
    timer_->stop();
    QWidget::hideEvent(event);
}

DesktopGateButton::DesktopGateButton(Kind kind, QWidget *parent)
    : QPushButton(parent)
    , kind_(kind)
    , spinner_(new DesktopButtonSpinner(18, 2, this))
{
    setFlat(kind != Kind::filled);
    setCursor(Qt::PointingHandCursor);
    // Hidden explicitly, so that showing the button does not show its child spinner as well.
    spinner_->hide();
}

// While busy the new label is just remembered; setBusy(false) puts it on the button. Setting it at
// once would draw it under the spinner.
void DesktopGateButton::setLabel(const QString &label)
{
    label_ = label;
    if (!busy_)
        setText(label);
}

void DesktopGateButton::setBusy(bool busy)
{
    // A second setBusy(true) would measure the button with its label already removed and so hold
    // the wrong minimum size.
    if (busy == busy_)
        return;
    busy_ = busy;
    if (busy) {
        // Keep the button's size while the label gives way to the spinner.
        setMinimumSize(sizeHint());
        setText(QString());
    } else {
        setText(label_);
        // Releases the held size, so that a label changed meanwhile can make the button smaller
        // again.
        setMinimumSize(0, 0);
    }
    // Enabled follows busy: leaving the busy state enables the button, whatever it was before.
    setEnabled(!busy);
    const ThemeData &theme = AppTheme::of(this).rolesFor(this);
    // The filled button is disabled while busy, so its spinner takes the disabled label colour;
    // the other kinds have no fill behind it and use primary.
    spinner_->setColor(
        kind_ == Kind::filled ? theme.raisedButton.disabledForeground : theme.scheme.primary);
    spinner_->setVisible(busy);
}

void DesktopGateButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    // Centred anew on each resize, since no layout holds the spinner: in a button of 120 by 36 it
    // sits at (51, 9).
    spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
}

// The outline goes on after the base class has painted, so that the button's own background cannot
// cover it. It takes the paler outline colour while disabled, and so while busy.
void DesktopGateButton::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    if (kind_ != Kind::outlined)
        return;
    const ThemeData &theme = AppTheme::of(this).rolesFor(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(isEnabled() ? theme.scheme.outline : theme.scheme.outlineVariant, 1));
    painter.setBrush(Qt::NoBrush);
    const int radius = theme.raisedButton.radius;
    // The half-pixel inset puts the centre of the 1 px line in the middle of the edge pixels,
    // which keeps it sharp and inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

DesktopGateHeading::DesktopGateHeading(QWidget *parent)
    : QWidget(parent)
    , title_(new GateText([](const ThemeData &t) {
        return t.text.titleLarge.withWeight(QFont::DemiBold).withColor(t.scheme.onSurface);
    }))
    , subtitle_(new GateText(
          [](const ThemeData &t) { return t.text.bodySmall.withColor(t.scheme.onSurfaceVariant); }))
{
    title_->setObjectName(QStringLiteral("gateTitle"));
    subtitle_->setObjectName(QStringLiteral("gateSubtitle"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(title_);
    layout->addWidget(subtitle_);
}

void DesktopGateHeading::setTexts(const QString &title, const QString &subtitle)
{
    title_->setText(title);
    subtitle_->setText(subtitle);
    // A hidden label takes no part in the layout, so without a subtitle the 6 px spacing goes too.
    subtitle_->setVisible(!subtitle.isEmpty());
}

// `isError` is captured by the style function, so a notice keeps its kind for life; the green is
// chosen again from the theme whenever the colour is read.
DesktopGateNotice::DesktopGateNotice(bool isError, QWidget *parent)
    : QWidget(parent)
    , label_(new GateText([isError](const ThemeData &t) {
        const QColor green(t.isDark() ? kSuccessGreenDark : kSuccessGreenLight);
        return t.text.bodySmall.withColor(isError ? t.scheme.error : green);
    }))
{
    label_->setObjectName(QStringLiteral("noticeText"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label_);
    retranslate();
}

void DesktopGateNotice::setNotice(LocalizedText text)
{
    // The LocalizedText itself is kept, not the resulting string, so that retranslate() can
    // resolve it again in another language.
    notice_ = std::move(text);
    retranslate();
}

void DesktopGateNotice::retranslate()
{
    const QString text = notice_(AppLocalizations::of(this));
    label_->setText(text);
    setVisible(!text.isEmpty());
}

void DesktopGateNotice::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

DesktopGateScaffold::DesktopGateScaffold(QWidget *content, QWidget *parent)
    : QWidget(parent)
{
    auto *scroll = new QScrollArea(this);
    // The inner widget grows to fill the viewport; without this the stretches around the column
    // would have no spare room to share and nothing would be centred.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    auto *inner = new QWidget;
    inner->setAutoFillBackground(false);

    auto *column = new QWidget;
    column->setMaximumWidth(kColumnWidth);
    // With the 24 px side margins the page needs 368 px of width; below that it scrolls sideways
    // instead of squeezing the form further.
    column->setMinimumWidth(320);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(20);
    auto *heading = new QVBoxLayout;
    heading->setSpacing(kLogoTitleGap);
    heading->addWidget(new GateLogo, 0, Qt::AlignHCenter);
    auto *title = new GateText([](const ThemeData &t) {
        return t.text.headlineSmall.withWeight(QFont::Bold).withColor(t.scheme.onSurface);
    });
    title->setAlignment(Qt::AlignHCenter);
    title->setObjectName(QStringLiteral("gateAppTitle"));
    title_ = title;
    heading->addWidget(title_);
    columnLayout->addLayout(heading);

    auto *padded = new QWidget;
    auto *paddedLayout = new QVBoxLayout(padded);
    // At the full column width of 440 the padding leaves the content at most 440 - 2 * 28 = 384.
    paddedLayout->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    paddedLayout->addWidget(content);
    auto *card = new RoundedFrame(padded, [](const ThemeData &t) {
        return RoundedFrame::Look { t.scheme.surface, t.scheme.outlineVariant, 12 };
    });
    card->setObjectName(QStringLiteral("gateCard"));
    columnLayout->addWidget(card);

    auto *row = new QHBoxLayout;
    row->addStretch(1);
    // The column gets ten of twelve parts until it reaches its maximum: 432 px of room give it
    // about 360. From there on the side stretches share the rest equally.
    row->addWidget(column, 10);
    row->addStretch(1);
    auto *innerLayout = new QVBoxLayout(inner);
    innerLayout->setContentsMargins(24, 32, 24, 32);
    // Equal stretches above and below centre the column; in a short window they shrink to nothing
    // and the 32 px margins remain.
    innerLayout->addStretch(1);
    innerLayout->addLayout(row);
    innerLayout->addStretch(1);
    // The scroll area takes ownership of the inner widget, which is handed over with its layout
    // complete.
    scroll->setWidget(inner);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    // Must come after title_ has been set, since it writes to that label.
    retranslate();
}

void DesktopGateScaffold::retranslate()
{
    title_->setText(AppLocalizations::of(this).appTitle());
}

void DesktopGateScaffold::paintEvent(QPaintEvent *)
{
    const ThemeData &theme = AppTheme::of(this).rolesFor(this);
    const QColor background = theme.scheme.surfaceContainerLow.isValid()
        ? theme.scheme.surfaceContainerLow
        : theme.scheme.surface;
    QPainter(this).fillRect(rect(), background);
}

void DesktopGateScaffold::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (isThemeChange(event))
        update();
    QWidget::changeEvent(event);
}

GateText *gateCaption(QWidget *parent)
{
    return new GateText(
        [](const ThemeData &t) { return t.text.labelSmall.withColor(t.scheme.onSurfaceVariant); },
        parent);
}

// Starts hidden, and setting a text does not show a label: whoever sets the error must show it,
// and hide it again once it is cleared.
GateText *gateFieldError(QWidget *parent)
{
    auto *text = new GateText(
        [](const ThemeData &t) { return t.text.bodySmall.withColor(t.scheme.error); }, parent);
    text->hide();
    return text;
}

} // namespace mosalo
