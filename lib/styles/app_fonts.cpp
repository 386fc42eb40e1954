/*
 * Registers the font files compiled in as resources and hands out their family names. Both getters
 * go through loadedFonts, whose static local runs the registration once, on whichever getter is
 * called first.
 */
#include "styles/app_fonts.h"

#include "utils/logger.h"

#include <QFontDatabase>
#include <QStringList>

namespace mosalo {

namespace {

struct LoadedFonts {
    QString ui;
    QString icons;
};

QString registerFont(const QString &resource, const QString &fallbackFamily)
{
    const int id = QFontDatabase::addApplicationFont(resource);
    const QStringList families
        = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    // addApplicationFont returns -1 on failure, which ends here as an empty list. The fallback
    // name lets Qt look for an installed font instead.
    if (families.isEmpty()) {
        logger().e(QStringLiteral("Could not load the shipped font: ") + resource);
        return fallbackFamily;
    }
    return families.first();
}

const LoadedFonts &loadedFonts()
{
    static const LoadedFonts fonts = [] {
        LoadedFonts loaded;
        loaded.ui = registerFont(
            QStringLiteral(":/fonts/NotoSans-Regular.ttf"), QStringLiteral("Noto Sans"));
        // The returned family is dropped: uiFontFamily keeps reporting the regular file's family.
        registerFont(QStringLiteral(":/fonts/NotoSans-Bold.ttf"), loaded.ui);
        loaded.icons = registerFont(
            QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"), QStringLiteral("Material Icons"));
        return loaded;
    }();
    return fonts;
}

} // namespace

QString uiFontFamily()
{
    return loadedFonts().ui;
}

QString iconFontFamily()
{
    return loadedFonts().icons;
}

} // namespace mosalo
