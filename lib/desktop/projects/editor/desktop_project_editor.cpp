#include "desktop/projects/editor/desktop_project_editor.h"

#include "desktop/projects/desktop_kit_photo_crop.h"
#include "desktop/projects/editor/desktop_project_editor_fields.h"
#include "desktop/projects/editor/desktop_project_image_slot.h"
#include "desktop/projects/editor/desktop_star_rating.h"
#include "desktop/widgets/desktop_page_routes.h"
#include "desktop/widgets/desktop_toolbar.h"
#include "l10n/texts/desktop_projects_texts.h"
#include "pages/projects/project_editor_controller.h"
#include "pages/projects/project_editor_text_bindings.h"
#include "services/feature_flags.h"
#include "styles/icon_codes.h"
#include "styles/roles_of.h"
#include "styles/theme_style_sheet.h"
#include "utils/logger.h"
#include "utils/overloaded.h"
#include "widgets/icon.h"
#include "widgets/image_drop_target.h"
#include "widgets/message_dialog.h"
#include "widgets/navigator.h"
#include "widgets/rounded_frame.h"
#include "widgets/snack_bar.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>

namespace mosalo {

namespace {

constexpr QSize kEditorMaxSize { 1120, 860 };
constexpr int kEditorMargin = 32;
constexpr int kLeftColumnWidth = 328;
constexpr QMargins kColumnMargins { 24, 4, 24, 24 };
constexpr int kHeaderPaddingX = 24;
constexpr int kHeaderPaddingY = 14;
constexpr int kNotesMinLines = 7;
constexpr int kNotesMaxLines = 14;
constexpr int kDeleteIconSize = 16;

// A 1-px line in the divider colour: across when `vertical` is false, else upright.
class Divider final : public QWidget {
public:
    Divider(bool vertical, QWidget *parent)
        : QWidget(parent)
    {
        if (vertical)
            setFixedWidth(1);
        else
            setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), rolesOf(this).divider);
    }
};

// One scrolling column of the dialog, empty: what it shows is made inside `inner` and given to
// fillColumn. Made there rather than moved in, since moving a built form into another parent
// makes each of its widgets take its style again.
QScrollArea *column(QWidget *parent, QWidget *&inner)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    inner = new QWidget(scroll->viewport());
    auto *stack = new QVBoxLayout(inner);
    stack->setContentsMargins(kColumnMargins);
    stack->setSpacing(0);
    scroll->setWidget(inner);
    return scroll;
}

// Stacks `content`, made inside the column's widget, at the column's full width.
void fillColumn(QScrollArea *scroll, QWidget *content)
{
    auto *stack = static_cast<QVBoxLayout *>(scroll->widget()->layout());
    stack->addWidget(content);
    stack->addStretch(1);
    // The column measures what it shows again: it was empty when it took it.
    scroll->setWidgetResizable(true);
}

// The last widget that the Tab key stops at among those made inside `content` just after it
// (they follow it in the tab order); none when none of them takes the keyboard.
QWidget *lastTabStop(QWidget *content)
{
    QWidget *last = nullptr;
    for (QWidget *widget = content->nextInFocusChain();
         widget != content && content->isAncestorOf(widget);
         widget = widget->nextInFocusChain()) {
        if ((widget->focusPolicy() & Qt::TabFocus) != 0)
            last = widget;
    }
    return last;
}

QString saveShortcutText()
{
    return QKeySequence(QKeySequence::Save).toString(QKeySequence::NativeText);
}

// Deletes a picture file made for one upload only (a crop, a pasted picture).
void removeTemporaryPicture(const QString &file)
{
    if (!QFile::remove(file) && QFile::exists(file))
        logger().w(QStringLiteral("A temporary picture could not be deleted: ") + file);
}

