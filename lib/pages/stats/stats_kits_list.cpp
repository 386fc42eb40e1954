/*
 * Shows the kits a statistics hint is about and opens the one the user picks. showStatsKitsList()
 * builds a StatsKitsList, has the caller's route factory wrap it and waits for that route to end.
 * Each KitRow click leads to choose(), which ends the route with the kit; the Close button
 * dismisses it, and the waiting coroutine then gets no kit and stops. The kind of hint decides the
 * title, the explanation, the action word on each row and, at the end, whether the kit or its
 * editor opens.
 */
#include "pages/stats/stats_kits_list.h"

#include "l10n/texts/stats_texts.h"
#include "pages/projects/projects_api.h"
#include "services/analytics_manager.h"
#include "styles/icon_codes.h"
#include "widgets/icon.h"
#include "widgets/localized_texts.h"
#include "widgets/navigator.h"
#include "widgets/photo_thumbnail.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace mosalo {

namespace {

// A placeholder square with the image icon, while a cover loads, when it fails or is missing.
class CoverPlaceholder final : public QWidget {
public:
    CoverPlaceholder(const StatsLook &look, QWidget *parent = nullptr)
        : QWidget(parent)
        , look_(look)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(look_.track);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        Icon::paint(painter,
            QRectF((width() - 22) / 2.0, (height() - 22) / 2.0, 22, 22),
            Icons::image,
            look_.muted);
    }

private:
    StatsLook look_;
};

// A kit row: cover, name and details, the action and a chevron; a divider at its top.
class KitRow final : public QAbstractButton {
public:
    // The whole row acts as one button. Picture, texts, action and chevron are child widgets that
    // would catch the mouse themselves, so each is made transparent to mouse events and the click
    // reaches the row.
    KitRow(const StatsLook &look,
        const Project &kit,
        const QString &action,
        PhotoThumbnails &photos,
        QWidget *parent)
        : QAbstractButton(parent)
        , look_(look)
    {
        setObjectName(QStringLiteral("statsKitRow"));
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(72);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
        const StatsTexts &l10n = StatsTexts::of(this);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 10, 0, 10);
        row->setSpacing(0);
        const QString cover = kit->imageUrl.value_or(QString());
        QWidget *picture = nullptr;
        if (cover.isEmpty()) {
            picture = new CoverPlaceholder(look);
        } else {
            PhotoThumbnail::Options options;
            options.width = 52;
            options.height = 52;
            options.cornerRadius = 8;
            // Both factories hold their own copy of the look, since they can be called after this
            // constructor has returned and its reference parameter is gone.
            options.placeholder = [look](const QString &) { return new CoverPlaceholder(look); };
            options.errorView = [look](const QString &) { return new CoverPlaceholder(look); };
            picture = new PhotoThumbnail(photos, cover, options);
        }
        picture->setFixedSize(52, 52);
        picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(picture, 0, Qt::AlignVCenter);
        row->addSpacing(14);
        auto *texts = new QWidget;
        texts->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *column = new QVBoxLayout(texts);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        const QString name = kit->projectName.value_or(QString()).trimmed();
        // A name that is missing or only spaces is replaced by the status title, so a row never
        // has an empty heading. Longer names take up to two lines.
        auto *title = new StatsText(
            name.isEmpty() ? LocalizedProjectStatus::localizedTitle(kit->status, l10n) : name,
            statsFont(16, QFont::Medium),
            look.text);
        title->setObjectName(QStringLiteral("statsKitName"));
        title->setWrapping(2);
        column->addWidget(title);
        auto *details = new StatsText(statsKitDetails(l10n, kit), statsFont(14), look.muted);
        details->setObjectName(QStringLiteral("statsKitDetails"));
        column->addWidget(details);
        row->addWidget(texts, 1, Qt::AlignVCenter);
        row->addSpacing(8);
        auto *actionText = new StatsText(action, statsFont(14, QFont::Medium), look.link);
        actionText->setElide(false);
        actionText->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(actionText, 0, Qt::AlignVCenter);
        auto *chevron = new Icon(Icons::chevronRight, look.muted, 18);
        chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(chevron, 0, Qt::AlignVCenter);
        // Taken from the title widget and not from the project, so a kit without a name is
        // announced by its status title, as it is shown.
        setAccessibleName(title->text());
    }

    // The layout's wish is raised to at least 200 by 72, the same 72 as the minimum height.
    // Two-line names can make a row taller.
    [[nodiscard]] QSize sizeHint() const override
    {
        return layout()->sizeHint().expandedTo(QSize(200, 72));
    }

protected:
    // Paints the divider alone; everything else in the row is drawn by the child widgets.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, width(), 1), look_.divider);
    }

private:
    StatsLook look_;
};

// The full-width Close button at the bottom, in the link colour.
class CloseButton final : public QAbstractButton {
public:
    CloseButton(const StatsLook &look, const QString &text, QWidget *parent = nullptr)
        : QAbstractButton(parent)
        , look_(look)
    {
        setObjectName(QStringLiteral("statsKitsListClose"));
        setText(text);
        setAccessibleName(text);
        setFixedHeight(48);
        setCursor(Qt::PointingHandCursor);
        setFont(statsFont(16, QFont::Medium));
    }

    [[nodiscard]] QSize sizeHint() const override { return { 200, 48 }; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, width(), 1), look_.divider);
        painter.setPen(look_.link);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    StatsLook look_;
};

} // namespace

