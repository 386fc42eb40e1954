/*
 * Builds the desktop settings page as a scrolled column of cards and keeps each row in step with
 * the setting behind it. The build methods create the cards once; after that retranslate() and
 * restyle() refresh texts and colours, while the show methods copy service state into the rows. A
 * choice runs the other way: a control calls setTheme(), setLanguage() or pickCurrency(), which
 * writes to the services, and the row is then filled again from what they hold. The layout has to
 * exist before the other methods run, because they use its widgets without checking them. Session,
 * sponsor source, flags, account preferences and export may be absent, and the rows and actions
 * that depend on them then hide, do nothing or fall back.
 */
#include "desktop/settings/desktop_settings_page.h"

#include "blocs/theme_cubit.h"
#include "desktop/settings/account_pages.h"
#include "desktop/widgets/currency_popover.h"
#include "desktop/widgets/desktop_page_routes.h"
#include "desktop/widgets/desktop_popover.h"
#include "desktop/widgets/desktop_popover_card.h"
#include "desktop/widgets/desktop_toolbar.h"
#include "l10n/texts/desktop_settings_texts.h"
#include "pages/settings/default_currency_change.h"
#include "pages/settings/views/language_option.h"
#include "pages/settings/views/theme_mode_option.h"
#include "pages/sponsor/sponsor_api.h"
#include "repos/account_preferences.h"
#include "repos/projects_repository.h"
#include "repos/sponsor_tier_source.h"
#include "repos/user_repository.h"
#include "services/analytics_manager.h"
#include "services/default_currency.h"
#include "services/feature_flags.h"
#include "services/kit_currencies.h"
#include "services/mosa_shared_preferences.h"
#include "styles/app_theme.h"
#include "styles/roles_of.h"
#include "styles/sponsor_tier_look.h"
#include "widgets/icon.h"
#include "widgets/navigator.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace mosalo {

namespace settings_page {

namespace {

// Code points of the page's icons in the icons font.
namespace RowIcons {
inline constexpr char16_t person = 0xE7FD;
inline constexpr char16_t dollar = 0xE227; // "attach_money"
inline constexpr char16_t download = 0xF090;
inline constexpr char16_t deleteForever = 0xE92B;
inline constexpr char16_t envelope = 0xE0BE; // "email"
inline constexpr char16_t facebook = 0xF234;
inline constexpr char16_t chevronRight = 0xE5CC;
inline constexpr char16_t openInNew = 0xE89E;
inline constexpr char16_t dropDown = 0xE5C5; // "arrow_drop_down"
} // namespace RowIcons

constexpr int kCardRadius = 12;
constexpr int kRowIconSize = 22;
constexpr int kChevronSize = 20;
constexpr int kFaceRadius = 6;
constexpr int kFaceHeight = 32;
constexpr int kSegmentHeight = 32;
constexpr int kMenuWidth = 220;
// Passed to setColors() for the sponsor row's icon, where it replaces the theme's colour, so it
// stays the same in light and dark themes.
const QColor kSponsorPink(0xFFE91E63);

} // namespace

// One rounded, bordered panel of rows, with a divider between two shown rows and none before
// the first or after the last.
class SettingsCard final : public QWidget {
public:
    explicit SettingsCard(QWidget *parent = nullptr)
        : QWidget(parent)
        , column_(new QVBoxLayout(this))
    {
        // The one-pixel margin keeps rows and dividers off the border that paintEvent() draws
        // along the edge.
        column_->setContentsMargins(1, 1, 1, 1);
        column_->setSpacing(0);
    }

    // Each row gets its own divider directly above it, including the first, so showing or hiding
    // rows later needs no change to the layout. The layout makes the row a child of the card.
    // restyle() runs here because the new divider has no line colour yet.
    void addRow(QWidget *row)
    {
        auto *divider = new QWidget(this);
        divider->setObjectName(QStringLiteral("cardDivider"));
        divider->setFixedHeight(1);
        divider->setAutoFillBackground(true);
        column_->addWidget(divider);
        column_->addWidget(row);
        rows_.append({ row, divider, true });
        placeDividers();
        restyle();
    }

