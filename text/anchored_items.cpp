#include "text/anchored_items.h"

#include "model/item_outline.h"
#include "model/item_bounds.h"
#include "geometry/paths/path_record.h"
#include "text/anchored_runarounds.h"
#include "text/current_format.h"
#include "text/font_measure.h"

#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_painting.h"
#include "model/item_services.h"
#include "model/master_links.h"
#include "model/mouse_hits.h"
#include "platform/graphics_port.h"

#include <algorithm>
#include <vector>

#include "model/document.h"
#include "model/group.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/item_transfer.h"
#include "model/spread.h"
#include "text/composed_lines.h"
#include "geometry/tool_state.h"
#include "text/reflow.h"
#include "text/special_text.h"
#include "text/text_chain.h"
#include "text/story_copy.h"
#include "text/text_selection.h"
#include "text/text_selection_display.h"
#include "text/undo_record.h"
#include "text/story.h"

namespace {

Handle gMoved = kNoHandle;

// A list handle to the size, its entries kept; false (unchanged) without memory.
bool GrowList(Handle list, std::int32_t size) {
    if (GetHandleSize(list) > 0) return ResizeHandle(list, size);
    ReallocateHandleData(list, size);
    return GetHandleSize(list) == size;
}
std::int32_t gMovedCount = 0;

// The anchored items of a box: they stand directly before it in the
// stacking list, the nearest first.
template <typename Visit>
void ForEachAnchoredItem(TextBoxRecord* box, Visit visit) {
    std::vector<ItemRecord*> items;
    ItemRecord* cursor = GetPreviousItem(box, false);
    for (int i = 0; i < box->anchoredCount && cursor && cursor->anchorId != 0; ++i) {
        items.push_back(cursor);
        cursor = GetPreviousItem(cursor, false);
    }
    for (ItemRecord* item : items) visit(item);
}

// The item after which a new member of the box's anchored run goes.
ItemRecord* AnchoredRunStart(TextBoxRecord* box) {
    ItemRecord* before = GetPreviousItem(box, false);
    for (int i = 0; i < box->anchoredCount && before && before->anchorId != 0; ++i) before = GetPreviousItem(before, false);
    return before ? before : ItemAt(box->spread);
}

TextBoxRecord* OwnerOf(ItemRecord* item, TextBoxRecord* fallback) {
    ItemRecord* cursor = item;
    std::int32_t balance = 0;
    for (int guard = 0; cursor && guard < 100000; ++guard) {
        if (cursor->anchorId != 0) {
            ++balance;
        } else if (TextBoxRecord* box = AsTextBox(cursor)) {
            balance -= box->anchoredCount;
            if (balance <= 0) return box;
        }
        cursor = ItemAt(cursor->next);
    }
    return fallback;
}

// The stacking list keeps the anchored counts of the old and the new owner.
// The current item takes the current page with it to its new box's spread.
void Relink(ItemRecord* item, TextBoxRecord* to) {
    RelinkItemAfter(item, AnchoredRunStart(to));
    if (item == CurrentItem && CurrentDocument) CurrentDocument->currentSpread = GetItemSpreadIndex(item);
}

}  // namespace

void ResetMovedAnchorList() {
    DisposeHandleAndClear(&gMoved);
    gMoved = AllocateEmptyHandle();
    gMovedCount = 0;
}

void DisposeMovedAnchorList() {
    DisposeHandleAndClear(&gMoved);
    gMovedCount = 0;
}

bool NoteAnchoredItemMoved(ItemRecord* item, bool ownerChanged) {
    if (!item || gMoved == kNoHandle) return false;
    MovedAnchor* entries = DerefHandleAs<MovedAnchor>(gMoved);
    for (std::int32_t i = 0; i < gMovedCount; ++i) {
        if (entries[i].item != item) continue;
        if (ownerChanged) entries[i].oldLeft = kOwnerChanged;
        return true;
    }
    if (!GrowList(gMoved, (gMovedCount + 1) * static_cast<std::int32_t>(sizeof(MovedAnchor)))) return false;
    entries = DerefHandleAs<MovedAnchor>(gMoved);
    const FixedRect rect = GetAnchoredItemRect(item);
    entries[gMovedCount++] = {item, ownerChanged ? kOwnerChanged : rect.left, rect.top};
    return true;
}

