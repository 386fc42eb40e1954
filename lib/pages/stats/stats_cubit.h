#pragma once

#include "blocs/state_holder.h"
#include "models/currency.h"
#include "services/preference.h"
#include "services/stats/stats_calculator.h"
#include "services/stats/stats_recap.h"
#include "services/stats/stats_rules.h"
#include "utils/replaying_value.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace mosalo {

class AnalyticsManager;
class StatsTexts;
class MosaSharedPreferences;
class ProjectsRepository;

// Whether the statistics screens hide money amounts; one value for the whole installation.
inline const Preference<bool> kStatsMoneyHidden { QStringLiteral("stats_money_hidden"), false };

// What the statistics screens show: the figures of the shown period, the recap of the year in
// review (when one is offered and something was finished in it) and the display settings.
struct StatsState final {
    // The current local year when the state was computed.
    int year = 0;
    StatsPeriod period = StatsYear { .year = 0 };
    StatsSnapshot stats;
    std::optional<StatsRecap> recap;
    bool moneyHidden = false;
    Currency currency = Currency::fromCode(std::nullopt);

    bool operator==(const StatsState &) const = default;
};

// The delay between the last change of the kit list and the recomputation. The program uses a
// single-shot QTimer; tests put in one they fire themselves.
class StatsRefreshTimer {
public:
    virtual ~StatsRefreshTimer() = default;
    // Replaces a pending call: `fire` runs once, `delay` after this call.
    virtual void start(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
    virtual void cancel() = 0;
};

[[nodiscard]] std::unique_ptr<StatsRefreshTimer> makeQtStatsRefreshTimer();

// The state behind the statistics screens: keeps the repository's kit list, the chosen period
// and the display currency, and computes the figures (on appClock()'s time) only while its
// screen is shown. Hidden, a change only marks the figures out of date, and showing the screen
// computes them at once when they are. Shown, a burst of kit lists costs one recomputation,
// 300 ms after the last list, and a new default currency recomputes at once.
class StatsCubit final : public StateHolder<StatsState> {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRefreshDelay { 300 };

    // Starts hidden, with no figures yet. `currency` is the account's default currency stream
    // when an account is at hand.
    StatsCubit(ProjectsRepository &projects,
        MosaSharedPreferences &preferences,
        AnalyticsManager &analytics,
        ReplayingValue<Currency> *currency = nullptr,
        std::unique_ptr<StatsRefreshTimer> timer = makeQtStatsRefreshTimer(),
        QObject *parent = nullptr);
    ~StatsCubit() override;

    // Whether the screen is shown: the first showing computes the figures (the current year),
    // as does any showing after a change made while hidden.
    void setShown(bool shown);
    [[nodiscard]] bool isShown() const { return shown_; }
    // Whether the state holds computed figures yet.
    [[nodiscard]] bool hasFigures() const { return computations_ > 0; }
    // How often the figures were computed.
    [[nodiscard]] int computations() const { return computations_; }

    // Recomputes now when shown, else marks the figures out of date; nothing once closed.
    void refresh();
    // Shows another period; choosing the period already shown does nothing.
    void setPeriod(const StatsPeriod &period);
    void setMoneyHidden(bool hidden);
    // Reports the first view of a section ("overview", "recap", "money", …) once per holder.
    void sectionViewed(const QString &section);

    void close() override;

private:
    void kitsChanged(const QList<Project> &kits);
    void currencyChanged();
    [[nodiscard]] StatsState compute() const;

    ProjectsRepository &projects_;
    MosaSharedPreferences &preferences_;
    AnalyticsManager &analytics_;
    QPointer<ReplayingValue<Currency>> currency_;
    std::unique_ptr<StatsRefreshTimer> timer_;
    QList<Project> kits_;
    std::optional<StatsPeriod> chosen_;
    QSet<QString> viewedSections_;
    bool shown_ = false;
    // A change is waiting for the refresh delay.
    bool pending_ = false;
    // The figures miss a change made while hidden (or were never computed).
    bool outOfDate_ = true;
    int computations_ = 0;
};

// The shown hours of a duration: its whole minutes in hours, from 10 hours up rounded to a
// whole number, below that to one decimal (9 h 59 min gives 10, 9 h 30 min 9.5).
[[nodiscard]] double hoursValue(std::chrono::milliseconds duration);

// The rounded drills in the locale's decimal pattern, "≈ " before them when estimated and
// above zero.
[[nodiscard]] QString drillsText(const StatsTexts &l10n, bool estimated, double drills);

// "In 2026 so far", "In 2024", "Since your first kit in 2019", "All your kits".
[[nodiscard]] QString statsOverviewHeading(const StatsTexts &l10n,
    int currentYear,
    std::optional<int> firstKitYear,
    const StatsPeriod &period);

// The texts of the overview's figures, each a number and its label.
class StatsOverviewTexts final {
public:
    StatsOverviewTexts(const StatsTexts &l10n,
        const StatsOverview &overview,
        int currentYear,
        const StatsPeriod &period,
        std::optional<int> firstKitYear);

    [[nodiscard]] QString heading() const;
    [[nodiscard]] QString finished() const;
    [[nodiscard]] QString finishedLabel() const;
    // "2 kept, 1 sold · 1 abandoned"; none when every part is 0.
    [[nodiscard]] std::optional<QString> split() const;
    [[nodiscard]] QString added() const;
    [[nodiscard]] QString addedLabel() const;
    [[nodiscard]] QString hours() const;
    [[nodiscard]] QString hoursLabel() const;
    [[nodiscard]] QString drills() const;
    [[nodiscard]] QString drillsLabel() const;
    [[nodiscard]] QString stashChange() const;
    [[nodiscard]] QString stashChangeLabel() const;

private:
    const StatsTexts &l10n_;
    StatsOverview overview_;
    int currentYear_ = 0;
    StatsPeriod period_;
    std::optional<int> firstKitYear_;
};

// A number in the decimal pattern of the catalogue's language.
[[nodiscard]] QString statsNumber(const StatsTexts &l10n, double value);

} // namespace mosalo
