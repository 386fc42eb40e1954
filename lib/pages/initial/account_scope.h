#pragma once

#include "services/feature_flags.h"
#include "sync/sync_database_service.h"

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <memory>

namespace mosalo {

class AccountPreferences;
class AnalyticsManager;
class CustomColorsRepository;
class DocumentStore;
class DrillsStockRepository;
class MosaSharedPreferences;
class PersonTags;
class PersonTagsScope;
class ProjectsBloc;
class ProjectsRepository;
class SponsorService;
class TagsRepository;
class UserRepository;

// What the account's objects are built from: the program-wide services and, for an account kept
// in the document store, that store.
struct AccountScopeServices {
    UserRepository &users;
    SyncDatabaseService &databases;
    MosaSharedPreferences &preferences;
    AnalyticsManager &analytics;
    FeatureFlagsSettings flags;
    std::shared_ptr<DocumentStore> documentStore;
};

// Every object that belongs to one signed-in account, made when the session is complete and
// gone with it. Most are made on first use; the account's preferences at once. The objects that
// read the account's database are made only while it is open (std::logic_error "Sync database
// is not open" otherwise): the session opens it before it makes the scope and closes it only
// after the scope is gone. Destroying the scope closes what was made in the reverse of the
// order below, the views' objects first and the repositories last, so that no object outlives
// one it reads.
class AccountScope final : public QObject {
    Q_OBJECT
public:
    // The account's objects in the order they are made around each other; the later ones read
    // the earlier ones and go first.
    enum class Row {
        projects,
        customColors,
        drillsStock,
        tags,
        accountPreferences,
        sponsor,
        featureFlags,
        collectionExport,
        projectsBloc,
        accountLinkNudge,
        runningTimer,
        personTagsScope,
        colorsTab,
        projectsFlow,
        desktopSelection,
    };
    static constexpr std::size_t kRows = 15;

    AccountScope(QString userId,
        MigrationMode syncMode,
        AccountScopeServices services,
        QObject *parent = nullptr);
    ~AccountScope() override;

    [[nodiscard]] const QString &userId() const { return userId_; }
    [[nodiscard]] MigrationMode syncMode() const { return syncMode_; }
    [[nodiscard]] bool isSynchronised() const { return syncMode_ == MigrationMode::powersync; }

    [[nodiscard]] ProjectsRepository &projects();
    [[nodiscard]] CustomColorsRepository &customColors();
    [[nodiscard]] DrillsStockRepository &drillsStock();
    [[nodiscard]] TagsRepository &tags();
    [[nodiscard]] AccountPreferences &accountPreferences();
    [[nodiscard]] SponsorService &sponsor();
    [[nodiscard]] FeatureFlags &featureFlags();
    // The kit list's state, started at once.
    [[nodiscard]] ProjectsBloc &projectsBloc();
    // The account's tags for state holders and for views.
    [[nodiscard]] PersonTags personTags();
    [[nodiscard]] PersonTagsScope &personTagsScope();

    // Whether the object of `row` was made.
    [[nodiscard]] bool has(Row row) const;

    // An object that a feature of the account makes (the running timer, the export, the
    // selection, …): made by `make` on first use, closed by `close` (may be empty) when the
    // scope goes, in the order of its row.
    template <class T>
    T &object(Row row,
        const std::function<std::unique_ptr<T>()> &make,
        std::function<void(T &)> close = {})
    {
        Slot &slot = slots_.at(static_cast<std::size_t>(row));
        if (!slot.object) {
            std::unique_ptr<T> made = make();
            T *raw = made.get();
            slot.object = std::shared_ptr<T>(std::move(made));
            if (close)
                slot.close = [raw, close = std::move(close)] { close(*raw); };
        }
        return *static_cast<T *>(slot.object.get());
    }

Q_SIGNALS:
    // The scope is about to close its objects; views that show them let go now.
    void closing();

private:
    struct Slot {
        std::shared_ptr<void> object;
        std::function<void()> close;
    };

    [[nodiscard]] std::shared_ptr<SyncDatabase> openDatabase() const;
    [[nodiscard]] DocumentStore &documentStore() const;

    QString userId_;
    MigrationMode syncMode_;
    AccountScopeServices services_;
    std::array<Slot, kRows> slots_;
};

} // namespace mosalo
