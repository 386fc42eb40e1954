/*
 * Holds the colours, the wording and the widgets from which the statistics screens are put
 * together. A StatsLook, made for the phone or the computer, and a StatsFormat, made from a
 * StatsState, supply what the widgets show; it is handed to them when they are constructed.
 * StatsText carries nearly all the wording and does its own wrapping, cutting and shrinking. The
 * functions that return a QWidget pointer give a view without a parent, which the caller has to
 * put into a layout or under a parent. The eye button and the period control leave their own state
 * alone on a click and report the wish through a callback.
 */
#include "pages/stats/stats_look.h"

#include "l10n/texts/stats_texts.h"
#include "models/project.h"
#include "pages/stats/stats_cubit.h"
#include "styles/app_fonts.h"
#include "styles/app_theme.h"
#include "styles/icon_codes.h"
#include "styles/theme_data.h"
#include "widgets/icon.h"
#include "widgets/localized_texts.h"

#include <QAccessible>
#include <QDate>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace mosalo {

namespace {

// Reads 0xAARRGGBB with its alpha; the QColor constructor that takes such a number would drop it.
// The shadow 0x80000000 is therefore black at about half opacity and not solid black.
QColor argb(quint32 value)
{
    return QColor::fromRgba(value);
}

// The chart's fixed rows: the value text and the label, 14 each, with 4 between them and the
// bar.
constexpr qreal kBarTextHeight = 14;
constexpr qreal kBarGap = 4;
// The height of bars for zero and for future months, and the least any other bar gets, so every
// column stays visible.
constexpr qreal kMinBarHeight = 4;
// An info value (a kit's name, a sentence) wraps onto at most this many lines.
constexpr int kValueLines = 4;

// A bucket without a month stands for a whole year, and the current year is not future. In June
// 2026, July 2026 and any bucket of 2027 are future; June 2026 and the whole of 2026 are not.
bool isFutureBucket(const StatsBucket &bucket, const QDate &today)
{
    if (bucket.year > today.year())
        return true;
    return bucket.year == today.year() && bucket.month && *bucket.month > today.month();
}

// True for the current month's bucket or, where buckets are years, for the current year's.
bool holdsToday(const StatsBucket &bucket, const QDate &today)
{
    return bucket.year == today.year() && (!bucket.month || *bucket.month == today.month());
}

// Installs the layout on the parent at once, so the parent must not have a layout yet. The margins
// are zeroed because the style's defaults would push nested rows out of line.
QHBoxLayout *tightRow(QWidget *parent, int spacing)
{
    auto *row = new QHBoxLayout(parent);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

QVBoxLayout *tightColumn(QWidget *parent, int spacing)
{
    auto *column = new QVBoxLayout(parent);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

// A view that draws a rounded swatch.
class Swatch final : public QWidget {
public:
    Swatch(const QColor &color, QSize size, qreal radius, QWidget *parent)
        : QWidget(parent)
        , color_(color)
        , radius_(radius)
    {
        setFixedSize(size);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
    }

private:
    QColor color_;
    qreal radius_;
};

// A segment of the period control: rounded, raised while selected.
class Segment final : public QAbstractButton {
public:
    Segment(const StatsLook &look, const QString &label, bool selected, QWidget *parent)
        : QAbstractButton(parent)
        , look_(look)
    {
        // The checked state is the selection and is set here alone, since nextCheckState() below
        // does nothing. A click still emits clicked(), which the period control listens to.
        setText(label);
        setCheckable(true);
        setChecked(selected);
        setCursor(selected ? Qt::ArrowCursor : Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        // Measures with the same font that paintEvent() uses, medium when selected. If the two
        // drift apart, a selected label can outgrow the 18 pixels left on each side.
        const QFont font = statsFont(14, isChecked() ? QFont::Medium : QFont::Normal);
        const int width = qCeil(QFontMetricsF(font).horizontalAdvance(text())) + 36;
        return { width, look_.computer ? 30 : 34 };
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // On the phone the radius is half of the 34 pixel height, which makes the segment a full
        // pill.
        const qreal radius = look_.computer ? 6 : 17;
        if (isChecked()) {
            // The dark phone look is recognised by its card colour, the value StatsLook::phone()
            // sets. Change that colour there and it must change here too, or the selected segment
            // loses its lighter fill.
            const bool phoneDark = !look_.computer && look_.cardBackground == argb(0xFF1E1E1E);
            QColor raised = phoneDark ? argb(0xFF3A3A3A) : look_.cardBackground;
            painter.setPen(look_.computer ? QPen(look_.divider, 1) : Qt::NoPen);
            painter.setBrush(raised);
            // The half-pixel inset puts the centre of a one-pixel outline on pixel centres, which
            // keeps the line sharp and inside the widget.
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        }
        painter.setFont(statsFont(14, isChecked() ? QFont::Medium : QFont::Normal));
        painter.setPen(isChecked() ? look_.text : look_.muted);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

    void nextCheckState() override
    {
        // A selected segment does not react; an unselected one reports the tap and waits for
        // the new state to select it.
    }

private:
    StatsLook look_;
};

// A square icon button of the stepper, greyed while it has no action.
class StepButton final : public QAbstractButton {
public:
    StepButton(const StatsLook &look, char16_t icon, const QString &tooltip, QWidget *parent)
        : QAbstractButton(parent)
        , look_(look)
        , icon_(icon)
    {
        setToolTip(tooltip);
        setAccessibleName(tooltip);
        const int side = look.computer ? 34 : 44;
        setFixedSize(side, side);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Centres a 22 pixel icon in the button: at a side of 44 it starts at 11, at 34 it starts
        // at 6.
        const QRectF box((width() - 22) / 2.0, (height() - 22) / 2.0, 22, 22);
        Icon::paint(painter, box, icon_, isEnabled() ? look_.text : look_.grey);
    }

private:
    StatsLook look_;
    char16_t icon_;
};

} // namespace

// Looks

StatsLook StatsLook::phone(bool dark)
{
    // cardBorder is not set in either branch. StatsCard reads an invalid border colour as "no
    // border", so phone cards stand out by their shadow alone.
    StatsLook look;
    look.computer = false;
    look.cornerRadius = 12;
    if (dark) {
        look.pageBackground = argb(0xFF121212);
        look.cardBackground = argb(0xFF1E1E1E);
        look.text = argb(0xFFE0E0E0);
        look.muted = argb(0xFFB0B0B0);
        look.divider = argb(0xFF2E2E2E);
        look.shadow = StatsShadow { argb(0x80000000), QPointF(0, 1), 2 };
        look.accent = argb(0xFFF54BC7);
        look.onAccent = argb(0xFF121212);
        look.link = argb(0xFFFF79C6);
        look.track = argb(0xFF2A2A2A);
        look.highlight = argb(0xFFF54BC7);
        look.bar = argb(0xFF7C2F6B);
        look.deep = argb(0xFFD6B3E6);
        look.grey = argb(0xFF6C6C74);
        look.estimateBackground = argb(0xFF34202F);
        look.estimateText = argb(0xFFFF79C6);
        look.estimateNote = argb(0xFFC9B8C4);
    } else {
        look.pageBackground = argb(0xFFF6F4F7);
        look.cardBackground = argb(0xFFFFFFFF);
        look.text = argb(0xFF303133);
        look.muted = argb(0xFF616161);
        look.divider = argb(0xFFECE8EE);
        look.shadow = StatsShadow { argb(0x38547281), QPointF(0, 1), 3 };
        look.accent = argb(0xFFB8009A);
        look.onAccent = argb(0xFFFFFFFF);
        look.link = argb(0xFFB8009A);
        look.track = argb(0xFFF1EDF3);
        look.highlight = argb(0xFFEC00BE);
        look.bar = argb(0xFFF7B6EA);
        look.deep = argb(0xFF5B2470);
        look.grey = argb(0xFFA3A3AB);
        look.estimateBackground = argb(0xFFFBEAF7);
        look.estimateText = argb(0xFF8A0074);
        look.estimateNote = argb(0xFF5B4A57);
    }
    return look;
}

// Starts from the phone palette of the same brightness and replaces only what the theme has a role
// for. Chart, link, accent and estimate colours therefore stay those of the phone. Scheme colours
// that may be unset are tested with isValid() and have a fallback, and the shadow gives way to a
// border.
StatsLook StatsLook::computerFrom(const ThemeData &roles)
{
    StatsLook look = phone(roles.isDark());
    const ColorScheme &s = roles.scheme;
    look.computer = true;
    look.pageBackground = roles.scaffoldBackground;
    look.cardBackground = s.surfaceContainer.isValid() ? s.surfaceContainer : s.surface;
    look.text = s.onSurface;
    look.muted = s.onSurfaceVariant.isValid() ? s.onSurfaceVariant : s.onSurface;
    look.divider = roles.divider;
    look.cardBorder = s.outlineVariant.isValid() ? s.outlineVariant : roles.onBackground;
    look.cornerRadius = 8;
    look.shadow.reset();
    return look;
}

// Asks the theme only whether it is dark at this widget; the colours themselves are the fixed ones
// above.
StatsLook StatsLook::phone(const QWidget *widget)
{
    return phone(AppTheme::of(widget).rolesFor(widget).isDark());
}

StatsLook StatsLook::computerOf(const QWidget *widget)
{
    return computerFrom(AppTheme::of(widget).desktop());
}

// Formatting

StatsFormat::StatsFormat(const StatsTexts &l10n,
    StatsPeriod period,
    int currentYear,
    std::optional<int> firstKitYear,
    Currency currency,
    bool moneyHidden)
    : l10n_(&l10n)
    , period_(period)
    , currentYear_(currentYear)
    , firstKitYear_(firstKitYear)
    , currency_(std::move(currency))
    , moneyHidden_(moneyHidden)
{
}

// The format keeps a pointer to the texts, so they must outlive it. The other values are copied
// from the state, and a format made earlier does not follow a later state.
StatsFormat statsFormatOf(const StatsTexts &l10n, const StatsState &state)
{
    return StatsFormat(l10n,
        state.period,
        state.year,
        state.stats.firstKitYear,
        state.currency,
        state.moneyHidden);
}

// The same three dots for every amount, so neither its size nor its currency shows through.
QString statsHiddenAmount()
{
    return QStringLiteral("•••");
}

qint64 StatsFormat::rounded(double value)
{
    // llround() has no defined result for NaN or infinity, so those become 0 first. Halves go away
    // from zero: 2.5 gives 3.
    if (!std::isfinite(value))
        return 0;
    return static_cast<qint64>(std::llround(value));
}

QString StatsFormat::bucketLabel(const StatsBucket &bucket) const
{
    if (!bucket.month)
        return QString::number(bucket.year);
    return QLocale(l10n_->localeName()).standaloneMonthName(*bucket.month, QLocale::NarrowFormat);
}

// Picks the bar to stress. All time and the current year prefer the bucket that holds today; a
// past year, or a list without today, takes the highest value. The comparison is strict, so the
// first of equals wins: 3, 5, 5 gives index 1. An empty list gives 0, which is then no valid
// index.
int StatsFormat::highlightOf(const QList<StatsBucket> &buckets, const QDateTime &now) const
{
    const QDate today = now.date();
    // std::get() is reached only when the period is not all time, so it always finds a StatsYear.
    const bool followsToday = std::holds_alternative<StatsAllTime>(period_)
        || std::get<StatsYear>(period_).year == currentYear_;
    if (followsToday) {
        for (qsizetype i = 0; i < buckets.size(); ++i) {
            if (holdsToday(buckets.at(i), today))
                return static_cast<int>(i);
        }
    }
    int best = 0;
    for (qsizetype i = 1; i < buckets.size(); ++i) {
        if (buckets.at(i).value > buckets.at(best).value)
            best = static_cast<int>(i);
    }
    return best;
}

QString StatsFormat::months(double months) const
{
    // Anything that rounds below one month is shown as one month. 27 gives two years and three
    // months, 24 leaves out the months and 5 leaves out the years.
    const qint64 a = rounded(months);
    if (a < 1)
        return l10n_->statsMonths(1);
    QStringList parts;
    if (a / 12 > 0)
        parts << l10n_->statsYears(a / 12);
    if (a % 12 > 0)
        parts << l10n_->statsMonths(a % 12);
    return parts.join(QLatin1Char(' '));
}

QString StatsFormat::hours(std::chrono::milliseconds duration) const
{
    // Cuts down to full hours where hoursValue() rounds: 119 minutes are 1 here and 2 there.
    const qint64 whole = std::chrono::duration_cast<std::chrono::minutes>(duration).count() / 60;
    return l10n_->statsHoursShort(number(static_cast<double>(whole)));
}

// Counts full calendar months and takes one off when the day of the month is not yet reached: 15
// January to 14 March is 2 - 1 = 1 month. Below one month it falls back to days, so 31 January to
// 28 February gives 28 days. The clamp turns an end before the start into 0 days.
QString StatsFormat::age(const QDateTime &from, const QDateTime &to) const
{
    const QDate a = from.toLocalTime().date();
    const QDate b = to.toLocalTime().date();
    int m = (b.year() - a.year()) * 12 + b.month() - a.month();
    if (b.day() < a.day())
        m -= 1;
    if (m > 0)
        return months(m);
    const qint64 days = std::clamp<qint64>(from.daysTo(to), 0, 31);
    return l10n_->statsDays(days);
}

// The hidden switch is tested before anything else, so no amount formatted here gets past it. A
// currency passed in replaces the default one for the symbol only; the amount is not converted. No
// decimals are shown, so 12.6 appears as 13.
QString StatsFormat::money(double amount, const std::optional<Currency> &currency) const
{
    if (moneyHidden_)
        return statsHiddenAmount();
    const Currency &shown = currency ? *currency : currency_;
    const double value = std::isfinite(amount) ? amount : 0.0;
    return QLocale(l10n_->localeName())
        .toCurrencyString(value, shown.symbolBeforeAmount(), 0)
        .trimmed();
}

QString StatsFormat::number(double value) const
{
    return statsNumber(*l10n_, std::isfinite(value) ? value : 0.0);
}

QString StatsFormat::shortDuration(std::chrono::milliseconds duration) const
{
    return shortDurationLabel(*l10n_, duration);
}

// A year names itself. All time names the year of the first kit when there is one, and otherwise
// uses the wording without a year.
QString StatsFormat::spentHeading() const
{
    if (const auto *year = std::get_if<StatsYear>(&period_))
        return l10n_->statsSpentIn(QString::number(year->year));
    return firstKitYear_ ? l10n_->statsSpentSince(QString::number(*firstKitYear_))
                         : l10n_->statsSpentAll();
}

QString StatsFormat::loggedHeading() const
{
    if (const auto *year = std::get_if<StatsYear>(&period_))
        return l10n_->statsLoggedIn(QString::number(year->year));
    return firstKitYear_ ? l10n_->statsLoggedSince(QString::number(*firstKitYear_))
                         : l10n_->statsLoggedAll();
}

QString StatsFormat::noSales() const
{
    if (const auto *year = std::get_if<StatsYear>(&period_))
        return l10n_->statsNoSalesIn(QString::number(year->year));
    return l10n_->statsNoSalesYet();
}

QString StatsFormat::kitName(const Project &kit) const
{
    // Trimmed first, so a name made only of spaces also falls back to the status title, as it does
    // in the kits list.
    const QString name = kit->projectName.value_or(QString()).trimmed();
    if (!name.isEmpty())
        return name;
    return LocalizedProjectStatus::localizedTitle(kit->status, *l10n_);
}

// Text

QFont statsFont(qreal pixelSize, QFont::Weight weight)
{
    QFont font(uiFontFamily());
    // The size is set in pixels, not points, and StatsText::fittedFont() depends on that: a font
    // sized in points reports a pixel size of -1 and is never shrunk.
    font.setPixelSize(qRound(pixelSize));
    font.setWeight(weight);
    return font;
}

// The accessible name is the full text, so a screen reader gets it even when the drawn text is
// cut. The vertical policy is fixed, which makes the layout use exactly the height the text asks
// for.
StatsText::StatsText(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , text_(text)
    , color_(color)
{
    setFont(font);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// 1 means a single line, a larger number a limit of lines and 0 no limit. Shrinking is switched
// off, as it works on a single line only. The cached lines are dropped too: linesAt() never looks
// up a width below 1, so -1 cannot match.
void StatsText::setWrapping(int maxLines)
{
    maxLines_ = maxLines;
    smallestPixelSize_ = 0;
    linesWidth_ = -1;
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(maxLines != 1);
    setSizePolicy(policy);
    updateGeometry();
}

void StatsText::setAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    update();
}

void StatsText::setElide(bool elide)
{
    elide_ = elide;
    updateGeometry();
    update();
}

void StatsText::setShrinking(int smallestPixelSize)
{
    // Must come first, because setWrapping() resets the smallest size to 0 and would undo the
    // assignment below.
    setWrapping(1);
    elide_ = true;
    smallestPixelSize_ = smallestPixelSize;
    updateGeometry();
    update();
}

// Takes off one pixel at a time until the text fits or the smallest size is reached. A figure of
// 34 with a limit of 14 tries 33, 32 and so on; if it is too wide even at 14, shownText() cuts it.
// With shrinking off, the widget's own font comes back unchanged.
QFont StatsText::fittedFont(int width) const
{
    QFont fitted = font();
    if (smallestPixelSize_ <= 0 || fitted.pixelSize() <= 0)
        return fitted;
    while (fitted.pixelSize() > smallestPixelSize_
        && QFontMetrics(fitted).horizontalAdvance(text_) > width)
        fitted.setPixelSize(fitted.pixelSize() - 1);
    return fitted;
}

QSize StatsText::sizeHint() const
{
    const QFontMetrics metrics(font());
    // One spare pixel, so that a label given exactly its wished width is not cut through rounding.
    const int width = metrics.horizontalAdvance(text_) + 1;
    if (maxLines_ == 1)
        return { width, metrics.height() };
    // A wrapped text asks for the height it needs at its present width.
    const int shownWidth = this->width() > 1 ? this->width() : qMin(width, 320);
    return { qMin(width, 320), heightForWidth(shownWidth) };
}

void StatsText::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new width can change the number of lines and with it the height. The layout is asked again
    // only when the height differs, so the exchange ends once the two agree.
    if (maxLines_ != 1 && heightForWidth(width()) != height())
        updateGeometry();
}

void StatsText::changeEvent(QEvent *event)
{
    // The cache is keyed by width alone, so lines broken with the previous font have to be dropped
    // here.
    if (event->type() == QEvent::FontChange)
        linesWidth_ = -1;
    QWidget::changeEvent(event);
}

QSize StatsText::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    // A single line that may not be cut insists on its full width. Any other text can be squeezed
    // to the width of three "…", or to its own width if that is less.
    if (maxLines_ == 1 && !elide_)
        return sizeHint();
    return { qMin(sizeHint().width(), metrics.horizontalAdvance(QStringLiteral("…")) * 3),
        metrics.height() };
}

bool StatsText::hasHeightForWidth() const
{
    return maxLines_ != 1;
}

int StatsText::heightForWidth(int width) const
{
    const QFontMetrics metrics(font());
    if (maxLines_ == 1)
        return metrics.height();
    const auto count = static_cast<int>(linesAt(width).size());
    // The first line counts with its full height and each further one adds the line spacing,
    // matching the positions in paintEvent(). With a height of 16 and a spacing of 18, three lines
    // need 16 + 36 = 52. An empty text still takes one line.
    return metrics.height() + (std::max(count, 1) - 1) * metrics.lineSpacing();
}

// Breaks the text for a width and remembers the result for that one width. The returned reference
// points at the cache, so a call with another width changes what it refers to. The list always has
// at least one entry.
const QStringList &StatsText::linesAt(int width) const
{
    width = qMax(1, width);
    if (width == linesWidth_)
        return lines_;
    linesWidth_ = width;
    lines_.clear();
    const QFontMetrics metrics(font());
    QString shown = text_;
    // QTextLayout does not start a new line at '\n', but does at the line separator character.
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(shown, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // The last line allowed takes the rest of the text, cut with "…"; so does a word too
        // long for a line of its own.
        const bool last = maxLines_ > 0 && lines_.size() + 1 == maxLines_;
        // With a limit of two, the second round takes all text from its start to the end, and
        // elidedText() shortens it. That remainder can still contain separators, which become
        // spaces so that it draws as one line.
        QString part
            = last ? shown.mid(line.textStart()) : shown.mid(line.textStart(), line.textLength());
        part.replace(QChar::LineSeparator, QLatin1Char(' '));
        lines_ << metrics.elidedText(part.trimmed(), Qt::ElideRight, width);
        if (last)
            break;
    }
    layout.endLayout();
    if (lines_.isEmpty())
        lines_ << QString();
    return lines_;
}

QStringList StatsText::shownLines() const
{
    // Gives the text as drawn, cuts included, where text() gives the whole.
    if (maxLines_ == 1)
        return { shownText(width()) };
    return linesAt(width());
}

QString StatsText::shownText(int width) const
{
    // Measured with the shrunken font, so cutting starts only after shrinking has reached its
    // limit.
    if (maxLines_ == 1 && elide_)
        return QFontMetrics(fittedFont(width)).elidedText(text_, Qt::ElideRight, width);
    return text_;
}

void StatsText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(color_);
    painter.setFont(font());
    if (maxLines_ == 1) {
        const QFont fitted = fittedFont(width());
        // Equal sizes mean that nothing was shrunk, and plain vertical centring is enough.
        if (fitted.pixelSize() == font().pixelSize()) {
            painter.drawText(rect(), int(alignment_ | Qt::AlignVCenter), shownText(width()));
            return;
        }
        // A smaller size keeps the baseline the full size would have.
        const QFontMetrics full(font());
        const QFontMetrics small(fitted);
        const QString shown = shownText(width());
        // Finds where the baseline would be at full size and hangs the small text on it. If full
        // size puts the baseline at 32 and the small ascent is 16, drawing starts at 16. A
        // shrunken amount thus stays level with a label next to it.
        const int baseline = (height() - full.height()) / 2 + full.ascent();
        const int top = baseline - small.ascent();
        painter.setFont(fitted);
        painter.drawText(QRect(0, top, width(), small.height()),
            int((alignment_ & Qt::AlignHorizontal_Mask) | Qt::AlignTop),
            shown);
        return;
    }
    painter.setClipRect(rect());
    const QFontMetrics metrics(font());
    const QStringList &lines = linesAt(width());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRect box(0, static_cast<int>(i) * metrics.lineSpacing(), width(), metrics.height());
        painter.drawText(
            box, int((alignment_ & Qt::AlignHorizontal_Mask) | Qt::AlignTop), lines.at(i));
    }
}

// Card

StatsCard::StatsCard(const StatsLook &look, QWidget *content, QWidget *parent)
    : QWidget(parent)
    , look_(look)
    , content_(content)
{
    setObjectName(QStringLiteral("statsCard"));
    auto *layout = new QVBoxLayout(this);
    if (look.computer)
        layout->setContentsMargins(20, 18, 20, 18);
    else
        layout->setContentsMargins(16, 16, 16, 16);
    // Adding the content to the layout makes the card its parent, so the card deletes it.
    layout->addWidget(content);
}

void StatsCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = look_.cornerRadius;
    // The shadow is the card's own shape moved by the offset and painted first. The card then
    // covers it, and only the part the offset pushes out stays visible.
    if (look_.shadow) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(look_.shadow->color);
        painter.drawRoundedRect(box.translated(look_.shadow->offset), radius, radius);
    }
    painter.setPen(look_.cardBorder.isValid() ? QPen(look_.cardBorder, 1) : QPen(Qt::NoPen));
    painter.setBrush(look_.cardBackground);
    painter.drawRoundedRect(box, radius, radius);
}

