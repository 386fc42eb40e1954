#include "pages/tags/kit_tags_host.h"

#include "pages/tags/kit_tags_controller.h"
#include "pages/tags/tag_picker_controller.h"
#include "repos/power_sync_projects_repository.h"
#include "repos/tags/power_sync_tags_repository.h"
#include "services/analytics_collector.h"
#include "services/analytics_manager.h"
#include "support/await_task.h"
#include "support/recording_analytics_sink.h"
#include "support/sync_test_device.h"
#include "support/test_registry.h"
#include "tags_test_account.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace mosalo;

namespace {

QStringList hostIdsOf(const QList<Tag> &tags)
{
    QStringList ids;
    for (const Tag &tag : tags)
        ids << tag.id;
    return ids;
}

QStringList labelsOf(const QList<Tag> &tags)
{
    QStringList labels;
    for (const Tag &tag : tags)
        labels << tag.label;
    return labels;
}

QCoro::Task<bool> confirmAll(const Tag &, int)
{
    co_return true;
}

// An editor's state over a host, taking the host's inputs again whenever its controller
// changes, as the popover and the sheet do.
struct HostedEditor {
    explicit HostedEditor(KitTagsHost &host)
        : state(host.inputs(), confirmAll)
    {
        QObject::connect(&host, &KitTagsHost::changed, &state, [&host, this] {
            state.setInputs(host.inputs());
        });
    }

    TagsManagerState state;
};

std::shared_ptr<SyncDatabase> sharedDatabase(test::SyncTestDevice &device)
{
    return std::shared_ptr<SyncDatabase>(std::shared_ptr<SyncDatabase>(), &device.database());
}

} // namespace

// The kit tags host and an editor's state over it, on the real repositories of an account:
//   t1 Gift (1)   t2 Winter (2)   t3 Frame (3);   k1 [t1]   k2 [t2]
class KitTagsHostTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::TagsTestAccount> account_;
    int made_ = 0;

    std::unique_ptr<KitTagsHost> hostOf(const QString &kitId)
    {
        return std::make_unique<KitTagsHost>([this, kitId] {
            ++made_;
            return KitTagsController::ofKit(
                account_->projects().projectByDocumentId(kitId).value_or(test::testKit(kitId, {})),
                account_->projects(),
                account_->tags(),
                account_->analytics());
        });
    }

    void openAccount(const QList<Tag> &tags)
    {
        account_ = std::make_unique<test::TagsTestAccount>();
        account_->storeTags(tags);
        account_->storeKits({ test::testKit("k1", { "t1" }), test::testKit("k2", { "t2" }) });
        QVERIFY(account_->open());
    }

