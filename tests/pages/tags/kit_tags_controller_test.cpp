/*
 * Runs a kit tags controller against an account's real repositories and compares what it shows,
 * which analytics events it records and what ends up stored. Cases build the controller over a
 * stored kit or over an editor's unsaved one, call it, and check its own state directly, since
 * that changes within the call. Database writes run later through one queue, so stored values are
 * polled for. Where a case must show that nothing was written, it drains that queue first. The
 * account is rebuilt before every case and data row, so no case sees another's changes.
 */
#include "pages/tags/kit_tags_controller.h"

#include "platform/docstore/sqlite_document_store.h"
#include "platform/sync/sqlite_sync_database.h"
#include "repos/firestore_projects_repository.h"
#include "repos/power_sync_projects_repository.h"
#include "repos/tags/power_sync_tags_repository.h"
#include "repos/tags/unavailable_tags_repository.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/test_registry.h"
#include "tags_test_account.h"
#include "utils/replaying_value.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace mosalo;
using test::LogCapture;

namespace {

using TagCounts = QHash<QString, int>;

// Keeps order and repeats, so comparing two results also checks the order of the tags.
QStringList idsOf(const QList<Tag> &tags)
{
    QStringList ids;
    for (const Tag &tag : tags)
        ids << tag.id;
    return ids;
}

} // namespace

// The controller of one kit's tags over the real synchronised repositories of an account with
// three tags, three kits and a wishlist item:
//   k1 [t1, t1]   k2 [t1, t2]   k3 []   wishlist w1 [t2, gone]   ("gone" names no tag)
class KitTagsControllerTest : public QObject {
    Q_OBJECT
private:
    // Owns the repositories that the controllers refer to. Controllers are locals of the cases, so
    // they are gone before cleanup() resets this.
    std::unique_ptr<test::TagsTestAccount> account_;

    std::unique_ptr<KitTagsController> ofKit(const QString &id)
    {
        // An id the repository lacks gives a warning and a kit without tags, so a mistyped id
        // shows up as a failed comparison and not as access to an empty optional.
        const auto kit = account_->projects().projectByDocumentId(id);
        if (!kit)
            qWarning("No kit %s", qPrintable(id));
        return KitTagsController::ofKit(kit.value_or(test::testKit(id, {})),
            account_->projects(),
            account_->tags(),
            account_->analytics());
    }

    // Follows the order of the ids, which matters because the controller stores a selection in the
    // order given. An id the account does not know becomes a tag labelled with that id at position
    // 0.
    QList<Tag> tagsWithIds(const QStringList &ids) const
    {
        QList<Tag> tags;
        for (const QString &id : ids)
            tags << account_->tags().tagById(id).value_or(test::testTag(id, id, 0));
        return tags;
    }

    // Every write queued so far has reached the database once this returns (one writer).
    void settleWrites()
    {
        // Call this before checking that something was not written. A polling comparison would
        // pass at once on the old state, before a stray write had its turn in the queue.
        test::awaitTask(account_->database()->writeTransaction([](SqlTransaction &) {}));
    }

    // Used as a before and after pair: an equal count means that no new change was queued for
    // upload, whatever the count was to begin with.
    qint64 queuedWrites() { return test::awaitTask(account_->database()->uploadQueueCount()); }

private Q_SLOTS:
    void init()
    {
        // Rows are stored before open() so that the repositories' first lists already hold them.
        // Qt Test skips the case when a check in here fails, so the cases can rely on these ids
        // being present.
        account_ = std::make_unique<test::TagsTestAccount>();
        account_->storeTags({ test::testTag("t1", "Gift", 1),
            test::testTag("t2", "Winter", 2),
            test::testTag("t3", "Frame", 3) });
        account_->storeKits({ test::testKit("k1", { "t1", "t1" }),
            test::testKit("k2", { "t1", "t2" }),
            test::testKit("k3", {}),
            test::testKit("w1", { "t2", "gone" }, true) });
        QVERIFY(account_->open());
        // Four kits were stored, but the one flagged as a wishlist item is listed apart, hence
        // three and one. No polling here: open() must return with the lists loaded.
        QCOMPARE(account_->projects().currentProjects().size(), 3);
        QCOMPARE(account_->projects().currentWishlist().size(), 1);
    }

    void cleanup() { account_.reset(); }

