#pragma once

#include "pages/projects/colors_picker/colors_picker_bloc.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

class QWidget;

namespace mosalo {

// Lets the person pick a kit's colours by hand: a dialog (route "Colors Picker", at most 820 by
// 760, 40 px clear of the window) over the caller's nearest navigator, with every custom and
// catalogue colour as tiles under collapsible section headers, a search field that has the
// keyboard when it opens, Cancel and Apply. `selectedColorIds` are the colour ids of the kit's
// colour list, `kitId` the kit's id; the dialog drives one ColorsPickerBloc of its own, closed
// with it. Apply (also Ctrl+Enter) writes the ticked colours into the kit, records
// "pick_colors_apply" and closes; a failed write leaves it open. Cancel and Escape record
// "pick_colors_cancel" and close; a click outside closes it and records nothing. Completes once
// the dialog has closed; at once when the caller has no navigator.
QCoro::Task<> showDesktopColorsPicker(
    QWidget *caller, ColorsPickerServices services, QStringList selectedColorIds, QString kitId);

} // namespace mosalo
