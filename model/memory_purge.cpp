#include "model/memory_purge.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "callbacks/callback_registry.h"
#include "geometry/clip/clip_engine.h"
#include "geometry/paths/path_record.h"
#include "model/block_stream.h"
#include "model/geometry_snapshot.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_services.h"
#include "model/scratch_file.h"
#include "model/spread.h"
#include "model/text_pages.h"
#include "model/text_reflow_hooks.h"
#include "model/view_state.h"
#include "pictures/picture_box.h"
#include "platform/graphics_port.h"
#include "platform/offscreen.h"
#include "system/draw/draw.h"
#include "text/glyph_cache.h"

namespace {

constexpr std::int32_t kBlockHeaderBytes = 8;
constexpr std::int32_t kCallbackPurgeMemory = 31;
constexpr std::uint16_t kLinesComposed = 0x0001;

ItemRecord* gPathsFetched = nullptr;

std::int32_t PurgeGlyphs(std::int32_t bytes) { return PurgeGlyphCache(bytes != 0); }

std::int32_t PurgeModules(std::int32_t bytes) {
    struct {
        std::uint32_t callback, zero;
        std::int32_t wanted, freed;
    } record{kCallbackPurgeMemory, 0, bytes, 0};
    DispatchModuleCallback(kTargetEveryone, kCallbackPurgeMemory, &record);
    return record.freed;
}

std::int32_t PurgeTextPages(std::int32_t bytes) { return PurgeTextPageCache(bytes); }

std::int32_t PurgeIntersectionBuffers(std::int32_t bytes) {
    // A set operation in progress still works in its tables (a module can
    // ask for a purge from a callback made while the engine runs).
    if (ClipEngine().busy) return 0;
    const std::int32_t held = ClipTablesSize();
    if (bytes > 0 && held > 0) ReleaseClipTables();
    return held;
}

PurgeProcedure gTable[kPurgeProcedureCount] = {
    PurgePixelMapBuffers, PurgeGlyphs,          PurgeHyphenationResources, PurgeComposedLines,
    PurgeModules,         PurgePictureData,     PurgeTextPages,            PurgePicturePreviews,
    PurgeRunaroundData,   PurgeAllDocumentCaches, PurgeIntersectionBuffers,
};

void DeleteRegionAndClear(std::uint32_t* region) {
    if (*region) sys::DeleteDrawingObject(*region);
    *region = 0;
}

std::int32_t HandleBytes(Handle h) { return h ? GetHandleSize(h) + kBlockHeaderBytes : 0; }
std::int32_t PathBytes(Handle h) { return h ? PathByteSize(h) + kBlockHeaderBytes : 0; }

Handle* DataHandle(ItemRecord* item, ItemDataKind which) {
    switch (which) {
    case kItemPictureData: return &item->content;
    case kItemRunaroundPath: return &item->runaroundPath;
    case kItemClippingPath: {
        PictureBoxRecord* box = AsPictureBox(item);
        return box ? &box->clippingPath : nullptr;
    }
    }
    return nullptr;
}

std::int32_t* Reference(ItemRecord* item, ItemDataKind which) {
    switch (which) {
    case kItemPictureData: return &item->contentReference;
    case kItemRunaroundPath: return &item->runaroundReference;
    case kItemClippingPath: {
        PictureBoxRecord* box = AsPictureBox(item);
        return box ? &box->clippingReference : nullptr;
    }
    }
    return nullptr;
}

// One length-prefixed copy as a chain of its own on the purge stream; the
// stream's position is put back so that a walk in progress goes on.
std::int16_t WritePurgeChain(Handle data, std::int32_t* firstOut) {
    if (StoryScratchFile == 0) {
        const std::int16_t error = CreateScratchFiles();
        if (error) return error;
    }
    // Blocks of a chain cut short by a failed write may not be linked yet:
    // the watch gives back every block the write took.
    ScratchAllocationWatch taken;
    WatchScratchAllocations(&taken);
    ChainWriteMark mark{};
    std::int32_t reference = 0;
    std::int16_t error = BeginChainWrite(kPurgeStream, &mark, &reference);
    if (error) {
        WatchScratchAllocations(nullptr);
        for (auto [first, count] : taken) FreeScratchBlocks(-first, count);
        return error;
    }
    const bool wasLocked = IsHandleLocked(data);
    if (!wasLocked) LockHandle(data);
    error = WriteBlockStreamHandle(kPurgeStream, data);
    if (!wasLocked) UnlockHandle(data);
    const std::int16_t endError = EndChainWrite(kPurgeStream, mark);
    WatchScratchAllocations(nullptr);
    if (!error) error = endError;
    if (error) {
        for (auto [first, count] : taken) FreeScratchBlocks(-first, count);
        PositionedStream = -1;
        return error;
    }
    *firstOut = -reference;
    return 0;
}

// The start of a length-prefixed copy at the stream's position: its length
// and then at most count bytes of it; *got is what was read.
std::int16_t ReadCopyPrefix(std::int16_t stream, void* buffer, std::int32_t count, std::int32_t* got) {
    *got = 0;
    std::int32_t length = 0;
    std::int16_t error = ReadBlockStream(stream, 4, &length);
    if (error) return error;
    length = StreamLong(stream, length);
    if (length < 0) return -36;
    const std::int32_t wanted = std::min(length, count);
    if (wanted > 0) error = ReadBlockStream(stream, wanted, buffer);
    if (!error) *got = wanted;
    return error;
}

// Runs the read on the purge stream at that block, putting the stream's
// state back afterwards so that a walk in progress goes on.
template <class Read>
std::int16_t OnPurgeChain(std::int32_t first, Read read) {
    if (first <= 0 || StoryScratchFile == 0) return -43;
    const BlockStreamState saved = BlockStreams[kPurgeStream];
    BlockStreams[kPurgeStream] = {0, 0, 0};
    PositionedStream = -1;
    std::int16_t error = SeekBlockStream(kPurgeStream, first);
    if (!error) error = read(kPurgeStream);
    BlockStreams[kPurgeStream] = saved;
    PositionedStream = -1;
    return error;
}

std::int16_t ReadPurgeChain(std::int32_t first, Handle* out) {
    *out = kNoHandle;
    const std::int16_t error = OnPurgeChain(first, [out](std::int16_t stream) { return ReadBlockStreamHandle(stream, out); });
    if (error && *out) DisposeHandleAndClear(out);
    return error;
}

bool IsScratchItem(const ItemRecord* item) { return item == ToolScratchItem; }

bool gKeepDocumentFileCopies = false;

// The open document (not the clipboard's) whose spread list holds the
// item's spread, or -1.
std::int16_t OwningDocumentSlot(const ItemRecord* item) {
    if (!item || item->spread == kNoItem) return -1;
    for (std::int16_t slot = 0; slot < kClipboardDocumentSlot; slot++) {
        DocumentRecord* document = GetDocumentRecord(slot);
        if (!document || !document->self || document->spreadList == kNoHandle) continue;
        const std::int32_t count = GetHandleSize(document->spreadList) / static_cast<std::int32_t>(sizeof(ItemRef));
        const auto* spreads = DerefHandleAs<ItemRef>(document->spreadList);
        for (std::int32_t i = 0; i < count; i++)
            if (spreads[i] == item->spread) return slot;
    }
    return -1;
}

// Whether a chain from that block of the document's own file can still be
// read: the document holds its file open and the block lies in it.
bool DocumentFileHolds(std::int16_t slot, std::int32_t first) {
    DocumentRecord* document = GetDocumentRecord(slot);
    const DocumentBlockState* blocks = GetDocumentBlockState(slot);
    return document && blocks && document->documentFileRef != 0 && !(document->documentFlags & kDocumentFlagNoFile) &&
           first > 2 && first <= blocks->blockCount;
}

// Streams 0 and 1 turned to an open document's own file for one read or
// free, whatever they serve now (the writer may be filling another file),
// and put back afterwards.
class DocumentFileTurn {
public:
    explicit DocumentFileTurn(std::int16_t slot)
        : file_(CurrentDocumentFile), order_(DocumentByteOrder), width_(DocumentLinkWidth),
          slot_(CurrentDocumentSlot) {
        std::memcpy(saved_, BlockStreams, sizeof saved_);
        CurrentDocumentFile = static_cast<std::int16_t>(GetDocumentRecord(slot)->documentFileRef);
        // Files of the other byte order keep no references into themselves.
        DocumentByteOrder = kByteOrderIntel;
        DocumentLinkWidth = GetDocumentBlockState(slot)->linkWidth;
        CurrentDocumentSlot = slot;  // whose free blocks a freed chain joins
        BlockStreams[kDocumentStream] = BlockStreams[kDocumentSideStream] = {0, 0, 0};
        PositionedStream = -1;
    }
    ~DocumentFileTurn() {
        std::memcpy(BlockStreams, saved_, sizeof saved_);
        CurrentDocumentFile = file_;
        DocumentByteOrder = order_;
        DocumentLinkWidth = width_;
        PositionedStream = -1;
        CurrentDocumentSlot = slot_;
    }
    DocumentFileTurn(const DocumentFileTurn&) = delete;
    DocumentFileTurn& operator=(const DocumentFileTurn&) = delete;

private:
    BlockStreamState saved_[kBlockStreamCount];
    std::int16_t file_;
    std::uint16_t order_;
    std::int16_t width_;
    std::int16_t slot_;
};

std::int16_t ReadDocumentFileChain(std::int16_t slot, std::int32_t first, Handle* out) {
    *out = kNoHandle;
    if (!DocumentFileHolds(slot, first)) return -43;
    DocumentFileTurn turn(slot);
    std::int16_t error = SeekBlockStream(kDocumentSideStream, first);
    if (!error) error = ReadBlockStreamHandle(kDocumentSideStream, out);
    if (error && *out) DisposeHandleAndClear(out);
    return error;
}

std::int16_t ReadDocumentFileChainPrefix(std::int16_t slot, std::int32_t first, void* buffer, std::int32_t count,
                                         std::int32_t* got) {
    *got = 0;
    if (!DocumentFileHolds(slot, first)) return -43;
    DocumentFileTurn turn(slot);
    std::int16_t error = SeekBlockStream(kDocumentSideStream, first);
    if (!error) error = ReadCopyPrefix(kDocumentSideStream, buffer, count, got);
    return error;
}

std::int16_t FreeDocumentFileChain(std::int16_t slot, std::int32_t first) {
    if (!DocumentFileHolds(slot, first)) return 0;
    DocumentFileTurn turn(slot);
    return FreeBlockChain(first, 0);
}

// A text box's reference is its story's place in the file, never a copy
// of its content.
bool NamesDataCopy(const ItemRecord* item, ItemDataKind which) {
    return which != kItemPictureData || item->kind == kItemPictureBox || item->kind == kItemModule;
}

// Whether data whose reference names the document file can be freed with
// no copy written: it reads back from that file.
bool ReadsBackFromDocumentFile(const ItemRecord* item, ItemDataKind which, std::int32_t reference) {
    return reference > 0 && NamesDataCopy(item, which) && DocumentFileHolds(OwningDocumentSlot(item), reference);
}

// Data whose only copy is in memory is freed only once it is on disk: a
// failed write keeps the handle (and counts nothing for it).
bool WriteBeforeFreeing(ItemRecord* item, ItemDataKind which) {
    // Data read from the document file comes back from there; only a file
    // that can no longer be read asks for a copy of its own.
    if (ReadsBackFromDocumentFile(item, which, *Reference(item, which))) return true;
    if (*Reference(item, which) > 0) {
        std::int32_t first = 0;
        if (WritePurgeChain(*DataHandle(item, which), &first) != 0) return false;
        *Reference(item, which) = -first;
        return true;
    }
    PurgeItemData(item, which);
    return *Reference(item, which) < 0;
}

bool HoldsPictureThings(const PictureBoxRecord* box) {
    return box->content != kNoHandle || box->renderOffscreen != 0 || box->clippingPath != kNoHandle ||
           box->visibleCaches[0] != 0 || box->visibleCaches[1] != 0 || box->visibleCaches[2] != 0;
}

void UnlinkIfEmpty(PictureBoxRecord* box) {
    if (!HoldsPictureThings(box)) RemoveFromPictureLru(box);
}

// The tail of the purge list, then towards the head.
PictureBoxRecord* PictureLruTail() {
    PictureBoxRecord* box = GetPictureLruHead();
    while (box && AsPictureBox(ItemAt(box->purgeNext))) box = AsPictureBox(ItemAt(box->purgeNext));
    return box;
}
PictureBoxRecord* Newer(PictureBoxRecord* box) { return AsPictureBox(ItemAt(box->purgePrevious)); }

// The bytes of an offscreen buffer's bitmap: its rows times its row bytes.
std::int32_t BitmapBytes(Handle buffer) {
    if (!buffer || GetHandleSize(buffer) < static_cast<std::int32_t>(sizeof(OffscreenBuffer))) return 0;
    const PixelMapRecord& map = DerefHandleAs<OffscreenBuffer>(buffer)->map;
    const std::int64_t rows = std::int64_t{map.bounds.bottom} - map.bounds.top;
    const std::int64_t bytes = rows > 0 ? rows * PixelMapRowBytes(map) : 0;
    return static_cast<std::int32_t>(std::min<std::int64_t>(bytes, 0x7FFFFFFF - kBlockHeaderBytes));
}

std::int32_t FreePictureCaches(PictureBoxRecord* box, bool free) {
    if (box == CurrentItem || box == gPathsFetched) return 0;
    std::int32_t counted = 0;
    if (box->visibleCaches[0]) counted += PathByteSize(box->visibleCaches[0]);
    if (box->visibleCaches[1]) counted += 4;
    if (box->visibleCaches[2]) counted += BitmapBytes(static_cast<Handle>(box->visibleCaches[2]));
    if (!free) return counted;
    FreePictureRenderCache(box);
    // The clipping path goes with the caches but is not counted: it is
    // read back whenever the box is drawn.
    if (box->clippingPath && WriteBeforeFreeing(box, kItemClippingPath)) DisposeHandleAndClear(&box->clippingPath);
    return counted;
}

bool Enough(std::int32_t bytes, std::int32_t freed) { return bytes > 0 && freed >= bytes; }

bool IsSpreadPurgedFromView(DocumentRecord* document, std::int32_t listIndex, std::int32_t masters,
                            bool* metVisible, std::int32_t* lastVisible) {
    if (GetOutputMode() != kOutputScreen) return true;
    const bool isMaster = listIndex < masters;
    if (document->masterView) {
        if (!isMaster) return true;
        return !IsSpreadInView(static_cast<std::int16_t>(listIndex + 1));
    }
    if (isMaster) return true;
    const std::int32_t number = listIndex - masters + 1;
    if (*metVisible && number > *lastVisible + 1) return true;
    if (IsSpreadInView(static_cast<std::int16_t>(number))) {
        *metVisible = true;
        *lastVisible = number;
        return false;
    }
    return true;
}

// Whether a composition in progress holds the box's lines by pointer: the
// box being composed, the two boxes that bound the pass, and boxes left
// pending (state 1) that lead, through pending boxes only, to the box being
// composed (its keep rules may take their lines back).
bool CompositionHoldsLines(TextBoxRecord* box) {
    const CompositionInProgress& composition = GetCompositionInProgress();
    TextBoxRecord* composing = composition.composing;
    if (!composing) return false;
    if (box == composing || (box->lineTable && box->lineTable == composing->lineTable)) return true;
    if (box == composition.bounds[0] || box == composition.bounds[1]) return true;
    int guard = 0;
    for (TextBoxRecord* cursor = box; cursor && cursor->recomposeState == 1 && guard++ < 100000;) {
        TextBoxRecord* next = AsTextBox(ItemAt(cursor->nextBox));
        if (next == composing) return true;
        cursor = next;
    }
    return false;
}

std::int32_t PurgeSpreadLines(SpreadRecord* spread, std::int32_t bytes, std::int32_t freed) {
    std::int32_t counted = 0;
    for (ItemRecord* item = ItemAt(spread->next); item; item = ItemAt(item->next)) {
        TextBoxRecord* box = AsTextBox(item);
        if (!box) continue;
        if (box->lineTable && !CompositionHoldsLines(box)) {
            counted += GetHandleSize(box->lineTable);
            if (bytes > 0) {
                ResizeHandle(box->lineTable, 0);
                box->lineCount = 0;
                box->compositionFlags &= static_cast<std::uint16_t>(~kLinesComposed);
                // The chain driver composes only boxes that wait for it: without
                // this the text would never be set again.
                box->recomposeState = box->previousBox != kNoItem ? kRecomposeContinuing : kRecomposeWhole;
            }
        }
        if (box != CurrentItem && box->cachedTextPath) {
            counted += PathByteSize(box->cachedTextPath);
            if (bytes > 0) DisposeHandleAndClear(&box->cachedTextPath);
        }
        if (Enough(bytes, freed + counted)) break;
    }
    return counted;
}

// --- Document tables -----------------------------------------------------------

template <typename Entry>
std::int32_t EntryCount(Handle table) {
    return table ? GetHandleSize(table) / static_cast<std::int32_t>(sizeof(Entry)) : 0;
}

// A field of a packed table entry, read and written byte-wise: the
// entries' fields need not lie on their natural alignment.
template <typename T>
struct PackedField {
    void* at = nullptr;
    explicit operator bool() const { return at != nullptr; }
    T operator*() const {
        T value;
        std::memcpy(&value, at, sizeof value);
        return value;
    }
    void Set(T value) const { std::memcpy(at, &value, sizeof value); }
};

struct EntryView {
    PackedField<std::uint16_t> flags;  // empty for frame entries
    PackedField<Handle> handle;
    PackedField<std::int32_t> block;
};

bool ViewEntry(DocumentRecord* document, DocumentCacheTable table, std::int32_t index, EntryView* out) {
    if (!document || index < 0) return false;
    switch (table) {
    case kCacheKerning: {
        Handle h = document->lazyTables[kLazyKerningTables];
        if (index >= EntryCount<KerningTableEntry>(h)) return false;
        KerningTableEntry* e = DerefHandleAs<KerningTableEntry>(h) + index;
        *out = {{&e->flags}, {&e->handle}, {&e->block}};
        return true;
    }
    case kCacheHyphenation: {
        Handle h = document->hyphenationExceptions;
        if (index >= EntryCount<HyphenationTableEntry>(h)) return false;
        HyphenationTableEntry* e = DerefHandleAs<HyphenationTableEntry>(h) + index;
        *out = {{&e->flags}, {&e->handle}, {&e->block}};
        return true;
    }
    case kCacheFrames: {
        Handle h = document->lazyTables[kLazyFrameTables];
        if (index >= EntryCount<FrameTableEntry>(h)) return false;
        FrameTableEntry* e = DerefHandleAs<FrameTableEntry>(h) + index;
        *out = {{}, {&e->handle}, {&e->block}};
        return true;
    }
    }
    return false;
}

std::int32_t TableEntryCount(DocumentRecord* document, DocumentCacheTable table) {
    switch (table) {
    case kCacheKerning: return EntryCount<KerningTableEntry>(document->lazyTables[kLazyKerningTables]);
    case kCacheHyphenation: return EntryCount<HyphenationTableEntry>(document->hyphenationExceptions);
    case kCacheFrames: return EntryCount<FrameTableEntry>(document->lazyTables[kLazyFrameTables]);
    }
    return 0;
}

// Writes an entry's handle at its block (the chain is written again from
// its first block, what followed is freed) or, with no block yet, as a new
// chain whose first block the entry keeps. The stream's position is put
// back so that a walk in progress goes on.
std::int16_t WriteTableEntryCopy(DocumentCacheTable table, std::int32_t index) {
    EntryView e{};
    if (!ViewEntry(CurrentDocument, table, index, &e)) return -50;
    if (*e.block == 0) {
        std::int32_t first = 0;
        const std::int16_t error = WritePurgeChain(*e.handle, &first);
        if (error) return error;
        ViewEntry(CurrentDocument, table, index, &e);
        e.block.Set(first);
        return 0;
    }
    if (StoryScratchFile == 0) return -43;
    const BlockStreamState saved = BlockStreams[kPurgeStream];
    BlockStreams[kPurgeStream] = {0, 0, 0};
    PositionedStream = -1;
    const std::int32_t block = *e.block;
    Handle data = *e.handle;
    // The old chain's later blocks go first: a longer copy takes new ones.
    std::int16_t error = SeekBlockStream(kPurgeStream, block);
    if (!error) error = TruncateBlockStream(kPurgeStream);
    if (!error) error = SeekBlockStream(kPurgeStream, block);
    if (!error) {
        const bool wasLocked = IsHandleLocked(data);
        if (!wasLocked) LockHandle(data);
        error = WriteBlockStreamHandle(kPurgeStream, data);
        if (!wasLocked) UnlockHandle(data);
    }
    if (!error) error = TruncateBlockStream(kPurgeStream);
    BlockStreams[kPurgeStream] = saved;
    PositionedStream = -1;
    return error;
}

// One table's entries, last to first. Answers true when the request is met.
bool PurgeTableEntries(DocumentCacheTable table, bool freeAll, std::int32_t bytes, std::int32_t* counted) {
    DocumentRecord* document = CurrentDocument;
    for (std::int32_t i = TableEntryCount(document, table) - 1; i >= 0; i--) {
        EntryView e{};
        if (!ViewEntry(document, table, i, &e)) continue;
        if (e.flags && table == kCacheKerning && (*e.flags & kTableEntryAbsent)) continue;
        if (e.flags && !freeAll && (*e.flags & kTableEntryInUse)) continue;
        if (*e.handle) {
            const std::int32_t size = HandleBytes(*e.handle);
            if (freeAll) {
                Handle h = *e.handle;
                DisposeHandleAndClear(&h);
                e.handle.Set(h);
                *counted += size;
            } else if (bytes > 0) {
                // A failed write has closed the files: nothing more is written.
                if (PurgeDocumentTableEntry(table, i) != 0) return true;
                *counted += size;
                if (*counted >= bytes) return true;
            } else {
                *counted += size;
            }
        }
        if (freeAll && *e.block > 0) {
            FreeBlockChain(*e.block, 1);
            e.block.Set(0);
        }
    }
    return bytes > 0 && *counted >= bytes;
}

}  // namespace

