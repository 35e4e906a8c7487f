#include "editing/item_undo.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "callbacks/callback_registry.h"
#include "editing/clipboard_document.h"
#include "editing/current_tool.h"
#include "editing/edit_commands.h"
#include "editing/dash_sample.h"
#include "editing/duplicate.h"
#include "editing/item_redraw.h"
#include "editing/selection_marks.h"
#include "editing/undo_state.h"
#include "geometry/clip/path_normalize.h"
#include "geometry/paths/path_record.h"
#include "geometry/regions/shape_region.h"
#include "geometry/tool_state.h"
#include "model/embedded_objects.h"
#include "model/custom_trap_data.h"
#include "model/document.h"
#include "model/geometry_snapshot.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_delete.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/item_services.h"
#include "model/item_rewrap.h"
#include "model/item_transfer.h"
#include "model/marching_outline.h"
#include "model/memory_purge.h"
#include "model/picture_fields.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/tool_display.h"
#include "model/tagged_data.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "pictures/picture_box.h"
#include "pictures/picture_file.h"
#include "platform/fixed.h"
#include "platform/graphics_port.h"
#include "platform/memory.h"
#include "platform/transform.h"
#include "text/reflow.h"
#include "text/story.h"
#include "text/text_chain.h"
#include "text/undo_record.h"

