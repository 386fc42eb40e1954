/*
 * Builds modal dialogs and puts them on the navigator nearest the caller. A show function looks up
 * that navigator, makes a DialogBody with its texts and buttons, and hands it to showDialog, which
 * sets it in a rounded frame on a centred route and pushes that route. The buttons are connected
 * last, since their handlers close the route and so need it to exist. The show functions return
 * while the dialog is open, and a confirming answer reaches the caller through its callback.
 */
#include "widgets/message_dialog.h"

#include "l10n/app_localizations.h"
#include "styles/app_theme.h"
#include "widgets/localized_label.h"
#include "widgets/navigator.h"
#include "widgets/rounded_frame.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace mosalo {

namespace {
constexpr int kWidth = 400;
constexpr QSize kMaxSize { 560, 640 };
constexpr QSize kQuestionMaxSize { 560, 320 };
constexpr int kDialogRadius = 16;

// A dialog's body: an optional title, an optional message (scrolling when long) and its text
// buttons at the end, each named and labelled in the catalogue's language.
class DialogBody final : public QWidget {
public:
    struct Button {
        QString objectName;
        LocalizedText label;
    };

    // The body is named `dialogName`, its title and message `prefix` + "Title" and "Text".
    DialogBody(const QString &dialogName,
        const QString &prefix,
        const std::optional<LocalizedText> &title,
        const std::optional<LocalizedText> &message,
        const QList<Button> &buttons)
        : buttons_(buttons)
    {
        setObjectName(dialogName);
        setMinimumWidth(kWidth);
        const ThemeData &t = AppTheme::of(this).app();
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(24, 24, 16, 12);
        column->setSpacing(message ? 14 : 20);
        if (title)
            column->addWidget(makeDialogTitle(*title, prefix + QStringLiteral("Title"), t));
        if (message) {
            auto *text = new LocalizedLabel(*message);
            text->setObjectName(prefix + QStringLiteral("Text"));
            text->setWordWrap(true);
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            auto *scroll = new QScrollArea;
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setWidget(text);
            // The text gets the 400 of kWidth less the side margins of 24 and 16, so its height is
            // measured at 360. A text 120 high at that width gets a minimum of 120, while one 900
            // high gets 400 and scrolls.
            scroll->setMinimumHeight(qMin(text->heightForWidth(kWidth - 40), 400));
            column->addWidget(scroll, 1);
        }
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        for (const Button &button : buttons_) {
            auto *push = new QPushButton;
            push->setObjectName(button.objectName);
            push->setFlat(true);
            row->addWidget(push);
            pushButtons_.append(push);
        }
        column->addLayout(row);
        // The buttons have no text until here. It must follow the loop, because retranslate()
        // expects a push button for every entry of buttons_.
        retranslate();
    }

    [[nodiscard]] QPushButton *button(qsizetype index) const { return pushButtons_.at(index); }

protected:
    void changeEvent(QEvent *event) override
    {
        // The buttons hold plain strings and must be set again, while the title and message are
        // LocalizedLabels made from the LocalizedText itself.
        if (event->type() == QEvent::LanguageChange)
            retranslate();
        QWidget::changeEvent(event);
    }

private:
    void retranslate()
    {
        const AppLocalizations &l10n = AppLocalizations::of(this);
        for (qsizetype i = 0; i < buttons_.size(); ++i)
            pushButtons_.at(i)->setText(buttons_.at(i).label(l10n));
    }

    // Parallel to pushButtons_: entry i describes push button i, and button(i) counts in the same
    // order.
    QList<Button> buttons_;
    QList<QPushButton *> pushButtons_;
};

// Shows `body` centred over the caller's navigator in the application roles.
CenteredRoute *showDialog(Navigator &navigator,
    QWidget *caller,
    DialogBody *body,
    const QString &routeName,
    const QSize &maxSize)
{
    CenteredRoute *route = makeDialogRoute(caller, body, routeName, maxSize);
    // The task runs as soon as it is called, so the route is shown before push() first suspends.
    // Dropping `shown` at the return gives up only the result; the route stays open.
    auto shown = navigator.push(RouteHandle<>(route));
    return route;
}

} // namespace

QLabel *makeDialogTitle(
    const LocalizedText &text, const QString &objectName, const ThemeData &theme)
{
    auto *heading = new LocalizedLabel(text);
    heading->setObjectName(objectName);
    heading->setWordWrap(true);
    heading->setFont(theme.text.headlineSmall.font());
    return heading;
}

CenteredRoute *makeDialogRoute(
    QWidget *caller, QWidget *body, QString routeName, const QSize &maxSize, bool dismissible)
{
    // The look is worked out from the theme passed in, so the surface colour is not fixed when the
    // frame is made.
    auto *frame = new RoundedFrame(body, [](const ThemeData &t) {
        return RoundedFrame::Look { t.scheme.surface, {}, kDialogRadius, false };
    });
    useAppRoles(frame);
    Route::Options options;
    options.name = std::move(routeName);
    options.barrierColor = AppTheme::of(caller).app().barrier;
    options.barrierDismissible = dismissible;
    options.escapeDismisses = dismissible;
    return new CenteredRoute(frame, options, maxSize);
}

void showMessageDialog(
    QWidget *caller, const std::optional<LocalizedText> &title, const LocalizedText &message)
{
    // Looked up before anything is built, so that a caller outside any navigator leaves no body
    // without an owner.
    Navigator *navigator = Navigator::of(caller);
    if (!navigator)
        return;
    auto *body = new DialogBody(QStringLiteral("messageDialog"),
        QStringLiteral("messageDialog"),
        title,
        message,
        { { QStringLiteral("messageDialogOk"), LocalizedText(&AppLocalizations::ok) } });
    CenteredRoute *route
        = showDialog(*navigator, caller, body, QStringLiteral("Message Dialog"), kMaxSize);
    // With the route as context, the connection ends when the route is deleted, and the captured
    // pointer is not used after that.
    QObject::connect(body->button(0), &QPushButton::clicked, route, [route] { route->dismiss(); });
}

void showQuestionDialog(
    QWidget *caller, const QuestionDialog &question, std::function<void()> onConfirm)
{
    Navigator *navigator = Navigator::of(caller);
    if (!navigator)
        return;
    auto *body = new DialogBody(question.name + QStringLiteral("Dialog"),
        question.name,
        question.title,
        question.message,
        { { question.name + QStringLiteral("Cancel"), question.cancelLabel },
            { question.name + QStringLiteral("Yes"), question.confirmLabel } });
    CenteredRoute *route
        = showDialog(*navigator, caller, body, question.routeName, kQuestionMaxSize);
    // Button 1 is the confirming one, after the cancelling button 0. QColor::name() gives the
    // #rrggbb form that a style sheet accepts.
    if (question.destructive)
        body->button(1)->setStyleSheet(
            QStringLiteral("color: %1;").arg(AppTheme::of(caller).app().scheme.error.name()));
    QObject::connect(body->button(0), &QPushButton::clicked, route, [route] { route->dismiss(); });
    QObject::connect(
        body->button(1), &QPushButton::clicked, route, [route, onConfirm = std::move(onConfirm)] {
            // Closed first, so that what the answer opens is not closed with the question.
            const std::function<void()> confirmed = onConfirm;
            // The call below goes through the local copy, so it needs nothing captured by the
            // handler once the route closes. An empty `onConfirm` only closes the question.
            route->dismiss();
            if (confirmed)
                confirmed();
        });
}

} // namespace mosalo
