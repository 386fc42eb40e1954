/*
 * Shows one kit's logged time as a total, an estimate block, a chart and a scrolling list of
 * sessions under section headings. The bloc holds the data: each state change runs render, which
 * hands the state to the widgets and rebuilds the list's rows. The list paints its rows through a
 * delegate instead of creating widgets for them, and one geometry function serves painting, hit
 * testing and tooltips, so what is drawn and what can be clicked stay the same. Clicks on a row's
 * buttons come back to the pane as callbacks, which open a dialog; its answer goes to the bloc,
 * and the list changes only through the next state.
 */
#include "desktop/projects/panes/desktop_time_log_pane.h"

#include "blocs/keyed_list_model.h"
#include "blocs/list_roles.h"
#include "blocs/time_tracking_bloc.h"
#include "desktop/timer/timer_api.h"
#include "l10n/texts/desktop_projects_texts.h"
#include "pages/stats/stats_api.h"
#include "repos/background_write.h"
#include "services/analytics_events.h"
#include "styles/app_theme.h"
#include "styles/icon_codes.h"
#include "styles/theme_style_sheet.h"
#include "widgets/elapsed_time.h"
#include "widgets/icon.h"
#include "widgets/message_dialog.h"
#include "widgets/time_entry/time_entry_format.h"
#include "widgets/weekly_hours_chart.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>

#include <functional>
#include <optional>

