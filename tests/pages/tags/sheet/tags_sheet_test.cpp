/*
 * Drives the tags sheet with mouse clicks and key presses on a phone-sized window and checks what
 * it shows and what it hands back. SheetHarness builds the sheet's inputs, opens it on a navigator
 * and finds its widgets by object name. TagsSheetTest lets the callbacks record into Calls, while
 * KitTagsSheetTest keeps the harness's window and finders but puts a real kit controller and
 * repositories behind the sheet. Most tests follow the same path: the pick view, from there the
 * edit list, from there the page of one tag, and back one view at a time. A screenshot scene at
 * the end saves pictures of these views.
 */
#include "pages/tags/sheet/tags_sheet.h"

#include "../tags_test_account.h"
#include "pages/tags/kit_tags_controller.h"
#include "repos/power_sync_projects_repository.h"
#include "repos/tags/power_sync_tags_repository.h"

#include "l10n/app_localizations.h"
#include "pages/tags/sheet/tags_sheet_button.h"
#include "pages/tags/sheet/tags_sheet_list_view.h"
#include "pages/tags/sheet/tags_sheet_text.h"
#include "pages/tags/tag_picker_controller.h"
#include "pages/tags/views/tag_chip.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/test_registry.h"
#include "utils/clock.h"
#include "utils/locator.h"
#include "widgets/navigator.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace mosalo;

namespace {
// The geometry checks compare the sheet with this size, so the window must really have it.
const QSize kPhone(390, 844);

Tag tagOf(const QString &id, const QString &label, TagColor color, double position)
{
    return Tag { id, label, color, std::nullopt, position };
}

// The positions 1 to 3 follow the order of the list. Tests pick tags by index, so [1] is "Winter"
// and [2] is "Sea".
QList<Tag> threeTags()
{
    return { tagOf("t1", "Gift", TagColor::blue, 1),
        tagOf("t2", "Winter", TagColor::red, 2),
        tagOf("t3", "Sea", TagColor::green, 3) };
}

// Reduces tags to their ids in the same order, so recorded calls compare as plain string lists.
QStringList idsOf(const QList<Tag> &tags)
{
    QStringList ids;
    for (const Tag &tag : tags)
        ids << tag.id;
    return ids;
}

// What the sheet handed to its callbacks.
struct Calls {
    // One entry for each onChange call, holding the complete choice after it. Choosing "Gift"
    // beside "Sea" adds { "t3", "t1" }, not just "t1".
    QList<QStringList> changes;
    // One entry for each drop, holding all ids in their new order.
    QList<QStringList> reorders;
    QList<Tag> updates;
    QList<Tag> deletes;
    QStringList creates; // "label/colour"
    // Kept apart from creates, so a test can tell which of the two callbacks made an example.
    QStringList exampleCreates;
    int editModeOpened = 0;
};

// A sheet on a phone-sized window whose callbacks record into `calls`; the tags created get
// the id "new-<label>".
class SheetHarness {
public:
    explicit SheetHarness(ThemeMode mode = ThemeMode::light)
    {
        test::ScreenOptions options;
        options.windowSize = kPhone;
        options.themeMode = mode;
        screen = std::make_unique<test::ScreenFixture>(options);
        // Time stands still unless a test advances this clock, which makes limits in milliseconds
        // exact. It is set before any sheet is opened.
        clock = std::make_shared<ManualClock>(QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC));
        setAppClock(clock);
    }

    // With manage off, the callbacks for creating, reordering, updating, deleting and edit mode
    // stay unset, which leaves a sheet that can only pick. The callbacks write into this harness,
    // so they must not be called after it is gone.
    [[nodiscard]] TagsSheetInputs inputs(const QList<Tag> &all,
        const QList<Tag> &chosen,
        bool manage,
        std::optional<QHash<QString, int>> counts = std::nullopt)
    {
        TagsSheetInputs in;
        in.manager.allTags = all;
        in.manager.chosenTags = chosen;
        // Only the second list, the new choice, is recorded.
        in.manager.onChange
            = [this](const QList<Tag> &, const QList<Tag> &tags) { calls.changes << idsOf(tags); };
        if (manage) {
            // Label and colour are taken by value, so the coroutine's own frame holds them.
            in.manager.onCreate
                = [this](QString label, TagColor color) -> QCoro::Task<std::optional<Tag>> {
                calls.creates << label + QLatin1Char('/') + toStoredName(color);
                // Position 9 lies behind the positions 1 to 3 of threeTags.
                co_return tagOf(QStringLiteral("new-") + label, label, color, 9);
            };
            in.manager.onReorder
                = [this](const QList<Tag> &tags) { calls.reorders << idsOf(tags); };
            in.manager.onUpdate = [this](const Tag &tag) { calls.updates << tag; };
            in.manager.onDelete = [this](const Tag &tag) { calls.deletes << tag; };
            // No value means that usage is not known. That differs from an empty map, where a tag
            // without an entry counts as being on no kit.
            in.manager.kitCounts = counts;
            in.onEditModeOpened = [this] { ++calls.editModeOpened; };
        }
        return in;
    }

    // The task is kept instead of awaited, so the test goes on while the sheet is open. Opening
    // another sheet through the same harness replaces both members.
    TagsSheet *open(TagsSheetInputs in)
    {
        sheet = new TagsSheet(std::move(in));
        closing = std::make_unique<QCoro::Task<>>(showTagsSheet(screen->window(), sheet));
        return sheet;
    }

    // Counts the navigator's overlays without looking at which one is shown.
    [[nodiscard]] bool isOpen() const { return screen->navigator().overlayCount() > 0; }

