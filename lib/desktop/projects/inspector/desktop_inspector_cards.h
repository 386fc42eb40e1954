#pragma once

#include "blocs/running_timer/running_timer_state.h"
#include "models/currency.h"
#include "models/project.h"

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

class QVBoxLayout;

namespace mosalo {

class DesktopProjectsTexts;
class ColorCodesService;
class DesktopKitTagChips;
class LiveLoggedTime;
class PersonTagsScope;
class Pulsing;
class RunningTimerCubit;
class SecondTick;

// The pieces of the inspector's overview tab. Each takes the kit through render() or setKit()
// and updates its own children in place; none changes the kit.
namespace inspector_cards {

// The rating as stars: one "★" per whole point, halves rounded up, at most five; "—" when that
// gives no star (no rating, or one under half a point).
[[nodiscard]] QString ratingStars(double rating);

// The address a stored shop link opens: the text itself when it starts with an http(s) scheme,
// else the text after "https://". None when that is no web link (validateUrl) or its scheme is
// neither http nor https, so that nothing else ever reaches the system's URL handler.
[[nodiscard]] std::optional<QUrl> shopLinkAddress(const QString &stored);

// One bar of the sessions chart. `height` is the share of the chart's height (0.08 to 1).
struct SessionBar {
    std::chrono::milliseconds duration { 0 };
    QString tooltip;
    double height = 0.0;
    bool live = false;
    bool operator==(const SessionBar &) const = default;
};

// The sessions the chart shows: the kit's work log by start time, without the running sitting's
// own record (its live bar stands for it), the last six, or five beside a live bar.
[[nodiscard]] QList<WorkLogRecord> chartedSessions(
    const Project &kit, const std::optional<RunningTimerRunning> &running);
// The bars of `sessions`, plus the live bar of `running` time when given, with their heights
// against the longest bar.
[[nodiscard]] QList<SessionBar> sessionBars(const DesktopProjectsTexts &l10n,
    const QList<WorkLogRecord> &sessions,
    std::optional<std::chrono::milliseconds> running);

// The four key figures across the top: total time (kits only, live while the kit's timer runs),
// total cost, colours and rating, in equal cells with dividers between them.
class StatsStrip final : public QWidget {
    Q_OBJECT
public:
    StatsStrip(RunningTimerCubit &timer, SecondTick &tick, QWidget *parent = nullptr);

    void render(const Project &kit, const Currency &currency);

    // The cells' labels (upper case, as drawn) and values, left to right.
    [[nodiscard]] QStringList labels() const;
    [[nodiscard]] QStringList values() const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override; // theme changes

private:
    struct Cell {
        QString label;
        QString value;
        bool accent = false;
    };
    [[nodiscard]] QRect cellRect(int index) const;
    void placeLiveTime();
    void applyLiveTimeFont();

