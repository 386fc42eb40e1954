/*
 * Drives the tags popover with simulated keys, clicks, drags and wheel events, and checks the
 * result in the widgets and in the stored kits and tags. Before each test a window with a button
 * and an account with three tags are set up; the test opens the popover under that button, acts on
 * it and compares what was stored. Stores and focus changes arrive through the event loop, so many
 * checks retry instead of comparing once. The window must go before the account, because an open
 * popover works on the account's repositories. Two tests build the popover on plain inputs
 * instead, and a screenshot scene at the end reuses the same helpers.
 */
#include "desktop/tags/tags_popover.h"

#include "desktop/tags/open_kit_tags_popover.h"
#include "pages/tags/kit_tags_controller.h"
#include "pages/tags/tag_picker_controller.h"
#include "pages/tags/tags_test_account.h"
#include "pages/tags/views/tag_chip.h"
#include "repos/power_sync_projects_repository.h"
#include "repos/tags/power_sync_tags_repository.h"
#include "services/analytics_manager.h"
#include "services/feature_flags.h"
#include "support/await_task.h"
#include "support/feature_flags_fixture.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/test_registry.h"
#include "utils/locator.h"
#include "widgets/navigator.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <memory>

using namespace mosalo;

// Lets a list of tags be a column of a test data table, as hintsFollowTheRows_data has it. The
// macro has to stand outside every namespace and before the first use of the type as a column.
Q_DECLARE_METATYPE(QList<mosalo::Tag>)

namespace {

// Gift is on k1 and k2, Winter on k2, Frame on no kit.
void storeAccount(test::TagsTestAccount &account)
{
    // Two tags are blue and one is gray, so a least-used colour offered for a new tag can be
    // neither; the create test counts on this.
    account.storeTags({ Tag { "t1", "Gift", TagColor::blue, std::nullopt, 1 },
        Tag { "t2", "Winter", TagColor::blue, std::nullopt, 2 },
        Tag { "t3", "Frame", TagColor::gray, std::nullopt, 3 } });
    account.storeKits({ test::testKit("k1", { "t1" }),
        test::testKit("k2", { "t1", "t2" }),
        test::testKit("k3", {}) });
}

// Opens the popover on the stored kit `kitId` under `anchor`; the popover once it is shown.
TagsPopover *openOn(test::TagsTestAccount &account, QWidget *anchor, const QString &kitId)
{
    // The kit must already have reached the repository: value() throws on an empty optional. A
    // test that stores a further kit has to wait for it before coming here.
    const Project kit = account.projects().projectByDocumentId(kitId).value();
    // The kit is captured by value and the account by reference, so the account has to outlive the
    // popover and whatever it keeps of this function.
    openKitTagsPopover(anchor, [&account, kit] {
        return KitTagsController::ofKit(
            kit, account.projects(), account.tags(), account.analytics());
    });
    // The popover is looked up from the anchor's window, not returned by the call that opens it,
    // so the result is null when none was opened. The lookup is by type alone and expects one
    // popover in the window at a time.
    return anchor->window()->findChild<TagsPopover *>();
}

// The point is in the coordinates of rowsView(), the widget that gets the mouse events. Rows count
// from 0.
QPoint rowCentre(TagsPopover *popover, int row)
{
    return popover->rowRect(row).center();
}

// The edit button sits at the end of a highlighted row.
QPoint editButtonOf(TagsPopover *popover, int row)
{
    // QRect::right() is the last column inside the rectangle, so the point lies 15 pixels left of
    // it, at half the row's height.
    const QRect box = popover->rowRect(row);
    return { box.right() - 4 - 11, box.center().y() };
}

// A popover over plain inputs, for what needs no account.
TagsManagerInputs plainInputs(const QList<Tag> &tags)
{
    // Changes are swallowed and creating gives no tag, so a popover on these inputs keeps its
    // picks in its own state and stores nothing.
    TagsManagerInputs inputs;
    inputs.allTags = tags;
    inputs.onChange = [](const QList<Tag> &, const QList<Tag> &) {};
    inputs.onCreate
        = [](QString, TagColor) -> QCoro::Task<std::optional<Tag>> { co_return std::nullopt; };
    return inputs;
}

} // namespace

