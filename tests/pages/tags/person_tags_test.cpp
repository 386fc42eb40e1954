/*
 * Checks when a person has tags at all and what PersonTags answers then. Tags count as enabled
 * only with the tags flag on and a synchronised repository; in the other combinations tested, the
 * list, the ids and the search by name are empty. A shared table of combinations feeds the tests
 * of the switch and of the answers, and flagsFor and repositoryFor turn its values into the
 * fixtures made by init. The remaining tests cover a repository that is destroyed, matching on
 * part of a label, and when a subscription to changes starts and ends.
 */
#include "pages/tags/person_tags.h"

#include "repos/tags/power_sync_tags_repository.h"
#include "repos/tags/unavailable_tags_repository.h"
#include "services/feature_flags.h"
#include "support/await_task.h"
#include "support/feature_flags_fixture.h"
#include "support/test_registry.h"
#include "tags_test_account.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace mosalo;

namespace {

// The data rows name their inputs by these values and not by pointer, because Qt Test runs a _data
// function before init, when the fixtures do not exist yet.
enum class Flags { none, tagsOff, tagsOn };
enum class Backend { none, documentStore, synchronised };

// Expected ids are compared as a set, so neither their order nor a repeated id matters.
QSet<QString> idSet(std::initializer_list<const char *> ids)
{
    QSet<QString> set;
    for (const char *id : ids)
        set.insert(QString::fromUtf8(id));
    return set;
}

} // namespace

// Qt Test needs the metatypes to carry these enums through addColumn and QFETCH. The macro
// specialises a Qt template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Flags)
Q_DECLARE_METATYPE(Backend)

// The switch for tags and the account's tags as state holders read them, over the real
// synchronised tags repository and flags served from a loopback features document.
class PersonTagsTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::TagsTestAccount> account_;
    // Both flag states are served side by side, so a row picks one without restarting any flags.
    std::unique_ptr<test::FeatureFlagsFixture> tagsOn_;
    std::unique_ptr<test::FeatureFlagsFixture> tagsOff_;
    std::unique_ptr<UnavailableTagsRepository> unavailable_;

    // The result points into a fixture and is valid until cleanup. Flags::none gives null, which
    // stands for a caller that has no flags.
    FeatureFlags *flagsFor(Flags flags) const
    {
        switch (flags) {
        case Flags::none:
            return nullptr;
        case Flags::tagsOff:
            return &tagsOff_->flags();
        case Flags::tagsOn:
            return &tagsOn_->flags();
        }
        // Reached only by a value outside the enum, since each named case returns.
        return nullptr;
    }

    TagsRepository *repositoryFor(Backend backend) const
    {
        switch (backend) {
        case Backend::none:
            return nullptr;
        // UnavailableTagsRepository plays the account kept in the document store: a repository
        // that exists but cannot offer tags.
        case Backend::documentStore:
            return unavailable_.get();
        case Backend::synchronised:
            return &account_->tags();
        }
        return nullptr;
    }

    // Only the first row meets both conditions. Each of the others breaks exactly one of them, so
    // a failing row tells which condition was ignored.
    static void availabilityRows()
    {
        QTest::addColumn<Flags>("flags");
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("flag on, synchronised store")
            << Flags::tagsOn << Backend::synchronised << true;
        QTest::newRow("flag on, document store")
            << Flags::tagsOn << Backend::documentStore << false;
        QTest::newRow("flag off, synchronised store")
            << Flags::tagsOff << Backend::synchronised << false;
        QTest::newRow("no flags") << Flags::none << Backend::synchronised << false;
        QTest::newRow("no repository") << Flags::tagsOn << Backend::none << false;
    }

