#include "text/story_copy.h"

#include <algorithm>
#include <cstring>
#include <vector>
#include <string>

#include "model/embedded_objects.h"
#include "model/document.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/memory_purge.h"
#include "model/scratch_file.h"
#include "model/spread.h"
#include "model/story_copy_hooks.h"
#include "text/anchored_items.h"
#include "text/special_text.h"
#include "text/story.h"
#include "text/text_attributes.h"
#include "text/text_formats.h"
#include "text/undo_record.h"
#include "typography/style_copy.h"

namespace {

// The colour and a missing font of text that goes to another document are
// the destination's: ids only mean something inside their document.
void MapCharAttributesForCopy(std::int16_t sourceSlot, std::int16_t targetSlot, CharAttributeSet* attributes) {
    if (sourceSlot == targetSlot) return;
    attributes->color = MapTextColorForCopy(sourceSlot, targetSlot, attributes->color);
    if (attributes->font < 0 && attributes->font != kNoFontId)
        MapFontIdToDocument(sourceSlot, targetSlot, &attributes->font);
}

}  // namespace

std::int32_t CopyCharFormatIntoDocument(std::int16_t sourceSlot, std::int32_t index, std::int16_t targetSlot) {
    CharFormatRecord record;
    if (!GetCharFormatRecord(sourceSlot, index, &record)) return -1;
    if (sourceSlot == targetSlot) {
        RetainCharFormatIn(targetSlot, index);
        return index;
    }
    record.useCount = 0;
    record.styleSheet = MapCharStyleSheetForCopy(sourceSlot, targetSlot, record.styleSheet);
    MapCharAttributesForCopy(sourceSlot, targetSlot, &record.attributes);
    return FindOrAddCharFormatIn(targetSlot, record, nullptr);
}

std::int32_t CopyParaFormatIntoDocument(std::int16_t sourceSlot, std::int32_t index, std::int16_t targetSlot) {
    ParaFormatRecord record;
    if (!GetParaFormatRecord(sourceSlot, index, &record)) return -1;
    if (sourceSlot == targetSlot) {
        RetainParaFormatIn(targetSlot, index);
        return index;
    }
    record.useCount = 0;
    record.styleSheet = MapParaStyleSheetForCopy(sourceSlot, targetSlot, record.styleSheet);
    record.attributes.hjIndex = MapHJIndexForCopy(sourceSlot, targetSlot, record.attributes.hjIndex);
    for (ParaRule* rule : {&record.attributes.ruleAbove, &record.attributes.ruleBelow}) {
        rule->color = MapTextColorForCopy(sourceSlot, targetSlot, rule->color);
        rule->style = MapDashStyleForCopy(sourceSlot, targetSlot, rule->style);
    }
    // The tab list is shared in the target's table; the pooled format holds its own use of it.
    std::int16_t held = -1;
    if (record.attributes.tabList >= 0) {
        const TabListEntry* entry = GetTabListEntry(sourceSlot, record.attributes.tabList);
        if (entry) held = AddSharedTabListIn(targetSlot, DerefHandleAs<TabStop>(entry->stops), entry->stopCount);
        record.attributes.tabList = held;
    }
    const std::int32_t result = FindOrAddParaFormatIn(targetSlot, record, nullptr);
    ReleaseSharedTabListIn(targetSlot, held);
    return result;
}