QString statsHintAnalyticsName(StatsHintKind kind)
{
    switch (kind) {
    case StatsHintKind::noFinishDate:
        return QStringLiteral("no_finish_date");
    case StatsHintKind::noPrice:
        return QStringLiteral("no_price");
    case StatsHintKind::longSession:
        return QStringLiteral("long_session");
    }
    // Reached only by a value outside the three kinds. The switch has no default branch, which
    // lets a compiler warn when a new kind is added without a name.
    return {};
}

QString statsKitDetails(const StatsTexts &l10n, const Project &kit)
{
    const QString status = LocalizedProjectStatus::localizedTitle(kit->status, l10n);
    // The start date wins over the other dates. It is turned into local time before the month is
    // taken: 28 February 23:30 UTC is already March for a user two hours ahead.
    if (const auto started = presentDate(kit->dateStarted)) {
        // The month named on its own (nominative where a language declines it), then the year.
        const QDate day = started->toLocalTime().date();
        const QString month = QLocale(l10n.localeName()).standaloneMonthName(day.month())
            + QLatin1Char(' ') + QString::number(day.year());
        return l10n.statsKitStarted(status, month);
    }
    // Without a start date, the "no dates" wording needs all three other dates to be absent as
    // well. A kit with just an order date gets the bare status.
    if (!presentDate(kit->dateOrdered) && !presentDate(kit->dateReceived)
        && !presentDate(kit->dateFinished))
        return l10n.statsKitNoDates(status);
    return status;
}

StatsKitsList::StatsKitsList(StatsHintKind kind,
    QList<Project> kits,
    int count,
    bool desktop,
    PhotoThumbnails &photos,
    QWidget *parent)
    : QWidget(parent)
    , kind_(kind)
{
    setObjectName(QStringLiteral("statsKitsList"));
    const StatsTexts &l10n = StatsTexts::of(this);
    const StatsLook look = desktop ? StatsLook::computerOf(this) : StatsLook::phone(this);
    QString title;
    QString explanation;
    QString action;
    // The title uses the count handed in, while the rows come from the list of kits; nothing here
    // compares the two, so the caller must pass a matching pair.
    switch (kind) {
    case StatsHintKind::noFinishDate:
        title = l10n.statsNoFinishDate(count);
        explanation = l10n.statsNoFinishDateText();
        action = l10n.statsAddDate();
        break;
    case StatsHintKind::noPrice:
        title = l10n.statsNoPrice(count);
        explanation = l10n.statsNoPriceText();
        action = l10n.statsAddPrice();
        break;
    case StatsHintKind::longSession:
        title = l10n.statsLongSessionsTitle(count);
        explanation = l10n.statsLongSessionsText();
        action = l10n.statsOpenKit();
        break;
    }
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *head = new QWidget;
    auto *headColumn = new QVBoxLayout(head);
    headColumn->setContentsMargins(20, 20, 20, 14);
    headColumn->setSpacing(8);
    auto *titleText = new StatsText(title, statsFont(20, QFont::Medium), look.text);
    titleText->setObjectName(QStringLiteral("statsKitsListTitle"));
    titleText->setWrapping(0);
    headColumn->addWidget(titleText);
    auto *explanationText = new StatsText(explanation, statsFont(15), look.muted);
    explanationText->setObjectName(QStringLiteral("statsKitsListText"));
    explanationText->setWrapping(0);
    headColumn->addWidget(explanationText);
    column->addWidget(head);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget;
    auto *listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(20, 0, 20, 0);
    listColumn->setSpacing(0);
    for (const Project &kit : kits) {
        auto *row = new KitRow(look, kit, action, photos, list);
        // The lambda owns a copy of the kit, because the list it comes from is a constructor
        // parameter and is gone by the time of a click. rows_ follows the order of the kits.
        connect(row, &QAbstractButton::clicked, this, [this, kit] { choose(kit); });
        rows_ << row;
        listColumn->addWidget(row);
    }
    listColumn->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    auto *close = new CloseButton(look, l10n.close());
    // Dismissing ends the route without a kit, which showStatsKitsList() receives as an empty
    // optional.
    connect(close, &QAbstractButton::clicked, this, [this] {
        RouteHandle<Project>::of(this).dismiss();
    });
    close_ = close;
    column->addWidget(close);
}

void StatsKitsList::choose(const Project &kit)
{
    // The signal goes out while the route is still open; closing it comes second, as that lets the
    // waiting coroutine continue.
    Q_EMIT chosen(kit);
    RouteHandle<Project>::of(this).close(kit);
}

// The kits and the services are taken by value because the coroutine outlives the call expression
// once it is suspended. The analytics, flow and photos objects are still references inside the
// services and must live until the route has ended.
QCoro::Task<> showStatsKitsList(QWidget *context,
    int count,
    bool desktop,
    StatsHintKind kind,
    QList<Project> kits,
    StatsKitsListServices services)
{
    // Sent before the checks below, so the event counts the opened hint even when there is no
    // navigator or no route factory to show the list with.
    services.analytics.statsHintOpened(statsHintAnalyticsName(kind));
    Navigator *navigator = Navigator::of(context);
    if (!navigator || !services.route)
        co_return;
    // The page behind the list may be destroyed while the route is open. The guard then turns
    // null, and the test after the wait stops before the context is used.
    QPointer<QWidget> guard(context);
    auto *list = new StatsKitsList(kind, std::move(kits), count, desktop, services.photos);
    auto shown = navigator->push(services.route(list));
    const std::optional<Project> chosen = co_await std::move(shown);
    if (!chosen || !guard)
        co_return;
    if (kind == StatsHintKind::longSession)
        services.flow.openProject(guard.data(), *chosen);
    else
        services.flow.editProject(guard.data(), *chosen);
}

} // namespace mosalo
