/*
 * Shows the tags editor as a bottom sheet and moves between its views. Clicks either change the
 * requested view or go to the shared manager state, and the signals of the state and its picker
 * lead to render(), which works out what may be shown. openKitTagsSheet() ties a sheet to a
 * KitTagsHost, whose changes come back as new inputs. Creating and deleting run as coroutines that
 * check on resuming whether the sheet still exists.
 */
#include "pages/tags/sheet/tags_sheet.h"

#include "l10n/texts/tags_texts.h"
#include "pages/tags/kit_tags_controller.h"
#include "pages/tags/sheet/tags_sheet_edit_list.h"
#include "pages/tags/sheet/tags_sheet_pick_view.h"
#include "pages/tags/sheet/tags_sheet_tag_page.h"
#include "pages/tags/sheet/tags_sheet_tones.h"
#include "pages/tags/tag_delete_question.h"
#include "pages/tags/tag_picker_controller.h"
#include "repos/background_write.h"
#include "styles/app_theme.h"
#include "widgets/bottom_sheet_route.h"
#include "widgets/filled_shape.h"
#include "widgets/message_dialog.h"
#include "widgets/navigator.h"
#include "widgets/rounded_frame.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QEvent>
#include <QVBoxLayout>

#include <memory>

namespace mosalo {

namespace {
constexpr int kGrabberWidth = 36;
constexpr int kGrabberHeight = 4;

// The sheet's route: on the bottom edge, as tall as the sheet asks up to the host's height
// less the gap above; Escape steps back through the sheet's views, and only the pick view
// lets it close. It follows the sheet's height when the shown view changes.
class TagsSheetRoute final : public BottomSheetRoute {
public:
    TagsSheetRoute(TagsSheet *sheet, Options options)
        : BottomSheetRoute(sheet, std::move(options))
        , sheet_(sheet)
    {
        // Layout requests are delivered to the sheet and not to the route, so the route has to
        // watch for them.
        sheet->installEventFilter(this);
    }

