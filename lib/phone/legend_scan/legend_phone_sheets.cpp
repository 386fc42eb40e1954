/*
 * Opens the forms for a legend row as bottom sheets and implements the sheet that chooses a row's
 * symbol. Each show function builds its form and passes it to showSheet, which wraps it in a
 * route, pushes that on the caller's navigator and waits for the result. The symbol sheet works
 * from two inputs, the option last clicked and the text in its field, and typed text outranks the
 * option. A change to either ends in refresh(), which marks the options anew, and the use button
 * closes the route with what choice() makes of the two.
 */
#include "phone/legend_scan/legend_phone_sheets.h"

#include "l10n/texts/legend_scan_texts.h"
#include "phone/legend_scan/legend_phone_parts.h"
#include "styles/icon_codes.h"
#include "styles/roles_of.h"
#include "styles/theme_data.h"
#include "widgets/icon.h"
#include "widgets/kit_symbol_tile.h"
#include "widgets/legend_views.h"
#include "widgets/navigator.h"
#include "widgets/palette_text.h"
#include "widgets/project_colors_palette.h"
#include "widgets/route.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace mosalo {

namespace {

constexpr int kSheetSwatch = 36;
constexpr int kTypedSwatch = 44;
constexpr int kSheetPieceHeight = 48;
constexpr int kMaxSymbolLength = 3;

// Pushes a row form as the phone's bottom sheet and waits for its result.
template <class R>
QCoro::Task<std::optional<R>> showSheet(QWidget *caller, QWidget *form, QString name)
{
    Route *route = legendSheetRoute(caller, form, name, 0.9);
    // Without a route there is nothing to push, and the caller gets the same empty result as from
    // a sheet closed without a choice.
    if (!route)
        co_return std::nullopt;
    co_return co_await Navigator::of(caller)->push(RouteHandle<R>(route));
}

// One option of the symbol sheet: a tile with a radio mark, the symbol on the row's swatch and
// the label.
class SymbolOption final : public QAbstractButton {
public:
    SymbolOption(const ColorCodeItem &swatch, std::optional<KitSymbol> symbol, QWidget *parent)
        : QAbstractButton(parent)
        , swatch_(new KitSymbolSwatch(swatch, std::move(symbol), kSheetSwatch, this))
    {
        setObjectName(QStringLiteral("legendSymbolOption"));
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(56);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The swatch is a child lying on the button; without this it would receive the clicks that
        // land on it and the option would miss them.
        swatch_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setLabel(const QString &label)
    {
        label_ = label;
        setAccessibleName(label);
        update();
    }
    [[nodiscard]] const QString &label() const { return label_; }
    void setSelected(bool selected)
    {
        selected_ = selected;
        // The radio mark is painted by hand, so the state also goes to screen readers as the
        // description.
        setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
        update();
    }
    [[nodiscard]] bool isSelected() const { return selected_; }
    [[nodiscard]] QSize sizeHint() const override { return { 240, 56 }; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QAbstractButton::resizeEvent(event);
        // At 56 high the swatch sits at (56 - 36) / 2 = 10. Its left edge of 46 clears the radio
        // mark, which ends at 14 + 20 = 34, by 12.
        swatch_->move(46, (height() - kSheetSwatch) / 2);
    }

    void paintEvent(QPaintEvent *) override
    {
        const QColor primary = rolesOf(this).scheme.primary;
        const ProjectColorsPalette &palette = ProjectColorsPalette::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half of the 1.5 wide pen falls outside the path, so the box is pulled in by 0.75 to keep
        // the stroke inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        painter.setPen(QPen(selected_ ? primary : palette.outline, 1.5));
        painter.setBrush(selected_ ? palette.highlightFill : QColor(Qt::transparent));
        painter.drawRoundedRect(box, 14, 14);
        Icon::paint(painter,
            QRectF(14, (height() - 20) / 2.0, 20, 20),
            selected_ ? Icons::radioChecked : Icons::radioUnchecked,
            selected_ ? primary : palette.mutedText);
        const int x = 46 + kSheetSwatch + 12;
        const QFont font = PaletteText::fontOf(15, QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(palette.text);
        painter.drawText(QRect(x, 0, width() - x - 12, height()),
            Qt::AlignVCenter | Qt::AlignLeft,
            QFontMetrics(font).elidedText(label_, Qt::ElideRight, width() - x - 12));
    }

private:
    KitSymbolSwatch *swatch_;
    QString label_;
    bool selected_ = false;
};

} // namespace

QCoro::Task<std::optional<LegendRowChoice>> showLegendRowSheet(
    QWidget *caller, QImage picture, LegendReview review, LegendReviewRow row)
{
    auto *form = new LegendRowSheet(std::move(picture), std::move(row), std::move(review), true);
    return showSheet<LegendRowChoice>(caller, form, QStringLiteral("Legend Row"));
}

QCoro::Task<std::optional<LegendRowChoice>> showLegendCustomColorSheet(
    QWidget *caller, QString code, QImage picture, LegendReview review, LegendReviewRow row)
{
    auto *form = new LegendCustomColorSheet(
        std::move(picture), std::move(row), std::move(review), std::move(code), true);
    return showSheet<LegendRowChoice>(caller, form, QStringLiteral("Legend Custom Color"));
}

QCoro::Task<std::optional<LegendSymbolChoice>> showLegendSymbolSheet(
    QWidget *caller, QImage picture, LegendReviewRow row)
{
    auto *form = new LegendSymbolSheet(std::move(picture), std::move(row), true);
    return showSheet<LegendSymbolChoice>(caller, form, QStringLiteral("Legend Symbol"));
}

LegendSymbolSheet::LegendSymbolSheet(
    QImage picture, LegendReviewRow row, bool handle, QWidget *parent)
    : LegendSheetFrame(handle, parent)
    , picture_(std::move(picture))
    , row_(std::move(row))
{
    setObjectName(QStringLiteral("legendSymbolSheet"));
    const LegendSymbol read = row_.row.symbol.value_or(LegendSymbol {});
    const std::optional<LegendSymbolChoice> &before = row_.symbolChoice;
    // Starts from the earlier choice if there is one. Kept and typed choices both reach the last
    // branch: typed text goes into the field further down and outranks this pick, which shows
    // again once the field is emptied.
    if (before && before->how == LegendSymbolHow::photo)
        picked_ = Pick::asInPhoto;
    else if (before && before->how == LegendSymbolHow::none)
        picked_ = Pick::none;
    else
        picked_ = hasDrawnSymbol() ? Pick::asRead : Pick::asInPhoto;

    if (const auto piece = legendRowPiece(row_.row.box, false)) {
        auto *view = new LegendPicturePart(this);
        view->setObjectName(QStringLiteral("legendRowPiece"));
        view->setPicture(picture_);
        view->setPart(piece->part);
        view->setRadius(6);
        const QRect pixels = LegendPicturePart::sourceRect(picture_.size(), piece->part);
        // As high as the row is, at most 48, and as wide as its shape, within the sheet.
        const int height = std::min(kSheetPieceHeight, std::max(1, pixels.height()));
        // A piece of 300 by 100 pixels becomes 48 high and at most 300 * 48 / 100 = 144 wide,
        // while one 30 pixels high stays at 30. The lower bounds of 1 keep an empty piece from
        // dividing by zero.
        view->setFixedHeight(height);
        view->setMaximumWidth(
            std::max(1, int(double(pixels.width()) * height / std::max(1, pixels.height()))));
        view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        content()->addWidget(view);
    }

    const ColorCodeItem swatch = row_.swatch();
    const auto addOption = [&](Pick pick, std::optional<KitSymbol> symbol) {
        auto *option = new SymbolOption(swatch, std::move(symbol), this);
        // An option drops the typed text, which would otherwise outrank it in choice(). picked_ is
        // set before the clear, because emptying the field signals textChanged and so runs
        // refresh(), which must see the new pick. The last refresh() serves a field that was
        // already empty and signals nothing.
        connect(option, &QAbstractButton::clicked, this, [this, pick] {
            field_->clearFocus();
            picked_ = pick;
            field_->clear();
            refresh();
        });
        content()->addWidget(option);
        // options_ and picks_ grow together: entry i of one belongs to entry i of the other, and
        // refresh() and retranslate() pair them that way.
        options_.append(option);
        picks_.append(pick);
    };
    if (hasDrawnSymbol()) {
        KitSymbol asRead;
        // An outline wins over a character when both were read.
        if (read.outline)
            asRead.outline = read.outline;
        else
            asRead.character = read.character;
        addOption(Pick::asRead, asRead);
    }
    if (read.picture) {
        KitSymbol asInPhoto;
        asInPhoto.picture = read.picture;
        addOption(Pick::asInPhoto, asInPhoto);
    }
    addOption(Pick::none, std::nullopt);

    fieldLabel_ = legendText(legendMuted, 13, QFont::DemiBold, false, this);
    content()->addWidget(fieldLabel_);
    auto *fieldLine = new QHBoxLayout();
    fieldLine->setSpacing(12);
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("legendSymbolField"));
    field_->setMaxLength(kMaxSymbolLength);
    // Set before textChanged is connected: refresh() would otherwise run now and use typedSwatch_,
    // which does not exist yet.
    field_->setText(before && before->text ? *before->text : QString());
    connect(field_, &QLineEdit::textChanged, this, [this] { refresh(); });
    // Enter presses the button, so both ways close the sheet through the same handler.
    connect(field_, &QLineEdit::returnPressed, this, [this] { use_->click(); });
    fieldLine->addWidget(field_, 1);
    typedSwatch_ = new KitSymbolSwatch(swatch, std::nullopt, kTypedSwatch, this);
    typedSwatch_->setObjectName(QStringLiteral("legendSymbolTyped"));
    fieldLine->addWidget(typedSwatch_);
    content()->addLayout(fieldLine);
    content()->addStretch(1);