// --- Item data ---------------------------------------------------------------------

std::int16_t PurgeItemData(ItemRecord* item, ItemDataKind which) {
    if (!item) return 0;
    Handle* data = DataHandle(item, which);
    std::int32_t* reference = Reference(item, which);
    if (!data || !reference || *reference != 0 || *data == kNoHandle) return 0;
    std::int32_t first = 0;
    const std::int16_t error = WritePurgeChain(*data, &first);
    if (error) return error;
    *reference = -first;
    return 0;
}

std::int16_t FreeItemDiskCopy(ItemRecord* item, ItemDataKind which) {
    std::int32_t* reference = item ? Reference(item, which) : nullptr;
    if (!reference || *reference == 0) return 0;
    const std::int32_t value = *reference;
    if (value > 0 && NamesDataCopy(item, which)) {
        // Items going with their document leave the file's chains as they
        // are. Undo copies live in the clipboard document, which has no
        // file: their references are only cleared.
        if (gKeepDocumentFileCopies) return 0;
        *reference = 0;
        return FreeDocumentFileChain(OwningDocumentSlot(item), value);
    }
    *reference = 0;
    if (value > 0) return 0;
    const std::int16_t error = FreeBlockChain(-value, 1);
    PositionedStream = -1;
    return error;
}

bool KeepDocumentFileCopies(bool keep) {
    const bool old = gKeepDocumentFileCopies;
    gKeepDocumentFileCopies = keep;
    return old;
}

