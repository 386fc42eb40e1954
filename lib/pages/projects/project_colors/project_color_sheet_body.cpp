/*
 * Shows one colour of a kit and changes its flag, its spares and its place in the kit. The body
 * rebuilds its whole content from the controller's state whenever that changes; what it holds
 * itself is passing, such as the view shown, an amount being typed or a colour being removed. The
 * buttons start work in the controller, mostly through coroutines here that afterwards offer an
 * undo or close the sheet if the body still exists. On the phone, showProjectColorSheet() wraps
 * the body in a bottom sheet and ties its close callback to the route.
 */
#include "pages/projects/project_colors/project_color_sheet_body.h"

#include "l10n/colour_labels.h"
#include "l10n/texts/projects_texts.h"
#include "pages/projects/project_colors/project_color_sheet_widgets.h"
#include "pages/projects/project_colors_controller.h"
#include "repos/background_write.h"
#include "styles/app_theme.h"
#include "styles/icon_codes.h"
#include "styles/theme_style_sheet.h"
#include "utils/number_format.h"
#include "widgets/bottom_sheet_route.h"
#include "widgets/colour_issue_chip.h"
#include "widgets/filled_shape.h"
#include "widgets/icon.h"
#include "widgets/localized_texts.h"
#include "widgets/navigator.h"
#include "widgets/photo_thumbnail.h"
#include "widgets/project_color_swatch.h"
#include "widgets/project_colors_palette.h"
#include "widgets/rounded_frame.h"
#include "widgets/snack_bar.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <memory>

namespace mosalo {

namespace {
using FilterLocalizations::drillTypeTitle;
constexpr std::chrono::milliseconds kUndoDuration { 6000 };
constexpr int kTypedBagsMaxLength = 7;
constexpr int kSheetGapAbove = 96;
constexpr int kSheetRadius = 20;

// A colour without a code of its own goes by its id. The title, the heading over the other kits
// and the removal message all use this, so they name the colour alike.
QString displayCodeOf(const ColorCodeItem &item)
{
    return item.colorCode.value_or(item.colorId);
}

QLabel *textLabel(const QString &text,
    int pixelSize,
    const QColor &color,
    QFont::Weight weight = QFont::Normal,
    QWidget *parent = nullptr)
{
    auto *label = new QLabel(text, parent);
    // Wrapping is the default here, which makes the body's height depend on its width; callers
    // that need a single line turn it off again.
    label->setWordWrap(true);
    label->setFont(colorSheetFont(pixelSize, weight));
    label->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(cssColor(color)));
    return label;
}

// A named view with a column of its own, without margins or spacing.
std::pair<QWidget *, QVBoxLayout *> columnView(const QString &objectName)
{
    auto *view = new QWidget;
    view->setObjectName(objectName);
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return { view, column };
}

QWidget *divider(const ProjectColorsPalette &palette)
{
    auto *line = new QWidget;
    line->setFixedHeight(1);
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(palette.divider)));
    return line;
}

// A card: a filled, rounded panel around `content`.
QWidget *card(const QString &objectName, const QColor &fill, QLayout *content)
{
    auto *panel = new QWidget;
    panel->setObjectName(objectName);
    panel->setAttribute(Qt::WA_StyledBackground);
    // The rule is bound to the object name, because a bare background would be inherited by the
    // labels and buttons inside the card. The name set above must therefore match the one in the
    // rule.
    panel->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 14px; }")
                             .arg(objectName, cssColor(fill)));
    content->setContentsMargins(14, 12, 14, 12);
    // The widgets already in `content` become the panel's children with this call, so callers can
    // fill the layout before there is a card.
    panel->setLayout(content);
    return panel;
}

SquareIconButton *squareButton(
    const QString &objectName, char16_t icon, const QString &toolTip, const ProjectColorsPalette &p)
{
    auto *button
        = new SquareIconButton(icon, toolTip, { 44, 12, 22, p.surface, p.outline, p.text });
    button->setObjectName(objectName);
    return button;
}

SheetButtonLook outlinedLook(const ProjectColorsPalette &p)
{
    SheetButtonLook look;
    look.fill = p.surface;
    look.border = p.outline;
    look.text = p.text;
    look.font = colorSheetFont(14, QFont::DemiBold);
    return look;
}

SheetButtonLook textButtonLook(const QColor &color, Qt::Alignment alignment = Qt::AlignLeft)
{
    SheetButtonLook look;
    look.text = color;
    look.font = colorSheetFont(14, QFont::DemiBold);
    look.minHeight = 36;
    look.alignment = alignment;
    look.padding = QMargins(0, 4, 0, 4);
    return look;
}

SheetButton *sheetButton(const QString &objectName, const QString &text, SheetButtonLook look)
{
    auto *button = new SheetButton(text, std::move(look));
    button->setObjectName(objectName);
    return button;
}

// A plain row that can be pressed as a whole; its labels let the presses through.
class RowButton final : public QAbstractButton {
public:
    explicit RowButton(QWidget *parent = nullptr)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
    }
    [[nodiscard]] QSize sizeHint() const override
    {
        return layout() ? layout()->sizeHint() : QSize();
    }
    [[nodiscard]] QSize minimumSizeHint() const override
    {
        return layout() ? layout()->minimumSize() : QSize();
    }

protected:
    // QAbstractButton leaves this pure virtual. The labels and the icon in the row draw
    // themselves, so nothing is left to paint.
    void paintEvent(QPaintEvent *) override { }
};

// "2 finished, 1 in progress": the other kits counted by group, in the groups' order.
QString otherKitsCounts(const ProjectsTexts &l10n, const QList<OtherKit> &kits)
{
    const auto count = [&](OtherKitsGroup group) {
        return static_cast<qint64>(std::count_if(
            kits.begin(), kits.end(), [group](const OtherKit &kit) { return kit.group == group; }));
    };
    QStringList parts;
    // A count of 0 is false and adds no part, so groups without kits are not mentioned. The order
    // of these four tests has to match the order of the groups in buildOtherKits().
    if (const qint64 n = count(OtherKitsGroup::finished))
        parts << l10n.otherKitsFinishedCount(n);
    if (const qint64 n = count(OtherKitsGroup::abandoned))
        parts << l10n.otherKitsAbandonedCount(n);
    if (const qint64 n = count(OtherKitsGroup::notStarted))
        parts << l10n.otherKitsNotStartedCount(n);
    if (const qint64 n = count(OtherKitsGroup::inProgress))
        parts << l10n.otherKitsInProgressCount(n);
    return parts.join(QStringLiteral(", "));
}

