/*
 * Drives a TagsManagerState over three in-memory tags and checks what reaches the picker, the
 * open-tag fields and the callbacks. The fixture's inputs carry callbacks that append to lists, so
 * a test acts on the state and then compares those lists. Creating, and confirming when a test
 * asks for it, suspend on a Gate, which lets a test look at the state half way or destroy it
 * before the answer comes. Qt Test calls init() before every test function and data row, so the
 * recordings start empty each time. The gates belong to the fixture and not to the state, so a
 * suspended task can still be resumed after the state is gone.
 */
#include "pages/tags/tags_manager.h"

#include "pages/tags/tag_picker_controller.h"
#include "support/await_task.h"
#include "support/test_registry.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace mosalo;

namespace {

Tag tag(const QString &id, const QString &label, TagColor color = TagColor::gray)
{
    return Tag { id, label, color, std::nullopt, 0.0 };
}

using Counts = std::optional<QHash<QString, int>>;

QStringList managerIdsOf(const QList<Tag> &tags)
{
    QStringList ids;
    for (const Tag &each : tags)
        ids << each.id;
    return ids;
}

// Holds an asynchronous answer back until the test releases it.
class Gate final : public QObject {
    Q_OBJECT
public:
    // Read only after release, so a test may fill it in once the task is already running.
    std::optional<Tag> tag;
    bool answer = false;
    bool fail = false;
    // Counted when the creation callback is entered, before the wait, so a call that is still
    // pending shows up too.
    int calls = 0;

    void release() { Q_EMIT released(); }

Q_SIGNALS:
    void released();
};

// A QCoro task starts running when it is called, so the wait on the signal is in place by the time
// the caller gets the task back. A release that comes before the call is lost, and the task would
// then wait for another one.
QCoro::Task<std::optional<Tag>> tagWhenReleased(Gate *gate)
{
    co_await qCoro(gate, &Gate::released);
    // Thrown after the wait, so the error travels through the awaiting coroutine and not out of
    // the callback's call.
    if (gate->fail)
        throw std::runtime_error("The store refused the tag");
    co_return gate->tag;
}

QCoro::Task<bool> answerWhenReleased(Gate *gate)
{
    co_await qCoro(gate, &Gate::released);
    co_return gate->answer;
}

QCoro::Task<bool> answerAtOnce(bool answer)
{
    co_return answer;
}

QCoro::Task<std::optional<Tag>> tagAtOnce(std::optional<Tag> tag)
{
    co_return tag;
}

} // namespace

// The behaviour both tags editors share, over three tags with "Gift" on the kit:
//   t1 Gift   t2 Winter (note "Old")   t3 Frame
// Every callback is recorded; creating and confirming wait for a gate the test opens.
class TagsManagerStateTest : public QObject {
    Q_OBJECT
private:
    QList<Tag> tags_;
    QList<QList<Tag>> changes_;
    QList<QList<Tag>> reorders_;
    QList<Tag> updates_;
    QList<Tag> deletes_;
    QList<std::pair<QString, int>> asked_;
    Gate creation_;
    Gate confirmation_;
    bool confirmWaits_ = false;

    TagsManagerInputs inputs(const QList<Tag> &all, const QList<Tag> &chosen)
    {
        TagsManagerInputs made;
        made.allTags = all;
        made.chosenTags = chosen;
        // Only the second list is kept: the choice after the change.
        made.onChange = [this](const QList<Tag> &, const QList<Tag> &tags) { changes_ << tags; };
        made.onCreate = [this](const QString &, TagColor) {
            ++creation_.calls;
            return tagWhenReleased(&creation_);
        };
        made.onReorder = [this](const QList<Tag> &tags) { reorders_ << tags; };
        made.onUpdate = [this](const Tag &changed) { updates_ << changed; };
        made.onDelete = [this](const Tag &deleted) { deletes_ << deleted; };
        return made;
    }

    // The second constructor argument stands in for the confirmation question. It notes the tag
    // and count before answering, so a declined question is recorded as well.
    std::unique_ptr<TagsManagerState> makeState(TagsManagerInputs given)
    {
        return std::make_unique<TagsManagerState>(
            std::move(given), [this](const Tag &asked, int count) {
                asked_ << std::pair(asked.id, count);
                // With confirmWaits_ unset the answer is there at once, and deleteTag needs no
                // release. With it set, the answer is read when the gate opens.
                return confirmWaits_ ? answerWhenReleased(&confirmation_)
                                     : answerAtOnce(confirmation_.answer);
            });
    }

