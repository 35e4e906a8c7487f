#include "model/embedded_objects.h"
#include "model/item_operations.h"

#include <cstring>
#include <vector>

#include "callbacks/callback_registry.h"
#include "model/document.h"
#include "model/document_dispose.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/item_rewrap.h"
#include "model/memory_purge.h"
#include "model/new_item_hooks.h"
#include "model/picture_content_hooks.h"
#include "model/runaround.h"
#include "model/spread.h"
#include "model/story_copy_hooks.h"
#include "model/tagged_data.h"
#include "model/text_reflow_hooks.h"
#include "shell/tools.h"
#include "text/story.h"
#include "text/text_chain.h"

bool DisposingDocument = false;
bool DisposingGroupMembers = false;

namespace {

constexpr std::int16_t kCallbackItemCopied = 63;
constexpr std::int16_t kCallbackItemDisposed = 71;
constexpr std::int16_t kCallbackChangeKind = 143;
constexpr std::int32_t kContinuingLineTableSize = 128;
constexpr std::uint16_t kAutoTextEndsChain = 0x0004;

struct ItemCallbackRecord {
    std::uint32_t words[2];
    ItemRecord* item;
    ItemRecord* other;
    std::int16_t slots[2];
    std::uint8_t cancel;
};

// Duplicates *field into a handle of the copy's own; false when memory is out
// (the field is cleared then, so that the copy never shares the source's).
bool CloneOwned(Handle* field) {
    if (*field == kNoHandle) return true;
    if (CloneHandleInPlace(field) == 0) return true;
    *field = kNoHandle;
    return false;
}

bool HasRunaroundPath(const ItemRecord* item) {
    const bool kindUses = ShapeInMask(item->shape, kLineShapeMask) || item->kind == kItemPlain ||
                          item->kind == kItemTextBox || item->kind == kItemPictureBox || item->kind == kItemModule;
    return kindUses && item->runaroundType > 1;
}

void ClearCaches(ItemRecord* copy) {
    std::memset(copy->caches, 0, sizeof copy->caches);
    copy->cacheFlags = 0;
}

// Frees what a half-made copy owns; the source's data it still names is
// cleared first so nothing of the source is touched.
void DiscardCopy(ItemRecord* copy) {
    if (TextBoxRecord* box = AsTextBox(copy)) {
        // A continuing box's copy still names its source chain's story, which is not its to free.
        if (box->previousBox != kNoItem) box->content = kNoHandle;
        box->previousBox = box->nextBox = kNoItem;
        DisposeHandleAndClear(&box->lineTable);
    }
    if (SpreadRecord* spread = AsSpread(copy)) {
        spread->next = spread->firstGroup = kNoItem;
        DisposeSpreadRecord(spread);
        return;
    }
    FreeItemAndData(copy);
}

bool DuplicateSpreadParts(SpreadRecord* copy) {
    copy->next = copy->firstGroup = kNoItem;
    copy->spread = RefOf(copy);
    bool ok = CloneOwned(&copy->content) && CloneOwned(&copy->spreadGuides) && CloneOwned(&copy->pageArray);
    // Until each page's handles are its own, the copy must not free them.
    for (std::int32_t i = 0; copy->pageArray != kNoHandle && i < CountSpreadPages(copy); i++) {
        PageEntry* page = GetPageEntry(copy, i);
        if (!ok) {
            page->guides = page->taggedData = kNoHandle;
            continue;
        }
        ok = CloneOwned(&page->guides);
        if (ok) ok = CloneOwned(&GetPageEntry(copy, i)->taggedData);
        else GetPageEntry(copy, i)->taggedData = kNoHandle;
    }
    return ok;
}

bool DuplicatePictureParts(PictureBoxRecord* copy, PictureBoxRecord* source) {
    copy->contentReference = 0;
    copy->purgeNext = copy->purgePrevious = kNoItem;
    copy->renderPath = kNoHandle;
    copy->renderRegion = copy->renderOffscreen = 0;
    std::memset(copy->visibleCaches, 0, sizeof copy->visibleCaches);
    copy->clippingReference = 0;
    bool ok = true;
    Handle data = LoadPictureData(source);
    copy->content = data;
    // Data on disk only that cannot be read back would leave the copy an
    // empty box passing for a whole one.
    if (data == kNoHandle && source->contentReference != 0) ok = false;
    if (data != kNoHandle && CloneHandleInPlace(&copy->content) != 0) {
        // No room for a second copy: the copy takes the data over, and the
        // source keeps a scratch copy to reload when next needed. Without a
        // scratch copy the data would be lost, so then the copy fails.
        copy->content = kNoHandle;
        if (source->contentReference < 0 || WritePictureDataToScratch(source) == 0) {
            copy->content = data;
            source->content = kNoHandle;
        } else {
            ok = false;
        }
    }
    if (source->clippingType <= 1) {
        copy->clippingPath = kNoHandle;
    } else if (source->clippingPath == kNoHandle && source->clippingReference != 0) {
        // Purged: the copy gets the path read back, not the source's disk copy.
        copy->clippingPath = ReadItemDiskCopy(source, kItemClippingPath);
        ok = copy->clippingPath != kNoHandle && ok;
    } else {
        ok = CloneOwned(&copy->clippingPath) && ok;
    }
    ok = CloneOwned(&copy->pictureRecord) && ok;
    ok = CloneOwned(&copy->contentTaggedData) && ok;
    copy->pictureFlags = static_cast<std::uint16_t>((copy->pictureFlags & ~0x0FC0) | 0x01C0);
    return ok;
}

bool DuplicateTextParts(TextBoxRecord* copy, TextBoxRecord* source, std::int16_t targetSlot) {
    copy->lineTable = kNoHandle;
    copy->lineCount = 0;
    copy->compositionFlags = 0;
    copy->wrapAreaPath = kNoHandle;
    copy->cachedTextPath = kNoHandle;
    copy->savedLines = kNoHandle;
    copy->savedLineCount = 0;
    copy->anchoredCount = 0;
    if (source->previousBox == kNoItem) {
        copy->content = source->content == kNoHandle ? kNoHandle : DuplicateStory(source->content, targetSlot);
        copy->autoTextFlags &= static_cast<std::uint16_t>(~kAutoTextEndsChain);
        copy->nextBox = kNoItem;
        return source->content == kNoHandle || copy->content != kNoHandle;
    }
    copy->recomposeState = 3;
    copy->pulledLineCount = 0;
    copy->lineTable = AllocateHandleClear(kContinuingLineTableSize);
    return copy->lineTable != kNoHandle;
}


}  // namespace