// Deletes `file` once its upload ended, whether the picture became the cover or not: the
// upload has read it by then.
QCoro::Task<> removeTemporaryPictureAfter(
    QCoro::Task<std::optional<QString>> uploading, QString file)
{
    try {
        co_await std::move(uploading);
    } catch (const std::exception &error) {
        logger().w(QStringLiteral("The cover's upload failed: ") + QString::fromUtf8(error.what()));
    }
    removeTemporaryPicture(file);
}

} // namespace

// A compact header button: its label and, 8 to its right, the key that does the same in small
// type. Primary: filled with the primary colour; else outlined.
class DesktopProjectEditor::ShortcutButton final : public QPushButton {
public:
    ShortcutButton(bool primary, QString hint, QWidget *parent)
        : QPushButton(parent)
        , primary_(primary)
        , hint_(std::move(hint))
    {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setProperty("keyHint", hint_);
    }

    // The key's text follows the language (Qt names it "Strg+S" in German).
    void setHint(const QString &hint)
    {
        hint_ = hint;
        setProperty("keyHint", hint_);
        updateGeometry();
        update();
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        const QFontMetrics label(labelFont());
        const QFontMetrics hint(hintFont());
        return { kPaddingX * 2 + label.horizontalAdvance(text()) + kHintSpace
                + hint.horizontalAdvance(hint_),
            kHeight };
    }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeData &t = rolesOf(this);
        const ColorScheme &s = t.scheme;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const bool hovered = underMouse() || isDown();
        QColor labelColor;
        QColor hintColor;
        if (primary_) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(hovered ? s.primary.lighter(110) : s.primary);
            labelColor = s.onPrimary;
            hintColor = withOpacity(s.onPrimary, 0.7);
        } else {
            painter.setPen(QPen(s.outlineVariant, 1));
            painter.setBrush(hovered ? withOpacity(s.onSurface, 0.06) : QColor(Qt::transparent));
            labelColor = s.onSurface;
            hintColor = s.outline;
        }
        painter.drawRoundedRect(box, 8, 8);
        if (hasFocus()) {
            painter.setPen(QPen(withOpacity(s.primary, 0.6), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 7, 7);
        }
        const QFont labelFont = this->labelFont();
        const QFont hintFont = this->hintFont();
        const int labelWidth = QFontMetrics(labelFont).horizontalAdvance(text());
        const int hintWidth = QFontMetrics(hintFont).horizontalAdvance(hint_);
        const int left = (width() - labelWidth - kHintSpace - hintWidth) / 2;
        painter.setFont(labelFont);
        painter.setPen(labelColor);
        painter.drawText(QRect(left, 0, labelWidth, height()), Qt::AlignVCenter, text());
        painter.setFont(hintFont);
        painter.setPen(hintColor);
        painter.drawText(
            QRect(left + labelWidth + kHintSpace, 0, hintWidth, height()), Qt::AlignVCenter, hint_);
    }

private:
    static constexpr int kHeight = 32;
    static constexpr int kPaddingX = 14;
    static constexpr int kHintSpace = 8;
    static constexpr int kHintSize = 10;

    [[nodiscard]] QFont labelFont() const
    {
        return rolesOf(this).text.bodyMedium.withWeight(QFont::Medium).font();
    }
    [[nodiscard]] QFont hintFont() const
    {
        return rolesOf(this).text.bodySmall.withSize(kHintSize).font();
    }

    bool primary_ = false;
    QString hint_;
};

