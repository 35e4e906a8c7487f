// Item records and the per-kind item pools.
//
// Everything that stands on a spread is an ItemRecord: a common part read by
// all geometry, drawing and editing code, then a tail whose meaning depends on
// the kind. Records are fixed blocks from program-wide pools of 8 slots, so an
// item never moves while it exists. Items refer to each other through 32-bit
// ItemRefs (a slot number in the program's block table), so that every
// record keeps the byte layout that the document reader, the tool defaults and
// the plug-in interface rely on. Called by every subsystem that makes, walks
// or changes items.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/fixed.h"
#include "platform/memory.h"

// A reference to an item record (spreads included); 0 is none.
using ItemRef = std::uint32_t;
constexpr ItemRef kNoItem = 0;

// Item kinds (the kind byte).
enum ItemKind : std::uint8_t {
    kItemPlain = 0,    // a line or an empty box
    kItemSpread = 1,
    kItemGroup = 2,
    kItemTextBox = 3,  // with a line shape: a text path
    kItemPictureBox = 4,
    kItemModule = 5,   // an item of a plug-in module
};
constexpr int kItemKindCount = 6;

// Shape codes (the shape byte).
enum ItemShape : std::uint8_t {
    kShapeEmpty = 0,
    kShapeLine = 1,
    kShapeOrthogonalLine = 2,
    kShapePathLineHidden = 3,
    kShapePathLine = 4,
    kShapeRectangle = 5,
    kShapeRoundedRect = 6,
    kShapeConcaveRect = 7,
    kShapeBevelledRect = 8,
    kShapeOval = 9,
    kShapePathBoxHidden = 10,
    kShapePathBox = 11,
    kShapeModuleRect = 12,
};
constexpr std::uint16_t kLineShapeMask = 0x1E;      // 1 to 4
constexpr std::uint16_t kOwnPathShapeMask = 0xC18;  // 3, 4, 10, 11
constexpr std::uint16_t kStraightLineMask = 0x06;   // 1, 2
constexpr std::uint16_t kBoxShapeMask = 0x13E0;     // 5 to 9 and 12
constexpr bool ShapeInMask(std::uint8_t shape, std::uint16_t mask) {
    return shape < 16 && ((mask >> shape) & 1) != 0;
}

// flags (first word)
constexpr std::uint16_t kItemFlagMasterLeftEdge = 0x0002;
constexpr std::uint16_t kItemFlagLocked = 0x0004;
constexpr std::uint16_t kItemFlagShowMode = 0x0008;
constexpr std::uint16_t kItemFlagUnlinked = 0x0020;
// itemFlags
constexpr std::uint16_t kItemFlipHorizontal = 0x0080;
constexpr std::uint16_t kItemFlipVertical = 0x0100;
constexpr std::uint16_t kItemBusy = 0x0800;
constexpr std::uint16_t kItemTableFlag = 0x2000;
// cacheFlags
constexpr std::uint16_t kCachePicture = 0x0001;
constexpr std::uint16_t kCacheTransform = 0x0004;
constexpr std::uint16_t kCacheContentTransform = 0x0008;
constexpr std::uint16_t kCacheBounds = 0x0010;

// How an outline is obtained and the path it gave: an item's runaround
// (bytes 64 to 111 of every item record) and a picture box's clipping
// (bytes 364 to 411 of its record) are each one such record, stored as it
// stands. model/outline_settings.h has its types, flags and accessors.
struct OutlineSettings {
    std::uint32_t moduleTypeId;   // 0: a module type's creator code
    std::uint8_t type;            // 4: OutlineType
    std::uint8_t innerEdges;      // 5: 0 = Outside Edges Only
    std::uint8_t invert;          // 6
    std::uint8_t sourceIndex;     // 7: row of the alpha channel or embedded path
    Fixed noise;                  // 8
    Fixed outset;                 // 12: also the Top edge value
    Fixed left;                   // 16
    Fixed bottom;                 // 20
    Fixed right;                  // 24
    Fixed smoothness;             // 28
    Handle path;                  // 32
    std::uint16_t flags;          // 36
    std::uint16_t moduleTypeIndex;// 38
    Fixed threshold;              // 40: 0 to 1.0
    std::int32_t purgeReference;  // 44: the path's place in a scratch file while purged
};
static_assert(sizeof(OutlineSettings) == 48);
static_assert(offsetof(OutlineSettings, type) == 4);
static_assert(offsetof(OutlineSettings, noise) == 8);
static_assert(offsetof(OutlineSettings, path) == 32);
static_assert(offsetof(OutlineSettings, flags) == 36);
static_assert(offsetof(OutlineSettings, threshold) == 40);
static_assert(offsetof(OutlineSettings, purgeReference) == 44);