    // Gives null for an unknown name. The helpers built on it use the result directly, so the view
    // named must exist.
    [[nodiscard]] QWidget *view(const char *name) const
    {
        return sheet->findChild<QWidget *>(QString::fromLatin1(name));
    }
    // The search stays inside one view because object names repeat: "tagsSheetLeading" is found on
    // the pick view and on the tag page, "tagsSheetTrailing" on the pick view and on the edit
    // list.
    template <class T>
    [[nodiscard]] T *in(const char *viewName, const char *name) const
    {
        return view(viewName)->findChild<T *>(QString::fromLatin1(name));
    }
    [[nodiscard]] TagsSheetButton *button(const char *viewName, const char *name) const
    {
        return in<TagsSheetButton>(viewName, name);
    }
    // The tiles carry the stored name of their colour in their object name, so no lookup by
    // position is needed.
    [[nodiscard]] TagsSheetButton *swatch(TagColor color) const
    {
        return view("tagsSheetTagPage")
            ->findChild<TagsSheetButton *>(
                QStringLiteral("tagsSheetSwatch_") + toStoredName(color));
    }
    [[nodiscard]] QLineEdit *query() const
    {
        return in<QLineEdit>("tagsSheetPickView", "tagsSheetQuery");
    }
    [[nodiscard]] TagsSheetListView *list(const char *name) const
    {
        return sheet->findChild<TagsSheetListView *>(QString::fromLatin1(name));
    }
    // Reads the accessible text, which includes the usage where it is known, such as "Winter, 1
    // kit". clickRow compares the display text instead, which is the bare label.
    [[nodiscard]] QStringList rowTexts(const char *listName) const
    {
        QStringList texts;
        const QAbstractItemModel *model = list(listName)->model();
        for (int row = 0; row < model->rowCount(); ++row)
            texts << model->index(row, 0).data(Qt::AccessibleTextRole).toString();
        return texts;
    }
    // Clicks the middle of the first row whose label is exactly the one given, so the click stays
    // clear of the drag handle. A label that no row has fails the test.
    void clickRow(const char *listName, const QString &label) const
    {
        TagsSheetListView *view = list(listName);
        const QAbstractItemModel *model = view->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            if (index.data(Qt::DisplayRole).toString() == label) {
                // The click goes to the viewport because visualRect is given in its coordinates.
                QTest::mouseClick(
                    view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
                return;
            }
        }
        QFAIL(qPrintable(QStringLiteral("no row ") + label));
    }
    // Sent to the top route and not to a field, as the back gesture would be.
    void pressEscape() const { QTest::keyClick(screen->navigator().topRoute(), Qt::Key_Escape); }
    // Goes from the pick view through the edit list to the tag's page, so the sheet must be on the
    // pick view with its edit button shown.
    void openTagPage(const QString &label) const
    {
        QTest::mouseClick(button("tagsSheetPickView", "tagsSheetLeading"), Qt::LeftButton);
        clickRow("tagsSheetManageRows", label);
    }

    std::unique_ptr<test::ScreenFixture> screen;
    std::shared_ptr<ManualClock> clock;
    Calls calls;
    // Turns null by itself when the sheet is deleted, which lets a test check that closing
    // destroyed it.
    QPointer<TagsSheet> sheet;
    std::unique_ptr<QCoro::Task<>> closing;
};
} // namespace

Q_DECLARE_METATYPE(TagsSheet::View)

// The phone tags sheet over recording callbacks, as a person taps and types on it.
class TagsSheetTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<SheetHarness> h_;