DesktopProjectEditor::DesktopProjectEditor(DesktopProjectEditorServices services,
    std::unique_ptr<ProjectEditorController> editor,
    Finished finished,
    QWidget *parent)
    : QWidget(parent)
    , services_(std::move(services))
    , editor_(std::move(editor))
    , finished_(std::move(finished))
{
    setObjectName(QStringLiteral("projectEditor"));
    // The whole form takes the keyboard, so that its keys work before any field is clicked.
    setFocusPolicy(Qt::StrongFocus);
    // Ctrl+S saves wherever the focus is in the dialog, also in a control that would take the
    // key for itself (the status drop-down searches its items by typed letters).
    auto *saveKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    saveKey->setObjectName(QStringLiteral("projectEditorSaveShortcut"));
    saveKey->setContext(Qt::WidgetWithChildrenShortcut);
    // A held key would start a save per repeat.
    saveKey->setAutoRepeat(false);
    connect(
        saveKey, &QShortcut::activated, this, [this] { [[maybe_unused]] auto running = save(); });
    openedAsWishList_ = editor_->openedAsWishList();
    openedOnStoredKit_ = editor_->syncedProjectIsPresent();
    if (openedOnStoredKit_)
        storedName_ = editor_->syncedProject().value().value()->projectName.value_or(QString());
    bindings_ = new ProjectEditorTextBindings(*editor_, this);
    buildLayout();
    retranslate();
    applyTheme();

    connect(&editor_->syncedProject(), &ReplayingValueBase::changed, this, [this] {
        const std::optional<Project> &stored = editor_->syncedProject().value();
        if (stored)
            storedName_ = (*stored)->projectName.value_or(QString());
        footer_->setVisible(editor_->syncedProjectIsPresent());
        retranslate();
    });
    connect(&editor_->editedProject(), &ReplayingValueBase::changed, this, [this] {
        stars_->setRating(editor_->edited()->rating);
    });
    connect(editor_.get(),
        &ProjectEditorController::coverUploadFailed,
        this,
        [this](CoverUploadFailure reason) {
            const DesktopProjectsTexts &l10n = DesktopProjectsTexts::of(this);
            showSnackBar(reason == CoverUploadFailure::unreadable ? l10n.coverUnreadable()
                                                                  : l10n.coverUploadFailed());
        });
    stars_->setRating(editor_->edited()->rating);
    footer_->setVisible(editor_->syncedProjectIsPresent());
}

DesktopProjectEditor::~DesktopProjectEditor()
{
    // The fields and the text boxes' bindings go before the controller they work on is closed.
    delete fields_;
    fields_ = nullptr;
    delete bindings_;
    bindings_ = nullptr;
    editor_->close();
}

QSize DesktopProjectEditor::sizeHint() const
{
    // As large as the route allows.
    return kEditorMaxSize;
}

void DesktopProjectEditor::buildLayout()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildHeader());
    root->addWidget(new Divider(false, this));

    // The columns first, then their contents inside them.
    QWidget *leftInner = nullptr;
    QWidget *middleInner = nullptr;
    QWidget *rightInner = nullptr;
    QScrollArea *left = column(this, leftInner);
    left->setObjectName(QStringLiteral("projectEditorLeftColumn"));
    left->setFixedWidth(kLeftColumnWidth);
    QScrollArea *middle = column(this, middleInner);
    middle->setObjectName(QStringLiteral("projectEditorMiddleColumn"));
    QScrollArea *right = column(this, rightInner);
    right->setObjectName(QStringLiteral("projectEditorRightColumn"));
    fields_ = new DesktopProjectEditorFields(
        services_, *editor_, *bindings_, this, middleInner, rightInner);
    fillColumn(middle, fields_->basicAndPurchase());
    fillColumn(right, fields_->projectDetails());
    QWidget *leftContent = buildImageAndNotes(leftInner);
    fillColumn(left, leftContent);
    // The columns follow what they show in the tab order, as when they were made after it.
    if (QWidget *last = lastTabStop(leftContent))
        setTabOrder(last, left);
    setTabOrder(left, middle);
    setTabOrder(middle, right);
    auto *columns = new QHBoxLayout;
    columns->setSpacing(0);
    columns->addWidget(left);
    columns->addWidget(new Divider(true, this));
    columns->addWidget(middle, 1);
    columns->addWidget(new Divider(true, this));
    columns->addWidget(right, 1);
    root->addLayout(columns, 1);

    footer_ = new QWidget(this);
    auto *footerColumn = new QVBoxLayout(footer_);
    footerColumn->setContentsMargins(0, 0, 0, 0);
    footerColumn->setSpacing(0);
    footerColumn->addWidget(new Divider(false, footer_));
    footerColumn->addWidget(buildFooter());
    root->addWidget(footer_);
}

