#include "model/text_pages.h"

#include "geometry/items/wrap_spans.h"

#include <cstring>
#include <unordered_map>

#include "model/document.h"
#include "model/scratch_file.h"
#include "platform/file_manager.h"
#include "system/window/window.h"

TextCachePage TextPageCache = {};

namespace {

TextTickSource gTickSource = nullptr;
std::uint32_t gCacheGeneration = 1;
// The dirty pages in the cache, kept as pages change: the scratch-space
// check asks for it before every page a long story adds.
std::int32_t gDirtyPages = 0;

int BucketOf(std::int16_t documentSlot, std::int32_t page) {
    if (page < 0) return static_cast<int>((0u - static_cast<std::uint32_t>(page)) % kTextCacheBucketCount);
    return static_cast<int>((static_cast<std::uint32_t>(page) + static_cast<std::uint32_t>(documentSlot) * 7u) %
                            kTextCacheBucketCount);
}

TextPageRecord* Record(Handle handle) { return DerefHandleAs<TextPageRecord>(handle); }

void SetDirty(TextPageRecord* record, bool dirty) {
    if ((record->dirty != 0) == dirty) return;
    gDirtyPages += dirty ? 1 : -1;
    record->dirty = dirty ? 1 : 0;
}

// Frees a record that has left its bucket.
void FreeRecord(Handle handle) {
    SetDirty(Record(handle), false);
    FreeHandle(handle);
    gCacheGeneration++;
}

// A long story keeps thousands of pages in the buckets; the buckets keep
// their order (the purge keeps the front of each), and these two indexes
// find a page and the record before it without walking its bucket.
struct CacheIndex {
    std::unordered_map<std::uint64_t, Handle> byPage;  // (document, page) -> record
    std::unordered_map<Handle, Handle> previous;       // record -> the one before it, none at the front
};
CacheIndex& Index() {
    static CacheIndex index;
    return index;
}

std::uint64_t KeyOf(std::int16_t documentSlot, std::int32_t page) {
    const std::int16_t document = page < 0 ? -1 : documentSlot;
    return static_cast<std::uint64_t>(static_cast<std::uint16_t>(document)) << 32 | static_cast<std::uint32_t>(page);
}

void SetPrevious(Handle handle, Handle before) {
    if (handle != kNoHandle) Index().previous[handle] = before;
}

// A page's entry goes with its record only (a newer record of the same page
// may have taken it).
void ErasePage(Handle handle) {
    const TextPageRecord* record = Record(handle);
    const auto at = Index().byPage.find(KeyOf(record->documentIndex, record->page));
    if (at != Index().byPage.end() && at->second == handle) Index().byPage.erase(at);
}

// Takes the page out of its bucket and the indexes.
bool Unlink(TextCacheBucket& bucket, Handle handle) {
    CacheIndex& index = Index();
    const auto at = index.previous.find(handle);
    if (at == index.previous.end()) return false;
    const Handle before = at->second;
    const Handle after = Record(handle)->next;
    if (before) Record(before)->next = after;
    else bucket.first = after;
    SetPrevious(after, before);
    index.previous.erase(at);
    ErasePage(handle);
    Record(handle)->next = kNoHandle;
    bucket.count--;
    return true;
}

void PushFront(TextCacheBucket& bucket, Handle handle) {
    Record(handle)->next = bucket.first;
    SetPrevious(bucket.first, handle);
    SetPrevious(handle, kNoHandle);
    bucket.first = handle;
    bucket.count++;
    const TextPageRecord* record = Record(handle);
    Index().byPage[KeyOf(record->documentIndex, record->page)] = handle;
}

Handle Find(std::int16_t documentSlot, std::int32_t page, bool moveToFront) {
    CacheIndex& index = Index();
    const auto found = index.byPage.find(KeyOf(documentSlot, page));
    if (found == index.byPage.end()) return kNoHandle;
    const Handle h = found->second;
    if (moveToFront) {
        const Handle before = index.previous[h];
        if (before) {
            TextCacheBucket& bucket = TextPageCache.buckets[BucketOf(documentSlot, page)];
            TextPageRecord* record = Record(h);
            Record(before)->next = record->next;
            SetPrevious(record->next, before);
            record->next = bucket.first;
            SetPrevious(bucket.first, h);
            SetPrevious(h, kNoHandle);
            bucket.first = h;
        }
    }
    return h;
}

// The record leaves the indexes as it is freed by a walk of its bucket.
void Forget(Handle handle) {
    ErasePage(handle);
    Index().previous.erase(handle);
}

Handle NewRecord(std::int16_t documentSlot, std::int32_t page) {
    Handle handle = AllocateHandleClear(static_cast<std::int32_t>(sizeof(TextPageRecord)));
    if (handle == kNoHandle) return kNoHandle;
    TextPageRecord* record = Record(handle);
    record->page = page;
    record->documentIndex = page < 0 ? -1 : documentSlot;
    PushFront(TextPageCache.buckets[BucketOf(documentSlot, page)], handle);
    return handle;
}

}  // namespace

std::int16_t LoadDocumentTextPage(std::int16_t documentSlot, std::int32_t page, Handle* outCachePage) {
    if (outCachePage) *outCachePage = kNoHandle;
    if (page == 0 || page < -kLastFileBlock || page > kLastFileBlock) return kErrorBadParameter;
    Handle handle = Find(documentSlot, page, true);
    if (handle == kNoHandle) {
        std::uint8_t buffer[kTextPageSize];
        const std::int16_t error =
            page < 0 ? ReadScratchBlock(-page, buffer) : ReadDocumentBlock(documentSlot, page, buffer);
        if (error) return error;
        handle = NewRecord(documentSlot, page);
        if (handle == kNoHandle) return GetMemoryError();
        std::memcpy(Record(handle)->data, buffer, kTextPageSize);
    }
    if (outCachePage) *outCachePage = handle;
    return 0;
}

