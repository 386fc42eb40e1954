#pragma once

#include "models/tag.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace mosalo {
class TagPickerController;

// What a tags editor view (the desktop popover, the phone sheet) is given.
struct TagsManagerInputs {
    using CreateTag = std::function<QCoro::Task<std::optional<Tag>>(QString, TagColor)>;

    QList<Tag> chosenTags;
    QList<Tag> allTags;
    // The chosen tags as the editor showed them before the person's change, and after it
    // (required).
    std::function<void(const QList<Tag> &shown, const QList<Tag> &chosen)> onChange;
    CreateTag onCreate; // empty: no creating
    std::function<void(const QList<Tag> &)> onReorder; // empty: no reordering
    std::function<void(const Tag &)> onUpdate; // empty: no editing
    std::function<void(const Tag &)> onDelete; // empty: no deleting
    bool severalKits = false;
    // Tag id → kits carrying it; none when usage is not known (then a delete always asks).
    std::optional<QHash<QString, int>> kitCounts;
    int kitCount = 1;
};

// The behaviour both tags editors share, owned by the popover and by the sheet: it keeps the
// picker in step with the inputs and turns the person's actions into the inputs' callbacks,
// asking before a tag that is on kits is deleted. It draws nothing and writes nothing itself.
// The open tag's name and note are held here as plain texts (nameText(), noteText()); the view
// keeps its fields and these in step with setNameText()/setNoteText(), which do not notify.
class TagsManagerState final : public QObject {
    Q_OBJECT
public:
    // How the view asks before a tag on kits is deleted: true to delete. The popover and the
    // sheet each show their own question. `kitCount` is the number of kits carrying the tag, or
    // -1 when that is not known.
    using ConfirmDelete = std::function<QCoro::Task<bool>(const Tag &tag, int kitCount)>;

    TagsManagerState(
        TagsManagerInputs inputs, ConfirmDelete confirmDelete, QObject *parent = nullptr);
    // Saves the open tag.
    ~TagsManagerState() override;

    // A rebuild with new inputs: the callbacks apply at once; the tags are taken again on the
    // next turn of the event loop when the lists differ. The query, the open tag and the colour
    // choice survive; an open tag that has gone from the list is closed then.
    void setInputs(TagsManagerInputs inputs);
    [[nodiscard]] const TagsManagerInputs &inputs() const { return inputs_; }
    [[nodiscard]] TagPickerController &picker() { return *picker_; }
    [[nodiscard]] const TagPickerController &picker() const { return *picker_; }

    [[nodiscard]] const std::optional<QString> &openTagId() const { return openTagId_; }
    // The open tag as the working list holds it now, none when no tag is open.
    [[nodiscard]] std::optional<Tag> openedTag() const;
    [[nodiscard]] const QString &nameText() const { return nameText_; }
    void setNameText(const QString &text) { nameText_ = text; }
    [[nodiscard]] const QString &noteText() const { return noteText_; }
    void setNoteText(const QString &text) { noteText_ = text; }
    [[nodiscard]] bool isCreating() const { return creating_; }

    // The tag's count from the inputs' kit counts (0 when absent), none without kit counts.
    [[nodiscard]] std::optional<int> kitsWith(const Tag &tag) const;
    [[nodiscard]] bool canCreate() const { return bool(inputs_.onCreate); }
    [[nodiscard]] bool canReorderTags() const { return bool(inputs_.onReorder); }
    [[nodiscard]] bool canOpenTags() const { return inputs_.onUpdate || inputs_.onDelete; }

    // Toggles the tag in the picker and hands the chosen tags to on change, every time.
    void toggle(const Tag &tag);
    // Creates a tag through `by` when given (the sheet's examples), else on create, then
    // chooses it. False without a way to create, while another create runs, when none came
    // back or when this state was destroyed meanwhile; an error of the action passes on.
    QCoro::Task<bool> create(QString label, TagColor color, TagsManagerInputs::CreateTag by = {});
    // Moves a tag in the picker and hands the whole list to on reorder.
    void reorder(int from, int to);
    // Opens the tag for editing: the name and note texts take its label and note.
    void openTag(const Tag &tag);
    // Saves the name and note texts of the open tag through on update when they change it.
    void saveOpenTag();
    // Saves, then closes the open tag.
    void closeTag();
    // Takes effect at once: on update with the recoloured tag when the colour differs.
    void recolour(const Tag &tag, TagColor color);
    // Asks first unless the tag is known to be on no kit; then drops it from the working list,
    // calls on delete and, when it was chosen, on change without it. False without on delete,
    // for a tag no longer in the list, when not confirmed or when this state was destroyed while
    // asking.
    QCoro::Task<bool> deleteTag(Tag tag);

Q_SIGNALS:
    // Anything a view shows changed: the picker's state, the open tag, the creating flag.
    void changed();

private:
    void takeTags();
    void setOpenTagId(std::optional<QString> id);

    TagsManagerInputs inputs_;
    ConfirmDelete confirmDelete_;
    TagPickerController *picker_ = nullptr;
    std::optional<QString> openTagId_;
    QString nameText_;
    QString noteText_;
    bool creating_ = false;
    bool takeTagsPending_ = false;
};

} // namespace mosalo