QWidget *DesktopProjectEditor::buildHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("projectEditorHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(kHeaderPaddingX, kHeaderPaddingY, kHeaderPaddingX, kHeaderPaddingY);
    row->setSpacing(0);
    title_ = new QLabel(header);
    title_->setObjectName(QStringLiteral("projectEditorTitle"));
    row->addWidget(title_);
    row->addSpacing(10);
    subtitle_ = new QLabel(header);
    subtitle_->setObjectName(QStringLiteral("projectEditorSubtitle"));
    subtitle_->setTextFormat(Qt::PlainText);
    subtitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The subtitle takes the free width (a long name is cut there); without one the stretch
    // keeps the error and the buttons at the right.
    row->addWidget(subtitle_, 100);
    row->addStretch(1);
    headerErrorLabel_ = new QLabel(header);
    headerErrorLabel_->setObjectName(QStringLiteral("projectEditorHeaderError"));
    headerErrorLabel_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    headerErrorLabel_->hide();
    row->addWidget(headerErrorLabel_);
    row->addSpacing(12);
    cancel_ = new ShortcutButton(false, QStringLiteral("esc"), header);
    cancel_->setObjectName(QStringLiteral("projectEditorCancel"));
    row->addWidget(cancel_);
    row->addSpacing(8);
    save_ = new ShortcutButton(true, saveShortcutText(), header);
    save_->setObjectName(QStringLiteral("projectEditorSave"));
    row->addWidget(save_);
    connect(cancel_, &QPushButton::clicked, this, [this] { cancel(); });
    connect(save_, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto running = save(); });
    return header;
}

QWidget *DesktopProjectEditor::buildFooter()
{
    auto *footer = new QWidget(this);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(16, 8, 16, 8);
    delete_ = new QPushButton(footer);
    delete_->setObjectName(QStringLiteral("projectEditorDelete"));
    delete_->setFlat(true);
    delete_->setCursor(Qt::PointingHandCursor);
    delete_->setIconSize(QSize(kDeleteIconSize, kDeleteIconSize));
    row->addWidget(delete_);
    row->addStretch(1);
    connect(delete_, &QPushButton::clicked, this, [this] { confirmDelete(); });
    return footer;
}

QWidget *DesktopProjectEditor::buildImageAndNotes(QWidget *parent)
{
    auto *left = new QWidget(parent);
    auto *stack = new QVBoxLayout(left);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addSpacing(16);

    DesktopProjectImageSlot::Actions actions;
    actions.pick = [this] { pickImage(); };
    actions.crop = [this] { [[maybe_unused]] auto running = cropImage(); };
    actions.cropOffered
        = [this] { return services_.flags && services_.flags(FeatureFlags::canvasSizes); };
    imageSlot_ = new DesktopProjectImageSlot(*editor_, services_.covers, std::move(actions));
    auto *drop = new ImageDropTarget(
        [this](const QStringList &files) { uploadDropped(files); }, imageSlot_, left);
    connect(
        drop, &ImageDropTarget::draggingChanged, imageSlot_, &DesktopProjectImageSlot::setDragging);
    stack->addWidget(drop);

    notesHeading_ = new DesktopSectionHeading(
        LocalizedText(&DesktopProjectsTexts::notesAndRating), QMargins(0, 20, 0, 8), left);
    stack->addWidget(notesHeading_);
    QPlainTextEdit *notes = bindings_->notes();
    notes->setParent(left);
    stack->addWidget(notes);
    connect(notes->document()->documentLayout(),
        &QAbstractTextDocumentLayout::documentSizeChanged,
        this,
        [this] { followNotesHeight(); });
    stack->addSpacing(14);

    auto *ratingRow = new QHBoxLayout;
    ratingRow->setSpacing(0);
    ratingLabel_ = new QLabel(left);
    ratingLabel_->setObjectName(QStringLiteral("projectEditorRatingLabel"));
    ratingRow->addWidget(ratingLabel_);
    ratingRow->addSpacing(12);
    stars_ = new DesktopStarRating(left);
    ratingRow->addWidget(stars_);
    ratingRow->addStretch(1);
    stack->addLayout(ratingRow);
    connect(stars_, &DesktopStarRating::ratingChosen, this, [this](int rating) {
        Project next = editor_->edited();
        next.edit().rating = rating;
        editor_->updateEditedProject(std::move(next));
    });
    return left;
}