std::int32_t GetStoryLength(Handle story) {
    const StoryRecord* record = DerefStory(story);
    return record ? record->length : 0;
}

Handle DuplicateStory(Handle story, std::int16_t targetSlot) {
    const std::int32_t length = GetStoryLength(story);
    if (!DerefStory(story)) return kNoHandle;
    Handle copy = NewStoryForBox(targetSlot);
    if (copy == kNoHandle) return kNoHandle;
    if (length > 0 && GetStoryCopyHooks().insertStoryRange(copy, 0, story, 0, length, true) != 0) {
        DisposeStory(copy);
        return kNoHandle;
    }
    if (Handle tagged = DerefStory(story)->taggedData; tagged != kNoHandle) {
        if (CloneHandleInPlace(&tagged) != 0) {
            DisposeStory(copy);
            return kNoHandle;
        }
        DerefStory(copy)->taggedData = tagged;
    }
    return copy;
}

std::vector<ItemRecord*> GetAnchoredItems(TextBoxRecord* box) {
    std::vector<ItemRecord*> items;
    if (!box) return items;
    ItemRecord* cursor = GetPreviousItem(box, false);
    for (int i = 0; i < box->anchoredCount && cursor && cursor->anchorId != 0; i++) {
        items.push_back(cursor);
        cursor = GetPreviousItem(cursor, false);
    }
    return items;
}

std::int16_t CopyAnchoredItemsInto(TextBoxRecord* copy, TextBoxRecord* source) {
    if (!copy || !source || source->anchoredCount == 0 || copy->previousBox != kNoItem || !DerefStory(copy->content) ||
        !DerefStory(source->content)) {
        return 0;
    }
    // The copy's text is made again from the source's, now with a copy of
    // every anchored item, each under its source's master item number.
    const StoryCopyHooks& stories = GetStoryCopyHooks();
    std::int16_t error = stories.clearStoryWithItems(copy->content);
    const std::int32_t length = GetStoryLength(source->content);
    if (error == 0 && length > 0) error = stories.insertStoryRangeInBox(copy, 0, source->content, 0, length, true);
    FixedRect from, to;
    GetModelItemShapeRect(source, &from, false);
    GetModelItemShapeRect(copy, &to, false);
    for (ItemRecord* anchored : GetAnchoredItems(source)) {
        const std::int32_t offset = stories.findAnchorOffset(source->content, anchored);
        ItemRecord* twin = offset >= 0 ? stories.findAnchoredItemAt(copy->content, offset, copy) : nullptr;
        if (!twin) continue;
        twin->masterItemNumber = anchored->masterItemNumber;
        OffsetItemGeometry(twin, to.left - from.left, to.top - from.top, true);
    }
    return error;
}