QString otherKitsHeading(const ProjectsTexts &l10n, OtherKitsGroup group)
{
    // There is no default label, so a compiler can warn when a new group is not handled. The last
    // group leaves the switch for the final return, which gives the function a result on every
    // path.
    switch (group) {
    case OtherKitsGroup::finished:
        return l10n.otherKitsFinished();
    case OtherKitsGroup::abandoned:
        return l10n.otherKitsAbandoned();
    case OtherKitsGroup::notStarted:
        return l10n.otherKitsNotStarted();
    case OtherKitsGroup::inProgress:
        break;
    }
    return l10n.otherKitsInProgress();
}

// What the other kit's row says under its name: its leftovers of the colour, its finish or
// abandon date, else its status.
QString otherKitDetail(const ProjectsTexts &l10n, const OtherKit &other)
{
    const Project &kit = other.project;
    // Leftovers come first, so a finished kit that has some shows them and not its finish date.
    // Both conditions are needed: the amount comes from one, the date from the other.
    if (other.leftoverBags > 0 && kit->leftovers)
        return l10n.kitLeftoversAdded(bagsAmountLabel(l10n, other.leftoverBags),
            shortDateLabel(l10n, kit->leftovers->addedAt.toDateTime()));
    // A finished kit without a date falls through to its plain status. The next test goes by the
    // kit's status, not by its group.
    if (other.group == OtherKitsGroup::finished && kit->dateFinished)
        return l10n.kitFinishedOn(shortDateLabel(l10n, *kit->dateFinished));
    if (kit->status == ProjectStatusTypes::abandoned && kit->dateAbandoned)
        return l10n.kitAbandonedOn(shortDateLabel(l10n, *kit->dateAbandoned));
    return LocalizedProjectStatus::localizedTitle(kit->status, l10n);
}

// The cover's stand-in: a rounded square with an image icon.
QWidget *kitPlaceholder(const ProjectColorsPalette &p)
{
    auto *square = new QWidget;
    square->setObjectName(QStringLiteral("projectColorSheetKitPlaceholder"));
    square->setAttribute(Qt::WA_StyledBackground);
    square->setStyleSheet(
        QStringLiteral("#projectColorSheetKitPlaceholder { background: %1; border-radius: 8px; }")
            .arg(cssColor(p.subtleFill)));
    auto *layout = new QHBoxLayout(square);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new Icon(Icons::image, p.mutedText, 20), 0, Qt::AlignCenter);
    return square;
}

QWidget *kitThumbnail(
    PhotoThumbnails *thumbnails, const Project &kit, const ProjectColorsPalette &p)
{
    // Without a thumbnail cache or an address, the placeholder is made directly and no loading is
    // started.
    const QString url = kit->imageUrl.value_or(QString());
    QWidget *view = nullptr;
    if (thumbnails && !url.isEmpty()) {
        PhotoThumbnail::Options options;
        options.width = 40;
        options.height = 40;
        options.cornerRadius = 8;
        // The palette is captured by copy, since the thumbnail may call this after the caller's
        // reference has ended. A picture that fails to load looks the same as one still awaited.
        options.placeholder = [p](const QString &) { return kitPlaceholder(p); };
        options.errorView = options.placeholder;
        view = new PhotoThumbnail(*thumbnails, url, options);
    } else {
        view = kitPlaceholder(p);
    }
    view->setFixedSize(40, 40);
    return view;
}

// "<b>1½ bags</b> in your Square spares": the amount bold where it first occurs.
QString boldAmountText(const QString &text, const QString &amount)
{
    // The amount is looked up in the raw text and the three pieces are escaped separately, so the
    // bold tags are the only markup in the result. An empty amount would be found at 0, hence its
    // own test; an amount that does not occur leaves the text escaped and without bold.
    const qsizetype at = text.indexOf(amount);
    if (amount.isEmpty() || at < 0)
        return text.toHtmlEscaped();
    return text.left(at).toHtmlEscaped() + QStringLiteral("<b>") + amount.toHtmlEscaped()
        + QStringLiteral("</b>") + text.mid(at + amount.size()).toHtmlEscaped();
}

// The bottom sheet's route: its content covers the whole overlay (the empty area above the
// sheet and the sheet), and a press on the area above closes it as a press outside would.
class ProjectColorSheetRoute final : public BottomSheetRoute {
public:
    using BottomSheetRoute::BottomSheetRoute;

    // As the content fills the overlay, there is no outside left for a press to land on. That is
    // why the sheet watches the area above itself and reports presses through pressAbove().
    [[nodiscard]] QRect contentGeometry(const QSize &overlay) const override
    {
        return { QPoint(), overlay };
    }
    void pressAbove() { outsideClicked(); }
};

// The phone host: the empty area above (which holds the sheet's own messages) and the sheet on
// the bottom edge, as tall as the body up to the height less the gap above, scrolling beyond.
class ProjectColorBottomSheet final : public QWidget {
public:
    ProjectColorBottomSheet(ProjectColorSheetBody *body, std::function<void()> onPressAbove)
        : onPressAbove_(std::move(onPressAbove))
        , body_(body)
    {
        setObjectName(QStringLiteral("projectColorBottomSheet"));
        above_ = new QWidget(this);
        above_->setObjectName(QStringLiteral("projectColorSheetAbove"));
        above_->installEventFilter(this);
        messenger_ = new SnackBarHost(above_);
        messenger_->alsoServe(this);

        scroll_ = new QScrollArea;
        scroll_->setObjectName(QStringLiteral("projectColorSheetScroll"));
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setWidgetResizable(true);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The scroll area and its viewport would paint their own background over the rounded
        // frame's fill.
        scroll_->setStyleSheet(QStringLiteral(
            "#projectColorSheetScroll, #projectColorSheetScroll > QWidget { background: "
            "transparent; }"));
        // The scroll area takes the body over and deletes it with itself.
        scroll_->setWidget(body_);
        frame_ = new RoundedFrame(
            scroll_,
            [](const ThemeData &t) {
                return RoundedFrame::Look { t.bottomSheet, {}, kSheetRadius, true };
            },
            this);
        useAppRoles(frame_);
        // The body asks for a new layout when its content is exchanged, and the sheet's height has
        // to follow.
        body_->installEventFilter(this);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        place();
        QWidget::resizeEvent(event);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == above_ && event->type() == QEvent::MouseButtonPress && onPressAbove_)
            onPressAbove_();
        // The filter sees the request before the body has handled it, so the height would be
        // measured too early. The timer waits for the next turn and is dropped if the sheet is
        // gone by then.
        if (watched == body_ && event->type() == QEvent::LayoutRequest)
            QTimer::singleShot(0, this, [this] { place(); });
        return QWidget::eventFilter(watched, event);
    }

