/*
 * Names the glyphs of the icon font as single UTF-16 units. The values lie in Unicode's private
 * use area (0xE000 to 0xF8FF), where a code has no meaning of its own, so text made from them must
 * be drawn in the family iconFontFamily returns. In another font the same code may show an empty
 * box or an unrelated sign.
 */
#pragma once

namespace mosalo {

// Code points of the Material icons font used by the program.
namespace Icons {
inline constexpr char16_t favorite = 0xE87D;
inline constexpr char16_t diamond = 0xEAD5;
inline constexpr char16_t gem = 0xEB39; // "hexagon": the font has no separate gem
inline constexpr char16_t search = 0xE8B6;
inline constexpr char16_t language = 0xE894;
inline constexpr char16_t palette = 0xE40A;
inline constexpr char16_t brightnessAuto = 0xE1AB;
inline constexpr char16_t lightMode = 0xE518;
inline constexpr char16_t darkMode = 0xE51C;
inline constexpr char16_t check = 0xE5CA;
inline constexpr char16_t close = 0xE5CD;
// The checked state has the higher code here, but the lower one for checkBox (0xE834) and
// checkBoxBlank (0xE835), so pick a state by name and not by adding one.
inline constexpr char16_t radioChecked = 0xE837;
inline constexpr char16_t radioUnchecked = 0xE836;
inline constexpr char16_t image = 0xE3F4;
inline constexpr char16_t addPhoto = 0xE43E;
inline constexpr char16_t expandMore = 0xE5CF;
inline constexpr char16_t filter = 0xEF4F; // "filter_alt"
inline constexpr char16_t settings = 0xE8B8;
inline constexpr char16_t info = 0xE88E;
// The first code of the private use area, a real glyph and not an unset value.
inline constexpr char16_t error = 0xE000;
inline constexpr char16_t brokenImage = 0xE3AD;
inline constexpr char16_t add = 0xE145;
inline constexpr char16_t moreHoriz = 0xE5D3;
inline constexpr char16_t priorityHigh = 0xE645;
inline constexpr char16_t edit = 0xE3C9;
// The font's own name for it is a reserved word in C++ and cannot name a constant.
inline constexpr char16_t trash = 0xE872; // "delete"
inline constexpr char16_t gridView = 0xE9B0;
inline constexpr char16_t viewList = 0xE8EF;
inline constexpr char16_t photoSizeSelectLarge = 0xE433;
inline constexpr char16_t colorize = 0xE3B8; // the colour-picker pipette
inline constexpr char16_t chevronLeft = 0xE5CB;
inline constexpr char16_t remove = 0xE15B;
inline constexpr char16_t arrowBack = 0xE5C4;
inline constexpr char16_t chevronRight = 0xE5CC;
inline constexpr char16_t visibility = 0xE8F4;
inline constexpr char16_t visibilityOff = 0xE8F5;
inline constexpr char16_t contentCopy = 0xE14D;
inline constexpr char16_t print = 0xE8AD;
inline constexpr char16_t arrowForward = 0xE5C8;
inline constexpr char16_t checkBox = 0xE834;
inline constexpr char16_t checkBoxBlank = 0xE835;
inline constexpr char16_t photoCamera = 0xE412;
inline constexpr char16_t fileUpload = 0xE2C6;
inline constexpr char16_t rotateRight = 0xE41A;
inline constexpr char16_t zoomIn = 0xE8FF;
inline constexpr char16_t errorOutline = 0xE001;
inline constexpr char16_t cloudOff = 0xE2C1;
inline constexpr char16_t hourglassEmpty = 0xE88B;
inline constexpr char16_t cropFree = 0xE3C2;
inline constexpr char16_t arrowUpward = 0xE5D8;
inline constexpr char16_t sunny = 0xE430; // "wb_sunny"
inline constexpr char16_t list = 0xE896;
} // namespace Icons

} // namespace mosalo
