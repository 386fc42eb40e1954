#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QMargins>
#include <QString>
#include <QWidget>

namespace mosalo {

// Small painted views of the kit colour sheet. They keep the colours they are given: the sheet
// builds them again when the theme changes.

// The UI font at a pixel size and weight.
[[nodiscard]] QFont colorSheetFont(int pixelSize, QFont::Weight weight = QFont::Normal);

// Text cut with an ellipsis after `maxLines` lines, as tall as the lines it shows.
class ClampedLabel final : public QWidget {
    Q_OBJECT
public:
    ClampedLabel(QString text, QFont font, QColor color, int maxLines, QWidget *parent = nullptr);

    [[nodiscard]] const QString &text() const { return text_; }
    // The lines shown at the current width.
    [[nodiscard]] QStringList shownLines() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QStringList linesFor(double width) const;

    QString text_;
    QFont font_;
    QColor color_;
    int maxLines_ = 1;
};

// How a sheet button is drawn.
struct SheetButtonLook {
    QColor fill; // invalid: none
    QColor border; // invalid: none
    QColor text;
    int radius = 12;
    int minHeight = 44;
    QFont font;
    int maxLines = 2;
    Qt::Alignment alignment = Qt::AlignCenter;
    QMargins padding { 12, 6, 12, 6 };
};

// A button whose text wraps to at most `look.maxLines` lines, with an optional icon before or
// after it. A disabled one is drawn faded.
class SheetButton final : public QAbstractButton {
    Q_OBJECT
public:
    SheetButton(QString text, SheetButtonLook look, QWidget *parent = nullptr);

    void setLeadingIcon(char16_t codePoint) { leadingIcon_ = codePoint; }
    void setTrailingIcon(char16_t codePoint) { trailingIcon_ = codePoint; }
    [[nodiscard]] const SheetButtonLook &look() const { return look_; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] int iconsWidth() const;
    [[nodiscard]] QStringList linesFor(double width) const;

    SheetButtonLook look_;
    char16_t leadingIcon_ = 0;
    char16_t trailingIcon_ = 0;
};

// A square (or, with a radius of half its side, round) icon button with a tooltip.
class SquareIconButton final : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        int side = 44;
        int radius = 12;
        int iconSize = 22;
        QColor fill;
        QColor border; // invalid: none
        QColor icon;
    };

    SquareIconButton(char16_t codePoint, QString toolTip, Look look, QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char16_t codePoint_ = 0;
    Look look_;
};

// The spares amount of the stepper: the number large and bold over a dotted line, the unit
// under it. Pressing it opens the exact-amount field.
class SparesAmountButton final : public QAbstractButton {
    Q_OBJECT
public:
    SparesAmountButton(
        QString amount, QString unit, QColor text, QColor muted, QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString unit_;
    QColor textColor_;
    QColor muted_;
};

} // namespace mosalo