private:
    // Wrapped labels make the height depend on the width, so the width is settled first. In an
    // overlay 800 px high, a body wanting 300 px gets them and leaves 500 above; one wanting 900
    // is cut to 800 - 96 = 704 and scrolls. The bound of 0 covers overlays lower than the gap.
    void place()
    {
        const int width = qMin(this->width(), BottomSheetRoute::kMaxWidth);
        const int wanted = body_->hasHeightForWidth() ? body_->heightForWidth(width)
                                                      : body_->sizeHint().height();
        const int height = qMax(0, qMin(wanted, this->height() - kSheetGapAbove));
        frame_->setGeometry((this->width() - width) / 2, this->height() - height, width, height);
        above_->setGeometry(0, 0, this->width(), this->height() - height);
    }

    std::function<void()> onPressAbove_;
    ProjectColorSheetBody *body_ = nullptr;
    QWidget *above_ = nullptr;
    SnackBarHost *messenger_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    RoundedFrame *frame_ = nullptr;
};
} // namespace

// The controller is kept twice: the reference is for use, while controllerGuard_ tells whether it
// still exists, which a reference cannot. Code that may run after the controller's end has to ask
// the guard first.
ProjectColorSheetBody::ProjectColorSheetBody(ProjectColorsController &controller,
    PhotoThumbnails *thumbnails,
    QString colorId,
    std::function<void()> onClose,
    bool inSheet,
    QPointer<SnackBarHost> outerMessenger,
    QWidget *parent)
    : QWidget(parent)
    , controller_(controller)
    , thumbnails_(thumbnails)
    , colorId_(std::move(colorId))
    , onClose_(std::move(onClose))
    , inSheet_(inSheet)
    , outerMessenger_(std::move(outerMessenger))
    , controllerGuard_(&controller)
{
    setObjectName(QStringLiteral("projectColorSheetBody"));
    // A press on the body outside the amount field takes the focus, which ends the typing.
    setFocusPolicy(Qt::ClickFocus);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(20, inSheet_ ? 10 : 18, 20, 20);
    column_->setSpacing(0);
    if (inSheet_) {
        handle_ = new FilledShape(QSize(40, 4), 2, this);
        handle_->setObjectName(QStringLiteral("projectColorSheetHandle"));
        column_->addWidget(handle_, 0, Qt::AlignHCenter);
        column_->addSpacing(14);
    }
    // Read once and kept: this flag decides the first view and is handed to reportFlagging() at
    // the end as the state to compare with. Later changes of the flag do not touch it.
    issueAtOpen_ = [&]() -> std::optional<ColourIssue> {
        const auto color = controller_.state().colorById(colorId_);
        return color ? color->issue : std::nullopt;
    }();
    // A flagged colour opens where more of it can be found, an unflagged one where it can be
    // flagged.
    view_ = issueAtOpen_ ? View::findMore : View::colour;
    connect(&controller_, &StateHolderBase::stateChanged, this, [this] { rebuild(); });
    rebuild();
}

// Reporting in the destructor covers every way of closing, each of them once. The controller may
// have ended first, and then nothing is reported.
ProjectColorSheetBody::~ProjectColorSheetBody()
{
    if (controllerGuard_)
        controllerGuard_->reportFlagging(colorId_, issueAtOpen_);
}

// The stored colour wins. While a removal runs, the state may already lack the colour; the copy in
// removing_ then keeps rebuild() from closing the sheet before removeFromKit() has shown its undo.
std::optional<ProjectColor> ProjectColorSheetBody::shownColor() const
{
    if (auto color = controller_.state().colorById(colorId_))
        return color;
    return removing_;
}

// Several requests in one turn lead to a single rebuild, since the flag stays set until rebuild()
// clears it. It is meant for callers inside an event, such as the focus loss of a field that the
// rebuild will throw away.
void ProjectColorSheetBody::scheduleRebuild()
{
    if (rebuildQueued_)
        return;
    rebuildQueued_ = true;
    QTimer::singleShot(0, this, [this] { rebuild(); });
}

void ProjectColorSheetBody::dropContent()
{
    if (!content_)
        return;
    // Out of the body at once, deleted once the event that led here (a press on one of its
    // buttons) is over.
    column_->removeWidget(content_);
    // Hidden before it loses its parent, because a widget without one is a window of its own.
    content_->hide();
    content_->setParent(nullptr);
    content_->deleteLater();
    content_ = nullptr;
}

void ProjectColorSheetBody::rebuild()
{
    rebuildQueued_ = false;
    // A controller that has ended is treated like a colour that is gone: the content is dropped
    // and the sheet closes. The guard is asked first, because shownColor() reads the controller.
    const std::optional<ProjectColor> color = controllerGuard_ ? shownColor() : std::nullopt;
    if (!color) {
        dropContent();
        closeOnce();
        return;
    }
    // A field being typed in comes back as it was: text, selection and focus.
    struct Typed {
        QString text;
        int selectionStart = -1;
        int selectionLength = 0;
        int cursor = 0;
        bool focused = false;
    };
    // Copied before the new content is built, since building puts a new field into typedBags_.
    // Right after startTyping() the pointer is empty and there is nothing to carry over.
    std::optional<Typed> typed;
    if (typing_ && typedBags_)
        typed = Typed { typedBags_->text(),
            typedBags_->selectionStart(),
            static_cast<int>(typedBags_->selectedText().size()),
            typedBags_->cursorPosition(),
            typedBags_->hasFocus() };
    if (handle_)
        handle_->setColor(ProjectColorsPalette::of(this).outline);

    // The new content is complete before the old one goes, so the builders still work from the
    // colour read above and the body is empty only between two statements.
    auto *next = new QWidget(this);
    next->setObjectName(QStringLiteral("projectColorSheetContent"));
    auto *layout = new QVBoxLayout(next);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader(*color));
    layout->addSpacing(18);
    layout->addWidget(view_ == View::colour ? buildColourView(*color) : buildFindMoreView(*color));
    // Hiding the old content can take the focus from a field in it. The flag keeps eventFilter()
    // from reading that as the end of typing, which would save a half typed amount on any state
    // change.
    swapping_ = true;
    dropContent();
    swapping_ = false;
    column_->addWidget(next);
    content_ = next;
    if (typed && typedBags_) {
        // The text goes in first, because setText() clears the selection and moves the cursor. A
        // selection start of -1 means nothing was selected, and then only the cursor is put back.
        typedBags_->setText(typed->text);
        if (typed->selectionStart >= 0)
            typedBags_->setSelection(typed->selectionStart, typed->selectionLength);
        else
            typedBags_->setCursorPosition(typed->cursor);
        if (typed->focused)
            typedBags_->setFocus(Qt::OtherFocusReason);
    }
}

