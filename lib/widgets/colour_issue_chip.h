#pragma once

#include "models/colour_issue.h"

#include <QStringList>
#include <QWidget>

class QPaintDevice;
class QPainter;
class QRectF;

namespace mosalo {

struct ProjectColorsPalette;

// The pill that names a colour's issue ("Missing from kit", "Not enough · 2 bags short"): the
// label in the attention colour at 12 px, weight 600, on the attention fill, corners of 12, cut
// with an ellipsis after one or two lines. The label follows the language.
class ColourIssueChip final : public QWidget {
    Q_OBJECT
public:
    // `maxLines` is 1 or 2; other values are taken as the nearer of the two.
    ColourIssueChip(ColourIssue issue, int maxLines, QWidget *parent = nullptr);

    void setIssue(ColourIssue issue);
    [[nodiscard]] const ColourIssue &issue() const { return issue_; }
    [[nodiscard]] int maxLines() const { return maxLines_; }
    // The label in the current language, uncut.
    [[nodiscard]] const QString &text() const { return text_; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

    // The label's lines in a chip of `width`: at most `maxLines`, the last one cut with an
    // ellipsis when the text does not fit.
    [[nodiscard]] static QStringList lines(
        const QString &text, int maxLines, double width, const QPaintDevice *device);
    // The size a chip with `text` takes when it may be at most `maxWidth` wide.
    [[nodiscard]] static QSizeF sizeFor(
        const QString &text, int maxLines, double maxWidth, const QPaintDevice *device);
    // Paints a chip filling `box`, for delegates.
    static void paint(QPainter &painter,
        const QRectF &box,
        const QString &text,
        int maxLines,
        const ProjectColorsPalette &palette);
    [[nodiscard]] static QFont labelFont();

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void retranslate();

    ColourIssue issue_;
    int maxLines_ = 1;
    QString text_;
};

} // namespace mosalo
