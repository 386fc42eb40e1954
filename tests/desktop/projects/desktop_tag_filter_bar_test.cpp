// The tag filter bar over the library's kit list and a kit's tag chips in the inspector and the
// editor: which tags they show, in which order, and what removing a chip in the bar applies.
#include "desktop/projects/desktop_kit_tag_chips.h"
#include "desktop/projects/desktop_tag_filter_bar.h"

#include "pages/projects/filter_options.h"
#include "pages/projects/projects_filter_selections.h"
#include "pages/tags/person_tags_scope.h"
#include "pages/tags/views/tag_chip.h"
#include "repos/tags/power_sync_tags_repository.h"
#include "services/feature_flags.h"
#include "support/account_database_fixture.h"
#include "support/await_task.h"
#include "support/feature_flags_fixture.h"
#include "support/loaded_tags_repository.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using namespace mosalo;

namespace {

// The account's tags Attic, Box and Cellar, in that order, over a synchronised database with
// the tags flag on, and one tag that was deleted.
class AccountTags {
public:
    // The members build on one another in the order of their declarations: the repository reads
    // the account's database, and the scope is given raw pointers to the repository and the flags.
    // No tags exist until fill() has run.
    AccountTags()
        : features_({ FeatureFlags::tags })
        , account_(QStringLiteral("bar"))
        , repository_(test::loadedTagsRepository(account_.database()))
        , scope_(repository_.get(), &features_.flags())
    {
    }

    // Creates the tags once the flags are known.
    [[nodiscard]] bool fill()
    {
        // The repository is checked here because create() uses it without a check of its own. A
        // caller that gets false must not go on to use the tags.
        if (!QTest::qWaitFor([this] { return features_.isReady(); }) || !repository_)
            return false;
        attic = create(QStringLiteral("Attic"), TagColor::blue);
        box = create(QStringLiteral("Box"), TagColor::green);
        cellar = create(QStringLiteral("Cellar"), TagColor::yellow);
        // Gone is created and then deleted, so goneId is an id that once named a real tag and not
        // merely an invented string.
        const Tag gone = create(QStringLiteral("Gone"), TagColor::red);
        test::awaitTask(repository_->deleteTag(gone.id));
        goneId = gone.id;
        // Waits on the scope and not on the repository, because the scope is what the widgets
        // under test are given. Of the four tags created, three are left once the deletion has
        // come through.
        return QTest::qWaitFor([this] { return scope_.tags().size() == 3; });
    }

    // Waits until the list holds the new tag: the next one then goes after it, not beside it.
    Tag create(const QString &label, TagColor color)
    {
        // A failed creation gives an empty Tag. The wait below then looks for an empty id, its
        // outcome is dropped, and the empty Tag is returned; in fill() the final count of three
        // then falls short.
        const Tag tag = test::awaitTask(repository_->createTag(label, color)).value_or(Tag {});
        (void)QTest::qWaitFor([&] {
            return std::any_of(repository_->currentTags().cbegin(),
                repository_->currentTags().cend(),
                [&tag](const Tag &known) { return known.id == tag.id; });
        });
        return tag;
    }

    [[nodiscard]] PersonTagsScope &scope() { return scope_; }
    [[nodiscard]] PowerSyncTagsRepository &repository() { return *repository_; }

    Tag attic;
    Tag box;
    Tag cellar;
    QString goneId;

private:
    // Declaration order is also lifetime order: the scope goes first on destruction, then the
    // repository, then the database and flags they point into. Moving a member up or down can
    // leave one of them pointing at something already destroyed.
    test::FeatureFlagsFixture features_;
    test::AccountDatabaseFixture account_;
    std::unique_ptr<PowerSyncTagsRepository> repository_;
    PersonTagsScope scope_;
};

// The filter applied as the kit list's holder applies it: a change to a copy, and no filter
// once nothing is left. The bar is handed each new filter as the library page would.
class AppliedFilter {
public:
    // The returned function captures this, so the AppliedFilter must outlive the bar that holds
    // the function. It reads the bar pointer only when called, which lets the changer be made
    // before the bar exists.
    DesktopTagFilterBar::ChangeFilters changer()
    {
        return [this](const std::function<void(ProjectsFilterSelections &)> &change) {
            ++changes;
            // The change goes to a copy, so the selections the bar was handed before stay as they
            // were while it is still working with them.
            auto next = current ? current->copy() : std::make_shared<ProjectsFilterSelections>();
            change(*next);
            // An empty selection becomes a null pointer. With only Box chosen, removing Box leaves
            // 0 applied filters and current is null; with a drill type beside it, 1 is left and
            // current stays.
            if (next->numberOfAppliedFilters() == 0)
                next.reset();
            current = next;
            if (bar)
                bar->setFilters(current, kitCount);
        };
    }

