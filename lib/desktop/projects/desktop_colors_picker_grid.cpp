/*
 * Paints the picker's colour tiles under collapsible headers and reports clicks, leaving all
 * changes of state to its owner. setState() compares the new state with the last one, then lays
 * out the sections again or only recounts the ticks, and starts a short blend for colours whose
 * tick changed. The base class works in boxes, and shown_ maps each box to its section, so the two
 * must be rebuilt together. Tiles at rest are drawn from a cache of pictures and blending ones
 * directly. The cache has to be emptied whenever the size, the pixel ratio or the theme changes.
 */
#include "desktop/projects/desktop_colors_picker_grid.h"

#include "styles/app_theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace mosalo {

namespace {

// About 60 frames a second while a tick blends.
constexpr int kBlendFrameMs = 16;
// About three dialogs full of tiles.
constexpr int kMaxPictures = 300;

} // namespace

// For example, 12 listed colours with 3 ticked under "Custom" give "Custom · 12 · 3 ✓", and with
// none ticked "Custom · 12".
QString colorsPickerSectionHeading(const QString &name, int listed, int ticked)
{
    QString text = name + QStringLiteral(" · ") + QString::number(listed);
    if (ticked > 0)
        text += QStringLiteral(" · ") + QString::number(ticked) + QStringLiteral(" ✓");
    return text;
}

DesktopColorsPickerGrid::DesktopColorsPickerGrid(QWidget *parent)
    : DesktopTileSections({ .maxTileWidth = kMaxTileWidth,
                              .tileHeight = kTileHeight,
                              .gap = kGap,
                              .headerHeight = kHeaderHeight },
        parent)
    , blendTimer_(new QTimer(this))
    , pictures_(kMaxPictures)
{
    setObjectName(QStringLiteral("colorsPickerGrid"));
    blendTimer_->setInterval(kBlendFrameMs);
    connect(blendTimer_, &QTimer::timeout, this, &DesktopColorsPickerGrid::stepBlends);
}

DesktopColorsPickerGrid::~DesktopColorsPickerGrid() = default;

void DesktopColorsPickerGrid::setState(const ProjectColorsPickerState &state)
{
    // These comparisons need the old state, so they come before it is replaced.
    const bool layoutChanged
        = state.sectionData != state_.sectionData || state.hiddenSections != state_.hiddenSections;
    const bool ticksChanged = state.selectedColorIds != state_.selectedColorIds;
    if (!layoutChanged && !ticksChanged)
        return;
    // The first colours shown appear as they are; a tick on them animates.
    const bool animates = isVisible() && !state_.sectionData.isEmpty();
    state_ = state;
    if (ticksChanged) {
        // The old set is kept aside, since startBlends() finds the changed colours by comparing it
        // with the new one.
        QSet<QString> before = std::move(selected_);
        selected_ = QSet<QString>(state_.selectedColorIds.begin(), state_.selectedColorIds.end());
        if (animates)
            startBlends(before);
    }
    if (layoutChanged) {
        // relayout() reads hidden_, so the set is filled first. It counts the ticks as well, which
        // is why the other branch has to do that alone.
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
    texts.reserve(static_cast<qsizetype>(shown_.size()));
    for (const Shown &shown : shown_) {
        const ColorsPickerSectionData &section = state_.sectionData.at(shown.section);
        // The texts as composed; paintHeader() turns them to upper case when it draws them.
        texts << colorsPickerSectionHeading(
            section.name, static_cast<int>(section.colors.size()), shown.ticked);
    }
    return texts;
}

const ColorsPickerSectionData &DesktopColorsPickerGrid::sectionOf(int box) const
{
    // A box number is not a section number: if the first of three sections is empty, box 0 is
    // section 1.
    return state_.sectionData.at(shown_[static_cast<std::size_t>(box)].section);
}

QRect DesktopColorsPickerGrid::tileRect(const QString &colorId) const
{
    for (std::size_t b = 0; b < shown_.size(); ++b) {
        const auto box = static_cast<int>(b);
        // Tiles of a collapsed section have no place on screen, so a colour found only there gives
        // an empty rectangle. A colour listed in several open sections gives the first one.
        if (!boxes()[b].open)
            continue;
        const QList<ColorCodeItem> &colors = sectionOf(box).colors;
        for (qsizetype i = 0; i < colors.size(); ++i) {
            if (colors.at(i).colorId == colorId)
                return shownTileRect(box, static_cast<int>(i));
        }
    }
    return {};
}

QRect DesktopColorsPickerGrid::headerRect(const QString &sectionName) const
{
    const int box = shownOf(sectionName);
    return box < 0 ? QRect() : shownHeaderRect(box);
}

int DesktopColorsPickerGrid::shownOf(const QString &sectionName) const
{
    for (std::size_t i = 0; i < shown_.size(); ++i) {
        if (state_.sectionData.at(shown_[i].section).name == sectionName)
            return static_cast<int>(i);
    }
    return -1;
}

void DesktopColorsPickerGrid::relayout()
{
    // The new shown_ and boxes are filled side by side, so entry n of both means the same section.
    // With sections of 5, 0 and 8 colours, shown_ holds sections 0 and 2, and the boxes have 5 and
    // 8 tiles.
    shown_.clear();
    std::vector<Box> boxes;
    for (qsizetype i = 0; i < state_.sectionData.size(); ++i) {
        const ColorsPickerSectionData &section = state_.sectionData.at(i);
        if (section.colors.isEmpty())
            continue; // a search that leaves a section empty hides it
        shown_.push_back({ .section = static_cast<int>(i), .ticked = 0 });
        boxes.push_back({ .tiles = static_cast<int>(section.colors.size()),
            .open = !hidden_.contains(section.name) });
    }
    // The ticks are counted last because countTicks() walks the shown_ list just built.
    layOut(std::move(boxes));
    countTicks();
}

void DesktopColorsPickerGrid::countTicks()
{
    for (Shown &shown : shown_) {
        // Only colours listed at the moment count, so a search can lower the number. A colour
        // listed in two sections counts in both.
        shown.ticked = 0;
        if (selected_.isEmpty())
            continue;
        for (const ColorCodeItem &item : state_.sectionData.at(shown.section).colors) {
            if (selected_.contains(item.colorId))
                ++shown.ticked;
        }
    }
}

void DesktopColorsPickerGrid::startBlends(const QSet<QString> &before)
{
    // Starting an id that is still blending sets its clock back to zero.
    const auto start = [this](const QString &id) { blends_[id].start(); };
    // Both directions blend. Going from A and B to B and C starts C in this loop and A in the
    // next, while B stays at rest.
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
        // erase() returns the entry after the removed one, so the iterator is advanced by hand
        // only when the entry stays.
        if (it->elapsed() >= kSelectionMs)
            it = blends_.erase(it);
        else
            ++it;
    }
    // The timer runs only while something blends. The repaint after it is still needed, as it
    // draws the finished tiles in their resting look.
    if (blends_.isEmpty())
        blendTimer_->stop();
    viewport()->update();
}

