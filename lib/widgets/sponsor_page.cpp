/*
 * Builds a scrolling page under a fixed title bar: a heart in a circle, two texts and the badge
 * card of the sponsor tier. The tier reaches the badge through setTier(), once at construction and
 * again on each tierChanged(). setTier() updates the icon and title, and paintEvent() looks the
 * card's colours up from the stored tier. Theme colours take another path: restyle() runs near the
 * end of construction and whenever the theme changes, and it does not set the badge's colours,
 * which do not come from the theme.
 */
#include "widgets/sponsor_page.h"

#include "services/sponsor_tier_source.h"
#include "styles/app_theme.h"
#include "styles/sponsor_tier_look.h"
#include "styles/theme_style_sheet.h"
#include "widgets/filled_shape.h"
#include "widgets/icon.h"
#include "widgets/rounded_frame.h"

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

SponsorTierBadge::SponsorTierBadge(SponsorPageTexts texts, QWidget *parent)
    : QWidget(parent), texts_(std::move(texts))
{
    setObjectName(QStringLiteral("sponsorBadge"));
    auto *row = new QHBoxLayout(this);
    // Room around the card for its shadow.
    row->setContentsMargins(kBadgeShadowBlur + 20, kBadgeShadowBlur + 16, kBadgeShadowBlur + 20,
                            kBadgeShadowBlur + kBadgeShadowOffset + 16);
    row->setSpacing(16);
    // Code point 0 is only a start value: the badge stays hidden until setTier() has set the
    // tier's icon.
    icon_ = new Icon(0, Qt::white, 28, this);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    thanks_ = new QLabel(texts_.thankYou, this);
    thanks_->setObjectName(QStringLiteral("sponsorThanks"));
    styleLabel(thanks_, TextStyle{12, QFont::Normal, withOpacity(Qt::white, 0.7), 0.0, 0.0});
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("sponsorTierTitle"));
    styleLabel(title_, TextStyle{18, QFont::Bold, Qt::white, 0.0, 0.0});
    column->addWidget(thanks_);
    column->addWidget(title_);
    row->addLayout(column, 1);
    setVisible(false);
}

void SponsorTierBadge::setTier(SponsorTier tier)
{
    tier_ = tier;
    const SponsorTierLook look = sponsorTierLook(tier);
    icon_->setCodePoint(look.icon);
    // An unset youAreASponsor leaves the title empty; calling an empty std::function would throw.
    title_->setText(tier == SponsorTier::none || !texts_.youAreASponsor ? QString()
                                                                        : texts_.youAreASponsor(look.name));
    setVisible(tier != SponsorTier::none);
    // The gradient and shadow depend on the tier, so a change between two tiers needs a repaint
    // even if the size stays the same.
    update();
}

void SponsorTierBadge::paintEvent(QPaintEvent *)
{
    if (tier_ == SponsorTier::none)
        return;
    const SponsorTierLook look = sponsorTierLook(tier_);
    // These insets match the outer part of the layout margins: a badge of 300 by 100 gets a card
    // of 284 by 80, with 4 pixels more below for the shadow's offset. Change both together, or the
    // contents shift within the card.
    const QRectF card = QRectF(rect()).adjusted(kBadgeShadowBlur, kBadgeShadowBlur, -kBadgeShadowBlur,
                                                -kBadgeShadowBlur - kBadgeShadowOffset);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Painted before the card, which then covers the middle of the shadow.
    paintSoftShadow(painter, card, kBadgeRadius, withOpacity(look.shadow, 0.3), kBadgeShadowOffset,
                    kBadgeShadowBlur);
    QLinearGradient gradient(card.topLeft(), card.bottomRight());
    gradient.setColorAt(0.0, look.gradientStart);
    gradient.setColorAt(1.0, look.gradientEnd);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(card, kBadgeRadius, kBadgeRadius);
}