std::int16_t LoadTextPage(std::int32_t page, Handle* outCachePage) {
    return LoadDocumentTextPage(CurrentDocumentSlot, page, outCachePage);
}

std::int16_t NewCachedTextPage(std::int32_t scratchPage, Handle* outCachePage) {
    *outCachePage = kNoHandle;
    if (scratchPage >= 0) return kErrorBadParameter;
    Handle handle = NewRecord(-1, scratchPage);
    if (handle == kNoHandle) return GetMemoryError();
    SetDirty(Record(handle), true);
    *outCachePage = handle;
    return 0;
}

Handle LookUpCachedTextPage(std::int16_t documentSlot, std::int32_t page) {
    return page == 0 ? kNoHandle : Find(documentSlot, page, false);
}

void RenameCachedTextPage(Handle cachePage, std::int32_t newPage) {
    TextPageRecord* record = Record(cachePage);
    if (!record) return;
    Unlink(TextPageCache.buckets[BucketOf(record->documentIndex, record->page)], cachePage);
    record->page = newPage;
    if (newPage < 0) record->documentIndex = -1;
    gCacheGeneration++;
    SetDirty(record, true);
    PushFront(TextPageCache.buckets[BucketOf(record->documentIndex, newPage)], cachePage);
}

void DropCachedTextPage(std::int16_t documentSlot, std::int32_t page) {
    Handle handle = LookUpCachedTextPage(documentSlot, page);
    if (handle == kNoHandle) return;
    Unlink(TextPageCache.buckets[BucketOf(documentSlot, page)], handle);
    FreeRecord(handle);
}

std::int16_t WriteTextPage(std::int32_t scratchPage, Handle cachePage) {
    TextPageRecord* record = Record(cachePage);
    if (!record || scratchPage >= 0) return kErrorBadParameter;
    const std::int16_t error = WriteScratchBlock(-scratchPage, record->data);
    if (error) {
        // The page keeps its data and stays dirty: nothing is lost.
        ReportTextStorageError(error);
        return error;
    }
    SetDirty(Record(cachePage), false);
    return 0;
}

std::int32_t PurgeTextPageCache(std::int32_t needed) {
    std::int32_t freed = 0;
    const std::uint32_t ticks = gTickSource ? gTickSource() : sys::GetTickCount() * 60u / 1000u;
    std::int64_t request = needed;
    for (int visit = 0; visit < kTextCacheBucketCount; visit++) {
        TextCacheBucket& bucket = TextPageCache.buckets[(ticks + 1 + static_cast<std::uint32_t>(visit)) %
                                                        kTextCacheBucketCount];
        if (bucket.count <= kTextCacheKeptPages) continue;
        if (needed == 0) {
            freed += (bucket.count - kTextCacheKeptPages) * kTextCachePageCost;
            continue;
        }
        if (bucket.count > 100) request += static_cast<std::int64_t>(bucket.count / 8) * kTextCachePageCost;
        // Every bucket is asked for the whole request, not for what is left.
        std::int64_t pages = (request + kTextCachePageCost - 1) / kTextCachePageCost;
        if (pages > bucket.count - kTextCacheKeptPages) pages = bucket.count - kTextCacheKeptPages;
        // Walk to the last kept page, then drop what follows it.
        Handle keptLast = bucket.first;
        for (std::int64_t i = 1; i < bucket.count - pages; i++) keptLast = Record(keptLast)->next;
        Handle h = Record(keptLast)->next;
        Handle tail = keptLast;
        while (h != kNoHandle) {
            TextPageRecord* record = Record(h);
            const Handle next = record->next;
            // A page someone holds locked, or one that could not be written, stays.
            if (IsHandleLocked(h) || (record->dirty && (record->page > 0 || WriteTextPage(record->page, h) != 0))) {
                tail = h;
            } else {
                Record(tail)->next = next;
                SetPrevious(next, tail);
                bucket.count--;
                Forget(h);
                FreeRecord(h);
                freed += kTextCachePageCost;
            }
            h = next;
        }
        if (freed >= request) break;
    }
    // The wrap state composition keeps between lines is rebuilt on demand.
    if (const std::int32_t wrap = WrapCacheSize()) {
        freed += wrap;
        if (needed != 0) DisposeWrapEdges();
    }
    return freed;
}

void ResetTextPageCache(bool writeDirty) {
    for (TextCacheBucket& bucket : TextPageCache.buckets) {
        Handle h = bucket.first;
        while (h != kNoHandle) {
            const Handle next = Record(h)->next;
            if (writeDirty && Record(h)->dirty && Record(h)->page < 0) WriteTextPage(Record(h)->page, h);
            Forget(h);
            FreeRecord(h);
            h = next;
        }
        bucket = {};
    }
    Index().byPage.clear();
    Index().previous.clear();
}

std::int32_t CountCachedTextPages() {
    std::int32_t count = 0;
    for (const TextCacheBucket& bucket : TextPageCache.buckets) count += bucket.count;
    return count;
}

std::int32_t CountDirtyTextPages() { return gDirtyPages; }

void SetTextPageDirty(Handle cachePage, bool dirty) {
    if (TextPageRecord* record = Record(cachePage)) SetDirty(record, dirty);
}

void SetTextTickSource(TextTickSource source) { gTickSource = source; }

std::uint32_t GetTextCacheGeneration() { return gCacheGeneration; }
