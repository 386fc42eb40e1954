/*
 * Shows a pane with a title, an add button, a search field and a scrolling list of kits under
 * group headings. setGroups flattens the groups into keyed entries for the model, and the delegate
 * paints each entry as a heading or a kit row, with no widget per row. Choosing a kit only emits
 * selectRequested; the highlight moves when setSelectedId is called, which runs one shared fade
 * between the old and the new row. The delegate reads selection, fade, tags and covers from the
 * pane while painting, so a change in them must be followed by a repaint.
 */
#include "desktop/library/desktop_projects_list_pane.h"

#include "blocs/keyed_list_model.h"
#include "blocs/list_roles.h"
#include "desktop/library/project_labels.h"
#include "desktop/library/project_status_dot.h"
#include "desktop/widgets/desktop_search_field.h"
#include "l10n/app_localizations.h"
#include "pages/tags/tags_api.h"
#include "styles/app_theme.h"
#include "styles/icon_codes.h"
#include "styles/roles_of.h"
#include "widgets/icon.h"
#include "widgets/photo_thumbnails.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace mosalo {

namespace {

constexpr char16_t kBrokenImageIcon = 0xE3AD; // "broken_image"
constexpr int kAddIconSize = 18;
constexpr int kAddButtonSide = 28;
constexpr int kSelectionFadeMs = 200;
// The opacity at full highlight; the fade scales it, so a highlight of 0.5 paints at 0.06.
constexpr qreal kSelectedOpacity = 0.12;

// The row's frame: outer space, the rounded background, inner space.
constexpr QMargins kRowOuter { 8, 1, 8, 1 };
// With the outer 8 this puts the pictures 16 from the list's left edge, in line with the group
// headings and the pane's title.
constexpr QMargins kRowInner { 8, 7, 8, 7 };
constexpr qreal kRowRadius = 8.0;
constexpr qreal kPictureRadius = 6.0;
constexpr int kPictureIconSize = 18;
constexpr int kPictureGap = 11;
constexpr int kTextGap = 2;
constexpr int kTrailingGap = 8;
constexpr int kMarksGap = 5;

// The heading over a group: the pane's section heading with 16 left and right, 8 above, 6 below.
constexpr QMargins kHeadingInsets { 16, 8, 16, 6 };
constexpr qreal kHeadingLetterSpacing = 1.2;

// Used both to measure and to paint the marks, so the width taken from the texts matches what is
// drawn.
const KitTagMarksStyle kMarksStyle { 4, 8.0, 3.0, QMargins(), false };

// Both the heading's painting and its size hint take their font from here; a font set in only one
// of them would cut the text or leave a wrong height. The style is a copy, so the theme keeps its
// own spacing.
TextStyle headingStyle(const ThemeData &theme)
{
    TextStyle style = theme.text.labelSmall;
    style.letterSpacing = kHeadingLetterSpacing;
    return style;
}

// One row of the list: a group's heading or a kit.
struct Entry {
    // A kit's document id, or a prefixed group number for a heading. Row lookups by kit id go
    // through this key.
    QString key;
    QString heading; // a heading's text
    // Empty for a heading; this is the test that tells the two kinds of row apart.
    std::optional<Project> kit;
    bool operator==(const Entry &) const = default;
};

// The list with room above its first and below its last row.
class KitList final : public QListView {
public:
    explicit KitList(QWidget *parent)
        : QListView(parent)
    {
        // Viewport margins lie outside the scrolled area, so this room stays in place while the
        // rows move. The setter is protected in QAbstractScrollArea, which is why a subclass is
        // needed.
        setViewportMargins(0, 6, 0, 16);
    }
};

// The header's add button: the add glyph, a faint veil under the pointer.
class AddButton final : public QAbstractButton {
public:
    explicit AddButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("listPaneAdd"));
        setCursor(Qt::PointingHandCursor);
        // Repainted when the pointer comes and goes.
        setAttribute(Qt::WA_Hover);
        setFixedSize(kAddButtonSide, kAddButtonSide);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeData &theme = rolesOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // isDown is tested too because a press from the keyboard can come while the pointer is
        // elsewhere.
        if (underMouse() || isDown()) {
            QColor veil = theme.scheme.onSurface;
            veil.setAlphaF(isDown() ? 0.12 : 0.06);
            painter.setPen(Qt::NoPen);
            painter.setBrush(veil);
            painter.drawRoundedRect(QRectF(rect()), 6, 6);
        }
        // Centres the glyph: (28 - 18) / 2 leaves 5 on each side.
        const qreal inset = (kAddButtonSide - kAddIconSize) / 2.0;
        Icon::paint(painter,
            QRectF(inset, inset, kAddIconSize, kAddIconSize),
            Icons::add,
            theme.scheme.onSurfaceVariant);
    }
};

