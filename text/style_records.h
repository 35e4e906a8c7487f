// The records of a document's named style tables: paragraph style sheets
// (244 bytes), character style sheets (140 bytes) and H&J sets (112 bytes).
// A table is a handle of records back to back with no header; the same bytes
// are held in documents, in document files and in the default resources
// STYP 1, STYT 1 and HJHL 1 (little-endian there). Style sheets are referred
// to by 1-based number (0 none, 65534 No Style), H&Js by 0-based index.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/text_records.h"
#include "platform/memory.h"

constexpr std::int32_t kStyleNameBytes = 64;  // at most 63 characters and the NUL
constexpr std::int32_t kParaStyleBytes = 244;
constexpr std::int32_t kCharStyleBytes = 140;
constexpr std::int32_t kHJBytes = 112;
// A table grows to at most this many entries; the index maps between
// documents use the next number as their failure mark.
constexpr std::int32_t kMostTableEntries = 1999;
constexpr std::uint16_t kMapFailed = 2000;

// The flag word of style sheets and H&Js.
constexpr std::uint16_t kSheetNotEditable = 0x0100;
constexpr std::uint16_t kSheetNotDeletable = 0x0200;
constexpr std::uint16_t kSheetNameFixed = 0x0400;
constexpr std::uint16_t kSheetChangedInEdit = 0x0800;
constexpr std::uint16_t kSheetMarkedForModule = 0x1000;
constexpr std::uint16_t kSheetIsCharacter = 0x2000;

// The character style number of a paragraph style sheet that holds its own
// character attributes.
constexpr std::int16_t kOwnCharStyle = -2;

struct StyleSheetHeader {
    char name[kStyleNameBytes];   // 0
    std::uint16_t keyCode;        // 64: virtual key, 0 none
    std::uint8_t keyModifiers;    // 66: 4 Shift, 8 Control
    std::uint8_t keyScanCode;     // 67
    std::uint16_t workingNumber;  // 68: own number while edited or applied
    std::uint16_t flags;          // 70
    std::int16_t basedOn;         // 72: 1-based, 0 none
    std::int16_t nextStyle;       // 74: 1-based, -1 self
    std::uint32_t carried[2];     // 76
};
static_assert(sizeof(StyleSheetHeader) == 84);

struct ParaStyleRecord {
    StyleSheetHeader header;      // 0
    std::int16_t charStyle;       // 84: 1-based, -2 own attributes, 0 none
    std::uint16_t carried86;      // 86
    std::uint16_t tabResource;    // 88: PTAB id (default table only)
    std::uint16_t tabCount;       // 90
    Handle tabs;                  // 92: TabStop array, or none
    ParaAttributeSet paragraph;   // 96
    CharAttributeSet ownChars;    // 188
};
static_assert(sizeof(ParaStyleRecord) == 244);
static_assert(offsetof(ParaStyleRecord, paragraph) == 96);
static_assert(offsetof(ParaStyleRecord, ownChars) == 188);

struct CharStyleRecord {
    StyleSheetHeader header;      // 0
    CharAttributeSet attributes;  // 84
};
static_assert(sizeof(CharStyleRecord) == 140);

struct HJRecord {
    std::uint16_t workingNumber;  // 0
    std::uint16_t flags;          // 2
    std::uint8_t smallestWord;    // 4
    std::uint8_t minBefore;       // 5
    std::uint8_t minAfter;        // 6
    std::uint8_t hyphensInRow;    // 7: 0 unlimited
    Fixed zone;                   // 8
    std::uint16_t singleWord;     // 12: 0x0080 a single word is not justified
    std::uint8_t autoHyphenate;   // 14
    std::uint8_t noCapitals;      // 15
    Fixed spaceMinimum;           // 16: ratio - 1
    Fixed charMinimum;            // 20
    Fixed spaceOptimum;           // 24
    Fixed charOptimum;            // 28
    Fixed spaceMaximum;           // 32
    Fixed charMaximum;            // 36
    Fixed flushZone;              // 40
    std::uint32_t carried;        // 44
    char name[kStyleNameBytes];   // 48
};
static_assert(sizeof(HJRecord) == 112);
static_assert(offsetof(HJRecord, name) == 48);

inline bool IsCharStyleTable(Handle table) {
    return GetHandleSize(table) >= kCharStyleBytes &&
           (DerefHandleAs<StyleSheetHeader>(table)->flags & kSheetIsCharacter) != 0;
}

// Sets a table handle's size, making the handle (or its first data block)
// when it has none. False when memory ran out; the table is unchanged then.
inline bool SetTableSize(Handle* table, std::int32_t size) {
    if (*table == kNoHandle) {
        *table = AllocateHandle(size);
        return *table != kNoHandle;
    }
    if (DerefHandle(*table) == nullptr) {
        ReallocateHandleData(*table, size);
        return DerefHandle(*table) != nullptr || size == 0;
    }
    return ResizeHandle(*table, size);
}