private Q_SLOTS:
    void init() { h_ = std::make_unique<SheetHarness>(); }
    void cleanup() { h_.reset(); }

    void pickViewHeaderAndFieldFollowTheCaller_data()
    {
        // The two counts take tags from the start of threeTags: 3 and 1 give all three tags with
        // only "Gift" chosen.
        QTest::addColumn<int>("tagCount");
        QTest::addColumn<int>("chosenCount");
        QTest::addColumn<bool>("manage");
        QTest::addColumn<bool>("filterTitle");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle"); // empty: none shown
        QTest::addColumn<bool>("editShown");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("firstTime");
        QTest::addColumn<bool>("examples");
        QTest::newRow("kit with three tags")
            << 3 << 3 << true << false << "Tags"
            << "3 on this kit" << true << "Find or create a tag" << false << false;
        QTest::newRow("kit without tags")
            << 3 << 0 << true << false << "Tags"
            << "None on this kit" << true << "Find or create a tag" << false << false;
        // One tag is chosen here, yet no subtitle is expected: the line about "this kit" has no
        // place in a filter.
        QTest::newRow("filter picker: pick only") << 3 << 1 << false << true << "Show kits with"
                                                  << "" << false << "Find a tag" << false << false;
        // The last two rows differ only in whether the caller can create, and with it in whether
        // examples are offered.
        QTest::newRow("account without tags") << 0 << 0 << true << false << "Tags"
                                              << "" << false << "Name a tag" << true << true;
        QTest::newRow("account without tags, no creating")
            << 0 << 0 << false << false << "Tags"
            << "" << false << "Name a tag" << true << false;
    }

    void pickViewHeaderAndFieldFollowTheCaller()
    {
        QFETCH(int, tagCount);
        QFETCH(int, chosenCount);
        QFETCH(bool, manage);
        QFETCH(bool, filterTitle);
        // A tagCount of 0 gives an empty list, which is what brings up the first-time page.
        const QList<Tag> all = threeTags().mid(0, tagCount);
        TagsSheetInputs in = h_->inputs(all, all.mid(0, chosenCount), manage);
        if (filterTitle)
            in.title = LocalizedText(&AppLocalizations::tagsFilterShowKitsWith);
        h_->open(in);
        QCOMPARE(h_->sheet->shownView(), TagsSheet::View::pick);
        QFETCH(QString, title);
        QCOMPARE(h_->in<TagsSheetText>("tagsSheetPickView", "tagsSheetTitle")->text(), title);
        auto *subtitleText = h_->in<TagsSheetText>("tagsSheetPickView", "tagsSheetSubtitle");
        QFETCH(QString, subtitle);
        // An empty subtitle in the row means the text is hidden, so its content is compared only
        // when it is shown.
        QCOMPARE(subtitleText->isVisible(), !subtitle.isEmpty());
        if (!subtitle.isEmpty())
            QCOMPARE(subtitleText->text(), subtitle);
        QFETCH(bool, editShown);
        QCOMPARE(h_->button("tagsSheetPickView", "tagsSheetLeading")->isVisible(), editShown);
        QCOMPARE(h_->button("tagsSheetPickView", "tagsSheetTrailing")->text(), "Done");
        QFETCH(QString, hint);
        QCOMPARE(h_->query()->placeholderText(), hint);
        QFETCH(bool, firstTime);
        QCOMPARE(h_->view("tagsSheetFirstTime")->isVisible(), firstTime);
        // The first-time page and the list take each other's place; exactly one of them is
        // visible.
        QCOMPARE(h_->view("tagsSheetPickList")->isVisible(), !firstTime);
        QFETCH(bool, examples);
        QCOMPARE(h_->view("tagsSheetExamples")->isVisible(), examples);

        // A new label offers creating only where the caller can create.
        QTest::keyClicks(h_->query(), "Beach");
        // There are two create rows, one on the first-time page and one in the list, so the name
        // depends on which of them is shown.
        const char *createRow = firstTime ? "tagsSheetCreateRow" : "tagsSheetListCreateRow";
        // "Beach" is no tag's label in any of the rows, so only the missing callback can keep the
        // create row hidden.
        QCOMPARE(h_->sheet->findChild<TagsSheetButton *>(createRow)->isVisible(), manage);
        // Without managing actions nothing leads away from picking, and back closes the sheet.
        QCOMPARE(h_->sheet->canEdit(), editShown);
        // The query still holds "Beach": a single Escape closes the sheet and is not spent on
        // clearing the field.
        h_->pressEscape();
        QVERIFY(!h_->isOpen());
    }

    void examplesAreOfferedOnlyWhileTheAccountHasNoTags_data()
    {
        QTest::addColumn<bool>("exampleCreator");
        QTest::newRow("the example creator makes them") << true;
        QTest::newRow("without one, on create makes them") << false;
    }

    void examplesAreOfferedOnlyWhileTheAccountHasNoTags()
    {
        QFETCH(bool, exampleCreator);
        // Managing is on in both rows, so onCreate is always there. The rows differ only in
        // whether onCreateExample is set beside it.
        TagsSheetInputs in = h_->inputs({}, {}, true);
        if (exampleCreator)
            in.onCreateExample
                = [this](QString label, TagColor color) -> QCoro::Task<std::optional<Tag>> {
                h_->calls.exampleCreates << label + QLatin1Char('/') + toStoredName(color);
                co_return tagOf("ex", label, color, 1);
            };
        h_->open(in);
        QVERIFY(h_->view("tagsSheetExamples")->isVisible());
        QTest::mouseClick(
            h_->button("tagsSheetFirstTime", "tagsSheetExampleToDestash"), Qt::LeftButton);
        const QString made = QStringLiteral("To destash/") + toStoredName(TagColor::orange);
        QCOMPARE(
            exampleCreator ? h_->calls.exampleCreates : h_->calls.creates, QStringList { made });
        // Only one of the two callbacks may run, or a single tap would make two tags.
        QVERIFY(exampleCreator ? h_->calls.creates.isEmpty() : h_->calls.exampleCreates.isEmpty());
        // The new tag is chosen at once, and the account now has a tag: no more examples.
        QCOMPARE(h_->calls.changes.size(), 1);
        QCOMPARE(h_->calls.changes.last().size(), 1);
        QVERIFY(!h_->view("tagsSheetFirstTime")->isVisible());
        QVERIFY(!h_->view("tagsSheetExamples")->isVisible());
        // The sheet lists the created tag by itself; no new inputs were handed to it.
        QCOMPARE(h_->list("tagsSheetPickRows")->model()->rowCount(), 1);
        QCOMPARE(h_->list("tagsSheetPickRows")->model()->index(0, 0).data(Qt::CheckStateRole),
            QVariant(Qt::Checked));
    }

    void theCreateRowOffersOnlyALabelNoTagHas_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("offered");
        // Blanks at the ends and letter case are ignored, so "  gIFT " finds "Gift" and counts as
        // the same label.
        QTest::newRow("an existing label in another case")
            << "  gIFT " << QStringList { "Gift" } << false;
        // Blanks alone act like an empty query: nothing is filtered out and nothing is offered.
        QTest::newRow("only blanks") << "   " << QStringList { "Gift", "Winter", "Sea" } << false;
        // The two blanks inside become one, so the row offers "Sea shells". The tag "Sea" is not
        // listed, because a label has to contain the whole query.
        QTest::newRow("a new label") << "Sea  shells" << QStringList {} << true;
    }

    void theCreateRowOffersOnlyALabelNoTagHas()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, rows);
        QFETCH(bool, offered);
        h_->open(h_->inputs(threeTags(), {}, true));
        QTest::keyClicks(h_->query(), typed);
        QCOMPARE(h_->rowTexts("tagsSheetPickRows"), rows);
        auto *create = h_->button("tagsSheetPickView", "tagsSheetListCreateRow");
        QCOMPARE(create->isVisible(), offered);
        if (!offered)
            return;
        QCOMPARE(create->text(), QStringLiteral("Sea shells"));
        // Read before the click, so the expected colour is the one the row was offering at that
        // moment.
        const TagColor offeredColor = h_->sheet->state().picker().colorToCreate();
        QTest::mouseClick(create, Qt::LeftButton);
        QCOMPARE(h_->calls.creates,
            QStringList { QStringLiteral("Sea shells/") + toStoredName(offeredColor) });
        // The id comes from the harness's onCreate, so this shows that the tag it returned was
        // chosen, not merely the typed label.
        QCOMPARE(h_->calls.changes, QList<QStringList> { { "new-Sea shells" } });
        QCOMPARE(h_->query()->text(), QString());
        // The query is empty again, so the three old tags and the new one are all listed.
        QCOMPARE(h_->rowTexts("tagsSheetPickRows").size(), 4);
    }

    void tappingARowTogglesTheTagAtOnce()
    {
        // "Sea" starts out chosen, so the two taps below cover choosing one tag and taking another
        // off.
        h_->open(h_->inputs(threeTags(), { threeTags()[2] }, true));
        QCOMPARE(h_->list("tagsSheetPickRows")->model()->index(2, 0).data(Qt::CheckStateRole),
            QVariant(Qt::Checked));
        h_->clickRow("tagsSheetPickRows", "Gift");
        h_->clickRow("tagsSheetPickRows", "Sea");
        // Tapping "Gift" adds it behind "Sea" and gives { t3, t1 }; tapping "Sea" then removes it
        // and leaves { t1 }.
        QCOMPARE(h_->calls.changes, (QList<QStringList> { { "t3", "t1" }, { "t1" } }));
        QCOMPARE(h_->list("tagsSheetPickRows")->model()->index(0, 0).data(Qt::CheckStateRole),
            QVariant(Qt::Checked));
        QCOMPARE(h_->list("tagsSheetPickRows")->model()->index(2, 0).data(Qt::CheckStateRole),
            QVariant(Qt::Unchecked));
        QCOMPARE(h_->in<TagsSheetText>("tagsSheetPickView", "tagsSheetSubtitle")->text(),
            QStringLiteral("1 on this kit"));
        QTest::mouseClick(h_->button("tagsSheetPickView", "tagsSheetTrailing"), Qt::LeftButton);
        QVERIFY(!h_->isOpen());
        // "Done" only closes. Each tap has been reported already, so closing must not report the
        // choice again.
        QCOMPARE(h_->calls.changes.size(), 2);
    }

    void theClearButtonEmptiesTheQuery()
    {
        h_->open(h_->inputs(threeTags(), {}, true));
        auto *clear = h_->button("tagsSheetPickView", "tagsSheetClear");
        QVERIFY(!clear->isVisible());
        // Of the three labels only "Winter" contains a "w".
        QTest::keyClicks(h_->query(), "w");
        QVERIFY(clear->isVisible());
        QCOMPARE(clear->toolTip(), QStringLiteral("Clear"));
        QCOMPARE(h_->rowTexts("tagsSheetPickRows"), QStringList { "Winter" });
        const int height = h_->sheet->height();
        // While the list is filtered, the sheet still has exactly the height it asks for.
        QCOMPARE(height, h_->sheet->sizeHint().height());
        QTest::mouseClick(clear, Qt::LeftButton);
        QCOMPARE(h_->query()->text(), QString());
        // The field and the picker behind it are checked separately, since clearing only the field
        // would leave the list filtered.
        QCOMPARE(h_->sheet->state().picker().query(), QString());
        QCOMPARE(h_->rowTexts("tagsSheetPickRows").size(), 3);
        QVERIFY(!clear->isVisible());
    }

    void theSheetKeepsItsHeightWhileFiltering()
    {
        h_->open(h_->inputs(threeTags(), {}, true));
        // One turn of the event loop lets a pending layout finish, so both heights are taken from
        // a settled sheet.
        QTest::qWait(0);
        const int before = h_->sheet->height();
        QTest::keyClicks(h_->query(), "zzz");
        QTRY_COMPARE(h_->rowTexts("tagsSheetPickRows"), QStringList {});
        QTest::qWait(0);
        QCOMPARE(h_->sheet->height(), before);
        // For three tags this is (3 + 1) * 52 + 24 = 232 pixels, and it must hold even though no
        // row is left.
        QVERIFY(h_->view("tagsSheetPickList")->height() >= (3 + 1) * 52 + 24);
    }

    void aLongListLeavesTheGapAboveTheSheet()
    {
        // Thirty rows need more height than the window has, so the sheet reaches its upper limit.
        QList<Tag> many;
        for (int i = 0; i < 30; ++i)
            many << tagOf(QString::number(i), QStringLiteral("Tag %1").arg(i), TagColor::gray, i);
        h_->open(h_->inputs(many, {}, true));
        QTest::qWait(0);
        const QRect box = h_->sheet->geometry();
        QCOMPARE(box.top(), TagsSheet::kTopGap);
        // QRect::bottom() is the last line inside the rectangle, which for a height of 844 is 843.
        QCOMPARE(box.bottom(), kPhone.height() - 1);
        QCOMPARE(box.width(), kPhone.width());
    }

    void backStepsOneViewAtATime()
    {
        h_->open(h_->inputs(threeTags(), {}, true));
        // This query matches only "Sea". It must be dropped on entering the edit list, which the
        // checks of the picker and the field below confirm.
        QTest::keyClicks(h_->query(), "se");
        h_->openTagPage("Gift");
        QCOMPARE(h_->calls.editModeOpened, 1);
        QCOMPARE(h_->sheet->state().picker().query(), QString());
        QCOMPARE(h_->query()->text(), QString());
        QCOMPARE(h_->sheet->shownView(), TagsSheet::View::tag);
        auto *name = h_->in<QLineEdit>("tagsSheetTagPage", "tagsSheetName");
        QCOMPARE(name->text(), QStringLiteral("Gift"));
        // Selects the old name, so the typed text replaces it instead of being added to it.
        name->selectAll();
        QTest::keyClicks(name, "Sunny day");
        QVERIFY(h_->calls.updates.isEmpty()); // saved when the page is left

        // Escape typed in the field is the back gesture too.
        QTest::keyClick(name, Qt::Key_Escape);
        QCOMPARE(h_->sheet->shownView(), TagsSheet::View::edit);
        // Eleven keys were typed, but leaving the page makes one update with the final name.
        QCOMPARE(h_->calls.updates.size(), 1);
        QCOMPARE(h_->calls.updates[0].label, QStringLiteral("Sunny day"));
        QVERIFY(h_->isOpen());
        h_->pressEscape();
        QCOMPARE(h_->sheet->shownView(), TagsSheet::View::pick);
        QVERIFY(h_->isOpen());
        h_->pressEscape();
        QVERIFY(!h_->isOpen());
    }

    void reorderingHandsTheWholeListToOnReorder()
    {
        h_->open(h_->inputs(threeTags(), {}, true));
        QTest::mouseClick(h_->button("tagsSheetPickView", "tagsSheetLeading"), Qt::LeftButton);
        QVERIFY(h_->view("tagsSheetEditHint")->isVisible());
        TagsSheetListView *list = h_->list("tagsSheetManageRows");
        QWidget *port = list->viewport();
        // Ten pixels from the left edge lies on the drag handle. The height is the middle of row
        // 2, which is "Sea".
        const QPoint handle(10, list->visualRect(list->model()->index(2, 0)).center().y());
        QTest::mousePress(port, Qt::LeftButton, {}, handle);
        QCOMPARE(list->liftedRow(), 2);
        // The pointer first moves 40 pixels up and then to y = 8 in the first row, so the drag
        // passes through a point in between as a real one does.
        QTest::mouseMove(port, QPoint(10, handle.y() - 40));
        QTest::mouseMove(port, QPoint(10, 8));
        // The rows already show the new order while the button is held down.
        QCOMPARE(h_->rowTexts("tagsSheetManageRows"), (QStringList { "Sea", "Gift", "Winter" }));
        QVERIFY(h_->calls.reorders.isEmpty()); // nothing is stored before the drop
        QTest::mouseRelease(port, Qt::LeftButton, {}, QPoint(10, 8));
        // "Sea" moves from the third place to the first and the others keep their order, which
        // gives t3, t1, t2.
        QCOMPARE(h_->calls.reorders, (QList<QStringList> { { "t3", "t1", "t2" } }));
        QCOMPARE(h_->rowTexts("tagsSheetManageRows"), (QStringList { "Sea", "Gift", "Winter" }));
        // A tap beside the handle opens the tag instead.
        QCOMPARE(h_->sheet->shownView(), TagsSheet::View::edit);
        h_->clickRow("tagsSheetManageRows", "Winter");
        QCOMPARE(h_->sheet->shownView(), TagsSheet::View::tag);
        // Opening the tag must not count as a drop, so the single earlier reorder stays the only
        // one.
        QCOMPARE(h_->calls.reorders.size(), 1);
        // "Done" of the edit list goes back to picking, not out of the sheet.
        QTest::mouseClick(h_->button("tagsSheetTagPage", "tagsSheetLeading"), Qt::LeftButton);
        QTest::mouseClick(h_->button("tagsSheetEditList", "tagsSheetTrailing"), Qt::LeftButton);
        QCOMPARE(h_->sheet->shownView(), TagsSheet::View::pick);
        QVERIFY(h_->isOpen());
    }

    void aTagDeletedElsewhereDuringADragDoesNotMoveAnother()
    {
        QList<Tag> four = threeTags();
        four << tagOf("t4", "Frame", TagColor::pink, 4);
        h_->open(h_->inputs(four, {}, true));
        QTest::mouseClick(h_->button("tagsSheetPickView", "tagsSheetLeading"), Qt::LeftButton);
        TagsSheetListView *list = h_->list("tagsSheetManageRows");
        QWidget *port = list->viewport();
        // Row 3 is "Frame". After "Gift" is gone only rows 0 to 2 exist, so the drag has to keep
        // hold of the tag and not of its row number.
        const QPoint handle(10, list->visualRect(list->model()->index(3, 0)).center().y());
        QTest::mousePress(port, Qt::LeftButton, {}, handle);
        QTest::mouseMove(port, QPoint(10, handle.y() - 60));
        QTest::mouseMove(port, QPoint(10, 60));
        // "Gift" goes while "Frame" is held over the second place.
        h_->sheet->setInputs(h_->inputs(four.mid(1), {}, true));
        // Waits until the sheet has taken in the shorter list, so the drop really happens after
        // the deletion.
        QTRY_COMPARE(h_->sheet->state().picker().availableTags().size(), 3);
        QTest::mouseRelease(port, Qt::LeftButton, {}, QPoint(10, 60));
        // Without "Gift" the order was t2, t3, t4. "Frame" (t4) dropped at the second place gives
        // t2, t4, t3.
        QCOMPARE(h_->calls.reorders, (QList<QStringList> { { "t2", "t4", "t3" } }));
        QCOMPARE(h_->rowTexts("tagsSheetManageRows"), (QStringList { "Winter", "Frame", "Sea" }));
    }

    void withoutReorderingRowsCannotBeDragged()
    {
        TagsSheetInputs in = h_->inputs(threeTags(), {}, true);
        // Only reordering is taken away; the other managing callbacks stay, so the edit list can
        // still be opened.
        in.manager.onReorder = {};
        h_->open(in);
        QTest::mouseClick(h_->button("tagsSheetPickView", "tagsSheetLeading"), Qt::LeftButton);
        QVERIFY(!h_->view("tagsSheetEditHint")->isVisible());
        TagsSheetListView *list = h_->list("tagsSheetManageRows");
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, QPoint(10, 130));
        // -1 means that no row is lifted.
        QCOMPARE(list->liftedRow(), -1);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, QPoint(10, 130));
        // With no handle to take hold of, a press and release at the left edge is an ordinary tap
        // and opens the tag.
        QCOMPARE(h_->sheet->shownView(), TagsSheet::View::tag);
    }

    void theEditListShowsUsageWhereItIsKnown_data()
    {
        QTest::addColumn<bool>("counts");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("no counts") << false << QStringList { "Gift", "Winter", "Sea" };
        // "t1" has no entry in the map and reads "Not used"; 1 and 4 cover the singular and the
        // plural.
        QTest::newRow("counts") << true
                                << QStringList { "Gift, Not used", "Winter, 1 kit", "Sea, 4 kits" };
    }

    void theEditListShowsUsageWhereItIsKnown()
    {
        QFETCH(bool, counts);
        QFETCH(QStringList, rows);
        // An absent map leaves the bare labels, so a missing count does not appear as "Not used".
        h_->open(h_->inputs(threeTags(),
            {},
            true,
            counts ? std::optional(QHash<QString, int> { { "t2", 1 }, { "t3", 4 } })
                   : std::nullopt));
        QTest::mouseClick(h_->button("tagsSheetPickView", "tagsSheetLeading"), Qt::LeftButton);
        QCOMPARE(h_->rowTexts("tagsSheetManageRows"), rows);
    }

    void aNameAnotherTagHasIsRefused()
    {
        h_->open(h_->inputs(threeTags(), {}, true));
        h_->openTagPage("Gift");
        auto *name = h_->in<QLineEdit>("tagsSheetTagPage", "tagsSheetName");
        auto *taken = h_->in<TagsSheetText>("tagsSheetTagPage", "tagsSheetNameTaken");
        auto *preview = h_->in<TagChip>("tagsSheetTagPage", "tagsSheetPreview");
        QVERIFY(!taken->isVisible());
        name->selectAll();
        // Without the blanks and regardless of case this is "Winter", the name of t2.
        QTest::keyClicks(name, "  winter");
        QVERIFY(taken->isVisible());
        QCOMPARE(taken->text(), QStringLiteral("Another tag already has this name"));
        // The preview stays at the last acceptable name while the field holds a refused one.
        QCOMPARE(preview->tag().label, QStringLiteral("Gift"));
        name->selectAll();
        // A free name clears the message, and the blank at its end does not reach the preview.
        QTest::keyClicks(name, "Gifts ");
        QVERIFY(!taken->isVisible());
        QCOMPARE(preview->tag().label, QStringLiteral("Gifts"));
        name->selectAll();
        QTest::keyClicks(name, "WINTER");
        h_->pressEscape();
        // The page is left with "WINTER" in the field. The refused name is not stored, and neither
        // is the acceptable "Gifts" typed before it.
        QVERIFY(h_->calls.updates.isEmpty());
        QCOMPARE(h_->rowTexts("tagsSheetManageRows").first(), QStringLiteral("Gift"));
    }

    void aColourTileRecoloursAtOnce()
    {
        h_->open(h_->inputs(threeTags(), {}, true));
        h_->openTagPage("Winter");
        auto *red = h_->swatch(TagColor::red);
        auto *pink = h_->swatch(TagColor::pink);
        QVERIFY(red->isChecked());
        QCOMPARE(pink->accessibleName(), QStringLiteral("Pink"));
        QTest::mouseClick(pink, Qt::LeftButton);
        // Unlike a name or a note, a colour is handed over at the tap and does not wait for the
        // page to be left.
        QCOMPARE(h_->calls.updates.size(), 1);
        QCOMPARE(h_->calls.updates[0].color, TagColor::pink);
        QVERIFY(pink->isChecked());
        QVERIFY(!red->isChecked());
        QCOMPARE(
            h_->in<TagChip>("tagsSheetTagPage", "tagsSheetPreview")->tag().color, TagColor::pink);
        // The colour it has already changes nothing.
        QTest::mouseClick(pink, Qt::LeftButton);
        // The tile stays checked: a second tap neither switches the colour off nor sends another
        // update.
        QVERIFY(pink->isChecked());
        QCOMPARE(h_->calls.updates.size(), 1);
    }

    void aNoteIsSavedWhenThePageIsLeft()
    {
        h_->open(h_->inputs(threeTags(), {}, true));
        h_->openTagPage("Sea");
        auto *note = h_->in<QPlainTextEdit>("tagsSheetTagPage", "tagsSheetNote");
        QTest::keyClicks(note, "  top shelf ");
        QVERIFY(h_->calls.updates.isEmpty());
        QTest::mouseClick(h_->button("tagsSheetTagPage", "tagsSheetLeading"), Qt::LeftButton);
        QCOMPARE(h_->sheet->shownView(), TagsSheet::View::edit);
        QCOMPARE(h_->calls.updates.size(), 1);
        // The blanks at both ends are dropped before the note is saved.
        QCOMPARE(h_->calls.updates[0].description, std::optional<QString>("top shelf"));
    }

    void deletingAsksFirstWhenTheTagMayBeOnKits_data()
    {
        QTest::addColumn<std::optional<int>>("count"); // none: counts not known
        QTest::addColumn<bool>("asks");
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("deleted");
        // A known count of zero is the only row without a question, since deleting then changes no
        // kit.
        QTest::newRow("on no kit: no question")
            << std::optional(0) << false << QString() << false << true;
        QTest::newRow("on two kits, confirmed")
            << std::optional(2) << true
            << "It is on 2 kits. The kits stay as they are; only the tag comes off." << true
            << true;
        QTest::newRow("on one kit, cancelled")
            << std::optional(1) << true
            << "It is on 1 kit. The kit stays as it is; only the tag comes off." << false << false;
        // The question is asked without the sentence about kits, which the empty text stands for.
        QTest::newRow("usage not known: asks without a count")
            << std::optional<int>() << true << QString() << true << true;
    }

    void deletingAsksFirstWhenTheTagMayBeOnKits()
    {
        QFETCH(std::optional<int>, count);
        QFETCH(bool, asks);
        QFETCH(QString, question);
        QFETCH(bool, confirm);
        QFETCH(bool, deleted);
        std::optional<QHash<QString, int>> counts;
        // Only "Winter" gets a count, since it is the tag deleted here. Without a count the whole
        // map stays absent.
        if (count)
            counts = QHash<QString, int> { { "t2", *count } };
        // The tag is also among the chosen ones, so deleting it has to change the choice as well.
        h_->open(h_->inputs(threeTags(), { threeTags()[1] }, true, counts));
        h_->openTagPage("Winter");
        auto *hint = h_->in<TagsSheetText>("tagsSheetTagPage", "tagsSheetDeleteHint");
        // The hint appears for any known count, zero included, and stays hidden when usage is not
        // known.
        QCOMPARE(hint->isVisible(), count.has_value());
        if (count == 0)
            QCOMPARE(hint->text(), QStringLiteral("It is not on any kit."));
        QTest::mouseClick(h_->button("tagsSheetTagPage", "tagsSheetDelete"), Qt::LeftButton);
        QWidget *window = h_->screen->window();
        // The question is looked for in the whole window and not in the sheet. Finding nothing
        // means that the tag was deleted without asking.
        auto *title = window->findChild<QLabel *>(QStringLiteral("tagDeleteTitle"));
        QCOMPARE(title != nullptr, asks);
        if (asks) {
            QCOMPARE(title->text(), QString::fromUtf8("Delete “Winter”?"));
            auto *text = window->findChild<QLabel *>(QStringLiteral("tagDeleteText"));
            // A missing text label counts as empty, which is what the row with unknown usage
            // expects.
            QCOMPARE(text ? text->text() : QString(), question);
            QTest::mouseClick(
                window->findChild<QPushButton *>(
                    confirm ? QStringLiteral("tagDeleteYes") : QStringLiteral("tagDeleteCancel")),
                Qt::LeftButton);
        }
        QTRY_COMPARE(h_->calls.deletes.size(), deleted ? 1 : 0);
        // In the cancelled row the wait above ends at once, because there are zero deletes from
        // the start. This turn of the event loop gives an unwanted late delete the chance to show.
        QTest::qWait(0);
        QCOMPARE(h_->sheet->shownView(), deleted ? TagsSheet::View::edit : TagsSheet::View::tag);
        // One call with an empty list: the deleted tag was the only one chosen. Cancelling makes
        // no call at all.
        QCOMPARE(h_->calls.changes, deleted ? QList<QStringList> { {} } : QList<QStringList> {});
        QCOMPARE(h_->rowTexts("tagsSheetManageRows").size(), deleted ? 2 : 3);
    }

    void deletingTheLastTagReturnsToTheFirstTimePage()
    {
        // An empty map means that usage is known and "Gift" is on no kit, so the deletion goes
        // ahead without a question.
        h_->open(h_->inputs({ threeTags()[0] }, {}, true, QHash<QString, int> {}));
        h_->openTagPage("Gift");
        QTest::mouseClick(h_->button("tagsSheetTagPage", "tagsSheetDelete"), Qt::LeftButton);
        QTRY_COMPARE(h_->calls.deletes.size(), 1);
        // With no tag left the edit list would be empty, so the sheet goes back to picking and
        // hides its edit button.
        QCOMPARE(h_->sheet->shownView(), TagsSheet::View::pick);
        QVERIFY(h_->view("tagsSheetFirstTime")->isVisible());
        QVERIFY(!h_->button("tagsSheetPickView", "tagsSheetLeading")->isVisible());
    }

    void theOpenTagDeletedElsewhereShowsTheEditList()
    {
        TagsSheetInputs in = h_->inputs(threeTags(), {}, true);
        h_->open(in);
        h_->openTagPage("Sea");
        in = h_->inputs(threeTags().mid(0, 2), {}, true);
        // The new inputs lack "Sea", whose page is open, as when another device has deleted it.
        h_->sheet->setInputs(in);
        QTRY_COMPARE(h_->sheet->shownView(), TagsSheet::View::edit);
        QCOMPARE(h_->rowTexts("tagsSheetManageRows"), (QStringList { "Gift", "Winter" }));
        // The request for the tag's page still stands. Only the view shown falls back, so the two
        // values may differ and must not be taken for each other.
        QCOMPARE(h_->sheet->requestedView(), TagsSheet::View::tag);
    }

    void aTapAboveClosesOnlyFrom600MsAndSavesTheOpenTag()
    {
        h_->open(h_->inputs(threeTags(), {}, true));
        h_->openTagPage("Gift");
        auto *name = h_->in<QLineEdit>("tagsSheetTagPage", "tagsSheetName");
        name->selectAll();
        QTest::keyClicks(name, "Present");
        Route *route = h_->screen->navigator().topRoute();
        // The clock has not moved since the sheet opened, so the first tap comes at 599 ms and is
        // ignored. One more millisecond makes 600, and the same tap closes the sheet.
        h_->clock->advanceMs(599);
        QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(h_->isOpen());
        h_->clock->advanceMs(1);
        QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(!h_->isOpen());
        // The sheet is deleted some time after it has closed, so the pointer is waited for.
        QTRY_VERIFY(!h_->sheet);
        // Closing from the tag's page saves the typed name just as stepping back does, and only
        // once.
        QCOMPARE(h_->calls.updates.size(), 1);
        QCOMPARE(h_->calls.updates[0].label, QStringLiteral("Present"));
        QCOMPARE(h_->screen->screenViews().last(), QStringLiteral("Tags"));
    }
};

