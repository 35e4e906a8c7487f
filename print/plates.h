// Separation plates and their halftone screens. The print settings record
// holds two sets of four process plates (set 0 the default screens, set 1 the
// job's) and a handle of further plates of set 1: the plates of a multi-ink
// process model, then one per spot colour. Each plate follows a process
// screen, and takes its frequency and angle from it unless they were set.
// The job loop and the Print dialog walk the plates; the dialog keeps them in
// step with the document's colours.
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "platform/four_char_code.h"
#include "platform/memory.h"

#pragma pack(push, 1)
struct PlateRecord {
    std::int16_t colour;
    std::uint16_t pad;
    std::uint8_t printState;    // 2 on process plates while a multi-ink model replaces them
    std::uint8_t halftone;      // the process screen followed, 0 cyan to 3 black
    std::uint8_t frequencySet;  // 0 the default
    std::uint8_t angleSet;      // 0 the default
    std::uint8_t function;
    std::uint8_t pad2[3];
    Fixed frequency;
    Fixed angle;
};
#pragma pack(pop)
static_assert(sizeof(PlateRecord) == 20);

// Where the plates and the job's screen values sit in the print settings record.
constexpr std::int32_t kSettingsResolutionOffset = 18;  // 16-bit dpi
constexpr std::int32_t kSettingsLineScreenOffset = 20;  // Fixed lpi
constexpr std::int32_t kSettingsPlateSet0Offset = 52;
constexpr std::int32_t kSettingsPlateSet1Offset = 132;
constexpr std::int32_t kSettingsFurtherPlatesOffset = 472;  // handle: 32-bit count, then records

// The plate of a composite page: no plate.
constexpr std::int16_t kCompositePlate = static_cast<std::int16_t>(0xFFFC);

// PlateScreenSettings modes; any other value is a mask of what to change.
constexpr std::int16_t kPlateGetDefault = 1;
constexpr std::int16_t kPlateResetToDefault = 2;
constexpr std::int16_t kPlateGetEffective = 4;
constexpr std::int16_t kPlateSetHalftone = 8;
constexpr std::int16_t kPlateSetFrequency = 16;
constexpr std::int16_t kPlateSetAngle = 32;
constexpr std::int16_t kPlateSetFunction = 64;
constexpr std::int16_t kPlateSetPrintState = 128;

// Plate index 0-3 the process plates of the set, 4 upwards the further
// plates (set 1 only). Returns 0, or -1 for a plate that does not exist.
std::int16_t PlateScreenSettings(std::int16_t plate, std::int16_t mode, std::int16_t set, PlateRecord* record);

// Bit 0 set 0's process plates, bit 1 set 1's, bit 2 every further plate.
void ResetPlateScreens(std::int16_t flags);

// Mode 0 set 0's process plates, 1 every plate of set 1, 2 set 1's process and
// model plates, 3 the set 1 plate of colour. The next (or found) index, -1
// at the end; *record (may be null) the effective screen of the plate given
// (of the one found for mode 3).
std::int16_t NextPlate(std::int16_t plate, std::int16_t colour, std::int16_t mode, PlateRecord* record);

// Bit 0 rebuilds the spot plates from the list's spot colours; bit 1 makes
// the model plates follow model; bit 2 writes the spot plates' screens back
// to their colours. plates: the further plates handle (null: the settings').
constexpr std::int16_t kSyncSpotPlates = 1;
constexpr std::int16_t kSyncModelPlates = 2;
constexpr std::int16_t kSyncWriteBack = 4;
void SyncPlatesWithColors(std::int16_t flags, Handle colours, FourCharCode model, Handle plates);

// The colour ids of the inks of a multi-ink process model in the list, in ink
// order; the colour models install it. Without one a model has no inks.
using ModelInkColours = std::int32_t (*)(Handle colours, FourCharCode model, std::int16_t* ids, std::int32_t maximum);
void SetModelInkColours(ModelInkColours provider);