    // Rows must be shown and hidden through this method. placeDividers() sets the visibility of
    // the rows from the stored flags, so a direct hide() on a row would be undone by the next
    // call. A widget that was never added changes nothing.
    void setRowShown(QWidget *row, bool shown)
    {
        for (Entry &entry : rows_) {
            if (entry.row == row)
                entry.shown = shown;
        }
        placeDividers();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeData &theme = rolesOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(theme.scheme.outlineVariant, 1));
        painter.setBrush(theme.scheme.surfaceContainerLow);
        // A one-pixel pen is centred on its path, so the half-pixel inset makes the line fill
        // whole pixels. With a card 100 wide the path runs from 0.5 to 99.5 and the stroke covers
        // the first and the last pixel column.
        painter.drawRoundedRect(
            QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
    }

    void changeEvent(QEvent *event) override
    {
        if (isThemeChange(event))
            restyle();
        QWidget::changeEvent(event);
    }

private:
    struct Entry {
        QWidget *row = nullptr;
        QWidget *divider = nullptr;
        // The wanted state is stored because isVisible() is also false for a row whose window has
        // not been shown yet.
        bool shown = true;
    };

    // A divider shows only if its row is shown and an earlier row was shown too. For rows shown,
    // hidden, shown the dividers come out off, off, on. For hidden, shown, shown they come out
    // off, off, on as well, because `first` stays true past the hidden row.
    void placeDividers()
    {
        bool first = true;
        for (Entry &entry : rows_) {
            entry.row->setVisible(entry.shown);
            entry.divider->setVisible(entry.shown && !first);
            first = first && !entry.shown;
        }
    }

    // The dividers are plain widgets that fill themselves with their palette's Window colour, so
    // changing that one role recolours the line.
    void restyle()
    {
        const QColor line = rolesOf(this).scheme.outlineVariant;
        for (const Entry &entry : std::as_const(rows_)) {
            QPalette palette = entry.divider->palette();
            palette.setColor(QPalette::Window, line);
            entry.divider->setPalette(palette);
        }
    }

    QVBoxLayout *column_ = nullptr;
    QList<Entry> rows_;
};

// One row of a card: the icon, the title with the subtitle under it taking the remaining width,
// then the trailing view. With a tap action the whole row is clickable.
class SettingRow final : public QWidget {
public:
    // The trailing view may be null; otherwise the layout makes it a child of the row. The icon
    // starts with an invalid colour, and restyle() gives it the real one before the constructor
    // ends.
    SettingRow(char16_t icon, QWidget *trailing, QWidget *parent = nullptr)
        : QWidget(parent)
        , icon_(new Icon(icon, QColor(), kRowIconSize, this))
        , title_(new QLabel(this))
        , subtitle_(new QLabel(this))
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(14);
        row->addWidget(icon_, 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        title_->setObjectName(QStringLiteral("rowTitle"));
        subtitle_->setObjectName(QStringLiteral("rowSubtitle"));
        title_->setWordWrap(true);
        subtitle_->setWordWrap(true);
        // Hidden until setSubtitle() gets a text, so that a row with a title alone has no empty
        // line or gap under it.
        subtitle_->hide();
        texts->addWidget(title_);
        texts->addWidget(subtitle_);
        row->addLayout(texts, 1);
        if (trailing)
            row->addWidget(trailing, 0, Qt::AlignVCenter);
        restyle();
        // The labels keep colours of their own, so the row sets them again whenever the theme
        // changes, not only when its own palette does.
        connect(&AppTheme::of(this), &AppTheme::changed, this, [this] { restyle(); });
    }

