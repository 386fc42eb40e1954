#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

namespace mosalo {

class ImageUploadsService;
class ProjectsRepository;

// Gives the local file of a kit photo's address; fails when it cannot be fetched.
using KitPhotoLoader = std::function<QCoro::Task<QString>(QString url)>;

// The loader kitPhotoFile uses: the start-up puts in the program's photo cache (which downloads
// what it lacks) and takes it out when the cache goes; without one, kitPhotoFile fails as the
// cache would. Tests put their own in and reset it with an empty function.
void setKitPhotoLoader(KitPhotoLoader loader);
[[nodiscard]] QCoro::Task<QString> kitPhotoFile(QString url);

// Uploads `file` and makes it the cover of the kit `kitId`; releases the old cover only once
// the kit is stored with the new one. False (and nothing left on the photo storage) when the
// upload failed, the kit is gone or the write failed.
[[nodiscard]] QCoro::Task<bool> replaceKitPhoto(
    QString file, QString kitId, ProjectsRepository &projects, ImageUploadsService &images);

} // namespace mosalo