// The tags popover as a person uses it, over a real account: opened on kit k1 (which carries
// Gift) under a button, driven by keys and clicks, checked in the stored kits and tags.
class TagsPopoverTest : public QObject {
    Q_OBJECT
private:
    // Members are destroyed in reverse order, which would take the account before the screen.
    // cleanup() therefore resets both by hand, the screen first.
    std::unique_ptr<test::ScreenFixture> screen_;
    std::unique_ptr<test::TagsTestAccount> account_;
    // Owned by the window it is a child of. init() makes a new one for each test, so a test may
    // delete it.
    QPushButton *anchor_ = nullptr;

    // Looked up anew at each use by its object name; null if the popover has no such field.
    [[nodiscard]] QLineEdit *query(TagsPopover *popover) const
    {
        return popover->findChild<QLineEdit *>(QStringLiteral("tagsQuery"));
    }
    [[nodiscard]] QStringList storedTags(const QString &kitId) const
    {
        // A missing kit gives a list with a text no tag id has, so it can't pass for a kit without
        // tags, which gives an empty list.
        return account_->storedKitTags(kitId).value_or(QStringList { "no such kit" });
    }
    [[nodiscard]] Navigator &navigator() const { return screen_->navigator(); }

    // Opens the edit card of the tag on `row`, highlighting the row first as the pointer does.
    QWidget *openEditCard(TagsPopover *popover, int row)
    {
        // Two moves: a move to where the pointer already is (after an earlier test) is dropped.
        QTest::mouseMove(popover->rowsView(), rowCentre(popover, row) - QPoint(30, 0));
        // The edit button belongs to the highlighted row only, so without the highlight the click
        // below would land on a plain row and pick it. Null tells the caller that the hover or the
        // card failed, which is why callers check the result first.
        QTest::mouseMove(popover->rowsView(), rowCentre(popover, row));
        if (popover->highlightedRow() != row)
            return nullptr;
        QTest::mouseClick(popover->rowsView(), Qt::LeftButton, {}, editButtonOf(popover, row));
        return popover->editCard();
    }

private Q_SLOTS:
    // The account is filled before it is opened, so each test starts with its tags and kits in
    // place. When a check fails here, Qt Test skips the test function itself. The window is
    // activated last because the focus checks need an active window.
    void init()
    {
        test::ScreenOptions options;
        options.windowSize = QSize(1000, 760);
        screen_ = std::make_unique<test::ScreenFixture>(options);
        account_ = std::make_unique<test::TagsTestAccount>();
        storeAccount(*account_);
        QVERIFY(account_->open());
        anchor_ = new QPushButton(QStringLiteral("Tags"), screen_->window());
        anchor_->setGeometry(100, 80, 160, 32);
        anchor_->show();
        screen_->window()->activateWindow();
    }
    // The screen goes first and takes a popover that is still open with it, while the repositories
    // that the popover may save to are still alive.
    void cleanup()
    {
        screen_.reset();
        account_.reset();
    }

    void opensUnderItsAnchorWithTheFieldFocused()
    {
        TagsPopover *popover = openOn(*account_, anchor_, "k1");
        QVERIFY(popover);
        QWidget *card = screen_->window()->findChild<QWidget *>(QStringLiteral("tagsPopover"));
        QCOMPARE(card->width(), TagsPopover::kCardWidth);
        // The card starts at the button's left edge and 4 pixels below it: the button is at y 80
        // and 32 high, and 80 + 32 + 4 = 116.
        QCOMPARE(card->geometry().topLeft(), QPoint(100, 116));
        QTRY_VERIFY(query(popover)->hasFocus());
        QCOMPARE(popover->rowCount(), 3);
        QCOMPARE(popover->highlightedRow(), 0);
        // The kit's tag stands as a chip in place of the hint.
        const auto chips = popover->findChildren<TagChip *>(QStringLiteral("tagsFieldChip"));
        QCOMPARE(chips.size(), 1);
        QCOMPARE(chips.first()->tag().label, QStringLiteral("Gift"));
        QVERIFY(query(popover)->placeholderText().isEmpty());
        // With three rows there is somewhere to move, so all three hints show. Fewer rows drop
        // some of them, as hintsFollowTheRows checks.
        QCOMPARE(popover->keyHintWords(), (QStringList { "move", "pick", "close" }));

        QTest::keyClick(query(popover), Qt::Key_Escape);
        QTRY_COMPARE(navigator().overlayCount(), 0);
    }

