#pragma once

#include <QWidget>

namespace mosalo {
class TagsManagerState;
class TagsSheetHeader;
class TagsSheetListView;
class TagsSheetText;
struct Tag;

// The edit list of the tags sheet: "Edit tags" with "Done", a hint, and every tag of the
// account in one row each: a drag handle where the order may change, the chip, how many kits
// carry it where that is known, and a chevron where a tag can be opened. A drop hands the
// whole new order to the manager state; a tap on a row asks the sheet to open the tag.
class TagsSheetEditList final : public QWidget {
    Q_OBJECT
public:
    explicit TagsSheetEditList(TagsManagerState &state, QWidget *parent = nullptr);
    ~TagsSheetEditList() override;

    void render();

Q_SIGNALS:
    void doneClicked();
    void tagClicked(const Tag &tag);

private:
    class Rows;
    void showTags();
    void drop(int from, int to);

    TagsManagerState &state_;
    TagsSheetHeader *header_ = nullptr;
    TagsSheetText *hint_ = nullptr;
    TagsSheetListView *list_ = nullptr;
    Rows *rows_ = nullptr;
};

} // namespace mosalo
