#include "shell/item_copy.h"

#include <cstring>

#include "geometry/items/item_caches.h"
#include "geometry/paths/path_record.h"
#include "model/geometry_snapshot.h"

namespace {

// A copy of a path the copy may own; a copy that cannot be made leaves none,
// so that the copy never frees the source's.
Handle OwnCopy(Handle path) {
    if (path == kNoHandle) return kNoHandle;
    Handle copy = path;
    PathReplaceWithCopy(&copy);
    return copy == path ? kNoHandle : copy;
}

}  // namespace

ItemRecord* CopyItemRecord(ItemRecord* source, ItemRecord* destination) {
    if (!source || source->kind >= kItemKindCount) return nullptr;
    if (!destination) {
        if (ToolScratchItem && ToolScratchItem->kind != source->kind) DisposeItemCopy(nullptr);
        if (!ToolScratchItem) ToolScratchItem = AllocItemRecord(source->kind, true);
        destination = ToolScratchItem;
        if (!destination) return nullptr;
    }
    std::memcpy(static_cast<void*>(destination), source, static_cast<std::size_t>(kItemRecordSize[source->kind]));
    // The cached shapes and regions belong to the source.
    std::memset(destination->caches, 0, sizeof destination->caches);
    destination->cacheFlags &= static_cast<std::uint16_t>(~kCacheBounds);
    destination->runaroundPath = OwnCopy(source->runaroundPath);
    if (ShapeInMask(source->shape, kOwnPathShapeMask)) destination->geometry.path = OwnCopy(source->geometry.path);
    if (TextBoxRecord* text = AsTextBox(destination)) {
        text->wrapAreaPath = kNoHandle;
        text->wrapAreaFlags[kWrapAreaComputed] = 0;
        text->cachedTextPath = kNoHandle;
        text->savedLines = kNoHandle;
    }
    if (PictureBoxRecord* picture = AsPictureBox(destination)) {
        picture->clippingPath = OwnCopy(AsPictureBox(source)->clippingPath);
        picture->purgeNext = picture->purgePrevious = kNoItem;
        picture->renderPath = kNoHandle;
        picture->renderRegion = 0;
        picture->renderOffscreen = 0;
        std::memset(picture->visibleCaches, 0, sizeof picture->visibleCaches);
    }
    return destination;
}

void DisposeItemCopy(ItemRecord* item) {
    const bool scratch = !item;
    if (scratch) item = ToolScratchItem;
    if (!item) return;
    DisposeHandleAndClear(&item->runaroundPath);
    if (TextBoxRecord* text = AsTextBox(item)) {
        DisposeHandleAndClear(&text->wrapAreaPath);
        DisposeHandleAndClear(&text->cachedTextPath);
    }
    if (PictureBoxRecord* picture = AsPictureBox(item)) DisposeHandleAndClear(&picture->clippingPath);
    if (ShapeInMask(item->shape, kOwnPathShapeMask)) DisposeHandleAndClear(&item->geometry.path);
    FreeRunaroundCache(item);
    FreeItemShapeCaches(item);
    std::memset(item->caches, 0, sizeof item->caches);
    item->group = kNoItem;
    if (scratch) {
        FreeItemRecord(item);
        ToolScratchItem = nullptr;
    }
}