// Eye button

StatsEyeButton::StatsEyeButton(
    const StatsLook &look, bool hidden, std::function<void(bool)> onChanged, QWidget *parent)
    : QAbstractButton(parent)
    , look_(look)
    , hidden_(hidden)
{
    setObjectName(QStringLiteral("statsEyeButton"));
    setFixedSize(32, 32);
    setCursor(Qt::PointingHandCursor);
    const QString tip = hidden ? StatsTexts::of(this).statsShowAmounts()
                               : StatsTexts::of(this).statsHideAmounts();
    setToolTip(tip);
    setAccessibleName(tip);
    // Passes on the opposite of the value the button was built with. Icon and tooltip come from
    // that value as well and are not changed by the click. An empty callback is allowed.
    connect(this, &QAbstractButton::clicked, this, [this, onChanged = std::move(onChanged)] {
        if (onChanged)
            onChanged(!hidden_);
    });
}

QSize StatsEyeButton::sizeHint() const
{
    return { 32, 32 };
}

void StatsEyeButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    Icon::paint(painter,
        QRectF(6, 6, 20, 20),
        hidden_ ? Icons::visibilityOff : Icons::visibility,
        look_.muted);
}

// Hint link

StatsHintLink::StatsHintLink(
    const StatsLook &look, const QString &text, std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent)
    , look_(look)
{
    setObjectName(QStringLiteral("statsHintLink"));
    setText(text);
    setAccessibleName(text);
    setFont(statsFont(look.computer ? 13 : 14, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
}

QSize StatsHintLink::sizeHint() const
{
    const QFontMetrics metrics(font());
    // paintEvent() needs 20 pixels beside the text, a gap of 2 and the icon's 18, so 22 leaves 2
    // to spare. The height never falls below 24, which gives the icon room.
    return { metrics.horizontalAdvance(text()) + 22, qMax(metrics.height(), 20) + 4 };
}

QSize StatsHintLink::minimumSizeHint() const
{
    return { 60, sizeHint().height() };
}

void StatsHintLink::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(look_.link);
    const QRect textBox = rect().adjusted(0, 0, -20, 0);
    const QString shown = QFontMetrics(font()).elidedText(text(), Qt::ElideRight, textBox.width());
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, shown);
    // The chevron follows the text as drawn, after any cut, and so sits right behind the last
    // letter and not at the widget's right edge.
    const int textWidth = QFontMetrics(font()).horizontalAdvance(shown);
    Icon::paint(painter,
        QRectF(textWidth + 2, (height() - 18) / 2.0, 18, 18),
        Icons::chevronRight,
        look_.link);
}

