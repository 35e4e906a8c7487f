#include "editing/text_undo.h"
#include "editing/text_replacement_undo.h"
#include "text/undo_record.h"

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <vector>

#include "colour/colour_list.h"
#include "files/document/document_check.h"
#include "model/document.h"
#include "model/item.h"
#include "model/scratch_file.h"
#include "model/text_records.h"
#include "model/undo_recording.h"
#include "platform/memory.h"
#include "shell/document_menus.h"
#include "text/font_measure.h"
#include "text/reflow.h"
#include "text/special_text.h"
#include "text/story.h"
#include "text/story_copy.h"
#include "text/text_formats.h"
#include "text/text_selection.h"
#include "text/text_selection_display.h"
#include "typography/apply_style_sheet.h"
#include "ui/busy_cursor.h"
#include "ui/palette.h"

namespace {

constexpr std::int32_t kTokenLength = 8;
constexpr std::int32_t kFormatRoomExtra = 256;
constexpr std::int32_t kDeletionRoomExtra = 200;

Handle CurrentStory() { return GetBoxStory(CurrentTextBox); }

// The start of the unit that holds offset (a special character's data and
// its markers belong to it).
std::int32_t UnitStartAt(Handle story, std::int32_t offset) {
    const StoryRecord* s = DerefStory(story);
    if (!s || offset <= 0) return 0;
    if (offset >= s->length) return s->length;
    std::int32_t at = offset;
    if (GetSpecialKindAt(story, at) & kSpecialContinuation) at = FindGroupHead(story, at + 1);
    if ((GetSpecialKindAt(story, at) & kSpecialFlagsMask) == kSpecialClosing) at = GetSpecialGroupStart(story, at);
    return FindSpecialRunBoundary(story, std::max(0, at), 0, kGroupOpening);
}

void ForgetKeptParagraph() {
    if (UndoState.paragraphKept && UndoState.keptParagraph.attributes.tabList >= 0)
        ReleaseSharedTabListIn(UndoState.documentSlot, UndoState.keptParagraph.attributes.tabList);
    UndoState.paragraphKept = false;
}

// Keeps the format of the paragraph holding offset for the holder paste.
void SaveParagraphFormatForUndo(Handle story, std::int32_t offset) {
    std::int32_t run = 0;
    const std::int32_t format = FindParaRunAt(story, offset, &run, nullptr);
    ParaFormatRecord record;
    if (!GetParaFormatRecord(GetStoryDocument(story), format, &record)) return;
    ForgetKeptParagraph();
    if (record.attributes.tabList >= 0) RetainSharedTabListIn(GetStoryDocument(story), record.attributes.tabList);
    UndoState.keptParagraph = record;
    UndoState.keptParagraphRun = run;
    UndoState.paragraphKept = true;
}

// Copies [start, end) of the story into the undo holder, before or after what it holds.
bool CopyIntoUndoHolder(Handle story, std::int32_t start, std::int32_t end, bool before) {
    const Handle holder = GetHolderStory(kUndoTextHolder);
    if (!holder) return false;
    if (!CheckScratchSpace(-(end - start))) return false;
    const std::int32_t at = before ? 0 : DerefStory(holder)->length;
    return InsertStoryRangeInBox(GetHolderTextBox(kUndoTextHolder), at, story, start, end, false) == 0;
}

// More context for a typing run that deletes beyond what the holder keeps.
// typedAhead: typed characters still standing between the context and the
// caret that the deletion takes (no longer counted in TypedBefore or
// TypedAfter, but not deleted yet). False when the wider context could not
// be kept.
bool ExtendTypingUndoContext(Handle story, bool backwards, std::int32_t needed, std::int32_t* counter,
                             std::int32_t typedAhead) {
    const StoryRecord* s = DerefStory(story);
    if (!s) return false;
    const std::int32_t amount = std::max(needed, kTypingContext) - *counter;
    if (amount <= 0) return true;
    const std::int32_t caret = s->selectionStart;
    if (backwards) {
        const std::int32_t contextStart = std::max(0, caret - TypedBefore - typedAhead - UndoState.contextBefore);
        const std::int32_t from = std::max(0, contextStart - amount);
        if (from == contextStart) return true;
        if (!CopyIntoUndoHolder(story, from, contextStart, true)) return false;
        *counter += contextStart - from;
    } else {
        const std::int32_t contextEnd = std::min(s->length, caret + TypedAfter + typedAhead + UndoState.contextAfter);
        const std::int32_t to = std::min(s->length, contextEnd + amount);
        if (to == contextEnd) return true;
        if (!CopyIntoUndoHolder(story, contextEnd, to, false)) return false;
        *counter += to - contextEnd;
    }
    return true;
}

void RecordTypingContext(Handle story) {
    const StoryRecord* s = DerefStory(story);
    const std::int32_t start = s->selectionStart, end = s->selectionEnd;
    const std::int32_t contextStart = start < kTypingContext ? 0 : UnitStartAt(story, start - kTypingContext);
    const std::int32_t contextEnd =
        end + kTypingContext >= s->length ? s->length : UnitStartAt(story, end + kTypingContext);
    UndoState.contextBefore = start - contextStart;
    UndoState.contextAfter = contextEnd - start;
    UndoState.deletedBefore = UndoState.deletedAfter = 0;
    UndoState.paragraphRuns = 0;
    const Handle holder = GetHolderStory(kUndoTextHolder);
    if (holder && ClearStoryWithItems(holder) == 0) CopyIntoUndoHolder(story, contextStart, contextEnd, false);
}

// The range a format save or restore works on.
void FormatRange(Handle story, std::int16_t mode, std::int32_t* start, std::int32_t* end) {
    const StoryRecord* s = DerefStory(story);
    *start = s->selectionStart;
    *end = s->selectionEnd;
    if (mode == 3) {
        // Whole paragraphs: a selection that ends on a paragraph's break
        // ends with that paragraph, not with the next one.
        std::int32_t paraStart = 0, run = 0, lastStart = 0;
        FindParaRunAt(story, *start, nullptr, &paraStart);
        const std::int32_t last = *end > *start && *end < s->length ? *end - 1 : *end;
        FindParaRunAt(story, last, &run, &lastStart);
        *start = paraStart;
        if (const TextRunEntry* runs = GetParaRuns(story); runs && run >= 0 && run < DerefStory(story)->paraRunCount)
            *end = std::min(DerefStory(story)->length, lastStart + runs[run].length);
    }
}

// The holder a format save or restore uses, when it is not the one the
// undone kind chooses.
std::int16_t gFormatHolder = -1;
Handle FormatHolder() {
    if (gFormatHolder >= 0) return GetHolderStory(gFormatHolder);
    return GetHolderStory(UndoState.undone == 0 ? kUndoTextHolder : kRedoTextHolder);
}

// A token of eight characters spelling a run length in hexadecimal, each
// digit as 0x30 plus its value.
void MakeToken(std::int32_t length, char* token) {
    for (int i = 0; i < kTokenLength; i++)
        token[i] = static_cast<char>(0x30 + ((static_cast<std::uint32_t>(length) >> (4 * (kTokenLength - 1 - i))) & 0xF));
}

std::int32_t ReadToken(const char* token) {
    std::uint32_t length = 0;
    for (int i = 0; i < kTokenLength; i++) length = length << 4 | ((static_cast<std::uint8_t>(token[i]) - 0x30) & 0xF);
    return static_cast<std::int32_t>(length);
}

void SaveCharFormats(Handle story, Handle holder, std::int32_t start, std::int32_t end) {
    const std::int16_t slot = GetStoryDocument(story);
    char token[kTokenLength];
    auto add = [&](const CharAttributeSet& attributes, std::uint16_t style, std::int32_t length) {
        StoryRecord* h = DerefStory(holder);
        h->insertionChar = attributes;
        h->insertionCharStyle = style;
        MakeToken(length, token);
        InsertStoryBytes(holder, h->length, token, kTokenLength);
    };
    if (start >= end) {
        const StoryRecord* s = DerefStory(story);
        add(s->insertionChar, s->insertionCharStyle, 0);
        return;
    }
    std::int32_t runStart = 0;
    const std::int32_t runs = DerefStory(story)->charRunCount;
    for (std::int32_t i = 0; i < runs; i++) {
        const TextRunEntry run = GetCharRuns(story)[i];
        const std::int32_t from = std::max(start, runStart);
        const std::int32_t to = from + ClipRunToRange(from, runStart + run.length, end);
        runStart += run.length;
        CharFormatRecord record;
        if (to > from && GetCharFormatRecord(slot, run.format, &record)) add(record.attributes, record.styleSheet, to - from);
    }
}

void SaveParaFormats(Handle story, Handle holder, std::int32_t start, std::int32_t end) {
    const std::int16_t slot = GetStoryDocument(story);
    std::int32_t runStart = 0;
    const std::int32_t runs = DerefStory(story)->paraRunCount;
    for (std::int32_t i = 0; i < runs; i++) {
        const TextRunEntry run = GetParaRuns(story)[i];
        const std::int32_t runEnd = runStart + run.length;
        const bool touches = runEnd > start && runStart <= end;
        if (touches || (i == runs - 1 && runStart <= end)) {
            const std::uint8_t cr = kCharReturn;
            const std::int32_t at = DerefStory(holder)->length;
            const std::int32_t index = CopyParaFormatIntoDocument(slot, run.format, GetStoryDocument(holder));
            if (InsertStoryBytes(holder, at, &cr, 1) == 0 && index >= 0) SetParaRunFormat(holder, at, at, index);
            if (index >= 0) ReleaseParaFormatIn(GetStoryDocument(holder), index, false);
        }
        runStart = runEnd;
        if (runStart > end) break;
    }
}

bool FormatRoom(Handle story, std::int16_t kind) {
    const StoryRecord* s = DerefStory(story);
    std::int32_t runs = 0, at = 0;
    const bool characters = kind != kUndoFormatChange;
    const std::int32_t count = characters ? s->charRunCount : s->paraRunCount;
    const TextRunEntry* entries = characters ? GetCharRuns(story) : GetParaRuns(story);
    for (std::int32_t i = 0; i < count; i++) {
        const std::int32_t end = at + entries[i].length;
        if (end > s->selectionStart && at <= s->selectionEnd) runs++;
        at = end;
    }
    std::int32_t need = characters ? runs * kTokenLength : runs;
    // A style change that sets paragraph styles saves the paragraphs too.
    if (kind == kUndoStyleChange && StyleChangeAppliesParagraphStyles) {
        at = 0;
        const TextRunEntry* paragraphs = GetParaRuns(story);
        for (std::int32_t i = 0; i < s->paraRunCount; i++) {
            const std::int32_t end = at + paragraphs[i].length;
            if (end > s->selectionStart && at <= s->selectionEnd) need++;
            at = end;
        }
    }
    return CheckScratchSpace(need + kFormatRoomExtra);
}

// Where a paragraph style sheet record keeps its tab list handle.
constexpr std::int32_t kStyleTabListOffset = 92;

std::int32_t RecordCount(Handle table, std::int32_t size) {
    const std::int32_t bytes = GetHandleSize(table);
    return bytes > 0 ? bytes / size : 0;
}

// What a paste may add to the document: style sheets, H&Js and colours.
void RecordStyleTables() {
    DocumentRecord* document = CurrentDocument;
    if (!document) return;
    UndoState.paragraphStyleCount = RecordCount(document->paragraphStyles, kParaStyleRecordSize);
    UndoState.characterStyleCount = RecordCount(document->characterStyles, kCharStyleRecordSize);
    UndoState.hjCount = RecordCount(document->hjList, kHjRecordSize);
    Handle copy = document->colorList;
    if (copy != kNoHandle && CloneHandleInPlace(&copy) == 0) UndoState.colourListCopy = copy;
}

// The entries a paste appended go again, and the colours are those of before.
void RestoreStyleTables() {
    DocumentRecord* document = CurrentDocument;
    if (!document) return;
    const std::int32_t paragraphs = RecordCount(document->paragraphStyles, kParaStyleRecordSize);
    if (UndoState.paragraphStyleCount < paragraphs) {
        // Each paragraph style sheet owns its tab list.
        for (std::int32_t i = UndoState.paragraphStyleCount; i < paragraphs; i++) {
            Handle tabs = kNoHandle;
            std::memcpy(&tabs, DerefHandleAs<std::uint8_t>(document->paragraphStyles) + i * kParaStyleRecordSize + kStyleTabListOffset,
                        sizeof tabs);
            DisposeHandleAndClear(&tabs);
        }
        ResizeHandle(document->paragraphStyles, UndoState.paragraphStyleCount * kParaStyleRecordSize);
    }
    if (UndoState.characterStyleCount < RecordCount(document->characterStyles, kCharStyleRecordSize))
        ResizeHandle(document->characterStyles, UndoState.characterStyleCount * kCharStyleRecordSize);
    if (UndoState.hjCount < RecordCount(document->hjList, kHjRecordSize))
        ResizeHandle(document->hjList, UndoState.hjCount * kHjRecordSize);
    if (UndoState.colourListCopy != kNoHandle) {
        DisposeColorList(document->colorList);
        document->colorList = UndoState.colourListCopy;
        UndoState.colourListCopy = kNoHandle;
    }
    // The menus and palettes list the tables as they are again: an entry for
    // a style sheet or colour that went would name a record no longer there.
    ForgetDocumentMenus(CurrentDocumentSlot);
    RebuildStyleSheetMenus(CurrentDocumentSlot);
    RebuildColorMenu(CurrentDocumentSlot);
    QueueUpdateBroadcast(kUpdateStyleSheets);
}

}  // namespace

