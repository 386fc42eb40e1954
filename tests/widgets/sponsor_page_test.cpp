/*
 * Checks the conversion between sponsor tiers and texts, and the page that shows the current tier.
 * A settable source feeds the page: it stores a tier and emits a signal, and the page then changes
 * its labels and badge. English texts and a light theme are set up before each test, because the
 * page takes both when it is constructed.
 */
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "services/sponsor_tier_source.h"
#include "styles/app_theme.h"
#include "support/test_registry.h"
#include "utils/locator.h"
#include "widgets/localized_texts.h"
#include "widgets/sponsor_page.h"

#include <QLabel>
#include <QTest>

#include <memory>

using namespace mosalo;

namespace {
class TierSource final : public SponsorTierSource {
public:
    [[nodiscard]] SponsorTier currentTier() const override { return tier; }
    void set(SponsorTier next)
    {
        // Stored before the signal goes out, because a slot that calls currentTier() during the
        // emit must already see the new tier.
        tier = next;
        Q_EMIT tierChanged();
    }
    SponsorTier tier = SponsorTier::sapphire;
};
} // namespace

class SponsorPageTest : public QObject {
    Q_OBJECT
private:
    // Pages are given a reference to this theme. They are locals of the tests, so they are gone
    // before cleanup resets it.
    std::unique_ptr<AppTheme> theme_;

private Q_SLOTS:
    void init()
    {
        installAppLocalizations(lookupAppLocalizations(QStringLiteral("en")));
        theme_ = std::make_unique<AppTheme>(ThemeMode::light);
    }
    void cleanup()
    {
        theme_.reset();
        // Removes the localizations that init installed, so that each test starts with its own.
        locator().unregister<LocalizationScope>();
    }

    void tierTextsRoundTrip()
    {
        QCOMPARE(sponsorTierText(SponsorTier::diamond), std::optional<QString>(QStringLiteral("diamond")));
        QCOMPARE(sponsorTierText(SponsorTier::none), std::nullopt);
        QCOMPARE(sponsorTierFromText(QStringLiteral("ruby")), SponsorTier::ruby);
        // Matching is case sensitive. Unknown spellings, unknown tiers and a missing text all fall
        // back to none without an error.
        QCOMPARE(sponsorTierFromText(QStringLiteral("Ruby")), SponsorTier::none);
        QCOMPARE(sponsorTierFromText(QStringLiteral("gold")), SponsorTier::none);
        QCOMPARE(sponsorTierFromText(std::nullopt), SponsorTier::none);
    }

    void showsTheTierAndFollowsItsChanges()
    {
        // Declared before the page, which keeps a pointer to it, so that it is destroyed after the
        // page.
        TierSource tiers;
        int opened = 0;
        SponsorPage page(&tiers, *theme_, sponsorPageTexts(AppLocalizations::of(this)),
                         [&opened] { ++opened; });
        page.resize(480, 640);
        page.show();
        // The callback runs once, for construction and showing together.
        QCOMPARE(opened, 1);
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("sponsorPageTitle"))->text(),
                 QStringLiteral("Support Development"));
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("sponsorTitle"))->text(),
                 QStringLiteral("Support Mosalo"));
        auto *badge = page.findChild<SponsorTierBadge *>(QStringLiteral("sponsorBadge"));
        auto *tierTitle = page.findChild<QLabel *>(QStringLiteral("sponsorTierTitle"));
        QVERIFY(badge->isVisible());
        QCOMPARE(tierTitle->text(), QStringLiteral("You are a Sapphire Sponsor"));
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("sponsorThanks"))->text(),
                 QStringLiteral("Thank you!"));
        tiers.set(SponsorTier::diamond);
        // The label found earlier is read again, so the page has to change its labels in place and
        // not replace them.
        QCOMPARE(tierTitle->text(), QStringLiteral("You are a Diamond Sponsor"));
        tiers.set(SponsorTier::none);
        QVERIFY(!badge->isVisible());
    }

    void takesItsColoursFromTheTheme()
    {
        TierSource tiers;
        // The page must accept an empty callback for being opened.
        SponsorPage page(&tiers, *theme_, sponsorPageTexts(AppLocalizations::of(this)), {});
        page.resize(480, 640);
        page.show();
        // Two points are sampled because the page has different colours near its top and near its
        // bottom. The values are in the order alpha, red, green, blue.
        QCOMPARE(page.grab().toImage().pixelColor(5, 5).rgba(), 0xFFEC00BEu);
        QCOMPARE(page.grab().toImage().pixelColor(5, 600).rgba(), 0xFFFFFFFFu);
        theme_->setMode(ThemeMode::dark);
        // Grabbed right after the mode change with no event loop turn between, on the same page,
        // so the new colours must apply at once.
        QCOMPARE(page.grab().toImage().pixelColor(5, 5).rgba(), 0xFF2D1F2Bu);
        QCOMPARE(page.grab().toImage().pixelColor(5, 600).rgba(), 0xFF121212u);
    }
};

MOSALO_TEST(SponsorPageTest)
#include "sponsor_page_test.moc"
