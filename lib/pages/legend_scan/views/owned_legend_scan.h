#pragma once

#include "pages/legend_scan/legend_scan_cubit.h"
#include "pages/legend_scan/legend_scan_state.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <memory>
#include <optional>

class QObject;

namespace mosalo {

// The state holder of the scan a view shows (the desktop dialog, the phone page), owned by that
// view: made as its child, and closed and deleted with it (release() from the view's
// destructor). An add the view started outlives the view: should the view go while the add
// runs, the holder is handed over to finish it by itself (the colours added, the symbols saved,
// the outcome reported) and deletes itself once it is over.
class OwnedLegendScan final {
public:
    OwnedLegendScan() = default;
    OwnedLegendScan(const OwnedLegendScan &) = delete;
    OwnedLegendScan &operator=(const OwnedLegendScan &) = delete;

    // Takes the holder the view has just made as its child.
    void hold(LegendScanCubit *scan);
    // The holder; null once it has gone (it may go before its view).
    [[nodiscard]] LegendScanCubit *get() const { return shared_->scan.data(); }
    // Whether an add this owner started is under way.
    [[nodiscard]] bool isAdding() const { return shared_->adding; }

    // Runs the holder's add. Completes with what was added; none when nothing was added, an
    // add is already under way, there is no holder, or the owner was released meanwhile (the
    // caller checks that its view still lives all the same).
    QCoro::Task<std::optional<LegendColorsAdded>> add();

    // For the view's destructor: cuts the holder's connections to `view`, so that nothing
    // reaches a view half gone, then closes and deletes it, or, while an add runs, closes it
    // and leaves the add to finish without the view.
    void release(QObject *view);

private:
    struct Shared {
        QPointer<LegendScanCubit> scan;
        bool adding = false;
        bool released = false;
    };
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

} // namespace mosalo