std::int16_t InsertStoryRange(Handle target, std::int32_t offset, Handle source, std::int32_t start, std::int32_t end,
                              bool wholeLast) {
    StoryRecord* t = DerefStory(target);
    const StoryRecord* s = DerefStory(source);
    if (!t || !s || offset < 0 || offset > t->length) return kTextErrorBadArgument;
    start = std::clamp(start, 0, s->length);
    end = std::clamp(end, start, s->length);
    const std::int16_t sourceSlot = GetStoryDocument(source), targetSlot = GetStoryDocument(target);
    const CharAttributeSet savedInsertion = t->insertionChar;
    const std::uint16_t savedStyle = t->insertionCharStyle;
    const std::int32_t savedStart = t->selectionStart, savedEnd = t->selectionEnd;
    std::int16_t error = 0;
    std::int32_t at = offset, runStart = 0;
    std::vector<std::uint8_t> bytes;
    const std::int32_t runCount = s->charRunCount;
    for (std::int32_t i = 0; i < runCount && !error; i++) {
        const TextRunEntry run = GetCharRuns(source)[i];
        const std::int32_t from = std::max(start, runStart), to = std::min(end, runStart + run.length);
        runStart += run.length;
        if (to <= from) continue;
        CharFormatRecord format;
        if (!GetCharFormatRecord(sourceSlot, run.format, &format)) continue;
        bytes.resize(static_cast<std::size_t>(to - from));
        ReadStoryText(source, from, to - from, bytes.data());
        t = DerefStory(target);
        const std::uint16_t style = MapCharStyleSheetForCopy(sourceSlot, targetSlot, format.styleSheet);
        t = DerefStory(target);
        MapCharAttributesForCopy(sourceSlot, targetSlot, &format.attributes);
        t = DerefStory(target);
        t->insertionChar = format.attributes;
        t->insertionCharStyle = style;
        error = InsertStoryBytes(target, at, bytes.data(), to - from);
        if (!error) at += to - from;
    }
    t = DerefStory(target);
    t->insertionChar = savedInsertion;
    t->insertionCharStyle = savedStyle;
    if (error) {
        DeleteStoryRange(target, offset, at);
        return error;
    }
    // Paragraph formats, for each paragraph whose break came along.
    std::int32_t paraStart = 0;
    s = DerefStory(source);
    for (std::int32_t i = 0; i < s->paraRunCount; i++) {
        const TextRunEntry run = GetParaRuns(source)[i];
        const std::int32_t paraEnd = paraStart + run.length;
        const bool last = i == s->paraRunCount - 1;
        const bool carried = (!last && paraEnd > start && paraEnd <= end) || (last && wholeLast && end == s->length);
        if (carried) {
            const std::int32_t index = CopyParaFormatIntoDocument(sourceSlot, run.format, targetSlot);
            if (index >= 0) {
                const std::int32_t position = offset + std::max(0, (last ? paraEnd : paraEnd - 1) - start);
                SetParaRunFormat(target, position, position, index);
                ReleaseParaFormatIn(targetSlot, index, false);
            }
        }
        paraStart = paraEnd;
        s = DerefStory(source);
    }
    t = DerefStory(target);
    // The selection moves with the inserted text, as for typing.
    const std::int32_t n = end - start;
    if (savedStart == savedEnd && savedStart == offset) SetStorySelection(target, offset + n, offset + n);
    CompactFormatPoolsIfDue(targetSlot);
    return 0;
}