// Bars

StatsBars::StatsBars(const StatsLook &look,
    QList<StatsBucket> buckets,
    const StatsFormat &format,
    const std::function<QString(double)> &valueLabel,
    const QString &semanticLabel,
    const QDateTime &now,
    QWidget *parent)
    : QWidget(parent)
    , look_(look)
    , buckets_(std::move(buckets))
{
    setObjectName(QStringLiteral("statsBars"));
    setAccessibleName(semanticLabel);
    setFixedHeight(heightFor(look));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const QDate today = now.date();
    // Reads buckets_, not the parameter, whose content has been moved into the member.
    highlight_ = format.highlightOf(buckets_, now);
    // future_, labels_ and values_ get one entry per bucket, and columns() reads them by the same
    // index. An empty value means that no number is drawn.
    for (qsizetype i = 0; i < buckets_.size(); ++i) {
        const StatsBucket &bucket = buckets_.at(i);
        const bool future = isFutureBucket(bucket, today);
        future_ << future;
        labels_ << format.bucketLabel(bucket);
        // The computer has room for a number over each bar that has a positive value. On the phone
        // only the stressed bar carries one.
        const bool carries = !future && bucket.value > 0 && std::isfinite(bucket.value)
            && (look.computer || i == highlight_);
        values_ << (carries && valueLabel ? valueLabel(bucket.value) : QString());
    }
}