Handle ReadItemDiskCopy(const ItemRecord* item, ItemDataKind which, std::int16_t* error) {
    if (error) *error = 0;
    std::int32_t* reference = item ? Reference(const_cast<ItemRecord*>(item), which) : nullptr;
    if (!reference || *reference == 0) return kNoHandle;
    Handle out = kNoHandle;
    if (*reference > 0 && !NamesDataCopy(item, which)) return kNoHandle;
    const std::int16_t result = *reference > 0 ? ReadDocumentFileChain(OwningDocumentSlot(item), *reference, &out)
                                               : ReadPurgeChain(-*reference, &out);
    if (error) *error = result;
    return out;
}

std::int32_t ReadItemDiskCopyPrefix(const ItemRecord* item, ItemDataKind which, void* buffer, std::int32_t count) {
    std::int32_t* reference = item ? Reference(const_cast<ItemRecord*>(item), which) : nullptr;
    if (!reference || *reference == 0 || count <= 0) return 0;
    std::int32_t got = 0;
    std::int16_t error;
    if (*reference > 0) {
        if (!NamesDataCopy(item, which)) return 0;
        error = ReadDocumentFileChainPrefix(OwningDocumentSlot(item), *reference, buffer, count, &got);
    } else {
        error = OnPurgeChain(-*reference, [&](std::int16_t stream) { return ReadCopyPrefix(stream, buffer, count, &got); });
    }
    return error ? 0 : got;
}