    // The highlight doesn't wrap round. Five Downs over three rows end on row 2, one Up gives row
    // 1, and five more Ups end on row 0.
    void arrowKeysStopAtTheFirstAndLastRow()
    {
        TagsPopover *popover = openOn(*account_, anchor_, "k1");
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(query(popover), Qt::Key_Down);
        QCOMPARE(popover->highlightedRow(), 2);
        QTest::keyClick(query(popover), Qt::Key_Up);
        QCOMPARE(popover->highlightedRow(), 1);
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(query(popover), Qt::Key_Up);
        QCOMPARE(popover->highlightedRow(), 0);
        // Typing brings the highlight back to the first row.
        QTest::keyClick(query(popover), Qt::Key_Down);
        // The letter is in both Gift and Winter, so row 1 still exists after filtering; the
        // highlight is back on 0 because of the typing, not for want of a second row.
        QTest::keyClicks(query(popover), QStringLiteral("i"));
        QCOMPARE(popover->highlightedRow(), 0);
    }

    void returnActsOnTheHighlightedRow_data()
    {
        // The text is typed first, then Down is pressed the given number of times, then Return.
        // createRow is what the text alone must lead to, and kitTags is what k1, which starts with
        // t1, must hold at the end.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("downs");
        QTest::addColumn<bool>("createRow");
        QTest::addColumn<QStringList>("kitTags");
        // The text is only part of a label, so a create row is offered too, but the match stands
        // above it and Return takes Winter.
        QTest::newRow("the first match is picked")
            << "win" << 0 << true << QStringList { "t1", "t2" };
        // Outer blanks and case don't count when the text is compared with labels, so this equals
        // Frame and no create row is offered.
        QTest::newRow("a label in another case picks that tag")
            << "  FRAME " << 0 << false << QStringList { "t1", "t3" };
        // Return toggles: Gift is already on k1, so picking it again leaves the kit with no tags.
        QTest::newRow("a chosen tag comes off") << "gift" << 0 << false << QStringList {};
        QTest::newRow("nothing typed, third row") << "" << 2 << false << QStringList { "t1", "t3" };
    }
    void returnActsOnTheHighlightedRow()
    {
        QFETCH(QString, typed);
        QFETCH(int, downs);
        QFETCH(bool, createRow);
        QFETCH(QStringList, kitTags);
        TagsPopover *popover = openOn(*account_, anchor_, "k1");
        QTest::keyClicks(query(popover), typed);
        QCOMPARE(popover->hasCreateRow(), createRow);
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(query(popover), Qt::Key_Down);
        QTest::keyClick(query(popover), Qt::Key_Return);
        // The pick reaches the stored kit through the event loop, so the comparison is retried
        // until it holds or times out.
        QTRY_COMPARE(storedTags("k1"), kitTags);
        // A pick while text was typed empties the field; the focus stays there.
        QVERIFY(query(popover)->text().isEmpty());
        // With the field empty again the filter is gone, and all three tags are listed without a
        // create row.
        QCOMPARE(popover->rowCount(), 3);
        QVERIFY(query(popover)->hasFocus());
    }