int StatsBars::heightFor(const StatsLook &look)
{
    return look.computer ? 120 : 132;
}

// Works out the geometry for a width without painting. On the phone with 12 buckets and a width of
// 318, the 11 gaps take 66 and each column gets (318 - 66) / 12 = 21. The bar is capped at 20, and
// the second one starts at 27.5.
QList<StatsBarColumn> StatsBars::columns(qreal width) const
{
    QList<StatsBarColumn> result;
    const qsizetype n = buckets_.size();
    if (n == 0)
        return result;
    const qreal height = heightFor(look_);
    // The value text, the label and their gaps, with a little air above the tallest bar.
    const qreal tallest = height - 40;
    const qreal gap = look_.computer ? 8 : 6;
    const qreal maxBar = look_.computer ? 26 : 20;
    const qreal column = qMax<qreal>(1, (width - gap * qreal(n - 1)) / qreal(n));
    // Non-finite values are left out of the maximum, as one infinite value would flatten all other
    // bars. If nothing is above zero, max stays 0 and the division below is skipped.
    double max = 0;
    for (const StatsBucket &bucket : buckets_) {
        if (std::isfinite(bucket.value))
            max = std::max(max, bucket.value);
    }
    // Bars stand on this line, above the label and its gap. On the phone it lies at 132 - 14 - 4 =
    // 114 and the tallest bar is 92 high, so its top is at 22. Its number starts at 22 - 4 - 14 =
    // 4, still inside the widget. Half the maximum gives a bar of 46.
    const qreal base = height - kBarTextHeight - kBarGap;
    for (qsizetype i = 0; i < n; ++i) {
        const StatsBucket &bucket = buckets_.at(i);
        StatsBarColumn out;
        out.future = future_.at(i);
        qreal barHeight = kMinBarHeight;
        if (!out.future && max > 0 && std::isfinite(bucket.value))
            barHeight = qMax(kMinBarHeight, qreal(bucket.value / max) * tallest);
        const qreal barWidth = qMin(maxBar, column);
        const qreal left = qreal(i) * (column + gap) + (column - barWidth) / 2;
        out.bar = QRectF(left, base - barHeight, barWidth, barHeight);
        // Future wins over the highlight, so a month still to come keeps the pale track colour
        // even if it is the chosen index.
        out.color = out.future ? look_.track : (i == highlight_ ? look_.highlight : look_.bar);
        out.value = values_.at(i);
        out.label = labels_.at(i);
        result << out;
    }
    return result;
}

