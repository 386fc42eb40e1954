/*
 * Drives the strip of tag chips and its trailing add chip over a real tags repository, in its card
 * and its flat form. The strip resolves the ids it was given against the account's tags, and the
 * tests read the result both from shownTags() and from the child chips on screen. They then change
 * tags, ids or language, send clicks and keys, and check line wrapping in exact pixels. The scene
 * at the end draws both forms, with and without tags, for a screenshot.
 */
#include "pages/tags/views/kit_tags_strip.h"

#include "kit_tag_views_account.h"
#include "pages/tags/views/tag_add_chip.h"
#include "pages/tags/views/tag_chip.h"
#include "repos/tags/power_sync_tags_repository.h"
#include "support/screenshots.h"
#include "support/test_registry.h"
#include "widgets/icon.h"

#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace mosalo;

namespace {
// Direct children come back in child order, and the tests take that for the order on screen. A
// strip that reuses chips has to keep the two in step.
QList<TagChip *> chipsOf(const KitTagsStrip &strip)
{
    return strip.findChildren<TagChip *>(QString(), Qt::FindDirectChildrenOnly);
}

QStringList chipLabels(const KitTagsStrip &strip)
{
    QStringList labels;
    for (const TagChip *chip : chipsOf(strip))
        labels.append(chip->tag().label);
    return labels;
}

// Found by object name, so the name is part of what the strip must keep. The result is null when
// no such child exists.
TagAddChip *addChipOf(const KitTagsStrip &strip)
{
    return strip.findChild<TagAddChip *>(QStringLiteral("tagAddChip"));
}
} // namespace

// The strip of one kit's tags on the kit page and in the kit editor, over the account's real
// tags repository.
class KitTagsStripTest : public QObject {
    Q_OBJECT
private:
    // The strips under test are locals that hold a plain pointer to this account's repository.
    // They are gone by the time cleanup() resets it.
    std::unique_ptr<test::KitTagViewsAccount> tags_;

private Q_SLOTS:
    void init()
    {
        tags_ = std::make_unique<test::KitTagViewsAccount>();
        // When this check fails, Qt Test skips the test function, so the tests can use the account
        // without checking it again.
        QVERIFY(tags_->open());
    }
    void cleanup() { tags_.reset(); }

    void showsTheKitsTagsInTheAccountsOrder_data()
    {
        // The rows cross card and flat with known, unknown, repeated and missing ids. An unknown
        // id must act just like no id, so the last two rows expect the same empty labels.
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<bool>("card");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("ids in another order")
            << QStringList { "t3", "t1" } << true << QStringList { "Gift", "Sea" };
        QTest::newRow("deleted and repeated ids")
            << QStringList { "gone", "t2", "t2" } << false << QStringList { "Winter" };
        QTest::newRow("no tags on a card") << QStringList {} << true << QStringList {};
        QTest::newRow("only unknown ids, flat")
            << QStringList { "gone" } << false << QStringList {};
    }

    void showsTheKitsTagsInTheAccountsOrder()
    {
        QFETCH(QStringList, ids);
        QFETCH(bool, card);
        QFETCH(QStringList, labels);
        KitTagsStrip strip(&tags_->account->tags(), ids, {}, card, tags_->screen->window());
        // Sized before it is shown, at the height the strip asks for at 400, because the geometry
        // checks below need chips that are already laid out.
        strip.resize(400, strip.heightForWidth(400));
        strip.show();
        QCOMPARE(test::labelsOf(strip.shownTags()), labels);
        QCOMPARE(chipLabels(strip), labels);
        for (const TagChip *chip : chipsOf(strip)) {
            QVERIFY(chip->chipSize() == TagChipSize::regular);
            QVERIFY(!chip->hasRemoveButton());
        }
        // The add chip comes last: "Tag" with a plus after chips, "Add tags" alone.
        TagAddChip *add = addChipOf(strip);
        QCOMPARE(
            add->label(), labels.isEmpty() ? QStringLiteral("Add tags") : QStringLiteral("Tag"));
        QCOMPARE(add->showsIcon(), !labels.isEmpty());
        for (const TagChip *chip : chipsOf(strip))
            QVERIFY(chip->geometry().right() < add->geometry().left());
        // Only a card with tags shows the tag icon before them.
        const auto *icon = strip.findChild<Icon *>(QStringLiteral("kitTagsIcon"));
        QCOMPARE(icon->isVisible(), card && !labels.isEmpty());
        if (icon->isVisible())
            QVERIFY(icon->geometry().right() < chipsOf(strip).first()->geometry().left());
    }