namespace {

constexpr std::size_t kFrameOffset = offsetof(ItemRecord, frameWidth);
// The composition data at the end of a text box record (from lineTable on)
// and the display state of a picture box (from its purge links on).
constexpr std::size_t kTextBoxKeptSize = 364;
constexpr std::size_t kPictureDisplayOffset = 420;
static_assert(offsetof(ItemRecord, frameStyle) + 2 - kFrameOffset == sizeof(FrameRecord));

// The sub-kind of the item change recorded, for freeing what it kept: the
// caller's next sub-kind is already in ItemChangeSubKind by then.
std::int16_t gRecordedSubKind = 0;

// Item Deletion and Merge in master page view: the master page shown, the
// automatic text boxes of its pages and the undo item as they named it.
struct KeptAutomaticLinks {
    std::uint16_t masterPage = 0;  // 0: none kept
    ItemRef boxes[2] = {kNoItem, kNoItem};
    ItemRef undoItem = kNoItem;
};
KeptAutomaticLinks gKeptLinks;

std::int32_t RecordSize(const ItemRecord* item) {
    return item->kind < kItemKindCount ? kItemRecordSize[item->kind] : static_cast<std::int32_t>(sizeof(ItemRecord));
}

ItemRecord* CopyOf() { return DerefHandleAs<ItemRecord>(UndoState.itemCopy); }

bool OwnsRunaroundPath(const ItemRecord* item) {
    return item->kind != kItemSpread && item->kind != kItemGroup && item->runaroundType > 1;
}
bool OwnsClippingPath(const ItemRecord* item) {
    return item->kind == kItemPictureBox && AsPictureBox(const_cast<ItemRecord*>(item))->clippingType > 1;
}
bool OwnsPath(const ItemRecord* item) { return ShapeInMask(item->shape, kOwnPathShapeMask); }

// Caches never travel with a copy: they are rebuilt from the record.
void ClearCopyCaches(ItemRecord* copy) {
    std::memset(copy->caches, 0, sizeof copy->caches);
    if (!OwnsRunaroundPath(copy)) copy->runaroundPath = kNoHandle;
    if (TextBoxRecord* box = AsTextBox(copy)) {
        std::memset(reinterpret_cast<std::uint8_t*>(box) + kTextBoxKeptSize, 0, sizeof(TextBoxRecord) - kTextBoxKeptSize);
    }
    if (PictureBoxRecord* picture = AsPictureBox(copy)) {
        if (picture->clippingType <= 1) picture->clippingPath = kNoHandle;
        std::memset(reinterpret_cast<std::uint8_t*>(picture) + kPictureDisplayOffset, 0,
                    sizeof(PictureBoxRecord) - kPictureDisplayOffset);
    }
}

// A handle of the item's record with its own copies of the data it owns
// (tagged data, kept runaround and clipping paths, its path).
Handle CopyItemForUndo(ItemRecord* item) {
    const std::int32_t size = RecordSize(item);
    Handle copy = AllocateHandle(size);
    if (copy == kNoHandle) return kNoHandle;
    auto* record = DerefHandleAs<ItemRecord>(copy);
    std::memcpy(record, item, static_cast<std::size_t>(size));
    ClearCopyCaches(record);
    // The paths the copy keeps are its own, read back when they were purged:
    // the item's disk copies end when it changes, and their blocks are reused.
    record->runaroundReference = 0;
    if (PictureBoxRecord* picture = AsPictureBox(record)) picture->clippingReference = 0;
    bool ok = CloneHandleInPlace(&record->taggedData) == 0 || record->taggedData == kNoHandle;
    if (ok) ok = ShareEmbeddedObject(record);
    if (ok && OwnsRunaroundPath(record) && record->runaroundPath != kNoHandle)
        ok = CloneHandleInPlace(&record->runaroundPath) == 0;
    else if (ok && OwnsRunaroundPath(record) && item->runaroundReference != 0)
        ok = (record->runaroundPath = ReadItemDiskCopy(item, kItemRunaroundPath)) != kNoHandle;
    if (PictureBoxRecord* picture = AsPictureBox(record); ok && picture && OwnsClippingPath(record)) {
        if (picture->clippingPath != kNoHandle)
            ok = CloneHandleInPlace(&picture->clippingPath) == 0;
        else if (AsPictureBox(item)->clippingReference != 0)
            ok = (picture->clippingPath = ReadItemDiskCopy(item, kItemClippingPath)) != kNoHandle;
    }
    if (ok && OwnsPath(record) && record->geometry.path != kNoHandle) ok = CloneHandleInPlace(&record->geometry.path) == 0;
    if (!ok) {
        DisposeHandleAndClear(&copy);
        return kNoHandle;
    }
    return copy;
}

// Frees what a copy owns (not what it shares with the item: story, picture, members).
void DisposeCopyData(ItemRecord* copy) {
    DisposeHandleAndClear(&copy->taggedData);
    DisposeEmbeddedObject(copy);
    if (OwnsRunaroundPath(copy)) DisposeHandleAndClear(&copy->runaroundPath);
    if (PictureBoxRecord* picture = AsPictureBox(copy); picture && OwnsClippingPath(copy))
        DisposeHandleAndClear(&picture->clippingPath);
    if (OwnsPath(copy)) DisposePathAndClear(&copy->geometry.path);
}

template <typename Record, typename Make>
void SaveMemberList(bool save, Handle* out, Handle (&lists)[2], Make make) {
    if (!save) {
        for (Handle& h : lists) DisposeHandleAndClear(&h);
        return;
    }
    DisposeHandleAndClear(out);
    GroupRecord* group = AsGroup(CurrentItem);
    // A member shown with the Content tool stands for its group here.
    if (!group && CurrentItem && CurrentTool == kToolContent) group = GroupAt(CurrentItem->group);
    if (!group || group->memberCount <= 0) return;
    Handle list = AllocateHandleClear(group->memberCount * static_cast<std::int32_t>(sizeof(Record)));
    if (list == kNoHandle) return;
    auto* records = DerefHandleAs<Record>(list);
    for (std::int16_t i = 0; i < group->memberCount; i++)
        if (ItemRecord* member = GetGroupMember(group, i)) records[i] = make(member);
    *out = list;
}

std::int32_t ListCount(Handle list, std::size_t recordSize) {
    const std::int32_t size = GetHandleSize(list);
    return size > 0 ? size / static_cast<std::int32_t>(recordSize) : 0;
}

// The group whose members a group-wide change touched: the item, or the
// group of a member shown with the Content tool.
GroupRecord* ChangedGroup(ItemRecord* item) {
    if (GroupRecord* group = AsGroup(item)) return group;
    return GroupAt(item ? item->group : kNoItem);
}

// Exchanges the two member lists (filling the second from the members as
// they stand first) and applies the first; false when a list is lost.
template <typename Record, typename Make, typename Apply>
bool ExchangeMemberLists(GroupRecord* group, Handle (&lists)[2], Make make, Apply apply) {
    if (!group || lists[0] == kNoHandle) return false;
    const std::int32_t count = ListCount(lists[0], sizeof(Record));
    if (count != group->memberCount) return false;
    if (lists[1] == kNoHandle) {
        ItemRecord* saved = CurrentItem;
        CurrentItem = group;
        SaveMemberList<Record>(true, &lists[1], lists, make);
        CurrentItem = saved;
        if (lists[1] == kNoHandle) return false;
    } else {
        std::swap(lists[0], lists[1]);
    }
    const auto* records = DerefHandleAs<Record>(lists[0]);
    for (std::int16_t i = 0; i < group->memberCount; i++) {
        ItemRecord* member = GetGroupMember(group, i);
        if (member) apply(member, records[i]);
    }
    return true;
}

// Whether the item's text must be composed again after the exchange.
bool NeedsRecompose(const ItemRecord* item, const ItemRecord* copy) {
    if (item->kind == kItemGroup) return true;
    const TextBoxRecord* a = AsTextBox(const_cast<ItemRecord*>(item));
    const TextBoxRecord* b = AsTextBox(const_cast<ItemRecord*>(copy));
    if (!a || !b) return false;
    if (a->gutter != b->gutter || a->columnCount != b->columnCount || a->textAngle != b->textAngle ||
        a->textSkew != b->textSkew || a->verticalAlignment != b->verticalAlignment ||
        a->interParagraphMax != b->interParagraphMax || a->firstBaselineOffset != b->firstBaselineOffset ||
        ((a->boxFlags ^ b->boxFlags) & 0xD8) != 0 || a->shape != b->shape || a->angle != b->angle ||
        a->skew != b->skew || ((a->itemFlags ^ b->itemFlags) & (kItemFlipHorizontal | kItemFlipVertical)) != 0 ||
        OwnsPath(a))
        return true;
    if (std::memcmp(&a->geometry, &b->geometry, sizeof a->geometry) != 0) return true;
    if (std::memcmp(a->textInsets, b->textInsets, sizeof a->textInsets) != 0) return true;
    return a->cornerRadius != b->cornerRadius || a->frameWidth != b->frameWidth;
}

// The present geometry of what the kept list names becomes the kept list;
// the old one is made the working list, written back after the exchange.
bool SwapGeometrySnapshots() {
    if (UndoGeometrySnapshot == kNoHandle || CountSnapshotEntries(UndoGeometrySnapshot) == 0) return false;
    auto* entries = DerefHandleAs<GeometrySnapshotEntry>(UndoGeometrySnapshot);
    ItemRecord* first = ItemAt(entries[0].item);
    if (!first) return false;
    if (GroupRecord* group = GroupAt(first->group);
        group && (group->groupFlags & kGroupConstrained) && GetGroupMember(group, 0) == first)
        first = group;
    FreeItemGeometrySnapshot();
    SaveItemGeometry(first, true);
    const Handle present = GeometrySnapshot;
    UnlockHandle(UndoGeometrySnapshot);
    GeometrySnapshot = UndoGeometrySnapshot;
    LockHandle(GeometrySnapshot);
    GeometrySnapshotCursor = CountSnapshotEntries(GeometrySnapshot);
    UnlockHandle(present);
    UndoGeometrySnapshot = present;
    return true;
}

void RedrawExchanged(ItemRecord* item, ShapeRegion* wrap, bool recompose) {
    InvalidateItem(item, 0, recompose);
    InvalidateItemAndWrap(item, wrap, false);
    DisposeShapeRegion(wrap);
    ReflowChangedText(0);
}

// --- Automatic text boxes of master pages ---

constexpr std::uint16_t kAutomaticBoxFlag = 0x0004;     // of the box flags
constexpr std::uint16_t kAutomaticRightPage = 0x0001;   // of the automatic text flags
constexpr std::uint16_t kAutomaticOfMaster = 0x0002;

// The entries of a master spread's pages (master page numbers count from
// 1) in the document's list of automatic text boxes; null when it has none.
ItemRef* AutomaticBoxSlots(std::uint16_t masterPage, std::int32_t* first, std::int32_t* count) {
    if (!CurrentDocument || masterPage == 0 || CurrentDocument->masterTextBoxes == kNoHandle) return nullptr;
    SpreadRecord* master = GetSpreadListEntry(static_cast<std::int32_t>(masterPage) - 1);
    if (!master) return nullptr;
    const std::int32_t slots = GetHandleSize(CurrentDocument->masterTextBoxes) / static_cast<std::int32_t>(sizeof(ItemRef));
    *first = master->firstPageNumber - 1;
    if (*first < 0 || *first >= slots) return nullptr;
    *count = std::min({CountSpreadPages(master), 2, slots - *first});
    return DerefHandleAs<ItemRef>(CurrentDocument->masterTextBoxes);
}

// Deleting a master page's automatic text box leaves its page without one:
// in master page view the links of the shown master's pages are kept, so
// that Undo gives the link back to the box it brings back.
void KeepAutomaticBoxLinks(ItemRecord* item) {
    if (!CurrentDocument || !CurrentDocument->masterView) return;
    std::int32_t first = 0, count = 0;
    const ItemRef* slots = AutomaticBoxSlots(CurrentDocument->shownMasterPage, &first, &count);
    if (!slots) return;
    gKeptLinks.masterPage = CurrentDocument->shownMasterPage;
    for (std::int32_t side = 0; side < count; side++) gKeptLinks.boxes[side] = slots[first + side];
    gKeptLinks.undoItem = RefOf(item);
}

// The restored item becomes the automatic text box of the master page whose
// box it was, when that page's link changed since; a box that holds the
// link now loses its marks, and the page is drawn again.
void RestoreAutomaticBoxLinks(ItemRecord* item) {
    TextBoxRecord* box = AsTextBox(item);
    if (!box || gKeptLinks.undoItem == kNoItem) return;
    const std::uint16_t masterPage = gKeptLinks.masterPage;
    std::int32_t first = 0, count = 0;
    ItemRef* slots = AutomaticBoxSlots(masterPage, &first, &count);
    if (!slots) return;
    const ItemRef ref = RefOf(box);
    for (std::int32_t side = 0; side < count; side++) {
        if (gKeptLinks.boxes[side] != gKeptLinks.undoItem || slots[first + side] == ref) continue;
        ItemRecord* holder = ItemAt(slots[first + side]);
        if (TextBoxRecord* old = holder && IsItemRecordInUse(holder) ? AsTextBox(holder) : nullptr; old && old != box) {
            old->boxFlags = static_cast<std::uint16_t>(old->boxFlags & ~kAutomaticBoxFlag);
            old->autoTextFlags = static_cast<std::uint16_t>(old->autoTextFlags & ~(kAutomaticRightPage | kAutomaticOfMaster));
        }
        slots[first + side] = ref;
        box->boxFlags |= kAutomaticBoxFlag;
        box->autoTextFlags = static_cast<std::uint16_t>(box->autoTextFlags | kAutomaticOfMaster |
                                                        (side == 1 ? kAutomaticRightPage : 0));
        // The page shows its automatic text icon linked again.
        PageEntry* page = GetPageEntry(SpreadAt(box->spread), side);
        if (page && CurrentDocument->masterView && CurrentDocument->shownMasterPage == masterPage &&
            UseCurrentDocumentPort()) {
            FixedRect rect = page->rect;
            ScaleFixedRect(rect, CurrentDocument->settings.viewScale);
            ShortRect area{};
            RoundFixedRectToShort(rect, area);
            SetSpreadOrigin(GetItemSpreadIndex(box));
            InvalidatePortRect(ShortRect{static_cast<std::int16_t>(area.left - 1), static_cast<std::int16_t>(area.top - 1),
                                         static_cast<std::int16_t>(area.right + 2),
                                         static_cast<std::int16_t>(area.bottom + 2)});
        }
        slots = AutomaticBoxSlots(masterPage, &first, &count);
        if (!slots) return;
    }
}

}  // namespace