    // The counts span the account, not the controller's own kit, which is k3 and has no tags. t1
    // is on k1 and k2, and k1 listing it twice still adds one; t2 is on k2 and w1; "gone" is
    // counted although no tag has that id; the unused t3 has no entry.
    void countsEachKitOncePerTagOverKitsAndWishlist()
    {
        const auto controller = ofKit("k3");
        QCOMPARE(controller->kitCounts(), (TagCounts { { "t1", 2 }, { "t2", 2 }, { "gone", 1 } }));

        QSignalSpy changed(controller.get(), &KitTagsController::changed);
        // Replaces k1's [t1, t1] with [t3], so t1 falls from 2 to 1 and t3 appears with 1.
        test::awaitTask(account_->projects().changeProjectTags(
            { "k1" }, [](const QString &, const QStringList &) { return QStringList { "t3" }; }));
        QTRY_COMPARE(controller->kitCounts(),
            (TagCounts { { "t1", 1 }, { "t2", 2 }, { "gone", 1 }, { "t3", 1 } }));
        // Only a lower bound, because this case does not fix how many notifications one stored
        // change leads to.
        QVERIFY(changed.count() >= 1);
    }

    // The added and removed numbers are set differences against the stored kit. For "one swapped",
    // k2 goes from [t1, t2] to [t3, t1]: t3 is added, t2 is removed, and t1 moving to another
    // place counts as neither.
    void changedSelectionIsRecordedAndWrittenAtOnce_data()
    {
        QTest::addColumn<QString>("kit");
        QTest::addColumn<QStringList>("picked");
        QTest::addColumn<int>("added");
        QTest::addColumn<int>("removed");
        QTest::newRow("one added") << "k2" << QStringList { "t1", "t2", "t3" } << 1 << 0;
        QTest::newRow("one removed") << "k2" << QStringList { "t2" } << 0 << 1;
        QTest::newRow("one swapped") << "k2" << QStringList { "t3", "t1" } << 1 << 1;
        QTest::newRow("all removed") << "k2" << QStringList {} << 0 << 2;
        QTest::newRow("first tag") << "k3" << QStringList { "t2" } << 1 << 0;
    }

    void changedSelectionIsRecordedAndWrittenAtOnce()
    {
        QFETCH(QString, kit);
        QFETCH(QStringList, picked);
        QFETCH(int, added);
        QFETCH(int, removed);
        const auto controller = ofKit(kit);
        QCOMPARE(controller->source(), KitTagsSource::viewer);
        QSignalSpy changed(controller.get(), &KitTagsController::changed);

        controller->changeSelection(tagsWithIds(picked));
        // Compared without polling: the controller must show the new ids, notify once and record
        // the event before changeSelection() returns. Only the database may lag behind.
        QCOMPARE(controller->kitTagIds(), picked);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(account_->events("project_tags_changed"),
            QStringList { QStringLiteral("project_tags_changed(source=viewer,added=%1,removed=%2,"
                                         "tags_on_project=%3,projects=1)")
                              .arg(added)
                              .arg(removed)
                              .arg(picked.size()) });
        // The stored list keeps the order of picking. The "all removed" row expects a present but
        // empty list, which differs from an absent value.
        QTRY_COMPARE(account_->storedKitTags(kit), std::optional(picked));
        // Reopened on the kit, a controller shows what was written, in the account's order
        // (t1, t2, t3).
        QStringList inAccountOrder = picked;
        // Sorting by id gives the account's order only because t1, t2 and t3 were stored at
        // positions 1, 2 and 3. The pick [t3, t1] is therefore expected back as [t1, t3].
        inAccountOrder.sort();
        // The macro evaluates its expression again on each try, so every attempt opens a fresh
        // controller on the kit as it is stored by then.
        QTRY_COMPARE(idsOf(ofKit(kit)->selectedTags()), inAccountOrder);
    }

    // Selections are compared as sets of existing tags. Order, repeats and ids without a tag make
    // no difference, so [t1, t1] equals [t1], and [t2, gone] equals [t2].
    void unchangedSelectionDoesNothing_data()
    {
        QTest::addColumn<QString>("kit");
        QTest::addColumn<QStringList>("picked");
        QTest::newRow("same tags in another order") << "k2" << QStringList { "t2", "t1" };
        QTest::newRow("a tag the kit lists twice") << "k1" << QStringList { "t1" };
        QTest::newRow("the id of a deleted tag is no tag") << "w1" << QStringList { "t2" };
        QTest::newRow("still no tags") << "k3" << QStringList {};
    }

