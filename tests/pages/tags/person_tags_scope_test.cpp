/*
 * Checks that PersonTagsScope mirrors a repository's tag list while the tags flag is on, is empty
 * otherwise, and signals only when its own list really changes. Each test gets a new account with
 * two stored tags and a flags fixture, builds a scope over pointers into them, and counts
 * tagsChanged while it writes tags, turns the flag off or swaps the repository. The repository's
 * tagsStream is watched beside the scope, because a publication may leave the scope's list as it
 * was. Scopes are locals of their tests, so they are gone before cleanup destroys what they point
 * to.
 */
#include "pages/tags/person_tags_scope.h"

#include "platform/sync/sqlite_sync_database.h"
#include "repos/tags/power_sync_tags_repository.h"
#include "services/feature_flags.h"
#include "support/await_task.h"
#include "support/feature_flags_fixture.h"
#include "support/test_registry.h"
#include "tags_test_account.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace mosalo;

// The account's tag list as views read it, following the real synchronised repository and
// flags served from a loopback features document.
class PersonTagsScopeTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::TagsTestAccount> account_;
    std::unique_ptr<test::FeatureFlagsFixture> features_;

    // Waits for the repository's next publication of its list.
    bool nextPublication(const std::function<void()> &change)
    {
        // The spy is attached before the change runs, so a publication made inside the change
        // itself is counted too. Waiting alone would miss it and run into the timeout.
        QSignalSpy published(&account_->tags().tagsStream(), &ReplayingValueBase::changed);
        change();
        return !published.isEmpty() || published.wait();
    }

