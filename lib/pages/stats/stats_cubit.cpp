/*
 * Turns changes of the kit list, the currency, the period and the money switch into one
 * StatsState, and words the overview's figures. Each change ends in refresh(), the one place that
 * calls compute() and emits its result, so the rule that a hidden screen computes nothing is kept
 * there. Kit changes take a detour through the timer while the screen is shown; pending_ marks
 * that wait, and setShown() turns it into outOfDate_ when visibility changes. The free functions
 * and StatsOverviewTexts hold no link to the cubit and work on the values they are given.
 */
#include "pages/stats/stats_cubit.h"

#include "l10n/message_format.h"
#include "l10n/texts/stats_texts.h"
#include "repos/projects_repository.h"
#include "services/analytics_manager.h"
#include "services/default_currency.h"
#include "services/mosa_shared_preferences.h"
#include "utils/clock.h"
#include "utils/overloaded.h"

#include <QTimer>

#include <cmath>
#include <cstdlib>

namespace mosalo {

namespace {

class QtStatsRefreshTimer final : public StatsRefreshTimer {
public:
    QtStatsRefreshTimer() { timer_.setSingleShot(true); }

    void start(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        // The earlier callback must go before the next is connected. Connections add up, so after
        // three starts within one delay a single timeout would otherwise run three callbacks.
        QObject::disconnect(connection_);
        connection_ = QObject::connect(&timer_, &QTimer::timeout, std::move(fire));
        timer_.start(delay);
    }

