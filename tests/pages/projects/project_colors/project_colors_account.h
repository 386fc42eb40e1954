#pragma once

#include "../../tags/tags_test_account.h"
#include "pages/projects/project_colors_controller.h"
#include "platform/sync/sqlite_sync_database.h"
#include "repos/power_sync_custom_colors_repository.h"
#include "repos/power_sync_drills_stock_repository.h"
#include "repos/power_sync_projects_repository.h"
#include "services/analytics_manager.h"
#include "services/color_codes_service.h"
#include "support/await_task.h"
#include "support/temp_preferences.h"
#include "sync/sync_schema.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

namespace mosalo::test {

// One account as the kit colour screens see it: the real kits, stock and custom colours
// repositories over a temporary synchronised database, the shipped colour catalogues, fresh
// preferences and analytics whose events are kept.
class ProjectColorsAccount final {
public:
    ProjectColorsAccount() { awaitTask(colors_.loaded()); }

    ~ProjectColorsAccount()
    {
        if (stock_)
            stock_->close();
        if (customColors_)
            customColors_->close();
    }

    ProjectColorsAccount(const ProjectColorsAccount &) = delete;
    ProjectColorsAccount &operator=(const ProjectColorsAccount &) = delete;

    // Stores the kits, then opens the repositories and waits for their first lists.
    [[nodiscard]] bool start(const QList<Project> &kits)
    {
        account_.storeKits(kits);
        if (!account_.open())
            return false;
        stock_ = std::make_unique<PowerSyncDrillsStockRepository>(account_.database());
        QSignalSpy stockLoaded(stock_.get(), &DrillsStockRepository::stockChanged);
        customColors_ = std::make_unique<PowerSyncCustomColorsRepository>(
            QStringLiteral("u1"), account_.database());
        QSignalSpy customLoaded(customColors_.get(), &CustomColorsRepository::customColorsChanged);
        return QTest::qWaitFor([&] { return !stockLoaded.isEmpty() && !customLoaded.isEmpty(); });
    }

    [[nodiscard]] ProjectsRepository &projects() const { return account_.projects(); }
    [[nodiscard]] DrillsStockRepository &stock() const { return *stock_; }
    [[nodiscard]] CustomColorsRepository &customColors() const { return *customColors_; }
    [[nodiscard]] MosaSharedPreferences &preferences() { return preferences_.preferences(); }
    [[nodiscard]] ColorCodesService &colors() { return colors_; }

    [[nodiscard]] ProjectColorsServices services()
    {
        return ProjectColorsServices { account_.projects(),
            *stock_,
            *customColors_,
            colors_,
            account_.analytics(),
            &preferences_.preferences() };
    }

    // A watching controller of the stored kit `id` as the repository holds it.
    [[nodiscard]] std::unique_ptr<ProjectColorsController> controllerOf(const QString &id)
    {
        const auto kit = account_.projects().projectByDocumentId(id);
        if (!kit)
            qFatal("No stored kit %s", qPrintable(id));
        auto controller = std::make_unique<ProjectColorsController>(services(), *kit);
        controller->watchAll();
        return controller;
    }

    // Sets the bags of the colour under each type through the repository.
    void setStock(const QString &colorId, const QList<std::pair<DrillType, double>> &bags)
    {
        QList<StockTotal> totals;
        for (const auto &[type, amount] : bags)
            totals.append(StockTotal { colorId, type, amount });
        awaitTask(stock_->restoreBags(totals));
    }
    [[nodiscard]] double stockOf(const QString &colorId, DrillType type) const
    {
        const auto record = stock_->getStockRecordOrNull(colorId);
        return record ? record->bagsLeftFor(type) : 0.0;
    }