// The header has three forms. The find-more view reached from the colour view gets a back button;
// the same view opened directly for a flagged colour shows the flag with a button to change it;
// otherwise the catalogue and drill type stand under the title.
QWidget *ProjectColorSheetBody::buildHeader(const ProjectColor &color)
{
    const ProjectsTexts &l10n = ProjectsTexts::of(this);
    const ProjectColorsPalette &p = ProjectColorsPalette::of(this);
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    if (view_ == View::findMore && cameFromColourView_) {
        auto *back = new SquareIconButton(Icons::arrowBack,
            QCoreApplication::translate("QFileDialog", "Back"),
            { 36, 18, 24, {}, {}, p.text });
        back->setObjectName(QStringLiteral("projectColorSheetBack"));
        connect(back, &QAbstractButton::clicked, this, [this] { showView(View::colour, false); });
        row->addWidget(back, 0, Qt::AlignVCenter);
    }
    row->addWidget(new ProjectColorSwatch(color.item, 52), 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    // The name is added only when there is one: code "310" with name "Black" gives "310 · Black",
    // without a name just "310".
    QString title = displayCodeOf(color.item);
    if (!color.item.colorName.value_or(QString()).isEmpty())
        title += QStringLiteral(" · ") + *color.item.colorName;
    auto *titleLabel = new ClampedLabel(title, colorSheetFont(18, QFont::Bold), p.text, 2);
    titleLabel->setObjectName(QStringLiteral("projectColorSheetTitle"));
    texts->addWidget(titleLabel);
    if (view_ == View::findMore && !cameFromColourView_ && color.issue) {
        auto *chips = new QHBoxLayout;
        chips->setSpacing(8);
        auto *chip = new ColourIssueChip(*color.issue, 2);
        chip->setObjectName(QStringLiteral("projectColorSheetIssueChip"));
        chips->addWidget(chip, 0, Qt::AlignVCenter);
        auto *change = sheetButton(
            QStringLiteral("projectColorSheetChange"), l10n.change(), textButtonLook(p.accent));
        // The chip wraps; the button keeps its word whole.
        change->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(change, &QAbstractButton::clicked, this, [this] { showView(View::colour, false); });
        chips->addWidget(change, 0, Qt::AlignVCenter);
        chips->addStretch(1);
        texts->addLayout(chips);
    } else {
        auto *subtitle = textLabel(color.catalogue + QStringLiteral(" · ")
                + l10n.colorSheetKitDrillType(
                    drillTypeTitle(l10n, controller_.project()->drillType)),
            13,
            p.mutedText);
        subtitle->setObjectName(QStringLiteral("projectColorSheetSubtitle"));
        texts->addWidget(subtitle);
    }
    row->addLayout(texts, 1);

    auto *close = new SquareIconButton(
        Icons::close, l10n.close(), { 32, 16, 20, p.subtleFill, {}, p.mutedText });
    close->setObjectName(QStringLiteral("projectColorSheetClose"));
    // A press here calls onClose_ at once. closeOnce() is for the closes that this class decides
    // on itself.
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (onClose_)
            onClose_();
    });
    row->addWidget(close, 0, Qt::AlignTop);
    return header;
}

QWidget *ProjectColorSheetBody::buildFlagButtons(const ProjectColor &color)
{
    const ProjectsTexts &l10n = ProjectsTexts::of(this);
    const ProjectColorsPalette &p = ProjectColorsPalette::of(this);
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(textLabel(l10n.colorProblemTitle(), 15, p.text, QFont::DemiBold));
    column->addWidget(textLabel(l10n.colorProblemHint(), 13, p.mutedText));
    column->addSpacing(8);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    // The helper may capture the builder's locals by reference because it is called only here. The
    // click handlers run after the builder has returned, so they take `this` and the type by
    // value.
    const auto flagButton = [&](const QString &name, const QString &text, ColourIssueType type) {
        const bool selected = color.issue && color.issue->issue == type;
        SheetButtonLook look = outlinedLook(p);
        if (selected) {
            look.fill = p.attentionFill;
            look.border = p.attention;
            look.text = p.attention;
        }
        auto *button = sheetButton(name, text, look);
        button->setCheckable(true);
        // The mark comes from the stored flag. A click flips it on the button straight away, but
        // the rebuild after the controller's change draws it from the state again.
        button->setChecked(selected);
        connect(button, &QAbstractButton::clicked, this, [this, type] {
            finishInBackground(controller_.toggleIssue(colorId_, type),
                QStringLiteral("Flagging the colour failed: "));
        });
        buttons->addWidget(button, 1);
    };
    flagButton(QStringLiteral("projectColorSheetMissing"),
        l10n.colorIssueMissing(),
        ColourIssueType::missing);
    flagButton(QStringLiteral("projectColorSheetNotEnough"),
        l10n.colorIssueNotEnough(),
        ColourIssueType::notEnough);
    column->addLayout(buttons);

    // The amount short belongs to the "not enough" flag alone; for a missing colour the stepper is
    // not built.
    if (color.issue && color.issue->issue == ColourIssueType::notEnough) {
        column->addSpacing(8);
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(textLabel(l10n.bagsShortOptional(), 14, p.text), 1);
        auto *less = squareButton(QStringLiteral("projectColorSheetBagsShortLess"),
            Icons::remove,
            l10n.bagsShortLess(),
            p);
        // With no amount set, shown as a dash, there is nothing to lower. The other button stays
        // usable, so the first amount can be entered with it. Both step by half a bag.
        less->setEnabled(color.issue->bagsShort.has_value());
        connect(less, &QAbstractButton::clicked, this, [this] {
            finishInBackground(controller_.changeBagsShort(colorId_, -0.5),
                QStringLiteral("Changing the bags short failed: "));
        });
        row->addWidget(less);
        auto *amount = textLabel(
            color.issue->bagsShort ? formattedBags(*color.issue->bagsShort) : QStringLiteral("–"),
            17,
            p.text,
            QFont::Bold);
        amount->setObjectName(QStringLiteral("projectColorSheetBagsShort"));
        amount->setWordWrap(false);
        amount->setAlignment(Qt::AlignCenter);
        amount->setMinimumWidth(40);
        row->addWidget(amount);
        auto *more = squareButton(
            QStringLiteral("projectColorSheetBagsShortMore"), Icons::add, l10n.bagsShortMore(), p);
        connect(more, &QAbstractButton::clicked, this, [this] {
            finishInBackground(controller_.changeBagsShort(colorId_, 0.5),
                QStringLiteral("Changing the bags short failed: "));
        });
        row->addWidget(more);
        column->addLayout(row);
    }
    if (color.issue) {
        column->addSpacing(4);
        auto *findMore = sheetButton(QStringLiteral("projectColorSheetFindMore"),
            l10n.seeWhereToFindMore(),
            textButtonLook(p.accent));
        findMore->setTrailingIcon(Icons::chevronRight);
        // Coming from here is passed on as true, which gives the other view its back button.
        connect(
            findMore, &QAbstractButton::clicked, this, [this] { showView(View::findMore, true); });
        column->addWidget(findMore, 0, Qt::AlignLeft);
    }
    return block;
}