// The defining geometry, by shape.
union ItemGeometry {
    FixedRect box;         // box shapes: {top, left, bottom, right}
    FixedPoint ends[2];    // straight lines: the two end points {v, h}
    Handle path;           // own-path shapes: the PathRecord handle
    std::uint8_t bytes[16];
};
static_assert(sizeof(ItemGeometry) == 16);

// The common part of every item record (296 bytes; a plain item has no tail).
struct ItemRecord {
    std::uint16_t flags;                 // 0
    std::uint16_t backgroundColor;       // 2: 1 for a spread
    std::uint32_t backgroundShade;       // 4: not interpreted by the model
    std::uint32_t itemNumber;            // 8
    std::int32_t contentReference;       // 12: disk reference, or a chain number
    Fixed angle;                         // 16
    Fixed skew;                          // 20
    Handle content;                      // 24: master name, members, story, picture, module data
    std::uint32_t embeddedObject;        // 28
    Handle taggedData;                   // 32
    std::uint16_t masterItemNumber;      // 36
    std::uint16_t anchorId;              // 38
    std::uint16_t itemFlags;             // 40
    std::uint8_t kind;                   // 42
    std::uint8_t shape;                  // 43
    Fixed frameWidth;                    // 44
    std::uint32_t frameShade;            // 48
    std::uint16_t frameColor;            // 52
    std::uint8_t frameExtra[6];          // 54
    std::uint8_t lineFlags;              // 60: bits 2-5 arrowheads
    std::uint8_t frameKind;              // 61
    std::uint16_t frameStyle;            // 62
    // Bytes 64 to 111 are the item's runaround settings, laid out as an
    // OutlineSettings record (model/outline_settings.h reads and writes
    // them as one).
    std::uint32_t frameWord;             // 64: a module type's creator; a line's custom style
    std::uint8_t runaroundType;          // 68
    // Inner edges (0: Outside Edges Only), invert, and the row of the
    // chosen alpha channel or embedded path.
    std::uint8_t runaroundBytes[3];      // 69
    std::uint32_t runaroundWord;         // 72: noise
    Fixed runaroundOutsets[4];           // 76: top, left, bottom, right
    std::uint32_t runaroundWord2;        // 92: smoothness
    Handle runaroundPath;                // 96
    // Bit 0 user-edited (in documents before version 10: an outline of the
    // box), 1 cropped to the box, 2 not restricted to the box, 3 traced
    // from the picture when needed, 4 the file's own clipping path.
    std::uint16_t runaroundFlags;        // 100
    std::uint16_t runaroundModuleIndex;  // 102: a module type's index within its module
    std::uint32_t runaroundLong;         // 104: threshold
    std::int32_t runaroundReference;     // 108
    ItemGeometry geometry;               // 112
    Fixed cornerRadius;                  // 128
    // An item anchored in text (anchorId not 0) aligned at the baseline:
    // how far it stands above the baseline, negated (0 on the baseline).
    Fixed anchorOffset;                  // 132
    std::uint8_t geometryWords[4];       // 136
    // 3-bit item trap codes (0 default, 1 overprint, 2 knockout, 3 and 4
    // auto amount, 5 custom, 6 and 7 asked of modules): bits 6-8 the
    // background (a line's line), 3-5 the frame inside, 0-2 the frame
    // outside, 9-11 the gap inside (a line's gap), 12-14 the gap outside.
    std::uint16_t trapWord;              // 140
    std::uint16_t secondTrapWord;        // 142: bits 0-2 the frame (line) middle
    // Stored as kItemRecordLayout; a stored record without it keeps the
    // layout of before (UpgradeStoredItemLayout). 0 in memory.
    std::uint16_t recordLayout;          // 144
    std::uint16_t geometrySpare;         // 146
    ItemRef spread;                      // 148: a spread refers to itself
    ItemRef group;                       // 152
    ItemRef next;                        // 156: next in stacking order; groups: next group
    std::uint8_t caches[80];             // 160
    std::uint16_t cacheFlags;            // 240
    std::uint8_t cacheWords[54];         // 242
};
static_assert(sizeof(ItemRecord) == 296);
static_assert(offsetof(ItemRecord, kind) == 42);
static_assert(offsetof(ItemRecord, shape) == 43);
static_assert(offsetof(ItemRecord, geometry) == 112);
static_assert(offsetof(ItemRecord, spread) == 148);
static_assert(offsetof(ItemRecord, cacheFlags) == 240);
static_assert(offsetof(ItemRecord, frameWord) == 64);
static_assert(offsetof(ItemRecord, runaroundFlags) == 100);
static_assert(offsetof(ItemRecord, anchorOffset) == 132);
static_assert(offsetof(ItemRecord, trapWord) == 140);
static_assert(offsetof(ItemRecord, recordLayout) == 144);

