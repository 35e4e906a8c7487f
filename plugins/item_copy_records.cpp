#include "plugins/item_copy_records.h"
#include "callbacks/host_function_address.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "callbacks/callback_registry.h"
#include "callbacks/host_api_table.h"
#include "geometry/curves/curve_fit.h"
#include "editing/item_redraw.h"
#include "geometry/paths/path_record.h"
#include "model/document.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/item_outline.h"
#include "model/item_rewrap.h"
#include "geometry/regions/shape_region.h"
#include "model/group.h"
#include "model/item_operations.h"
#include "model/item_placement.h"
#include "model/page_dialogs.h"
#include "model/picture_fields.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "plugins/anchored_item_copies.h"
#include "plugins/item_entries.h"
#include "plugins/preference_field_entries.h"
#include "platform/unaligned.h"
#include "pictures/picture_box.h"
#include "shell/new_items.h"
#include "text/text_chain.h"
#include "vennar_published_records.h"

namespace {

constexpr std::int32_t kCommonSize = static_cast<std::int32_t>(sizeof(ItemRecord));
constexpr std::uint16_t kFlagsKeepsOwnRect = 0x0020;  // flags word bit 5
constexpr std::uint16_t kWalkSkipsItem = 0x0008;      // flags word bit 3

// A copy of a path in a new handle; kNoHandle for none or when memory is out.
Handle OwnPathCopy(Handle path) {
    if (path == kNoHandle || ValidatePathRecord(path) != 0) return kNoHandle;
    Handle copy = NewEmptyPath();
    if (copy == kNoHandle) return kNoHandle;
    PathCopyInto(path, copy);
    if (GetMemoryError() != 0) {
        FreeHandle(copy);
        return kNoHandle;
    }
    return copy;
}

bool IsPathShape(std::uint8_t shape) { return ShapeInMask(shape, kOwnPathShapeMask); }
bool IsStraightLine(std::uint8_t shape) { return ShapeInMask(shape, kStraightLineMask); }
bool IsBoxShape(std::uint8_t shape) { return ShapeInMask(shape, kBoxShapeMask); }

// The copy holds a usable path where its shape needs one.
bool CopyHasPath(const std::uint8_t* copy) {
    const ItemRecord* copied = CopiedItem(copy);
    if (!IsPathShape(copied->shape)) return true;
    const Handle path = unaligned::Get<Handle>(copy, 4 + offsetof(ItemRecord, geometry));
    return path != kNoHandle && ValidatePathRecord(path) == 0;
}

// The geometry of the copy put into the record: lines 1 pt further out, a
// box's rectangle grown back to its stored form, a path as the copy's (the
// caller decides whether that is a copy of its own).
void TakeCopyGeometry(ItemRecord* target, const std::uint8_t* copy, Handle path) {
    const ItemRecord* copied = CopiedItem(copy);
    ItemGeometry geometry;
    std::memcpy(&geometry, copy + 4 + offsetof(ItemRecord, geometry), sizeof geometry);
    if (IsStraightLine(copied->shape)) {
        for (FixedPoint& end : geometry.ends) {
            end.v += kFixedOne;
            end.h += kFixedOne;
        }
    } else if (IsPathShape(copied->shape)) {
        geometry.path = path;
    } else if (IsBoxShape(copied->shape) && target->kind != kItemSpread &&
               !(unaligned::Get<std::uint16_t>(copy, 4) & kFlagsKeepsOwnRect)) {
        geometry.box.bottom += 2 * kFixedOne;
        geometry.box.right += 2 * kFixedOne;
    }
    std::memcpy(&target->geometry, &geometry, sizeof geometry);
}

// The kind part of the copy back into the item; the item keeps what ties it
// to the document (chain links, its story's place, anchored items, member
// lists, the page array) and every handle it owns.
void TakeCopyKindPart(ItemRecord* item, const std::uint8_t* copy, bool trial) {
    auto* bytes = reinterpret_cast<std::uint8_t*>(item);
    const std::uint8_t* from = copy + 4;
    switch (item->kind) {
        case kItemTextBox:
            // Gutter, insets, text angle and skew, columns, alignment, the
            // paragraph spacing and first baseline; the text path values.
            std::memcpy(bytes + 312, from + 312, 352 - 312);
            std::memcpy(bytes + 356, from + 356, 364 - 356);
            MarkTextBoxForRecompose(static_cast<TextBoxRecord*>(item));
            break;
        case kItemPictureBox: {
            auto* box = static_cast<PictureBoxRecord*>(item);
            const PictureBoxRecord before = *box;
            std::memcpy(box->pictureSettings, from + 300, sizeof box->pictureSettings);
            // The shown scales divided by the resolution factors again; an
            // unchanged shown scale keeps the item's own exactly.
            for (const auto [scale, factor] : {std::pair{picture_fields::kScaleH, picture_fields::kResolutionH},
                                               std::pair{picture_fields::kScaleV, picture_fields::kResolutionV}}) {
                const Fixed by = GetPictureField(box, factor);
                const Fixed shown = GetPictureField(box, scale);
                if (by == 0) continue;
                if (GetPictureField(&before, factor) == by &&
                    FixedMultiply(GetPictureField(&before, scale), by) == shown)
                    SetPictureField(box, scale, GetPictureField(&before, scale));
                else
                    SetPictureField(box, scale, FixedDivide(shown, by));
            }
            // The clipping settings but its path; the picture's flags and trap code.
            const Handle clipping = box->clippingPath;
            std::memcpy(bytes + 364, from + 364, 412 - 364);
            box->clippingPath = clipping;
            std::memcpy(bytes + 412, from + 412, 420 - 412);
            // A file record the copy holds that is not the item's own is
            // taken as a copy of its own (the copy keeps its record).
            const Handle file = unaligned::Get<Handle>(from, offsetof(PictureBoxRecord, pictureRecord));
            if (!trial && file != kNoHandle && file != box->pictureRecord &&
                GetHandleSize(file) > static_cast<std::int32_t>(sizeof(PictureFileRecordHead))) {
                Handle own = AllocateEmptyHandle();
                if (own != kNoHandle && CopyHandleData(file, own) == 0) {
                    DisposeHandleAndClear(&box->pictureRecord);
                    box->pictureRecord = own;
                } else if (own != kNoHandle) {
                    FreeHandle(own);
                }
            }
            break;
        }
        case kItemModule: {
            auto* module = static_cast<ModuleItemRecord*>(item);
            module->moduleItemType = unaligned::Get<std::uint32_t>(from, 296);
            module->moduleIndex = unaligned::Get<std::int16_t>(from, 304);
            module->moduleSettingByte = 1;
            break;
        }
        case kItemGroup:
            static_cast<GroupRecord*>(item)->groupWord = unaligned::Get<std::uint32_t>(from, 300);
            break;
        default:
            break;
    }
}

// The item record made from the copy: a new one (item null) or the item
// given, which keeps its links, content, tagged data, caches and runaround
// path. Null when memory is out.
ItemRecord* ItemFromCopy(const std::uint8_t* copy, ItemRecord* item, bool trial) {
    const ItemRecord* copied = CopiedItem(copy);
    const bool made = item == nullptr;
    if (made) {
        item = AllocItemRecord(copied->kind, true);
        if (!item) return nullptr;
        item->kind = copied->kind;
    }
    Handle path = kNoHandle;
    if (IsPathShape(copied->shape)) {
        path = OwnPathCopy(unaligned::Get<Handle>(copy, 4 + offsetof(ItemRecord, geometry)));
        if (path == kNoHandle) {
            if (made) FreeItemRecord(item);
            return nullptr;
        }
        // Older-interface modules hand in straight figures only: their
        // paths become the curves fitted to those points.
        if (IsInCallContext(kOlderInterfaceCallContext) && !PathHasCurves(path)) {
            Handle fitted = NewEmptyPath();
            if (fitted != kNoHandle && FitPathCurves(path, fitted, 3 * kFixedOne) == 0) {
                FreeHandle(path);
                path = fitted;
            } else if (fitted != kNoHandle) {
                FreeHandle(fitted);
            }
        }
    }
    Handle runaround = item->runaroundPath;
    if (made) runaround = OwnPathCopy(unaligned::Get<Handle>(copy, 4 + offsetof(ItemRecord, runaroundPath)));
    if (!made) {
        FreeRunaroundCache(item);
        FreeItemShapeCaches(item);
        if (IsPathShape(item->shape)) DisposeItemPath(item);
    }
    ItemRecord kept;
    std::memcpy(&kept, item, sizeof kept);
    std::memcpy(item, copy + 4, kCommonSize);
    item->kind = kept.kind;
    item->content = kept.content;
    item->contentReference = kept.contentReference;  // goes with the content
    item->embeddedObject = kept.embeddedObject;
    item->taggedData = kept.taggedData;
    item->anchorId = kept.anchorId;
    item->spread = kept.spread;
    item->group = kept.group;
    item->next = kept.next;
    item->runaroundPath = runaround;
    item->itemFlags = static_cast<std::uint16_t>((item->itemFlags & ~0x2000) | (kept.itemFlags & 0x2000));
    std::memcpy(item->caches, kept.caches, sizeof item->caches);
    item->cacheFlags = kept.cacheFlags;
    std::memcpy(item->cacheWords, kept.cacheWords, sizeof item->cacheWords);
    TakeCopyGeometry(item, copy, path);
    TakeCopyKindPart(item, copy, trial);
    InvalidateItemCaches(item, kChangeAll);
    return item;
}

bool IsCopyRecord(const std::uint8_t* copy) {
    return copy && unaligned::Get<std::uint32_t>(copy, 0) == kItemCopyVersion &&
           CopiedItem(copy)->kind < kItemKindCount;
}

std::uint16_t CheckPlacement(ItemRecord* reference, ItemRecord* candidate, std::uint8_t mode) {
    PlacementCheck check{};
    BeginPlacementCheck(reference, mode, &check, nullptr);
    const std::uint16_t result = CheckItemPlacement(candidate, &check, true);
    EndPlacementCheck(&check);
    return result;
}

SpreadRecord* SpreadOfPage(std::int32_t page) {
    if (page == 0) page = GetCurrentPageIndex();
    PageLocation location{};
    if (page <= 0 || page > 0x7FFF || !LocatePage(&location, static_cast<std::int16_t>(page), false)) return nullptr;
    return GetSpreadByIndex(static_cast<std::int16_t>(location.spreadIndex));
}

}  // namespace

