/*
 * Shows one screen at a time for the state of the session. InitialPage listens to the state
 * holder, and render() replaces the current screen with the one screenFor() builds for the new
 * state. The loading and error screens are defined here; sign-in and access pages come from
 * elsewhere, and the screen of a finished start from the factory passed in. User actions go out
 * through the gate, and the page moves on only when the session reports another state.
 */
#include "desktop/initial/initial_page.h"

#include "desktop/auth/auth_api.h"
#include "desktop/widgets/desktop_gate.h"
#include "l10n/texts/desktop_initial_texts.h"
#include "repos/background_write.h"
#include "styles/app_theme.h"
#include "utils/overloaded.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace mosalo {

namespace {
// The colour is looked up at each paint, so after a theme change an update() is all a screen
// needs.
void paintBackground(QWidget *widget)
{
    QPainter(widget).fillRect(widget->rect(), AppTheme::of(widget).rolesFor(widget).scheme.surface);
}
} // namespace

InitialPage::InitialPage(StateHolder<InitialState> &session,
    SessionGate &gate,
    AccountScreenFactory accountScreen,
    QWidget *parent)
    : QWidget(parent)
    , session_(session)
    , gate_(gate)
    , accountScreen_(std::move(accountScreen))
    , layout_(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("initialPage"));
    layout_->setContentsMargins(0, 0, 0, 0);
    connect(&session_, &StateHolderBase::stateChanged, this, [this] { render(session_.state()); });
    // The connection reports later changes only, so the state the session already has is rendered
    // by hand.
    render(session_.state());
}

InitialPage::~InitialPage() = default;

// Does nothing when the state equals the one shown, which keeps the screen, and whatever was typed
// into it, alive. Any other state builds a new screen, even one of the same kind with different
// values.
void InitialPage::render(const InitialState &state)
{
    if (shown_ && *shown_ == state)
        return;
    shown_ = state;
    if (screen_) {
        layout_->removeWidget(screen_);
        // Hidden at once but deleted later: the change of state may have been set off by a button
        // of this very screen, whose click handler is then still running.
        screen_->hide();
        screen_->deleteLater();
    }
    auto next = screenFor(state);
    // Ownership passes to the page here, as addWidget() makes the page the parent. The pointer is
    // overwritten even with null, so it does not keep pointing at the screen being deleted.
    screen_ = next.release();
    if (screen_) {
        layout_->addWidget(screen_);
        screen_->show();
    }
}

std::unique_ptr<QWidget> InitialPage::screenFor(const InitialState &state)
{
    // For a state with its own lambda the exact overload wins over the generic one. A state type
    // added later without a lambda would compile and show an empty page. The same empty page
    // appears for a finished start when no factory was given.
    return std::visit(
        overloaded {
            [](const InitialLoading &s) -> std::unique_ptr<QWidget> {
                return std::make_unique<InitialLoadingScreen>(s.type);
            },
            [this](const InitialError &s) -> std::unique_ptr<QWidget> {
                return std::make_unique<InitialErrorScreen>(gate_, s.message);
            },
            [this](const InitialSignInRequired &s) -> std::unique_ptr<QWidget> {
                return std::make_unique<DesktopSignInPage>(gate_, s.email);
            },
            [this](const InitialDesktopAccessRequired &s) -> std::unique_ptr<QWidget> {
                return std::make_unique<DesktopAccessPage>(gate_, s.email, s.access);
            },
            [this](const InitialInitializationComplete &s) -> std::unique_ptr<QWidget> {
                return accountScreen_ ? accountScreen_(s) : nullptr;
            },
            // The phone layout's states never occur on the desktop.
            [](const auto &) -> std::unique_ptr<QWidget> { return nullptr; },
        },
        state);
}

// The loading type is fixed for the life of the screen; another type arrives as a new state and so
// as a new screen.
InitialLoadingScreen::InitialLoadingScreen(LoadingType type, QWidget *parent)
    : QWidget(parent)
    , type_(type)
    , text_(new GateText(
          [](const ThemeData &t) { return t.text.bodyMedium.withColor(t.scheme.onSurface); }))
{
    setObjectName(QStringLiteral("loadingScreen"));
    text_->setObjectName(QStringLiteral("loadingText"));
    text_->setAlignment(Qt::AlignHCenter);
    auto *spinner = new DesktopButtonSpinner(36, 3);
    spinner->setObjectName(QStringLiteral("loadingSpinner"));
    auto *layout = new QVBoxLayout(this);
    // Equal stretches above and below keep spinner and text in the middle of the height.
    layout->addStretch(1);
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    layout->addWidget(text_);
    layout->addStretch(1);
    retranslate();
}

