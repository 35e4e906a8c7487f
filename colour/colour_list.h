// Colour lists: the colours of one document, or the application's default
// colours, held as one record pool (owner tag "CLST") so that a list is stored
// whole in documents, in the preferences file and as the program's CEST 1000.
// Record 1 is the header; colours are ColorEntry records found by colour id
// through 32 hash buckets and listed through a chain sorted by name ignoring
// case. Records are addressed by id and offset, never by pointers kept across
// a call that adds records, because adding records may move the block.
// Called by drawing, printing, trapping, style sheets, the document reader and
// the plug-in host.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/four_char_code.h"
#include "platform/memory.h"

using ColorId = std::uint16_t;
constexpr ColorId kNoColorId = 0xFFFC;      // no colour, failed lookup or walk
constexpr ColorId kColorIdEndBit = 0x8000;  // set: none, or the end of a walk
constexpr ColorId kFirstFreeColorId = 9;
constexpr ColorId kColorIdLimit = 20000;

// Default colour ids, the same in every list.
constexpr ColorId kColorWhite = 0, kColorBlack = 1, kColorRed = 2, kColorGreen = 3, kColorBlue = 4,
                  kColorCyan = 5, kColorMagenta = 6, kColorYellow = 7, kColorRegistration = 8;

constexpr FourCharCode kColorListTag = MakeFourCharCode("CLST");
constexpr std::uint32_t kColorListVersion = 400;
constexpr std::uint16_t kColorListHeaderId = 1;
constexpr std::int32_t kColorBucketCount = 32;
constexpr std::int32_t kMaxColorsInList = 2000;

// Pool record types of a colour list.
constexpr std::uint16_t kColorHeaderType = 1;
constexpr std::uint16_t kColorEntryType = 2;
constexpr std::uint16_t kColorTaggedType = 3;
constexpr std::uint16_t kColorTaggedDataType = 4;
constexpr std::uint16_t kColorDisplayType = 5;

#pragma pack(push, 1)
struct ColorListHeader {
    std::uint32_t count;        // 0: entries, deleted ones included
    std::uint32_t sourceList;   // 4: the list an edit copy was made from (run time only)
    std::uint8_t editFlag;      // 8: 1 in an edit copy (run time only)
    std::uint8_t reserved9[2];  // 9
    std::uint8_t freeByte;      // 11
    std::uint16_t first;        // 12: first entry in name order
    std::uint16_t last;         // 14
    std::uint16_t reserved16[4];
    std::uint32_t changeCounter;  // 24
    std::uint32_t reserved28[8];
    std::uint32_t bucketCount;  // 60
    std::uint16_t buckets[kColorBucketCount];  // 64
};
static_assert(sizeof(ColorListHeader) == 128);
static_assert(offsetof(ColorListHeader, changeCounter) == 24);
static_assert(offsetof(ColorListHeader, bucketCount) == 60);

struct ColorHalftoneRecord {
    std::uint32_t selector;  // low three bits: 1 to 3 cyan, magenta, yellow screen; else black
    std::uint32_t word1;
    std::int32_t word2;
    std::uint32_t colorId;
    std::uint8_t reserved[8];
};
static_assert(sizeof(ColorHalftoneRecord) == 24);

struct ColorTrapRecord {
    std::uint32_t darkness;  // 16.16; 0xFFFFFFFF automatic or not computed
    std::uint8_t reserved[20];
};
static_assert(sizeof(ColorTrapRecord) == 24);

struct ColorEntry {
    std::uint16_t prevByName;   // 0: pool record ids
    std::uint16_t nextByName;   // 2
    std::uint16_t prevInBucket; // 4
    std::uint16_t nextInBucket; // 6
    std::uint16_t nameId;       // 8: string record
    std::uint16_t firstRefRecord;  // 10: first tagged-record item pointing here
    std::int16_t firstRefIndex;    // 12
    std::uint16_t lastRefRecord;   // 14
    std::int16_t lastRefIndex;     // 16
    FourCharCode model1;        // 18
    std::uint16_t value1Id;     // 22
    FourCharCode model2;        // 24
    std::uint16_t value2Id;     // 28
    ColorId colorId;            // 30
    std::uint16_t kind;         // 32
    std::uint32_t stateFlags;   // 34
    std::uint32_t changeCounter;  // 38
    std::uint32_t flags;        // 42
    ColorHalftoneRecord halftone;  // 46
    ColorTrapRecord trap;       // 70
    std::uint16_t measuredKind; // 94: 0 none, 1 XYZ, 2 LAB
    std::uint16_t measured[3];  // 96
    std::uint16_t displayId;    // 102: display cache record
    std::uint8_t reserved[30];  // 104
};
static_assert(sizeof(ColorEntry) == 134);
static_assert(offsetof(ColorEntry, model1) == 18);
static_assert(offsetof(ColorEntry, colorId) == 30);
static_assert(offsetof(ColorEntry, flags) == 42);
static_assert(offsetof(ColorEntry, halftone) == 46);
static_assert(offsetof(ColorEntry, trap) == 70);
static_assert(offsetof(ColorEntry, measuredKind) == 94);
static_assert(offsetof(ColorEntry, displayId) == 102);
#pragma pack(pop)

