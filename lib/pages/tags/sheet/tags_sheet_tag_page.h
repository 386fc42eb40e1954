#pragma once

#include "models/tag.h"

#include <QList>
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
namespace mosalo {
class TagChip;
class TagsManagerState;
class TagsSheetButton;
class TagsSheetHeader;
class TagsSheetText;

// The page of one tag in the tags sheet: a back button to the edit list, a large chip showing
// the tag as it will be saved, and, as the manager state allows, its name, its colour (ten
// swatches, taking effect at once), its note, and the delete button with how many kits carry
// it. The name and note are typed into the manager state's texts and saved by it when the page
// is left; a name another tag has shows an error and leaves the chip on the stored label.
class TagsSheetTagPage final : public QWidget {
    Q_OBJECT
public:
    explicit TagsSheetTagPage(TagsManagerState &state, QWidget *parent = nullptr);
    ~TagsSheetTagPage() override;

    // Shows the manager state's open tag; does nothing while none is open.
    void render();

Q_SIGNALS:
    void backClicked();
    void deleteClicked(const Tag &tag);

private:
    void onNameEdited(const QString &text);
    void fitNoteHeight();

    TagsManagerState &state_;
    TagsSheetHeader *header_ = nullptr;
    TagChip *preview_ = nullptr;
    QWidget *editor_ = nullptr;
    TagsSheetText *nameCaption_ = nullptr;
    QWidget *nameBox_ = nullptr;
    QLineEdit *name_ = nullptr;
    TagsSheetText *nameTaken_ = nullptr;
    TagsSheetText *colorCaption_ = nullptr;
    QList<TagsSheetButton *> swatches_;
    TagsSheetText *noteCaption_ = nullptr;
    QWidget *noteBox_ = nullptr;
    QPlainTextEdit *note_ = nullptr;
    QWidget *deleteSection_ = nullptr;
    TagsSheetButton *delete_ = nullptr;
    TagsSheetText *deleteHint_ = nullptr;
};

} // namespace mosalo