void DesktopProjectEditor::followNotesHeight()
{
    QPlainTextEdit *notes = bindings_ ? bindings_->notes() : nullptr;
    if (!notes)
        return;
    // The plain-text layout counts its size in lines.
    const double lines = notes->document()->documentLayout()->documentSize().height();
    const int shown
        = std::clamp(static_cast<int>(std::ceil(lines)), kNotesMinLines, kNotesMaxLines);
    const QMargins margins = notes->contentsMargins();
    const int frame = notes->frameWidth() * 2;
    const int height = shown * notes->fontMetrics().lineSpacing()
        + static_cast<int>(2 * notes->document()->documentMargin()) + margins.top()
        + margins.bottom() + frame;
    if (notes->height() != height || notes->minimumHeight() != height)
        notes->setFixedHeight(height);
}

void DesktopProjectEditor::retranslate()
{
    const DesktopProjectsTexts &l10n = DesktopProjectsTexts::of(this);
    if (openedOnStoredKit_)
        title_->setText(openedAsWishList_ ? l10n.editWishlistItem() : l10n.editProject());
    else
        title_->setText(openedAsWishList_ ? l10n.addToWishlist() : l10n.addProject());
    subtitle_->setText(openedOnStoredKit_ ? storedName_ : QString());
    subtitle_->setVisible(openedOnStoredKit_ && !storedName_.isEmpty());
    if (headerError_)
        headerErrorLabel_->setText((*headerError_)(l10n));
    headerErrorLabel_->setVisible(headerError_.has_value());
    cancel_->setText(l10n.cancel());
    save_->setText(l10n.save());
    save_->setHint(saveShortcutText());
    cancel_->updateGeometry();
    delete_->setText(l10n.delete_() + QStringLiteral("…"));
    ratingLabel_->setText(l10n.rating());
}

void DesktopProjectEditor::applyTheme()
{
    // The labels' and the delete button's colours come from the program's style sheet, by
    // their object names.
    const ThemeData &t = rolesOf(this);
    title_->setFont(t.text.titleMedium.withWeight(QFont::DemiBold).font());
    subtitle_->setFont(t.text.bodySmall.font());
    headerErrorLabel_->setFont(t.text.bodySmall.font());
    ratingLabel_->setFont(t.text.bodySmall.font());
    delete_->setFont(t.text.bodySmall.withWeight(QFont::Medium).font());
    delete_->setIcon(Icon::icon(Icons::trash, t.scheme.error, kDeleteIconSize));
    if (QPlainTextEdit *notes = bindings_->notes())
        notes->setFont(t.text.bodySmall.font());
    followNotesHeight();
    update();
}

void DesktopProjectEditor::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    if (isThemeChange(event))
        applyTheme();
    QWidget::changeEvent(event);
}

void DesktopProjectEditor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The navigator leaves the focus where the content put it.
    const QWidget *focused = focusWidget();
    if (!focused || !isAncestorOf(focused))
        setFocus(Qt::OtherFocusReason);
    followNotesHeight();
}

