// The print style list (PJOB 1 of the preferences file, the program's own
// PJOB 1 being the list a new preferences file receives) and its records:
// a named copy of the first 372 bytes of the print settings record. All
// numbers are in the program's byte order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/fixed.h"

#pragma pack(push, 2)
// The fields of a print settings block that print styles read and write;
// the rest is carried byte for byte.
struct PrintStyleSettings {
    std::uint16_t firstWord;        // 0: bit 5 built-in description, 6-9 its id, 10 default style, 11 follows a style
    std::uint16_t secondWord;       // 2
    std::uint16_t styleIndex;       // 4: the style the settings came from; 0xFFFF none
    std::uint16_t reserved6;        // 6
    std::uint32_t jobFlags;         // 8
    std::uint32_t positioning;      // 12: bit 3 paper height automatic
    std::uint16_t paperSizeIndex;   // 16: 1-based, 0 custom
    std::uint8_t reserved18[14];    // 18
    Fixed paperWidth;               // 32
    Fixed paperHeight;              // 36
    std::uint8_t reserved40[8];     // 40
    Fixed scale;                    // 48: reciprocal of the reduce-or-enlarge factor
    std::uint8_t plates[160];       // 52
    char descriptionName[80];       // 212
    char descriptionFile[80];       // 292
};

struct PrintStyleRecord {
    std::uint16_t styleFlags;  // bit 0 not editable, 1 not deletable, 2 name fixed; others carried
    std::uint16_t reserved;
    PrintStyleSettings settings;
    char name[64];             // NUL-terminated, at most 63 characters
};

struct PrintStyleList {
    std::uint16_t version;  // 0
    std::uint16_t count;
    PrintStyleRecord records[1];  // count of them, in display order
};
#pragma pack(pop)

static_assert(sizeof(PrintStyleSettings) == 372);
static_assert(offsetof(PrintStyleSettings, styleIndex) == 4);
static_assert(offsetof(PrintStyleSettings, jobFlags) == 8);
static_assert(offsetof(PrintStyleSettings, paperSizeIndex) == 16);
static_assert(offsetof(PrintStyleSettings, paperWidth) == 32);
static_assert(offsetof(PrintStyleSettings, scale) == 48);
static_assert(offsetof(PrintStyleSettings, descriptionName) == 212);
static_assert(offsetof(PrintStyleSettings, descriptionFile) == 292);
static_assert(sizeof(PrintStyleRecord) == 440);
static_assert(offsetof(PrintStyleRecord, settings) == 4);
static_assert(offsetof(PrintStyleRecord, name) == 376);
static_assert(offsetof(PrintStyleList, records) == 4);

constexpr std::int32_t kPrintStyleListHeaderSize = 4;
constexpr std::int32_t kPrintStyleRecordSize = static_cast<std::int32_t>(sizeof(PrintStyleRecord));
constexpr std::int32_t kPrintStyleNameSize = 64;

// Style flags.
constexpr std::uint16_t kPrintStyleNotEditable = 1u << 0;
constexpr std::uint16_t kPrintStyleNotDeletable = 1u << 1;
constexpr std::uint16_t kPrintStyleNameFixed = 1u << 2;

// The first settings word.
constexpr std::uint16_t kPrintStyleBuiltInDescription = 1u << 5;
constexpr std::uint16_t kPrintStyleDescriptionIdMask = 0xFu << 6;
constexpr int kPrintStyleDescriptionIdShift = 6;
constexpr std::uint16_t kPrintStyleDefault = 1u << 10;
constexpr std::uint16_t kPrintStyleFollowed = 1u << 11;
constexpr std::uint16_t kNoPrintStyle = 0xFFFF;

// The number of whole records a list handle of size bytes holds: its count
// field, bounded by the bytes there are (0 below the header).
inline std::int32_t PrintStyleCount(const PrintStyleList* list, std::int32_t size) {
    if (list == nullptr || size < kPrintStyleListHeaderSize) return 0;
    const std::int32_t room = (size - kPrintStyleListHeaderSize) / kPrintStyleRecordSize;
    return list->count < room ? list->count : room;
}

// Record i of a list (the caller has bounded i by PrintStyleCount).
inline PrintStyleRecord* PrintStyleAt(PrintStyleList* list, std::int32_t i) {
    return reinterpret_cast<PrintStyleRecord*>(reinterpret_cast<std::uint8_t*>(list) + kPrintStyleListHeaderSize +
                                                i * kPrintStyleRecordSize);
}
inline const PrintStyleRecord* PrintStyleAt(const PrintStyleList* list, std::int32_t i) {
    return reinterpret_cast<const PrintStyleRecord*>(reinterpret_cast<const std::uint8_t*>(list) +
                                                     kPrintStyleListHeaderSize + i * kPrintStyleRecordSize);
}