namespace mosalo {

namespace {

// Used both for the column's side margins and in placeControls, which takes it off the pane's
// width twice; the two must agree, or the controls change lines at the wrong width.
constexpr int kPanePadding = 18;
constexpr int kRowHeight = 36;
constexpr int kRowRadius = 6;
constexpr int kRowInset = 8;
constexpr int kButtonSide = 26;
constexpr int kLogButtonIconSize = 15;
constexpr int kTextGap = 12;
constexpr qreal kHeadingLetterSpacing = 1.2;
constexpr double kLogHoverTint = 0.04;

// A paused time under this is not worth mentioning in a row.
constexpr std::chrono::minutes kShortestShownPause { 1 };

// Lets the view and the delegate tell headings from sessions through the index alone, without
// reaching into the rows.
constexpr int kHeadingRole = ListRole::firstFeatureRole;

const ThemeData &rolesOf(const QWidget *widget)
{
    return AppTheme::of(widget).rolesFor(widget);
}

} // namespace

namespace time_log_pane {

// One row of the session list: a section's heading with its total, or one session.
struct SessionRow {
    bool heading = false;
    // Identifies the row in the keyed model. The prefixes given in renderRows keep a section and a
    // session apart even if their texts are equal.
    QString key;
    QString title;
    // "12m paused"; empty for a heading or a session without a pause worth naming.
    QString paused;
    // The section's total, or the session's duration.
    QString trailing;
    // Set for sessions only. A click on a row without it does nothing.
    std::optional<WorkLogRecord> record;
    // Compares every field, the whole record included, so WorkLogRecord has to stay comparable for
    // this to compile.
    bool operator==(const SessionRow &) const = default;
};

// Answers the view's roles from a SessionRow. The paused text travels as the subtitle, and both
// the section total and the session duration as the trailing text, so headings and sessions are
// read the same way.
class SessionRowsModel final : public KeyedListModel<SessionRow, QString> {
public:
    explicit SessionRowsModel(QObject *parent)
        : KeyedListModel([](const SessionRow &row) { return row.key; },
            [](const SessionRow &row, int role) -> QVariant {
                switch (role) {
                case ListRole::title:
                    return row.title;
                case ListRole::subtitle:
                    return row.paused;
                case ListRole::trailing:
                    return row.trailing;
                case kHeadingRole:
                    return row.heading;
                // Other roles, such as Qt's display and tooltip roles, get an empty value; the
                // delegate and the list ask only for the roles above.
                default:
                    return {};
                }
            },
            parent)
    {
    }
};

// Where the parts of a session row go.
struct RowGeometry {
    QRect title;
    QRect paused;
    QRect duration;
    QRect edit;
    QRect remove;
};

// The fonts of the rows, from the roles the list paints with.
struct RowFonts {
    QFont text;
    QFont duration;
    QFont heading;
    QFont total;
};

// Measuring and painting must both take their fonts from here. A width measured with another font
// would shift the buttons' neighbours or cut off a text.
RowFonts rowFontsOf(const ThemeData &t)
{
    // A copy, so the wider letter spacing stays with the heading's title and does not reach the
    // total, which uses the plain label style.
    TextStyle heading = t.text.labelSmall;
    heading.letterSpacing = kHeadingLetterSpacing;
    return RowFonts { t.text.bodySmall.font(),
        t.text.bodySmall.withWeight(QFont::Medium).font(),
        heading.font(),
        t.text.labelSmall.font() };
}

// Right to left: delete, edit, the duration, the paused time; the title takes what is left.
RowGeometry geometryOf(
    const QRect &rect, const QString &paused, const QString &duration, const RowFonts &fonts)
{
    RowGeometry g;
    // With a row of 300 by 36 at 0,0 the inner box runs from x 8 to 297. QRect's right edge is
    // left + width - 1, which is why the sums below add 1.
    const QRect inner = rect.adjusted(kRowInset, 0, -2, 0);
    // Centres the button: in a row 36 high the centre is 17, so top is 17 - 13 + 1 = 5, which
    // leaves 5 pixels above and 5 below the 26 of the button.
    const int top = inner.center().y() - kButtonSide / 2 + 1;
    g.remove = QRect(inner.right() - kButtonSide + 1, top, kButtonSide, kButtonSide);
    // In the 300 pixel row, delete covers x 272 to 297 and edit 244 to 269, with 2 pixels between
    // them. The two never overlap, so a point hits at most one.
    g.edit = g.remove.translated(-kButtonSide - 2, 0);
    int right = g.edit.left() - 8;
    // The texts get exactly their measured width and are never elided; the title alone gives way.
    // With a duration 40 wide, it takes x 196 to 235, and the paused text must end 12 pixels
    // before it.
    const int durationWidth = QFontMetrics(fonts.duration).horizontalAdvance(duration);
    g.duration = QRect(right - durationWidth, inner.top(), durationWidth, inner.height());
    // An empty duration has no width, so its gap is dropped too and the next text moves up to the
    // buttons.
    right = g.duration.left() - (duration.isEmpty() ? 0 : kTextGap);
    if (!paused.isEmpty()) {
        const int pausedWidth = QFontMetrics(fonts.text).horizontalAdvance(paused);
        g.paused = QRect(right - pausedWidth, inner.top(), pausedWidth, inner.height());
        right = g.paused.left() - kTextGap;
    }
    // The width is held at 0 when the other parts use up the row, as a negative width would make
    // an invalid rectangle. In the 300 pixel row with a 40 wide duration and a 60 wide paused
    // text, 104 pixels are left.
    g.title = QRect(inner.left(), inner.top(), std::max(0, right - inner.left()), inner.height());
    return g;
}

// The list of headings and sessions. A session row under the pointer is tinted and shows its
// edit and delete buttons; only then do they take a click.
class SessionList final : public QListView {
public:
    using RowAction = std::function<void(const WorkLogRecord &)>;

    SessionList(SessionRowsModel *model, QWidget *parent)
        : QListView(parent)
        , model_(model)
    {
        setObjectName(QStringLiteral("timeLogSessions"));
        setModel(model);
        // Lets the view measure one row and use that size for all; it holds because the delegate's
        // sizeHint is the same for headings and sessions.
        setUniformItemSizes(true);
        setSelectionMode(QAbstractItemView::NoSelection);
        setFocusPolicy(Qt::NoFocus);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        // Without tracking, moves arrive only while a mouse button is held, and no row would light
        // up under a passing pointer.
        setMouseTracking(true);
        viewport()->setAutoFillBackground(false);
        setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    }

    // Both may stay empty; a click on the button then does nothing. They are called with a copy of
    // the row's record.
    RowAction onEdit;
    RowAction onDelete;

    [[nodiscard]] QModelIndex hovered() const { return hovered_; }

