// The value a colour of a list gives a particular output: the screen (with
// a cache per colour), composite printing, separations (a plate at a time
// or the separation model's components with the spot inks a colour needs)
// and grey. Multi-Ink colours are resolved into one ink or one process
// value where they can be. Drawing, printing and trapping ask these.
#pragma once

#include <cstdint>

#include "colour/colour_list.h"
#include "platform/four_char_code.h"
#include "platform/memory.h"

#pragma pack(push, 1)
// How a colour goes to output as one colour.
struct ColorOutputDescription {
    ColorId id;
    ColorId effective;  // itself, its single ink, 0 (White), or 0xFFFC for the process value
    std::uint8_t spot;
    std::uint8_t multiInk;
    FourCharCode model;  // of the process value, 0 none
    char value[256];
};
#pragma pack(pop)
static_assert(sizeof(ColorOutputDescription) == 266);

constexpr ColorId kProcessValueColor = 0xFFFC;
constexpr ColorId kCompositePlate = 0x8000;  // any plate argument with this bit: all values at once

// Spot lists (a handle): 16-bit count (0xFFFF: every plate), 14 zero bytes,
// then {16-bit colour id, 16-bit shade} per spot ink.
struct SpotListEntry {
    ColorId id;
    std::uint16_t shade;
};
constexpr std::uint16_t kSpotOnEveryPlate = 0xFFFF;

// 1 when the colour can be output as one colour.
std::int32_t ResolveColorForOutput(Handle list, ColorId id, ColorOutputDescription* out);
std::int32_t GetColorValueForModel(Handle list, ColorId id, FourCharCode wanted, FourCharCode* model, char* value);
std::int32_t GetColorForOutput(Handle list, ColorId id, std::int32_t shade, std::uint32_t purpose, ColorId plate,
                               FourCharCode* model, std::uint16_t* components, Handle extra);
std::int32_t GetSeparationValue(Handle list, ColorId id, std::int32_t shade, std::uint32_t purpose, ColorId plate,
                                FourCharCode* model, std::uint16_t* components, Handle extra);
// While one of these is open, the screen colours the display cache gives are
// also kept here, by list and colour, so that a paint of many items in few
// colours finds each in its list once. A changed colour or a list's moved
// change count forgets them, as does closing the last. Open one around
// drawing (a window's paint).
class ScopedDisplayColorMemo {
public:
    ScopedDisplayColorMemo();
    ~ScopedDisplayColorMemo();
    ScopedDisplayColorMemo(const ScopedDisplayColorMemo&) = delete;
    ScopedDisplayColorMemo& operator=(const ScopedDisplayColorMemo&) = delete;
};
// Changed colours are found in their lists again (ColorChanged and
// IncrementColorListChangeCount call it).
void ForgetRememberedDisplayColors();

// The screen colour at a shade; a null output sets colour error 8.
std::int32_t GetColorDisplayRgb(Handle list, ColorId id, std::int32_t shade, std::uint16_t* rgb);
// The entry's screen colour (unshaded) from its cache record while that is
// fresh; false when it must be worked out.
bool CachedEntryDisplayRgb(Handle list, const ColorEntry& entry, std::uint16_t* rgb);
std::uint16_t GetColorGreyValue(Handle list, ColorId id, std::int32_t shade, std::uint32_t purpose);

// After a change: the colour's measured value (LAB, or its own XYZ or LAB)
// and its trap darkness, from its value or its Multi-Ink inks; 1.
std::int32_t RecomputeColorLab(Handle list, ColorId id, std::uint32_t mask = 0);

// The separation model of an output mode word (callback 300 first).
FourCharCode GetSeparationModel(std::uint32_t mode);
// The plate's component among the separation model's inks, -1 when the
// plate is none of them (the trap engine's process trapping).
std::int32_t GetPlateComponent(Handle list, ColorId plate, FourCharCode separation);
// Plate values: what a colour puts on one plate, or the separation model's
// components and its spot inks for composite output. Both answer 1.
std::int32_t GetSimpleColorPlateValues(Handle list, const ColorOutputDescription& colour, std::int32_t shade,
                                       std::uint32_t mode, ColorId plate, FourCharCode* model,
                                       std::uint16_t* values, Handle spots);
std::int32_t GetMultiInkPlateValues(Handle list, ColorId id, std::int32_t shade, std::uint32_t mode, ColorId plate,
                                    FourCharCode* model, std::uint16_t* values, Handle spots);
