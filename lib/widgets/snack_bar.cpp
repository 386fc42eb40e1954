/*
 * Shows one message at a time in a bar that is a child of its host widget. The constructor stores
 * the bar in a dynamic property of the host, and of() walks up from a widget through its parents
 * until it meets that property. showMessage() fills the bar, places it and starts the timer; the
 * timer or a click on either button leads to hideMessage(). An event filter on the host keeps the
 * bar placed and on top while it shows.
 */
#include "widgets/snack_bar.h"

#include "l10n/app_localizations.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVariant>

namespace mosalo {

namespace {
constexpr char kSnackBarProperty[] = "mosaloSnackBarHost";
constexpr int kMaxWidth = 560;
constexpr int kMargin = 16;
} // namespace

SnackBarAction undoAction(const AppLocalizations &l10n, std::function<void()> onUndo)
{
    return { l10n.undo(), std::move(onUndo) };
}

SnackBarHost::SnackBarHost(QWidget *host)
    : QWidget(host)
    , host_(host)
{
    setObjectName(QStringLiteral("snackBar"));
    setAttribute(Qt::WA_StyledBackground);
    host->setProperty(kSnackBarProperty, QVariant::fromValue<QObject *>(this));
    host->installEventFilter(this);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 6, 8, 6);
    layout->setSpacing(12);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("snackBarText"));
    text_->setWordWrap(true);
    layout->addWidget(text_, 1);
    inlineAction_ = new QPushButton(this);
    inlineAction_->setObjectName(QStringLiteral("snackBarInlineAction"));
    inlineAction_->setFlat(true);
    inlineAction_->setCursor(Qt::PointingHandCursor);
    layout->addWidget(inlineAction_);
    action_ = new QPushButton(this);
    action_->setObjectName(QStringLiteral("snackBarAction"));
    action_->setFlat(true);
    action_->setCursor(Qt::PointingHandCursor);
    layout->addWidget(action_);

    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &SnackBarHost::hideMessage);
    connect(action_, &QPushButton::clicked, this, [this] {
        // The callback is moved out first because hideMessage() clears the member, and it runs
        // last so that a message it shows is not hidden at once.
        auto callback = std::move(onAction_);
        hideMessage();
        if (callback)
            callback();
    });
    connect(inlineAction_, &QPushButton::clicked, this, [this] {
        auto callback = std::move(onInlineAction_);
        hideMessage();
        if (callback)
            callback();
    });
    hide();
}

SnackBarHost *SnackBarHost::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *host
            = qobject_cast<SnackBarHost *>(w->property(kSnackBarProperty).value<QObject *>()))
            return host;
    }
    return nullptr;
}

// Only the lookup changes: of() stops at `widget` before it reaches a host further up, while the
// bar stays a child of host_ and is placed by that widget's size.
void SnackBarHost::alsoServe(QWidget *widget)
{
    widget->setProperty(kSnackBarProperty, QVariant::fromValue<QObject *>(this));
}

void SnackBarHost::showMessage(SnackBarMessage message)
{
    text_->setText(message.text);
    onAction_ = message.action ? message.action->onPressed : std::function<void()>();
    action_->setVisible(message.action.has_value());
    if (message.action)
        action_->setText(message.action->label);
    onInlineAction_
        = message.inlineAction ? message.inlineAction->onPressed : std::function<void()>();
    inlineAction_->setVisible(message.inlineAction.has_value());
    if (message.inlineAction)
        inlineAction_->setText(message.inlineAction->label);
    // Placed after the texts and buttons are set, since the bar's height depends on them. Starting
    // the timer below also restarts a running one, so a replacing message gets its full time.
    place();
    show();
    raise();
    timer_->start(message.duration);
}

void SnackBarHost::hideMessage()
{
    timer_->stop();
    onAction_ = {};
    onInlineAction_ = {};
    hide();
}

QString SnackBarHost::currentText() const
{
    // The label keeps its last text after hiding, so visibility decides.
    return isVisible() ? text_->text() : QString();
}

void SnackBarHost::place()
{
    if (!host_)
        return;
    // A host 1000 wide gives a bar 560 wide at x 220; one 400 wide gives 368 at x 16.
    const int width = qMin(kMaxWidth, host_->width() - 2 * kMargin);
    const int height
        = qMax(48, heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height());
    setGeometry((host_->width() - width) / 2, host_->height() - height - kMargin, width, height);
}

bool SnackBarHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == host_ && event->type() == QEvent::Resize && isVisible())
        place();
    // ChildAdded arrives while the new child may still be under construction, so raising waits for
    // the event loop.
    if (watched == host_ && event->type() == QEvent::ChildAdded && isVisible())
        QTimer::singleShot(0, this, [this] { raise(); }); // stay above routes pushed later
    return QWidget::eventFilter(watched, event);
}

} // namespace mosalo
