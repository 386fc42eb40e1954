#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <any>

namespace mosalo {

class Navigator;

// One in-window overlay: it covers the whole navigator's host, paints its barrier (dimmed or
// clear) and places its content by its own rule. A click on the barrier, outside the content,
// is offered to outsideClicked(); Escape to escapePressed(). The navigator owns the route from
// push to pop and deletes it after the pop.
class Route : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString name;
        // Invalid: a clear barrier, which still catches clicks outside the content.
        QColor barrierColor;
        bool barrierDismissible = true;
        bool escapeDismisses = true;
    };

    Route(QWidget *content, Options options);
    ~Route() override;

    [[nodiscard]] const QString &name() const { return options_.name; }
    [[nodiscard]] QWidget *content() const { return content_; }
    [[nodiscard]] QColor barrierColor() const { return options_.barrierColor; }
    [[nodiscard]] Navigator *navigator() const;
    [[nodiscard]] bool isPopped() const { return popped_; }

    // Where the content stands inside an overlay of `overlay` size, in overlay coordinates.
    [[nodiscard]] virtual QRect contentGeometry(const QSize &overlay) const;

    // Closes this route (and only this one) with a result; an empty result means "no result".
    void close(std::any result = {});

    // The route whose content holds `widget`, or none when it lies on the first route.
    [[nodiscard]] static Route *of(const QWidget *widget);

Q_SIGNALS:
    // Emitted once, when the navigator has taken the route off; carries its result.
    void popped(std::any result);

protected:
    // A click on the barrier; by default it closes the route without a result when the
    // barrier is dismissible.
    virtual void outsideClicked();
    virtual void escapePressed();
    // Called by the navigator when the host's size changed (after the relayout).
    virtual void hostResized(const QSize &previous, const QSize &current);
    // Takes the route off the screen after its pop; the default hides it at once. The route
    // must not take input any more and must call deleteLater() when done.
    virtual void leave();

    void relayout();
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class Navigator;
    void attach(Navigator *navigator);
    void markPopped(std::any result);

    QWidget *content_ = nullptr;
    Options options_;
    QPointer<Navigator> navigator_;
    bool popped_ = false;
};

// A route whose content is centred; its size is the content's size hint, at most `maxSize`
// (when valid) and at most the overlay less `margin` on every side. A fixed size is kept
// exactly (page sheets).
class CenteredRoute : public Route {
    Q_OBJECT
public:
    CenteredRoute(QWidget *content, Options options, QSize maxSize = {}, int margin = 32,
                  bool fixedSize = false);
    [[nodiscard]] QRect contentGeometry(const QSize &overlay) const override;

private:
    QSize maxSize_;
    int margin_ = 32;
    bool fixedSize_ = false;
};

} // namespace mosalo
