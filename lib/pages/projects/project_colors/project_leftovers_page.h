#pragma once

#include "models/project.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace mosalo {

class LeftoversAmountChip;
class LeftoversColorRow;
class ProjectColorsAppBarTitle;
class ProjectColorsController;
class ProjectColorsSectionHeader;
struct ProjectColorsServices;

// Where the leftovers page was opened from; its name is recorded with the leftovers added.
enum class LeftoversEntry { menu, card, prompt };

// "menu", "card" or "prompt".
[[nodiscard]] QString leftoversEntryName(LeftoversEntry entry);

// The name of the page's route, on the phone and in the desktop page dialog.
inline const QString kLeftoversRouteName = QStringLiteral("Add Leftovers");

// Says colour by colour how many bags of a kit's drills are left over, and adds them in one
// step to the spares of the kit's drill type and to the kit's leftovers record (always added,
// never replaced), with an Undo that also brings the entries back. The page never closes
// itself: on the phone it is a full-screen dialog route, on the desktop the content of a page
// dialog, both named "Add Leftovers".
class ProjectLeftoversPage final : public QWidget {
    Q_OBJECT
public:
    ProjectLeftoversPage(
        ProjectColorsController &controller, LeftoversEntry entry, QWidget *parent = nullptr);
    ~ProjectLeftoversPage() override;

    // The page with a controller of its own over the stored version of `kit` (the kit as
    // passed when the store no longer holds it), started at once and closed with the page
    // (the flows' leftovers after the finish prompt).
    [[nodiscard]] static ProjectLeftoversPage *withOwnController(
        ProjectColorsServices services, const Project &kit, LeftoversEntry entry, QWidget *parent);

    // What the page holds now: the amount of every colour given one, and the text of every
    // open typed-amount field.
    struct Picks {
        QMap<QString, double> amounts;
        QMap<QString, QString> typed;

        bool operator==(const Picks &) const = default;
    };
    [[nodiscard]] Picks picks() const { return { amounts_, typed_ }; }
    // The colour's amount, 0 when it has none.
    [[nodiscard]] double amountOf(const QString &colorId) const;
    // The number of colours above 0 and their total, rounded to one decimal.
    [[nodiscard]] int pickedCount() const;
    [[nodiscard]] double pickedTotal() const;

    [[nodiscard]] ProjectColorsController &controller() const { return controller_; }

    // As wide and tall as a page dialog allows, so that rows and chips are never cut.
    [[nodiscard]] QSize sizeHint() const override { return { 520, 760 }; }
    [[nodiscard]] LeftoversColorRow *rowOf(const QString &colorId) const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildLayout();
    void retranslate();
    void restyle();
    // Rebuilds the sections when the kit's colours changed, then shows the entries.
    void showState();
    void showEntries();

    void pick(const QString &colorId, double value);
    void typeAmount(const QString &colorId);
    void typed(const QString &colorId, const QString &text);
    void show(const Picks &picks);
    void setAll(double value);
    void addToSpares();
    static QCoro::Task<> addPicksToSpares(QPointer<ProjectLeftoversPage> page);
    // Runs the undo of an addition, then brings the entries back when the page is still shown.
    static QCoro::Task<> undoAndRestore(
        QPointer<ProjectLeftoversPage> page, Picks snapshot, std::function<QCoro::Task<>()> undo);

    ProjectColorsController &controller_;
    LeftoversEntry entry_;
    QMap<QString, double> amounts_;
    QMap<QString, QString> typed_;
    bool adding_ = false;

    QToolButton *close_ = nullptr;
    ProjectColorsAppBarTitle *title_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QWidget *body_ = nullptr;
    QLabel *intro_ = nullptr;
    QWidget *setAllRow_ = nullptr;
    QLabel *setAllLabel_ = nullptr;
    QList<LeftoversAmountChip *> setAllChips_;
    QVBoxLayout *sectionsLayout_ = nullptr;
    QWidget *sections_ = nullptr;
    // The colour ids by section as last built, to rebuild only when they change.
    QList<QPair<QString, QStringList>> shownSections_;
    QList<ProjectColorsSectionHeader *> headers_;
    QList<LeftoversColorRow *> rows_;
    QWidget *bottomDivider_ = nullptr;
    QWidget *topDivider_ = nullptr;
    QLabel *summary_ = nullptr;
    QPushButton *addButton_ = nullptr;
};

// Shows the page as the phone's full-screen route "Add Leftovers" over `context`'s nearest
// navigator; completes when it is closed.
QCoro::Task<> showProjectLeftoversPage(QWidget *context, ProjectLeftoversPage *page);

} // namespace mosalo