void ProcessMovedAnchorList(bool mark) {
    if (gMoved == kNoHandle) return;
    const MovedAnchor* entries = DerefHandleAs<MovedAnchor>(gMoved);
    for (std::int32_t i = gMovedCount - 1; i >= 0; --i) {
        ItemRecord* item = entries[i].item;
        if (item->itemFlags & kAnchorHidden) continue;
        if (!mark) {
            item->itemFlags &= static_cast<std::uint16_t>(~kAnchorMarked);
            continue;
        }
        const FixedRect rect = GetAnchoredItemRect(item);
        const bool moved =
            entries[i].oldLeft == kOwnerChanged || entries[i].oldLeft != rect.left || entries[i].oldTop != rect.top;
        TextBoxRecord* owner = OwnerOf(item, nullptr);
        if (moved && owner && GetBoxStory(owner) == EditedStory) item->itemFlags |= kAnchorMarked;
    }
}

std::int32_t CountMovedAnchors() { return gMovedCount; }
const MovedAnchor* GetMovedAnchors() { return gMoved != kNoHandle ? DerefHandleAs<MovedAnchor>(gMoved) : nullptr; }

void ReassignAnchoredItems(TextBoxRecord* box, std::int32_t endOffset) {
    if (!box || box->anchoredCount == 0) return;
    const Handle story = GetBoxStory(box);
    ForEachAnchoredItem(box, [](ItemRecord* item) { item->itemFlags |= kAnchorReassign; });
    for (std::int32_t at = box->firstCharOffset; at < endOffset;) {
        std::int32_t found = at;
        if (!FindSpecialRun(story, &found, 1, 1, nullptr, endOffset) || found < 0 || found >= endOffset) break;
        if (ItemRecord* item = FindAnchoredItemAt(story, found, box))
            item->itemFlags &= static_cast<std::uint16_t>(~kAnchorReassign);
        at = found + 3;
    }
    TextBoxRecord* next = TextBoxAt(box->nextBox);
    ForEachAnchoredItem(box, [box, next](ItemRecord* item) {
        if (!(item->itemFlags & kAnchorReassign)) return;
        item->itemFlags &= static_cast<std::uint16_t>(~kAnchorReassign);
        if (next) {
            Relink(item, next);
            NoteAnchoredItemMoved(item, true);
        } else {
            item->itemFlags |= kAnchorHidden;
        }
    });
}

namespace {
std::vector<TextBoxRecord*> ChainBoxes(TextBoxRecord* box);
}  // namespace

void DetachAllAnchoredItems(TextBoxRecord* box) {
    if (!box) return;
    // From the chain's first box; a damaged chain that loops is walked once.
    for (TextBoxRecord* b : ChainBoxes(box)) ForEachAnchoredItem(b, [](ItemRecord* item) { DetachAnchoredItem(item); });
}

namespace {

// The boxes of the box's chain from its first, a looping chain once.
std::vector<TextBoxRecord*> ChainBoxes(TextBoxRecord* box) {
    std::vector<TextBoxRecord*> seen{box};
    TextBoxRecord* first = box;
    for (TextBoxRecord* p = TextBoxAt(first->previousBox); p && std::find(seen.begin(), seen.end(), p) == seen.end();
         p = TextBoxAt(p->previousBox)) {
        seen.push_back(p);
        first = p;
    }
    std::vector<TextBoxRecord*> chain;
    for (TextBoxRecord* b = first; b && std::find(chain.begin(), chain.end(), b) == chain.end();) {
        chain.push_back(b);
        TextBoxRecord* next = TextBoxAt(b->nextBox);
        // While a set of items is copied or written the next link holds the
        // next box's number, not the box.
        if (b->nextBox != kNoItem && (!next || next->previousBox != RefOf(b))) next = FindNextChainBoxByNumber(b);
        b = next;
    }
    return chain;
}

std::int32_t StorageOf(ItemRecord* item) { return EstimateItemDataSize(item, true, true, false); }

}  // namespace

