#pragma once

#include "l10n/localized_text.h"
#include "pages/tags/kit_tags_host.h"
#include "pages/tags/tags_manager.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace mosalo {
class FilledShape;
class TagsSheetEditList;
class TagsSheetPickView;
class TagsSheetTagPage;

// What the tags sheet is given: the inputs of every tags editor, and the sheet's own three.
struct TagsSheetInputs {
    TagsManagerInputs manager;
    // Creates the first-time example tags; empty: the sheet's on create makes them.
    TagsManagerInputs::CreateTag onCreateExample;
    // Told each time the person enters the edit list.
    std::function<void()> onEditModeOpened;
    // Replaces "Tags" as the pick view's title; with one the pick view has no subtitle.
    std::optional<LocalizedText> title;
};

// The phone layout's tags editor, a bottom sheet with three views: picking the tags of one
// kit (or of a filter), the edit list of the account's tags, and the page of one tag. It owns
// the manager state and decides which view shows: the pick view whenever the account has no
// tags or nothing may be managed, the edit list when the open tag has gone. Leaving the tag page
// saves the typed name and note, as does closing the sheet. The desktop never shows it.
class TagsSheet final : public QWidget {
    Q_OBJECT
public:
    enum class View { pick, edit, tag };

    // The room the sheet leaves above itself in its host.
    static constexpr int kTopGap = 96;
    static constexpr int kCornerRadius = 20;

    explicit TagsSheet(TagsSheetInputs inputs, QWidget *parent = nullptr);
    // Saves the open tag's name and note.
    ~TagsSheet() override;

    // A rebuild with new inputs (the kit's host after the repository published).
    void setInputs(TagsSheetInputs inputs);
    [[nodiscard]] TagsManagerState &state() { return *state_; }

    [[nodiscard]] View requestedView() const { return requested_; }
    [[nodiscard]] View shownView() const;
    // The account has tags and at least one of reordering, editing and deleting is possible.
    [[nodiscard]] bool canEdit() const;

    // The back gesture: closes the sheet from the pick view, else steps back one view.
    void back();

protected:
    void changeEvent(QEvent *event) override; // language and theme changes

private:
    void render();
    void restyle();
    void stepBack();
    void startEditing();
    void openTag(const Tag &tag);
    void closeSheet();
    QCoro::Task<> create(QString label, TagColor color);
    QCoro::Task<> createExample(QString label, TagColor color);
    QCoro::Task<> deleteTag(Tag tag);
    void setRequested(View view);

    TagsSheetInputs inputs_;
    std::unique_ptr<TagsManagerState> state_;
    View requested_ = View::pick;
    FilledShape *grabber_ = nullptr;
    TagsSheetPickView *pick_ = nullptr;
    TagsSheetEditList *edit_ = nullptr;
    TagsSheetTagPage *tagPage_ = nullptr;
};

// Opens `sheet` as a bottom sheet on the root navigator over `caller`, under the route name
// "Tags"; completes when it closes. A tap above the sheet closes it from 600 ms after it opened;
// Escape is the back gesture (TagsSheet::back).
QCoro::Task<> showTagsSheet(QWidget *caller, TagsSheet *sheet);

// The sheet over one kit's KitTagsController, with every action of the controller; the
// controller is made once, when the sheet opens, and closed with it.
QCoro::Task<> openKitTagsSheet(QWidget *caller, KitTagsHost::MakeController make);

} // namespace mosalo