void DesktopProjectEditor::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_S && modifiers == Qt::ControlModifier) {
        event->accept();
        // A held key would start a save per repeat: only the press itself saves.
        if (!event->isAutoRepeat()) [[maybe_unused]]
            auto running = save();
        return;
    }
    if (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        event->accept();
        if (!event->isAutoRepeat())
            cancel();
        return;
    }
    if (handleImagePasteKey(*event, [this] { [[maybe_unused]] auto running = pasteImage(); })
        == KeyEventResult::handled) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

QCoro::Task<> DesktopProjectEditor::save()
{
    // One save at a time: a second click or key while the store works would write the kit
    // twice (a new kit would be inserted twice).
    if (!acceptsActions())
        co_return;
    saving_ = true;
    if (fields_)
        fields_->showFieldErrors();
    QPointer<DesktopProjectEditor> self(this);
    std::optional<ProjectSaveOutcome> outcome;
    try {
        auto saving = editor_->save();
        outcome = co_await std::move(saving);
    } catch (const std::exception &error) {
        logger().e(QStringLiteral("Saving the kit failed: ") + QString::fromUtf8(error.what()));
    }
    if (!self)
        co_return; // the dialog went while the kit was written
    saving_ = false;
    if (!outcome)
        co_return; // the store failed: the form stays open with everything as typed
    std::visit(
        overloaded {
            [this](const ProjectSaveValidationFailed &) {
                showHeaderError(LocalizedText(&DesktopProjectsTexts::pleaseCheckFormForErrors));
            },
            [this](const ProjectSaveUpdateFailed &) {
                showHeaderError(LocalizedText(&DesktopProjectsTexts::projectSaveFailed));
            },
            [this](const ProjectSaveKitGone &) {
                showHeaderError(LocalizedText(&DesktopProjectsTexts::projectDeleted));
            },
            [](const ProjectSaveInsertFailed &) {
                // The dialog stays open with everything as typed.
            },
            [this](const ProjectSaveUpdated &updated) {
                finish(ProjectEditorUpdated { updated.wishListChanged,
                    updated.offersLeftovers ? std::optional(updated.project) : std::nullopt });
            },
            [this](const ProjectSaveInserted &inserted) {
                finish(ProjectEditorInserted { inserted.project });
            },
        },
        *outcome);
}

void DesktopProjectEditor::cancel()
{
    if (!acceptsActions())
        return;
    editor_->onEditingCancelled();
    finish(ProjectEditorCancelled {});
}

void DesktopProjectEditor::confirmDelete()
{
    if (!acceptsActions() || !editor_->syncedProjectIsPresent())
        return;
    QuestionDialog question;
    question.name = QStringLiteral("projectDelete");
    question.routeName = QStringLiteral("Confirm Delete Project");
    question.title = LocalizedText(&DesktopProjectsTexts::confirmDeleteProject);
    question.cancelLabel = LocalizedText(&DesktopProjectsTexts::cancel);
    question.confirmLabel = LocalizedText(&DesktopProjectsTexts::delete_);
    question.destructive = true;
    showQuestionDialog(this, question, [self = QPointer<DesktopProjectEditor>(this)] {
        // The answer may come after the dialog went or began to save.
        if (!self || !self->acceptsActions())
            return;
        self->editor_->deleteProject();
        self->finish(ProjectEditorDeleted {});
    });
}

void DesktopProjectEditor::finish(const ProjectEditorResult &result)
{
    if (finishedOnce_)
        return;
    finishedOnce_ = true;
    if (finished_)
        finished_(result);
}

void DesktopProjectEditor::showHeaderError(const LocalizedText &message)
{
    headerError_ = message;
    retranslate();
}

void DesktopProjectEditor::showSnackBar(const QString &text)
{
    SnackBarHost *host = SnackBarHost::of(this);
    if (!host)
        return;
    SnackBarMessage message;
    message.text = text;
    host->showMessage(std::move(message));
}

