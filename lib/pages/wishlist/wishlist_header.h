#pragma once

#include "l10n/localized_text.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;

namespace mosalo {

// The large tool buttons above the phone wishlist, in the order they stand in the row.
enum class WishlistAction { kitCheck, canvasSizes, shopLink };

// "WishlistAction.kitCheck".
[[nodiscard]] QString toString(WishlistAction action);

// The tool actions the wishlist offers while the features are as given: none at all while the
// canvas-size tools are off (the other two are then not offered here either); otherwise the kit
// check (when on), the canvas sizes, and the shop link (when kit autofill is on), in that order.
[[nodiscard]] QList<WishlistAction> wishlistActions(
    bool canvasSizesOn, bool kitCheckOn, bool autofillOn);

// What each action button does when tapped; the row only calls them. An action without one does
// nothing.
struct WishlistActionTaps {
    std::function<void()> kitCheck;
    std::function<void()> canvasSizes;
    std::function<void()> shopLink;
};

// The row of equal, rounded tool buttons above the phone wishlist: nothing (zero size) without
// actions; otherwise the buttons 8 apart inside 12 at the start, top and end and 4 below. One
// button stands wide (icon beside a one-line label); two or three stand narrow (icon above a
// label of up to two lines), tall enough for two label lines at the text scale in use.
class WishlistActionRow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPaddingSide = 12;
    static constexpr int kPaddingTop = 12;
    static constexpr int kPaddingBottom = 4;
    static constexpr int kSpacing = 8;

    WishlistActionRow(
        QList<WishlistAction> actions, WishlistActionTaps taps, QWidget *parent = nullptr);

    // 56 for a single button; otherwise room for two label lines: 2 × (16 × text scale) + 66.
    [[nodiscard]] static int buttonHeight(qsizetype count, qreal textScale);
    // The row's height: 0 without actions, else the button height and the padding (16).
    [[nodiscard]] static int heightFor(const QList<WishlistAction> &actions, qreal textScale);
    // Every space directly before "?", "!", ":" or ";" becomes a no-break space, so that such a
    // mark never starts a line on its own.
    [[nodiscard]] static QString keepMarksWithWord(const QString &label);

    // The factor the user's text size stands at (1 = normal); the labels and the height follow.
    void setTextScale(qreal scale);
    [[nodiscard]] qreal textScale() const { return textScale_; }
    [[nodiscard]] const QList<WishlistAction> &actions() const { return actions_; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    class ActionButton;

    void retranslate();
    void place();

    QList<WishlistAction> actions_;
    QList<ActionButton *> buttons_;
    qreal textScale_ = 1.0;
};

// The top of the phone wishlist: the action row over the search field, which gets a box 50
// high; without actions the field alone. The field offers no kit-check button of its own.
class WishlistHeader final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSearchHeight = 50;

    // `hint` none: the field's own "Search".
    WishlistHeader(QList<WishlistAction> actions,
        WishlistActionTaps taps,
        std::optional<LocalizedText> hint,
        QWidget *parent = nullptr);

    // The action row's height and the search box's.
    [[nodiscard]] static int heightFor(const QList<WishlistAction> &actions, qreal textScale);

    void setTextScale(qreal scale);
    [[nodiscard]] QLineEdit *searchField() const { return search_; }
    // Null without actions.
    [[nodiscard]] WishlistActionRow *actionRow() const { return row_; }

Q_SIGNALS:
    // The text as the user typed it, on every change.
    void searchEdited(const QString &text);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QList<WishlistAction> actions_;
    std::optional<LocalizedText> hint_;
    WishlistActionRow *row_ = nullptr;
    QLineEdit *search_ = nullptr;
    qreal textScale_ = 1.0;
};

} // namespace mosalo
