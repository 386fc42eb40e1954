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
constexpr int kRadius = 16;

// The dialog's body: title, message and the "OK" button.
class MessageDialog final : public QWidget {
public:
    MessageDialog(const std::optional<LocalizedText> &title, const LocalizedText &message)
    {
        setObjectName(QStringLiteral("messageDialog"));
        setMinimumWidth(kWidth);
        const ThemeData &t = AppTheme::of(this).app();
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(24, 24, 16, 12);
        column->setSpacing(14);
        if (title) {
            auto *heading = new LocalizedLabel(*title);
            heading->setObjectName(QStringLiteral("messageDialogTitle"));
            heading->setWordWrap(true);
            heading->setFont(t.text.headlineSmall.font());
            column->addWidget(heading);
        }
        auto *text = new LocalizedLabel(message);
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
        ok_ = new QPushButton;
        ok_->setObjectName(QStringLiteral("messageDialogOk"));
        ok_->setFlat(true);
        buttons->addWidget(ok_);
        column->addLayout(buttons);
        retranslate();
    }

    [[nodiscard]] QPushButton *ok() const { return ok_; }

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            retranslate();
        QWidget::changeEvent(event);
    }

private:
    void retranslate() { ok_->setText(AppLocalizations::of(this).ok()); }

    QPushButton *ok_ = nullptr;
};

} // namespace

void showMessageDialog(
    QWidget *caller, const std::optional<LocalizedText> &title, const LocalizedText &message)
{
    Navigator *navigator = Navigator::of(caller);
    if (!navigator)
        return;
    auto *body = new MessageDialog(title, message);
    auto *frame = new RoundedFrame(body, [](const ThemeData &t) {
        return RoundedFrame::Look { t.scheme.surface, {}, kRadius, false };
    });
    useAppRoles(frame);
    Route::Options options;
    options.name = QStringLiteral("Message Dialog");
    options.barrierColor = AppTheme::of(caller).app().barrier;
    auto *route = new CenteredRoute(frame, options, kMaxSize);
    QObject::connect(body->ok(), &QPushButton::clicked, route, [route] { route->dismiss(); });
    auto shown = navigator->push(RouteHandle<>(route));
}

} // namespace mosalo