// --- Member records ------------------------------------------------------------------

FrameRecord GetItemFrameRecord(const ItemRecord* item) {
    FrameRecord record;
    std::memcpy(&record, reinterpret_cast<const std::uint8_t*>(item) + kFrameOffset, sizeof record);
    return record;
}

void ApplyFrameRecord(ItemRecord* item, const FrameRecord& record) {
    FrameRecord now = GetItemFrameRecord(item);
    if (record.shade != kFrameUnchanged) now.shade = record.shade;
    if (record.gapShade != kFrameUnchanged) now.gapShade = record.gapShade;
    if (record.colour != kColourUnchanged) now.colour = record.colour;
    if (record.gapColour != kColourUnchanged) now.gapColour = record.gapColour;
    now.flags = static_cast<std::uint8_t>((record.flags & 0xC3) | (now.flags & 0x3C));
    now.styleClass = record.styleClass;
    if (record.styleId != kStyleUnchanged && record.styleId < 0) {
        // A bitmap frame: the item's style becomes 0 and the frame's entry
        // goes with the item as its tagged data.
        now.styleClass = 0;
        now.styleId = 0;
        BitmapFrameEntry entry{};
        GetBitmapFrameEntry(static_cast<std::int16_t>(-record.styleId), &entry);
        if (Handle data = AllocateHandle(sizeof entry)) {
            std::memcpy(DerefHandle(data), &entry, sizeof entry);
            if (SetTaggedData(TaggedItem(item), kTaggedItem, MakeTag("ZFR2"), data) != 0) DisposeHandleAndClear(&data);
        }
    } else if (record.styleId != kStyleUnchanged) {
        now.styleId = record.styleId;
        SetTaggedData(TaggedItem(item), kTaggedItem, MakeTag("ZFR2"), kNoHandle);
    }
    const Fixed width = now.width;
    std::memcpy(reinterpret_cast<std::uint8_t*>(item) + kFrameOffset, &now, sizeof now);
    item->frameWidth = width;
    InvalidateItemCaches(item, kChangeShape);
    if (record.width == kFrameUnchanged || record.width == width) return;
    const bool inside = CurrentDocument && CurrentDocument->settings.framing == 1 && item->group == kNoItem;
    if (inside) {
        // The box keeps its geometry; the frame grows into it.
        SetFrameWidthKeepingContent(item, record.width);
        if (TextBoxRecord* box = AsTextBox(item)) {
            InvalidateItemCaches(item, kChangeContent);
            if (item != ToolScratchItem) MarkTextBoxForRecompose(box);
        }
        if (PictureBoxRecord* picture = AsPictureBox(item); picture && picture->content == kNoHandle &&
                                                            picture->contentReference == 0)
            InvalidateItem(item, 0, false);
        InvalidateItemCaches(item, kChangeShape);
        FreeRunaroundCache(item);
        if (item->kind == kItemPictureBox) FreePictureRenderCache(item);
        if (item->runaroundType > 1) InvalidateItemAndWrap(item, nullptr, false);
        else ReflowChangedText(0);
        return;
    }
    // The content area stays and the box grows or shrinks round it.
    constexpr std::uint16_t kFrameCoversShape = (1u << 6) | (1u << 7) | (1u << 8);  // rounded, concave, bevelled
    if (item->shape < 16 && (kFrameCoversShape & (1u << item->shape))) InvalidateItem(item, 0, false);
    else InvalidateItemFrame(item);
    ShapeRegion wrap{};
    const bool keepWrap = item->runaroundType == 1;
    if (keepWrap && record.width < width) GetItemUpdateRegion(item, &wrap);
    if (item->kind == kItemTextBox && item->shape == 6) {
        InvalidateItemCaches(item, kChangeContent);
        MarkTextBoxForRecompose(AsTextBox(item));
    }
    SetFrameWidthKeepingContent(item, record.width);
    FreeRunaroundCache(item);
    if (item->kind == kItemPictureBox) FreePictureRenderCache(item);
    if (keepWrap) InvalidateItemAndWrap(item, ShapeRegionKind(wrap) != 0 ? &wrap : nullptr, false);
    DisposeShapeRegion(&wrap);
    if (GroupRecord* group = GroupAt(item->group)) UpdateGroupGeometry(group);
}

MemberAttributeRecord GetMemberAttributes(const ItemRecord* item) {
    MemberAttributeRecord record{};
    record.cornerRadius = item->shape >= 6 && item->shape <= 8 ? item->cornerRadius : 0;
    record.backgroundNone = (item->flags & 0x0001) ? 1 : 0;
    record.flagBit4 = (item->flags & 0x0010) ? 1 : 0;
    record.backgroundColour = static_cast<std::int16_t>(item->backgroundColor);
    record.backgroundShade = static_cast<Fixed>(item->backgroundShade);
    record.frame = GetItemFrameRecord(item);
    if (const TextBoxRecord* box = AsTextBox(const_cast<ItemRecord*>(item))) {
        record.text.gutter = box->gutter;
        std::memcpy(record.text.insets, box->textInsets, sizeof record.text.insets);
        record.text.interParagraphMax = box->interParagraphMax;
        record.text.firstBaselineOffset = box->firstBaselineOffset;
        record.text.boxFlags = static_cast<std::uint16_t>(box->boxFlags & 0xD8);
        record.text.columnCount = box->columnCount;
        record.text.verticalAlignment = box->verticalAlignment;
        record.text.settings[0] = box->textPathOrientation[0];
        record.text.settings[1] = box->textPathOrientation[1];
        record.text.settings[2] = box->textPathTextAlignment;
        record.text.settings[3] = box->textPathLineAlignment;
    } else if (const PictureBoxRecord* picture = AsPictureBox(const_cast<ItemRecord*>(item))) {
        std::memcpy(record.picture.values, picture->pictureSettings, sizeof record.picture.values);
        record.picture.suppressPrintout = (picture->pictureFlags & kPictureNoPrint) ? 1 : 0;
    }
    return record;
}

