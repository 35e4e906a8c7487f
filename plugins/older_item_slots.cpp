#include "plugins/older_item_slots.h"
#include "callbacks/host_function_address.h"

#include <algorithm>
#include <cstring>

#include "callbacks/callback_registry.h"
#include "callbacks/host_api_table.h"
#include "editing/clipboard_document.h"
#include "geometry/paths/path_record.h"
#include "model/geometry_snapshot.h"
#include "model/item.h"
#include "model/item_list.h"
#include "model/item_outline.h"
#include "model/tagged_data.h"
#include "model/view_state.h"
#include "pictures/picture_clip.h"
#include "platform/memory.h"
#include "plugins/box_record_services.h"
#include "plugins/item_copy_records.h"
#include "plugins/item_entries.h"
#include "plugins/numbered_text_operations.h"
#include "plugins/published_copies.h"
#include "plugins/published_box_records.h"
#include "plugins/published_records.h"
#include "system/draw/draw.h"
#include "text/composition_records.h"
#include "text/reflow.h"

namespace {

using Arg = std::uintptr_t;

// The answer words: a signed result widens to 32 bits, as every slot does.
Arg Signed(std::int32_t value) { return static_cast<std::uint32_t>(value); }
template <typename T>
Arg Address(T* pointer) {
    return reinterpret_cast<Arg>(pointer);
}

// The item a module's reference names: false when it names no live item
// (a deleted item's copy, or an address that is neither item nor copy).
// Null stays null.
bool TakeItem(Arg reference, ItemRecord** out) {
    *out = nullptr;
    if (reference == 0) return true;
    *out = ReferencedLiveItem(reference);
    return *out != nullptr;
}

// ---- Box records ------------------------------------------------------------

Arg GetItemBoxRecordSlot(Arg record, Arg reference, Arg flag) {
    ItemRecord* item = nullptr;
    if (!TakeItem(reference, &item)) return 0;
    return Address(GetItemBoxRecord(reinterpret_cast<PublishedBoxRecord*>(record), item,
                                    static_cast<std::uint32_t>(flag)));
}

Arg GetItemShapedBoxRecordSlot(Arg record, Arg reference, Arg flag) {
    ItemRecord* item = nullptr;
    if (!TakeItem(reference, &item)) return 0;
    return Address(GetItemShapedBoxRecord(reinterpret_cast<ShapedBoxRecord*>(record), item,
                                          static_cast<std::uint32_t>(flag)));
}

// A replacement that asked for a redraw leaves the document window's port
// current again, with the view origin reset unless the caller runs in the
// context that keeps its own origin.
constexpr std::uint16_t kKeepsViewOriginContext = 1002;
void AfterRedraw(std::uint32_t redraw) {
    if (redraw == 0) return;
    UseCurrentDocumentPort();
    if (!IsInCallContext(kKeepsViewOriginContext)) ResetViewOrigin();
}

Arg ReplaceItemFromBoxRecordSlot(Arg record, Arg reference, Arg flag, Arg redraw) {
    ItemRecord* item = nullptr;
    if (!TakeItem(reference, &item)) return Signed(kCopyRefused);
    const std::int16_t result = ReplaceItemFromBoxRecord(reinterpret_cast<PublishedBoxRecord*>(record), item,
                                                         static_cast<std::uint32_t>(flag),
                                                         static_cast<std::uint32_t>(redraw));
    AfterRedraw(static_cast<std::uint32_t>(redraw));
    return Signed(result);
}

Arg ReplaceItemFromShapedBoxRecordSlot(Arg record, Arg reference, Arg flag, Arg redraw) {
    ItemRecord* item = nullptr;
    if (!TakeItem(reference, &item)) return Signed(kCopyRefused);
    const std::int16_t result = ReplaceItemFromShapedBoxRecord(reinterpret_cast<ShapedBoxRecord*>(record), item,
                                                               static_cast<std::uint32_t>(flag),
                                                               static_cast<std::uint32_t>(redraw));
    AfterRedraw(static_cast<std::uint32_t>(redraw));
    return Signed(result);
}

Arg NewItemFromBoxRecordSlot(Arg record, Arg page, Arg spreadReference, Arg select) {
    ItemRecord* spread = nullptr;
    if (!TakeItem(spreadReference, &spread)) return 0;
    if (spread && spread->kind != kItemSpread) return 0;
    return Address(NewItemFromBoxRecord(reinterpret_cast<void*>(record), static_cast<std::int32_t>(page),
                                        static_cast<SpreadRecord*>(spread), static_cast<std::uint32_t>(select)));
}

Arg NewAnchoredItemFromRecordSlot(Arg record, Arg boxReference, Arg offset) {
    ItemRecord* box = nullptr;
    if (!TakeItem(boxReference, &box)) return 0;
    // Null is the current text box, whose id the copy then carries.
    if (!box) box = AsTextBox(CurrentItem);
    if (box && !IsTextBox(box)) return 0;
    return Address(NewAnchoredItemFromRecord(reinterpret_cast<void*>(record), static_cast<TextBoxRecord*>(box),
                                             static_cast<std::int32_t>(offset)));
}

Arg NewDefaultBoxRecordSlot(Arg typeCode, Arg toolDefaults) {
    return Address(NewDefaultBoxRecord(static_cast<std::uint32_t>(typeCode), static_cast<std::uint32_t>(toolDefaults)));
}

Arg NewDefaultShapedBoxRecordSlot(Arg kindCode, Arg shapeCode, Arg toolDefaults) {
    return Address(NewDefaultShapedBoxRecord(static_cast<std::uint32_t>(kindCode), static_cast<std::uint32_t>(shapeCode),
                                             static_cast<std::uint32_t>(toolDefaults)));
}

// A text record's area is a path handle or a region; the record's own
// release frees handles, so a region the module put there is deleted here.
void DeleteAreaRegion(void* record) {
    auto* bytes = static_cast<std::uint8_t*>(record);
    std::uint16_t marker = 0;
    std::memcpy(&marker, bytes, sizeof marker);
    const bool shaped = marker == kShapedBoxMarker;
    if (shaped ? bytes[2] != 3 : bytes[0] != 3) return;
    const std::size_t at = shaped ? 238 : 230;
    std::uint32_t area = 0;
    std::memcpy(&area, bytes + at, sizeof area);
    if (area == 0 || GetHandleSize(area) > 0 || sys::GetDrawingObjectKind(area) != sys::kObjectRegion) return;
    sys::DeleteDrawingObject(area);
    area = 0;
    std::memcpy(bytes + at, &area, sizeof area);
}

Arg DisposeBoxRecordSlot(Arg record, Arg freeRecord) {
    if (record) DeleteAreaRegion(reinterpret_cast<void*>(record));
    DisposeBoxRecord(reinterpret_cast<void*>(record), static_cast<std::uint32_t>(freeRecord));
    return 0;
}

// ---- Item questions ---------------------------------------------------------

constexpr std::uint16_t kFlagsKeepsOwnRect = 0x0020;  // flags word bit 5

// The type code older modules are told for an item. Unlike the code a box
// record carries, a hidden path line (shape 3) answers as an orthogonal
// line (1).
std::int32_t ItemTypeCode(const ItemRecord* item) {
    constexpr std::int16_t kPlainByShape[13] = {5, 0, 1, 1, 0, 5, 6, 6, 6, 7, 8, 8, 5};
    constexpr std::int16_t kPictureByShape[13] = {12, 0, 1, 1, 0, 12, 13, 13, 13, 14, 15, 15, 12};
    if (item->kind == kItemPlain || item->kind == kItemPictureBox) {
        if (item->shape > kShapeModuleRect) return -1;
        return (item->kind == kItemPlain ? kPlainByShape : kPictureByShape)[item->shape];
    }
    return BoxTypeCode(item->kind, item->shape);
}

Arg GetItemTypeCodeSlot(Arg reference, Arg rect) {
    ItemRecord* item = nullptr;
    if (!TakeItem(reference, &item)) return Signed(-1);
    if (!item) item = CurrentItem;
    if (!item) return Signed(-1);
    // A box's published rectangle: the outer shape rectangle inset by 1.0
    // and moved up and left by 1.0, as in an item copy.
    if (rect && !ShapeInMask(item->shape, kLineShapeMask) && item->kind != kItemSpread &&
        !(item->flags & kFlagsKeepsOwnRect) && !ShapeInMask(item->shape, kOwnPathShapeMask)) {
        FixedRect outer{};
        GetItemShapeRect(item, &outer, true);
        outer.bottom -= 2 * kFixedOne;
        outer.right -= 2 * kFixedOne;
        std::memcpy(reinterpret_cast<void*>(rect), &outer, sizeof outer);
    }
    return Signed(ItemTypeCode(item));
}

bool HasPath(const ItemRecord* item) {
    const std::uint8_t type = item->runaroundType;
    return type != 0 && type != 1;
}

Arg HasRunaroundPathSlot(Arg reference) {
    ItemRecord* item = nullptr;
    return TakeItem(reference, &item) && item && HasPath(item) ? 1 : 0;
}

Arg GetRunaroundSubPathCountSlot(Arg reference) {
    ItemRecord* item = nullptr;
    if (!TakeItem(reference, &item) || !item || !HasPath(item)) return 0;
    const Handle path = GetRunaroundPath(item);
    if (path == kNoHandle || GetHandleSize(path) < kPathHeaderSize) return 0;
    return Signed(DerefHandleAs<const PathRecord>(path)->subPathCount);
}

Arg ResolveItemCopySlot(Arg reference) {
    std::uintptr_t resolved = reference;
    return ResolveItemReference(&resolved);
}

// ---- Tagged data ------------------------------------------------------------

constexpr std::uint32_t kNameTag = MakeTag("Vnam");
constexpr std::uint32_t kNamedTag = MakeTag("Vnan");
constexpr std::int32_t kNameBlock = 32;

bool SameTag(std::uint32_t a, std::uint32_t b) { return ((a ^ b) & ~kTagFlagBit) == 0; }

// Pages and documents are named by number, not by an item reference.
bool IsItemSelector(Arg selector) {
    const auto kind = static_cast<std::int16_t>(selector);
    return kind != kTaggedPage && kind != kTaggedDocument;
}
bool IsItemNameTag(Arg tag, Arg selector) {
    return SameTag(static_cast<std::uint32_t>(tag), kNamedTag) && IsItemSelector(selector);
}
bool TakeTaggedObject(Arg object, Arg selector, TaggedObject* out) {
    if (!IsItemSelector(selector)) {
        *out = object;
        return true;
    }
    ItemRecord* item = nullptr;
    if (!TakeItem(object, &item)) return false;
    *out = TaggedItem(item);
    return true;
}

// Tag Vnan answers the item's unique id (made when missing) followed by its
// 32-byte name block, as much of it as the buffer holds.
Arg ReadItemTaggedDataSlot(Arg object, Arg selector, Arg tag, Arg buffer, Arg size) {
    TaggedObject target = 0;
    if (!TakeTaggedObject(object, selector, &target)) return Signed(-1);
    const std::int32_t room = static_cast<std::int32_t>(size);
    if (!IsItemNameTag(tag, selector))
        return Signed(ReadTaggedData(target, static_cast<std::int16_t>(selector), static_cast<std::uint32_t>(tag),
                                     reinterpret_cast<void*>(buffer), room));
    ItemRecord* item = reinterpret_cast<ItemRecord*>(target);
    std::uint8_t block[4 + kNameBlock] = {};
    const std::int32_t read = ReadTaggedData(TaggedItem(item), kTaggedItem, kNameTag, block + 4, kNameBlock);
    if (read < 0) return Signed(-1);
    const std::uint32_t id = EnsureItemId(item);
    std::memcpy(block, &id, sizeof id);
    if (buffer && room > 0)
        std::memcpy(reinterpret_cast<void*>(buffer), block, static_cast<std::size_t>(room < 36 ? room : 36));
    return Signed(read + 2);
}

Arg GetTaggedDataOfItemSlot(Arg object, Arg selector, Arg tag) {
    TaggedObject target = 0;
    if (!TakeTaggedObject(object, selector, &target)) return 0;
    return GetTaggedData(target, static_cast<std::int16_t>(selector), static_cast<std::uint32_t>(tag));
}

Arg SetTaggedDataOfItemSlot(Arg object, Arg selector, Arg tag, Arg data) {
    TaggedObject target = 0;
    if (!TakeTaggedObject(object, selector, &target)) return Signed(kTaggedNoObject);
    const auto handle = static_cast<Handle>(data);
    const auto kind = static_cast<std::int16_t>(selector);
    if (handle == kNoHandle && IsItemNameTag(tag, selector)) SetTaggedData(target, kTaggedItem, kNameTag, kNoHandle);
    return Signed(SetTaggedData(target, kind, static_cast<std::uint32_t>(tag), handle));
}

// ---- Lines of a text box -----------------------------------------------------

std::int16_t MemoryErrorOr(std::int16_t fallback) {
    const MemoryError error = GetMemoryError();
    return error != 0 ? static_cast<std::int16_t>(error) : fallback;
}

Arg ReplaceStoryFromPublishedLinesSlot(Arg reference, Arg published, Arg value) {
    ItemRecord* item = nullptr;
    if (!TakeItem(reference, &item)) return Signed(kErrorBadPublishedRecord);
    TextBoxRecord* box = AsTextBox(item ? item : CurrentItem);
    // No table is no request to drop every line.
    if (!box || static_cast<Handle>(published) == kNoHandle) return Signed(kErrorBadPublishedRecord);
    const Handle lines = AllocateEmptyHandle();
    if (lines == kNoHandle) return Signed(MemoryErrorOr(kMemoryFull));
    std::int16_t result = LineTableFromPublished(static_cast<Handle>(published), lines);
    if (result == 0) result = static_cast<std::int16_t>(ReplaceTextOfStory(box, lines, static_cast<std::int32_t>(value)));
    FreeHandle(lines);
    return Signed(result);
}

// ---- Fixed answers ----------------------------------------------------------

// Each takes its item reference and computes nothing else.
void Take(Arg reference) {
    ItemRecord* item = nullptr;
    TakeItem(reference, &item);
}

Arg LegacyItemQuerySlot(Arg item, Arg, Arg first, Arg, Arg, Arg second) {
    Take(item);
    if (first) *reinterpret_cast<std::uint8_t*>(first) = 0;
    if (second) *reinterpret_cast<std::uint8_t*>(second) = 1;
    return 0;
}

Arg LegacyItemValueSlot(Arg item, Arg, Arg out) {
    Take(item);
    if (out) std::memset(reinterpret_cast<void*>(out), 0, sizeof(std::uint16_t));
    return 0;
}

Arg LegacyItemCheckSlot(Arg item, Arg, Arg) {
    Take(item);
    return 0;
}

Arg LegacyItemBoxQuerySlot(Arg, Arg item, Arg, Arg, Arg, Arg flag, Arg value) {
    Take(item);
    if (flag) *reinterpret_cast<std::uint8_t*>(flag) = 1;
    if (value) std::memset(reinterpret_cast<void*>(value), 0, sizeof(std::uint32_t));
    return 0;
}

Arg LegacyItemLinkSlot(Arg item, Arg) {
    Take(item);
    return Signed(-1);
}

template <typename F>
HostSlotRoutine Routine(F* function) {
    return reinterpret_cast<HostSlotRoutine>(function);
}

}  // namespace

