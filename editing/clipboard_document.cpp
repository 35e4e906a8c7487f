#include "editing/clipboard_document.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "callbacks/callback_registry.h"
#include "editing/item_redraw.h"
#include "editing/selection_marks.h"
#include "editing/system_clipboard.h"
#include "editing/text_undo.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_record.h"
#include "geometry/paths/path_segments.h"
#include "geometry/paths/path_set_operations.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/document_view_hooks.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_delete.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/item_rewrap.h"
#include "model/item_shapes.h"
#include "model/item_transfer.h"
#include "model/master_links.h"
#include "model/module_item_events.h"
#include "model/item_outline.h"
#include "model/new_document.h"
#include "model/page_operations.h"
#include "model/scratch_file.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/story_copy_hooks.h"
#include "model/tool_display.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "system/window/window.h"
#include "text/reflow.h"
#include "text/story.h"
#include "text/story_copy.h"
#include "text/undo_record.h"
#include "typography/style_copy.h"
#include "ui/document_windows.h"
#include "ui/pending_error.h"

std::int16_t PastePageNumber = 0;
ItemRecord* PasteInsertAfter = nullptr;
bool PasteAtDropPoint = false;
FixedPoint PasteDropPoint{};

namespace {

void UseDocument(std::int16_t slot) { SetCurrentDocument(static_cast<std::int16_t>(slot | 0x100)); }

// The holder spreads of the clipboard document are named by their place in
// its spread list (its one master spread first); other documents' spreads
// by their view index.
SpreadRecord* SpreadOfIndex(std::int16_t slot, std::int16_t spreadIndex) {
    if (slot != kClipboardDocumentSlot) return GetSpreadByIndex(spreadIndex);
    if (spreadIndex < 0 || spreadIndex >= CountSpreadListEntries()) return nullptr;
    return SpreadAt(DerefHandleAs<ItemRef>(CurrentDocument->spreadList)[spreadIndex]);
}

// That spread of the current document (the slot's), made when the clipboard
// document has fewer spreads; null when memory is out.
SpreadRecord* HolderSpread(std::int16_t slot, std::int16_t spreadIndex) {
    if (slot != kClipboardDocumentSlot) return GetSpreadByIndex(spreadIndex);
    if (spreadIndex < 0) return nullptr;
    if (CurrentDocument->spreadList == kNoHandle) CurrentDocument->spreadList = AllocateHandle(0);
    if (CurrentDocument->spreadList == kNoHandle) return nullptr;
    // An empty handle gets a block before it can grow.
    if (GetHandleSize(CurrentDocument->spreadList) == 0) ReallocateHandleData(CurrentDocument->spreadList, 0);
    while (CountSpreadListEntries() <= spreadIndex) {
        DocumentSettings& s = CurrentDocument->settings;
        const std::int32_t count = CountSpreadListEntries();
        if (!ResizeHandle(CurrentDocument->spreadList, (count + 1) * static_cast<std::int32_t>(sizeof(ItemRef)))) {
            return nullptr;
        }
        SpreadRecord* spread = NewSpreadRecord(s.spreadHeight, s.spreadWidth, static_cast<std::int16_t>(count), false, false);
        if (!spread) {
            ResizeHandle(CurrentDocument->spreadList, count * static_cast<std::int32_t>(sizeof(ItemRef)));
            return nullptr;
        }
        DerefHandleAs<ItemRef>(CurrentDocument->spreadList)[count] = RefOf(spread);
        if (count >= s.masterSpreadCount)
            s.documentSpreadCount = static_cast<std::int16_t>(CountSpreadListEntries() - s.masterSpreadCount);
    }
    return SpreadOfIndex(slot, spreadIndex);
}

// What a spread holds before a new copy joins it.
struct SpreadContent {
    std::vector<ItemRecord*> items;
    std::vector<ItemRecord*> groups;
};

SpreadContent NoteSpreadContent(SpreadRecord* spread) {
    SpreadContent content;
    for (ItemRecord* item = ItemAt(spread->next); item && item != spread; item = ItemAt(item->next))
        content.items.push_back(item);
    for (ItemRecord* group = ItemAt(spread->firstGroup); group; group = ItemAt(group->next))
        content.groups.push_back(group);
    return content;
}

// Disposes what the spread held before: groups first, emptied so that their
// members are not visited twice, then the items still standing there.
void DisposeSpreadContent(SpreadRecord* spread, const SpreadContent& content) {
    const ItemRef ref = RefOf(spread);
    for (ItemRecord* group : content.groups) {
        if (!IsItemRecordInUse(group) || group->spread != ref || group->kind != kItemGroup) continue;
        AsGroup(group)->memberCount = 0;
        DisposeItem(group, false);
    }
    for (ItemRecord* item : content.items) {
        if (!IsItemRecordInUse(item) || item->spread != ref || item->kind == kItemSpread) continue;
        item->group = kNoItem;
        // Anchored items go with their text box.
        item->anchorId = 0;
        DisposeItem(item, false);
    }
}

// The clipboard's text holder emptied, with its pending reflow dropped.
void EmptyTextClipboard() {
    TextBoxRecord* holder = GetHolderTextBox(kClipboardTextHolder);
    if (!holder) return;
    const Handle old = holder->content;
    const Handle story = NewStory(kClipboardDocumentSlot);
    if (story == kNoHandle) {
        if (old != kNoHandle) ClearStoryWithItems(old);
    } else {
        if (old != kNoHandle) {
            ClearStoryWithItems(old);
            DisposeStory(old);
        }
        holder->content = story;
    }
    DropPendingReflow(holder);
}

void BoundsOf(ItemRecord* item, FixedRect* out) { GetItemGeometryBounds(item, out); }

// The item, then each member's own tree in member order.
void CollectForCopy(ItemRecord* item, std::vector<ItemRecord*>* items) {
    items->push_back(item);
    if (GroupRecord* group = AsGroup(item)) {
        const GroupMembers members(group);
        for (std::int16_t i = 0; i < members.Count(); ++i)
            if (ItemRecord* member = members[i]) CollectForCopy(member, items);
    }
}

void WalkForCopy(ItemRecord* item, std::int16_t source, std::int16_t target, std::int16_t index,
                 bool withDefaults, const StyleCopyMaps& maps) {
    // The list's block is kept from one copy to the next (a walk inside a
    // walk, through a module, makes its own).
    static std::vector<ItemRecord*> kept;
    static bool keptInUse = false;
    std::vector<ItemRecord*> own;
    const bool useKept = !keptInUse;
    std::vector<ItemRecord*>& items = useKept ? kept : own;
    keptInUse = true;
    items.clear();
    if (const GroupRecord* group = AsGroup(item)) items.reserve(static_cast<std::size_t>(group->memberCount) + 1);
    CollectForCopy(item, &items);
    // A copied story already lives in the target's pools: only the items'
    // own colours and dashes are read through the source's tables.
    std::vector<std::pair<TextBoxRecord*, Handle>> stories;
    for (ItemRecord* each : items)
        if (TextBoxRecord* box = AsTextBox(each)) {
            stories.emplace_back(box, box->content);
            box->content = kNoHandle;
        }
    // One walk over the whole copy: a colour its members share is mapped once.
    MergeStyleTablesForCopyItems(items.data(), static_cast<std::int32_t>(items.size()), source, target, index,
                                 kWalkCollect, withDefaults, maps);
    for (const auto& [box, story] : stories) box->content = story;
    if (useKept) {
        items.clear();
        keptInUse = false;
    }
}

// The copy's colours and dash styles named in the target's tables. Without
// the tables of the move (withDefaults clear) the walk leaves the copy's
// numbers as they are and only gives its text formats to the target.
void MergeCopyIntoTarget(ItemRecord* copy, std::int16_t source, std::int16_t target, bool withDefaults,
                         const StyleCopyMaps& maps) {
    const std::int16_t saved = CurrentDocumentSlot;
    // The first pass maps every colour before any item changes, so that the
    // modules find the colours their data uses mapped. Without a module to
    // ask, the second pass maps each colour just before it changes it, in
    // the same order, and the first would add nothing.
    if (IsCallbackSubscribed(kCallbackItemColors) != 0) WalkForCopy(copy, source, target, -1, withDefaults, maps);
    WalkForCopy(copy, source, target, target, withDefaults, maps);
    if (CurrentDocumentSlot != saved) UseDocument(saved);
}

// The place in the clipboard document's spread list of the spread that
// holds the item (or is it); -1 when it is none of its spreads.
std::int16_t ClipboardSpreadOf(ItemRecord* item) {
    const DocumentRecord* clipboard = GetDocumentRecord(kClipboardDocumentSlot);
    if (!item || !clipboard || clipboard->spreadList == kNoHandle) return -1;
    const ItemRef spread = item->kind == kItemSpread ? RefOf(item) : item->spread;
    const std::int32_t count = GetHandleSize(clipboard->spreadList) / static_cast<std::int32_t>(sizeof(ItemRef));
    for (std::int32_t i = 0; i < count; ++i)
        if (DerefHandleAs<ItemRef>(clipboard->spreadList)[i] == spread) return static_cast<std::int16_t>(i);
    return -1;
}

// Whether a copy between the documents has its numbers translated: always
// between two other documents; for the clipboard document only when the
// copy goes into or comes out of the item or the text clipboard. Its other
// holders (the undo copy of a deletion, the scratch copy) keep the numbers
// of the document the item came from, to which they go back.
bool CopyMapsStyles(std::int16_t sourceSlot, ItemRecord* item, std::int16_t targetSlot, ItemRecord* insertAfter) {
    if (sourceSlot == targetSlot) return false;
    std::int16_t holder = 1;
    if (sourceSlot == kClipboardDocumentSlot) holder = ClipboardSpreadOf(item);
    else if (targetSlot == kClipboardDocumentSlot) holder = ClipboardSpreadOf(insertAfter);
    return holder == kItemClipboardSpread || holder == kClipboardTextHolder;
}

// Whether the bounds lie inside the rectangle.
bool Inside(const FixedRect& bounds, const FixedRect& area) {
    return bounds.left >= area.left && bounds.top >= area.top && bounds.right <= area.right &&
           bounds.bottom <= area.bottom;
}

// Whether the item's outline lies wholly inside the shape (a path): the
// part of the outline within the shape is the whole outline. Both are
// compared as polygons, whose areas are exact.
bool OutlineInside(ItemRecord* item, Handle shape) {
    if (shape == kNoHandle) return false;
    ShapeRegion outline = MakeItemShapeOutset(item, false, kShapeWantPath);
    bool inside = false;
    Handle cut = NewEmptyPath(), within = NewEmptyPath();
    if (ShapeRegionKind(outline) == kShapeRegionPath && cut && within) {
        PathCopyInto(outline.handle, cut);
        PathCopyInto(shape, within);
        FlattenPathInPlace(cut);
        FlattenPathInPlace(within);
        const double whole = std::abs(static_cast<double>(PathSignedArea(cut)));
        const double kept = PathIntersect(cut, within, cut) ? std::abs(static_cast<double>(PathSignedArea(cut))) : 0;
        // The intersection is exact up to the points it makes anew.
        inside = whole > 0 && whole - kept <= whole * 1e-4;
    }
    DisposeHandleAndClear(&cut);
    DisposeHandleAndClear(&within);
    DisposeShapeRegion(&outline);
    return inside;
}

// A text box copied while its chain is held as numbers (NumberChainBoxes,
// ChainLinksToNumbers): the record copier keeps the numbers, for the caller
// to link the copies by them (RelinkTextChains). On the source's own spread
// the copy's numbers are raised by kChainCopyMark, so that the copies make
// a chain of their own beside the boxes they came from.
ItemRecord* CopyChainedBox(std::int16_t sourceSlot, TextBoxRecord* box, std::int16_t targetSlot,
                           ItemRecord* insertAfter) {
    const std::int16_t saved = CurrentDocumentSlot;
    UseDocument(sourceSlot);
    const bool room = CheckScratchSpace(EstimateItemDataSize(box, true, false, false));
    UseDocument(saved);
    if (!room) return nullptr;
    ItemRecord* copy = nullptr;
    if (DuplicateItemRecord(sourceSlot, targetSlot, box, &copy) != 0 || !copy) return nullptr;
    SpreadRecord* spread = insertAfter->kind == kItemSpread ? AsSpread(insertAfter) : SpreadAt(insertAfter->spread);
    const bool sameSpread = RefOf(spread) == box->spread;
    copy->spread = RefOf(spread);
    copy->group = kNoItem;
    RelinkItemAfter(copy, insertAfter);
    TextBoxRecord* made = AsTextBox(copy);
    made->previousBox = box->previousBox;
    made->nextBox = box->nextBox;
    made->contentReference = box->contentReference;
    // A chain's first box brings its text with copies of the items anchored in it.
    if (box->previousBox == kNoItem && box->anchoredCount > 0)
        GetStoryCopyHooks().copyStoryIntoBox(sourceSlot, box, targetSlot, made);
    if (sameSpread) {
        if (box->previousBox != kNoItem && made->contentReference != 0) made->contentReference += kChainCopyMark;
        if (box->nextBox != kNoItem) made->nextBox += kChainCopyMark;
    }
    return copy;
}

}  // namespace

