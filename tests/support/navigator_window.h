#pragma once

#include "widgets/navigator.h"

#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>
#include <utility>

namespace mosalo::test {

// A shown window of a given size with a navigator over it, for tests of views that open
// routes. The navigator goes before the window. ScreenFixture (screen_fixture.h) adds the
// theme, the texts and a clean locator around one.
struct NavigatorWindow {
    explicit NavigatorWindow(QSize size,
        const QString &firstRoute = QStringLiteral("Home"),
        Navigator::ScreenViewReporter reportScreenView = {})
        : window(std::make_unique<QWidget>())
    {
        window->resize(size);
        navigator
            = std::make_unique<Navigator>(window.get(), firstRoute, std::move(reportScreenView));
        window->show();
    }
    ~NavigatorWindow() { navigator.reset(); }
    NavigatorWindow(const NavigatorWindow &) = delete;
    NavigatorWindow &operator=(const NavigatorWindow &) = delete;

    std::unique_ptr<QWidget> window;
    std::unique_ptr<Navigator> navigator;
};

// A widget that asks for a given size, as a route's content.
class SizedBox final : public QWidget {
public:
    explicit SizedBox(QSize hint)
        : hint_(hint)
    {
    }
    [[nodiscard]] QSize sizeHint() const override { return hint_; }
    void setHint(QSize hint) { hint_ = hint; }

private:
    QSize hint_;
};

} // namespace mosalo::test