Handle ReloadItemData(ItemRecord* item, ItemDataKind which) {
    Handle* data = item ? DataHandle(item, which) : nullptr;
    if (!data) return kNoHandle;
    if (*data == kNoHandle) *data = ReadItemDiskCopy(item, which);
    return *data;
}

Handle ReloadItemDataForChange(ItemRecord* item, ItemDataKind which) {
    Handle data = ReloadItemData(item, which);
    if (data != kNoHandle) FreeItemDiskCopy(item, which);
    return data;
}

Handle ReadScratchChainCopy(std::int32_t reference) {
    Handle out = kNoHandle;
    if (reference != 0) ReadPurgeChain(reference < 0 ? -reference : reference, &out);
    return out;
}

// --- The table and PurgeMemory -------------------------------------------------------

PurgeProcedure GetPurgeTableEntry(int index) {
    return index >= 0 && index < kPurgeProcedureCount ? gTable[index] : nullptr;
}

PurgeProcedure SetPurgeTableEntry(int index, PurgeProcedure procedure) {
    if (index < 0 || index >= kPurgeProcedureCount) return nullptr;
    PurgeProcedure old = gTable[index];
    gTable[index] = procedure;
    return old;
}

void SetPathsFetchedBox(ItemRecord* item) { gPathsFetched = item; }