    LiveLoggedTime *liveTime_ = nullptr;
    bool showsTime_ = true;
    // Without the time cell, whose value is the live view.
    QList<Cell> cells_;
};

// A rounded, bordered card with a title and an optional trailing text on one baseline. A flush
// card puts a divider under the header and its body edge to edge (its rows draw their own
// dividers); any other card keeps its body inside its margins.
class InspectorCard : public QWidget {
    Q_OBJECT
public:
    InspectorCard(bool flush, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setTrailing(const QString &trailing);
    [[nodiscard]] const QString &title() const { return title_; }
    [[nodiscard]] const QString &trailing() const { return trailing_; }
    // Where the card's children go.
    [[nodiscard]] QVBoxLayout *body() const { return body_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override; // theme changes

private:
    void placeBody();
    [[nodiscard]] int headerHeight() const;

    bool flush_ = false;
    QString title_;
    QString trailing_;
    QVBoxLayout *body_ = nullptr;
};

// A small button of the overview: outlined, or a pill (the size row's button); an optional icon
// before its label.
class OverviewButton final : public QAbstractButton {
    Q_OBJECT
public:
    enum class Look { outlined, pill };
    OverviewButton(Look look, char16_t icon, QWidget *parent = nullptr);

    void setIcon(char16_t icon);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override; // theme changes

private:
    [[nodiscard]] QFont labelFont() const;

    Look look_ = Look::outlined;
    char16_t icon_ = 0;
};

// One line of the details card: the label on the left, the value at the end (two lines at most,
// then cut), and an optional trailing button that moves below the value when the row is narrow.
// A row with a tap action draws its value in the primary colour, and only the value takes the
// tap; a muted row draws it in the outline colour.
class DetailRow final : public QWidget {
    Q_OBJECT
public:
    explicit DetailRow(QWidget *parent = nullptr);

    void setLabel(const QString &label);
    void setValue(const QString &value);
    void setMuted(bool muted);
    void setLast(bool last);
    // None: the value takes no tap.
    void setOnTap(std::function<void()> onTap);
    // The trailing button (made on first use); hidden by setButtonShown(false).
    [[nodiscard]] OverviewButton *button();
    void setButtonShown(bool shown);

    [[nodiscard]] const QString &label() const { return label_; }
    [[nodiscard]] const QString &value() const { return value_; }
    [[nodiscard]] bool isMuted() const { return muted_; }
    [[nodiscard]] bool isTappable() const { return static_cast<bool>(onTap_); }
    [[nodiscard]] bool isLast() const { return last_; }
    [[nodiscard]] bool showsButton() const;
    // Where the value is drawn, in the row's coordinates.
    [[nodiscard]] QRect valueRect() const;
    // The value's lines as drawn (cut with an ellipsis).
    [[nodiscard]] QStringList valueLines() const;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override; // theme changes

private:
    struct Geometry {
        QRect label;
        QRect value;
        QStringList lines;
        QRect button;
        int height = 0;
    };
    [[nodiscard]] Geometry geometryFor(int width) const;
    [[nodiscard]] Geometry computeGeometry(int width) const;
    // Drops the geometry kept for the last width, then lays the row out again.
    void relayout();

    QString label_;
    QString value_;
    bool muted_ = false;
    bool last_ = false;
    std::function<void()> onTap_;
    OverviewButton *button_ = nullptr;
    // The geometry at the width last asked for; any change of text, button or theme drops it.
    mutable std::optional<std::pair<int, Geometry>> cached_;
};

// The tags line of the details card: "Tags" and the kit's chips at the end of the row; the whole
// row is one button ("Change tags") that opens the tags editor.
class TagsRow final : public QAbstractButton {
    Q_OBJECT
public:
    TagsRow(PersonTagsScope &tags, QWidget *parent = nullptr);

    void setTagIds(const QStringList &ids);
    [[nodiscard]] DesktopKitTagChips *chips() const { return chips_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override; // language and theme changes

private:
    void retranslate();

    DesktopKitTagChips *chips_ = nullptr;
    QString label_;
};

// Text in a small muted style on as many lines as it needs, 1.6 times the font size apart.
class NotesText final : public QWidget {
    Q_OBJECT
public:
    explicit NotesText(QWidget *parent = nullptr);

    void setText(const QString &text);
    [[nodiscard]] const QString &text() const { return text_; }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override; // theme changes

private:
    QString text_;
};

// The timeline's four rows: a dot (filled with the primary colour when the date is set), the
// label and the date or "Not set" at the end of the line, or under the label when the lines are
// too narrow for both.
class TimelineRows final : public QWidget {
    Q_OBJECT
public:
    struct Row {
        QString label;
        QString date; // "Not set" when the date is not
        bool set = false;
        bool operator==(const Row &) const = default;
    };
    explicit TimelineRows(QWidget *parent = nullptr);

    void setRows(QList<Row> rows);
    [[nodiscard]] const QList<Row> &rows() const { return rows_; }
    // Whether the dates stand under their labels (the row is too narrow for both on one line).
    [[nodiscard]] bool isStacked() const;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override; // theme changes

private:
    [[nodiscard]] bool stackedFor(int width) const;

    QList<Row> rows_;
};

// The sessions chart: one bar per session on the bottom edge, each with its tooltip; every bar
// but the last at 45 % opacity, a live last bar pulsing.
class SessionBarsView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 74;
    explicit SessionBarsView(QWidget *parent = nullptr);

    void setBars(QList<SessionBar> bars);
    [[nodiscard]] const QList<SessionBar> &bars() const { return bars_; }
    // Where a bar is drawn.
    [[nodiscard]] QRect barRect(int index) const;
    // The live bar's opacity now; 1 without a live bar.
    [[nodiscard]] double liveOpacity() const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override; // tooltips
    void paintEvent(QPaintEvent *event) override;

private:
    QList<SessionBar> bars_;
    // Lives only while the last bar is live.
    Pulsing *pulse_ = nullptr;
};

// "Add Past Time" and "View Log": side by side when both labels fit half the width, else one
// above the other across the whole width.
class SessionActions final : public QWidget {
    Q_OBJECT
public:
    SessionActions(std::function<void()> addPastTime,
        std::function<void()> viewLog,
        QWidget *parent = nullptr);

    [[nodiscard]] bool isStacked() const { return stackedFor(width()); }
    [[nodiscard]] OverviewButton *addButton() const { return add_; }
    [[nodiscard]] OverviewButton *viewLogButton() const { return viewLog_; }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override; // language and theme changes

private:
    [[nodiscard]] bool stackedFor(int width) const;
    void retranslate();
    void place();

    OverviewButton *add_ = nullptr;
    OverviewButton *viewLog_ = nullptr;
};

// The palette: one swatch per colour the kit needs, in the kit's order, wrapping onto further
// lines; the catalogue's colour of each, or the strongest surface colour for an unknown id. A
// click anywhere on it calls `onTap`.
class PaletteSwatches final : public QWidget {
    Q_OBJECT
public:
    PaletteSwatches(std::function<void()> onTap, QWidget *parent = nullptr);

    // Invalid colours are drawn in the fallback colour.
    void setColors(QList<QColor> colors);
    [[nodiscard]] const QList<QColor> &colors() const { return colors_; }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    [[nodiscard]] int perLine(int width) const;

    std::function<void()> onTap_;
    QList<QColor> colors_;
};

// The sessions card: the last sessions as bars (a live, pulsing one while the kit's timer runs,
// redrawn every second of it) with "last n", and the two actions.
class SessionsCard final : public InspectorCard {
    Q_OBJECT
public:
    SessionsCard(RunningTimerCubit &timer,
        SecondTick &tick,
        std::function<void()> addPastTime,
        std::function<void()> viewLog,
        QWidget *parent = nullptr);

    void setKit(const Project &kit);
    [[nodiscard]] SessionBarsView *barsView() const { return bars_; }
    [[nodiscard]] SessionActions *actions() const { return actions_; }

protected:
    void changeEvent(QEvent *event) override; // language changes

private:
    // Takes the timer's state for the kit; true when that changed and the card was drawn again.
    bool follow();
    void render();

    RunningTimerCubit &timer_;
    SecondTick &tick_;
    std::optional<Project> kit_;
    std::optional<RunningTimerRunning> running_;
    bool shown_ = false;
    QMetaObject::Connection ticking_;
    SessionBarsView *bars_ = nullptr;
    QWidget *gap_ = nullptr;
    SessionActions *actions_ = nullptr;
};

// The palette card: the swatches under "Palette" with the shortfall or the number of colours.
class PaletteCard final : public InspectorCard {
    Q_OBJECT
public:
    PaletteCard(ColorCodesService &colors, std::function<void()> onTap, QWidget *parent = nullptr);

    void setKit(const Project &kit);
    [[nodiscard]] PaletteSwatches *swatches() const { return swatches_; }

private:
    ColorCodesService &colors_;
    PaletteSwatches *swatches_ = nullptr;
};

} // namespace inspector_cards

} // namespace mosalo