bool CopyAnchoredItems(std::int16_t targetDocument, TextBoxRecord* sourceBox, std::int16_t sourceDocument,
                       TextBoxRecord* targetBox, bool byUnresolvedLinks) {
    if (!sourceBox || !targetBox) return false;
    std::vector<TextBoxRecord*> seen;
    for (TextBoxRecord* b = sourceBox; b && std::find(seen.begin(), seen.end(), b) == seen.end();) {
        seen.push_back(b);
        const std::vector<ItemRecord*> run = GetAnchoredItems(b);  // the nearest to the box first
        for (auto it = run.rbegin(); it != run.rend(); ++it) {
            // Each copy goes directly before the target box, behind the one
            // copied before it.
            ItemRecord* front = GetPreviousItem(targetBox, false);
            ItemRecord* after = front ? front : ItemAt(targetBox->spread);
            const std::uint16_t count = targetBox->anchoredCount;
            ItemRecord* copy = CopyItemToDocument(sourceDocument, *it, targetDocument, after);
            if (!copy) return false;
            // Relinked with its anchor id, the copy may have been counted already.
            if (targetBox->anchoredCount == count) targetBox->anchoredCount++;
        }
        TextBoxRecord* next = TextBoxAt(b->nextBox);
        if (byUnresolvedLinks && b->nextBox != kNoItem && (!next || next->previousBox != RefOf(b)))
            next = FindNextChainBoxByNumber(b);
        b = next;
    }
    return true;
}

std::int32_t MeasureAnchoredItemsInRange(TextBoxRecord* box, std::int32_t from, std::int32_t to) {
    if (!box || box->anchoredCount == 0) return 0;
    const Handle story = GetBoxStory(box);
    std::int32_t total = 0;
    for (std::int32_t at = std::max(from, 0); at < to;) {
        std::int32_t found = at;
        if (!FindSpecialRun(story, &found, 1, 1, nullptr, to) || found < at || found >= to) break;
        if (ItemRecord* item = FindAnchoredItemAt(story, found, box)) total += StorageOf(item);
        at = found + 3;
    }
    return total;
}

std::int32_t MeasureChainAnchoredItems(TextBoxRecord* box) {
    if (!box) return 0;
    std::int32_t total = 0;
    for (TextBoxRecord* b : ChainBoxes(box)) ForEachAnchoredItem(b, [&total](ItemRecord* item) { total += StorageOf(item); });
    return total;
}

void ClearAnchoredItemCaches(ItemRecord* item) {
    if (!item) return;
    if (GroupRecord* group = AsGroup(item)) {
        for (std::int16_t i = 0; i < group->memberCount; i++) ClearAnchoredItemCaches(GetGroupMember(group, i));
    } else if (TextBoxRecord* box = AsTextBox(item); box && box->anchorId == 0) {
        ForEachAnchoredItem(box, [](ItemRecord* anchored) { ClearAnchoredItemCaches(anchored); });
    }
    if (item->kind == kItemPictureBox) FreePictureRenderCache(item);
    else item->cacheFlags &= static_cast<std::uint16_t>(~kCachePicture);
    // A content transform is made from the item's own: it goes with it.
    item->cacheFlags &= static_cast<std::uint16_t>(~(kCacheTransform | kCacheContentTransform | kCacheBounds));
}

namespace {

// Bit 4 of the first flag byte: the item is left out of printouts.
constexpr std::uint16_t kKeptOffPrintout = 0x0010;

}  // namespace

