#pragma once

#include "models/project.h"
#include "models/tag.h"
#include "support/account_database_fixture.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace mosalo {
class AnalyticsManager;
class PowerSyncProjectsRepository;
class PowerSyncTagsRepository;
class SyncDatabase;
} // namespace mosalo

namespace mosalo::test {
class RecordingAnalyticsSink;

// One account as the tag code sees it: its synchronised database with the tags and kits a test
// stores first, the real tags and kits repositories over it (both loaded), and an analytics
// manager whose platform sink keeps every event.
class TagsTestAccount final {
public:
    TagsTestAccount();
    ~TagsTestAccount();
    TagsTestAccount(const TagsTestAccount &) = delete;
    TagsTestAccount &operator=(const TagsTestAccount &) = delete;

    // Writes the rows straight into the database, before the repositories exist.
    void storeTags(const QList<Tag> &tags);
    void storeKits(const QList<Project> &kits);
    // Makes the repositories and waits for their first lists; false when they did not come.
    [[nodiscard]] bool open();

    [[nodiscard]] PowerSyncTagsRepository &tags() const { return *tags_; }
    [[nodiscard]] PowerSyncProjectsRepository &projects() const { return *projects_; }
    [[nodiscard]] AnalyticsManager &analytics() const { return *analytics_; }
    [[nodiscard]] std::shared_ptr<SyncDatabase> database() const;

    // The tag ids of the kit as its row holds them; none when there is no such row.
    [[nodiscard]] std::optional<QStringList> storedKitTags(const QString &id) const;
    [[nodiscard]] QStringList storedTagLabels() const;
    // The events the platform sink received whose name is `name`, as "name(key=value,…)".
    [[nodiscard]] QStringList events(const QString &name) const;

private:
    AccountDatabaseFixture account_;
    std::shared_ptr<RecordingAnalyticsSink> sink_;
    std::unique_ptr<AnalyticsManager> analytics_;
    std::unique_ptr<PowerSyncTagsRepository> tags_;
    std::unique_ptr<PowerSyncProjectsRepository> projects_;
};

// A tag of the test's account.
[[nodiscard]] Tag testTag(const QString &id, const QString &label, double position);
// A kit (or wishlist item) carrying the tag ids.
[[nodiscard]] Project testKit(const QString &id, const QStringList &tagIds, bool wishlist = false);

} // namespace mosalo::test