void ApplyGroupMemberAttributes(ItemRecord* item, const MemberAttributeRecord& record) {
    item->flags = static_cast<std::uint16_t>((item->flags & ~0x0011) | (record.backgroundNone ? 0x0001 : 0) |
                                             (record.flagBit4 ? 0x0010 : 0));
    if (record.backgroundNone) {
        item->backgroundColor = 0;
        item->backgroundShade = 0;
    } else {
        item->backgroundColor = static_cast<std::uint16_t>(record.backgroundColour);
        item->backgroundShade = static_cast<std::uint32_t>(record.backgroundShade);
    }
    if (item->shape > 4 && item->kind != kItemSpread && item->kind != kItemGroup) {
        const Fixed radius = item->shape >= 6 && item->shape <= 8 ? item->cornerRadius : 0;
        if (radius != record.cornerRadius) {
            item->shape = record.cornerRadius == 0 ? 5 : 6;
            item->cornerRadius = record.cornerRadius;
            InvalidateItemCaches(item, kChangeShape);
        }
    }
    const FrameRecord frame = GetItemFrameRecord(item);
    if (std::memcmp(&frame, &record.frame, sizeof frame) != 0) {
        InvalidateItemCaches(item, kChangeShape);
        std::memcpy(reinterpret_cast<std::uint8_t*>(item) + kFrameOffset, &record.frame, sizeof record.frame);
    }
    if (TextBoxRecord* box = AsTextBox(item)) {
        box->gutter = record.text.gutter;
        std::memcpy(box->textInsets, record.text.insets, sizeof box->textInsets);
        box->interParagraphMax = record.text.interParagraphMax;
        box->firstBaselineOffset = record.text.firstBaselineOffset;
        box->boxFlags = static_cast<std::uint16_t>((box->boxFlags & ~0xD8) | (record.text.boxFlags & 0xD8));
        box->columnCount = record.text.columnCount;
        box->verticalAlignment = record.text.verticalAlignment;
        box->textPathOrientation[0] = record.text.settings[0];
        box->textPathOrientation[1] = record.text.settings[1];
        box->textPathTextAlignment = record.text.settings[2];
        box->textPathLineAlignment = record.text.settings[3];
        MarkTextBoxForRecompose(box);
    } else if (PictureBoxRecord* picture = AsPictureBox(item)) {
        if (std::memcmp(picture->pictureSettings, record.picture.values, 8) != 0)
            InvalidateItemCaches(item, kChangeContent);
        std::memcpy(picture->pictureSettings, record.picture.values, sizeof record.picture.values);
        picture->pictureFlags = static_cast<std::uint16_t>(record.picture.suppressPrintout
                                                               ? picture->pictureFlags | kPictureNoPrint
                                                               : picture->pictureFlags & ~kPictureNoPrint);
    }
}

ItemTrapSettings GetItemTrapSettings(const ItemRecord* item) {
    ItemTrapSettings settings{};
    auto* it = const_cast<ItemRecord*>(item);
    settings.trapWord = item->trapWord;
    settings.secondTrapWord = item->secondTrapWord;
    if (const PictureBoxRecord* picture = AsPictureBox(it)) settings.pictureTrapCode = picture->pictureTrapCode;
    for (std::int16_t slot = 0; slot < 10; slot++)
        if (ReadCustomTrapData(slot, it, &settings.values[slot])) settings.present |= static_cast<std::uint16_t>(1u << slot);
    return settings;
}

void ApplyItemTrapSettings(ItemRecord* item, const ItemTrapSettings& kept) {
    // The record may lie in a handle that storing tagged data moves.
    const ItemTrapSettings settings = kept;
    item->trapWord = settings.trapWord;
    item->secondTrapWord = settings.secondTrapWord;
    if (PictureBoxRecord* picture = AsPictureBox(item)) picture->pictureTrapCode = settings.pictureTrapCode;
    for (std::int16_t slot = 0; slot < 10; slot++) {
        const bool present = (settings.present >> slot) & 1;
        Fixed now = 0;
        const bool had = ReadCustomTrapData(slot, item, &now);
        if (present && (!had || now != settings.values[slot])) StoreCustomTrapData(false, slot, item, settings.values[slot]);
        else if (!present && had) StoreCustomTrapData(true, slot, item, 0);
    }
}

void SetFrameWidthKeepingContent(ItemRecord* item, Fixed width) {
    const Fixed change = width - item->frameWidth;
    const bool inside = CurrentDocument && CurrentDocument->settings.framing == 1 && item->group == kNoItem;
    PictureBoxRecord* picture = inside ? AsPictureBox(item) : nullptr;
    if (picture && picture->content == kNoHandle && picture->contentReference == 0) picture = nullptr;
    // Where the picture's origin lies on the page before the frame moves it.
    const FixedPoint origin = picture ? TransformPoint(0, 0, GetPictureTransform(picture)) : FixedPoint{};
    if (!inside && ShapeInMask(item->shape, kBoxShapeMask)) {
        // The box grows by the difference on every side, so its content area stays.
        item->geometry.box.top -= change;
        item->geometry.box.left -= change;
        item->geometry.box.bottom += change;
        item->geometry.box.right += change;
    } else if (!inside && ShapeInMask(item->shape, kOwnPathShapeMask) && item->geometry.path != kNoHandle) {
        NormalizePath(&item->geometry.path, kNormalizeEvenOdd, false, false);
        // A positive distance insets: the path grows by the change.
        OffsetItemPath(item->geometry.path, -change, 0);
        UpdatePathBounds(item->geometry.path);
    }
    item->frameWidth = width;
    InvalidateItemCaches(item, kChangeShape);
    if (picture) {
        // The picture stays where it was on the page.
        const FixedPoint moved = TransformPoint(0, 0, GetPictureTransform(picture));
        SetPictureField(picture, picture_fields::kOffsetH,
                        GetPictureField(picture, picture_fields::kOffsetH) + (origin.h - moved.h));
        SetPictureField(picture, picture_fields::kOffsetV,
                        GetPictureField(picture, picture_fields::kOffsetV) + (origin.v - moved.v));
        InvalidateItemCaches(item, kChangeContent);
    }
}

void InvalidateGroupPictureCaches(ItemRecord* group) {
    GroupRecord* g = AsGroup(group);
    if (!g) return;
    for (std::int16_t i = g->memberCount - 1; i >= 0; i--) {
        ItemRecord* member = GetGroupMember(g, i);
        if (!member) continue;
        if (member->kind == kItemPictureBox) {
            FreePictureRenderCache(member);
            FreeRunaroundCache(member);
        } else if (member->kind == kItemGroup) {
            InvalidateGroupPictureCaches(member);
        }
    }
}

void SaveGroupMemberFrames(bool save, Handle* out) {
    SaveMemberList<FrameRecord>(save, out, UndoState.memberFrames, GetItemFrameRecord);
}

void SaveGroupMemberAttributes(bool save, Handle* out) {
    SaveMemberList<MemberAttributeRecord>(save, out, UndoState.memberAttributes, GetMemberAttributes);
}