    // An empty function turns the tap off again: the cursor goes back to the arrow, and both the
    // press handling and the hover veil check tap_ before they act.
    void setTapAction(std::function<void()> action)
    {
        tap_ = std::move(action);
        setCursor(tap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    void setIcon(char16_t icon) { icon_->setCodePoint(icon); }
    [[nodiscard]] char16_t icon() const { return icon_->codePoint(); }
    void setTitle(const QString &title) { title_->setText(title); }
    [[nodiscard]] QString title() const { return title_->text(); }
    void setSubtitle(const QString &subtitle)
    {
        subtitle_->setText(subtitle);
        subtitle_->setVisible(!subtitle.isEmpty());
    }
    [[nodiscard]] QString subtitle() const { return subtitle_->text(); }
    // Colours of the icon and the title that replace the theme's (invalid: the theme's).
    void setColors(QColor icon, QColor title)
    {
        // The colours given here survive later theme changes. A caller that takes them from the
        // theme, as the page does for the delete row, has to call this again whenever the theme
        // changes.
        iconColor_ = std::move(icon);
        titleColor_ = std::move(title);
        restyle();
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Remembers that the press began on this row, so a release counts as a tap only when it
        // completes a left click started here.
        pressed_ = tap_ && event->button() == Qt::LeftButton;
        QWidget::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Releasing outside the row cancels the tap. In a row 600 wide and 50 high, a release at
        // (620, 20) runs nothing.
        const bool tapped
            = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->pos());
        pressed_ = false;
        if (tapped && tap_) {
            // The action runs from a copy because it may open other pages, replace tap_ or even
            // lead to the row's destruction. For the same reason the method returns right after it
            // and touches no member of the row again.
            const std::function<void()> action = tap_;
            action();
            return;
        }
        QWidget::mouseReleaseEvent(event);
    }
    void enterEvent(QEnterEvent *event) override
    {
        // Only rows with a tap action light up; the others keep hovered_ false, and paintEvent()
        // then draws nothing.
        hovered_ = static_cast<bool>(tap_);
        update();
        QWidget::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        hovered_ = false;
        update();
        QWidget::leaveEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        if (!hovered_)
            return;
        QPainter painter(this);
        QColor veil = rolesOf(this).scheme.onSurface;
        // The veil is the text colour at 4 percent opacity, so it darkens a light theme and
        // lightens a dark one. It leaves one pixel free on the left and right.
        veil.setAlphaF(0.04);
        painter.fillRect(rect().adjusted(1, 0, -1, 0), veil);
    }
    void changeEvent(QEvent *event) override
    {
        if (isThemeChange(event))
            restyle();
        QWidget::changeEvent(event);
    }

private:
    // An invalid override falls back to the theme, separately for icon and title. The sponsor row
    // uses this to fix its icon's colour while its title keeps following the theme.
    void restyle()
    {
        const ThemeData &theme = rolesOf(this);
        icon_->setColor(iconColor_.isValid() ? iconColor_ : theme.scheme.onSurfaceVariant);
        title_->setFont(theme.text.bodyLarge.font());
        subtitle_->setFont(theme.text.bodySmall.font());
        QPalette titlePalette = title_->palette();
        titlePalette.setColor(
            QPalette::WindowText, titleColor_.isValid() ? titleColor_ : theme.scheme.onSurface);
        title_->setPalette(titlePalette);
        QPalette subtitlePalette = subtitle_->palette();
        subtitlePalette.setColor(QPalette::WindowText, theme.scheme.onSurfaceVariant);
        subtitle_->setPalette(subtitlePalette);
    }

    Icon *icon_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *subtitle_ = nullptr;
    QColor iconColor_;
    QColor titleColor_;
    std::function<void()> tap_;
    bool pressed_ = false;
    bool hovered_ = false;
};

// A small bordered box with a label and a drop-down arrow; a click emits clicked().
class ControlFace final : public QAbstractButton {
public:
    explicit ControlFace(QWidget *parent = nullptr)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        // Repainted when the pointer comes and goes.
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // The size policy is fixed, so the width comes from sizeHint() alone. Without updateGeometry()
    // the layout would keep the old width and a longer label would be cut off.
    void setLabel(const QString &label)
    {
        setText(label);
        updateGeometry();
        update();
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        const QFontMetrics metrics(labelFont());
        // The width is 12 before the label, the label, a gap of 4, the arrow of 20 and 6 after it.
        // A label 60 wide gives 102. paintEvent() uses the same numbers: the text box ends at 102
        // - 30 = 72, and the arrow runs from 102 - 26 = 76 to 96. Change both together.
        return { 12 + metrics.horizontalAdvance(text()) + 4 + 20 + 6, kFaceHeight };
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeData &theme = rolesOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(hasFocus() ? theme.scheme.primary : theme.scheme.outline, 1));
        painter.setBrush(underMouse() ? theme.scheme.surfaceContainerHigh : theme.scheme.surface);
        painter.drawRoundedRect(box, kFaceRadius, kFaceRadius);
        painter.setFont(labelFont());
        painter.setPen(theme.scheme.onSurface);
        const QRect textBox = rect().adjusted(12, 0, -30, 0);
        painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, text());
        Icon::paint(painter,
            QRectF(width() - 26, (height() - 20) / 2.0, 20, 20),
            RowIcons::dropDown,
            theme.scheme.onSurfaceVariant);
    }
    // A new theme can bring another label font, and with it another width, so the layout has to
    // ask for the size again.
    void changeEvent(QEvent *event) override
    {
        if (isThemeChange(event))
            updateGeometry();
        QAbstractButton::changeEvent(event);
    }

private:
    // Shared by sizeHint() and paintEvent(), so the label is measured in the same font it is drawn
    // with.
    [[nodiscard]] QFont labelFont() const { return rolesOf(this).text.bodyMedium.font(); }
};

