#pragma once

#include "l10n/localized_text.h"
#include "models/tag.h"

#include <QWidget>

#include <optional>

class QLineEdit;
namespace mosalo {
class Icon;
class TagsManagerState;
class TagsSheetButton;
class TagsSheetHeader;
class TagsSheetListView;
class TagsSheetText;

// The pick view of the tags sheet: the header ("Edit", the title with how many tags the kit
// has, "Done"), the query field and either the first-time page (while the account has no tags:
// the create row, a short explanation and, where tags can be created, four example tags) or one
// row per matching tag with a check mark, followed by the create row. A tap on a row toggles
// the tag through the manager state at once; the rest is reported to the sheet.
class TagsSheetPickView final : public QWidget {
    Q_OBJECT
public:
    struct Look {
        bool canEdit = false;
        // The caller's title in place of "Tags"; with one there is no subtitle.
        std::optional<LocalizedText> title;
        // The example tags are offered (there is a way to create them).
        bool offersExamples = false;
    };

    explicit TagsSheetPickView(TagsManagerState &state, QWidget *parent = nullptr);
    ~TagsSheetPickView() override;

    // Shows the manager state's tags, query and create row.
    void render(const Look &look);
    // Empties the query field and the picker's query.
    void clearQuery();
    // Takes the focus away from the query field.
    void dropFocus();

Q_SIGNALS:
    void editClicked();
    void doneClicked();
    void createClicked(const QString &label, TagColor color);
    void exampleClicked(const QString &label, TagColor color);

private:
    class Rows;
    void buildFirstTime(QWidget *page);
    void buildList(QWidget *page);
    void onQueryEdited(const QString &text);
    void requestCreate();

    TagsManagerState &state_;
    TagsSheetHeader *header_ = nullptr;
    QWidget *field_ = nullptr;
    Icon *fieldIcon_ = nullptr;
    QLineEdit *query_ = nullptr;
    TagsSheetButton *clear_ = nullptr;
    QWidget *firstTime_ = nullptr;
    QWidget *listPage_ = nullptr;
    TagsSheetButton *firstCreateRow_ = nullptr;
    TagsSheetText *firstTitle_ = nullptr;
    TagsSheetText *firstText_ = nullptr;
    TagsSheetText *examplesTitle_ = nullptr;
    QWidget *examples_ = nullptr;
    QList<TagsSheetButton *> exampleButtons_;
    TagsSheetListView *list_ = nullptr;
    Rows *rows_ = nullptr;
    TagsSheetButton *listCreateRow_ = nullptr;
    int listMinHeight_ = 0;
};

} // namespace mosalo