// The source's document is the one its story belongs to; the slot is taken for the callers' sake.
ItemRecord* CreateAnchoredItemFrom(std::int16_t, ItemRecord* item, std::int16_t targetSlot, TextBoxRecord* targetBox) {
    StoryRecord* targetStory = DerefStory(GetBoxStory(targetBox));
    DocumentRecord* target = GetDocumentRecord(targetSlot);
    if (!item || !targetBox || !targetStory || !target || item->kind >= kItemKindCount) return nullptr;
    ItemRecord* copy = AllocItemRecord(item->kind, false);
    if (!copy) return nullptr;
    std::memcpy(copy, item, static_cast<std::size_t>(kItemRecordSize[item->kind]));
    // What the source keeps only on disk is read back into handles of the
    // copy's own; the source's disk copies stay the source's, so freeing or
    // reusing them cannot change what the copy reads back.
    Handle readBack[3] = {kNoHandle, kNoHandle, kNoHandle};
    const ItemDataKind kinds[3] = {kItemPictureData, kItemClippingPath, kItemRunaroundPath};
    PictureBoxRecord* sourcePicture = AsPictureBox(item);
    const bool purged[3] = {
        sourcePicture && sourcePicture->content == kNoHandle && sourcePicture->contentReference != 0,
        sourcePicture && sourcePicture->clippingPath == kNoHandle && sourcePicture->clippingReference != 0,
        item->runaroundPath == kNoHandle && item->runaroundReference != 0};
    for (int i = 0; i < 3; i++) {
        if (!purged[i]) continue;
        readBack[i] = ReadItemDiskCopy(item, kinds[i]);
        if (readBack[i] == kNoHandle) {
            // A copy without the data it is meant to have is no copy.
            for (Handle& h : readBack) DisposeHandleAndClear(&h);
            FreeItemRecord(copy);
            return nullptr;
        }
    }
    copy->runaroundReference = 0;
    if (PictureBoxRecord* picture = AsPictureBox(copy)) picture->contentReference = picture->clippingReference = 0;
    // Its own copies of what it owns; caches are rebuilt when needed.
    if (copy->taggedData) CloneHandleInPlace(&copy->taggedData);
    DuplicateEmbeddedObject(item, copy, targetSlot);
    if (ShapeInMask(copy->shape, kOwnPathShapeMask) && copy->geometry.path) CloneHandleInPlace(&copy->geometry.path);
    if (copy->runaroundPath) CloneHandleInPlace(&copy->runaroundPath);
    if (readBack[2]) copy->runaroundPath = readBack[2];
    std::memset(copy->caches, 0, sizeof copy->caches);
    copy->cacheFlags = 0;
    std::memset(copy->cacheWords, 0, sizeof copy->cacheWords);
    copy->group = kNoItem;
    if (TextBoxRecord* box = AsTextBox(copy)) {
        const Handle sourceStory = GetBoxStory(item);
        box->content = kNoHandle;
        box->nextBox = box->previousBox = kNoItem;
        box->anchoredCount = 0;
        box->lineTable = kNoHandle;
        box->lineCount = 0;
        box->compositionFlags = 0;
        box->wrapAreaPath = box->cachedTextPath = box->savedLines = kNoHandle;
        box->savedLineCount = box->savedFirstIndex = 0;
        box->textCache = 0;
        box->recomposeState = 4;
        if (sourceStory) {
            Handle story = NewStory(targetSlot);
            if (!story || InsertStoryRange(story, 0, sourceStory, 0, DerefStory(sourceStory)->length, true) != 0) {
                if (story) DisposeStory(story);
                FreeItemRecord(copy);
                return nullptr;
            }
            box->content = story;
        }
    } else if (PictureBoxRecord* picture = AsPictureBox(copy)) {
        if (picture->content) CloneHandleInPlace(&picture->content);
        if (readBack[0]) picture->content = readBack[0];
        if (picture->pictureRecord) CloneHandleInPlace(&picture->pictureRecord);
        if (picture->clippingPath) CloneHandleInPlace(&picture->clippingPath);
        if (readBack[1]) picture->clippingPath = readBack[1];
        if (picture->contentTaggedData) CloneHandleInPlace(&picture->contentTaggedData);
        picture->purgeNext = picture->purgePrevious = kNoItem;
        picture->renderPath = kNoHandle;
        picture->renderRegion = picture->renderOffscreen = 0;
        std::memset(picture->visibleCaches, 0, sizeof picture->visibleCaches);
    } else if (copy->content) {
        CloneHandleInPlace(&copy->content);
    }
    copy->itemNumber = ++target->settings.itemCounter;
    targetStory = DerefStory(GetBoxStory(targetBox));
    std::uint16_t id = static_cast<std::uint16_t>(targetStory->anchorCounter + 1);
    if (id == 0) id = 1;
    targetStory->anchorCounter = id;
    copy->anchorId = id;
    // Until composition places it at its anchor it is not shown.
    copy->itemFlags |= kAnchorHidden;
    // It stands directly before the box's anchored run.
    copy->spread = targetBox->spread;
    auto predecessor = [targetBox](ItemRecord* of) {
        ItemRecord* p = ItemAt(targetBox->spread);
        while (p && p->next != RefOf(of)) p = ItemAt(p->next);
        return p;
    };
    ItemRecord* before = predecessor(targetBox);
    for (int i = 0; i < targetBox->anchoredCount && before && before->kind != kItemSpread && before->anchorId != 0; i++)
        before = predecessor(before);
    if (!before) {
        FreeItemRecord(copy);
        return nullptr;
    }
    copy->next = before->next;
    before->next = RefOf(copy);
    targetBox->anchoredCount++;
    return copy;
}