void DiscardItemCopies(std::vector<ItemRecord*>& copies) {
    for (ItemRecord* copy : copies) {
        if (TextBoxRecord* box = AsTextBox(copy); box && box->previousBox != kNoItem) {
            box->previousBox = box->nextBox = kNoItem;
            box->content = kNoHandle;
        }
        if (GroupRecord* group = AsGroup(copy)) group->memberCount = 0;
        copy->group = kNoItem;
    }
    for (auto it = copies.rbegin(); it != copies.rend(); ++it) DisposeItem(*it, false);
    copies.clear();
}

void CopyItemFrame(ItemRecord* to, const ItemRecord* from) {
    to->frameWidth = from->frameWidth;
    to->frameShade = from->frameShade;
    to->frameColor = from->frameColor;
    std::memcpy(to->frameExtra, from->frameExtra, sizeof to->frameExtra);
    to->lineFlags = static_cast<std::uint8_t>((to->lineFlags & 0xC0) | (from->lineFlags & 0x3F));
    to->frameKind = from->frameKind;
    to->frameStyle = from->frameStyle;
}

Handle LoadPictureData(PictureBoxRecord* box) {
    if (!box) return kNoHandle;
    if (const auto load = GetPictureContentHooks().loadPictureData) load(box);
    return box->content;
}

std::int16_t WritePictureDataToScratch(PictureBoxRecord* box) {
    if (!box || box->content == kNoHandle) return 0;
    // The copy must be one this program can read back from the scratch file.
    if (box->contentReference > 0) FreeItemDiskCopy(box, kItemPictureData);
    return PurgeItemData(box, kItemPictureData);
}

std::int16_t DuplicateItemRecord(std::int16_t sourceSlot, std::int16_t targetSlot, ItemRecord* item,
                                 ItemRecord** copyOut) {
    *copyOut = nullptr;
    if (!item || item->kind >= kItemKindCount) return kNilHandle;
    ItemRecord* copy = AllocItemRecord(item->kind, false);
    if (!copy) return kMemoryFull;
    std::memcpy(copy, item, static_cast<std::size_t>(kItemRecordSize[item->kind]));
    ClearCaches(copy);
    // Handles the copy does not own yet are cleared before anything can fail.
    Handle path = ShapeInMask(item->shape, kOwnPathShapeMask) ? item->geometry.path : kNoHandle;
    if (path != kNoHandle) copy->geometry.path = kNoHandle;
    copy->taggedData = item->taggedData;
    copy->runaroundPath = HasRunaroundPath(item) ? item->runaroundPath : kNoHandle;
    // The source's disk copy stays the source's: freeing or reusing it must
    // not change what the copy reads back.
    copy->runaroundReference = 0;
    const bool runaroundPurged =
        HasRunaroundPath(item) && item->runaroundPath == kNoHandle && item->runaroundReference != 0;
    bool ok = true;
    switch (item->kind) {
        case kItemSpread: ok = DuplicateSpreadParts(AsSpread(copy)); break;
        case kItemGroup: {
            GroupRecord* group = AsGroup(copy);
            group->memberCount = 0;
            group->content = AllocateHandle(AsGroup(item)->memberCount * static_cast<std::int32_t>(sizeof(ItemRef)));
            ok = group->content != kNoHandle;
            if (ok) ResizeHandle(group->content, 0);
            break;
        }
        case kItemTextBox: ok = DuplicateTextParts(AsTextBox(copy), AsTextBox(item), targetSlot); break;
        case kItemPictureBox: ok = DuplicatePictureParts(AsPictureBox(copy), AsPictureBox(item)); break;
        case kItemModule:
            copy->contentReference = 0;
            ok = CloneOwned(&copy->content);
            break;
        default: break;
    }
    if (path != kNoHandle) {
        copy->geometry.path = path;
        ok = CloneOwned(&copy->geometry.path) && ok;
    }
    if (runaroundPurged) {
        // A purged path is read back into a handle of the copy's own; a copy
        // without the path it is meant to have is no copy.
        copy->runaroundPath = ReadItemDiskCopy(item, kItemRunaroundPath);
        ok = copy->runaroundPath != kNoHandle && ok;
    } else {
        ok = CloneOwned(&copy->runaroundPath) && ok;
    }
    ok = CloneOwned(&copy->taggedData) && ok;
    ok = DuplicateEmbeddedObject(item, copy, targetSlot) && ok;
    if (!ok) {
        DiscardCopy(copy);
        return kMemoryFull;
    }
    // Items of the clipboard, and the clipboard's kept copies, keep their numbers.
    bool keepNumber = targetSlot == kClipboardDocumentSlot;
    if (sourceSlot == kClipboardDocumentSlot && !keepNumber) {
        const std::int16_t spreadNumber = SpreadAt(item->spread) ? SpreadAt(item->spread)->spreadNumber : 0;
        keepNumber = spreadNumber == 0 || spreadNumber == 5;
    }
    if (!keepNumber && item->kind != kItemSpread) {
        if (DocumentRecord* target = GetDocumentRecord(targetSlot); target && target->self != 0) {
            copy->itemNumber = ++target->settings.itemCounter;
        }
    }
    ItemCallbackRecord record{};
    record.item = item;
    record.other = copy;
    record.slots[0] = sourceSlot;
    record.slots[1] = targetSlot;
    DispatchModuleCallback(kTargetEveryone, kCallbackItemCopied, &record);
    if (item->kind != kItemSpread) {
        copy->next = kNoItem;
        copy->flags |= kItemFlagUnlinked;  // in no list until the caller links it
    }
    copy->group = kNoItem;
    *copyOut = copy;
    return 0;
}

