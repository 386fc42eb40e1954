/*
 * Edits one work session through several controls that all show the same draft: day row, length
 * presets, typed times, timeline and breaks bar. Each gesture computes a new draft from the
 * current one and hands it to change(), which emits it without storing it; the host answers with
 * setDraft(). refresh() then derives the visible state from the draft, the current time, the
 * format and a few flags. The first draft also fixes what later ones don't alter: the end that
 * earns the "now" badge and whether the breaks part starts open. The small widgets at the top
 * paint themselves from the palette, and the time boxes parse what is typed into them.
 */
#include "widgets/time_entry/session_editor.h"

#include "l10n/app_localizations.h"
#include "styles/app_theme.h"
#include "utils/clock.h"
#include "widgets/icon.h"
#include "widgets/localized_texts.h"
#include "widgets/time_entry/breaks_bar_view.h"
#include "widgets/time_entry/session_timeline_model.h"
#include "widgets/time_entry/session_timeline_view.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace mosalo {

namespace {

using std::chrono::minutes;

constexpr char16_t kPreviousIcon = 0xE5CB; // chevron_left
constexpr char16_t kNextIcon = 0xE5CC; // chevron_right
constexpr char16_t kCalendarIcon = 0xE935; // calendar_today
constexpr char16_t kAddIcon = 0xE145; // add

// Rows are inset 24 points, the day row 12 and the timeline and breaks bar 2 (their tracks have
// insets of their own, so they line up with the other rows).
constexpr int kRowInset = 24;
constexpr int kDayRowInset = 12;
constexpr int kTrackRowInset = 2;
constexpr int kStatusHeight = 24;
constexpr int kFieldRadius = 10;
// The length of the break that addBreak() starts with.
constexpr minutes kAddedBreak { 15 };
// The chips are created, labelled and checked by index into this list, so chips_ needs a place for
// each entry.
constexpr std::array<minutes, 4> kPresets { minutes(30), minutes(60), minutes(120), minutes(180) };

QFont fontOf(int pixelSize, QFont::Weight weight)
{
    // Sizes are in pixels because the shrinking loops read pixelSize() back, and Qt reports -1
    // there for a font set in points.
    TextStyle style;
    style.pixelSize = pixelSize;
    style.weight = weight;
    return style.font();
}

QString css(const QColor &colour)
{
    // The alpha is kept and comes first, as Qt style sheets read it: half-transparent red becomes
    // #80ff0000.
    return colour.name(QColor::HexArgb);
}

QColor withAlpha(QColor colour, double alpha)
{
    // Scales the alpha the colour already has instead of replacing it: 0.5 with a factor of 0.3
    // gives 0.15.
    colour.setAlphaF(float(colour.alphaF() * alpha));
    return colour;
}

QString labelStyle(const QColor &colour, int pixelSize, int weight)
{
    return QStringLiteral("color: %1; background: transparent; font-size: %2px; font-weight: %3;")
        .arg(css(colour))
        .arg(pixelSize)
        .arg(weight);
}

} // namespace

namespace session_editor {

// One line of text drawn centred, shrunk until it fits (the worked time) or cut with an
// ellipsis (the status line).
class FittedLabel final : public QWidget {
public:
    enum class Overflow { shrink, elide };

    FittedLabel(QFont font, Overflow overflow, QWidget *parent)
        : QWidget(parent)
        , font_(std::move(font))
        , overflow_(overflow)
    {
        // The text's width plays no part in the layout, so a long text can't widen the editor; it
        // adapts to the width it is given.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // Taken from the full-size font, so the rows below don't move when the text shrinks.
        setFixedHeight(QFontMetrics(font_).height() + 4);
    }

    void setText(const QString &text)
    {
        if (text == text_)
            return;
        text_ = text;
        // The text is painted by hand, so assistive technology learns it only through the
        // accessible name.
        setAccessibleName(text);
        update();
    }
    [[nodiscard]] const QString &text() const { return text_; }
    void setColour(const QColor &colour)
    {
        colour_ = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        QFont font = font_;
        QString shown = text_;
        if (overflow_ == Overflow::shrink) {
            // Measures again at each size, from the font's own down to 9, and stops at the first
            // that fits. The stored font_ is left alone, so a wider widget gets the large text
            // back.
            for (int size = font_.pixelSize(); size > 8; --size) {
                font.setPixelSize(size);
                if (QFontMetrics(font).horizontalAdvance(text_) <= width())
                    break;
            }
        } else {
            shown = QFontMetrics(font).elidedText(text_, Qt::ElideRight, width());
        }
        painter.setFont(font);
        painter.setPen(colour_);
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, shown);
    }

private:
    QFont font_;
    Overflow overflow_;
    QString text_;
    QColor colour_;
};