// One segment of the theme control: its option's icon and label, filled while selected.
class ThemeSegment final : public QAbstractButton {
public:
    ThemeSegment(ThemeModeOption option, QWidget *parent = nullptr)
        : QAbstractButton(parent)
        , option_(std::move(option))
    {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        // Repainted when the pointer comes and goes.
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        retranslate();
    }

    [[nodiscard]] const ThemeModeOption &option() const { return option_; }

    [[nodiscard]] QSize sizeHint() const override
    {
        const QFontMetrics metrics(labelFont());
        // The sum is 12 before the icon, the icon of 18, a gap of 6, the label and 14 after it; a
        // label 50 wide gives 100. paintEvent() starts the text at 36, which is 12 + 18 + 6, and
        // lets it run up to 8 from the right edge, leaving 6 spare.
        return { 12 + 18 + 6 + metrics.horizontalAdvance(text()) + 14, kSegmentHeight };
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const SegmentTheme &look = rolesOf(this).segment;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A segment that is neither checked nor hovered fills nothing, so the background painted
        // by the surrounding ThemeSegments shows through.
        if (isChecked())
            painter.fillRect(rect(), look.selectedBackground);
        else if (underMouse())
            painter.fillRect(rect(), look.selectedBackground.lighter(115));
        const QColor ink = isChecked() ? look.selectedForeground : look.foreground;
        Icon::paint(painter, QRectF(12, (height() - 18) / 2.0, 18, 18), option_.icon, ink);
        painter.setFont(labelFont());
        painter.setPen(ink);
        painter.drawText(rect().adjusted(36, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            retranslate();
        QAbstractButton::changeEvent(event);
    }

private:
    void retranslate()
    {
        // The option holds a localized text rather than a fixed string, so it is resolved again
        // for the language now in effect. The label's width changes with it, hence the new size
        // request.
        setText(option_.label.text(this));
        updateGeometry();
    }
    [[nodiscard]] QFont labelFont() const { return rolesOf(this).text.labelLarge.font(); }

    ThemeModeOption option_;
};

// The theme's segmented control: one segment per theme option, exactly one selected.
class ThemeSegments final : public QWidget {
public:
    explicit ThemeSegments(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        auto *row = new QHBoxLayout(this);
        // Leaves room for the border that paintEvent() draws around the segments.
        row->setContentsMargins(1, 1, 1, 1);
        row->setSpacing(0);
        for (const ThemeModeOption &option : ThemeModeOption::options()) {
            auto *segment = new ThemeSegment(option, this);
            // The object name ends in the mode's stored name, which does not depend on the
            // language or on the segment's position.
            segment->setObjectName(QStringLiteral("themeSegment_") + toStoredName(option.mode));
            row->addWidget(segment);
            segments_.append(segment);
        }
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    [[nodiscard]] const QList<ThemeSegment *> &segments() const { return segments_; }

    // Sets each segment from the mode instead of relying on the buttons to exclude each other.
    // setChecked() does not emit clicked(), so this cannot start another theme change.
    void select(ThemeMode mode)
    {
        for (ThemeSegment *segment : std::as_const(segments_))
            segment->setChecked(segment->option().mode == mode);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const SegmentTheme &look = rolesOf(this).segment;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(look.border, 1));
        painter.setBrush(look.background);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        // Lines are drawn between neighbours only, so the loop starts at the second segment. A
        // second segment starting at x = 101 gets its line at 100.5, covering the last pixel
        // column of the first one. Children paint over their parent, so a filled left neighbour
        // hides that line.
        for (int i = 1; i < segments_.size(); ++i) {
            const int x = segments_.at(i)->geometry().left();
            painter.drawLine(QPointF(x - 0.5, 1), QPointF(x - 0.5, height() - 1));
        }
    }

private:
    QList<ThemeSegment *> segments_;
};

namespace {

Icon *chevron(bool leadsOut, QWidget *parent)
{
    auto *icon = new Icon(leadsOut ? RowIcons::openInNew : RowIcons::chevronRight,
        rolesOf(parent).scheme.onSurfaceVariant,
        kChevronSize,
        parent);
    // The page's restyle() finds these icons by names starting with "chevron" to recolour them, so
    // both names must keep that beginning.
    icon->setObjectName(leadsOut ? QStringLiteral("chevronOut") : QStringLiteral("chevron"));
    return icon;
}

// The menu of a control face: one text button per item, in order; it closes with the index
// of the chosen one.
QWidget *menuContent(const QStringList &items, const QWidget *context)
{
    // The colour comes from the context widget because the column has no parent yet. It is written
    // into the item style sheets as text, so it is fixed for the life of this menu.
    const QString ink = rolesOf(context).scheme.onSurface.name(QColor::HexArgb);
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("settingsMenu"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(0);
    for (int i = 0; i < items.size(); ++i) {
        auto *item = new QPushButton(items.at(i), column);
        item->setObjectName(QStringLiteral("settingsMenuItem_%1").arg(i));
        item->setFlat(true);
        item->setStyleSheet(QStringLiteral("text-align: left; color: %1;").arg(ink));
        // The loop index is captured by value and becomes the result that openLanguageMenu() is
        // waiting for. The route is looked up at the click, since the column belongs to no popover
        // while it is being built.
        QObject::connect(item, &QPushButton::clicked, column, [column, i] {
            RouteHandle<int>::of(column).close(i);
        });
        layout->addWidget(item);
    }
    return new DesktopPopoverCard(kMenuWidth, column);
}

QString currencyLabel(const Currency &currency)
{
    return currency.symbol() + QLatin1Char(' ') + currency.name;
}

} // namespace

} // namespace settings_page

using namespace settings_page;

// Services that may be null are connected only if present. The calls at the end give every row its
// first content, because the signals report only later changes.
DesktopSettingsPage::DesktopSettingsPage(DesktopSettingsServices services, QWidget *parent)
    : QWidget(parent)
    , services_(std::move(services))
{
    setObjectName(QStringLiteral("desktopSettingsPage"));
    buildLayout();
    connect(
        &services_.theme, &StateHolderBase::stateChanged, this, &DesktopSettingsPage::showTheme);
    connect(
        &services_.users, &UserRepository::userChanged, this, &DesktopSettingsPage::showAccount);
    if (services_.accountPreferences)
        connect(services_.accountPreferences,
            &AccountPreferences::changed,
            this,
            &DesktopSettingsPage::showCurrency);
    if (services_.flags)
        connect(services_.flags, &FeatureFlags::changed, this, &DesktopSettingsPage::showExportRow);
    if (services_.sponsor)
        connect(services_.sponsor,
            &SponsorTierSource::tierChanged,
            this,
            &DesktopSettingsPage::showSponsor);
    retranslate();
    restyle();
    showTheme();
    showLanguage();
    showCurrency();
    showAccount();
    showExportRow();
    showSponsor();
}

DesktopSettingsPage::~DesktopSettingsPage() = default;

void DesktopSettingsPage::buildLayout()
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(
        new DesktopToolbar(LocalizedText(&DesktopSettingsTexts::settings), {}, {}, this));

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("settingsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *area = new QWidget;
    auto *centre = new QHBoxLayout(area);
    centre->setContentsMargins(24, 8, 24, 32);
    auto *content = new QWidget(area);
    content->setObjectName(QStringLiteral("settingsContent"));
    content->setMaximumWidth(kMaxContentWidth);
    // The content takes all the width up to its maximum; the two stretches share what is left,
    // so it stays centred.
    centre->addStretch(1);
    // Below the maximum width the factor of 1000 against 1 leaves each side only about a
    // thousandth of the space.
    centre->addWidget(content, 1000);
    centre->addStretch(1);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const auto heading = [content, column](auto key) {
        column->addWidget(new DesktopSectionHeading(LocalizedText(key), { 4, 24, 4, 8 }, content));
    };
    heading(&DesktopSettingsTexts::appearance);
    column->addWidget(buildAppearanceCard());
    heading(&DesktopSettingsTexts::general);
    column->addWidget(buildGeneralCard());
    heading(&DesktopSettingsTexts::account);
    column->addWidget(buildAccountCard());
    heading(&DesktopSettingsTexts::help);
    column->addWidget(buildHelpCard());
    version_ = new QLabel(content);
    version_->setObjectName(QStringLiteral("settingsVersion"));
    version_->setContentsMargins(4, 12, 4, 0);
    // Without a version the label stays hidden, although retranslate() still sets its text.
    version_->setVisible(!services_.version.isEmpty());
    column->addWidget(version_);
    column->addStretch(1);
    scroll->setWidget(area);
    page->addWidget(scroll, 1);
}

QWidget *DesktopSettingsPage::buildAppearanceCard()
{
    auto *card = new SettingsCard;
    segments_ = new ThemeSegments;
    segments_->setObjectName(QStringLiteral("themeSegments"));
    for (ThemeSegment *segment : segments_->segments()) {
        // A checkable button flips its own state on a click, so clicking the selected segment
        // would uncheck it. setTheme() returns early in that case and no state change is
        // signalled, so the direct call to showTheme() is what checks it again.
        connect(segment, &QAbstractButton::clicked, this, [this, segment] {
            setTheme(segment->option().mode);
            // The selection follows the theme, not the click.
            showTheme();
        });
    }
    // The icon code 0 is only a start value; showTheme() sets the icon of the current mode before
    // the constructor ends.
    themeRow_ = new SettingRow(0, segments_, card);
    themeRow_->setObjectName(QStringLiteral("themeRow"));
    card->addRow(themeRow_);
    return card;
}

QWidget *DesktopSettingsPage::buildGeneralCard()
{
    auto *card = new SettingsCard;
    languageFace_ = new ControlFace;
    languageFace_->setObjectName(QStringLiteral("languageMenu"));
    connect(languageFace_, &QAbstractButton::clicked, this, &DesktopSettingsPage::openLanguageMenu);
    auto *language = new SettingRow(Icons::language, languageFace_, card);
    language->setObjectName(QStringLiteral("languageRow"));
    // Set once here and not in retranslate(), so this title reads the same in every language.
    language->setTitle(QStringLiteral("Language"));
    card->addRow(language);

    currencyFace_ = new ControlFace;
    currencyFace_->setObjectName(QStringLiteral("currencyControl"));
    connect(currencyFace_, &QAbstractButton::clicked, this, &DesktopSettingsPage::pickCurrency);
    auto *currency = new SettingRow(RowIcons::dollar, currencyFace_, card);
    currency->setObjectName(QStringLiteral("currencyRow"));
    card->addRow(currency);
    return card;
}

QWidget *DesktopSettingsPage::buildAccountCard()
{
    accountCard_ = new SettingsCard;
    // A row takes a single trailing view, so the two buttons are wrapped in one widget.
    auto *buttons = new QWidget;
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(8);
    changePassword_ = new QPushButton(buttons);
    changePassword_->setObjectName(QStringLiteral("changePasswordButton"));
    changePassword_->setFlat(true);
    logout_ = new QPushButton(buttons);
    logout_->setObjectName(QStringLiteral("logoutButton"));
    logout_->setFlat(true);
    buttonRow->addWidget(changePassword_);
    buttonRow->addWidget(logout_);
    connect(changePassword_, &QPushButton::clicked, this, [this] {
        showChangePasswordPage(this, services_.users);
    });
    connect(logout_, &QPushButton::clicked, this, [this] {
        // Without a session the button does nothing, since the dialog needs the session object
        // itself.
        if (services_.session)
            confirmLogout(this, *services_.session);
    });
    accountRow_ = new SettingRow(RowIcons::person, buttons, accountCard_);
    accountRow_->setObjectName(QStringLiteral("accountRow"));
    accountCard_->addRow(accountRow_);

    exportRow_ = new SettingRow(RowIcons::download, chevron(false, accountCard_), accountCard_);
    exportRow_->setObjectName(QStringLiteral("exportRow"));
    exportRow_->setTapAction([this] {
        if (services_.openExport)
            services_.openExport(this);
    });
    accountCard_->addRow(exportRow_);

    auto *deletion
        = new SettingRow(RowIcons::deleteForever, chevron(false, accountCard_), accountCard_);
    deletion->setObjectName(QStringLiteral("deleteAccountRow"));
    deletion->setTapAction([this] {
        // The services for the account pages include a dereferenced session, so the page can be
        // opened only when there is one.
        if (services_.session)
            showDeleteAccountPage(this,
                AccountPagesServices {
                    services_.users, *services_.session, services_.projects, services_.stock });
    });
    accountCard_->addRow(deletion);
    return accountCard_;
}

QWidget *DesktopSettingsPage::buildHelpCard()
{
    helpCard_ = new SettingsCard;
    auto *support = new SettingRow(RowIcons::envelope, chevron(true, helpCard_), helpCard_);
    support->setObjectName(QStringLiteral("contactSupportRow"));
    support->setTapAction([this] { services_.actions.contactSupport(this, services_.version); });
    helpCard_->addRow(support);

    auto *facebook = new SettingRow(RowIcons::facebook, chevron(true, helpCard_), helpCard_);
    facebook->setObjectName(QStringLiteral("facebookRow"));
    facebook->setTapAction([this] { services_.actions.openFacebookPage(); });
    helpCard_->addRow(facebook);

    // The row is always built, whatever the tier; showSponsor() decides whether it is visible.
    sponsorRow_ = new SettingRow(Icons::favorite, chevron(false, helpCard_), helpCard_);
    sponsorRow_->setObjectName(QStringLiteral("sponsorRow"));
    sponsorRow_->setColors(kSponsorPink, QColor());
    sponsorRow_->setTapAction([this] { openSponsorPage(); });
    helpCard_->addRow(sponsorRow_);
    return helpCard_;
}

void DesktopSettingsPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (isThemeChange(event))
        restyle();
    QWidget::changeEvent(event);
}

// Some rows are found by the object names given in the build methods, and the result is used
// without a check. Renaming a row there means renaming it here and in restyle() too. The account
// row is left out because its title is the user's email, which showAccount() sets.
void DesktopSettingsPage::retranslate()
{
    const DesktopSettingsTexts &l10n = DesktopSettingsTexts::of(this);
    themeRow_->setTitle(l10n.theme());
    auto *currency = findChild<SettingRow *>(QStringLiteral("currencyRow"));
    currency->setTitle(l10n.defaultCurrency());
    currency->setSubtitle(l10n.defaultCurrencyHint());
    changePassword_->setText(l10n.changePassword());
    logout_->setText(l10n.logout());
    exportRow_->setTitle(l10n.exportTitle());
    exportRow_->setSubtitle(l10n.exportSettingsSubtitle());
    auto *deletion = findChild<SettingRow *>(QStringLiteral("deleteAccountRow"));
    deletion->setTitle(l10n.deleteAccount());
    deletion->setSubtitle(l10n.deleteAccountSubtitle());
    findChild<SettingRow *>(QStringLiteral("contactSupportRow"))->setTitle(l10n.contactSupport());
    findChild<SettingRow *>(QStringLiteral("facebookRow"))->setTitle(l10n.facebookPage());
    sponsorRow_->setTitle(l10n.supportDevelopment());
    version_->setText(l10n.versionFormat(services_.version));
}

void DesktopSettingsPage::restyle()
{
    const ThemeData &theme = AppTheme::of(this).rolesFor(this);
    // These are overrides taken from the current theme, so the row cannot refresh them itself and
    // they are passed again on each theme change.
    findChild<SettingRow *>(QStringLiteral("deleteAccountRow"))
        ->setColors(theme.scheme.error, theme.scheme.error);
    // A style sheet holds its colours as plain text and does not follow the theme, so it is built
    // anew each time.
    changePassword_->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; "
                       "border-radius: 8px; padding: 6px 14px; }")
            .arg(theme.scheme.primary.name(), theme.scheme.outline.name()));
    for (Icon *chevron : findChildren<Icon *>(QRegularExpression(QStringLiteral("^chevron"))))
        chevron->setColor(theme.scheme.onSurfaceVariant);
    version_->setFont(theme.text.bodySmall.font());
    QPalette palette = version_->palette();
    palette.setColor(QPalette::WindowText, theme.scheme.onSurfaceVariant);
    version_->setPalette(palette);
}