std::int32_t PurgeMemory(std::int32_t bytes) {
    DocumentRecord* const savedDocument = CurrentDocument;
    const std::int16_t savedSlot = CurrentDocumentSlot;
    ItemRecord* const savedItem = CurrentItem;

    double target = static_cast<double>(bytes) + kPurgeMargin;
    std::int32_t avail[kPurgeProcedureCount];
    std::int32_t reserve[kPurgeProcedureCount];
    double sum = 0;
    for (int i = 0; i < kPurgeProcedureCount; i++) {
        avail[i] = gTable[i] ? std::max<std::int32_t>(0, gTable[i](0)) : 0;
        reserve[i] = std::min(kPurgeReserve, avail[i]);
        avail[i] -= reserve[i];
        sum += avail[i];
    }
    for (int i = 0; i < kPurgeProcedureCount && sum < target; i++) {
        sum += reserve[i];
        avail[i] += reserve[i];
    }
    std::int64_t freed = 0;
    for (int i = 0; i < kPurgeProcedureCount && target > 0 && sum != 0; i++) {
        const auto ask = static_cast<std::int32_t>(std::min(target * avail[i] / sum, 2147483647.0));
        const std::int32_t got = ask != 0 && gTable[i] ? gTable[i](ask) : 0;
        sum -= avail[i];
        freed += got;
        target -= got;
        // Whatever a procedure did to the current document, the next one
        // starts from the caller's.
        CurrentDocument = savedDocument;
        CurrentDocumentSlot = savedSlot;
        CurrentItem = savedItem;
    }
    CurrentDocument = savedDocument;
    CurrentDocumentSlot = savedSlot;
    CurrentItem = savedItem;
    return static_cast<std::int32_t>(std::min<std::int64_t>(freed, 0x7FFFFFFF));
}