namespace {

// Each anchor copied into [targetStart, targetStart + length) of the box's
// story from sourceStart on gets a copy of the source's item under a new id.
std::int16_t CopyAnchoredItemsOfRange(Handle source, TextBoxRecord* sourceBox, std::int32_t sourceStart,
                                      TextBoxRecord* targetBox, std::int32_t targetStart, std::int32_t length) {
    const Handle target = GetBoxStory(targetBox);
    std::int16_t error = 0;
    const std::int32_t end = targetStart + length;
    for (std::int32_t at = targetStart; at < end;) {
        std::uint32_t word = 0;
        if (!FindSpecialRun(target, &at, 1, kSpecialAnchor, &word, end)) break;
        const std::int32_t from = sourceStart + (at - targetStart);
        ItemRecord* item = sourceBox ? FindAnchoredItemAt(source, from, sourceBox) : nullptr;
        if (!item) item = FindStoryAnchoredItem(source, from);
        ItemRecord* duplicate =
            item ? CreateAnchoredItemFrom(GetStoryDocument(source), item, GetStoryDocument(target), targetBox) : nullptr;
        if (item && !duplicate) error = kMemoryFull;
        // An anchor without an item keeps no id that could name another item of the target.
        SetAnchorIdAt(target, at, duplicate ? duplicate->anchorId : 0);
        at = std::max(at + 1, FindGroupEnd(target, at));
    }
    return error;
}

}  // namespace

std::int16_t InsertStoryRangeInBox(TextBoxRecord* targetBox, std::int32_t offset, Handle source, std::int32_t start,
                                   std::int32_t end, bool wholeLast) {
    const Handle target = GetBoxStory(targetBox);
    const StoryRecord* s = DerefStory(source);
    if (!target || !s) return kTextErrorBadArgument;
    start = std::clamp(start, 0, s->length);
    end = std::clamp(end, start, s->length);
    const std::int16_t error = InsertStoryRange(target, offset, source, start, end, wholeLast);
    if (error) return error;
    return CopyAnchoredItemsOfRange(source, nullptr, start, targetBox, offset, end - start);
}

std::int16_t ClearStoryWithItems(Handle story) {
    const StoryRecord* s = DerefStory(story);
    if (!s) return kTextErrorBadArgument;
    std::int32_t end = s->length;
    if (RemoveSpecialRunsInRange(story, 0, &end, false, true)) return kMemoryFull;
    return ClearStory(story);
}

// The source's document is the one its story belongs to; the slot is taken for the callers' sake.
std::int16_t CopyStoryIntoBox(std::int16_t, TextBoxRecord* sourceBox, std::int16_t targetSlot,
                              TextBoxRecord* targetBox) {
    const Handle source = GetBoxStory(sourceBox);
    const StoryRecord* s = DerefStory(source);
    if (!s || !targetBox || !GetDocumentRecord(targetSlot)) return kTextErrorBadArgument;
    if (!CheckScratchSpace(-s->length)) return kErrorScratchSpace;
    Handle copy = NewStory(targetSlot);
    if (!copy) return kMemoryFull;
    std::int16_t error = InsertStoryRange(copy, 0, source, 0, s->length, true);
    if (error) {
        DisposeStory(copy);
        return error;
    }
    s = DerefStory(source);
    StoryRecord* c = DerefStory(copy);
    const std::int16_t from = GetStoryDocument(source), to = GetStoryDocument(copy);
    const std::uint16_t charStyle = MapCharStyleSheetForCopy(from, to, s->insertionCharStyle);
    const std::uint16_t paraStyle = MapParaStyleSheetForCopy(from, to, s->insertionParaStyle);
    const std::int16_t hj = MapHJIndexForCopy(from, to, DerefStory(source)->insertionPara.hjIndex);
    s = DerefStory(source);
    c = DerefStory(copy);
    CharAttributeSet insertion = s->insertionChar;
    MapCharAttributesForCopy(from, to, &insertion);
    s = DerefStory(source);
    c = DerefStory(copy);
    c->insertionChar = insertion;
    c->insertionCharStyle = charStyle;
    c->insertionPara = s->insertionPara;
    c->insertionPara.tabList = -1;
    c->insertionPara.hjIndex = hj;
    c->insertionParaStyle = paraStyle;
    c->selectionStart = s->selectionStart;
    c->selectionEnd = s->selectionEnd;
    c->flagsWord = s->flagsWord & static_cast<std::uint16_t>(~kStoryHiddenBySuppression);
    // The box lets go of what it showed.
    if (targetBox->previousBox == kNoItem && targetBox->content && targetBox->content != source)
        DisposeStory(targetBox->content);
    targetBox->content = copy;
    // Each anchored item gets a copy of its own, under a new id.
    error = CopyAnchoredItemsOfRange(source, sourceBox, 0, targetBox, 0, DerefStory(copy)->length);
    return error;
}

