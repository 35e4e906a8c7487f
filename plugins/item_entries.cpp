#include "plugins/item_entries.h"
#include "callbacks/host_function_address.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "callbacks/callback_registry.h"
#include "callbacks/host_api_table.h"
#include "editing/item_redraw.h"
#include "editing/track_record.h"
#include "geometry/tool_state.h"
#include "geometry/regions/shape_region.h"
#include "model/document.h"
#include "model/group.h"
#include "model/geometry_snapshot.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/item_outline.h"
#include "model/item_rewrap.h"
#include "model/marching_outline.h"
#include "model/master_links.h"
#include "model/outline_settings.h"
#include "model/page_dialogs.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/tagged_data.h"
#include "model/text_records.h"
#include "model/view_state.h"
#include "pictures/picture_clip.h"
#include "platform/graphics_port.h"
#include "plugins/item_copy_records.h"
#include "plugins/preference_field_entries.h"
#include "plugins/published_copies.h"
#include "text/anchored_items.h"
#include "text/special_text.h"
#include "ui/pending_error.h"
#include "vennar_plugin.h"
#include "vennar_published_records.h"

namespace {

constexpr std::uint32_t kNameTag = MakeTag("Vnam");
constexpr std::int32_t kNameBlock = 32;
constexpr std::uint8_t kLongestName = 31;
constexpr std::uint16_t kWalkSkipsItem = 0x0008;  // flags word bit 3
constexpr std::uint32_t kWalkCalls = 0x1, kWalkLiveItems = 0x2, kWalkMastersFirst = 0x4;

ItemRecord* OrCurrent(ItemRecord* item) { return item ? item : CurrentItem; }

bool IsKind(ItemRecord* item, std::uint8_t kind) { return item && item->kind == kind; }

bool Anchored(ItemRecord* item) { return item && item->anchorId != 0; }

// The document's link-source mark as a change of tool keeps it.
std::int16_t LinkMarkFlag() {
    return CurrentDocument && (CurrentDocument->documentFlags & kWindowFlagMarchingOutline) ? 1 : 0;
}

// The top-level items of a spread in stacking order.
std::vector<ItemRecord*> TopLevelItems(SpreadRecord* spread) {
    std::vector<ItemRecord*> items;
    for (ItemRecord* item = ItemAt(spread->next); item; item = ItemAt(item->next))
        if (item->group == kNoItem) items.push_back(item);
    return items;
}

bool HasName(ItemRecord* item, std::uint8_t* block) {
    return ReadTaggedData(TaggedItem(item), kTaggedItem, kNameTag, block, kNameBlock) > 0;
}

struct SpreadWalkRecord {
    CallbackHeader header;
    SpreadRecord* spread;
};

// One spread of the walk; false when the procedure stopped it.
bool WalkSpread(SpreadRecord* spread, ItemWalkProcedure procedure, std::uint32_t flags, std::int16_t* answer) {
    SpreadWalkRecord before{{kCallbackSpreadWalkStart, 0}, spread};
    DispatchModuleCallback(kTargetEveryone, kCallbackSpreadWalkStart, &before);
    bool going = true;
    if ((flags & kWalkCalls) && procedure) {
        const std::vector<ItemRecord*> items = TopLevelItems(spread);
        // Copies are made one at a time in a buffer of the largest size.
        std::uint8_t copy[kLargestItemCopySize];
        for (auto it = items.rbegin(); it != items.rend() && going; ++it) {
            if (flags & kWalkLiveItems) {
                *answer = procedure(*it);
            } else {
                if ((*it)->flags & kWalkSkipsItem) continue;
                std::memset(copy, 0, sizeof copy);
                if (!MakeItemCopy(copy, *it, 0)) continue;
                // The path the copy was given is released after the call,
                // whatever the procedure did to the copy's shape or bytes.
                Handle path = kNoHandle;
                if (ShapeInMask(copy[47], kOwnPathShapeMask)) std::memcpy(&path, copy + 116, sizeof path);
                *answer = procedure(copy);
                if (path != kNoHandle) FreeHandle(path);
            }
            going = *answer == 0;
        }
    }
    SpreadWalkRecord after{{kCallbackSpreadWalkEnd, 0}, spread};
    DispatchModuleCallback(kTargetEveryone, kCallbackSpreadWalkEnd, &after);
    return going;
}

std::uint32_t ItemWalkService(std::int32_t selector, std::int32_t a, std::int32_t b, std::uintptr_t c,
                              std::uint32_t d) {
    if (selector == 1) ForEachItem(a, b, reinterpret_cast<ItemWalkProcedure>(c), d);
    return 0;
}

}  // namespace