MOSALO_TEST(TagsSheetTest)

// The sheet over one stored kit's controller, on an account's real repositories.
class KitTagsSheetTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<SheetHarness> h_;
    std::unique_ptr<test::TagsTestAccount> account_;
    // Follows the controller without owning it and turns null when the controller is destroyed.
    QPointer<KitTagsController> made_;
    int makes_ = 0;

    // The kit must be stored and the account open before this is called. The caller keeps the
    // returned task for as long as the sheet is in use.
    std::unique_ptr<QCoro::Task<>> open(const QString &kitId)
    {
        const Project kit = account_->projects().projectByDocumentId(kitId).value();
        // The function that makes the controller holds its own copy of the kit, so it does not
        // depend on this method's local variable.
        auto closing
            = std::make_unique<QCoro::Task<>>(openKitTagsSheet(h_->screen->window(), [this, kit] {
                  ++makes_;
                  auto controller = KitTagsController::ofKit(
                      kit, account_->projects(), account_->tags(), account_->analytics());
                  // Noted before the return hands the ownership over to the sheet's side.
                  made_ = controller.get();
                  return controller;
              }));
        // Gives the harness the sheet it did not open itself, so its finders and clicks work here
        // too. It stays null if no sheet appeared.
        h_->sheet = h_->screen->window()->findChild<TagsSheet *>();
        return closing;
    }

