// The left side bearing a drop cap's first character gains as it is
// enlarged, which the pen takes back so that the enlarged letter stands at
// the column's edge as its plain-sized self would. A font's information
// record keeps the bearings of the digits and capitals in 1/256 em; the
// character table CONV 3 gives each character its entry there (an accented
// capital its base letter's, any other character none). The drawing moves
// the pen left by it at the drop cap's first character, and the composer
// takes the same amount off the drop cap's width. Fonts that a plug-in
// module serves answer for their own bearings (callback 306) and are not
// covered here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/fixed.h"
#include "plugins/include/vennar_plugin.h"

constexpr std::int16_t kNoSideBearingEntry = -1;

// The entry of a character in the side bearing table, 0 to 35, or
// kNoSideBearingEntry (also when CONV 3 cannot be had).
std::int16_t GetSideBearingEntry(std::uint8_t character);

// A bearing of 1/256 em applied to what the drop cap adds to the size; a
// horizontal scale other than 1.0 (0: none) scales it too.
Fixed ScaleDropCapBearing(std::int8_t bearing, Fixed effectiveSize, Fixed formatSize, Fixed horizontalScale);

// The distance the pen moves left at a drop cap's first character in a
// font of the program's: 0 when the character has no entry or the font no
// information record.
Fixed GetDropCapSideBearing(std::int16_t fontId, std::uint8_t character, Fixed effectiveSize, Fixed formatSize,
                            Fixed horizontalScale);

// Callbacks 306 and 307: a font that a plug-in module serves has its module
// answer for a drop cap's first character's left side bearing (306) and
// for the right-side correction after its last character (307). The
// character travels at offset 8, the distance (in/out, 0 on the way in) at
// offset 10, as the module's procedure slots take them.
constexpr std::int32_t kCallbackDropCapSideBearing = 306;
constexpr std::int32_t kCallbackDropCapRightCorrection = 307;
#pragma pack(push, 2)
struct DropCapBearingRecord {
    CallbackHeader header;
    std::uint16_t character;
    std::uint32_t distance;  // a Fixed, in points
};
#pragma pack(pop)
static_assert(offsetof(DropCapBearingRecord, character) == 8);
static_assert(offsetof(DropCapBearingRecord, distance) == 10);
static_assert(sizeof(DropCapBearingRecord) == 14);

// Asks the first module that takes the callback (306 or 307) for the
// character's distance; 0 when none answers.
Fixed AskModuleDropCapBearing(std::int32_t callback, std::uint8_t character);