    // Stages a filter for a test. It starts from empty selections, so it replaces the current
    // filter rather than adding to it, and it does not count in changes, which is left to what the
    // bar itself applies.
    void set(const std::function<void(ProjectsFilterSelections &)> &change)
    {
        auto next = std::make_shared<ProjectsFilterSelections>();
        change(*next);
        current = next;
        if (bar)
            bar->setFilters(current, kitCount);
    }

    AppliedFilters current;
    DesktopTagFilterBar *bar = nullptr;
    // Handed to the bar along with each filter, so a test that wants another count must change it
    // before calling set().
    int kitCount = 4;
    int changes = 0;
};

// Finds the first visible chip with this exact label, or null. A hidden chip does not count even
// if it is still a child of the bar, and since isVisible() needs visible parents too, the page
// must already be shown.
TagChip *chipLabelled(QWidget *bar, const QString &label)
{
    for (TagChip *chip : bar->findChildren<TagChip *>()) {
        if (chip->tag().label == label && chip->isVisible())
            return chip;
    }
    return nullptr;
}

// A missing chip or button is recorded as a failure here instead of crashing. QVERIFY returns from
// this helper only, so the calling test still runs its next lines.
void clickRemove(TagChip *chip)
{
    QVERIFY(chip);
    QWidget *remove = chip->findChild<QWidget *>(QStringLiteral("tagRemoveButton"));
    QVERIFY(remove);
    QTest::mouseClick(remove, Qt::LeftButton, {}, remove->rect().center());
}

} // namespace

