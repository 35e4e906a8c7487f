// The smaller records of the older module interface, in their published
// layouts: little-endian, packed on 2-byte boundaries, every offset part of
// the interface. Handles are 32-bit ids; records that carry a routine hold
// it at native width.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)

// One composed line of a text box.
struct PublishedLineRecord {
    std::int32_t end;
    std::uint16_t flags;
    std::uint16_t flags2;
    std::int32_t secondPair[2];
    std::int32_t firstPair[2];
    std::uint8_t byte1;
    std::uint8_t byte2;
    std::int16_t short1;
    std::int16_t short2;
    std::int32_t middle[4];  // beginning with the line-end sentinel word
    std::int32_t last[4];
};
static_assert(sizeof(PublishedLineRecord) == 62);
static_assert(offsetof(PublishedLineRecord, byte1) == 24 && offsetof(PublishedLineRecord, middle) == 30 &&
              offsetof(PublishedLineRecord, last) == 46);

// One character or paragraph run of a story.
struct PublishedTextRun {
    std::uint16_t formatIndex;
    std::int32_t length;
};
static_assert(sizeof(PublishedTextRun) == 6);

struct PublishedFileSpec {
    std::int16_t volume;
    std::int16_t reserved;
    std::int32_t directory;
    char name[64];
};
static_assert(sizeof(PublishedFileSpec) == 72);

struct PublishedFontInfo {
    std::uint16_t flags;
    std::uint16_t flags2;
    std::uint16_t values[3];
    std::uint8_t bytes[36];
};
static_assert(sizeof(PublishedFontInfo) == 46);

struct PublishedGuide {
    std::int32_t position;
    std::uint32_t colorKey;
    std::uint32_t value;
    std::uint16_t flags;  // bits 0 and 1
};
static_assert(sizeof(PublishedGuide) == 14);

// Followed by count1 + count2 guides, the first group first.
struct PublishedGuideListHeader {
    std::int16_t count1;
    std::int16_t count2;
};
static_assert(sizeof(PublishedGuideListHeader) == 4);

struct PublishedPageLocation {
    std::uint16_t fields[5];
};
static_assert(sizeof(PublishedPageLocation) == 10);

struct PublishedGridLine {
    std::int32_t width;
    std::uint16_t style;
    std::uint16_t color;
    std::uint32_t shade;
};
static_assert(sizeof(PublishedGridLine) == 12);

struct PublishedGridSpec {
    std::uint16_t a;
    std::uint16_t b;
    std::uint8_t c;
    std::uint8_t padding;
    std::uint16_t d;
    std::uint16_t e;
};
static_assert(sizeof(PublishedGridSpec) == 10);

// The file record of a picture box; the path is in the handle at 32.
struct PublishedPictureRecord {
    std::uint32_t fileType;
    std::uint16_t flags;
    std::uint32_t modificationDate;
    std::int32_t bounds[4];
    std::uint16_t flags26;
    std::uint32_t value28;
    std::uint32_t pathHandle;
};
static_assert(sizeof(PublishedPictureRecord) == 36);

struct PublishedPrintRange {
    std::uint16_t a, b, c;
    std::uint8_t d, e;
    std::uint16_t f, g;
    std::uint16_t widened;  // one byte of the internal record
    std::uint32_t value;
};
static_assert(sizeof(PublishedPrintRange) == 18);

struct PublishedLanguageSet {
    std::uint32_t low;
    std::uint32_t high;
};
static_assert(sizeof(PublishedLanguageSet) == 8);

// One figure of a published polygon, in a handle of its own: its size in
// bytes (18 + 8 per point), its bounds {top, left, bottom, right}, then the
// points {v, h}.
struct PublishedSubPolygon {
    std::int16_t size;
    std::int32_t bounds[4];
};
static_assert(sizeof(PublishedSubPolygon) == 18);
// The points of one figure can be at most (32767 - 18) / 8.
constexpr std::int32_t kMostPublishedFigurePoints = 4093;

// A set of figures: their count, bounds rounded to whole points {left, top,
// right, bottom}, then one handle per figure.
struct PublishedPolygon {
    std::int16_t count;
    std::uint16_t unused;
    std::int16_t bounds[4];
};
static_assert(sizeof(PublishedPolygon) == 12);

struct PublishedTransform {
    std::int32_t kind;
    std::int32_t a, b, c, d, tx, ty;
};
static_assert(sizeof(PublishedTransform) == 28);

