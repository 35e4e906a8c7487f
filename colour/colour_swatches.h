// Colours shown inside dialogs: swatch cells of colour pop-ups (`swat`),
// colour entry rows of the colour lists (`ceds`), the two-colour swatch of
// the colour editor and, on screens that work through a palette, swatch
// palettes whose reserved entries are animated so that every swatch shows
// its exact colour.
#pragma once

#include <cstdint>

#include "colour/colour_entries.h"
#include "platform/memory.h"
#include "ui/cell_list.h"

constexpr FourCharCode kCellColorEntry = MakeFourCharCode("ceds");
constexpr std::uint16_t kNoPaletteEntry = 0xFFFF;

#pragma pack(push, 2)
// The descriptor of a `swat` cell.
struct SwatchCellDescriptor {
    std::uint32_t list;     // the colour list (the current one when built with 0)
    std::uint32_t colorId;  // low 16 bits
    std::uint8_t zero[22];
};
static_assert(sizeof(SwatchCellDescriptor) == kSwatchDescriptorSize);

// The descriptor of a `ceds` cell.
struct ColorEntryDescriptor {
    std::uint32_t list;
    std::uint16_t colorId;
    std::uint16_t style;         // 8, or 12 when asked; not read by the drawing
    std::uint16_t reserved;
    std::uint16_t paletteEntry;  // of the edit palette, kNoPaletteEntry when not animated
};
static_assert(sizeof(ColorEntryDescriptor) == 12);

// The row data kept with the rows of colour lists.
struct ColorRowKey {
    std::uint32_t colorId;
    std::uint16_t rgb[3];  // display colour at full shade
    std::uint8_t zero[8];
};
static_assert(sizeof(ColorRowKey) == 18);
#pragma pack(pop)

// Palette edits and swatch palettes (nothing happens outside an edit; a
// swatch palette is disposed of at any time).
bool BeginPaletteEdit();
bool EndPaletteEdit();
bool IsPaletteEditOpen();
Handle NewSwatchPalette(std::int32_t count);
void DisposeSwatchPalette(Handle palette);
std::int32_t InstallSwatchPalette(Handle palette);
std::int32_t RemoveSwatchPalette(Handle palette);
void AnimateSwatchPalette(Handle palette);
// Sets the colour of one entry (16-bit RGB).
void SetSwatchPaletteColor(Handle palette, std::int32_t entry, const std::uint16_t* rgb);
void CopySwatchPaletteColors(Handle palette, std::int32_t first, std::int32_t count, std::uint16_t* out);
// The palette index of an entry, kNoPaletteEntry when none.
std::uint16_t GetSwatchPaletteIndex(Handle palette, std::int32_t entry);
Handle GetDialogSwatchPalette();
void SetDialogSwatchPalette(Handle palette);
// The edit palette of the Colors dialog's list (kNoHandle when none).
Handle GetColorListSwatchPalette();
void SetColorListSwatchPalette(Handle palette, std::int32_t visibleHeight);

// Colour pop-ups. Framework error codes: 4 bad item, 5 bad row, 8 no output.
std::uint32_t FillColorPopup(std::int32_t item, Handle list);
std::uint32_t AppendColorPopupRow(std::int32_t item, std::int32_t position, Handle list, ColorId id, std::uint16_t tag,
                                  const char* text);
std::uint32_t BuildColorPopupCells(Handle list, ColorId id, std::uint16_t tag, const char* text, CellList* inOutCells);
std::uint32_t GetColorPopupItemId(std::int32_t item, std::int32_t row, ColorId* outId);

// Colour entry rows.
std::uint32_t AddColorEntryCells(CellList cells, const ColorEntryDescriptor& descriptor, std::uint16_t textTag,
                                 const char* name);
bool UpdateColorEntryRow(Handle list, ColorId id, std::uint32_t flags, std::uint16_t paletteEntry, ColorRowKey* inOutKey,
                         CellList* inOutCells);
std::int32_t DrawColorEntryCell(CellDrawRequest* request);

// Registers `ceds` and gives `swat` cells their colours (start-up).
void InstallColourSwatchCells();

// The two-colour swatch of the colour editor: new colour above, original below.
std::uint32_t CreateTwoColorSwatch(std::int32_t item);
std::uint32_t SetTwoColorSwatchColors(std::int32_t item, const std::uint16_t* newRgb, const std::uint16_t* originalRgb);