    // Measures from the row's current place and texts on every call, so scrolling or a theme
    // change leaves no stale rectangles behind. The result is in viewport coordinates, like the
    // mouse positions it is compared with.
    [[nodiscard]] RowGeometry geometryAt(const QModelIndex &index) const
    {
        return geometryOf(visualRect(index),
            index.data(ListRole::subtitle).toString(),
            index.data(ListRole::trailing).toString(),
            rowFontsOf(rolesOf(this)));
    }

protected:
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // The hovered row is updated first, since the cursor choice below depends on it: over a
        // heading or empty space it is invalid and the arrow comes back.
        setHovered(sessionAt(event->position().toPoint()));
        const QModelIndex index = hovered_;
        bool onButton = false;
        if (index.isValid()) {
            const RowGeometry g = geometryAt(index);
            onButton = g.edit.contains(event->position().toPoint())
                || g.remove.contains(event->position().toPoint());
        }
        viewport()->setCursor(onButton ? Qt::PointingHandCursor : Qt::ArrowCursor);
        QListView::mouseMoveEvent(event);
    }

    void leaveEvent(QEvent *event) override
    {
        setHovered({});
        QListView::leaveEvent(event);
    }

    // Presses and double clicks are kept from QListView, so they set off none of its own handling;
    // the buttons act on release.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent *event) override { event->accept(); }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        if (event->button() != Qt::LeftButton)
            return;
        const QPoint pos = event->position().toPoint();
        // Found anew from the release point, so a press on one row and a release on another acts
        // on the row of the release, and only if that row is the hovered one.
        const QModelIndex index = sessionAt(pos);
        // A button that is not shown takes no click.
        if (!index.isValid() || index != QModelIndex(hovered_))
            return;
        const SessionRow &row = model_->itemAt(index.row());
        if (!row.record)
            return;
        const RowGeometry g = geometryAt(index);
        // Copied because the callback opens a dialog and may lead to new rows, after which a
        // reference into the model could point to nothing.
        const WorkLogRecord record = *row.record;
        if (g.edit.contains(pos) && onEdit)
            onEdit(record);
        else if (g.remove.contains(pos) && onDelete)
            onDelete(record);
    }

    bool viewportEvent(QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip) {
            auto *help = static_cast<QHelpEvent *>(event);
            const QModelIndex index = sessionAt(help->pos());
            // Tooltips follow the same rule as clicks: a button that is not shown has none.
            if (index.isValid() && index == QModelIndex(hovered_)) {
                const RowGeometry g = geometryAt(index);
                const DesktopProjectsTexts &l10n = DesktopProjectsTexts::of(this);
                if (g.edit.contains(help->pos())) {
                    // The button's rectangle limits the tooltip, which goes away once the pointer
                    // leaves it, for example when moving from edit to delete in the same row.
                    QToolTip::showText(help->globalPos(), l10n.editLog(), viewport(), g.edit);
                    return true;
                }
                if (g.remove.contains(help->pos())) {
                    QToolTip::showText(help->globalPos(), l10n.deleteLog(), viewport(), g.remove);
                    return true;
                }
            }
            // Anywhere else an open tooltip is taken down, and the event counts as handled so the
            // view does not look for a tooltip of its own.
            QToolTip::hideText();
            return true;
        }
        return QListView::viewportEvent(event);
    }

private:
    // Gives an invalid index for headings as well as for empty space, so hovering, clicking and
    // tooltips need no check for headings of their own.
    [[nodiscard]] QModelIndex sessionAt(const QPoint &pos) const
    {
        const QModelIndex index = indexAt(pos);
        if (!index.isValid() || index.data(kHeadingRole).toBool())
            return {};
        return index;
    }

    void setHovered(const QModelIndex &index)
    {
        // Moves within one row end here, so they cost no repaint.
        if (index == QModelIndex(hovered_))
            return;
        // Kept before the change, because the row that loses the pointer must be repainted too, or
        // its tint and buttons would stay on screen. It is invalid if that row has been removed
        // since.
        const QPersistentModelIndex previous = hovered_;
        hovered_ = index;
        if (previous.isValid())
            viewport()->update(visualRect(previous));
        if (index.isValid())
            viewport()->update(visualRect(index));
    }

    SessionRowsModel *model_ = nullptr;
    // Persistent, because rows can come and go while the pointer rests: it follows its row as the
    // model reports changes and turns invalid when the row is removed. A plain index could end up
    // naming another session.
    QPersistentModelIndex hovered_;
};

