#include "desktop/projects/desktop_colors_picker_grid.h"

#include "styles/app_theme.h"
#include "styles/icon_codes.h"
#include "widgets/color_swatch_tile.h"
#include "widgets/icon.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace mosalo {

namespace {

constexpr double kSideInset = 20;
constexpr double kGridTopInset = 4;
constexpr double kGridBottomInset = 16;
// The empty space after the last section.
constexpr double kEndSpace = 20;
constexpr double kChevronSize = 18;
constexpr double kHeadingLetterSpacing = 1.2;
constexpr int kBlendFrameMs = 16;
// About three dialogs full of tiles.
constexpr int kMaxPictures = 300;

QFont headingFont(const ThemeData &theme)
{
    TextStyle style = theme.text.labelSmall;
    style.letterSpacing = kHeadingLetterSpacing;
    return style.font();
}

} // namespace

QString colorsPickerSectionHeading(const QString &name, int listed, int ticked)
{
    QString text = name + QStringLiteral(" · ") + QString::number(listed);
    if (ticked > 0)
        text += QStringLiteral(" · ") + QString::number(ticked) + QStringLiteral(" ✓");
    return text;
}

DesktopColorsPickerGrid::DesktopColorsPickerGrid(QWidget *parent)
    : QAbstractScrollArea(parent)
    , blendTimer_(new QTimer(this))
    , pictures_(kMaxPictures)
{
    setObjectName(QStringLiteral("colorsPickerGrid"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    // The view fills every pixel it paints, so a repaint does not paint the dialog, the barrier
    // and the page under it again first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(static_cast<int>(kTileHeight + kGap) / 2);
    blendTimer_->setInterval(kBlendFrameMs);
    connect(blendTimer_, &QTimer::timeout, this, &DesktopColorsPickerGrid::stepBlends);
}

DesktopColorsPickerGrid::~DesktopColorsPickerGrid() = default;

void DesktopColorsPickerGrid::setState(const ProjectColorsPickerState &state)
{
    const bool layoutChanged
        = state.sectionData != state_.sectionData || state.hiddenSections != state_.hiddenSections;
    const bool ticksChanged = state.selectedColorIds != state_.selectedColorIds;
    if (!layoutChanged && !ticksChanged)
        return;
    // The first colours shown appear as they are; a tick on them animates.
    const bool animates = isVisible() && !state_.sectionData.isEmpty();
    state_ = state;
    if (ticksChanged) {
        QSet<QString> before = std::move(selected_);
        selected_ = QSet<QString>(state_.selectedColorIds.begin(), state_.selectedColorIds.end());
        if (animates)
            startBlends(before);
    }
    if (layoutChanged) {
        hidden_ = QSet<QString>(state_.hiddenSections.begin(), state_.hiddenSections.end());
        relayout();
    } else {
        countTicks();
    }
    viewport()->update();
}

QStringList DesktopColorsPickerGrid::headings() const
{
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(laid_.size()));
    for (const Laid &laid : laid_) {
        const ColorsPickerSectionData &section = state_.sectionData.at(laid.section);
        texts << colorsPickerSectionHeading(
            section.name, static_cast<int>(section.colors.size()), laid.ticked);
    }
    return texts;
}

QRect DesktopColorsPickerGrid::tileRect(const QString &colorId) const
{
    for (const Laid &laid : laid_) {
        if (laid.collapsed)
            continue;
        const QList<ColorCodeItem> &colors = state_.sectionData.at(laid.section).colors;
        for (qsizetype i = 0; i < colors.size(); ++i) {
            if (colors.at(i).colorId == colorId)
                return tileRectIn(laid, static_cast<int>(i)).translated(0, -scrollY()).toRect();
        }
    }
    return {};
}

QRect DesktopColorsPickerGrid::headerRect(const QString &sectionName) const
{
    const int index = laidOf(sectionName);
    if (index < 0)
        return {};
    const double width = viewport()->width();
    if (const StuckHeader stuck = stuckHeader(); index == stuck.section)
        return QRectF(0, stuck.top, width, kHeaderHeight).toRect();
    return QRectF(0, laid_[static_cast<std::size_t>(index)].top - scrollY(), width, kHeaderHeight)
        .toRect();
}

int DesktopColorsPickerGrid::laidOf(const QString &sectionName) const
{
    for (std::size_t i = 0; i < laid_.size(); ++i) {
        if (state_.sectionData.at(laid_[i].section).name == sectionName)
            return static_cast<int>(i);
    }
    return -1;
}

int DesktopColorsPickerGrid::scrollY() const
{
    return verticalScrollBar()->value();
}

double DesktopColorsPickerGrid::tileWidth() const
{
    const double usable = std::max(0.0, viewport()->width() - 2 * kSideInset);
    return std::max(0.0, (usable - (columns_ - 1) * kGap) / columns_);
}

QRectF DesktopColorsPickerGrid::tileRectIn(const Laid &laid, int index) const
{
    const double width = tileWidth();
    const int column = index % columns_;
    const int line = index / columns_;
    // Whole pixels, so that the frames stay crisp.
    const double x = std::round(kSideInset + column * (width + kGap));
    const double y = laid.gridTop + line * (kTileHeight + kGap);
    return { x, y, std::floor(width), kTileHeight };
}

void DesktopColorsPickerGrid::relayout()
{
    const double usable = std::max(0.0, viewport()->width() - 2 * kSideInset);
    columns_ = std::max(1, static_cast<int>(std::ceil(usable / (kMaxTileWidth + kGap))));
    laid_.clear();
    double y = 0;
    for (qsizetype i = 0; i < state_.sectionData.size(); ++i) {
        const ColorsPickerSectionData &section = state_.sectionData.at(i);
        if (section.colors.isEmpty())
            continue; // a search that leaves a section empty hides it
        Laid laid;
        laid.section = static_cast<int>(i);
        laid.top = y;
        laid.collapsed = hidden_.contains(section.name);
        y += kHeaderHeight;
        laid.gridTop = y + kGridTopInset;
        if (!laid.collapsed) {
            const auto lines = (section.colors.size() + columns_ - 1) / columns_;
            y = laid.gridTop + static_cast<double>(lines) * kTileHeight
                + static_cast<double>(lines - 1) * kGap + kGridBottomInset;
        }
        laid.bottom = y;
        laid_.push_back(laid);
    }
    contentHeight_ = y + kEndSpace;
    countTicks();

    QScrollBar *bar = verticalScrollBar();
    const int page = viewport()->height();
    bar->setPageStep(std::max(1, page));
    bar->setRange(0, std::max(0, static_cast<int>(std::ceil(contentHeight_)) - page));
}

void DesktopColorsPickerGrid::countTicks()
{
    for (Laid &laid : laid_) {
        laid.ticked = 0;
        if (selected_.isEmpty())
            continue;
        for (const ColorCodeItem &item : state_.sectionData.at(laid.section).colors) {
            if (selected_.contains(item.colorId))
                ++laid.ticked;
        }
    }
}

void DesktopColorsPickerGrid::startBlends(const QSet<QString> &before)
{
    const auto start = [this](const QString &id) { blends_[id].start(); };
    for (const QString &id : std::as_const(selected_)) {
        if (!before.contains(id))
            start(id);
    }
    for (const QString &id : before) {
        if (!selected_.contains(id))
            start(id);
    }
    if (!blends_.isEmpty() && !blendTimer_->isActive())
        blendTimer_->start();
}

void DesktopColorsPickerGrid::stepBlends()
{
    for (auto it = blends_.begin(); it != blends_.end();) {
        if (it->elapsed() >= kSelectionMs)
            it = blends_.erase(it);
        else
            ++it;
    }
    if (blends_.isEmpty())
        blendTimer_->stop();
    viewport()->update();
}

double DesktopColorsPickerGrid::progressOf(const QString &colorId) const
{
    const auto it = blends_.constFind(colorId);
    if (it == blends_.constEnd())
        return 1.0;
    return std::clamp(static_cast<double>(it->elapsed()) / kSelectionMs, 0.0, 1.0);
}

StuckHeader DesktopColorsPickerGrid::stuckHeader() const
{
    return stuckHeaderAt(
        static_cast<int>(laid_.size()),
        [this](int index) { return laid_[static_cast<std::size_t>(index)].top; },
        scrollY(),
        kHeaderHeight);
}

DesktopColorsPickerGrid::Hit DesktopColorsPickerGrid::hitAt(QPoint point) const
{
    if (!viewport()->rect().contains(point))
        return {};
    const StuckHeader stuck = stuckHeader();
    if (stuck.section >= 0 && point.y() >= stuck.top && point.y() < stuck.top + kHeaderHeight)
        return { stuck.section, -1 };
    const double y = point.y() + scrollY();
    const auto after = std::upper_bound(
        laid_.begin(), laid_.end(), y, [](double at, const Laid &laid) { return at < laid.top; });
    if (after == laid_.begin())
        return {};
    const auto index = static_cast<int>(after - laid_.begin()) - 1;
    const Laid &laid = laid_[static_cast<std::size_t>(index)];
    if (y >= laid.bottom)
        return {};
    if (y < laid.top + kHeaderHeight)
        return { index, -1 };
    if (laid.collapsed || y < laid.gridTop)
        return {};
    const double width = tileWidth();
    const double x = point.x() - kSideInset;
    if (x < 0 || width <= 0)
        return {};
    const int column = static_cast<int>(x / (width + kGap));
    const int line = static_cast<int>((y - laid.gridTop) / (kTileHeight + kGap));
    if (column >= columns_)
        return {};
    const int tile = line * columns_ + column;
    const auto count = state_.sectionData.at(laid.section).colors.size();
    if (tile >= count || !tileRectIn(laid, tile).contains(QPointF(point.x(), y)))
        return {};
    return { index, tile };
}

void DesktopColorsPickerGrid::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const ThemeData &theme = AppTheme::of(this).rolesFor(this);
    const QRect area = event->rect();
    painter.fillRect(area, theme.scheme.surface);
    if (laid_.empty())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    const double y0 = scrollY();
    const double top = y0 + area.top() - 2;
    const double bottom = y0 + area.bottom() + 2;
    const double width = viewport()->width();
    const qreal ratio = viewport()->devicePixelRatioF();
    if (ratio != picturesRatio_) {
        pictures_.clear();
        picturesRatio_ = ratio;
    }
    ColorSwatchTileContent tile;
    for (const Laid &laid : laid_) {
        if (laid.bottom < top)
            continue;
        if (laid.top > bottom)
            break;
        if (laid.top + kHeaderHeight >= top)
            paintHeader(painter, QRectF(0, laid.top - y0, width, kHeaderHeight), laid);
        if (laid.collapsed)
            continue;
        const ColorsPickerSectionData &section = state_.sectionData.at(laid.section);
        const QList<ColorCodeItem> &colors = section.colors;
        // Only the lines of tiles that meet the band.
        const double lineStep = kTileHeight + kGap;
        const int firstLine = std::max(0, static_cast<int>((top - laid.gridTop) / lineStep));
        const int lastLine = static_cast<int>(std::ceil((bottom - laid.gridTop) / lineStep));
        const auto first = static_cast<qsizetype>(firstLine) * columns_;
        const auto end = std::min(colors.size(), static_cast<qsizetype>(lastLine + 1) * columns_);
        for (qsizetype i = first; i < end; ++i) {
            const ColorCodeItem &item = colors.at(i);
            const bool ticked = selected_.contains(item.colorId);
            const QRectF rect = tileRectIn(laid, static_cast<int>(i)).translated(0, -y0);
            const double progress = progressOf(item.colorId);
            if (progress >= 1.0) {
                painter.drawPixmap(
                    rect.topLeft(), tilePicture(section.name, item, ticked, rect.size(), theme));
                continue;
            }
            tile.item = item;
            tile.selected = ticked;
            tile.checked = ticked;
            paintColorSwatchTile(painter, rect, tile, theme, progress);
        }
    }
    const StuckHeader stuck = stuckHeader();
    if (stuck.section >= 0 && laid_[static_cast<std::size_t>(stuck.section)].top < y0) {
        const QRectF rect(0, stuck.top, width, kHeaderHeight);
        if (rect.intersects(area))
            paintHeader(painter, rect, laid_[static_cast<std::size_t>(stuck.section)]);
    }
}

