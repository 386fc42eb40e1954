/*
 * Holds an open kit form as two halves, the raw text of the text fields and an edited kit for the
 * rest, and joins them into one kit to save. A snapshot of the untouched form is taken at the
 * start, and a save of an existing kit writes just the differences from it onto the kit as stored
 * at that moment. Uploads, saves and deletions may finish after the form has ended, so they check
 * for that after waiting. Uploaded covers are tracked until a save stores them or they are
 * released, at the latest when the form closes.
 */
#include "pages/projects/project_editor_controller.h"

#include "models/project_field_changes.h"
#include "repos/projects_repository.h"
#include "services/analytics_manager.h"
#include "services/image_uploads_service.h"
#include "services/kit_currencies.h"
#include "services/photo_encoder.h"
#include "services/photos_api.h"
#include "utils/clock.h"
#include "utils/link_validation.h"
#include "utils/logger.h"
#include "utils/number_format.h"
#include "utils/number_text.h"
#include "utils/rounding.h"
#include "utils/text_parsers.h"

#include <QPointer>
#include <QTime>

#include <cmath>
#include <exception>
#include <memory>
#include <utility>

namespace mosalo {

namespace {

const QString kCropSource = QStringLiteral("editor");

// Validation, the total and buildProject() all parse through here, so a text that passes
// validation is read the same way when it is stored. The drill count has its own parser because
// editorNumberText() may write it with group separators.
std::optional<double> parsedNumber(ProjectTextField field, const QString &text)
{
    return field == ProjectTextField::numberOfDrills ? drillCountParser(text) : doubleParser(text);
}

// A cleared field is stored as absent, not as an empty text. Spaces count as text here, so callers
// that want them ignored trim first.
std::optional<QString> unlessEmpty(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

Project editedCopyOf(const std::optional<Project> &kit, bool isWishList)
{
    if (!kit) {
        return Project::createEmptyProject(
            isWishList ? ProjectStatusTypes::wishList : ProjectStatusTypes::notReceived);
    }
    // The snapshot a save compares with is built from this same copy, so dropping a leftover date
    // here does not count as a change made in the form.
    Project copy = *kit;
    // An abandon date only means something while the kit is abandoned; the form starts clean.
    if (copy->status != ProjectStatusTypes::abandoned && copy->dateAbandoned)
        copy.edit().dateAbandoned.reset();
    return copy;
}

// Fills the form's texts in the number format of `locale`. Absent values become empty texts, which
// parse back to absent ones.
QHash<ProjectTextField, QString> textsOf(const Project &kit, const QLocale &locale)
{
    const ProjectFields &f = kit.fields();
    const std::optional<double> width = f.dimensions ? f.dimensions->width : std::nullopt;
    const std::optional<double> height = f.dimensions ? f.dimensions->height : std::nullopt;
    const auto number = [&locale](ProjectTextField field, std::optional<double> value) {
        return editorNumberText(field, value, locale);
    };
    return {
        { ProjectTextField::projectName, f.projectName.value_or(QString()) },
        { ProjectTextField::width, number(ProjectTextField::width, width) },
        { ProjectTextField::height, number(ProjectTextField::height, height) },
        { ProjectTextField::numberOfColors,
            number(ProjectTextField::numberOfColors, f.numberOfColors) },
        { ProjectTextField::numberOfDrills,
            number(ProjectTextField::numberOfDrills, f.numberOfDrills) },
        { ProjectTextField::artistName, f.artistName.value_or(QString()) },
        { ProjectTextField::obtainedFrom, f.obtainedFrom.value_or(QString()) },
        { ProjectTextField::obtainedFromUrl, f.obtainedFromUrl.value_or(QString()) },
        { ProjectTextField::cost, number(ProjectTextField::cost, f.cost) },
        { ProjectTextField::shippingCost, number(ProjectTextField::shippingCost, f.shippingCost) },
        { ProjectTextField::taxCost, number(ProjectTextField::taxCost, f.taxCost) },
        { ProjectTextField::soldPrice, number(ProjectTextField::soldPrice, f.priceSold) },
        { ProjectTextField::notes, f.notes.value_or(QString()) },
    };
}

// The change the form makes to the kit as it is stored now: only the fields in which `built`
// differs from `opened` (the form's kit as it was opened). Work sessions, photos, colour records
// and fields changed elsewhere while the form was open stay as stored.
Project kitToWrite(const Project &stored, const Project &opened, const Project &built)
{
    // If the form opened with a cost of 10, now says 12 and the store meanwhile holds 15, 12 is
    // written. If the form still says 10, the stored 15 stays.
    Project kit = withChangedFields(stored, opened, built);
    ProjectFields &f = kit.edit();
    // Amounts without a currency are in the one the form showed.
    if (!f.currency && built->currency && (f.cost || f.shippingCost || f.taxCost || f.priceSold))
        f.currency = built->currency;
    // A new drill type carries over to the bags; only the first record is compared, so a kit
    // whose bags already start with the new type is written as it is.
    if (!f.bagsRequired.isEmpty() && f.bagsRequired.first().drillType != f.drillType) {
        // Once the first record differs, all records take the new type, whatever type they had
        // before.
        for (BagsRequiredRecord &record : f.bagsRequired)
            record.drillType = f.drillType;
    }
    return kit;
}

QString failureText(const std::exception &error)
{
    if (const auto *upload = dynamic_cast<const PhotoUploadException *>(&error))
        return upload->toString();
    if (const auto *encoding = dynamic_cast<const PhotoEncodingException *>(&error))
        return encoding->toString();
    return QString::fromUtf8(error.what());
}

// Tells a photo that could not be prepared from one that could not be delivered. An upload error
// raised in the "compress" stage belongs to the first kind; errors of unknown type count as not
// sent.
CoverUploadFailure failureReason(const std::exception &error)
{
    if (dynamic_cast<const PhotoEncodingException *>(&error))
        return CoverUploadFailure::unreadable;
    if (const auto *upload = dynamic_cast<const PhotoUploadException *>(&error))
        return upload->stage() == QStringLiteral("compress") ? CoverUploadFailure::unreadable
                                                             : CoverUploadFailure::notSent;
    return CoverUploadFailure::notSent;
}

// Deletes the kit, then releases its photos. The photos go only once the store dropped the
// kit: a kit that stays stored keeps photos it can show.
QCoro::Task<> deleteThenRelease(QPointer<ProjectsRepository> projects,
    QPointer<ImageUploadsService> images,
    QString id,
    QList<std::optional<QString>> photos)
{
    // The caller does not wait for this task, so it can outlive the controller. That is why it
    // takes guarded pointers and its own copies of the id and photo list instead of reading
    // members.
    if (!projects)
        co_return;
    // Nobody awaits the result, so an error has to be dealt with and logged here.
    try {
        auto deleting = projects->deleteProject(id);
        co_await deleting;
    } catch (const std::exception &error) {
        logger().e(QStringLiteral("Deleting a kit failed, its photos are kept: ")
            + QString::fromUtf8(error.what()));
        co_return;
    }
    // Checked after the wait, since the service may have been destroyed while the store was
    // deleting.
    if (!images)
        co_return;
    for (const std::optional<QString> &photo : photos)
        images->releasePhoto(photo);
}

} // namespace

QString toString(ProjectTextField field)
{
    static const QHash<ProjectTextField, QString> names {
        { ProjectTextField::projectName, QStringLiteral("projectName") },
        { ProjectTextField::width, QStringLiteral("width") },
        { ProjectTextField::height, QStringLiteral("height") },
        { ProjectTextField::numberOfColors, QStringLiteral("numberOfColors") },
        { ProjectTextField::numberOfDrills, QStringLiteral("numberOfDrills") },
        { ProjectTextField::artistName, QStringLiteral("artistName") },
        { ProjectTextField::obtainedFrom, QStringLiteral("obtainedFrom") },
        { ProjectTextField::obtainedFromUrl, QStringLiteral("obtainedFromUrl") },
        { ProjectTextField::cost, QStringLiteral("cost") },
        { ProjectTextField::shippingCost, QStringLiteral("shippingCost") },
        { ProjectTextField::taxCost, QStringLiteral("taxCost") },
        { ProjectTextField::soldPrice, QStringLiteral("soldPrice") },
        { ProjectTextField::notes, QStringLiteral("notes") },
    };
    return QStringLiteral("ProjectTextField.") + names.value(field);
}

// The fields whose text must parse as a number when it is not empty. The sold price is one of
// them, although isMoneyField() leaves it out.
bool isNumericField(ProjectTextField field)
{
    switch (field) {
    case ProjectTextField::width:
    case ProjectTextField::height:
    case ProjectTextField::numberOfColors:
    case ProjectTextField::numberOfDrills:
    case ProjectTextField::cost:
    case ProjectTextField::shippingCost:
    case ProjectTextField::taxCost:
    case ProjectTextField::soldPrice:
        return true;
    default:
        return false;
    }
}

// The fields that add up to the total cost. Keep this in step with the list in totalCost():
// setText() refreshes the total just for the fields named here.
bool isMoneyField(ProjectTextField field)
{
    return field == ProjectTextField::cost || field == ProjectTextField::shippingCost
        || field == ProjectTextField::taxCost;
}

QString toString(ProjectFieldError error)
{
    switch (error) {
    case ProjectFieldError::required:
        return QStringLiteral("ProjectFieldError.required");
    case ProjectFieldError::invalidNumber:
        return QStringLiteral("ProjectFieldError.invalidNumber");
    case ProjectFieldError::invalidUrl:
        return QStringLiteral("ProjectFieldError.invalidUrl");
    }
    return {};
}

QString toString(ProjectImageEditState state)
{
    switch (state) {
    case ProjectImageEditState::imageNotSet:
        return QStringLiteral("ProjectImageEditState.imageNotSet");
    case ProjectImageEditState::imageUploading:
        return QStringLiteral("ProjectImageEditState.imageUploading");
    case ProjectImageEditState::imageSet:
        return QStringLiteral("ProjectImageEditState.imageSet");
    }
    return {};
}

// Gives the text a number field starts with. In an English locale a drill count of 12345 becomes
// "12,345", while a cost of 1234.5 becomes "1234.5" without grouping.
QString editorNumberText(ProjectTextField field, std::optional<double> value, const QLocale &locale)
{
    if (!value)
        return {};
    // Infinity and NaN must leave here, before the cast to a whole number below, which is
    // undefined for them.
    if (!std::isfinite(*value))
        return doubleToText(*value);
    // Beyond 2^53 not every whole number is a double: such counts are written as decimals.
    constexpr double kLargestExactWhole = 9007199254740992.0;
    switch (field) {
    case ProjectTextField::numberOfDrills:
        if (std::trunc(*value) == *value && std::fabs(*value) <= kLargestExactWhole) {
            QLocale grouped = locale;
            // The given locale may have grouping switched off, so the options are reset on a copy.
            grouped.setNumberOptions(QLocale::DefaultNumberOptions);
            return grouped.toString(static_cast<qint64>(*value));
        }
        return removeDecimalZeroFormat(value, locale);
    case ProjectTextField::numberOfColors:
        return removeDecimalZeroFormat(value, locale);
    default:
        break;
    }
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    // Fixed notation with the shortest precision avoids exponents and writes no more digits than
    // are needed to read the same double back: 0.1 stays "0.1".
    return plain.toString(*value, 'f', QLocale::FloatingPointShortest);
}

// A given kit makes this an edit that follows the stored kit through syncedStream_. Without one
// the stream stays null, and save() relies on that to tell a new kit from one that was deleted
// while the form was open.
ProjectEditorController::ProjectEditorController(ProjectEditorServices services,
    bool isWishList,
    std::optional<Project> kit,
    std::optional<QString> initialCover,
    QObject *parent)
    : QObject(parent)
    , services_(services)
    , openedAsWishList_(isWishList)
    , wasWishList_(kit ? (*kit)->isWishList : isWishList)
    , syncedProject_(kit)
    , editedProject_(editedCopyOf(kit, isWishList))
    , imageEditState_(kit && (*kit)->imageUrl ? ProjectImageEditState::imageSet
                                              : ProjectImageEditState::imageNotSet)
{
    // The texts come first because totalCost() and buildProject() both read them. As the snapshot
    // is built from the texts and not from the kit, digits lost in formatting appear on both sides
    // of the comparison and are not saved as a change.
    texts_ = textsOf(edited(), services_.numbers);
    totalCost_.setValue(totalCost());
    // What a save compares the form with: the kit as the untouched form builds it.
    opened_ = buildProject();
    if (kit) {
        // Connected after the snapshot exists, because followStoredKit() updates it.
        syncedStream_
            = services_.projects.createSingleProjectStream((*kit)->documentID.value_or(QString()));
        connect(syncedStream_.get(),
            &SingleProjectStream::projectChanged,
            this,
            &ProjectEditorController::followStoredKit);
    }
    if (initialCover) {
        // Not awaited: the form shows the upload's progress through the image state.
        [[maybe_unused]] auto uploading = uploadImage(*initialCover);
    }
}

// An owner that never called close() still gets its unsaved uploads released.
ProjectEditorController::~ProjectEditorController()
{
    if (!closed_)
        close();
}

void ProjectEditorController::followStoredKit(const std::optional<Project> &kit)
{
    if (closed_)
        return;
    // An empty value is passed on as well: it is how save() and deleteProject() learn that the kit
    // is gone. The edited kit and the texts stay as they are in that case.
    syncedProject_.setValue(kit);
    if (!kit)
        return;
    Project next = edited();
    // New tags and a new currency arriving together cause one update of the edited kit.
    bool changed = false;
    // Taken in as if the form had opened with them: a save does not count them as its change.
    if (!tagsTouched_ && (*kit)->tags != next->tags) {
        next.edit().tags = (*kit)->tags;
        opened_.edit().tags = (*kit)->tags;
        changed = true;
    }
    if (!currencyTouched_ && (*kit)->currency != next->currency) {
        next.edit().currency = (*kit)->currency;
        opened_.edit().currency = (*kit)->currency;
        changed = true;
    }
    if (changed)
        updateEditedProject(std::move(next));
}

void ProjectEditorController::updateEditedProject(Project project)
{
    editedProject_.setValue(std::move(project));
}

void ProjectEditorController::changeStatus(ProjectStatusTypes status)
{
    Project next = edited();
    next.edit().status = status;
    // The date is today's local date at midnight, and an existing one is kept. Moving to another
    // status leaves it in the edited kit, so going back to abandoned before a save restores the
    // same day; buildProject() leaves it out for other statuses.
    if (status == ProjectStatusTypes::abandoned && !next->dateAbandoned)
        next.edit().dateAbandoned = QDateTime(appClock().now().toLocalTime().date(), QTime(0, 0));
    updateEditedProject(std::move(next));
}

void ProjectEditorController::pickCurrency(const Currency &currency, const QString &source)
{
    // From now on a currency arriving from the store no longer replaces the one in the form, even
    // if the person picked the code already shown. The source is kept for the report that save()
    // makes.
    currencyTouched_ = true;
    currencySource_ = source;
    Project next = edited();
    next.edit().currency = currency.code;
    updateEditedProject(std::move(next));
}

void ProjectEditorController::setTags(const QStringList &tagIds)
{
    // Stops followStoredKit() from replacing the form's tags with the stored ones.
    tagsTouched_ = true;
    Project next = edited();
    next.edit().tags = tagIds;
    updateEditedProject(std::move(next));
}

// A blank or unreadable amount counts as 0: a cost of 20, no shipping and a tax of 1.5 give 21.5.
double ProjectEditorController::totalCost() const
{
    double sum = 0.0;
    for (const ProjectTextField field :
        { ProjectTextField::cost, ProjectTextField::shippingCost, ProjectTextField::taxCost })
        sum += parsedNumber(field, textOf(field)).value_or(0.0);
    // The parsers give only finite numbers; a sum beyond the range stays infinite, never fails.
    return truncatedDouble(sum, 2);
}

Currency ProjectEditorController::currencyShown() const
{
    return currencyOf(edited(), services_.preferences);
}

bool ProjectEditorController::showsProjectDetailsSection() const
{
    // Hidden just while a wish list form has no stored kit behind it, which includes a stored one
    // that was deleted meanwhile.
    return !(openedAsWishList_ && !syncedProject_.value());
}

bool ProjectEditorController::syncedProjectIsPresent() const
{
    return syncedProject_.value().has_value();
}

// Looks at the stored status too, so the answer stays true after the person moves an abandoned kit
// to another status and until the store holds that status.
bool ProjectEditorController::isOrWasAbandoned() const
{
    const auto &synced = syncedProject_.value();
    return edited()->status == ProjectStatusTypes::abandoned
        || (synced && (*synced)->status == ProjectStatusTypes::abandoned);
}

QString ProjectEditorController::textOf(ProjectTextField field) const
{
    return texts_.value(field);
}

void ProjectEditorController::setText(ProjectTextField field, const QString &text)
{
    // Setting the same text again emits nothing, so a view that writes back what it was just given
    // does not start a loop.
    if (closed_ || texts_.value(field) == text)
        return;
    texts_.insert(field, text);
    if (isMoneyField(field)) {
        // The total is stored before either signal goes out, so a listener reads the new sum.
        totalCost_.setValue(totalCost());
        Q_EMIT totalCostChanged();
    }
    Q_EMIT textChanged(field);
}

void ProjectEditorController::fillText(ProjectTextField field, const QString &text)
{
    if (closed_)
        return;
    setText(field, text);
    // Emitted even when the text was the same already and setText() stayed silent.
    Q_EMIT textFilled(field);
}

std::optional<ProjectFieldError> ProjectEditorController::validateField(
    ProjectTextField field, const std::optional<QString> &text)
{
    const QString value = text.value_or(QString());
    // Spaces count as a name: only a name with no characters at all is missing.
    if (field == ProjectTextField::projectName)
        return value.isEmpty() ? std::optional(ProjectFieldError::required) : std::nullopt;
    // Apart from the name, every field may be left empty.
    if (value.isEmpty())
        return std::nullopt;
    if (isNumericField(field) && !parsedNumber(field, value))
        return ProjectFieldError::invalidNumber;
    if (field == ProjectTextField::obtainedFromUrl) {
        // A link made of spaces passes, because buildProject() trims it and stores it as absent.
        const QString link = value.trimmed();
        if (!link.isEmpty() && !validateUrl(link))
            return ProjectFieldError::invalidUrl;
    }
    return std::nullopt;
}

// Checks the texts as they are now and keeps the fields with an error. An empty result is what
// lets save() go on.
std::map<ProjectTextField, ProjectFieldError> ProjectEditorController::validateAll() const
{
    std::map<ProjectTextField, ProjectFieldError> errors;
    for (const ProjectTextField field : kProjectTextFields) {
        if (const auto error = validateField(field, textOf(field)))
            errors.emplace(field, *error);
    }
    return errors;
}

QCoro::Task<std::optional<QString>> ProjectEditorController::uploadImage(QString file)
{
    if (closed_)
        co_return std::nullopt;
    // The number tells this upload from later ones. If upload 1 is still running when upload 2
    // starts, the counter stands at 2, so upload 1 finds itself overtaken when it returns and
    // leaves the form alone.
    const int generation = ++uploadGeneration_;
    imageEditState_.setValue(ProjectImageEditState::imageUploading);
    QPointer<ProjectEditorController> self(this);
    // Guarded separately because services_ is a member: once the form is gone, the service can no
    // longer be reached through it.
    QPointer<ImageUploadsService> images(&services_.images);

    // The outcome is carried out of the try block so that success and failure go through the same
    // check of whether the form still wants it.
    std::optional<QString> url;
    std::optional<CoverUploadFailure> failure;
    QString failureMessage;
    try {
        auto uploading = services_.images.compressAndUploadImageFile(file);
        url = co_await uploading;
    } catch (const std::exception &error) {
        failure = failureReason(error);
        failureMessage = failureText(error);
    }

    // `self` has to be tested first, as the other two read members of a form that may no longer
    // exist.
    const bool current = self && !self->closed_ && self->uploadGeneration_ == generation;
    if (failure) {
        logger().w(QStringLiteral("Uploading the kit's cover failed: ") + failureMessage);
        if (current) {
            // The kit keeps the cover it had, and the form shows it again.
            const std::optional<QString> &cover = edited()->imageUrl;
            imageEditState_.setValue(cover && !cover->isEmpty()
                    ? ProjectImageEditState::imageSet
                    : ProjectImageEditState::imageNotSet);
            Q_EMIT coverUploadFailed(*failure);
        }
        co_return std::nullopt;
    }
    if (!current) {
        // A later upload, removeCover() or the form's end overtook this one: nothing may keep
        // the photo, so it goes at once.
        if (images)
            images->releasePhoto(url);
        co_return std::nullopt;
    }
    // Recorded before the cover is shown, so that save() and close() know this form uploaded it
    // and may release it.
    uploadedCoverUrls_.append(*url);
    Project next = edited();
    next.edit().imageUrl = *url;
    updateEditedProject(std::move(next));
    imageEditState_.setValue(ProjectImageEditState::imageSet);
    co_return url;
}

QCoro::Task<std::optional<QString>> ProjectEditorController::uploadCroppedImage(QString file)
{
    if (closed_)
        co_return std::nullopt;
    // Reported before the upload starts, so a crop whose upload fails is counted too.
    services_.analytics.kitPhotoCropped(kCropSource);
    auto uploading = uploadImage(std::move(file));
    co_return co_await uploading;
}

void ProjectEditorController::removeCover()
{
    if (closed_)
        return;
    // Makes a running upload count as overtaken; otherwise its result would bring a cover back
    // after the removal. A cover already uploaded is not released here: close() does that if it
    // was never saved, and save() does it for the one the store held.
    ++uploadGeneration_;
    Project next = edited();
    next.edit().imageUrl.reset();
    updateEditedProject(std::move(next));
    imageEditState_.setValue(ProjectImageEditState::imageNotSet);
}

// Starts from empty fields, so anything not copied here is missing from the result. A new kit
// field needs a line of its own, or the snapshot and the saved kit would both lack it and an edit
// to it would never be noticed.
Project ProjectEditorController::buildProject() const
{
    const ProjectFields &edited = this->edited().fields();
    auto number = [this](ProjectTextField field) { return parsedNumber(field, textOf(field)); };

    ProjectFields f;
    f.documentID = edited.documentID;
    f.imageUrl = edited.imageUrl;
    f.projectName = textOf(ProjectTextField::projectName);
    // Derived from the status, so the two cannot disagree in what is saved.
    f.isWishList = edited.status == ProjectStatusTypes::wishList;
    const std::optional<double> width = number(ProjectTextField::width);
    const std::optional<double> height = number(ProjectTextField::height);
    // Both sides are needed: a width of 30 with an empty height gives a kit without dimensions.
    // Centimetres are used when the edited kit has no unit yet.
    if (width && height) {
        f.dimensions = PictureDimensions {
            width, height, edited.dimensions ? edited.dimensions->measureUnit : SizeMeasureUnit::cm
        };
    }
    f.obtainedFrom = unlessEmpty(textOf(ProjectTextField::obtainedFrom));
    f.obtainedFromUrl = unlessEmpty(textOf(ProjectTextField::obtainedFromUrl).trimmed());
    f.artistName = unlessEmpty(textOf(ProjectTextField::artistName));
    f.cost = number(ProjectTextField::cost);
    f.shippingCost = number(ProjectTextField::shippingCost);
    f.taxCost = number(ProjectTextField::taxCost);
    f.numberOfColors = number(ProjectTextField::numberOfColors);
    f.numberOfDrills = number(ProjectTextField::numberOfDrills);
    f.drillType = edited.drillType;
    f.fullOrPartialDrillType = edited.fullOrPartialDrillType;
    f.status = edited.status;
    f.dateOrdered = edited.dateOrdered;
    f.dateReceived = edited.dateReceived;
    f.dateStarted = edited.dateStarted;
    f.dateFinished = edited.dateFinished;
    // A date left over from an earlier choice of abandoned is dropped here.
    if (edited.status == ProjectStatusTypes::abandoned)
        f.dateAbandoned = edited.dateAbandoned;
    f.priceSold = number(ProjectTextField::soldPrice);
    f.notes = unlessEmpty(textOf(ProjectTextField::notes));
    f.rating = edited.rating;
    f.workLogRecords = edited.workLogRecords;
    f.bagsRequired = edited.bagsRequired;
    f.bagsLeft = edited.bagsLeft;
    f.progressImages = edited.progressImages;
    f.colourIssues = edited.colourIssues;
    f.leftovers = edited.leftovers;
    f.tags = edited.tags;
    f.currency = edited.currency;
    // The snapshot is filled in the same way, so a currency added here may not show up as a
    // difference. kitToWrite() therefore sets it on the stored kit by itself.
    if (!f.currency && (f.cost || f.shippingCost || f.taxCost || f.priceSold))
        f.currency = currencyShown().code;
    return Project(std::move(f));
}

// Inserts when no stored kit is known and changes the stored one otherwise. Everything read after
// a wait is a local copy, a guarded pointer or a member reached only once the form is known to be
// alive.
QCoro::Task<ProjectSaveOutcome> ProjectEditorController::save()
{
    if (closed_ || !validateAll().empty())
        co_return ProjectSaveValidationFailed {};
    const Project built = buildProject();
    updateEditedProject(built);

    // Whatever happens to the form while the store writes, these are needed afterwards.
    QPointer<ProjectEditorController> self(this);
    QPointer<ImageUploadsService> images(&services_.images);
    // Taken as a reference to the manager itself, since services_ goes away with the form while
    // the report still has to be made. The manager must outlive the save.
    AnalyticsManager &analytics = services_.analytics;
    const bool currencyTouched = currencyTouched_;
    const QString currencySource = currencySource_;
    // Called just after the store accepted the kit. It stays silent when no currency was picked,
    // or when the pick equals what the kit had: choosing EUR on a kit in EUR is no change.
    auto reportCurrencyPick = [&](const std::optional<Project> &previous) {
        if (!currencyTouched || !built->currency)
            return;
        if (previous && (*previous)->currency == built->currency)
            return;
        analytics.kitCurrencyPicked(*built->currency, currencySource);
    };

    // A copy, because the followed value can change or disappear while the store writes.
    const std::optional<Project> stored = syncedProject_.value();
    if (!stored && syncedStream_) {
        // Opened on a stored kit that has been deleted since: saving would make it again.
        logger().w(QStringLiteral("The edited kit was deleted meanwhile; nothing is saved"));
        co_return ProjectSaveKitGone {};
    }
    if (!stored) {
        if (openedAsWishList_)
            analytics.addWishListSave();
        else
            analytics.addProjectSave();
        const std::optional<QString> cover = built->imageUrl;
        // Worked out before the wait, while the form certainly exists. A cover this form did not
        // upload is not released if the insert fails.
        const bool coverIsUpload = cover && uploadedCoverUrls_.contains(*cover);
        // Tells close() to spare this cover while the insert runs. In return, this method has to
        // release it if the form ends and the insert then fails.
        coverBeingSaved_ = cover;
        std::optional<Project> inserted;
        try {
            auto inserting = services_.projects.insertProject(built);
            InsertProjectResult result = co_await inserting;
            if (auto *kit = std::get_if<Project>(&result))
                inserted = std::move(*kit);
        } catch (...) {
            // With the form gone, nobody else would release the upload. With the form still open,
            // the photo stays for another try and close() takes care of it later.
            if (!self || self->closed_) {
                if (images && coverIsUpload)
                    images->releasePhoto(cover);
            } else {
                coverBeingSaved_.reset();
            }
            // An error from an insert reaches the caller, unlike one from a change, which becomes
            // an outcome below.
            throw;
        }
        if (!self || closed_) {
            // The form ended during the insert and kept this cover for it.
            if (!inserted && images && coverIsUpload)
                images->releasePhoto(cover);
        } else {
            coverBeingSaved_.reset();
            if (inserted) {
                savedImageUrl_ = cover;
                // Keeps close() from releasing a photo that a stored kit now shows.
                if (cover)
                    savedCovers_.insert(*cover);
            }
        }
        if (!inserted)
            co_return ProjectSaveInsertFailed {};
        reportCurrencyPick(std::nullopt);
        co_return ProjectSaveInserted { *inserted };
    }

    // Compares the side the form opened on with the side it is saved to, which gives four events:
    // a kit that stays on its list counts as an edit, one that moves counts as a switch. The event
    // goes out before the store has answered.
    const bool wasWishList = wasWishList_;
    if (wasWishList && built->isWishList)
        analytics.editWishListSave();
    else if (!wasWishList && !built->isWishList)
        analytics.editProjectSave();
    else if (built->isWishList)
        analytics.switchedProjectToWishlist();
    else
        analytics.switchedWishListToProject();

    // The cover the store held when the change was made to it.
    auto storedCover = std::make_shared<std::optional<QString>>((*stored)->imageUrl);
    // Shared with the change function, which the repository runs on the kit it holds. Both results
    // can then be read here after the wait, and they stay valid for the function even if this
    // frame is gone.
    auto written = std::make_shared<std::optional<Project>>();
    // Copied so that the change function does not touch the form, which may have ended by the time
    // it runs.
    const Project opened = opened_;
    auto change
        = [opened, built, storedCover, written](const Project &kit) -> std::optional<Project> {
        *storedCover = kit->imageUrl;
        *written = kitToWrite(kit, opened, built);
        return *written;
    };
    const std::optional<QString> cover = built->imageUrl;
    const bool coverIsUpload = cover && uploadedCoverUrls_.contains(*cover);
    coverBeingSaved_ = cover;
    bool failed = false;
    // Stays true when the write throws, so an error ends as a failed update and just an answer of
    // false ends as a kit that is gone.
    bool found = true;
    try {
        auto writing = services_.projects.changeProject(
            (*stored)->documentID.value_or(QString()), std::move(change));
        found = co_await writing;
    } catch (const std::exception &error) {
        failed = true;
        logger().e(
            QStringLiteral("Saving the edited kit failed: ") + QString::fromUtf8(error.what()));
    }
    const bool formAlive = self && !closed_;
    if (formAlive)
        coverBeingSaved_.reset();
    if (failed || !found) {
        // The stored kit still shows its old cover; an upload the form no longer holds goes.
        if (!formAlive && images && coverIsUpload)
            images->releasePhoto(cover);
        if (!found)
            co_return ProjectSaveKitGone {};
        co_return ProjectSaveUpdateFailed {};
    }
    // The kit as merged into the store, which can differ from `built` in fields changed elsewhere.
    // `built` stands in if the change function left no result.
    const Project saved = written->value_or(built);
    // Only now that the store holds the new cover may the old one go.
    if (*storedCover != saved->imageUrl && images)
        images->releasePhoto(*storedCover);
    if (formAlive) {
        savedImageUrl_ = saved->imageUrl;
        if (saved->imageUrl)
            savedCovers_.insert(*saved->imageUrl);
    }
    // Compared with the kit as it was before this write.
    reportCurrencyPick(stored);
    co_return ProjectSaveUpdated {
        built, wasWishList != built->isWishList, stored->offersLeftoversWhenSavedAs(saved)
    };
}

void ProjectEditorController::deleteProject()
{
    const std::optional<Project> &stored = syncedProject_.value();
    if (closed_ || !stored)
        return;
    // Collected up front from the stored kit, since its records are no longer at hand once it is
    // deleted. Covers uploaded in the form but not saved are left to close().
    QList<std::optional<QString>> photos { (*stored)->imageUrl };
    for (const ProgressImageRecord &photo : (*stored)->progressImages)
        photos.append(photo.imageUrl);
    [[maybe_unused]] auto deleting = deleteThenRelease(&services_.projects,
        &services_.images,
        (*stored)->documentID.value_or(QString()),
        std::move(photos));
}

// Only reports the cancel; uploads are released by close(). A form without a stored kit is told
// apart by how it was opened, one with a stored kit by the edited kit's current side.
void ProjectEditorController::onEditingCancelled()
{
    if (!syncedProject_.value()) {
        if (openedAsWishList_)
            services_.analytics.addWishListCancel();
        else
            services_.analytics.addProjectCancel();
    } else if (edited()->isWishList) {
        services_.analytics.editWishListCancel();
    } else {
        services_.analytics.editProjectCancel();
    }
}

void ProjectEditorController::close()
{
    if (closed_)
        return;
    // Set first, so that an upload still running finds the form ended when it returns and releases
    // its own photo, which is not in the list below yet.
    closed_ = true;
    // Every cover this form uploaded goes, except those a save stored (or is storing): a
    // cover that a later save replaced was released by that save.
    for (const QString &url : std::as_const(uploadedCoverUrls_)) {
        if (!savedCovers_.contains(url) && coverBeingSaved_ != url)
            services_.images.releasePhoto(url);
    }
    // The stream goes before the values it feeds, so no late delivery can reach a closed one.
    syncedStream_.reset();
    syncedProject_.close();
    editedProject_.close();
    imageEditState_.close();
    totalCost_.close();
}

} // namespace mosalo
