#pragma once

#include "models/tag.h"
#include "pages/tags/tags_manager.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;

namespace mosalo {
class DesktopPopoverRoute;
class DesktopWrapLayout;
class TagChip;

// The desktop editor of one kit's tags, the content of a 300-wide popover card: the chosen
// tags as chips followed by the query field, a hint line, one 30-high row per matching tag
// (plus a row that creates the typed label) and the key hints. It is driven from the field:
// the arrows move the highlight over the rows, Return picks the highlighted tag or creates the
// typed one, Escape closes the popover. A row's edit button opens a card beside the popover to
// rename, annotate, recolour or delete that tag. Every change goes through its
// TagsManagerState; the popover itself stores nothing.
class TagsPopover final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCardWidth = 300;
    static constexpr int kRowHeight = 30;
    static constexpr int kListMaxHeight = 289;
    static constexpr int kEditCardWidth = 224;

    explicit TagsPopover(TagsManagerInputs inputs, QWidget *parent = nullptr);
    // Saves the open tag before anything else goes.
    ~TagsPopover() override;

    // New inputs from the kit's controller: the rows follow on the next turn of the event loop.
    void setInputs(TagsManagerInputs inputs);
    [[nodiscard]] TagsManagerState &state() { return *state_; }

    // The rows: the matching tags, then the create row when a new tag can be made of the query.
    [[nodiscard]] int rowCount() const;
    [[nodiscard]] bool hasCreateRow() const;
    // The highlighted row, never past the last one: -1 while there are no rows.
    [[nodiscard]] int highlightedRow() const;
    // Where row `index` lies in the rows view (`rowsView()`).
    [[nodiscard]] QRect rowRect(int index) const;
    [[nodiscard]] QWidget *rowsView() const;
    // Where the create row's colour button lies in rowsView(); empty without a create row.
    [[nodiscard]] QRect colorButtonRect() const;
    // The action words of the key hints shown, in order ("move", "pick", "close").
    [[nodiscard]] QStringList keyHintWords() const;
    // The edit card beside the popover while one is open.
    [[nodiscard]] QWidget *editCard() const;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override; // language and theme changes
    void showEvent(QShowEvent *event) override;

private:
    class Rows;
    class KeyHints;

    [[nodiscard]] QCoro::Task<bool> confirmDelete(Tag tag, int kitCount);
    void buildLayout();
    void retranslate();
    void restyle();
    void render();
    // True when the chips changed (the card may need another height).
    bool renderChips();
    void fitRoute();

    void onTyped(const QString &text);
    void highlightRow(int index);
    void moveHighlight(int step);
    void showHighlightedRow();
    void activate();
    void pick(const Tag &tag);
    void create();
    QCoro::Task<> createTyped();
    void openColorMenu(const QPoint &globalPos);
    void edit(int row);
    QCoro::Task<> showEditCard(Tag tag, int row);

    std::unique_ptr<TagsManagerState> state_;
    int highlight_ = 0;
    QList<Tag> shownChips_;
    bool chipsShownOnce_ = false;

    QWidget *field_ = nullptr;
    DesktopWrapLayout *fieldFlow_ = nullptr;
    QList<TagChip *> chips_;
    QLineEdit *query_ = nullptr;
    QLabel *hint_ = nullptr;
    QWidget *listBox_ = nullptr;
    QScrollArea *list_ = nullptr;
    Rows *rows_ = nullptr;
    KeyHints *keyHints_ = nullptr;
    QPointer<DesktopPopoverRoute> editRoute_;
};

// Opens `popover` in its card under `anchor`, on the root navigator; completes when the popover
// has closed (Escape in its field, a click outside, a resize of the window).
QCoro::Task<> showTagsPopover(QWidget *anchor, TagsPopover *popover);

} // namespace mosalo