QPixmap DesktopColorsPickerGrid::tilePicture(const QString &sectionName,
    const ColorCodeItem &item,
    bool ticked,
    QSizeF size,
    const ThemeData &theme)
{
    // One colour id may stand in two catalogues with different names.
    const QString key = sectionName + QLatin1Char('\n') + item.colorId
        + (ticked ? QStringLiteral("\n1") : QStringLiteral("\n0"));
    if (const QPixmap *picture = pictures_.object(key))
        return *picture;
    auto *picture = new QPixmap((size * picturesRatio_).toSize());
    picture->setDevicePixelRatio(picturesRatio_);
    picture->fill(Qt::transparent);
    QPainter painter(picture);
    painter.setRenderHint(QPainter::Antialiasing);
    ColorSwatchTileContent tile;
    tile.item = item;
    tile.selected = ticked;
    tile.checked = ticked;
    paintColorSwatchTile(painter, QRectF(QPointF(0, 0), size), tile, theme, 1.0);
    painter.end();
    const QPixmap shown = *picture;
    pictures_.insert(key, picture); // may delete it at once, should it ever not fit
    return shown;
}

void DesktopColorsPickerGrid::paintHeader(
    QPainter &painter, const QRectF &rect, const Laid &laid) const
{
    const ThemeData &theme = AppTheme::of(this).rolesFor(this);
    const ColorScheme &s = theme.scheme;
    painter.fillRect(rect, s.surface);
    const ColorsPickerSectionData &section = state_.sectionData.at(laid.section);
    const QString text = colorsPickerSectionHeading(
        section.name, static_cast<int>(section.colors.size()), laid.ticked)
                             .toUpper();
    const QFont font = headingFont(theme);
    const QFontMetricsF metrics(font);
    const QRectF chevron(rect.right() - kSideInset - kChevronSize,
        rect.center().y() - kChevronSize / 2,
        kChevronSize,
        kChevronSize);
    const QRectF line(rect.left() + kSideInset,
        rect.top(),
        std::max(0.0, chevron.left() - 8 - rect.left() - kSideInset),
        rect.height());
    painter.setFont(font);
    painter.setPen(s.outline);
    painter.drawText(line,
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        metrics.elidedText(text, Qt::ElideRight, line.width()));
    // Down while collapsed, up while open.
    painter.save();
    painter.translate(chevron.center());
    if (!laid.collapsed)
        painter.rotate(180);
    Icon::paint(painter,
        QRectF(-kChevronSize / 2, -kChevronSize / 2, kChevronSize, kChevronSize),
        Icons::expandMore,
        s.outline);
    painter.restore();
}

