#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QPainter;
class QPushButton;

namespace mosalo {

struct ThemeData;
struct ProjectColorsPalette;

// The pink of the legend scan's pills, current steps and badges, the same in both themes.
inline constexpr QRgb kLegendMarkColor = 0xFFA3007F;

// The legend scan's accent for links, icons and the change buttons: a deep pink on light
// themes, a light pink on dark ones.
[[nodiscard]] QColor legendAccentText(const QWidget *view);

// `text` as rich text (escaped) with the first occurrence of `part` in bold; the text plain and
// unchanged when `part` is empty or does not occur.
[[nodiscard]] QString legendBoldPart(const QString &text, const QString &part);

// A dashed rounded outline along `box` (stroke centred on it): dashes `dash` long, one starting
// every `period`, the last one cut where the outline ends.
void paintDashedOutline(QPainter &painter,
    const QRectF &box,
    qreal radius,
    const QColor &color,
    qreal width,
    qreal dash,
    qreal period);

enum class PictureFit { contain, cover, fill };

// A band across the shown part, in fractions of its height: the part outside it is veiled and
// the band outlined in the highlight colour.
struct PictureBand {
    double top = 0;
    double bottom = 1;
    bool operator==(const PictureBand &) const = default;
};

// A part of one decoded picture, drawn straight from it (never a cropped copy), fitted into the
// view's whole space. An empty view or an empty picture draws nothing.
class LegendPicturePart final : public QWidget {
    Q_OBJECT
public:
    explicit LegendPicturePart(QWidget *parent = nullptr);

    // The pixels of `picture` that `part` (fractions of its width and height; none: all of it)
    // covers, kept inside the picture and at least one pixel in each direction.
    [[nodiscard]] static QRect sourceRect(QSize picture, const std::optional<QRectF> &part);

    struct Placement {
        QRectF source; // drawn area of the picture
        QRectF destination; // where it goes in the view
    };
    // Where `source` goes in a view of `space` for `fit` and `alignment`; none when there is no
    // room or nothing to draw.
    [[nodiscard]] static std::optional<Placement> placement(
        const QRect &source, PictureFit fit, Qt::Alignment alignment, const QSizeF &space);

    void setPicture(const QImage &picture);
    void setPart(const std::optional<QRectF> &part);
    void setFit(PictureFit fit);
    void setAlignment(Qt::Alignment alignment);
    void setBand(const std::optional<PictureBand> &band);
    void setRadius(qreal radius);

    [[nodiscard]] const QImage &picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage picture_;
    std::optional<QRectF> part_;
    PictureFit fit_ = PictureFit::contain;
    Qt::Alignment alignment_ = Qt::AlignCenter;
    std::optional<PictureBand> band_;
    qreal radius_ = 0;
};

// The filled and outlined buttons of the legend scan's sheets and phone steps, the text link,
// and the small pill. Looks are set again on every theme change by the view that holds them.
void styleLegendPrimaryButton(QPushButton *button, const ThemeData &theme);
void styleLegendSecondaryButton(QPushButton *button,
    const ThemeData &theme,
    const ProjectColorsPalette &palette,
    bool onDark = false);
void styleLegendLinkButton(QPushButton *button, const QColor &accent, const ThemeData &theme);

// A fully rounded pink pill with white bold text.
class LegendMark final : public QWidget {
    Q_OBJECT
public:
    explicit LegendMark(QWidget *parent = nullptr, int pointSize = 11);
    void setText(const QString &text);
    [[nodiscard]] const QString &text() const { return text_; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString text_;
};

// Two buttons that stand side by side (the secondary first) when both labels fit in half the
// width, else one above the other (the primary on top).
class LegendButtonPair final : public QWidget {
    Q_OBJECT
public:
    LegendButtonPair(QPushButton *secondary, QPushButton *primary, QWidget *parent = nullptr);

    // Whether labels of these texts fit side by side in `width` (each measured in one line at
    // 16 px bold, plus 32).
    [[nodiscard]] static bool fitsSideBySide(
        const QFont &font, const QString &secondary, const QString &primary, int width);
    [[nodiscard]] bool isSideBySide() const { return sideBySide_; }
    // Lays the buttons out again for their current labels.
    void relayout();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPushButton *secondary_;
    QPushButton *primary_;
    QBoxLayout *layout_;
    bool sideBySide_ = true;
};

// The sample legend drawn in the scan's illustrations: `rows` rows of number, symbol and code.
class LegendDrawing final : public QWidget {
    Q_OBJECT
public:
    LegendDrawing(int rows, int rowHeight, int width, QWidget *parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int rows_;
    int rowHeight_;
    int width_;
};

} // namespace mosalo