    void cancel() override
    {
        timer_.stop();
        QObject::disconnect(connection_);
    }

private:
    QTimer timer_;
    QMetaObject::Connection connection_;
};

bool isAllTime(const StatsPeriod &period)
{
    return std::holds_alternative<StatsAllTime>(period);
}

Language cubitLanguageOf(const StatsTexts &l10n)
{
    return languageFromCode(l10n.localeName()).value_or(Language::en);
}

} // namespace

std::unique_ptr<StatsRefreshTimer> makeQtStatsRefreshTimer()
{
    return std::make_unique<QtStatsRefreshTimer>();
}

StatsCubit::StatsCubit(ProjectsRepository &projects,
    MosaSharedPreferences &preferences,
    AnalyticsManager &analytics,
    ReplayingValue<Currency> *currency,
    std::unique_ptr<StatsRefreshTimer> timer,
    QObject *parent)
    : StateHolder<StatsState>(StatsState {}, parent)
    , projects_(projects)
    , preferences_(preferences)
    , analytics_(analytics)
    , currency_(currency)
    , timer_(timer ? std::move(timer) : makeQtStatsRefreshTimer())
    , kits_(projects.currentProjects())
{
    connectTo(&projects_,
        &ProjectsRepository::projectsChanged,
        [this](const QList<Project> &kits, const KeyedChanges &) { kitsChanged(kits); });
    if (currency_)
        connectTo(currency_.data(), &ReplayingValueBase::changed, [this] { currencyChanged(); });
}

StatsCubit::~StatsCubit()
{
    StatsCubit::close();
}

void StatsCubit::kitsChanged(const QList<Project> &kits)
{
    kits_ = kits;
    if (!shown_) {
        outOfDate_ = true;
        return;
    }
    pending_ = true;
    // Each list restarts the delay: lists at 0, 100 and 200 ms give one refresh at about 500 ms.
    // pending_ falls before refresh(), so a later setShown() does not take the finished wait for
    // an open one.
    timer_->start(kRefreshDelay, [this] {
        pending_ = false;
        refresh();
    });
}

void StatsCubit::setShown(bool shown)
{
    if (isClosed() || shown == shown_)
        return;
    shown_ = shown;
    if (pending_) {
        // Hidden, the change waits for the next showing; shown, it is computed now.
        timer_->cancel();
        pending_ = false;
        outOfDate_ = true;
    }
    if (shown_ && outOfDate_)
        refresh();
}

// The stream's value is used for the comparison alone. The currency that enters the state is read
// by compute() from the preferences.
void StatsCubit::currencyChanged()
{
    if (!currency_ || currency_->value() == state().currency)
        return;
    refresh();
}

void StatsCubit::refresh()
{
    if (isClosed())
        return;
    if (!shown_) {
        outOfDate_ = true;
        return;
    }
    // Flag and counter change before the state goes out, so a listener that asks hasFigures()
    // during the emission already gets true.
    outOfDate_ = false;
    computations_ += 1;
    emitState(compute());
}

void StatsCubit::setPeriod(const StatsPeriod &period)
{
    if (isClosed() || period == state().period)
        return;
    chosen_ = period;
    refresh();
    // Counted after refresh(), so that on a shown screen state().year comes from the computation
    // just made. With 2026 current, choosing 2024 reports 2; all time reports 0.
    const qint64 yearsBack = std::visit(
        overloaded {
            [this](const StatsYear &year) -> qint64 { return state().year - year.year; },
            [](const StatsAllTime &) -> qint64 { return 0; },
        },
        period);
    analytics_.statsPeriodChanged(
        isAllTime(period) ? QStringLiteral("all_time") : QStringLiteral("year"), yearsBack);
}

void StatsCubit::setMoneyHidden(bool hidden)
{
    if (isClosed())
        return;
    preferences_.set(kStatsMoneyHidden, hidden);
    analytics_.statsMoneyHidden(hidden);
    refresh();
}

void StatsCubit::sectionViewed(const QString &section)
{
    if (isClosed() || viewedSections_.contains(section))
        return;
    viewedSections_.insert(section);
    analytics_.statsSectionViewed(section);
}

void StatsCubit::close()
{
    if (isClosed())
        return;
    if (timer_)
        timer_->cancel();
    StateHolderBase::close();
}

StatsState StatsCubit::compute() const
{
    // One instant serves the current year, the figures and the recap, so a computation running
    // across midnight at New Year cannot mix two years.
    const QDateTime now = appClock().now().toLocalTime();
    const int currentYear = now.date().year();
    StatsPeriod shown = StatsYear { .year = currentYear };
    // chosen_ is left as it is even when its year is replaced for display. A choice of 2027 shows
    // 2026 while the clock says 2026, and 2027 again once the clock gets there.
    if (chosen_) {
        shown = *chosen_;
        // A year after the current one (the clock went back) shows the current year.
        if (const auto *year = std::get_if<StatsYear>(&shown); year && year->year > currentYear)
            shown = StatsYear { .year = currentYear };
    }
    StatsState state;
    state.year = currentYear;
    state.period = shown;
    state.currency = defaultCurrency(preferences_);
    state.stats = computeStats(state.currency, now, shown, kits_);
    // Has to follow computeStats(), because recapFor() takes the collection part of its result.
    if (const std::optional<int> recapYear = recapYearAt(now)) {
        StatsRecap recap = recapFor(kits_, *recapYear, state.stats.collection);
        if (recap.finished > 0)
            state.recap = std::move(recap);
    }
    state.moneyHidden = preferences_.get(kStatsMoneyHidden);
    return state;
}

double hoursValue(std::chrono::milliseconds duration)
{
    // Seconds are cut off before any rounding, so 59 s count as 0. 629 minutes are 10.48 hours and
    // give 10; 80 minutes are 1.33 hours and give 1.3.
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(duration).count();
    const double hours = static_cast<double>(minutes) / 60.0;
    if (hours >= 10.0)
        return std::round(hours);
    return std::round(hours * 10.0) / 10.0;
}

QString statsNumber(const StatsTexts &l10n, double value)
{
    return decimalPatternNumber(cubitLanguageOf(l10n), value);
}

QString drillsText(const StatsTexts &l10n, bool estimated, double drills)
{
    // Rounding comes before the test for zero, so an estimate of 0.4 shows as a plain "0" without
    // the sign. An infinite or NaN count shows as 0 too.
    const double rounded = std::isfinite(drills) ? std::round(drills) : 0.0;
    const QString number = statsNumber(l10n, rounded);
    return estimated && rounded > 0 ? QStringLiteral("≈ ") + number : number;
}

QString statsOverviewHeading(const StatsTexts &l10n,
    int currentYear,
    std::optional<int> firstKitYear,
    const StatsPeriod &period)
{
    if (const auto *year = std::get_if<StatsYear>(&period)) {
        const QString text = QString::number(year->year);
        return year->year == currentYear ? l10n.statsOverviewThisYear(text)
                                         : l10n.statsOverviewYear(text);
    }
    if (firstKitYear)
        return l10n.statsOverviewAllTime(QString::number(*firstKitYear));
    return l10n.statsOverviewAllKits();
}

// The overview and the period are copied, but the texts are kept by reference, so the StatsTexts
// object must outlive this one.
StatsOverviewTexts::StatsOverviewTexts(const StatsTexts &l10n,
    const StatsOverview &overview,
    int currentYear,
    const StatsPeriod &period,
    std::optional<int> firstKitYear)
    : l10n_(l10n)
    , overview_(overview)
    , currentYear_(currentYear)
    , period_(period)
    , firstKitYear_(firstKitYear)
{
}

QString StatsOverviewTexts::heading() const
{
    return statsOverviewHeading(l10n_, currentYear_, firstKitYear_, period_);
}

QString StatsOverviewTexts::finished() const
{
    return statsNumber(l10n_, overview_.finished);
}

QString StatsOverviewTexts::finishedLabel() const
{
    return l10n_.statsKitsFinished(overview_.finished);
}

std::optional<QString> StatsOverviewTexts::split() const
{
    QStringList parts;
    if (overview_.kept > 0)
        parts.append(l10n_.statsKept(overview_.kept));
    if (overview_.gifted > 0)
        parts.append(l10n_.statsGifted(overview_.gifted));
    if (overview_.sold > 0)
        parts.append(l10n_.statsSold(overview_.sold));
    QString text = parts.join(QStringLiteral(", "));
    // Abandoned kits stand apart from the finished ones, behind " · ". With nothing before them
    // the separator is dropped, so three abandoned kits alone give just their own text.
    if (overview_.abandoned > 0) {
        const QString abandoned = l10n_.statsAbandonedCount(overview_.abandoned);
        text = text.isEmpty() ? abandoned : text + QStringLiteral(" · ") + abandoned;
    }
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

QString StatsOverviewTexts::added() const
{
    return statsNumber(l10n_, overview_.added);
}

QString StatsOverviewTexts::addedLabel() const
{
    return l10n_.statsKitsAdded(overview_.added);
}

QString StatsOverviewTexts::hours() const
{
    return statsNumber(l10n_, hoursValue(overview_.hours));
}

QString StatsOverviewTexts::hoursLabel() const
{
    return l10n_.statsHoursLogged(hoursValue(overview_.hours));
}

QString StatsOverviewTexts::drills() const
{
    return drillsText(l10n_, overview_.drillsEstimated, overview_.drills);
}

QString StatsOverviewTexts::drillsLabel() const
{
    // The label needs the same whole number that drills() shows, so that its plural form fits the
    // figure. The finite test comes first because casting NaN or infinity to an integer is
    // undefined.
    const double rounded = std::isfinite(overview_.drills) ? std::round(overview_.drills) : 0.0;
    return l10n_.statsDrillsPlaced(static_cast<qint64>(rounded));
}

// For a year the number has no sign: a change of -3 shows "3", and stashChangeLabel() says whether
// the stash grew or shrank.
QString StatsOverviewTexts::stashChange() const
{
    if (isAllTime(period_))
        return statsNumber(l10n_, overview_.waiting);
    return statsNumber(l10n_, std::abs(overview_.stashChange));
}

QString StatsOverviewTexts::stashChangeLabel() const
{
    if (isAllTime(period_))
        return l10n_.statsWaitingNow(overview_.waiting);
    if (overview_.stashChange > 0)
        return l10n_.statsStashMore();
    if (overview_.stashChange < 0)
        return l10n_.statsStashFewer();
    return l10n_.statsStashSame();
}

} // namespace mosalo