// Paints both kinds of row from the model's roles and asks the list which row is hovered. It keeps
// no theme data, so a repaint is enough to show new colours and fonts.
class SessionRowDelegate final : public QStyledItemDelegate {
public:
    explicit SessionRowDelegate(SessionList *list)
        : QStyledItemDelegate(list)
        , list_(list)
    {
    }

    void paint(QPainter *painter,
        const QStyleOptionViewItem &option,
        const QModelIndex &index) const override
    {
        const ThemeData &t = rolesOf(list_);
        const RowFonts fonts = rowFontsOf(t);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (index.data(kHeadingRole).toBool())
            paintHeading(*painter, option.rect, index, t, fonts);
        else
            paintSession(*painter, option.rect, index, t, fonts);
        painter->restore();
    }

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // One height for both kinds, as the uniform item sizes require. The width is only a hint:
        // a vertical QListView stretches its rows to the viewport.
        return { 200, kRowHeight };
    }

private:
    static void paintHeading(QPainter &painter,
        const QRect &rect,
        const QModelIndex &index,
        const ThemeData &t,
        const RowFonts &fonts)
    {
        // The heading sits low in its row, close to the sessions it heads.
        const QRect text = rect.adjusted(kRowInset, 12, -kRowInset, -4);
        const QString total = index.data(ListRole::trailing).toString();
        painter.setFont(fonts.total);
        painter.setPen(t.scheme.onSurfaceVariant);
        painter.drawText(text, Qt::AlignRight | Qt::AlignVCenter, total);
        // The total is measured so the title can be elided before it. In a 300 pixel row the text
        // box is 284 wide; a total of 40 and the gap of 12 leave 232 for the title.
        const int totalWidth = QFontMetrics(fonts.total).horizontalAdvance(total);
        const QRect titleBox = text.adjusted(0, 0, -(totalWidth + kTextGap), 0);
        painter.setFont(fonts.heading);
        painter.setPen(t.scheme.outline);
        painter.drawText(titleBox,
            Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(fonts.heading)
                .elidedText(index.data(ListRole::title).toString().toUpper(),
                    Qt::ElideRight,
                    titleBox.width()));
    }

    void paintSession(QPainter &painter,
        const QRect &rect,
        const QModelIndex &index,
        const ThemeData &t,
        const RowFonts &fonts) const
    {
        // True for one row at most, and never for a heading, since the list does not mark headings
        // as hovered.
        const bool hovered = index == list_->hovered();
        const ColorScheme &s = t.scheme;
        if (hovered) {
            QPainterPath tint;
            // Pulled in by a pixel at the top and bottom, so the tint is 34 high in a 36 pixel row
            // and stays clear of its neighbours.
            tint.addRoundedRect(QRectF(rect).adjusted(0, 1, 0, -1), kRowRadius, kRowRadius);
            painter.fillPath(tint, withOpacity(s.onSurface, kLogHoverTint));
        }
        const QString paused = index.data(ListRole::subtitle).toString();
        const QString duration = index.data(ListRole::trailing).toString();
        // The same function, texts and fonts as in SessionList::geometryAt. If the two calls came
        // to differ, clicks would miss the painted icons.
        const RowGeometry g = geometryOf(rect, paused, duration, fonts);
        painter.setFont(fonts.text);
        painter.setPen(s.onSurface);
        painter.drawText(g.title,
            Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(fonts.text)
                .elidedText(
                    index.data(ListRole::title).toString(), Qt::ElideRight, g.title.width()));
        if (!paused.isEmpty()) {
            painter.setPen(s.outline);
            painter.drawText(g.paused, Qt::AlignRight | Qt::AlignVCenter, paused);
        }
        painter.setFont(fonts.duration);
        painter.setPen(s.onSurface);
        painter.drawText(g.duration, Qt::AlignRight | Qt::AlignVCenter, duration);
        // The buttons keep their place while hidden, so nothing moves under the pointer.
        if (!hovered)
            return;
        // The halves make up for the odd icon size, so the icon starts on a whole pixel: for a
        // button from x 272 to 297 the centre is 284, and 284 - 7.5 + 0.5 gives 277.
        const auto iconBox = [](const QRect &button) {
            return QRectF(button.center().x() - kLogButtonIconSize / 2.0 + 0.5,
                button.center().y() - kLogButtonIconSize / 2.0 + 0.5,
                kLogButtonIconSize,
                kLogButtonIconSize);
        };
        Icon::paint(painter, iconBox(g.edit), Icons::edit, s.onSurfaceVariant);
        Icon::paint(painter, iconBox(g.remove), Icons::trash, s.error);
    }

    SessionList *list_ = nullptr;
};

} // namespace time_log_pane

