/*
 * Builds the sheet that asks how to add colours and hands the answer back to the coroutine that
 * opened it. The constructor makes the cards once; retranslate() then fills in their texts, and
 * does so again on a language or theme change. A click on a card closes the typed route with that
 * card's way, whereas the close button dismisses the route without one. showAddColorsSheet()
 * pushes the route and waits for either outcome.
 */
#include "phone/legend_scan/add_colors_sheet.h"

#include "l10n/app_localizations.h"
#include "phone/legend_scan/legend_phone_parts.h"
#include "styles/app_theme.h"
#include "styles/icon_codes.h"
#include "styles/roles_of.h"
#include "styles/theme_data.h"
#include "widgets/icon.h"
#include "widgets/legend_views.h"
#include "widgets/navigator.h"
#include "widgets/palette_text.h"
#include "widgets/project_colors_palette.h"
#include "widgets/route.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace mosalo {

namespace {

// One way of the sheet: the icon in a 48-pixel rounded box, the title with its mark, the text
// and a chevron. The recommended way is tinted, outlined in the primary colour, and its icon is
// in the legend's accent.
class WayCard final : public QAbstractButton {
public:
    WayCard(AddColorsWay way, char16_t icon, bool highlighted, QWidget *parent)
        : QAbstractButton(parent)
        , way_(way)
        , icon_(icon)
        , highlighted_(highlighted)
    {
        setObjectName(QStringLiteral("addColorsWay"));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto *row = new QHBoxLayout(this);
        // The icon box and the chevron are painted, not laid out, so the margins keep the texts
        // clear of them: 48 + 28 = 76 on the left and 28 + 22 = 50 on the right.
        row->setContentsMargins(
            kIconBox + 2 * kPadding, kPadding, 2 * kPadding + kChevron, kPadding);
        auto *texts = new QVBoxLayout();
        texts->setSpacing(4);
        title_ = legendText(legendInk, 16, QFont::Bold, false, this);
        title_->setObjectName(QStringLiteral("addColorsWayTitle"));
        texts->addWidget(title_);
        // The mark stands right after the title's text, placed by placeMark().
        mark_ = new LegendMark(this);
        mark_->setObjectName(QStringLiteral("addColorsWayMark"));
        text_ = legendText(legendMuted, 13, QFont::Normal, true, this);
        text_->setObjectName(QStringLiteral("addColorsWayText"));
        texts->addWidget(text_);
        row->addLayout(texts, 1);
        // The labels and the mark let clicks through to the card, so that the whole card acts as
        // one button. This must come after they are all made, since findChildren() sees only
        // existing children.
        for (QWidget *child : findChildren<QWidget *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    [[nodiscard]] AddColorsWay way() const { return way_; }
    [[nodiscard]] bool isHighlighted() const { return highlighted_; }
    [[nodiscard]] QString title() const { return title_->text(); }
    // isHidden() tells whether the mark itself was hidden; isVisible() would also be false while
    // the sheet is not on screen yet.
    [[nodiscard]] QString mark() const { return mark_->isHidden() ? QString() : mark_->text(); }
    [[nodiscard]] QString text() const { return text_->text(); }

    void setTexts(const QString &title, const std::optional<QString> &mark, const QString &text)
    {
        title_->setText(title);
        mark_->setText(mark.value_or(QString()));
        mark_->setVisible(mark.has_value());
        text_->setText(text);
        setAccessibleName(title);
        setAccessibleDescription(text);
        // A new title moves the mark even when the card keeps its size, in which case no resize
        // event would place it.
        placeMark();
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        const QSize inner = layout()->sizeHint();
        // The layout knows nothing of the painted icon box, so the height is held to at least 48 +
        // 28 = 76.
        return { inner.width(), std::max(inner.height(), kIconBox + 2 * kPadding) };
    }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override
    {
        return std::max(layout()->totalHeightForWidth(width), kIconBox + 2 * kPadding);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QAbstractButton::resizeEvent(event);
        placeMark();
    }

    void paintEvent(QPaintEvent *) override
    {
        const ThemeData &theme = rolesOf(this);
        const ProjectColorsPalette &palette = ProjectColorsPalette::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inset is half of the 1.5 pen, so the outline is not cut off at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        painter.setPen(
            QPen(highlighted_ ? theme.scheme.primary : palette.outline, highlighted_ ? 1.5 : 1));
        painter.setBrush(highlighted_ ? palette.highlightFill : QColor(Qt::transparent));
        painter.drawRoundedRect(box, 16, 16);
        const QRectF iconBox(kPadding, (height() - kIconBox) / 2.0, kIconBox, kIconBox);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.subtleFill);
        painter.drawRoundedRect(iconBox, 12, 12);
        Icon::paint(painter,
            iconBox.adjusted(12, 12, -12, -12),
            icon_,
            highlighted_ ? legendAccentText(this) : palette.text);
        Icon::paint(painter,
            QRectF(width() - kPadding - kChevron, (height() - kChevron) / 2.0, kChevron, kChevron),
            Icons::chevronRight,
            palette.mutedText);
    }

private:
    void placeMark()
    {
        // Activating the layout first brings the title's position and height up to date; otherwise
        // the mark would be placed by the old geometry.
        if (QLayout *row = layout())
            row->activate();
        mark_->adjustSize();
        // The title's label can be wider than its text, so the text itself is measured, in the
        // same 16 bold the constructor gives the title; the two must change together. With the
        // title at x 76 and a text 100 wide, the mark starts at 76 + 100 + 8 = 184.
        const int after
            = QFontMetrics(PaletteText::fontOf(16, QFont::Bold)).horizontalAdvance(title_->text());
        mark_->move(
            title_->x() + after + 8, title_->y() + (title_->height() - mark_->height()) / 2);
    }

    static constexpr int kIconBox = 48;
    static constexpr int kPadding = 14;
    static constexpr int kChevron = 22;

    AddColorsWay way_;
    char16_t icon_;
    bool highlighted_;
    PaletteText *title_ = nullptr;
    LegendMark *mark_ = nullptr;
    PaletteText *text_ = nullptr;
};

} // namespace

AddColorsSheet::AddColorsSheet(bool scannedBefore, QWidget *parent)
    : QWidget(parent)
    , scannedBefore_(scannedBefore)
{
    setObjectName(QStringLiteral("addColorsSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 24);
    column->setSpacing(12);
    auto *handle = new LegendFilledBox(
        [](const QWidget *view) { return ProjectColorsPalette::of(view).outline; }, 2, this);
    handle->setObjectName(QStringLiteral("addColorsHandle"));
    handle->setFixedSize(40, 4);
    column->addWidget(handle, 0, Qt::AlignHCenter);
    auto *header = new QHBoxLayout();
    title_ = legendText(legendInk, 20, QFont::Bold, false, this);
    title_->setObjectName(QStringLiteral("addColorsTitle"));
    header->addWidget(title_, 1);
    close_ = legendIconButton(QStringLiteral("addColorsClose"), this);
    connect(close_, &QToolButton::clicked, this, [this] {
        if (Route *route = Route::of(this))
            route->dismiss();
    });
    header->addWidget(close_);
    column->addLayout(header);
    const auto addCard = [&](AddColorsWay way, char16_t icon, bool highlighted) {
        auto *card = new WayCard(way, icon, highlighted, this);
        // The way is captured by value, because the lambda outlives this call of addCard().
        connect(card, &QAbstractButton::clicked, this, [this, way] {
            RouteHandle<AddColorsWay>::of(this).close(way);
        });
        column->addWidget(card);
        cards_.append(card);
    };
    // The order is fixed: retranslate() finds the scan card at 0 and the card for picking by hand
    // at 1.
    addCard(AddColorsWay::scanLegend, Icons::photoCamera, true);
    addCard(AddColorsWay::pickByHand, Icons::list, false);
    retranslate();
}

void AddColorsSheet::retranslate()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    title_->setText(l10n.addColors());
    close_->setToolTip(l10n.close());
    // The icon is made in the current ink colour, so it has to be made again when the theme
    // changes.
    close_->setIcon(Icon::icon(Icons::close, legendInk(this), 22));
    // The cast holds because addCard() is the only place that fills cards_, and it appends nothing
    // but WayCard objects.
    static_cast<WayCard *>(cards_.at(0))
        ->setTexts(l10n.legendScanAction(),
            legendScanMark(l10n, scannedBefore_),
            l10n.legendScanSheetScanText());
    // Picking by hand has no mark, and the missing value hides the label.
    static_cast<WayCard *>(cards_.at(1))
        ->setTexts(l10n.legendScanPickByHand(), std::nullopt, l10n.legendScanSheetPickText());
}

void AddColorsSheet::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange || isThemeChange(event))
        retranslate();
    QWidget::changeEvent(event);
}

QCoro::Task<std::optional<AddColorsWay>> showAddColorsSheet(QWidget *caller)
{
    Route *route = legendSheetRoute(
        caller, new AddColorsSheet(/*scannedBefore=*/false), QStringLiteral("Add Colors"));
    // Without a route there is nothing to wait for, and the caller gets the same answer as for a
    // closed sheet.
    if (!route)
        co_return std::nullopt;
    co_return co_await Navigator::of(caller)->push(RouteHandle<AddColorsWay>(route));
}

} // namespace mosalo
