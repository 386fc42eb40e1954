#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QPainter;

namespace mosalo {
struct ThemeData;

// The pink of the add chip: #FF79C6 in a dark theme, #C2009C in a light one.
[[nodiscard]] QColor tagAddChipColor(const ThemeData &theme);

// The chip that invites adding tags: a dashed rounded outline in the regular chip metrics,
// without fill, holding an optional plus icon and a label, all in tagAddChipColor(). It has no
// action of its own and lets every click through to the view around it, which reacts to it.
class TagAddChip final : public QWidget {
    Q_OBJECT
public:
    TagAddChip(QString label, bool showIcon, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    void setShowIcon(bool showIcon);
    [[nodiscard]] const QString &label() const { return label_; }
    [[nodiscard]] bool showsIcon() const { return showIcon_; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    // Draws the chip filling `box`, its label cut to the room left.
    static void paint(QPainter &painter,
        const QRectF &box,
        const QString &label,
        bool showIcon,
        const ThemeData &theme);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override; // theme changes

private:
    QString label_;
    bool showIcon_ = true;
};

} // namespace mosalo