    void returnOnTheCreateRowMakesTheTagAndPutsItOnTheKit_data()
    {
        QTest::addColumn<bool>("chooseRed");
        QTest::newRow("in a least-used colour") << false;
        QTest::newRow("in the colour chosen from the menu") << true;
    }
    void returnOnTheCreateRowMakesTheTagAndPutsItOnTheKit()
    {
        QFETCH(bool, chooseRed);
        TagsPopover *popover = openOn(*account_, anchor_, "k1");
        // The two blanks inside the text are deliberate: the stored label checked below has one.
        QTest::keyClicks(query(popover), QStringLiteral("Sea  glass"));
        QVERIFY(popover->hasCreateRow());
        // No label matches the text, so the create row is the only row and takes the highlight.
        // With a single row there is no hint for moving.
        QCOMPARE(popover->rowCount(), 1);
        QCOMPARE(popover->keyHintWords(), (QStringList { "create", "close" }));
        if (chooseRed) {
            QTest::mouseClick(
                popover->rowsView(), Qt::LeftButton, {}, popover->colorButtonRect().center());
            // The lookup comes straight after the click, so the menu has to open without a loop of
            // its own; a blocking menu would hold the click until it closed.
            auto *menu = popover->findChild<QMenu *>(QStringLiteral("tagColorMenu"));
            QVERIFY(menu);
            // Opening the menu created nothing.
            QCOMPARE(account_->tags().currentTags().size(), 3);
            QCOMPARE(menu->actions().size(), 10);
            menu->findChild<QAction *>(QStringLiteral("tagColorMenu_red"))->trigger();
            // Triggering an action from code doesn't close its menu, so the menu is closed by hand
            // before the keys go to the field again.
            menu->close();
            QCOMPARE(popover->state().picker().colorToCreate(), TagColor::red);
        }
        // Read before Return, so that the new tag is compared with the colour on offer when the
        // key was pressed.
        const TagColor offered = popover->state().picker().colorToCreate();
        // Both stored tags are blue, Frame gray: a least-used colour is neither.
        if (!chooseRed)
            QVERIFY(offered != TagColor::blue && offered != TagColor::gray);
        QTest::keyClick(query(popover), Qt::Key_Return);

        QTRY_COMPARE(
            account_->storedTagLabels(), (QStringList { "Gift", "Winter", "Frame", "Sea glass" }));
        const auto made = std::find_if(account_->tags().currentTags().begin(),
            account_->tags().currentTags().end(),
            [](const Tag &tag) { return tag.label == QStringLiteral("Sea glass"); });
        QVERIFY(made != account_->tags().currentTags().end());
        QCOMPARE(made->color, offered);
        // The new tag follows the one the kit already had. Its id isn't known beforehand and is
        // taken from the tag found by its label.
        QTRY_COMPARE(storedTags("k1"), (QStringList { "t1", made->id }));
        QVERIFY(query(popover)->text().isEmpty());
        QCOMPARE(popover->highlightedRow(), 0);
    }

    void aChipsRemoveMarkTakesTheTagOff()
    {
        TagsPopover *popover = openOn(*account_, anchor_, "k2");
        auto chips = popover->findChildren<TagChip *>(QStringLiteral("tagsFieldChip"));
        QCOMPARE(chips.size(), 2);
        // Chips stand in the order of the kit's tags, so on k2 the second chip is Winter and t1
        // has to remain.
        QWidget *remove = chips.at(1)->findChild<QWidget *>(QStringLiteral("tagRemoveButton"));
        QTest::mouseClick(remove, Qt::LeftButton, {}, remove->rect().center());
        QTRY_COMPARE(storedTags("k2"), QStringList { "t1" });
        QTRY_COMPARE(popover->findChildren<TagChip *>(QStringLiteral("tagsFieldChip")).size(), 1);
    }

    // The same gesture is made twice at the left end of the rows: first with text typed, when it
    // must not reorder, then with an empty field, when it must.
    void theHighlightedRowIsDraggedByItsHandleOnly()
    {
        TagsPopover *popover = openOn(*account_, anchor_, "k1");
        QWidget *rows = popover->rowsView();
        const QPoint handle(10, rowCentre(popover, 0).y());
        // While text is typed there is no handle: the press is a plain click.
        QTest::keyClicks(query(popover), QStringLiteral("r"));
        QCOMPARE(popover->rowCount(), 3); // Winter, Frame and the create row
        QTest::mousePress(rows, Qt::LeftButton, {}, handle);
        // The release is on another row than the press, as in a real drag, so a reorder that
        // wrongly started would show in the order of the stored labels.
        QTest::mouseMove(rows, QPoint(10, rowCentre(popover, 1).y()));
        QTest::mouseRelease(rows, Qt::LeftButton, {}, QPoint(10, rowCentre(popover, 1).y()));
        QCOMPARE(account_->storedTagLabels(), (QStringList { "Gift", "Winter", "Frame" }));

        query(popover)->clear();
        QTest::mousePress(rows, Qt::LeftButton, {}, handle);
        QTest::mouseMove(rows, QPoint(10, rowCentre(popover, 2).y()));
        // Gift is dropped on the last row and the other two move up: Gift, Winter, Frame becomes
        // Winter, Frame, Gift.
        QTest::mouseRelease(rows, Qt::LeftButton, {}, QPoint(10, rowCentre(popover, 2).y()));
        QTRY_COMPARE(account_->storedTagLabels(), (QStringList { "Winter", "Frame", "Gift" }));
        // A drag is not a pick.
        QCOMPARE(storedTags("k1"), QStringList { "t1" });
    }