    void followsTheAccountsTagList()
    {
        KitTagsStrip strip(
            &tags_->account->tags(), { "t1", "t2", "t3" }, {}, true, tags_->screen->window());
        strip.resize(400, strip.heightForWidth(400));
        strip.show();
        // Kept to compare widget pointers after the rename.
        const QList<TagChip *> before = chipsOf(strip);
        QCOMPARE(before.size(), 3);

        // A rename changes the chip on screen in place.
        Tag renamed = tags_->account->tags().currentTags().at(2);
        // Index 2 is t3, the last in the account's order, so the rename shows up in the last chip.
        // The id stays the same and the kit's ids need no change.
        renamed.label = QStringLiteral("Seaside");
        QVERIFY(test::awaitTask(tags_->account->tags().updateTag(renamed)));
        QTRY_COMPARE(chipLabels(strip), (QStringList { "Gift", "Winter", "Seaside" }));
        // The same pointer proves that the chip was updated and not replaced by a new one.
        QCOMPARE(chipsOf(strip).last(), before.last());

        // A deleted tag leaves the strip, though the kit still lists its id.
        test::awaitTask(tags_->account->tags().deleteTag(QStringLiteral("t1")));
        QTRY_COMPARE(chipLabels(strip), (QStringList { "Winter", "Seaside" }));
        // tagIds() returns what the owner passed, while shownTags() and the chips hold what could
        // be resolved. The strip must not edit the kit's ids itself.
        QCOMPARE(strip.tagIds(), (QStringList { "t1", "t2", "t3" }));

        // The owner passes the kit's new ids.
        strip.setTagIds({});
        // No waiting here: setTagIds() has to update the chips before it returns.
        QVERIFY(chipLabels(strip).isEmpty());
        QCOMPARE(addChipOf(strip)->label(), QStringLiteral("Add tags"));
        QVERIFY(!strip.findChild<Icon *>(QStringLiteral("kitTagsIcon"))->isVisible());
    }

    void wholeStripOpensTheSheet()
    {
        int opened = 0;
        KitTagsStrip strip(
            &tags_->account->tags(),
            { "t1" },
            [&opened] { ++opened; },
            true,
            tags_->screen->window());
        strip.resize(400, strip.heightForWidth(400));
        strip.show();
        QCOMPARE(strip.cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(strip.accessibleName(), QStringLiteral("Change tags"));
        // On a chip, on the add chip and on the card's margin alike.
        QTest::mouseClick(&strip, Qt::LeftButton, {}, chipsOf(strip).first()->geometry().center());
        // These clicks go straight to the strip at a child's position. They show that the strip
        // answers anywhere in its area, not how a child hands on a press.
        QTest::mouseClick(&strip, Qt::LeftButton, {}, addChipOf(strip)->geometry().center());
        QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(4, 4));
        QCOMPARE(opened, 3);
        strip.setFocus();
        QTest::keyClick(&strip, Qt::Key_Space);
        QCOMPARE(opened, 4);

        // Without an opener a tap does nothing.
        KitTagsStrip idle(&tags_->account->tags(), { "t1" }, {}, true, tags_->screen->window());
        idle.resize(400, idle.heightForWidth(400));
        idle.show();
        // The opener is empty here, and the click has to get by without calling it.
        QTest::mouseClick(&idle, Qt::LeftButton, {}, addChipOf(idle)->geometry().center());
        QCOMPARE(opened, 4);
    }

