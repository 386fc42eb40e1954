#pragma once

#include "../../tags/tags_test_account.h"
#include "models/color_code_item.h"
#include "pages/projects/colors_picker/colors_picker_bloc.h"
#include "repos/power_sync_custom_colors_repository.h"
#include "repos/power_sync_projects_repository.h"
#include "services/analytics_manager.h"
#include "services/color_codes_service.h"
#include "services/kit_symbols.h"
#include "support/await_task.h"
#include "sync/configuration_row.h"
#include "sync/sync_schema.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <stdexcept>

namespace mosalo::test {

// A symbols store in memory that keeps every removal asked of it and can be told to fail.
class MemoryKitSymbolsStore final : public KitSymbolsStore {
public:
    QCoro::Task<KitSymbols> read(QString kitId) override { co_return symbols.value(kitId); }
    QCoro::Task<> put(QString kitId, KitSymbols added) override
    {
        for (const auto &[id, symbol] : added.entries())
            symbols[kitId].set(id, symbol);
        co_return;
    }
    QCoro::Task<> remove(QString kitId, QStringList colorIds) override
    {
        removals << kitId + QLatin1Char(':') + colorIds.join(QLatin1Char(','));
        if (failing)
            throw std::runtime_error("disk full");
        for (const QString &id : colorIds)
            symbols[kitId].remove(id);
        co_return;
    }

    QHash<QString, KitSymbols> symbols;
    QStringList removals;
    bool failing = false;
};

// A colour of a test table or of the account.
inline ColorCodeItem pickerColor(const QString &id,
    std::optional<QString> code,
    std::optional<QString> name,
    std::optional<QColor> color = QColor(0x20, 0x40, 0x60))
{
    return ColorCodeItem { id, std::move(code), std::move(name), color };
}

// One account for the colour picker: the real kits and custom colours repositories over a
// temporary synchronised database, two small catalogues ("DMC", then "Diamond Dotz") read from
// a temporary folder, a symbols store in memory and analytics whose events are kept.
class ColorsPickerAccount final {
public:
    ColorsPickerAccount()
    {
        writeTable(QStringLiteral("dmc.csv"),
            "colorId;colorCode;colorName;color\n"
            "\"310\";\"310\";\"Black\";#000000\n"
            "\"3031\";\"3031\";\"Mocha Brown Very Dark\";#4B3C2A\n"
            "\"7\";\"7\";\"Light Brown Grey\";#A09080\n"
            "\"B5200\";\"B5200\";\"Snow White\";#FFFFFF\n");
        writeTable(QStringLiteral("dd.csv"),
            "colorId;colorCode;colorName;color\n"
            "\"DD2310\";\"2310\";\"Dark Grey 31\";#303030\n"
            "\"DD3001\";\"3001\";\"Neon Green\";#74BD4B\n");
        colors_ = std::make_unique<ColorCodesService>(QList<ColorCatalogueSource> {
            { QStringLiteral("DMC"), folder_.filePath(QStringLiteral("dmc.csv")) },
            { QStringLiteral("Diamond Dotz"), folder_.filePath(QStringLiteral("dd.csv")) } });
        awaitTask(colors_->loaded());
    }

    ~ColorsPickerAccount()
    {
        if (customColors_)
            customColors_->close();
    }

    ColorsPickerAccount(const ColorsPickerAccount &) = delete;
    ColorsPickerAccount &operator=(const ColorsPickerAccount &) = delete;

    // Stores the kits and custom colours, then opens the repositories; false when their first
    // lists did not come.
    [[nodiscard]] bool start(const QList<Project> &kits, const QList<ColorCodeItem> &custom = {})
    {
        account_.storeKits(kits);
        writeCustomColors(custom);
        customColors_ = std::make_unique<PowerSyncCustomColorsRepository>(
            QStringLiteral("u1"), account_.database());
        QSignalSpy customLoaded(customColors_.get(), &CustomColorsRepository::customColorsChanged);
        return account_.open() && (!customLoaded.isEmpty() || customLoaded.wait(5000));
    }

    // Stores the account's custom colours as another device would, and waits until the
    // repository holds them.
    [[nodiscard]] bool syncCustomColors(const QList<ColorCodeItem> &custom)
    {
        QSignalSpy published(customColors_.get(), &CustomColorsRepository::customColorsChanged);
        writeCustomColors(custom);
        return published.wait(5000) && customColors_->customColors() == custom;
    }

    [[nodiscard]] ColorsPickerServices services(bool withSymbols = true)
    {
        return { account_.projects(),
            *customColors_,
            *colors_,
            withSymbols ? &symbols_ : nullptr,
            account_.analytics() };
    }

    [[nodiscard]] std::unique_ptr<ColorsPickerBloc> bloc(
        const QString &kitId, const QStringList &selected, bool withSymbols = true)
    {
        return std::make_unique<ColorsPickerBloc>(services(withSymbols), kitId, selected);
    }

    [[nodiscard]] PowerSyncProjectsRepository &projects() const { return account_.projects(); }
    [[nodiscard]] ColorCodesService &colors() const { return *colors_; }
    [[nodiscard]] MemoryKitSymbolsStore &symbols() { return symbols_; }
    [[nodiscard]] QStringList events(const QString &name) const { return account_.events(name); }

    // The kit as its row holds it; none when there is no row.
    [[nodiscard]] std::optional<Project> storedKit(const QString &id) const
    {
        const auto row = awaitTask(account_.database()->getOptional(
            QStringLiteral("SELECT * FROM projects WHERE id = ?"), { id.toStdString() }));
        if (!row)
            return std::nullopt;
        return projectFromRow(*row);
    }

private:
    void writeTable(const QString &name, const char *text)
    {
        QFile file(folder_.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(text) < 0)
            throw std::runtime_error("The test table was not written");
    }

    void writeCustomColors(const QList<ColorCodeItem> &custom)
    {
        awaitTask(account_.database()->execute(kWriteConfigurationSql,
            { configurationRowId(QStringLiteral("u1"), kCustomColorsDocType).toStdString(),
                kCustomColorsDocType.toStdString(),
                customColorsDocument({ custom, {} }).dump() }));
    }

    QTemporaryDir folder_;
    std::unique_ptr<ColorCodesService> colors_;
    MemoryKitSymbolsStore symbols_;
    TagsTestAccount account_;
    std::unique_ptr<PowerSyncCustomColorsRepository> customColors_;
};

// A stored kit with status started, named after its id.
inline Project pickerKit(const QString &id,
    DrillType drillType,
    const QList<BagsRequiredRecord> &bags,
    const QList<ColourIssue> &issues = {})
{
    Project kit = Project::createEmptyProject(ProjectStatusTypes::started);
    kit.edit().documentID = id;
    kit.edit().projectName = QStringLiteral("Kit ") + id;
    kit.edit().drillType = drillType;
    kit.edit().bagsRequired = bags;
    kit.edit().colourIssues = issues;
    return kit;
}

// The ids of the colours of every section, as "section: id id …" lines.
inline QStringList sectionLines(const ProjectColorsPickerState &state)
{
    QStringList lines;
    for (const ColorsPickerSectionData &section : state.sectionData) {
        QStringList ids;
        for (const ColorCodeItem &color : section.colors)
            ids << color.colorId;
        lines << (section.name + QStringLiteral(": ") + ids.join(QLatin1Char(' '))).trimmed();
    }
    return lines;
}

} // namespace mosalo::test