std::uint8_t* MakeItemCopy(std::uint8_t* copy, ItemRecord* item, std::uint32_t flag) {
    if (!item) item = CurrentItem;
    if (!IsValidItem(item)) return nullptr;
    const std::int32_t size = GetItemCopySize(item->kind);
    Handle path = kNoHandle;
    if (IsPathShape(item->shape) && GetItemPath(item) != kNoHandle) {
        path = OwnPathCopy(GetItemPath(item));
        if (path == kNoHandle) return nullptr;
    }
    const bool allocated = copy == nullptr;
    if (allocated) {
        copy = static_cast<std::uint8_t*>(AllocatePointerClear(size));
        if (!copy) {
            if (path != kNoHandle) FreeHandle(path);
            return nullptr;
        }
    }
    unaligned::Put<std::uint32_t>(copy, 0, kItemCopyVersion);
    auto* bytes = reinterpret_cast<const std::uint8_t*>(item);
    std::memcpy(copy + 4, bytes, kCommonSize);
    // The content handle and cached data stay with the item.
    for (const std::int32_t at : {28, 32, 36, 168, 172, 212, 216, 220, 228, 232})
        unaligned::Put<std::uint32_t>(copy, at, 0);
    ItemRecord* copied = CopiedItem(copy);
    if (IsStraightLine(item->shape)) {
        for (int i = 0; i < 2; i++) {
            FixedPoint end = item->geometry.ends[i];
            end.v -= kFixedOne;
            end.h -= kFixedOne;
            std::memcpy(copy + 4 + offsetof(ItemRecord, geometry) + i * sizeof end, &end, sizeof end);
        }
    } else if (IsPathShape(item->shape)) {
        unaligned::Put<Handle>(copy, 4 + offsetof(ItemRecord, geometry), path);
    } else if (IsBoxShape(item->shape) && item->kind != kItemSpread && !(item->flags & kFlagsKeepsOwnRect)) {
        FixedRect outer;
        GetItemShapeRect(item, &outer, true);
        outer.bottom -= 2 * kFixedOne;
        outer.right -= 2 * kFixedOne;
        std::memcpy(copy + 4 + offsetof(ItemRecord, geometry), &outer, sizeof outer);
    }
    std::uint8_t* tail = copy + 4;
    switch (item->kind) {
        case kItemSpread:
            std::memcpy(tail + 296, bytes + 296, 320 - 296);  // the page array handle is shared
            unaligned::Put<std::uint32_t>(tail, 320, 0);
            break;
        case kItemGroup:
            std::memcpy(tail + 296, bytes + 296, 4);
            std::memcpy(tail + 304, bytes + 304, 4);
            break;
        case kItemTextBox:
            std::memcpy(tail + 296, bytes + 296, 380 - 296);  // the line table is shared
            unaligned::Put<std::uint16_t>(tail, 370,
                                          static_cast<std::uint16_t>(unaligned::Get<std::uint16_t>(bytes, 370) & ~0x0004));
            std::memset(tail + 380, 0, sizeof(TextBoxRecord) - 380);
            break;
        case kItemPictureBox:
            std::memcpy(tail + 296, bytes + 296, 420 - 296);  // the picture record is shared
            unaligned::Put<Handle>(tail, offsetof(PictureBoxRecord, contentTaggedData), kNoHandle);
            // The copy holds the scales as they show: times the resolution factors.
            for (const auto [scale, factor] : {std::pair{picture_fields::kScaleH, picture_fields::kResolutionH},
                                               std::pair{picture_fields::kScaleV, picture_fields::kResolutionV}}) {
                const auto* box = static_cast<const PictureBoxRecord*>(item);
                if (const Fixed by = GetPictureField(box, factor); by != 0)
                    unaligned::Put<Fixed>(tail, 300 + scale, FixedMultiply(GetPictureField(box, scale), by));
            }
            if (flag) {
                LoadPictureData(static_cast<PictureBoxRecord*>(item));
                copied->content = item->content;
            }
            break;
        case kItemModule:
            std::memcpy(tail + 296, bytes + 296, 4);
            std::memcpy(tail + 304, bytes + 304, 3);
            copied->content = item->content;
            break;
        default:
            break;
    }
    return copy;
}

