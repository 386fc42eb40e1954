#pragma once

#include "models/picture_dimensions.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace mosalo {

// Crops a kit's cover: a dialog (route "Kit Photo Crop", at most 900 by 720, 32 px clear of the
// window, not closed by a click outside) that loads the photo at `coverUrl`, lets the person
// frame it (to the kit's proportions when `size` has a width and a height above 0) and
// completes with the cropped picture file, or none when they left (Escape, Cancel).
[[nodiscard]] QCoro::Task<std::optional<QString>> showDesktopKitPhotoCrop(
    QWidget *caller, QString coverUrl, std::optional<PictureDimensions> size);

} // namespace mosalo