std::uint32_t IsTextBox(ItemRecord* item) { return IsKind(item, kItemTextBox); }
std::uint32_t IsGroup(ItemRecord* item) { return IsKind(item, kItemGroup); }
// Bit 0 of the group's own flags: a temporary group of selected items.
std::uint32_t IsGroupFlagSet(ItemRecord* item) {
    const GroupRecord* group = AsGroup(item);
    return group && (group->groupFlags & kGroupTemporary) ? 1 : 0;
}
std::int32_t GetItemKind(ItemRecord* item) { return item ? item->kind : -1; }
std::uint32_t IsPictureBox(ItemRecord* item) { return IsKind(item, kItemPictureBox); }
std::uint32_t IsPluginItem(ItemRecord* item) { return IsKind(item, kItemModule); }
std::uint32_t IsEmptyBox(ItemRecord* item) { return IsKind(item, kItemPlain) && item->shape >= 5 && item->shape <= 9; }
std::uint32_t IsAnchoredItem(ItemRecord* item) { return Anchored(item); }
std::uint32_t IsAnchoredBit1Clear(ItemRecord* item) { return Anchored(item) && !(item->itemFlags & 0x0002); }
std::uint32_t IsAnchoredBit1Set(ItemRecord* item) { return Anchored(item) && (item->itemFlags & 0x0002); }
std::uint32_t IsAnchoredBit2Set(ItemRecord* item) { return Anchored(item) && (item->itemFlags & 0x0004); }
std::uint32_t GetAnchoredItemCount(ItemRecord* item) {
    const TextBoxRecord* box = AsTextBox(item);
    return box ? box->anchoredCount : 0;
}
std::uint32_t IsValidItem(ItemRecord* item) {
    return item && IsItemRecordInUse(item) && item->kind < kItemKindCount;
}
ItemRecord* GetPrevChainBox(ItemRecord* box) {
    const TextBoxRecord* text = AsTextBox(box);
    return text ? ItemAt(text->previousBox) : nullptr;
}
ItemRecord* GetNextChainBox(ItemRecord* box) {
    const TextBoxRecord* text = AsTextBox(box);
    return text ? ItemAt(text->nextBox) : nullptr;
}
ItemRecord* GetItemGroup(ItemRecord* item) {
    item = OrCurrent(item);
    return item ? ItemAt(item->group) : nullptr;
}

std::uint32_t GetItemId(ItemRecord* item, std::uint32_t make) {
    item = OrCurrent(item);
    if (!item || !HostDocumentIsOpen()) return 0;
    if (item->itemNumber == 0 && make) item->itemNumber = ++CurrentDocument->settings.itemCounter;
    return item->itemNumber;
}

std::uint32_t EnsureItemId(ItemRecord* item) { return GetItemId(item, 1); }

// Id 0 is no exception: it finds the first item that has no id yet.
ItemRecord* FindItemById(std::uint32_t id) {
    if (!HostDocumentIsOpen()) return nullptr;
    for (std::int16_t s = 1; s <= CountViewSpreads(); s++)
        if (SpreadRecord* spread = GetSpreadByIndex(s))
            for (ItemRecord* item : TopLevelItems(spread))
                if (item->itemNumber == id) return item;
    return nullptr;
}

