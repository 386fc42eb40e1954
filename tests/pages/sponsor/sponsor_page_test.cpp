/*
 * Checks the sponsor page from the outside: the texts found by object name, the badge, and pixels
 * of the grabbed page. Tiers come in through a settable source, language and theme through the
 * screen fixture, and the open page has to follow all three. The tier's text conversions are
 * tested here too, and a screenshot scene draws the page once for each tier.
 */
#include "l10n/texts/sponsor_texts.h"
#include "pages/sponsor/sponsor_page.h"
#include "pages/sponsor/sponsor_page_state_holder.h"
#include "pages/sponsor/tier_source.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include <QLabel>
#include <QTest>

#include <memory>

using namespace mosalo;

namespace {
// The label found is used without a null check, so the name must be the object name of a QLabel
// inside the page.
QString labelText(const QWidget &page, const char *name)
{
    return page.findChild<QLabel *>(QString::fromLatin1(name))->text();
}
} // namespace

class SponsorPageTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::ScreenFixture> screen_;

private Q_SLOTS:
    // Qt Test runs init and cleanup around every test function, so a language or theme set by one
    // test goes away with its fixture. Pages are locals of the tests and are gone before cleanup.
    void init() { screen_ = std::make_unique<test::ScreenFixture>(); }
    void cleanup() { screen_.reset(); }

    void tierTextsRoundTrip()
    {
        QCOMPARE(sponsorTierText(SponsorTier::diamond),
            std::optional<QString>(QStringLiteral("diamond")));
        // No tier has no text at all, and reading is the forgiving direction: a missing, unknown
        // or differently capitalised text gives none.
        QCOMPARE(sponsorTierText(SponsorTier::none), std::nullopt);
        QCOMPARE(sponsorTierFromText(QStringLiteral("ruby")), SponsorTier::ruby);
        QCOMPARE(sponsorTierFromText(QStringLiteral("Ruby")), SponsorTier::none);
        QCOMPARE(sponsorTierFromText(QStringLiteral("gold")), SponsorTier::none);
        QCOMPARE(sponsorTierFromText(std::nullopt), SponsorTier::none);
    }

    void showsTheTierAndFollowsItsChanges()
    {
        test::SettableTierSource tiers(SponsorTier::sapphire);
        // Declared before the page because the callback holds a reference to it. The count of 1
        // after show() means that one opening is reported once.
        int opened = 0;
        SponsorPage page(&tiers, [&opened] { ++opened; });
        page.resize(480, 640);
        page.show();
        QCOMPARE(opened, 1);
        QCOMPARE(labelText(page, "sponsorPageTitle"), QStringLiteral("Support Development"));
        QCOMPARE(labelText(page, "sponsorTitle"), QStringLiteral("Support Mosalo"));
        auto *badge = page.findChild<SponsorTierBadge *>(QStringLiteral("sponsorBadge"));
        QVERIFY(badge->isVisible());
        QCOMPARE(labelText(page, "sponsorTierTitle"), QStringLiteral("You are a Sapphire Sponsor"));
        QCOMPARE(labelText(page, "sponsorThanks"), QStringLiteral("Thank you!"));
        tiers.set(SponsorTier::diamond);
        QCOMPARE(badge->tier(), SponsorTier::diamond);
        QCOMPARE(labelText(page, "sponsorTierTitle"), QStringLiteral("You are a Diamond Sponsor"));
        tiers.set(SponsorTier::none);
        QVERIFY(!badge->isVisible());
    }

    void retranslatesInPlaceWhenTheLanguageChanges()
    {
        test::SettableTierSource tiers(SponsorTier::ruby);
        SponsorPage page(&tiers, {});
        page.resize(480, 640);
        page.show();
        // The English texts are kept to prove a real change: comparing with SponsorTexts alone
        // would also pass if the language had never switched.
        const QString englishThanks = labelText(page, "sponsorThanks");
        const QString englishTier = labelText(page, "sponsorTierTitle");
        screen_->setLanguage(QStringLiteral("de"));
        // The change reaches the open page as Qt's LanguageChange, on the next turn of the loop.
        QTRY_VERIFY(labelText(page, "sponsorThanks") != englishThanks);
        QCOMPARE(labelText(page, "sponsorThanks"), SponsorTexts::of().thankYou());
        QCOMPARE(labelText(page, "sponsorPageTitle"), SponsorTexts::of().supportDevelopment());
        // The tier's name stays English inside the translated sentence.
        QCOMPARE(labelText(page, "sponsorTierTitle"),
            SponsorTexts::of().youAreASponsor(QStringLiteral("Ruby Sponsor")));
        QVERIFY(labelText(page, "sponsorTierTitle") != englishTier);
        // A tier that changes afterwards is named in the new language too.
        tiers.set(SponsorTier::diamond);
        QCOMPARE(labelText(page, "sponsorTierTitle"),
            SponsorTexts::of().youAreASponsor(QStringLiteral("Diamond Sponsor")));
    }

    void takesItsColoursFromTheTheme()
    {
        test::SettableTierSource tiers(SponsorTier::sapphire);
        SponsorPage page(&tiers, {});
        page.resize(480, 640);
        page.show();
        // One point near the top and one near the bottom of the 640 pixel high page, which have
        // different colours. rgba() puts alpha first, so the leading FF means opaque.
        QCOMPARE(page.grab().toImage().pixelColor(5, 5).rgba(), 0xFFEC00BEu);
        QCOMPARE(page.grab().toImage().pixelColor(5, 600).rgba(), 0xFFFFFFFFu);
        screen_->theme().setMode(ThemeMode::dark);
        // The repaint in the new theme may need turns of the event loop, so the first comparison
        // retries. Once it has passed, the second point can be compared directly.
        QTRY_COMPARE(page.grab().toImage().pixelColor(5, 5).rgba(), 0xFF2D1F2Bu);
        QCOMPARE(page.grab().toImage().pixelColor(5, 600).rgba(), 0xFF121212u);
    }
};

MOSALO_TEST(SponsorPageTest)

// The sponsor page for each tier.
MOSALO_SCREENSHOT_SCENE(SponsorPage, [](test::ScreenshotScene &scene) {
    for (SponsorTier tier :
        { SponsorTier::none, SponsorTier::ruby, SponsorTier::sapphire, SponsorTier::diamond }) {
        // Source and page are made anew for each tier, the source first so that it outlives the
        // page. The tier without a text is saved as sponsor_none.
        test::SettableTierSource tiers(tier);
        SponsorPage page(&tiers, {});
        page.resize(480, 640);
        page.show();
        scene.save(&page,
            QStringLiteral("sponsor_") + sponsorTierText(tier).value_or(QStringLiteral("none")));
    }
})

#include "sponsor_page_test.moc"