private Q_SLOTS:
    void init()
    {
        h_ = std::make_unique<SheetHarness>();
        account_ = std::make_unique<test::TagsTestAccount>();
        makes_ = 0;
    }
    void cleanup()
    {
        // The window goes before the account, because a controller behind an open sheet uses the
        // account's repositories.
        h_.reset();
        account_.reset();
    }

    void pickingWritesTheKitAndClosingEndsTheController()
    {
        account_->storeTags({ test::testTag("t1", "Gift", 1), test::testTag("t2", "Winter", 2) });
        account_->storeKits({ test::testKit("k1", { "t2" }) });
        QVERIFY(account_->open());
        auto closing = open("k1");
        QVERIFY(h_->sheet);
        QCOMPARE(h_->in<TagsSheetText>("tagsSheetPickView", "tagsSheetSubtitle")->text(),
            QStringLiteral("1 on this kit"));
        h_->clickRow("tagsSheetPickRows", "Gift");
        // "Gift" is added behind the tag the kit already had, so the stored order is t2, t1. The
        // write takes a while, hence the repeated comparison.
        QTRY_COMPARE(account_->storedKitTags("k1"), std::optional(QStringList { "t2", "t1" }));
        QTRY_COMPARE(h_->in<TagsSheetText>("tagsSheetPickView", "tagsSheetSubtitle")->text(),
            QStringLiteral("2 on this kit"));
        // The usage the controller counts reaches the edit list.
        QTest::mouseClick(h_->button("tagsSheetPickView", "tagsSheetLeading"), Qt::LeftButton);
        QCOMPARE(account_->events("tags_edit_mode_opened").size(), 1);
        // Both tags are on k1, the only kit, so each counts one. The counts follow the write and
        // may arrive later than the view itself.
        QTRY_COMPARE(
            h_->rowTexts("tagsSheetManageRows"), (QStringList { "Gift, 1 kit", "Winter, 1 kit" }));
        // The first Escape leaves the edit list for the pick view, the second closes the sheet.
        h_->pressEscape();
        h_->pressEscape();
        QVERIFY(!h_->isOpen());
        QTRY_VERIFY(!made_);
        // One controller served the whole life of the sheet, through each change of view.
        QCOMPARE(makes_, 1);
    }

    void anExampleIsCreatedInTheReadersLanguageAndPutOnTheKit()
    {
        // A kit but no tag is stored, which is what makes the sheet start on its first-time page.
        account_->storeKits({ test::testKit("k1", {}) });
        QVERIFY(account_->open());
        // Set before the sheet opens, so the examples are in German from the start.
        h_->screen->setLanguage(QStringLiteral("de"));
        auto closing = open("k1");
        auto *christmas = h_->button("tagsSheetFirstTime", "tagsSheetExampleChristmas");
        QVERIFY(christmas->isVisible());
        QTest::mouseClick(christmas, Qt::LeftButton);
        // The stored label is compared with the button's own text: what the reader tapped is what
        // is kept, not an English name behind it.
        QTRY_COMPARE(account_->storedTagLabels(), QStringList { christmas->text() });
        QCOMPARE(christmas->text(), QStringLiteral("Weihnachten"));
        // A kit without stored tags is read as an empty list here, so the comparison can repeat
        // until the write is done.
        QTRY_COMPARE(account_->storedKitTags("k1").value_or(QStringList()).size(), 1);
        QVERIFY(account_->events("tag_created").join(u' ').contains(QStringLiteral("example")));
        QTRY_VERIFY(!h_->view("tagsSheetFirstTime")->isVisible());
    }
};