void InitialLoadingScreen::retranslate()
{
    const auto &l10n = DesktopInitialTexts::of(this);
    // Both migration phases share one text, so passing from one to the other changes nothing the
    // user can read. There is no default, which lets a compiler warn about a type left out.
    switch (type_) {
    case LoadingType::general:
        text_->setText(l10n.loading());
        break;
    case LoadingType::migrationPreparing:
    case LoadingType::migrationRunning:
        text_->setText(l10n.databaseMigration());
        break;
    case LoadingType::accountDeletion:
        text_->setText(l10n.deletingAccount());
        break;
    }
}

void InitialLoadingScreen::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (isThemeChange(event))
        update();
    QWidget::changeEvent(event);
}

void InitialLoadingScreen::paintEvent(QPaintEvent *)
{
    paintBackground(this);
}

// The message is kept as it came, because retranslate() sets it into the translated sentence again
// at every language change.
InitialErrorScreen::InitialErrorScreen(SessionGate &gate, QString message, QWidget *parent)
    : QWidget(parent)
    , gate_(gate)
    , message_(std::move(message))
    , heading_(new GateText([](const ThemeData &t) {
        return t.text.titleMedium.withWeight(QFont::Bold).withColor(t.scheme.onSurface);
    }))
    , note_(new GateText(
          [](const ThemeData &t) { return t.text.bodyMedium.withColor(t.scheme.onSurface); }))
    , details_(new GateText([](const ThemeData &t) {
        return t.text.bodyMedium.withColor(t.scheme.onSurfaceVariant);
    }))
    , retryButton_(new DesktopGateButton(DesktopGateButton::Kind::filled))
{
    setObjectName(QStringLiteral("errorScreen"));
    heading_->setObjectName(QStringLiteral("errorHeading"));
    note_->setObjectName(QStringLiteral("errorNote"));
    details_->setObjectName(QStringLiteral("errorDetails"));
    retryButton_->setObjectName(QStringLiteral("retryButton"));
    for (GateText *text : { heading_, note_, details_ })
        text->setAlignment(Qt::AlignHCenter);
    details_->setItalic(true);

    auto *column = new QWidget;
    column->setMaximumWidth(520);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(14);
    columnLayout->addWidget(heading_);
    columnLayout->addWidget(note_);
    columnLayout->addWidget(details_);
    columnLayout->addSpacing(8);
    columnLayout->addWidget(retryButton_, 0, Qt::AlignHCenter);
    // Centred by stretches rather than by alignment, so that the wrapped texts get the height
    // their width needs.
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    // The column gets 10 of 12 parts until it reaches its maximum: a row 480 wide gives it about
    // 400, with 40 on each side. In a row of 1000 it stops at 520 and the sides take 240 each.
    row->addWidget(column, 10);
    row->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);

    // The click only starts the retry, with the text as the prefix for a failure. This screen
    // stays as it is until the page renders another state.
    connect(retryButton_, &QPushButton::clicked, this, [this] {
        finishInBackground(gate_.retry(), QStringLiteral("Retrying the start failed: "));
    });
    // Called last, since it writes through all four widgets.
    retranslate();
}

void InitialErrorScreen::retranslate()
{
    const auto &l10n = DesktopInitialTexts::of(this);
    heading_->setText(l10n.initializationError());
    note_->setText(l10n.networkRequiredMessage());
    details_->setText(l10n.errorDetails(message_));
    retryButton_->setLabel(l10n.retry());
}

void InitialErrorScreen::changeEvent(QEvent *event)
{
    // A theme change leaves the texts alone and only asks for the background to be painted again.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (isThemeChange(event))
        update();
    QWidget::changeEvent(event);
}

void InitialErrorScreen::paintEvent(QPaintEvent *)
{
    paintBackground(this);
}

} // namespace mosalo
