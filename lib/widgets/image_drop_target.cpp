#include "widgets/image_drop_target.h"

#include "utils/clock.h"
#include "utils/logger.h"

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
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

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

QString newPastedFilePath(const QString &folder)
{
    const QString stem = QStringLiteral("pasted_") + QString::number(appClock().nowMs());
    QString path = QDir(folder).filePath(stem + QStringLiteral(".png"));
    // Two pastes within one millisecond must not overwrite each other.
    for (int n = 1; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(
            stem + QLatin1Char('_') + QString::number(n) + QStringLiteral(".png"));
    return path;
}

QByteArray imageBytes(const QMimeData &data)
{
    QByteArray bytes = data.data(QStringLiteral("image/png"));
    if (!bytes.isEmpty() || !data.hasImage())
        return bytes;
    // Image data offered only as a decoded picture: keep it lossless.
    const QImage image = qvariant_cast<QImage>(data.imageData());
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.isNull())
        image.save(&buffer, "PNG");
    return bytes;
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
    if (!data)
        return {};
    const QByteArray bytes = imageBytes(*data);
    if (!bytes.isEmpty()) {
        if (!QDir().mkpath(folder)) {
            logger().e(QStringLiteral("Reading the clipboard failed: cannot create ") + folder);
            return {};
        }
        const QString path = newPastedFilePath(folder);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            logger().e(QStringLiteral("Reading the clipboard failed: ") + file.errorString());
            file.remove();
            return {};
        }
        return { path };
    }
    return data->hasUrls() ? acceptedPaths(data->urls()) : QStringList();
}

QCoro::Task<QStringList> pastedImageFiles()
{
    const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
                               .filePath(QStringLiteral("pasted"));
    co_return imageFilesFromMimeData(QGuiApplication::clipboard()->mimeData(), folder);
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