// The previous and next day arrows; a disabled arrow is drawn muted at 30 %.
class ArrowButton final : public QAbstractButton {
public:
    ArrowButton(char16_t icon, QWidget *parent)
        : QAbstractButton(parent)
        , icon_(icon)
    {
        setCursor(Qt::PointingHandCursor);
        // Repainted when the pointer comes and goes.
        setAttribute(Qt::WA_Hover);
        // Reached with Tab but not by a click, so a click on an arrow leaves the focus where it
        // was.
        setFocusPolicy(Qt::TabFocus);
    }
    [[nodiscard]] QSize sizeHint() const override { return { 36, 36 }; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const TimeEntryPalette colours = TimeEntryPalette::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The flag says how the last focus arrived and isn't cleared when it leaves, so it counts
        // only together with hasFocus(). A disabled arrow shows no highlight at all.
        if (isEnabled() && (underMouse() || (hasFocus() && keyboardFocus_))) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withAlpha(colours.text, 0.08));
            painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
        const QColor ink = isEnabled() ? colours.text : withAlpha(colours.mutedText, 0.3);
        Icon::paint(painter, QRectF(rect()).adjusted(6, 6, -6, -6), icon_, ink);
    }
    void focusInEvent(QFocusEvent *event) override
    {
        // The focus a window gives its first button when it opens is not shown, only the
        // keyboard's.
        keyboardFocus_
            = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
        QAbstractButton::focusInEvent(event);
    }

private:
    // The glyph, fixed for the button's lifetime.
    char16_t icon_;
    // Whether the latest focus came by Tab or Shift+Tab.
    bool keyboardFocus_ = false;
};

// The day in the middle of the day row: a calendar icon and the day, shrunk to fit.
class DayButton final : public QAbstractButton {
public:
    explicit DayButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        // Repainted when the pointer comes and goes.
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    [[nodiscard]] QSize sizeHint() const override { return { 200, 36 }; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const TimeEntryPalette colours = TimeEntryPalette::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in, so that the one pixel outline falls on whole pixels and stays inside
        // the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(hasFocus() ? colours.accent : colours.outline, 1));
        painter.setBrush(underMouse() ? colours.field.darker(104) : colours.field);
        painter.drawRoundedRect(box, kFieldRadius, kFieldRadius);

        QFont font = fontOf(15, QFont::DemiBold);
        const int iconSide = 18;
        const int gap = 8;
        // What is left for the text after 12 pixels of padding on both sides, the icon and the
        // gap: a width of 200 leaves 150.
        const int room = width() - 2 * 12 - iconSide - gap;
        // Shrinks from 15 to 10 at the least; a day still too wide at 10 is cut by the elision
        // below.
        for (int size = font.pixelSize(); size > 9; --size) {
            font.setPixelSize(size);
            if (QFontMetrics(font).horizontalAdvance(text()) <= room)
                break;
        }
        const QFontMetrics metrics(font);
        const QString shown = metrics.elidedText(text(), Qt::ElideRight, room);
        // Icon and text are centred as one group. A text of 100 in a width of 200 makes a group of
        // 126 that starts at 37, with the text at 63.
        const int contentWidth = iconSide + gap + metrics.horizontalAdvance(shown);
        const double left = (width() - contentWidth) / 2.0;
        Icon::paint(painter,
            QRectF(left, (height() - iconSide) / 2.0, iconSide, iconSide),
            kCalendarIcon,
            colours.accent);
        painter.setFont(font);
        painter.setPen(colours.text);
        // The box may reach past the right edge, which does no harm because the text was already
        // cut to the room it has.
        painter.drawText(QRectF(left + iconSide + gap, 0, width(), height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            shown);
    }
};

// A length preset; the selected one is filled with the accent.
class Chip final : public QAbstractButton {
public:
    explicit Chip(QWidget *parent)
        : QAbstractButton(parent)
    {
        // A click flips the check by itself, so the editor's click handler puts it back to what
        // the draft says.
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        // Repainted when the pointer comes and goes.
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    [[nodiscard]] QSize sizeHint() const override { return { 80, 32 }; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const TimeEntryPalette colours = TimeEntryPalette::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const bool selected = isChecked();
        painter.setPen(selected ? Qt::NoPen : QPen(colours.outline, 1));
        QColor fill = selected ? colours.accent : colours.field;
        // Hover and focus darken only an unselected chip; a selected one keeps the plain accent.
        if (!selected && (underMouse() || hasFocus()))
            fill = fill.darker(104);
        painter.setBrush(fill);
        // A radius of half the height gives fully round ends: 15.5 for the hinted height of 32.
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.setFont(fontOf(13, selected ? QFont::DemiBold : QFont::Medium));
        painter.setPen(selected ? colours.onAccent : colours.text);
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    }
};

// A flat button in the accent colour, with an optional icon before its text.
class TextButton final : public QAbstractButton {
public:
    TextButton(std::optional<char16_t> icon, QWidget *parent)
        : QAbstractButton(parent)
        , icon_(icon)
    {
        setCursor(Qt::PointingHandCursor);
        // Repainted when the pointer comes and goes.
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::TabFocus);
    }
    [[nodiscard]] QSize sizeHint() const override
    {
        // These widths mirror paintEvent(): an 18 pixel icon, a gap of 6 and 10 at either end. A
        // text of 60 needs 80 without an icon and 104 with one. Change both places together, or
        // the text is cut off.
        const int iconWidth = icon_ ? 18 + 6 : 0;
        return { QFontMetrics(font()).horizontalAdvance(text()) + iconWidth + 20, 32 };
    }
    void setText(const QString &text)
    {
        QAbstractButton::setText(text);
        // The hinted width follows the text, so the layout has to ask for it again.
        updateGeometry();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const TimeEntryPalette colours = TimeEntryPalette::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || hasFocus()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withAlpha(colours.accent, 0.1));
            painter.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        double left = 10;
        if (icon_) {
            Icon::paint(
                painter, QRectF(left, (height() - 18) / 2.0, 18, 18), *icon_, colours.accent);
            // The text starts at 34 after an icon and at 10 without one.
            left += 18 + 6;
        }
        painter.setFont(font());
        painter.setPen(colours.accent);
        painter.drawText(QRectF(left, 0, width() - left, height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            text());
    }

private:
    std::optional<char16_t> icon_;
};

// A small round mark of the breaks legend.
class Dot final : public QWidget {
public:
    // True gives the accent, in which the bar fills worked time; false gives the muted colour used
    // for the breaks entry.
    explicit Dot(bool accent, QWidget *parent)
        : QWidget(parent)
        , accent_(accent)
    {
        setFixedSize(10, 10);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const TimeEntryPalette colours = TimeEntryPalette::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent_ ? colours.accent : colours.mutedText);
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }

private:
    bool accent_;
};