void RecordTextUndo(std::int16_t kind) {
    UndoState.replacement = kind == kUndoTyping && IsBeginningTextReplacement();
    if (UndoState.replacement) StartTextReplacementRecord();
    const Handle story = CurrentStory();
    const StoryRecord* s = DerefStory(story);
    if (!s) return;
    UndoState.story = story;
    UndoState.selectionStart = s->selectionStart;
    UndoState.selectionEnd = s->selectionEnd;
    UndoState.insertionChar = s->insertionChar;
    UndoState.insertionCharStyle = s->insertionCharStyle;
    UndoState.insertionPara = s->insertionPara;
    UndoState.insertionParaStyle = s->insertionParaStyle;
    UndoState.paragraphStyles = kind == kUndoStyleChange && StyleChangeAppliesParagraphStyles;
    StyleChangeAppliesParagraphStyles = false;
    switch (kind) {
        case kUndoTyping:
            if (!UndoState.replacement) RecordTypingContext(story);
            break;
        case kUndoFontChange: SaveTextFormatsForUndo(2); break;
        case kUndoStyleChange: SaveTextFormatsForUndo(UndoState.paragraphStyles ? 3 : 2); break;
        case kUndoFormatChange: SaveTextFormatsForUndo(1); break;
        case kUndoPaste:
        case kUndoTextToBox:
        case kUndoDeletion:
            // Only what this operation replaces may come back from the undo holder.
            if (const Handle holder = GetHolderStory(kUndoTextHolder)) ClearStoryWithItems(holder);
            break;
        default: break;
    }
    if (kind == kUndoPaste || kind == kUndoTextToBox || kind == kUndoDragMove || kind == kUndoDragCopy)
        RecordStyleTables();
    // Taking out a break joins two paragraphs into one format: the holder
    // paste that puts the text back gives the paragraph its own again. (A
    // paste would spend the kept format on its own holder paste.)
    if ((kind == kUndoCut || kind == kUndoDeletion) && s->selectionEnd > s->selectionStart) {
        std::uint8_t c = 0;
        ReadStoryText(story, s->selectionEnd - 1, 1, &c);
        if (c == kCharNewLine || EndsParagraph(c)) SaveParagraphFormatForUndo(story, s->selectionEnd);
    }
}