std::int32_t PurgePixelMapBuffers(std::int32_t) { return 0; }
std::int32_t PurgeHyphenationResources(std::int32_t) { return 0; }

std::int32_t PurgeSpreadComposedLines(SpreadRecord* spread) {
    if (!spread) return 0;
    return PurgeSpreadLines(spread, std::numeric_limits<std::int32_t>::max(), 0);
}

// --- The procedures of the model -------------------------------------------------------

std::int32_t PurgeComposedLines(std::int32_t bytes) {
    DocumentRecord* const savedDocument = CurrentDocument;
    const std::int16_t savedSlot = CurrentDocumentSlot;
    std::int32_t freed = 0;
    for (std::int16_t slot = kDocumentSlotCount - 1; slot >= 0 && !Enough(bytes, freed); slot--) {
        if (!IsDocumentSlotInUse(slot) || slot == DocumentSlotBeingRead) continue;
        DocumentRecord* document = GetDocumentRecord(slot);
        if (!document || !document->spreadList) continue;
        CurrentDocument = document;
        CurrentDocumentSlot = slot;
        const std::int32_t count = CountSpreadListEntries();
        const std::int32_t masters = document->settings.masterSpreadCount;
        bool metVisible = false;
        std::int32_t lastVisible = 0;
        // The first spread of the list keeps its lines whatever the view.
        for (std::int32_t i = 1; i < count && !Enough(bytes, freed); i++) {
            SpreadRecord* spread = GetSpreadListEntry(i);
            if (!spread) continue;
            if (!IsSpreadPurgedFromView(document, i, masters, &metVisible, &lastVisible)) continue;
            freed += PurgeSpreadLines(spread, bytes, freed);
        }
    }
    CurrentDocument = savedDocument;
    CurrentDocumentSlot = savedSlot;
    return freed;
}