// A start or end: its label, for the end the day when it differs from the start's and the "now"
// badge, and the clock text typed into a one-line field. What the user types is read when the
// field loses focus or on Enter; a text that is no clock time is put back to the shown time
// once the field has lost focus.
class TimeBox final : public QWidget {
public:
    using Parsed = std::function<void(const ParsedClock &)>;

    // The object name goes to the field itself, while the label, day and badge get it with a
    // suffix. The callback runs only for text that parses as a clock time.
    TimeBox(const QString &objectName, Parsed parsed, QWidget *parent)
        : QWidget(parent)
        , parsed_(std::move(parsed))
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(14, 8, 14, 8);
        column->setSpacing(2);
        auto *top = new QHBoxLayout();
        top->setSpacing(0);
        label_ = new QLabel(this);
        label_->setObjectName(objectName + QStringLiteral("Label"));
        dayText_ = new QLabel(this);
        dayText_->setObjectName(objectName + QStringLiteral("Day"));
        dayText_->hide();
        badge_ = new QLabel(this);
        badge_->setObjectName(objectName + QStringLiteral("Badge"));
        badge_->hide();
        top->addWidget(label_);
        top->addWidget(dayText_);
        top->addStretch(1);
        top->addWidget(badge_);
        column->addLayout(top);
        edit_ = new QLineEdit(this);
        edit_->setObjectName(objectName);
        edit_->setFrame(false);
        edit_->setInputMethodHints(Qt::ImhTime);
        // The box must see the field's focus changes, both to commit the text and to redraw the
        // frame it paints around the field.
        edit_->installEventFilter(this);
        column->addWidget(edit_);
        // Enter commits while the field keeps the focus, so the typed text stays as it is until
        // the focus leaves.
        connect(edit_, &QLineEdit::returnPressed, this, [this] { commit(); });
    }

    [[nodiscard]] QLineEdit *edit() const { return edit_; }
    [[nodiscard]] const QString &clockText() const { return clock_; }

    void setLabel(const QString &label) { label_->setText(label); }
    // A new clock text replaces what the field shows unless the user is typing in it.
    void setClock(const QString &clock)
    {
        // Stored even while the user types, because commit() compares the text with it and falls
        // back to it.
        clock_ = clock;
        // The name comes from the label, so setLabel() has to run first; retranslate() sets the
        // labels before it refreshes.
        edit_->setAccessibleName(label_->text());
        if (!edit_->hasFocus())
            edit_->setText(clock);
    }
    void setDayText(const std::optional<QString> &day)
    {
        // Without a day the label is hidden and emptied. The separator dot belongs to the text, so
        // it disappears along with the day.
        dayText_->setVisible(day.has_value());
        dayText_->setText(day ? QStringLiteral(" · ") + *day : QString());
    }
    void setBadge(const std::optional<QString> &badge)
    {
        badge_->setVisible(badge.has_value());
        badge_->setText(badge.value_or(QString()));
    }
    void restyle(const TimeEntryPalette &colours)
    {
        label_->setStyleSheet(labelStyle(colours.mutedText, 12, 500));
        dayText_->setStyleSheet(labelStyle(colours.accent, 12, 600));
        badge_->setStyleSheet(labelStyle(colours.mutedText, 11, 600)
            + QStringLiteral(" background: %1; border-radius: 8px; padding: 1px 7px;")
                  .arg(css(colours.track)));
        edit_->setStyleSheet(
            QStringLiteral("QLineEdit { border: none; background: transparent; padding: 0px; "
                           "color: %1; font-size: 22px; font-weight: 600; "
                           "selection-background-color: %2; selection-color: %3; }")
                .arg(css(colours.text), css(colours.accent), css(colours.onAccent)));
        // The frame takes its colours from the palette in paintEvent(), not from the style sheets
        // set here.
        update();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == edit_) {
            if (event->type() == QEvent::FocusIn) {
                // After the click that gave the focus has placed the cursor.
                QTimer::singleShot(0, edit_, [edit = edit_] {
                    // The call is deferred, so the focus may have moved on by now. With the field
                    // as its context, the timer is dropped if the field is destroyed first.
                    if (edit->hasFocus())
                        edit->selectAll();
                });
                update();
            } else if (event->type() == QEvent::FocusOut) {
                // The field no longer has the focus at this point, so commit() also puts the shown
                // clock text back.
                commit();
                update();
            }
        }
        // The event is only observed: the base class returns false and the field still handles it.
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        const TimeEntryPalette colours = TimeEntryPalette::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool focused = edit_->hasFocus();
        // The frame is inset by half its pen, 1 pixel when focused and 0.5 otherwise, so the
        // thicker line isn't clipped at the edge.
        const double pen = focused ? 2 : 1;
        painter.setPen(QPen(focused ? colours.accent : colours.outline, pen));
        painter.setBrush(colours.field);
        painter.drawRoundedRect(QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2),
            kFieldRadius,
            kFieldRadius);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        // A click on the padding around the field also starts editing.
        edit_->setFocus(Qt::MouseFocusReason);
        QWidget::mousePressEvent(event);
    }

