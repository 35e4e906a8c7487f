#include "plugins/box_record_services.h"

#include <cstring>

#include "callbacks/callback_registry.h"
#include "geometry/paths/path_record.h"
#include "model/item_list.h"
#include "plugins/item_copy_records.h"
#include "plugins/item_entries.h"
#include "plugins/published_box_records.h"
#include "plugins/published_records.h"
#include "vennar_plugin.h"

namespace {

template <typename T>
void WriteAt(void* base, std::int32_t offset, T value) {
    std::memcpy(static_cast<std::uint8_t*>(base) + offset, &value, sizeof value);
}

bool IsShaped(const void* record) {
    std::uint16_t marker = 0;
    std::memcpy(&marker, record, 2);
    return marker == kShapedBoxMarker;
}

std::int16_t ReadRecord(const void* record, std::uint8_t* copy) {
    return IsShaped(record) ? CopyFromShapedBoxRecord(static_cast<const ShapedBoxRecord*>(record), copy)
                            : CopyFromBoxRecord(static_cast<const PublishedBoxRecord*>(record), copy, false);
}

std::int32_t DefaultsKind(const std::uint8_t* copy) {
    return ShapeInMask(copy[47], kLineShapeMask) ? -1 : copy[46];
}

// Runs the operation inside the older interface's call context.
template <typename F>
auto InOlderCall(F operation) {
    PushCallContext(true, kOlderInterfaceCallContext);
    auto result = operation();
    PushCallContext(false, kOlderInterfaceCallContext);
    return result;
}

std::int16_t Replace(const void* record, bool shaped, ItemRecord* item, std::uint32_t flag, std::uint32_t redraw) {
    if (!record) return kErrorBadPublishedRecord;
    if (!item) item = CurrentItem;
    if (!item) return static_cast<std::int16_t>(kCopyRefused);
    std::uint8_t copy[kLargestItemCopySize] = {};
    const std::int16_t read = shaped ? CopyFromShapedBoxRecord(static_cast<const ShapedBoxRecord*>(record), copy)
                                     : CopyFromBoxRecord(static_cast<const PublishedBoxRecord*>(record), copy, false);
    if (read != 0) return read;
    if (!shaped) {
        // The plain record's type code names a kind of its own; the live item's is meant.
        const bool recordPath = ShapeInMask(copy[47], kOwnPathShapeMask);
        const bool itemPath = ShapeInMask(item->shape, kOwnPathShapeMask);
        if (recordPath && !itemPath) {
            Handle path = kNoHandle;
            std::memcpy(&path, copy + 116, sizeof path);
            if (path != kNoHandle) FreeHandle(path);
            WriteAt<Handle>(copy, 116, kNoHandle);
        } else if (!recordPath && itemPath) {
            // A record without a figure keeps the item's own path.
            Handle path = NewEmptyPath();
            if (path == kNoHandle) return kMemoryFull;
            PathCopyInto(GetItemPath(item), path);
            WriteAt<Handle>(copy, 116, path);
        }
        // A file record read for a picture box stays with picture boxes.
        if (copy[46] == kItemPictureBox && item->kind != kItemPictureBox) {
            Handle file = kNoHandle;
            std::memcpy(&file, copy + 300, sizeof file);
            if (file != kNoHandle) FreeHandle(file);
            WriteAt<Handle>(copy, 300, kNoHandle);
        }
        copy[46] = item->kind;
        copy[47] = item->shape;
    }
    FillCopyFromItem(copy, DefaultsKind(copy), item);
    WriteAt<std::uint32_t>(copy, 12, GetItemId(item, 0));
    const std::int32_t result = InOlderCall([&] { return ReplaceItemFromCopy(copy, item, flag, redraw); });
    ReleaseCopyHandles(copy);
    return static_cast<std::int16_t>(result);
}

}  // namespace

PublishedBoxRecord* GetItemBoxRecord(PublishedBoxRecord* record, ItemRecord* item, std::uint32_t flag) {
    std::uint8_t copy[kLargestItemCopySize] = {};
    if (!MakeItemCopy(copy, item, flag)) return nullptr;
    if (!item) item = CurrentItem;
    const bool made = record == nullptr;
    if (made) record = static_cast<PublishedBoxRecord*>(AllocatePointerClear(sizeof(PublishedBoxRecord)));
    if (record && BoxRecordFromCopy(copy, record, false, item) != 0) {
        ReleaseBoxRecordHandles(record);
        if (made) FreePointer(record);
        record = nullptr;
    }
    DisposeItemCopyRecord(copy, 0);
    return record;
}