// Spread (kind 1): 324 bytes in memory, 298 stored.
struct SpreadRecord : ItemRecord {
    std::uint16_t masterItemCounter;     // 296
    std::uint16_t reserved1;             // 298
    Handle pageArray;                    // 300
    Handle spreadGuides;                 // 304
    std::uint32_t spareWord;             // 308
    ItemRef firstGroup;                  // 312
    std::int16_t spreadNumber;           // 316
    std::uint16_t firstPageNumber;       // 318
    Handle trapCache;                    // 320: in memory only, while a print job holds one
};
static_assert(sizeof(SpreadRecord) == 324);

// Group (kind 2): 308 in memory, 304 stored.
constexpr std::uint16_t kGroupTemporary = 0x0001;
constexpr std::uint16_t kGroupConstrained = 0x0002;
constexpr std::uint16_t kGroupMarqueeMark = 0x0008;
struct GroupRecord : ItemRecord {
    std::int16_t memberCount;            // 296
    std::uint16_t groupFlags;            // 298
    std::uint32_t groupWord;             // 300
    // In memory only: the member of a temporary selection whose handle was
    // hit last (its handle is the one drawn for a hit record).
    ItemRef activeMember;                // 304
};
static_assert(sizeof(GroupRecord) == 308);

// Text box (kind 3): 408 in memory, 364 stored. While chain links are held as
// numbers, nextBox holds the number of the next box.
struct TextBoxRecord : ItemRecord {
    ItemRef nextBox;                     // 296
    std::uint8_t recomposeState;         // 300
    std::uint8_t pulledLineCount;        // 301
    std::uint16_t boxFlags;              // 302: bit 2 automatic text box
    ItemRef previousBox;                 // 304
    std::int32_t firstCharOffset;        // 308
    Fixed gutter;                        // 312
    Fixed textInsets[4];                 // 316: top, left, right, bottom
    Fixed textAngle;                     // 332
    Fixed textSkew;                      // 336
    std::uint8_t columnCount;            // 340
    std::uint8_t verticalAlignment;      // 341
    std::int16_t carriedIndent;          // 342
    Fixed interParagraphMax;             // 344
    Fixed firstBaselineOffset;           // 348
    std::uint16_t anchoredCount;         // 352
    std::uint16_t autoTextFlags;         // 354: bit 0 odd page, 1 master, 2 document spread
    // A text path's values, kept with the stored record: how its letters
    // follow the path (two bytes: 1 1 rotate, 0 1 skew, 1 0 ribbon, 0 0
    // stair step), its text alignment (0 ascent, 1 centre, 2 baseline,
    // 3 descent) and its alignment with the line (0 top, 1 centre, 2 bottom).
    std::uint8_t textPathOrientation[2]; // 356
    std::uint8_t textPathTextAlignment;  // 358
    std::uint8_t textPathLineAlignment;  // 359
    Fixed anchorOffsetV;                 // 360
    // caches, rebuilt on demand
    Handle lineTable;                    // 364
    std::int16_t lineCount;              // 368
    std::uint16_t compositionFlags;      // 370
    Handle wrapAreaPath;                 // 372
    std::uint8_t wrapAreaFlags[2];       // 376
    std::uint8_t pendingKeep[2];         // 378
    Fixed textPathBaseline;              // 380
    Handle cachedTextPath;               // 384
    std::uint16_t glyphPlacementCount;   // 388
    std::uint16_t glyphPlacementIndex;   // 390
    Handle savedLines;                   // 392
    std::uint16_t savedLineCount;        // 396
    std::uint16_t savedFirstIndex;       // 398
    std::uint32_t textSpare;             // 400
    std::uint32_t textCache;             // 404
};
static_assert(sizeof(TextBoxRecord) == 408);