using time_log_pane::SessionList;
using time_log_pane::SessionRow;
using time_log_pane::SessionRowsModel;

// Initializers run in the order of declaration, and the bloc's moves the kit away, so kitId_ has
// to be declared before model_. A kit without a document id leaves kitId_ empty.
DesktopTimeLogPane::DesktopTimeLogPane(Project kit,
    ProjectsRepository &projects,
    AnalyticsEvents &analytics,
    RunningTimerCubit &timer,
    SecondTick &tick,
    QWidget *parent)
    : QWidget(parent)
    , kitId_(kit->documentID.value_or(QString()))
    , analytics_(analytics)
    , model_(new TimeTrackingBloc(std::move(kit), projects, analytics, this))
{
    setObjectName(QStringLiteral("timeLogPane"));
    // Created before buildLayout, which places it in the column. The function reads statsEnabled_
    // at each call, so it answers false until setStatsEnabled provides one and follows later
    // replacements.
    estimate_ = new KitEstimateBlock(
        &projects, [this] { return statsEnabled_ && statsEnabled_(); }, true, this);
    buildLayout(timer, tick);
    // The texts and theme come after the layout because they write to its widgets. The first
    // render is called by hand, since the signal reports only later changes.
    retranslate();
    applyTheme();
    connect(model_, &StateHolderBase::stateChanged, this, &DesktopTimeLogPane::render);
    render();
}

DesktopTimeLogPane::~DesktopTimeLogPane()
{
    // Closed here, while the pane's members still exist; the child objects are destroyed only
    // later, by the base class.
    model_->close();
}

