#include "pages/legend_scan/views/owned_legend_scan.h"

#include "pages/legend_scan/legend_scan_cubit.h"

#include <QObject>

namespace mosalo {

void OwnedLegendScan::hold(LegendScanCubit *scan)
{
    shared_->scan = scan;
}

QCoro::Task<std::optional<LegendColorsAdded>> OwnedLegendScan::add()
{
    // The owner may be gone when the add ends: only what is shared with it is used after.
    const std::shared_ptr<Shared> shared = shared_;
    const QPointer<LegendScanCubit> scan = shared->scan;
    if (!scan || shared->adding)
        co_return std::nullopt;
    shared->adding = true;
    std::optional<LegendColorsAdded> added = co_await scan->add();
    shared->adding = false;
    if (shared->released) {
        // The view went during the add and left the holder to finish it.
        if (scan)
            scan->deleteLater();
        co_return std::nullopt;
    }
    co_return added;
}

void OwnedLegendScan::release(QObject *view)
{
    LegendScanCubit *scan = shared_->scan.data();
    shared_->released = true;
    if (!scan)
        return;
    QObject::disconnect(scan, nullptr, view, nullptr);
    if (shared_->adding) {
        // The add goes on without the view: the holder finishes it, and add() deletes it then.
        scan->setParent(nullptr);
        scan->close();
        return;
    }
    // Gone before the fields it was made from.
    scan->close();
    delete scan;
}

} // namespace mosalo