void DrawItemList(Handle list, bool prepareSelection) {
    if (list == kNoHandle) return;
    const std::int32_t n = GetHandleSize(list) / static_cast<std::int32_t>(sizeof(ItemRecord*));
    if (n <= 0) return;
    const std::vector<ItemRecord*> items(DerefHandleAs<ItemRecord*>(list), DerefHandleAs<ItemRecord*>(list) + n);
    if (GetOutputMode() != kOutputScreen) {
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            ItemRecord* item = *it;
            if (!item || (item->flags & kKeptOffPrintout)) continue;
            PaintItem(item, false, IsItemBlendActive(item) ? 1 : 0);
        }
        return;
    }
    if (prepareSelection) NoteSelectionDisplay();
    // Each item draws within the clip the lines were drawn in, whatever
    // the one before left behind.
    sys::DrawObject clip = sys::NewRectRegion(0, 0, 0, 0);
    GetClipRegion(clip);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (!*it) continue;
        SetClipRegion(clip);
        PaintItem(*it, IsDrawnSelected(*it), 0);
    }
    SetClipRegion(clip);
    sys::DeleteDrawingObject(clip);
}

namespace {

bool IsRectangleShape(const ItemRecord* item) {
    return item->shape == kShapeRectangle || item->shape == kShapeModuleRect;
}

}  // namespace

bool ShowsBeyondItsRectangle(ItemRecord* item) {
    if (!item) return false;
    const PictureBoxRecord* picture = AsPictureBox(item);
    return (AsTextBox(item) && ShapeInMask(item->shape, kLineShapeMask)) ||
           (picture && picture->clippingType > 1 && picture->clippingPath != kNoHandle);
}

Fixed AnchoredLeftOutset(const ItemRecord* item) {
    if (!item) return 0;
    return IsRectangleShape(item) ? item->runaroundOutsets[1] : item->runaroundOutsets[0];
}

Fixed AnchoredTopOutset(const ItemRecord* item) { return item ? item->runaroundOutsets[0] : 0; }

void GetAnchoredItemBounds(ItemRecord* item, FixedRect* out, std::uint16_t flags) {
    *out = {0, 0, 0, 0};
    if (!item) return;
    FixedRect r{0, 0, 0, 0};
    if (IsRectangleShape(item)) {
        GetItemShapeRect(item, &r, false);
    } else if (Handle outline = MakeItemOutlinePath(item, 0, kOutlineUntransformed, 0, true)) {
        GetPathBounds(outline, &r);
        DisposeHandleAndClear(&outline);
    }
    if (flags & kAnchoredWithOutsets) {
        const Fixed* o = item->runaroundOutsets;  // top, left, bottom, right
        const bool four = IsRectangleShape(item);
        r.top -= o[0];
        r.left -= four ? o[1] : o[0];
        r.bottom += four ? o[2] : o[0];
        r.right += four ? o[3] : o[0];
    }
    if (IsItemTransformed(item)) {
        const TransformRecord* t = GetItemTransform(item);
        const FixedPoint corners[4] = {TransformPoint(r.top, r.left, t), TransformPoint(r.top, r.right, t),
                                       TransformPoint(r.bottom, r.left, t), TransformPoint(r.bottom, r.right, t)};
        r = {corners[0].v, corners[0].h, corners[0].v, corners[0].h};
        for (const FixedPoint& p : corners) {
            r.top = std::min(r.top, p.v), r.bottom = std::max(r.bottom, p.v);
            r.left = std::min(r.left, p.h), r.right = std::max(r.right, p.h);
        }
    }
    if (flags & kAnchoredWithExtent) {
        if (item->kind == kItemTextBox && ShapeInMask(item->shape, kLineShapeMask)) {
            GetItemOutsetBounds(item, &r, 2);
        } else if (const PictureBoxRecord* picture = AsPictureBox(item)) {
            if (HasShapedPath(picture->clippingPath)) GetItemOutsetBounds(item, &r, 2);
            else if (HasShapedPath(item->runaroundPath)) GetItemOutsetBounds(item, &r, 1);
        }
    }
    *out = r;
}