// One card with two forms, chosen by typing_: a stepper with the amount between its buttons, or a
// text field with a save button. Pressing the amount leads to the field, and saveTypedBags() leads
// back.
QWidget *ProjectColorSheetBody::buildKitTypeSpares(const ProjectColor &color)
{
    const ProjectsTexts &l10n = ProjectsTexts::of(this);
    const ProjectColorsPalette &p = ProjectColorsPalette::of(this);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(textLabel(
        drillTypeTitle(l10n, controller_.project()->drillType), 15, p.text, QFont::DemiBold));
    texts->addWidget(textLabel(l10n.thisKitsDrillType(), 12, p.mutedText));
    row->addLayout(texts, 1);

    if (typing_) {
        auto *field = new QLineEdit;
        field->setObjectName(QStringLiteral("projectColorSheetTypedBags"));
        field->setFixedSize(102, 44);
        field->setAlignment(Qt::AlignCenter);
        field->setMaxLength(kTypedBagsMaxLength);
        // This limits the characters and the length only. "1.2.3" passes it, so whether the text
        // is an amount is decided by parseTypedBags() when it is saved.
        field->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9.,]{0,7}")), field));
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        field->setFont(colorSheetFont(17, QFont::Bold));
        auto *unit = textLabel(l10n.bagsUnit(), 11, p.mutedText, QFont::Normal, field);
        unit->setWordWrap(false);
        // The unit is a label lying inside the field. It has to take its final size before its
        // width is used, both for its place at the right edge and for the text margin that keeps
        // the digits from running under it. A unit 30 px wide goes to x = 102 - 30 - 8 = 64 and
        // reserves 34 px.
        unit->adjustSize();
        unit->move(102 - unit->width() - 8, (44 - unit->height()) / 2);
        field->setTextMargins(4, 0, unit->width() + 4, 0);
        field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px "
                                            "solid %3; border-radius: 12px; } QLineEdit:focus { "
                                            "border: 2px solid %4; }")
                                 .arg(cssColor(p.surface),
                                     cssColor(p.text),
                                     cssColor(p.outline),
                                     cssColor(p.accent)));
        // Every way of finishing ends in the field losing its focus, which eventFilter() turns
        // into saveTypedBags(). Return and the save button therefore only clear the focus, and the
        // amount is not saved twice.
        field->installEventFilter(this);
        connect(field, &QLineEdit::returnPressed, field, [field] { field->clearFocus(); });
        typedBags_ = field;
        row->addWidget(field);
        auto *save = squareButton(
            QStringLiteral("projectColorSheetSaveTyped"), Icons::check, l10n.save(), p);
        connect(save, &QAbstractButton::clicked, this, [this] {
            // If the press itself already took the focus, the amount has been saved and the
            // pointer is empty by now.
            if (typedBags_)
                typedBags_->clearFocus();
        });
        row->addWidget(save);
    } else {
        auto *less = squareButton(
            QStringLiteral("projectColorSheetSparesLess"), Icons::remove, l10n.sparesLess(), p);
        // Spares cannot be lowered from 0, so the button is disabled there.
        less->setEnabled(color.spares > 0);
        connect(less, &QAbstractButton::clicked, this, [this] {
            finishInBackground(changeSpares(-0.5), QStringLiteral("Changing the spares failed: "));
        });
        row->addWidget(less);
        auto *amount = new SparesAmountButton(
            formattedBags(color.spares), l10n.bagsUnit(), p.text, p.mutedText);
        amount->setObjectName(QStringLiteral("projectColorSheetSparesAmount"));
        amount->setAccessibleName(l10n.sparesTypeAmountHint());
        // Copied for the click handler, since `color` refers to a local of the rebuild that is
        // over by then.
        const double bags = color.spares;
        connect(amount, &QAbstractButton::clicked, this, [this, bags] { startTyping(bags); });
        row->addWidget(amount);
        auto *more = squareButton(
            QStringLiteral("projectColorSheetSparesMore"), Icons::add, l10n.sparesMore(), p);
        connect(more, &QAbstractButton::clicked, this, [this] {
            finishInBackground(changeSpares(0.5), QStringLiteral("Changing the spares failed: "));
        });
        row->addWidget(more);
    }
    return card(QStringLiteral("projectColorSheetKitSpares"), p.highlightFill, row);
}

QWidget *ProjectColorSheetBody::buildOtherTypeSpares(
    const ProjectColor &color, const SparesOfType &entry)
{
    Q_UNUSED(color)
    const ProjectsTexts &l10n = ProjectsTexts::of(this);
    const ProjectColorsPalette &p = ProjectColorsPalette::of(this);
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("projectColorSheetOtherTypeSpares"));
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(0);
    column->addWidget(textLabel(l10n.sparesSavedAs(bagsAmountLabel(l10n, entry.bags),
                                    drillTypeTitle(l10n, entry.drillType)),
        13,
        p.text));
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    auto *question = textLabel(l10n.sparesWrongTypeQuestion(), 13, p.mutedText);
    question->setWordWrap(false);
    row->addWidget(question);
    auto *move = sheetButton(QStringLiteral("projectColorSheetMoveSpares"),
        l10n.sparesChangeTypeTo(drillTypeTitle(l10n, controller_.project()->drillType)),
        textButtonLook(p.accent));
    // Both values are copied for the handler. Only the drill type reaches the controller; the bags
    // are for the wording of the message afterwards.
    const DrillType from = entry.drillType;
    const double bags = entry.bags;
    connect(move, &QAbstractButton::clicked, this, [this, from, bags] {
        finishInBackground(moveSpares(from, bags), QStringLiteral("Moving the spares failed: "));
    });
    row->addWidget(move, 1);
    column->addLayout(row);
    return block;
}

