// The phone wishlist's header: which tool actions it offers, how tall its row is at a text scale,
// how button labels keep a mark with its word, what a tap runs, and the value behaviour of the
// wishlist's states.
#include "l10n/localized_text.h"
#include "l10n/texts/wishlist_texts.h"
#include "pages/wishlist/wishlist_header.h"
#include "pages/wishlist/wishlists_tab_state.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace mosalo;

namespace {

// Keeps the order of the list, so comparing the names also checks the order in which the actions
// are offered.
QStringList actionNamesOf(const QList<WishlistAction> &actions)
{
    QStringList names;
    for (const WishlistAction action : actions)
        names << toString(action);
    return names;
}

QList<QAbstractButton *> buttonsOf(const WishlistActionRow *row)
{
    QList<QAbstractButton *> buttons;
    for (const WishlistAction action : row->actions())
        buttons << row->findChild<QAbstractButton *>(
            QStringLiteral("wishlistAction_") + toString(action).section(QLatin1Char('.'), 1));
    return buttons;
}

// The height test takes its first entries for one, two or three buttons, so the order here decides
// which labels it measures.
const QList<WishlistAction> kAllActions {
    WishlistAction::kitCheck, WishlistAction::canvasSizes, WishlistAction::shopLink
};

// Builds an item from an empty project, so two items made here differ by the id and name passed
// in.
Project wishlistItem(const QString &id, const QString &name)
{
    Project kit = Project::createEmptyProject(ProjectStatusTypes::wishList);
    kit.edit().documentID = id;
    kit.edit().projectName = name;
    kit.edit().isWishList = true;
    return kit;
}

} // namespace

