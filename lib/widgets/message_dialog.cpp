#include "widgets/message_dialog.h"

#include "styles/app_theme.h"
#include "styles/theme_style_sheet.h"
#include "widgets/navigator.h"
#include "widgets/rounded_frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace mosalo {

namespace {
constexpr int kWidth = 400;
constexpr QSize kMaxSize{560, 640};
constexpr int kRadius = 16;
} // namespace

void showMessageDialog(QWidget *caller, const AppTheme &theme, const std::optional<QString> &title,
                       const QString &message)
{
    Navigator *navigator = Navigator::of(caller);
    if (!navigator)
        return;
    const ThemeData &t = theme.app();
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("messageDialog"));
    body->setMinimumWidth(kWidth);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 16, 12);
    column->setSpacing(14);
    if (title) {
        auto *heading = new QLabel(*title);
        heading->setObjectName(QStringLiteral("messageDialogTitle"));
        heading->setWordWrap(true);
        heading->setFont(t.text.headlineSmall.font());
        column->addWidget(heading);
    }
    auto *text = new QLabel(message);
    text->setObjectName(QStringLiteral("messageDialogText"));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(text);
    scroll->setMinimumHeight(qMin(text->heightForWidth(kWidth - 40), 400));
    column->addWidget(scroll, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("messageDialogOk"));
    ok->setFlat(true);
    buttons->addWidget(ok);
    column->addLayout(buttons);

    auto *frame = new RoundedFrame(body, {t.scheme.surface, {}, kRadius, false});
    applyTheme(body, t);
    Route::Options options;
    options.name = QStringLiteral("Message Dialog");
    options.barrierColor = t.barrier;
    auto *route = new CenteredRoute(frame, options, kMaxSize);
    QObject::connect(ok, &QPushButton::clicked, route, [route] { route->close(); });
    navigator->show(route);
}

} // namespace mosalo