// Picture box (kind 4): 452 in memory, 420 stored.
struct PictureBoxRecord : ItemRecord {
    Handle pictureRecord;                // 296
    // Placement, scales, resolution factors, the picture's frame, colour
    // and shade, contrast and halftone screen (model/picture_fields.h).
    std::uint8_t pictureSettings[60];    // 300
    Handle contentTaggedData;            // 360
    // Bytes 364 to 411 are the box's clipping settings, laid out as an
    // OutlineSettings record (read and written as one by
    // model/outline_settings.h).
    std::uint32_t clipModuleTypeId;      // 364
    std::uint8_t clippingType;           // 368
    std::uint8_t clipInnerEdges;         // 369: 0 = Outside Edges Only
    std::uint8_t clipInvert;             // 370
    std::uint8_t clipSourceIndex;        // 371
    Fixed clipNoise;                     // 372
    Fixed clipOutsets[4];                // 376: top, left, bottom, right
    Fixed clipSmoothness;                // 392
    Handle clippingPath;                 // 396
    // The clipping's flag word: bit 0 user-edited, 1 cropped to the box,
    // 2 not restricted to the box, 3 traced from the picture when needed,
    // 4 the file's own clipping path.
    std::uint16_t clipOptions;           // 400
    std::uint16_t clipModuleTypeIndex;   // 402
    Fixed clipThreshold;                 // 404
    std::int32_t clippingReference;      // 408
    std::uint16_t pictureFlags;          // 412
    // The picture's colour class: 0 not a raster picture, 1 one-bit,
    // 2 greyscale, 3 indexed colour, 4 and 5 direct colour.
    std::uint8_t pictureContentType;     // 414
    std::uint8_t pictureStorageKind;     // 415: read with the colour class as one word; 0-2 kept with a file of its own, 3 and up held in the document
    std::uint8_t pictureDisplay[2];      // 416
    // The picture's 3-bit item trap code, set from the trap palette (a
    // byte: files of either byte order hold it alike).
    std::uint8_t pictureTrapCode;        // 418
    std::uint8_t pictureSpare;           // 419
    // purge list links and the cached screen rendering
    ItemRef purgeNext;                   // 420
    ItemRef purgePrevious;               // 424
    Handle renderPath;                   // 428
    std::uint32_t renderRegion;          // 432
    std::uint32_t renderOffscreen;       // 436
    std::uint32_t visibleCaches[3];      // 440
};
static_assert(sizeof(PictureBoxRecord) == 452);
// offsetof over a record that extends ItemRecord: its layout is the one
// these asserts fix.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(PictureBoxRecord, clipModuleTypeId) == 364);
static_assert(offsetof(PictureBoxRecord, pictureFlags) == 364 + sizeof(OutlineSettings));
#pragma GCC diagnostic pop

// Item of a plug-in module (kind 5): 308 in memory, 304 stored. The
// module's settings (a long, a word and a byte) are what a page copy of a
// master module item takes from its master and is compared on.
struct ModuleItemRecord : ItemRecord {
    // The item type: the creator code of the module whose kind of item it is.
    std::uint32_t moduleItemType;        // 296
    std::uint32_t moduleSettingLong;     // 300
    // The loaded module that owns the item, found from its creator code
    // when a document is read; -1 (0xFFFF) when no loaded module owns it.
    std::int16_t moduleIndex;            // 304
    std::uint8_t moduleSettingByte;      // 306
    std::uint8_t moduleSpare;            // 307
};
static_assert(sizeof(ModuleItemRecord) == 308);

constexpr std::int32_t kItemRecordSize[kItemKindCount] = {296, 324, 308, 408, 452, 308};
// The mark of the record layout in stored item records (recordLayout):
// 1 the runaround block as one settings record, 2 also a picture box's
// clipping settings as one record at 364.
constexpr std::uint16_t kItemRecordLayout = 2;
// The layout mark of a stored head (0 for a head without one).
std::uint16_t StoredItemLayout(const std::uint8_t* head);
// A stored head (the first 148 bytes of an item record, in this machine's
// byte order) of the layout before the mark: its trap words stood at 100
// and 102, and byte 69 held the runaround flags (bits 0-4) with Outside
// Edges Only (0x20). They move to 140 and 142, the flag word at 100 and
// the inner-edges byte; the module index is 0. The head is then marked; a
// marked head is left as it is.
void UpgradeStoredItemLayout(std::uint8_t* head);

