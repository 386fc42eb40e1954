#pragma once

#include "models/tag.h"
#include "pages/tags/views/tag_chip.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPaintDevice;
class QPainter;

namespace mosalo {
struct ThemeData;

// What a one-line chip row shows: the tags as chips of one size (label and colour, no remove
// button), `spacing` apart, aligned to the start or the end of the line.
struct TagChipLineData {
    QList<Tag> tags;
    TagChipSize size = TagChipSize::small;
    double spacing = 5.0;
    bool alignEnd = false;

    bool operator==(const TagChipLineData &) const = default;
};

// Where a chip row puts its pieces for one width, in the row's coordinates.
struct TagChipLineLayout {
    // How many tags show as chips, from the first.
    int shown = 0;
    QList<QRectF> chips;
    // "+N" for the N tags that did not fit, empty when all fit.
    QString moreText;
    QRectF more;
    // From the first chip's start to the end of the last piece.
    double contentWidth = 0.0;
};

// One line of tag chips that shows as many chips as fit the width it is given and counts the
// rest after them ("+3"). It decides with the count's width, not that of the next chip, and
// always shows the first chip, which shrinks and cuts its label when even it does not fit.
// Delegates draw the same line without a widget through paint().
class TagChipLine final : public QWidget {
    Q_OBJECT
public:
    explicit TagChipLine(TagChipLineData data = {}, QWidget *parent = nullptr);

    void setData(TagChipLineData data);
    [[nodiscard]] const TagChipLineData &data() const { return data_; }
    // The layout for the current width.
    [[nodiscard]] const TagChipLineLayout &currentLayout() const { return layout_; }

    // Every chip at its full width; empty for no tags.
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    // The layout for `width` (infinite or NaN: every tag), texts measured for `device`. Measures
    // each label at most once and stops at the first tag that does not fit.
    [[nodiscard]] static TagChipLineLayout layout(
        const TagChipLineData &data, double width, const QPaintDevice *device);
    // The colour of the count: #BDBDBD in a dark theme, #616161 in a light one.
    [[nodiscard]] static QColor moreColor(const ThemeData &theme);
    // Lays the line out for `box`'s width and draws it there.
    static void paint(
        QPainter &painter, const QRectF &box, const TagChipLineData &data, const ThemeData &theme);
    // Draws a line laid out before, from `box`'s top left corner.
    static void paint(QPainter &painter,
        const QRectF &box,
        const TagChipLineData &data,
        const TagChipLineLayout &layout,
        const ThemeData &theme);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override; // theme and font changes

private:
    void relayout();

    TagChipLineData data_;
    TagChipLineLayout layout_;
};

} // namespace mosalo
