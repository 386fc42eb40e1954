/*
 * Builds the title, section header and notice cards of the project colours screens, and asks the
 * finish-leftovers question as a coroutine. The cards change no data: clicks and keys end in
 * signals for the owner. What they show comes in through constructors or setters and is kept in
 * members, so retranslate() can write the texts again after a language change, while painted fills
 * read the palette on each paint. The prompt answers through the route that holds it: answer()
 * closes the route with a value, and showFinishLeftoversPrompt() resumes with it.
 */
#include "pages/projects/project_colors/project_colors_notices.h"

#include "l10n/colour_labels.h"
#include "l10n/texts/projects_texts.h"
#include "pages/projects/project_colors/project_colors_text.h"
#include "styles/app_theme.h"
#include "styles/icon_codes.h"
#include "styles/roles_of.h"
#include "widgets/icon.h"
#include "widgets/localized_texts.h"
#include "widgets/message_dialog.h"
#include "widgets/navigator.h"
#include "widgets/project_colors_palette.h"
#include "widgets/rounded_frame.h"
#include "widgets/route.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace mosalo {

namespace {

// Opaque ARGB values for light and dark themes, used when the header is given no background.
constexpr QRgb kLightSectionBand = 0xFFEEEEEE;
constexpr QRgb kDarkSectionBand = 0xFF2D2D2D;
constexpr int kSectionHeaderHeight = 32;
constexpr int kBannerRadius = 12;
constexpr int kFinishedCardRadius = 14;
constexpr int kNoticeIconSize = 22;
constexpr int kButtonIconSize = 18;

// Only for use from the card's own paintEvent(), since Qt allows painting on a widget only there.
// No pen is set, so the fill runs to the widget's edge without an outline.
void paintCard(QWidget *card, const QColor &fill, int radius)
{
    QPainter painter(card);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(card->rect()), radius, radius);
}

// A card that is one button: a left click released inside it, Return, Enter or Space.
bool isCardClick(const QWidget *card, const QMouseEvent *event)
{
    // Qt sends the release to the widget that got the press, even when the pointer has since left
    // it. The test of the rectangle lets the user cancel a click by dragging off the card before
    // letting go.
    return event->button() == Qt::LeftButton && card->rect().contains(event->position().toPoint());
}

// Key_Return is the main key and Key_Enter the keypad's, so both are tested.
bool isCardKey(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
        || event->key() == Qt::Key_Space;
}

// "Kit · Round drills", the name left out with its separator when there is none.
QString kitLine(const ProjectsTexts &l10n, const Project &kit)
{
    const QString drills
        = l10n.drillTypeDrills(FilterLocalizations::drillTypeTitle(l10n, kit->drillType));
    // Trimming makes a name of blanks count as none, so the line never starts with a bare
    // separator.
    const QString name = kit->projectName.value_or(QString()).trimmed();
    return name.isEmpty() ? drills : name + QStringLiteral(" · ") + drills;
}

QString kitName(const Project &kit)
{
    return kit->projectName.value_or(QString()).trimmed();
}

} // namespace

// ---- ProjectColorsAppBarTitle ----

