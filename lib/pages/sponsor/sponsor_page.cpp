/*
 * Builds the sponsor page and the tier card on it. The constructor lays out the widgets first and
 * fills them afterwards: render() passes the holder's tier to the badge, retranslate() sets the
 * texts, and restyle() sets the fonts and the heart's colours. Later each runs on its own, after a
 * state change, a language change or a theme change. The badge looks up its icon, colours and name
 * from its tier and paints the card behind its labels.
 */
#include "pages/sponsor/sponsor_page.h"

#include "l10n/texts/sponsor_texts.h"
#include "pages/sponsor/sponsor_page_state_holder.h"
#include "styles/app_theme.h"
#include "styles/icon_codes.h"
#include "styles/sponsor_tier_look.h"
#include "styles/theme_style_sheet.h"
#include "widgets/filled_shape.h"
#include "widgets/icon.h"
#include "widgets/rounded_frame.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace mosalo {

namespace {

constexpr int kPadding = 20;
constexpr int kHeartSize = 48;
constexpr int kHeartCircle = 96;
constexpr int kBadgeRadius = 16;
constexpr int kBadgeShadowOffset = 4;
constexpr int kBadgeShadowBlur = 8;
constexpr int kTitleBarHeight = 56;

} // namespace

SponsorTierBadge::SponsorTierBadge(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("sponsorBadge"));
    // The margins hold the shadow's room plus the card's padding: 8 + 20 = 28 at the sides and 8 +
    // 4 + 16 = 28 below. paintEvent() takes off the same 8 and 4 to find the card, so both places
    // must change together.
    auto *row = new QHBoxLayout(this);
    // Room around the card for its shadow.
    row->setContentsMargins(kBadgeShadowBlur + 20,
        kBadgeShadowBlur + 16,
        kBadgeShadowBlur + 20,
        kBadgeShadowBlur + kBadgeShadowOffset + 16);
    row->setSpacing(16);
    icon_ = new Icon(0, Qt::white, 28, this);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    thanks_ = new QLabel(this);
    thanks_->setObjectName(QStringLiteral("sponsorThanks"));
    thanks_->setFont(TextStyle { 12, QFont::Normal, {}, 0.0, 0.0 }.font());
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("sponsorTierTitle"));
    title_->setFont(TextStyle { 18, QFont::Bold, {}, 0.0, 0.0 }.font());
    column->addWidget(thanks_);
    column->addWidget(title_);
    row->addLayout(column, 1);
    // Hidden explicitly, so that showing the page does not show a badge without a tier.
    setVisible(false);
    retranslate();
}

// Stores the tier before calling retranslate(), which reads it to choose the title. The look is
// asked for none too, so sponsorTierLook() has to accept it.
void SponsorTierBadge::setTier(SponsorTier tier)
{
    tier_ = tier;
    icon_->setCodePoint(sponsorTierLook(tier).icon);
    retranslate();
    setVisible(tier != SponsorTier::none);
    update();
}

void SponsorTierBadge::retranslate()
{
    const SponsorTexts &l10n = SponsorTexts::of(this);
    thanks_->setText(l10n.thankYou());
    // The tier's name is the same in every language.
    title_->setText(
        tier_ == SponsorTier::none ? QString() : l10n.youAreASponsor(sponsorTierLook(tier_).name));
}

void SponsorTierBadge::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void SponsorTierBadge::paintEvent(QPaintEvent *)
{
    if (tier_ == SponsorTier::none)
        return;
    const SponsorTierLook look = sponsorTierLook(tier_);
    const QRectF card = QRectF(rect()).adjusted(kBadgeShadowBlur,
        kBadgeShadowBlur,
        -kBadgeShadowBlur,
        -kBadgeShadowBlur - kBadgeShadowOffset);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shadow goes first, as the card's gradient has to cover its middle.
    paintSoftShadow(painter,
        card,
        kBadgeRadius,
        withOpacity(look.shadow, 0.3),
        kBadgeShadowOffset,
        kBadgeShadowBlur);
    QLinearGradient gradient(card.topLeft(), card.bottomRight());
    gradient.setColorAt(0.0, look.gradientStart);
    gradient.setColorAt(1.0, look.gradientEnd);
    // Without this the default pen would draw a thin outline around the card.
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(card, kBadgeRadius, kBadgeRadius);
}

