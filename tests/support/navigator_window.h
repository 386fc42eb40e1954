#pragma once

#include "widgets/navigator.h"

#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>

namespace mosalo::test {

// A shown window of a given size with a navigator over it, for tests of views that open
// routes. The navigator goes before the window.
struct NavigatorWindow {
    explicit NavigatorWindow(QSize size, const QString &firstRoute = QStringLiteral("Home"))
        : window(std::make_unique<QWidget>())
    {
        window->resize(size);
        navigator = std::make_unique<Navigator>(window.get(), firstRoute);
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
    explicit SizedBox(QSize hint) : hint_(hint) {}
    [[nodiscard]] QSize sizeHint() const override { return hint_; }
    void setHint(QSize hint) { hint_ = hint; }

private:
    QSize hint_;
};

} // namespace mosalo::test