void DesktopSettingsPage::showTheme()
{
    const ThemeMode mode = services_.theme.state();
    themeRow_->setIcon(ThemeModeOption::fromMode(mode).icon);
    segments_->select(mode);
}

// The page listens to no signal for the language, so setLanguage() calls this itself after storing
// a choice.
void DesktopSettingsPage::showLanguage()
{
    languageFace_->setLabel(
        LanguageOption::fromCode(services_.preferences.selectedLanguage()).nativeName);
}

// The account's preferences win when they are present; otherwise the currency code in the local
// preferences counts. pickCurrency() makes the same choice for its starting value, and the two
// have to agree.
void DesktopSettingsPage::showCurrency()
{
    const Currency currency = services_.accountPreferences
        ? services_.accountPreferences->defaultCurrency()
        : Currency::fromCode(services_.preferences.get(kSelectedCurrency));
    currencyFace_->setLabel(currencyLabel(currency));
}

void DesktopSettingsPage::showAccount()
{
    const std::optional<AuthUser> &user = services_.users.currentUser();
    // The title is empty when nobody is signed in or the user has no email.
    accountRow_->setTitle(user && user->email ? *user->email : QString());
}

void DesktopSettingsPage::showExportRow()
{
    // A row that opens nothing would look broken: it needs the export as well as its flag.
    const bool shown = services_.openExport && services_.flags
        && services_.flags->isOn(FeatureFlags::collectionExport);
    accountCard_->setRowShown(exportRow_, shown);
}