void DesktopTimeLogPane::buildLayout(RunningTimerCubit &timer, SecondTick &tick)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kPanePadding, 14, kPanePadding, 0);
    column->setSpacing(14);

    header_ = new QHBoxLayout;
    header_->setSpacing(8);
    loggedTime_ = new LiveLoggedTime(timer, tick, this);
    loggedTime_->setObjectName(QStringLiteral("timeLogTotal"));
    loggedTime_->setKit(model_->project());
    totalLabel_ = new QLabel(this);
    totalLabel_->setObjectName(QStringLiteral("timeLogTotalLabel"));
    header_->addWidget(loggedTime_);
    header_->addWidget(totalLabel_);
    header_->addStretch(1);

    // The switch and the add button; they move under the total when the row is too narrow for
    // their texts (long in some languages).
    controls_ = new QWidget(this);
    // The controls sit in a widget of their own so that placeControls can move the switch and the
    // add button between the two lines as one piece.
    auto *controlsRow = new QHBoxLayout(controls_);
    controlsRow->setContentsMargins(0, 0, 0, 0);
    controlsRow->setSpacing(8);
    auto *modes = new QWidget(controls_);
    modes->setObjectName(QStringLiteral("timeLogModes"));
    auto *modesRow = new QHBoxLayout(modes);
    modesRow->setContentsMargins(0, 0, 0, 0);
    modesRow->setSpacing(0);
    auto *group = new QButtonGroup(modes);
    dailyButton_ = new QPushButton(modes);
    dailyButton_->setObjectName(QStringLiteral("timeLogDaily"));
    monthlyButton_ = new QPushButton(modes);
    monthlyButton_->setObjectName(QStringLiteral("timeLogMonthly"));
    for (QPushButton *button : { dailyButton_, monthlyButton_ }) {
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        group->addButton(button);
        modesRow->addWidget(button);
    }
    group->setExclusive(true);
    // Clicking a checked button of an exclusive group still emits clicked, and the bloc can only
    // toggle. Without the check, a second click on "daily" would switch to monthly. Render's
    // setChecked does not emit clicked, so the two cannot chase each other.
    connect(dailyButton_, &QPushButton::clicked, this, [this] {
        if (model_->logsViewMode() != LogsViewMode::Daily)
            model_->toggleLogsViewMode();
    });
    connect(monthlyButton_, &QPushButton::clicked, this, [this] {
        if (model_->logsViewMode() != LogsViewMode::Monthly)
            model_->toggleLogsViewMode();
    });
    controlsRow->addWidget(modes);

    addButton_ = new QPushButton(controls_);
    addButton_->setObjectName(QStringLiteral("timeLogAdd"));
    addButton_->setCursor(Qt::PointingHandCursor);
    connect(addButton_, &QPushButton::clicked, this, &DesktopTimeLogPane::addPastTime);
    controlsRow->addWidget(addButton_);
    // A fixed size keeps the controls at their size hint, the width placeControls reckons with;
    // the stretch before them takes the spare room.
    controls_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    header_->addWidget(controls_);
    column->addLayout(header_);
    // Stays empty while the controls fit beside the total. The stretch keeps them at the left edge
    // when they move here.
    secondLine_ = new QHBoxLayout;
    secondLine_->setContentsMargins(0, 0, 0, 0);
    secondLine_->addStretch(1);
    column->addLayout(secondLine_);
    column->addWidget(estimate_);

    chart_ = new WeeklyHoursChart(model_->state().chart, this);
    column->addWidget(chart_);

    emptyText_ = new QLabel(this);
    emptyText_->setObjectName(QStringLiteral("timeLogEmpty"));
    column->addWidget(emptyText_);

    rows_ = new SessionRowsModel(this);
    list_ = new SessionList(rows_, this);
    // Set once for the list's life; the delegate is the list's child and goes with it.
    list_->setItemDelegate(new time_log_pane::SessionRowDelegate(list_));
    list_->onEdit = [this](const WorkLogRecord &record) { edit(record); };
    list_->onDelete = [this](const WorkLogRecord &record) { remove(record); };
    column->addWidget(list_, 1);
    // While the list is shown, its stretch of 1 takes the spare height. When it is hidden for an
    // empty log, this spacer gives that height somewhere to go.
    column->addStretch(0);
}

// In the list viewport's coordinates, and empty for a heading or a row that does not exist. The
// place is given even while the button is hidden, and it takes a click only once its row is
// hovered.
QRect DesktopTimeLogPane::rowButtonRect(int row, RowButton button) const
{
    const QModelIndex index = rows_->index(row);
    if (!index.isValid() || index.data(kHeadingRole).toBool())
        return {};
    const time_log_pane::RowGeometry g = list_->geometryAt(index);
    return button == RowButton::edit ? g.edit : g.remove;
}

void DesktopTimeLogPane::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeControls();
}

// Puts the controls on the header line or the line below, by comparing size hints with the room
// between the side margins. The hints do not depend on which line the controls are on, so the
// choice cannot flip back and forth.
void DesktopTimeLogPane::placeControls()
{
    // Three spacings for the four header items, the stretch included. With widths of 60, 80 and
    // 250 that is 390 + 24 = 414; a pane 440 wide offers 440 - 36 = 404, so the controls go below.
    const int needed = loggedTime_->sizeHint().width() + totalLabel_->sizeHint().width()
        + controls_->sizeHint().width() + 3 * header_->spacing();
    const bool fits = needed <= contentsRect().width() - 2 * kPanePadding;
    // The header layout itself tells where the controls are, so no flag can fall out of step, and
    // a resize that changes nothing leaves the layouts alone.
    if (fits == (header_->indexOf(controls_) >= 0))
        return;
    if (fits) {
        // Taken out of one layout before joining the other, as a widget may be in only one. Its
        // parent stays the pane, so it is neither destroyed nor recreated.
        secondLine_->removeWidget(controls_);
        header_->addWidget(controls_);
    } else {
        header_->removeWidget(controls_);
        secondLine_->insertWidget(0, controls_);
    }
}

void DesktopTimeLogPane::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        renderRows(); // clock times and paused texts follow the language
        // New texts have new widths, so the fit can change without a resize.
        placeControls();
    }
    if (isThemeChange(event))
        applyTheme();
    QWidget::changeEvent(event);
}