ProjectColorsAppBarTitle::ProjectColorsAppBarTitle(QString title, Project kit, QWidget *parent)
    : QWidget(parent)
    , title_(std::move(title))
    , kit_(std::move(kit))
{
    setObjectName(QStringLiteral("projectColorsAppBarTitle"));
    // The colour screens draw their bars on the page's own surface, so both lines take the
    // palette's text colour, the second at 92 %.
    titleLine_ = new ProjectColorsText(
        ProjectColorsText::role(&ProjectColorsPalette::text), QFont(), false, this);
    titleLine_->setObjectName(QStringLiteral("projectColorsAppBarTitleLine"));
    subtitleLine_ = new ProjectColorsText(
        [](const QWidget *view) {
            QColor color = ProjectColorsPalette::of(view).text;
            // Scales the palette's own alpha instead of replacing it: an opaque colour gets 0.92,
            // one at 0.5 gets 0.46.
            color.setAlphaF(color.alphaF() * 0.92F);
            return color;
        },
        ProjectColorsText::fontOf(13, QFont::Normal),
        false,
        this);
    subtitleLine_->setObjectName(QStringLiteral("projectColorsAppBarSubtitle"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(titleLine_);
    column->addWidget(subtitleLine_);
    // The title line was built with a placeholder font, so restyle() has to run before it is
    // shown.
    restyle();
    retranslate();
}

void ProjectColorsAppBarTitle::setTitle(const QString &title)
{
    title_ = title;
    titleLine_->setText(title_);
}

void ProjectColorsAppBarTitle::setProject(const Project &kit)
{
    kit_ = kit;
    retranslate();
}

QString ProjectColorsAppBarTitle::title() const
{
    return titleLine_->text();
}

QString ProjectColorsAppBarTitle::subtitle() const
{
    return subtitleLine_->text();
}

void ProjectColorsAppBarTitle::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (isThemeChange(event))
        restyle();
}

// The title arrives ready-made and is written back as stored, so after a language change a
// translated one has to come in through setTitle(). The subtitle is looked up again from the kit.
void ProjectColorsAppBarTitle::retranslate()
{
    titleLine_->setText(title_);
    subtitleLine_->setText(kitLine(ProjectsTexts::of(this), kit_));
}

// Sets only the font, as both lines got their colours as functions of the view and not as fixed
// values. The test lets a theme event pass that comes before the line is built.
void ProjectColorsAppBarTitle::restyle()
{
    if (titleLine_)
        titleLine_->setTextFont(rolesOf(this).appBarTitle.font());
}

// ---- ProjectColorsSectionHeader ----

ProjectColorsSectionHeader::ProjectColorsSectionHeader(QString title,
    std::optional<QColor> background,
    std::optional<QColor> foreground,
    QWidget *parent)
    : QWidget(parent)
    , title_(std::move(title))
    , background_(background)
    , foreground_(foreground)
{
    setObjectName(QStringLiteral("projectColorsSectionHeader"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kSectionHeaderHeight);
    // The font is set on the widget itself, so sizeHint() and paintEvent() measure and draw with
    // the same one.
    setFont(ProjectColorsText::fontOf(13, QFont::Bold));
    setAccessibleName(title_);
}

void ProjectColorsSectionHeader::setTitle(const QString &title)
{
    title_ = title;
    setAccessibleName(title_);
    update();
}

// A background given by the caller wins in light and dark alike; without one the band follows the
// theme at each call.
QColor ProjectColorsSectionHeader::bandColor() const
{
    if (background_)
        return *background_;
    return QColor::fromRgba(rolesOf(this).isDark() ? kDarkSectionBand : kLightSectionBand);
}

QColor ProjectColorsSectionHeader::textColor() const
{
    return foreground_ ? *foreground_ : ProjectColorsPalette::of(this).text;
}

// The 32 px are the margins of 16 on each side that paintEvent() keeps clear. A header 320 px wide
// leaves 288 for the title, and a longer title ends in an ellipsis.
QSize ProjectColorsSectionHeader::sizeHint() const
{
    return { fontMetrics().horizontalAdvance(title_) + 32, kSectionHeaderHeight };
}

void ProjectColorsSectionHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), bandColor());
    painter.setPen(textColor());
    const QRect box = rect().adjusted(16, 0, -16, 0);
    painter.drawText(box,
        Qt::AlignLeft | Qt::AlignVCenter,
        fontMetrics().elidedText(title_, Qt::ElideRight, box.width()));
}

// Both colours are worked out while painting, so a repaint is all a theme change needs.
void ProjectColorsSectionHeader::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (isThemeChange(event))
        update();
}

// ---- SparesReviewBanner ----