private Q_SLOTS:
    void init()
    {
        account_ = std::make_unique<test::TagsTestAccount>();
        // The rows are stored before the account opens, so the repository's list already holds
        // both tags when a test builds its scope.
        account_->storeTags({ test::testTag("t1", "Gift", 1), test::testTag("t2", "Winter", 2) });
        QVERIFY(account_->open());
        features_ = std::make_unique<test::FeatureFlagsFixture>(QStringList { FeatureFlags::tags });
        QVERIFY(features_->isReady());
    }

    void cleanup()
    {
        features_.reset();
        account_.reset();
    }

    void startsWithTheCurrentListWhenTagsAreOn()
    {
        const PersonTagsScope scope(&account_->tags(), &features_->flags());
        QCOMPARE(scope.tags(), account_->tags().currentTags());
        QCOMPARE(scope.tags().size(), 2);

        // One missing condition is enough to empty the list: the flag off, no flags object, or no
        // repository. The other condition holds in each of the three checks.
        test::FeatureFlagsFixture off(QStringList {});
        QVERIFY(off.isReady());
        QVERIFY(PersonTagsScope(&account_->tags(), &off.flags()).tags().isEmpty());
        QVERIFY(PersonTagsScope(&account_->tags(), nullptr).tags().isEmpty());
        QVERIFY(PersonTagsScope(nullptr, &features_->flags()).tags().isEmpty());
    }

    void equalRepublishedListChangesNothing()
    {
        PersonTagsScope scope(&account_->tags(), &features_->flags());
        QSignalSpy changed(&scope, &PersonTagsScope::tagsChanged);
        // A write that leaves every row as it was: the table watch publishes an equal list.
        QVERIFY(nextPublication([&] {
            test::awaitTask(
                account_->database()->execute(QStringLiteral("UPDATE tags SET label = label"), {}));
        }));
        // The publication has arrived by now, so a count of zero means the equal list was dropped,
        // not that it is still on its way.
        QCOMPARE(changed.count(), 0);
    }

    void renameChangesTheListOnce()
    {
        PersonTagsScope scope(&account_->tags(), &features_->flags());
        QSignalSpy changed(&scope, &PersonTagsScope::tagsChanged);
        QSignalSpy published(&account_->tags().tagsStream(), &ReplayingValueBase::changed);
        // The edited copy keeps its id, so the update renames the stored "Gift" instead of adding
        // a tag.
        Tag renamed = account_->tags().currentTags().first();
        renamed.label = QStringLiteral("Presents");
        QVERIFY(test::awaitTask(account_->tags().updateTag(renamed)));
        // Published from memory, then again by the table watch once the row is written.
        QTRY_VERIFY(published.count() >= 2);
        // Both publications carry the same renamed list. The first differs from what the scope
        // held and signals; the second is equal and must not.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(scope.tags().first().label, QStringLiteral("Presents"));
    }

    void followsTheFlags()
    {
        // The flags start from the document kept by the fixture's start (tags on), then the
        // served one switches them off.
        features_->serve({});
        const std::unique_ptr<FeatureFlags> flags = features_->startFlags();
        QVERIFY(flags->isOn(FeatureFlags::tags));
        PersonTagsScope scope(&account_->tags(), flags.get());
        QCOMPARE(scope.tags().size(), 2);
        QSignalSpy changed(&scope, &PersonTagsScope::tagsChanged);
        QTRY_VERIFY(!flags->isOn(FeatureFlags::tags));
        // Compared without waiting: the scope must have signalled by the time the flag reads as
        // off. Going from two tags to none is a single change.
        QCOMPARE(changed.count(), 1);
        QVERIFY(scope.tags().isEmpty());
    }

    void anotherRepositoryIsFollowedInstead()
    {
        PersonTagsScope scope(&account_->tags(), &features_->flags());
        QSignalSpy changed(&scope, &PersonTagsScope::tagsChanged);
        // Setting the repository that is already followed must not signal, even if the scope
        // subscribes again.
        scope.setRepository(&account_->tags());
        QCOMPARE(changed.count(), 0);

        test::AccountDatabaseFixture other(QStringLiteral("u2"));
        PowerSyncTagsRepository otherTags(other.database());
        // An empty account still publishes once when it has loaded. Waiting for that here keeps it
        // out of the counts taken after the switch.
        QSignalSpy loaded(&otherTags.tagsStream(), &ReplayingValueBase::changed);
        QVERIFY(loaded.wait());
        QVERIFY(otherTags.currentTags().isEmpty());

        scope.setRepository(&otherTags);
        QCOMPARE(scope.repository(), &otherTags);
        // Two tags give way to none, which is one change for the switch as a whole.
        QCOMPARE(changed.count(), 1);
        QVERIFY(scope.tags().isEmpty());

        // The first repository is no longer followed; the new one is.
        QVERIFY(test::awaitTask(account_->tags().createTag(QStringLiteral("Sold"), TagColor::red)));
        QCOMPARE(changed.count(), 1);
        const auto created
            = test::awaitTask(otherTags.createTag(QStringLiteral("Frame"), TagColor::green));
        QVERIFY(created);
        // The count goes from 1 to 2 by the time the awaited create ends, so no further wait is
        // needed.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(scope.tags(), QList<Tag> { *created });

        // Dropping the repository takes the list from one tag to none, the third change.
        scope.setRepository(nullptr);
        QCOMPARE(changed.count(), 3);
        QVERIFY(scope.tags().isEmpty());
        // The scope was declared before otherTags and outlives it, but it follows nothing by now.
        otherTags.close();
    }

    void repositoryThatGoesAwayEmptiesTheList()
    {
        test::AccountDatabaseFixture other(QStringLiteral("u2"));
        auto otherTags = std::make_unique<PowerSyncTagsRepository>(other.database());
        QSignalSpy loaded(&otherTags->tagsStream(), &ReplayingValueBase::changed);
        QVERIFY(loaded.wait());
        QVERIFY(test::awaitTask(otherTags->createTag(QStringLiteral("Frame"), TagColor::green)));
        // Built after the tag was created, so the scope starts with one tag and has something to
        // lose.
        PersonTagsScope scope(otherTags.get(), &features_->flags());
        QCOMPARE(scope.tags().size(), 1);
        QSignalSpy changed(&scope, &PersonTagsScope::tagsChanged);
        otherTags->close();
        otherTags.reset();
        // Closing and destroying the repository together make one change, seen without going back
        // to the event loop.
        QCOMPARE(changed.count(), 1);
        QVERIFY(scope.tags().isEmpty());
        QVERIFY(!scope.repository());
    }
};

MOSALO_TEST(PersonTagsScopeTest)
#include "person_tags_scope_test.moc"