std::uint8_t* NewItemCopy(std::uint32_t kind, std::uint32_t shape, std::uint32_t flag) {
    std::uint32_t moduleType = 0;
    if (kind >> 16) {
        moduleType = kind;
        kind = kItemModule;
    }
    if (kind >= kItemKindCount || kind == kItemSpread || shape > kShapeModuleRect) return nullptr;
    ItemRecord* item = AllocItemRecord(static_cast<std::uint8_t>(kind), true);
    if (!item) return nullptr;
    item->kind = static_cast<std::uint8_t>(kind);
    item->shape = static_cast<std::uint8_t>(shape);
    SetNewItemGeometry(item, 0, 0);
    if (IsPathShape(item->shape)) SetItemPath(item, NewEmptyPath());
    if (TextBoxRecord* box = AsTextBox(item)) ApplyTextBoxToolDefaults(box);
    if (ModuleItemRecord* module = item->kind == kItemModule ? static_cast<ModuleItemRecord*>(item) : nullptr) {
        module->moduleItemType = moduleType;
        module->moduleIndex = -1;
    }
    std::uint8_t* copy = (!IsPathShape(item->shape) || GetItemPath(item) != kNoHandle) ? MakeItemCopy(nullptr, item, flag)
                                                                                         : nullptr;
    if (IsPathShape(item->shape)) DisposeItemPath(item);
    // A line's outline polygon was built with its geometry.
    FreeItemShapeCaches(item);
    FreeItemRecord(item);
    return copy;
}

