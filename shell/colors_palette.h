// The Colors palette: the floating window in which the user colours the
// current item's frame (or line), content (text or picture) or background,
// with the shade and, for backgrounds, the blend rows. A click on a row
// applies its colour; a swatch dragged out of the list colours the item
// under the pointer, previewed while the pointer rests on it.
//
// Shown and hidden by View > Show Colors (718); follows the selection
// through the update broadcast (ui/palette.h).
#pragma once

#include <cstdint>

#include "colour/colour_list.h"
#include "model/item.h"
#include "system/window/window.h"

constexpr std::int16_t kColorsPaletteTemplate = 195;
constexpr std::uint16_t kCommandColorsDialog = 219;

// The controls of template 195.
constexpr std::uint32_t kColorsShadeCombo = 10;
constexpr std::uint32_t kColorsBlendCombo = 12;
constexpr std::uint32_t kColorsAngleField = 13;
constexpr std::uint32_t kColorsList = 14;
constexpr std::uint32_t kColorsBlendFirst = 19;
constexpr std::uint32_t kColorsBlendSecond = 20;

// Layout modes: without and with the blend rows.
constexpr std::int32_t kColorsLayoutPlain = 1;
constexpr std::int32_t kColorsLayoutBlend = 3;

// The colour a Control-click chose for the Colors dialog to open with
// (0xFFFF none); taking it forgets it.
void SetColorsDialogStartColor(ColorId id);
ColorId TakeColorsDialogStartColor();

// Registers command 718 and the start-up opener.
void InstallColorsPalette();
void ToggleColorsPalette();
sys::WindowHandle GetColorsPaletteWindow();
sys::LResult ColorsPaletteProc(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam, sys::LParam lParam);

// The list signature: over the colours in list order, each display colour
// at full shade (six bytes) and then each character of its name folded in
// with h = (h + byte) * 0x14F1 in wrapping 32-bit arithmetic.
std::uint32_t ColorsListSignature(Handle list);
// Fills the list box from the current colour list (the None row first when
// the palette shows it).
void FillColorsList(sys::WindowHandle palette);
// Rebuilds the list when its signature changed; true when it did.
bool RefreshColorsListIfChanged(sys::WindowHandle palette);
// Selects the row of the colour: mixed (0xFFFE) or no current item
// deselects and answers -2; 0xFFFD the None row; an id not in the list row 0.
std::int32_t SelectColorRow(ColorId id);
// The colour id of a row (the low word of its data).
ColorId ListRowColorId(std::int32_t row);

// What a dragged swatch colours: an item's background, its frame or a
// line's line, with the values it had before, so that leaving it or ending
// the drag without a drop gives them back.
struct SwatchDragTarget {
    ItemRecord* item = nullptr;
    bool frame = false;
    std::uint16_t color = 0;
    std::uint32_t shade = 0;
    bool none = false;
};
class SwatchDragPreview {
public:
    SwatchDragPreview(ColorId color, std::int16_t slot) : color_(color), slot_(slot) {}
    // The pointer is over item (null: over nothing of the document); the
    // previous target gets back its values when the target changes.
    // Answers true when the target changed.
    bool Track(ItemRecord* item, bool frame);
    // Colours the target with the dragged colour (full shade with Alt).
    void Show(bool fullShade);
    bool Shown() const { return shown_; }
    // Colours the target for good: true when there was one.
    bool Drop(bool fullShade);
    // Gives the target back its values (the drag ended without a drop).
    void Restore();
    const SwatchDragTarget& Target() const { return target_; }

private:
    void Put(const SwatchDragTarget& values, bool redraw);
    ColorId color_;
    std::int16_t slot_;
    SwatchDragTarget target_{};
    bool shown_ = false;
};

// The drag loop of a swatch pressed in the list: screen point of the press,
// its offset within the swatch.
void DragColorSwatch(sys::WindowHandle palette, ColorId id, const std::uint16_t* rgb, std::int32_t rowHeight);
void CreateDragSwatch(const std::uint16_t* rgb, std::int32_t size);
void MoveDragSwatch(bool show, sys::Point screen);
void DisposeDragSwatch();

void LayOutColorsPalette(sys::WindowHandle palette, std::int32_t mode, std::int32_t width, std::int32_t height);
void PlaceColorsPaletteControls(sys::WindowHandle palette);
