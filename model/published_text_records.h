// The published layouts of style sheets that the older module interface and
// older style sheet lists use, and their conversion into the program's own
// records: character attributes (38 bytes published, 56 inside), paragraph
// attributes (248 published with 20 tab stops, 92 inside), and a style sheet
// record (306 bytes plus its name) into a paragraph style sheet (244 bytes)
// and, when asked, a character style sheet (140 bytes). The readers of older
// style sheet lists call these.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/memory.h"

constexpr std::int32_t kPublishedCharAttributesSize = 38;
constexpr std::int32_t kPublishedParaAttributesSize = 248;
constexpr std::int32_t kPublishedStyleFixedSize = 306;  // the name follows
constexpr std::int32_t kCharAttributesSize = 56;
constexpr std::int32_t kParaAttributesSize = 92;
constexpr std::int32_t kParaStyleRecordSize = 244;
constexpr std::int32_t kCharStyleRecordSize = 140;
constexpr int kPublishedTabStops = 20;
constexpr std::uint16_t kOwnCharacterAttributes = 0xFFFE;  // a paragraph style's character style number
constexpr std::uint16_t kStyleFlagCharacter = 0x2000;

// Offsets of the style sheet records the conversion writes.
enum StyleRecordOffset : std::int32_t {
    kStyleName = 0,             // 64 bytes
    kStyleKeyCode = 64,         // W1
    kStyleKeyModifiers = 66,    // W2
    kStyleNumber = 68,
    kStyleFlags = 70,
    kStyleBasedOn = 72,         // W3
    kStyleSequence = 74,
    kStyleCarried = 76,         // 32-bit
    kStyleWordW4 = 80,
    kStyleWordAfterW4 = 82,
    kStyleCharStyle = 84,       // paragraph styles: the character style number
    kCharStyleAttributes = 84,  // character styles: their attributes
    kStyleByteB1 = 86,
    kStyleTabResource = 88,
    kStyleTabCount = 90,
    kStyleTabList = 92,         // a handle in memory, 0 in a resource
    kStyleParaAttributes = 96,
    kStyleOwnCharAttributes = 188,
};

// A field of these records, which are not aligned.
template <typename T>
T ReadRecordField(const std::uint8_t* record, std::int32_t offset) {
    T value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}
template <typename T>
void WriteRecordField(std::uint8_t* record, std::int32_t offset, T value) {
    std::memcpy(record + offset, &value, sizeof value);
}

// The font script byte that goes with a font id.
std::uint8_t FontScriptOfFontId(std::int16_t fontId);
void CharAttributesFromPublished(const std::uint8_t* published, std::uint8_t* attributes);
// Without tab registration: the tab list index becomes none (0xFFFF).
void ParaAttributesFromPublished(const std::uint8_t* published, std::uint8_t* attributes);
// The flag word of a style (or H&J) from the published flags word; the low
// byte of flags keeps its value.
std::uint16_t StyleFlagsFromPublished(std::uint16_t publishedFlags, bool characterStyle, std::uint16_t flags);
// A published style record (its fixed part and name) into a paragraph style
// sheet and, when characterStyle is given, a character style sheet. With
// fresh set the records are new: their carried words start at 0 and the
// paragraph style gets its own tab list handle. 0 or a memory error.
std::int16_t StyleRecordFromPublished(const std::uint8_t* published, std::int32_t size, std::uint8_t* paraStyle,
                                      std::uint8_t* characterStyle, bool fresh);