// What a picture box stored before layout 2 kept outside its record: the
// picture data's size and date as last read (now in the box's tagged
// data) and whether the clipping's source row and module type are to be
// taken from the box's tagged data.
struct StoredPictureTailExtras {
    std::uint32_t fileSize;
    std::uint32_t fileDate;
    bool clipExtrasTagged;
};
// Bytes 296 to 419 of a stored picture box (this machine's byte order) of
// a layout below 2 are put where the record keeps them now: the picture
// settings block of 88 bytes (clipping outsets at 32, noise, smoothness
// and threshold at 76), the clipping type and option byte (Outside Edges
// Only 0x20, Invert 0x40) at 396 and 397, the display bytes at 398, the
// clipping path and reference at 400 and 404, the content tagged data at
// 408 and the trap code word at 416. Anything else is left as it is.
// Answers what the caller must carry over into the tagged data.
StoredPictureTailExtras UpgradeStoredPictureTail(std::uint8_t* record, std::uint16_t storedLayout);

constexpr std::int32_t kItemStoredSize[kItemKindCount] = {296, 298, 304, 364, 420, 304};

// --- The pools ---------------------------------------------------------------

// A record of the kind from that kind's pool, zero-filled over the record
// when asked (otherwise as the slot last held it); nullptr when memory is out.
ItemRecord* AllocItemRecord(std::uint8_t kind, bool zeroFill);
// Frees the slot; nothing when it is already free. A block that empties is freed.
void FreeItemRecord(ItemRecord* record);
bool IsItemRecordInUse(const ItemRecord* record);

// The program-wide references.
ItemRecord* ItemAt(ItemRef ref);
ItemRef RefOf(const ItemRecord* record);

// Counts for tests and leak checks.
std::int32_t CountPoolBlocks(std::uint8_t kind);      // blocks that exist
std::int32_t CountPoolListBlocks(std::uint8_t kind);  // blocks in the free-slot list
std::int32_t CountLiveItems();
// Whether any live record of the kind, in any document or none, passes the
// test: a quick look for a rare state before a search through the spreads.
bool AnyLiveItemRecord(std::uint8_t kind, bool (*test)(const ItemRecord*));

// --- Typed access ------------------------------------------------------------

inline SpreadRecord* AsSpread(ItemRecord* item) {
    return item && item->kind == kItemSpread ? static_cast<SpreadRecord*>(item) : nullptr;
}
inline GroupRecord* AsGroup(ItemRecord* item) {
    return item && item->kind == kItemGroup ? static_cast<GroupRecord*>(item) : nullptr;
}
inline TextBoxRecord* AsTextBox(ItemRecord* item) {
    return item && item->kind == kItemTextBox ? static_cast<TextBoxRecord*>(item) : nullptr;
}
inline PictureBoxRecord* AsPictureBox(ItemRecord* item) {
    return item && item->kind == kItemPictureBox ? static_cast<PictureBoxRecord*>(item) : nullptr;
}
inline ModuleItemRecord* AsModuleItem(ItemRecord* item) {
    return item && item->kind == kItemModule ? static_cast<ModuleItemRecord*>(item) : nullptr;
}
inline SpreadRecord* SpreadAt(ItemRef ref) { return AsSpread(ItemAt(ref)); }
inline GroupRecord* GroupAt(ItemRef ref) { return AsGroup(ItemAt(ref)); }
inline TextBoxRecord* TextBoxAt(ItemRef ref) { return AsTextBox(ItemAt(ref)); }

// The item's own path (shapes 3, 4, 10, 11).
Handle GetItemPath(const ItemRecord* item);
// Stores the path; the old one is not disposed.
void SetItemPath(ItemRecord* item, Handle path);
void DisposeItemPath(ItemRecord* item);

// A group's member table.
std::int16_t CountGroupMembers(const GroupRecord* group);
ItemRecord* GetGroupMember(const GroupRecord* group, std::int16_t index);
// The members of a group for a walk that leaves its member table as it is:
// the table is looked up once, and members[i] is what GetGroupMember(group,
// i) answers (Count() stops where the table does).
class GroupMembers {
public:
    explicit GroupMembers(const GroupRecord* group);
    std::int16_t Count() const { return count_; }
    ItemRecord* operator[](std::int16_t index) const { return ItemAt(refs_[index]); }

private:
    const ItemRef* refs_ = nullptr;
    std::int16_t count_ = 0;
};