void DisposeItemCopyRecord(std::uint8_t* copy, std::uint32_t freeRecord) {
    if (!copy) return;
    if (IsPathShape(CopiedItem(copy)->shape)) {
        const Handle path = unaligned::Get<Handle>(copy, 4 + offsetof(ItemRecord, geometry));
        if (path != kNoHandle) FreeHandle(path);
        unaligned::Put<Handle>(copy, 4 + offsetof(ItemRecord, geometry), kNoHandle);
    }
    if (freeRecord) FreePointer(copy);
}

ItemRecord* CreateItemFromCopy(std::uint8_t* copy, std::int32_t page, SpreadRecord* spread, std::uint32_t select) {
    if (!HostDocumentIsOpen() || !IsCopyRecord(copy) || !CopyHasPath(copy)) return nullptr;
    // A spread or a group without its members cannot stand as an item of its own.
    const std::uint8_t kind = CopiedItem(copy)->kind;
    if (kind == kItemSpread || kind == kItemGroup) return nullptr;
    // A spread a module names must be one.
    if (spread && (!IsValidItem(spread) || spread->kind != kItemSpread)) return nullptr;
    if (!spread) spread = SpreadOfPage(page);
    if (!spread) return nullptr;
    EndToolState();
    ItemRecord* item = ItemFromCopy(copy, nullptr, false);
    if (!item) return nullptr;
    if (item->itemNumber == 0 || FindItemById(item->itemNumber))
        item->itemNumber = ++CurrentDocument->settings.itemCounter;
    // A text box starts with a story of its own.
    if (TextBoxRecord* box = AsTextBox(item); box && CreateBoxStory(box, 0) != 0) {
        if (IsPathShape(item->shape)) DisposeItemPath(item);
        DisposeHandleAndClear(&item->runaroundPath);
        FreeItemRecord(item);
        return nullptr;
    }
    AttachNewItem(item, spread);
    if (CheckPlacement(item, item, kPlacementMove) != 0) {
        DisposeItem(item, false);
        return nullptr;
    }
    InvalidateItem(item, 16, true);
    MarkDocumentModified();
    if (select) {
        SetCurrentItem(item);
        RedrawChangedItem(item, 0, nullptr, false);
    }
    return item;
}