private:
    // Runs on Enter and on loss of focus, so one edit can pass through twice; a second result
    // equal to the draft is dropped by SessionEditor::change().
    void commit()
    {
        const QString text = edit_->text();
        // Passing through the field without editing reports nothing.
        if (text == clock_)
            return;
        const std::optional<ParsedClock> parsed = parseClock(text);
        // Restored before the callback, which may lead the host to set a new clock text straight
        // away. If the text doesn't parse or the host declines the change, the old time stays
        // visible.
        if (!edit_->hasFocus())
            edit_->setText(clock_);
        if (parsed)
            parsed_(*parsed);
    }

    Parsed parsed_;
    // The clock text last set from the draft, not what is being typed.
    QString clock_;
    QLabel *label_ = nullptr;
    QLabel *dayText_ = nullptr;
    QLabel *badge_ = nullptr;
    QLineEdit *edit_ = nullptr;
};

} // namespace session_editor

using namespace session_editor;

SessionEditor::SessionEditor(QWidget *parent)
    : QWidget(parent)
    , draft_(TimeEntryDraft::endingAt(TimeEntryDraft::snapped(appClock().now())))
{
    setObjectName(QStringLiteral("sessionEditor"));
    // The widgets must exist before retranslate() and restyle() touch them. Both end in refresh(),
    // so the editor shows its default draft from the start.
    buildLayout();
    retranslate();
    restyle();
}

SessionEditor::~SessionEditor() = default;