    // Reads tags_ at the time of the call, so it depends on init() having filled the list;
    // tags_[0] would be out of range otherwise.
    std::unique_ptr<TagsManagerState> makeState() { return makeState(inputs(tags_, { tags_[0] })); }

private Q_SLOTS:
    void init()
    {
        tags_ = { tag("t1", "Gift"), tag("t2", "Winter"), tag("t3", "Frame") };
        // The one tag with a note, so that tests can tell a note that was kept from one that was
        // dropped.
        tags_[1].description = QStringLiteral("Old");
        changes_.clear();
        reorders_.clear();
        updates_.clear();
        deletes_.clear();
        asked_.clear();
        creation_.tag.reset();
        creation_.fail = false;
        creation_.calls = 0;
        confirmation_.answer = false;
        confirmWaits_ = false;
    }

    void takesTheTagsAgainOnTheNextTurnOnlyWhenTheListsDiffer()
    {
        const auto state = makeState();
        QCOMPARE(managerIdsOf(state->picker().availableTags()), (QStringList { "t1", "t2", "t3" }));
        QCOMPARE(state->picker().chosenIds(), QStringList { "t1" });
        state->picker().setQuery("Fr");
        // Picks a colour that differs from the current one; otherwise a reset to the initial
        // colour could go unnoticed at the end.
        const TagColor chosen
            = state->picker().colorToCreate() == TagColor::red ? TagColor::blue : TagColor::red;
        state->picker().setColorToCreate(chosen);
        state->openTag(tags_[1]);
        state->setNameText("Winter!");
        // Attached after the query and colour were set, so the count covers only what setInputs
        // causes.
        QSignalSpy pickerChanged(&state->picker(), &TagPickerController::changed);

        // A rebuild with equal lists leaves the picker alone.
        state->setInputs(inputs(tags_, { tags_[0] }));
        // Gives a postponed update its chance to run; without it, the zero below would hold simply
        // because nothing had happened yet.
        QCoreApplication::processEvents();
        QCOMPARE(pickerChanged.count(), 0);

        // New lists arrive after the turn; what the person was doing survives.
        const QList<Tag> more = tags_ + QList<Tag> { tag("t4", "Sea") };
        state->setInputs(inputs(more, { more[0], more[3] }));
        // Two calls in one turn with the same tags but a different order of choice. The later one
        // must win, giving t4, t1, and the two together may cause a single change.
        state->setInputs(inputs(more, { more[3], more[0] }));
        // Still the old three: the picker must not change inside the call to setInputs.
        QCOMPARE(state->picker().availableTags().size(), 3);
        QTRY_COMPARE(state->picker().availableTags().size(), 4);
        QCOMPARE(state->picker().chosenIds(), (QStringList { "t4", "t1" }));
        // Lets a second queued update run, if there is one, before the signals are counted.
        QCoreApplication::processEvents();
        QCOMPARE(pickerChanged.count(), 1);
        QCOMPARE(state->picker().query(), QStringLiteral("Fr"));
        QCOMPARE(state->picker().colorToCreate(), chosen);
        QCOMPARE(state->openTagId(), std::optional<QString>("t2"));
        QCOMPARE(state->nameText(), QStringLiteral("Winter!"));
    }

    void anOpenTagDeletedElsewhereIsClosedUnsaved()
    {
        auto state = makeState();
        state->openTag(tags_[1]);
        state->setNameText("Renamed");
        QSignalSpy changed(state.get(), &TagsManagerState::changed);

        // The new list lacks t2, the tag that is open with an unsaved name.
        state->setInputs(inputs({ tags_[0], tags_[2] }, { tags_[0] }));
        QTRY_COMPARE(state->openTagId(), std::optional<QString>());
        QVERIFY(changed.count() >= 1);
        QCOMPARE(state->openedTag(), std::optional<Tag>());
        QCOMPARE(state->nameText(), QString());
        // Closing and destroying each save an open tag in the other tests. Both are tried here,
        // since either could write the typed name to a tag that no longer exists.
        state->closeTag();
        state.reset();
        QVERIFY(updates_.isEmpty());
    }