// Fills the box with a plain colour first and then draws the cover or an icon over it. A cover
// that is still loading matches neither status below, so the plain box is what shows until the
// pane repaints the row.
void paintPicture(QPainter &painter,
    const QRect &box,
    const Project &kit,
    const DesktopProjectListRow::Look &look,
    const ThemeData &theme,
    PhotoThumbnails &covers)
{
    QPainterPath clip;
    clip.addRoundedRect(QRectF(box), kPictureRadius, kPictureRadius);
    // The clip would otherwise stay on the painter and cut off the dot, marks and texts drawn
    // after the picture.
    painter.save();
    painter.setClipPath(clip);
    painter.fillRect(box, theme.scheme.surfaceContainerHighest);
    // A missing url and an empty one are treated alike: both get the placeholder icon and request
    // no thumbnail.
    const QString url = kit->imageUrl.value_or(QString());
    // QRect::center() is a whole pixel, so 0.5 is added to aim at that pixel's middle: with a
    // centre of 20 the icon spans 11.5 to 29.5.
    const auto centredIcon = [&](char16_t code) {
        Icon::paint(painter,
            QRectF(box.center().x() - kPictureIconSize / 2.0 + 0.5,
                box.center().y() - kPictureIconSize / 2.0 + 0.5,
                kPictureIconSize,
                kPictureIconSize),
            code,
            theme.scheme.outline);
    };
    if (url.isEmpty()) {
        centredIcon(Icons::image);
    } else {
        const PhotoThumbnails::Image image
            = covers.thumbnail(url, box.size(), look.devicePixelRatio);
        if (image.status == PhotoThumbnails::Status::ready)
            painter.drawPixmap(box, image.pixmap);
        else if (image.status == PhotoThumbnails::Status::failed)
            centredIcon(kBrokenImageIcon);
    }
    painter.restore();
}

} // namespace

// Joins the parts that are known, so a kit with only one of them shows no separator. With neither
// the result is empty, and paint then centres the name alone.
QString DesktopProjectListRow::defaultDetail(const AppLocalizations &l10n, const Project &kit)
{
    QStringList parts;
    if (const std::optional<QString> size = projectDimensionsLabel(l10n, kit->dimensions))
        parts << *size;
    if (kit->numberOfColors) {
        // The count is rounded before the test for zero: 11.6 shows as 12, while 0.4 becomes 0 and
        // is left out.
        const auto colors = static_cast<qint64>(std::round(*kit->numberOfColors));
        if (colors > 0)
            parts << l10n.colorsCountShort(colors);
    }
    return parts.join(QStringLiteral(" · "));
}