void SessionEditor::buildLayout()
{
    // Builds every widget once, including those that may stay hidden; from then on refresh() only
    // switches their visibility. Gestures are connected here, and all those that alter the draft
    // lead to change().
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *dayRow = new QHBoxLayout();
    dayRow->setContentsMargins(kDayRowInset, 0, kDayRowInset, 0);
    dayRow->setSpacing(8);
    previousDay_ = new ArrowButton(kPreviousIcon, this);
    previousDay_->setObjectName(QStringLiteral("sessionEditorPreviousDay"));
    day_ = new DayButton(this);
    day_->setObjectName(QStringLiteral("sessionEditorDay"));
    nextDay_ = new ArrowButton(kNextIcon, this);
    nextDay_->setObjectName(QStringLiteral("sessionEditorNextDay"));
    dayRow->addWidget(previousDay_);
    dayRow->addWidget(day_, 1);
    dayRow->addWidget(nextDay_);
    column->addLayout(dayRow);
    connect(previousDay_, &QAbstractButton::clicked, this, [this] { stepDay(-1); });
    connect(nextDay_, &QAbstractButton::clicked, this, [this] { stepDay(1); });
    connect(day_, &QAbstractButton::clicked, this, [this] {
        // Not awaited: the picker reports through draftChanged when it closes.
        [[maybe_unused]] auto picking = pickDay();
    });

    column->addSpacing(4);
    caption_ = new QLabel(this);
    caption_->setObjectName(QStringLiteral("sessionEditorCaption"));
    caption_->setAlignment(Qt::AlignCenter);
    column->addWidget(caption_);
    worked_ = new FittedLabel(fontOf(40, QFont::Bold), FittedLabel::Overflow::shrink, this);
    worked_->setObjectName(QStringLiteral("sessionEditorWorked"));
    column->addWidget(worked_);
    status_ = new FittedLabel(fontOf(13, QFont::Medium), FittedLabel::Overflow::elide, this);
    status_->setObjectName(QStringLiteral("sessionEditorStatus"));
    // Replaces the height the label took from its font. The row keeps this height when the status
    // is empty, so nothing below it jumps.
    status_->setFixedHeight(kStatusHeight);
    auto *statusRow = new QHBoxLayout();
    statusRow->setContentsMargins(kRowInset, 0, kRowInset, 0);
    statusRow->addWidget(status_);
    column->addLayout(statusRow);

    presets_ = new QWidget(this);
    presets_->setObjectName(QStringLiteral("sessionEditorPresets"));
    auto *presetRow = new QHBoxLayout(presets_);
    presetRow->setContentsMargins(kRowInset, 0, kRowInset, 0);
    presetRow->setSpacing(8);
    for (size_t i = 0; i < kPresets.size(); ++i) {
        auto *chip = new Chip(presets_);
        chip->setObjectName(
            QStringLiteral("sessionEditorLength%1").arg(std::chrono::minutes(kPresets[i]).count()));
        presetRow->addWidget(chip, 1);
        chips_[i] = chip;
        connect(chip, &QAbstractButton::clicked, this, [this, i] {
            // Computed before the refresh, which resets the checks. Without that reset, a click on
            // the selected chip would leave it unchecked, because the draft stays equal and
            // change() emits nothing.
            const TimeEntryDraft next = draft_.lasting(kPresets[i]);
            refresh(); // a click toggles the chip; the draft decides which one is selected
            change(next);
        });
    }
    // Stays hidden until refresh() finds that the entry is new.
    presets_->hide();
    column->addWidget(presets_);

    auto *boxes = new QHBoxLayout();
    boxes->setContentsMargins(kRowInset, 0, kRowInset, 0);
    boxes->setSpacing(12);
    // The two boxes differ only in the end they pass to typed().
    startBox_ = new TimeBox(
        QStringLiteral("sessionEditorStart"),
        [this](const ParsedClock &clock) { typed(TimeEntryEnd::start, clock); },
        this);
    endBox_ = new TimeBox(
        QStringLiteral("sessionEditorEnd"),
        [this](const ParsedClock &clock) { typed(TimeEntryEnd::end, clock); },
        this);
    boxes->addWidget(startBox_, 1);
    boxes->addWidget(endBox_, 1);
    column->addSpacing(4);
    column->addLayout(boxes);

    timeline_ = new SessionTimelineView(this);
    timeline_->setObjectName(QStringLiteral("sessionEditorTimeline"));
    auto *timelineRow = new QHBoxLayout();
    timelineRow->setContentsMargins(kTrackRowInset, 0, kTrackRowInset, 0);
    timelineRow->addWidget(timeline_);
    column->addSpacing(4);
    column->addLayout(timelineRow);
    // The timeline proposes drafts just as the buttons do, so its drags pass the same comparison
    // in change().
    connect(timeline_, &SessionTimelineView::draftChanged, this, &SessionEditor::change);

    breaksSection_ = new QWidget(this);
    breaksSection_->setObjectName(QStringLiteral("sessionEditorBreaks"));
    auto *breaks = new QVBoxLayout(breaksSection_);
    breaks->setContentsMargins(0, 0, 0, 0);
    breaks->setSpacing(8);
    divider_ = new QWidget(breaksSection_);
    divider_->setFixedHeight(1);
    auto *dividerRow = new QHBoxLayout();
    dividerRow->setContentsMargins(kRowInset, 0, kRowInset, 0);
    dividerRow->addWidget(divider_);
    breaks->addLayout(dividerRow);

    // The open part holds the title, bar and legend; the closed part further down offers to add a
    // break. breaksOpen_ decides which of the two is shown.
    breaksOpenPart_ = new QWidget(breaksSection_);
    auto *open = new QVBoxLayout(breaksOpenPart_);
    open->setContentsMargins(0, 0, 0, 0);
    open->setSpacing(6);
    auto *header = new QHBoxLayout();
    header->setContentsMargins(kRowInset, 0, kRowInset, 0);
    breaksTitle_ = new QLabel(breaksOpenPart_);
    breaksTitle_->setObjectName(QStringLiteral("sessionEditorBreaksTitle"));
    removeBreaks_ = new TextButton(std::nullopt, breaksOpenPart_);
    removeBreaks_->setObjectName(QStringLiteral("sessionEditorRemoveBreaks"));
    header->addWidget(breaksTitle_, 1);
    header->addWidget(removeBreaks_);
    open->addLayout(header);
    breaksBar_ = new BreaksBarView(breaksOpenPart_);
    breaksBar_->setObjectName(QStringLiteral("sessionEditorBreaksBar"));
    // The bar writes durations with the editor's own function, so its labels match the title and
    // the worked time.
    breaksBar_->setDurationLabel(
        [this](std::chrono::milliseconds duration) { return durationLabel(duration); });
    auto *barRow = new QHBoxLayout();
    barRow->setContentsMargins(kTrackRowInset, 0, kTrackRowInset, 0);
    barRow->addWidget(breaksBar_);
    open->addLayout(barRow);
    auto *legend = new QHBoxLayout();
    legend->setContentsMargins(kRowInset, 0, kRowInset, 0);
    legend->setSpacing(6);
    breakDot_ = new Dot(false, breaksOpenPart_);
    breakLegend_ = new QLabel(breaksOpenPart_);
    workedDot_ = new Dot(true, breaksOpenPart_);
    workedLegend_ = new QLabel(breaksOpenPart_);
    legend->addWidget(breakDot_);
    legend->addWidget(breakLegend_);
    legend->addStretch(1);
    legend->addWidget(workedDot_);
    legend->addWidget(workedLegend_);
    open->addLayout(legend);
    breaks->addWidget(breaksOpenPart_);
    connect(removeBreaks_, &QAbstractButton::clicked, this, &SessionEditor::removeBreaks);
    connect(breaksBar_, &BreaksBarView::draftChanged, this, &SessionEditor::change);

    breaksClosedPart_ = new QWidget(breaksSection_);
    auto *closed = new QVBoxLayout(breaksClosedPart_);
    // The button paints its icon 10 pixels in, so a margin of 14 puts the icon at 24, in line with
    // the other rows. The hint below gets the same 10 as a margin of its own.
    closed->setContentsMargins(kRowInset - 10, 0, kRowInset, 0);
    closed->setSpacing(0);
    addBreak_ = new TextButton(kAddIcon, breaksClosedPart_);
    addBreak_->setObjectName(QStringLiteral("sessionEditorAddBreak"));
    addBreakHint_ = new QLabel(breaksClosedPart_);
    addBreakHint_->setObjectName(QStringLiteral("sessionEditorAddBreakHint"));
    addBreakHint_->setWordWrap(true);
    addBreakHint_->setContentsMargins(10, 0, 0, 0);
    closed->addWidget(addBreak_, 0, Qt::AlignLeft);
    closed->addWidget(addBreakHint_);
    breaks->addWidget(breaksClosedPart_);
    connect(addBreak_, &QAbstractButton::clicked, this, &SessionEditor::addBreak);

    column->addSpacing(4);
    column->addWidget(breaksSection_);
    // Spare height collects at the bottom instead of spreading the rows apart.
    column->addStretch(1);
}