    void closingSavesTheNameAndNoteOfTheOpenTag_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("note");
        QTest::addColumn<std::optional<Tag>>("update");
        // The expected tags are built by hand because Qt Test runs a _data function before init(),
        // when tags_ has not been filled for this test.
        Tag renamed = tag("t2", "Snow", TagColor::gray);
        renamed.description = QStringLiteral("Old");
        Tag noNote = tag("t2", "Winter", TagColor::gray);
        // The spaces around the name are trimmed before saving, while the untouched note stays
        // "Old".
        QTest::newRow("renamed") << " Snow "
                                 << "Old" << std::optional(renamed);
        QTest::newRow("note of only spaces is no note") << "Winter"
                                                        << "   " << std::optional(noNote);
        // "gift" equals the label of t1 when case is ignored, so the rename is dropped rather than
        // making two tags of one name.
        QTest::newRow("another tag's label in other case") << "gift"
                                                           << "Old" << std::optional<Tag>();
        QTest::newRow("empty name") << ""
                                    << "Old" << std::optional<Tag>();
        QTest::newRow("unchanged") << "Winter"
                                   << "Old" << std::optional<Tag>();
    }

    void closingSavesTheNameAndNoteOfTheOpenTag()
    {
        QFETCH(QString, name);
        QFETCH(QString, note);
        QFETCH(std::optional<Tag>, update);
        const auto state = makeState();
        state->openTag(tags_[1]);
        // Opening a tag loads its name and note into the two text fields, which the next lines
        // then overwrite.
        QCOMPARE(state->nameText(), QStringLiteral("Winter"));
        QCOMPARE(state->noteText(), QStringLiteral("Old"));
        state->setNameText(name);
        state->setNoteText(note);
        state->closeTag();
        QCOMPARE(state->openTagId(), std::optional<QString>());
        // Comparing whole lists checks the number of updates along with their content: one for a
        // real change, none for a refused or empty one.
        QCOMPARE(updates_, update ? QList<Tag> { *update } : QList<Tag> {});
        // The picker shows the saved tag straight away, with no new setInputs needed.
        if (update)
            QCOMPARE(state->picker().tagById("t2"), update);
    }

    void leavingTheEditorSavesTheOpenTag()
    {
        auto state = makeState();
        state->openTag(tags_[2]);
        state->setNameText("Frames");
        // Destroying the state saves the open tag synchronously, so onUpdate runs during
        // destruction and whatever it captures must still be alive then.
        state.reset();
        QCOMPARE(updates_.size(), 1);
        QCOMPARE(updates_[0].label, QStringLiteral("Frames"));
    }

    void toggleHandsOnEveryChoice()
    {
        const auto state = makeState();
        // Starting from t1, adding t2 gives t1, t2; switching t1 off leaves t2; the unknown t9
        // leaves t2 again, yet still makes a third call.
        state->toggle(tags_[1]);
        state->toggle(tags_[0]);
        state->toggle(tag("t9", "Gone")); // unknown: the choice as it is, handed on all the same
        QCOMPARE(changes_.size(), 3);
        QCOMPARE(managerIdsOf(changes_[0]), (QStringList { "t1", "t2" }));
        QCOMPARE(managerIdsOf(changes_[1]), QStringList { "t2" });
        QCOMPARE(managerIdsOf(changes_[2]), QStringList { "t2" });
    }

    void createChoosesTheNewTagAndRefusesASecondMeanwhile()
    {
        const auto state = makeState();
        state->picker().setQuery("Sea");
        auto running = state->create("Sea", TagColor::green);
        // The flag is up as soon as create returns its task, before the store has answered.
        QVERIFY(state->isCreating());
        // The second call ends with false by itself, without a release, and never reaches the
        // callback, so the count stays at 1.
        QCOMPARE(test::awaitTask(state->create("Sea", TagColor::green)), false);
        QCOMPARE(creation_.calls, 1);

        creation_.tag = tag("t4", "Sea", TagColor::green);
        creation_.release();
        QCOMPARE(test::awaitTask(std::move(running)), true);
        QVERIFY(!state->isCreating());
        // The new tag goes to the end of the choice. The query that led to it is cleared, and
        // onChange is called once.
        QCOMPARE(state->picker().chosenIds(), (QStringList { "t1", "t4" }));
        QCOMPARE(state->picker().query(), QString());
        QCOMPARE(changes_.size(), 1);
        QCOMPARE(managerIdsOf(changes_[0]), (QStringList { "t1", "t4" }));
    }

    void createThatGivesNoTagOrFailsClearsTheFlag_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::newRow("no tag") << false;
        QTest::newRow("the store fails") << true;
    }

    void createThatGivesNoTagOrFailsClearsTheFlag()
    {
        QFETCH(bool, fail);
        const auto state = makeState();
        creation_.fail = fail;
        auto running = state->create("Sea", TagColor::green);
        creation_.release();
        // An empty answer gives false, while a failure comes out of the task as an exception.
        // Either way the creating flag must drop, or every later create would be refused.
        bool threw = false;
        try {
            QCOMPARE(test::awaitTask(std::move(running)), false);
        } catch (const std::runtime_error &) {
            threw = true;
        }
        QCOMPARE(threw, fail);
        QVERIFY(!state->isCreating());
        QVERIFY(changes_.isEmpty());
        QCOMPARE(state->picker().availableTags().size(), 3);
        // The flag is down: the next create runs.
        creation_.fail = false;
        creation_.tag = tag("t4", "Sea");
        auto next = state->create("Sea", TagColor::green);
        creation_.release();
        QCOMPARE(test::awaitTask(std::move(next)), true);
    }

    void createUsesTheGivenCreatorAndNeedsOne()
    {
        TagsManagerInputs withoutCreate = inputs(tags_, {});
        withoutCreate.onCreate = {};
        const auto state = makeState(std::move(withoutCreate));
        QVERIFY(!state->canCreate());
        QCOMPARE(test::awaitTask(state->create("Sea", TagColor::green)), false);

        // A creator passed to create is used in place of onCreate, so it works even where
        // canCreate is false.
        const auto example = [](QString label, TagColor color) {
            return tagAtOnce(Tag { "e1", label, color, std::nullopt, 0.0 });
        };
        QCOMPARE(test::awaitTask(state->create("Cats", TagColor::pink, example)), true);
        const Tag example1 { "e1", "Cats", TagColor::pink, std::nullopt, 0.0 };
        // The choice began empty, so the created tag is the only one selected.
        QCOMPARE(state->picker().selectedTags(), QList<Tag> { example1 });
    }

    void createFinishingAfterTheEditorClosedChangesNothing()
    {
        auto state = makeState();
        auto running = state->create("Sea", TagColor::green);
        // The state is destroyed while create is suspended. Once resumed, the task has to notice
        // this and end with false instead of touching the state or calling onChange.
        state.reset();
        creation_.tag = tag("t4", "Sea");
        creation_.release();
        QCOMPARE(test::awaitTask(std::move(running)), false);
        QVERIFY(changes_.isEmpty());
    }

    void deleteAsksUnlessTheTagIsOnNoKit_data()
    {
        QTest::addColumn<Counts>("counts");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<int>("askedCount"); // -2: not asked
        QTest::addColumn<bool>("deleted");
        // Unknown usage still asks, with a count of -1; the -2 in the column is this table's own
        // mark for no question.
        QTest::newRow("usage unknown, confirmed") << Counts() << true << -1 << true;
        QTest::newRow("usage unknown, declined") << Counts() << false << -1 << false;
        // Counts are known but t2 is not among them, which means zero kits. The answer is set to
        // false, so a successful delete shows that nobody was asked.
        QTest::newRow("on no kit: not asked")
            << Counts(QHash<QString, int> { { "t1", 3 } }) << false << -2 << true;
        QTest::newRow("on two kits, declined")
            << Counts(QHash<QString, int> { { "t2", 2 } }) << false << 2 << false;
        QTest::newRow("on two kits, confirmed")
            << Counts(QHash<QString, int> { { "t2", 2 } }) << true << 2 << true;
    }

    void deleteAsksUnlessTheTagIsOnNoKit()
    {
        // The alias is needed here: the comma in QHash<QString, int> would split the macro's
        // arguments.
        QFETCH(Counts, counts);
        QFETCH(bool, confirm);
        QFETCH(int, askedCount);
        QFETCH(bool, deleted);
        TagsManagerInputs given = inputs(tags_, { tags_[0] });
        given.kitCounts = counts;
        const auto state = makeState(std::move(given));
        confirmation_.answer = confirm;
        state->openTag(tags_[1]);

        QCOMPARE(test::awaitTask(state->deleteTag(tags_[1])), deleted);
        QCOMPARE(asked_.isEmpty(), askedCount == -2);
        if (!asked_.isEmpty())
            QCOMPARE(asked_[0], std::pair(QStringLiteral("t2"), askedCount));
        QCOMPARE(deletes_, deleted ? QList<Tag> { tags_[1] } : QList<Tag> {});
        QCOMPARE(state->picker().tagById("t2").has_value(), !deleted);
        // An unconfirmed delete leaves the tag open; the tag was not on the kit.
        QCOMPARE(state->openTagId().has_value(), !deleted);
        QVERIFY(changes_.isEmpty());
    }

    void deletingThePickedOpenTagTakesItOffTheKitAndDropsTheTypedName()
    {
        auto state = makeState();
        confirmation_.answer = true;
        state->openTag(tags_[0]);
        state->setNameText("Present");
        QCOMPARE(test::awaitTask(state->deleteTag(tags_[0])), true);
        // One call with an empty choice: t1 was the only chosen tag, so deleting it also reports
        // the change to the kit.
        QCOMPARE(changes_, QList<QList<Tag>> { {} });
        QCOMPARE(state->openTagId(), std::optional<QString>());
        // Destruction would save an open tag; the delete must have closed it first, or "Present"
        // would be written to a deleted tag.
        state.reset();
        QVERIFY(updates_.isEmpty());
    }

    void deleteConfirmedAfterTheEditorClosedDeletesNothing()
    {
        auto state = makeState();
        confirmWaits_ = true;
        confirmation_.answer = true;
        auto running = state->deleteTag(tags_[1]);
        // The question is still open when the state goes. The later yes must not reach onDelete,
        // and the task ends with false.
        state.reset();
        confirmation_.release();
        QCOMPARE(test::awaitTask(std::move(running)), false);
        QVERIFY(deletes_.isEmpty());
    }

    void recolourTakesEffectAtOnce()
    {
        const auto state = makeState();
        // Winter is gray already, so choosing gray again saves nothing.
        state->recolour(tags_[1], TagColor::gray);
        QVERIFY(updates_.isEmpty());
        state->recolour(tags_[1], TagColor::red);
        QCOMPARE(updates_.size(), 1);
        QCOMPARE(updates_[0].color, TagColor::red);
        // The update carries the whole tag, so the note has to come along with the new colour.
        QCOMPARE(updates_[0].description, std::optional<QString>("Old"));
        QCOMPARE(state->picker().tagById("t2")->color, TagColor::red);

        // Without a way to save it, nothing changes on screen either.
        TagsManagerInputs readOnly = inputs(tags_, {});
        readOnly.onUpdate = {};
        const auto viewer = makeState(std::move(readOnly));
        viewer->recolour(tags_[1], TagColor::red);
        QCOMPARE(viewer->picker().tagById("t2")->color, TagColor::gray);
    }

    void reorderHandsOnTheWholeList()
    {
        const auto state = makeState();
        // Moves the tag at index 2 to the front: t1, t2, t3 becomes t3, t1, t2. The move from 1 to
        // 1 after it is no change and is not handed on.
        state->reorder(2, 0);
        state->reorder(1, 1);
        QCOMPARE(reorders_.size(), 1);
        QCOMPARE(managerIdsOf(reorders_[0]), (QStringList { "t3", "t1", "t2" }));

        // Indexes of a filtered list are not positions in the whole list.
        state->picker().setQuery("i");
        state->reorder(0, 1);
        QCOMPARE(reorders_.size(), 1);
        QCOMPARE(managerIdsOf(state->picker().availableTags()), (QStringList { "t3", "t1", "t2" }));
    }

    void abilitiesFollowTheCallbacksGiven()
    {
        TagsManagerInputs pickOnly;
        pickOnly.allTags = tags_;
        pickOnly.onChange = [](const QList<Tag> &, const QList<Tag> &) {};
        const auto picking = makeState(pickOnly);
        QVERIFY(!picking->canCreate());
        QVERIFY(!picking->canReorderTags());
        QVERIFY(!picking->canOpenTags());
        // No value means that usage is unknown, which differs from zero.
        QCOMPARE(picking->kitsWith(tags_[0]), std::optional<int>());
        QCOMPARE(test::awaitTask(picking->deleteTag(tags_[0])), false);
        QCOMPARE(picking->picker().availableTags().size(), 3);

        TagsManagerInputs deleting = pickOnly;
        deleting.onDelete = [](const Tag &) {};
        deleting.kitCounts = QHash<QString, int> { { "t1", 4 } };
        const auto managing = makeState(deleting);
        // Being able to delete is enough for tags to be opened, even with no onUpdate given.
        QVERIFY(managing->canOpenTags());
        QCOMPARE(managing->kitsWith(tags_[0]), std::optional(4));
        // Once counts are given, a tag missing from them is on zero kits.
        QCOMPARE(managing->kitsWith(tags_[1]), std::optional(0));
    }
};

// The moc include that follows is needed because Gate and the test class declare Q_OBJECT in a
// source file.
MOSALO_TEST(TagsManagerStateTest)
#include "tags_manager_test.moc"