double DesktopColorsPickerGrid::progressOf(const QString &colorId) const
{
    const auto it = blends_.constFind(colorId);
    // No entry means the tile is at rest, which paintTile() recognises by the value 1.
    if (it == blends_.constEnd())
        return 1.0;
    // The clamp covers a blend that has run past its time but has not yet been removed by the
    // timer.
    return std::clamp(static_cast<double>(it->elapsed()) / kSelectionMs, 0.0, 1.0);
}

void DesktopColorsPickerGrid::beginPaint(const ThemeData &)
{
    const qreal ratio = viewport()->devicePixelRatioF();
    // Pictures made for another pixel ratio would be scaled when drawn. The new ratio is stored
    // before the tiles are painted, since tilePicture() sizes its pictures by it.
    if (ratio != picturesRatio_) {
        pictures_.clear();
        picturesRatio_ = ratio;
    }
}

void DesktopColorsPickerGrid::paintTile(
    QPainter &painter, const QRectF &rect, int box, int index, const ThemeData &theme)
{
    const ColorsPickerSectionData &section = sectionOf(box);
    const ColorCodeItem &item = section.colors.at(index);
    const bool ticked = selected_.contains(item.colorId);
    const double progress = progressOf(item.colorId);
    // Only the two resting looks are cached; the steps of a blend differ from frame to frame and
    // would fill the cache with pictures used once.
    if (progress >= 1.0) {
        painter.drawPixmap(
            rect.topLeft(), tilePicture(section.name, item, ticked, rect.size(), theme));
        return;
    }
    // This content object is kept between calls, so all three fields are set for each tile, or one
    // would show the data of the tile before it.
    tile_.item = item;
    tile_.selected = ticked;
    tile_.checked = ticked;
    paintColorSwatchTile(painter, rect, tile_, theme, progress);
}

const ColorCodeItem &DesktopColorsPickerGrid::tileItem(int box, int index) const
{
    return sectionOf(box).colors.at(index);
}

void DesktopColorsPickerGrid::clicked(int box, int index)
{
    const ColorsPickerSectionData &section = sectionOf(box);
    // A negative index stands for the header of the box, not for a tile.
    if (index < 0)
        Q_EMIT sectionClicked(section.name);
    else
        Q_EMIT colorClicked(section.colors.at(index).colorId);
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
    // Sized in device pixels: 100 by 50 at a ratio of 1.5 becomes 150 by 75. With the ratio set on
    // the picture, the painting below still uses the logical size.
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
    // The painter must let go of the picture before it is copied and handed to the cache.
    painter.end();
    // The copy shares the pixels and outlives the cache's own object, so it stays valid if the
    // insert deletes that one.
    const QPixmap shown = *picture;
    pictures_.insert(key, picture); // may delete it at once, should it ever not fit
    return shown;
}

void DesktopColorsPickerGrid::paintHeader(QPainter &painter, const QRectF &rect, int box) const
{
    const ThemeData &theme = AppTheme::of(this).rolesFor(this);
    const ColorScheme &s = theme.scheme;
    painter.fillRect(rect, s.surface);
    const ColorsPickerSectionData &section = sectionOf(box);
    const QString text = colorsPickerSectionHeading(section.name,
        static_cast<int>(section.colors.size()),
        shown_[static_cast<std::size_t>(box)].ticked)
                             .toUpper();
    const QFont font = headingFont(theme);
    const QFontMetricsF metrics(font);
    const QRectF chevron = chevronRect(rect);
    // The text ends 8 before the chevron. In a very narrow view the width stops at zero and does
    // not turn negative, and the text is shortened to fit.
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
    paintChevron(
        painter, chevron, boxes()[static_cast<std::size_t>(box)].open ? 180 : 0, s.outline);
}

void DesktopColorsPickerGrid::resizeEvent(QResizeEvent *event)
{
    pictures_.clear(); // the tiles' width follows the view's
    DesktopTileSections::resizeEvent(event);
}

void DesktopColorsPickerGrid::changeEvent(QEvent *event)
{
    if (isThemeChange(event)) {
        // The pictures have the old theme's colours painted into them, so a repaint alone would
        // show them again.
        pictures_.clear();
        viewport()->update();
    }
    DesktopTileSections::changeEvent(event);
}

} // namespace mosalo
