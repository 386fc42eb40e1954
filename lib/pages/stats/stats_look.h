#pragma once

#include "models/currency.h"
#include "services/stats/stats_rules.h"

#include <QAbstractButton>
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QHBoxLayout;

namespace mosalo {

class StatsTexts;
class Project;
struct ThemeData;

// The vocabulary of the statistics screens: one look per layout (phone or computer) and theme
// brightness, the period-aware formatter, the bar chart, the card frame and the small shared
// views the sections are built from. The views keep no state of their own: the pages build them
// again from every new statistics state, and on a change of language or theme.

struct StatsShadow final {
    QColor color;
    QPointF offset;
    qreal blur = 0.0;
};

struct StatsLook final {
    bool computer = false;
    QColor pageBackground;
    QColor cardBackground;
    QColor text;
    QColor muted;
    QColor divider;
    // A 1-point outline around cards; invalid for none.
    QColor cardBorder;
    int cornerRadius = 12;
    std::optional<StatsShadow> shadow;
    QColor accent;
    QColor onAccent;
    QColor link;
    QColor track;
    QColor highlight;
    QColor bar;
    QColor deep;
    QColor grey;
    QColor estimateBackground;
    QColor estimateText;
    QColor estimateNote;

    // The phone look, light or dark.
    [[nodiscard]] static StatsLook phone(bool dark);
    // The computer look over the desktop theme's roles; its accents are the phone look's of the
    // same brightness.
    [[nodiscard]] static StatsLook computerFrom(const ThemeData &desktopRoles);
    // The looks of the theme in effect for `widget`.
    [[nodiscard]] static StatsLook phone(const QWidget *widget);
    [[nodiscard]] static StatsLook computerOf(const QWidget *widget);
};

// Formats the figures of one shown period in the catalogue's language.
class StatsFormat final {
public:
    StatsFormat(const StatsTexts &l10n,
        StatsPeriod period,
        int currentYear,
        std::optional<int> firstKitYear,
        Currency currency,
        bool moneyHidden);

    [[nodiscard]] const StatsTexts &l10n() const { return *l10n_; }
    [[nodiscard]] const StatsPeriod &period() const { return period_; }
    [[nodiscard]] int currentYear() const { return currentYear_; }
    [[nodiscard]] std::optional<int> firstKitYear() const { return firstKitYear_; }
    [[nodiscard]] const Currency &currency() const { return currency_; }
    [[nodiscard]] bool moneyHidden() const { return moneyHidden_; }

    // The narrow month name of a month bar, the year of a year bar.
    [[nodiscard]] QString bucketLabel(const StatsBucket &bucket) const;
    // The bar holding today while the current year or all time is shown; else the largest bar
    // (the first of equal ones, 0 when all are equal or there are none).
    [[nodiscard]] int highlightOf(const QList<StatsBucket> &buckets, const QDateTime &now) const;
    // "1 year 2 months"; anything under a month reads as one month.
    [[nodiscard]] QString months(double months) const;
    // "12 h": the whole hours.
    [[nodiscard]] QString hours(std::chrono::milliseconds duration) const;
    // How long ago `from` was at `to`: months, or the days (0 to 31) under a month.
    [[nodiscard]] QString age(const QDateTime &from, const QDateTime &to) const;
    // The amount rounded to whole units with the currency's symbol (the display currency when
    // none is given); "•••" while amounts are hidden.
    [[nodiscard]] QString money(double amount, const std::optional<Currency> &currency = {}) const;
    // The number in the language's decimal pattern.
    [[nodiscard]] QString number(double value) const;
    [[nodiscard]] QString shortDuration(std::chrono::milliseconds duration) const;
    [[nodiscard]] QString spentHeading() const;
    [[nodiscard]] QString noSales() const;
    [[nodiscard]] QString loggedHeading() const;
    // The kit's trimmed name, or its status's title when it has none.
    [[nodiscard]] QString kitName(const Project &kit) const;
    // The number rounded half away from zero, as the figures are shown.
    [[nodiscard]] static qint64 rounded(double value);

private:
    const StatsTexts *l10n_;
    StatsPeriod period_;
    int currentYear_;
    std::optional<int> firstKitYear_;
    Currency currency_;
    bool moneyHidden_;
};

struct StatsState;

// The format of a statistics state: its period, year, first kit year, currency and whether
// amounts are hidden.
[[nodiscard]] StatsFormat statsFormatOf(const StatsTexts &l10n, const StatsState &state);

// The text "•••" that stands for every hidden amount.
[[nodiscard]] QString statsHiddenAmount();

// One text in a fixed font and colour: a single line (cut with an ellipsis when `elide`, or
// first made smaller when shrinking), or wrapped between words up to `maxLines` lines (0: as
// many as it needs), where the last line allowed and a word wider than a line end in "…".
class StatsText final : public QWidget {
    Q_OBJECT
public:
    StatsText(
        const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr);