    // The stock writes of `colorId` queued for upload so far (nothing is connected, so the
    // queue keeps every write): what a test counts to see whether something was written.
    [[nodiscard]] int queuedStockWrites(const QString &colorId) const
    {
        QStringList rowIds;
        for (const SqlRow &row : awaitTask(account_.database()->getAll(
                 QStringLiteral("SELECT id FROM drillsStock WHERE \"colorId\" = ?"),
                 { colorId.toStdString() })))
            rowIds << QString::fromStdString(row.at("id").get<std::string>());
        const auto batch = awaitTask(account_.database()->getCrudBatch(100'000));
        int count = 0;
        for (const CrudEntry &entry : batch ? batch->crud : std::vector<CrudEntry> {}) {
            if (entry.table == QLatin1String("drillsStock") && rowIds.contains(entry.id))
                ++count;
        }
        return count;
    }

    // Whether the store takes writes of drill stock: refused, each fails as on a full disk.
    void refuseStockWrites(bool refuse)
    {
        for (const char *event : { "INSERT", "UPDATE" }) {
            awaitTask(account_.database()->execute(refuse
                    ? QStringLiteral("CREATE TRIGGER refuse_stock_%1 BEFORE %1 ON "
                                     "ps_data__drillsStock BEGIN SELECT RAISE(ABORT, 'refused'); "
                                     "END")
                          .arg(QLatin1String(event))
                    : QStringLiteral("DROP TRIGGER refuse_stock_%1").arg(QLatin1String(event))));
        }
    }

    // Writes a stock row as another device could have stored it, whatever its counts hold.
    void storeStockRow(const QString &colorId, double square)
    {
        awaitTask(account_.database()->execute(
            QStringLiteral(
                "INSERT INTO drillsStock (id, \"colorId\", \"Square\") VALUES (?, ?, ?)"),
            { (QStringLiteral("row-") + colorId).toStdString(), colorId.toStdString(), square }));
        if (!QTest::qWaitFor([&] { return stock_->getStockRecordOrNull(colorId).has_value(); }))
            qFatal("The stored stock row was not published");
    }

    // Runs the event loop until the kits repository has published nothing for a while, so that
    // the store's deliveries of earlier writes are all in.
    void settle() const
    {
        QSignalSpy published(&account_.projects(), &ProjectsRepository::combinedProjectsChanged);
        for (int round = 0; round < 100; ++round) {
            const auto seen = published.size();
            QTest::qWait(20);
            if (published.size() == seen)
                return;
        }
    }

    [[nodiscard]] Project kit(const QString &id) const
    {
        return account_.projects().projectByDocumentId(id).value_or(Project());
    }
    [[nodiscard]] QStringList events(const QString &name) const { return account_.events(name); }

private:
    TempPreferences preferences_;
    ColorCodesService colors_;
    TagsTestAccount account_;
    std::unique_ptr<PowerSyncDrillsStockRepository> stock_;
    std::unique_ptr<PowerSyncCustomColorsRepository> customColors_;
};

// A stored kit of square drills with status started, named after its id, changed by `change`.
inline Project colorsKit(const QString &id, const std::function<void(ProjectFields &)> &change = {})
{
    Project kit = Project::createEmptyProject(ProjectStatusTypes::started);
    kit.edit().documentID = id;
    kit.edit().projectName = QStringLiteral("Kit ") + id;
    if (change)
        change(kit.edit());
    return kit;
}

inline BagsRequiredRecord bagsOf(const QString &colorId, double bags = 1.0)
{
    return BagsRequiredRecord { DrillType::Square, colorId, bags };
}

// An open issue of the colour flagged `minutes` after a fixed moment.
inline ColourIssue openIssue(const QString &colorId,
    ColourIssueType type,
    std::optional<double> bagsShort = std::nullopt,
    int minutes = 0)
{
    ColourIssue issue;
    issue.colorId = colorId;
    issue.issue = type;
    issue.bagsShort = bagsShort;
    issue.flaggedAt = Instant::fromMSecsSinceEpoch(1'700'000'000'000 + minutes * 60'000LL);
    return issue;
}

// The colour ids of the sections, as "Catalogue: id id; Catalogue: id".
inline QString sectionsText(const QList<ProjectColorsSection> &sections)
{
    QStringList parts;
    for (const ProjectColorsSection &section : sections) {
        QStringList ids;
        for (const ProjectColor &color : section.colors)
            ids << color.item.colorId;
        parts << section.catalogue + QStringLiteral(": ") + ids.join(QLatin1Char(' '));
    }
    return parts.join(QStringLiteral("; "));
}

inline QStringList colorIdsOf(const QList<ProjectColor> &colors)
{
    QStringList ids;
    for (const ProjectColor &color : colors)
        ids << color.item.colorId;
    return ids;
}

} // namespace mosalo::test
