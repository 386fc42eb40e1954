/*
 * Checks that tag order survives syncing, with devices of one account connected to a test service
 * that is started anew for each test. A repository is put on each device's database, and its first
 * list is awaited before the device connects. Changes made through the laptop's repository are
 * then looked for in the other repository or in the stored rows. Arrival is asynchronous, so the
 * tests poll for the expected state before they compare in full.
 */
#include "repos/tags/power_sync_tags_repository.h"

#include "support/auth_server_fixture.h"
#include "support/await_task.h"
#include "support/sync_test_device.h"
#include "support/test_registry.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace mosalo;
using namespace std::chrono_literals;

namespace {

const QString kUid = QStringLiteral("tagger-3");

// Labels come in the repository's own order, so comparing two results checks order and content
// together.
QStringList labelsOf(const TagsRepository &repository)
{
    QStringList labels;
    for (const Tag &tag : repository.currentTags())
        labels << tag.label;
    return labels;
}

// The database is shared with the repository, which may outlive a failed test's device.
std::shared_ptr<SyncDatabase> sharedDatabase(test::SyncTestDevice &device)
{
    // The aliasing constructor with an empty owner yields a pointer that owns nothing: dropping
    // its last copy does not delete the database.
    return std::shared_ptr<SyncDatabase>(std::shared_ptr<SyncDatabase>(), &device.database());
}

} // namespace

class TagsOnTwoDevicesTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::AuthServerFixture> stand_;

private Q_SLOTS:
    void init()
    {
        stand_ = test::startSyncStandIn();
        QVERIFY(stand_);
    }

    void cleanup() { stand_.reset(); }

    void aReorderOnOneDeviceShowsInTheNewOrderOnTheOther()
    {
        // Devices are declared before the repositories that use their databases, so they are
        // destroyed after them.
        test::SyncTestDevice laptop(stand_->baseUrl(), stand_->server().auth(), kUid);
        test::SyncTestDevice desktop(stand_->baseUrl(), stand_->server().auth(), kUid);
        PowerSyncTagsRepository onLaptop(sharedDatabase(laptop));
        PowerSyncTagsRepository onDesktop(sharedDatabase(desktop));
        QSignalSpy laptopLists(&onLaptop.tagsStream(), &ReplayingValueBase::changed);
        QVERIFY(laptopLists.wait());
        laptop.connect();
        desktop.connect();

        for (const QString &label :
            { QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma") })
            QVERIFY(test::awaitTask(onLaptop.createTag(label, TagColor::yellow)));
        // Two lists that are still empty would also be equal, so the count of three is awaited
        // before the order is compared.
        QVERIFY(test::eventually([&] { return onDesktop.currentTags().size() == 3; }));
        QVERIFY(test::eventually([&] { return labelsOf(onDesktop) == labelsOf(onLaptop); }));

        // The last tag to the front.
        QStringList ids;
        QStringList expected;
        for (const Tag &tag : onLaptop.currentTags()) {
            ids << tag.id;
            expected << tag.label;
        }
        // Ids and labels are rotated alike, so they stay parallel: Alpha, Beta, Gamma becomes
        // Gamma, Alpha, Beta.
        ids.prepend(ids.takeLast());
        expected.prepend(expected.takeLast());
        test::awaitTask(onLaptop.reorderTags(ids));
        // The laptop's own rows coming back from the service may deliver the old order once more.
        QVERIFY(test::eventually([&] { return labelsOf(onLaptop) == expected; }));
        QVERIFY(test::eventually([&] { return labelsOf(onDesktop) == expected; }));
        QCOMPARE(onDesktop.currentTags(), onLaptop.currentTags());

        onLaptop.close();
        onDesktop.close();
    }

    // Tags made one right after another on a connected device each get a place of their own
    // after the last, also when the table's watch delivers a list from before the last create.
    void tagsCreatedInQuickSuccessionKeepTheirOrder()
    {
        test::SyncTestDevice laptop(stand_->baseUrl(), stand_->server().auth(), kUid);
        PowerSyncTagsRepository onLaptop(sharedDatabase(laptop));
        QSignalSpy lists(&onLaptop.tagsStream(), &ReplayingValueBase::changed);
        QVERIFY(lists.wait());
        laptop.connect();

        QStringList expected;
        // Twelve tags reach Tag 10, which sorts before Tag 2 as text, so an order by label would
        // not pass.
        for (int i = 0; i < 12; ++i) {
            expected << QStringLiteral("Tag %1").arg(i);
            QVERIFY(test::awaitTask(onLaptop.createTag(expected.last(), TagColor::green)));
        }
        QVERIFY(test::eventually([&] { return onLaptop.currentTags().size() == expected.size(); }));
        QCOMPARE(labelsOf(onLaptop), expected);
        // Reading the table directly shows that the stored positions give the order, not just the
        // list held by the repository.
        const SqlRows stored
            = laptop.query(QStringLiteral("SELECT label FROM tags ORDER BY position"));
        QStringList storedLabels;
        for (const SqlRow &row : stored)
            storedLabels << QString::fromStdString(row.at("label").get<std::string>());
        QCOMPARE(storedLabels, expected);
        onLaptop.close();
    }
};

MOSALO_TEST(TagsOnTwoDevicesTest)
#include "tags_on_two_devices_test.moc"