Fixed GetAnchoredItemMetric(ItemRecord* item, int which, std::int32_t anchorOffset) {
    if (!item || which < 0 || which > 2) return 0;
    FixedRect outset;
    GetAnchoredItemBounds(item, &outset, kAnchoredWithOutsets);
    if (which == 0) return outset.right - outset.left;
    if (which == 1) return outset.bottom - outset.top;
    if (item->itemFlags & kAnchorAscent) {
        // The first ordinary character after the anchor group, or the
        // anchor's own format at the story's end.
        TextBoxRecord* owner = OwnerOf(item, nullptr);
        const Handle story = owner ? GetBoxStory(owner) : kNoHandle;
        const StoryRecord* record = DerefStory(story);
        if (!record) return 0;
        const std::int32_t length = record->length;
        std::int32_t after = std::max(anchorOffset + 1, GetSpecialGroupEnd(story, anchorOffset));
        while (after < length && GetSpecialKindAt(story, after) != 0)
            after = std::max(after + 1, GetSpecialGroupEnd(story, after));
        // The font is measured for the box: outside work on a box's text
        // that work is begun for the owner box.
        const bool enter = GetTextContextDepth() == 0;
        if (enter) EnterTextBoxContext(owner);
        GetStyledCharAt(story, after < length ? after : anchorOffset);
        const Fixed ascent = CurrentFont.ascent;
        if (enter) LeaveTextBoxContext();
        return ascent;
    }
    if (IsItemTransformed(item)) return outset.bottom - outset.top;
    FixedRect bounds;
    GetAnchoredItemBounds(item, &bounds, 0);
    return bounds.bottom - bounds.top - item->anchorOffset + AnchoredTopOutset(item);
}

FixedRect GetAnchoredItemRect(const ItemRecord* item) {
    if (!item) return {0, 0, 0, 0};
    // The geometry of such a shape holds its path's handle, not a rectangle.
    if (!ShapeInMask(item->shape, kOwnPathShapeMask)) return item->geometry.box;
    FixedRect r;
    GetItemShapeRect(item, &r, true);
    return r;
}

Fixed PlaceAnchoredItem(TextBoxRecord* box, ItemRecord* item, Fixed left, Fixed top) {
    if (!box || !item) return 0;
    bool changed = false;
    if (item->itemFlags & kAnchorHidden) {
        item->itemFlags &= static_cast<std::uint16_t>(~kAnchorHidden);
        changed = true;
        NoteAnchoredItemMoved(item, true);
    }
    TextBoxRecord* owner = OwnerOf(item, box);
    if (owner != box) {
        Relink(item, box);
        changed = true;
        NoteAnchoredItemMoved(item, true);
    }
    const FixedRect rect = GetAnchoredItemRect(item);
    const Fixed dh = left - rect.left, dv = top - rect.top;
    const Fixed oldBottom = rect.bottom;
    if (dh != 0 || dv != 0) {
        // Text on a line and clipped pictures show beyond their rectangle:
        // where they stood is repainted before they move.
        if (ShowsBeyondItsRectangle(item)) InvalidateItemRegion(item, 0);
        NoteAnchoredItemMoved(item, false);
        MoveItemWithGroup(item, dh, dv, true);
        return oldBottom + std::max<Fixed>(dv, 0);
    }
    // An item's transform is kept relative to the box it is anchored in:
    // inside a turned or skewed box it is worked out again.
    if (IsItemTransformed(box)) InvalidateItemCaches(item, kCacheGroupGeometry);
    return changed ? rect.bottom : 0;
}

void MoveAnchoredItemsBy(TextBoxRecord* box, std::int32_t from, std::int32_t to, Fixed dv) {
    if (!box || box->anchoredCount == 0 || dv == 0) return;
    const Handle story = GetBoxStory(box);
    for (std::int32_t at = from; at < to;) {
        std::int32_t found = at;
        if (!FindSpecialRun(story, &found, 1, 1, nullptr, to) || found < 0 || found >= to) break;
        if (ItemRecord* item = FindAnchoredItemAt(story, found, box)) {
            NoteAnchoredItemMoved(item, false);
            MoveItemWithGroup(item, 0, dv, true);
        }
        at = found + 3;
    }
}

bool AppendItemToList(Handle* list, ItemRecord* item) {
    if (*list == kNoHandle) *list = AllocateEmptyHandle();
    if (*list == kNoHandle) return false;
    const std::int32_t size = std::max(0, GetHandleSize(*list));
    if (!GrowList(*list, size + static_cast<std::int32_t>(sizeof(ItemRecord*)))) return false;
    DerefHandleAs<ItemRecord*>(*list)[size / static_cast<std::int32_t>(sizeof(ItemRecord*))] = item;
    return true;
}