std::int32_t PurgePictureData(std::int32_t bytes) {
    const bool free = bytes > 0;
    const Handle recent = GetRecentPictureData();
    std::int32_t freed = 0;
    for (PictureBoxRecord* box = PictureLruTail(); box && !Enough(bytes, freed);) {
        PictureBoxRecord* newer = Newer(box);
        if (!IsScratchItem(box) && box->content != kNoHandle && box->content != recent) {
            const std::int32_t size = HandleBytes(box->content);
            if (!free) {
                freed += size;
            } else if (WriteBeforeFreeing(box, kItemPictureData)) {
                DisposeHandleAndClear(&box->content);
                freed += size;
            }
        }
        freed += FreePictureCaches(box, free);
        if (free) UnlinkIfEmpty(box);
        box = newer;
    }
    return freed;
}

std::int32_t PurgePicturePreviews(std::int32_t bytes) {
    const bool free = bytes > 0;
    const Handle recent = GetRecentPictureData();
    std::int32_t freed = 0;
    for (PictureBoxRecord* box = PictureLruTail(); box && !Enough(bytes, freed);) {
        PictureBoxRecord* newer = Newer(box);
        const std::uint16_t flags = PreviewFlags(box);
        if (box->renderOffscreen != 0 && (flags & kPreviewLevelMask) && !(flags & kPreviewKept)) {
            freed += BitmapBytes(static_cast<Handle>(box->renderOffscreen)) + kBlockHeaderBytes;
            if (free) DisposeScreenPreview(box);
            if (box->content != recent) freed += FreePictureCaches(box, free);
        }
        if (free) UnlinkIfEmpty(box);
        box = newer;
    }
    return freed;
}

std::int32_t PurgeRunaroundData(std::int32_t bytes) {
    const bool free = bytes > 0;
    std::int32_t freed = 0;
    for (PictureBoxRecord* box = PictureLruTail(); box && !Enough(bytes, freed);) {
        PictureBoxRecord* newer = Newer(box);
        if (box != CurrentItem && box != gPathsFetched) {
            ItemHandleCaches* caches = HandleCachesOf(box);
            if (caches->runaroundPath) freed += PathBytes(caches->runaroundPath);
            if (caches->runaroundRegion) freed += 4;
            if (free) {
                DisposeHandleAndClear(&caches->runaroundPath);
                DeleteRegionAndClear(&caches->runaroundRegion);
            }
            if (box->runaroundPath) {
                const std::int32_t size = PathBytes(box->runaroundPath);
                if (!free) {
                    freed += size;
                } else if (WriteBeforeFreeing(box, kItemRunaroundPath)) {
                    DisposeHandleAndClear(&box->runaroundPath);
                    freed += size;
                }
            }
            if (free) UnlinkIfEmpty(box);
        }
        box = newer;
    }
    return freed;
}