std::int32_t SetItemName(ItemRecord* item, std::uint8_t* name) {
    item = OrCurrent(item);
    if (!HostDocumentIsOpen() || !item || !name) return 1;
    std::int32_t result = 0;
    if (name[0] > kLongestName) {
        name[0] = kLongestName;
        result = kErrorNameTooLong;
    }
    // The name goes over the item's present block (a cleared one when it
    // has none): bytes after the name are the block's own.
    std::uint8_t present[kNameBlock] = {};
    HasName(item, present);
    auto memoryError = [] { return GetMemoryError() ? GetMemoryError() : kMemoryFull; };
    Handle block = AllocateHandleClear(kNameBlock);
    if (block == kNoHandle) return memoryError();
    std::uint8_t* bytes = DerefHandleAs<std::uint8_t>(block);
    std::memcpy(bytes, present, kNameBlock);
    std::memcpy(bytes, name, static_cast<std::size_t>(name[0]) + 1);
    // A name the item could not take (its list could not grow) is no
    // success.
    const bool stored = SetTaggedData(TaggedItem(item), kTaggedItem, kNameTag, block) == kTaggedDone &&
                        GetMemoryError() == 0;
    const std::int32_t error = stored ? 0 : memoryError();
    FreeHandle(block);
    return stored ? result : error;
}

std::int32_t GetItemName(ItemRecord* item, std::uint8_t* out) {
    item = OrCurrent(item);
    std::uint8_t block[kNameBlock] = {};
    if (!HostDocumentIsOpen() || !item || !out || !HasName(item, block)) return 1;
    std::memcpy(out, block, kNameBlock);
    return 0;
}

ItemRecord* FindItemByName(const std::uint8_t* name, std::uint32_t id, std::int32_t spread) {
    if (!HostDocumentIsOpen()) return nullptr;
    std::int16_t first = 1, last = CountViewSpreads();
    if (spread == 0) {
        PageLocation location{};
        LocatePage(&location, GetCurrentPageIndex(), true);
        first = last = static_cast<std::int16_t>(location.spreadIndex);
    } else if (spread != -1) {
        // A number outside the view's spreads names none (and must not wrap).
        if (spread < 1 || spread > last) return nullptr;
        first = last = static_cast<std::int16_t>(spread);
    }
    for (std::int16_t s = first; s <= last; s++) {
        SpreadRecord* record = GetSpreadByIndex(s);
        if (!record) continue;
        for (ItemRecord* item : TopLevelItems(record)) {
            std::uint8_t block[kNameBlock] = {};
            if (!HasName(item, block)) continue;
            if (name ? std::memcmp(block, name, static_cast<std::size_t>(std::min<std::uint8_t>(name[0], 31)) + 1) == 0
                     : item->itemNumber == id)
                return item;
        }
    }
    return nullptr;
}

void ForEachItem(std::int32_t firstSpread, std::int32_t lastSpread, ItemWalkProcedure procedure,
                 std::uint32_t flags) {
    if (!HostDocumentIsOpen()) return;
    GraphicsPort* port = CurrentPort();
    std::int16_t answer = 0;
    bool going = true;
    if (flags & kWalkMastersFirst)
        for (std::int32_t k = 2; going && k < CurrentDocument->settings.masterSpreadCount; k++)
            if (SpreadRecord* spread = GetSpreadListEntry(k)) going = WalkSpread(spread, procedure, flags, &answer);
    // Spread numbers are 16-bit: those past the last spread of the view name
    // none, and must not wrap around to the first ones.
    const std::int32_t last = std::min<std::int32_t>(lastSpread, CountViewSpreads());
    for (std::int32_t s = std::max<std::int32_t>(firstSpread, 1); going && s <= last; s++)
        if (SpreadRecord* spread = GetSpreadByIndex(static_cast<std::int16_t>(s)))
            going = WalkSpread(spread, procedure, flags, &answer);
    SetCurrentPort(port);
    if (answer != 0) AlertErrorCode(answer);
}

// Like the other predicates, a null item is no item (false), not the
// current one.
std::uint32_t HasOldRunaround(ItemRecord* item) {
    if (!item || !HostDocumentIsOpen()) return 0;
    return CurrentDocument->settings.documentVersion < 10 && item->runaroundType == 5 &&
           (item->runaroundBytes[0] & 1) != 0;
}

