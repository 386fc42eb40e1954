/*
 * Shows one kit's facts as a stats strip above two columns of cards. The widgets are built once,
 * except for the tags row, which is added when tags are first found enabled; after that
 * retranslate sets the fixed titles and render refills the values and visibility from kit_. A new
 * kit, a language change and a change of the account preferences all end in render, so it must be
 * able to run repeatedly over whatever the previous kit left behind. Clicks go out through the
 * services and the actions, whose optional callbacks are tested before they are called.
 */
#include "desktop/projects/inspector/desktop_inspector_overview.h"

#include "desktop/library/library_api.h"
#include "desktop/projects/inspector/desktop_inspector_cards.h"
#include "desktop/tags/tags_api.h"
#include "l10n/date_labels.h"
#include "l10n/texts/desktop_projects_texts.h"
#include "models/currency.h"
#include "pages/tags/tags_api.h"
#include "repos/account_preferences.h"
#include "repos/projects_repository.h"
#include "services/money_format.h"
#include "styles/icon_codes.h"
#include "widgets/localized_texts.h"
#include "widgets/snack_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace mosalo {

using namespace inspector_cards;

namespace {

// The shares are stretch factors, not pixels. At a page width of 480 the padding leaves 444 and
// the spacing 430, which splits into 230 on the left and 200 on the right.
constexpr int kPadding = 18;
constexpr int kSpacing = 14;
constexpr int kLeftShare = 115;
constexpr int kRightShare = 100;

bool hasText(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

// A cover stored for the kit: the canvas-size tools work on it.
bool hasCover(const Project &kit)
{
    return hasText(kit->imageUrl);
}

// Tests only that both sides are present, not their values: 0 by 50 is complete here but not
// usable for hasUsableSize.
bool hasCompleteSize(const Project &kit)
{
    return kit->dimensions && kit->dimensions->width && kit->dimensions->height;
}

// A size the drills can be laid out in: both sides set and above zero.
bool hasUsableSize(const Project &kit)
{
    if (!hasCompleteSize(kit))
        return false;
    const double width = *kit->dimensions->width;
    const double height = *kit->dimensions->height;
    // The finiteness test matters for infinity, which would pass the comparison with zero.
    return std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0;
}

TimelineRows::Row timelineRow(
    const DesktopProjectsTexts &l10n, const QString &label, const std::optional<QDateTime> &date)
{
    // An absent date and an invalid one both give the "not set" text, with the row's flag false; a
    // real date loses its time of day.
    if (!date || !date->isValid())
        return { label, l10n.notSet(), false };
    return { label, longDateLabel(l10n, date->date()), true };
}

// Returns the column's box, owned by parent, and hands its layout back through the reference so
// that the caller can add cards to it.
QWidget *overviewColumn(const char *name, QWidget *parent, QVBoxLayout *&layout)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QLatin1String(name));
    // The two columns share the width by their stretch alone, whatever their contents ask for.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    box->setSizePolicy(policy);
    layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kSpacing);
    return box;
}

} // namespace

DesktopInspectorOverview::DesktopInspectorOverview(DesktopInspectorServices services,
    Project kit,
    DesktopInspectorOverviewActions actions,
    QWidget *parent)
    : QWidget(parent)
    , services_(std::move(services))
    , kit_(std::move(kit))
    , actions_(std::move(actions))
{
    setObjectName(QStringLiteral("inspectorOverview"));
    // retranslate and render write straight into the rows and cards, so the layout has to exist
    // before either runs.
    buildLayout();
    retranslate();
    // Amounts of a kit without its own currency follow the account's default.
    connect(&services_.accountPreferences,
        &AccountPreferences::changed,
        this,
        &DesktopInspectorOverview::render);
    render();
}

DesktopInspectorOverview::~DesktopInspectorOverview() = default;