// The text drawing state block: the transform, two 32-bit values, a byte
// and a padding byte.
struct PublishedTransformBlock {
    PublishedTransform transform;
    std::int32_t first;
    std::int32_t second;
    std::uint8_t flag;
    std::uint8_t padding;
};
static_assert(sizeof(PublishedTransformBlock) == 38);
static_assert(offsetof(PublishedTransformBlock, first) == 28);
static_assert(offsetof(PublishedTransformBlock, second) == 32);
static_assert(offsetof(PublishedTransformBlock, flag) == 36);

// Records that carry a routine the host calls back during an operation,
// the routine first. The routine is a native-width address, so these are
// 22 and 20 bytes here (18 and 16 with 32-bit addresses).
struct PublishedFontListCallback {
    std::uintptr_t function;
    std::uint32_t fontNames;       // handle of a published font name list
    std::uint32_t fontReferences;  // handle of a published font reference list
    std::uint32_t value;
    std::uint16_t word;
};
static_assert(sizeof(PublishedFontListCallback) == sizeof(std::uintptr_t) + 14);

struct PublishedFontSetCallback {
    std::uintptr_t function;
    std::uint32_t fontNames;
    std::uint32_t fontReferences;
    std::uint32_t fontNames2;
};
static_assert(sizeof(PublishedFontSetCallback) == sizeof(std::uintptr_t) + 12);

// The routine a module puts in either record: (record, second argument).
using PublishedFontCallbackRoutine = std::uint32_t (*)(void* record, std::uint32_t argument);

// A page item in the older interface's box record: the common part, 66
// bytes the host neither reads nor writes, then 116 bytes whose meaning
// depends on the box type code (byte 0). The kind part is read and written
// by offset from the start of the record.
struct PublishedBoxRecord {
    std::uint8_t typeCode;        // 0
    std::uint8_t colorId;         // 1
    std::uint32_t colorValue;     // 2
    std::int32_t contentReference;// 6
    std::uint16_t boxFlags;       // 10
    std::int32_t angle;           // 12
    std::int32_t skew;            // 16
    std::uint32_t content;        // 20
    std::uint32_t value24;        // 24
    std::uint16_t masterItemNumber; // 28
    std::uint16_t anchorId;       // 30
    std::uint16_t itemFlags;      // 32
    std::uint8_t field34[16];     // 34
    std::uint32_t spread;         // 50
    std::uint32_t next;           // 54
    std::uint32_t group;          // 58
    std::uint16_t cacheFlags;     // 62
    std::uint8_t unused[66];      // 64
    std::uint8_t kindPart[116];   // 130
};
static_assert(sizeof(PublishedBoxRecord) == 246);
static_assert(offsetof(PublishedBoxRecord, colorValue) == 2 && offsetof(PublishedBoxRecord, boxFlags) == 10 &&
              offsetof(PublishedBoxRecord, content) == 20 && offsetof(PublishedBoxRecord, itemFlags) == 32 &&
              offsetof(PublishedBoxRecord, field34) == 34 && offsetof(PublishedBoxRecord, spread) == 50 &&
              offsetof(PublishedBoxRecord, cacheFlags) == 62 && offsetof(PublishedBoxRecord, kindPart) == 130);

// A box record behind a header naming its kind and shape.
constexpr std::uint16_t kShapedBoxMarker = 0x88FE;
struct ShapedBoxRecord {
    std::uint16_t marker;         // 0: kShapedBoxMarker
    std::uint8_t kindCode;        // 2
    std::uint8_t shapeCode;       // 3
    std::uint32_t shapeValue;     // 4: corner radius (shape code 3), polygon handle (5), else 0
    PublishedBoxRecord box;       // 8
};
static_assert(sizeof(ShapedBoxRecord) == 254);
static_assert(offsetof(ShapedBoxRecord, shapeValue) == 4 && offsetof(ShapedBoxRecord, box) == 8);

// The pages of a spread: the count, two bytes, then 60 bytes per page.
struct PublishedPageArrayHeader {
    std::int16_t count;
    std::uint8_t bytes[2];
};
static_assert(sizeof(PublishedPageArrayHeader) == 4);
constexpr std::int32_t kPublishedPageEntrySize = 60;

// The item copy record of the current interface: a version word, then the
// host's item record as it stands (a field at offset p of the item record
// is at p + 4 here). Its size depends on the item kind (GetItemCopySize).
constexpr std::uint32_t kItemCopyVersion = 40;
constexpr std::int32_t kItemCopyHeaderSize = 4;
constexpr std::int32_t kLargestItemCopySize = 456;

#pragma pack(pop)
