#pragma once

#include <QLayout>
#include <QList>

namespace mosalo {

// Lays its items out in lines like words: each at its size hint (the last one on a line cut to
// the width when it alone is wider), the next line when the width runs out. Lines are aligned
// to the start, centre or end as the layout's horizontal alignment says, and each item is
// centred vertically in its line. For the few chips of a filter panel or a kit's tags: it is
// not meant for long lists.
class DesktopWrapLayout final : public QLayout {
public:
    DesktopWrapLayout(int spacing, int lineSpacing, QWidget *parent = nullptr);
    ~DesktopWrapLayout() override;

    void addItem(QLayoutItem *item) override;
    [[nodiscard]] int count() const override;
    [[nodiscard]] QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    // Puts `widget` at `index` (clamped to the items there are).
    void insertWidget(int index, QWidget *widget);

    [[nodiscard]] Qt::Orientations expandingDirections() const override;
    [[nodiscard]] bool hasHeightForWidth() const override;
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Places the items in `rect` (only when `apply`) and gives the height they take.
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> items_;
    int spacing_ = 0;
    int lineSpacing_ = 0;
};

} // namespace mosalo