Handle GetGroupMembersEntry(ItemRecord* item, std::int32_t* outCount) {
    if (outCount) *outCount = 0;
    GroupRecord* group = AsGroup(OrCurrent(item));
    if (!group) return kNoHandle;
    const GroupMembers members(group);
    std::vector<std::uintptr_t> pointers;
    for (std::int16_t i = 0; i < members.Count(); i++) pointers.push_back(reinterpret_cast<std::uintptr_t>(members[i]));
    Handle copy = kNoHandle;
    const auto bytes = static_cast<std::int32_t>(pointers.size() * sizeof(std::uintptr_t));
    if (bytes == 0) copy = AllocateEmptyHandle();
    else if (CopyBytesToNewHandle(pointers.data(), &copy, bytes) != 0) copy = kNoHandle;
    if (copy == kNoHandle) return kNoHandle;
    if (outCount) *outCount = members.Count();
    return copy;
}

void RedrawItem(ItemRecord* item) {
    item = OrCurrent(item);
    if (item && HostDocumentIsOpen()) RedrawChangedItem(item, 0, nullptr, false);
}

void MoveItemEntry(ItemRecord* item, Fixed dh, Fixed dv, std::uint32_t withMembers) {
    item = OrCurrent(item);
    if (!item || !HostDocumentIsOpen()) return;
    const std::int16_t previousTool = CurrentTool;
    const std::int16_t previousReturnTool = ReturnTool;
    bool toolChanged = false;
    bool madeScratch = false;
    if (item->group != kNoItem) {
        // A member moves as its outermost group does under the Item tool:
        // the group is the tools' scratch item while it moves.
        item = GetOutermostGroup(item);
        if (!ToolScratchItem) madeScratch = CopyItemRecord(item) != nullptr;
        if (CurrentTool != kToolItem) {
            ChangeCurrentTool(kToolItem, LinkMarkFlag());
            toolChanged = true;
        }
        SetCurrentItem(item);
    }
    EndToolState();
    if (item->kind == kItemGroup && GeometrySnapshot == kNoHandle) {
        SaveItemGeometry(item, true);
        FreeItemGeometrySnapshot();
    }
    ShapeRegion wrapped;
    GetItemUpdateRegion(item, &wrapped);
    MarkSelectedItem(item, false);
    InvalidateItem(item, 3, false);
    MoveItemWithGroup(item, dh, dv, withMembers != 0);
    if (TextBoxRecord* box = AsTextBox(item)) MoveAllAnchoredItemsBy(box, dh, dv);
    InvalidateItem(item, 16, true);
    InvalidateItemAndWrap(item, &wrapped, false);
    DisposeShapeRegion(&wrapped);
    MarkSelectedItem(item, true);
    if (UseCurrentDocumentPort()) UpdateDocumentWindowNow();
    MarkDocumentModified();
    if (madeScratch) DisposeItemCopy();
    if (toolChanged) {
        ChangeCurrentTool(previousTool, LinkMarkFlag());
        ReturnTool = previousReturnTool;
    }
}

void MoveItemAfter(ItemRecord* item, ItemRecord* after) {
    item = OrCurrent(item);
    if (!item || !after || item == after || !HostDocumentIsOpen()) return;
    EndToolState();
    MarkSelectedItem(item, false);
    ShapeRegion wrapped;
    GetItemUpdateRegion(item, &wrapped);
    InvalidateItem(item, 3, false);
    RelinkItemAfter(item, after);
    // The item now stands on the target's spread, which becomes current.
    if (const std::int16_t spread = GetItemSpreadIndex(after); spread > 0) CurrentDocument->currentSpread = spread;
    InvalidateItemAndWrap(item, &wrapped, false);
    DisposeShapeRegion(&wrapped);
    RedrawChangedItem(item, 0, nullptr, false);
    MarkSelectedItem(item, true);
}

void SetItemId(ItemRecord* item, std::uint32_t id) {
    item = OrCurrent(item);
    if (!item || !HostDocumentIsOpen()) return;
    item->itemNumber = id;
    MarkDocumentModified();
}

std::int32_t GetItemCopySize(std::int32_t kind) {
    switch (kind) {
        case -1: case kItemPictureBox: return 456;
        case kItemPlain: return 300;
        case kItemSpread: return 328;
        case kItemGroup: case kItemModule: return 312;
        case kItemTextBox: return 412;
        default: return 0;
    }
}

