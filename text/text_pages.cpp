#include "text/text_pages.h"

#include <cstring>

#include "model/document.h"
#include "platform/file_manager.h"
#include "system/window/window.h"
#include "text/scratch_file.h"

TextCachePage TextPageCache = {};

namespace {

TextTickSource gTickSource = nullptr;
std::uint32_t gCacheGeneration = 1;

int BucketOf(std::int16_t documentSlot, std::int32_t page) {
    if (page < 0) return static_cast<int>((0u - static_cast<std::uint32_t>(page)) % kTextCacheBucketCount);
    return static_cast<int>((static_cast<std::uint32_t>(page) + static_cast<std::uint32_t>(documentSlot) * 7u) %
                            kTextCacheBucketCount);
}

TextPageRecord* Record(Handle handle) { return DerefHandleAs<TextPageRecord>(handle); }

bool Matches(const TextPageRecord* record, std::int16_t documentSlot, std::int32_t page) {
    return record->page == page && (page < 0 || record->documentIndex == documentSlot);
}

// Unlinks the page from its bucket; *previous ends as the record before it (0 at the front).
bool Unlink(TextCacheBucket& bucket, Handle handle) {
    Handle previous = kNoHandle;
    for (Handle h = bucket.first; h != kNoHandle; h = Record(h)->next) {
        if (h == handle) {
            if (previous) Record(previous)->next = Record(h)->next;
            else bucket.first = Record(h)->next;
            Record(h)->next = kNoHandle;
            bucket.count--;
            return true;
        }
        previous = h;
    }
    return false;
}

void PushFront(TextCacheBucket& bucket, Handle handle) {
    Record(handle)->next = bucket.first;
    bucket.first = handle;
    bucket.count++;
}

Handle Find(std::int16_t documentSlot, std::int32_t page, bool moveToFront) {
    TextCacheBucket& bucket = TextPageCache.buckets[BucketOf(documentSlot, page)];
    Handle previous = kNoHandle;
    for (Handle h = bucket.first; h != kNoHandle; h = Record(h)->next) {
        TextPageRecord* record = Record(h);
        if (Matches(record, documentSlot, page)) {
            if (moveToFront && previous) {
                Record(previous)->next = record->next;
                record->next = bucket.first;
                bucket.first = h;
            }
            return h;
        }
        previous = h;
    }
    return kNoHandle;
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
    Record(handle)->dirty = 1;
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
    record->dirty = 1;
    PushFront(TextPageCache.buckets[BucketOf(record->documentIndex, newPage)], cachePage);
}

void DropCachedTextPage(std::int16_t documentSlot, std::int32_t page) {
    Handle handle = LookUpCachedTextPage(documentSlot, page);
    if (handle == kNoHandle) return;
    Unlink(TextPageCache.buckets[BucketOf(documentSlot, page)], handle);
    FreeHandle(handle);
    gCacheGeneration++;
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
    Record(cachePage)->dirty = 0;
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
        std::int64_t pages = (request - freed + kTextCachePageCost - 1) / kTextCachePageCost;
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
                bucket.count--;
                FreeHandle(h);
                gCacheGeneration++;
                freed += kTextCachePageCost;
            }
            h = next;
        }
        if (freed >= request) break;
    }
    return freed;
}

void ResetTextPageCache(bool writeDirty) {
    for (TextCacheBucket& bucket : TextPageCache.buckets) {
        Handle h = bucket.first;
        while (h != kNoHandle) {
            const Handle next = Record(h)->next;
            if (writeDirty && Record(h)->dirty && Record(h)->page < 0) WriteTextPage(Record(h)->page, h);
            FreeHandle(h);
            gCacheGeneration++;
            h = next;
        }
        bucket = {};
    }
}

std::int32_t CountCachedTextPages() {
    std::int32_t count = 0;
    for (const TextCacheBucket& bucket : TextPageCache.buckets) count += bucket.count;
    return count;
}

std::int32_t CountDirtyTextPages() {
    std::int32_t count = 0;
    for (const TextCacheBucket& bucket : TextPageCache.buckets)
        for (Handle h = bucket.first; h != kNoHandle; h = Record(h)->next) count += Record(h)->dirty ? 1 : 0;
    return count;
}

void SetTextTickSource(TextTickSource source) { gTickSource = source; }

std::uint32_t GetTextCacheGeneration() { return gCacheGeneration; }
