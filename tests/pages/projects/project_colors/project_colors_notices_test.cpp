// The small views around a kit's colour screens and the prompt after a kit was finished.
#include "pages/projects/project_colors/project_colors_notices.h"

#include "l10n/colour_labels.h"
#include "l10n/texts/projects_texts.h"
#include "pages/projects/project_colors/project_colors_text.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/test_registry.h"
#include "widgets/navigator.h"
#include "widgets/project_colors_palette.h"
#include "widgets/route.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using namespace mosalo;

namespace {

using S = ProjectStatusTypes;

// QDateTime built from a date and a time alone is in local time, so cards that format it show 9
// March 2025 whatever the machine's time zone.
const QDateTime kAddedAt(QDate(2025, 3, 9), QTime(10, 0));

// A null name leaves the kit as createEmptyProject made it, while an empty or blank one is
// written, so tests can tell the cases apart. The change runs last and may override the id, the
// name or the status. An empty std::function is skipped because calling it would throw.
Project noticeKit(
    const QString &name, S status, const std::function<void(ProjectFields &)> &change = {})
{
    Project kit = Project::createEmptyProject(status);
    kit.edit().documentID = QStringLiteral("kit-1");
    if (!name.isNull())
        kit.edit().projectName = name;
    if (change)
        change(kit.edit());
    return kit;
}

// Records made here are for square drills even when the kit itself is set to another drill type.
BagsRequiredRecord bags(const QString &colorId, double amount = 1.0)
{
    return BagsRequiredRecord { DrillType::Square, colorId, amount };
}

// Only the time and the bags are filled in; the leftovers' drill type stays at its default.
ProjectLeftovers leftoversOf(const QMap<QString, double> &bags)
{
    ProjectLeftovers leftovers;
    leftovers.addedAt = kAddedAt;
    leftovers.bags = bags;
    return leftovers;
}

// The id doubles as the colour's code, so a test needs just one string for each colour.
ProjectColor reviewColor(const QString &id)
{
    ProjectColor color;
    color.item.colorId = id;
    color.item.colorCode = id;
    return color;
}

// Shows `view` in the fixture's window, laid out at `width`.
template <class V>
V *shown(test::ScreenFixture &screen, V *view, int width = 420)
{
    // The window owns the holder, and the layout makes the view a child of the holder, so the
    // views go when the fixture goes and no test deletes them. The stretch below the view keeps it
    // at its own height instead of filling all 400 pixels. The holder needs its own show() because
    // a child added to a window already on screen stays hidden. A second call puts its holder over
    // the first one, at the same place.
    auto *holder = new QWidget(screen.window());
    holder->setGeometry(20, 20, width, 400);
    auto *column = new QVBoxLayout(holder);
    column->addWidget(view);
    column->addStretch(1);
    holder->show();
    return view;
}

} // namespace

class ProjectColorsNoticesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this after each data row, also when a failed check left the test early, so no
    // window lives on into the next row.
    void cleanup() { screen_.reset(); }

    void theAppBarTitleNamesTheKitAndItsDrills_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("named") << "Ocean Breeze"
                               << "Ocean Breeze · Round drills";
        // The null name is never written to the kit, while the blank one below is stored as two
        // spaces. Both must leave the drill type alone, without a name or a separator before it.
        QTest::newRow("no name") << QString() << "Round drills";
        QTest::newRow("blank name") << "  "
                                    << "Round drills";
    }
    void theAppBarTitleNamesTheKitAndItsDrills()
    {
        QFETCH(QString, name);
        QFETCH(QString, subtitle);
        screen_ = std::make_unique<test::ScreenFixture>();
        const Project kit
            = noticeKit(name, S::started, [](ProjectFields &f) { f.drillType = DrillType::Round; });
        auto *title
            = shown(*screen_, new ProjectColorsAppBarTitle(QStringLiteral("Project Colors"), kit));
        QCOMPARE(title->title(), QStringLiteral("Project Colors"));
        QCOMPARE(title->subtitle(), subtitle);
    }

    // Without colours of its own the band is the theme's neutral grey under the palette's text.
    void theSectionHeaderPaintsTheThemesBand_data()
    {
        QTest::addColumn<ThemeMode>("mode");
        QTest::addColumn<QColor>("band");
        QTest::newRow("light") << ThemeMode::light << QColor(0xEE, 0xEE, 0xEE);
        QTest::newRow("dark") << ThemeMode::dark << QColor(0x2D, 0x2D, 0x2D);
    }
    void theSectionHeaderPaintsTheThemesBand()
    {
        QFETCH(ThemeMode, mode);
        QFETCH(QColor, band);
        // The theme mode goes in with the options because the fixture takes it when it is built.
        test::ScreenOptions options;
        options.themeMode = mode;
        screen_ = std::make_unique<test::ScreenFixture>(options);
        auto *header
            = shown(*screen_, new ProjectColorsSectionHeader(QStringLiteral("Aurora · 3")));
        QTRY_VERIFY(header->isVisible() && header->width() > 0);
        // The header has to be laid out before it is grabbed, hence the wait above. The pixel at
        // (2, 2) lies by the corner, where no glyph of the label should change the colour read.
        const QImage picture = header->grab().toImage();
        QCOMPARE(picture.pixelColor(2, 2), band);
        QCOMPARE(header->textColor(), ProjectColorsPalette::of(header).text);

        // Colours handed to the constructor must win over the theme's, for the band as well as for
        // the text. These two differ from both neutral greys, so a header that ignored them would
        // fail in either mode.
        const QColor attentionFill(250, 220, 200);
        const QColor attention(180, 40, 20);
        auto *flagged = shown(*screen_,
            new ProjectColorsSectionHeader(
                QStringLiteral("Needs attention · 1"), attentionFill, attention));
        QTRY_VERIFY(flagged->isVisible() && flagged->width() > 0);
        QCOMPARE(flagged->grab().toImage().pixelColor(2, 2), attentionFill);
        QCOMPARE(flagged->textColor(), attention);
    }

    void theBannerCountsTheColoursAndAsksForTheReview_data()
    {
        QTest::addColumn<int>("colours");
        QTest::addColumn<QString>("text");
        // One colour takes "color has" and three take "colors have", so the noun and the verb must
        // both follow the count.
        QTest::newRow("one") << 1 << "1 color has spares saved only under Square.";
        QTest::newRow("three") << 3 << "3 colors have spares saved only under Square.";
    }
    void theBannerCountsTheColoursAndAsksForTheReview()
    {
        QFETCH(int, colours);
        QFETCH(QString, text);
        screen_ = std::make_unique<test::ScreenFixture>();
        SparesReview review;
        review.drillType = DrillType::Square;
        // Gives each colour its own id: a count of 3 makes 310, 311 and 312.
        for (int i = 0; i < colours; ++i)
            review.colors.append(reviewColor(QString::number(310 + i)));
        auto *banner = shown(*screen_, new SparesReviewBanner);
        banner->setReview(review);
        QCOMPARE(banner->text(), text);
        QSignalSpy requested(banner, &SparesReviewBanner::reviewRequested);
        QTRY_VERIFY(banner->isVisible());
        // The click lands 12 pixels from the right edge at half height, and must ask for the
        // review exactly once.
        QTest::mouseClick(
            banner, Qt::LeftButton, {}, QPoint(banner->width() - 12, banner->height() / 2));
        QCOMPARE(requested.size(), 1);
    }

    void theFinishedCardShowsWhatWasPutBack_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("button");
        const QString invitation = QStringLiteral("Put what's left of this kit back into your "
                                                  "spares. You enter what's left, it gets added.");
        QTest::newRow("finished without a date") << "finished"
                                                 << "Finished" << invitation << "Add leftovers";
        QTest::newRow("abandoned without a date") << "abandoned"
                                                  << "Abandoned" << invitation << "Add leftovers";
        // The date stays a placeholder because its wording depends on the card's texts, which the
        // test has only once the card exists.
        QTest::newRow("abandoned on a date") << "abandoned on"
                                             << "Abandoned %1" << invitation << "Add leftovers";
        // The body sums the bags and counts the colours: 1 + 1 + 0.5 gives 2½ bags in 3 colors.
        QTest::newRow("leftovers added") << "leftovers"
                                         << "Leftovers added on %1"
                                         << "2½ bags in 3 colors"
                                         << "Add more";
    }
    void theFinishedCardShowsWhatWasPutBack()
    {
        QFETCH(QString, form);
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(QString, button);
        screen_ = std::make_unique<test::ScreenFixture>();
        // The prefix covers both "abandoned" and "abandoned on"; the other two forms are finished
        // kits. The date below needs the exact form, so the plain "abandoned" row stays without
        // one.
        const Project kit = noticeKit(QStringLiteral("Ocean"),
            form.startsWith(QLatin1String("abandoned")) ? S::abandoned : S::completedKept,
            [&](ProjectFields &f) {
                if (form == QLatin1String("abandoned on"))
                    f.dateAbandoned = kAddedAt;
                if (form == QLatin1String("leftovers"))
                    f.leftovers = leftoversOf({ { QStringLiteral("310"), 1.0 },
                        { QStringLiteral("321"), 1.0 },
                        { QStringLiteral("B5200"), 0.5 } });
            });
        auto *card = shown(*screen_, new FinishedKitCard);
        card->setProject(kit);
        const QString date = shortDateLabel(ProjectsTexts::of(card), kAddedAt);
        // arg() is called only for titles with a placeholder, since QString warns about an
        // argument it has no place for.
        QCOMPARE(card->title(), title.contains(QLatin1String("%1")) ? title.arg(date) : title);
        QCOMPARE(card->body(), body);
        QTRY_VERIFY(card->button()->isVisible());
        QCOMPARE(card->button()->text(), button);
        // Hidden buttons may exist among the children, so just the visible ones are counted: the
        // card must offer one action at a time.
        const QList<QPushButton *> buttons = card->findChildren<QPushButton *>();
        QCOMPARE(std::count_if(buttons.cbegin(),
                     buttons.cend(),
                     [](const QPushButton *b) { return b->isVisible(); }),
            1);
        QSignalSpy requested(card, &FinishedKitCard::addLeftoversRequested);
        QTest::mouseClick(card->button(), Qt::LeftButton);
        QCOMPARE(requested.size(), 1);
    }

    void theStickerOfferOpensAndCloses()
    {
        screen_ = std::make_unique<test::ScreenFixture>();
        auto *offer = shown(*screen_, new StickerSheetOffer(1));
        QCOMPARE(offer->text(),
            QStringLiteral(
                "1 symbol saved from the legend. Print them on labels for your containers."));
        // Both spies are in place before the first click and are read after the second. Counts of
        // 1 and 1 therefore also show that the close button doesn't open the sheet and that a
        // click on the body doesn't dismiss the offer.
        QSignalSpy opened(offer, &StickerSheetOffer::openRequested);
        QSignalSpy dismissed(offer, &StickerSheetOffer::dismissRequested);
        QTRY_VERIFY(offer->isVisible());
        // Clicks near the left edge to hit the body of the offer rather than its close button.
        QTest::mouseClick(offer, Qt::LeftButton, {}, QPoint(20, offer->height() / 2));
        QTest::mouseClick(
            offer->findChild<QWidget *>(QStringLiteral("stickerSheetOfferClose")), Qt::LeftButton);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(dismissed.size(), 1);
    }

    void thePromptAsksAboutTheKitsColours_data()
    {
        QTest::addColumn<QString>("name");
        // The status travels as an int and is cast back in the test, so the enum needs no meta
        // type for this column.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("answer"); // the button clicked, or "escape"
        QTest::addColumn<bool>("result");
        const int abandoned = static_cast<int>(S::abandoned);
        const int finished = static_cast<int>(S::completedGifted);
        QTest::newRow("abandoned, add")
            << "Ocean Breeze" << abandoned << "Ocean Breeze is abandoned"
            << "finishLeftoversPromptAdd" << true;
        QTest::newRow("abandoned, not now")
            << "Ocean Breeze" << abandoned << "Ocean Breeze is abandoned"
            << "finishLeftoversPromptNotNow" << false;
        QTest::newRow("no name, dismissed") << QString() << abandoned << "Abandoned"
                                            << "escape" << false;
        QTest::newRow("finished") << "Forest" << finished << "Forest is finished"
                                  << "finishLeftoversPromptAdd" << true;
        QTest::newRow("finished, no name") << QString() << finished << "Finished"
                                           << "finishLeftoversPromptNotNow" << false;
    }
    void thePromptAsksAboutTheKitsColours()
    {
        QFETCH(QString, name);
        QFETCH(int, status);
        QFETCH(QString, title);
        QFETCH(QString, answer);
        QFETCH(bool, result);
        screen_ = std::make_unique<test::ScreenFixture>();
        // The two records hold 1 and 2 bags. The prompt must speak of 2 colors, so it counts
        // colours and not the 3 bags.
        const Project kit = noticeKit(name, static_cast<S>(status), [](ProjectFields &f) {
            f.bagsRequired = { bags(QStringLiteral("310")), bags(QStringLiteral("321"), 2) };
        });
        // Empty means that the prompt is still open, which a plain bool could not tell from the
        // answer false. It is declared before the task that writes to it through a pointer, so it
        // is also destroyed after it.
        std::optional<bool> answered;
        // A lambda coroutine keeps no captures: the arguments are its state.
        auto asking
            = [](QWidget *window, Project shown, std::optional<bool> *out) -> QCoro::Task<> {
            // QCoro tasks start at once and run to their first suspension, so the prompt is
            // already the top route when the lambda returns and the code below can look it up
            // without waiting.
            auto prompt = showFinishLeftoversPrompt(window, std::move(shown));
            *out = co_await std::move(prompt);
        }(screen_->window(), kit, &answered);
        Route *route = screen_->navigator().topRoute();
        QVERIFY(route);
        QCOMPARE(route->name(), QStringLiteral("Finish Leftovers Prompt"));
        QCOMPARE(route->findChild<QLabel *>(QStringLiteral("finishLeftoversPromptTitle"))->text(),
            title);
        QCOMPARE(route->findChild<QLabel *>(QStringLiteral("finishLeftoversPromptText"))->text(),
            QStringLiteral("Put what's left of its 2 colors back into your spares?\n\n"
                           "You can also do it later from Project Colors."));
        auto *notNow
            = route->findChild<QPushButton *>(QStringLiteral("finishLeftoversPromptNotNow"));
        QCOMPARE(notNow->text(), QStringLiteral("Not now"));
        QTRY_VERIFY(notNow->isVisible());
        // Escape goes to the route itself and must count as a no. Any other answer is the object
        // name of the button to click.
        if (answer == QLatin1String("escape"))
            QTest::keyClick(route, Qt::Key_Escape);
        else
            QTest::mouseClick(route->findChild<QPushButton *>(answer), Qt::LeftButton);
        // The answer may arrive through the event loop, so the test waits for it. By then the
        // prompt's overlay has to be gone as well.
        QTRY_VERIFY(answered.has_value());
        QCOMPARE(*answered, result);
        QCOMPARE(screen_->navigator().overlayCount(), 0);
    }