ItemRecord* TransferItemToDocument(std::int16_t sourceSlot, ItemRecord* item, std::int16_t targetSlot,
                                   ItemRecord* insertAfter, bool withDefaults, bool keepChain) {
    if (!item || !insertAfter) return nullptr;
    TextBoxRecord* chained = AsTextBox(item);
    if (!keepChain || (chained && chained->previousBox == kNoItem && chained->nextBox == kNoItem)) chained = nullptr;
    const std::int16_t saved = CurrentDocumentSlot;
    const bool showMode = CurrentDocument && CurrentDocument->settings.showMode != 0;
    // The maps come before the copy: its story is translated through them
    // as it is copied, and a copy into the clipboard starts from the default
    // tables there. Without room for the copy they are not made, so that a
    // copy that cannot be made leaves the clipboard's tables to what it holds.
    const bool mapping = CopyMapsStyles(sourceSlot, item, targetSlot, insertAfter);
    StyleCopyMaps maps;
    bool ownMaps = false;
    if (mapping) {
        if (targetSlot == kClipboardDocumentSlot) {
            UseDocument(sourceSlot);
            const bool group = item->kind == kItemGroup;
            const bool room = CheckScratchSpace(EstimateItemDataSize(item, true, group, group));
            UseDocument(saved);
            if (!room) return nullptr;
        }
        // A caller that keeps the maps for a series of copies ends them itself.
        ownMaps = !StyleTablesForCopyUnderWay(sourceSlot, targetSlot);
        if (!GetStyleTablesForCopy(sourceSlot, targetSlot, &maps)) return nullptr;
        UseDocument(saved);
    }
    ItemRecord* copy = chained ? CopyChainedBox(sourceSlot, chained, targetSlot, insertAfter)
                               : CopyItemToDocument(sourceSlot, item, targetSlot, insertAfter);
    if (copy) {
        if (!(copy->flags & kItemFlagShowMode)) SetItemShowMark(copy, showMode);
        if (mapping) MergeCopyIntoTarget(copy, sourceSlot, targetSlot, withDefaults, maps);
        if (sourceSlot != targetSlot && sourceSlot != kClipboardDocumentSlot && targetSlot != kClipboardDocumentSlot) {
            UseDocument(targetSlot);
            MarkDocumentModified();
        }
    }
    if (ownMaps) ReleaseStyleTablesForCopy(sourceSlot, targetSlot, &maps);
    UseDocument(saved);
    return copy;
}

