#pragma once

#include "models/colour_issue.h"
#include "pages/projects/project_colors_controller.h"
#include "pages/projects/project_colors_state.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace mosalo {

class FilledShape;
class PhotoThumbnails;
class ProjectColorsController;
class SnackBarHost;

// One colour of one kit and everything that can be done with it: flag it missing or short,
// change the spares of the kit's drill type (step or type an exact amount), move spares saved
// under another type, clear a saved bags-required amount, see the other kits that use it, take
// what is missing from the spares, mark a flag resolved and remove the colour from the kit.
// Every change goes through `controller` (owned by whoever opened the body), and the body
// redraws from its states. `onClose` closes the host (the phone sheet or the desktop dialog);
// `outerMessenger` is the snack-bar host of the screen that opened it, where the messages of
// changes that close the body go. `thumbnails` draws the other kits' covers; none draws the
// placeholder.
class ProjectColorSheetBody final : public QWidget {
    Q_OBJECT
public:
    ProjectColorSheetBody(ProjectColorsController &controller,
        PhotoThumbnails *thumbnails,
        QString colorId,
        std::function<void()> onClose,
        bool inSheet,
        QPointer<SnackBarHost> outerMessenger,
        QWidget *parent = nullptr);
    // Records the flagging of the colour when its flag was set or changed while it was open.
    ~ProjectColorSheetBody() override;

    [[nodiscard]] const QString &colorId() const { return colorId_; }

    // What the body shows: the colour with its flag and spares, or where more of it could be
    // found (the spares to take, the other kits that use it).
    enum class View { colour, findMore };
    [[nodiscard]] View view() const { return view_; }
    // True while the exact-amount field stands in for the spares stepper.
    [[nodiscard]] bool isTyping() const { return typing_; }

protected:
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The colour shown: the state's, else the one being removed.
    [[nodiscard]] std::optional<ProjectColor> shownColor() const;
    // Draws the header and the view again from the controller's state; closes once when the
    // colour has left the kit. An amount being typed stays as it is.
    void rebuild();
    void scheduleRebuild();
    void dropContent();
    [[nodiscard]] QWidget *buildHeader(const ProjectColor &color);
    [[nodiscard]] QWidget *buildColourView(const ProjectColor &color);
    [[nodiscard]] QWidget *buildFindMoreView(const ProjectColor &color);
    [[nodiscard]] QWidget *buildFlagButtons(const ProjectColor &color);
    [[nodiscard]] QWidget *buildKitTypeSpares(const ProjectColor &color);
    [[nodiscard]] QWidget *buildOtherTypeSpares(
        const ProjectColor &color, const SparesOfType &entry);
    [[nodiscard]] QWidget *buildSparesToTake(const ProjectColor &color);
    [[nodiscard]] QWidget *buildOtherKits(const ProjectColor &color);

    void showView(View view, bool fromColourView);
    void startTyping(double bags);
    void saveTypedBags();
    void closeOnce();
    void showUndoOn(SnackBarHost *host, const QString &text, std::function<QCoro::Task<>()> undo);
    // "Spares changed from … to …" with its Undo on the nearest host; nothing without a change.
    void showSparesChanged(const std::optional<SparesChange> &change);
    // The snack-bar host that holds the body: the sheet's or the dialog's.
    [[nodiscard]] SnackBarHost *nearestMessenger() const;

    QCoro::Task<> changeSpares(double delta);
    QCoro::Task<> setTypedSpares(double bags);
    QCoro::Task<> moveSpares(DrillType from, double bags);
    QCoro::Task<> takeFromSpares();
    QCoro::Task<> removeFromKit();
    QCoro::Task<> markResolved();

    ProjectColorsController &controller_;
    PhotoThumbnails *thumbnails_ = nullptr;
    QString colorId_;
    std::function<void()> onClose_;
    bool inSheet_ = false;
    QPointer<SnackBarHost> outerMessenger_;

    View view_ = View::colour;
    bool cameFromColourView_ = false;
    std::optional<ColourIssue> issueAtOpen_;
    bool typing_ = false;
    // True while a redraw takes the old views away: their field's focus loss is no leaving.
    bool swapping_ = false;
    bool rebuildQueued_ = false;
    bool closing_ = false;
    std::optional<ProjectColor> removing_;
    QPointer<ProjectColorsController> controllerGuard_;
    QVBoxLayout *column_ = nullptr;
    FilledShape *handle_ = nullptr;
    QPointer<QWidget> content_;
    QPointer<QLineEdit> typedBags_;
};

// The phone layout's host of the body: a bottom sheet (route "Project Color") over `context`'s
// navigator. Completes when the sheet has closed.
QCoro::Task<> showProjectColorSheet(QWidget *context,
    QString colorId,
    ProjectColorsController &controller,
    PhotoThumbnails *thumbnails = nullptr);

} // namespace mosalo