SparesReviewBanner::SparesReviewBanner(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("sparesReviewBanner"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The icon and the texts are made without a parent; the layout set on the banner below makes
    // them its children.
    icon_ = new Icon(Icons::info, ProjectColorsPalette::of(this).accent, kNoticeIconSize);
    text_ = new ProjectColorsText(ProjectColorsText::role(&ProjectColorsPalette::text),
        ProjectColorsText::fontOf(14, QFont::Normal),
        true);
    text_->setObjectName(QStringLiteral("sparesReviewBannerText"));
    reviewLabel_ = new ProjectColorsText(ProjectColorsText::role(&ProjectColorsPalette::accent),
        ProjectColorsText::fontOf(14, QFont::DemiBold),
        false);
    reviewLabel_->setObjectName(QStringLiteral("sparesReviewBannerReview"));
    reviewLabel_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 16, 12);
    row->setSpacing(12);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    row->addWidget(text_, 1);
    row->addWidget(reviewLabel_, 0, Qt::AlignVCenter);
    retranslate();
}

void SparesReviewBanner::setReview(const SparesReview &review)
{
    review_ = review;
    retranslate();
}

QString SparesReviewBanner::text() const
{
    return text_->text();
}

void SparesReviewBanner::paintEvent(QPaintEvent *)
{
    paintCard(this, ProjectColorsPalette::of(this).accentFill, kBannerRadius);
}

// Anything but a left release inside the banner goes to QWidget, which ignores it so that it
// travels on to the parent.
void SparesReviewBanner::mouseReleaseEvent(QMouseEvent *event)
{
    if (isCardClick(this, event))
        Q_EMIT reviewRequested();
    else
        QWidget::mouseReleaseEvent(event);
}

// Keys the banner has no use for, such as Escape, go on to the parents through QWidget.
void SparesReviewBanner::keyPressEvent(QKeyEvent *event)
{
    if (isCardKey(event))
        Q_EMIT reviewRequested();
    else
        QWidget::keyPressEvent(event);
}

void SparesReviewBanner::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    } else if (isThemeChange(event)) {
        // The icon was given a fixed colour at construction, so it needs the new accent; the
        // background is read from the palette in paintEvent().
        icon_->setColor(ProjectColorsPalette::of(this).accent);
        update();
    }
}

void SparesReviewBanner::retranslate()
{
    const ProjectsTexts &l10n = ProjectsTexts::of(this);
    text_->setText(l10n.sparesOnlyUnderType(
        review_.colors.size(), FilterLocalizations::drillTypeTitle(l10n, review_.drillType)));
    reviewLabel_->setText(l10n.review());
    // The label's width is fixed, so it has to be measured again after each new text; otherwise a
    // longer translation would not fit. The message takes the remaining width.
    reviewLabel_->setFixedWidth(reviewLabel_->sizeHint().width());
    setAccessibleName(text_->text());
    setAccessibleDescription(l10n.review());
}

// ---- FinishedKitCard ----

FinishedKitCard::FinishedKitCard(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("finishedKitCard"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    title_ = new ProjectColorsText(ProjectColorsText::role(&ProjectColorsPalette::text),
        ProjectColorsText::fontOf(16, QFont::Bold),
        true);
    title_->setObjectName(QStringLiteral("finishedKitCardTitle"));
    body_ = new ProjectColorsText(ProjectColorsText::role(&ProjectColorsPalette::text),
        ProjectColorsText::fontOf(14, QFont::Normal),
        true);
    body_->setObjectName(QStringLiteral("finishedKitCardBody"));
    add_ = new QPushButton;
    add_->setObjectName(QStringLiteral("finishedKitCardAdd"));
    addMore_ = new QPushButton;
    addMore_->setObjectName(QStringLiteral("finishedKitCardAddMore"));
    addMore_->hide();
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 4, 0, 0);
    buttons->addWidget(add_);
    buttons->addWidget(addMore_);
    buttons->addStretch(1);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(6);
    column->addWidget(title_);
    column->addWidget(body_);
    column->addLayout(buttons);
    // Both buttons send the same signal, so the owner need not know which one is shown.
    connect(add_, &QPushButton::clicked, this, &FinishedKitCard::addLeftoversRequested);
    connect(addMore_, &QPushButton::clicked, this, &FinishedKitCard::addLeftoversRequested);
    add_->setIcon(Icon::icon(Icons::add, rolesOf(this).raisedButton.foreground, kButtonIconSize));
    // This has to come after the layouts have given the buttons a parent: retranslate() calls
    // setVisible(true) on one of them, and a widget without a parent would open as a window of its
    // own.
    retranslate();
}