void FreeTextUndoData() {
    ForgetKeptParagraph();
    FreeTextReplacementData();
    UndoState.replacement = false;
    // Kept spaces go back only with the operation that took them out.
    UndoState.smartSpaceMode = kSmartSpaceNone;
    UndoState.dragSmartSpaceMode = kSmartSpaceNone;
    UndoState.breakKept = false;
    if (UndoState.colourListCopy != kNoHandle) DisposeColorList(UndoState.colourListCopy);
    UndoState.colourListCopy = kNoHandle;
}

namespace {

// A tab, or a character the word-space options leave a word space (the
// special spaces can be made significant there).
bool IsSmartSpace(std::uint8_t c) { return c == '\t' || IsWordSpaceChar(c); }

CharFormatRecord CharFormatAt(Handle story, std::int32_t offset) {
    CharFormatRecord record{};
    const std::int32_t format = FindCharRunAt(story, offset, nullptr, nullptr, true);
    if (!GetCharFormatRecord(GetStoryDocument(story), format, &record)) {
        const StoryRecord* s = DerefStory(story);
        record.attributes = s->insertionChar;
        record.styleSheet = s->insertionCharStyle;
    }
    return record;
}

void FreeSmartSpaceEntries() {
    DisposeHandleAndClear(&UndoState.smartSpaceEntries);
    UndoState.smartSpaceCount = 0;
    UndoState.smartSpaces[0] = 0;
}

void AddSmartSpace(std::uint8_t c, const CharFormatRecord& format) {
    const std::int32_t index = UndoState.smartSpaceCount;
    const std::int32_t entries = GetHandleSize(UndoState.smartSpaceEntries) > 0
                                     ? GetHandleSize(UndoState.smartSpaceEntries) / static_cast<std::int32_t>(sizeof(SmartSpaceEntry))
                                     : 0;
    auto* list = DerefHandleAs<SmartSpaceEntry>(UndoState.smartSpaceEntries);
    if (entries > 0 && std::memcmp(&list[entries - 1].attributes, &format.attributes, sizeof format.attributes) == 0) {
        list[entries - 1].end = index + 1;
    } else {
        const std::int32_t size = (entries + 1) * static_cast<std::int32_t>(sizeof(SmartSpaceEntry));
        if (UndoState.smartSpaceEntries == kNoHandle) UndoState.smartSpaceEntries = AllocateHandleClear(size);
        else if (!ResizeHandle(UndoState.smartSpaceEntries, size)) DisposeHandleAndClear(&UndoState.smartSpaceEntries);
        list = DerefHandleAs<SmartSpaceEntry>(UndoState.smartSpaceEntries);
        if (!list) {
            UndoState.smartSpaceCount = 0;
            return;
        }
        list[entries] = {index, index + 1, format.styleSheet, format.attributes};
    }
    UndoState.smartSpaces[index] = static_cast<char>(c);
    UndoState.smartSpaces[index + 1] = 0;
    UndoState.smartSpaceCount = index + 1;
}


// The formats saved for a format change, into or from a holder of its own choosing.
void SaveFormatsInto(std::int16_t holder, std::int16_t mode) {
    gFormatHolder = holder;
    SaveTextFormatsForUndo(mode);
    gFormatHolder = -1;
}
void RestoreFormatsFrom(std::int16_t holder, std::int16_t mode) {
    gFormatHolder = holder;
    RestoreTextFormatsForUndo(mode);
    gFormatHolder = -1;
}
std::int16_t FormatMode(std::int16_t kind) {
    if (kind == kUndoFormatChange) return 1;
    return kind == kUndoStyleChange && UndoState.paragraphStyles ? 3 : 2;
}

// What a typing undo keeps for its redo: the break-kept flag and the kept
// paragraph format, which the holder paste spends, so that the Undo after
// the Redo gives the paragraph its format back once more.
bool gRedoBreakKept = false;
struct RedoKeptParagraph {
    bool kept = false;
    std::int16_t slot = 0;
    std::int32_t run = 0;
    ParaFormatRecord record{};
};
RedoKeptParagraph gRedoParagraph;

void ForgetRedoParagraph() {
    if (gRedoParagraph.kept && gRedoParagraph.record.attributes.tabList >= 0)
        ReleaseSharedTabListIn(gRedoParagraph.slot, gRedoParagraph.record.attributes.tabList);
    gRedoParagraph.kept = false;
}

void KeepParagraphForRedo(Handle story) {
    ForgetRedoParagraph();
    if (!UndoState.paragraphKept) return;
    gRedoParagraph = {true, GetStoryDocument(story), UndoState.keptParagraphRun, UndoState.keptParagraph};
    if (gRedoParagraph.record.attributes.tabList >= 0)
        RetainSharedTabListIn(gRedoParagraph.slot, gRedoParagraph.record.attributes.tabList);
}

void RestoreParagraphForRedo() {
    if (!gRedoParagraph.kept) return;
    ForgetKeptParagraph();
    UndoState.keptParagraph = gRedoParagraph.record;
    UndoState.keptParagraphRun = gRedoParagraph.run;
    UndoState.paragraphKept = true;
    gRedoParagraph.kept = false;  // its tab list reference goes with it
}

bool UndoTyping(Handle story) {
    gRedoBreakKept = UndoState.breakKept;
    // A redone typing run took the spaces after a double-clicked word out:
    // the word comes back with them, picked again from its start as a double
    // click picks it, so that Redo takes those spaces once more.
    const bool wordAgain = UndoState.smartSpaceMode == kSmartSpaceRemoved;
    StoryRecord* s = DerefStory(story);
    const std::int32_t caret = s->selectionStart;
    const std::int32_t typedStart = std::max(0, caret - TypedBefore);
    const std::int32_t typedEnd = std::min(s->length, caret + TypedAfter);
    SetStorySelection(story, typedStart, typedEnd);
    if (CopyTextToHolder(kRedoTextHolder)) {
        SetStorySelection(story, caret, caret);
        return false;
    }
    SetStorySelection(story, typedStart, typedStart);
    HolderDryRun = true;
    const bool noRoom = PasteTextFromHolder(kUndoTextHolder);
    HolderDryRun = false;
    if (noRoom) {
        SetStorySelection(story, caret, caret);
        return false;
    }
    if (typedEnd > typedStart && DeleteTextAndPlaceCaret(story, typedStart, typedEnd, false, false)) return false;
    // The characters the run deleted come back at the place the typing began.
    SetStorySelection(story, typedStart, typedStart);
    KeepParagraphForRedo(story);
    if (PasteTextFromHolder(kUndoTextHolder)) {
        ForgetRedoParagraph();
        return false;
    }
    // The word start is looked for in the word just put back: the typed
    // text there before may begin with a space, where the search would
    // find the end of the word before instead.
    if (wordAgain) {
        std::int32_t wordStart = UndoState.selectionStart, wordEnd = UndoState.selectionStart;
        FindWordBounds(story, UndoState.selectionStart, kWordWhole | kWordInnerPunctuation, &wordStart, &wordEnd);
        const std::int32_t shift = wordStart - UndoState.selectionStart;
        UndoState.selectionStart += shift;
        UndoState.selectionEnd += shift;
    }
    // The spaces the redo took from after the word go back with it.
    if (wordAgain)
        InsertSmartSpaces(story, std::min(UndoState.selectionEnd, DerefStory(story)->length), UndoState.smartSpaceCount);
    const std::int32_t end = UndoState.selectionEnd + (UndoState.breakKept ? 1 : 0);
    SetStorySelection(story, UndoState.selectionStart, end);
    if (wordAgain) DerefStory(story)->flagsWord |= kStoryWordSelection;
    UndoState.breakKept = false;
    return true;
}

bool RedoTyping(Handle story) {
    StoryRecord* s = DerefStory(story);
    if (s->flagsWord & kStoryWordSelection) SaveSpacesAfterSelection(true);
    s = DerefStory(story);
    const std::int32_t at = s->selectionStart;
    const std::int32_t from = std::max(0, at - UndoState.deletedBefore);
    const std::int32_t to = std::min(s->length, at + UndoState.deletedAfter);
    if (to > from && DeleteTextAndPlaceCaret(story, from, to, false, false)) {
        ForgetRedoParagraph();
        return false;
    }
    SetStorySelection(story, from, from);
    const std::int16_t smartSpaces = UndoState.smartSpaceMode;
    if (PasteTextFromHolder(kRedoTextHolder)) {
        ForgetRedoParagraph();
        return false;
    }
    UndoState.smartSpaceMode = smartSpaces;
    UndoState.recorded = kUndoTyping;
    UndoState.undone = 0;
    UndoState.breakKept = gRedoBreakKept;
    RestoreParagraphForRedo();
    // The redone text counts as typed, so that the next Undo takes it again.
    TypedBefore = PastedTextCount;
    TypedAfter = 0;
    return true;
}

// Cut and Deletion put the text back from the holder it went to.
bool PutBackRemovedText(Handle story, std::int16_t holder) {
    if (PasteTextFromHolder(holder)) return false;
    const std::int32_t caret = DerefStory(story)->selectionStart;
    if (UndoState.smartSpaceMode == kSmartSpaceRemoved) InsertSmartSpaces(story, caret, UndoState.smartSpaceCount);
    SetStorySelection(story, caret - PastedTextCount, caret);
    return true;
}

bool UndoPastedText(Handle story, std::int16_t kind) {
    StoryRecord* s = DerefStory(story);
    if (kind == kUndoDragMove || kind == kUndoDragCopy) SetStorySelection(story, s->selectionEnd, s->selectionEnd);
    s = DerefStory(story);
    std::int32_t start = s->selectionStart;
    std::int32_t count = PastedTextCount;
    if (UndoState.smartSpaceMode == kSmartSpaceAdded) count++;
    if (UndoState.smartSpaceMode == kSmartSpaceRemoved) {
        start += UndoState.smartSpaceCount;
        count += UndoState.smartSpaceCount;
    }
    const std::int32_t from = std::max(0, start - count);
    if (start > from && DeleteTextAndPlaceCaret(story, from, start, false, false)) return false;
    SetStorySelection(story, from, from);
    // Redo puts the text in here again: the story then stands as now.
    UndoState.redoInsertion = from;
    RestoreStyleTables();
    if (kind == kUndoDragCopy) {
        ReflowChangedText(0);
        SetStorySelection(story, UndoState.selectionStart, UndoState.selectionStart + PastedTextCount);
        return true;
    }
    if (kind == kUndoDragMove) {
        // The cut of the drag took the word's spaces along when its mode
        // says so, whatever the paste did with them at the drop.
        SetStorySelection(story, UndoState.selectionStart, UndoState.selectionStart);
        UndoState.smartSpaceMode = UndoState.dragSmartSpaceMode;
        if (!PutBackRemovedText(story, kClipboardTextHolder)) return false;
        // The word is a double-clicked one again, for Redo to take its spaces along.
        if (UndoState.smartSpaceMode == kSmartSpaceRemoved) DerefStory(story)->flagsWord |= kStoryWordSelection;
        return true;
    }
    // Paste and Text to Box: the text the paste replaced, when there was some.
    const Handle replaced = GetHolderStory(kUndoTextHolder);
    if (!replaced || DerefStory(replaced)->length == 0) return true;
    return PutBackRemovedText(story, kUndoTextHolder);
}

// At a bare insertion point a style change is taken back (or repeated) by
// applying the character style sheet the holder saved there, when the
// insertion point has another one now.
void ReapplySavedCharStyle(Handle story, std::int16_t holder) {
    const StoryRecord* h = DerefStory(GetHolderStory(holder));
    StoryRecord* s = DerefStory(story);
    if (!h || !s || s->insertionCharStyle == h->insertionCharStyle) return;
    const std::uint16_t saved = h->insertionCharStyle;
    const std::int32_t caret = s->selectionStart;
    const std::int32_t at = GetSpecialGroupStart(story, caret);
    SetStorySelection(story, at, at);
    ApplyParaStyleSheet(saved, false, false);
    SetStorySelection(story, caret, caret);
}

// The drag again: the text goes to the holder as the drag took it and in
// at the place Undo took it away from.
bool RedoTextDrag(Handle story, std::int16_t kind) {
    const std::int32_t at = UndoState.redoInsertion;
    const bool word = (DerefStory(story)->flagsWord & kStoryWordSelection) != 0;
    PrepareUndo(kind);
    if (kind == kUndoDragMove) {
        // The spaces after the word go with it, as they went with the drag:
        // left behind they would stand doubled where the word was.
        SaveSpacesAfterSelection(true);
        UndoState.dragSmartSpaceMode = UndoState.smartSpaceMode;
        if (CutTextToHolder(0, kClipboardTextHolder)) {
            PrepareUndo(kUndoNothing);
            return false;
        }
    } else if (CopyTextToHolder(kClipboardTextHolder)) {
        PrepareUndo(kUndoNothing);
        return false;
    }
    std::int32_t start = at, end = at;
    if (PasteHolderAtWordBoundary(story, at, kClipboardTextHolder, word, &start, &end)) {
        PrepareUndo(kUndoNothing);
        return false;
    }
    ReflowChangedText(0);
    SetStorySelection(story, start, end);
    return true;
}

}  // namespace

