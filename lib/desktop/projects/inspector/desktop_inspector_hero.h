#pragma once

#include "blocs/running_timer/running_timer_state.h"
#include "models/project.h"

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <functional>

namespace mosalo {

class DesktopProjectsTexts;
class BlurredFillImage;
class ElapsedTimerDisplay;
class PhotoThumbnails;
class RunningTimerCubit;
class SecondTick;

namespace inspector_hero {
class HeroText;
class HeroShade;
class HeroButton;
class CloseButton;
} // namespace inspector_hero

// The line under a kit's name in the inspector: the artist, the size, the drill type and the
// coverage, in this order, without the absent and empty ones, joined with " · ".
[[nodiscard]] QString inspectorSubtitle(const DesktopProjectsTexts &l10n, const Project &kit);

// The timer's state for one kit: running or paused on it, or none (idle, or on another kit).
[[nodiscard]] std::optional<RunningTimerState> timerStateOfKit(
    const RunningTimerState &state, const QString &kitId);

// The hero's timer button for one kit: play and "Start Timer" while the timer is not on the
// kit; while it runs on the kit the pause icon and the sitting's stopwatch counting, tooltip
// "Pause"; while paused on it the play icon and the stopwatch standing still, tooltip "Resume".
// It only shows the timer: what a click does is the owner's.
class DesktopInspectorTimerButton final : public QAbstractButton {
    Q_OBJECT
public:
    DesktopInspectorTimerButton(RunningTimerCubit &timer, SecondTick &tick, QWidget *parent);

    void setKitId(const QString &kitId);
    [[nodiscard]] QString shownText() const;
    [[nodiscard]] char16_t iconCode() const;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void render();
    void tick();

    RunningTimerCubit &timer_;
    QString kitId_;
    char16_t icon_ = 0;
    bool running_ = false;
    // The stopwatch's text, kept by a display that is never shown: the button paints it.
    ElapsedTimerDisplay *stopwatch_ = nullptr;
};

// The inspector's 230-high band over a kit: its cover (blurred to fill, a click opens it full
// screen; a plain band without a cover), a dark gradient for the white texts, the close button
// at the top right, and along the bottom the status badge, the name and the subtitle, the timer
// button (kits only) and Edit (only with an edit action).
class DesktopInspectorHero final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 230;

    struct Actions {
        std::function<void()> close;
        // Empty: no Edit button.
        std::function<void()> edit;
        std::function<void()> pressTimer;
        std::function<void()> openCover;
    };

    DesktopInspectorHero(PhotoThumbnails &photos,
        RunningTimerCubit &timer,
        SecondTick &tick,
        const Project &kit,
        Actions actions,
        QWidget *parent = nullptr);

    void setKit(const Project &kit);

    [[nodiscard]] QString name() const;
    [[nodiscard]] QString subtitle() const;
    [[nodiscard]] QString statusText() const;
    [[nodiscard]] bool showsCover() const { return cover_ != nullptr; }
    [[nodiscard]] BlurredFillImage *cover() const { return cover_; }
    [[nodiscard]] DesktopInspectorTimerButton *timerButton() const { return timerButton_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void retranslate();
    void showCover();

    PhotoThumbnails &photos_;
    Project kit_;
    Actions actions_;
    BlurredFillImage *cover_ = nullptr;
    QColor coverFill_;
    inspector_hero::HeroShade *shade_ = nullptr;
    inspector_hero::HeroText *text_ = nullptr;
    inspector_hero::CloseButton *close_ = nullptr;
    DesktopInspectorTimerButton *timerButton_ = nullptr;
    inspector_hero::HeroButton *edit_ = nullptr;
};

} // namespace mosalo