void FinishedKitCard::setProject(const Project &kit)
{
    kit_ = kit;
    retranslate();
}

QString FinishedKitCard::title() const
{
    return title_->text();
}

QString FinishedKitCard::body() const
{
    return body_->text();
}

// Picks the button by the same test on leftovers that retranslate() uses to show one and hide the
// other, so the two have to change together.
QPushButton *FinishedKitCard::button() const
{
    return kit_->leftovers ? addMore_ : add_;
}

void FinishedKitCard::paintEvent(QPaintEvent *)
{
    paintCard(this, ProjectColorsPalette::of(this).highlightFill, kFinishedCardRadius);
}

void FinishedKitCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    } else if (isThemeChange(event) && add_) {
        // The icon is drawn in one colour, so a theme change needs a new one. The test of `add_`
        // above skips theme events that come before the button is built.
        add_->setIcon(
            Icon::icon(Icons::add, rolesOf(this).raisedButton.foreground, kButtonIconSize));
        update();
    }
}

// Recorded leftovers come first, whatever the status, so an abandoned kit with leftovers shows
// their date and total. Without them, any status other than abandoned is treated as finished.
void FinishedKitCard::retranslate()
{
    const ProjectsTexts &l10n = ProjectsTexts::of(this);
    if (const auto &leftovers = kit_->leftovers) {
        // The summary takes the number of entries and their sum: amounts of 0.5, 1 and 2 give 3
        // entries and 3.5 bags.
        double bags = 0;
        for (const double amount : leftovers->bags)
            bags += amount;
        title_->setText(l10n.leftoversAddedOn(shortDateLabel(l10n, leftovers->addedAt)));
        body_->setText(l10n.leftoversSummary(leftovers->bags.size(), bagsAmountLabel(l10n, bags)));
    } else if (kit_->status == ProjectStatusTypes::abandoned) {
        // A kit without the date falls back to the plain status text, which also keeps an empty
        // optional from being read.
        title_->setText(kit_->dateAbandoned
                ? l10n.kitAbandonedOn(shortDateLabel(l10n, *kit_->dateAbandoned))
                : l10n.statusAbandoned());
        body_->setText(l10n.kitFinishedCardBody());
    } else {
        title_->setText(kit_->dateFinished
                ? l10n.kitFinishedOn(shortDateLabel(l10n, *kit_->dateFinished))
                : l10n.finished());
        body_->setText(l10n.kitFinishedCardBody());
    }
    add_->setText(l10n.addLeftovers());
    addMore_->setText(l10n.addMoreLeftovers());
    const bool recorded = kit_->leftovers.has_value();
    add_->setVisible(!recorded);
    addMore_->setVisible(recorded);
}

// ---- StickerSheetOffer ----

