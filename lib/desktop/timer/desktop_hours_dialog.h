#pragma once

#include "l10n/localized_text.h"
#include "widgets/time_entry/time_entry_draft.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace mosalo {

// What the hours dialog asks and offers.
struct DesktopHoursDialogOptions {
    // The route's name, reported as the screen shown.
    QString routeName = QStringLiteral("Hours Dialog");
    LocalizedText title;
    // A text under the title.
    std::optional<LocalizedText> message {};
    // The label of the button that only closes the dialog; "Cancel" when none is given.
    std::optional<LocalizedText> cancelLabel {};
    // The session to edit; none adds one: the hour that ends now, and the confirming button
    // reads "Add" rather than "Save".
    std::optional<TimeEntryDraft> initial {};
    bool allowBreaks = true;
    // When given, a "Discard" button at the left closes the dialog and then calls it.
    std::function<void()> onDiscard {};
};

// Opens the session editor in a dialog over the caller's nearest navigator and completes when
// the dialog has closed. Save (also Ctrl+Enter) is refused while the session ends after the
// current time; it closes the dialog and then hands the edited session to `onSave`, before the
// returned task completes. Cancel, Escape and a click outside only close it. Nothing is
// written before Save: the caller does that in `onSave`.
QCoro::Task<> showDesktopHoursDialog(QWidget *context,
    std::function<void(const TimeEntryDraft &)> onSave,
    DesktopHoursDialogOptions options);

} // namespace mosalo
