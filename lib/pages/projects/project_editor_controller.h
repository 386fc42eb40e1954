#pragma once

#include "models/currency.h"
#include "models/project.h"
#include "pages/projects/project_editor_results.h"
#include "utils/replaying_value.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QLocale>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <memory>
#include <optional>

namespace mosalo {

class AnalyticsManager;
class ImageUploadsService;
class MosaSharedPreferences;
class ProjectsRepository;
class SingleProjectStream;

// The text fields of the kit form, in the order every walk over all fields takes.
enum class ProjectTextField {
    projectName,
    width,
    height,
    numberOfColors,
    numberOfDrills,
    artistName,
    obtainedFrom,
    obtainedFromUrl,
    cost,
    shippingCost,
    taxCost,
    soldPrice,
    notes,
};
inline constexpr std::array kProjectTextFields { ProjectTextField::projectName,
    ProjectTextField::width,
    ProjectTextField::height,
    ProjectTextField::numberOfColors,
    ProjectTextField::numberOfDrills,
    ProjectTextField::artistName,
    ProjectTextField::obtainedFrom,
    ProjectTextField::obtainedFromUrl,
    ProjectTextField::cost,
    ProjectTextField::shippingCost,
    ProjectTextField::taxCost,
    ProjectTextField::soldPrice,
    ProjectTextField::notes };
// "ProjectTextField.width".
[[nodiscard]] QString toString(ProjectTextField field);
[[nodiscard]] bool isNumericField(ProjectTextField field);
// cost, shippingCost and taxCost: the fields of the total.
[[nodiscard]] bool isMoneyField(ProjectTextField field);

enum class ProjectFieldError { required, invalidNumber, invalidUrl };
// "ProjectFieldError.required".
[[nodiscard]] QString toString(ProjectFieldError error);

// The cover's state in a form or on a kit page.
enum class ProjectImageEditState { imageNotSet, imageUploading, imageSet };
// "ProjectImageEditState.imageSet".
[[nodiscard]] QString toString(ProjectImageEditState state);

// Why a picture did not become the cover: the file is no picture we can read, or it could
// not be sent (no connection, the photo service refused it).
enum class CoverUploadFailure { unreadable, notSent };

// A number of a numeric field as the form first shows it, written as `locale` writes numbers and
// read back by the field's parser as the same number; the empty text for none. Drill counts that
// are whole are grouped in thousands ("12,345", "12.345" in German); a fractional drill count
// and the number of colours keep at most two decimals ("1234.57"); every other field is the
// shortest decimal that reads back as the same number, without a fraction part when it is whole
// and never grouped ("40", "12.5", "12,5" in German).
[[nodiscard]] QString editorNumberText(
    ProjectTextField field, std::optional<double> value, const QLocale &locale);

struct ProjectEditorServices {
    ProjectsRepository &projects;
    ImageUploadsService &images;
    AnalyticsManager &analytics;
    // For the account's default currency.
    const MosaSharedPreferences &preferences;
    // How the form writes the numbers it starts with: the person's language.
    QLocale numbers = QLocale(QLocale::English, QLocale::UnitedStates);
};

// The model behind one opening of the kit form (add or edit, kit or wishlist item). It keeps the
// stored kit as it is published (`syncedProject`) beside the form's working copy
// (`editedProject`), holds the thirteen text fields as raw texts until validation and save, and
// owns the cover upload of the form. The form's views change the kit only through its calls.
// Everything runs on the UI thread; no call blocks. Close it with close() when the form goes.
class ProjectEditorController final : public QObject {
    Q_OBJECT
public:
    // `isWishList`: for a stored kit, the kit's own flag; for a new one, whether a wishlist item
    // is being added. `kit`: the stored kit to edit, none for a new one. `initialCover`: a picture
    // file the new kit starts with as its cover (uploaded at once).
    ProjectEditorController(ProjectEditorServices services,
        bool isWishList,
        std::optional<Project> kit,
        std::optional<QString> initialCover = std::nullopt,
        QObject *parent = nullptr);
    ~ProjectEditorController() override;

    // ---- The kit ----
    // The stored kit as last published; none for a new kit and once it left the store.
    ReplayingValue<std::optional<Project>> &syncedProject() { return syncedProject_; }
    // The form's working copy; never none.
    ReplayingValue<Project> &editedProject() { return editedProject_; }
    ReplayingValue<ProjectImageEditState> &imageEditState() { return imageEditState_; }
    // cost + shipping + tax of the current texts, rounded to two decimals.
    ReplayingValue<double> &totalCostValue() { return totalCost_; }

