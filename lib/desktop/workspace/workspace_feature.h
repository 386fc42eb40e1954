#pragma once

#include "l10n/localized_text.h"

#include <QList>
#include <QString>

#include <functional>

class QUrl;
class QWidget;

namespace mosalo {

class AuthClient;

class AccountScope;
class AnalyticsManager;
class ColorCodesService;
class ImageUploadsService;
class InitialCubit;
class KitSymbolsStore;
class LocalizationScope;
class MosaSharedPreferences;
class PhotoThumbnails;
class PictureFolders;
class SecondTick;
class ThemeCubit;
class UserRepository;

// The program-wide services the workspace's features make their pages, panels and account
// objects from. The start-up fills it once; it outlives every account window.
struct WorkspaceServices {
    MosaSharedPreferences &preferences;
    AnalyticsManager &analytics;
    UserRepository &users;
    ColorCodesService &colors;
    ImageUploadsService &uploads;
    PhotoThumbnails &thumbnails;
    SecondTick &tick;
    KitSymbolsStore *symbols = nullptr;
    PictureFolders *pictureFolders = nullptr;
    // What the settings tab changes: the theme, the language, the session it signs out of.
    ThemeCubit *theme = nullptr;
    LocalizationScope *languages = nullptr;
    InitialCubit *session = nullptr;
    // Opens outside links (help pages, e-mail).
    std::function<bool(const QUrl &url)> openUrl;
    // The application's version and build number ("2.3.0.41").
    QString version;
    // Signs the account's requests to the maker's services (the legend scan).
    AuthClient *auth = nullptr;
};

// What a feature's makers get: the signed-in account's objects and the program's services. Both
// outlive every view the makers build, so a view may keep references to them.
struct WorkspaceContext {
    AccountScope &scope;
    const WorkspaceServices &services;
};

// One tab of the workspace, as its feature declares it: the sidebar entry and the makers of the
// tab's page and of the filter panel shown under the tabs while the tab is selected.
struct WorkspaceFeature {
    using Maker = std::function<QWidget *(const WorkspaceContext &context, QWidget *parent)>;

    // The tab's stable id (TabIds); links and analytics name the tab by it.
    QString id;
    // The tab's place in the sidebar, smallest first.
    int order = 0;
    // Code point in the icons font (Icon::font).
    char16_t icon = 0;
    LocalizedText title;
    // The feature flag that shows the tab; empty: always shown.
    QString flag;
    Maker page;
    // May be empty: the tab shows no panel.
    Maker panel;
};

// Every feature of the workspace; the shell orders them by their `order`. The list is
// lib/desktop/CMakeLists.txt's `workspace_features`: one line per feature, whose folder defines
// `<folder>WorkspaceFeature()`.
[[nodiscard]] QList<WorkspaceFeature> workspaceFeatures();

} // namespace mosalo
