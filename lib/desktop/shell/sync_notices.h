#pragma once

#include "platform/sync/sync_types.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <vector>

class QWidget;

namespace mosalo {

class AppLocalizations;
class ProjectsRepository;
class SyncDatabase;

// One thing about the account's sync the person is told.
struct SyncNotice {
    enum class Kind { uploadFailed, downloadFailed, rowsLeftOut, changeTooLarge };
    Kind kind = Kind::uploadFailed;
    qint64 rowsLeftOut = 0; // rowsLeftOut: how many rows are left out now
    RefusedUpload refused; // changeTooLarge: the change the service refused
    bool operator==(const SyncNotice &) const = default;
};

// What the person is told when the sync status moves from `before` to `after`, least pressing
// first: an upload or download failure that was not there before, more rows left out than before,
// and each change the service refused since.
[[nodiscard]] std::vector<SyncNotice> syncNoticesBetween(
    const SyncStatus &before, const SyncStatus &after);

// The notice's text in the catalogue's language: a refused kit is named as the library or the
// wishlist shows it.
[[nodiscard]] QString syncNoticeText(
    const SyncNotice &notice, const AppLocalizations &l10n, const ProjectsRepository &kits);

// Follows the account database's sync status and shows what the person must know in the snack
// bar of `view`'s window: a failed upload or download (once until it has worked again), rows of
// other devices left out, a change refused as too large. A notice stays a few seconds longer than
// a message of the program's own.
class SyncNotices final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDuration { 8000 };

    SyncNotices(SyncDatabase &database, ProjectsRepository &kits, QWidget *view);

private:
    void statusChanged(const SyncStatus &status);

    ProjectsRepository &kits_;
    QPointer<QWidget> view_;
    SyncStatus shown_;
};

} // namespace mosalo