QWidget *ProjectColorSheetBody::buildColourView(const ProjectColor &color)
{
    const ProjectsTexts &l10n = ProjectsTexts::of(this);
    const ProjectColorsPalette &p = ProjectColorsPalette::of(this);
    auto [view, column] = columnView(QStringLiteral("projectColorSheetColourView"));
    column->addWidget(buildFlagButtons(color));
    column->addSpacing(16);
    column->addWidget(divider(p));
    column->addSpacing(16);
    column->addWidget(textLabel(l10n.yourSpares(), 16, p.text, QFont::Bold));
    column->addWidget(textLabel(l10n.sparesSharedByProjects(), 13, p.mutedText));
    column->addSpacing(10);
    column->addWidget(buildKitTypeSpares(color));
    column->addSpacing(6);
    column->addWidget(textLabel(l10n.sparesTypeAmountHint(), 12, p.mutedText));
    // Spares saved under other drill types do not count into the amount above; each type gets its
    // own line with an offer to move them to this kit's type.
    for (const SparesOfType &entry : color.otherTypeSpares)
        column->addWidget(buildOtherTypeSpares(color, entry));

    // A flagged colour already has its link to the other view among the flag buttons, so the row
    // at the bottom would be a second one.
    const bool showsOtherProjects = !color.issue && !color.otherKits.isEmpty();
    // The two optional parts share one divider, drawn when at least one of them follows. The extra
    // space further down is needed only when both are there.
    if (color.bagsRequired > 0 || showsOtherProjects) {
        column->addSpacing(16);
        column->addWidget(divider(p));
        column->addSpacing(12);
    }
    if (color.bagsRequired > 0) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *amount
            = textLabel(l10n.bagsRequired() + QLatin1Char(' ') + formattedBags(color.bagsRequired),
                14,
                p.text,
                QFont::DemiBold);
        amount->setObjectName(QStringLiteral("projectColorSheetBagsRequired"));
        texts->addWidget(amount);
        texts->addWidget(textLabel(l10n.bagsRequiredSavedEarlier(), 12, p.mutedText));
        row->addLayout(texts, 1);
        auto *clear = sheetButton(
            QStringLiteral("projectColorSheetClearBagsRequired"), l10n.clear(), outlinedLook(p));
        connect(clear, &QAbstractButton::clicked, this, [this] {
            finishInBackground(controller_.clearBagsRequired(colorId_),
                QStringLiteral("Clearing the bags required failed: "));
        });
        row->addWidget(clear, 0, Qt::AlignVCenter);
        column->addLayout(row);
        if (showsOtherProjects)
            column->addSpacing(12);
    }
    if (showsOtherProjects) {
        // The row has to be one press target although it holds several widgets, so a RowButton
        // carries the layout.
        auto *other = new RowButton;
        other->setObjectName(QStringLiteral("projectColorSheetOtherProjects"));
        auto *row = new QHBoxLayout(other);
        row->setContentsMargins(0, 4, 0, 4);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(textLabel(
            l10n.alsoInOtherProjects(color.otherKits.size()), 14, p.text, QFont::DemiBold));
        texts->addWidget(textLabel(otherKitsCounts(l10n, color.otherKits), 12, p.mutedText));
        row->addLayout(texts, 1);
        row->addWidget(new Icon(Icons::chevronRight, p.mutedText, 22), 0, Qt::AlignVCenter);
        connect(other, &QAbstractButton::clicked, this, [this] { showView(View::findMore, true); });
        column->addWidget(other);
    }

    column->addSpacing(16);
    column->addWidget(divider(p));
    column->addSpacing(8);
    SheetButtonLook removeLook = textButtonLook(AppTheme::of(this).rolesFor(this).scheme.error);
    auto *remove = sheetButton(
        QStringLiteral("projectColorSheetRemove"), l10n.removeColorFromKit(), removeLook);
    remove->setLeadingIcon(Icons::trash);
    connect(remove, &QAbstractButton::clicked, this, [this] {
        finishInBackground(removeFromKit(), QStringLiteral("Removing the colour failed: "));
    });
    column->addWidget(remove, 0, Qt::AlignLeft);
    return view;
}

// buildFindMoreView() calls this only for a flagged colour with spares above 0. The card names the
// whole stock, while the button names bagsToTake(), which can be less.
QWidget *ProjectColorSheetBody::buildSparesToTake(const ProjectColor &color)
{
    const ProjectsTexts &l10n = ProjectsTexts::of(this);
    const ProjectColorsPalette &p = ProjectColorsPalette::of(this);
    const ThemeData &t = AppTheme::of(this).rolesFor(this);
    auto *column = new QVBoxLayout;
    column->setSpacing(10);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new Icon(Icons::check, p.success, 22), 0, Qt::AlignTop);
    const QString stock = bagsAmountLabel(l10n, color.spares);
    auto *amount = textLabel(QString(), 14, p.text);
    amount->setObjectName(QStringLiteral("projectColorSheetSparesOfType"));
    // The sentence contains tags from boldAmountText(), so the format is fixed before the text is
    // set. The same `stock` string goes into the sentence and into the search, which is how the
    // amount is found in it again.
    amount->setTextFormat(Qt::RichText);
    amount->setText(boldAmountText(
        l10n.sparesOfDrillTypeAmount(stock, drillTypeTitle(l10n, controller_.project()->drillType)),
        stock));
    row->addWidget(amount, 1);
    column->addLayout(row);
    SheetButtonLook look;
    look.fill = t.scheme.primary;
    look.text = t.scheme.onPrimary;
    look.font = colorSheetFont(14, QFont::DemiBold);
    auto *take = sheetButton(QStringLiteral("projectColorSheetTakeFromSpares"),
        l10n.takeFromSpares(bagsAmountLabel(l10n, color.bagsToTake())),
        look);
    connect(take, &QAbstractButton::clicked, this, [this] {
        finishInBackground(takeFromSpares(), QStringLiteral("Taking from the spares failed: "));
    });
    column->addWidget(take);
    // The hint differs by whether the spares are enough for what is short or cover only a part of
    // it.
    auto *hint = textLabel(
        color.sparesCoverIssue() ? l10n.takeFromSparesHint() : l10n.takeFromSparesPartHint(),
        12,
        p.mutedText);
    hint->setObjectName(QStringLiteral("projectColorSheetTakeHint"));
    column->addWidget(hint);
    return card(QStringLiteral("projectColorSheetSparesToTake"), p.successFill, column);
}

