#pragma once

#include "../tags_test_account.h"
#include "pages/tags/person_tags_scope.h"
#include "repos/tags/power_sync_tags_repository.h"
#include "services/feature_flags.h"
#include "support/await_task.h"
#include "support/feature_flags_fixture.h"
#include "support/screen_fixture.h"

#include <QTest>

#include <memory>

namespace mosalo::test {

// What the kit tag views stand on: a screen, an account whose tag list is
//   t1 "Gift" (blue), t2 "Winter" (red), t3 "Sea" (green)
// in that order, with tags switched on, and the account's tag list as views read it.
struct KitTagViewsAccount {
    KitTagViewsAccount()
        : screen(std::make_unique<ScreenFixture>())
        , account(std::make_unique<TagsTestAccount>())
    {
        Tag gift = testTag(QStringLiteral("t1"), QStringLiteral("Gift"), 1);
        Tag winter = testTag(QStringLiteral("t2"), QStringLiteral("Winter"), 2);
        winter.color = TagColor::red;
        Tag sea = testTag(QStringLiteral("t3"), QStringLiteral("Sea"), 3);
        sea.color = TagColor::green;
        account->storeTags({ gift, winter, sea });
    }

    // Opens the repositories and starts the flags; false when either did not come up.
    [[nodiscard]] bool open()
    {
        if (!account->open())
            return false;
        features = std::make_unique<FeatureFlagsFixture>(QStringList { FeatureFlags::tags });
        if (!features->isReady())
            return false;
        scope = std::make_unique<PersonTagsScope>(&account->tags(), &features->flags());
        return scope->tags().size() == 3;
    }

    ~KitTagViewsAccount()
    {
        scope.reset();
        features.reset();
        account.reset();
        screen.reset();
    }

    std::unique_ptr<ScreenFixture> screen;
    std::unique_ptr<TagsTestAccount> account;
    std::unique_ptr<FeatureFlagsFixture> features;
    std::unique_ptr<PersonTagsScope> scope;
};

[[nodiscard]] inline QStringList labelsOf(const QList<Tag> &tags)
{
    QStringList labels;
    for (const Tag &tag : tags)
        labels.append(tag.label);
    return labels;
}

} // namespace mosalo::test