// Each data row gets its own screen. Headers and rows are made on the heap with its window as
// parent; the tests delete them at their end, and where a check fails or returns early the parent
// still owns them.
class WishlistHeaderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { screen_ = std::make_unique<test::ScreenFixture>(); }
    void cleanup() { screen_.reset(); }

    void offersTheActionsTheFeaturesAllow_data()
    {
        QTest::addColumn<bool>("canvasSizes");
        QTest::addColumn<bool>("kitCheck");
        QTest::addColumn<bool>("autofill");
        QTest::addColumn<QStringList>("actions");
        QTest::newRow("everything off") << false << false << false << QStringList {};
        // Canvas sizes is the gate for the rest: with it off, the kit check and the shop link stay
        // hidden even when their own features are on.
        QTest::newRow("canvas sizes off hides the other two")
            << false << true << true << QStringList {};
        QTest::newRow("canvas sizes alone")
            << true << false << false << QStringList { "WishlistAction.canvasSizes" };
        QTest::newRow("kit check and canvas sizes")
            << true << true << false
            << QStringList { "WishlistAction.kitCheck", "WishlistAction.canvasSizes" };
        QTest::newRow("canvas sizes and autofill")
            << true << false << true
            << QStringList { "WishlistAction.canvasSizes", "WishlistAction.shopLink" };
        QTest::newRow("everything on") << true << true << true
                                       << QStringList { "WishlistAction.kitCheck",
                                              "WishlistAction.canvasSizes",
                                              "WishlistAction.shopLink" };
    }
    void offersTheActionsTheFeaturesAllow()
    {
        QFETCH(bool, canvasSizes);
        QFETCH(bool, kitCheck);
        QFETCH(bool, autofill);
        QFETCH(QStringList, actions);
        // Three bools in a row compile in any order, so keep this one: canvas sizes, kit check,
        // autofill. It differs from the order of the result, where the kit check comes before
        // canvas sizes. Autofill decides on the shop link.
        QCOMPARE(actionNamesOf(wishlistActions(canvasSizes, kitCheck, autofill)), actions);
    }

    void theRowIsTallEnoughForTwoLabelLines_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<qreal>("textScale");
        QTest::addColumn<int>("buttonHeight");
        QTest::addColumn<int>("headerHeight");
        QTest::newRow("no actions: the search field alone") << 0 << 1.0 << 0 << 50;
        // With buttons, the header is 66 taller than they are: 56 gives 122, 98 gives 164 and 114
        // gives 180. That is the 50 of the header without actions and 16 more.
        QTest::newRow("one wide button") << 1 << 1.0 << 56 << 122;
        QTest::newRow("one wide button keeps its height at a larger text") << 1 << 1.5 << 56 << 122;
        QTest::newRow("two buttons") << 2 << 1.0 << 98 << 164;
        // Text half as large again adds 16 to the height of paired buttons, while the single wide
        // button above stays at 56.
        QTest::newRow("two buttons at a larger text") << 2 << 1.5 << 114 << 180;
        QTest::newRow("three buttons") << 3 << 1.0 << 98 << 164;
    }
    void theRowIsTallEnoughForTwoLabelLines()
    {
        QFETCH(int, count);
        QFETCH(qreal, textScale);
        QFETCH(int, buttonHeight);
        QFETCH(int, headerHeight);
        const QList<WishlistAction> actions = kAllActions.mid(0, count);
        // The height is asked for without a widget first and then compared with a real header, so
        // the static calculation and the layout can't drift apart.
        QCOMPARE(WishlistHeader::heightFor(actions, textScale), headerHeight);

        auto *header = new WishlistHeader(actions, {}, std::nullopt, screen_->window());
        header->setTextScale(textScale);
        header->setFixedWidth(390);
        header->show();
        QCOMPARE(header->height(), headerHeight);
        // Holds at each text scale in the table: the search part keeps its height, and growth
        // falls to the buttons.
        QCOMPARE(header->searchField()->parentWidget()->height(), WishlistHeader::kSearchHeight);
        if (count == 0) {
            // Without actions no row is made at all, so callers have to expect null here rather
            // than an empty row.
            QCOMPARE(header->actionRow(), nullptr);
            return;
        }
        const QList<QAbstractButton *> buttons = buttonsOf(header->actionRow());
        QCOMPARE(buttons.size(), count);
        for (const QAbstractButton *button : buttons) {
            QCOMPARE(button->height(), buttonHeight);
            // Equal widths (to the pixel the layout rounds), 12 in from both ends.
            QVERIFY(qAbs(button->width() - buttons.first()->width()) <= 1);
        }
        QCOMPARE(buttons.first()->x(), 12);
        // QRect::right() is x plus width minus one, so a button that ends 12 before the edge of
        // 390 reports 377.
        QCOMPARE(buttons.last()->geometry().right(), 390 - 12 - 1);
        delete header;
    }

    void keepsAMarkWithTheWordBeforeIt_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shown");
        QTest::newRow("question mark") << "Do I have this kit ?"
                                       << "Do I have this kit\u00A0?";
        QTest::newRow("every mark") << "a ! b : c ; d ?"
                                    << "a\u00A0! b\u00A0: c\u00A0; d\u00A0?";
        // Of two spaces only the second is replaced, so the label can still break at the first
        // one.
        QTest::newRow("only the space right before") << "Wait  !"
                                                     << "Wait \u00A0!";
        QTest::newRow("no space before the mark") << "Do I have this kit?"
                                                  << "Do I have this kit?";
        QTest::newRow("other signs and spaces stay") << "Sizes . , - (cm)"
                                                     << "Sizes . , - (cm)";
        QTest::newRow("a tab is not a space") << "Now\t?"
                                              << "Now\t?";
        QTest::newRow("a mark at the start") << "? start"
                                             << "? start";
    }
    void keepsAMarkWithTheWordBeforeIt()
    {
        QFETCH(QString, label);
        QFETCH(QString, shown);
        QCOMPARE(WishlistActionRow::keepMarksWithWord(label), shown);
    }

    void eachButtonRunsTheCallersTapForItsAction()
    {
        // The taps hold this list by reference, so it has to outlive the row that keeps them.
        QStringList tapped;
        WishlistActionTaps taps;
        taps.kitCheck = [&tapped] { tapped << QStringLiteral("kit check"); };
        taps.canvasSizes = [&tapped] { tapped << QStringLiteral("canvas sizes"); };
        taps.shopLink = [&tapped] { tapped << QStringLiteral("shop link"); };
        // The actions are given in another order than the header offers them, and without canvas
        // sizes although its tap is set. The buttons must follow this list, and the unused tap
        // must add nothing.
        auto *row = new WishlistActionRow(
            { WishlistAction::shopLink, WishlistAction::kitCheck }, taps, screen_->window());
        row->setFixedWidth(390);
        row->show();
        const QList<QAbstractButton *> buttons = buttonsOf(row);
        QCOMPARE(buttons.at(0)->text(), QStringLiteral("Add from a shop link"));
        QCOMPARE(buttons.at(1)->text(), QStringLiteral("Do I have this kit?"));
        // Clicks near the lower left corner, away from the middle of the button, so its whole area
        // has to react.
        for (QAbstractButton *button : buttons)
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() - 4));
        QCOMPARE(
            tapped, (QStringList { QStringLiteral("shop link"), QStringLiteral("kit check") }));
        delete row;

        // An action the caller gave no tap for does nothing.
        row = new WishlistActionRow({ WishlistAction::canvasSizes }, {}, screen_->window());
        row->show();
        QTest::mouseClick(buttonsOf(row).first(), Qt::LeftButton);
        delete row;
    }

    void theSearchFieldShowsTheHintAndReportsTyping_data()
    {
        QTest::addColumn<bool>("tagsHint");
        QTest::addColumn<QString>("placeholder");
        QTest::newRow("tags on") << true << "Search names and tags";
        QTest::newRow("no hint of its own") << false << "Search";
    }
    void theSearchFieldShowsTheHintAndReportsTyping()
    {
        QFETCH(bool, tagsHint);
        QFETCH(QString, placeholder);
        // Both branches must give the same type, hence the explicit optional around the text. With
        // nullopt the field is expected to fall back to the plain Search.
        const std::optional<LocalizedText> hint = tagsHint
            ? std::optional(LocalizedText(&WishlistTexts::tagsSearchWishlist))
            : std::nullopt;
        auto *header = new WishlistHeader({}, {}, hint, screen_->window());
        header->show();
        QCOMPARE(header->searchField()->placeholderText(), placeholder);
        // The spy has to be in place before the typing, as it records only signals sent after its
        // creation.
        QSignalSpy edited(header, &WishlistHeader::searchEdited);
        QTest::keyClicks(header->searchField(), QStringLiteral("ro"));
        // One signal for each key, r and then ro, each with the whole text so far. Nothing waits
        // between typing and counting, so a delayed signal would fail here.
        QCOMPARE(edited.count(), 2);
        QCOMPARE(edited.last().first().toString(), QStringLiteral("ro"));
        delete header;
    }

    void statesCompareByKindAndItemsOnly()
    {
        const WishlistsTabState empty = WishlistsEmpty {};
        QCOMPARE(textForm(empty), QStringLiteral("WishlistsTabState.empty()"));
        QCOMPARE(textForm(WishlistsTabState(WishlistsLoading {})),
            QStringLiteral("WishlistsTabState.loading()"));
        QVERIFY(empty != WishlistsTabState(WishlistsLoading {}));
        // An available list without items is still not the empty state: the kind counts even when
        // there is nothing to compare inside.
        QVERIFY(empty != WishlistsTabState(WishlistsAvailable {}));

        const QList<Project> items { wishlistItem("a", "Amber"), wishlistItem("b", "Beryl") };
        const WishlistsTabState shown = WishlistsAvailable { items, false };
        const WishlistsTabState flagged = WishlistsAvailable { items, true };
        // The flag differs but is left out of equality, so it must be left out of the hash as
        // well, since equal values need equal hashes.
        QCOMPARE(shown, flagged);
        QCOMPARE(qHash(shown), qHash(flagged));
        const WishlistsTabState reordered = WishlistsAvailable { { items.at(1), items.at(0) } };
        QVERIFY(shown != reordered);
        // Unequal values may share a hash in general; this checks for these two items that their
        // order goes into it.
        QVERIFY(qHash(shown) != qHash(reordered));
    }

