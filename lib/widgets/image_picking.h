#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace mosalo {

struct ImagePickResult {
    std::optional<QString> file; // none when nothing was picked
    std::optional<QString> error; // none unless picking failed
    bool operator==(const ImagePickResult &) const = default;
};

// Asks for one image file: the path, or none when the user cancels. Throws on failure.
using ImageFileChooser = std::function<std::optional<QString>()>;

// Where the picture dialog opens: the folder of the picture picked last, else the person's
// Pictures folder (the home folder when the system names none), and never the program's
// working folder. The program keeps one for all its pickers.
class PictureFolders final {
public:
    [[nodiscard]] QString startFolder() const;
    void remember(const QString &pickedFile);

private:
    QString last_;
};

// The system file dialog filtered to the accepted image files, opened where `folders` says
// (without it, in the Pictures folder); a picked file's folder is remembered there.
[[nodiscard]] ImageFileChooser systemImageFileChooser(
    QWidget *parent, PictureFolders *folders = nullptr);

// Lets the user pick one picture. Cancelling gives neither file nor error; a failure is logged
// and gives its text as the error.
[[nodiscard]] ImagePickResult selectImageFileFromGalleryWithResult(const ImageFileChooser &chooser);

// A picture from a camera; the desktop has none to offer, so this gives none, as a cancel does.
[[nodiscard]] std::optional<QString> takeImageFromCamera();

// The desktop is never an iPad.
[[nodiscard]] constexpr bool isIpad()
{
    return false;
}

} // namespace mosalo
