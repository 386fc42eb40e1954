#pragma once

#include "models/tag.h"

#include <QFont>
#include <QString>
#include <QWidget>

#include <functional>

class QPaintDevice;
class QPainter;

namespace mosalo {
struct ThemeData;

// The sizes a tag chip comes in. Their metrics are tagChipMetrics().
enum class TagChipSize { regular, small, large, desktop };

// "TagChipSize.regular" and so on.
[[nodiscard]] QString toString(TagChipSize size);

// A chip size in logical pixels. The label is the font size at weight 600 for large chips and
// 500 for the others, with a line height of 1.2 times the font size.
struct TagChipMetrics {
    int minHeight = 28;
    int radius = 6;
    int padding = 10; // on both sides, none above or below
    double fontSize = 14.0;
    QFont::Weight weight = QFont::Medium;
    double lineHeight = 1.2;

    bool operator==(const TagChipMetrics &) const = default;
};

[[nodiscard]] TagChipMetrics tagChipMetrics(TagChipSize size);

// The UI font at a size in logical pixels that may have a fraction (the desktop chips' 11.5);
// whole sizes are set as pixel sizes, others through the point size at `device`'s resolution.
[[nodiscard]] QFont tagTextFont(double pixelSize, QFont::Weight weight, const QPaintDevice *device);
// The label font of a chip size, for text drawn on `device` (null: the primary screen).
[[nodiscard]] QFont tagChipLabelFont(TagChipSize size, const QPaintDevice *device);
// The room a one-line text needs in the size's label style: its advance rounded up to a whole
// pixel, plus one, so that a text given that room is never cut.
[[nodiscard]] int tagChipTextWidth(
    const QString &text, TagChipSize size, const QPaintDevice *device);
// A chip's height: the size's minimum height, or the label's line when that is taller.
[[nodiscard]] int tagChipHeight(TagChipSize size);

// One tag: its label on its colour, optionally followed by a remove button (a close icon one
// pixel larger than the text, with the tooltip "Remove <label>") that calls onRemove with the
// tag. Only the remove button reacts to the mouse; clicks elsewhere go to the view around it.
// Given less width than sizeHint(), the label is cut with an ellipsis and the button keeps its
// room.
class TagChip final : public QWidget {
    Q_OBJECT
public:
    using OnRemove = std::function<void(const Tag &)>;

    // Without onRemove the chip has no remove button.
    TagChip(Tag tag, TagChipSize size, OnRemove onRemove = {}, QWidget *parent = nullptr);
    ~TagChip() override;

    void setTag(const Tag &tag);
    [[nodiscard]] const Tag &tag() const { return tag_; }
    [[nodiscard]] TagChipSize chipSize() const { return size_; }
    [[nodiscard]] bool hasRemoveButton() const { return removeButton_ != nullptr; }
    // The label as drawn at the current width (cut with an ellipsis when it does not fit).
    [[nodiscard]] QString shownLabel() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    // Draws a chip without remove button filling `box`: the rounded fill and the label, cut to
    // the box. For delegates and composite views that draw chips without widgets.
    static void paint(QPainter &painter,
        const QRectF &box,
        const QString &label,
        TagColor color,
        TagChipSize size,
        const ThemeData &theme);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override; // language and theme changes

private:
    class RemoveButton;
    void retranslate();
    void placeRemoveButton();
    // Room the remove button takes after the label: the gap and the icon; 0 without one.
    [[nodiscard]] int removeRoom() const;
    [[nodiscard]] QRectF labelBox() const;

    Tag tag_;
    TagChipSize size_ = TagChipSize::regular;
    OnRemove onRemove_;
    RemoveButton *removeButton_ = nullptr;
};

} // namespace mosalo