// The tests close a loop: clicking a chip's remove button makes the bar call the changer, the
// changer edits a copy of the selections, and the bar is handed the result. Both ends are then
// checked, the filter that came out and the chips the bar shows for it.
class DesktopTagFilterBarTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        screen_ = std::make_unique<test::ScreenFixture>();
        tags_ = std::make_unique<AccountTags>();
        QVERIFY(tags_->fill());
        filter_ = std::make_unique<AppliedFilter>();
        // The page is a child of the screen's window and is also held by the unique_ptr, so it has
        // to be deleted before the window is.
        page_ = std::make_unique<QWidget>(screen_->window());
        page_->setGeometry(0, 0, 700, 200);
        auto *layout = new QVBoxLayout(page_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The page owns the bar, so bar_ is a plain pointer. The margins matter to the tests: the
        // left one, 18, is where the first chip is expected.
        bar_ = new DesktopTagFilterBar(
            tags_->scope(), filter_->changer(), QMargins(18, 8, 18, 4), page_.get());
        layout->addWidget(bar_);
        layout->addStretch(1);
        // Closes the loop: from here on set() and the changer hand their filters to this bar.
        filter_->bar = bar_;
        page_->show();
        // Checked after the page is shown, when a child that had not been hidden explicitly would
        // be visible. The bar must hide itself while it has no filter.
        QVERIFY(bar_->isHidden());
    }

    // Takes things down in the reverse order of init(). The page goes first because its bar holds
    // a function that points into filter_ and was built on the scope inside tags_.
    void cleanup()
    {
        page_.reset();
        filter_.reset();
        tags_.reset();
        screen_.reset();
    }

    void showsTheFilteredTagsInTheAccountsOrder()
    {
        filter_->set([this](ProjectsFilterSelections &selections) {
            // The ids are given as Cellar, Gone, Attic, so the expected Attic, Cellar can come
            // neither from the order of choosing nor from showing every id.
            selections.showKitsWithTags({ tags_->cellar.id, tags_->goneId, tags_->attic.id });
        });
        QVERIFY(bar_->isVisible());
        // A deleted tag shows no chip.
        QCOMPARE(bar_->shownTagIds(), (QStringList { tags_->attic.id, tags_->cellar.id }));
        QVERIFY(!bar_->showsUntaggedChip());
        QCOMPARE(bar_->countText(), QStringLiteral("4 kits"));
        // Chips come first, in a row, then the count.
        TagChip *attic = chipLabelled(bar_, QStringLiteral("Attic"));
        TagChip *cellar = chipLabelled(bar_, QStringLiteral("Cellar"));
        QVERIFY(attic && cellar);
        QVERIFY(attic->hasRemoveButton());
        QVERIFY(attic->chipSize() == TagChipSize::desktop);
        // Retried because the layout may place the chips only when events are processed. Once this
        // holds, the positions below can be compared directly.
        QTRY_COMPARE(attic->x(), 18);
        QCOMPARE(attic->y(), cellar->y());
        // QRect::right() is x + width - 1, so adding 1 gives the first free pixel and 6 is the
        // gap. A chip at 18 that is 50 wide has its right at 67, and the next one starts at 74.
        QCOMPARE(cellar->x(), attic->geometry().right() + 1 + 6);
    }

    void removingAChipFiltersByTheOthersInBarOrder_data()
    {
        // The rows name the remaining tags by lower-case keys, because Qt Test calls this function
        // before init() has created the tags and their ids. The test looks the keys up in its own
        // table.
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("the first") << "Attic" << QStringList { "box", "cellar" };
        QTest::newRow("the middle") << "Box" << QStringList { "attic", "cellar" };
        QTest::newRow("the last") << "Cellar" << QStringList { "attic", "box" };
    }

    void removingAChipFiltersByTheOthersInBarOrder()
    {
        QFETCH(QString, removed);
        QFETCH(QStringList, left);
        const QHash<QString, QString> ids {
            { "attic", tags_->attic.id }, { "box", tags_->box.id }, { "cellar", tags_->cellar.id }
        };
        // Chosen out of order, with a deleted tag and another filter beside them.
        filter_->set([this](ProjectsFilterSelections &selections) {
            selections.showKitsWithTags(
                { tags_->cellar.id, tags_->goneId, tags_->attic.id, tags_->box.id });
            selections.drillTypeOptions
                = { std::make_shared<DrillTypeFilterOption>(DrillType::Round) };
        });
        clickRemove(chipLabelled(bar_, removed));
        // One click must apply exactly one change; set() above did not count.
        QCOMPARE(filter_->changes, 1);
        QStringList expected;
        for (const QString &name : left)
            expected.append(ids.value(name));
        // The deleted tag's id leaves the filter too; the other filter stays.
        QCOMPARE(filter_->current->tagIds(), expected);
        QCOMPARE(filter_->current->drillTypeOptions.size(), 1);
        // The bar was handed the new filter by the changer, so its chips must match the ids left
        // in the filter, in the same order.
        QCOMPARE(bar_->shownTagIds(), expected);
    }

    void removingTheLastChipEndsTheFilter()
    {
        filter_->set([this](ProjectsFilterSelections &selections) {
            selections.showKitsWithTags({ tags_->box.id });
        });
        clickRemove(chipLabelled(bar_, QStringLiteral("Box")));
        // Box was the only filter, so nothing is left to apply and the changer has replaced the
        // selections with null.
        QVERIFY(!filter_->current);
        QVERIFY(bar_->isHidden());
        QVERIFY(bar_->shownTagIds().isEmpty());
    }

    void removingNoTagsEndsUntaggedOnly()
    {
        filter_->set([](ProjectsFilterSelections &selections) {
            // The Partial option stands beside the untagged one so that removing the chip does not
            // empty the selections. What is left of them can then be inspected.
            selections.showUntaggedKits(true);
            selections.fullPartialOptions
                = { std::make_shared<FullPartialFilterOption>(FullOrPartialDrillType::Partial) };
        });
        QVERIFY(bar_->isVisible());
        QVERIFY(bar_->shownTagIds().isEmpty());
        QVERIFY(bar_->showsUntaggedChip());
        // The untagged choice is drawn as a TagChip as well, so the same helpers find it and click
        // its remove button.
        TagChip *noTags = chipLabelled(bar_, QStringLiteral("No tags"));
        QVERIFY(noTags);
        QCOMPARE(noTags->tag().color, TagColor::gray);

        clickRemove(noTags);
        // Unlike after removing a lone tag, current is not null here, because the Partial option
        // still counts. The bar hides all the same, as it has no chip left to show.
        QVERIFY(filter_->current);
        QVERIFY(!filter_->current->isUntaggedOnly());
        QVERIFY(filter_->current->tagOptions.isEmpty());
        QCOMPARE(filter_->current->fullPartialOptions.size(), 1);
        QVERIFY(bar_->isHidden());
        QVERIFY(!bar_->showsUntaggedChip());
    }

    // Without a tag filter (or a known tag in it) the bar takes no space.
    void isHiddenWithoutATagFilter_data()
    {
        // The second column is read only when the first is true, so three rows cover the cases.
        QTest::addColumn<bool>("anyFilter");
        QTest::addColumn<bool>("onlyDeletedTags");
        QTest::newRow("no filter") << false << false;
        QTest::newRow("a filter without tags") << true << false;
        QTest::newRow("only deleted tags") << true << true;
    }

    void isHiddenWithoutATagFilter()
    {
        QFETCH(bool, anyFilter);
        QFETCH(bool, onlyDeletedTags);
        // The bar is made visible first, so that each row checks that it hides again and not just
        // that it never appeared.
        filter_->set([this](ProjectsFilterSelections &selections) {
            selections.showKitsWithTags({ tags_->attic.id });
        });
        QVERIFY(bar_->isVisible());
        if (!anyFilter) {
            // Null goes straight to the bar, since set() always makes a selections object and
            // could not pass on the case of no filter.
            bar_->setFilters(nullptr, 4);
        } else {
            filter_->set([&](ProjectsFilterSelections &selections) {
                selections.drillTypeOptions
                    = { std::make_shared<DrillTypeFilterOption>(DrillType::Round) };
                if (onlyDeletedTags)
                    selections.showKitsWithTags({ tags_->goneId });
            });
        }
        QVERIFY(bar_->isHidden());
        QVERIFY(bar_->shownTagIds().isEmpty());
        QVERIFY(!bar_->showsUntaggedChip());
    }

    void countReadsTheNumberItIsGiven_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("german");
        // Zero takes the plural and one the singular, in both languages.
        QTest::newRow("none") << 0 << "0 kits"
                              << "0 Sets";
        QTest::newRow("one") << 1 << "1 kit"
                             << "1 Set";
        QTest::newRow("several") << 12 << "12 kits"
                                 << "12 Sets";
    }

    void countReadsTheNumberItIsGiven()
    {
        QFETCH(int, count);
        QFETCH(QString, english);
        QFETCH(QString, german);
        // Set before the filter, because set() is what passes the count on. The untagged filter is
        // enough to show the bar without naming a tag.
        filter_->kitCount = count;
        filter_->set(
            [](ProjectsFilterSelections &selections) { selections.showUntaggedKits(true); });
        QCOMPARE(bar_->countText(), english);
        // No new filter is handed over after the switch, so the bar has to rewrite its count and
        // its chip by itself.
        screen_->setLanguage(QStringLiteral("de"));
        QTRY_COMPARE(bar_->countText(), german);
        QVERIFY(chipLabelled(bar_, QStringLiteral("Keine Tags")));
    }

    // A tag renamed or recoloured elsewhere shows its new look in its chip; a tag deleted
    // meanwhile loses its chip.
    void followsTheAccountsTags()
    {
        filter_->set([this](ProjectsFilterSelections &selections) {
            selections.showKitsWithTags({ tags_->attic.id, tags_->box.id });
        });
        // The pointer is kept across the update, so the test relies on the bar changing this same
        // chip and not replacing it with a new one.
        TagChip *chip = chipLabelled(bar_, QStringLiteral("Attic"));
        // The copy keeps Attic's id, which is what ties the update to the tag the filter names.
        Tag renamed = tags_->attic;
        renamed.label = QStringLiteral("Loft");
        renamed.color = TagColor::purple;
        QVERIFY(test::awaitTask(tags_->repository().updateTag(renamed)));
        QTRY_COMPARE(chip->tag().label, QStringLiteral("Loft"));
        QCOMPARE(chip->tag().color, TagColor::purple);

        // Neither set() nor the changer runs here: the bar must drop Box's chip on the news from
        // the scope alone.
        test::awaitTask(tags_->repository().deleteTag(tags_->box.id));
        QTRY_COMPARE(bar_->shownTagIds(), QStringList { tags_->attic.id });
    }