void DesktopTimeLogPane::retranslate()
{
    // Sets only the fixed labels; texts inside the rows are built in renderRows, which has to run
    // as well after a language change.
    const DesktopProjectsTexts &l10n = DesktopProjectsTexts::of(this);
    totalLabel_->setText(l10n.totalTime().toLower());
    dailyButton_->setText(l10n.dailyView());
    monthlyButton_->setText(l10n.monthlyView());
    addButton_->setText(l10n.addWorkHours());
    emptyText_->setText(l10n.noTimeLoggedYet());
}

void DesktopTimeLogPane::applyTheme()
{
    const ThemeData &t = rolesOf(this);
    const ColorScheme &s = t.scheme;
    loggedTime_->setFont(t.text.bodySmall.withWeight(QFont::DemiBold).font());
    totalLabel_->setFont(t.text.bodySmall.font());
    totalLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(s.outline)));
    emptyText_->setFont(t.text.bodySmall.font());
    const SegmentTheme &seg = t.segment;
    // The seven colours and sizes go in through a single arg call, which fills all the places in
    // one pass. The order of the arguments below must match the numbers here.
    const QString segment
        = QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; "
                         "padding: 4px 12px; font-size: %4px; font-weight: 500; }"
                         "QPushButton:checked { background: %5; color: %6; }"
                         "QPushButton:hover:!checked { background: %7; }");
    const auto segmentSheet = [&](const QString &corners) {
        return segment.arg(cssColor(seg.background),
                   cssColor(seg.foreground),
                   cssColor(seg.border),
                   QString::number(seg.label.pixelSize),
                   cssColor(seg.selectedBackground),
                   cssColor(seg.selectedForeground),
                   cssColor(seg.selectedBackground.isValid() ? seg.background.darker(104)
                                                             : seg.background))
            + QStringLiteral("QPushButton { %1 }").arg(corners);
    };
    dailyButton_->setStyleSheet(
        segmentSheet(QStringLiteral("border-top-left-radius: 7px; border-bottom-left-radius: 7px; "
                                    "border-top-right-radius: 0; border-bottom-right-radius: 0;")));
    // Only the outer corners are rounded, and the left border is left out because the daily
    // button's right border already draws the line between the two.
    monthlyButton_->setStyleSheet(segmentSheet(
        QStringLiteral("border-top-right-radius: 7px; border-bottom-right-radius: 7px; "
                       "border-top-left-radius: 0; border-bottom-left-radius: 0; "
                       "border-left: none;")));
    addButton_->setIcon(Icon::icon(Icons::add, s.primary, 16));
    addButton_->setIconSize(QSize(16, 16));
    addButton_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px; "
                       "padding: 5px 12px 5px 8px; font-size: %3px; font-weight: 500; }"
                       "QPushButton:hover { background: %4; }")
            .arg(cssColor(withOpacity(s.primary, 0.12)),
                cssColor(s.primary),
                QString::number(t.text.bodySmall.pixelSize),
                cssColor(withOpacity(s.primary, 0.18))));
    // The rows are not widgets and no style sheet reaches their texts, so the view has to be told
    // to paint again with the new theme.
    list_->viewport()->update();
}

// Brings every widget in line with the bloc's current state, and can be called at any time.
// Nothing is carried over from the last call, so an emptied log brings the empty text back.
void DesktopTimeLogPane::render()
{
    const TimeTrackingState &state = model_->state();
    // The total and the estimate take the whole project, because a changed log changes the kit
    // itself and not only the list of sections.
    loggedTime_->setKit(model_->project());
    estimate_->setKit(model_->project());
    dailyButton_->setChecked(state.mode == LogsViewMode::Daily);
    monthlyButton_->setChecked(state.mode == LogsViewMode::Monthly);
    chart_->setData(state.chart);
    const bool empty = state.sections.isEmpty();
    emptyText_->setVisible(empty);
    list_->setVisible(!empty);
    renderRows();
}

void DesktopTimeLogPane::setStatsEnabled(std::function<bool()> enabled)
{
    statsEnabled_ = std::move(enabled);
    // The block is not told that the function was replaced, so it is handed the same kit again to
    // take up the change.
    estimate_->setKit(model_->project());
}