// ---- Inputs ----

void SessionEditor::setDraft(const TimeEntryDraft &draft)
{
    // Stored before firstDraft(), which reads it. This never emits draftChanged() itself, so a
    // host can call it from its handler for that signal.
    draft_ = draft;
    if (!hasDraft_)
        firstDraft();
    refresh();
}

void SessionEditor::firstDraft()
{
    // Runs once, for the first draft set or on the first show without one. Later drafts leave
    // breaksOpen_ alone, so dragging the breaks down to zero doesn't make the bar vanish under the
    // pointer.
    hasDraft_ = true;
    endAtOpen_ = draft_.end();
    breaksOpen_ = draft_.breaks() > std::chrono::milliseconds::zero();
}

const TimeEntryDraft &SessionEditor::draft() const
{
    return draft_;
}

void SessionEditor::setAllowBreaks(bool allow)
{
    // Only hides or shows the section; breaks already in the draft stay in it and still count.
    allowBreaks_ = allow;
    refresh();
}

void SessionEditor::setNow(const QDateTime &now)
{
    // From now on this time replaces the application clock in now(). The timeline gets it too, so
    // both judge by the same moment.
    now_ = now;
    timeline_->setNow(now);
    refresh();
}

void SessionEditor::setNew(bool isNew)
{
    // A new entry shows the length presets and can carry the "now" badge.
    isNew_ = isNew;
    refresh();
}

void SessionEditor::setDayPicker(DayPicker pickDay)
{
    // With an empty picker, a click on the day does nothing.
    pickDay_ = std::move(pickDay);
}