ItemRecord* CreateAnchoredItemFromCopyEntry(std::uint8_t* copy, TextBoxRecord* box, std::int32_t offset) {
    if (!box) box = AsTextBox(CurrentItem);
    if (box && (!IsValidItem(box) || box->kind != kItemTextBox)) return nullptr;
    if (!HostDocumentIsOpen() || !IsCopyRecord(copy) || !box || box->anchorId != 0) return nullptr;
    const ItemRecord* copied = CopiedItem(copy);
    if (copied->kind == kItemGroup || copied->anchorId != 0) return nullptr;
    if (copied->kind == kItemTextBox && unaligned::Get<std::uint16_t>(copy, 4 + 352) != 0) return nullptr;
    ItemRecord* item = CreateItemFromCopy(copy, 0, AsSpread(ItemAt(box->spread)), 0);
    if (!item) return nullptr;
    if (!CreateAnchoredItemFromCopy(item, box, offset)) {
        DisposeItem(item, false);
        return nullptr;
    }
    return item;
}

std::int32_t ReplaceItemFromCopy(std::uint8_t* copy, ItemRecord* item, std::uint32_t flag, std::uint32_t redraw) {
    (void)flag;
    if (!item) item = CurrentItem;
    if (!IsValidItem(item) || !IsCopyRecord(copy) || CopiedItem(copy)->kind != item->kind || !CopyHasPath(copy))
        return kCopyRefused;
    // The new geometry on a trial record first; the item is unchanged until it passes.
    ItemRecord* trial = AllocItemRecord(item->kind, false);
    if (!trial) return kCopyNoMemory;
    std::memcpy(trial, item, static_cast<std::size_t>(kItemRecordSize[item->kind]));
    trial->shape = CopiedItem(copy)->shape;
    trial->angle = CopiedItem(copy)->angle;
    trial->skew = CopiedItem(copy)->skew;
    TakeCopyGeometry(trial, copy, unaligned::Get<Handle>(copy, 4 + offsetof(ItemRecord, geometry)));
    const std::uint16_t placement = CheckPlacement(item, trial, kPlacementReshape);
    FreeItemRecord(trial);
    if (placement != 0) return PlacementMessage(placement);
    ShapeRegion wrapped{};
    if (redraw) GetItemUpdateRegion(item, &wrapped);
    InvalidateItem(item, 3, false);
    if (!ItemFromCopy(copy, item, false)) {
        DisposeShapeRegion(&wrapped);
        return kCopyNoMemory;
    }
    // Bit 3 of the flags word (left out of walks) goes to the members as well.
    const bool skip = (item->flags & kWalkSkipsItem) != 0;
    if (item->kind == kItemGroup)
        for (ItemRecord* at = ItemAt(ItemAt(item->spread) ? ItemAt(item->spread)->next : kNoItem); at;
             at = ItemAt(at->next))
            if (at->group == RefOf(item)) SetItemFlagBit3(at, skip ? 1 : 0);
    InvalidateItem(item, 16, true);
    MarkDocumentModified();
    if (redraw) {
        InvalidateItemAndWrap(item, &wrapped, false);
        RedrawChangedItem(item, 0, nullptr, false);
    }
    DisposeShapeRegion(&wrapped);
    return 0;
}