void SetItemShowMark(ItemRecord* item, bool on) {
    if (!item || item->kind == kItemSpread) return;
    if (on) item->flags |= kItemFlagShowMode;
    else item->flags &= static_cast<std::uint16_t>(~kItemFlagShowMode);
    if (GroupRecord* group = AsGroup(item)) {
        const GroupMembers members(group);
        for (std::int16_t i = 0; i < members.Count(); ++i) SetItemShowMark(members[i], on);
    }
}

std::string ClipboardLibraryLabel;

bool StoreItemInSpread(std::int16_t slot, std::int16_t spreadIndex) {
    const std::int16_t sourceSlot = CurrentDocumentSlot;
    ItemRecord* source = CurrentItem;
    if (sourceSlot == kClipboardDocumentSlot) source = GetScratchSpreadItem(kClipboardDocumentSlot, kItemClipboardSpread);
    if (!source || !IsDocumentSlotInUse(slot) || !CheckGroupLinksCopyable(source, source)) return false;
    const bool clipboard = slot == kClipboardDocumentSlot && spreadIndex != kDeletedItemSpread &&
                           spreadIndex != kScratchItemSpread;
    // The undo copy of a deletion is part of recording that deletion's undo.
    if (clipboard || slot != kClipboardDocumentSlot) PrepareUndo(kUndoNothing);

    UseDocument(slot);
    SpreadRecord* spread = HolderSpread(slot, spreadIndex);
    const SpreadContent before = spread ? NoteSpreadContent(spread) : SpreadContent{};
    UseDocument(sourceSlot);
    if (!spread) return false;
    // The copy comes first: one that fails leaves every holder as it was.
    ItemRecord* copy = TransferItemToDocument(sourceSlot, source, slot, spread, true, false);
    if (!copy) return false;

    if (slot == kClipboardDocumentSlot && spreadIndex == kItemClipboardSpread) EmptySystemClipboard();
    UseDocument(slot);
    DisposeSpreadContent(spread, before);
    if (clipboard) {
        EmptyTextClipboard();
        ClipboardLibraryLabel.clear();
    }
    copy->group = kNoItem;
    copy->anchorId = 0;
    if (clipboard) ClearMasterItemLink(copy);
    FixedRect bounds;
    BoundsOf(copy, &bounds);
    MoveItemWithGroup(copy, -bounds.left, -bounds.top, true);
    // A copy of a box that continues a chain holds its own text, still to be set.
    if (const TextBoxRecord* box = AsTextBox(source); box && box->previousBox != kNoItem) ReflowChangedText(0);
    UseDocument(sourceSlot);
    if (clipboard) SetClipboardKind(kClipboardItems);
    return true;
}