namespace {

constexpr std::int16_t kPictureTrapSlot = 5;

// A picture box's custom trap value lives on its content, which the
// exchange leaves in place: it is kept and exchanged on its own.
void SaveContentTrap(ItemRecord* item, Handle* out) {
    DisposeHandleAndClear(out);
    if (!AsPictureBox(item)) return;
    ItemTrapSettings settings{};
    if (ReadCustomTrapData(kPictureTrapSlot, item, &settings.values[kPictureTrapSlot]))
        settings.present = 1u << kPictureTrapSlot;
    Handle list = AllocateHandleClear(static_cast<std::int32_t>(sizeof settings));
    if (list == kNoHandle) return;
    *DerefHandleAs<ItemTrapSettings>(list) = settings;
    *out = list;
}

void ExchangeContentTrap(ItemRecord* item) {
    Handle (&lists)[2] = UndoState.contentTrap;
    if (lists[0] == kNoHandle || !AsPictureBox(item)) return;
    if (lists[1] == kNoHandle) {
        SaveContentTrap(item, &lists[1]);
        if (lists[1] == kNoHandle) return;
    } else {
        std::swap(lists[0], lists[1]);
    }
    const ItemTrapSettings settings = *DerefHandleAs<ItemTrapSettings>(lists[0]);
    Fixed now = 0;
    const bool had = ReadCustomTrapData(kPictureTrapSlot, item, &now);
    const Fixed value = settings.values[kPictureTrapSlot];
    if ((settings.present & (1u << kPictureTrapSlot)) && (!had || now != value))
        StoreCustomTrapData(false, kPictureTrapSlot, item, value);
    else if (!(settings.present & (1u << kPictureTrapSlot)) && had)
        StoreCustomTrapData(true, kPictureTrapSlot, item, 0);
}

// A contrast change keeps the curve bytes at the end of the picture data
// outside the record: they are exchanged here, the data's header following.
void KeepContrastCurves(const std::uint8_t* before, std::int32_t beforeSize, std::int32_t afterSize) {
    DisposeHandleAndClear(&UndoState.contrastCurves);
    UndoState.contrastCurvesNow = 0;
    if (UndoState.recorded != kUndoItemChange || !AsPictureBox(UndoState.undoItem)) return;
    Handle kept = kNoHandle;
    if (CopyBytesToNewHandle(before, &kept, before ? beforeSize : 0) != 0) return;
    UndoState.contrastCurves = kept;
    UndoState.contrastCurvesNow = afterSize;
}

void ExchangeContrastCurves(PictureBoxRecord* box) {
    if (!box || UndoState.contrastCurves == kNoHandle) return;
    if (box->content == kNoHandle) LoadPictureData(box, 0);
    if (box->content == kNoHandle) return;
    constexpr std::int32_t kHeader = static_cast<std::int32_t>(sizeof(ConvertedPictureHeader));
    const std::int32_t size = GetHandleSize(box->content);
    const std::int32_t now = std::clamp(UndoState.contrastCurvesNow, 0, std::max(size - kHeader, 0));
    const std::int32_t base = size - now;
    Handle taken = kNoHandle;
    if (CopyBytesToNewHandle(DerefHandleAs<std::uint8_t>(box->content) + base, &taken, now) != 0) return;
    const std::int32_t back = GetHandleSize(UndoState.contrastCurves);
    if (!ResizeHandle(box->content, base + back)) {
        DisposeHandleAndClear(&taken);
        return;
    }
    std::memcpy(DerefHandleAs<std::uint8_t>(box->content) + base, DerefHandle(UndoState.contrastCurves),
                static_cast<std::size_t>(back));
    if (base + back >= kHeader) {
        auto* head = DerefHandleAs<ConvertedPictureHeader>(box->content);
        head->totalSize = static_cast<std::uint32_t>(base + back);
        head->appendedOffset = back > 0 ? static_cast<std::uint32_t>(base) : 0;
    }
    DisposeHandleAndClear(&UndoState.contrastCurves);
    UndoState.contrastCurves = taken;
    UndoState.contrastCurvesNow = back;
    FreeItemDiskCopy(box, kItemPictureData);
    InvalidatePictureCaches(box, kPictureReplaced);
}

const bool gContrastInstalled = [] {
    UndoRecordingHooks hooks = GetUndoRecordingHooks();
    hooks.keepContrastCurves = KeepContrastCurves;
    SetUndoRecordingHooks(hooks);
    return true;
}();

}  // namespace

// --- Recording ------------------------------------------------------------------------

bool RecordItemUndo(std::int16_t kind) {
    ItemRecord* item = CurrentItem;
    if (!item || kind == kUndoNothing) return true;
    UndoState.itemCopy = CopyItemForUndo(item);
    if (UndoState.itemCopy == kNoHandle) return false;
    switch (kind) {
        case kUndoItemChange:
            gRecordedSubKind = ItemChangeSubKind;
            if (ItemChangeSubKind == kItemChangeText && item->kind == kItemTextBox) {
                // The text is scaled with the box: the copy keeps the text as it was.
                const Handle story = DuplicateStory(item->content, CurrentDocumentSlot);
                if (story == kNoHandle) {
                    DisposeCopyData(CopyOf());
                    DisposeHandleAndClear(&UndoState.itemCopy);
                    return false;
                }
                CopyOf()->content = story;
            }
            if (ItemChangeSubKind == kItemChangeMemberFrames) SaveGroupMemberFrames(true, &UndoState.memberFrames[0]);
            if (ItemChangeSubKind == kItemChangeMemberAttributes) {
                SaveGroupMemberAttributes(true, &UndoState.memberAttributes[0]);
                SaveMemberList<ItemTrapSettings>(true, &UndoState.memberTraps[0], UndoState.memberTraps,
                                                 GetItemTrapSettings);
            }
            SaveContentTrap(item, &UndoState.contentTrap[0]);
            break;
        case kUndoSplitBox:
            // The split item keeps its picture; Undo gives it this copy back.
            if (PictureBoxRecord* picture = AsPictureBox(item)) {
                if (picture->content == kNoHandle) LoadPictureData(picture, 0);
                const Handle kept[3] = {picture->content, picture->pictureRecord, picture->contentTaggedData};
                for (int i = 0; i < 3; i++) {
                    Handle copy = kept[i];
                    if (copy != kNoHandle && CloneHandleInPlace(&copy) == 0) UndoState.contentSlots[i] = copy;
                }
            }
            [[fallthrough]];
        case kUndoItemDeletion:
        case kUndoMerge: {
            ItemRecord* before = GetPreviousItem(item, false);
            UndoState.itemInFront = RefOf(before ? before : SpreadAt(item->spread));
            KeepAutomaticBoxLinks(item);
            break;
        }
        default: break;
    }
    return true;
}

void FreeItemUndoData() {
    KeepGeometrySnapshotForUndo(false);
    SaveGroupMemberFrames(false, nullptr);
    SaveGroupMemberAttributes(false, nullptr);
    SaveMemberList<ItemTrapSettings>(false, nullptr, UndoState.memberTraps, GetItemTrapSettings);
    for (Handle& h : UndoState.contentTrap) DisposeHandleAndClear(&h);
    DisposeHandleAndClear(&UndoState.contrastCurves);
    UndoState.contrastCurvesNow = 0;
    ItemChangeSubKind = ItemChangeSubKind < 0 ? static_cast<std::int16_t>(-ItemChangeSubKind) : 0;
    if (ItemRecord* copy = CopyOf()) {
        DisposeCopyData(copy);
        // The text a text-scaling change kept, unless a box shows it now.
        if (UndoState.recorded != kUndoItemDeletion && gRecordedSubKind == kItemChangeText && copy->kind == kItemTextBox &&
            copy->content != kNoHandle && !(UndoState.undoItem && IsItemRecordInUse(UndoState.undoItem) &&
                                            UndoState.undoItem->content == copy->content))
            DisposeStory(copy->content);
        // A lone text box's story went with the copy when the box was deleted.
        if (UndoState.recorded == kUndoItemDeletion && copy->kind == kItemTextBox && copy->content != kNoHandle) {
            const TextBoxRecord* box = AsTextBox(copy);
            if (box->nextBox == kNoItem && box->previousBox == kNoItem) DisposeStory(copy->content);
        }
    }
    DisposeHandleAndClear(&UndoState.itemCopy);
    for (Handle& slot : UndoState.contentSlots) DisposeHandleAndClear(&slot);
    if (auto* target = DerefHandleAs<ItemRecord>(UndoState.mergeTarget)) DisposeCopyData(target);
    DisposeHandleAndClear(&UndoState.mergeTarget);
    UndoState.mergeFlags = 0;
    DisposeHandleAndClear(&UndoState.splitPieces);
    UndoState.itemInFront = kNoItem;
    gKeptLinks = {};
    gRecordedSubKind = 0;
}

// --- Item Change ----------------------------------------------------------------------