    void theEditCardRenamesOnlyToAFreeLabel_data()
    {
        // taken says whether the warning about a used label must show while the text stands in the
        // field; stored is the first tag's label after Return.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("stored");
        // Return still closes the card, but the refused label is dropped and the tag stays Gift.
        QTest::newRow("another tag's label in another case") << "winter" << true << "Gift";
        // The blank at the end is cut off before the label is stored.
        QTest::newRow("a free label") << "Gifts " << false << "Gifts";
        // Blanks alone make no label: there is no warning, and the old label stays.
        QTest::newRow("blanks") << "   " << false << "Gift";
    }
    void theEditCardRenamesOnlyToAFreeLabel()
    {
        QFETCH(QString, typed);
        QFETCH(bool, taken);
        QFETCH(QString, stored);
        TagsPopover *popover = openOn(*account_, anchor_, "k1");
        QWidget *card = openEditCard(popover, 0);
        QVERIFY(card);
        auto *name = card->findChild<QLineEdit *>(QStringLiteral("tagNameField"));
        QTRY_VERIFY(name->hasFocus());
        QCOMPARE(name->text(), QStringLiteral("Gift"));
        // The field opens with the present label in it; selecting it all makes the typed text
        // replace it.
        name->selectAll();
        QTest::keyClicks(name, typed);
        QCOMPARE(card->findChild<QLabel *>(QStringLiteral("tagNameTaken"))->isVisible(), taken);
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_VERIFY(!popover->editCard());
        QTRY_COMPARE(account_->storedTagLabels().first(), stored);
        QTRY_VERIFY(query(popover)->hasFocus());
    }

    // The two kinds of edit are saved at different times: a click on a colour shows in the
    // repository while the card is still open, while the note is typed and then saved by the
    // closing itself.
    void aColourIsStoredAtOnceAndANoteWhenThePopoverCloses()
    {
        TagsPopover *popover = openOn(*account_, anchor_, "k1");
        QWidget *card = openEditCard(popover, 1);
        QVERIFY(card);
        auto *red = card->findChild<QAbstractButton *>(QStringLiteral("tagColor_red"));
        QTest::mouseClick(red, Qt::LeftButton);
        QTRY_COMPARE(account_->tags().tagById("t2")->color, TagColor::red);
        QVERIFY(red->isChecked());
        QTest::keyClicks(card->findChild<QWidget *>(QStringLiteral("tagNoteField")),
            QStringLiteral("For the hall"));
        // Everything closes at once, the card with the popover: the note is still saved.
        navigator().popUntilFirst();
        QTRY_COMPARE(
            account_->tags().tagById("t2")->description, std::optional<QString>("For the hall"));
    }