void SetCopyDefaults(std::uint8_t* copy, std::int32_t kind) {
    if (!copy) return;
    unaligned::Put<std::uint16_t>(copy, 58, 0);
    copy[64] |= 0x02;
    unaligned::Put<std::uint16_t>(copy, 104, 0);
    unaligned::Put<Fixed>(copy, 60, kFixedOne);
    unaligned::Put<Fixed>(copy, 76, 2 * kFixedOne);
    unaligned::Put<Fixed>(copy, 108, 0x1999);
    unaligned::Put<Fixed>(copy, 96, kFixedOne);
    if (kind == kItemTextBox) {
        copy[360] = 1;
        copy[361] = 1;
        copy[362] = 3;
        copy[363] = 0;
    } else if (kind == kItemPictureBox) {
        copy[372] = 1;
        unaligned::Put<Fixed>(copy, 408, 0x1999);
        unaligned::Put<std::uint16_t>(copy, 404, 0);
        unaligned::Put<Fixed>(copy, 376, 2 * kFixedOne);
        unaligned::Put<Fixed>(copy, 396, 2 * kFixedOne);
    } else if (kind == -1) {
        unaligned::Put<Fixed>(copy, 8, kFixedOne);
        copy[65] = 0;
        unaligned::Put<std::uint16_t>(copy, 6, 1);
    }
}

std::uint32_t TestItemPlacement(ItemRecord* reference, ItemRecord* item, std::uint32_t mode) {
    if (!item) item = CurrentItem;
    if (!reference) reference = item;
    if (!IsValidItem(item) || !IsValidItem(reference)) return 2;
    const std::uint16_t result =
        CheckPlacement(reference, item, static_cast<std::uint8_t>(std::min<std::uint32_t>(mode, kPlacementReshape)));
    if (result == 0) return 0;
    return PlacementMessage(result) != 0 ? 1 : 2;
}

