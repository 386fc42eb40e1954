#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QWidget>

#include <functional>

class QKeyEvent;
class QMimeData;

namespace mosalo {

// The image files the program takes by drop or paste, compared in lower case with the dot.
[[nodiscard]] const QStringList &acceptedImageExtensions();
[[nodiscard]] bool isAcceptedImagePath(const QString &path);

// A region that takes image files dragged onto it from the system. Its content stays the
// caller's; draggingChanged() tells it when a drag hovers, so that it can show a drop hint.
// Dropped paths with an accepted extension reach the receiver once, in drop order; a drop of
// nothing but other files is refused.
class ImageDropTarget final : public QWidget {
    Q_OBJECT
public:
    using Receiver = std::function<void(const QStringList &files)>;

    ImageDropTarget(Receiver receiver, QWidget *content, QWidget *parent = nullptr);

    [[nodiscard]] bool isDragging() const { return dragging_; }
    [[nodiscard]] QWidget *content() const { return content_; }

Q_SIGNALS:
    void draggingChanged(bool dragging);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void setDragging(bool dragging);

    Receiver receiver_;
    QWidget *content_ = nullptr;
    bool dragging_ = false;
};

// The image files on a pasteboard's contents: image data (PNG bytes kept as they are, any other
// picture decoded and encoded as PNG) written to a new "pasted_<ms>.png" in `folder` when there
// is any, else the listed files with an accepted extension. Image data that does not decode is a
// failure. Failures are logged and give an empty list.
[[nodiscard]] QStringList imageFilesFromMimeData(const QMimeData *data, const QString &folder);

// The image files on the system pasteboard; pasted image data is written to
// pastedImagesFolder(), off the UI thread. Never fails.
[[nodiscard]] QCoro::Task<QStringList> pastedImageFiles();
// The program's private folder of pasted pictures.
[[nodiscard]] QString pastedImagesFolder();
// Whether `path` is a file that pastedImageFiles() wrote: a temporary file its taker may delete
// once it is done with it. A file the person picked or dropped never is.
[[nodiscard]] bool isPastedImageFile(const QString &path);

// True when the view with the keyboard focus is an editable text field.
[[nodiscard]] bool isEditingText();

enum class KeyEventResult { handled, ignored };

// Ctrl+V (⌘V on macOS) outside a text field runs `paste` and is handled; a key repeat, a
// release, another key, or a text field with the focus gives ignored, so that the event
// travels on (and the text field pastes its text).
KeyEventResult handleImagePasteKey(const QKeyEvent &event, const std::function<void()> &paste);

// The platform's own text of the paste shortcut ("Ctrl+V", "⌘V").
[[nodiscard]] QString pasteShortcutText();

} // namespace mosalo