    // Limits the height by moving the top edge down. In an overlay 800 high, `most` is 704: a top
    // of 40 becomes 96, while a top of 300 stays. In an overlay only 60 high, `most` is 0 and the
    // top is at least 60, which leaves no room rather than a negative height.
    [[nodiscard]] QRect contentGeometry(const QSize &overlay) const override
    {
        QRect box = BottomSheetRoute::contentGeometry(overlay);
        const int most = qMax(0, overlay.height() - TagsSheet::kTopGap);
        box.setTop(qMax(box.top(), overlay.height() - most));
        return box;
    }

protected:
    void escapePressed() override
    {
        if (sheet_)
            sheet_->back();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Showing another view in render() changes the sheet's layout, and the route then measures
        // it again. The event still goes on to the base filter.
        if (watched == sheet_ && event->type() == QEvent::LayoutRequest)
            relayout();
        return BottomSheetRoute::eventFilter(watched, event);
    }

private:
    QPointer<TagsSheet> sheet_;
};

// Keeps a sheet's kit inputs: the host's, plus the controller's example creator and the
// edit-mode report.
TagsSheetInputs kitSheetInputs(KitTagsHost &host)
{
    TagsSheetInputs inputs;
    inputs.manager = host.inputs();
    QPointer<KitTagsHost> guard(&host);
    inputs.onCreateExample
        = [guard](QString label, TagColor color) -> QCoro::Task<std::optional<Tag>> {
        // `guard` belongs to the lambda object and not to the coroutine's frame, so it is read
        // only before the wait.
        if (!guard)
            co_return std::nullopt;
        co_return co_await guard->controller().createExampleTag(std::move(label), color);
    };
    inputs.onEditModeOpened = [guard] {
        if (guard)
            guard->controller().editModeOpened();
    };
    return inputs;
}
} // namespace

TagsSheet::TagsSheet(TagsSheetInputs inputs, QWidget *parent)
    : QWidget(parent)
    , inputs_(std::move(inputs))
{
    setObjectName(QStringLiteral("tagsSheet"));
    useAppRoles(this);
    QPointer<TagsSheet> self(this);
    // Made before the three views, since each of them is given a reference to it.
    state_ = std::make_unique<TagsManagerState>(
        inputs_.manager, [self](const Tag &tag, int kitCount) -> QCoro::Task<bool> {
            // A sheet that has gone counts as a refusal, so the tag is kept.
            if (!self)
                co_return false;
            co_return co_await confirmTagDelete(self, tag, kitCount);
        });

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("tagsSheetBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(4);
    grabber_ = new FilledShape(QSize(kGrabberWidth, kGrabberHeight), kGrabberHeight / 2.0, body);
    grabber_->setObjectName(QStringLiteral("tagsSheetGrabber"));
    column->addWidget(grabber_, 0, Qt::AlignHCenter);
    pick_ = new TagsSheetPickView(*state_, body);
    edit_ = new TagsSheetEditList(*state_, body);
    tagPage_ = new TagsSheetTagPage(*state_, body);
    column->addWidget(pick_, 1);
    column->addWidget(edit_, 1);
    column->addWidget(tagPage_, 1);
    auto *frame = new RoundedFrame(
        body,
        [](const ThemeData &theme) {
            return RoundedFrame::Look {
                TagsSheetTones::of(theme).background, {}, kCornerRadius, true
            };
        },
        this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);

    connect(pick_, &TagsSheetPickView::editClicked, this, &TagsSheet::startEditing);
    connect(pick_, &TagsSheetPickView::doneClicked, this, &TagsSheet::closeSheet);
    connect(pick_,
        &TagsSheetPickView::createClicked,
        this,
        [this](const QString &label, TagColor color) {
            // A slot cannot await a task, so the coroutine is handed over together with the text
            // that names the failed action.
            finishInBackground(create(label, color), QStringLiteral("Could not create a tag: "));
        });
    connect(pick_,
        &TagsSheetPickView::exampleClicked,
        this,
        [this](const QString &label, TagColor color) {
            finishInBackground(
                createExample(label, color), QStringLiteral("Could not create a tag: "));
        });
    connect(edit_, &TagsSheetEditList::doneClicked, this, &TagsSheet::stepBack);
    connect(edit_, &TagsSheetEditList::tagClicked, this, &TagsSheet::openTag);
    connect(tagPage_, &TagsSheetTagPage::backClicked, this, &TagsSheet::stepBack);
    connect(tagPage_, &TagsSheetTagPage::deleteClicked, this, [this](const Tag &tag) {
        finishInBackground(deleteTag(tag), QStringLiteral("Could not delete a tag: "));
    });
    connect(state_.get(), &TagsManagerState::changed, this, &TagsSheet::render);
    // The picker has its own signal, and canEdit() depends on its tags, so following the state
    // alone would not be enough.
    connect(&state_->picker(), &TagPickerController::changed, this, &TagsSheet::render);
    restyle();
    // Comes last because it touches all three views; it leaves just one of them visible.
    render();
}

TagsSheet::~TagsSheet()
{
    // The views go with this widget; the state saves the open tag first and must not call
    // back into them while it does.
    QObject::disconnect(state_.get(), nullptr, this, nullptr);
    QObject::disconnect(&state_->picker(), nullptr, this, nullptr);
    // Child objects are deleted later, by the QWidget base, so a host parented to this sheet can
    // still take the save made here.
    state_.reset();
}

void TagsSheet::setInputs(TagsSheetInputs inputs)
{
    inputs_ = std::move(inputs);
    state_->setInputs(inputs_.manager);
    // The title lies outside the manager inputs, so the state cannot report a change to it;
    // rendering here covers that.
    render();
}

// Being able to create tags does not count, because that is done in the pick view.
bool TagsSheet::canEdit() const
{
    const TagsManagerInputs &manager = state_->inputs();
    return !state_->picker().availableTags().isEmpty()
        && (manager.onReorder || manager.onUpdate || manager.onDelete);
}

// Only the answer falls back; `requested_` stays as it was. If the edit list is requested and the
// last tag disappears, the pick view shows, and the edit list returns once a tag exists again.
// With the tag page requested and no open tag, the answer is the edit list.
TagsSheet::View TagsSheet::shownView() const
{
    if (requested_ == View::pick || !canEdit())
        return View::pick;
    if (requested_ == View::tag && !state_->openedTag())
        return View::edit;
    return requested_;
}

void TagsSheet::render()
{
    const View shown = shownView();
    pick_->setVisible(shown == View::pick);
    edit_->setVisible(shown == View::edit);
    tagPage_->setVisible(shown == View::tag);
    // Only the visible view is redrawn. A hidden one may be out of date, but it is rendered here
    // in the same pass that shows it.
    switch (shown) {
    case View::pick:
        pick_->render({ canEdit(), inputs_.title, bool(inputs_.manager.onCreate) });
        break;
    case View::edit:
        edit_->render();
        break;
    case View::tag:
        tagPage_->render();
        break;
    }
    updateGeometry();
}

void TagsSheet::restyle()
{
    grabber_->setColor(TagsSheetTones::of(AppTheme::of(this).rolesFor(this)).grabber);
}

void TagsSheet::changeEvent(QEvent *event)
{
    // The grabber's colour is set by hand, so a theme change must set it again; a language change
    // only needs the texts rendered anew.
    if (isThemeChange(event))
        restyle();
    if (event->type() == QEvent::LanguageChange || isThemeChange(event))
        render();
    QWidget::changeEvent(event);
}

void TagsSheet::setRequested(View view)
{
    requested_ = view;
    render();
}

void TagsSheet::back()
{
    // Goes by the view on screen and not the requested one: if the edit list was requested but the
    // pick view had to stand in, one back gesture closes the sheet.
    if (shownView() == View::pick) {
        closeSheet();
        return;
    }
    stepBack();
}

void TagsSheet::stepBack()
{
    switch (shownView()) {
    case View::tag:
        // Closing the tag comes first so that its typed name and note are saved. If the state
        // signals at once, shownView() already falls back to the edit list, as no tag is open.
        state_->closeTag();
        setRequested(View::edit);
        break;
    case View::edit:
        setRequested(View::pick);
        break;
    case View::pick:
        closeSheet();
        break;
    }
}

void TagsSheet::startEditing()
{
    pick_->dropFocus();
    // Cleared on the way out, so the pick view starts with an empty query when the person comes
    // back.
    pick_->clearQuery();
    setRequested(View::edit);
    if (inputs_.onEditModeOpened)
        inputs_.onEditModeOpened();
}

void TagsSheet::openTag(const Tag &tag)
{
    // The state must hold the tag before the page is requested, or shownView() would answer with
    // the edit list.
    state_->openTag(tag);
    setRequested(View::tag);
}

void TagsSheet::closeSheet()
{
    // A sheet that is not inside a route has nothing to dismiss, and the call does nothing.
    if (Route *route = Route::of(this))
        route->dismiss();
}

QCoro::Task<> TagsSheet::create(QString label, TagColor color)
{
    QPointer<TagsSheet> self(this);
    const bool created = co_await state_->create(std::move(label), color);
    // After a failure the query stays, so the typed text is not lost. `self` is tested first
    // because `pick_` goes with the sheet.
    if (!self || !created)
        co_return;
    pick_->clearQuery();
}

QCoro::Task<> TagsSheet::createExample(QString label, TagColor color)
{
    QPointer<TagsSheet> self(this);
    // Without an example creator the sheet's own creating action makes the example.
    const bool created = co_await state_->create(std::move(label), color, inputs_.onCreateExample);
    if (!self || !created)
        co_return;
    pick_->clearQuery();
}

QCoro::Task<> TagsSheet::deleteTag(Tag tag)
{
    QPointer<TagsSheet> self(this);
    const bool deleted = co_await state_->deleteTag(std::move(tag));
    // When the tag was not deleted, for example because the question was refused, the requested
    // view stays as it is.
    if (!self || !deleted)
        co_return;
    setRequested(View::edit);
}

QCoro::Task<> showTagsSheet(QWidget *caller, TagsSheet *sheet)
{
    Navigator *root = Navigator::rootOf(caller);
    if (!root) {
        // This function takes over the sheet, so without a navigator it must delete it, along with
        // any host parented to it.
        delete sheet;
        co_return;
    }
    Route::Options options;
    options.name = QStringLiteral("Tags");
    options.barrierColor = AppTheme::of(caller).app().barrier;
    // Escape is the sheet's back gesture, handled by the route itself.
    options.escapeDismisses = false;
    auto *route = new TagsSheetRoute(sheet, options);
    co_await root->push(RouteHandle<>(route));
}

QCoro::Task<> openKitTagsSheet(QWidget *caller, KitTagsHost::MakeController make)
{
    auto host = std::make_unique<KitTagsHost>(std::move(make));
    // Building the inputs makes the controller. If the factory throws, the unique_ptr still owns
    // the host and frees it, and no sheet has been constructed.
    auto *sheet = new TagsSheet(kitSheetInputs(*host));
    KitTagsHost *kept = host.release();
    // The sheet owns the host, so the controller lives exactly as long as the sheet; the sheet
    // saves its open tag through the host's callbacks before the host goes.
    kept->setParent(sheet);
    // With the sheet as context the connection ends when the sheet goes, so both captured pointers
    // are valid whenever this runs.
    QObject::connect(kept, &KitTagsHost::changed, sheet, [sheet, kept] {
        sheet->setInputs(kitSheetInputs(*kept));
    });
    co_await showTagsSheet(caller, sheet);
}

} // namespace mosalo
