/*
 * Feeds arbitrary text to the kit symbols reader and the outline reader. Text that reads as
 * symbols is written out and read again, and must come back equal; each outline it holds then goes
 * through checkOutline(). The whole input is tried as an outline too, whether or not it read as
 * symbols.
 */
#include "fuzz_support.h"

#include "services/kit_symbols.h"

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

namespace mosalo {

namespace {

// An outline reads or not whatever the side it is drawn at, and what it gives can be drawn.
void checkOutline(const QString &outline)
{
    const auto path = kitSymbolPath(outline, 100);
    const auto small = kitSymbolPath(outline, 36);
    if (path.has_value() != small.has_value())
        fuzz::fail("An outline reads at one side and not at another: "
            + outline.left(int(fuzz::kShownLength)).toStdString());
    // Both sides refused the outline here, so there is no shape left to check.
    if (!path)
        return;
    if (path->fillRule() != Qt::OddEvenFill)
        fuzz::fail("An outline's shape does not fill by the even-odd rule");
    for (int i = 0; i < path->elementCount(); ++i) {
        const QPainterPath::Element element = path->elementAt(i);
        if (!std::isfinite(element.x) || !std::isfinite(element.y))
            fuzz::fail("An outline gives a point that is not finite: "
                + outline.left(int(fuzz::kShownLength)).toStdString());
    }
}

} // namespace

int fuzzKitSymbols(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text = fuzz::textOf(data, size);

    std::optional<KitSymbols> symbols;
    // std::invalid_argument is a permitted answer and leaves symbols empty; an exception of
    // another type leaves the function.
    try {
        symbols = kitSymbolsFromFileText(text);
    } catch (const std::invalid_argument &) {
    }
    if (symbols) {
        const QByteArray written = fuzz::mustSucceed(
            "Writing the symbols", [&] { return kitSymbolsFileText(*symbols); });
        // The view borrows the bytes of written, which must stay alive and unchanged until the
        // second read is done.
        const KitSymbols again = fuzz::mustSucceed("Reading the written symbols", [&] {
            return kitSymbolsFromFileText(
                std::string_view(written.constData(), std::size_t(written.size())));
        });
        if (!(again == *symbols))
            fuzz::fail("Symbols do not read back as written: "
                + written.left(qsizetype(fuzz::kShownLength)).toStdString());
        for (const auto &[colorId, symbol] : symbols->entries()) {
            if (symbol.outline)
                checkOutline(*symbol.outline);
        }
    }

    // The whole input as an outline too, so that the outline reader sees every kind of text.
    checkOutline(QString::fromUtf8(text.data(), qsizetype(text.size())));
    return 0;
}

} // namespace mosalo
