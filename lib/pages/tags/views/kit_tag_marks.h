#pragma once

#include "models/tag.h"

#include <QList>
#include <QMargins>
#include <QPointer>
#include <QSizeF>
#include <QStringList>
#include <QWidget>

class QPainter;

namespace mosalo {
class PersonTagsScope;
struct ThemeData;

// How a kit's marks are drawn where they are used: over a grid cell's cover (5 marks of 9,
// 4 apart, on the image) or on a desktop tile (4 of 8, 3 apart, the tile's padding).
struct KitTagMarksStyle {
    int maxMarks = 5;
    double side = 9.0;
    double spacing = 4.0;
    QMargins padding;
    // Over a picture: the marks take the dark tones on a small dark backdrop, so that they stay
    // visible on any cover.
    bool onImage = false;

    bool operator==(const KitTagMarksStyle &) const = default;
};

// One kit's tags as a row of colour marks, in the order of the account's tag list; ids of
// deleted tags show nothing, and a kit without tags shows nothing at all (a zero size). It
// redraws when the account's tags change or its owner passes other ids. Delegates draw the
// same marks without a widget through paint().
class KitTagMarks final : public QWidget {
    Q_OBJECT
public:
    // `tags` may be null: no tags are shown.
    KitTagMarks(PersonTagsScope *tags,
        QStringList tagIds,
        KitTagMarksStyle style,
        QWidget *parent = nullptr);

    void setTagIds(const QStringList &tagIds);
    [[nodiscard]] const QStringList &tagIds() const { return tagIds_; }
    [[nodiscard]] const QList<Tag> &shownTags() const { return shown_; }
    [[nodiscard]] const KitTagMarksStyle &style() const { return style_; }

    [[nodiscard]] QSize sizeHint() const override;

    // The room the marks of `tags` take: backdrop and padding included, empty without tags.
    [[nodiscard]] static QSizeF sizeFor(const QList<Tag> &tags, const KitTagMarksStyle &style);
    // Draws the marks of `tags` (already in the account's order) from `box`'s top left corner.
    static void paint(QPainter &painter,
        const QRectF &box,
        const QList<Tag> &tags,
        const KitTagMarksStyle &style,
        const ThemeData &theme);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override; // theme changes

private:
    void render();

    QPointer<PersonTagsScope> scope_;
    QStringList tagIds_;
    KitTagMarksStyle style_;
    QList<Tag> shown_;
};

} // namespace mosalo