// A missing sponsor source counts as no tier, which hides the row.
void DesktopSettingsPage::showSponsor()
{
    const SponsorTier tier
        = services_.sponsor ? services_.sponsor->currentTier() : SponsorTier::none;
    helpCard_->setRowShown(sponsorRow_, tier != SponsorTier::none);
    sponsorRow_->setSubtitle(sponsorTierLook(tier).name);
}

// Choosing the mode already in effect stops here, so it is neither stored again nor reported to
// analytics. After a real change stateChanged runs showTheme().
void DesktopSettingsPage::setTheme(ThemeMode mode)
{
    if (services_.theme.state() == mode)
        return;
    services_.theme.setThemeMode(mode);
    services_.analytics.themeChanged(toStoredName(mode));
}

void DesktopSettingsPage::setLanguage(const LanguageOption &option)
{
    if (option.code == services_.preferences.selectedLanguage())
        return;
    // The choice is stored first: applySelectedLanguage() is given no code, and showLanguage()
    // reads the label back from the preferences.
    services_.preferences.setSelectedLanguage(option.code);
    // An option without a code is reported as "system".
    services_.analytics.languageChanged(option.code.value_or(QStringLiteral("system")));
    services_.actions.applySelectedLanguage();
    showLanguage();
}

QCoro::Task<> DesktopSettingsPage::openLanguageMenu()
{
    // The page can be destroyed while the menu is open, and `this` would then dangle when the
    // coroutine resumes. The QPointer becomes null in that case and is checked before any member
    // is used.
    QPointer<DesktopSettingsPage> self(this);
    QStringList names;
    for (const LanguageOption &option : LanguageOption::options())
        names << option.nativeName;
    const std::optional<int> chosen
        = co_await showDesktopPopover<int>(languageFace_, menuContent(names, languageFace_));
    if (!self || !chosen)
        co_return; // closed without a choice, or the page went meanwhile
    // The menu lists the names in the order of options(), so the index leads straight back to the
    // option: the third item returns 2 and picks options().at(2).
    setLanguage(LanguageOption::options().at(*chosen));
}