    void wrapsIntoLinesAndKeepsItsMargins()
    {
        KitTagsStrip card(
            &tags_->account->tags(), { "t1", "t2", "t3" }, {}, true, tags_->screen->window());
        KitTagsStrip flat(
            &tags_->account->tags(), { "t1", "t2", "t3" }, {}, false, tags_->screen->window());
        // One line: chips 28 high. A card is at least 52 with 12 above and below; flat has 8.
        QCOMPARE(card.heightForWidth(1000), 52);
        // A flat strip is 8 + 28 + 8 = 44 high. The card's 12 + 28 + 12 comes to exactly its
        // minimum of 52.
        QCOMPARE(flat.heightForWidth(1000), 8 + 28 + 8);
        QCOMPARE(flat.sizeHint().height(), 8 + 28 + 8);
        // Narrow: every chip on its own line, 8 between lines.
        QCOMPARE(flat.heightForWidth(90), 8 + 4 * 28 + 3 * 8 + 8);
        // At 120 wide the second chip no longer fits beside the first. The first line starts at 16
        // + 18 + 8 = 42, behind the tag icon, and the wrapped line starts back at the margin of
        // 16.
        card.resize(120, card.heightForWidth(120));
        card.show();
        const QList<TagChip *> chips = chipsOf(card);
        QCOMPARE(chips.first()->geometry().left(), 16 + 18 + 8);
        QVERIFY(chips.at(1)->geometry().top() > chips.at(0)->geometry().bottom());
        QCOMPARE(chips.at(1)->geometry().left(), 16);
    }

    void textsFollowTheLanguage()
    {
        KitTagsStrip strip(
            &tags_->account->tags(), {}, [] {}, false, tags_->screen->window());
        strip.show();
        tags_->screen->setLanguage(QStringLiteral("de"));
        // Once the label has changed, the accessible name is compared without waiting, so both
        // texts must change in the same pass.
        QTRY_COMPARE(addChipOf(strip)->label(), QStringLiteral("Tags hinzufügen"));
        QCOMPARE(strip.accessibleName(), QStringLiteral("Tags ändern"));
        strip.setTagIds({ "t2" });
        QCOMPARE(addChipOf(strip)->label(), QStringLiteral("Tag"));
    }

    void noRepositoryShowsOnlyTheAddChip()
    {
        // Without a repository t1 cannot be resolved, so the add chip reads as it does for a kit
        // without tags.
        KitTagsStrip strip(nullptr, { "t1" }, {}, true, tags_->screen->window());
        QVERIFY(strip.shownTags().isEmpty());
        QCOMPARE(addChipOf(strip)->label(), QStringLiteral("Add tags"));
    }
};

MOSALO_TEST(KitTagsStripTest)

namespace {
void showKitTagsStrips(test::ScreenshotScene &scene)
{
    // Declared before the panel, so the panel and the strips it owns are destroyed first, while
    // the repository they point to still exists.
    test::TagsTestAccount account;
    account.storeTags({ Tag { "t1", "Gift", TagColor::pink, std::nullopt, 1 },
        Tag { "t2", "Winter", TagColor::blue, std::nullopt, 2 },
        Tag { "t3", "Half done", TagColor::yellow, std::nullopt, 3 },
        Tag { "t4", "Sea", TagColor::marineBlue, std::nullopt, 4 } });
    // Returns without saving a picture when the repository does not open.
    if (!account.open())
        return;
    QWidget panel(scene.screen().window());
    panel.setAutoFillBackground(true);
    auto *column = new QVBoxLayout(&panel);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    // The ids start with t4, but its order value of 4 puts it last in the account's list, so the
    // picture shows the account's order.
    column->addWidget(new KitTagsStrip(
        &account.tags(), { "t4", "t1", "t2", "t3" }, [] {}, true, &panel));
    column->addWidget(new KitTagsStrip(
        &account.tags(), {}, [] {}, true, &panel));
    column->addWidget(new KitTagsStrip(
        &account.tags(), { "t2", "t1" }, [] {}, false, &panel));
    column->addWidget(new KitTagsStrip(
        &account.tags(), {}, [] {}, false, &panel));
    // heightForWidth() is negative when a layout does not trade height for width. The panel then
    // falls back to a height of 400.
    panel.resize(300, panel.heightForWidth(300) > 0 ? panel.heightForWidth(300) : 400);
    panel.show();
    scene.save(&panel, QStringLiteral("kit_tags_strip"));
}
} // namespace

MOSALO_SCREENSHOT_SCENE(KitTagsStrip, showKitTagsStrips)

#include "kit_tags_strip_test.moc"