// Lays the row out from both ends: the picture on the left, the dot and marks on the right, and
// the texts in the width between. Everything about the selection comes in through `look`, so the
// caller decides the state of the fade.
void DesktopProjectListRow::paint(QPainter &painter,
    const QRect &box,
    const Project &kit,
    const Look &look,
    const ThemeData &theme,
    const PersonTagsScope *tags,
    PhotoThumbnails &covers)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect card = box.marginsRemoved(kRowOuter);
    // The background follows `highlight` and not `selected`, so the row being left can still fade
    // out after its name has gone back to the normal colour.
    if (look.highlight > 0.0) {
        QColor fill = theme.scheme.primary;
        fill.setAlphaF(kSelectedOpacity * std::clamp(look.highlight, 0.0, 1.0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(card), kRowRadius, kRowRadius);
    }
    const QRect inner = card.marginsRemoved(kRowInner);
    // The 1 makes up for QRect::center() rounding down on even heights. In an inner area 44 high
    // from 0 the centre is 21, so a picture 40 high starts at 21 - 20 + 1 = 2 and leaves 2 below.
    const QRect picture(
        QPoint(inner.left(), inner.center().y() - kPictureSize.height() / 2 + 1), kPictureSize);
    paintPicture(painter, picture, kit, look, theme, covers);

    // From the right: the status dot, the marks, then the texts take what is left.
    int right = inner.right() + 1;
    const QPointF dotCentre(right - ProjectStatusDot::kDiameter / 2.0, inner.center().y() + 0.5);
    ProjectStatusDot::paint(painter, dotCentre, kit->status);
    right -= ProjectStatusDot::kDiameter;
    // Without a tags scope there are no marks, and the gap before them is not taken either, so the
    // texts get that width.
    const QList<Tag> shownTags = tags ? kitTagsInOrder(tags->tags(), kit->tags) : QList<Tag> {};
    if (!shownTags.isEmpty()) {
        const QSizeF marks = KitTagMarks::sizeFor(shownTags, kMarksStyle);
        right -= kMarksGap;
        const QRectF marksBox(
            QPointF(right - marks.width(), inner.center().y() + 0.5 - marks.height() / 2.0), marks);
        KitTagMarks::paint(painter, marksBox, shownTags, kMarksStyle, theme);
        // Rounded up to keep the edge in whole pixels without letting the texts reach into the
        // marks: a width of 21.5 takes 22.
        right -= static_cast<int>(std::ceil(marks.width()));
    }
    right -= kTrailingGap;

    // QRect::right() is the last pixel inside, hence the 1. A picture 40 wide from 16 has its
    // right at 55, so the texts start at 55 + 1 + 11 = 67.
    const int left = picture.right() + 1 + kPictureGap;
    const QFont nameFont = theme.text.bodySmall.withWeight(QFont::DemiBold).font();
    const QFont detailFont = theme.text.labelSmall.font();
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics detailMetrics(detailFont);
    // In a very narrow box the right edge can pass the left one; the width then stops at 0 instead
    // of turning negative.
    const int width = std::max(0, right - left);
    // Name and detail are centred as one block. With line heights of 18 and 14 the block is 18 + 2
    // + 14 = 34 and starts 17 above the middle; without a detail it is 18 and starts 9 above.
    const int textHeight
        = nameMetrics.height() + (look.detail.isEmpty() ? 0 : kTextGap + detailMetrics.height());
    int y = inner.center().y() + 1 - textHeight / 2;
    painter.setFont(nameFont);
    painter.setPen(look.selected ? theme.scheme.primary : theme.scheme.onSurface);
    painter.drawText(QRect(left, y, width, nameMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        nameMetrics.elidedText(kit->projectName.value_or(QString()), Qt::ElideRight, width));
    if (!look.detail.isEmpty()) {
        y += nameMetrics.height() + kTextGap;
        painter.setFont(detailFont);
        painter.setPen(theme.scheme.onSurfaceVariant);
        painter.drawText(QRect(left, y, width, detailMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            detailMetrics.elidedText(look.detail, Qt::ElideRight, width));
    }
    // The view hands the same painter to row after row, so the font, pen and brush set here must
    // not carry over.
    painter.restore();
}

// The pane's rows: the headings and kits of the groups in order, keyed by kit id (a heading by
// its group's place), so a new list moves, inserts and repaints only what changed.
class DesktopProjectsListPane::Model final : public KeyedListModel<Entry, QString> {
public:
    // `context` is kept by the role callback and used on each read to find the current language's
    // texts, so it has to live as long as the model. The pane passes itself as both context and
    // parent.
    explicit Model(const QWidget *context, QObject *parent)
        : KeyedListModel<Entry, QString>([](const Entry &entry) { return entry.key; },
            [context](const Entry &entry, int role) { return dataOf(context, entry, role); },
            parent)
    {
    }

private:
    // Answers the roles for one entry; a heading gives an invalid value for the kit roles. The
    // delegate paints from the entries themselves, while activate relies on kIsHeadingRole and
    // kKitIdRole.
    static QVariant dataOf(const QWidget *context, const Entry &entry, int role)
    {
        switch (role) {
        case ListRole::title:
            return entry.kit ? QVariant((*entry.kit)->projectName.value_or(QString()))
                             : QVariant(entry.heading);
        case kKitIdRole:
            return entry.kit ? QVariant((*entry.kit)->documentID.value_or(QString())) : QVariant();
        case kIsHeadingRole:
            return !entry.kit.has_value();
        case kDetailRole:
            return entry.kit ? QVariant(DesktopProjectListRow::defaultDetail(
                       AppLocalizations::of(context), *entry.kit))
                             : QVariant();
        default:
            return {};
        }
    }
};

// Paints the headings and the kit rows from the pane's model and selection.
class DesktopProjectsListPane::Delegate final : public QStyledItemDelegate {
public:
    explicit Delegate(DesktopProjectsListPane *pane)
        : QStyledItemDelegate(pane)
        , pane_(pane)
    {
    }

    void paint(QPainter *painter,
        const QStyleOptionViewItem &option,
        const QModelIndex &index) const override
    {
        const ThemeData &theme = rolesOf(pane_);
        const Entry &entry = pane_->model_->itemAt(index.row());
        if (!entry.kit) {
            const TextStyle style = headingStyle(theme);
            painter->save();
            painter->setFont(style.font());
            painter->setPen(theme.scheme.outline);
            const QRect box = option.rect.marginsRemoved(kHeadingInsets);
            // Made from the painter's font after it was set, so the elision counts the heading's
            // letter spacing.
            const QFontMetrics metrics(painter->font());
            painter->drawText(box,
                Qt::AlignLeft | Qt::AlignVCenter,
                metrics.elidedText(entry.heading.toUpper(), Qt::ElideRight, box.width()));
            painter->restore();
            return;
        }
        const Project &kit = *entry.kit;
        const QString id = kit->documentID.value_or(QString());
        DesktopProjectListRow::Look look;
        // An empty selection equals no id, not even the empty string used for a kit without one.
        look.selected = pane_->selected_ == id;
        look.highlight = pane_->highlightOf(id);
        look.detail = DesktopProjectListRow::defaultDetail(AppLocalizations::of(pane_), kit);
        // Passed on to the thumbnail request so that covers are asked for at the pixel density of
        // the screen the list is on.
        look.devicePixelRatio = pane_->list_->devicePixelRatioF();
        DesktopProjectListRow::paint(
            *painter, option.rect, kit, look, theme, pane_->tags_, pane_->covers_);
    }

    // Kit rows have a fixed height, while a heading's follows its font: a line height of 14 gives
    // 14 + 8 + 6 = 28.
    [[nodiscard]] QSize sizeHint(
        const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const Entry &entry = pane_->model_->itemAt(index.row());
        if (entry.kit)
            return { option.rect.width(), DesktopProjectListRow::kHeight };
        const QFontMetrics metrics(headingStyle(rolesOf(pane_)).font());
        return { option.rect.width(),
            metrics.height() + kHeadingInsets.top() + kHeadingInsets.bottom() };
    }

private:
    DesktopProjectsListPane *pane_ = nullptr;
};

// `tags` and `tagFilterBar` may be null: the rows then have no marks, and the list follows the
// search field directly. `covers` is held by reference and must outlive the pane.
DesktopProjectsListPane::DesktopProjectsListPane(LocalizedText title,
    LocalizedText addTooltip,
    PersonTagsScope *tags,
    PhotoThumbnails &covers,
    QWidget *tagFilterBar,
    QWidget *parent)
    : QWidget(parent)
    , title_(std::move(title))
    , addTooltip_(std::move(addTooltip))
    , tags_(tags)
    , covers_(covers)
{
    setObjectName(QStringLiteral("desktopProjectsListPane"));
    setFixedWidth(kWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 14, 8, 6);
    header->setSpacing(0);
    titleLabel_ = new QLabel(this);
    titleLabel_->setObjectName(QStringLiteral("listPaneTitle"));
    header->addWidget(titleLabel_);
    header->addStretch(1);
    add_ = new AddButton(this);
    connect(add_, &QAbstractButton::clicked, this, &DesktopProjectsListPane::addRequested);
    header->addWidget(add_);
    column->addLayout(header);

    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(12, 0, 12, 6);
    search_ = new DesktopSearchField({}, 0, this);
    search_->setObjectName(QStringLiteral("listPaneSearch"));
    search_->setClearButtonEnabled(false);
    connect(
        search_, &DesktopSearchField::textEdited, this, &DesktopProjectsListPane::searchChanged);
    searchRow->addWidget(search_);
    column->addLayout(searchRow);

    if (tagFilterBar) {
        // The pane becomes the bar's parent and so deletes it along with its other children.
        tagFilterBar->setParent(this);
        column->addWidget(tagFilterBar);
    }

    model_ = new Model(this, this);
    list_ = new KitList(this);
    list_->setObjectName(QStringLiteral("listPaneKits"));
    list_->setModel(model_);
    list_->setItemDelegate(new Delegate(this));
    list_->setFrameShape(QFrame::NoFrame);
    // The view's own selection is off because the pane keeps the selected id itself; two
    // selections could disagree.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setMouseTracking(true);
    // The viewport, the list and its style sheet are all made see-through so that the colour
    // filled in by paintEvent shows behind the rows.
    list_->viewport()->setAutoFillBackground(false);
    list_->setAutoFillBackground(false);
    list_->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    list_->setCursor(Qt::PointingHandCursor);
    connect(list_, &QListView::clicked, this, &DesktopProjectsListPane::activate);
    // Brings in choices made with the keyboard; they take the same path as clicks.
    connect(list_, &QListView::activated, this, &DesktopProjectsListPane::activate);
    column->addWidget(list_, 1);

    fade_ = new QVariantAnimation(this);
    fade_->setDuration(kSelectionFadeMs);
    fade_->setStartValue(0.0);
    fade_->setEndValue(1.0);
    // Each step of the fade repaints just the two rows whose highlight it changes.
    connect(fade_, &QVariantAnimation::valueChanged, this, [this] {
        updateRowOf(selected_);
        updateRowOf(previous_);
    });
    connect(&covers_, &PhotoThumbnails::changed, this, &DesktopProjectsListPane::repaintCover);
    // A tag change can touch the marks of many kits, so the whole viewport is repainted rather
    // than single rows.
    if (tags_)
        connect(
            tags_, &PersonTagsScope::tagsChanged, list_->viewport(), qOverload<>(&QWidget::update));

    // Both calls use the title, the add button or the list, so they have to come after these are
    // built.
    retranslate();
    restyle();
}

DesktopProjectsListPane::~DesktopProjectsListPane() = default;

void DesktopProjectsListPane::setSearchHint(LocalizedText hint)
{
    search_->setHint(std::move(hint));
}

void DesktopProjectsListPane::setSearchText(const QString &text)
{
    search_->setText(text);
}

// Replaces the whole content but leaves the selection alone. A selected kit missing from the new
// groups is simply not found by the row lookups, and its highlight shows again if a later list
// contains it.
void DesktopProjectsListPane::setGroups(const QList<DesktopProjectListGroup> &groups)
{
    QList<Entry> entries;
    // Counts the rows first so the list is allocated once: two titled groups with 3 and 2 kits
    // need 4 + 3 = 7.
    qsizetype count = 0;
    for (const DesktopProjectListGroup &group : groups)
        count += group.kits.size() + (group.title ? 1 : 0);
    entries.reserve(count);
    for (qsizetype g = 0; g < groups.size(); ++g) {
        const DesktopProjectListGroup &group = groups.at(g);
        // The leading control character keeps heading keys apart from kit ids. The number is the
        // group's place among all groups, untitled ones included, so a single heading over the
        // second group gets "heading:1".
        if (group.title)
            entries.append({ QChar(0x1F) + QStringLiteral("heading:%1").arg(g), *group.title, {} });
        for (const Project &kit : group.kits)
            entries.append({ kit->documentID.value_or(QString()), {}, kit });
    }
    model_->setItems(std::move(entries));
}

void DesktopProjectsListPane::setSelectedId(std::optional<QString> id)
{
    // Setting the same id again must not restart the fade, or the row would blink from no
    // highlight.
    if (id == selected_)
        return;
    // The old id has to be moved out before the new one is stored, since highlightOf needs both
    // during the fade.
    previous_ = std::move(selected_);
    selected_ = std::move(id);
    // Starts again from 0 even when an earlier fade is still running, so the new row begins
    // without highlight and the one just left begins at full.
    fade_->stop();
    fade_->start();
    updateRowOf(previous_);
    updateRowOf(selected_);
    if (selected_) {
        const int row = model_->rowOf(*selected_);
        // A row already fully in view is not moved by EnsureVisible; an id with no row scrolls
        // nothing.
        if (row >= 0)
            list_->scrollTo(model_->index(row), QAbstractItemView::EnsureVisible);
    }
}

void DesktopProjectsListPane::setAddShown(bool shown)
{
    add_->setVisible(shown);
}

// Gives the row's place in the coordinates of the list's viewport, or a null rectangle when no row
// has this id. A row scrolled out of sight still has a rectangle, outside the viewport's bounds.
QRect DesktopProjectsListPane::rowRect(const QString &kitId) const
{
    const int row = model_->rowOf(kitId);
    return row < 0 ? QRect() : list_->visualRect(model_->index(row));
}

qreal DesktopProjectsListPane::highlightOf(const QString &kitId) const
{
    // A fade that is not running counts as finished, which gives the selected row 1 and the
    // previous one 0. After 50 of the 200 ms they stand at 0.25 and 0.75.
    const qreal progress
        = fade_->state() == QAbstractAnimation::Running ? fade_->currentValue().toReal() : 1.0;
    if (selected_ == kitId)
        return progress;
    if (previous_ == kitId)
        return 1.0 - progress;
    return 0.0;
}

void DesktopProjectsListPane::activate(const QModelIndex &index)
{
    // Headings are rows of the same list and can be clicked as well, but they lead to no kit.
    if (!index.isValid() || index.data(kIsHeadingRole).toBool())
        return;
    Q_EMIT selectRequested(index.data(kKitIdRole).toString());
}

// Does nothing for an empty id or one without a row, so callers can pass the selected and previous
// ids unchecked.
void DesktopProjectsListPane::updateRowOf(const std::optional<QString> &kitId)
{
    if (!kitId)
        return;
    const int row = model_->rowOf(*kitId);
    if (row >= 0)
        list_->update(model_->index(row));
}

void DesktopProjectsListPane::repaintCover(const QString &imageUrl)
{
    // Only the rows in sight asked for covers, so only they can be waiting for this one.
    const QRect visible = list_->viewport()->rect();
    // Walks down from the row at the top of the viewport and stops at the first one below it or
    // after the last row. An empty list gives an invalid index at once.
    for (QModelIndex index = list_->indexAt(visible.topLeft()); index.isValid();
         index = model_->index(index.row() + 1)) {
        const QRect box = list_->visualRect(index);
        if (!box.intersects(visible))
            break;
        const Entry &entry = model_->itemAt(index.row());
        // The walk goes on after a match, because several kits can share one cover.
        if (entry.kit && (*entry.kit)->imageUrl == imageUrl)
            list_->update(index);
    }
}

// Runs at construction and on each language change. The texts are looked up again from the stored
// LocalizedText values, so no translated string is kept as the source.
void DesktopProjectsListPane::retranslate()
{
    titleLabel_->setText(title_.text(this));
    add_->setToolTip(addTooltip_.text(this));
    // The details are written in the catalogue's language.
    list_->viewport()->update();
}

void DesktopProjectsListPane::restyle()
{
    const ThemeData &theme = rolesOf(this);
    titleLabel_->setFont(theme.text.titleSmall.withWeight(QFont::DemiBold).font());
    // Changes a copy of the label's palette, so only the text colour differs and the other roles
    // stay as they were.
    QPalette palette = titleLabel_->palette();
    palette.setColor(QPalette::WindowText, theme.scheme.onSurface);
    titleLabel_->setPalette(palette);
    list_->doItemsLayout(); // the heading height follows the font
    update();
}

void DesktopProjectsListPane::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), rolesOf(this).scheme.surfaceContainerLow);
}

// The pane's own texts and fonts are updated first; the event then goes on to QWidget in every
// case.
void DesktopProjectsListPane::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (isThemeChange(event))
        restyle();
    QWidget::changeEvent(event);
}

} // namespace mosalo