private:
    // Should cleanup() not run, the reverse order of these members still destroys the page before
    // the filter, the tags and the screen.
    std::unique_ptr<test::ScreenFixture> screen_;
    std::unique_ptr<AccountTags> tags_;
    std::unique_ptr<AppliedFilter> filter_;
    std::unique_ptr<QWidget> page_;
    DesktopTagFilterBar *bar_ = nullptr;
};

MOSALO_TEST(DesktopTagFilterBarTest)

class DesktopKitTagChipsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        screen_ = std::make_unique<test::ScreenFixture>();
        tags_ = std::make_unique<AccountTags>();
        QVERIFY(tags_->fill());
    }

    // The tests keep their chips widgets on the stack, so these are gone, and out of the window's
    // children, before the tags and the screen are destroyed.
    void cleanup()
    {
        tags_.reset();
        screen_.reset();
    }

    void showsTheKitsKnownTagsInTheAccountsOrder()
    {
        DesktopKitTagChips chips(tags_->scope(), Qt::AlignLeft, screen_->window());
        chips.setGeometry(0, 0, 300, 80);
        chips.show();
        chips.setTagIds({ tags_->cellar.id, tags_->goneId, tags_->attic.id });
        QCOMPARE(chips.shownTagIds(), (QStringList { tags_->attic.id, tags_->cellar.id }));
        QVERIFY(chips.addTagsText().isEmpty());
        for (const TagChip *chip : chips.findChildren<TagChip *>()) {
            // Chips on a kit only show its tags; in the filter bar the same chips carry a remove
            // button.
            QVERIFY(!chip->hasRemoveButton());
            QVERIFY(chip->chipSize() == TagChipSize::desktop);
        }

        // Only deleted tags, or none: the invitation instead.
        chips.setTagIds({ tags_->goneId });
        // An id with no known tag counts as no tag at all, so the invitation appears although the
        // list given is not empty.
        QVERIFY(chips.shownTagIds().isEmpty());
        QCOMPARE(chips.addTagsText(), QStringLiteral("Add tags"));
        screen_->setLanguage(QStringLiteral("de"));
        QTRY_COMPARE(chips.addTagsText(), QStringLiteral("Tags hinzufügen"));
    }

    void followsRenamedAndNewTags()
    {
        DesktopKitTagChips chips(tags_->scope(), Qt::AlignLeft, screen_->window());
        chips.show();
        // Created after the chips widget, so the widget has to learn of a tag that was unknown
        // when it was built.
        const Tag later = tags_->create(QStringLiteral("Later"), TagColor::orange);
        chips.setTagIds({ tags_->box.id, later.id });
        // The ids are set only once. If the scope does not know Later yet, its chip has to appear
        // when the tag arrives, hence the retry.
        QTRY_COMPARE(chips.shownTagIds(), (QStringList { tags_->box.id, later.id }));
        Tag renamed = tags_->box;
        renamed.label = QStringLiteral("Crate");
        renamed.color = TagColor::red;
        QVERIFY(test::awaitTask(tags_->repository().updateTag(renamed)));
        // Searches the children afresh on each try instead of keeping a chip pointer, so it holds
        // whether the widget updates its chips or rebuilds them.
        const auto crate = [&chips] {
            for (const TagChip *chip : chips.findChildren<TagChip *>()) {
                if (chip->tag().label == QStringLiteral("Crate"))
                    return chip->tag().color == TagColor::red;
            }
            return false;
        };
        QTRY_VERIFY(crate());
    }

    // Chips wrap, 5 apart both ways, and line up at the start or the end of the line.
    void wrapsAndAlignsTheChips_data()
    {
        QTest::addColumn<bool>("alignEnd");
        QTest::newRow("start") << false;
        QTest::newRow("end") << true;
    }

    void wrapsAndAlignsTheChips()
    {
        QFETCH(bool, alignEnd);
        DesktopKitTagChips chips(
            tags_->scope(), alignEnd ? Qt::AlignRight : Qt::AlignLeft, screen_->window());
        chips.setTagIds({ tags_->attic.id, tags_->box.id, tags_->cellar.id });
        // findChildren() lists direct children in the order they were added, so the three chips
        // are expected in the account's order.
        const QList<TagChip *> found = chips.findChildren<TagChip *>();
        QCOMPARE(found.size(), 3);
        TagChip *attic = found[0];
        TagChip *box = found[1];
        TagChip *cellar = found[2];
        // Room for two chips on a line, not three.
        const int width = attic->sizeHint().width() + 5 + box->sizeHint().width() + 10;
        // The 10 spare pixels hold the next gap of 5 and leave 5 for Cellar, which is too little
        // for a chip. With chips 50 and 40 wide the width is 50 + 5 + 40 + 10 = 105. The height is
        // what the layout needs once wrapped at that width.
        chips.setGeometry(0, 0, width, chips.layout()->heightForWidth(width));
        chips.show();
        QTRY_COMPARE(box->x(), attic->geometry().right() + 1 + 5);
        QCOMPARE(attic->y(), box->y());
        QCOMPARE(cellar->y(), attic->geometry().bottom() + 1 + 5);
        if (alignEnd) {
            // The last pixel column of a widget is width - 1. Aligned to the end, both lines
            // finish there and the spare pixels lie to their left.
            QCOMPARE(box->geometry().right(), width - 1);
            QCOMPARE(cellar->geometry().right(), width - 1);
        } else {
            QCOMPARE(attic->x(), 0);
            QCOMPARE(cellar->x(), 0);
        }
    }

