/*
 * Reports a section as viewed once, when some of it first comes on screen. Show, move, resize and
 * reparenting events queue a check, and scrolling the nearest scroll area runs one directly. The
 * check compares the tracker's box with its ancestors up to the window and then with the screen.
 * Once reported_ is set, later calls return early and the scroll connection is gone.
 */
#include "pages/stats/stats_section_tracker.h"

#include "pages/stats/stats_cubit.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace mosalo {

StatsSectionTracker::StatsSectionTracker(
    StatsCubit &cubit, QString section, QWidget *content, QWidget *parent)
    : QWidget(parent)
    , cubit_(&cubit)
    , section_(std::move(section))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (content)
        layout->addWidget(content);
}

bool StatsSectionTracker::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Show:
        attach();
        scheduleCheck();
        break;
    case QEvent::Resize:
    case QEvent::Move:
        scheduleCheck();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void StatsSectionTracker::attach()
{
    if (reported_)
        return;
    QAbstractScrollArea *nearest = nullptr;
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(ancestor)) {
            nearest = area;
            break;
        }
    }
    // Showing the tracker again under the same area keeps the one connection; connecting again
    // would run the check twice per scroll step.
    if (nearest == scrollArea_)
        return;
    QObject::disconnect(scrolled_);
    scrollArea_ = nearest;
    if (scrollArea_) {
        scrolled_ = connect(scrollArea_->verticalScrollBar(),
            &QScrollBar::valueChanged,
            this,
            &StatsSectionTracker::check);
    }
}

void StatsSectionTracker::scheduleCheck()
{
    if (reported_ || checkQueued_)
        return;
    checkQueued_ = true;
    // The zero timer waits for the event loop, so the geometry is settled and a burst of move and
    // resize events costs one check.
    QTimer::singleShot(0, this, [this] {
        checkQueued_ = false;
        check();
    });
}

void StatsSectionTracker::check()
{
    if (reported_ || !isVisible() || width() <= 0 || height() <= 0)
        return;
    QRect visible(QPoint(0, 0), size());
    // Clip by every ancestor: what a scroll area's viewport does not show is off screen.
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        const QRect box(mapTo(ancestor, QPoint(0, 0)), size());
        if (!box.intersects(ancestor->rect()))
            return;
        if (ancestor->isWindow())
            break;
    }
    const QRect global(mapToGlobal(visible.topLeft()), visible.size());
    const QScreen *screenOfWindow = screen() ? screen() : QGuiApplication::primaryScreen();
    if (screenOfWindow) {
        const QRect screenBox = screenOfWindow->geometry();
        if (global.top() >= screenBox.bottom() || global.bottom() <= screenBox.top())
            return;
    }
    // Set before the call out, so a check triggered from inside sectionViewed returns at once and
    // cannot report twice.
    reported_ = true;
    QObject::disconnect(scrolled_);
    if (cubit_)
        cubit_->sectionViewed(section_);
}

} // namespace mosalo