void SessionEditor::setTimeFormat(std::optional<TimeEntryFormat> format)
{
    // No value means the format is looked up for this widget at each use, see format().
    format_ = std::move(format);
    timeline_->setFormat(format_);
    refresh();
}

QDateTime SessionEditor::now() const
{
    return now_ ? *now_ : appClock().now();
}

TimeEntryFormat SessionEditor::format() const
{
    return format_ ? *format_ : TimeEntryFormat::of(this);
}

QString SessionEditor::durationLabel(std::chrono::milliseconds duration) const
{
    return shortDurationLabel(AppLocalizations::of(this),
        std::chrono::duration_cast<std::chrono::microseconds>(duration));
}

// ---- Showing the draft ----

void SessionEditor::showEvent(QShowEvent *event)
{
    // A host that shows the editor without a draft of its own edits the default one.
    if (!hasDraft_)
        firstDraft();
    // Time may have passed while the editor was hidden, which affects the next-day arrow and the
    // warning about the future.
    refresh();
    QWidget::showEvent(event);
}

void SessionEditor::refresh()
{
    // Derives the display from the current state and leaves draft_ as it is, so it can be repeated
    // after any change of input.
    const TimeEntryFormat clockFormat = format();
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const TimeEntryPalette colours = TimeEntryPalette::of(this);
    const QDateTime current = now();

    day_->setText(clockFormat.day(draft_.start()));
    day_->setAccessibleName(day_->text());
    // Stepping forward stops at today: if today is the 10th, the arrow works on the 9th and is
    // disabled on the 10th.
    nextDay_->setEnabled(draft_.day().date() < current.date());

    worked_->setText(durationLabel(draft_.worked()));
    worked_->setColour(colours.accent);
    // The warning comes first, so a session that ends in the future doesn't show its total length
    // even if it has breaks. Breaks under a minute leave the line empty.
    if (draft_.endsAfter(current)) {
        status_->setText(l10n.timeEntryEndsInFuture());
        status_->setColour(colours.warning);
    } else if (draft_.breaks() >= minutes(1)) {
        status_->setText(l10n.timeEntryOfSession(durationLabel(draft_.length())));
        status_->setColour(colours.mutedText);
    } else {
        status_->setText(QString());
    }

    presets_->setVisible(isNew_);
    // Cut to whole minutes, so a session of 60 minutes and 30 seconds still selects the 60 minute
    // chip. The presets all differ, so at most one is checked.
    const auto lengthMinutes = std::chrono::duration_cast<minutes>(draft_.length()).count();
    for (size_t i = 0; i < kPresets.size(); ++i)
        chips_[i]->setChecked(lengthMinutes == kPresets[i].count());

    startBox_->setClock(clockFormat.clock(draft_.start()));
    endBox_->setClock(clockFormat.clock(draft_.end()));
    // A session from 22:00 to 01:00 names the day of its end; one within a single day doesn't.
    endBox_->setDayText(draft_.end().date() != draft_.start().date()
            ? std::optional<QString>(clockFormat.shortDay(draft_.end()))
            : std::nullopt);
    // Compares with the end of the first draft, not with the current time. Moving the end removes
    // the badge, and moving it back to exactly that value shows it again.
    endBox_->setBadge(isNew_ && hasDraft_ && draft_.end() == endAtOpen_
            ? std::optional<QString>(l10n.timeEntryNow())
            : std::nullopt);

    timeline_->setDraft(draft_);

    // Hiding the section hides both of its parts, whatever the next two lines set.
    breaksSection_->setVisible(allowBreaks_);
    breaksOpenPart_->setVisible(breaksOpen_);
    breaksClosedPart_->setVisible(!breaksOpen_);
    breaksBar_->setDraft(draft_);
    refreshBreaksTitle();
}

void SessionEditor::refreshBreaksTitle()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    // The header row is exactly as wide as the bar's track.
    const double width = breaksBar_->width() > 0 ? breaksBar_->trackWidth()
                                                 : double(this->width() - 2 * kRowInset);
    // When the bar has no room for the breaks label, the title carries the duration instead, so it
    // is always readable somewhere. The bar asks the model the same question when it paints.
    if (BreaksBarModel::labelsBreaks(draft_, width))
        breaksTitle_->setText(l10n.timeEntryBreaks());
    else
        breaksTitle_->setText(
            l10n.timeEntryBreaks() + QStringLiteral(" · ") + durationLabel(draft_.breaks()));
}

void SessionEditor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The width decides where the breaks duration is written, so the title is chosen again.
    refreshBreaksTitle();
}

