// Memory purging: the eleven purge procedures, PurgeMemory that shares a
// request for free bytes among them, the copies of item data written to the
// purge stream of the scratch file, and the lazily loaded document tables
// that can be written out and read back entry by entry.
//
// PurgeMemory is reached through the plug-in host functions; printing, the
// picture usage update and master application call PurgeItemData before
// freeing picture data; the document reader and closing call
// PurgeDocumentCaches; the table accessors call ReloadDocumentTable.
#pragma once

#include <cstdint>

#include "model/document.h"
#include "model/item.h"
#include "platform/memory.h"

// Which purgeable handle of an item (and its disk reference).
enum ItemDataKind : std::int16_t {
    kItemPictureData = 0,  // content / contentReference
    kItemClippingPath = 1, // clippingPath / clippingReference (picture boxes)
    kItemRunaroundPath = 2 // runaroundPath / runaroundReference
};

// Writes the handle to the purge stream when its reference is 0 and stores
// minus the first block; nothing when the reference is set or there is no
// handle. The handle stays; the caller frees it. A failed write leaves the
// reference 0 and answers the file error.
std::int16_t PurgeItemData(ItemRecord* item, ItemDataKind which);
// Frees the disk copy and clears the reference; 0 or the file error. A
// copy in the document file joins that document's free blocks; while
// document-file copies are kept (below) it is left as it is and 0 answered.
std::int16_t FreeItemDiskCopy(ItemRecord* item, ItemDataKind which);
// While set, FreeItemDiskCopy leaves copies in document files alone: set
// while a document's items are freed at closing or before it is read
// again. Answers the old setting.
bool KeepDocumentFileCopies(bool keep);
// A new handle holding the disk copy (from the scratch file, or from the
// open file of the document that holds the item), or 0 when there is none
// or it cannot be read (the reference is left as it was); the file or
// memory error of a failed read goes to *error when asked for.
Handle ReadItemDiskCopy(const ItemRecord* item, ItemDataKind which, std::int16_t* error = nullptr);
// Reads only the first count bytes (fewer when the copy is shorter) of the
// disk copy into the buffer; the bytes read, 0 when there is no copy or it
// cannot be read.
std::int32_t ReadItemDiskCopyPrefix(const ItemRecord* item, ItemDataKind which, void* buffer, std::int32_t count);

// The item's handle, read back from its disk copy first when it was
// purged (the reference stays: a later purge needs no write); 0 when there
// is none or it cannot be read.
Handle ReloadItemData(ItemRecord* item, ItemDataKind which);
// The same for a caller about to change the data: the disk copy ends, so
// that the next purge writes the changed data rather than bringing the old
// copy back.
Handle ReloadItemDataForChange(ItemRecord* item, ItemDataKind which);

// A new handle holding the copy that begins at that scratch-file block
// (negative or positive: the block is the same), or 0.
Handle ReadScratchChainCopy(std::int32_t reference);

// The purge procedure table. Called with 0 a procedure counts what it could
// free; with n > 0 it frees at least n bytes or all it has.
constexpr int kPurgeProcedureCount = 11;
constexpr std::int32_t kPurgeMargin = 4096;
constexpr std::int32_t kPurgeReserve = 1024;
PurgeProcedure GetPurgeTableEntry(int index);
// Replaces an entry and answers the old one (tests stand in for owners).
PurgeProcedure SetPurgeTableEntry(int index, PurgeProcedure procedure);

// Shares n + 4096 bytes among the procedures by what each has, leaving each
// 1,024 bytes unless the others cannot cover the target; the bytes freed.
std::int32_t PurgeMemory(std::int32_t bytes);

// Frees the composed lines and text outlines of one spread's text boxes
// as PurgeComposedLines does for a spread out of view (the boxes are
// composed again when next shown); the bytes freed.
std::int32_t PurgeSpreadComposedLines(SpreadRecord* spread);
std::int32_t PurgeComposedLines(std::int32_t bytes);
std::int32_t PurgePictureData(std::int32_t bytes);
std::int32_t PurgePicturePreviews(std::int32_t bytes);
std::int32_t PurgeRunaroundData(std::int32_t bytes);
std::int32_t PurgeAllDocumentCaches(std::int32_t bytes);
// The owners of these have not landed: they have nothing to free.
std::int32_t PurgePixelMapBuffers(std::int32_t bytes);
std::int32_t PurgeHyphenationResources(std::int32_t bytes);

// The box whose paths were fetched last keeps them while its caller holds
// pointers into them (0: none).
void SetPathsFetchedBox(ItemRecord* item);

// --- Lazily loaded document tables -----------------------------------------

// Bits of DocumentRecord::cacheFlags.
constexpr std::uint16_t kDocumentHoldsTables = 0x0001;
constexpr std::uint16_t kDocumentTablesServe = 0x0002;

// Words of DocumentRecord::lazyTables. The document's exception table is
// its `hyphenationExceptions` field alone (HyphenationTableEntry records):
// the purge, the reader and writer, the collection of tables and the
// exception lists all work on it, and the hyphenation word here stays null.
enum LazyTableWord : int {
    kLazyKerningSectionA = 0,
    kLazyKerningSectionB = 1,
    kLazyFurtherHandle = 2,
    kLazyKerningTables = 3,
    kLazyHyphenationTables = 4,
    kLazyFrameSection = 5,
    kLazyFrameTables = 6,
};

enum DocumentCacheTable : std::int16_t { kCacheKerning = 0, kCacheHyphenation = 1, kCacheFrames = 2 };

constexpr std::uint16_t kTableEntryInUse = 0x0001;
constexpr std::uint16_t kTableEntryChanged = 0x0002;
constexpr std::uint16_t kTableEntryAbsent = 0x0004;
constexpr std::int32_t kHyphenationTableEntries = 100;

#pragma pack(push, 2)
struct KerningTableEntry {
    std::uint16_t flags;
    Handle handle;        // 0: not in memory
    std::int32_t block;   // first block in the scratch file, 0 = none
};
struct HyphenationTableEntry {
    std::uint16_t flags;
    Handle handle;
    std::int32_t block;
    std::uint8_t extra[4];
};
struct FrameTableEntry {
    std::uint16_t frameId;
    Handle handle;
    std::int32_t block;
};
#pragma pack(pop)
static_assert(sizeof(KerningTableEntry) == 10);
static_assert(sizeof(HyphenationTableEntry) == 14);
static_assert(sizeof(FrameTableEntry) == 10);

// Works on the current document. With freeAll every table, entry and
// scratch chain goes; otherwise entries are written out and freed until
// bytes are reached (0: only counted). The bytes counted.
std::int32_t PurgeDocumentCaches(bool freeAll, std::int32_t bytes);
// Writes one entry of the current document out (when it has no copy or
// was changed; a changed copy is written again from its first block) and
// frees its handle; 0 or the file error. A failed write is fatal
// (AbortOnFileError: reported, the documents' and scratch files closed)
// and the entry keeps its handle.
std::int16_t PurgeDocumentTableEntry(DocumentCacheTable table, std::int32_t index);
// Reads an entry without a handle back; 0 or the error, which is fatal as
// above (the entry stays without a handle).
std::int16_t ReloadDocumentTable(DocumentCacheTable table, std::int32_t index);
// Reads back every entry of the current document's table that has a copy
// in the scratch file and no handle, in index order: 0, -50 without a
// document or for another table, or the first error (fatal as above; the
// entries read before it keep their handles).
std::int16_t LoadDocumentTable(DocumentCacheTable table);
