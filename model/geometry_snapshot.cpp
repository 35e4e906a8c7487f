#include "model/geometry_snapshot.h"

#include <cstring>

#include "model/group.h"
#include "model/item_caches.h"
#include "model/item_list.h"

Handle GeometrySnapshot = kNoHandle;
std::int32_t GeometrySnapshotCursor = 0;
Handle UndoGeometrySnapshot = kNoHandle;
ItemRecord* ToolScratchItem = nullptr;
ItemRecord* ToolScratchSource = nullptr;

namespace {

constexpr std::int32_t kEntrySize = static_cast<std::int32_t>(sizeof(GeometrySnapshotEntry));
constexpr std::int32_t kInitialEntries = 5;
constexpr std::int32_t kGrowthEntries = 25;

std::int32_t Capacity(Handle list) { return GetHandleSize(list) / kEntrySize; }
GeometrySnapshotEntry* Entries(Handle list) { return DerefHandleAs<GeometrySnapshotEntry>(list); }

bool OwnsPath(const GeometrySnapshotEntry& entry) {
    return ShapeInMask(entry.shape, kOwnPathShapeMask) && entry.geometry.path != kNoHandle;
}

void DropPathCopy(GeometrySnapshotEntry& entry) {
    if (OwnsPath(entry)) DisposeHandleAndClear(&entry.geometry.path);
}

bool Grow(Handle list) {
    const std::int32_t old = Capacity(list);
    UnlockHandle(list);
    const bool ok = ResizeHandle(list, (old + kGrowthEntries) * kEntrySize);
    LockHandle(list);
    if (!ok) return false;
    std::memset(Entries(list) + old, 0, static_cast<std::size_t>(kGrowthEntries * kEntrySize));
    return true;
}

void Append(ItemRecord* item) {
    if (GeometrySnapshotCursor + 2 > Capacity(GeometrySnapshot) && !Grow(GeometrySnapshot)) return;
    GeometrySnapshotEntry* entries = Entries(GeometrySnapshot);
    DropPathCopy(entries[GeometrySnapshotCursor]);
    FillGeometrySnapshotEntry(item, &entries[GeometrySnapshotCursor]);
    GeometrySnapshotCursor++;
    GeometrySnapshotEntry& terminator = entries[GeometrySnapshotCursor];
    DropPathCopy(terminator);
    terminator.item = kNoItem;
}

void AppendWithDependants(ItemRecord* item) {
    Append(item);
    if (TextBoxRecord* box = AsTextBox(item)) {
        ItemRecord* cursor = GetPreviousItem(box, false);
        for (int i = 0; i < box->anchoredCount && cursor; i++) {
            ItemRecord* before = GetPreviousItem(cursor, true);
            if (cursor->anchorId != 0) AppendWithDependants(cursor);
            cursor = before;
        }
    }
    if (GroupRecord* group = AsGroup(item)) {
        for (std::int16_t i = group->memberCount - 1; i >= 0; i--) {
            if (ItemRecord* member = GetGroupMember(group, i)) AppendWithDependants(member);
        }
    }
}

void FreeList(Handle* list) {
    if (*list == kNoHandle) return;
    const std::int32_t capacity = Capacity(*list);
    GeometrySnapshotEntry* entries = Entries(*list);
    for (std::int32_t i = 0; i < capacity; i++) DropPathCopy(entries[i]);
    FreeHandle(*list);
    *list = kNoHandle;
}

}  // namespace

void FillGeometrySnapshotEntry(ItemRecord* item, GeometrySnapshotEntry* entry) {
    entry->item = RefOf(item);
    entry->angle = item->angle;
    entry->skew = item->skew;
    entry->frameWidth = item->frameWidth;
    entry->masterItemNumber = item->masterItemNumber;
    entry->flipH = (item->itemFlags & kItemFlipHorizontal) ? 1 : 0;
    entry->flipV = (item->itemFlags & kItemFlipVertical) ? 1 : 0;
    entry->shape = item->shape;
    entry->arrowheads = static_cast<std::uint8_t>((item->lineFlags >> 2) & 0x0F);
    entry->spare = 0;
    if (ShapeInMask(item->shape, kStraightLineMask)) {
        entry->geometry = {};
        entry->geometry.ends[0] = item->geometry.ends[0];
        entry->geometry.ends[1] = item->geometry.ends[1];
    } else if (ShapeInMask(item->shape, kOwnPathShapeMask)) {
        entry->geometry = {};
        Handle copy = item->geometry.path;
        if (copy != kNoHandle && CloneHandleInPlace(&copy) != 0) copy = kNoHandle;
        entry->geometry.path = copy;
    } else if (ShapeInMask(item->shape, kBoxShapeMask) || item->kind == kItemGroup) {
        entry->geometry = {};
        entry->geometry.box = item->geometry.box;
    }
}

void SaveItemGeometry(ItemRecord* item, bool first) {
    if (!item) return;
    if (GeometrySnapshot == kNoHandle) {
        GeometrySnapshot = AllocateHandleClear(kInitialEntries * kEntrySize);
        if (GeometrySnapshot == kNoHandle) return;
        LockHandle(GeometrySnapshot);
        GeometrySnapshotCursor = 0;
    }
    if (first) {
        GeometrySnapshotCursor = 0;
        GroupRecord* group = GroupAt(item->group);
        if (group && (group->groupFlags & kGroupConstrained) && GetGroupMember(group, 0) == item && ToolScratchItem &&
            ToolScratchItem->group == RefOf(item)) {
            Append(ToolScratchItem);
        }
    }
    AppendWithDependants(item);
}