ShapedBoxRecord* GetItemShapedBoxRecord(ShapedBoxRecord* record, ItemRecord* item, std::uint32_t flag) {
    std::uint8_t copy[kLargestItemCopySize] = {};
    if (!MakeItemCopy(copy, item, flag)) return nullptr;
    const bool made = record == nullptr;
    if (made) record = static_cast<ShapedBoxRecord*>(AllocatePointerClear(sizeof(ShapedBoxRecord)));
    if (record && ShapedBoxRecordFromCopy(copy, record) != 0) {
        if (made) FreePointer(record);
        record = nullptr;
    }
    DisposeItemCopyRecord(copy, 0);
    return record;
}

std::int16_t ReplaceItemFromBoxRecord(PublishedBoxRecord* record, ItemRecord* item, std::uint32_t flag,
                                      std::uint32_t redraw) {
    return Replace(record, false, item, flag, redraw);
}

std::int16_t ReplaceItemFromShapedBoxRecord(ShapedBoxRecord* record, ItemRecord* item, std::uint32_t flag,
                                            std::uint32_t redraw) {
    return Replace(record, true, item, flag, redraw);
}

ItemRecord* NewItemFromBoxRecord(void* record, std::int32_t page, SpreadRecord* spread, std::uint32_t select) {
    if (!record) return nullptr;
    std::uint8_t copy[kLargestItemCopySize] = {};
    if (ReadRecord(record, copy) != 0) return nullptr;
    SetCopyDefaults(copy, DefaultsKind(copy));
    WriteAt<std::uint32_t>(copy, 12, 0);
    ItemRecord* item = InOlderCall([&] { return CreateItemFromCopy(copy, page, spread, select); });
    ReleaseCopyHandles(copy);
    return item;
}

ItemRecord* NewAnchoredItemFromRecord(void* record, TextBoxRecord* box, std::int32_t offset) {
    if (!record) return nullptr;
    std::uint8_t copy[kLargestItemCopySize] = {};
    if (ReadRecord(record, copy) != 0) return nullptr;
    SetCopyDefaults(copy, DefaultsKind(copy));
    WriteAt<std::uint32_t>(copy, 12, box ? GetItemId(box, 0) : 0);
    ItemRecord* item = InOlderCall([&] { return CreateAnchoredItemFromCopyEntry(copy, box, offset); });
    ReleaseCopyHandles(copy);
    return item;
}

PublishedBoxRecord* NewDefaultBoxRecord(std::uint32_t typeCode, std::uint32_t toolDefaults) {
    constexpr std::int8_t kKinds[16] = {0, 0, 1, 3, 5, 0, 0, 0, 0, -1, -1, 2, 4, 4, 4, 4};
    constexpr std::int8_t kShapes[16] = {1, 2, 5, 5, 5, 5, 6, 9, 10, -1, -1, 5, 5, 6, 9, 10};
    if (typeCode > 15 || kKinds[typeCode] < 0 || kKinds[typeCode] == kItemSpread) return nullptr;
    std::uint32_t kind = static_cast<std::uint32_t>(kKinds[typeCode]);
    // A module item is of the calling module's own item type.
    if (kind == kItemModule)
        if (const ModuleRecord* module = GetModuleRecord(GetCurrentModuleIndex());
            module && module->creatorEntry && *module->creatorEntry != 0)
            kind = *module->creatorEntry;
    std::uint8_t* copy = NewItemCopy(kind, static_cast<std::uint32_t>(kShapes[typeCode]), toolDefaults);
    if (!copy) return nullptr;
    auto* record = static_cast<PublishedBoxRecord*>(AllocatePointerClear(sizeof(PublishedBoxRecord)));
    if (record && BoxRecordFromCopy(copy, record, false) != 0) {
        ReleaseBoxRecordHandles(record);
        FreePointer(record);
        record = nullptr;
    }
    DisposeItemCopyRecord(copy, 1);
    return record;
}