private Q_SLOTS:
    void init()
    {
        made_ = 0;
        openAccount({ test::testTag("t1", "Gift", 1),
            test::testTag("t2", "Winter", 2),
            test::testTag("t3", "Frame", 3) });
    }

    void cleanup() { account_.reset(); }

    // A tag the kit gained elsewhere that an open editor has not shown yet stays on the kit
    // when the person picks another one there: what they change is what they saw change.
    void aPickKeepsATagTheEditorDidNotShowYet()
    {
        auto host = hostOf("k1");
        // Not following the host: it still shows the kit as it was when it opened.
        TagsManagerState stale(host->inputs(), confirmAll);
        test::awaitTask(account_->projects().changeProjectTags({ "k1" },
            [](const QString &, const QStringList &tags) { return tags + QStringList { "t2" }; }));
        QTRY_COMPARE(host->controller().kitTagIds(), (QStringList { "t1", "t2" }));

        stale.toggle(test::testTag("t3", "Frame", 3));
        QTRY_COMPARE(host->controller().kitTagIds(), (QStringList { "t1", "t3", "t2" }));
        QTRY_COMPARE(
            account_->storedKitTags("k1"), std::optional(QStringList { "t1", "t3", "t2" }));
    }

    void makesOneControllerAndTurnsItIntoInputs()
    {
        auto host = hostOf("k1");
        QCOMPARE(made_, 0);
        KitTagsController *first = &host->controller();
        QCOMPARE(&host->controller(), first);
        const TagsManagerInputs inputs = host->inputs();
        QCOMPARE(made_, 1);
        QCOMPARE(hostIdsOf(inputs.chosenTags), QStringList { "t1" });
        QCOMPARE(hostIdsOf(inputs.allTags), (QStringList { "t1", "t2", "t3" }));
        QCOMPARE(inputs.kitCounts, std::optional(QHash<QString, int> { { "t1", 1 }, { "t2", 1 } }));
        QCOMPARE(inputs.kitCount, 1);
        QVERIFY(!inputs.severalKits);
        QVERIFY(inputs.onCreate && inputs.onReorder && inputs.onUpdate && inputs.onDelete);

        QSignalSpy changed(host.get(), &KitTagsHost::changed);
        test::awaitTask(account_->projects().changeProjectTags(
            { "k2" }, [](const QString &, const QStringList &) { return QStringList { "t3" }; }));
        QTRY_VERIFY(!changed.isEmpty());
        QTRY_COMPARE(host->inputs().kitCounts->value("t3"), 1);
        QCOMPARE(made_, 1);

        // Callbacks an editor still holds after the host has gone reach nothing.
        host.reset();
        inputs.onChange({}, {});
        inputs.onDelete(inputs.allTags[0]);
        QCOMPARE(test::awaitTask(inputs.onCreate("Sea", TagColor::red)), std::optional<Tag>());
        QCOMPARE(account_->storedKitTags("k1"), std::optional(QStringList { "t1" }));
        QCOMPARE(account_->storedTagLabels(), (QStringList { "Gift", "Winter", "Frame" }));
    }

    void editorChangesReachTheStoreAndComeBack()
    {
        const auto host = hostOf("k1");
        HostedEditor editor(*host);
        editor.state.toggle(*editor.state.picker().tagById("t3"));
        QTRY_COMPARE(account_->storedKitTags("k1"), std::optional(QStringList { "t1", "t3" }));

        QVERIFY(test::awaitTask(editor.state.create("Sea", TagColor::red)));
        QTRY_COMPARE(
            account_->storedTagLabels(), (QStringList { "Gift", "Winter", "Frame", "Sea" }));
        QTRY_COMPARE(account_->storedKitTags("k1")->size(), 3);
        QTRY_COMPARE(editor.state.picker().chosenIds(), account_->storedKitTags("k1").value());

        // Winter is on k2: the question is asked, and answered yes.
        QVERIFY(test::awaitTask(editor.state.deleteTag(*editor.state.picker().tagById("t2"))));
        QTRY_COMPARE(account_->storedTagLabels(), (QStringList { "Gift", "Frame", "Sea" }));
        QTRY_COMPARE(labelsOf(editor.state.picker().availableTags()),
            (QStringList { "Gift", "Frame", "Sea" }));
    }

    void createOfALabelInUseOrOfBlanksAddsNoTag_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("created");
        QTest::addColumn<QStringList>("kitTags");
        QTest::newRow("label in use in other case chooses that tag")
            << " FRAME  " << true << QStringList { "t1", "t3" };
        QTest::newRow("only blanks") << " \t " << false << QStringList { "t1" };
    }

    void createOfALabelInUseOrOfBlanksAddsNoTag()
    {
        QFETCH(QString, label);
        QFETCH(bool, created);
        QFETCH(QStringList, kitTags);
        const auto host = hostOf("k1");
        HostedEditor editor(*host);
        QCOMPARE(test::awaitTask(editor.state.create(label, TagColor::red)), created);
        QCOMPARE(editor.state.picker().chosenIds(), kitTags);
        QCOMPARE(editor.state.picker().availableTags().size(), 3);
        QTRY_COMPARE(account_->storedKitTags("k1"), std::optional(kitTags));
        QCOMPARE(account_->storedTagLabels(), (QStringList { "Gift", "Winter", "Frame" }));
    }

    void tagDeletedElsewhereWhileOpenIsLetGo()
    {
        const auto host = hostOf("k2");
        auto editor = std::make_unique<HostedEditor>(*host);
        const Tag winter = *editor->state.picker().tagById("t2");
        editor->state.openTag(winter);
        editor->state.setNameText("Snow");

        // Another device deletes the open tag, which is also the kit's only tag.
        test::awaitTask(account_->tags().deleteTag("t2"));
        QTRY_COMPARE(editor->state.openTagId(), std::optional<QString>());
        QCOMPARE(hostIdsOf(editor->state.picker().availableTags()), (QStringList { "t1", "t3" }));
        QVERIFY(editor->state.picker().chosenIds().isEmpty());

        // The row the person may still see can be clicked, edited and deleted: nothing breaks,
        // nothing comes back, and no question is asked about a tag that is gone.
        editor->state.toggle(winter);
        editor->state.recolour(winter, TagColor::red);
        editor->state.openTag(winter);
        editor->state.setNameText("Snow");
        QCOMPARE(test::awaitTask(editor->state.deleteTag(winter)), false);
        editor.reset();
        QTRY_COMPARE(account_->storedTagLabels(), (QStringList { "Gift", "Frame" }));
        QCOMPARE(account_->storedKitTags("k2"), std::optional(QStringList { "t2" }));
    }

    void reorderOfTagsWithCollidingPositionsKeepsEveryTag()
    {
        // Four tags on one position, as a faulty import could leave them.
        openAccount({ test::testTag("t1", "Gift", 5),
            test::testTag("t2", "Winter", 5),
            test::testTag("t3", "Frame", 5),
            test::testTag("t4", "Sea", 5) });
        const auto host = hostOf("k1");
        HostedEditor editor(*host);
        QCOMPARE(labelsOf(editor.state.picker().availableTags()),
            (QStringList { "Gift", "Winter", "Frame", "Sea" }));

        editor.state.reorder(3, 1);
        const QStringList expected { "Gift", "Sea", "Winter", "Frame" };
        QTRY_COMPARE(account_->storedTagLabels(), expected);
        QTRY_COMPARE(labelsOf(account_->tags().currentTags()), expected);
        QTRY_COMPARE(labelsOf(editor.state.picker().availableTags()), expected);
        // Every stored position is now distinct.
        QList<double> positions;
        for (const Tag &tag : account_->tags().currentTags())
            positions << tag.position;
        for (qsizetype i = 1; i < positions.size(); ++i)
            QVERIFY(positions[i - 1] < positions[i]);
    }

    void reorderReachesASecondDevice()
    {
        const auto stand = test::startSyncStandIn();
        QVERIFY(stand);
        const QString uid = QStringLiteral("tag-editor-1");
        test::SyncTestDevice laptop(stand->baseUrl(), stand->server().auth(), uid);
        test::SyncTestDevice desktop(stand->baseUrl(), stand->server().auth(), uid);
        PowerSyncTagsRepository tagsOnLaptop(sharedDatabase(laptop));
        QSignalSpy laptopLists(&tagsOnLaptop.tagsStream(), &ReplayingValueBase::changed);
        PowerSyncProjectsRepository kitsOnLaptop(sharedDatabase(laptop));
        PowerSyncTagsRepository tagsOnDesktop(sharedDatabase(desktop));
        QVERIFY(laptopLists.wait());
        laptop.connect();
        desktop.connect();
        for (const QString &label :
            { QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma") })
            QVERIFY(test::awaitTask(tagsOnLaptop.createTag(label, TagColor::yellow)));
        // Tags made in quick succession may share a position, so the order they settled in
        // is taken as it is; both devices agree on it (ties go by id).
        QVERIFY(test::eventually([&] {
            return tagsOnLaptop.currentTags().size() == 3
                && labelsOf(tagsOnDesktop.currentTags()) == labelsOf(tagsOnLaptop.currentTags());
        }));
        const QStringList created = labelsOf(tagsOnLaptop.currentTags());

        KitTagsHost host([&] {
            return KitTagsController::ofKit(
                test::testKit("k1", {}), kitsOnLaptop, tagsOnLaptop, account_->analytics());
        });
        HostedEditor editor(host);
        QTRY_COMPARE(labelsOf(editor.state.picker().availableTags()), created);
        editor.state.reorder(0, 2);
        const QStringList expected { created[1], created[2], created[0] };
        QVERIFY(test::eventually([&] { return labelsOf(tagsOnLaptop.currentTags()) == expected; }));
        QVERIFY(
            test::eventually([&] { return labelsOf(tagsOnDesktop.currentTags()) == expected; }));
        // The positions the repository's rules gave travelled too: the moved tag is last.
        QCOMPARE(tagsOnDesktop.currentTags(), tagsOnLaptop.currentTags());
        QVERIFY(tagsOnDesktop.currentTags()[2].position > tagsOnDesktop.currentTags()[1].position);

        editor.state.closeTag();
        kitsOnLaptop.close();
        tagsOnLaptop.close();
        tagsOnDesktop.close();
    }
};

MOSALO_TEST(KitTagsHostTest)
#include "kit_tags_host_test.moc"