bool DesktopProjectEditor::takesNewCover()
{
    if (finishedOnce_)
        return false;
    if (saving_) {
        // The save already took the cover it writes: a picture uploaded now would be lost.
        showSnackBar(DesktopProjectsTexts::of(this).coverWaitForSave());
        return false;
    }
    return true;
}

void DesktopProjectEditor::uploadCover(const QString &file, CoverFile kind)
{
    const bool temporary = kind == CoverFile::cropped || isPastedImageFile(file);
    auto uploading = kind == CoverFile::cropped ? editor_->uploadCroppedImage(file)
                                                : editor_->uploadImage(file);
    if (temporary) [[maybe_unused]]
        auto removing = removeTemporaryPictureAfter(std::move(uploading), file);
}

void DesktopProjectEditor::pickImage()
{
    if (!takesNewCover())
        return;
    const ImageFileChooser chooser = services_.chooseImage
        ? services_.chooseImage
        : systemImageFileChooser(this, services_.pictureFolders);
    const ImagePickResult picked = selectImageFileFromGalleryWithResult(chooser);
    if (picked.file && takesNewCover())
        uploadCover(*picked.file, CoverFile::chosen);
}

QCoro::Task<> DesktopProjectEditor::cropImage()
{
    const Project kit = editor_->edited();
    if (!kit->imageUrl || kit->imageUrl->isEmpty() || !takesNewCover())
        co_return;
    QPointer<DesktopProjectEditor> self(this);
    auto cropping = services_.cropCover
        ? services_.cropCover(this, *kit->imageUrl, kit->dimensions)
        : showDesktopKitPhotoCrop(this, *kit->imageUrl, kit->dimensions);
    const std::optional<QString> cropped = co_await std::move(cropping);
    if (!cropped)
        co_return;
    // The crop is a file of its own, made for this cover only: it goes when nothing uploads it.
    // The controller goes with the dialog, so a crop that ends after it has nowhere to go.
    if (!self || !self->takesNewCover()) {
        removeTemporaryPicture(*cropped);
        co_return;
    }
    uploadCover(*cropped, CoverFile::cropped);
}

QCoro::Task<> DesktopProjectEditor::pasteImage()
{
    if (!takesNewCover())
        co_return;
    QPointer<DesktopProjectEditor> self(this);
    const QStringList files = co_await pastedImageFiles();
    if (self && files.isEmpty()) {
        self->showSnackBar(DesktopProjectsTexts::of(self).noImageOnClipboard());
        co_return;
    }
    // Only the first picture becomes the cover; a pasted one that nothing uploads goes at once.
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (i == 0 && self && self->takesNewCover())
            self->uploadCover(files.at(i), CoverFile::chosen);
        else if (isPastedImageFile(files.at(i)))
            removeTemporaryPicture(files.at(i));
    }
}

void DesktopProjectEditor::uploadDropped(const QStringList &files)
{
    if (!files.isEmpty() && takesNewCover())
        uploadCover(files.first(), CoverFile::chosen);
}

Route *makeDesktopProjectEditorRoute(const std::function<QWidget *(QWidget *parent)> &build,
    const QString &routeName,
    QWidget *overlay)
{
    // The editor is built inside its frame: moving a built form of a few hundred widgets into
    // another parent makes each of them take its palette, font and style again.
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    RoundedFrame *frame = desktopDialogPanel(holder, QStringLiteral("projectEditorDialog"));
    // Typed input is lost only through Cancel or Escape, which the editor handles.
    auto *route = new CenteredRoute(frame,
        desktopDialogOptions(routeName, /*barrierDismissible=*/false, /*escapeDismisses=*/false),
        kEditorMaxSize,
        kEditorMargin);
    if (overlay) {
        route->setParent(overlay);
        route->hide();
    }
    layout->addWidget(build(holder));
    return route;
}

} // namespace mosalo
