#pragma once

#include "blocs/state_holder.h"
#include "pages/initial/initial_state.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace mosalo {
class DesktopGateButton;
class GateText;
class SessionGate;

// The home of the application frame: shows one screen for each state of the session (the
// loading and error screens, the sign-in page, the access page) and, once the session is
// complete, the account's own widget made by the factory it is given. The screen is replaced
// only when the state's case or one of its fields changes; the old screen is deleted on the next
// turn of the event loop, so a screen whose button changed the state is never deleted under its
// own click.
class InitialPage final : public QWidget {
    Q_OBJECT
public:
    using AccountScreenFactory
        = std::function<std::unique_ptr<QWidget>(const InitialInitializationComplete &)>;

    InitialPage(StateHolder<InitialState> &session,
        SessionGate &gate,
        AccountScreenFactory accountScreen,
        QWidget *parent = nullptr);
    ~InitialPage() override;

    // The screen shown now.
    [[nodiscard]] QWidget *screen() const { return screen_; }

private:
    void render(const InitialState &state);
    [[nodiscard]] std::unique_ptr<QWidget> screenFor(const InitialState &state);

    StateHolder<InitialState> &session_;
    SessionGate &gate_;
    AccountScreenFactory accountScreen_;
    QVBoxLayout *layout_ = nullptr;
    QPointer<QWidget> screen_;
    std::optional<InitialState> shown_;
};

// The loading screen: a spinner and the text of what the session waits for.
class InitialLoadingScreen final : public QWidget {
    Q_OBJECT
public:
    explicit InitialLoadingScreen(LoadingType type, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void retranslate();
    LoadingType type_ = LoadingType::general;
    GateText *text_ = nullptr;
};

// The error screen: what went wrong, that the first start needs the network, the error's own
// text and Retry, which is always enabled.
class InitialErrorScreen final : public QWidget {
    Q_OBJECT
public:
    InitialErrorScreen(SessionGate &gate, QString message, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void retranslate();
    SessionGate &gate_;
    QString message_;
    GateText *heading_ = nullptr;
    GateText *note_ = nullptr;
    GateText *details_ = nullptr;
    DesktopGateButton *retryButton_ = nullptr;
};

} // namespace mosalo