HostSlotRoutine ItemSlotRoutine(const char* name) {
    struct Entry {
        const char* name;
        HostSlotRoutine routine;
    };
    static const Entry entries[] = {
        {"GetItemBoxRecord", Routine(&GetItemBoxRecordSlot)},
        {"GetItemShapedBoxRecord", Routine(&GetItemShapedBoxRecordSlot)},
        {"ReplaceItemFromBoxRecord", Routine(&ReplaceItemFromBoxRecordSlot)},
        {"ReplaceItemFromShapedBoxRecord", Routine(&ReplaceItemFromShapedBoxRecordSlot)},
        {"NewItemFromBoxRecord", Routine(&NewItemFromBoxRecordSlot)},
        {"NewAnchoredItemFromRecord", Routine(&NewAnchoredItemFromRecordSlot)},
        {"NewDefaultBoxRecord", Routine(&NewDefaultBoxRecordSlot)},
        {"NewDefaultShapedBoxRecord", Routine(&NewDefaultShapedBoxRecordSlot)},
        {"DisposeBoxRecord", Routine(&DisposeBoxRecordSlot)},
        {"GetItemTypeCode", Routine(&GetItemTypeCodeSlot)},
        {"HasRunaroundPath", Routine(&HasRunaroundPathSlot)},
        {"GetRunaroundSubPathCount", Routine(&GetRunaroundSubPathCountSlot)},
        {"ResolveItemCopy", Routine(&ResolveItemCopySlot)},
        {"ReadItemTaggedData", Routine(&ReadItemTaggedDataSlot)},
        {"GetTaggedDataOfItem", Routine(&GetTaggedDataOfItemSlot)},
        {"SetTaggedDataOfItem", Routine(&SetTaggedDataOfItemSlot)},
        {"ReplaceStoryFromPublishedLines", Routine(&ReplaceStoryFromPublishedLinesSlot)},
        {"LegacyItemQuery", Routine(&LegacyItemQuerySlot)},
        {"LegacyItemValue", Routine(&LegacyItemValueSlot)},
        {"LegacyItemCheck", Routine(&LegacyItemCheckSlot)},
        {"LegacyItemBoxQuery", Routine(&LegacyItemBoxQuerySlot)},
        {"LegacyGetItemLink", Routine(&LegacyItemLinkSlot)},
        {"LegacySetItemLink", Routine(&LegacyItemLinkSlot)},
    };
    for (const Entry& entry : entries)
        if (std::strcmp(entry.name, name) == 0) return entry.routine;
    return 0;
}

void GetScratchItemRecord(void* out) {
    if (!out) return;
    constexpr std::int32_t kScratchRecordSize = 452;
    static_assert(kItemRecordSize[kItemPictureBox] == kScratchRecordSize, "the largest item record");
    auto* bytes = static_cast<std::uint8_t*>(out);
    std::memset(bytes, 0, kScratchRecordSize);
    if (const ItemRecord* item = ToolScratchItem; item && item->kind < kItemKindCount)
        std::memcpy(bytes, item, static_cast<std::size_t>(kItemRecordSize[item->kind]));
}

void RegisterOlderItemEntries() {
    RegisterHostFunction(220, HostAddress<&GetScratchItemRecord>());
    RegisterHostFunction(2022, HostAddress<&StoreItemInSpread>());
}
