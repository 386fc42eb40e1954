#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace mosalo {

// Asks for the title of a new photo: "Enter the image title" with one field holding
// `proposedTitle` and OK. OK or Return give the field's text (possibly empty); any other way of
// closing gives none, and the caller adds nothing. None at once when `context` has no navigator.
QCoro::Task<std::optional<QString>> askImageTitle(QWidget *context, QString proposedTitle);

// The same dialog for a photo's new title: "Edit the image title", the field holding
// `currentTitle`.
QCoro::Task<std::optional<QString>> askEditedImageTitle(QWidget *context, QString currentTitle);

// The title proposed for a new photo from `file`: its last change, written "MMMM dd, yyyy";
// today for a file whose time cannot be read.
[[nodiscard]] QString proposedPhotoTitle(const QString &file);

} // namespace mosalo
