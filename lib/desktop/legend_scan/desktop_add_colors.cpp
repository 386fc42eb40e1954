/*
 * Offers two ways of adding colours on the desktop, reading a legend photo or picking by hand, as
 * a popover menu and as the panel of an empty kit. A press in the menu closes its route with an
 * AddColorsWay, which the coroutine that pushed the route awaits and returns; the panel emits a
 * signal and leaves the action to its owner. Both set their labels in a retranslate() that runs
 * once the children exist and again on a language change. The menu entries read their colours
 * while painting, whereas the panel stores them in its children and so also refreshes on a theme
 * change.
 */
#include "desktop/legend_scan/desktop_add_colors.h"

#include "desktop/widgets/desktop_popover.h"
#include "l10n/texts/legend_scan_texts.h"
#include "styles/icon_codes.h"
#include "styles/roles_of.h"
#include "styles/theme_data.h"
#include "styles/theme_style_sheet.h"
#include "widgets/icon.h"
#include "widgets/legend_views.h"
#include "widgets/navigator.h"
#include "widgets/project_colors_palette.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <numbers>

namespace mosalo {

namespace {

constexpr int kMenuGap = 6;

QFont sized(QFont font, int size, QFont::Weight weight)
{
    font.setPixelSize(size);
    font.setWeight(weight);
    return font;
}

// The menu's two entries; a press closes the popover with its way.
class AddColorsMenu final : public QWidget {
public:
    AddColorsMenu(std::optional<QString> mark, QWidget *parent = nullptr)
        : QWidget(parent)
        , mark_(std::move(mark))
    {
        setObjectName(QStringLiteral("desktopAddColorsMenu"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(6, 6, 6, 6);
        column->setSpacing(2);
        scan_ = new DesktopAddColorsItem(Icons::photoCamera, true, this);
        scan_->setObjectName(QStringLiteral("desktopAddColorsScan"));
        pick_ = new DesktopAddColorsItem(Icons::gridView, false, this);
        pick_->setObjectName(QStringLiteral("desktopAddColorsPick"));
        // The handle is looked up from this widget at the moment of the click, so the menu needs
        // no pointer to its route, but it must sit inside a route whose result type is
        // AddColorsWay.
        connect(scan_, &QAbstractButton::clicked, this, [this] {
            RouteHandle<AddColorsWay>::of(this).close(AddColorsWay::scanLegend);
        });
        connect(pick_, &QAbstractButton::clicked, this, [this] {
            RouteHandle<AddColorsWay>::of(this).close(AddColorsWay::pickByHand);
        });
        column->addWidget(scan_);
        column->addWidget(pick_);
        retranslate();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            retranslate();
        QWidget::changeEvent(event);
    }

private:
    void retranslate()
    {
        const LegendScanTexts &l10n = LegendScanTexts::of(this);
        scan_->setTexts(
            l10n.legendScanDesktopMenuScan(), mark_, l10n.legendScanDesktopMenuScanText());
        pick_->setTexts(
            l10n.legendScanDesktopMenuPick(), std::nullopt, l10n.legendScanDesktopMenuPickText());
    }

    // Kept after construction because retranslate() passes the badge again together with the newly
    // translated title and text.
    std::optional<QString> mark_;
    DesktopAddColorsItem *scan_ = nullptr;
    DesktopAddColorsItem *pick_ = nullptr;
};

// The legend in a rounded tile with four viewfinder corners.
class FramedLegend final : public QWidget {
public:
    explicit FramedLegend(QWidget *parent)
        : QWidget(parent)
        , drawing_(new LegendDrawing(4, 28, 150, this))
    {
        setObjectName(QStringLiteral("legendScanFramedLegend"));
        setFixedSize(236, 176);
        // The drawing stays hidden and serves as a source for grab() in paintEvent(). If it were
        // visible, Qt would also draw it upright on top of the tilted copy.
        drawing_->hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeData &theme = rolesOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ProjectColorsPalette::of(this).highlightFill);
        painter.drawRoundedRect(rect(), 24, 24);
        // grab() renders the hidden child into a pixmap that may hold more device pixels than
        // logical ones, hence the division by the ratio below: 300 device pixels at ratio 2 are
        // 150 logical ones, so the picture starts 75 left of the centre.
        const QPixmap legend = drawing_->grab();
        painter.save();
        painter.translate(width() / 2.0, height() / 2.0);
        // QPainter::rotate() takes degrees, so the angle in radians is converted: -0.052 gives
        // about -3 degrees, a slight turn counter-clockwise around the tile's centre set by
        // translate().
        painter.rotate(-0.052 * 180.0 / std::numbers::pi);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QPointF(-legend.width() / 2.0 / legend.devicePixelRatio(),
                               -legend.height() / 2.0 / legend.devicePixelRatio()),
            legend);
        painter.restore();
        QPen bracket(theme.scheme.primary, 3);
        bracket.setCapStyle(Qt::SquareCap);
        painter.setPen(bracket);
        // Half of the 3 px pen, so the strokes stay inside the widget instead of being clipped at
        // its edge.
        const qreal inset = 1.5;
        const qreal side = 26;
        const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        // dx and dy are the directions that lead from a corner into the tile. The top right corner
        // lies at (234.5, 1.5) in the 236 by 176 tile, and its strokes run to x 208.5 and to y
        // 27.5.
        const struct {
            QPointF corner;
            qreal dx;
            qreal dy;
        } corners[] = { { box.topLeft(), 1, 1 },
            { box.topRight(), -1, 1 },
            { box.bottomLeft(), 1, -1 },
            { box.bottomRight(), -1, -1 } };
        for (const auto &c : corners) {
            painter.drawLine(c.corner, c.corner + QPointF(side * c.dx, 0));
            painter.drawLine(c.corner, c.corner + QPointF(0, side * c.dy));
        }
    }

private:
    LegendDrawing *drawing_;
};

} // namespace

DesktopAddColorsItem::DesktopAddColorsItem(char16_t icon, bool primary, QWidget *parent)
    : QAbstractButton(parent)
    , icon_(icon)
    , primary_(primary)
{
    setCursor(Qt::PointingHandCursor);
    setFixedWidth(kWidth);
    // Makes Qt repaint the entry when the pointer enters or leaves; paintEvent() reads
    // underMouse() for the hover tint.
    setAttribute(Qt::WA_Hover);
}

void DesktopAddColorsItem::setTexts(
    const QString &title, const std::optional<QString> &badge, const QString &text)
{
    title_ = title;
    badge_ = badge;
    text_ = text;
    setAccessibleName(title);
    setAccessibleDescription(text);
    // The wrapped text decides the height in sizeHint(), so the layout has to ask again; update()
    // alone would repaint at the old size.
    updateGeometry();
    update();
}

QSize DesktopAddColorsItem::sizeHint() const
{
    const QFontMetrics textMetrics(sized(font(), 12, QFont::Normal));
    // Must match the text rectangle of paintEvent(), which starts at 48 and leaves 12 on the
    // right: 296 - 48 - 12 = 236. With another width the text could wrap into more lines than the
    // height allows.
    const int textWidth = kWidth - 48 - 12;
    const QRect text
        = textMetrics.boundingRect(QRect(0, 0, textWidth, 1000), Qt::TextWordWrap, text_);
    // Top margin, title line, gap, wrapped text and bottom margin. A text 30 high gives 70, and
    // the first three parts add up to the 30 at which paintEvent() starts the text.
    return { kWidth, 10 + 18 + 2 + text.height() + 10 };
}

void DesktopAddColorsItem::paintEvent(QPaintEvent *)
{
    const ThemeData &theme = rolesOf(this);
    const ProjectColorsPalette &palette = ProjectColorsPalette::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A primary entry keeps its highlight with or without the pointer; the other one is filled
    // while hovered.
    if (primary_ || underMouse()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(primary_ ? palette.highlightFill : withOpacity(palette.text, 0.05));
        painter.drawRoundedRect(rect(), 8, 8);
    }
    Icon::paint(painter,
        QRectF(14, 12, 20, 20),
        icon_,
        primary_ ? legendAccentText(this) : palette.mutedText);
    const qreal left = 48;
    const QFont titleFont = sized(font(), 13, QFont::DemiBold);
    painter.setFont(titleFont);
    painter.setPen(palette.text);
    const qreal titleWidth = QFontMetricsF(titleFont).horizontalAdvance(title_);
    painter.drawText(
        QRectF(left, 10, width() - left - 12, 18), Qt::AlignVCenter | Qt::AlignLeft, title_);
    if (badge_ && !badge_->isEmpty()) {
        const QFont badgeFont = sized(font(), 10, QFont::Bold);
        // The pill has 6 px of padding at either end and follows the title by 6 px. A title 80
        // wide and a badge text 20 wide put a pill of width 32 at x 134.
        const qreal badgeWidth = QFontMetricsF(badgeFont).horizontalAdvance(*badge_) + 12;
        const QRectF pill(left + titleWidth + 6, 11, badgeWidth, 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(kLegendMarkColor));
        painter.drawRoundedRect(pill, 8, 8);
        painter.setFont(badgeFont);
        painter.setPen(Qt::white);
        painter.drawText(pill, Qt::AlignCenter, *badge_);
    }
    painter.setFont(sized(font(), 12, QFont::Normal));
    painter.setPen(palette.mutedText);
    painter.drawText(QRectF(left, 30, width() - left - 12, height() - 30),
        Qt::TextWordWrap | Qt::AlignTop | Qt::AlignLeft,
        text_);
    Q_UNUSED(theme)
}

QCoro::Task<std::optional<AddColorsWay>> showDesktopAddColorsMenu(
    QWidget *button, std::optional<QString> mark)
{
    // Without a button, or with one that has no root navigator, there is nowhere to show the menu,
    // and the caller gets the same empty result as for a closed menu.
    Navigator *root = button ? Navigator::rootOf(button) : nullptr;
    if (!root)
        co_return std::nullopt;
    DesktopPopoverLayout layout;
    layout.anchor = rectInOverlay(button, root);
    // The menu stands 6 under the button.
    layout.anchor.setBottom(
        layout.anchor.bottom() + kMenuGap - DesktopPopoverLayout::kAnchorGapUnder);
    layout.side = DesktopPopoverSide::under;
    auto *route = new DesktopPopoverRoute(new AddColorsMenu(std::move(mark)),
        layout,
        DesktopPopoverRoute::PageUnder { Route::of(button) });
    co_return co_await root->push(RouteHandle<AddColorsWay>(route));
}

LegendScanEmptyKit::LegendScanEmptyKit(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("legendScanEmptyKit"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 16, 0, 16);
    column->setSpacing(10);
    column->addWidget(new FramedLegend(this), 0, Qt::AlignHCenter);
    title_ = new QLabel(this);
    title_->setAlignment(Qt::AlignCenter);
    title_->setWordWrap(true);
    text_ = new QLabel(this);
    text_->setAlignment(Qt::AlignCenter);
    text_->setWordWrap(true);
    scan_ = new QPushButton(this);
    scan_->setObjectName(QStringLiteral("legendScanEmptyScan"));
    connect(scan_, &QPushButton::clicked, this, &LegendScanEmptyKit::scanRequested);
    pick_ = new QPushButton(this);
    pick_->setObjectName(QStringLiteral("legendScanEmptyPick"));
    connect(pick_, &QPushButton::clicked, this, &LegendScanEmptyKit::pickRequested);
    note_ = new QLabel(this);
    note_->setAlignment(Qt::AlignCenter);
    note_->setWordWrap(true);
    column->addWidget(title_);
    column->addWidget(text_);
    column->addSpacing(4);
    column->addWidget(scan_);
    column->addWidget(pick_);
    column->addWidget(note_);
    retranslate();
}

void LegendScanEmptyKit::changeEvent(QEvent *event)
{
    // Unlike the menu, this panel keeps fonts, palettes, style sheets and a tinted icon in its
    // children, so a theme change has to run the whole of retranslate() too.
    if (event->type() == QEvent::LanguageChange || isThemeChange(event))
        retranslate();
    QWidget::changeEvent(event);
}

void LegendScanEmptyKit::retranslate()
{
    const LegendScanTexts &l10n = LegendScanTexts::of(this);
    const ThemeData &theme = rolesOf(this);
    const ProjectColorsPalette &palette = ProjectColorsPalette::of(this);
    const auto paint = [](QLabel *label, const QFont &font, const QColor &color) {
        label->setFont(font);
        // Starts from the label's present palette so that its other roles survive; WindowText is
        // the role a QLabel draws its text with.
        QPalette colors = label->palette();
        colors.setColor(QPalette::WindowText, color);
        label->setPalette(colors);
    };
    title_->setText(l10n.legendScanEmptyTitle());
    paint(title_, sized(font(), 18, QFont::Bold), palette.text);
    text_->setText(l10n.legendScanEmptyText());
    paint(text_, sized(font(), 14, QFont::Normal), palette.mutedText);
    note_->setText(l10n.legendScanWhatIsLegend());
    paint(note_, sized(font(), 12, QFont::Normal), palette.mutedText);
    scan_->setText(l10n.legendScanAction());
    scan_->setIcon(Icon::icon(Icons::photoCamera, Qt::white, 22));
    styleLegendPrimaryButton(scan_, theme);
    pick_->setText(l10n.legendScanPickByHand());
    styleLegendSecondaryButton(pick_, theme, palette);
}

} // namespace mosalo