    void unchangedSelectionDoesNothing()
    {
        QFETCH(QString, kit);
        QFETCH(QStringList, picked);
        const auto controller = ofKit(kit);
        // Taken from the controller rather than from the picked ids, since the raw list must
        // survive as it is: k1 keeps its repeated t1 and w1 keeps "gone". A selection that changes
        // nothing must not tidy the kit either.
        const QStringList before = controller->kitTagIds();
        const qint64 queued = queuedWrites();
        QSignalSpy changed(controller.get(), &KitTagsController::changed);

        controller->changeSelection(tagsWithIds(picked));
        // Lets any write the call might have queued finish, so that the checks on the upload queue
        // and on the stored kit below mean something.
        settleWrites();
        QCOMPARE(controller->kitTagIds(), before);
        QCOMPARE(changed.count(), 0);
        QVERIFY(account_->events("project_tags_changed").isEmpty());
        QCOMPARE(queuedWrites(), queued);
        QCOMPARE(account_->storedKitTags(kit), std::optional(before));
    }

    // The repository's copy wins over the kit passed in: k2 handed over with [t3] still starts
    // from the stored [t1, t2]. The tags passed in count only when the repository has no such kit.
    void startsFromTheRepositorysCopyOfTheKit_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QStringList>("initial");
        QTest::newRow("the stored kit, given with stale tags")
            << "k2" << QStringList { "t3" } << QStringList { "t1", "t2" };
        QTest::newRow("a wishlist item") << "w1" << QStringList {} << QStringList { "t2", "gone" };
        QTest::newRow("a kit the repository does not hold")
            << "elsewhere" << QStringList { "t3" } << QStringList { "t3" };
    }

    void startsFromTheRepositorysCopyOfTheKit()
    {
        QFETCH(QString, id);
        QFETCH(QStringList, given);
        QFETCH(QStringList, initial);
        // Built directly, because the ofKit() helper looks the kit up first and would replace the
        // stale tags this case is about.
        const auto controller = KitTagsController::ofKit(test::testKit(id, given),
            account_->projects(),
            account_->tags(),
            account_->analytics());
        QCOMPARE(controller->kitTagIds(), initial);
        QCOMPARE(controller->allTags(), account_->tags().currentTags());
    }

    void followsTheStoredKitAndKeepsItsLastIdsWhenItIsDeleted()
    {
        const auto controller = ofKit("k2");
        QSignalSpy changed(controller.get(), &KitTagsController::changed);
        test::awaitTask(account_->projects().changeProjectTags(
            { "k2" }, [](const QString &, const QStringList &) { return QStringList { "t3" }; }));
        QTRY_COMPARE(controller->kitTagIds(), QStringList { "t3" });
        QCOMPARE(idsOf(controller->selectedTags()), QStringList { "t3" });

        test::awaitTask(account_->projects().deleteProject(QStringLiteral("k2")));
        QTRY_VERIFY(!account_->projects().projectByDocumentId("k2"));
        // k2 was the only kit with t3, so a count of 0 shows that the deletion has reached the
        // controller. Without this wait the next check could pass merely because the news had not
        // arrived yet.
        QTRY_COMPARE(controller->kitCounts().value("t3"), 0);
        QCOMPARE(controller->kitTagIds(), QStringList { "t3" });
    }

    void editorChangesOnlyTheUnsavedKit()
    {
        // Plays the part of the editor's unsaved kit. It, the list and the callback are declared
        // before the controller, which uses them, and so outlive it.
        ReplayingValue<Project> edited(*account_->projects().projectByDocumentId("k2"));
        QList<QStringList> handedToEditor;
        // The editor's half of the loop: it notes the ids it was handed, puts them on a copy of
        // the kit and publishes that copy, which the controller then receives.
        auto setTags = [&](const QStringList &ids) {
            handedToEditor << ids;
            Project next = edited.value();
            next.edit().tags = ids;
            edited.setValue(next);
        };
        auto controller = KitTagsController::ofEditor(
            edited, setTags, account_->projects(), account_->tags(), account_->analytics());
        QCOMPARE(controller->source(), KitTagsSource::editor);
        QCOMPARE(controller->kitTagIds(), (QStringList { "t1", "t2" }));

        // The new tag goes to the account straight away, whether or not the kit is ever saved. It
        // is not chosen by that, so it is added to the selection by hand below.
        const std::optional<Tag> created
            = test::awaitTask(controller->createTag(QStringLiteral("Birthday"), TagColor::pink));
        QVERIFY(created);
        QList<Tag> picked = controller->selectedTags();
        picked << *created;
        controller->changeSelection(picked);
        const QStringList pickedIds = idsOf(picked);
        // One entry means that one selection caused one call to the editor, and that the editor
        // publishing the result did not set off another.
        QCOMPARE(handedToEditor, QList<QStringList> { pickedIds });
        QCOMPARE(edited.value()->tags, pickedIds);
        QCOMPARE(controller->kitTagIds(), pickedIds);
        QCOMPARE(account_->events("project_tags_changed"),
            QStringList { "project_tags_changed(source=editor,added=1,removed=0,"
                          "tags_on_project=3,projects=1)" });
        QCOMPARE(account_->events("tag_created"),
            QStringList { "tag_created(source=editor,tags_total=4)" });

        // The editor follows its own changes too: the controller takes what it publishes.
        Project renamed = edited.value();
        renamed.edit().tags = QStringList { "t3" };
        edited.setValue(renamed);
        // No polling: a value the editor publishes must reach the controller within setValue().
        QCOMPARE(controller->kitTagIds(), QStringList { "t3" });

        // Left without saving.
        controller.reset();
        // The unsaved kit last held [t3], so the stored [t1, t2] shows that none of the editor's
        // changes leaked out. The created tag stays in the account even so.
        settleWrites();
        QCOMPARE(account_->storedKitTags("k2"), std::optional(QStringList { "t1", "t2" }));
        QTRY_COMPARE(
            account_->storedTagLabels(), (QStringList { "Gift", "Winter", "Frame", "Birthday" }));
    }

    // Labels match regardless of case and surrounding blanks: "gift" finds Gift, and "  Winter "
    // finds Winter. A match gives back the existing tag and records no event. An empty expected
    // label stands for no tag at all, as for a label of blanks.
    void createTagGivesTheExistingTagForALabelInUse_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("example");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("new label") << "Birthday" << false << "Birthday"
                                   << QStringList { "tag_created(source=viewer,tags_total=4)" };
        QTest::newRow("new example") << "Ready to frame" << true << "Ready to frame"
                                     << QStringList { "tag_created(source=example,tags_total=4)" };
        QTest::newRow("label in use in another case")
            << "gift" << false << "Gift" << QStringList {};
        QTest::newRow("example in use") << "  Winter " << true << "Winter" << QStringList {};
        QTest::newRow("blank label") << "   " << false << QString() << QStringList {};
    }

    void createTagGivesTheExistingTagForALabelInUse()
    {
        QFETCH(QString, label);
        QFETCH(bool, example);
        QFETCH(QString, expected);
        QFETCH(QStringList, events);
        const auto controller = ofKit("k3");
        const qsizetype before = account_->tags().currentTags().size();
        const std::optional<Tag> tag
            = test::awaitTask(example ? controller->createExampleTag(label, TagColor::orange)
                                      : controller->createTag(label, TagColor::orange));
        QCOMPARE(tag.has_value(), !expected.isEmpty());
        if (tag) {
            QCOMPARE(tag->label, expected);
            QCOMPARE(account_->tags().tagById(tag->id), tag);
        }
        QCOMPARE(account_->events("tag_created"), events);
        // An event is expected exactly when a tag is made, so the length of the event list doubles
        // as the growth: 3 + 1 for a new label, 3 + 0 otherwise.
        QCOMPARE(account_->tags().currentTags().size(), before + events.size());
        QCOMPARE(controller->allTags(), account_->tags().currentTags());
        // Creating a tag never puts it on the kit: the caller picks it.
        QVERIFY(controller->kitTagIds().isEmpty());
    }

    void tagCreatedWhileTheControllerGoesIsStillRecorded()
    {
        auto controller = ofKit("k3");
        // The task is kept apart from its result so that the controller can be destroyed in
        // between. Finishing it, event included, must not need the controller any more.
        auto creating = controller->createTag(QStringLiteral("Birthday"), TagColor::pink);
        controller.reset(); // the sheet closed while the tag was being stored
        const std::optional<Tag> created = test::awaitTask(std::move(creating));
        QVERIFY(created);
        QCOMPARE(account_->tags().tagById(created->id), created);
        QCOMPARE(account_->events("tag_created"),
            QStringList { "tag_created(source=viewer,tags_total=4)" });
    }

    // The flags are relative to t1 as init() stored it: labelled Gift, blue and without a note. A
    // row that repeats one of those values expects false for it.
    void updateTagRecordsWhatChanged_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<TagColor>("color");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("event");
        QTest::newRow("renamed") << "Presents" << TagColor::blue << QString()
                                 << "tag_updated(renamed=true,recoloured=false,described=false)";
        QTest::newRow("recoloured") << "Gift" << TagColor::red << QString()
                                    << "tag_updated(renamed=false,recoloured=true,described=false)";
        QTest::newRow("described") << "Gift" << TagColor::blue << "For Anna"
                                   << "tag_updated(renamed=false,recoloured=false,described=true)";
        QTest::newRow("all three") << "Presents" << TagColor::red << "For Anna"
                                   << "tag_updated(renamed=true,recoloured=true,described=true)";
    }

    void updateTagRecordsWhatChanged()
    {
        QFETCH(QString, label);
        QFETCH(TagColor, color);
        QFETCH(QString, note);
        QFETCH(QString, event);
        const auto controller = ofKit("k2");
        // Keeps t1's id and its position 1, so the tag stays first in the lists checked below. An
        // empty note column becomes an absent note, not an empty text.
        const Tag changed { QStringLiteral("t1"),
            label,
            color,
            note.isEmpty() ? std::nullopt : std::optional(note),
            1 };
        controller->updateTag(changed);
        QCOMPARE(account_->events("tag_updated"), QStringList { event });
        QTRY_COMPARE(controller->allTags().first(), changed);
        QTRY_COMPARE(account_->storedTagLabels().first(), label);
    }

    void updateOfAnUnknownTagRecordsNothing()
    {
        const auto controller = ofKit("k2");
        // Settling the writes matters here, since an update that wrongly added the tag would only
        // show in the stored labels after its turn in the queue.
        controller->updateTag(test::testTag("gone", "Gone", 9));
        settleWrites();
        QVERIFY(account_->events("tag_updated").isEmpty());
        QCOMPARE(controller->allTags(), account_->tags().currentTags());
        QCOMPARE(account_->storedTagLabels(), (QStringList { "Gift", "Winter", "Frame" }));
    }

    // The number counts kits and wishlist items, not listings. t1 gives 2 from k1 and k2 although
    // k1 lists it twice, and t2 gives 2 from k2 and w1.
    void deleteTagRecordsHowManyKitsCarriedIt_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("usedOn");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("on two kits, one listing it twice")
            << "t1" << 2 << QStringList { "Winter", "Frame" };
        QTest::newRow("on a kit and a wishlist item")
            << "t2" << 2 << QStringList { "Gift", "Frame" };
        QTest::newRow("on no kit") << "t3" << 0 << QStringList { "Gift", "Winter" };
    }

    void deleteTagRecordsHowManyKitsCarriedIt()
    {
        QFETCH(QString, id);
        QFETCH(int, usedOn);
        QFETCH(QStringList, left);
        const auto controller = ofKit("k2");
        controller->deleteTag(*account_->tags().tagById(id));
        QCOMPARE(account_->events("tag_deleted"),
            QStringList { QStringLiteral("tag_deleted(used_on=%1)").arg(usedOn) });
        QTRY_COMPARE(account_->storedTagLabels(), left);
        QVERIFY(!idsOf(controller->allTags()).contains(id));
        // Kits keep the id; the kit's tags just skip it.
        QCOMPARE(account_->storedKitTags("k2"), std::optional(QStringList { "t1", "t2" }));
        // With t1 deleted, k2 still stores [t1, t2] but its selected tags are down to t2.
        QVERIFY(!idsOf(controller->selectedTags()).contains(id));
    }

    void reorderAndEditModeAreRecorded()
    {
        const auto controller = ofKit("k2");
        controller->reorderTags(tagsWithIds({ "t3", "t1", "t2" }));
        QCOMPARE(account_->events("tags_reordered"), QStringList { "tags_reordered()" });
        QTRY_COMPARE(idsOf(controller->allTags()), (QStringList { "t3", "t1", "t2" }));
        // The new account order t3, t1, t2 still has t1 before t2, so the kit's selection reads as
        // before and t3 does not slip into it.
        QCOMPARE(idsOf(controller->selectedTags()), (QStringList { "t1", "t2" }));
        QTRY_COMPARE(account_->storedTagLabels(), (QStringList { "Frame", "Gift", "Winter" }));

        controller->editModeOpened();
        QCOMPARE(
            account_->events("tags_edit_mode_opened"), QStringList { "tags_edit_mode_opened()" });
    }

    void closeEndsEveryNotification()
    {
        // The editor edits k3, which starts without tags, so anything that got past close() would
        // show up as an id on it.
        ReplayingValue<Project> edited(*account_->projects().projectByDocumentId("k3"));
        int editorWrites = 0;
        const auto editor = KitTagsController::ofEditor(
            edited,
            [&](const QStringList &) { ++editorWrites; },
            account_->projects(),
            account_->tags(),
            account_->analytics());
        const auto viewer = ofKit("k2");
        QSignalSpy editorChanged(editor.get(), &KitTagsController::changed);
        QSignalSpy viewerChanged(viewer.get(), &KitTagsController::changed);
        editor->close();
        viewer->close();
        // Closing twice must be harmless.
        viewer->close();
        QVERIFY(editor->isClosed());
        QVERIFY(viewer->isClosed());
        // A closed controller can still be read. It keeps the last state it had, which is compared
        // with this copy at the end.
        const QList<Tag> tagsBefore = viewer->allTags();

        // The tags, both kits and the kit lists change: nothing reaches the closed controllers.
        QVERIFY(
            test::awaitTask(account_->tags().createTag(QStringLiteral("Sold"), TagColor::green)));
        test::awaitTask(account_->projects().changeProjectTags(
            { "k2" }, [](const QString &, const QStringList &) { return QStringList { "t3" }; }));
        Project next = edited.value();
        next.edit().tags = QStringList { "t1" };
        edited.setValue(next);
        // Waits until the repository itself shows k2's new tag. Otherwise silence from the viewer
        // could just mean that nothing had happened yet.
        QTRY_COMPARE(
            account_->projects().projectByDocumentId("k2").value()->tags, QStringList { "t3" });
        // Calls into a closed controller are ignored as well: no ids change, the editor's callback
        // is not run and no event is recorded.
        editor->changeSelection(tagsWithIds({ "t2" }));
        settleWrites();

        QCOMPARE(editorChanged.count(), 0);
        QCOMPARE(viewerChanged.count(), 0);
        QCOMPARE(viewer->allTags(), tagsBefore);
        QCOMPARE(viewer->kitTagIds(), (QStringList { "t1", "t2" }));
        QVERIFY(editor->kitTagIds().isEmpty());
        QCOMPARE(editorWrites, 0);
        QVERIFY(account_->events("project_tags_changed").isEmpty());
        // The repositories stay open.
        QVERIFY(!account_->tags().isClosed());
        // The repositories are shared with the rest of the account, so closing a controller must
        // leave them open.
        QVERIFY(!account_->projects().isClosed());
    }

    void documentStoreRefusalIsLogged()
    {
        // Declared first so that it is destroyed last: the folder has to outlive the document
        // store kept inside it.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        FirestoreProjectsRepository projects(QStringLiteral("u1"),
            std::make_shared<SqliteDocumentStore>(folder.filePath("documents.db")));
        UnavailableTagsRepository tags;
        const auto controller = KitTagsController::ofKit(
            test::testKit("k1", {}), projects, tags, account_->analytics());

        // Has to exist before the selection changes, or the error could be logged before anyone
        // captures it.
        LogCapture log;
        controller->changeSelection({ test::testTag("t1", "Gift", 1) });
        // The refusal arrives after changeSelection() has returned, hence the polling. It has to
        // be logged exactly once.
        QTRY_COMPARE(log.count(LogCapture::Level::error,
                         "The kit's tags were not saved: Tags need the PowerSync data path"),
            1);
        // The failed save is not rolled back on the controller, which goes on showing the person's
        // choice.
        QCOMPARE(controller->kitTagIds(), QStringList { "t1" });
        projects.close();
    }
};

// A class with Q_OBJECT declared in a source file needs its generated moc code included in that
// same file, which is why the include comes after the class.
MOSALO_TEST(KitTagsControllerTest)
#include "kit_tags_controller_test.moc"