MOSALO_TEST(KitTagsSheetTest)

namespace {
// Five tags with different colours and label lengths, so the pictures show more than the short
// names used in the tests.
QList<Tag> sceneTags()
{
    return { tagOf("t1", "Gift", TagColor::pink, 1),
        tagOf("t2", "Winter", TagColor::blue, 2),
        tagOf("t3", "Half done", TagColor::yellow, 3),
        tagOf("t4", "Sea", TagColor::marineBlue, 4),
        tagOf("t5", "Ready to frame", TagColor::green, 5) };
}

// The three views of the sheet on a phone-sized window.
void showTagsSheetViews(test::ScreenshotScene &scene)
{
    scene.screen().window()->resize(kPhone);
    // Declared before both sheets, because their onChange callbacks hold a reference to it.
    Calls calls;
    auto inputs = [&calls](const QList<Tag> &all, const QList<Tag> &chosen) {
        TagsSheetInputs in;
        in.manager.allTags = all;
        in.manager.chosenTags = chosen;
        in.manager.onChange = [&calls](const QList<Tag> &, const QList<Tag> &tags) {
            calls.changes << idsOf(tags);
        };
        // Nothing is created in this scene. The callback has to exist all the same, since the
        // sheet offers creating and its examples only where it is set.
        in.manager.onCreate
            = [](QString, TagColor) -> QCoro::Task<std::optional<Tag>> { co_return std::nullopt; };
        in.manager.onReorder = [](const QList<Tag> &) {};
        in.manager.onUpdate = [](const Tag &) {};
        in.manager.onDelete = [](const Tag &) {};
        // The tags t3 to t5 have no entry, so the edit list shows them as not used.
        in.manager.kitCounts = QHash<QString, int> { { "t1", 3 }, { "t2", 1 } };
        return in;
    };
    QWidget *window = scene.screen().window();
    {
        auto *sheet = new TagsSheet(inputs({}, {}));
        // The task is held until the end of the block, so it lives while the picture is taken.
        [[maybe_unused]] auto shown = showTagsSheet(window, sheet);
        scene.save(window, QStringLiteral("tags_sheet_first_time"));
        // Closes this sheet before the next block opens its own on the same window.
        scene.screen().navigator().popUntilFirst();
    }
    {
        const QList<Tag> all = sceneTags();
        auto *sheet = new TagsSheet(inputs(all, { all[0], all[3] }));
        [[maybe_unused]] auto shown = showTagsSheet(window, sheet);
        scene.save(window, QStringLiteral("tags_sheet_pick"));
        // No label contains "Framed", not even "Ready to frame", so the list is empty and the
        // create row shows.
        sheet->findChild<QLineEdit *>(QStringLiteral("tagsSheetQuery"))->setText("Framed");
        scene.save(window, QStringLiteral("tags_sheet_pick_create"));
        sheet->findChild<QLineEdit *>(QStringLiteral("tagsSheetQuery"))->clear();
        QTest::mouseClick(sheet->findChild<TagsSheetButton *>(QStringLiteral("tagsSheetLeading")),
            Qt::LeftButton);
        scene.save(window, QStringLiteral("tags_sheet_edit"));
        auto *list = sheet->findChild<TagsSheetListView *>(QStringLiteral("tagsSheetManageRows"));
        QTest::mouseClick(list->viewport(),
            Qt::LeftButton,
            {},
            list->visualRect(list->model()->index(0, 0)).center());
        auto *name = sheet->findChild<QLineEdit *>(QStringLiteral("tagsSheetName"));
        // This is the name of t2 in another case, so the picture of the page for "Gift" includes
        // the message about a name already in use.
        name->setText(QStringLiteral("winter"));
        scene.save(window, QStringLiteral("tags_sheet_tag_page"));
        scene.screen().navigator().popUntilFirst();
    }
}
} // namespace

MOSALO_SCREENSHOT_SCENE(TagsSheetViews, showTagsSheetViews)

#include "tags_sheet_test.moc"