// --- Clipboard holders -------------------------------------------------------------

namespace {

Handle HolderStory(TextBoxRecord* holder) {
    if (!holder) return kNoHandle;
    if (!GetBoxStory(holder)) holder->content = NewStory(kClipboardDocumentSlot);
    return GetBoxStory(holder);
}

}  // namespace

bool CopyTextToHolderBox(TextBoxRecord* holder, bool append) {
    const Handle source = GetBoxStory(CurrentTextBox);
    const StoryRecord* s = DerefStory(source);
    const Handle target = HolderStory(holder);
    if (!s || !target) return true;
    const std::int32_t start = s->selectionStart, end = s->selectionEnd;
    if (!CheckScratchSpace(-(end - start))) return true;
    // The holder's own copies of anchored items go with its old text.
    if (!append && ClearStoryWithItems(target) != 0) return true;
    return InsertStoryRangeInBox(holder, DerefStory(target)->length, source, start, end, false) != 0;
}

bool CutTextToHolderBox(TextBoxRecord* holder) {
    const Handle source = GetBoxStory(CurrentTextBox);
    const StoryRecord* s = DerefStory(source);
    if (!s || CopyTextToHolderBox(holder, false)) return true;
    const std::int32_t start = s->selectionStart, end = s->selectionEnd;
    // Anchored items go with their anchors; the holder keeps copies.
    if (DeleteTextAndPlaceCaret(source, start, end, false, false)) return true;
    SetStorySelection(source, start, start);
    return false;
}

bool PasteTextFromHolderBox(TextBoxRecord* holder) {
    const Handle target = GetBoxStory(CurrentTextBox);
    const Handle source = GetBoxStory(holder);
    StoryRecord* t = DerefStory(target);
    const StoryRecord* s = DerefStory(source);
    if (!t || !s) return true;
    if (!CheckScratchSpace(-s->length)) return true;
    const std::int32_t start = t->selectionStart, end = t->selectionEnd;
    // The holder's text goes in first, so a failure leaves the selection in place.
    if (InsertStoryRangeInBox(CurrentTextBox, end, source, 0, DerefStory(source)->length, false) != 0) return true;
    DeleteTextAndPlaceCaret(target, start, end, false, false);
    const std::int32_t after = start + DerefStory(source)->length;
    SetStorySelection(target, after, after);
    return false;
}

// --- Holders by their spread ----------------------------------------------------------

namespace {

SystemTextClipboardHooks TextClipboard;

// The text clipboard also goes to the system clipboard as plain text, line
// ends as the desktop writes them, cut to what the system takes.
void PutHolderTextOnSystemClipboard(Handle story) {
    const std::int32_t length = GetStoryLength(story);
    std::string text(static_cast<std::size_t>(std::max(0, length)), '\0');
    text.resize(static_cast<std::size_t>(std::max(0, ReadStoryText(story, 0, length, text.data()))));
    std::string plain;
    plain.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\r') plain += "\r\n";
        else if (u >= 0x20 || c == '\t') plain += c;
    }
    if (TextClipboard.putText) TextClipboard.putText(plain.data(), static_cast<std::int32_t>(plain.size()));
}