void DesktopInspectorOverview::buildLayout()
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    page->setSpacing(kSpacing);
    strip_ = new StatsStrip(services_.timer, services_.tick, this);
    page->addWidget(strip_);

    auto *columns = new QHBoxLayout;
    columns->setSpacing(kSpacing);
    QVBoxLayout *left = nullptr;
    QVBoxLayout *right = nullptr;
    columns->addWidget(overviewColumn("overviewLeftColumn", this, left), kLeftShare);
    columns->addWidget(overviewColumn("overviewRightColumn", this, right), kRightShare);
    page->addLayout(columns);
    page->addStretch(1);

    details_ = new InspectorCard(true, this);
    details_->setObjectName(QStringLiteral("overviewDetailsCard"));
    const auto row = [this](const char *name) {
        auto *made = new DetailRow(details_);
        made->setObjectName(QLatin1String(name));
        details_->body()->addWidget(made);
        return made;
    };
    // The order of these calls is the order on screen. renderDetails lists the rows in the same
    // order to find the last one shown, so a new row has to be added in both places.
    sizeRow_ = row("overviewSizeRow");
    artistRow_ = row("overviewArtistRow");
    drillTypeRow_ = row("overviewDrillTypeRow");
    coverageRow_ = row("overviewCoverageRow");
    shopRow_ = row("overviewShopRow");
    priceRow_ = row("overviewPriceRow");
    soldPriceRow_ = row("overviewSoldPriceRow");
    // One connection serves both wordings of the button. It reads kit_ at the click, so it starts
    // with the current kit even after setKit.
    if (services_.startKitDrills)
        connect(sizeRow_->button(), &QAbstractButton::clicked, this, [this] {
            services_.startKitDrills(this, kit_);
        });
    left->addWidget(details_);

    notes_ = new InspectorCard(false, this);
    notes_->setObjectName(QStringLiteral("overviewNotesCard"));
    notesText_ = new NotesText(notes_);
    notes_->body()->addWidget(notesText_);
    left->addWidget(notes_);
    left->addStretch(1);

    timeline_ = new InspectorCard(false, this);
    timeline_->setObjectName(QStringLiteral("overviewTimelineCard"));
    timelineRows_ = new TimelineRows(timeline_);
    timeline_->body()->addWidget(timelineRows_);
    right->addWidget(timeline_);

    sessions_ = new SessionsCard(
        services_.timer,
        services_.tick,
        [this] {
            if (actions_.addPastTime)
                actions_.addPastTime();
        },
        [this] {
            if (actions_.viewLog)
                actions_.viewLog();
        },
        this);
    right->addWidget(sessions_);

    palette_ = new PaletteCard(
        services_.colors,
        [this] {
            if (actions_.showColors)
                actions_.showColors();
        },
        this);
    right->addWidget(palette_);
    right->addStretch(1);
}

void DesktopInspectorOverview::setKit(const Project &kit)
{
    // A kit sharing its payload with the one held has nothing new to show, so the whole refill is
    // skipped.
    if (kit.sharesPayloadWith(kit_))
        return;
    kit_ = kit;
    render();
}

void DesktopInspectorOverview::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        render();
    }
    QWidget::changeEvent(event);
}

void DesktopInspectorOverview::retranslate()
{
    const DesktopProjectsTexts &l10n = DesktopProjectsTexts::of(this);
    details_->setTitle(l10n.projectDetails());
    sizeRow_->setLabel(l10n.size());
    artistRow_->setLabel(l10n.artist());
    drillTypeRow_->setLabel(l10n.drillType());
    coverageRow_->setLabel(l10n.coverage());
    shopRow_->setLabel(l10n.shop());
    priceRow_->setLabel(l10n.price());
    soldPriceRow_->setLabel(l10n.soldPrice());
    notes_->setTitle(l10n.notes());
    timeline_->setTitle(l10n.timeline());
}

// The strip, the price and the sold price all use this one result, so the amounts of a kit cannot
// appear in different currencies.
Currency DesktopInspectorOverview::currency() const
{
    if (kit_->currency)
        return Currency::fromCode(kit_->currency);
    return services_.accountPreferences.defaultCurrency();
}

