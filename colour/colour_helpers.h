// Colour services shared by drawing, printing, pictures and the colour
// dialogs: the current port's colours from a colour id and shade (grey
// patterns on monochrome printers, PostScript colours when writing
// PostScript), plates, process-ink ids, lookup by plate or library name, and
// the display's colour mode. They work on the current colour list unless a
// list is passed.
#pragma once

#include <cstdint>
#include <string>

#include "colour/colour_list.h"
#include "colour/library_names.h"
#include "platform/fixed.h"
#include "platform/memory.h"
#include "system/window/window.h"

// Lets the PostScript stream write document colours (start-up).
void InstallPostScriptColorHooks();

// which: 0 foreground, 1 background, 2 the port's third colour.
void SetDrawingColor(std::int32_t which, ColorId colorId, Fixed shade);
void ResetDrawingColor(std::int32_t which);
// Darkness from 0 (white) to 65536 (solid): which 0 the pen pattern, else
// the background pattern.
void SelectGreyPattern(std::int32_t which, Fixed darkness);
// The pattern that stands for a grey shade (16.16, 0x10000 = 100 %) on a
// device without enough colours: which 0 the pen pattern, else the fill
// (background) pattern.
void SetShadePattern(std::int32_t which, Fixed shade);
// The 8 x 8 pattern a darkness selects on the ladder in use.
const std::uint8_t* GreyPatternBits(Fixed darkness, bool nineLevels);

bool ColorPrintsOnCurrentPlate(ColorId colorId, std::int32_t shade);
// Whether the colour at the shade puts ink on the plate being printed
// (GetColorPrintState), whatever the output path.
bool ColorHasInkOnPrintPlate(ColorId colorId, std::int32_t shade);
// While a print job holds its trap caches its colours cannot change: the
// answers of ColorHasInkOnPrintPlate are then remembered, per colour, shade
// and plate, until the job ends (turning it on or off forgets them).
void RememberPlateInks(bool on);
// Whether answers are being remembered, and a number that changes whenever
// what was remembered is forgotten (for answers kept elsewhere).
bool RememberingPlateInks();
std::uint32_t PlateInksGeneration();

// A key for answers remembered per colour: the list, the colour, its shade
// and what else the answer depends on.
struct ColourMemoKey {
    std::uint32_t list;
    std::uint32_t colour;
    std::int32_t shade;
    std::uint32_t extra;
    std::uint32_t more = 0;
    bool operator==(const ColourMemoKey&) const = default;
};
struct ColourMemoKeyHash {
    std::size_t operator()(const ColourMemoKey& k) const {
        std::uint64_t h = (std::uint64_t{k.list} << 32 | k.colour) * 0x9E3779B97F4A7C15ull;
        h ^= (std::uint64_t{static_cast<std::uint32_t>(k.shade)} << 32 | k.extra) + (h >> 29);
        h = (h ^ k.more) * 0x94D049BB133111EBull;
        return static_cast<std::size_t>(h * 0xBF58476D1CE4E5B9ull);
    }
};
bool IsFullCmykColor(ColorId colorId);
ColorId MapProcessColorId(Handle list, ColorId colorId);
std::uint16_t* GetColorRgbById(std::uint16_t* outRgb, ColorId colorId, std::int32_t shade);
std::uint64_t GetColorCmykById(ColorId colorId, std::int32_t shade);
std::uint32_t FindColorByPlateName(const char* name);

// Two combo-box helpers offered to modules: a marker row (state 0 or 1, item
// data 10000 or 10001) inserted at row, which becomes the selection in every
// case; and deleting a row.
void InsertPopupMarkerRow(sys::WindowHandle dialog, std::uint32_t itemId, std::int32_t row, std::int32_t state);
void DeletePopupRow(sys::WindowHandle dialog, std::uint32_t itemId, std::int32_t row);

// Called at start-up and when the display settings change.
void RefreshScreenColorMode();
// The Style menu's colour and shade commands and the line code: the current
// line's colour or shade, else the selected text's (textStory, the story
// the content tool edits), else the picture colour or shade of a picture
// box. isColor applies colorId (0xFFFD None), otherwise shade. An item that
// modules draw is not changed.
void ApplyColorToSelection(Handle textStory, ColorId colorId, Fixed shade, bool isColor);
// The screen depth is the graphics layer's GetScreenDepth.
Handle GetScreenColorTable();
bool SolidColorsFlag();
bool OneBitScreenFlag();
bool DeepScreenFlag();
// Sets the one-bit (black-and-white) and deep (colour) flags for output
// that is not the screen's, such as a job on a printer that takes no
// PostScript; the next RefreshScreenColorMode sets them from the screen.
void SetScreenColorFlags(bool oneBit, bool deep);

// What printing tells the colour helpers (the print job owns these): the
// plate being printed (-1 a composite) and the settings they consult.
struct ColorPrintState {
    std::int16_t plate = -1;
    std::uint8_t firstFlags = 0;       // bit 0: a colour device
    std::uint32_t outputFlags = 0;     // 0x4000: a process device
    std::uint32_t printFlags = 0;      // bit 2 (4): separations; 0x8000 convert spot colours
    bool convertMultiInkSpots = false;  // the second option for Multi-Ink colours
};
ColorPrintState& GetColorPrintState();