// Another program's text, made the text clipboard's (paragraphs end in a
// return); true on failure.
bool TakeSystemTextIntoHolder(std::int16_t spread) {
    const Handle story = GetHolderStory(spread);
    if (!DerefStory(story)) return true;
    const Handle bytes = AllocateHandle(0);
    if (bytes == kNoHandle) return true;
    const std::int32_t length = TextClipboard.readText ? TextClipboard.readText(bytes) : -3;
    std::string text;
    if (length > 0) {
        const char* at = DerefHandleAs<char>(bytes);
        for (std::int32_t i = 0; i < length; i++) {
            if (at[i] == '\r' && i + 1 < length && at[i + 1] == '\n') continue;
            text += at[i] == '\n' ? '\r' : at[i];
        }
    }
    FreeHandle(bytes);
    if (ClearStoryWithItems(story) != 0) return true;
    return !text.empty() && InsertStoryBytes(story, 0, text.data(), static_cast<std::int32_t>(text.size())) != 0;
}

}  // namespace

bool HolderDryRun = false;
std::int32_t PastedTextCount = 0;

TextBoxRecord* GetHolderTextBox(std::int16_t spread) {
    DocumentRecord* clipboard = GetDocumentRecord(kClipboardDocumentSlot);
    if (!clipboard || !clipboard->self || spread < 0) return nullptr;
    const std::int32_t count = GetHandleSize(clipboard->spreadList) / static_cast<std::int32_t>(sizeof(ItemRef));
    if (spread >= count) return nullptr;
    SpreadRecord* record = SpreadAt(DerefHandleAs<ItemRef>(clipboard->spreadList)[spread]);
    for (ItemRecord* item = record ? ItemAt(record->next) : nullptr; item; item = ItemAt(item->next))
        if (TextBoxRecord* box = AsTextBox(item); box && item->anchorId == 0) return box;
    return nullptr;
}

Handle GetHolderStory(std::int16_t spread) { return HolderStory(GetHolderTextBox(spread)); }

void SetHolderSmartSpaces(Handle holder, std::int16_t mode) {
    StoryRecord* h = DerefStory(holder);
    if (!h) return;
    h->flagsWord = static_cast<std::uint16_t>((h->flagsWord & ~kStorySmartSpaceMask) |
                                              ((static_cast<std::uint16_t>(mode) << 8) & kStorySmartSpaceMask));
}

std::int16_t GetHolderSmartSpaces(Handle holder) {
    const StoryRecord* h = DerefStory(holder);
    return h ? static_cast<std::int16_t>((h->flagsWord & kStorySmartSpaceMask) >> 8) : kSmartSpaceNone;
}

bool CopyTextToHolder(std::int16_t spread) {
    const StoryRecord* s = DerefStory(GetBoxStory(CurrentTextBox));
    TextBoxRecord* holder = GetHolderTextBox(spread);
    if (!s || !holder) return true;
    if (HolderDryRun) return !CheckScratchSpace(-(s->selectionEnd - s->selectionStart));
    if (CopyTextToHolderBox(holder, false)) return true;
    // A copy leaves the spaces after it where they are.
    SetHolderSmartSpaces(GetBoxStory(holder), kSmartSpaceNone);
    if (spread == kClipboardTextHolder) PutHolderTextOnSystemClipboard(GetBoxStory(holder));
    return false;
}

bool CutTextToHolder(std::int16_t, std::int16_t spread) {
    const Handle story = GetBoxStory(CurrentTextBox);
    const StoryRecord* s = DerefStory(story);
    if (!s) return true;
    if (spread >= 0) {
        TextBoxRecord* holder = GetHolderTextBox(spread);
        if (!holder) return true;
        if (HolderDryRun) return !CheckScratchSpace(-(s->selectionEnd - s->selectionStart));
        if (CutTextToHolderBox(holder)) return true;
        // A double-clicked word whose spaces were just taken out with it
        // carries that along, for a paste at a word boundary to add them.
        SetHolderSmartSpaces(GetBoxStory(holder),
                             UndoState.smartSpaceMode == kSmartSpaceRemoved ? kSmartSpaceRemoved : kSmartSpaceNone);
        if (spread == kClipboardTextHolder) PutHolderTextOnSystemClipboard(GetBoxStory(holder));
        return false;
    }
    if (HolderDryRun) return false;
    const std::int32_t start = s->selectionStart, end = s->selectionEnd;
    if (DeleteTextAndPlaceCaret(story, start, end, false, false)) return true;
    SetStorySelection(story, start, start);
    return false;
}