private:
    // Built inside each test and not in a shared init(), because one test has to choose the
    // fixture's options first.
    std::unique_ptr<test::ScreenFixture> screen_;
};

namespace {

// Stacks the views on one page for a first picture, then opens the prompt over them for a second.
// The light variant adds both in Ukrainian. The page and the prompt are removed at the end, so the
// window is left without them.
void noticeScenes(test::ScreenshotScene &scene)
{
    QWidget *window = scene.screen().window();
    auto *page = new QWidget(window);
    // A plain child widget lets its parent show through; filling the background hides what the
    // window already holds.
    page->setAutoFillBackground(true);
    page->setGeometry(window->rect());
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    const Project kit
        = noticeKit(QStringLiteral("Ocean Breeze"), S::completedKept, [](ProjectFields &f) {
              f.drillType = DrillType::Round;
              f.dateFinished = kAddedAt;
          });
    column->addWidget(new ProjectColorsAppBarTitle(QStringLiteral("Project Colors"), kit));
    column->addWidget(new ProjectColorsSectionHeader(QStringLiteral("Aurora Borealis · 3")));
    SparesReview review;
    for (const char *id : { "310", "321", "B5200" })
        review.colors.append(reviewColor(QString::fromLatin1(id)));
    auto *banner = new SparesReviewBanner;
    banner->setReview(review);
    column->addWidget(banner);
    auto *finished = new FinishedKitCard;
    finished->setProject(kit);
    column->addWidget(finished);
    auto *added = new FinishedKitCard;
    // The leftovers go into a copy because the kit itself is const and serves again below as the
    // base of the abandoned kit. This card sums 1 + 1.5, so 2.5 bags in 2 colours.
    Project withLeftovers = kit;
    withLeftovers.edit().leftovers
        = leftoversOf({ { QStringLiteral("310"), 1.0 }, { QStringLiteral("321"), 1.5 } });
    added->setProject(withLeftovers);
    column->addWidget(added);
    column->addWidget(new StickerSheetOffer(12));
    column->addStretch(1);
    page->show();
    // Lets the event loop lay out and paint the page before the picture is taken.
    QTest::qWait(100);
    scene.save(window, QStringLiteral("project_colors_notices"));

    Project abandoned = kit;
    abandoned.edit().status = S::abandoned;
    abandoned.edit().bagsRequired = { bags(QStringLiteral("310")), bags(QStringLiteral("321")) };
    // The task is kept in a variable but never awaited: the scene needs the prompt on screen, not
    // its answer. The prompt is closed by popping its route.
    auto asking = showFinishLeftoversPrompt(window, abandoned, true, true);
    QTest::qWait(100);
    scene.save(window, QStringLiteral("finish_leftovers_prompt"));
    if (scene.variant().name == QLatin1String("light")) {
        // The language changes while the prompt is open, so this picture shows open views taking
        // up the new texts. Popping the prompt then uncovers the page in the same language.
        scene.screen().setLanguage(QStringLiteral("uk"));
        QTest::qWait(100);
        scene.save(window, QStringLiteral("finish_leftovers_prompt_uk"));
        scene.screen().navigator().popUntilFirst();
        QTest::qWait(50);
        scene.save(window, QStringLiteral("project_colors_notices_uk"));
    }
    // In the light variant the prompt is already closed here; in the others this closes it. It
    // comes before the page is deleted, so the prompt is not left standing over a page that is
    // gone.
    scene.screen().navigator().popUntilFirst();
    QTest::qWait(50);
    delete page;
}

} // namespace

MOSALO_SCREENSHOT_SCENE(ProjectColorsNotices, noticeScenes)

MOSALO_TEST(ProjectColorsNoticesTest)
#include "project_colors_notices_test.moc"