// Flattens the sections into one list, each heading directly followed by its sessions. It is
// separate from render because a language change needs new row texts without a new state.
void DesktopTimeLogPane::renderRows()
{
    const DesktopProjectsTexts &l10n = DesktopProjectsTexts::of(this);
    const TimeEntryFormat format = TimeEntryFormat::of(this);
    // Holds format by reference, which is enough because the titles are made within this function.
    const auto clock = [&format](const QDateTime &time) { return format.clock(time); };
    QList<SessionRow> rows;
    for (const TimeTrackingLogsSection &section : model_->state().sections) {
        rows.append(SessionRow { true,
            QStringLiteral("section:") + section.title,
            section.title,
            QString(),
            section.total.value_or(QString()),
            std::nullopt });
        for (const LogCellInfo &cell : section.cells) {
            const std::chrono::milliseconds paused = cell.record.pausedDuration();
            // The pause is compared in milliseconds: 59,999 gives no text, while 60,000 is exactly
            // the shortest shown and gives one. The record goes along so that a click can edit or
            // delete it without a lookup.
            rows.append(SessionRow { false,
                QStringLiteral("session:") + cell.record.recordId.toString(),
                cell.title(clock),
                paused >= kShortestShownPause ? l10n.sessionPausedTime(loggedTimeLabel(paused))
                                              : QString(),
                cell.durationText,
                cell.record });
        }
    }
    rows_->setItems(std::move(rows));
}

void DesktopTimeLogPane::addPastTime()
{
    // Logged when the button is pressed, so the count includes dialogs that are closed without
    // adding anything.
    analytics_.timeTrackAddHoursTapped(QStringLiteral("View Hours"));
    DesktopHoursDialogOptions options;
    options.routeName = QStringLiteral("Add Past Time");
    options.title = LocalizedText(&DesktopProjectsTexts::addWorkHours);
    // The dialog runs on after this method returns, and the pane may be destroyed meanwhile, for
    // example when another kit is chosen. The pointer then turns null and the callback does
    // nothing.
    QPointer<DesktopTimeLogPane> self(this);
    finishInBackground(showDesktopHoursDialog(
                           this,
                           [self](const TimeEntryDraft &draft) {
                               if (self)
                                   self->model_->addRecord(
                                       self->kitId_, draft.asSession(newWorkSessionId()));
                           },
                           std::move(options)),
        QStringLiteral("The hours dialog failed: "));
}

// Opens the dialog filled from the record. Only the id is kept for the answer, so the bloc is
// given the new start, end and active duration and not an old copy of the record.
void DesktopTimeLogPane::edit(const WorkLogRecord &record)
{
    analytics_.timeTrackEditLog();
    DesktopHoursDialogOptions options;
    options.routeName = QStringLiteral("Edit Time Entry");
    options.title = LocalizedText(&DesktopProjectsTexts::editWorkHours);
    options.initial = TimeEntryDraft::of(record);
    QPointer<DesktopTimeLogPane> self(this);
    finishInBackground(
        showDesktopHoursDialog(
            this,
            [self, id = record.recordId](const TimeEntryDraft &draft) {
                if (self)
                    self->model_->modifyRecord(
                        self->kitId_, id, draft.start(), draft.end(), draft.activeDuration());
            },
            std::move(options)),
        QStringLiteral("The hours dialog failed: "));
}

// The event is logged when the question is asked, before any answer; the record is removed only if
// the dialog runs the callback. The id is copied because the record passed in does not outlive the
// click.
void DesktopTimeLogPane::remove(const WorkLogRecord &record)
{
    analytics_.timeTrackDeleteLog();
    const QuestionDialog question { QStringLiteral("deleteLog"),
        QStringLiteral("Delete Log"),
        LocalizedText(&DesktopProjectsTexts::confirmDeleteLog),
        LocalizedText(&DesktopProjectsTexts::cancel),
        LocalizedText(&DesktopProjectsTexts::yes) };
    QPointer<DesktopTimeLogPane> self(this);
    showQuestionDialog(this, question, [self, id = record.recordId] {
        if (self)
            self->model_->removeRecord(id);
    });
}

} // namespace mosalo
