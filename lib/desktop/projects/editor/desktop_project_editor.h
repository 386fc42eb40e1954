#pragma once

#include "l10n/localized_text.h"
#include "models/picture_dimensions.h"
#include "pages/projects/project_editor_results.h"
#include "services/status_options.h"
#include "widgets/image_picking.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace mosalo {

class AnalyticsManager;
class DesktopSectionHeading;
class DesktopProjectEditorFields;
class DesktopProjectImageSlot;
class DesktopStarRating;
class MosaSharedPreferences;
class PersonTagsScope;
class PhotoThumbnails;
class ProjectEditorController;
class ProjectEditorTextBindings;
class ProjectsRepository;
class TagsRepository;

// What the kit editor dialog reads besides its controller.
struct DesktopProjectEditorServices {
    ProjectsRepository &projects;
    const MosaSharedPreferences &preferences;
    AnalyticsManager &analytics;
    // The cover in the image slot.
    PhotoThumbnails &covers;
    // The account's tags; null (or tagsEnabled giving false) shows no tags field.
    TagsRepository *tags = nullptr;
    std::function<bool()> tagsEnabled {};
    // The account's tags as views read them, for the chips of the tags field; null shows no
    // tags field.
    PersonTagsScope *personTags = nullptr;
    // The account's feature flags (abandoned status offered; "mosalo-canvas-sizes" shows Crop).
    FeatureFlagCheck flags {};
    // Asks for a picture file; empty: the system's file dialog.
    ImageFileChooser chooseImage {};
    // Crops the cover at the address to the kit's proportions: the cropped file, which the
    // editor deletes once it is done with it, or none when the person left. Empty: the desktop
    // crop dialog.
    std::function<QCoro::Task<std::optional<QString>>(
        QWidget *caller, QString coverUrl, std::optional<PictureDimensions> size)>
        cropCover {};
    // Where the system's file dialog opens; null: the Pictures folder every time.
    PictureFolders *pictureFolders = nullptr;
};

// The desktop form in which a kit or wishlist item is added or edited: a header with the title,
// Cancel (Esc) and Save (Ctrl+S), three columns (cover, notes and rating; basic info and
// purchase; kit details and dates) and, for a stored kit, a footer with "Delete…". It owns its
// controller and closes it when it goes. It ends by calling `finished` once with the result;
// the caller closes the dialog. While a save runs, Save, Cancel, Esc, Delete and held keys are
// ignored, and a picture picked, dropped, pasted or cropped is refused with a message.
class DesktopProjectEditor final : public QWidget {
    Q_OBJECT
public:
    using Finished = std::function<void(const ProjectEditorResult &result)>;

    DesktopProjectEditor(DesktopProjectEditorServices services,
        std::unique_ptr<ProjectEditorController> editor,
        Finished finished,
        QWidget *parent = nullptr);
    ~DesktopProjectEditor() override;

    [[nodiscard]] ProjectEditorController &editor() const { return *editor_; }
    [[nodiscard]] bool isSaving() const { return saving_; }
    [[nodiscard]] QSize sizeHint() const override;

    // The actions of the header and the footer (also reachable by their keys).
    QCoro::Task<> save();
    void cancel();
    void confirmDelete();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    class ShortcutButton;

    void buildLayout();
    [[nodiscard]] QWidget *buildHeader();
    [[nodiscard]] QWidget *buildFooter();
    [[nodiscard]] QWidget *buildImageAndNotes(QWidget *parent);
    void retranslate();
    void applyTheme();
    void showHeaderError(const LocalizedText &message);
    void followNotesHeight();
    // Hands the result to the caller, once; every action is ignored afterwards.
    void finish(const ProjectEditorResult &result);
    [[nodiscard]] bool acceptsActions() const { return !saving_ && !finishedOnce_; }
    // Whether a picture may become the cover now; while a save runs the person is told to
    // wait. Nothing is taken once the dialog has ended.
    [[nodiscard]] bool takesNewCover();
    // A picture the person chose (picked, dropped or pasted), or a crop of the cover.
    enum class CoverFile { chosen, cropped };
    // Uploads the picture as the cover; a crop or a pasted picture is deleted once its upload
    // ended.
    void uploadCover(const QString &file, CoverFile kind);
    void pickImage();
    QCoro::Task<> cropImage();
    QCoro::Task<> pasteImage();
    void uploadDropped(const QStringList &files);
    void showSnackBar(const QString &text);

    DesktopProjectEditorServices services_;
    std::unique_ptr<ProjectEditorController> editor_;
    Finished finished_;
    bool saving_ = false;
    bool finishedOnce_ = false;
    // The title follows the flag and the kit the dialog was opened with.
    bool openedAsWishList_ = false;
    bool openedOnStoredKit_ = false;
    // The stored kit's name as stored, not as typed in the form.
    QString storedName_;
    std::optional<LocalizedText> headerError_;
    ProjectEditorTextBindings *bindings_ = nullptr;
    DesktopProjectEditorFields *fields_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *subtitle_ = nullptr;
    QLabel *headerErrorLabel_ = nullptr;
    ShortcutButton *cancel_ = nullptr;
    ShortcutButton *save_ = nullptr;
    QWidget *footer_ = nullptr;
    QPushButton *delete_ = nullptr;
    DesktopProjectImageSlot *imageSlot_ = nullptr;
    DesktopSectionHeading *notesHeading_ = nullptr;
    QLabel *ratingLabel_ = nullptr;
    DesktopStarRating *stars_ = nullptr;
};

// The dialog route of the kit editor: at most 1120 by 860 and 32 px clear of the window edges,
// not closed by a click outside (Escape reaches the editor, which cancels). `build` makes the
// editor as a child of the parent it is given, inside the dialog's frame. Push it on the
// caller's navigator; the editor closes it through its `finished` callback's owner. Given that
// navigator's host as `overlay`, the route is made inside it, hidden until pushed, so that the
// built form is not moved into another window when it is shown.
[[nodiscard]] class Route *makeDesktopProjectEditorRoute(
    const std::function<QWidget *(QWidget *parent)> &build,
    const QString &routeName,
    QWidget *overlay = nullptr);

} // namespace mosalo
