#pragma once

#include "pages/projects/colors_picker/colors_picker_bloc.h"

#include <QAbstractScrollArea>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimer>

#include <vector>

class QVariantAnimation;

namespace mosalo {

// A colour's row text: its code (its id when it has none), followed directly by its name in
// parentheses when the name is not empty: "A12(Rose)".
[[nodiscard]] QString colorsPickerRowText(const ColorCodeItem &color);

// The phone picker's list: a header the user reveals by pulling the list down (hidden above the
// first section at the start), then sections whose headers stay pinned at the top while their
// colours scroll. Each colour is a row with its swatch, "code(name)" and a tick or the add
// text; a click on a row or on a header's arrow is handed to the owner, which changes the
// content. Rows are painted, never one widget each.
class ColorsPickerList final : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kSectionHeaderHeight = 48;
    static constexpr int kRowHeight = 56;
    static constexpr int kSwatchSide = 40;
    // The width of a section header's arrow button, at its end.
    static constexpr int kArrowWidth = 56;

    // `header` becomes a child of the list's viewport.
    ColorsPickerList(QWidget *header, int headerHeight, QWidget *parent = nullptr);
    ~ColorsPickerList() override;

    // Keeps the header's revealed or hidden place.
    void setHeaderHeight(int height);
    [[nodiscard]] int headerHeight() const { return headerHeight_; }
    // The sections to show (none of them empty), which of them are collapsed and which colours
    // are ticked.
    void setContent(QList<ColorsPickerSectionData> sections,
        const QStringList &collapsed,
        const QStringList &ticked);
    void setAddText(const QString &text);

    // How much of the header shows, 0 (hidden) to 1.
    [[nodiscard]] double revealed() const;
    // Shows or hides the header at once.
    void setRevealed(bool revealed);
    // The content's top y of each shown section header and of each row, for tests and views.
    [[nodiscard]] int sectionTop(const QString &name) const;
    [[nodiscard]] int rowTop(const QString &colorId) const;
    // The colour id of the row at `viewportPoint`, or the name of the section whose header
    // (or pinned header) is there; empty elsewhere.
    [[nodiscard]] QString colorAt(const QPoint &viewportPoint) const;
    [[nodiscard]] QString sectionAt(const QPoint &viewportPoint) const;
    [[nodiscard]] QStringList shownSections() const;
    [[nodiscard]] QStringList shownColors() const;

Q_SIGNALS:
    void colorClicked(const QString &colorId);
    void sectionToggled(const QString &sectionName);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    struct Item {
        int top = 0;
        // The section's index; colorIndex -1 for its header.
        qsizetype section = 0;
        qsizetype colorIndex = -1;
    };

    void layOutItems();
    void updateScrollRange();
    void placeHeader();
    // The item at content height `y`, or -1.
    [[nodiscard]] qsizetype itemAt(int y) const;
    // The section whose header is pinned at the top, or -1 when none is.
    [[nodiscard]] qsizetype pinnedSection() const;
    // Where the pinned header is drawn: 0, or higher while the next header pushes it out.
    [[nodiscard]] int pinnedOffset(qsizetype section) const;
    [[nodiscard]] int contentHeight() const;
    void paintSectionHeader(QPainter &painter, const QRect &box, qsizetype section) const;
    void paintRow(QPainter &painter, const QRect &box, const ColorCodeItem &color) const;
    // After the user stopped scrolling with the header half shown: shows or hides it wholly.
    void settleHeader();

    QWidget *header_ = nullptr;
    int headerHeight_ = 0;
    QList<ColorsPickerSectionData> sections_;
    QSet<QString> collapsed_;
    QSet<QString> ticked_;
    QString addText_;
    std::vector<Item> items_;
    QTimer settleTimer_;
    QVariantAnimation *settling_ = nullptr;
};

} // namespace mosalo