QSize StatsBars::sizeHint() const
{
    return { 300, heightFor(look_) };
}

QSize StatsBars::minimumSizeHint() const
{
    return { 120, heightFor(look_) };
}

void StatsBars::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QList<StatsBarColumn> shown = columns(width());
    const QFont valueFont = statsFont(11, QFont::DemiBold);
    const QFont labelFont = statsFont(11);
    const qreal height = heightFor(look_);
    for (const StatsBarColumn &column : shown) {
        QPainterPath bar;
        const QRectF r = column.bar;
        // The corners are limited to half the bar's height, or the upper and lower curves would
        // overlap. A bar of the minimum height 4 gets 2 at both ends.
        const qreal top = qMin<qreal>(4, r.height() / 2);
        const qreal bottom = qMin<qreal>(2, r.height() / 2);
        bar.moveTo(r.left(), r.bottom() - bottom);
        bar.lineTo(r.left(), r.top() + top);
        bar.quadTo(r.left(), r.top(), r.left() + top, r.top());
        bar.lineTo(r.right() - top, r.top());
        bar.quadTo(r.right(), r.top(), r.right(), r.top() + top);
        bar.lineTo(r.right(), r.bottom() - bottom);
        bar.quadTo(r.right(), r.bottom(), r.right() - bottom, r.bottom());
        bar.lineTo(r.left() + bottom, r.bottom());
        bar.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - bottom);
        painter.fillPath(bar, column.color);
        const qreal centre = r.center().x();
        if (!column.value.isEmpty()) {
            painter.setFont(valueFont);
            painter.setPen(look_.text);
            // Centred over its bar, but held inside the chart when it is wider than a column.
            const qreal textWidth = std::min<qreal>(
                QFontMetricsF(valueFont).horizontalAdvance(column.value), width());
            // Text 60 wide over a bar centred at 10 would start at -20 and is moved to 0. The
            // width was limited to the chart's beforehand because std::clamp() needs an upper
            // bound that is not below the lower one.
            const qreal left = std::clamp(centre - textWidth / 2, 0.0, width() - textWidth);
            const QRectF box(left, r.top() - kBarGap - kBarTextHeight, textWidth, kBarTextHeight);
            painter.drawText(box,
                Qt::AlignHCenter | Qt::AlignBottom | Qt::TextDontClip,
                QFontMetricsF(valueFont).elidedText(column.value, Qt::ElideRight, width()));
        }
        painter.setFont(labelFont);
        painter.setPen(look_.muted);
        // A fixed 80 pixels around the bar's centre, independent of the column, so a four-digit
        // year is not cut where columns are narrow.
        const QRectF labelBox(centre - 40, height - kBarTextHeight, 80, kBarTextHeight);
        painter.drawText(labelBox, Qt::AlignHCenter | Qt::AlignVCenter, column.label);
    }
}