bool ExchangeItemChange(bool) {
    ItemRecord* item = UndoState.undoItem;
    ItemRecord* copy = CopyOf();
    if (!item || !IsItemRecordInUse(item) || !copy || copy->kind != item->kind) return false;
    // The marks go while the record changes under them and come back where it stands then.
    struct MarksAround {
        bool shown;
        explicit MarksAround(bool current) : shown(current) {
            if (!shown) return;
            UseCurrentDocumentPort();
            SetSpreadOrigin(GetItemSpreadIndex(CurrentItem));
            DrawSelectionMarks(nullptr, 0);
        }
        ~MarksAround() {
            if (shown) DrawSelectionMarks(nullptr, 1);
        }
    } marks(CurrentItem == item);
    if (ItemChangeSubKind == kItemChangeMemberFrames) {
        if (!ExchangeMemberLists<FrameRecord>(ChangedGroup(item), UndoState.memberFrames, GetItemFrameRecord,
                                              ApplyFrameRecord))
            return false;
        InvalidateItem(item, 0, false);
        return true;
    }
    GroupRecord* changedGroup = ChangedGroup(item);
    if (ItemChangeSubKind == kItemChangeMemberAttributes &&
        (UndoState.memberAttributes[0] == kNoHandle || !changedGroup ||
         ListCount(UndoState.memberAttributes[0], sizeof(MemberAttributeRecord)) != changedGroup->memberCount))
        return false;
    ShapeRegion wrap{};
    GetItemUpdateRegion(item, &wrap);
    InvalidateItem(item, 0, false);
    const bool recompose = NeedsRecompose(item, copy);
    const bool snapshots = SwapGeometrySnapshots();
    // The after-record: the item as it stands, without its caches.
    InvalidateItemCaches(item, kChangeAll);
    const std::int32_t size = RecordSize(item);
    Handle after = AllocateHandle(size);
    if (after == kNoHandle) {
        if (snapshots) FreeItemGeometrySnapshot();
        DisposeShapeRegion(&wrap);
        return false;
    }
    copy = CopyOf();
    auto* afterRecord = DerefHandleAs<ItemRecord>(after);
    std::memcpy(afterRecord, item, static_cast<std::size_t>(size));
    ClearCopyCaches(afterRecord);
    if (ItemChangeSubKind == kItemChangeMemberAttributes) {
        ExchangeMemberLists<MemberAttributeRecord>(changedGroup, UndoState.memberAttributes, GetMemberAttributes,
                                                   ApplyGroupMemberAttributes);
        if (UndoState.memberTraps[0] != kNoHandle)
            ExchangeMemberLists<ItemTrapSettings>(changedGroup, UndoState.memberTraps, GetItemTrapSettings,
                                                  ApplyItemTrapSettings);
    }
    // What is not exchanged: the place in the stacking order, the content
    // (story, picture, members) and what the content computed.
    copy->next = item->next;
    copy->spread = item->spread;
    copy->group = item->group;
    const bool textSwapped = ItemChangeSubKind == kItemChangeText && item->kind == kItemTextBox &&
                             copy->content != kNoHandle && copy->content != item->content;
    if (!textSwapped) copy->content = item->content;
    if (PictureBoxRecord* picture = AsPictureBox(item)) {
        auto* pictureCopy = AsPictureBox(copy);
        pictureCopy->pictureRecord = picture->pictureRecord;
        pictureCopy->contentTaggedData = picture->contentTaggedData;
        std::memcpy(reinterpret_cast<std::uint8_t*>(pictureCopy) + kPictureDisplayOffset,
                    reinterpret_cast<std::uint8_t*>(picture) + kPictureDisplayOffset,
                    sizeof(PictureBoxRecord) - kPictureDisplayOffset);
    }
    std::size_t copied = static_cast<std::size_t>(size);
    if (TextBoxRecord* box = AsTextBox(copy)) {
        const TextBoxRecord* now = AsTextBox(item);
        box->nextBox = now->nextBox;
        box->previousBox = now->previousBox;
        box->anchoredCount = now->anchoredCount;
        box->firstCharOffset = now->firstCharOffset;
        copied = kTextBoxKeptSize;
    }
    std::memcpy(item, copy, copied);
    ExchangeContentTrap(item);
    if (ItemChangeSubKind == kItemChangeContrast) ExchangeContrastCurves(AsPictureBox(item));
    // An anchored item stands in its line, never at a master page's left edge.
    if (item->anchorId != 0) item->flags = static_cast<std::uint16_t>(item->flags & ~kItemFlagMasterLeftEdge);
    if (textSwapped) {
        // Every box of the chain shows the text that came back.
        for (TextBoxRecord* box = GetChainHead(AsTextBox(item)); box; box = TextBoxAt(box->nextBox)) {
            box->content = item->content;
            MarkTextBoxForRecompose(box);
        }
    }
    if (snapshots) {
        RestoreItemGeometry();
        FreeItemGeometrySnapshot();
    }
    InvalidateItemCaches(item, kChangeAll);
    if (item->kind == kItemGroup) InvalidateGroupPictureCaches(item);
    if (TextBoxRecord* box = AsTextBox(item)) MarkTextBoxForRecompose(box);
    if (GroupRecord* group = GroupAt(item->group)) UpdateGroupGeometry(group);
    if (GroupRecord* group = AsGroup(item)) UpdateGroupGeometry(group);
    RedrawExchanged(item, &wrap, recompose);
    // The copy's own data now belongs to the item; the after-record is the
    // next copy, so that the next Undo or Redo exchanges back.
    DisposeHandleAndClear(&UndoState.itemCopy);
    UndoState.itemCopy = after;
    if (item->kind == kItemGroup || OwnsPath(item) || OwnsPath(DerefHandleAs<ItemRecord>(after)))
        if (auto compute = GetToolDisplayServices().computeItemMenuState) compute();
    return true;
}

// --- Item Deletion ----------------------------------------------------------------------

namespace {

// The target of a merge gets its shape back from the merge record and
// joins the restored members again: in the restored group, or with the one
// member that remained of a group of two in a new group. Answers the group.
ItemRecord* RestoreMergedTarget(ItemRecord* restored) {
    auto* kept = DerefHandleAs<ItemRecord>(UndoState.mergeTarget);
    if (!kept || !(UndoState.mergeFlags & kMergeUndoRestoresTarget)) return restored;
    ItemRecord* target = ItemAt(kept->group);
    if (!target || !IsItemRecordInUse(target) || target->kind != kept->kind) return restored;
    InvalidateItem(target, 0, false);
    if (OwnsPath(target)) DisposePathAndClear(&target->geometry.path);
    target->shape = kept->shape;
    target->geometry = kept->geometry;
    kept->geometry.path = kNoHandle;
    kept->shape = kShapeRectangle;  // the path belongs to the target now
    target->cornerRadius = kept->cornerRadius;
    target->frameWidth = kept->frameWidth;
    target->backgroundColor = kept->backgroundColor;
    target->backgroundShade = kept->backgroundShade;
    target->flags = static_cast<std::uint16_t>((target->flags & ~0x0001) | (kept->flags & 0x0001));
    if (PictureBoxRecord* picture = AsPictureBox(target))
        std::memcpy(picture->pictureSettings, AsPictureBox(kept)->pictureSettings, sizeof picture->pictureSettings);
    InvalidateItemCaches(target, kChangeAll);
    InvalidateItemAndWrap(target, nullptr, false);
    InvalidateItem(target, 0, target->kind == kItemTextBox);
    const bool selection = (UndoState.mergeFlags & kMergeUndoSelectionGroup) != 0;
    GroupRecord* group = AsGroup(restored);
    if (group) {
        ItemRecord* saved = CurrentItem;
        CurrentItem = group;
        AddItemToGroup(target, true);
        CurrentItem = saved;
    } else {
        SetCurrentItem(nullptr);
        group = NewGroupItem(SpreadAt(target->spread));
        if (!group) return restored;
        AddItemToGroup(restored, false);
        AddItemToGroup(target, true);
    }
    group->groupFlags = static_cast<std::uint16_t>(selection ? group->groupFlags | kGroupTemporary
                                                             : group->groupFlags & ~kGroupTemporary);
    return group;
}

}  // namespace