ShapedBoxRecord* NewDefaultShapedBoxRecord(std::uint32_t kindCode, std::uint32_t shapeCode, std::uint32_t toolDefaults) {
    constexpr std::uint8_t kKinds[7] = {1, 2, 0, 3, 0, 4, 5};
    constexpr std::uint8_t kShapes[7] = {1, 2, 5, 6, 9, 11, 11};
    const std::uint32_t kind = kindCode < 7 ? kKinds[kindCode] : kindCode;
    const std::uint32_t shape = shapeCode < 7 ? kShapes[shapeCode] : shapeCode;
    std::uint8_t* copy = NewItemCopy(kind, shape, toolDefaults);
    if (!copy) return nullptr;
    auto* record = static_cast<ShapedBoxRecord*>(AllocatePointerClear(sizeof(ShapedBoxRecord)));
    if (record && ShapedBoxRecordFromCopy(copy, record) != 0) {
        FreePointer(record);
        record = nullptr;
    }
    DisposeItemCopyRecord(copy, 1);
    if (!record) return nullptr;
    auto* bytes = reinterpret_cast<std::uint8_t*>(record);
    if (record->kindCode == 6) {
        WriteAt<std::uint32_t>(bytes, 172, kind);
        bytes[176] = static_cast<std::uint8_t>(FindModuleByCreator(kind));
        bytes[177] = 1;
    }
    if (toolDefaults == 0) {
        bytes[9] = 1;
        WriteAt<std::uint32_t>(bytes, 10, 0);
        record->box.boxFlags &= static_cast<std::uint16_t>(~0x0011);
        if (record->shapeCode != 0) {
            WriteAt<std::uint32_t>(bytes, 154, 0);
            record->box.boxFlags &= static_cast<std::uint16_t>(~0x0071);
            WriteAt<Fixed>(bytes, 158, kFixedOne);
            bytes[162] = 1;
            bytes[163] = 128;
            WriteAt<Fixed>(bytes, 164, kFixedOne);
        }
        if (record->kindCode == 2) {
            WriteAt<std::uint16_t>(bytes, 158, 0);
            WriteAt<Fixed>(bytes, 154, kFixedOne);
            record->box.boxFlags = static_cast<std::uint16_t>((record->box.boxFlags & ~0x0040) | 0x0020);
        }
        if (record->kindCode == 3) {
            WriteAt<Fixed>(bytes, 180, 12 * kFixedOne);
            for (const std::int32_t at : {184, 188, 192, 196}) WriteAt<Fixed>(bytes, at, kFixedOne);
            bytes[208] = 1;
            bytes[209] = 0;
            WriteAt<std::uint32_t>(bytes, 210, 0);
            WriteAt<std::uint32_t>(bytes, 214, 0);
            std::uint16_t value;
            std::memcpy(&value, bytes + 178, 2);
            WriteAt<std::uint16_t>(bytes, 178, static_cast<std::uint16_t>(value & ~0x0018));
        }
        if (record->kindCode == 5) {
            std::uint16_t value;
            std::memcpy(&value, bytes + 240, 2);
            WriteAt<std::uint16_t>(bytes, 240, static_cast<std::uint16_t>(value & ~0x0400));
            WriteAt<Fixed>(bytes, 212, kFixedOne);
            WriteAt<Fixed>(bytes, 216, kFixedOne);
            for (const std::int32_t at : {196, 200, 204, 208}) WriteAt<std::uint32_t>(bytes, at, 0);
        }
        if (record->shapeCode == 3) WriteAt<Fixed>(bytes, 4, 36 * kFixedOne);
    }
    return record;
}

std::int32_t GetItemTypeCode(ItemRecord* item, FixedRect* out) {
    if (!item) item = CurrentItem;
    if (!item) return -1;
    if (out && ShapeInMask(item->shape, kBoxShapeMask)) {
        std::uint8_t copy[kLargestItemCopySize] = {};
        if (MakeItemCopy(copy, item, 0)) std::memcpy(out, copy + 116, sizeof *out);
    }
    return BoxTypeCode(item->kind, item->shape);
}

void DisposeBoxRecord(void* record, std::uint32_t freeRecord) {
    if (!record) return;
    if (IsShaped(record)) ReleaseShapedRecordHandles(static_cast<ShapedBoxRecord*>(record));
    else ReleaseBoxRecordHandles(static_cast<PublishedBoxRecord*>(record));
    if (freeRecord) FreePointer(record);
}