void DesktopInspectorOverview::render()
{
    const DesktopProjectsTexts &l10n = DesktopProjectsTexts::of(this);
    const Currency money = currency();
    const bool wishlist = kit_->isWishList;
    strip_->render(kit_, money);
    renderDetails(money);

    const QString notes = kit_->notes.value_or(QString());
    // Notes of nothing but white space hide the card, yet the text itself is passed on untrimmed
    // so that its own spacing survives.
    notes_->setVisible(!notes.trimmed().isEmpty());
    notesText_->setText(notes);

    timeline_->setVisible(!wishlist);
    // For a wish list kit the hidden cards keep their old contents; they are filled again by the
    // render that makes them visible.
    if (!wishlist) {
        // The fourth row shows how the kit ended: the date of abandoning for an abandoned kit, the
        // finishing date for every other status.
        const bool abandoned = kit_->status == ProjectStatusTypes::abandoned;
        timelineRows_->setRows({
            timelineRow(l10n, l10n.dateOrdered(), kit_->dateOrdered),
            timelineRow(l10n, l10n.dateReceived(), kit_->dateReceived),
            timelineRow(l10n, l10n.dateStarted(), kit_->dateStarted),
            abandoned ? timelineRow(l10n, l10n.dateAbandoned(), kit_->dateAbandoned)
                      : timelineRow(l10n, l10n.dateFinished(), kit_->dateFinished),
        });
    }

    sessions_->setVisible(!wishlist);
    if (!wishlist)
        sessions_->setKit(kit_);

    palette_->setVisible(!kit_->bagsRequired.isEmpty());
    if (!kit_->bagsRequired.isEmpty())
        palette_->setKit(kit_);
}

