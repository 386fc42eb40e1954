/*
 * Runs a change of the account's default currency as one coroutine, from counting the affected
 * kits to recording the change. changeDefaultCurrency counts the kits, lets askAboutOlderKits show
 * an OlderKitsDialog if there are some, writes the new default and then reports it to analytics.
 * The dialog hands its answer back by closing its route, which resumes the waiting coroutine.
 * Widgets and preferences can disappear while it waits, so they are held in QPointers and tested
 * again before use.
 */
#include "pages/settings/default_currency_change.h"

#include "l10n/texts/settings_texts.h"
#include "repos/account_preferences.h"
#include "services/analytics_manager.h"
#include "styles/app_theme.h"
#include "utils/logger.h"
#include "widgets/message_dialog.h"
#include "widgets/navigator.h"
#include "widgets/rounded_frame.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>

namespace mosalo {

namespace {

constexpr int kChoiceRadius = 12;
constexpr int kChoicePadding = 14;
// The limit given to the route; the dialog's constructor derives the height of its scrolling area
// from it as well.
constexpr QSize kDialogMaxSize { OlderKitsDialog::kMaxWidth, 640 };

// Black or white, whichever reads better on `fill`.
QColor contrastingText(const QColor &fill)
{
    // Weighs the channels by how bright they look, green most and blue least. Pure green gives
    // 0.7152 and gets black text; pure red gives 0.2126 and gets white.
    const double luminance = 0.2126 * fill.redF() + 0.7152 * fill.greenF() + 0.0722 * fill.blueF();
    return luminance > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
}

// The word for analytics. No choice means that the question was not asked, as a cancelled question
// ends the change before anything is reported.
QString olderKitsWord(const std::optional<OlderKitsChoice> &choice)
{
    if (!choice)
        return QStringLiteral("none");
    return *choice == OlderKitsChoice::keep ? QStringLiteral("kept") : QStringLiteral("followed");
}

void reportFailure(QWidget *context, const QString &step, const QString &failure)
{
    logger().e(QStringLiteral("Changing the default currency failed while ") + step + failure);
    // The widget may have gone while a step was running; the failure is then only logged.
    if (context)
        showMessageDialog(context,
            LocalizedText(&SettingsTexts::defaultCurrency),
            LocalizedText(
                [failure](const SettingsTexts &l10n) { return l10n.errorDetails(failure); }));
}

} // namespace

OlderKitsChoiceButton::OlderKitsChoiceButton(QWidget *parent)
    : QAbstractButton(parent)
    , title_(new QLabel(this))
    , note_(new QLabel(this))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kChoicePadding, kChoicePadding, kChoicePadding, kChoicePadding);
    column->setSpacing(4);
    for (QLabel *label : { title_, note_ }) {
        label->setWordWrap(true);
        // Without this the labels would take the mouse events themselves, and a click on the text
        // would miss the button.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(label);
    }
    title_->setObjectName(QStringLiteral("choiceTitle"));
    note_->setObjectName(QStringLiteral("choiceNote"));
    QFont bold = title_->font();
    bold.setWeight(QFont::Bold);
    title_->setFont(bold);
    QFont small = note_->font();
    // pixelSize() is -1 for a font sized in points, and 12 is used then. Otherwise the note is 2
    // smaller than the label's font but at least 10: 14 gives 12, and 11 gives 10.
    small.setPixelSize(qMax(10, small.pixelSize() > 0 ? small.pixelSize() - 2 : 12));
    note_->setFont(small);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void OlderKitsChoiceButton::setTexts(const QString &title, const QString &note)
{
    title_->setText(title);
    note_->setText(note);
    updateGeometry();
}

void OlderKitsChoiceButton::setLook(Look look)
{
    look_ = std::move(look);
    // A style sheet, as the application's sheet colours labels and would win over a palette.
    for (QLabel *label : { title_, note_ })
        label->setStyleSheet(QStringLiteral("color: %1;").arg(look_.text.name(QColor::HexArgb)));
    update();
}

QString OlderKitsChoiceButton::title() const
{
    return title_->text();
}

QString OlderKitsChoiceButton::note() const
{
    return note_->text();
}

QSize OlderKitsChoiceButton::sizeHint() const
{
    return layout()->sizeHint();
}

int OlderKitsChoiceButton::heightForWidth(int width) const
{
    // The labels wrap, so the height depends on the width; the layout adds its margins and spacing
    // to the wrapped texts.
    return layout()->totalHeightForWidth(width);
}

void OlderKitsChoiceButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moved in by half a pixel, so the border of width 1 lies on whole pixels and is not cut off
    // at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(look_.border.isValid() ? QPen(look_.border, 1) : Qt::NoPen);
    painter.setBrush(look_.fill.isValid() ? QBrush(look_.fill) : Qt::NoBrush);
    painter.drawRoundedRect(box, kChoiceRadius, kChoiceRadius);
    // A thin veil in the text colour marks focus or a held press. Using the text colour makes it
    // show on the filled as well as on the transparent button.
    if (hasFocus() || isDown()) {
        QColor veil = look_.text;
        veil.setAlphaF(0.08);
        painter.setPen(Qt::NoPen);
        painter.setBrush(veil);
        painter.drawRoundedRect(box, kChoiceRadius, kChoiceRadius);
    }
}

// The labels and buttons are created without a parent and get one when their layouts are installed
// in the dialog. Texts and fonts are set before the height is measured at the end.
OlderKitsDialog::OlderKitsDialog(int count, Currency previous, Currency next, QWidget *parent)
    : QWidget(parent)
    , count_(count)
    , previous_(std::move(previous))
    , next_(std::move(next))
    , title_(new QLabel)
    , text_(new QLabel)
    , keep_(new OlderKitsChoiceButton)
    , follow_(new OlderKitsChoiceButton)
    , cancel_(new QPushButton)
{
    setObjectName(QStringLiteral("olderKitsDialog"));
    title_->setObjectName(QStringLiteral("olderKitsTitle"));
    text_->setObjectName(QStringLiteral("olderKitsText"));
    keep_->setObjectName(QStringLiteral("olderKitsKeep"));
    follow_->setObjectName(QStringLiteral("olderKitsFollow"));
    cancel_->setObjectName(QStringLiteral("olderKitsCancel"));
    cancel_->setFlat(true);
    title_->setWordWrap(true);
    text_->setWordWrap(true);

    auto *body = new QWidget;
    auto *content = new QVBoxLayout(body);
    content->setContentsMargins(24, 24, 24, 8);
    content->setSpacing(14);
    content->addWidget(title_);
    content->addWidget(text_);
    content->addWidget(keep_);
    content->addWidget(follow_);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(body);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 16, 12);
    column->setSpacing(0);
    column->addWidget(scroll, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    column->addLayout(buttons);
    setFixedWidth(kMaxWidth);

    // The route is looked up at the click, because the dialog is built before its route exists.
    const auto closeWith
        = [this](OlderKitsChoice choice) { RouteHandle<OlderKitsChoice>::of(this).close(choice); };
    connect(
        keep_, &QAbstractButton::clicked, this, [closeWith] { closeWith(OlderKitsChoice::keep); });
    connect(follow_, &QAbstractButton::clicked, this, [closeWith] {
        closeWith(OlderKitsChoice::follow);
    });
    connect(cancel_, &QPushButton::clicked, this, [this] {
        RouteHandle<OlderKitsChoice>::of(this).dismiss();
    });
    // Both have to run before the measuring below, which depends on the wrapped texts and their
    // fonts.
    retranslate();
    restyle();
    // The scrolling area asks for the whole text up to the route's height limit.
    body->setFixedWidth(kMaxWidth - 16);
    // The width is 400 less the right margin of 16, so 384. The area asks for the body's height at
    // that width, or its size hint if there is none, but for no more than 640 - 80 = 560; a longer
    // text scrolls.
    scroll->setMinimumHeight(
        qMin(body->heightForWidth(kMaxWidth - 16) > 0 ? body->heightForWidth(kMaxWidth - 16)
                                                      : body->sizeHint().height(),
            kDialogMaxSize.height() - 80));
}

void OlderKitsDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (isThemeChange(event))
        restyle();
    QWidget::changeEvent(event);
}

// Sets every text again from the stored count and currencies, so the dialog can change language
// while it is open.
void OlderKitsDialog::retranslate()
{
    const SettingsTexts &l10n = SettingsTexts::of(this);
    title_->setText(l10n.olderKitsTitle(count_));
    text_->setText(l10n.olderKitsText(count_, previous_.name, next_.name));
    keep_->setTexts(l10n.olderKitsKeep(count_, previous_.name), l10n.olderKitsKeepNote(next_.name));
    follow_->setTexts(l10n.olderKitsFollow(count_, next_.name), l10n.olderKitsFollowNote());
    cancel_->setText(l10n.cancel());
}