void RestoreItemGeometry() {
    if (GeometrySnapshot == kNoHandle) return;
    const std::int32_t capacity = Capacity(GeometrySnapshot);
    for (std::int32_t i = 0; i < capacity; i++) {
        const GeometrySnapshotEntry entry = Entries(GeometrySnapshot)[i];
        ItemRecord* item = ItemAt(entry.item);
        if (entry.item == kNoItem) break;
        if (!item) continue;
        item->angle = entry.angle;
        item->skew = entry.skew;
        item->frameWidth = entry.frameWidth;
        item->masterItemNumber = entry.masterItemNumber;
        item->itemFlags = static_cast<std::uint16_t>((item->itemFlags & ~(kItemFlipHorizontal | kItemFlipVertical)) |
                                                     (entry.flipH ? kItemFlipHorizontal : 0) |
                                                     (entry.flipV ? kItemFlipVertical : 0));
        item->lineFlags = static_cast<std::uint8_t>((item->lineFlags & ~0x3C) | (entry.arrowheads << 2));
        if (ShapeInMask(item->shape, kStraightLineMask)) {
            item->geometry.ends[0] = entry.geometry.ends[0];
            item->geometry.ends[1] = entry.geometry.ends[1];
            InvalidateItemCaches(item, 0x8080);
        } else if (ShapeInMask(item->shape, kOwnPathShapeMask)) {
            if (OwnsPath(entry) && item->geometry.path != kNoHandle) CopyHandleData(entry.geometry.path, item->geometry.path);
            InvalidateItemCaches(item, 0x8080);
        } else if (ShapeInMask(item->shape, kBoxShapeMask) || item->kind == kItemGroup) {
            // Through the box setter, so that what was cached from the box's
            // content at the trial geometry (its wrap, its picture) goes too.
            SetItemBoxRect(item, entry.geometry.box, true);
        } else {
            InvalidateItemCaches(item, 0x8080);
        }
    }
}

void FreeItemGeometrySnapshot() {
    FreeList(&GeometrySnapshot);
    GeometrySnapshotCursor = 0;
}

void KeepGeometrySnapshotForUndo(bool keep) {
    FreeList(&UndoGeometrySnapshot);
    if (!keep || GeometrySnapshot == kNoHandle) return;
    const std::int32_t count = GeometrySnapshotCursor + 1;
    Handle kept = AllocateHandleClear(count * kEntrySize);
    if (kept == kNoHandle) return;
    std::memcpy(Entries(kept), Entries(GeometrySnapshot), static_cast<std::size_t>(count * kEntrySize));
    GeometrySnapshotEntry* entries = Entries(kept);
    for (std::int32_t i = 0; i < count; i++) {
        if (entries[i].item == kNoItem) {
            entries[i] = {};
            break;
        }
        if (OwnsPath(entries[i]) && CloneHandleInPlace(&entries[i].geometry.path) != 0) entries[i].geometry.path = kNoHandle;
    }
    UndoGeometrySnapshot = kept;
}

void SaveItemGeometryTree(ItemRecord* item) {
    if (!item || GeometrySnapshot == kNoHandle) return;
    SaveItemGeometry(item, true);
    if (GroupRecord* group = AsGroup(item)) {
        for (std::int16_t i = group->memberCount - 1; i >= 0; i--) SaveItemGeometryTree(GetGroupMember(group, i));
    }
}

std::int32_t CountSnapshotEntries(Handle list) {
    const std::int32_t capacity = Capacity(list);
    std::int32_t n = 0;
    while (n < capacity && Entries(list)[n].item != kNoItem) n++;
    return n;
}

void UndoItemGeometryChange() {
    if (UndoGeometrySnapshot == kNoHandle || CountSnapshotEntries(UndoGeometrySnapshot) == 0) return;
    ItemRecord* first = ItemAt(Entries(UndoGeometrySnapshot)[0].item);
    if (!first) return;
    if (GroupRecord* group = GroupAt(first->group); group && (group->groupFlags & kGroupConstrained) &&
                                                     GetGroupMember(group, 0) == first) {
        first = group;
    }
    FreeItemGeometrySnapshot();
    SaveItemGeometry(first, true);
    Handle present = GeometrySnapshot;
    UnlockHandle(UndoGeometrySnapshot);
    GeometrySnapshot = UndoGeometrySnapshot;
    LockHandle(GeometrySnapshot);
    GeometrySnapshotCursor = CountSnapshotEntries(GeometrySnapshot);
    RestoreItemGeometry();
    UnlockHandle(present);
    UndoGeometrySnapshot = present;
    FreeItemGeometrySnapshot();
}

void ForgetItemGeometryForUndo(const ItemRecord* item) {
    if (!item || UndoGeometrySnapshot == kNoHandle) return;
    const std::int32_t count = CountSnapshotEntries(UndoGeometrySnapshot);
    for (std::int32_t i = 0; i < count; i++) {
        if (Entries(UndoGeometrySnapshot)[i].item == RefOf(item)) {
            KeepGeometrySnapshotForUndo(false);
            return;
        }
    }
}