void DesktopInspectorOverview::renderDetails(const Currency &money)
{
    const DesktopProjectsTexts &l10n = DesktopProjectsTexts::of(this);

    const bool tagsOn = services_.tagsEnabled && services_.tagsEnabled();
    // Created on first need and then kept, only hidden if tags are switched off later, so the
    // click is connected once. Index 0 puts it above the size row although it is made after it.
    if (tagsOn && !tagsRow_) {
        tagsRow_ = new TagsRow(services_.personTags, details_);
        details_->body()->insertWidget(0, tagsRow_);
        connect(tagsRow_, &QAbstractButton::clicked, this, &DesktopInspectorOverview::openTags);
    }
    if (tagsRow_) {
        tagsRow_->setVisible(tagsOn);
        tagsRow_->setTagIds(kit_->tags);
    }

    // Size: "Not set" with the way to try sizes for a cover without a complete size, else the
    // stored size, with the way to see it in drills.
    const bool canvasSizes = services_.canvasSizesEnabled && services_.canvasSizesEnabled();
    const bool drills = canvasSizes && static_cast<bool>(services_.startKitDrills);
    // A size with only one side set counts as not set here, provided the kit has a cover. With the
    // canvas sizes off or no cover the same kit falls to the next branch and shows the label of
    // what is stored.
    if (canvasSizes && hasCover(kit_) && !hasCompleteSize(kit_)) {
        sizeRow_->setVisible(true);
        sizeRow_->setValue(l10n.notSet());
        sizeRow_->setMuted(true);
        if (drills) {
            sizeRow_->button()->setIcon(Icons::photoSizeSelectLarge);
            sizeRow_->button()->setText(l10n.canvasSizesButton());
        }
        sizeRow_->setButtonShown(drills);
    } else if (kit_->dimensions) {
        sizeRow_->setVisible(true);
        sizeRow_->setValue(projectDimensionsLabel(l10n, kit_->dimensions).value_or(QString()));
        sizeRow_->setMuted(false);
        // A stored size of 0 by 50 is still displayed but gets no button, because drills cannot be
        // laid out in it.
        const bool seeInDrills = drills && hasCover(kit_) && hasUsableSize(kit_);
        if (seeInDrills) {
            sizeRow_->button()->setIcon(Icons::diamond);
            sizeRow_->button()->setText(l10n.canvasSizesSeeInDrills());
        }
        sizeRow_->setButtonShown(seeInDrills);
    } else {
        sizeRow_->setVisible(false);
    }

    artistRow_->setVisible(hasText(kit_->artistName));
    artistRow_->setValue(kit_->artistName.value_or(QString()));
    drillTypeRow_->setValue(FilterLocalizations::drillTypeTitle(l10n, kit_->drillType));
    coverageRow_->setValue(FilterLocalizations::coverageTitle(l10n, kit_->fullOrPartialDrillType));

    QStringList shop;
    if (hasText(kit_->obtainedFrom))
        shop << *kit_->obtainedFrom;
    if (hasText(kit_->obtainedFromUrl))
        shop << *kit_->obtainedFromUrl;
    shopRow_->setVisible(!shop.isEmpty());
    shopRow_->setValue(shop.join(QStringLiteral(" · ")));
    // The link is copied into the handler, which so does not depend on kit_. The row may read
    // "shop · link", but a tap opens the link alone; without one the handler is cleared, or the
    // previous kit's link would stay active.
    if (hasText(kit_->obtainedFromUrl))
        shopRow_->setOnTap([this, link = *kit_->obtainedFromUrl] { openShopLink(link); });
    else
        shopRow_->setOnTap({});

    const double total = kit_.totalCost();
    // A total of zero hides the price, whereas a sold price is shown as soon as it is set, even at
    // 0.
    priceRow_->setVisible(total > 0);
    priceRow_->setValue(total > 0 ? formatMoney(money, total) : QString());
    soldPriceRow_->setVisible(kit_->priceSold.has_value());
    soldPriceRow_->setValue(kit_->priceSold ? formatMoney(money, *kit_->priceSold) : QString());

    // The last row shown draws no divider under it.
    DetailRow *last = nullptr;
    for (DetailRow *row :
        { sizeRow_, artistRow_, drillTypeRow_, coverageRow_, shopRow_, priceRow_, soldPriceRow_ }) {
        row->setLast(false);
        // isVisibleTo asks whether the row would show if the card did, so the answer is right even
        // before the inspector is on screen, when isVisible would be false for every row. With no
        // shop and no prices the coverage row ends up last.
        if (row->isVisibleTo(details_))
            last = row;
    }
    if (last)
        last->setLast(true);
}

void DesktopInspectorOverview::openTags()
{
    // Local references let the function below capture the kit and the services without capturing
    // this widget. The kit is a copy, while the repositories and analytics must outlive the
    // function.
    ProjectsRepository &projects = services_.projects;
    TagsRepository &tags = services_.tags;
    AnalyticsManager &analytics = services_.analytics;
    openKitTagsPopover(tagsRow_, [kit = kit_, &projects, &tags, &analytics] {
        return KitTagsController::ofKit(kit, projects, tags, analytics);
    });
}

void DesktopInspectorOverview::openShopLink(const QString &stored)
{
    // The message goes to the window the tap happened in.
    const QPointer<SnackBarHost> host = SnackBarHost::of(this);
    const DesktopProjectsTexts &l10n = DesktopProjectsTexts::of(this);
    const std::optional<QUrl> address = shopLinkAddress(stored);
    if (!address) {
        if (host)
            host->showMessage({ l10n.invalidUrl(stored) });
        return;
    }
    // A missing openUrl is handled like a failed opening, so the tap still gets an answer.
    if (services_.openUrl && services_.openUrl(*address))
        return;
    // The guarded pointer turns null if the window's host was destroyed during the call above,
    // hence the second test.
    if (host)
        host->showMessage({ l10n.couldNotOpenUrl(stored) });
}

} // namespace mosalo