void OlderKitsDialog::restyle()
{
    const ThemeData &theme = AppTheme::of(this).app();
    title_->setFont(theme.text.titleLarge.font());
    text_->setStyleSheet(
        QStringLiteral("color: %1;").arg(theme.scheme.onSurfaceVariant.name(QColor::HexArgb)));
    // The keep button is filled with the accent and the follow button is only outlined, so keeping
    // stands out as the main answer. The text on the accent is computed, since the accent differs
    // between dark and light themes.
    const QColor accent = theme.isDark() ? currencyAccentOf(theme) : theme.scheme.primary;
    keep_->setLook({ contrastingText(accent), accent, QColor() });
    follow_->setLook({ theme.scheme.onSurface, QColor(), theme.scheme.outlineVariant });
}

// The references are read only before the coroutine suspends, as the dialog is built from them
// first.
QCoro::Task<std::optional<OlderKitsChoice>> askAboutOlderKits(
    QWidget *context, int count, const Currency &previous, const Currency &next)
{
    Navigator *navigator = Navigator::of(context);
    // Without a navigator the question cannot be shown. The caller treats this like a cancelled
    // question and changes nothing.
    if (!navigator)
        co_return std::nullopt;
    auto *dialog = new OlderKitsDialog(count, previous, next);
    auto *frame = new RoundedFrame(dialog, [](const ThemeData &theme) {
        return RoundedFrame::Look { theme.scheme.surface, {}, 16, false };
    });
    useAppRoles(frame);
    Route::Options options;
    options.name = kOlderKitsRouteName;
    options.barrierColor = AppTheme::of(context).app().barrier;
    auto *route = new CenteredRoute(frame, options, kDialogMaxSize);
    co_return co_await navigator->push(RouteHandle<OlderKitsChoice>(route));
}

QCoro::Task<bool> changeDefaultCurrency(QWidget *context,
    AccountPreferences *preferences,
    AnalyticsManager &analytics,
    Currency currency)
{
    // Either object can be destroyed during a co_await; a QPointer then turns null where a plain
    // pointer would dangle. The analytics manager is a plain reference and must outlive the
    // coroutine.
    QPointer<QWidget> caller(context);
    QPointer<AccountPreferences> account(preferences);
    if (!account)
        co_return false;
    const Currency previous = account->defaultCurrency();
    if (currency == previous)
        co_return false;

    // The count and the write are the two steps that reach the database. Either failing leaves
    // everything as it was (the write is one transaction, and the default is adopted only after
    // it committed), so the user is told and may try again.
    // Set when a step failed, whatever its error says (a message may be empty).
    int count = 0;
    std::optional<QString> failure;
    try {
        count = co_await account->countKitsFollowingDefault();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (failure) {
        reportFailure(caller, QStringLiteral("counting the kits that follow it: "), *failure);
        co_return false;
    }
    // The preferences may have gone while the kits were counted.
    if (!account)
        co_return false;

    std::optional<OlderKitsChoice> choice;
    // Only the question needs a widget. With a count of 0 the change goes on even if the caller
    // has gone, and choice stays empty.
    if (count > 0) {
        if (!caller)
            co_return false;
        choice = co_await askAboutOlderKits(caller, count, previous, currency);
        // An empty choice here means cancelled or dismissed, unlike the empty choice of a count of
        // 0, which skips this block.
        if (!choice || !account)
            co_return false;
    }

    // Only keep passes the old currency on. Going from EUR to USD with 3 kits, keep gives EUR,
    // while follow gives none; an unasked question also gives none, because an empty optional
    // never equals keep.
    const std::optional<Currency> keepFor
        = choice == OlderKitsChoice::keep ? std::optional<Currency>(previous) : std::nullopt;
    try {
        co_await account->setDefaultCurrency(currency, keepFor);
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (failure) {
        reportFailure(caller, QStringLiteral("storing it: "), *failure);
        co_return false;
    }
    // Reached only after the write succeeded, so a failed or cancelled change is not recorded. The
    // count is sent with an answer; otherwise the report says "none" and 0.
    analytics.currencyChanged(
        currency.code, previous.code, olderKitsWord(choice), choice ? count : 0);
    co_return true;
}

} // namespace mosalo
