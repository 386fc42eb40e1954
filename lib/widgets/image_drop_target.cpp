#include "widgets/image_drop_target.h"

#include "utils/clock.h"
#include "utils/logger.h"
#include "utils/private_files.h"

#include <QCoro/QCoroFuture>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace mosalo {

namespace {

QStringList acceptedPaths(const QList<QUrl> &urls)
{
    QStringList files;
    for (const QUrl &url : urls) {
        if (url.isLocalFile() && isAcceptedImagePath(url.toLocalFile()))
            files << url.toLocalFile();
    }
    return files;
}

QString newPastedFilePath(const QString &folder, qint64 nowMs)
{
    const QString stem = QStringLiteral("pasted_") + QString::number(nowMs);
    QString path = QDir(folder).filePath(stem + QStringLiteral(".png"));
    // Two pastes within one millisecond must not overwrite each other.
    for (int n = 1; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(
            stem + QLatin1Char('_') + QString::number(n) + QStringLiteral(".png"));
    return path;
}

// What a pasteboard offers, copied on the UI thread so that decoding and writing can run on a
// worker.
struct PastedContents {
    // Image bytes as offered: PNG when there are any, else the first other image format.
    QByteArray bytes;
    // A picture offered only decoded.
    QImage image;
    QList<QUrl> urls;
    qint64 nowMs = 0;
};

PastedContents contentsOf(const QMimeData *data)
{
    PastedContents contents;
    if (!data)
        return contents;
    contents.nowMs = appClock().nowMs();
    contents.bytes = data->data(QStringLiteral("image/png"));
    for (const QString &format : data->formats()) {
        if (!contents.bytes.isEmpty())
            break;
        if (format.startsWith(QStringLiteral("image/")))
            contents.bytes = data->data(format);
    }
    if (contents.bytes.isEmpty() && data->hasImage())
        contents.image = qvariant_cast<QImage>(data->imageData());
    if (data->hasUrls())
        contents.urls = data->urls();
    return contents;
}

// The PNG bytes of the pasted picture: PNG data as it is, anything else decoded and encoded as
// PNG (a ".png" file must hold a PNG); empty when the data is no picture.
QByteArray pngBytesOf(const PastedContents &contents)
{
    QImage image = contents.image;
    if (!contents.bytes.isEmpty()) {
        QBuffer source;
        source.setData(contents.bytes);
        source.open(QIODevice::ReadOnly);
        QImageReader reader(&source);
        const QByteArray format = reader.format();
        image = reader.read();
        if (image.isNull())
            return {};
        if (format == "png")
            return contents.bytes;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "PNG"))
        return {};
    return png;
}

// Runs on a worker for the system pasteboard: touches no QObject and reads no clock.
QStringList imageFilesFrom(const PastedContents &contents, const QString &folder)
{
    if (contents.bytes.isEmpty() && contents.image.isNull())
        return acceptedPaths(contents.urls);
    const QByteArray png = pngBytesOf(contents);
    if (png.isEmpty()) {
        logger().e(QStringLiteral("Reading the clipboard failed: the image data is no picture "
                                  "that can be decoded, bytes: ")
            + QString::number(contents.bytes.size()));
        return {};
    }
    // The person's pictures are for their eyes only.
    if (!makePrivateFolder(folder)) {
        logger().e(QStringLiteral("Reading the clipboard failed: cannot create ") + folder);
        return {};
    }
    const QString path = newPastedFilePath(folder, contents.nowMs);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly, kPrivateFilePermissions)
        || !file.setPermissions(kPrivateFilePermissions) || file.write(png) != png.size()) {
        logger().e(QStringLiteral("Reading the clipboard failed: ") + file.errorString());
        file.remove();
        return {};
    }
    return { path };
}

} // namespace

const QStringList &acceptedImageExtensions()
{
    static const QStringList extensions {
        ".jpg", ".jpeg", ".png", ".gif", ".webp", ".heic", ".heif", ".bmp", ".tif", ".tiff"
    };
    return extensions;
}

bool isAcceptedImagePath(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && acceptedImageExtensions().contains(name.mid(dot).toLower());
}

ImageDropTarget::ImageDropTarget(Receiver receiver, QWidget *content, QWidget *parent)
    : QWidget(parent)
    , receiver_(std::move(receiver))
    , content_(content)
{
    setObjectName(QStringLiteral("imageDropTarget"));
    setAcceptDrops(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
}

void ImageDropTarget::dragEnterEvent(QDragEnterEvent *event)
{
    setDragging(true);
    event->acceptProposedAction();
}

void ImageDropTarget::dragMoveEvent(QDragMoveEvent *event)
{
    event->acceptProposedAction();
}

void ImageDropTarget::dragLeaveEvent(QDragLeaveEvent *event)
{
    setDragging(false);
    event->accept();
}

void ImageDropTarget::dropEvent(QDropEvent *event)
{
    setDragging(false);
    const QStringList files
        = event->mimeData() ? acceptedPaths(event->mimeData()->urls()) : QStringList();
    if (files.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (receiver_)
        receiver_(files);
}

void ImageDropTarget::setDragging(bool dragging)
{
    if (dragging_ == dragging)
        return;
    dragging_ = dragging;
    Q_EMIT draggingChanged(dragging_);
}

QStringList imageFilesFromMimeData(const QMimeData *data, const QString &folder)
{
    return imageFilesFrom(contentsOf(data), folder);
}

QCoro::Task<QStringList> pastedImageFiles()
{
    PastedContents contents = contentsOf(QGuiApplication::clipboard()->mimeData());
    // Decoding and encoding a large picture takes long enough to stall the window.
    co_return co_await QtConcurrent::run(imageFilesFrom, std::move(contents), pastedImagesFolder());
}

QString pastedImagesFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
        .filePath(QStringLiteral("pasted"));
}

bool isPastedImageFile(const QString &path)
{
    const QFileInfo file(path);
    if (path.isEmpty() || !file.fileName().startsWith(QStringLiteral("pasted_")))
        return false;
    // Canonical forms, so that no other spelling of a path (links, "..") passes for the folder.
    const QString folder = QFileInfo(pastedImagesFolder()).canonicalFilePath();
    return !folder.isEmpty() && QFileInfo(file.absolutePath()).canonicalFilePath() == folder;
}

bool isEditingText()
{
    const QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return false;
    if (const auto *line = qobject_cast<const QLineEdit *>(focus))
        return !line->isReadOnly();
    if (const auto *text = qobject_cast<const QTextEdit *>(focus))
        return !text->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(focus))
        return !plain->isReadOnly();
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(focus))
        return !spin->isReadOnly();
    if (const auto *combo = qobject_cast<const QComboBox *>(focus))
        return combo->isEditable();
    return false;
}

KeyEventResult handleImagePasteKey(const QKeyEvent &event, const std::function<void()> &paste)
{
    if (event.type() != QEvent::KeyPress || event.isAutoRepeat())
        return KeyEventResult::ignored;
    if (event.key() != Qt::Key_V || !event.modifiers().testFlag(Qt::ControlModifier))
        return KeyEventResult::ignored;
    if (isEditingText())
        return KeyEventResult::ignored;
    if (paste)
        paste();
    return KeyEventResult::handled;
}

QString pasteShortcutText()
{
    return QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
}

} // namespace mosalo