private:
    std::unique_ptr<test::ScreenFixture> screen_;
};

MOSALO_TEST(WishlistHeaderTest)

namespace {

// The header with one wide button and with three narrow ones.
void headerScene(test::ScreenshotScene &scene)
{
    const QList<QPair<QString, QList<WishlistAction>>> shots {
        { QStringLiteral("wishlist_header_one_action"), { WishlistAction::canvasSizes } },
        { QStringLiteral("wishlist_header_three_actions"), kAllActions },
    };
    for (const auto &[name, actions] : shots) {
        // Made anew for each shot and destroyed at the end of the pass, taking the header, its
        // child, with it.
        QWidget host(scene.screen().window());
        host.setAutoFillBackground(true);
        auto *header = new WishlistHeader(
            actions, {}, LocalizedText(&WishlistTexts::tagsSearchWishlist), &host);
        // The host takes its height from the header, which must therefore know it before being
        // shown. At text scale 1 that is 122 for one action and 164 for three.
        host.resize(390, header->height());
        // No layout manages the host, so the header has to be stretched to the full 390 by hand.
        header->setGeometry(host.rect());
        host.show();
        scene.save(&host, name);
    }
}

} // namespace

MOSALO_SCREENSHOT_SCENE(WishlistHeader, headerScene)

#include "wishlist_header_test.moc"