StickerSheetOffer::StickerSheetOffer(int symbolCount, QWidget *parent)
    : QWidget(parent)
    , symbolCount_(symbolCount)
{
    setObjectName(QStringLiteral("stickerSheetOffer"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    icon_ = new Icon(Icons::print, ProjectColorsPalette::of(this).accent, kNoticeIconSize);
    text_ = new ProjectColorsText(ProjectColorsText::role(&ProjectColorsPalette::text),
        ProjectColorsText::fontOf(14, QFont::Normal),
        true);
    text_->setObjectName(QStringLiteral("stickerSheetOfferText"));
    title_ = new ProjectColorsText(ProjectColorsText::role(&ProjectColorsPalette::accent),
        ProjectColorsText::fontOf(14, QFont::DemiBold),
        false);
    title_->setObjectName(QStringLiteral("stickerSheetOfferTitle"));
    close_ = new QToolButton;
    close_->setObjectName(QStringLiteral("stickerSheetOfferClose"));
    close_->setAutoRaise(true);
    close_->setIconSize(QSize(kButtonIconSize, kButtonIconSize));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(text_);
    texts->addWidget(title_);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 8, 12);
    row->setSpacing(12);
    row->addWidget(icon_, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
    row->addWidget(close_, 0, Qt::AlignTop);
    // A left click on the close button is taken by the button itself, so dismissing the offer does
    // not also reach the card and ask to open it.
    connect(close_, &QToolButton::clicked, this, &StickerSheetOffer::dismissRequested);
    restyle();
    retranslate();
}

QString StickerSheetOffer::text() const
{
    return text_->text();
}

void StickerSheetOffer::paintEvent(QPaintEvent *)
{
    paintCard(this, ProjectColorsPalette::of(this).highlightFill, kBannerRadius);
}

void StickerSheetOffer::mouseReleaseEvent(QMouseEvent *event)
{
    if (isCardClick(this, event))
        Q_EMIT openRequested();
    else
        QWidget::mouseReleaseEvent(event);
}

void StickerSheetOffer::keyPressEvent(QKeyEvent *event)
{
    if (isCardKey(event))
        Q_EMIT openRequested();
    else
        QWidget::keyPressEvent(event);
}

void StickerSheetOffer::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (isThemeChange(event))
        restyle();
}

void StickerSheetOffer::retranslate()
{
    const ProjectsTexts &l10n = ProjectsTexts::of(this);
    text_->setText(l10n.stickerSheetOfferText(symbolCount_));
    title_->setText(l10n.stickerSheetTitle());
    // The button shows only an icon, so its meaning has to come from the tooltip and the
    // accessible name.
    close_->setToolTip(l10n.close());
    close_->setAccessibleName(l10n.close());
    setAccessibleName(text_->text());
}

void StickerSheetOffer::restyle()
{
    // A theme event can reach restyle() during construction. `close_` is built after `icon_`, so
    // once it is set both can be used.
    if (!close_)
        return;
    const ProjectColorsPalette &palette = ProjectColorsPalette::of(this);
    icon_->setColor(palette.accent);
    close_->setIcon(Icon::icon(Icons::close, palette.mutedText, kButtonIconSize));
    update();
}

// ---- The finish-leftovers prompt ----

namespace {

constexpr QSize kPromptMaxSize { 480, 360 };
constexpr int kPromptWidth = 400;

// The prompt's body: the title, the question with its note, "Not now" and "Add leftovers".
// Ctrl+Enter answers "Add leftovers"; Escape and a click outside dismiss it.
class FinishPromptBody final : public QWidget {
public:
    explicit FinishPromptBody(Project kit, const ThemeData &roles)
        : kit_(std::move(kit))
    {
        setObjectName(QStringLiteral("finishLeftoversPrompt"));
        setMinimumWidth(kPromptWidth);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(24, 24, 16, 12);
        column->setSpacing(14);
        // The title's function holds its own copy of the kit and not `this`, so it does not depend
        // on the body's lifetime.
        const Project shown = kit_;
        title_ = makeDialogTitle(LocalizedText([shown](const ProjectsTexts &l10n) {
            const QString name = kitName(shown);
            const bool abandoned = shown->status == ProjectStatusTypes::abandoned;
            // A kit without a name gets just the status text, so no sentence is built around an
            // empty name.
            if (name.isEmpty())
                return abandoned ? l10n.statusAbandoned() : l10n.finished();
            return abandoned ? l10n.kitIsAbandoned(name) : l10n.kitIsFinished(name);
        }),
            QStringLiteral("finishLeftoversPromptTitle"),
            roles);
        text_ = new QLabel;
        text_->setObjectName(QStringLiteral("finishLeftoversPromptText"));
        text_->setWordWrap(true);
        // Plain text keeps QLabel from reading markup into the text and preserves the blank line
        // that retranslate() puts between question and note.
        text_->setTextFormat(Qt::PlainText);
        text_->setFont(roles.text.bodyMedium.font());
        notNow_ = new QPushButton;
        notNow_->setObjectName(QStringLiteral("finishLeftoversPromptNotNow"));
        notNow_->setFlat(true);
        add_ = new QPushButton;
        add_->setObjectName(QStringLiteral("finishLeftoversPromptAdd"));
        add_->setDefault(true);
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addStretch(1);
        row->addWidget(notNow_);
        row->addWidget(add_);
        column->addWidget(title_);
        column->addWidget(text_);
        column->addSpacing(6);
        column->addLayout(row);
        connect(notNow_, &QPushButton::clicked, this, [this] { answer(false); });
        connect(add_, &QPushButton::clicked, this, [this] { answer(true); });
        // Each of the two Enter keys needs a shortcut of its own. The context limits them to times
        // when the focus is in the prompt or one of its children.
        for (const QKeySequence &keys :
            { QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter) }) {
            auto *confirm = new QShortcut(keys, this);
            confirm->setContext(Qt::WidgetWithChildrenShortcut);
            connect(confirm, &QShortcut::activated, this, [this] { answer(true); });
        }
        retranslate();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::LanguageChange && text_)
            retranslate();
    }

private:
    // Closing the route with the value is what wakes the waiting coroutine, so the body has to sit
    // in a route pushed with a RouteHandle of the same type, bool.
    void answer(bool add) { RouteHandle<bool>::of(this).close(add); }

    // Leaves the title alone, because that was handed over as a function of the texts and not as a
    // finished string.
    void retranslate()
    {
        const ProjectsTexts &l10n = ProjectsTexts::of(this);
        text_->setText(l10n.finishPromptQuestion(kit_->bagsRequired.size()) + QStringLiteral("\n\n")
            + l10n.finishPromptLater());
        notNow_->setText(l10n.notNow());
        add_->setText(l10n.addLeftovers());
    }

    Project kit_;
    QLabel *title_ = nullptr;
    QLabel *text_ = nullptr;
    QPushButton *notNow_ = nullptr;
    QPushButton *add_ = nullptr;
};

} // namespace