// Colour kinds.
constexpr std::uint16_t kColorKindNew = 0;
constexpr std::uint16_t kColorKindModel = 1;
constexpr std::uint16_t kColorKindMultiInk = 2;

// State flags.
constexpr std::uint32_t kColorStateDeleted = 0x4;
constexpr std::uint32_t kColorStateDefault = 0x80;
constexpr std::uint32_t kColorStateLabDefinition = 0x100;

// Colour flags.
constexpr std::uint32_t kColorFlagInfo = 0x1;
constexpr std::uint32_t kColorFlagSeparated = 0x2;
constexpr std::uint32_t kColorFlagFixed = 0x4;
constexpr std::uint32_t kColorFlagRegistration = 0x8;
constexpr std::uint32_t kColorFlagFree = 0x10;
constexpr std::uint32_t kColorFlagApproximate = 0x20;
constexpr std::uint32_t kColorFlagProcessInk = 0x40;
constexpr std::uint32_t kColorFlagHidden = 0x80;
constexpr std::uint32_t kColorFlagDefaultName = 0x100;
constexpr std::uint32_t kColorFlagMark = 0x200;

// Walk filter bits.
constexpr std::uint32_t kWalkDeleted = 0x1;
constexpr std::uint32_t kWalkHidden = 0x2;
constexpr std::uint32_t kWalkProcessInks = 0x4;
constexpr std::uint32_t kWalkInvert = 0x8;
constexpr std::uint32_t kWalkAll = 0x10;

// The colour error word: the last colour error, 0 none.
enum ColorErrorCode : std::uint16_t {
    kColorErrNone = 0,
    kColorErrMemory = 1,
    kColorErrNotInitialised = 2,
    kColorErrInitialisedTwice = 3,
    kColorErrNullList = 7,
    kColorErrNullOutput = 8,
    kColorErrUnknownColor = 9,
    kColorErrUnknownTagged = 10,
    kColorErrNotProcessModel = 11,
    kColorErrNoHeader = 13,
    kColorErrNotEditCopy = 14,
    kColorErrNullName = 15,
    kColorErrNotDeleted = 17,
    kColorErrNullCreator = 20,
    kColorErrMultiInkValue = 21,
    kColorErrMeasuredModel = 22,
    kColorErrSecondModel = 23,
    kColorErrMultiInkRefused = 24,
};
std::uint16_t GetColorError();
std::uint16_t SetColorError(std::uint16_t code);  // the previous word
std::uint16_t ClearColorError();                  // the previous word

// Record access. The pointers are valid until the next call that adds or
// resizes a record of the list; null when the record is missing.
ColorListHeader* GetColorListHeader(Handle list);
ColorEntry* GetColorEntryRecord(Handle list, std::uint16_t recordId);

// Lists.
Handle NewColorList();  // an empty list: the header and no colours
void DisposeColorList(Handle list);
Handle GetCurrentColorList();  // the current document's list, else the default list
Handle GetDefaultColorList();
Handle GetColorList(std::int32_t documentIndex);  // negative: the default list
// The current document when it has colours of its own, else null (the
// default list is current then).
struct DocumentRecord;
DocumentRecord* CurrentColorDocument();
// Resolves a list argument: 0 means the current list.
Handle ResolveColorList(Handle list);

// Lookup by id: the entry's record id, 0 when absent; *entry the entry or null.
std::uint16_t LookupColorEntry(Handle list, ColorId id, ColorEntry** entry = nullptr);
ColorId FindFreeColorId(Handle list);
// A blank entry (empty name, the id, kind 0) in name order and its bucket.
std::uint16_t AddColorEntryRecord(Handle list, ColorId id);
void InsertColorInNameOrder(Handle list, std::uint16_t recordId);
void RemoveColorFromNameOrder(Handle list, std::uint16_t recordId);
// True when the entry passes the walk filter.
bool ColorPassesFilter(const ColorEntry& entry, std::uint32_t filter);
// Next (forward) or previous colour in name order passing the filter; a start
// with bit 0x8000 starts at an end. 0xFFFC at the end or on failure.
ColorId StepColorId(Handle list, std::uint32_t filter, bool forward, ColorId id);
std::uint32_t IncrementColorListChangeCount(Handle list, std::uint32_t ignored = 0);
// Shades a 48-bit RGB colour in place towards white (shades of 65535 and
// more leave it); 0, or 8 (also the colour error) for a null pointer.
std::int32_t ShadeDisplayRgb(std::uint16_t* rgb, std::int32_t shade);