std::int32_t PurgeAllDocumentCaches(std::int32_t bytes) {
    DocumentRecord* const savedDocument = CurrentDocument;
    const std::int16_t savedSlot = CurrentDocumentSlot;
    GraphicsPort* const savedPort = CurrentPort();
    const bool free = bytes > 0;
    std::int32_t freed = 0;
    for (std::int16_t slot = kDocumentSlotCount - 2; slot >= 0 && !Enough(bytes, freed); slot--) {
        DocumentRecord* document = IsDocumentSlotInUse(slot) ? GetDocumentRecord(slot) : nullptr;
        if (!document || !(document->cacheFlags & kDocumentHoldsTables)) continue;
        if (free && document == savedDocument) continue;
        CurrentDocument = document;
        CurrentDocumentSlot = slot;
        freed += PurgeDocumentCaches(false, free ? bytes - freed : 0);
    }
    CurrentDocument = savedDocument;
    CurrentDocumentSlot = savedSlot;
    SetCurrentPort(savedPort);
    if (free && freed < bytes && savedDocument && (savedDocument->cacheFlags & kDocumentHoldsTables))
        freed += PurgeDocumentCaches(false, bytes - freed);
    return freed;
}

// --- Document tables ---------------------------------------------------------------------

std::int32_t PurgeDocumentCaches(bool freeAll, std::int32_t bytes) {
    DocumentRecord* document = CurrentDocument;
    if (!document || !(document->cacheFlags & kDocumentHoldsTables)) return 0;
    std::int32_t counted = 0;
    if (PurgeTableEntries(kCacheKerning, freeAll, bytes, &counted)) return counted;
    if (freeAll) {
        for (int word : {kLazyKerningTables, kLazyKerningSectionA, kLazyKerningSectionB, kLazyFurtherHandle})
            DisposeHandleAndClear(&document->lazyTables[word]);
    }
    if (PurgeTableEntries(kCacheHyphenation, freeAll, bytes, &counted)) return counted;
    if (PurgeTableEntries(kCacheFrames, freeAll, bytes, &counted)) return counted;
    if (freeAll) {
        for (int word : {kLazyHyphenationTables, kLazyFrameTables, kLazyFrameSection})
            DisposeHandleAndClear(&document->lazyTables[word]);
        Handle exceptions = document->hyphenationExceptions;
        DisposeHandleAndClear(&exceptions);
        document->hyphenationExceptions = exceptions;
        document->cacheFlags &= static_cast<std::uint16_t>(~kDocumentHoldsTables);
    }
    return counted;
}

std::int16_t PurgeDocumentTableEntry(DocumentCacheTable table, std::int32_t index) {
    EntryView e{};
    if (!ViewEntry(CurrentDocument, table, index, &e) || !*e.handle) return 0;
    const bool write = *e.block == 0 || (e.flags && table != kCacheFrames && (*e.flags & kTableEntryChanged));
    if (write) {
        const std::int16_t error = WriteTableEntryCopy(table, index);
        if (error) {
            AbortOnFileError(error);
            return error;
        }
        ViewEntry(CurrentDocument, table, index, &e);  // the write may move memory
        if (e.flags) e.flags.Set(static_cast<std::uint16_t>(*e.flags & ~kTableEntryChanged));
    }
    {
        Handle h = *e.handle;
        DisposeHandleAndClear(&h);
        e.handle.Set(h);
    }
    return 0;
}

std::int16_t LoadDocumentTable(DocumentCacheTable table) {
    if (!CurrentDocument || (table != kCacheKerning && table != kCacheHyphenation && table != kCacheFrames))
        return -50;
    const std::int32_t count = TableEntryCount(CurrentDocument, table);
    for (std::int32_t i = 0; i < count; i++) {
        EntryView e{};
        if (!ViewEntry(CurrentDocument, table, i, &e) || *e.handle || *e.block == 0) continue;
        if (const std::int16_t error = ReloadDocumentTable(table, i)) return error;
    }
    return 0;
}

std::int16_t ReloadDocumentTable(DocumentCacheTable table, std::int32_t index) {
    EntryView e{};
    if (!ViewEntry(CurrentDocument, table, index, &e)) return -50;
    if (*e.handle) return 0;
    Handle data = kNoHandle;
    const std::int16_t error = ReadPurgeChain(*e.block, &data);
    if (error) {
        AbortOnFileError(error);
        return error;
    }
    ViewEntry(CurrentDocument, table, index, &e);
    e.handle.Set(data);
    return 0;
}
