#pragma once

#include "models/currency.h"
#include "pages/stats/recap_card.h"
#include "pages/stats/stats_cubit.h"
#include "pages/stats/stats_look.h"
#include "utils/replaying_value.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QGridLayout;
class QPushButton;
class QScrollArea;

namespace mosalo {

struct WorkspaceContext;

class AccountScope;
class AnalyticsManager;
class DesktopToolbar;
class MosaSharedPreferences;
class PersonTagsScope;
class PhotoThumbnails;
class ProjectsFlow;
class ProjectsRepository;
class StatsKitsList;

// What the save dialog of the recap image is asked with. The dialog completes the name with the
// suffix, so the name it checks for an existing file (and asks about replacing) is the name
// written.
struct RecapSaveRequest {
    QString title;
    QString proposedName;
    QString nameFilter;
    QString defaultSuffix;
};

// Asks where to save and gives the name to write, as it is; none when the user cancels.
using RecapSaveDialog
    = std::function<std::optional<QString>(QWidget *parent, const RecapSaveRequest &request)>;

// The program's save dialog: the toolkit's own, which completes the name with ".png" (also a
// name holding a dot, "recap.2025") and asks before replacing the file of that final name.
[[nodiscard]] std::optional<QString> askRecapSavePath(
    QWidget *parent, const RecapSaveRequest &request);

// The chosen path with ".png" appended unless it already ends so, in any letter case.
[[nodiscard]] QString recapPathWithSuffix(const QString &path);

struct DesktopStatsPageServices {
    ProjectsRepository &projects;
    MosaSharedPreferences &preferences;
    AnalyticsManager &analytics;
    PhotoThumbnails &photos;
    // The account's default currency; null without account preferences.
    ReplayingValue<Currency> *currency = nullptr;
    // The account's tags for the collection's tag list; null: no tags.
    PersonTagsScope *tags = nullptr;
    // How a kit behind a hint is opened; null: the lists open nothing.
    ProjectsFlow *flow = nullptr;
    RecapSaveDialog saveDialog = askRecapSavePath;
    // Null: the program's timer.
    std::unique_ptr<StatsRefreshTimer> refreshTimer;
};

// How the overview row stands at a content width.
enum class StatsOverviewLayout {
    // Finished, tiles and recap in one row.
    oneRow,
    // Finished and tiles in a row, the recap below at full width.
    recapBelow,
    // Everything stacked.
    stacked,
};

// The statistics tab of the desktop workspace: a toolbar with the period control and the
// show/hide-amounts button over a scrolling column (at most 1100 wide) with the overview row
// (finished kits, four tiles and, around the turn of the year, the recap card) and the four
// sections in a grid. It makes and closes its own StatsCubit, which computes only while the page
// is shown, refreshes it when the program comes back to the front, and rebuilds its views from
// every state and, once the change has reached every view, on a change of language or theme.
class DesktopStatsPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kContentMaxWidth = 1100;

    explicit DesktopStatsPage(DesktopStatsPageServices services, QWidget *parent = nullptr);
    ~DesktopStatsPage() override;

    [[nodiscard]] StatsCubit &cubit() const { return *cubit_; }

    // The layouts at a content width.
    [[nodiscard]] static StatsOverviewLayout overviewLayoutFor(int width, bool hasRecap);
    [[nodiscard]] static int sectionColumnsFor(int width);

    [[nodiscard]] StatsOverviewLayout overviewLayout() const { return overviewLayout_; }
    [[nodiscard]] int sectionColumns() const { return sectionColumns_; }
    // The width the overview row and the sections have.
    [[nodiscard]] int contentWidth() const;

    [[nodiscard]] RecapCardController *recapController() const { return recap_; }
    [[nodiscard]] QWidget *recapCard() const { return recapCard_; }
    [[nodiscard]] QAbstractButton *moneyButton() const;
    [[nodiscard]] StatsPeriodControl *periodControl() const { return periodControl_; }

    // The recap actions of the page's card, as its buttons run them.
    QCoro::Task<> saveRecap();
    QCoro::Task<> copyRecap();
    // Opens the recap preview.
    void openRecapPreview();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    // A rebuild once the event loop is back, for a change of language or theme: Qt is still
    // handing the change to the widgets that the rebuild replaces.
    void scheduleRebuild();
    void followRecap();
    QCoro::Task<> followCardAction(QCoro::Task<> action);
    void updateCardButtons();
    void relayout();
    void openKits(StatsHintKind kind, const QList<Project> &kits, int count);
    [[nodiscard]] QWidget *buildOverview(const StatsState &state);
    [[nodiscard]] QWidget *buildRecapCard();

    DesktopStatsPageServices services_;
    std::unique_ptr<StatsCubit> cubit_;
    QPointer<RecapCardController> recap_;
    QList<QPointer<RecapCardController>> retired_;

    DesktopToolbar *toolbar_ = nullptr;
    QPushButton *money_ = nullptr;
    StatsPeriodControl *periodControl_ = nullptr;
    QWidget *periodHolder_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QWidget *content_ = nullptr;
    QWidget *finishedCard_ = nullptr;
    QWidget *tilesCard_ = nullptr;
    QWidget *recapCard_ = nullptr;
    QGridLayout *overviewGrid_ = nullptr;
    QList<QWidget *> sections_;
    QGridLayout *sectionsGrid_ = nullptr;
    StatsOverviewLayout overviewLayout_ = StatsOverviewLayout::stacked;
    int sectionColumns_ = 1;
    bool rebuildQueued_ = false;
    std::shared_ptr<bool> cardBusy_;
    QPointer<QPushButton> cardSave_;
    QPointer<QPushButton> cardCopy_;
};

// The statistics page over the account's objects, deleted when the account's scope closes.
[[nodiscard]] QWidget *makeDesktopStatsPage(const WorkspaceContext &context, QWidget *parent);

// Runs one recap action for a view with its own busy flag: nothing while busy; the text the
// action yields goes to a snack bar with the shared analytics event; none (a cancelled save)
// shows and sends nothing; a failure goes to the crash reports and shows the failure message.
QCoro::Task<> runRecapAction(QPointer<QWidget> view,
    std::shared_ptr<bool> busy,
    QString how,
    QPointer<RecapCardController> controller,
    AnalyticsManager &analytics,
    std::function<QCoro::Task<std::optional<QString>>()> action);

} // namespace mosalo