void FreeTextRedoData() {
    ForgetRedoParagraph();
    FreeTextReplacementRedoData();
}

namespace {

// A kern set at a caret changes the character before it and is recorded
// over that character: while its formats are taken back or set again, that
// range is the selection, and the caret comes back after.
class PairBeforeCaret {
public:
    explicit PairBeforeCaret(Handle story) : story_(story) {
        const StoryRecord* s = DerefStory(story);
        if (s && s->selectionStart == s->selectionEnd && UndoState.story == story &&
            UndoState.selectionStart < UndoState.selectionEnd && UndoState.selectionEnd == s->selectionStart) {
            caret_ = s->selectionStart;
            SetStorySelection(story, UndoState.selectionStart, UndoState.selectionEnd);
        }
    }
    ~PairBeforeCaret() {
        if (caret_ >= 0) SetStorySelection(story_, caret_, caret_);
    }
    PairBeforeCaret(const PairBeforeCaret&) = delete;
    PairBeforeCaret& operator=(const PairBeforeCaret&) = delete;

private:
    Handle story_;
    std::int32_t caret_ = -1;
};

}  // namespace

bool UndoTextOperation(std::int16_t kind) {
    if (kind == kUndoTyping && UndoState.replacement) return UndoTextReplacement();
    const Handle story = CurrentStory();
    if (!DerefStory(story)) return false;
    switch (kind) {
        case kUndoTyping: return UndoTyping(story);
        case kUndoCut: return PutBackRemovedText(story, kClipboardTextHolder);
        case kUndoDeletion: return PutBackRemovedText(story, kUndoTextHolder);
        case kUndoPaste:
        case kUndoTextToBox:
        case kUndoDragMove:
        case kUndoDragCopy: return UndoPastedText(story, kind);
        case kUndoFontChange:
        case kUndoStyleChange:
        case kUndoFormatChange: {
            const PairBeforeCaret pair(story);
            const StoryRecord* s = DerefStory(story);
            const std::int16_t mode = FormatMode(kind);
            if (mode == 2 && s->selectionStart == s->selectionEnd) {
                // A font change at a bare insertion point comes back through
                // the insertion formats; a style change there puts its
                // character style sheet on again.
                if (kind == kUndoStyleChange) {
                    SaveFormatsInto(kRedoTextHolder, mode);
                    ReapplySavedCharStyle(story, kUndoTextHolder);
                }
                return true;
            }
            SaveFormatsInto(kRedoTextHolder, mode);
            RestoreFormatsFrom(kUndoTextHolder, mode);
            ReflowChangedText(0);
            return true;
        }
        default: return false;
    }
}