std::uint32_t SetItemFlagBit3(ItemRecord* item, std::uint32_t value) {
    if (!item) return 0;
    const std::uint16_t previous = item->flags;
    item->flags = static_cast<std::uint16_t>((value & 1) ? previous | kWalkSkipsItem : previous & ~kWalkSkipsItem);
    return previous;
}

namespace {

constexpr std::int32_t kBadItemArgument = -50;

// The live item a module names: a published copy's address stands for the
// item it copies; anything that is no live item gives null.
ItemRecord* LiveItem(ItemRecord* item) { return ReferencedLiveItem(reinterpret_cast<std::uintptr_t>(item)); }

// A live item anchored in text; null for any other.
ItemRecord* LiveAnchoredItem(ItemRecord* item) {
    item = LiveItem(item);
    return item && item->anchorId != 0 && AsTextBox(FindAnchorOwnerBox(item)) ? item : nullptr;
}

// Changes the runaround outsets with the redraw and rewrap a change of the
// runaround pane makes: the text that wrapped around the old outline and
// around the new one flows again.
void ChangeOutsets(ItemRecord* item, const Fixed outsets[4]) {
    Fixed held[4];
    for (int side = 0; side < 4; side++) held[side] = std::clamp(outsets[side], -kOutlineMostOutset, kOutlineMostOutset);
    bool same = true;
    for (int side = 0; side < 4; side++) same = same && item->runaroundOutsets[side] == held[side];
    if (same) return;
    ShapeRegion wrapped;
    GetItemUpdateRegion(item, &wrapped);
    SetRunaroundOutsets(item, held[0], held[1], held[2], held[3]);
    FreeRunaroundCache(item);
    InvalidateItemAndWrap(item, &wrapped, false);
    DisposeShapeRegion(&wrapped);
    MarkDocumentModified();
}

}  // namespace

Fixed MoveAnchoredItem(ItemRecord* box, ItemRecord* item, Fixed left, Fixed top) {
    box = LiveItem(box);
    item = LiveAnchoredItem(item);
    if (!box || !item || FindAnchorOwnerBox(item) != box || !HostDocumentIsOpen()) return 0;
    return PlaceAnchoredItem(AsTextBox(box), item, left, top);
}

Fixed GetAnchoredItemValue(ItemRecord* item, std::int32_t which, std::int32_t anchorOffset) {
    item = LiveAnchoredItem(item);
    return item ? GetAnchoredItemMetric(item, which, anchorOffset) : 0;
}

std::int32_t DeleteAnchoredItem(ItemRecord* item) {
    item = LiveAnchoredItem(item);
    if (!item || !HostDocumentIsOpen()) return kBadItemArgument;
    // An item whose anchor its box's text does not hold is not removed.
    if (FindAnchorOffset(GetBoxStory(AsTextBox(FindAnchorOwnerBox(item))), item) < 0) return kBadItemArgument;
    DeleteAnchoredItemFromText(item);
    if (IsValidItem(item)) return kBadItemArgument;
    MarkDocumentModified();
    return 0;
}

Fixed GetRunaroundValue(ItemRecord* item, std::int32_t side) {
    item = LiveItem(item);
    if (!item || side < 0 || side > 3) return 0;
    return item->runaroundOutsets[side];
}

Fixed GetItemOutsetValue(ItemRecord* item) { return GetRunaroundValue(item, 0); }

std::int32_t GetItemRunaroundOutset(ItemRecord* item, FixedPoint* out) {
    item = LiveItem(item);
    if (!item || !out) return kBadItemArgument;
    const FixedPoint outset{item->runaroundOutsets[0], item->runaroundOutsets[1]};
    std::memcpy(out, &outset, sizeof outset);
    return 0;
}

std::int32_t SetItemOutsetValue(ItemRecord* item, Fixed value) {
    item = LiveItem(item);
    if (!item || !HostDocumentIsOpen()) return kBadItemArgument;
    if (value < -kOutlineMostOutset || value > kOutlineMostOutset) return kBadItemArgument;
    const Fixed outsets[4] = {value, value, value, value};
    ChangeOutsets(item, outsets);
    return 0;
}