// A null tier source leaves the tier at none, and an empty recordOpened is skipped. The callback
// runs once per page object, at the very end when the page is filled, and is not stored.
SponsorPage::SponsorPage(
    SponsorTierSource *tiers, const std::function<void()> &recordOpened, QWidget *parent)
    : QWidget(parent)
    , holder_(new SponsorPageStateHolder(tiers, this))
{
    setObjectName(QStringLiteral("sponsorPage"));
    // The phone-layout page: the application roles, in painting and in the style sheet.
    useAppRoles(this);
    // A QWidget subclass does not paint a style sheet's background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto *titleBar = new QWidget(this);
    titleBar->setObjectName(QStringLiteral("sponsorTitleBar"));
    titleBar->setAttribute(Qt::WA_StyledBackground);
    titleBar->setFixedHeight(kTitleBarHeight);
    auto *bar = new QHBoxLayout(titleBar);
    bar->setContentsMargins(kPadding, 0, kPadding, 0);
    titleBarText_ = new QLabel(titleBar);
    titleBarText_->setObjectName(QStringLiteral("sponsorPageTitle"));
    bar->addWidget(titleBarText_);
    page->addWidget(titleBar);

    auto *scroll = new QScrollArea(this);
    // Makes the body follow the viewport's width, which lets the word-wrapped labels break where
    // the visible page ends.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The page's background shows through the scrolled column.
    scroll->viewport()->setAutoFillBackground(false);
    auto *body = new QWidget(scroll);
    body->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(kPadding, kPadding + 12, kPadding, kPadding);
    column->setSpacing(16);

    // A radius of half the side, 48, turns the square into a circle.
    heartCircle_ = new FilledShape(QSize(kHeartCircle, kHeartCircle), kHeartCircle / 2.0, body);
    // Transparent until restyle() gives it the theme's colour.
    heart_ = new Icon(Icons::favorite, Qt::transparent, kHeartSize, heartCircle_);
    // No layout manages the heart, so it is centred by hand: (96 - 48) / 2 = 24 on both axes.
    heart_->move((kHeartCircle - kHeartSize) / 2, (kHeartCircle - kHeartSize) / 2);
    column->addWidget(heartCircle_, 0, Qt::AlignHCenter);

    title_ = new QLabel(body);
    title_->setObjectName(QStringLiteral("sponsorTitle"));
    title_->setAlignment(Qt::AlignCenter);
    title_->setWordWrap(true);
    column->addWidget(title_);

    description_ = new QLabel(body);
    description_->setObjectName(QStringLiteral("sponsorDescription"));
    description_->setAlignment(Qt::AlignCenter);
    description_->setWordWrap(true);
    description_->setTextFormat(Qt::RichText);
    column->addWidget(description_);
    // The column already keeps 16 between its items, so 8 more makes a gap of 24.
    column->addSpacing(24 - 16);

    badge_ = new SponsorTierBadge(body);
    column->addWidget(badge_);
    // The stretch takes the spare height, which keeps the content at the top.
    column->addStretch(1);
    scroll->setWidget(body);
    page->addWidget(scroll, 1);

    connect(holder_, &StateHolderBase::stateChanged, this, &SponsorPage::render);
    render();
    retranslate();
    restyle();
    if (recordOpened)
        recordOpened();
}

void SponsorPage::render()
{
    badge_->setTier(holder_->state().tier);
}

void SponsorPage::retranslate()
{
    const SponsorTexts &l10n = SponsorTexts::of(this);
    titleBarText_->setText(l10n.supportDevelopment());
    title_->setText(l10n.supportMosalo());
    // The line height of 150% needs rich text, so the translated text is escaped: an ampersand or
    // angle bracket in it is shown instead of being read as markup.
    description_->setText(QStringLiteral("<p style=\"line-height:150%\">%1</p>")
                              .arg(l10n.sponsorDescription().toHtmlEscaped()));
}

void SponsorPage::restyle()
{
    // Colours of the page, its title bar and its labels come from the application's style
    // sheet; the fonts and the painted heart are set here.
    const ThemeData &t = AppTheme::of(this).rolesFor(this);
    titleBarText_->setFont(t.appBarTitle.font());
    title_->setFont(t.text.headlineLarge.withSize(24).withWeight(QFont::Bold).font());
    description_->setFont(t.text.bodySmall.withSize(15).font());
    heartCircle_->setColor(withOpacity(t.scheme.primary, 0.15));
    heart_->setColor(t.scheme.primary);
}

void SponsorPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (isThemeChange(event))
        restyle();
    QWidget::changeEvent(event);
}

} // namespace mosalo
