#include "widgets/image_picking.h"

#include "utils/logger.h"
#include "widgets/image_drop_target.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

#include <exception>

namespace mosalo {

QString PictureFolders::startFolder() const
{
    if (!last_.isEmpty() && QFileInfo(last_).isDir())
        return last_;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        return pictures;
    return QDir::homePath();
}

void PictureFolders::remember(const QString &pickedFile)
{
    const QString folder = QFileInfo(pickedFile).absolutePath();
    if (!pickedFile.isEmpty() && QFileInfo(folder).isDir())
        last_ = folder;
}

ImageFileChooser systemImageFileChooser(QWidget *parent, PictureFolders *folders)
{
    // The dialog would otherwise open in the working folder (the source checkout when the
    // program runs from there).
    return [parent, folders]() -> std::optional<QString> {
        QStringList patterns;
        for (const QString &extension : acceptedImageExtensions())
            patterns << QLatin1Char('*') + extension;
        const QString start = folders ? folders->startFolder() : PictureFolders().startFolder();
        const QString file = QFileDialog::getOpenFileName(
            parent, QString(), start, QStringLiteral("Images (%1)").arg(patterns.join(' ')));
        if (file.isEmpty())
            return std::nullopt;
        if (folders)
            folders->remember(file);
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
