// The system font cache, font family data and script codes.
//
// Drawing and measuring text needs a system font for a (font number, face,
// size, horizontal scale): a most-recently-used cache of 24 keeps them with
// their character widths. Composition needs the widths and kerning pairs of
// a family in fractions of its em: the font family data block (served to the
// resource manager as `FOND` resources whose id is the font number). Font
// numbers are those of the font table. Used by the graphics ports' text
// drawing, composition and plug-in modules.
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "platform/memory.h"
#include "system/draw/draw.h"

constexpr int kFontCacheSlots = 24;
constexpr std::int16_t kSizeFromEm = static_cast<std::int16_t>(0x8000);  // size 32768: the family's em
constexpr std::int16_t kFaceBold = 1;
constexpr std::int16_t kFaceItalic = 2;

struct SystemFontCacheEntry {
    Fixed widths[256];        // whole pixels of the unscaled font as 16.16; 0 outside its characters
    sys::DrawObject font;
    std::int16_t fontNumber;
    std::int16_t face;        // kFaceBold, kFaceItalic
    Handle familyData;        // an owned copy of the FontFamilyData
    std::int16_t size;        // pixels
    std::int16_t reserved;
    Fixed scale;              // horizontal scale
    Handle doubleByteWidths;  // none here: no double-byte families
};
static_assert(sizeof(SystemFontCacheEntry) == 1048);

// FontFamilyData: a 24-byte header, the width table and the kerning table;
// every width and amount is a 4.12 fraction of the em.
struct FontFamilyDataHeader {
    std::uint16_t flags;       // 0x1000; 0x9000 for a fixed-pitch family
    std::int16_t fontNumber;
    std::uint16_t firstChar;
    std::uint16_t lastChar;
    std::int16_t ascent;
    std::int16_t descent;      // negative below the baseline
    std::int16_t leading;
    std::int16_t widestWidth;
    std::uint32_t widthTableOffset;    // 24
    std::uint32_t kerningTableOffset;  // 0 when none
};
static_assert(sizeof(FontFamilyDataHeader) == 24);

#pragma pack(push, 2)
struct FamilyKerningPair {
    std::uint8_t first;
    std::uint8_t second;
    std::int16_t amount;
};
#pragma pack(pop)
static_assert(sizeof(FamilyKerningPair) == 4);

void InitFontCache();  // platform start-up
void ShutdownFonts();  // platform shut-down: the cache, the held data and the font table
// Frees every cache entry and the held family data (font numbers change).
void EmptyFontCache();

sys::DrawObject SelectFontIntoDC(sys::DeviceContext dc, std::int16_t number, std::int16_t face, std::int16_t size,
                                 Fixed scale);
sys::DrawObject FindCachedSystemFont(std::int16_t number, std::int16_t face, std::int16_t size, Fixed scale);
// Takes the last slot's place; the font made for the logical font.
sys::DrawObject AddCachedSystemFont(const sys::LogicalFont& font, std::int16_t number, std::uint16_t technology,
                                    Fixed scale);
// The family data of a font number; the block stays the font layer's.
Handle BuildFontFamilyData(std::int16_t number);
Handle BuildDoubleByteWidths(std::int16_t number);  // only character set 128 families; none here
Handle GetFontCache();
// The cached entry at a slot, for inspection; false for an empty slot.
bool GetFontCacheEntry(int slot, SystemFontCacheEntry* entry);

std::int16_t GetFontScriptCode(std::int16_t number);
std::int32_t GetScriptSystemInfo(std::int16_t script, std::int16_t selector);
bool FindVerticalFontFamily(std::int16_t* number);
// The script of a character set.
std::int16_t ScriptOfCharacterSet(std::uint8_t charSet);
// 4.12 fraction of the em: units × 65536 / em, shifted right 4.
std::int16_t EmFraction(std::int32_t units, std::int32_t em);