ItemRecord* GetScratchSpreadItem(std::int16_t slot, std::int16_t spreadIndex) {
    if (!IsDocumentSlotInUse(slot)) return nullptr;
    const std::int16_t saved = CurrentDocumentSlot;
    UseDocument(slot);
    ItemRecord* item = nullptr;
    {
        if (SpreadRecord* spread = SpreadOfIndex(slot, spreadIndex)) {
            ItemRecord* first = GetNextItem(spread, true);
            item = first ? GetOutermostGroup(first) : nullptr;
        }
    }
    UseDocument(saved);
    return item;
}

void PasteItemsFromSpread(std::int16_t sourceSlot, std::int16_t spreadIndex, ItemRecord* given) {
    const std::int16_t pageNumber = PastePageNumber;
    ItemRecord* insertAfter = PasteInsertAfter;
    const bool atDrop = PasteAtDropPoint;
    const FixedPoint drop = PasteDropPoint;
    PastePageNumber = 0;
    PasteInsertAfter = nullptr;
    PasteAtDropPoint = false;
    PrepareUndo(kUndoNothing);
    const std::int16_t targetSlot = CurrentDocumentSlot;
    if (!CurrentDocument || targetSlot < 0) return;

    // The target area: the spread of the page.
    const std::int16_t page = pageNumber != 0 ? pageNumber : GetCurrentPageIndex();
    PageLocation location{};
    SpreadRecord* target = nullptr;
    if (page != 0 && LocatePage(&location, page, false) && location.spreadIndex != 0)
        target = GetSpreadByIndex(static_cast<std::int16_t>(location.spreadIndex));
    if (!target) target = GetSpreadByIndex(CurrentDocument->currentSpread > 0 ? CurrentDocument->currentSpread : 1);
    if (!target) return;
    const std::int16_t targetIndex = GetItemSpreadIndex(target);
    // With automatic constraint on, a plain rectangular box that is current
    // takes the items instead: they go inside its content area and become
    // its constrained items.
    ItemRecord* box = CurrentItem;
    if (!box || (CurrentDocument->settings.layoutFlags & kLayoutAutoConstrain) == 0 || box->kind == kItemSpread ||
        box->kind == kItemGroup || ShapeInMask(box->shape, kLineShapeMask) || box->anchorId != 0)
        box = nullptr;
    if (box) target = SpreadAt(box->spread);
    FixedRect area = target->geometry.box;
    if (box) GetBoxContentRect(box, &area, false);
    // A box of another shape than a rectangle takes only what lies inside
    // its inner shape.
    ShapeRegion innerShape{};
    if (box && !IsSimpleLineOrRect(box)) innerShape = GetItemInnerShape(box, kShapeWantPath);
    const Handle shaped = ShapeRegionKind(innerShape) == kShapeRegionPath ? innerShape.handle : kNoHandle;
    struct ShapeKeeper {
        ShapeRegion* shape;
        ~ShapeKeeper() { DisposeShapeRegion(shape); }
    } keeper{&innerShape};

    UseDocument(sourceSlot);
    ItemRecord* item = given;
    if (!item) {
        SpreadRecord* spread = SpreadOfIndex(sourceSlot, spreadIndex);
        ItemRecord* first = spread ? GetNextItem(spread, true) : nullptr;
        item = first ? GetOutermostGroup(first) : nullptr;
    }
    if (!item || !CheckGroupLinksCopyable(item, item)) {
        UseDocument(targetSlot);
        return;
    }
    FixedRect bounds;
    BoundsOf(item, &bounds);
    const Fixed width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
    UseDocument(targetSlot);
    const bool fromClipboard = sourceSlot == kClipboardDocumentSlot;
    if (height > area.bottom - area.top || (box && width > area.right - area.left)) {
        AlertErrorCode(!fromClipboard ? kMessageItemTooBig : box ? kMessageActiveBoxTooSmall : kMessageDocumentTooSmall);
        return;
    }
    // The centre position.
    const Fixed centreLeft = area.left + (area.right - area.left - width) / 2;
    const Fixed centreTop = area.top + (area.bottom - area.top - height) / 2;

    ItemRecord* copy = TransferItemToDocument(sourceSlot, item, targetSlot, insertAfter ? insertAfter : SpreadAt(target->spread),
                                              true, false);
    if (!copy) return;
    UseDocument(targetSlot);
    copy->group = kNoItem;
    copy->anchorId = 0;
    // The copy has its source's geometry, so its bounds are those found above.
    Fixed atLeft = bounds.left, atTop = bounds.top;
    auto moveTo = [&](Fixed h, Fixed v) {
        MoveItemWithGroup(copy, h - atLeft, v - atTop, true);
        atLeft = h;
        atTop = v;
    };
    if (fromClipboard && shaped && !atDrop) {
        // Centred in the box it must lie within the box's shape.
        moveTo(centreLeft, centreTop);
        if (!OutlineInside(copy, shaped)) {
            DisposeItem(copy, false);
            AlertErrorCode(kMessageActiveBoxTooSmall);
            return;
        }
    }

    Fixed left = centreLeft, top = centreTop;
    if (atDrop) {
        left = drop.h;
        top = drop.v;
    } else if (fromClipboard) {
        // The visible part of the spread, in spread coordinates.
        ViewStateRecord view;
        SaveViewState(&view);
        SetSpreadOrigin(targetIndex);
        ShortRect visible;
        GetDocViewRect(&visible);
        RestoreViewState(view);
        // After SetSpreadOrigin port coordinates are spread coordinates times the scale.
        const Fixed scale = CurrentDocument->settings.viewScale > 0 ? CurrentDocument->settings.viewScale : kFixedOne;
        auto toSpread = [&](std::int32_t pixels) { return FixedDivide(IntToFixed(pixels), scale); };
        FixedRect seen{toSpread(visible.top), toSpread(visible.left), toSpread(visible.bottom), toSpread(visible.right)};
        FixedRect part{std::max(seen.top, area.top), std::max(seen.left, area.left), std::min(seen.bottom, area.bottom),
                       std::min(seen.right, area.right)};
        const bool partly = !Inside(area, seen);
        if (partly && part.left < part.right && part.top < part.bottom) {
            // From the middle of the visible part towards the centre, halving
            // the step, keeping the last position that fits the spread.
            Fixed h = (part.left + part.right) / 2 - width / 2, v = (part.top + part.bottom) / 2 - height / 2;
            Fixed stepH = h - centreLeft, stepV = v - centreTop;
            bool found = false, first = true;
            Fixed foundH = 0, foundV = 0;
            const Fixed half = kFixedOne / 2;
            for (;;) {
                const FixedRect at{v, h, v + height, h + width};
                bool inside;
                if (shaped) {
                    moveTo(h, v);
                    inside = OutlineInside(copy, shaped);
                } else {
                    inside = Inside(at, area);
                }
                if (inside) {
                    found = true;
                    foundH = h;
                    foundV = v;
                    if (first) break;
                }
                first = false;
                // Halved by a shift, except that -1 becomes 0 (a shift keeps
                // it -1, and the search would never end).
                stepH = stepH == -1 ? 0 : stepH >> 1;
                stepV = stepV == -1 ? 0 : stepV >> 1;
                if (shaped ? (std::abs(stepH) < half && std::abs(stepV) < half) : (stepH == 0 && stepV == 0)) break;
                if (inside) {
                    h += stepH;
                    v += stepV;
                } else {
                    h -= stepH;
                    v -= stepV;
                }
            }
            if (found) {
                left = foundH;
                top = foundV;
                if (shaped && !first) {
                    // The rest of the way towards the centre, a point at most.
                    auto rest = [](Fixed step) { return std::clamp(step, -kFixedOne, kFixedOne); };
                    left -= rest(stepH);
                    top -= rest(stepV);
                }
            }
        }
    }
    moveTo(left, top);

    const bool undoCopy = fromClipboard && (spreadIndex == kDeletedItemSpread || spreadIndex == kScratchItemSpread);
    if (!undoCopy) {
        ClearMasterItemLink(copy);
        // The screen shows the copy (and what it overlaps) at the next update.
        InvalidateItem(copy, 1, false);
    }
    SetCurrentItem(nullptr);
    if (!undoCopy) InvalidateItemAndWrap(copy, nullptr, false);
    GroupRecord* group = AsGroup(copy);
    if (box && (CurrentTool != kToolContent || !group)) {
        // A pasted selection gives the box each of its items; anything else goes in whole.
        if (group && (group->groupFlags & kGroupTemporary)) {
            std::vector<ItemRecord*> members;
            for (std::int16_t m = 0; m < group->memberCount; ++m) members.push_back(GetGroupMember(group, m));
            DissolveGroup(group);
            for (ItemRecord* member : members) ConstrainItemInBox(member, box);
        } else {
            ConstrainItemInBox(copy, box);
        }
        copy = ItemAt(box->group);
        group = nullptr;
    }
    if (CurrentTool != kToolContent || !group) {
        SetCurrentItem(copy);
        CurrentDocument->currentSpread = targetIndex;
        if (CurrentTool == kToolContent && copy) {
            if (copy->kind == kItemTextBox) {
                GraphicsPort* kept = CurrentPort();
                UseCurrentDocumentPort();
                GetToolDisplayServices().showTextSelection(copy, true);
                SetCurrentPort(kept);
            }
            else if (copy->kind == kItemModule) SendModuleItemEvent(kCallbackModuleItemActivated, copy);
        }
        GetToolDisplayServices().computeItemMenuState();
    } else if (group->groupFlags & kGroupTemporary) {
        // With the Content tool a pasted selection falls apart into its items.
        DissolveGroup(group);
    }
    MarkDocumentModified();
    // Drawn at once without the marks: the paint clips them to what the copy
    // made invalid, and the handles stand out beyond the box. They are drawn
    // whole on top of it afterwards.
    if (const sys::WindowHandle window = GetDocumentWindowHandle(CurrentDocumentSlot)) {
        const bool marks = SelectionMarksOnPaint;
        SelectionMarksOnPaint = false;
        sys::UpdateWindow(window);
        SelectionMarksOnPaint = marks;
    }
    if (ItemRecord* selected = CurrentItem) {
        // An item that went into the active box is brought into view first.
        if (box) ViewScrollItemIntoView(selected);
        GraphicsPort* kept = CurrentPort();
        ViewStateRecord view;
        SaveViewState(&view);
        if (UseCurrentDocumentPort()) {
            SetSpreadOrigin(GetItemSpreadIndex(selected));
            DrawSelectionMarks(nullptr, 1);
        }
        RestoreViewState(view);
        SetCurrentPort(kept);
    }
}

