#pragma once

#include "models/color_code_item.h"

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

namespace mosalo {

class CustomColorsRepository;

// The desktop editor of a custom colour, a modal dialog over `caller`'s nearest navigator: a
// new colour, or changes to `existing`. Completes once the dialog has closed.
QCoro::Task<> showDesktopCustomColorDialog(
    QWidget *caller, CustomColorsRepository &repository, std::optional<ColorCodeItem> existing);

} // namespace mosalo