    [[nodiscard]] const QString &text() const { return text_; }
    [[nodiscard]] const QColor &color() const { return color_; }
    void setWrapping(int maxLines);
    void setAlignment(Qt::Alignment alignment);
    void setElide(bool elide);
    // One line that shrinks down to `smallestPixelSize` to fit its width before it is cut with
    // an ellipsis: for amounts and figures.
    void setShrinking(int smallestPixelSize);
    // The lines shown at `width` while wrapping.
    [[nodiscard]] const QStringList &linesAt(int width) const;
    // What is drawn at the present width, a line each.
    [[nodiscard]] QStringList shownLines() const;
    // The font the single line is drawn with at `width`.
    [[nodiscard]] QFont fittedFont(int width) const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    [[nodiscard]] QString shownText(int width) const;

    QString text_;
    QColor color_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    int maxLines_ = 1;
    bool elide_ = true;
    int smallestPixelSize_ = 0;
    // The wrapped lines at the last width asked for.
    mutable int linesWidth_ = -1;
    mutable QStringList lines_;
};

// A font of the user interface at a pixel size and weight.
[[nodiscard]] QFont statsFont(qreal pixelSize, QFont::Weight weight = QFont::Normal);

// The frame of a section: the look's card colour, corners, shadow and (computer) outline, with
// the content inside its margins (20 × 18 on the computer, 16 on the phone).
class StatsCard final : public QWidget {
    Q_OBJECT
public:
    StatsCard(const StatsLook &look, QWidget *content, QWidget *parent = nullptr);

    [[nodiscard]] QWidget *content() const { return content_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    StatsLook look_;
    QWidget *content_;
};

// A 32 × 32 button that shows or hides amounts: a crossed-out eye while they are hidden.
class StatsEyeButton final : public QAbstractButton {
    Q_OBJECT
public:
    StatsEyeButton(const StatsLook &look,
        bool hidden,
        std::function<void(bool hidden)> onChanged,
        QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    StatsLook look_;
    bool hidden_;
};

// One line of link-coloured text with a chevron at its end; the whole line is clickable.
class StatsHintLink final : public QAbstractButton {
    Q_OBJECT
public:
    StatsHintLink(const StatsLook &look,
        const QString &text,
        std::function<void()> onTap,
        QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    StatsLook look_;
};

// One column of the bar chart as it is drawn.
struct StatsBarColumn final {
    // The bar, in the chart's coordinates.
    QRectF bar;
    QColor color;
    // Empty when the column carries no value text.
    QString value;
    QString label;
    bool future = false;
};

// The bar chart of a list of buckets: value text, bar, label per column, the bar of today (or
// the largest) highlighted, future months as short track-coloured stubs.
class StatsBars final : public QWidget {
    Q_OBJECT
public:
    StatsBars(const StatsLook &look,
        QList<StatsBucket> buckets,
        const StatsFormat &format,
        const std::function<QString(double)> &valueLabel,
        const QString &semanticLabel,
        const QDateTime &now,
        QWidget *parent = nullptr);