std::uint32_t NudgeSelection(Fixed dh, Fixed dv) {
    if (!HostDocumentIsOpen() || !CurrentItem || !IsValidItem(CurrentItem)) return 0;
    return NudgeCurrentItem(dh, dv) ? 1 : 0;
}

std::int32_t SetItemRunaroundRecord(ItemRecord* item, const OutlineSettings* record) {
    item = LiveItem(item);
    if (!item || !record || !HostDocumentIsOpen()) return kBadItemArgument;
    OutlineSettings wanted;
    std::memcpy(&wanted, record, sizeof wanted);
    // Outlines taken from a picture need a picture box; a module's own
    // outline type is set only through its registration.
    const bool picture = item->kind == kItemPictureBox;
    if (wanted.type == kOutlineModuleType || wanted.type > kOutlineLastType ||
        (!picture && wanted.type != kOutlineNone && wanted.type != kOutlineItem))
        return kBadItemArgument;
    // The path and its purge place stay the item's own: a module's handle
    // never becomes the item's.
    const OutlineSettings current = GetRunaroundSettings(item);
    wanted.path = current.path;
    wanted.purgeReference = current.purgeReference;
    wanted.moduleTypeId = current.moduleTypeId;
    wanted.moduleTypeIndex = current.moduleTypeIndex;
    ClampOutlineSettings(&wanted);
    ShapeRegion wrapped;
    GetItemUpdateRegion(item, &wrapped);
    SetRunaroundSettings(item, wanted);
    FreeRunaroundCache(item);
    InvalidateItemAndWrap(item, &wrapped, false);
    DisposeShapeRegion(&wrapped);
    MarkDocumentModified();
    return 0;
}

std::uint32_t MoveCurrentItemTo(std::int32_t spread, Fixed h, Fixed v, Fixed top, Fixed left) {
    ItemRecord* item = CurrentItem;
    if (!HostDocumentIsOpen() || !item || !IsValidItem(item)) return 0;
    if (spread != 0 && GetItemSpreadIndex(item) != spread) return 0;
    FixedRect shape{};
    GetItemShapeRect(item, &shape, false);
    const std::int64_t dh = std::int64_t(h) + left - shape.left;
    const std::int64_t dv = std::int64_t(v) + top - shape.top;
    constexpr std::int64_t kLeast = std::numeric_limits<Fixed>::min(), kMost = std::numeric_limits<Fixed>::max();
    if (dh < kLeast || dh > kMost || dv < kLeast || dv > kMost) return 0;
    if (dh == 0 && dv == 0) return 1;
    return NudgeCurrentItem(static_cast<Fixed>(dh), static_cast<Fixed>(dv)) ? 1 : 0;
}

std::uint32_t PlaceItemOnPage(Fixed h, Fixed v, ItemRecord* item) {
    item = LiveItem(item);
    if (!item || !HostDocumentIsOpen() || item->kind == kItemSpread || Anchored(item)) return 0;
    FixedRect shape{};
    GetItemShapeRect(item, &shape, false);
    const std::int64_t dh = std::int64_t(h) - shape.left;
    const std::int64_t dv = std::int64_t(v) - shape.top;
    constexpr std::int64_t kLeast = std::numeric_limits<Fixed>::min(), kMost = std::numeric_limits<Fixed>::max();
    if (dh < kLeast || dh > kMost || dv < kLeast || dv > kMost) return 0;
    if (dh == 0 && dv == 0) return 1;
    ItemRecord* moved = item->group != kNoItem ? GetOutermostGroup(item) : item;
    if (!moved) return 0;
    return MoveItemOnPage(moved, static_cast<Fixed>(dh), static_cast<Fixed>(dv)) ? 1 : 0;
}