ItemRecord* ChangeItemKind(ItemRecord* item, std::uint8_t newKind) {
    if (!item) item = CurrentItem;
    if (!item || item->kind == newKind || newKind >= kItemKindCount || newKind == kItemSpread ||
        newKind == kItemGroup || item->kind == kItemSpread || item->kind == kItemGroup) {
        return item;
    }
    ItemCallbackRecord callback{};
    callback.item = item;
    DispatchModuleCallback(kTargetEveryone, kCallbackChangeKind, &callback);
    if (callback.cancel != 0) return item;
    const std::uint8_t tool = GetToolForItemShape(newKind, item->shape);
    if (tool == kNoTool) return item;  // no tool makes such an item (a picture box of a line shape)
    ItemRecord* fresh = AllocItemRecord(newKind, true);
    if (!fresh) return item;
    fresh->kind = newKind;
    InitItemForTool(fresh, 0, 0, tool);
    // The first geometry the defaults give gives way to the item's below.
    FreeItemShapeCaches(fresh);
    fresh->kind = newKind;
    if (TextBoxRecord* box = AsTextBox(fresh); box && CreateBoxStory(box, 0) != 0) {
        FreeItemRecord(fresh);
        return item;
    }
    Handle path = kNoHandle;
    if (ShapeInMask(item->shape, kOwnPathShapeMask) && item->geometry.path != kNoHandle) {
        path = item->geometry.path;
        if (CloneHandleInPlace(&path) != 0) {
            ReleaseBoxStory(AsTextBox(fresh));
            FreeItemRecord(fresh);
            return item;
        }
    }
    // A custom runaround path does not outlive the kind change: the new
    // item keeps the runaround settings with item runaround instead.
    if (item->runaroundType == 6) {
        DisposeHandleAndClear(&item->runaroundPath);
        item->runaroundReference = 0;
        item->runaroundType = 1;
    }
    // The text that ran around the old item is rewrapped around the new one.
    ShapeRegion wrapped;
    GetItemUpdateRegion(item, &wrapped);
    const bool wasCurrent = item == CurrentItem;
    if (wasCurrent) SetCurrentItem(nullptr);
    // The runaround settings (from the word after the frame style up to the
    // geometry), the frame, the geometry, the angles, the number, the flag
    // words and the tagged data carry over.
    constexpr std::size_t kRunaroundFrom = offsetof(ItemRecord, frameWord);
    constexpr std::size_t kRunaroundTo = offsetof(ItemRecord, geometry);
    std::memcpy(reinterpret_cast<std::uint8_t*>(fresh) + kRunaroundFrom,
                reinterpret_cast<const std::uint8_t*>(item) + kRunaroundFrom, kRunaroundTo - kRunaroundFrom);
    fresh->runaroundPath = kNoHandle;
    fresh->runaroundReference = 0;
    if (item->runaroundType > 1 && (item->runaroundPath != kNoHandle || item->runaroundReference != 0)) {
        // A purged path is read back: the old item's disk copy goes with it.
        Handle runaround = item->runaroundPath;
        const bool had = runaround != kNoHandle
                             ? CloneHandleInPlace(&runaround) == 0
                             : (runaround = ReadItemDiskCopy(item, kItemRunaroundPath)) != kNoHandle;
        if (had) fresh->runaroundPath = runaround;
        else fresh->runaroundType = 1;
    }
    CopyItemFrame(fresh, item);
    fresh->lineFlags = item->lineFlags;
    fresh->frameKind = item->frameKind;
    fresh->geometry = item->geometry;
    if (path != kNoHandle) fresh->geometry.path = path;
    fresh->cornerRadius = item->cornerRadius;
    fresh->anchorOffset = item->anchorOffset;
    std::memcpy(fresh->geometryWords, item->geometryWords, sizeof fresh->geometryWords);
    fresh->angle = item->angle;
    fresh->skew = item->skew;
    fresh->itemNumber = item->itemNumber;
    fresh->flags = item->flags;
    fresh->itemFlags = item->itemFlags;
    fresh->masterItemNumber = item->masterItemNumber;
    fresh->taggedData = item->taggedData;
    item->taggedData = kNoHandle;
    item->itemFlags &= static_cast<std::uint16_t>(~kItemTableFlag);
    // In front of the old item, and in its place among its group's members.
    fresh->spread = item->spread;
    fresh->flags |= kItemFlagUnlinked;
    ItemRecord* before = GetPreviousItem(item, true);
    RelinkItemAfter(fresh, before ? before : SpreadAt(item->spread));
    if (GroupRecord* group = GroupAt(item->group)) {
        auto* members = DerefHandleAs<ItemRef>(group->content);
        for (std::int16_t i = 0; members && i < group->memberCount; i++) {
            if (members[i] == RefOf(item)) members[i] = RefOf(fresh);
        }
        fresh->group = item->group;
        item->group = kNoItem;
    }
    ItemRecord* owner = nullptr;
    if (item->anchorId != 0) {
        // The owner text box is made current and its text reflowed.
        owner = FindAnchorOwnerBox(item);
        fresh->anchorId = item->anchorId;
        item->anchorId = 0;
    }
    DisposeItem(item, true);
    if (owner && owner != fresh) {
        SetCurrentItem(owner);
        MarkTextBoxForRecompose(AsTextBox(owner));
    }
    InvalidateItem(fresh, 16, true);
    InvalidateItemAndWrap(fresh, &wrapped, false);
    DisposeShapeRegion(&wrapped);
    RequestTextReflow(0);
    if (wasCurrent) SetCurrentItem(fresh);
    return fresh;
}