// Returns true only for "Add leftovers". `kit` comes by value so that the coroutine owns it across
// the wait, and `context` is not touched by this function once the prompt has been pushed.
QCoro::Task<bool> showFinishLeftoversPrompt(
    QWidget *context, Project kit, bool useRootNavigator, bool desktopTheme)
{
    Navigator *navigator = nullptr;
    if (context)
        navigator = useRootNavigator ? Navigator::rootOf(context) : Navigator::of(context);
    // Without a context or a navigator nobody can be asked, and that counts as no. The check comes
    // before the body is made, so no widget is left without an owner.
    if (!navigator)
        co_return false;
    const QString routeName = QStringLiteral("Finish Leftovers Prompt");
    const AppTheme &theme = AppTheme::of(context);
    auto *body = new FinishPromptBody(std::move(kit), desktopTheme ? theme.desktop() : theme.app());
    CenteredRoute *route = nullptr;
    if (desktopTheme) {
        // The desktop dialogs' panel: the surface with an outline, in the desktop roles.
        auto *frame = new RoundedFrame(body, [](const ThemeData &roles) {
            return RoundedFrame::Look {
                roles.scheme.surface, roles.scheme.outlineVariant, kBannerRadius, false
            };
        });
        Route::Options options;
        options.name = routeName;
        options.barrierColor = theme.desktop().barrier;
        route = new CenteredRoute(frame, options, kPromptMaxSize);
    } else {
        route = makeDialogRoute(context, body, routeName, kPromptMaxSize);
    }
    auto asking = navigator->push(RouteHandle<bool>(route));
    const std::optional<bool> answer = co_await std::move(asking);
    // A prompt dismissed without a value leaves the optional empty, which counts the same as "Not
    // now".
    co_return answer.value_or(false);
}

} // namespace mosalo
