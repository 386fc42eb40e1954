#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace mosalo {

class AppLocalizations;

// Asks for the title of a new photo: "Enter the image title" with one field holding
// `proposedTitle` and OK. OK or Return give the field's text (possibly empty); any other way of
// closing gives none, and the caller adds nothing. None at once when `context` has no navigator.
QCoro::Task<std::optional<QString>> askImageTitle(QWidget *context, QString proposedTitle);

// The same dialog for a photo's new title: "Edit the image title", the field holding
// `currentTitle`.
QCoro::Task<std::optional<QString>> askEditedImageTitle(QWidget *context, QString currentTitle);

// The title proposed for a new photo from `file`: the day of its last change, written in full in
// the catalogue's language (longDateLabel); today for a file whose time cannot be read.
[[nodiscard]] QString proposedPhotoTitle(const AppLocalizations &messages, const QString &file);

} // namespace mosalo
