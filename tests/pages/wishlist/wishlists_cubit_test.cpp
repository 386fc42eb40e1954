// The wishlist's state: the items that match the search in name order, when it leaves loading,
// how it follows the account's tags, and the grid switch.
#include "pages/projects/published_projects_repository.h"
#include "pages/wishlist/wishlists_cubit.h"
#include "repos/tags/power_sync_tags_repository.h"
#include "repos/tags/unavailable_tags_repository.h"
#include "services/feature_flags.h"
#include "support/account_database_fixture.h"
#include "support/await_task.h"
#include "support/feature_flags_fixture.h"
#include "support/loaded_tags_repository.h"
#include "support/temp_preferences.h"
#include "support/test_registry.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace mosalo;

namespace {

// Runs a WishlistsCubit over a repository that publishes on demand, a tags repository on an
// account database, and temporary preferences, and checks the states it shows. A test publishes a
// list, the cubit filters and orders it, and the resulting state is reduced to its names so that
// content and order are compared in one step. Each test makes its own cubit on the stack from
// fixtures built anew in init, so the cubit is gone before cleanup takes those fixtures apart.
Project item(const QString &id, const QString &name, const QStringList &tags = {})
{
    Project kit = Project::createEmptyProject(ProjectStatusTypes::wishList);
    kit.edit().documentID = id;
    kit.edit().projectName = name;
    kit.edit().isWishList = true;
    kit.edit().tags = tags;
    return kit;
}

// Loading, empty and available without items all come out as an empty list here. Tests that must
// tell them apart compare the state itself.
QStringList namesOf(const WishlistsTabState &state)
{
    QStringList names;
    if (const auto *available = std::get_if<WishlistsAvailable>(&state)) {
        for (const Project &kit : available->wishlistProjects)
            names << kit->projectName.value_or(QString());
    }
    return names;
}

} // namespace

class WishlistsCubitTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        preferences_ = std::make_unique<test::TempPreferences>();
        repository_ = std::make_unique<test::PublishedProjectsRepository>();
        features_ = std::make_unique<test::FeatureFlagsFixture>(QStringList { FeatureFlags::tags });
        // A failed check returns from init, and Qt Test then skips the test function, so no test
        // runs on half-built fixtures.
        QVERIFY(features_->isReady());
        account_ = std::make_unique<test::AccountDatabaseFixture>(QStringLiteral("wish"));
        tags_ = test::loadedTagsRepository(account_->database());
        QVERIFY(tags_);
    }

    // The tags repository works on the account's database, so it goes before the account. The rest
    // follows in reverse order of creation.
    void cleanup()
    {
        tags_.reset();
        account_.reset();
        features_.reset();
        repository_.reset();
        preferences_.reset();
    }

    void staysLoadingUntilTheRepositoryPublishes()
    {
        // This list goes out before the cubit watches, and the cubit is still loading afterwards:
        // only what is published while it watches counts.
        repository_->publishWishlist({ item("a", "Amber") });
        WishlistsCubit cubit(*repository_, personTags(), preferences_->preferences());
        cubit.watchAllStarted();
        // Running the event loop gives a queued delivery the chance to arrive. Without the wait,
        // the check for loading could pass too early.
        QTest::qWait(20);
        QCOMPARE(cubit.state(), WishlistsTabState(WishlistsLoading {}));

        // The small b is deliberate: sorting by character code would put "beryl" after "Coral", so
        // the expected order holds only when case is ignored.
        repository_->publishWishlist(
            { item("b", "beryl"), item("a", "Amber"), item("c", "Coral") });
        QTRY_COMPARE(namesOf(cubit.state()), (QStringList { "Amber", "beryl", "Coral" }));
    }

    void anEmptyWishlistIsEmptyUnlessASearchIsEntered()
    {
        WishlistsCubit cubit(*repository_, personTags(), preferences_->preferences());
        cubit.watchAllStarted();
        repository_->publishWishlist({});
        QTRY_COMPARE(cubit.state(), WishlistsTabState(WishlistsEmpty {}));
        // With a search entered, no items means no matches, so the state turns from empty to
        // available with an empty list, and does so within the call.
        cubit.onSearchTextChanged(QStringLiteral("x"));
        QCOMPARE(cubit.state(), WishlistsTabState(WishlistsAvailable {}));
        QCOMPARE(textForm(cubit.state()),
            QStringLiteral(
                "WishlistsTabState.projectsAvailable(wishlistProjects: [], isLoading: false)"));
        cubit.onSearchTextChanged(QString());
        QCOMPARE(cubit.state(), WishlistsTabState(WishlistsEmpty {}));
        QCOMPARE(textForm(cubit.state()), QStringLiteral("WishlistsTabState.empty()"));
    }

    void theSearchLooksAtNamesAndTagLabels_data()
    {
        QTest::addColumn<bool>("tagsOn");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        // "Wild Rose" matches by its name and "Gift box" by its tag "Roses for Mum". "Plain"
        // matches by neither.
        QTest::newRow("name or tag label")
            << true << "rose" << QStringList { "Gift box", "Wild Rose" };
        QTest::newRow("any case") << true << "ROSE" << QStringList { "Gift box", "Wild Rose" };
        // The search text is not trimmed: " rose" is found inside "Wild Rose", but the label
        // "Roses for Mum" has no space before its first word.
        QTest::newRow("a space before the word") << true << " rose" << QStringList { "Wild Rose" };
        QTest::newRow("tags off") << false << "rose" << QStringList { "Wild Rose" };
        // "Rosemary" is the artist of "Plain", and "Roses for Mum" does not contain it, so nothing
        // is left.
        QTest::newRow("only names and tags are searched") << true << "Rosemary" << QStringList {};
    }

    void theSearchLooksAtNamesAndTagLabels()
    {
        QFETCH(bool, tagsOn);
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        const Tag roses = *test::awaitTask(tags_->createTag("Roses for Mum", TagColor::pink));
        // Declared before the cubit so that it outlives it, since PersonTags is given its address.
        UnavailableTagsRepository noTags;
        // The flag stays on in both cases, so the "tags off" row differs only in its repository.
        WishlistsCubit cubit(*repository_,
            tagsOn ? personTags() : PersonTags(&noTags, &features_->flags()),
            preferences_->preferences());
        cubit.watchAllStarted();
        Project withArtist = item("p", "Plain");
        withArtist.edit().artistName = QStringLiteral("Rosemary");
        repository_->publishWishlist(
            { item("w", "Wild Rose"), item("g", "Gift box", { roses.id }), withArtist });
        // The list arrives through the event loop and has to be waited for. The search after it
        // takes effect at once and needs no wait.
        QTRY_VERIFY(std::holds_alternative<WishlistsAvailable>(cubit.state()));
        cubit.onSearchTextChanged(text);
        QCOMPARE(namesOf(cubit.state()), names);
    }

    void aTagChangeFiltersAgainOnlyWhileItemsAreShown()
    {
        const Tag roses = *test::awaitTask(tags_->createTag("Roses", TagColor::pink));
        WishlistsCubit cubit(*repository_, personTags(), preferences_->preferences());
        cubit.watchAllStarted();
        repository_->publishWishlist({});
        QTRY_COMPARE(cubit.state(), WishlistsTabState(WishlistsEmpty {}));
        // The spy starts once the empty state is reached, so the change from loading to empty is
        // not counted.
        QSignalSpy changed(&cubit, &StateHolderBase::stateChanged);
        QVERIFY(test::awaitTask(tags_->createTag("Tulips", TagColor::red)));
        QTest::qWait(10);
        QCOMPARE(changed.count(), 0);

        repository_->publishWishlist(
            { item("g", "Gift box", { roses.id }), item("w", "Wild Rose") });
        QTRY_VERIFY(std::holds_alternative<WishlistsAvailable>(cubit.state()));
        cubit.onSearchTextChanged(QStringLiteral("rose"));
        QCOMPARE(namesOf(cubit.state()), (QStringList { "Gift box", "Wild Rose" }));
        // The copy keeps the tag's id, so the update relabels the tag that "Gift box" already
        // carries. "Gift box" then drops out and "Wild Rose" stays by its name.
        Tag renamed = roses;
        renamed.label = QStringLiteral("Daisies");
        QVERIFY(test::awaitTask(tags_->updateTag(renamed)));
        QTRY_COMPARE(namesOf(cubit.state()), QStringList { "Wild Rose" });
    }

    void theGridSwitchIsStoredAndPublished()
    {
        MosaSharedPreferences &preferences = preferences_->preferences();
        WishlistsCubit cubit(*repository_, personTags(), preferences);
        QVERIFY(!cubit.gridViewMode().value());
        // Watching starts after construction, so the count of two at the end stands for the two
        // toggles alone.
        QSignalSpy published(&cubit.gridViewMode(), &ReplayingValueBase::changed);
        cubit.onGridViewModeToggle();
        QVERIFY(cubit.gridViewMode().value());
        QVERIFY(preferences.get(kWishlistGridView));
        cubit.onGridViewModeToggle();
        QVERIFY(!cubit.gridViewMode().value());
        QVERIFY(!preferences.get(kWishlistGridView));
        QCOMPARE(published.count(), 2);

        // The last toggle stored off, and this text replaces it. A new cubit must not take "yes"
        // for on.
        preferences.setValue(
            QStringLiteral("tab_wishlist_grid_view_enabled"), QStringLiteral("yes"));
        WishlistsCubit unreadable(*repository_, personTags(), preferences);
        QVERIFY(!unreadable.gridViewMode().value());
    }

    void closingStopsFollowingButNotTheRepository()
    {
        WishlistsCubit cubit(*repository_, personTags(), preferences_->preferences());
        cubit.watchAllStarted();
        cubit.close();
        // Closing a second time must do no harm.
        cubit.close();
        repository_->publishWishlist({ item("a", "Amber") });
        QTest::qWait(10);
        QCOMPARE(cubit.state(), WishlistsTabState(WishlistsLoading {}));
        QVERIFY(!repository_->isClosed());
    }

private:
    // The fixtures keep ownership of both objects, as only plain pointers are handed over.
    [[nodiscard]] PersonTags personTags() const
    {
        return PersonTags(tags_.get(), &features_->flags());
    }

    std::unique_ptr<test::TempPreferences> preferences_;
    std::unique_ptr<test::PublishedProjectsRepository> repository_;
    std::unique_ptr<test::FeatureFlagsFixture> features_;
    std::unique_ptr<test::AccountDatabaseFixture> account_;
    std::unique_ptr<PowerSyncTagsRepository> tags_;
};

MOSALO_TEST(WishlistsCubitTest)
#include "wishlists_cubit_test.moc"