QWidget *ProjectColorSheetBody::buildOtherKits(const ProjectColor &color)
{
    const ProjectsTexts &l10n = ProjectsTexts::of(this);
    const ProjectColorsPalette &p = ProjectColorsPalette::of(this);
    const QString drillType = drillTypeTitle(l10n, controller_.project()->drillType);
    auto [block, column] = columnView(QStringLiteral("projectColorSheetOtherKits"));
    column->addWidget(
        textLabel(l10n.otherKitsWithColor(displayCodeOf(color.item)), 16, p.text, QFont::Bold));
    column->addWidget(textLabel(l10n.otherKitsDrillTypeOnly(drillType), 13, p.mutedText));
    column->addSpacing(8);
    // Without other kits, a line saying so takes the place of the groups, and the builder ends
    // here.
    if (color.otherKits.isEmpty()) {
        column->addWidget(textLabel(l10n.noOtherKitsWithColor(drillType), 13, p.mutedText));
        return block;
    }
    // Upper case follows the language of the texts and not the system's, because the rules differ
    // between languages, as for the Turkish i.
    const QLocale locale(l10n.localeName());
    for (const OtherKitsGroup group : { OtherKitsGroup::finished,
             OtherKitsGroup::abandoned,
             OtherKitsGroup::notStarted,
             OtherKitsGroup::inProgress }) {
        // Each group walks the whole list and picks its own kits, which keeps their order within
        // the group. The heading is made with the first match, so a group without kits leaves no
        // heading behind.
        bool headed = false;
        for (const OtherKit &other : color.otherKits) {
            if (other.group != group)
                continue;
            if (!headed) {
                column->addSpacing(10);
                auto *heading = textLabel(locale.toUpper(otherKitsHeading(l10n, group)),
                    11,
                    p.mutedText,
                    QFont::DemiBold);
                heading->setObjectName(QStringLiteral("projectColorSheetOtherKitsHeading"));
                column->addWidget(heading);
                headed = true;
            }
            auto *kitRow = new QWidget;
            kitRow->setObjectName(QStringLiteral("projectColorSheetOtherKit"));
            kitRow->setMinimumHeight(52);
            auto *row = new QHBoxLayout(kitRow);
            row->setContentsMargins(0, 6, 0, 6);
            row->setSpacing(12);
            row->addWidget(kitThumbnail(thumbnails_, other.project, p), 0, Qt::AlignVCenter);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(1);
            texts->addWidget(new ClampedLabel(other.project->projectName.value_or(QString()),
                colorSheetFont(14, QFont::DemiBold),
                p.text,
                1));
            auto *detail
                = new ClampedLabel(otherKitDetail(l10n, other), colorSheetFont(12), p.mutedText, 2);
            detail->setObjectName(QStringLiteral("projectColorSheetOtherKitDetail"));
            texts->addWidget(detail);
            row->addLayout(texts, 1);
            column->addWidget(kitRow);
            column->addWidget(divider(p));
        }
    }
    return block;
}

QWidget *ProjectColorSheetBody::buildFindMoreView(const ProjectColor &color)
{
    const ProjectsTexts &l10n = ProjectsTexts::of(this);
    const ProjectColorsPalette &p = ProjectColorsPalette::of(this);
    auto [view, column] = columnView(QStringLiteral("projectColorSheetFindMoreView"));
    // Without a flag nothing is short, so the spares and the resolve button are left out and only
    // the other kits remain.
    if (color.issue) {
        column->addWidget(textLabel(l10n.whereToFindMore(), 16, p.text, QFont::Bold));
        column->addSpacing(10);
        if (color.spares > 0) {
            column->addWidget(buildSparesToTake(color));
        } else {
            auto *none = textLabel(
                l10n.noSparesOfDrillType(drillTypeTitle(l10n, controller_.project()->drillType)),
                13,
                p.mutedText);
            none->setObjectName(QStringLiteral("projectColorSheetNoSpares"));
            column->addWidget(none);
            // Spares of other drill types are offered here only when there are none of the kit's
            // own type; otherwise the card for taking spares comes first and alone.
            for (const SparesOfType &entry : color.otherTypeSpares)
                column->addWidget(buildOtherTypeSpares(color, entry));
        }
        column->addSpacing(20);
    }
    column->addWidget(buildOtherKits(color));
    if (color.issue) {
        column->addSpacing(14);
        auto *resolve = sheetButton(QStringLiteral("projectColorSheetMarkResolved"),
            l10n.markResolved(),
            textButtonLook(p.accent, Qt::AlignCenter));
        connect(resolve, &QAbstractButton::clicked, this, [this] {
            finishInBackground(markResolved(), QStringLiteral("Resolving the flag failed: "));
        });
        column->addWidget(resolve, 0, Qt::AlignHCenter);
        auto *hint = textLabel(l10n.markResolvedHint(), 12, p.mutedText);
        hint->setAlignment(Qt::AlignHCenter);
        column->addWidget(hint);
    }
    return view;
}

// The origin is remembered only for the find-more view; going to the colour view clears it.
// Rebuilding at once works even from a click in the old content, as dropContent() deletes that
// later.
void ProjectColorSheetBody::showView(View view, bool fromColourView)
{
    view_ = view;
    cameFromColourView_ = view == View::findMore && fromColourView;
    rebuild();
}

void ProjectColorSheetBody::startTyping(double bags)
{
    typing_ = true;
    // Emptied so that the rebuild carries nothing over and the check after it tells whether a
    // field was really built. None is built when the colour is gone, for example.
    typedBags_ = nullptr;
    rebuild();
    if (!typedBags_)
        return;
    typedBags_->setText(formattedDouble(bags).value_or(QString()));
    // The whole amount is selected, so the first key replaces it. An amount that cannot be
    // formatted leaves the field empty.
    typedBags_->selectAll();
    typedBags_->setFocus(Qt::OtherFocusReason);
}

// typing_ is cleared before anything else, so a further focus loss ends at the first check. The
// text has to be read before the pointer is emptied.
void ProjectColorSheetBody::saveTypedBags()
{
    if (!typing_)
        return;
    typing_ = false;
    const std::optional<double> bags
        = typedBags_ ? parseTypedBags(typedBags_->text()) : std::nullopt;
    typedBags_ = nullptr;
    // The stepper comes back now, whether or not the text was an amount.
    scheduleRebuild();
    if (bags)
        finishInBackground(setTypedSpares(*bags), QStringLiteral("Setting the spares failed: "));
}

// Losing the focus ends the typing, with two exceptions: the exchange of the content in rebuild(),
// and a switch to another window, after which the person goes on typing where they were.
bool ProjectColorSheetBody::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == typedBags_ && event->type() == QEvent::FocusOut && !swapping_
        && static_cast<QFocusEvent *>(event)->reason() != Qt::ActiveWindowFocusReason)
        saveTypedBags();
    return QWidget::eventFilter(watched, event);
}

// Takes the focus from the amount field, which saves its text. Outside typing, a press leaves the
// focus as it is.
void ProjectColorSheetBody::mousePressEvent(QMouseEvent *event)
{
    if (typing_)
        setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

// Texts and colours are fixed while the content is built, so a new language or theme needs a new
// content. Scheduling it joins several such events into one rebuild.
void ProjectColorSheetBody::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange || isThemeChange(event))
        scheduleRebuild();
    QWidget::changeEvent(event);
}

// The flag is not set back, so the callback runs at most once from here. This is needed because
// each rebuild() without a colour asks to close, and the coroutines ask as well.
void ProjectColorSheetBody::closeOnce()
{
    if (closing_)
        return;
    closing_ = true;
    // After the current turn, and only while the body is still there.
    QTimer::singleShot(0, this, [this] {
        if (onClose_)
            onClose_();
    });
}

