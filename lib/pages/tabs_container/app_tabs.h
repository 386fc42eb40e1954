#pragma once

#include "l10n/localized_text.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace mosalo {
class AnalyticsManager;
class DeepLinksCubit;
class FCMLayerCubit;
class FeatureFlags;
struct DeepLinksState;

// Code points of the tabs' icons in the icons font (Icon::font).
namespace TabIcons {
inline constexpr char16_t picture = 0xE3F4; // "image"
inline constexpr char16_t colorLens = 0xE3B7;
inline constexpr char16_t heartOutline = 0xE87E; // "favorite_border"
inline constexpr char16_t barChart = 0xE26B;
inline constexpr char16_t gear = 0xE8B8; // "settings"
} // namespace TabIcons

// Makes a tab's page of the phone layout. The desktop shell shows its own page per tab id and
// never calls it.
using PhonePageFactory = std::function<QWidget *(QWidget *parent)>;

// The phone layout's tab pages, handed to buildAppTabs by the phone tab container.
struct PhoneTabPages {
    PhonePageFactory projects;
    PhonePageFactory colors;
    PhonePageFactory wishlist;
    PhonePageFactory stats;
    PhonePageFactory settings;
};

struct AppTab {
    char16_t icon = 0;
    LocalizedText title;
    PhonePageFactory page;
    // "projects", "colors", "wishlist", "stats" or "settings".
    QString id;
    // The feature flag that shows the tab in a tab shell; empty: always shown.
    QString flag;
};

// Stable tab ids; links and analytics name tabs by them.
namespace TabIds {
inline const QString projects = QStringLiteral("projects");
inline const QString colors = QStringLiteral("colors");
inline const QString wishlist = QStringLiteral("wishlist");
inline const QString stats = QStringLiteral("stats");
inline const QString settings = QStringLiteral("settings");
} // namespace TabIds

// The program's tabs in order; the statistics tab only when `stats` is on.
[[nodiscard]] QList<AppTab> buildAppTabs(bool stats = false, const PhoneTabPages &pages = {});

// What a tab shell (the desktop sidebar, the phone tab bar) keeps about its tabs: the list, the
// selected tab, the statistics tab that comes and goes with the "mosalo-stats" flag while the
// selected tab stays selected by id, and the tab an incoming tab link names. It owns no view;
// the shell shows what it says and calls selectTab on a click.
class AppTabsShellState final : public QObject {
    Q_OBJECT
public:
    static inline const QString kStatsFlag = QStringLiteral("mosalo-stats");

    // `flags`, `deepLinks` and `push` may be null (no flags yet, no links, no push layer).
    AppTabsShellState(AnalyticsManager &analytics,
        FeatureFlags *flags,
        DeepLinksCubit *deepLinks,
        FCMLayerCubit *push = nullptr,
        QObject *parent = nullptr);

    [[nodiscard]] const QList<AppTab> &tabs() const { return tabs_; }
    [[nodiscard]] int selectedIndex() const { return selectedIndex_; }
    [[nodiscard]] const AppTab &selectedTab() const { return tabs_.at(selectedIndex_); }
    [[nodiscard]] bool isStatsEnabled() const { return statsEnabled_; }
    // The index of the tab with `id`, or -1.
    [[nodiscard]] int indexOf(const QString &id) const;

    // Every tab the shell may show, in order, each shown while its flag is on (the desktop's
    // workspace features); until called, the tabs of buildAppTabs.
    void useTabs(QList<AppTab> all);

    // Selects the tab at `index` and records the switch; the selected tab or an index outside the
    // list changes nothing.
    void selectTab(int index, const QString &source = QStringLiteral("tab"));

Q_SIGNALS:
    // The list was rebuilt; selectionChanged follows when the index moved.
    void tabsChanged();
    void selectionChanged(int index);

private:
    void followFlags();
    void onDeepLinkStateChanged();

    AnalyticsManager &analytics_;
    QPointer<FeatureFlags> flags_;
    QPointer<DeepLinksCubit> deepLinks_;
    QList<AppTab> all_;
    QList<AppTab> tabs_;
    int selectedIndex_ = 0;
    bool statsEnabled_ = false;
};

} // namespace mosalo
