#pragma once

#include "l10n/localized_text.h"

#include <optional>

class QWidget;

namespace mosalo {

// The program's plain message: an optional title, the message (scrolling when long) and one
// "OK" button, as a dialog over the caller's navigator, in the application roles. It returns at
// once; "OK", a click outside and Escape close it. Its texts follow a change of language.
void showMessageDialog(
    QWidget *caller, const std::optional<LocalizedText> &title, const LocalizedText &message);

} // namespace mosalo