bool RedoTextOperation(std::int16_t kind) {
    if (kind == kUndoTyping && HasTextReplacementRedo()) return RedoTextReplacement();
    const Handle story = CurrentStory();
    if (!DerefStory(story)) return false;
    switch (kind) {
        case kUndoTyping: return RedoTyping(story);
        case kUndoDragMove:
        case kUndoDragCopy: return RedoTextDrag(story, kind);
        case kUndoFontChange:
        case kUndoStyleChange:
        case kUndoFormatChange: {
            const PairBeforeCaret pair(story);
            const StoryRecord* s = DerefStory(story);
            const std::int16_t mode = FormatMode(kind);
            if (mode != 2 || s->selectionStart != s->selectionEnd) {
                RestoreFormatsFrom(kRedoTextHolder, mode);
                ReflowChangedText(0);
            } else if (kind == kUndoStyleChange) {
                ReapplySavedCharStyle(story, kRedoTextHolder);
            }
            // Recorded again, with the formats of before the change still in the undo holder.
            UndoState.recorded = kind;
            UndoState.undone = 0;
            return true;
        }
        default: return false;
    }
}

namespace {

void KeepSpacesAfterSelection(bool deleting) {
    const Handle story = CurrentStory();
    const StoryRecord* s = DerefStory(story);
    if (!s || !(s->flagsWord & kStoryWordSelection)) return;
    FreeSmartSpaceEntries();
    const std::int32_t start = s->selectionStart, end = s->selectionEnd;
    std::int32_t at = end;
    while (at < DerefStory(story)->length && UndoState.smartSpaceCount < kSmartSpaceCapacity) {
        std::uint8_t c = 0;
        ReadStoryText(story, at, 1, &c);
        if (!IsSmartSpace(c) || GetSpecialKindAt(story, at) != 0) break;
        CharFormatRecord format = CharFormatAt(story, at);
        if (UndoState.smartSpaceCount == 0) format.styleSheet = DerefStory(story)->insertionCharStyle;
        AddSmartSpace(c, format);
        if (UndoState.smartSpaceCount == 0) break;  // no memory for the entries
        at++;
    }
    const std::int32_t found = UndoState.smartSpaceCount;
    if (deleting && found > 0 && DeleteTextAndPlaceCaret(story, end, end + found, false, false) == false)
        UndoState.smartSpaceMode = kSmartSpaceRemoved;
    SetStorySelection(story, start, end);
    DerefStory(story)->flagsWord |= kStoryWordSelection;
    if (found == 0) {
        UndoState.smartSpaceMode = kSmartSpaceNone;
        FreeSmartSpaceEntries();
        AddSmartSpace(' ', CharFormatAt(story, start));
    }
}

bool PrepareTextUndoState(std::int16_t kind) {
    // The changes inside a replacement are recorded as the replacement's.
    if (IsRecordingTextReplacement()) return true;
    const Handle story = CurrentStory();
    const StoryRecord* s = DerefStory(story);
    if (!s) return true;
    if (UndoState.recorded == kind && UndoState.story == story && UndoState.undone == 0 && !UndoState.replacement) {
        StyleChangeAppliesParagraphStyles = false;
        return true;
    }
    bool room = true;
    switch (kind) {
        case kUndoTyping: {
            const std::int32_t from = std::max(0, s->selectionStart - kTypingContext);
            const std::int32_t to = std::min(s->length, s->selectionEnd + kTypingContext);
            room = CheckScratchSpace(-(to - from));
            break;
        }
        case kUndoFontChange:
        case kUndoStyleChange:
        case kUndoFormatChange: room = FormatRoom(story, kind); break;
        default: break;
    }
    if (!room) {
        StyleChangeAppliesParagraphStyles = false;
        PrepareUndo(kUndoNothing);
        return false;
    }
    PrepareUndo(kind);
    return true;
}

bool NoteTypingDeletionInState(Handle story, std::int32_t from, std::int32_t to) {
    if (IsRecordingTextReplacement()) return false;
    StoryRecord* s = DerefStory(story);
    if (!s) return true;
    if (UndoState.recorded != kUndoTyping || UndoState.story != story || UndoState.replacement) {
        if (story != CurrentStory() || !PrepareTextUndoState(kUndoTyping)) return true;
        // A break before a caret keeps the paragraph it ends, which joining would lose.
        if (from == to && to > 0) {
            std::uint8_t c = 0;
            ReadStoryText(story, to - 1, 1, &c);
            if (c == kCharNewLine || EndsParagraph(c)) SaveParagraphFormatForUndo(story, to - 1);
        }
    }
    if (from == to) return false;
    if (!CheckScratchSpace(to - from + kDeletionRoomExtra)) {
        PrepareUndo(kUndoNothing);
        return true;
    }
    s = DerefStory(story);
    const std::int32_t caret = s->selectionStart;
    std::int32_t before = std::max(0, caret - from);
    const std::int32_t typedBefore = std::min(before, TypedBefore);
    TypedBefore -= typedBefore;
    before -= typedBefore;
    if (before > 0) {
        if (UndoState.contextBefore < before &&
            !ExtendTypingUndoContext(story, true, before, &UndoState.contextBefore, typedBefore)) {
            PrepareUndo(kUndoNothing);
            return true;
        }
        UndoState.deletedBefore += before;
        UndoState.contextBefore -= before;
        // A paragraph whose start is deleted joins the one before and loses its format.
        std::int32_t paraStart = 0;
        FindParaRunAt(story, caret, nullptr, &paraStart);
        if (!UndoState.paragraphKept && paraStart > from) SaveParagraphFormatForUndo(story, caret);
    }
    std::int32_t after = std::max(0, to - std::max(caret, from));
    const std::int32_t typedAfter = std::min(after, TypedAfter);
    TypedAfter -= typedAfter;
    after -= typedAfter;
    if (after > 0) {
        if (UndoState.contextAfter < after &&
            !ExtendTypingUndoContext(story, false, after, &UndoState.contextAfter, typedAfter)) {
            PrepareUndo(kUndoNothing);
            return true;
        }
        UndoState.contextAfter -= after;
        UndoState.deletedAfter += after;
        if (!UndoState.paragraphKept) SaveParagraphFormatForUndo(story, to);
    }
    std::int32_t firstRun = 0, lastRun = 0;
    FindParaRunAt(story, from, &firstRun, nullptr);
    FindParaRunAt(story, to, &lastRun, nullptr);
    UndoState.paragraphRuns += lastRun - firstRun;
    return false;
}

// Text deletion, the attribute commands and the text drags reach these
// through the undo recording of the document model.
const bool gInstalled = [] {
    UndoRecordingHooks hooks = GetUndoRecordingHooks();
    hooks.prepareTextUndo = PrepareTextUndoState;
    hooks.noteTypingDeletion = NoteTypingDeletionInState;
    hooks.saveSpacesAfterSelection = KeepSpacesAfterSelection;
    SetUndoRecordingHooks(hooks);
    return true;
}();

}  // namespace