// `theme` is kept by reference and must outlive the page. `tiers` may be null, in which case the
// badge stays hidden.
SponsorPage::SponsorPage(SponsorTierSource *tiers, const AppTheme &theme, SponsorPageTexts texts,
                         const std::function<void()> &recordOpened, QWidget *parent)
    : QWidget(parent), tiers_(tiers), theme_(theme)
{
    setObjectName(QStringLiteral("sponsorPage"));
    // A QWidget subclass paints its style sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    titleBar_ = new QWidget(this);
    titleBar_->setObjectName(QStringLiteral("sponsorTitleBar"));
    titleBar_->setAttribute(Qt::WA_StyledBackground);
    titleBar_->setFixedHeight(kTitleBarHeight);
    auto *bar = new QHBoxLayout(titleBar_);
    bar->setContentsMargins(kPadding, 0, kPadding, 0);
    titleBarText_ = new QLabel(texts.supportDevelopment, titleBar_);
    titleBarText_->setObjectName(QStringLiteral("sponsorPageTitle"));
    bar->addWidget(titleBarText_);
    page->addWidget(titleBar_);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(kPadding, kPadding + 12, kPadding, kPadding);
    column->setSpacing(16);

    heartCircle_ = new FilledShape(QSize(kHeartCircle, kHeartCircle), kHeartCircle / 2.0, body);
    // Transparent until restyle() gives it the theme's colour. It is in no layout, so it is
    // centred by hand: (96 - 48) / 2 puts it 24 from the circle's left and top.
    heart_ = new Icon(Icons::favorite, Qt::transparent, kHeartSize, heartCircle_);
    heart_->move((kHeartCircle - kHeartSize) / 2, (kHeartCircle - kHeartSize) / 2);
    column->addWidget(heartCircle_, 0, Qt::AlignHCenter);

    title_ = new QLabel(texts.supportMosalo, body);
    title_->setObjectName(QStringLiteral("sponsorTitle"));
    title_->setAlignment(Qt::AlignCenter);
    title_->setWordWrap(true);
    column->addWidget(title_);

    description_ = new QLabel(body);
    description_->setObjectName(QStringLiteral("sponsorDescription"));
    description_->setAlignment(Qt::AlignCenter);
    description_->setWordWrap(true);
    description_->setTextFormat(Qt::RichText);
    // The description is escaped because the label reads it as rich text, used here for the line
    // height.
    description_->setText(QStringLiteral("<p style=\"line-height:150%\">%1</p>")
                              .arg(texts.sponsorDescription.toHtmlEscaped()));
    column->addWidget(description_);
    // Adds 8 to the column's spacing of 16, for 24 pixels between description and badge.
    column->addSpacing(24 - 16);

    // `texts` is moved away here, so the labels that read it must be built before this line.
    badge_ = new SponsorTierBadge(std::move(texts), body);
    column->addWidget(badge_);
    column->addStretch(1);
    scroll->setWidget(body);
    page->addWidget(scroll, 1);

    if (tiers_) {
        connect(tiers_, &SponsorTierSource::tierChanged, this,
                [this] { badge_->setTier(tiers_->currentTier()); });
        // The signal reports only later changes, so the present tier is read once here.
        badge_->setTier(tiers_->currentTier());
    }
    connect(&theme_, &AppTheme::changed, this, &SponsorPage::restyle);
    // Needs the labels and shapes above to exist, as it styles them through their pointers.
    restyle();
    if (recordOpened)
        recordOpened();
}

void SponsorPage::restyle()
{
    const ThemeData &t = theme_.app();
    // The page and title bar are matched by object name. The scroll area and its contents are
    // transparent so that the page's background shows through.
    setStyleSheet(QStringLiteral("#sponsorPage { background: %1; } #sponsorTitleBar { background: %2; }"
                                 " QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }")
                      .arg(cssColor(t.scaffoldBackground), cssColor(t.appBarBackground)));
    styleLabel(titleBarText_, t.appBarTitle);
    heartCircle_->setColor(withOpacity(t.scheme.primary, 0.15));
    heart_->setColor(t.scheme.primary);
    styleLabel(title_, t.text.headlineLarge.withSize(24).withWeight(QFont::Bold));
    styleLabel(description_, t.text.bodySmall.withSize(15));
}

} // namespace mosalo