    // A label typed without Return must survive the sudden end of the popover's anchor, since
    // closing counts as finishing the edit.
    void savesAndClosesWhenItsAnchorGoes()
    {
        TagsPopover *popover = openOn(*account_, anchor_, "k1");
        QPointer<QWidget> card = openEditCard(popover, 1);
        QVERIFY(card);
        auto *name = card->findChild<QLineEdit *>(QStringLiteral("tagNameField"));
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("Snow"));
        // The account's window goes, and the repositories right after it.
        delete anchor_;
        // Compared once, without retrying: the save has to be done by the time the delete returns,
        // because the repositories could be gone before the event loop runs again. The overlay
        // itself may take longer to go, so the next two checks do retry.
        QCOMPARE(account_->tags().tagById("t2")->label, QStringLiteral("Snow"));
        QTRY_COMPARE(navigator().overlayCount(), 0);
        QTRY_VERIFY(!screen_->window()->findChild<TagsPopover *>());
    }

    // Gift is on k1 and k2, so deleting it needs an answer. The test cancels first and then
    // agrees, using the same delete button both times, which works only because cancelling leaves
    // the card alive.
    void deletingAUsedTagAsksAndCancelKeepsTheCard()
    {
        TagsPopover *popover = openOn(*account_, anchor_, "k1");
        QWidget *card = openEditCard(popover, 0);
        QVERIFY(card);
        QCOMPARE(card->findChild<QLabel *>(QStringLiteral("tagUsage"))->text(),
            QStringLiteral("on 2 kits"));
        auto *remove = card->findChild<QAbstractButton *>(QStringLiteral("tagDeleteButton"));
        QTest::mouseClick(remove, Qt::LeftButton);
        QWidget *dialog
            = screen_->window()->findChild<QWidget *>(QStringLiteral("tagDeleteDialog"));
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("tagDeleteTitle"))->text(),
            QStringLiteral("Delete “Gift”?"));
        QTest::mouseClick(
            dialog->findChild<QPushButton *>(QStringLiteral("tagDeleteCancel")), Qt::LeftButton);
        // The first dialog has to be gone before the second click; otherwise the lookup by name
        // below could find the old one.
        QTRY_VERIFY(!screen_->window()->findChild<QWidget *>(QStringLiteral("tagDeleteDialog")));
        QVERIFY(popover->editCard());
        QCOMPARE(account_->tags().currentTags().size(), 3);

        QTest::mouseClick(remove, Qt::LeftButton);
        dialog = screen_->window()->findChild<QWidget *>(QStringLiteral("tagDeleteDialog"));
        QVERIFY(dialog);
        QTest::mouseClick(
            dialog->findChild<QPushButton *>(QStringLiteral("tagDeleteYes")), Qt::LeftButton);
        QTRY_VERIFY(!popover->editCard());
        QTRY_COMPARE(account_->storedTagLabels(), (QStringList { "Winter", "Frame" }));
        // The kit loses the tag in the same step: its chip has gone from the field and its id
        // from the stored kit.
        QTRY_VERIFY(popover->findChildren<TagChip *>(QStringLiteral("tagsFieldChip")).isEmpty());
        QCOMPARE(popover->rowCount(), 2);
        // An optional with an empty list means that the kit is still stored and has no tags; a
        // missing kit would give an empty optional and fail.
        QTRY_COMPARE(account_->storedKitTags(QStringLiteral("k1")), std::optional(QStringList {}));
    }

    void anUnusedTagIsDeletedWithoutAQuestion()
    {
        TagsPopover *popover = openOn(*account_, anchor_, "k1");
        QWidget *card = openEditCard(popover, 2);
        QVERIFY(card);
        QCOMPARE(card->findChild<QLabel *>(QStringLiteral("tagUsage"))->text(),
            QStringLiteral("Not used"));
        QTest::mouseClick(
            card->findChild<QAbstractButton *>(QStringLiteral("tagDeleteButton")), Qt::LeftButton);
        // Checked straight after the click, where the test above finds its dialog. Frame is on no
        // kit, so nothing has to be confirmed.
        QVERIFY(!screen_->window()->findChild<QWidget *>(QStringLiteral("tagDeleteDialog")));
        QTRY_COMPARE(account_->storedTagLabels(), (QStringList { "Gift", "Winter" }));
        QTRY_VERIFY(!popover->editCard());
    }

    void hintsFollowTheRows_data()
    {
        QTest::addColumn<QList<Tag>>("tags");
        QTest::addColumn<QStringList>("words");
        // Without a row there is nothing to move to or pick, so only closing is left. One row
        // brings back the pick but not the move.
        QTest::newRow("no tags, nothing typed") << QList<Tag> {} << QStringList { "close" };
        QTest::newRow("one tag") << QList<Tag> {
            Tag { "a", "Gift", TagColor::red, std::nullopt, 1 }
        } << QStringList { "pick", "close" };
    }
    void hintsFollowTheRows()
    {
        QFETCH(QList<Tag>, tags);
        QFETCH(QStringList, words);
        // Made on the stack without a window or an account. The keys go straight to the field, so
        // the popover needn't be shown.
        TagsPopover popover(plainInputs(tags));
        auto *field = popover.findChild<QLineEdit *>("tagsQuery");
        QCOMPARE(popover.keyHintWords(), words);
        QCOMPARE(field->placeholderText(), QStringLiteral("Find or create a tag"));
        // Keys with no row or one row keep the highlight where it can be.
        QTest::keyClick(field, Qt::Key_Down);
        QTest::keyClick(field, Qt::Key_Up);
        // With no rows the highlight is -1, and neither arrow may turn that into a row number.
        QCOMPARE(popover.highlightedRow(), tags.isEmpty() ? -1 : 0);
        QTest::keyClick(field, Qt::Key_Return);
        // Return picked the one tag: its chip stands in place of the hint.
        QCOMPARE(popover.state().picker().selectedTags(), tags);
        QCOMPARE(field->placeholderText().isEmpty(), !tags.isEmpty());
    }

    // Chips that wrap the field onto further lines make the card taller: every row the arrows
    // reach is in sight, inside the list and above the key hints. A window too short for the
    // whole card takes the height from the list, which then scrolls (by the arrows and the wheel).
    void everyRowTheArrowsReachIsInSight_data()
    {
        QTest::addColumn<int>("tagCount");
        QTest::addColumn<int>("windowHeight");
        QTest::newRow("three tags, as in the inspector") << 3 << 760;
        QTest::newRow("five tags, as in the editor") << 5 << 760;
        QTest::newRow("five tags in a short window") << 5 << 330;
    }
    void everyRowTheArrowsReachIsInSight()
    {
        QFETCH(int, tagCount);
        QFETCH(int, windowHeight);
        const QStringList labels {
            "Gift for Mum", "Winter evenings", "Frame it later", "Sea glass", "Blue hour"
        };
        QList<Tag> tags;
        QStringList ids;
        for (int i = 0; i < tagCount; ++i) {
            // The ids w0, w1 and so on differ from t1 to t3, so these tags come on top of the
            // three stored by init().
            tags << Tag { QStringLiteral("w%1").arg(i), labels.at(i), TagColor::blue, {}, i + 1.0 };
            ids << tags.last().id;
        }
        account_->storeTags(tags);
        account_->storeKits({ test::testKit("k9", ids) });
        // The account is already open, so the new kit reaches the repository through the event
        // loop. openOn() reads it without a check and would throw if it came too early.
        QTRY_VERIFY(account_->projects().projectByDocumentId(QStringLiteral("k9")).has_value());
        // The account's three tags and the kit's.
        const int rows = 3 + tagCount;
        QTRY_COMPARE(account_->tags().currentTags().size(), rows);
        // The height is set before opening, so the card is laid out for this window from the
        // start.
        screen_->window()->resize(1000, windowHeight);

        TagsPopover *popover = openOn(*account_, anchor_, "k9");
        QTRY_VERIFY(query(popover)->hasFocus());
        QTRY_COMPARE(popover->rowCount(), rows);
        QTest::qWait(150); // the fade and the chips' final sizes
        // The chips and the field take more than one line.
        const auto chips = popover->findChildren<TagChip *>(QStringLiteral("tagsFieldChip"));
        QCOMPARE(chips.size(), tagCount);
        // The field stands lower than the first chip only if the chips have pushed it onto a
        // further line.
        QVERIFY(query(popover)->y() > chips.first()->y());

        auto *list = popover->findChild<QScrollArea *>(QStringLiteral("tagsList"));
        auto *hints = popover->findChild<QWidget *>(QStringLiteral("tagsKeyHints"));
        QWidget *card = screen_->window()->findChild<QWidget *>(QStringLiteral("tagsPopover"));
        QVERIFY(screen_->window()->rect().contains(card->geometry()));
        // The list's visible part, the hints and each row are all put in the popover's
        // coordinates; without that their positions couldn't be compared, as they have different
        // parents.
        const QRect listBox(
            list->viewport()->mapTo(popover, QPoint(0, 0)), list->viewport()->size());
        QVERIFY(listBox.bottom() < hints->mapTo(popover, QPoint(0, 0)).y());
        QVERIFY(hints->mapTo(popover, QPoint(0, hints->height())).y() <= popover->height());
        // With room enough the list shows every row, up to its limit.
        if (windowHeight >= 700) {
            // For three kit tags this is the height of 6 rows and for five that of 8, cut at the
            // list's maximum.
            QCOMPARE(list->height(),
                qMin(rows * TagsPopover::kRowHeight, int(TagsPopover::kListMaxHeight)));
        }
        for (int row = 0; row < rows; ++row) {
            QCOMPARE(popover->highlightedRow(), row);
            // Computed anew for each row, because scrolling moves rowsView() behind the viewport
            // and the mapped position changes with it. The highlight starts on row 0 and each Down
            // leads to the next turn; the last Down changes nothing that is checked.
            const QRect shown(popover->rowsView()->mapTo(popover, popover->rowRect(row).topLeft()),
                popover->rowRect(row).size());
            QVERIFY2(listBox.contains(shown), qPrintable(QString::number(row)));
            QTest::keyClick(query(popover), Qt::Key_Down);
        }
        if (windowHeight < 400) {
            // The list gave up height and scrolls by the wheel too.
            QVERIFY(list->height() < rows * TagsPopover::kRowHeight);
            QScrollBar *bar = list->verticalScrollBar();
            QVERIFY(bar->maximum() > 0);
            // Starting from the bottom leaves room to scroll up, which is where a positive wheel
            // delta goes. 120 is one notch of a common wheel.
            bar->setValue(bar->maximum());
            const QPoint at = list->viewport()->rect().center();
            QWheelEvent wheel(at,
                list->viewport()->mapToGlobal(at),
                QPoint(),
                QPoint(0, 120),
                Qt::NoButton,
                Qt::NoModifier,
                Qt::NoScrollPhase,
                false);
            // sendEvent delivers the event before it returns, so the bar can be read at once.
            QApplication::sendEvent(list->viewport(), &wheel);
            QVERIFY(bar->value() < bar->maximum());
        }
    }

    // The create function gives no tag here. Once the attempt is over the typed text must still be
    // there to try again, and nothing may be selected.
    void aCreateThatGivesNothingKeepsTheText()
    {
        TagsPopover popover(plainInputs({}));
        auto *field = popover.findChild<QLineEdit *>("tagsQuery");
        QTest::keyClicks(field, QStringLiteral("Beach"));
        QVERIFY(popover.hasCreateRow());
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(!popover.state().isCreating());
        QCOMPARE(field->text(), QStringLiteral("Beach"));
        QVERIFY(popover.state().picker().selectedTags().isEmpty());
    }
};