std::int32_t ClipRunToRange(std::int32_t at, std::int32_t runEnd, std::int32_t rangeEnd) {
    return std::max(0, std::min(runEnd, rangeEnd) - at);
}

void ApplySavedCharFormat(Handle story, std::int32_t start, std::int32_t length, std::int32_t format) {
    const StoryRecord* s = DerefStory(story);
    if (!s || length <= 0 || start < 0 || start >= s->length) return;
    SetCharRunFormat(story, start, std::min(s->length, start + length), format);
}

void SaveTextFormatsForUndo(std::int16_t mode) {
    SetCursorById(-1);  // many runs take a while
    const Handle story = CurrentStory();
    const Handle holder = FormatHolder();
    if (!DerefStory(story) || !holder || ClearStoryWithItems(holder) != 0) return;
    std::int32_t start = 0, end = 0;
    FormatRange(story, mode, &start, &end);
    if (mode != 1) SaveCharFormats(story, holder, start, end);
    if (mode != 2) SaveParaFormats(story, holder, start, end);
    DropStoryReflow(holder);
}

void RestoreTextFormatsForUndo(std::int16_t mode) {
    SetCursorById(-1);
    const Handle story = CurrentStory();
    const Handle holder = FormatHolder();
    const StoryRecord* h = DerefStory(holder);
    if (!DerefStory(story) || !h) return;
    // The highlighted lines are set anew: one inverted where they were would stay behind.
    TextBoxRecord* box = CurrentTextBox;
    const bool highlight = DerefStory(story)->selectionDisplayCount != 0;
    if (highlight) HideTextSelection(box);
    const std::int16_t slot = GetStoryDocument(story), holderSlot = GetStoryDocument(holder);
    std::int32_t start = 0, end = 0;
    FormatRange(story, mode, &start, &end);
    std::int32_t changedEnd = start;
    // Character tokens first: eight characters each, up to the first return.
    std::int32_t at = 0, position = start;
    std::vector<char> token(kTokenLength);
    while (mode != 1 && at + kTokenLength <= DerefStory(holder)->length) {
        ReadStoryText(holder, at, kTokenLength, token.data());
        if (token[0] == kCharReturn) break;
        const std::int32_t length = ReadToken(token.data());
        const std::int32_t index = CopyCharFormatIntoDocument(holderSlot, FindCharRunAt(holder, at, nullptr, nullptr, true), slot);
        if (index >= 0) {
            ApplySavedCharFormat(story, position, length, index);
            ReleaseCharFormatIn(slot, index, false);
        }
        position += length;
        at += kTokenLength;
    }
    changedEnd = std::max(changedEnd, position);
    if (mode != 2) {
        // Each saved return carries one paragraph's format, for the paragraphs from the start on.
        std::int32_t paraStart = 0, run = 0;
        FindParaRunAt(story, start, &run, &paraStart);
        for (; at < DerefStory(holder)->length; at++) {
            std::uint8_t c = 0;
            ReadStoryText(holder, at, 1, &c);
            if (c != kCharReturn) continue;
            if (run >= DerefStory(story)->paraRunCount) break;
            const std::int32_t index = CopyParaFormatIntoDocument(holderSlot, FindParaRunAt(holder, at, nullptr, nullptr), slot);
            if (index >= 0) {
                SetParaRunFormat(story, paraStart, paraStart, index);
                ReleaseParaFormatIn(slot, index, false);
            }
            paraStart += GetParaRuns(story)[run].length;
            run++;
        }
        changedEnd = std::max(changedEnd, paraStart);
    }
    NoteStoryTextChange(story, start, std::min(DerefStory(story)->length, std::max(end, changedEnd)) - start, kChangeRestyle);
    CompactFormatPoolsIfDue(slot);
    ReflowChangedText(0);
    if (highlight) ShowTextSelection(box);
}