    // The chart's height: 120 on the computer, 132 on the phone.
    [[nodiscard]] static int heightFor(const StatsLook &look);
    // The columns as they are drawn in a chart `width` wide.
    [[nodiscard]] QList<StatsBarColumn> columns(qreal width) const;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    StatsLook look_;
    QList<StatsBucket> buckets_;
    // What the columns show, worked out once.
    QList<QString> values_;
    QList<QString> labels_;
    QList<bool> future_;
    int highlight_ = 0;
};

// A horizontal meter with round ends: the track, and the colour over `fraction` (0 to 1).
class StatsMeter final : public QWidget {
    Q_OBJECT
public:
    StatsMeter(const StatsLook &look,
        double fraction,
        const QColor &color,
        int height,
        QWidget *parent = nullptr);

    [[nodiscard]] double fraction() const { return fraction_; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor track_;
    QColor color_;
    double fraction_;
};

// The records the sections hand to the list views.
struct StatsMoreLine final {
    QString amount;
    QString note;
};

struct StatsInfoRow final {
    std::optional<QString> caption;
    QString label;
    QString value;
    QList<StatsMoreLine> more;
    // The value is an amount: one line that shrinks to fit rather than wrapping.
    bool amount = false;
};

struct StatsShareRow final {
    int kits = 0;
    QString name;
};

struct StatsShapeSegment final {
    QColor color;
    int count = 0;
    QString name;
    QColor onColor;
};

// The small views the sections are built from.
// The title of a section with an optional view at its right end.
[[nodiscard]] QWidget *statsSectionTitle(
    const StatsLook &look, const QString &title, QWidget *trailing = nullptr);
// A big bold figure, two spaces and its label.
[[nodiscard]] QWidget *statsBigNumber(
    const StatsLook &look, const QString &figure, const QString &label = {});
// Info rows: columns on the computer (at least three), stacked rows on the phone; nothing for
// no rows.
[[nodiscard]] QWidget *statsInfoList(const StatsLook &look, const QList<StatsInfoRow> &rows);
// One info row as a column: the label, the value 4 below it, the caption and extra lines.
[[nodiscard]] QWidget *statsInfoColumn(const StatsLook &look, const StatsInfoRow &row);
// Extra lines: the amount, a space, the note in the muted colour.
[[nodiscard]] QWidget *statsMoreLines(const StatsLook &look,
    const QList<StatsMoreLine> &lines,
    Qt::Alignment alignment,
    qreal size = 13);
// A name and value over a meter (computer), or name, meter and value in a row (phone).
[[nodiscard]] QWidget *statsShareRow(const StatsLook &look,
    const QString &name,
    double fraction,
    const QString &value,
    const QColor &color);
// A swatch, the label, two spaces and the value.
[[nodiscard]] QWidget *statsLegendItem(
    const StatsLook &look, const QColor &color, const QString &label, const QString &value);
[[nodiscard]] QWidget *statsSubHeading(const StatsLook &look, const QString &text);
[[nodiscard]] QWidget *statsNote(const StatsLook &look, const QString &text);
// A line between rows.
[[nodiscard]] QWidget *statsDivider(const StatsLook &look);

// The period control: the Year / All time segments and, while a year is shown, the stepper
// between the first year with data and the current year.
class StatsPeriodControl final : public QWidget {
    Q_OBJECT
public:
    StatsPeriodControl(const StatsLook &look,
        const StatsPeriod &period,
        int currentYear,
        const QList<int> &yearsWithData,
        std::function<void(StatsPeriod)> setPeriod,
        QWidget *parent = nullptr);

    [[nodiscard]] int shownYear() const { return shownYear_; }
    [[nodiscard]] QAbstractButton *yearSegment() const { return yearSegment_; }
    [[nodiscard]] QAbstractButton *allTimeSegment() const { return allTimeSegment_; }
    // Null in all time.
    [[nodiscard]] QAbstractButton *backButton() const { return back_; }
    [[nodiscard]] QAbstractButton *forwardButton() const { return forward_; }

private:
    int shownYear_ = 0;
    QAbstractButton *yearSegment_ = nullptr;
    QAbstractButton *allTimeSegment_ = nullptr;
    QAbstractButton *back_ = nullptr;
    QAbstractButton *forward_ = nullptr;
};

} // namespace mosalo
