#include "widgets/image_picking.h"

#include "utils/logger.h"
#include "widgets/image_drop_target.h"

#include <QFileDialog>

#include <exception>

namespace mosalo {

ImageFileChooser systemImageFileChooser(QWidget *parent)
{
    return [parent]() -> std::optional<QString> {
        QStringList patterns;
        for (const QString &extension : acceptedImageExtensions())
            patterns << QLatin1Char('*') + extension;
        const QString file = QFileDialog::getOpenFileName(
            parent, QString(), QString(), QStringLiteral("Images (%1)").arg(patterns.join(' ')));
        if (file.isEmpty())
            return std::nullopt;
        return file;
    };
}

ImagePickResult selectImageFileFromGalleryWithResult(const ImageFileChooser &chooser)
{
    try {
        return { chooser ? chooser() : std::nullopt, std::nullopt };
    } catch (const std::exception &failure) {
        // No stack trace is available from a C++ exception; the failure's text stands for it.
        logger().e(QStringLiteral("Error picking image from gallery: ")
            + QString::fromUtf8(failure.what()));
        return { std::nullopt, QString::fromUtf8(failure.what()) };
    }
}

std::optional<QString> takeImageFromCamera()
{
    return std::nullopt;
}

} // namespace mosalo