QCoro::Task<> DesktopSettingsPage::pickCurrency()
{
    // A second click while a popover or the change that follows is still running is ignored, so
    // two changes cannot overlap.
    if (pickingCurrency_)
        co_return;
    QPointer<DesktopSettingsPage> self(this);
    pickingCurrency_ = true;
    const Currency current = services_.accountPreferences
        ? services_.accountPreferences->defaultCurrency()
        : Currency::fromCode(services_.preferences.get(kSelectedCurrency));
    // Collects the currencies of both the projects and the wishlist for the popover.
    const QList<Currency> used = currenciesUsedOn(
        services_.projects.currentProjects() + services_.projects.currentWishlist());
    const std::optional<Currency> chosen
        = co_await showCurrencyPopover(currencyFace_, current, current, used, false);
    if (!self)
        co_return;
    if (chosen) {
        // This waits a second time, so the page may be gone again afterwards and needs its own
        // check before the label is refreshed.
        co_await changeDefaultCurrency(
            this, services_.accountPreferences, services_.analytics, *chosen);
        if (!self)
            co_return;
        // Without account preferences there is no changed signal to refresh the label, so it is
        // done directly here.
        showCurrency();
    }
    // Reached both after a choice and after closing without one. The earlier returns that skip it
    // after a wait happen only when the page, and the flag with it, no longer exists.
    pickingCurrency_ = false;
}

void DesktopSettingsPage::openSponsorPage()
{
    Navigator *navigator = Navigator::of(this);
    // Nothing opens without a navigator to push on or a sponsor source to give the page.
    if (!navigator || !services_.sponsor)
        return;
    AnalyticsManager &analytics = services_.analytics;
    // The callback captures the analytics object and not this page, so it does not depend on the
    // settings page still existing. The analytics object itself has to outlive the sponsor page.
    auto *page
        = new SponsorPage(services_.sponsor, [&analytics] { analytics.sponsorPageOpened(); });
    // The sheet's result is not waited for, so the method returns once the route has been pushed.
    [[maybe_unused]] auto shown = navigator->push(
        desktopPageSheetRoute(page, kSponsorRouteName, kSponsorSheetHeight, kSponsorSheetWidth));
}

} // namespace mosalo