    [[nodiscard]] const Project &edited() const { return editedProject_.value(); }
    [[nodiscard]] bool openedAsWishList() const { return openedAsWishList_; }
    // Replaces the working copy (toggles, pickers, dates, rating).
    void updateEditedProject(Project project);
    // Sets the status; abandoned without an abandon date dates it today.
    void changeStatus(ProjectStatusTypes status);
    // The user chose the kit's currency (source "editor", or "autofill").
    void pickCurrency(const Currency &currency, const QString &source = QStringLiteral("editor"));
    // The user changed the kit's tags.
    void setTags(const QStringList &tagIds);

    [[nodiscard]] double totalCost() const;
    // The working copy's currency, or the account's default.
    [[nodiscard]] Currency currencyShown() const;
    // False only while a new wishlist item is added: the form hides its kit details.
    [[nodiscard]] bool showsProjectDetailsSection() const;
    [[nodiscard]] bool syncedProjectIsPresent() const;
    [[nodiscard]] bool isOrWasAbandoned() const;

    // ---- Texts ----
    [[nodiscard]] QString textOf(ProjectTextField field) const;
    // A text the user typed; an equal text changes nothing.
    void setText(ProjectTextField field, const QString &text);
    // A text the program put in; the bound text box shows it (textFilled).
    void fillText(ProjectTextField field, const QString &text);
    // The rule of one field for `text`; none when it passes.
    [[nodiscard]] static std::optional<ProjectFieldError> validateField(
        ProjectTextField field, const std::optional<QString> &text);
    // Every field whose current text fails, in field order; empty when the form is valid.
    [[nodiscard]] std::map<ProjectTextField, ProjectFieldError> validateAll() const;

    // ---- Cover ----
    // Uploads a picture as the kit's cover. The address, or none when the upload failed or a
    // later upload, removeCover() or close() overtook it (its photo is then released).
    QCoro::Task<std::optional<QString>> uploadImage(QString file);
    // A cropped cover: recorded as such, then uploaded.
    QCoro::Task<std::optional<QString>> uploadCroppedImage(QString file);
    // Drops the cover from the working copy; a running upload's photo is released when it ends.
    void removeCover();
    // The covers uploaded by this form, in upload order.
    [[nodiscard]] const QStringList &uploadedCoverUrls() const { return uploadedCoverUrls_; }

    // ---- Save, delete, cancel ----
    QCoro::Task<ProjectSaveOutcome> save();
    // The kit as the form describes it (no side effects).
    [[nodiscard]] Project buildProject() const;
    // Deletes the stored kit and releases its cover and progress photos; returns at once.
    void deleteProject();
    // Records that the form was left without saving.
    void onEditingCancelled();
    // Ends the form: releases the covers it uploaded but did not save, stops following the
    // stored kit and closes the values. Nothing may be called afterwards; called by the
    // destructor when not called before.
    void close();
    [[nodiscard]] bool isClosed() const { return closed_; }

Q_SIGNALS:
    // The stored text of the field changed (sent during setText/fillText).
    void textChanged(mosalo::ProjectTextField field);
    // The program filled the field; its text box must show textOf(field).
    void textFilled(mosalo::ProjectTextField field);
    // The current upload did not become the cover.
    void coverUploadFailed(mosalo::CoverUploadFailure reason);
    // The total of the money fields changed.
    void totalCostChanged();

private:
    // Takes in each publication of the stored kit: its tags and currency while the form did not
    // change them.
    void followStoredKit(const std::optional<Project> &kit);

    // (implementation's members)
    ProjectEditorServices services_;
    bool openedAsWishList_ = false;
    bool wasWishList_ = false;
    bool tagsTouched_ = false;
    bool currencyTouched_ = false;
    QString currencySource_ = QStringLiteral("editor");
    bool closed_ = false;
    int uploadGeneration_ = 0;
    QStringList uploadedCoverUrls_;
    std::optional<QString> savedImageUrl_;
    // Every upload of this form that a save stored; close() keeps them.
    QSet<QString> savedCovers_;
    // The cover of the save being written, which close() must not release under it.
    std::optional<QString> coverBeingSaved_;
    QHash<ProjectTextField, QString> texts_;
    // The kit as the form built it when it opened (with the tags and currency it took in since).
    Project opened_;
    ReplayingValue<std::optional<Project>> syncedProject_;
    ReplayingValue<Project> editedProject_;
    ReplayingValue<ProjectImageEditState> imageEditState_;
    ReplayingValue<double> totalCost_;
    std::unique_ptr<SingleProjectStream> syncedStream_;
};

} // namespace mosalo