// Meter

StatsMeter::StatsMeter(
    const StatsLook &look, double fraction, const QColor &color, int height, QWidget *parent)
    : QWidget(parent)
    , track_(look.track)
    , color_(color)
    , fraction_(std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0)
{
    // The fraction was brought into 0 to 1 above, with NaN and infinity as 0, so paintEvent() can
    // use it without further checks.
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize StatsMeter::sizeHint() const
{
    return { 80, height() };
}

void StatsMeter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const qreal radius = height() / 2.0;
    painter.setBrush(track_);
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    if (fraction_ <= 0)
        return;
    painter.setBrush(color_);
    // A filled part is at least as wide as it is high, or its round ends would collapse. At width
    // 100 and height 8, a share of 0.02 draws 8 pixels instead of 2. Zero has returned earlier and
    // shows the bare track.
    const qreal filled = qMax<qreal>(height(), width() * fraction_);
    painter.drawRoundedRect(QRectF(0, 0, qMin<qreal>(filled, width()), height()), radius, radius);
}

// Shared views

QWidget *statsSectionTitle(const StatsLook &look, const QString &title, QWidget *trailing)
{
    auto *view = new QWidget;
    auto *row = tightRow(view, 8);
    auto *text = new StatsText(title,
        look.computer ? statsFont(16, QFont::DemiBold) : statsFont(18, QFont::Medium),
        look.text);
    text->setObjectName(QStringLiteral("statsSectionTitle"));
    // The title takes all free width, which pushes the trailing widget to the right edge.
    row->addWidget(text, 1);
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignRight | Qt::AlignVCenter);
    return view;
}

// The figure starts large and may shrink to 14 pixels before it is cut. The gap to the label comes
// from the two spaces put before it, since the row itself has no spacing. Without a label a
// stretch keeps the figure at the left.
QWidget *statsBigNumber(const StatsLook &look, const QString &figure, const QString &label)
{
    auto *view = new QWidget;
    auto *row = tightRow(view, 0);
    auto *number
        = new StatsText(figure, statsFont(look.computer ? 32 : 34, QFont::Bold), look.text);
    number->setObjectName(QStringLiteral("statsBigNumber"));
    number->setShrinking(14);
    row->addWidget(number, 0, Qt::AlignBottom);
    if (!label.isEmpty()) {
        auto *caption = new StatsText(QStringLiteral("  ") + label, statsFont(16), look.text);
        caption->setObjectName(QStringLiteral("statsBigNumberLabel"));
        row->addWidget(caption, 1, Qt::AlignBottom);
        caption->setContentsMargins(0, 0, 0, 5);
    } else {
        row->addStretch(1);
    }
    return view;
}