void DesktopColorsPickerGrid::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    pictures_.clear(); // the tiles' width follows the view's
    relayout();
    viewport()->update();
}

void DesktopColorsPickerGrid::scrollContentsBy(int, int)
{
    // Repainted rather than scrolled: the stuck header does not move with the content.
    viewport()->update();
}

bool DesktopColorsPickerGrid::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const Hit hit = hitAt(help->pos());
        if (hit.tile >= 0) {
            const Laid &laid = laid_[static_cast<std::size_t>(hit.laid)];
            const QRect shown = tileRectIn(laid, hit.tile).translated(0, -scrollY()).toRect();
            QToolTip::showText(help->globalPos(),
                colorSwatchTileToolTip(state_.sectionData.at(laid.section).colors.at(hit.tile)),
                viewport(),
                shown);
            return true;
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void DesktopColorsPickerGrid::mousePressEvent(QMouseEvent *event)
{
    pressed_ = {};
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    pressed_ = hitAt(event->position().toPoint());
    event->setAccepted(pressed_.laid >= 0);
}

void DesktopColorsPickerGrid::mouseReleaseEvent(QMouseEvent *event)
{
    const Hit pressed = std::exchange(pressed_, {});
    if (event->button() != Qt::LeftButton || pressed.laid < 0) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    const Hit released = hitAt(event->position().toPoint());
    if (released.laid != pressed.laid || released.tile != pressed.tile)
        return; // released elsewhere: no click
    const ColorsPickerSectionData &section
        = state_.sectionData.at(laid_[static_cast<std::size_t>(pressed.laid)].section);
    if (pressed.tile < 0)
        Q_EMIT sectionClicked(section.name);
    else
        Q_EMIT colorClicked(section.colors.at(pressed.tile).colorId);
}

void DesktopColorsPickerGrid::mouseMoveEvent(QMouseEvent *event)
{
    const Hit hit = hitAt(event->position().toPoint());
    const Qt::CursorShape shape = hit.laid >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor;
    if (viewport()->cursor().shape() != shape)
        viewport()->setCursor(shape);
    QAbstractScrollArea::mouseMoveEvent(event);
}

void DesktopColorsPickerGrid::changeEvent(QEvent *event)
{
    if (isThemeChange(event)) {
        pictures_.clear();
        viewport()->update();
    }
    QAbstractScrollArea::changeEvent(event);
}

} // namespace mosalo