void SessionEditor::retranslate()
{
    // Sets the texts that don't depend on the draft, then refreshes for those that do. The box
    // labels must come before that refresh, which reads them for the accessible names.
    const AppLocalizations &l10n = AppLocalizations::of(this);
    previousDay_->setToolTip(l10n.timeEntryPreviousDay());
    previousDay_->setAccessibleName(l10n.timeEntryPreviousDay());
    nextDay_->setToolTip(l10n.timeEntryNextDay());
    nextDay_->setAccessibleName(l10n.timeEntryNextDay());
    caption_->setText(l10n.timeEntryTimeWorked());
    for (size_t i = 0; i < kPresets.size(); ++i)
        chips_[i]->setText(durationLabel(kPresets[i]));
    startBox_->setLabel(l10n.timeEntryStarted());
    endBox_->setLabel(l10n.timeEntryEnded());
    removeBreaks_->setText(l10n.timeEntryRemoveBreaks());
    breakLegend_->setText(l10n.timeEntryBreak());
    workedLegend_->setText(l10n.timeEntryWorked());
    addBreak_->setText(l10n.timeEntryAddBreak());
    addBreakHint_->setText(l10n.timeEntryAddBreakHint());
    refresh();
}

void SessionEditor::restyle()
{
    const TimeEntryPalette colours = TimeEntryPalette::of(this);
    // With the same palette there is nothing to restyle, which saves setting all the style sheets
    // again.
    if (styledWith_ == colours)
        return;
    // Noted before the style sheets are set, so a nested call caused by them would return at once.
    styledWith_ = colours;
    caption_->setStyleSheet(labelStyle(colours.mutedText, 13, 500));
    breaksTitle_->setStyleSheet(labelStyle(colours.text, 14, 600));
    breakLegend_->setStyleSheet(labelStyle(colours.mutedText, 12, 500));
    workedLegend_->setStyleSheet(labelStyle(colours.mutedText, 12, 500));
    addBreakHint_->setStyleSheet(labelStyle(colours.mutedText, 12, 400));
    divider_->setStyleSheet(QStringLiteral("background: %1;").arg(css(colours.outline)));
    // Makes this plain widget fill itself with the style sheet's background; without it the line
    // might not be drawn.
    divider_->setAttribute(Qt::WA_StyledBackground);
    QFont buttons = fontOf(14, QFont::DemiBold);
    // TextButton both measures and paints with its own font, so this also affects its width.
    addBreak_->setFont(buttons);
    removeBreaks_->setFont(buttons);
    startBox_->restyle(colours);
    endBox_->restyle(colours);
    refresh();
    update();
}

void SessionEditor::changeEvent(QEvent *event)
{
    // A language change renews the texts without touching the style sheets; a theme change does
    // the reverse and then refreshes the colours passed to the painted labels.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (isThemeChange(event))
        restyle();
    QWidget::changeEvent(event);
}

// ---- Gestures ----

void SessionEditor::change(const TimeEntryDraft &next)
{
    // The common exit of all gestures. draft_ stays unchanged here, so if the host doesn't answer
    // with setDraft(), the editor keeps showing the old draft.
    if (!(next == draft_))
        Q_EMIT draftChanged(next);
}

void SessionEditor::stepDay(int days)
{
    // Counts from the day of the start, and QDate carries over the month: one day after 31 January
    // is 1 February.
    change(draft_.onDay(draft_.start().date().addDays(days)));
}

QCoro::Task<> SessionEditor::pickDay()
{
    if (!pickDay_)
        co_return;
    // The editor may be destroyed while the picker is open, so after the wait its members are
    // reached only through this pointer, once it has been checked.
    QPointer<SessionEditor> self(this);
    // A copy, so that a setDayPicker() call during the wait can't destroy the function that is
    // still running.
    const DayPicker picker = pickDay_;
    const std::optional<QDate> picked = co_await picker(draft_.day().date());
    // A picker closed without a choice leaves the draft as it is.
    if (!self || !picked || !picked->isValid())
        co_return;
    // Applies the day to the draft as it is now, which may have changed while the picker was open.
    self->change(self->draft_.onDay(*picked));
}

void SessionEditor::typed(TimeEntryEnd which, const ParsedClock &clock)
{
    // The draft interprets the typed clock for the given end, and is told whether the current
    // format has twelve hours.
    change(draft_.withTyped(which, clock, format().isTwelveHour()));
}

void SessionEditor::addBreak()
{
    // Opened here because a later setDraft() doesn't open the part, even when its draft has
    // breaks.
    breaksOpen_ = true;
    // change() doesn't redraw anything itself, so this shows the bar at once, still with the old
    // draft.
    refresh();
    change(draft_.breaksDraggedTo(kAddedBreak));
}

void SessionEditor::removeBreaks()
{
    breaksOpen_ = false;
    // Needed when the breaks are already zero: change() then emits nothing, and no answer from the
    // host would close the part.
    refresh();
    change(draft_.breaksDraggedTo(std::chrono::milliseconds::zero()));
}

} // namespace mosalo
