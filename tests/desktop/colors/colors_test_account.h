#pragma once

#include "../projects/library_test_account.h"
#include "desktop/colors/colors_sidebar_filters.h"
#include "desktop/colors/desktop_colors_page.h"
#include "desktop/colors/desktop_colors_wall.h"
#include "models/bags_required_record.h"
#include "pages/tab_colors/colors_tab_bloc.h"
#include "repos/custom_colors_repository.h"
#include "repos/drills_stock_repository.h"
#include "services/analytics_manager.h"
#include "services/color_codes_service.h"
#include "services/image_uploads_service.h"
#include "services/mosa_shared_preferences.h"
#include "sync/configuration_row.h"
#include "utils/locator.h"

#include <QSignalSpy>
#include <QTest>

namespace mosalo::test {

// A signed-in account as the colours tab sees it: the shipped catalogues and the program-wide
// services in the locator (register after the screen fixture, which resets it), the account's
// stock and custom colours read, and the page and the sidebar panel made through the workspace's
// own factories, side by side in `window`.
struct ColorsAccount : LibraryAccount {
    explicit ColorsAccount(const QList<Project> &kits = {})
        : LibraryAccount(kits)
    {
        // Nothing is uploaded here.
        ImageUploadsService::Dependencies uploads;
        uploads.api.apiHost = QStringLiteral("http://127.0.0.1:9");
        locator().emplace<ImageUploadsService>(std::move(uploads));
        auto &colors = locator().emplace<ColorCodesService>();
        awaitTask(colors.loaded());
        QSignalSpy stockRead(&scope->drillsStock(), &DrillsStockRepository::stockChanged);
        QSignalSpy customRead(&scope->customColors(), &CustomColorsRepository::customColorsChanged);
        if (!QTest::qWaitFor([&] { return !stockRead.isEmpty() && !customRead.isEmpty(); }))
            qFatal("The stock and custom colours were not read");
    }

    [[nodiscard]] const ColorCodesService &colors() const
    {
        return locator().get<ColorCodesService>();
    }
    [[nodiscard]] ColorsTabBloc &bloc() const
    {
        return colorsTabBlocOf(
            *scope, locator().get<ColorCodesService>(), locator().get<MosaSharedPreferences>());
    }
    [[nodiscard]] DrillsStockRepository &stock() const { return scope->drillsStock(); }
    [[nodiscard]] CustomColorsRepository &customColors() const { return scope->customColors(); }

    // The panel (236 wide) and the page beside it, shown in `window`.
    void show(QWidget *window)
    {
        panel = makeColorsSidebarFilters(workspace(), window);
        panel->setGeometry(0, 0, 236, window->height());
        panel->show();
        page = qobject_cast<DesktopColorsPage *>(makeDesktopColorsPage(workspace(), window));
        if (!page)
            qFatal("The colours page was not made");
        page->setGeometry(236, 0, window->width() - 236, window->height());
        page->show();
    }

    void setStock(const QString &colorId, const QList<std::pair<DrillType, double>> &bags) const
    {
        QList<StockTotal> totals;
        for (const auto &[type, amount] : bags)
            totals.append(StockTotal { colorId, type, amount });
        awaitTask(stock().restoreBags(totals));
    }
    [[nodiscard]] double stockOf(const QString &colorId, DrillType type) const
    {
        const auto record = stock().getStockRecordOrNull(colorId);
        return record ? record->bagsLeftFor(type) : -1.0;
    }

    // A stock row another device stored for a colour this one may not know.
    void storeStockRow(const QString &colorId, double round) const
    {
        awaitTask(databases->database()->execute(
            QStringLiteral("INSERT INTO drillsStock (id, \"colorId\", \"Round\") VALUES (?, ?, ?)"),
            { (QStringLiteral("row-") + colorId).toStdString(), colorId.toStdString(), round }));
        if (!QTest::qWaitFor([&] { return stock().getStockRecordOrNull(colorId).has_value(); }))
            qFatal("The stored stock row was not published");
    }

    // The custom colours list as another device left it: empty.
    void storeNoCustomColors() const
    {
        awaitTask(databases->database()->execute(kWriteConfigurationSql,
            { configurationRowId(QStringLiteral("ann"), kCustomColorsDocType).toStdString(),
                kCustomColorsDocType.toStdString(),
                std::string(R"({"customColors":[]})") }));
        if (!QTest::qWaitFor([&] { return customColors().customColors().isEmpty(); }))
            qFatal("The emptied custom colours were not published");
    }

    // The ids of the first `count` cells of the first section that has cells.
    [[nodiscard]] QStringList firstIds(int count) const
    {
        for (const SectionWithColors &section : bloc().latestSections()) {
            if (section.cells.size() < count)
                continue;
            QStringList ids;
            for (int i = 0; i < count; ++i)
                ids << section.cells.at(i).item.colorId;
            return ids;
        }
        return {};
    }

    [[nodiscard]] int allColorsCount() const
    {
        int count = static_cast<int>(customColors().customColors().size());
        for (const ColorsCatalogue &catalogue : colors().colorCatalogues())
            count += static_cast<int>(catalogue.colors.size());
        return count;
    }

    QWidget *panel = nullptr;
    DesktopColorsPage *page = nullptr;
};

// A Round kit in progress, named after its id, needing `bags` of each colour.
inline Project roundKit(
    const QString &id, const QStringList &colorIds, double bags = 2.0, bool wishList = false)
{
    Project kit = Project::createEmptyProject(ProjectStatusTypes::started);
    kit.edit().documentID = id;
    kit.edit().projectName = QStringLiteral("Kit ") + id;
    kit.edit().drillType = DrillType::Round;
    kit.edit().isWishList = wishList;
    for (const QString &colorId : colorIds)
        kit.edit().bagsRequired.append(BagsRequiredRecord { DrillType::Round, colorId, bags });
    return kit;
}

} // namespace mosalo::test