SnackBarHost *ProjectColorSheetBody::nearestMessenger() const
{
    return SnackBarHost::of(this);
}

// Without a host no undo can be offered, and the change simply stands. A message still showing is
// taken away first, so the visible undo belongs to the latest change.
void ProjectColorSheetBody::showUndoOn(
    SnackBarHost *host, const QString &text, std::function<QCoro::Task<>()> undo)
{
    if (!host)
        return;
    host->hideMessage();
    host->showMessage({ text,
        kUndoDuration,
        undoAction(ProjectsTexts::of(this),
            [undo = std::move(undo)] {
                if (undo)
                    finishInBackground(
                        undo(), QStringLiteral("Undoing the colour change failed: "));
            }),
        std::nullopt });
}

// No change means no message, so an undo is offered only for something that was stored.
void ProjectColorSheetBody::showSparesChanged(const std::optional<SparesChange> &change)
{
    if (!change)
        return;
    showUndoOn(nearestMessenger(),
        ProjectsTexts::of(this).sparesChanged(
            formattedBags(change->before), formattedBags(change->after)),
        change->undo);
}

// The body can be closed during the wait. `self` turns empty then, and the result is dropped
// without touching any member; the other coroutines below keep to the same rule.
QCoro::Task<> ProjectColorSheetBody::changeSpares(double delta)
{
    QPointer<ProjectColorSheetBody> self(this);
    auto task = controller_.changeSpares(colorId_, delta);
    const std::optional<SparesChange> result = co_await std::move(task);
    if (self)
        showSparesChanged(result);
}

QCoro::Task<> ProjectColorSheetBody::setTypedSpares(double bags)
{
    QPointer<ProjectColorSheetBody> self(this);
    auto task = controller_.setSpares(colorId_, bags);
    const std::optional<SparesChange> result = co_await std::move(task);
    if (self)
        showSparesChanged(result);
}

// `bags` is the amount shown on the button when it was pressed and appears only in the message.
// What is moved is decided by the controller from the drill type.
QCoro::Task<> ProjectColorSheetBody::moveSpares(DrillType from, double bags)
{
    QPointer<ProjectColorSheetBody> self(this);
    auto task = controller_.moveSpares(colorId_, from);
    const std::optional<SparesChange> result = co_await std::move(task);
    if (!self || !result)
        co_return;
    const ProjectsTexts &l10n = ProjectsTexts::of(this);
    showUndoOn(nearestMessenger(),
        l10n.sparesMoved(
            bagsAmountLabel(l10n, bags), drillTypeTitle(l10n, controller_.project()->drillType)),
        result->undo);
}

// There are three outcomes. If the flag was resolved and the page has a message host, the undo
// goes there and the sheet closes; if it was resolved without such a host, the body returns to the
// colour view and shows the undo itself; if the spares covered only a part, the view stays and the
// undo appears in it.
QCoro::Task<> ProjectColorSheetBody::takeFromSpares()
{
    QPointer<ProjectColorSheetBody> self(this);
    auto task = controller_.takeFromSpares(colorId_);
    const std::optional<SparesTaken> result = co_await std::move(task);
    if (!self || !result)
        co_return;
    const ProjectsTexts &l10n = ProjectsTexts::of(this);
    const QString text = l10n.tookFromSpares(bagsAmountLabel(l10n, result->bags()));
    if (result->resolved && outerMessenger_) {
        showUndoOn(outerMessenger_, text, result->undo);
        closeOnce();
        co_return;
    }
    if (result->resolved)
        showView(View::colour, false);
    showUndoOn(nearestMessenger(), text, result->undo);
}

// removing_ serves as the lock against a second press and as the copy that shownColor() falls back
// on. After a success it stays set, so the colour remains visible until the sheet has closed.
QCoro::Task<> ProjectColorSheetBody::removeFromKit()
{
    if (removing_)
        co_return;
    removing_ = controller_.state().colorById(colorId_);
    if (!removing_)
        co_return;
    // Taken before the wait, as the colour may have left the state by the time the message needs
    // its code.
    const QString code = displayCodeOf(removing_->item);
    QPointer<ProjectColorSheetBody> self(this);
    auto task = controller_.removeColor(colorId_);
    const std::optional<ColourRemoved> result = co_await std::move(task);
    if (!self)
        co_return;
    // Nothing was removed: the lock is released and the rebuild shows the colour as it is stored
    // now.
    if (!result) {
        removing_.reset();
        rebuild();
        co_return;
    }
    // The message goes to the page's host because the sheet is about to close. Without that host
    // the removal is final as far as this sheet goes.
    if (outerMessenger_)
        showUndoOn(
            outerMessenger_, ProjectsTexts::of(this).colorRemovedFromKit(code), result->undo);
    closeOnce();
}

// Closes without a message. The body may already be gone if it was closed by hand during the wait.
QCoro::Task<> ProjectColorSheetBody::markResolved()
{
    QPointer<ProjectColorSheetBody> self(this);
    auto task = controller_.markResolved(colorId_);
    co_await std::move(task);
    if (self)
        closeOnce();
}

// Builds nothing and ends when there is no navigator around `context`.
QCoro::Task<> showProjectColorSheet(QWidget *context,
    QString colorId,
    ProjectColorsController &controller,
    PhotoThumbnails *thumbnails)
{
    Navigator *navigator = Navigator::of(context);
    if (!navigator)
        co_return;
    // Looked up from the page that opens the sheet, so messages can outlast the sheet. A host that
    // ends earlier leaves an empty pointer, and the body checks for that.
    const QPointer<SnackBarHost> outer = SnackBarHost::of(context);
    // The body needs a callback to the route, but the route can be made only once the sheet around
    // the body exists. This shared holder is filled in last and breaks the circle. The QPointer in
    // it empties when the route is gone, so a late close does nothing.
    auto route = std::make_shared<QPointer<ProjectColorSheetRoute>>();
    auto *body = new ProjectColorSheetBody(
        controller,
        thumbnails,
        std::move(colorId),
        [route] {
            if (*route)
                (*route)->dismiss();
        },
        true,
        outer);
    useAppRoles(body);
    // A press above goes through the route's own handling of outside presses and not straight to
    // dismiss(), so the route's rules for such presses apply.
    auto *sheet = new ProjectColorBottomSheet(body, [route] {
        if (*route)
            (*route)->pressAbove();
    });
    Route::Options options;
    options.name = QStringLiteral("Project Color");
    options.barrierColor = AppTheme::of(context).app().barrier;
    *route = new ProjectColorSheetRoute(sheet, options);
    auto showing = navigator->push(RouteHandle<>(route->data()));
    co_await std::move(showing);
}

} // namespace mosalo