MOSALO_TEST(TagsPopoverTest)

namespace {

// Kits and tags of the pictures.
void storePictureAccount(test::TagsTestAccount &account)
{
    // Each tag has its own colour, and only t4 has a note, so its edit card is the one pictured
    // with the note filled in.
    account.storeTags({ Tag { "t1", "Gift", TagColor::pink, std::nullopt, 1 },
        Tag { "t2", "Winter", TagColor::blue, std::nullopt, 2 },
        Tag { "t3", "Ready to frame", TagColor::green, std::nullopt, 3 },
        Tag { "t4", "To destash", TagColor::orange, QStringLiteral("Swap meet"), 4 },
        Tag { "t5", "Christmas", TagColor::red, std::nullopt, 5 } });
    account.storeKits({ test::testKit("k1", { "t1", "t3" }), test::testKit("k2", { "t1" }) });
}

} // namespace

MOSALO_SCREENSHOT_SCENE(TagsPopover, [](test::ScreenshotScene &scene) {
    // Local to the scene, while the window belongs to the screen and outlives it; the popover
    // therefore has to be closed before this function ends.
    test::TagsTestAccount account;
    storePictureAccount(account);
    if (!account.open())
        return;
    QWidget *window = scene.screen().window();
    window->resize(900, 620);
    auto *anchor = new QPushButton(QStringLiteral("Tags"), window);
    anchor->setGeometry(60, 40, 200, 32);
    anchor->show();
    window->activateWindow();
    TagsPopover *popover = openOn(account, anchor, "k1");
    auto *field = popover->findChild<QLineEdit *>(QStringLiteral("tagsQuery"));
    // Moves the highlight to Winter, which is not on k1, so the picture has the highlighted row
    // apart from the chosen tags Gift and Ready to frame.
    QTest::keyClick(field, Qt::Key_Down);
    // Gives the opening fade and the layout time to finish, so the picture isn't taken halfway.
    QTest::qWait(150);
    scene.save(window, QStringLiteral("tags_popover_pick"));

    QTest::keyClicks(field, QStringLiteral("Sea glass"));
    QTest::qWait(50);
    scene.save(window, QStringLiteral("tags_popover_create"));
    field->clear();
    QTest::qWait(50); // the rows' new place

    // The pointer over the row highlights it, which shows its edit button.
    QWidget *rows = popover->rowsView();
    // Sent to the widget directly, so the highlight doesn't depend on where the pointer was
    // before, unlike the moves in openEditCard(). Row 3 is To destash.
    QMouseEvent hover(QEvent::MouseMove,
        QPointF(rowCentre(popover, 3)),
        QPointF(rows->mapToGlobal(rowCentre(popover, 3))),
        Qt::NoButton,
        Qt::NoButton,
        Qt::NoModifier);
    QApplication::sendEvent(rows, &hover);
    QTest::mouseClick(popover->rowsView(), Qt::LeftButton, {}, editButtonOf(popover, 3));
    QTest::qWait(150);
    scene.save(window, QStringLiteral("tags_popover_edit"));
    // Closes the edit card and the popover while the account still exists, as closing may save to
    // it. The short wait lets the events left over from closing run before the account goes.
    scene.screen().navigator().popUntilFirst();
    QTest::qWait(10);
})

#include "tags_popover_test.moc"