bool DeleteSelectedText(std::int16_t unused, std::int16_t spread) { return CutTextToHolder(unused, spread); }

bool ProgramHoldsClipboardText() { return !TextClipboard.programHoldsText || TextClipboard.programHoldsText(); }

bool PasteTextFromHolder(std::int16_t spread) {
    // Unless the program holds formatted text, the system clipboard's plain text is pasted.
    const bool programText = !TextClipboard.programHoldsText || TextClipboard.programHoldsText();
    if (spread == kClipboardTextHolder && !HolderDryRun && !programText && TakeSystemTextIntoHolder(spread))
        return true;
    const Handle target = GetBoxStory(CurrentTextBox);
    const Handle source = GetHolderStory(spread);
    const StoryRecord* t = DerefStory(target);
    const StoryRecord* s = DerefStory(source);
    if (!t || !s) return true;
    // While typing is recorded, the undo holder's context around the
    // deleted characters stays where it is.
    std::int32_t from = 0, to = s->length;
    const bool typing = spread == kUndoTextHolder && UndoState.recorded == kUndoTyping;
    if (typing) {
        from = std::clamp(UndoState.contextBefore, 0, s->length);
        to = std::clamp(s->length - UndoState.contextAfter, from, s->length);
    }
    if (!CheckScratchSpace(-(to - from))) return true;
    if (HolderDryRun) return false;
    const std::int32_t start = t->selectionStart, end = t->selectionEnd;
    if (UndoState.recorded == kUndoPaste && spread != kUndoTextHolder && start < end && CopyTextToHolder(kUndoTextHolder))
        return true;
    // The holder's text goes in first, so a failure leaves the selection in place.
    if (InsertStoryRangeInBox(CurrentTextBox, end, source, from, to, false) != 0) return true;
    DeleteTextAndPlaceCaret(target, start, end, false, false);
    const std::int32_t after = start + (to - from);
    SetStorySelection(target, after, after);
    PastedTextCount = to - from;
    if (UndoState.paragraphKept) {
        const std::int16_t slot = GetStoryDocument(target);
        const std::int32_t runs = DerefStory(target)->paraRunCount;
        const std::int32_t run = std::clamp(UndoState.keptParagraphRun, 0, std::max(0, runs - 1));
        ParaFormatRecord kept = UndoState.keptParagraph;
        kept.useCount = 0;
        const std::int32_t index = FindOrAddParaFormatIn(slot, kept, nullptr);
        if (index >= 0) {
            std::int32_t runStart = 0;
            for (std::int32_t i = 0; i < run; i++) runStart += GetParaRuns(target)[i].length;
            SetParaRunFormat(target, runStart, runStart, index);
            ReleaseParaFormatIn(slot, index, false);
        }
        if (UndoState.keptParagraph.attributes.tabList >= 0)
            ReleaseSharedTabListIn(slot, UndoState.keptParagraph.attributes.tabList);
        UndoState.paragraphKept = false;
    }
    return false;
}

namespace {
void RefreshInsertionFormats(Handle story) {
    UpdateInsertionCharFormat(story);
    UpdateInsertionParaFormat(story);
}
}  // namespace

void InstallStoryCopyHooks() {
    StoryCopyHooks hooks{};
    hooks.copyStoryIntoBox = CopyStoryIntoBox;
    hooks.insertStoryRange = InsertStoryRange;
    hooks.insertStoryRangeInBox = InsertStoryRangeInBox;
    hooks.clearStoryWithItems = ClearStoryWithItems;
    hooks.extractStoryText = ExtractStoryText;
    hooks.findAnchoredItemAt = FindAnchoredItemAt;
    hooks.findAnchorOffset = FindAnchorOffset;
    hooks.refreshInsertionFormats = RefreshInsertionFormats;
    SetStoryCopyHooks(hooks);
}

namespace {
// Items are copied with their text from the first copy made: the table is
// filled as the program loads, before any start-up code runs.
[[maybe_unused]] const bool StoryCopyHooksInstalled = (InstallStoryCopyHooks(), true);
}  // namespace

void SetSystemTextClipboardHooks(const SystemTextClipboardHooks& hooks) { TextClipboard = hooks; }
