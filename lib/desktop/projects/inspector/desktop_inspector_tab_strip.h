#pragma once

#include "models/project.h"

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace mosalo {

class LiveLoggedTime;
class RunningTimerCubit;
class SecondTick;

// The tabs of the kit inspector, in the strip's order.
enum class InspectorTab { overview, photos, colors, time };

// "InspectorTab.overview", "InspectorTab.photos", …
[[nodiscard]] QString toString(InspectorTab tab);

// One tab of the strip: its label and, after it, a count (a text, or one read at every paint
// such as a live logged time). The selected tab has a primary line along its bottom and stronger
// colours: the label on-surface and the count primary; the others a muted label and an
// outline-coloured count.
class DesktopInspectorTabButton final : public QAbstractButton {
    Q_OBJECT
public:
    DesktopInspectorTabButton(InspectorTab tab, QWidget *parent = nullptr);

    [[nodiscard]] InspectorTab tab() const { return tab_; }
    void setLabel(const QString &label);
    [[nodiscard]] const QString &label() const { return label_; }
    // The count drawn after the label; none draws none.
    void setCount(const std::optional<QString> &count);
    // A count read at every paint (a live time), in place of setCount's.
    void setLiveCount(std::function<std::optional<QString>()> count);
    [[nodiscard]] std::optional<QString> count() const;
    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return selected_; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    [[nodiscard]] QFont labelFont() const;
    [[nodiscard]] QFont countFont() const;

    InspectorTab tab_;
    QString label_;
    std::optional<QString> count_;
    std::function<std::optional<QString>()> liveCount_;
    bool selected_ = false;
};

// The inspector's row of tabs on a band with a divider along its bottom: Overview, Photos with
// the number of progress photos, Colors with the number of colours entered (both also at "0"),
// and for kits (never for a wishlist item) Time log, with the kit's logged time, live while the
// timer runs on it, once it has any. A click on a tab calls the chooser with it; the owner
// decides and marks the current tab with setCurrent().
class DesktopInspectorTabStrip final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 44;

    DesktopInspectorTabStrip(RunningTimerCubit &timer,
        SecondTick &tick,
        const Project &kit,
        std::function<void(InspectorTab)> choose,
        QWidget *parent = nullptr);

    void setKit(const Project &kit);
    void setCurrent(InspectorTab tab);
    [[nodiscard]] InspectorTab current() const { return current_; }
    // The button of a tab; the time tab's is hidden (not absent) for a wishlist item.
    [[nodiscard]] DesktopInspectorTabButton *button(InspectorTab tab) const;
    // The tabs offered for the kit shown.
    [[nodiscard]] QList<InspectorTab> shownTabs() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void showTimeCount();
    void tick();

    RunningTimerCubit &timer_;
    Project kit_;
    bool timeCountShown_ = false;
    InspectorTab current_ = InspectorTab::overview;
    QList<DesktopInspectorTabButton *> buttons_;
    LiveLoggedTime *loggedTime_ = nullptr;
};

} // namespace mosalo