private Q_SLOTS:
    void init()
    {
        account_ = std::make_unique<test::TagsTestAccount>();
        account_->storeTags({ test::testTag("t-red", "Red box", 1),
            test::testTag("t-tired", "Tired", 2),
            test::testTag("t-blue", "Blue", 3) });
        QVERIFY(account_->open());
        // Makes sure all three tags are loaded before a test relies on them; without this, an
        // empty answer could simply come from an empty account.
        QCOMPARE(account_->tags().currentTags().size(), 3);
        tagsOn_ = std::make_unique<test::FeatureFlagsFixture>(QStringList { FeatureFlags::tags });
        // Other features are on here, so "off" means that tags is not among the features served,
        // not that nothing is served.
        tagsOff_ = std::make_unique<test::FeatureFlagsFixture>(
            QStringList { FeatureFlags::stats, FeatureFlags::catalogue });
        QVERIFY(tagsOn_->isReady());
        QVERIFY(tagsOff_->isReady());
        unavailable_ = std::make_unique<UnavailableTagsRepository>();
    }

    // Torn down in the reverse order of init.
    void cleanup()
    {
        unavailable_.reset();
        tagsOff_.reset();
        tagsOn_.reset();
        account_.reset();
    }

    void tagsExistOnlyWithTheFlagAndTheSynchronisedStore_data() { availabilityRows(); }

    void tagsExistOnlyWithTheFlagAndTheSynchronisedStore()
    {
        QFETCH(Flags, flags);
        QFETCH(Backend, backend);
        QFETCH(bool, enabled);
        // The free function and the class have to agree on each row, since callers may use either.
        QCOMPARE(tagsEnabledFor(flagsFor(flags), repositoryFor(backend)), enabled);
        QCOMPARE(PersonTags(repositoryFor(backend), flagsFor(flags)).isEnabled(), enabled);
    }

    void tagsAreEmptyUnlessEnabled_data() { availabilityRows(); }

    void tagsAreEmptyUnlessEnabled()
    {
        QFETCH(Flags, flags);
        QFETCH(Backend, backend);
        QFETCH(bool, enabled);
        const PersonTags person(repositoryFor(backend), flagsFor(flags));
        if (enabled) {
            // The list must match the repository's in content and order, while the ids below are
            // compared without order.
            QCOMPARE(person.tags(), account_->tags().currentTags());
            QCOMPARE(person.ids(), idSet({ "t-red", "t-tired", "t-blue" }));
            QCOMPARE(person.idsNamedLike(QStringLiteral("blue")), idSet({ "t-blue" }));
        } else {
            // With the flag off the repository still holds three tags, so these checks show that
            // they are held back and not just absent.
            QVERIFY(person.tags().isEmpty());
            QVERIFY(person.ids().isEmpty());
            QVERIFY(person.idsNamedLike(QStringLiteral("blue")).isEmpty());
        }
    }

    void noRepositoryOrFlagsMeansNoTags()
    {
        const PersonTags person;
        QVERIFY(!person.isEnabled());
        QVERIFY(person.tags().isEmpty());
        QVERIFY(person.ids().isEmpty());
        bool ran = false;
        // With nothing to follow, the subscription comes back inactive and the callback is not
        // run.
        const Subscription changes = person.subscribeToChanges(this, [&](auto &) { ran = true; });
        QVERIFY(!changes.isActive());
        QVERIFY(!ran);
    }

    // PersonTags does not keep the repository alive. Once it is destroyed, repository() reads as
    // null instead of dangling, and the person counts as having no tags.
    void repositoryThatGoesAwayCountsAsMissing()
    {
        auto repository = std::make_unique<UnavailableTagsRepository>();
        const PersonTags person(repository.get(), &tagsOn_->flags());
        QCOMPARE(person.repository(), repository.get());
        repository.reset();
        QVERIFY(!person.repository());
        QVERIFY(!person.isEnabled());
    }

    void idsNamedLikeMatchesPartOfTheLabelInAnyCase_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QSet<QString>>("ids");
        // "red" is found at the start of "Red box" and at the end of "Tired", so a match need not
        // begin a word.
        QTest::newRow("inside and at the start") << "red" << idSet({ "t-red", "t-tired" });
        QTest::newRow("other case") << "RED B" << idSet({ "t-red" });
        QTest::newRow("white space is not trimmed or ignored") << "re d" << QSet<QString> {};
        // The space is part of what is looked for: " box" is found inside "Red box", just as "re
        // d" above finds nothing in it.
        QTest::newRow("leading space") << " box" << idSet({ "t-red" });
        QTest::newRow("no match") << "green" << QSet<QString> {};
    }

    void idsNamedLikeMatchesPartOfTheLabelInAnyCase()
    {
        QFETCH(QString, text);
        QFETCH(QSet<QString>, ids);
        const PersonTags person(&account_->tags(), &tagsOn_->flags());
        QCOMPARE(person.idsNamedLike(text), ids);
    }

    void changesStartWithTheNextListNotTheCurrentOne()
    {
        const PersonTags person(&account_->tags(), &tagsOn_->flags());
        QList<QList<Tag>> seen;
        const Subscription changes
            = person.subscribeToChanges(this, [&](const QList<Tag> &tags) { seen << tags; });
        QVERIFY(changes.isActive());
        // Gives a queued delivery the chance to arrive, so the empty check also rules out a
        // current list that is sent late.
        QCoreApplication::processEvents();
        QVERIFY(seen.isEmpty());

        const auto created
            = test::awaitTask(account_->tags().createTag(QStringLiteral("Green"), TagColor::green));
        QVERIFY(created);
        // At least one list is required, not exactly one, because the same write can be published
        // more than once.
        QVERIFY(!seen.isEmpty());
        // The three stored tags plus the new one, which comes last.
        QCOMPARE(seen.first().size(), 4);
        QCOMPARE(seen.first().last(), *created);
    }

    // Ends one subscription by cancelling it and the other by destroying its context object. One
    // create afterwards would reach both callbacks if either were still connected.
    void changesEndWithTheSubscriptionOrItsContext()
    {
        const PersonTags person(&account_->tags(), &tagsOn_->flags());
        int cancelledCalls = 0;
        int contextCalls = 0;
        Subscription cancelled = person.subscribeToChanges(this, [&](auto &) { ++cancelledCalls; });
        auto context = std::make_unique<QObject>();
        const Subscription withContext
            = person.subscribeToChanges(context.get(), [&](auto &) { ++contextCalls; });
        cancelled.cancel();
        context.reset();
        QVERIFY(
            test::awaitTask(account_->tags().createTag(QStringLiteral("Green"), TagColor::green)));
        QCOMPARE(cancelledCalls, 0);
        QCOMPARE(contextCalls, 0);
    }
};

MOSALO_TEST(PersonTagsTest)
#include "person_tags_test.moc"