void ClearParagraphScratchBox() {
    const std::int16_t saved = CurrentDocumentSlot;
    UseDocument(kClipboardDocumentSlot);
    if (TextBoxRecord* box = GetHolderTextBox(kParagraphScratchSpread)) {
        // The dialog works on the box as the clipboard document's current item.
        CurrentDocument->currentSpread = GetItemSpreadIndex(box);
        SetCurrentItem(box);
        if (GetStoryLength(GetBoxStory(box)) > 0) {
            if (const Handle story = NewStory(kClipboardDocumentSlot); story != kNoHandle) {
                ClearStoryWithItems(box->content);
                DisposeStory(box->content);
                box->content = story;
            }
            DropPendingReflow(box);
        }
    }
    UseDocument(saved);
}

bool BuildClipboardHolders() {
    if (!IsDocumentSlotInUse(kClipboardDocumentSlot)) return false;
    if (GetHolderTextBox(kClipboardTextHolder) && GetHolderTextBox(kParagraphScratchSpread)) return true;
    const std::int16_t saved = CurrentDocumentSlot;
    UseDocument(kClipboardDocumentSlot);
    const bool built = CountSpreadListEntries() == 0 && BuildInitialSpreads(7, true, 1, IntToFixed(12), false);
    if (saved >= 0) UseDocument(saved);
    return built;
}

namespace {

// The undo copy of a deleted item is kept in the clipboard document.
const bool gInstalled = [] {
    ItemDeleteHooks hooks = GetItemDeleteHooks();
    hooks.storeUndoCopy = StoreItemInSpread;
    SetItemDeleteHooks(hooks);
    // Page insertion and master page application copy their items this way.
    SetItemTransferHooks({TransferItemToDocument});
    return true;
}();

}  // namespace
