#include "desktop/shell/sync_notices.h"

#include "l10n/app_localizations.h"
#include "platform/sync/sync_database.h"
#include "repos/projects_repository.h"
#include "sync/sync_schema.h"
#include "widgets/snack_bar.h"

#include <algorithm>
#include <utility>

namespace mosalo {

namespace {

SyncNotice noticeOf(SyncNotice::Kind kind, qint64 rowsLeftOut = 0, RefusedUpload refused = {})
{
    SyncNotice notice;
    notice.kind = kind;
    notice.rowsLeftOut = rowsLeftOut;
    notice.refused = std::move(refused);
    return notice;
}

} // namespace

std::vector<SyncNotice> syncNoticesBetween(const SyncStatus &before, const SyncStatus &after)
{
    std::vector<SyncNotice> notices;
    if (after.uploadError && !before.uploadError)
        notices.push_back(noticeOf(SyncNotice::Kind::uploadFailed));
    if (after.downloadError && !before.downloadError)
        notices.push_back(noticeOf(SyncNotice::Kind::downloadFailed));
    if (after.setAsideRows > before.setAsideRows)
        notices.push_back(noticeOf(SyncNotice::Kind::rowsLeftOut, after.setAsideRows));
    // The status keeps only the latest refused changes: those beyond the count seen before.
    const qint64 refused = std::clamp<qint64>(after.refusedUploadCount - before.refusedUploadCount,
        0,
        static_cast<qint64>(after.refusedUploads.size()));
    for (auto it = after.refusedUploads.end() - refused; it != after.refusedUploads.end(); ++it)
        notices.push_back(noticeOf(SyncNotice::Kind::changeTooLarge, 0, *it));
    return notices;
}

QString syncNoticeText(
    const SyncNotice &notice, const AppLocalizations &l10n, const ProjectsRepository &kits)
{
    switch (notice.kind) {
    case SyncNotice::Kind::uploadFailed:
        return l10n.syncUploadFailed();
    case SyncNotice::Kind::downloadFailed:
        return l10n.syncDownloadFailed();
    case SyncNotice::Kind::rowsLeftOut:
        return l10n.syncRowsLeftOut(notice.rowsLeftOut);
    case SyncNotice::Kind::changeTooLarge:
        if (notice.refused.table == kProjectsTable) {
            const std::optional<Project> kit = kits.projectByDocumentId(notice.refused.id);
            if (kit && !(*kit)->projectName.value_or(QString()).isEmpty())
                return l10n.syncProjectTooLarge(*(*kit)->projectName);
        }
        return l10n.syncChangeTooLarge();
    }
    return l10n.syncChangeTooLarge();
}

SyncNotices::SyncNotices(SyncDatabase &database, ProjectsRepository &kits, QWidget *view)
    : QObject(view)
    , kits_(kits)
    , view_(view)
{
    connect(&database, &SyncDatabase::statusChanged, this, &SyncNotices::statusChanged);
    // The view may not be in its window yet: what the status holds already is told once the
    // event loop runs.
    QMetaObject::invokeMethod(
        this,
        [this, database = QPointer<SyncDatabase>(&database)] {
            if (database)
                statusChanged(database->currentStatus());
        },
        Qt::QueuedConnection);
}

void SyncNotices::statusChanged(const SyncStatus &status)
{
    // Without a snack bar nothing counts as told: it is told with the next change.
    SnackBarHost *host = view_ ? SnackBarHost::of(view_) : nullptr;
    if (!host)
        return;
    const std::vector<SyncNotice> notices = syncNoticesBetween(shown_, status);
    shown_ = status;
    // A new message replaces the one on screen: the most pressing of them is shown.
    if (notices.empty())
        return;
    host->showMessage(
        { syncNoticeText(notices.back(), AppLocalizations::of(view_), kits_), kDuration });
}

} // namespace mosalo
