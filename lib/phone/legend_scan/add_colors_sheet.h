#pragma once

#include "pages/legend_scan/legend_scan_switches.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>

class QToolButton;

namespace mosalo {

class PaletteText;

// The phone's way into adding a kit's colours: the scan of the legend (recommended, with the
// "New" mark until the person has scanned) or picking by hand. A bottom sheet with a drag
// handle, the title "Add colors", a close button and one card per way; a card closes it with
// its way.
class AddColorsSheet final : public QWidget {
    Q_OBJECT
public:
    explicit AddColorsSheet(bool scannedBefore, QWidget *parent = nullptr);

    // The cards, scan first.
    [[nodiscard]] const QList<QAbstractButton *> &cards() const { return cards_; }
    [[nodiscard]] QToolButton *closeButton() const { return close_; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    bool scannedBefore_;
    PaletteText *title_ = nullptr;
    QToolButton *close_ = nullptr;
    QList<QAbstractButton *> cards_;
};

// Shows the add-colours sheet over `caller`'s navigator (route "Add Colors") for a person who
// has not scanned before; the way chosen, or none when the sheet was closed.
[[nodiscard]] QCoro::Task<std::optional<AddColorsWay>> showAddColorsSheet(QWidget *caller);

} // namespace mosalo