std::uint32_t ReflowPictureItem(ItemRecord* item) {
    item = LiveItem(item);
    if (!item || !HostDocumentIsOpen() || item->kind == kItemSpread) return 0;
    PictureBoxRecord* picture = AsPictureBox(item);
    const std::uint16_t flags = picture ? picture->pictureFlags : 0;
    ItemRecord* const previous = CurrentItem;
    CurrentItem = item;
    InvalidatePictureRunarounds(item);
    InvalidateItemAndWrap(item, nullptr, true);
    if (picture) picture->pictureFlags = flags;
    CurrentItem = IsValidItem(previous) ? previous : nullptr;
    return 1;
}

// The first item, from the first spread on, whose tagged data (its own or its
// story's) holds the tag; with an item given, the search goes on after it.
// Null when none, when no document is open or when the item given is no live
// item.
ItemRecord* FindTaggedItem(std::uint32_t tag, ItemRecord* after) {
    if (!HostDocumentIsOpen()) return nullptr;
    if (after != nullptr && (after = LiveItem(after)) == nullptr) return nullptr;
    bool passed = after == nullptr;
    for (std::int16_t s = 1; s <= CountViewSpreads(); s++) {
        for (ItemRecord* item = GetSpreadFirstItem(s, false); item; item = GetNextItem(item, false)) {
            if (!passed) {
                passed = item == after;
                continue;
            }
            if (HasTaggedData(TaggedItem(item), kTaggedStoryOrItem, tag)) return item;
        }
    }
    return nullptr;
}

void RegisterItemEntries() {
    const struct {
        std::uint32_t number;
        HostFunctionAddress address;
    } entries[] = {
        {957, HostAddress<&IsTextBox>()},        {958, HostAddress<&IsGroup>()},
        {959, HostAddress<&IsGroupFlagSet>()},   {960, HostAddress<&GetItemKind>()},
        {961, HostAddress<&IsPictureBox>()},     {962, HostAddress<&IsPluginItem>()},
        {963, HostAddress<&IsEmptyBox>()},       {965, HostAddress<&IsAnchoredItem>()},
        {136, HostAddress<&IsAnchoredBit1Clear>()}, {137, HostAddress<&IsAnchoredBit1Set>()},
        {138, HostAddress<&IsAnchoredBit2Set>()}, {139, HostAddress<&GetAnchoredItemCount>()},
        {222, HostAddress<&IsValidItem>()},      {2495, HostAddress<&GetPrevChainBox>()},
        {2496, HostAddress<&GetNextChainBox>()}, {967, HostAddress<&GetItemGroup>()},
        {226, HostAddress<&EnsureItemId>()},     {227, HostAddress<&GetItemId>()},
        {228, HostAddress<&FindItemById>()},     {223, HostAddress<&SetItemName>()},
        {224, HostAddress<&GetItemName>()},      {225, HostAddress<&FindItemByName>()},
        {2545, HostAddress<&ForEachItem>()},     {1994, HostAddress<&ItemWalkService>()},
        {964, HostAddress<&HasOldRunaround>()},  {889, HostAddress<&GetGroupMembersEntry>()},
        {2497, HostAddress<&RedrawItem>()},      {2498, HostAddress<&MoveItemEntry>()},
        {2499, HostAddress<&MoveItemAfter>()},   {232, HostAddress<&SetItemId>()},
        {2500, HostAddress<&GetItemCopySize>()}, {231, HostAddress<&SetItemFlagBit3>()},
        {132, HostAddress<&MoveAnchoredItem>()}, {133, HostAddress<&GetAnchoredItemValue>()},
        {134, HostAddress<&DeleteAnchoredItem>()}, {807, HostAddress<&GetRunaroundValue>()},
        {808, HostAddress<&NudgeSelection>()},   {847, HostAddress<&GetItemOutsetValue>()},
        {848, HostAddress<&SetItemOutsetValue>()}, {206, HostAddress<&SetItemRunaroundRecord>()},
        {2025, HostAddress<&MoveCurrentItemTo>()}, {196, HostAddress<&FindTaggedItem>()},
        {865, HostAddress<&GetItemRunaroundOutset>()}, {2023, HostAddress<&PlaceItemOnPage>()},
        {434, HostAddress<&ReflowPictureItem>()},
    };
    for (const auto& e : entries) RegisterHostFunction(e.number, e.address);
}
