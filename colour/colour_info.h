// The public colour description record: a colour's id, name, flags and its
// value in RGB, CMYK, LAB and HSB at once, as plug-in modules, the RTF writer
// and the output report see it. The same record, filled by a module, creates
// or redefines a colour. The short operations work on the current list.
#pragma once

#include <cstddef>
#include <cstdint>

#include "colour/colour_libraries.h"
#include "colour/colour_list.h"
#include "platform/fixed.h"

#pragma pack(push, 1)
struct ColorInfoRecord {
    std::uint8_t id;            // 0: low byte of the colour id
    std::uint8_t screen;        // 1: 5, 6, 7 the cyan, magenta, yellow screens; else black
    std::uint16_t rgb[3];       // 2
    std::uint16_t cmyk[4];      // 8
    std::uint16_t lab[3];       // 16
    std::uint16_t labSource;    // 22: 2 when the LAB value is the colour's own definition
    std::uint16_t hsb[3];       // 24
    std::uint8_t zero30[5];     // 30
    std::uint8_t modelNumber;   // 35: 0 HSB, 1 RGB, 2 CMYK, 15 LAB
    std::uint8_t flag1;         // 36
    std::uint8_t separated;     // 37
    std::uint8_t fixed;         // 38
    std::uint8_t registration;  // 39
    std::uint8_t zero40;        // 40
    std::uint8_t flag10;        // 41
    std::uint8_t zero42[6];     // 42
    std::uint16_t marker;       // 48: 0xFFFF
    char name[64];              // 50
    std::uint8_t zero114[2];    // 114
};
#pragma pack(pop)
static_assert(sizeof(ColorInfoRecord) == 116);
static_assert(offsetof(ColorInfoRecord, modelNumber) == 35);
static_assert(offsetof(ColorInfoRecord, name) == 50);

constexpr std::int32_t kColorInfoFixedPart = 50;
// Bytes of a record up to the end of its name: 50 + (length + 2) rounded down to even.
std::int32_t ColorInfoCopyLength(const ColorInfoRecord& record);

std::int32_t FillColorInfo(Handle list, ColorId id, ColorInfoRecord* out);
std::int32_t SetColorFromInfo(Handle list, ColorId id, const ColorInfoRecord* record);

bool GetColorInfo(ColorId id, ColorInfoRecord* out);
bool GetNthColorInfo(std::int32_t n, ColorInfoRecord* out);
bool GetColorInfoByName(const char* name, ColorInfoRecord* out);
bool SetColorInfo(ColorId id, const ColorInfoRecord* record);
bool AddColorFromInfo(const ColorInfoRecord* record);
bool RemoveColor(ColorId id);

// Makes a change to the current list last: the preferences file when it is
// the default list, the document's modified mark otherwise.
void KeepColorListChange();

// The colour's CMYK components at the shade (0x10000 full); nothing without
// a list or an output. Returns 0.
std::int32_t GetColorCmykValues(Handle list, ColorId id, Fixed shade, std::uint16_t* out4);

// A colour of a colour-matching-system library by name (its value templates
// tried too): its swatch record up to the name (GetSwatchInfo) in *out and,
// for the second form, its position and index in the library as two 16-bit
// words. False when the library has no such colour or the output is null.
bool GetLibraryColorInfo(const char* name, std::int16_t libraryId, LibrarySwatchRecord* out);
bool GetLibraryColorInfoAt(const char* name, std::int16_t libraryId, LibrarySwatchRecord* out, std::uint16_t* location);
