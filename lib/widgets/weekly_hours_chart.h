#pragma once

#include "blocs/time_tracking_bloc.h"

#include <QColor>
#include <QWidget>

class QLabel;
class QVariantAnimation;

namespace mosalo {

struct ThemeData;

// The hours of the last seven days as a bar chart under a "Last 7 Days" row with the week's
// total: one bar per day, today's last and in the full accent, the other days in the accent at
// 60 %, each over a faint bar up to the top of the scale (WeeklyChartData::scale). Hour labels
// on the left, weekday labels below; a bar's tool tip is its day's hours ("0" under a minute).
// A new week animates the bars from their old heights. The chart only shows what it is given.
class WeeklyHoursChart final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPlotHeight = 160;
    static constexpr int kBarWidth = 24;
    static constexpr int kLeftLabelsWidth = 32;
    static constexpr int kBottomLabelsHeight = 30;

    explicit WeeklyHoursChart(WeeklyChartData data, QWidget *parent = nullptr);
    ~WeeklyHoursChart() override;

    void setData(WeeklyChartData data);
    [[nodiscard]] const WeeklyChartData &data() const { return data_; }

    // #EC00BE in the light theme, #FF79C6 in the dark one.
    [[nodiscard]] static QColor accentOf(const ThemeData &theme);
    // What a bar's tool tip says: "0" under a minute, else the hours and minutes in English.
    [[nodiscard]] static QString toolTipOf(const DailyHoursData &day);

    // Where day `index` (0 = six days ago, 6 = today) has its bar at full height, in the chart's
    // coordinates; empty for an index outside the week.
    [[nodiscard]] QRect barRect(int index) const;

protected:
    void changeEvent(QEvent *event) override; // language changes

private:
    class Plot;
    void retranslate();

    WeeklyChartData data_;
    QLabel *title_ = nullptr;
    QLabel *total_ = nullptr;
    Plot *plot_ = nullptr;
};

} // namespace mosalo