bool UndoItemDeletion() {
    ItemRecord* copy = CopyOf();
    if (!copy || !CurrentDocument) return false;
    const auto* deletion = DerefHandleAs<TextBoxRecord>(DeletionUndoRecord);
    ItemRecord* front = ItemAt(UndoState.itemInFront);
    ItemRecord* kept = GetScratchSpreadItem(kClipboardDocumentSlot, kUndoDeletionSpread);
    const TextBoxRecord* copyBox = AsTextBox(copy);
    const bool repaste = kept && deletion &&
                         (copy->kind == kItemGroup || copy->group != kNoItem ||
                          (copyBox && copyBox->anchoredCount > 0 && copyBox->nextBox == kNoItem &&
                           copyBox->previousBox == kNoItem));
    // The chain neighbours: from the deletion record for what the copy in
    // the clipboard brings back, else from the record as it stood.
    ItemRef nextRef = copyBox ? copyBox->nextBox : kNoItem;
    ItemRef previousRef = copyBox ? copyBox->previousBox : kNoItem;
    if (repaste) {
        nextRef = deletion->nextBox;
        previousRef = deletion->previousBox;
    }
    ItemRecord* item = nullptr;
    if (repaste) {
        // Groups, group members and boxes with anchored items come back
        // whole from the copy the deletion kept.
        if (front && !IsItemRecordInUse(front)) front = nullptr;
        ItemRecord* target = front ? front : SpreadAt(copy->spread);
        if (!target) return false;
        item = CopyItemToDocument(kClipboardDocumentSlot, kept, CurrentDocumentSlot, target);
        if (!item) return false;
        // The kept copy brought its own text: the story the record kept is not needed.
        if (copyBox && copy->content != kNoHandle && copyBox->nextBox == kNoItem && copyBox->previousBox == kNoItem) {
            DisposeStory(copy->content);
            copy->content = kNoHandle;
        }
        // Where it stood: the copy keeps the item's geometry, the kept copy
        // was moved to the clipboard's origin.
        // (a line by its first end point, a path by its bounds).
        if (ShapeInMask(copy->shape, kBoxShapeMask) || copy->kind == kItemGroup ||
            !ShapeInMask(copy->shape, kOwnPathShapeMask)) {
            MoveItemWithGroup(item, copy->geometry.box.left - item->geometry.box.left,
                              copy->geometry.box.top - item->geometry.box.top, true);
        } else {
            FixedRect now{}, was{};
            GetItemBounds(item, &now, false, 0);
            GetItemBounds(copy, &was, false, 0);
            MoveItemWithGroup(item, was.left - now.left, was.top - now.top, true);
        }
        if (GroupRecord* group = AsGroup(item)) {
            for (std::int16_t i = 0; i < group->memberCount; i++) UpdateGroupGeometry(group);
        }
        // Back into its group: the member table takes it again, or the
        // member that was left alone joins it in a new group.
        ItemRecord* parent = ItemAt(deletion->group);
        if (parent && IsItemRecordInUse(parent) && parent->kind == kItemGroup &&
            !(deletion->cacheFlags & kUndoRemainingIsGroup)) {
            ItemRecord* saved = CurrentItem;
            CurrentItem = parent;
            GroupRecord* group = AsGroup(parent);
            // A member takes the group's lock.
            item->flags = static_cast<std::uint16_t>((item->flags & ~kItemFlagLocked) | (parent->flags & kItemFlagLocked));
            // The constraining box goes back in front of the members it
            // bounds (a line never bounds them), and the group is constrained
            // again.
            const bool box = (deletion->cacheFlags & kUndoParentConstrained) && !ShapeInMask(item->shape, kLineShapeMask);
            if (AddItemToGroup(item, false) && box) {
                auto* members = DerefHandleAs<ItemRef>(group->content);
                for (std::int16_t j = static_cast<std::int16_t>(group->memberCount - 1); j > 0; j--) members[j] = members[j - 1];
                members[0] = RefOf(item);
                group->groupFlags |= kGroupConstrained;
            }
            UpdateGroupGeometry(group);
            CurrentItem = saved;
        } else if (parent && IsItemRecordInUse(parent) && parent->kind != kItemSpread) {
            // A dissolved group that lay in another group left its member
            // there: the group made again takes that member's place.
            GroupRecord* outer = (deletion->cacheFlags & kUndoParentHasParent) ? GroupAt(parent->group) : nullptr;
            GroupRecord* group = NewGroupItem(SpreadAt(item->spread));
            if (group) {
                if (outer) {
                    auto* members = DerefHandleAs<ItemRef>(outer->content);
                    for (std::int16_t i = 0; members && i < outer->memberCount; i++) {
                        if (members[i] != RefOf(parent)) continue;
                        members[i] = RefOf(group);
                        group->group = RefOf(outer);
                        parent->group = kNoItem;
                        break;
                    }
                }
                AddItemToGroup(parent, false);
                AddItemToGroup(item, true);
                group->groupFlags &= static_cast<std::uint16_t>(~kGroupTemporary);

                if (deletion->cacheFlags & kUndoParentConstrained) group->groupFlags |= kGroupConstrained;
                if (outer && group->group == RefOf(outer)) UpdateGroupGeometry(outer);
            }
        }
    } else {
        item = AllocItemRecord(copy->kind, true);
        if (!item) return false;
        const Handle story = copy->content;
        std::memcpy(item, copy, static_cast<std::size_t>(RecordSize(copy)));
        // The record's owned data moved into the item with it.
        RepointEmbeddedObject(item);
        copy->taggedData = kNoHandle;
        copy->embeddedObject = kNoHandle;
        copy->runaroundPath = kNoHandle;
        copy->geometry.path = kNoHandle;
        if (PictureBoxRecord* picture = AsPictureBox(copy)) picture->clippingPath = kNoHandle;
        copy->content = kNoHandle;
        item->next = kNoItem;
        item->group = kNoItem;
        item->flags |= kItemFlagUnlinked;
        std::uint16_t& documentFlags = CurrentDocument->documentFlags;
        documentFlags = static_cast<std::uint16_t>(UndoState.chainLinksShown
                                                       ? documentFlags | kWindowFlagMarchingOutline
                                                       : documentFlags & ~kWindowFlagMarchingOutline);
        if (front && !IsItemRecordInUse(front)) front = SpreadAt(copy->spread);
        if (!front) front = SpreadAt(copy->spread);
        RelinkItemAfter(item, front);
        if (TextBoxRecord* box = AsTextBox(item)) {
            // A chain box starts a story of its own, which linking joins to
            // its neighbours' story; a lone box keeps the text it had.
            if (story == kNoHandle || box->nextBox != kNoItem || box->previousBox != kNoItem)
                box->content = NewStory(CurrentDocumentSlot);
            box->nextBox = box->previousBox = kNoItem;
            box->firstCharOffset = 0;
            MarkTextBoxForRecompose(box);
        }
        if (PictureBoxRecord* picture = AsPictureBox(item)) {
            picture->content = UndoState.contentSlots[0];
            picture->pictureRecord = UndoState.contentSlots[1];
            picture->contentTaggedData = UndoState.contentSlots[2];
            for (Handle& slot : UndoState.contentSlots) slot = kNoHandle;
        }
        if (item->kind == kItemModule) {
            item->content = UndoState.contentSlots[0];
            UndoState.contentSlots[0] = kNoHandle;
        }
    }
    // Back into its chain, between its former neighbours.
    if (TextBoxRecord* box = AsTextBox(item); box && (nextRef != kNoItem || previousRef != kNoItem)) {
        TextBoxRecord* next = IsItemRecordInUse(ItemAt(nextRef)) ? TextBoxAt(nextRef) : nullptr;
        TextBoxRecord* previous = IsItemRecordInUse(ItemAt(previousRef)) ? TextBoxAt(previousRef) : nullptr;
        if (previous && IsItemRecordInUse(previous) && next && IsItemRecordInUse(next) && previous->nextBox == RefOf(next))
            UnlinkTextBox(previous, 2, true);
        if (next && IsItemRecordInUse(next)) {
            if (next->previousBox != kNoItem) UnlinkTextBox(next, 1, true);
            if (box->nextBox == kNoItem) LinkTextBoxes(box, next);
        }
        if (previous && IsItemRecordInUse(previous) && previous->nextBox == kNoItem) LinkTextBoxes(previous, box);
    }
    RestoreAutomaticBoxLinks(item);
    InvalidateItemCaches(item, kChangeAll);
    InvalidateItem(item, 0, item->kind == kItemTextBox);
    InvalidateItemAndWrap(item, nullptr, false);
    if (UndoState.recorded == kUndoMerge) item = RestoreMergedTarget(item);
    ReflowChangedText(0);
    SelectItem(item);
    UndoState.undoItem = item;
    ItemCallbackRecord heard{{0, 0}, item};
    DispatchModuleCallback(kTargetEveryone, kCallbackItemDeletionUndone, &heard);
    // A table deleted under another tool went through the Item tool: the
    // Content tool comes back with it.
    if (const auto* record = DerefHandleAs<TextBoxRecord>(DeletionUndoRecord);
        record && (record->cacheFlags & kUndoToolSwitched) && CurrentTool != kToolContent)
        SetCurrentTool(kToolContent, 0);
    return true;
}

