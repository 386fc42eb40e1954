#pragma once

#include "models/tag.h"

#include <QList>
#include <QMargins>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QPainter;

namespace mosalo {
class PersonTagsScope;
class TagChipLine;
struct TagChipLineData;
struct ThemeData;

// What the list rows put around a kit's chip line: 5 above, nothing elsewhere.
inline const QMargins kKitChipLinePadding { 0, 5, 0, 0 };

// One kit's tags as one line of small chips under a list row, in the order of the account's
// tag list, as many as fit and a count of the rest; ids of deleted tags show nothing, and a kit
// without tags shows nothing at all (a zero size). It redraws when the account's tags change
// or its owner passes other ids. Delegates draw the same line without a widget through
// paint().
class KitChipLine final : public QWidget {
    Q_OBJECT
public:
    // `tags` may be null: no tags are shown.
    KitChipLine(PersonTagsScope *tags,
        QStringList tagIds,
        QMargins padding = kKitChipLinePadding,
        QWidget *parent = nullptr);

    void setTagIds(const QStringList &tagIds);
    [[nodiscard]] const QStringList &tagIds() const { return tagIds_; }
    [[nodiscard]] const QList<Tag> &shownTags() const;
    // The line inside the padding.
    [[nodiscard]] TagChipLine *line() const { return line_; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    // The line a kit's tags (already in the account's order) are shown in: small chips, 5
    // apart, from the start.
    [[nodiscard]] static TagChipLineData lineData(const QList<Tag> &tags);
    // Draws the line of `tags` inside `box` less the padding; nothing without tags.
    static void paint(QPainter &painter,
        const QRectF &box,
        const QList<Tag> &tags,
        const QMargins &padding,
        const ThemeData &theme);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void placeLine();

    QPointer<PersonTagsScope> scope_;
    QStringList tagIds_;
    QMargins padding_;
    TagChipLine *line_ = nullptr;
};

} // namespace mosalo