QWidget *statsMoreLines(
    const StatsLook &look, const QList<StatsMoreLine> &lines, Qt::Alignment alignment, qreal size)
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("statsMoreLines"));
    auto *column = tightColumn(view, 2);
    for (const StatsMoreLine &line : lines) {
        auto *holder = new QWidget;
        auto *row = tightRow(holder, 0);
        auto *amount = new StatsText(line.amount, statsFont(size, QFont::DemiBold), look.text);
        amount->setShrinking(9);
        auto *note = new StatsText(QStringLiteral(" ") + line.note, statsFont(size), look.muted);
        // For right alignment a stretch in front takes the free width and the note gets none. For
        // left alignment the note itself takes it. Either way amount and note stay side by side.
        if (alignment & Qt::AlignRight)
            row->addStretch(1);
        row->addWidget(amount);
        row->addWidget(note, alignment & Qt::AlignRight ? 0 : 1);
        column->addWidget(holder);
    }
    return view;
}

QWidget *statsInfoColumn(const StatsLook &look, const StatsInfoRow &row)
{
    auto *cell = new QWidget;
    cell->setObjectName(QStringLiteral("statsInfoColumn"));
    auto *stack = tightColumn(cell, 0);
    auto *label = new StatsText(row.label, statsFont(13), look.muted);
    label->setObjectName(QStringLiteral("statsInfoLabel"));
    label->setWrapping(2);
    stack->addWidget(label);
    stack->addSpacing(4);
    auto *value = new StatsText(row.value, statsFont(16, QFont::DemiBold), look.text);
    value->setObjectName(QStringLiteral("statsInfoValue"));
    // Amounts stay on one line and shrink, because a number broken over two lines is hard to read;
    // names and sentences wrap instead.
    if (row.amount)
        value->setShrinking(10);
    else
        value->setWrapping(kValueLines);
    stack->addWidget(value);
    if (row.caption) {
        auto *caption = new StatsText(*row.caption, statsFont(12), look.muted);
        caption->setObjectName(QStringLiteral("statsInfoCaption"));
        caption->setWrapping(0);
        stack->addSpacing(2);
        stack->addWidget(caption);
    }
    if (!row.more.isEmpty()) {
        stack->addSpacing(2);
        stack->addWidget(statsMoreLines(look, row.more, Qt::AlignLeft, 12));
    }
    stack->addStretch(1);
    return cell;
}

QWidget *statsInfoList(const StatsLook &look, const QList<StatsInfoRow> &rows)
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("statsInfoList"));
    // No rows means no divider either, only a view of height 0, so callers can add it without a
    // test of their own.
    if (rows.isEmpty()) {
        view->setFixedHeight(0);
        return view;
    }
    auto *column = tightColumn(view, 0);
    column->addWidget(statsDivider(look));
    if (look.computer) {
        auto *line = new QWidget;
        auto *grid = new QHBoxLayout(line);
        grid->setContentsMargins(0, 12, 0, 0);
        grid->setSpacing(12);
        // At least three cells of equal width, the missing ones blank. Two rows thus fill two
        // thirds and line up with the cells of a list of three.
        const qsizetype count = std::max<qsizetype>(3, rows.size());
        for (qsizetype i = 0; i < count; ++i) {
            QWidget *cell = i < rows.size() ? statsInfoColumn(look, rows.at(i)) : new QWidget;
            grid->addWidget(cell, 1);
        }
        column->addWidget(line);
        return view;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const StatsInfoRow &row = rows.at(i);
        auto *line = new QWidget;
        auto *layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 10, 0, 10);
        layout->setSpacing(12);
        auto *label = new StatsText(row.label, statsFont(14), look.muted);
        label->setObjectName(QStringLiteral("statsInfoLabel"));
        label->setWrapping(0);
        layout->addWidget(label, 1, Qt::AlignTop);
        auto *right = new QWidget;
        auto *stack = tightColumn(right, 2);
        auto *value = new StatsText(row.value, statsFont(15, QFont::Medium), look.text);
        value->setObjectName(QStringLiteral("statsInfoValue"));
        value->setAlignment(Qt::AlignRight);
        if (row.amount)
            value->setShrinking(10);
        else
            value->setWrapping(kValueLines);
        stack->addWidget(value);
        if (row.caption) {
            auto *caption = new StatsText(*row.caption, statsFont(12), look.muted);
            caption->setObjectName(QStringLiteral("statsInfoCaption"));
            caption->setAlignment(Qt::AlignRight);
            caption->setWrapping(0);
            stack->addWidget(caption);
        }
        if (!row.more.isEmpty())
            stack->addWidget(statsMoreLines(look, row.more, Qt::AlignRight, 12));
        // The label has a stretch of 1 and the value side 2, so about two thirds of a phone row go
        // to the value.
        layout->addWidget(right, 2);
        column->addWidget(line);
        // Dividers stand above the first row and between rows; the last row has none below it.
        if (i + 1 < rows.size())
            column->addWidget(statsDivider(look));
    }
    return view;
}

QWidget *statsShareRow(const StatsLook &look,
    const QString &name,
    double fraction,
    const QString &value,
    const QColor &color)
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("statsShareRow"));
    auto *nameText = new StatsText(name, statsFont(14), look.text);
    nameText->setObjectName(QStringLiteral("statsShareName"));
    auto *valueText = new StatsText(value, statsFont(14, QFont::Medium), look.text);
    valueText->setObjectName(QStringLiteral("statsShareValue"));
    valueText->setAlignment(Qt::AlignRight);
    valueText->setShrinking(10);
    // The computer puts name and value on one line with a thin meter below them.
    if (look.computer) {
        auto *column = tightColumn(view, 4);
        auto *line = new QWidget;
        auto *row = tightRow(line, 8);
        row->addWidget(nameText, 1);
        row->addWidget(valueText);
        column->addWidget(line);
        column->addWidget(new StatsMeter(look, fraction, color, 5));
        return view;
    }
    auto *row = tightRow(view, 10);
    // Fixed widths for name and value make the meters of several rows start and end at the same
    // place. In a row 320 wide the meter gets 320 - 136 - 40 - 20 = 124. A value wider than 40
    // shrinks, down to 10 pixels.
    nameText->setFixedWidth(136);
    valueText->setFixedWidth(40);
    row->addWidget(nameText);
    row->addWidget(new StatsMeter(look, fraction, color, 8), 1, Qt::AlignVCenter);
    row->addWidget(valueText);
    return view;
}

