/*
 * Exercises the chip line under a list row against a real tags repository holding t1 Gift, t2
 * Winter and t3 Sea. A test hands the line a kit's ids, then reads the tags it resolved, its size
 * hint and the inner TagChipLine that lays out the chips. One test changes the ids by hand, the
 * other deletes tags in the repository and waits for the line to follow.
 */
#include "pages/tags/views/kit_chip_line.h"

#include "kit_tag_views_account.h"
#include "pages/tags/views/tag_chip_line.h"
#include "support/test_registry.h"

#include <QTest>

#include <memory>

using namespace mosalo;

// A kit's tags as one line of small chips under a list row, following the account's tag list.
class KitChipLineTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::KitTagViewsAccount> tags_;

private Q_SLOTS:
    void init()
    {
        tags_ = std::make_unique<test::KitTagViewsAccount>();
        QVERIFY(tags_->open());
    }
    void cleanup() { tags_.reset(); }

    void showsTheKitsTagsInTheAccountsOrder()
    {
        // The unknown id drops out and the repeated t3 counts once, which leaves t2 and t3 in the
        // account's order.
        KitChipLine line(tags_->scope.get(),
            { "t3", "gone", "t2", "t3" },
            kKitChipLinePadding,
            tags_->screen->window());
        line.show();
        QCOMPARE(test::labelsOf(line.shownTags()), (QStringList { "Winter", "Sea" }));
        const TagChipLineData &data = line.line()->data();
        QVERIFY(data.size == TagChipSize::small);
        QCOMPARE(data.spacing, 5.0);
        QVERIFY(!data.alignEnd);
        // 5 above the small chips, nothing elsewhere.
        QCOMPARE(line.sizeHint(), line.line()->sizeHint() + QSize(0, 5));
        QCOMPARE(line.sizeHint().height(), 22 + 5);
        line.resize(line.sizeHint());
        QCOMPARE(line.line()->geometry(), QRect(0, 5, line.width(), 22));
        QCOMPARE(line.line()->currentLayout().shown, 2);

        // With no chip left the padding of 5 goes too, so the row gets no empty gap.
        line.setTagIds({ "gone" });
        QCOMPARE(line.sizeHint(), QSize(0, 0));
        QCOMPARE(KitChipLine(nullptr, { "t1" }).sizeHint(), QSize(0, 0));
    }

    void removedTagLeavesTheLine()
    {
        KitChipLine line(
            tags_->scope.get(), { "t1", "t2", "t3" }, kKitChipLinePadding, tags_->screen->window());
        line.show();
        line.resize(line.sizeHint());
        test::awaitTask(tags_->account->tags().deleteTag(QStringLiteral("t2")));
        // The line learns of the deletion through the repository, so the check polls instead of
        // comparing once.
        QTRY_COMPARE(test::labelsOf(line.shownTags()), (QStringList { "Gift", "Sea" }));
        QCOMPARE(line.line()->currentLayout().shown, 2);
        test::awaitTask(tags_->account->tags().deleteTag(QStringLiteral("t1")));
        test::awaitTask(tags_->account->tags().deleteTag(QStringLiteral("t3")));
        QTRY_COMPARE(line.sizeHint(), QSize(0, 0));
    }
};

MOSALO_TEST(KitChipLineTest)

#include "kit_chip_line_test.moc"
