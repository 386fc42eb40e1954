#pragma once

#include "pages/tags/sheet/tags_sheet_tones.h"
#include "widgets/palette_text.h"

namespace mosalo {

// The UI font at a size in logical pixels, as the sheet's texts use it.
[[nodiscard]] QFont tagsSheetFont(int pixelSize, QFont::Weight weight);

// A text of the tags sheet, painted in one role of the sheet's palette. A wrapping text asks
// for at least 200 pixels of width.
class TagsSheetText final : public PaletteText {
    Q_OBJECT
public:
    using Role = QColor TagsSheetTones::*;

    TagsSheetText(Role role,
        int pixelSize,
        QFont::Weight weight,
        bool wraps,
        Qt::Alignment alignment = Qt::AlignLeft,
        QWidget *parent = nullptr);

    void setRole(Role role);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
};

} // namespace mosalo