void ReleaseModuleContent(ItemRecord* item) {
    if (!item) return;
    ModuleItemCallbackRecord record{};
    record.item = item;
    DispatchModuleCallback(kTargetEveryone, kCallbackModuleContentLost, &record);
    FreeItemDiskCopy(item, kItemPictureData);
    DisposeHandleAndClear(&item->content);
}

void DisposeItem(ItemRecord* item, bool redraw) {
    if (!item || item->anchorId != 0) return;
    ItemCallbackRecord callback{};
    callback.item = item;
    DispatchModuleCallback(kTargetEveryone, kCallbackItemDisposed, &callback);
    // A view field of the document that names the item is cleared.
    if (CurrentDocument && CurrentDocument->editItem == RefOf(item)) CurrentDocument->editItem = kNoItem;
    if (GroupRecord* group = GroupAt(item->group)) {
        const bool constraining = (group->groupFlags & kGroupConstrained) && GetGroupMember(group, 0) == item;
        if (group->memberCount == 2) {
            if (group->group == kNoItem) DissolveGroup(group);
            else MergeGroupIntoParent(group);
        }
        if (GroupRecord* parent = GroupAt(item->group)) {
            RemoveItemFromGroup(item, false);
            if (constraining && parent == group && parent->group == kNoItem) {
                parent->groupFlags &= static_cast<std::uint16_t>(~kGroupConstrained);
                parent->itemFlags &= static_cast<std::uint16_t>(~kItemTableFlag);
            }
            if (IsItemRecordInUse(parent) && parent->kind == kItemGroup) UpdateGroupGeometry(parent);
        }
        item->group = kNoItem;
    }
    if (redraw && !DisposingDocument && item->kind != kItemSpread) InvalidateItem(item, 3, false);
    // Text behind the item wrapped around it: its area is noted with the
    // place in the stacking order, for rewrapping once the item is gone.
    ShapeRegion wrapped{};
    ItemRecord* wrapFrom = nullptr;
    if (redraw && !DisposingDocument && item->kind != kItemSpread && item->kind != kItemGroup && item->runaroundType != 0 &&
        HasTextBoxBehind(item)) {
        wrapped = MakeRunaroundShape(item, false, 0, kWantPath);
        ItemRecord* before = GetPreviousItem(item, true);
        wrapFrom = before ? before : SpreadAt(item->spread);
    }
    switch (item->kind) {
        case kItemSpread: {
            SpreadRecord* spread = AsSpread(item);
            std::vector<ItemRecord*> items;
            for (ItemRecord* cursor = ItemAt(spread->next); cursor; cursor = ItemAt(cursor->next)) items.push_back(cursor);
            for (ItemRecord* cursor : items) {
                cursor->group = kNoItem;
                cursor->anchorId = 0;
                if (TextBoxRecord* box = AsTextBox(cursor)) box->anchoredCount = 0;
            }
            std::vector<ItemRecord*> groups;
            for (ItemRecord* cursor = ItemAt(spread->firstGroup); cursor; cursor = ItemAt(cursor->next)) {
                groups.push_back(cursor);
            }
            for (ItemRecord* group : groups) AsGroup(group)->memberCount = 0;
            if (CurrentItem && CurrentItem->spread == RefOf(spread)) SetCurrentItem(nullptr);
            DisposeSpreadRecord(spread);
            return;
        }
        case kItemGroup: {
            GroupRecord* group = AsGroup(item);
            std::vector<ItemRecord*> members;
            for (std::int16_t i = 0; i < group->memberCount; i++) members.push_back(GetGroupMember(group, i));
            group->memberCount = 0;
            const bool saved = DisposingGroupMembers;
            DisposingGroupMembers = true;
            for (ItemRecord* member : members) {
                if (!member) continue;
                member->group = kNoItem;
                DisposeItem(member, redraw);
            }
            DisposingGroupMembers = saved;
            break;
        }
        case kItemTextBox: {
            // The items anchored in its text go with the text.
            TextBoxRecord* box = AsTextBox(item);
            std::vector<ItemRecord*> anchored;
            ItemRecord* cursor = GetPreviousItem(box, false);
            for (int i = 0; i < box->anchoredCount && cursor; i++) {
                anchored.push_back(cursor);
                cursor = GetPreviousItem(cursor, true);
            }
            box->anchoredCount = 0;
            for (ItemRecord* inner : anchored) {
                inner->anchorId = 0;
                DisposeItem(inner, redraw);
            }
            DisposeHandleAndClear(&box->lineTable);
            break;
        }
        case kItemPictureBox: {
            PictureBoxRecord* picture = AsPictureBox(item);
            FreeItemDiskCopy(picture, kItemPictureData);
            DisposeHandleAndClear(&picture->pictureRecord);
            break;
        }
        case kItemModule: ReleaseModuleContent(item); break;
        default: break;
    }
    if (!(item->flags & kItemFlagUnlinked)) UnlinkItem(item);
    const bool wasCurrent = item == CurrentItem;
    FreeItemAndData(item);
    if (wasCurrent) {
        SetCurrentItem(nullptr);
        if (CurrentDocument) CurrentDocument->documentFlags &= static_cast<std::uint16_t>(~0x0008);
    }
    if (ShapeRegionKind(wrapped) != kShapeRegionNone) {
        if (wrapFrom) {
            // From the front of the spread every box counts; else those behind the place.
            RewrapTextInRegion(wrapFrom, &wrapped, wrapFrom->kind != kItemSpread, false);
        }
        DisposeShapeRegion(&wrapped);
    }
    if (!DisposingDocument && CurrentDocument) {
        RequestTextReflow(0);
        MarkDocumentModified();
    }
}
