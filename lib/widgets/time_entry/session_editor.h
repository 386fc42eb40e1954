#pragma once

#include "widgets/time_entry/time_entry_draft.h"
#include "widgets/time_entry/time_entry_format.h"
#include "widgets/time_entry/time_entry_palette.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace mosalo {

class BreaksBarView;
class SessionTimelineView;

namespace session_editor {
class ArrowButton;
class Chip;
class DayButton;
class FittedLabel;
class TimeBox;
class TextButton;
} // namespace session_editor

// Edits one work session: its day, the worked time with a status line, length presets for a new
// session, the start and end typed as clock times, the timeline and the breaks. Controlled: the
// host owns the draft, gives every new one through setDraft() and receives each change the user
// makes through draftChanged(); the editor shows the host's draft and keeps no change of its own.
class SessionEditor final : public QWidget {
    Q_OBJECT
public:
    explicit SessionEditor(QWidget *parent = nullptr);
    ~SessionEditor() override;

    // The host owns the draft: it gives every new draft here and gets each change back. The
    // first draft decides whether the breaks bar starts open (it has breaks) and which end
    // carries the "now" badge of a new session.
    void setDraft(const TimeEntryDraft &draft);
    [[nodiscard]] const TimeEntryDraft &draft() const;
    // The breaks section is hidden when false.
    void setAllowBreaks(bool allow);
    // The editor's "now" (tests use a fixed one); by default the app clock.
    void setNow(const QDateTime &now);

    // A session being added rather than edited: the length presets show, and the end box carries
    // "now" while the end is still the one the editor first showed.
    void setNew(bool isNew);
    // Opens the host's date picker on the draft's day and gives the chosen date, or none when it
    // was dismissed. Without one the day button does nothing.
    using DayPicker = std::function<QCoro::Task<std::optional<QDate>>(QDate day)>;
    void setDayPicker(DayPicker pickDay);
    // The clock format; by default the interface language's, renewed when the language changes.
    void setTimeFormat(std::optional<TimeEntryFormat> format);

Q_SIGNALS:
    void draftChanged(const TimeEntryDraft &draft);

protected:
    void changeEvent(QEvent *event) override; // language and theme changes
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildLayout();
    void retranslate();
    void restyle();
    void refresh();
    void refreshBreaksTitle();
    void firstDraft();
    // Reports `next` when it differs from the draft shown.
    void change(const TimeEntryDraft &next);
    void stepDay(int days);
    QCoro::Task<> pickDay();
    void typed(TimeEntryEnd which, const ParsedClock &clock);
    void addBreak();
    void removeBreaks();
    [[nodiscard]] QDateTime now() const;
    [[nodiscard]] TimeEntryFormat format() const;
    [[nodiscard]] QString durationLabel(std::chrono::milliseconds duration) const;

    TimeEntryDraft draft_;
    bool hasDraft_ = false;
    std::optional<QDateTime> now_;
    std::optional<TimeEntryFormat> format_;
    bool allowBreaks_ = true;
    bool isNew_ = false;
    bool breaksOpen_ = false;
    QDateTime endAtOpen_;
    DayPicker pickDay_;
    std::optional<TimeEntryPalette> styledWith_;

    session_editor::ArrowButton *previousDay_ = nullptr;
    session_editor::DayButton *day_ = nullptr;
    session_editor::ArrowButton *nextDay_ = nullptr;
    QLabel *caption_ = nullptr;
    session_editor::FittedLabel *worked_ = nullptr;
    session_editor::FittedLabel *status_ = nullptr;
    QWidget *presets_ = nullptr;
    std::array<session_editor::Chip *, 4> chips_ {};
    session_editor::TimeBox *startBox_ = nullptr;
    session_editor::TimeBox *endBox_ = nullptr;
    SessionTimelineView *timeline_ = nullptr;
    QWidget *breaksSection_ = nullptr;
    QWidget *divider_ = nullptr;
    QWidget *breaksOpenPart_ = nullptr;
    QLabel *breaksTitle_ = nullptr;
    session_editor::TextButton *removeBreaks_ = nullptr;
    BreaksBarView *breaksBar_ = nullptr;
    QLabel *breakLegend_ = nullptr;
    QLabel *workedLegend_ = nullptr;
    QWidget *breakDot_ = nullptr;
    QWidget *workedDot_ = nullptr;
    QWidget *breaksClosedPart_ = nullptr;
    session_editor::TextButton *addBreak_ = nullptr;
    QLabel *addBreakHint_ = nullptr;
};

} // namespace mosalo
