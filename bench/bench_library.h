/*
 * Derives a set of kits from their index alone and feeds them to a kit-list holder, so that each
 * Library starts from the same list. Constructing a Library creates the tags, builds the kits that
 * refer to them by id, starts the holder and publishes the list to it. Later changes made through
 * kits() stay in the local list until it is given to publish().
 */
#pragma once

// The library benchmarks' account: tags on, 50 tags, and a kit-list holder that has received a
// collection of 5,000 kits with 10 of those tags each.
#include "bench_kits.h"
#include "pages/projects/projects_bloc.h"
#include "pages/projects/published_projects_repository.h"
#include "repos/tags/power_sync_tags_repository.h"
#include "services/feature_flags.h"
#include "support/account_database_fixture.h"
#include "support/await_task.h"
#include "support/feature_flags_fixture.h"
#include "support/loaded_tags_repository.h"
#include "support/temp_preferences.h"

#include <QSignalSpy>

#include <algorithm>
#include <array>
#include <memory>

namespace mosalo::bench {

constexpr int kKits = 5000;
constexpr int kTags = 50;
constexpr int kTagsPerKit = 10;

// The first twelve words of the benchmarks' collection.
inline constexpr std::array<const char *, 12> kWords = [] {
    std::array<const char *, 12> words {};
    std::copy_n(kBenchWords.begin(), words.size(), words.begin());
    return words;
}();

// Plain remainders of the index set the fields independently of the status, so the dates need not
// agree with it or with each other: kit 15 has a finish date but no start date. `tags` must not be
// empty, since its size is a divisor.
Project benchKit(int index, const QList<Tag> &tags)
{
    const auto statuses = enumValues<ProjectStatusTypes>();
    // The added 1 skips the first listed status: index 0 takes the second, and the remainder wraps
    // before the end of the list.
    Project kit = Project::createEmptyProject(statuses.at(1 + index % (statuses.size() - 1)));
    ProjectFields &fields = kit.edit();
    fields.documentID = QStringLiteral("kit-%1").arg(index);
    fields.projectName = QStringLiteral("%1 %2 %3")
                             .arg(QLatin1String(kWords.at(index % kWords.size())))
                             .arg(QLatin1String(kWords.at((index / 7) % kWords.size())))
                             .arg(index);
    fields.artistName = QStringLiteral("Artist %1").arg(index % 40);
    fields.rating = index % 6;
    fields.cost = 5.0 + index % 60;
    const QDateTime start(QDate(2020, 1, 1), QTime(9, 0));
    if (index % 3 != 0)
        fields.dateStarted = start.addDays(index % 1500);
    if (index % 2 == 0)
        fields.dateOrdered = start.addDays(index % 1200);
    if (index % 5 == 0)
        fields.dateFinished = start.addDays(200 + index % 1000);
    // Steps of 7 share no factor with 50 tags, so the ten picks differ: kit 45 takes positions 45,
    // 2, 9, 16, 23, 30, 37, 44, 1 and 8.
    for (int i = 0; i < kTagsPerKit; ++i)
        fields.tags.append(tags.at((index + i * 7) % tags.size()).id);
    // Zero to seven sessions, one a day from the fixed start date, whatever the kit's own start;
    // kit 8 has none.
    for (int i = 0; i < index % 8; ++i) {
        WorkLogRecord session;
        session.recordId = QStringLiteral("s-%1-%2").arg(index).arg(i);
        session.timeStarted = start.addDays(i);
        session.timeEnded = start.addDays(i).addSecs(3600 + index % 900);
        fields.workLogRecords.append(session);
    }
    return kit;
}

// The account: tags on, 50 tags, and a holder that has received the collection.
class Library {
public:
    Library()
        : features_({ FeatureFlags::tags })
        , account_(QStringLiteral("bench"))
        , tags_(test::loadedTagsRepository(account_.database()))
    {
        // The tags come before the kits, which copy their ids from currentTags().
        for (int i = 0; i < kTags; ++i) {
            test::awaitTask(tags_->createTag(
                QStringLiteral("Tag %1 %2").arg(QLatin1String(kWords.at(i % kWords.size()))).arg(i),
                TagColor::red));
        }
        for (int i = 0; i < kKits; ++i)
            kits_.append(benchKit(i, tags_->currentTags()));
        bloc_ = std::make_unique<ProjectsBloc>(
            repository_, PersonTags(tags_.get(), &features_.flags()), preferences_.preferences());
        bloc_->watchAllStarted();
        publish(kits_);
    }

    // Tells whether setup worked, as neither the constructor nor publish() reports a wait that
    // timed out.
    [[nodiscard]] bool ready() const
    {
        return features_.isReady() && std::holds_alternative<ProjectsAvailable>(bloc_->state());
    }
    [[nodiscard]] ProjectsBloc &bloc() { return *bloc_; }
    [[nodiscard]] const QList<Tag> &tags() const { return tags_->currentTags(); }
    [[nodiscard]] QList<Project> &kits() { return kits_; }
    [[nodiscard]] ProjectsRepository &repository() { return repository_; }
    [[nodiscard]] FeatureFlags &flags() { return features_.flags(); }
    [[nodiscard]] TagsRepository &tagsRepository() { return *tags_; }
    [[nodiscard]] MosaSharedPreferences &preferences() { return preferences_.preferences(); }

    // Publishes the list and waits until the holder has handled it.
    void publish(const QList<Project> &kits)
    {
        QSignalSpy changed(bloc_.get(), &StateHolderBase::stateChanged);
        repository_.publishKits(kits);
        // Ends at the next stateChanged or after five seconds, whichever comes first.
        changed.wait(5000);
    }

private:
    // Declaration order matters: tags_ is built from account_'s database, and bloc_, which is
    // built on the members above it, is last so that it is destroyed first.
    test::FeatureFlagsFixture features_;
    test::AccountDatabaseFixture account_;
    std::unique_ptr<PowerSyncTagsRepository> tags_;
    test::TempPreferences preferences_;
    test::PublishedProjectsRepository repository_;
    QList<Project> kits_;
    std::unique_ptr<ProjectsBloc> bloc_;
};

} // namespace mosalo::bench