std::int16_t AnchorItemInText(TextBoxRecord* box, ItemRecord* item, std::int32_t offset, bool asTyped) {
    const Handle story = GetBoxStory(box);
    StoryRecord* record = DerefStory(story);
    if (!box || !item || !record) return kTextErrorBadArgument;
    const std::int32_t start = record->selectionStart, end = record->selectionEnd;
    // Typed, the selection it replaces goes aside for Undo first.
    if (asTyped && start < end && CopyTextToHolder(kUndoTextHolder)) return kMemoryFull;
    // The text runs around the item's own shape.
    if (item->runaroundType != 0) {
        DiscardRunaroundPath(item);
        for (Fixed& outset : item->runaroundOutsets) outset = std::max<Fixed>(outset, 0);
        // Documents before version 10 keep one outset for all four sides.
        if (CurrentDocument && CurrentDocument->settings.documentVersion < 10)
            for (Fixed& outset : item->runaroundOutsets) outset = item->runaroundOutsets[0];
    } else {
        for (Fixed& outset : item->runaroundOutsets) outset = IntToFixed(1);
    }
    item->runaroundType = 1;
    std::int32_t at = offset;
    if (offset < 0) {
        // The highlight (or the caret) comes off before the item takes its place.
        if (start < end) {
            InvertTextRange(story, start, end);
            if (DeleteTextAndPlaceCaret(story, start, end, false, false)) {
                InvertTextRange(story, start, end);
                return kMemoryFull;
            }
        } else if (TextCaretShown) {
            ToggleTextCaret(story);
        }
        at = DerefStory(story)->selectionEnd;
    }
    std::uint16_t id = 0;
    if (const std::int16_t error = InsertAnchorGroup(story, at, &id)) {
        // The text is back where it was.
        if (offset < 0 && start < end && asTyped) PasteTextFromHolder(kUndoTextHolder);
        return error;
    }
    item->anchorId = id;
    box->anchoredCount++;
    const std::int32_t after = std::max(GetSpecialGroupEnd(story, at), at + 1);
    // Undo takes the group out as pasted characters.
    if (asTyped) PastedTextCount = after - at;
    InvalidateItemCaches(item, kChangeAll);
    if (ShowsBeyondItsRectangle(item)) InvalidateItemRegion(item, 0);
    if (offset < 0) {
        SetStorySelection(story, after, after);
        MarkTextForRecompose(box, 1);
        ReflowChangedText(0);
        InvalidateItem(box, 0, true);
        if (CurrentTextBox == box) SetTextCaretShown(true);
    }
    return 0;
}

std::int16_t CheckAnchoredPaste(ItemRecord* item, TextBoxRecord* box, bool masterAutomaticBox) {
    if (masterAutomaticBox) return kMessageAutomaticMasterBox;
    if (!item || item->group != kNoItem || item->kind == kItemGroup) return kMessageCannotAnchor;
    if (box && box->anchorId != 0) return kMessageNestedAnchor;
    if (const TextBoxRecord* text = AsTextBox(item); text && text->anchoredCount > 0) return kMessageNestedAnchor;
    return 0;
}

// Not built: the text deletion of anchored items, which takes over from here.
void DeleteAnchoredItemFromText(ItemRecord* item) {
    ItemRecord* owner = FindAnchorOwnerBox(item);
    TextBoxRecord* box = AsTextBox(owner);
    if (!box || owner == item) return;
    const Handle story = GetBoxStory(box);
    const std::int32_t offset = FindAnchorOffset(story, item);
    if (offset < 0) return;
    // The anchor is a group of characters: all of it goes, and the item
    // with it; the story's selection behind it moves back.
    const std::int32_t end = std::max(GetSpecialGroupEnd(story, offset), offset + 1);
    if (DeleteStoryRange(story, offset, end) != 0) return;
    DetachAnchoredItem(item);
    InvalidateItem(box, 0, true);
}
