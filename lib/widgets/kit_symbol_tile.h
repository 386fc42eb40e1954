#pragma once

#include "models/color_code_item.h"
#include "services/kit_symbols.h"

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QWidget>

#include <optional>

namespace mosalo {

// The ink of a symbol drawn over a colour: dark (#1C1C1C) over light colours and over no colour,
// white over dark ones.
[[nodiscard]] QColor kitSymbolInk(const std::optional<QColor> &color);

// The pixel size of a symbol's character on a swatch of `size`: 0.62 × size for one character
// as a reader sees it (an emoji or a letter with its accents counts as one), 0.44 × size for
// more.
[[nodiscard]] qreal kitSymbolTextSize(const QString &character, qreal size);

// A kit colour's swatch with the legend's symbol over it in the ink of kitSymbolInk: the
// outline drawing, else the character, else the picture (clipped to the swatch's corners). No
// symbol, an empty one, an invalid outline or a picture that does not decode leave the plain
// swatch.
class KitSymbolSwatch final : public QWidget {
    Q_OBJECT
public:
    KitSymbolSwatch(
        ColorCodeItem item, std::optional<KitSymbol> symbol, qreal size, QWidget *parent = nullptr);

    void setItem(ColorCodeItem item);
    void setSymbol(std::optional<KitSymbol> symbol);
    [[nodiscard]] const ColorCodeItem &item() const { return item_; }
    [[nodiscard]] const std::optional<KitSymbol> &symbol() const { return symbol_; }
    [[nodiscard]] qreal size() const { return size_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void prepareOverlay();

    ColorCodeItem item_;
    std::optional<KitSymbol> symbol_;
    qreal size_ = 0;
    // Made again only when the symbol changes: the outline's shape at this size, the picture
    // decoded to this size (null when it does not decode).
    std::optional<QPainterPath> outlinePath_;
    QImage picture_;
};

} // namespace mosalo
