#include "fuzz_support.h"

#include "services/color_codes_service.h"

#include <QString>

namespace mosalo {

int fuzzColorTable(const std::uint8_t *data, std::size_t size)
{
    // As the service reads a table file.
    const QString text
        = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QList<ColorCodeItem> items
        = ColorCodesService::processColorsFileString(text, QStringLiteral("Fuzz table"));
    // Every listed colour has an id to be found by, and a swatch, when there is one, is opaque.
    for (const ColorCodeItem &item : items) {
        if (item.colorId.isEmpty())
            fuzz::fail("A catalogue colour without an id was listed");
        if (item.color && (!item.color->isValid() || item.color->alpha() != 255))
            fuzz::fail("A catalogue colour has a swatch that is not opaque: "
                + item.colorId.toStdString());
    }
    return 0;
}

} // namespace mosalo