private:
    std::unique_ptr<test::ScreenFixture> screen_;
    std::unique_ptr<AccountTags> tags_;
};

MOSALO_TEST(DesktopKitTagChipsTest)

MOSALO_SCREENSHOT_SCENE(DesktopTagFilterBar, [](test::ScreenshotScene &scene) {
    AccountTags tags;
    // Without the tags there is nothing to draw, so the scene ends without saving a picture.
    if (!tags.fill())
        return;
    const Tag long_ = tags.create(QStringLiteral("Gift for Grandma Rosemary"), TagColor::pink);
    AppliedFilter filter;
    // Declared after tags and filter, so the column and the widgets in it are destroyed before the
    // objects they were built on.
    QWidget column(scene.screen().window());
    column.setAutoFillBackground(true);
    column.setGeometry(0, 0, 560, 160);
    auto *layout = new QVBoxLayout(&column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar
        = new DesktopTagFilterBar(tags.scope(), filter.changer(), QMargins(18, 10, 18, 6), &column);
    filter.bar = bar;
    layout->addWidget(bar);
    // This bar is only drawn, never clicked, so its function does nothing and its filter is handed
    // to it directly below.
    auto *untagged = new DesktopTagFilterBar(
        tags.scope(), [](const auto &) {}, QMargins(18, 6, 18, 6), &column);
    layout->addWidget(untagged);
    auto *chipsStart = new DesktopKitTagChips(tags.scope(), Qt::AlignLeft, &column);
    chipsStart->setContentsMargins(18, 10, 18, 0);
    layout->addWidget(chipsStart);
    auto *chipsEnd = new DesktopKitTagChips(tags.scope(), Qt::AlignRight, &column);
    chipsEnd->setContentsMargins(18, 10, 18, 0);
    layout->addWidget(chipsEnd);
    layout->addStretch(1);

    // Must come before set(), which passes the count on; 1 shows the singular.
    filter.kitCount = 1;
    filter.set([&](ProjectsFilterSelections &selections) {
        selections.showKitsWithTags({ tags.attic.id, long_.id, tags.box.id, tags.cellar.id });
    });
    auto onlyUntagged = std::make_shared<ProjectsFilterSelections>();
    onlyUntagged->showUntaggedKits(true);
    untagged->setFilters(onlyUntagged, 23);
    chipsStart->setTagIds({ tags.attic.id, long_.id, tags.cellar.id, tags.box.id });
    // An empty list brings up the invitation to add tags, here aligned to the end.
    chipsEnd->setTagIds({});
    column.show();
    scene.save(&column, QStringLiteral("desktop_tag_filter_bar"));
})

#include "desktop_tag_filter_bar_test.moc"