    use_ = new QPushButton(this);
    use_->setObjectName(QStringLiteral("legendSymbolUse"));
    connect(use_, &QPushButton::clicked, this, [this] {
        RouteHandle<LegendSymbolChoice>::of(this).close(choice());
    });
    setFooter(use_);
    retranslate();
    refresh();
}

// A symbol that has nothing but its picture does not count as drawn; such a row gets no "as read"
// option.
bool LegendSymbolSheet::hasDrawnSymbol() const
{
    return row_.row.symbol && (row_.row.symbol->character || row_.row.symbol->outline);
}

// Blanks at the ends do not count, so a field of spaces is the same as an empty one.
QString LegendSymbolSheet::typed() const
{
    return field_->text().trimmed();
}

std::optional<LegendSymbolSheet::Pick> LegendSymbolSheet::selected() const
{
    if (!typed().isEmpty())
        return std::nullopt;
    return picked_;
}

// Just a typed symbol carries a text; the other ways leave it empty.
LegendSymbolChoice LegendSymbolSheet::choice() const
{
    if (const QString text = typed(); !text.isEmpty())
        return LegendSymbolChoice { LegendSymbolHow::typed, text };
    switch (picked_) {
    case Pick::asRead:
        return LegendSymbolChoice { LegendSymbolHow::kept, std::nullopt };
    case Pick::asInPhoto:
        // Without a drawn symbol the picture is what was read.
        return LegendSymbolChoice {
            hasDrawnSymbol() ? LegendSymbolHow::photo : LegendSymbolHow::kept, std::nullopt
        };
    case Pick::none:
        break;
    }
    return LegendSymbolChoice { LegendSymbolHow::none, std::nullopt };
}

void LegendSymbolSheet::refresh()
{
    // While a symbol is typed this is empty and equals no pick, so the mark goes from each option.
    const std::optional<Pick> shown = selected();
    for (qsizetype i = 0; i < options_.size(); ++i)
        static_cast<SymbolOption *>(options_.at(i))->setSelected(shown == picks_.at(i));
    const QString text = typed();
    typedSwatch_->setVisible(!text.isEmpty());
    if (!text.isEmpty()) {
        KitSymbol symbol;
        symbol.character = text;
        typedSwatch_->setSymbol(symbol);
    }
}

void LegendSymbolSheet::retranslate()
{
    const LegendScanTexts &l10n = LegendScanTexts::of(this);
    // The index counts from 0 and the title from 1: index 4 is titled as row 5.
    setTitle(l10n.legendSymbolRowTitle(row_.index + 1));
    for (qsizetype i = 0; i < options_.size(); ++i) {
        const Pick pick = picks_.at(i);
        static_cast<SymbolOption *>(options_.at(i))
            ->setLabel(pick == Pick::asRead   ? l10n.legendSymbolAsRead()
                    : pick == Pick::asInPhoto ? l10n.legendSymbolAsInPhoto()
                                              : l10n.legendSymbolNone());
    }
    fieldLabel_->setText(l10n.legendSymbolAnother());
    field_->setPlaceholderText(l10n.legendSymbolTypeHint());
    use_->setText(l10n.legendSymbolUse());
    styleLegendPrimaryButton(use_, rolesOf(this));
}

} // namespace mosalo