QWidget *statsLegendItem(
    const StatsLook &look, const QColor &color, const QString &label, const QString &value)
{
    auto *view = new QWidget;
    auto *row = tightRow(view, 6);
    row->addWidget(new Swatch(color, QSize(10, 10), 3, view), 0, Qt::AlignVCenter);
    auto *text = new StatsText(label + QStringLiteral("  "), statsFont(13), look.muted);
    text->setElide(false);
    row->addWidget(text);
    auto *number = new StatsText(value, statsFont(13, QFont::Medium), look.text);
    number->setElide(false);
    row->addWidget(number);
    // Takes back the spacing between all items and puts 6 pixels at index 1 only, behind the
    // swatch. The gap between label and value is already made by the two spaces after the label.
    row->setSpacing(0);
    row->insertSpacing(1, 6);
    return view;
}

QWidget *statsSubHeading(const StatsLook &look, const QString &text)
{
    auto *heading = new StatsText(text, statsFont(13, QFont::DemiBold), look.muted);
    heading->setObjectName(QStringLiteral("statsSubHeading"));
    return heading;
}

QWidget *statsNote(const StatsLook &look, const QString &text)
{
    auto *note = new StatsText(text, statsFont(13), look.muted);
    note->setObjectName(QStringLiteral("statsNote"));
    note->setWrapping(0);
    return note;
}

QWidget *statsDivider(const StatsLook &look)
{
    auto *line = new Swatch(look.divider, QSize(1, 1), 0, nullptr);
    // Swatch fixes its size at 1 by 1 when constructed. These calls free the width again so the
    // line can stretch, while the height stays 1.
    line->setMinimumWidth(0);
    line->setMaximumWidth(QWIDGETSIZE_MAX);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return line;
}

// Period control

StatsPeriodControl::StatsPeriodControl(const StatsLook &look,
    const StatsPeriod &period,
    int currentYear,
    const QList<int> &yearsWithData,
    std::function<void(StatsPeriod)> setPeriod,
    QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("statsPeriodControl"));
    const StatsTexts &l10n = StatsTexts::of(this);
    const auto *year = std::get_if<StatsYear>(&period);
    // For all time the current year is remembered, and the year segment leads back to it.
    shownYear_ = year ? year->year : currentYear;
    // The first entry bounds stepping back, so the list must begin with the earliest year. Without
    // data the bound is the current year, which leaves nothing to step back to.
    const int firstYear = yearsWithData.isEmpty() ? currentYear : yearsWithData.first();
    // Several click handlers need the callback, and it can be moved only once, so they share one
    // copy.
    auto set = std::make_shared<std::function<void(StatsPeriod)>>(std::move(setPeriod));

    auto *row = tightRow(this, 10);
    auto *segments = new QWidget;
    segments->setObjectName(QStringLiteral("statsPeriodSegments"));
    auto *segmentRow = tightRow(segments, 2);
    auto *yearSegment = new Segment(look, l10n.statsPeriodYear(), year != nullptr, segments);
    auto *allSegment = new Segment(look, l10n.statsPeriodAllTime(), year == nullptr, segments);
    yearSegment_ = yearSegment;
    allTimeSegment_ = allSegment;
    segmentRow->addWidget(yearSegment);
    segmentRow->addWidget(allSegment);
    const int shown = shownYear_;
    // Only the segment that is not selected gets a handler; a click on the selected one has no
    // effect.
    if (!year) {
        connect(yearSegment, &QAbstractButton::clicked, this, [set, shown] {
            (*set)(StatsYear { .year = shown });
        });
    } else {
        connect(allSegment, &QAbstractButton::clicked, this, [set] { (*set)(StatsAllTime {}); });
    }
    row->addWidget(segments);

    if (year) {
        auto *stepper = new QWidget;
        stepper->setObjectName(QStringLiteral("statsPeriodStepper"));
        auto *stepRow = tightRow(stepper, 0);
        auto *back = new StepButton(look, Icons::chevronLeft, l10n.statsPreviousYear(), stepper);
        auto *forward = new StepButton(look, Icons::chevronRight, l10n.statsNextYear(), stepper);
        // With a first year of 2019 and 2026 current, the back button stops at 2019 and the
        // forward button at 2026. The handlers capture the year as it is now, so each control
        // steps from the year it was built for.
        back->setEnabled(firstYear < shown);
        forward->setEnabled(shown < currentYear);
        connect(back, &QAbstractButton::clicked, this, [set, shown] {
            (*set)(StatsYear { .year = shown - 1 });
        });
        connect(forward, &QAbstractButton::clicked, this, [set, shown] {
            (*set)(StatsYear { .year = shown + 1 });
        });
        auto *label
            = new StatsText(QString::number(shown), statsFont(14, QFont::Medium), look.text);
        label->setObjectName(QStringLiteral("statsPeriodYearLabel"));
        label->setAlignment(Qt::AlignHCenter);
        label->setFixedWidth(52);
        stepRow->addWidget(back);
        stepRow->addWidget(label);
        stepRow->addWidget(forward);
        if (look.computer) {
            auto *box = new StatsCard(StatsLook(look), stepper);
            // The card's usual margins of 18 above and below would not leave room in a height of
            // 36. Without them the 34 pixel buttons fit, with a pixel to spare on each side for
            // the border.
            box->layout()->setContentsMargins(0, 0, 0, 0);
            box->setFixedHeight(36);
            row->addWidget(box);
        } else {
            row->addWidget(stepper);
        }
        // Set only when a year is shown; for all time there is no stepper and both members keep
        // their initial value.
        back_ = back;
        forward_ = forward;
    }
    row->addStretch(1);
}

} // namespace mosalo