void FillCopyFromItem(std::uint8_t* copy, std::int32_t kind, ItemRecord* item) {
    if (!copy || !IsValidItem(item)) return;
    const auto* live = reinterpret_cast<const std::uint8_t*>(item) - 4;  // copy offsets into the item
    auto same = [&](std::int32_t at, std::int32_t bytes) { std::memcpy(copy + at, live + at, bytes); };
    auto bits = [&](std::int32_t at, std::uint16_t mask) {
        const std::uint16_t mine = unaligned::Get<std::uint16_t>(copy, at);
        const std::uint16_t theirs = unaligned::Get<std::uint16_t>(live, at);
        unaligned::Put<std::uint16_t>(copy, at, static_cast<std::uint16_t>((mine & ~mask) | (theirs & mask)));
    };
    same(58, 2);
    same(60, 4);
    copy[64] = static_cast<std::uint8_t>((copy[64] & ~0x3F) | (live[64] & 0x3F));
    same(65, 1);
    same(66, 2);
    same(68, 4);
    same(73, 3);
    same(76, 4);
    same(96, 4);
    same(104, 4);
    same(108, 4);
    same(112, 4);
    bits(4, 0x003F);
    same(12, 4);
    bits(44, 0x1600);
    same(136, 2);
    same(140, 2);
    same(146, 2);
    bits(144, 0xFE00);
    // The live item's shape; the bytes at 116 are the copy's own path only
    // when its shape was a path shape (else a rectangle or a line's ends).
    // A path that gives way to a shape without one leaves its bounds.
    const auto ownPath = [&] {
        const bool heldPath = IsPathShape(copy[47]);
        copy[47] = item->shape;
        const Handle old = unaligned::Get<Handle>(copy, 116);
        if (!IsPathShape(item->shape)) {
            if (!heldPath) return;
            FixedRect bounds{};
            if (old != kNoHandle && ValidatePathRecord(old) == 0) GetPathBounds(old, &bounds);
            if (old != kNoHandle) FreeHandle(old);
            std::memcpy(copy + 116, &bounds, sizeof bounds);
            return;
        }
        if (heldPath && old != kNoHandle) FreeHandle(old);
        unaligned::Put<Handle>(copy, 116, OwnPathCopy(GetItemPath(item)));
    };
    // The kind part only of an item of that kind: the record is no larger.
    if (kind >= 0 && kind != item->kind) return;
    switch (kind) {
        case -1:
            ownPath();
            same(6, 2);
            same(8, 4);
            if (item->kind == kItemTextBox) {
                // A text path: the line is the text box it stands for.
                copy[46] = kItemTextBox;
                same(300, 112);
                for (const std::int32_t at : {368, 376, 404}) unaligned::Put<std::uint32_t>(copy, at, 0);
            }
            break;
        case kItemTextBox:
            if (IsPathShape(item->shape)) {
                ownPath();
            } else if (item->shape >= kShapeRoundedRect && item->shape <= kShapeOval) {
                ownPath();
                same(132, 4);
            }
            same(360, 4);
            // The paragraph spacing and first baseline, not in the record.
            same(4 + offsetof(TextBoxRecord, interParagraphMax), 4);
            same(4 + offsetof(TextBoxRecord, firstBaselineOffset), 4);
            bits(306, 0xFFC0);
            same(338, 2);
            same(364, 4);
            bits(374, 0x0004);
            same(396, 4);
            break;
        case kItemPictureBox:
            // 300 is the file record handle the record brought, never mixed
            // with the item's; the picture angle at 304 is not in the record.
            same(304, 4);
            same(368, 48);
            same(316, 4);
            same(420, 4);
            same(426, 2);
            same(428, 4);
            same(432, 4);
            same(436, 4);
            bits(424, 0x0780);
            break;
        case kItemModule:
            same(304, 4);
            same(311, 1);
            break;
        case kItemGroup:
            same(304, 4);
            bits(302, 0xFFF0);
            break;
        default:
            break;
    }
}

void RegisterItemCopyEntries() {
    const struct {
        std::uint32_t number;
        HostFunctionAddress address;
    } entries[] = {
        {2491, HostAddress<&MakeItemCopy>()},         {2490, HostAddress<&NewItemCopy>()},
        {2489, HostAddress<&DisposeItemCopyRecord>()}, {221, HostAddress<&CreateItemFromCopy>()},
        {135, HostAddress<&CreateAnchoredItemFromCopyEntry>()}, {2492, HostAddress<&ReplaceItemFromCopy>()},
        {230, HostAddress<&TestItemPlacement>()},
    };
    for (const auto& e : entries) RegisterHostFunction(e.number, e.address);
}
