#pragma once

#include "models/tag.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <QWidget>

class QPainter;

namespace mosalo {
struct ThemeData;

// What a row of marks shows: a mark of `side` for each of the first `maxMarks` tags, in list
// order, `spacing` apart. Tags beyond that get no mark and no count.
struct TagMarksRowData {
    QList<Tag> tags;
    int maxMarks = 5;
    double side = 9.0;
    double spacing = 4.0;

    // The number of marks drawn.
    [[nodiscard]] int markCount() const;
    // As wide as the marks, as high as one; empty without marks.
    [[nodiscard]] QSizeF size() const;
    // What assistive technology hears: every tag's label (also those without a mark), ", "
    // between them.
    [[nodiscard]] QString spokenLabel() const;

    bool operator==(const TagMarksRowData &) const = default;
};

// A row of tag colour marks, for covers, tiles and filter rows. Delegates draw the same row
// without a widget through paint().
class TagMarksRow final : public QWidget {
    Q_OBJECT
public:
    explicit TagMarksRow(TagMarksRowData data = {}, QWidget *parent = nullptr);

    void setData(TagMarksRowData data);
    [[nodiscard]] const TagMarksRowData &data() const { return data_; }

    [[nodiscard]] QSize sizeHint() const override;

    // Draws the row from the top left corner of `box`, with the tones of `theme`'s brightness.
    static void paint(
        QPainter &painter, const QRectF &box, const TagMarksRowData &data, const ThemeData &theme);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override; // theme changes

private:
    TagMarksRowData data_;
};

} // namespace mosalo