// --- Duplication, Split Box and content ---------------------------------------------------

bool UndoDuplication() {
    ItemRecord* item = UndoState.undoItem;
    if (!item || !IsItemRecordInUse(item)) return false;
    for (std::int16_t n = UndoState.copyCount; n > 0; n--) {
        ItemRecord* copy = GetPreviousItem(item, true);
        if (!copy) break;
        DisposeItem(copy, true);
    }
    ReflowChangedText(0);
    return true;
}

bool UndoSplitBox() {
    ItemRecord* item = UndoState.undoItem;
    ItemRecord* copy = CopyOf();
    if (!item || !IsItemRecordInUse(item) || !copy || !OwnsPath(copy) || !OwnsPath(item)) return false;
    // The split item keeps the first piece's place; the items made for the
    // other pieces go.
    if (UndoState.splitPieces != kNoHandle) {
        const std::int32_t count = ListCount(UndoState.splitPieces, sizeof(ItemRef));
        for (std::int32_t i = 1; i < count; i++) {
            ItemRecord* piece = ItemAt(DerefHandleAs<ItemRef>(UndoState.splitPieces)[i]);
            if (piece && piece != item && IsItemRecordInUse(piece)) DisposeItem(piece, true);
        }
        DisposeHandleAndClear(&UndoState.splitPieces);
    }
    Handle path = copy->geometry.path;
    if (CloneHandleInPlace(&path) != 0) return false;
    InvalidateItem(item, 0, false);
    DisposePathAndClear(&item->geometry.path);
    item->geometry.path = path;
    if (PictureBoxRecord* picture = AsPictureBox(item); picture && UndoState.contentSlots[0] != kNoHandle) {
        DisposeScreenPreview(picture);
        if (GetRecentPictureData() == picture->content) ClearRecentPictureMark();
        Handle* fields[3] = {&picture->content, &picture->pictureRecord, &picture->contentTaggedData};
        for (int i = 0; i < 3; i++) {
            DisposeHandleAndClear(fields[i]);
            *fields[i] = std::exchange(UndoState.contentSlots[i], kNoHandle);
        }
        InvalidatePictureCaches(picture, kPictureReplaced);
        MarkPictureRecentlyUsed(picture);
    }
    InvalidateItemCaches(item, kChangeAll);
    InvalidateItem(item, 0, item->kind == kItemTextBox);
    return true;
}

bool RestoreItemContent(std::int16_t) {
    ItemRecord* item = UndoState.undoItem;
    ItemRecord* copy = CopyOf();
    if (!item || !IsItemRecordInUse(item) || !copy || copy->kind != item->kind) return false;
    InvalidateItem(item, 0, false);
    InvalidateItemCaches(item, kChangeAll);
    // A picture placed since (Get Picture over the one that was kept) gives
    // way to the one put back. It is freed outright: clearing it from the
    // box would hand it to the slots that hold the picture being put back.
    if (PictureBoxRecord* picture = AsPictureBox(item);
        picture && (picture->content != kNoHandle || picture->pictureRecord != kNoHandle ||
                    picture->contentTaggedData != kNoHandle || picture->contentReference != 0))
        DisposePictureContent(picture);
    DisposeCopyData(item);
    const ItemRef next = item->next, group = item->group, spread = item->spread;
    std::memcpy(item, copy, static_cast<std::size_t>(RecordSize(copy)));
    item->next = next;
    item->group = group;
    item->spread = spread;
    RepointEmbeddedObject(item);
    copy->taggedData = kNoHandle;
    copy->embeddedObject = kNoHandle;
    copy->runaroundPath = kNoHandle;
    copy->geometry.path = kNoHandle;
    if (PictureBoxRecord* picture = AsPictureBox(item)) {
        AsPictureBox(copy)->clippingPath = kNoHandle;
        picture->content = UndoState.contentSlots[0];
        picture->pictureRecord = UndoState.contentSlots[1];
        picture->contentTaggedData = UndoState.contentSlots[2];
    } else {
        item->content = UndoState.contentSlots[0];
    }
    for (Handle& slot : UndoState.contentSlots) slot = kNoHandle;
    InvalidateItemCaches(item, kChangeAll);
    InvalidateItem(item, 0, false);
    InvalidateItemAndWrap(item, nullptr, false);
    return true;
}

void RecordMergedTarget(ItemRecord* target, std::int16_t command, bool selectionGroup) {
    UndoState.recorded = kUndoMerge;
    UndoState.keptParameter = command;
    if (auto* old = DerefHandleAs<ItemRecord>(UndoState.mergeTarget)) DisposeCopyData(old);
    DisposeHandleAndClear(&UndoState.mergeTarget);
    UndoState.mergeTarget = target ? CopyItemForUndo(target) : kNoHandle;
    auto* kept = DerefHandleAs<ItemRecord>(UndoState.mergeTarget);
    if (!kept) return;
    kept->group = RefOf(target);
    UndoState.mergeFlags = static_cast<std::uint8_t>(kMergeUndoRestoresTarget | (selectionGroup ? kMergeUndoSelectionGroup : 0));
}

void RecordSplitPiece(ItemRecord* piece) {
    if (!piece) return;
    const std::int32_t count = UndoState.splitPieces ? ListCount(UndoState.splitPieces, sizeof(ItemRef)) : 0;
    const std::int32_t size = (count + 1) * static_cast<std::int32_t>(sizeof(ItemRef));
    if (UndoState.splitPieces == kNoHandle) UndoState.splitPieces = AllocateHandle(size);
    else if (!ResizeHandle(UndoState.splitPieces, size)) return;
    if (UndoState.splitPieces == kNoHandle) return;
    DerefHandleAs<ItemRef>(UndoState.splitPieces)[count] = RefOf(piece);
}

ItemRecord* GetUndoItemCopy() { return UndoState.recorded == kUndoItemChange ? CopyOf() : nullptr; }

// The deletion of the document model records Item Deletion undo in its last
// step (DeleteItemForUndo), once modules and the user have let it go ahead.
bool DeleteItemWithUndoRecord(ItemRecord* item) {
    if (!item) return false;
    if (item != CurrentItem) SetCurrentItem(item);
    return DeleteItem(item);
}

namespace {

const bool gDeleteForUndoInstalled = [] {
    ItemDeleteHooks hooks = GetItemDeleteHooks();
    hooks.deleteForUndo = DeleteItemForUndo;
    SetItemDeleteHooks(hooks);
    return true;
}();

}  // namespace
