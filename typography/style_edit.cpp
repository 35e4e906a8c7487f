#include "typography/style_edit.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "callbacks/callback_registry.h"
#include "model/document.h"
#include "model/item.h"
#include "model/preference_records.h"
#include "platform/four_char_code.h"
#include "platform/resource_manager.h"
#include "platform/string_utils.h"
#include "plugins/include/vennar_plugin.h"
#include "text/reflow.h"
#include "text/story.h"
#include "text/text_attributes.h"
#include "text/text_formats.h"
#include "typography/apply_style_sheet.h"
#include "typography/default_para_styles.h"
#include "typography/font_reconcile.h"
#include "typography/list_definitions.h"
#include "typography/style_sheets_dialog.h"
#include "typography/style_tables.h"
#include "ui/list_control.h"
#include "ui/palette.h"

namespace {

constexpr FourCharCode kCharStyleType = MakeFourCharCode("STYT");
constexpr FourCharCode kFontListType = MakeFourCharCode("FHDL");
constexpr FourCharCode kListType = MakeFourCharCode("LIST");
constexpr std::uint16_t kUpdateStyleSheetPalette = 2;
constexpr std::int16_t kStyleSheetItemKind = 2;

StyleEditState gState;
Handle gExcludedBases = kNoHandle;
std::int16_t gReplacementChoice = 0;

// --- Arrays of signed 16-bit values in handles ---------------------------------

std::int32_t Count16(Handle h) { return GetHandleSize(h) / 2; }
std::int16_t* Words(Handle h) { return DerefHandleAs<std::int16_t>(h); }
std::int16_t Get16(Handle h, std::int32_t i) { return i >= 0 && i < Count16(h) ? Words(h)[i] : 0; }
void Add16(Handle h, std::int32_t i, std::int16_t delta) {
    if (i >= 0 && i < Count16(h)) Words(h)[i] = static_cast<std::int16_t>(Words(h)[i] + delta);
}
void Append16(Handle* h, std::int16_t value) {
    const std::int32_t n = Count16(*h);
    if (SetTableSize(h, (n + 1) * 2)) Words(*h)[n] = value;
}
void Remove16(Handle h, std::int32_t i) {
    const std::int32_t n = Count16(h);
    if (i < 0 || i >= n) return;
    std::memmove(Words(h) + i, Words(h) + i + 1, static_cast<std::size_t>((n - i - 1) * 2));
    ResizeHandle(h, (n - 1) * 2);
}
bool Contains16(Handle h, std::int16_t value) {
    for (std::int32_t i = 0; i < Count16(h); i++)
        if (Words(h)[i] == value) return true;
    return false;
}
Handle NewCounters(std::int32_t count) { return AllocateHandleClear(std::max(count, 0) * 2); }

// --- Records -----------------------------------------------------------------

bool IsCharacterTable(Handle table) { return IsCharStyleTable(table); }
std::int32_t RecordSize(bool isCharacter) { return isCharacter ? kCharStyleBytes : kParaStyleBytes; }
std::int32_t CountRecords(Handle table, bool isCharacter) { return GetHandleSize(table) / RecordSize(isCharacter); }
std::uint8_t* RecordAt(Handle table, bool isCharacter, std::int32_t position) {
    if (position < 0 || position >= CountRecords(table, isCharacter)) return nullptr;
    return DerefHandleAs<std::uint8_t>(table) + position * RecordSize(isCharacter);
}
StyleSheetHeader* HeaderAt(Handle table, bool isCharacter, std::int32_t position) {
    return reinterpret_cast<StyleSheetHeader*>(RecordAt(table, isCharacter, position));
}
ParaStyleRecord* ParaAt(Handle table, std::int32_t position) {
    return reinterpret_cast<ParaStyleRecord*>(RecordAt(table, false, position));
}
StyleSheetHeader* Header(std::uint8_t* record) { return reinterpret_cast<StyleSheetHeader*>(record); }

Handle BasedOnUse(bool isCharacter) { return isCharacter ? gState.charBasedOnUse : gState.paraBasedOnUse; }
Handle NextUse(bool isCharacter) { return isCharacter ? gState.charNextUse : gState.paraNextUse; }
Handle& EditTable(bool isCharacter) { return isCharacter ? gState.charTable : gState.paraTable; }

Handle CopyTabs(Handle tabs) {
    if (tabs == kNoHandle) return kNoHandle;
    Handle copy = kNoHandle;
    if (GetHandleSize(tabs) > 0) CopyBytesToNewHandle(DerefHandle(tabs), &copy, GetHandleSize(tabs));
    else copy = AllocateEmptyHandle();
    return copy;
}

bool HasDocument() {
    return CurrentDocumentSlot >= 0 && CurrentDocumentSlot != kClipboardDocumentSlot && CurrentDocument != nullptr;
}

// The document's format pool of the kind: every style number equal to old
// becomes new; with shiftAbove the numbers above old move down one.
void RenumberPool(bool isParagraph, std::int16_t oldNumber, std::int16_t newNumber, bool shiftAbove) {
    if (!HasDocument()) return;
    const Handle pool = isParagraph ? CurrentDocument->paraFormatPool : CurrentDocument->charFormatPool;
    const std::int32_t recordSize = isParagraph ? static_cast<std::int32_t>(sizeof(ParaFormatRecord))
                                                : static_cast<std::int32_t>(sizeof(CharFormatRecord));
    const std::int32_t count = GetHandleSize(pool) / recordSize;
    for (std::int32_t i = 0; i < count; i++) {
        auto* number = reinterpret_cast<std::uint16_t*>(DerefHandleAs<std::uint8_t>(pool) + i * recordSize + 4);
        if (*number == static_cast<std::uint16_t>(oldNumber)) *number = static_cast<std::uint16_t>(newNumber);
        else if (shiftAbove && *number > static_cast<std::uint16_t>(oldNumber) && *number != kNoStyleSheet &&
                 *number != kConvertedStyleSheet)
            (*number)--;
    }
}

// Every paragraph style sheet of the table whose character style is old
// takes the new number (own attributes when that is 0).
void RenumberCharStyleOfParagraphs(Handle paraTable, std::int16_t oldNumber, std::int16_t newNumber) {
    for (std::int32_t i = 0; i < CountRecords(paraTable, false); i++) {
        ParaStyleRecord* record = ParaAt(paraTable, i);
        if (record->charStyle == oldNumber) record->charStyle = newNumber == 0 ? kOwnCharStyle : newNumber;
    }
}

// A temporary character style record holding a paragraph style sheet's own
// character attributes.
CharStyleRecord OwnCharacters(const ParaStyleRecord& record) {
    CharStyleRecord own{};
    own.header.workingNumber = static_cast<std::uint16_t>(kOwnCharStyle);
    own.attributes = record.ownChars;
    return own;
}

// The character style record that a paragraph style sheet's character style
// stands for in the table, or its own attributes.
bool CharacterSide(const ParaStyleRecord& record, Handle charTable, CharStyleRecord* out) {
    if (record.charStyle == kOwnCharStyle) {
        *out = OwnCharacters(record);
        return true;
    }
    const StyleSheetHeader* header = HeaderAt(charTable, true, record.charStyle - 1);
    if (!header) return false;
    std::memcpy(out, header, sizeof *out);
    return true;
}

StyleEditHooks gHooks;

}  // namespace

void SetStyleEditHooks(const StyleEditHooks& hooks) { gHooks = hooks; }

StyleEditState& GetStyleEditState() { return gState; }

std::int16_t StyleUseCount(Handle counters, std::int32_t position) { return Get16(counters, position); }

// --- The transaction ---------------------------------------------------------

void BeginStyleEdit() {
    gState.paraWork = AllocateHandleClear(kParaStyleBytes);
    gState.charWork = AllocateHandleClear(kCharStyleBytes);
    MakeStyleEditCopies();
    BuildStyleUseCounts(true, false);
}

void MakeStyleEditCopies() {
    if (HasDocument()) {
        gState.rulerUnit = CurrentDocument->settings.measures[0];
        Handle paras = kNoHandle, chars = kNoHandle;
        const Handle documentParas = CurrentDocument->paragraphStyles;
        const Handle documentChars = CurrentDocument->characterStyles;
        if (GetHandleSize(documentParas) > 0)
            CopyBytesToNewHandle(DerefHandle(documentParas), &paras, GetHandleSize(documentParas));
        else paras = AllocateEmptyHandle();
        CloneParaStyleTabLists(paras);
        if (GetHandleSize(documentChars) > 0)
            CopyBytesToNewHandle(DerefHandle(documentChars), &chars, GetHandleSize(documentChars));
        else chars = AllocateEmptyHandle();
        for (std::int32_t i = 0; i < CountRecords(paras, false); i++)
            HeaderAt(paras, false, i)->workingNumber = static_cast<std::uint16_t>(i + 1);
        for (std::int32_t i = 0; i < CountRecords(chars, true); i++)
            HeaderAt(chars, true, i)->workingNumber = static_cast<std::uint16_t>(i + 1);
        gState.paraTable = paras;
        gState.charTable = chars;
        return;
    }
    const DocumentPreferences* preferences = GetDefaultDocumentPreferences();
    gState.rulerUnit = preferences ? preferences->measures[0] : 0;
    gState.paraTable = LoadDefaultParaStyles(true, false);
    gState.charTable = LoadResourceByType(kCharStyleType, 1);
}

void BuildStyleUseCounts(bool collectKeys, bool rebuild) {
    if (rebuild) {
        for (Handle* h : {&gState.paraBasedOnUse, &gState.charBasedOnUse, &gState.paraNextUse, &gState.charNextUse,
                          &gState.charStyleUse})
            DisposeHandleAndClear(h);
        if (collectKeys) DisposeHandleAndClear(&gState.keyList);
    } else {
        for (Handle* h : {&gState.deletedParaNumbers, &gState.paraReplacements, &gState.deletedCharNumbers,
                          &gState.charReplacements})
            *h = AllocateEmptyHandle();
    }
    const std::int32_t chars = CountRecords(gState.charTable, true);
    const std::int32_t paras = CountRecords(gState.paraTable, false);
    gState.charBasedOnUse = NewCounters(chars);
    gState.charNextUse = NewCounters(chars);
    gState.charStyleUse = NewCounters(chars);
    gState.paraBasedOnUse = NewCounters(paras);
    gState.paraNextUse = NewCounters(paras);
    if (collectKeys) {
        gState.keyList = AllocateEmptyHandle();
        gState.keyCount = 0;
    }
    auto keys = [&](const StyleSheetHeader& h) {
        if (!collectKeys || (h.keyCode == 0 && h.keyModifiers == 0 && h.keyScanCode == 0)) return;
        std::uint8_t entry[4];
        std::memcpy(entry, &h.keyCode, 4);
        const std::int32_t n = GetHandleSize(gState.keyList) / 4;
        if (!SetTableSize(&gState.keyList, (n + 1) * 4)) return;
        std::memcpy(DerefHandleAs<std::uint8_t>(gState.keyList) + n * 4, entry, 4);
        gState.keyCount = static_cast<std::int16_t>(n + 1);
    };
    for (std::int32_t p = 0; p < chars; p++) {
        const StyleSheetHeader h = *HeaderAt(gState.charTable, true, p);
        if (h.basedOn > 0) Add16(gState.charBasedOnUse, h.basedOn - 1, 1);
        if (h.nextStyle > 0 && h.nextStyle != p + 1) Add16(gState.charNextUse, h.nextStyle - 1, 1);
        keys(h);
    }
    for (std::int32_t p = 0; p < paras; p++) {
        const ParaStyleRecord* record = ParaAt(gState.paraTable, p);
        const StyleSheetHeader h = record->header;
        if (h.basedOn > 0) Add16(gState.paraBasedOnUse, h.basedOn - 1, 1);
        if (h.nextStyle > 0 && h.nextStyle != p + 1) Add16(gState.paraNextUse, h.nextStyle - 1, 1);
        if (record->charStyle > 0) Add16(gState.charStyleUse, record->charStyle - 1, 1);
        keys(h);
    }
    gState.charCount = static_cast<std::int16_t>(chars);
    gState.paraCount = static_cast<std::int16_t>(paras);
}

void FreeStyleUseCounts() {
    for (Handle* h : {&gState.paraBasedOnUse, &gState.charBasedOnUse, &gState.paraNextUse, &gState.charNextUse,
                      &gState.charStyleUse, &gState.keyList, &gState.deletedParaNumbers, &gState.paraReplacements,
                      &gState.deletedCharNumbers, &gState.charReplacements})
        DisposeHandleAndClear(h);
    gState.keyCount = 0;
}

void CommitStyleEdit() {
    if (IsCallbackSubscribed(kCallbackStyleEditCommit) != 0) {
        StyleEditCommitRecord record{{0, 0},
                                     gState.paraTable,
                                     gState.deletedParaNumbers,
                                     gState.paraReplacements,
                                     gState.charTable,
                                     gState.deletedCharNumbers,
                                     gState.charReplacements};
        DispatchModuleCallback(kTargetEveryone, kCallbackStyleEditCommit, &record);
    }
    if (HasDocument()) {
        CommitStyleEditsToDocument();
        MarkDocumentModified();
    } else {
        Handle names = LoadResourceByType(kFontListType, 1);
        Handle faces = LoadResourceByType(kFontListType, 2);
        Handle lists = LoadResourceByType(kListType, 1);
        CommitEditedStyleTable(gState.charTable, false, true);
        CommitEditedStyleTable(gState.paraTable, false, true);
        if (GetHandleSize(gState.charTable) <= 0) {
            if (names != kNoHandle) ResizeHandle(names, 0);
            if (faces != kNoHandle) ResizeHandle(faces, 0);
        } else if (names != kNoHandle && faces != kNoHandle) {
            // Placed as the document table places its records.
            alignas(4) static std::uint8_t storage[sizeof(DocumentRecord) + 2];
            DocumentRecord& scratch = *reinterpret_cast<DocumentRecord*>(storage + 2);
            std::memset(&scratch, 0, sizeof scratch);
            scratch.paragraphStyles = gState.paraTable;
            scratch.characterStyles = gState.charTable;
            scratch.charFormatPool = AllocateEmptyHandle();
            for (int k = 0; k < 2; k++) {
                const Handle from = k == 0 ? names : faces;
                if (GetHandleSize(from) > 0) CopyBytesToNewHandle(DerefHandle(from), &scratch.fontNameTables[k], GetHandleSize(from));
                else scratch.fontNameTables[k] = AllocateEmptyHandle();
            }
            if (scratch.fontNameTables[0] != kNoHandle && scratch.fontNameTables[1] != kNoHandle) {
                MapDocumentFonts(&scratch, true);
                CopyHandleData(scratch.fontNameTables[0], names);
                CopyHandleData(scratch.fontNameTables[1], faces);
            }
            DisposeHandleAndClear(&scratch.fontNameTables[0]);
            DisposeHandleAndClear(&scratch.fontNameTables[1]);
            DisposeHandleAndClear(&scratch.charFormatPool);
        }
        if (lists != kNoHandle) {
            RenumberListStyleReferences(lists, gState.deletedParaNumbers, gState.paraReplacements);
            MarkResourceChanged(lists);
        }
        for (Handle h : {names, faces, gState.charTable})
            if (h != kNoHandle) MarkResourceChanged(h);
        ReleaseDefaultParaStyles(gState.paraTable, true, true);
        gState.paraTable = kNoHandle;
        for (Handle h : {lists, names, faces})
            if (h != kNoHandle) ReleaseResourceHandle(h);
    }
    QueueUpdateBroadcast(kUpdateStyleSheetPalette);
}

void CommitStyleEditsToDocument() {
    DocumentRecord* document = CurrentDocument;
    CommitEditedStyleTable(gState.charTable, true, true);
    DisposeHandleAndClear(&document->characterStyles);
    document->characterStyles = gState.charTable;
    CommitEditedStyleTable(gState.paraTable, true, true);
    if (document->paragraphStyles != kNoHandle) DisposeParaStyleList(document->paragraphStyles);
    document->paragraphStyles = gState.paraTable;
    RenumberListStyleReferences(document->listStyles, gState.deletedParaNumbers, gState.paraReplacements);
    for (std::int32_t i = 0; i < CountRecords(document->characterStyles, true); i++)
        HeaderAt(document->characterStyles, true, i)->workingNumber = 0;
    for (std::int32_t i = 0; i < CountRecords(document->paragraphStyles, false); i++)
        HeaderAt(document->paragraphStyles, false, i)->workingNumber = 0;
    gState.paraTable = kNoHandle;
    gState.charTable = kNoHandle;
}

namespace {

// Re-formats the text of every spread of the current document, the last
// first, from old to new.
void ReapplyInEverySpread(std::uint8_t* oldRecord, std::uint8_t* newRecord) {
    for (std::int32_t k = CountSpreadListEntries() - 1; k >= 0; k--) {
        if (SpreadRecord* spread = GetSpreadListEntry(k))
            ReapplyStyleChangeInSpread(spread, CurrentDocument->characterStyles, oldRecord, newRecord, true);
    }
}

}  // namespace

void CommitEditedStyleTable(Handle table, bool applyToDocument, bool withDeletions) {
    if (GetHandleSize(table) <= 0) return;
    const bool isCharacter = IsCharacterTable(table);
    const bool wasLocked = IsHandleLocked(table);
    LockHandle(table);
    bool reformatted = false;
    std::int32_t maxOld = 0;
    const Handle deleted = isCharacter ? gState.deletedCharNumbers : gState.deletedParaNumbers;
    const Handle replacements = isCharacter ? gState.charReplacements : gState.paraReplacements;
    // The document's current table of the kind (the old records).
    const Handle documentTable = applyToDocument && HasDocument()
                                     ? (isCharacter ? CurrentDocument->characterStyles : CurrentDocument->paragraphStyles)
                                     : kNoHandle;
    if (applyToDocument && HasDocument()) {
        for (std::int32_t i = 0; i < CountRecords(table, isCharacter); i++)
            maxOld = std::max<std::int32_t>(maxOld, HeaderAt(table, isCharacter, i)->workingNumber);
        for (std::int32_t k = 0; k < Count16(deleted); k++) maxOld = std::max<std::int32_t>(maxOld, Get16(deleted, k));
        std::int32_t nextFree = maxOld;
        for (std::int32_t k = 0; withDeletions && k < Count16(deleted); k++) {
            const std::int16_t d = Get16(deleted, k), r = Get16(replacements, k);
            std::int16_t newNumber = 0;
            if (r != 0) {
                StyleSheetHeader* replacement = HeaderAt(table, isCharacter, r - 1);
                StyleSheetHeader* old = HeaderAt(documentTable, isCharacter, d - 1);
                if (replacement) {
                    const std::uint16_t keptReplacement = replacement->workingNumber;
                    if (old) {
                        const std::uint16_t keptOld = old->workingNumber;
                        replacement->workingNumber = old->workingNumber = static_cast<std::uint16_t>(d);
                        ReapplyInEverySpread(reinterpret_cast<std::uint8_t*>(old),
                                             reinterpret_cast<std::uint8_t*>(replacement));
                        old->workingNumber = keptOld;
                        reformatted = true;
                    }
                    replacement->workingNumber = keptReplacement;
                    newNumber = static_cast<std::int16_t>(keptReplacement);
                    if (newNumber == 0) {
                        newNumber = static_cast<std::int16_t>(++nextFree);
                        replacement->workingNumber = static_cast<std::uint16_t>(newNumber);
                    }
                }
            }
            RenumberStyleReferences(d, newNumber, kNoHandle, kNoHandle, !isCharacter, false);
            if (isCharacter) RenumberCharStyleOfParagraphs(CurrentDocument->paragraphStyles, d, newNumber);
        }
    }
    for (std::int32_t a = 0; a < CountRecords(table, isCharacter); a++) {
        StyleSheetHeader* record = HeaderAt(table, isCharacter, a);
        const std::int32_t w = record->workingNumber;
        if (applyToDocument && HasDocument() && (record->flags & kSheetChangedInEdit) && w >= 1 && w <= maxOld) {
            if (StyleSheetHeader* old = HeaderAt(documentTable, isCharacter, w - 1)) {
                const std::uint16_t keptOld = old->workingNumber;
                old->workingNumber = static_cast<std::uint16_t>(w);
                ReapplyInEverySpread(reinterpret_cast<std::uint8_t*>(old), reinterpret_cast<std::uint8_t*>(record));
                old->workingNumber = keptOld;
                reformatted = true;
            }
        }
        if (applyToDocument && HasDocument() && w != 0 && w != a + 1) {
            RenumberPool(!isCharacter, static_cast<std::int16_t>(w), static_cast<std::int16_t>(a + 1), false);
            if (isCharacter)
                RenumberCharStyleOfParagraphs(CurrentDocument->paragraphStyles, static_cast<std::int16_t>(w),
                                              static_cast<std::int16_t>(a + 1));
        }
        record->flags &= static_cast<std::uint16_t>(~kSheetChangedInEdit);
    }
    if (!wasLocked) UnlockHandle(table);
    if (!applyToDocument || !HasDocument()) return;
    if (CurrentTextBox && CurrentTextBox->content != kNoHandle) {
        UpdateInsertionCharFormat(CurrentTextBox->content);
        UpdateInsertionParaFormat(CurrentTextBox->content);
    }
    if (reformatted) ReflowChangedText(0);
}

void ReapplyStyleChangeInSpread(ItemRecord* spread, Handle charTable, std::uint8_t* oldRecord,
                                std::uint8_t* newRecord, bool /*forEdit*/) {
    if (!spread || !oldRecord || !newRecord || !HasDocument()) return;
    const bool isCharacter = (Header(oldRecord)->flags & kSheetIsCharacter) != 0;
    TextBoxRecord* savedBox = CurrentTextBox;
    for (ItemRecord* item = ItemAt(spread->next); item && item != spread; item = ItemAt(item->next)) {
        TextBoxRecord* box = AsTextBox(item);
        if (!box || box->previousBox != kNoItem || box->content == kNoHandle) continue;
        const Handle story = box->content;
        CurrentTextBox = box;
        StoryRecord* s = DerefStory(story);
        const std::int32_t start = s->selectionStart, end = s->selectionEnd;
        // Each paragraph re-formatted notes its restyle; they are noted
        // together, through the chain collected once.
        {
            const StoryRestylesHeld held(story);
            ReapplyParaStyleToRange(story, oldRecord, newRecord, CurrentDocument->paragraphStyles, charTable, 0,
                                    s->paraRunCount, 0);
        }
        SetStorySelection(story, start, end);
        UpdateInsertionCharFormat(story);
        if (isCharacter || start != end) continue;
        const auto* oldPara = reinterpret_cast<const ParaStyleRecord*>(oldRecord);
        const auto* newPara = reinterpret_cast<const ParaStyleRecord*>(newRecord);
        std::int32_t run = 0, runStart = 0;
        ParaFormatRecord format{};
        const std::int32_t index = FindParaRunAt(story, start, &run, &runStart);
        if (index < 0 || !GetParaFormatRecord(CurrentDocumentSlot, index, &format)) continue;
        if (format.styleSheet != oldPara->header.workingNumber || newPara->charStyle == 0) continue;
        CharStyleRecord oldSide{}, newSide{};
        if (!CharacterSide(*oldPara, charTable, &oldSide) || !CharacterSide(*newPara, charTable, &newSide)) continue;
        CharAttributeSet attributes = DerefStory(story)->insertionChar;
        MergeCharStyleIntoAttrs(&oldSide, newSide, &attributes, true);
        DerefStory(story)->insertionChar = attributes;
    }
    CurrentTextBox = savedBox;
}

void RenumberStyleReferences(std::int16_t oldNumber, std::int16_t newNumber, Handle table, Handle listTable,
                             bool isParagraph, bool shiftAbove) {
    RenumberPool(isParagraph, oldNumber, newNumber, shiftAbove);
    if (table != kNoHandle) {
        const bool isCharacter = IsCharacterTable(table);
        for (std::int32_t i = 0; i < CountRecords(table, isCharacter); i++) {
            StyleSheetHeader* h = HeaderAt(table, isCharacter, i);
            for (std::int16_t* n : {&h->basedOn, &h->nextStyle}) {
                if (*n == oldNumber) *n = newNumber;
                else if (shiftAbove && *n > oldNumber) (*n)--;
            }
        }
    }
    if (listTable != kNoHandle) {
        Handle oldNumbers = kNoHandle, newNumbers = kNoHandle;
        CopyBytesToNewHandle(&oldNumber, &oldNumbers, 2);
        CopyBytesToNewHandle(&newNumber, &newNumbers, 2);
        RenumberListStyleReferences(listTable, oldNumbers, newNumbers);
        DisposeHandleAndClear(&oldNumbers);
        DisposeHandleAndClear(&newNumbers);
    }
}

void RenumberListStyleReferences(Handle listTable, Handle oldNumbers, Handle newNumbers) {
    const std::int32_t pairs = std::min(Count16(oldNumbers), Count16(newNumbers));
    if (pairs == 0) return;
    auto below = [&](std::int16_t number) {
        std::int16_t n = 0;
        for (std::int32_t k = 0; k < pairs; k++)
            if (Get16(oldNumbers, k) < number) n++;
        return n;
    };
    auto paired = [&](std::int16_t number, std::int16_t* out) {
        for (std::int32_t k = 0; k < pairs; k++) {
            if (Get16(oldNumbers, k) == number) {
                *out = Get16(newNumbers, k);
                return true;
            }
        }
        return false;
    };
    const std::int32_t lists = GetHandleSize(listTable) / kListDefinitionSize;
    for (std::int32_t i = 0; i < lists; i++) {
        ListDefinition& list = DerefHandleAs<ListDefinition>(listTable)[i];
        for (std::int32_t e = 0; e < kListEntryCount;) {
            ListEntry& entry = list.entries[e];
            if (entry.style == -1) break;
            std::int16_t to = 0;
            if (paired(entry.formatAs, &to)) entry.formatAs = to;
            else entry.formatAs = static_cast<std::int16_t>(entry.formatAs - below(entry.formatAs));
            if (paired(entry.style, &to)) {
                if (to == 0) {
                    std::memmove(&list.entries[e], &list.entries[e + 1],
                                 static_cast<std::size_t>(kListEntryCount - e - 1) * sizeof(ListEntry));
                    list.entries[kListEntryCount - 1].style = -1;
                    continue;  // the next entry moved into this place
                }
                entry.style = to;
            } else {
                entry.style = static_cast<std::int16_t>(entry.style - below(entry.style));
            }
            e++;
        }
    }
}

void EndStyleEdit() {
    if (gState.paraWork != kNoHandle) {
        if (auto* work = DerefHandleAs<ParaStyleRecord>(gState.paraWork)) DisposeHandleAndClear(&work->tabs);
    }
    DisposeHandleAndClear(&gState.paraWork);
    DisposeHandleAndClear(&gState.charWork);
    FreeStyleUseCounts();
    if (HasDocument() && gHooks.rebuildStyleSheetMenus) gHooks.rebuildStyleSheetMenus(-1);
}

// --- Operations on the copies ------------------------------------------------

std::int16_t PrepareStyleWorkRecord(std::int16_t mode, const char* name, bool isCharacter) {
    const Handle table = EditTable(isCharacter);
    const Handle work = isCharacter ? gState.charWork : gState.paraWork;
    std::int16_t& editIndex = isCharacter ? gState.charEditIndex : gState.paraEditIndex;
    if (work == kNoHandle) return 0;
    if (!isCharacter) DisposeHandleAndClear(&DerefHandleAs<ParaStyleRecord>(work)->tabs);
    if (mode != kPrepareEdit && mode != kPrepareDuplicate) {
        editIndex = -1;
        std::memset(DerefHandle(work), 0, static_cast<std::size_t>(RecordSize(isCharacter)));
        StyleSheetHeader* header = DerefHandleAs<StyleSheetHeader>(work);
        header->flags = isCharacter ? kSheetIsCharacter : 0;
        header->nextStyle = -1;
        char candidate[kStyleNameBytes];
        for (std::int32_t n = 1;; n++) {
            MakeNewItemName(kStyleSheetItemKind, n, candidate, kStyleNameBytes);
            std::int16_t at = 0;
            if (!LookupStyleSheetOfKind(table, !isCharacter, candidate, &at, kLookupByName)) break;
        }
        std::memcpy(header->name, candidate, kStyleNameBytes);
        const Handle story = CurrentTextBox ? CurrentTextBox->content : kNoHandle;
        if (!HasDocument() || !CurrentTextBox || !DerefStory(story)) {
            if (isCharacter) {
                if (StyleSheetHeader* first = HeaderAt(gState.charTable, true, 0))
                    DerefHandleAs<CharStyleRecord>(work)->attributes = reinterpret_cast<CharStyleRecord*>(first)->attributes;
            } else {
                auto* record = DerefHandleAs<ParaStyleRecord>(work);
                if (const ParaStyleRecord* first = ParaAt(gState.paraTable, 0)) {
                    record->paragraph = first->paragraph;
                    record->tabCount = first->tabCount;
                    record->tabs = first->tabs;  // copied below
                }
                if (StyleSheetHeader* first = HeaderAt(gState.charTable, true, 0))
                    record->ownChars = reinterpret_cast<CharStyleRecord*>(first)->attributes;
                record->charStyle = kOwnCharStyle;
            }
        } else {
            StoryRecord* s = DerefStory(story);
            const std::int32_t start = s->selectionStart, end = s->selectionEnd;
            const bool range = start != end;
            if (range) SetStorySelection(story, start, start + 1);
            CharAttributeSet chars{};
            ParaAttributeSet paragraph{};
            if (range) {
                GetCharAttribute(story, 0, &chars, false);
                GetParaAttribute(story, 0, &paragraph);
                chars.style &= static_cast<std::uint16_t>(~0x0180);
                chars.kern = 0;
                chars.specialKind = 0;
            } else {
                chars = DerefStory(story)->insertionChar;
                paragraph = DerefStory(story)->insertionPara;
            }
            if (isCharacter) {
                DerefHandleAs<CharStyleRecord>(work)->attributes = chars;
            } else {
                auto* record = DerefHandleAs<ParaStyleRecord>(work);
                record->paragraph = paragraph;
                record->ownChars = chars;
                record->charStyle = kOwnCharStyle;
                if (const TabListEntry* tabs = GetTabListEntry(CurrentDocumentSlot, paragraph.tabList);
                    tabs && paragraph.tabList >= 0) {
                    record->tabs = tabs->stops;  // copied below
                    record->tabCount = static_cast<std::uint16_t>(GetHandleSize(tabs->stops) / 8);
                }
            }
            SetStorySelection(story, start, end);
            DerefHandleAs<StyleSheetHeader>(work)->workingNumber = 0;
        }
        if (!isCharacter) {
            auto* record = DerefHandleAs<ParaStyleRecord>(work);
            const Handle copy = CopyTabs(record->tabs);
            record = DerefHandleAs<ParaStyleRecord>(work);
            record->tabs = copy;
            record->paragraph.tabList = -1;
        }
        return 0;
    }
    char wanted[kStyleNameBytes] = {};
    if (name) std::strncpy(wanted, name, kStyleNameBytes - 1);
    std::int16_t at = 0;
    const std::uint8_t* found = LookupStyleSheetOfKind(table, !isCharacter, wanted, &at, kLookupByName);
    if (!found) return 0;
    editIndex = at;
    std::memcpy(DerefHandle(work), found, static_cast<std::size_t>(RecordSize(isCharacter)));
    if (!isCharacter) {
        const Handle copy = CopyTabs(DerefHandleAs<ParaStyleRecord>(work)->tabs);
        DerefHandleAs<ParaStyleRecord>(work)->tabs = copy;
    }
    if (mode != kPrepareDuplicate) return 0;
    editIndex = -2;
    StyleSheetHeader* header = DerefHandleAs<StyleSheetHeader>(work);
    header->flags &= kSheetIsCharacter;
    header->keyCode = 0;
    header->keyModifiers = 0;
    header->keyScanCode = 0;
    header->workingNumber = 0;
    char original[kStyleNameBytes];
    std::memcpy(original, header->name, kStyleNameBytes);
    original[kStyleNameBytes - 1] = 0;
    char candidate[512];
    for (std::int32_t n = 1;; n++) {
        MakeCopyName(original, n, candidate, sizeof candidate);
        candidate[kStyleNameBytes - 1] = 0;  // cut at 63 characters
        std::int16_t other = 0;
        if (!LookupStyleSheetOfKind(table, !isCharacter, candidate, &other, kLookupByName)) break;
    }
    header = DerefHandleAs<StyleSheetHeader>(work);
    std::memcpy(header->name, candidate, kStyleNameBytes);
    if (header->basedOn != 0) Add16(BasedOnUse(isCharacter), header->basedOn - 1, 1);
    if (isCharacter || header->nextStyle == -1) header->nextStyle = -1;
    else if (header->nextStyle != 0) Add16(gState.paraNextUse, header->nextStyle - 1, 1);
    if (!isCharacter) {
        const std::int16_t c = DerefHandleAs<ParaStyleRecord>(work)->charStyle;
        if (c > 0) Add16(gState.charStyleUse, c - 1, 1);
    }
    return 0;
}

bool ValidateStyleSheetName(Handle table, char* name, const char* ownName) {
    if (!name) return false;
    auto space = [](char c) { return c == ' ' || static_cast<std::uint8_t>(c) == 0xA0; };
    std::size_t length = strnlen(name, 511);
    std::size_t first = 0;
    while (first < length && space(name[first])) first++;
    while (length > first && space(name[length - 1])) length--;
    std::memmove(name, name + first, length - first);
    length -= first;
    if (length > kStyleNameBytes - 1) length = kStyleNameBytes - 1;
    name[length] = 0;
    if (ownName && SameTableName(name, ownName)) return true;
    std::int16_t at = 0;
    return GetHandleSize(table) <= 0 || LookupStyleSheet(table, name, &at, kLookupByName) == nullptr;
}

bool ValidateEditedStyleName(char* name, bool isCharacter) {
    const std::int16_t editIndex = isCharacter ? gState.charEditIndex : gState.paraEditIndex;
    const Handle table = EditTable(isCharacter);
    char own[kStyleNameBytes] = {};
    const bool hasOwn = editIndex >= 0 && HeaderAt(table, isCharacter, editIndex) != nullptr;
    if (hasOwn) std::memcpy(own, HeaderAt(table, isCharacter, editIndex)->name, kStyleNameBytes - 1);
    return ValidateStyleSheetName(table, name, hasOwn ? own : nullptr);
}

void PropagateParaStyleEdit(ParaStyleRecord* record) {
    if (gState.paraEditIndex < 0 || StyleUseCount(gState.paraBasedOnUse, gState.paraEditIndex) <= 0) return;
    PropagateStyleChange(gState.paraTable, DerefHandleAs<std::uint8_t>(gState.paraWork),
                         reinterpret_cast<std::uint8_t*>(record), static_cast<std::int16_t>(gState.paraEditIndex + 1));
}

void StoreParaStyleEdit(const ParaStyleRecord* record) {
    if (!record || gState.paraWork == kNoHandle) return;
    ParaStyleRecord incoming = *record;
    incoming.tabs = CopyTabs(record->tabs);
    DisposeHandleAndClear(&DerefHandleAs<ParaStyleRecord>(gState.paraWork)->tabs);
    *DerefHandleAs<ParaStyleRecord>(gState.paraWork) = incoming;
    std::int32_t target = gState.paraEditIndex;
    if (target < 0) {
        target = CountRecords(gState.paraTable, false);
        if (!SetTableSize(&gState.paraTable, (target + 1) * kParaStyleBytes)) return;
        std::memset(ParaAt(gState.paraTable, target), 0, kParaStyleBytes);
        gState.paraCount++;
        Append16(&gState.paraBasedOnUse, 0);
        Append16(&gState.paraNextUse, 0);
    }
    ParaStyleRecord& work = *DerefHandleAs<ParaStyleRecord>(gState.paraWork);
    ParaStyleRecord* stored = ParaAt(gState.paraTable, target);
    if (static_cast<std::int16_t>(work.header.workingNumber) < 1) {
        work.header.workingNumber = 0;
    } else {
        const std::int32_t workBytes = GetHandleSize(work.tabs), storedBytes = GetHandleSize(stored->tabs);
        bool changed = work.tabCount != stored->tabCount || workBytes != storedBytes ||
                       (workBytes > 0 && std::memcmp(DerefHandle(work.tabs), DerefHandle(stored->tabs),
                                                     static_cast<std::size_t>(workBytes)) != 0);
        if (!changed) {
            ParaStyleRecord target = *stored;
            target.paragraph.tabList = work.paragraph.tabList;
            target.tabs = work.tabs;
            changed = std::memcmp(&target, &work, sizeof target) != 0;
        }
        if (changed) work.header.flags |= kSheetChangedInEdit;
    }
    const Handle previousTabs = stored->tabs;
    *stored = work;
    stored->header.flags &= static_cast<std::uint16_t>(~kSheetIsCharacter);
    const Handle copy = CopyTabs(work.tabs);
    stored = ParaAt(gState.paraTable, target);
    stored->tabs = copy;
    Handle freed = previousTabs;
    DisposeHandleAndClear(&freed);
}

void PropagateStyleChange(Handle table, std::uint8_t* oldRecord, std::uint8_t* newRecord, std::int16_t number) {
    if (GetHandleSize(table) <= 0 || !oldRecord || !newRecord) return;
    const bool isCharacter = IsCharacterTable(table);
    std::int16_t remaining = StyleUseCount(BasedOnUse(isCharacter), number - 1);
    for (std::int32_t p = 0; p < CountRecords(table, isCharacter) && remaining > 0; p++) {
        if (HeaderAt(table, isCharacter, p)->basedOn != number) continue;
        if (!isCharacter) {
            ParaStyleRecord D = *ParaAt(table, p);
            const auto* oldPara = reinterpret_cast<const ParaStyleRecord*>(oldRecord);
            const auto* newPara = reinterpret_cast<const ParaStyleRecord*>(newRecord);
            if (D.charStyle == oldPara->charStyle && std::memcmp(&D.ownChars, &oldPara->ownChars, 56) == 0)
                D.charStyle = newPara->charStyle;
            const CharStyleRecord oldOwn = OwnCharacters(*oldPara), newOwn = OwnCharacters(*newPara);
            MergeCharStyleIntoAttrs(&oldOwn, newOwn, &D.ownChars, true);
            ParaStyleRecord T = D;
            MergeParaStyleIntoAttrs(oldPara, *newPara, &T.paragraph, &T.tabs, true);
            if (StyleUseCount(BasedOnUse(false), p) > 0)
                PropagateStyleChange(table, reinterpret_cast<std::uint8_t*>(&D), reinterpret_cast<std::uint8_t*>(&T),
                                     static_cast<std::int16_t>(p + 1));
            if (T.tabs != D.tabs) {
                Handle old = D.tabs;
                DisposeHandleAndClear(&old);
                D.tabs = CopyTabs(T.tabs);
                D.tabCount = static_cast<std::uint16_t>(D.tabs != kNoHandle ? GetHandleSize(D.tabs) / 8 : 0);
            }
            D.paragraph = T.paragraph;
            D.header.flags |= kSheetChangedInEdit;
            *ParaAt(table, p) = D;
        } else {
            CharStyleRecord D;
            std::memcpy(&D, RecordAt(table, true, p), sizeof D);
            CharStyleRecord T = D;
            MergeCharStyleIntoAttrs(reinterpret_cast<const CharStyleRecord*>(oldRecord),
                                    *reinterpret_cast<const CharStyleRecord*>(newRecord), &T.attributes, true);
            if (StyleUseCount(BasedOnUse(true), p) > 0)
                PropagateStyleChange(table, reinterpret_cast<std::uint8_t*>(&D), reinterpret_cast<std::uint8_t*>(&T),
                                     static_cast<std::int16_t>(p + 1));
            D.attributes = T.attributes;
            D.header.flags |= kSheetChangedInEdit;
            std::memcpy(RecordAt(table, true, p), &D, sizeof D);
        }
        remaining--;
    }
}

void ChangeBasedOn(const char* baseName, std::uint8_t* record) {
    if (!record) return;
    const bool isCharacter = (Header(record)->flags & kSheetIsCharacter) != 0;
    const Handle table = EditTable(isCharacter);
    std::int16_t newBase = 0;
    if (baseName && baseName[0]) {
        char name[kStyleNameBytes] = {};
        std::strncpy(name, baseName, kStyleNameBytes - 1);
        std::int16_t at = 0;
        if (LookupStyleSheetOfKind(table, !isCharacter, name, &at, kLookupByName)) newBase = static_cast<std::int16_t>(at + 1);
    }
    if (newBase != 0 && Contains16(gExcludedBases, newBase)) return;
    const std::int16_t oldBase = Header(record)->basedOn;
    if (oldBase != 0) Add16(BasedOnUse(isCharacter), oldBase - 1, -1);
    if (newBase != oldBase && newBase != 0) {
        const std::uint8_t* base = RecordAt(table, isCharacter, newBase - 1);
        if (!isCharacter) {
            auto* target = reinterpret_cast<ParaStyleRecord*>(record);
            const ParaStyleRecord from = *reinterpret_cast<const ParaStyleRecord*>(base);
            if (oldBase == 0) {
                target->paragraph = from.paragraph;
                Handle old = target->tabs;
                DisposeHandleAndClear(&old);
                target->tabs = CopyTabs(from.tabs);
                target->tabCount = from.tabCount;
                target->charStyle = from.charStyle;
                if (from.charStyle == kOwnCharStyle) target->ownChars = from.ownChars;
            } else if (const ParaStyleRecord* oldRecord = ParaAt(table, oldBase - 1)) {
                const ParaStyleRecord previous = *oldRecord;
                Handle tabs = target->tabs;
                MergeParaStyleIntoAttrs(&previous, from, &target->paragraph, &tabs, true);
                target->ownChars = from.ownChars;
                target->charStyle = from.charStyle;
                if (tabs != target->tabs) {
                    Handle old = target->tabs;
                    DisposeHandleAndClear(&old);
                    target->tabs = CopyTabs(tabs);
                    target->tabCount = static_cast<std::uint16_t>(GetHandleSize(target->tabs) > 0 ? GetHandleSize(target->tabs) / 8 : 0);
                }
            }
        } else {
            auto* target = reinterpret_cast<CharStyleRecord*>(record);
            CharStyleRecord from;
            std::memcpy(&from, base, sizeof from);
            if (oldBase == 0) {
                target->attributes = from.attributes;
            } else if (const std::uint8_t* oldBytes = RecordAt(table, true, oldBase - 1)) {
                CharStyleRecord previous;
                std::memcpy(&previous, oldBytes, sizeof previous);
                MergeCharStyleIntoAttrs(&previous, from, &target->attributes, true);
            }
        }
    }
    Header(record)->basedOn = newBase;
    if (newBase != 0) Add16(BasedOnUse(isCharacter), newBase - 1, 1);
}

Handle GetExcludedBases() { return gExcludedBases; }
void SetExcludedBases(Handle bases) { gExcludedBases = bases; }

void PruneBasedOnChoices(std::int16_t index, bool isCharacter, std::uint32_t popupId) {
    const Handle table = EditTable(isCharacter);
    if (!HeaderAt(table, isCharacter, index)) return;
    Append16(&gExcludedBases, static_cast<std::int16_t>(index + 1));
    char name[kStyleNameBytes] = {};
    std::memcpy(name, HeaderAt(table, isCharacter, index)->name, kStyleNameBytes - 1);
    if (popupId != 0) {
        const std::int32_t row = FindStyleRow(static_cast<std::int32_t>(popupId), name, isCharacter);
        if (row > 0) DeleteListRow(static_cast<std::int32_t>(popupId), row);
    }
    std::int16_t expected = StyleUseCount(BasedOnUse(isCharacter), index);
    for (std::int32_t p = 0; p < CountRecords(table, isCharacter) && expected > 0; p++) {
        if (HeaderAt(table, isCharacter, p)->basedOn != index + 1) continue;
        expected--;
        PruneBasedOnChoices(static_cast<std::int16_t>(p), isCharacter, popupId);
    }
}

namespace {

bool IsInUse(Handle table, bool isCharacter, std::int32_t p, bool* usedInText) {
    const StyleSheetHeader* h = HeaderAt(table, isCharacter, p);
    *usedInText = false;
    if (!h) return false;
    if (HasDocument() && h->workingNumber > 0 &&
        IsStyleSheetUsed(static_cast<std::int16_t>(h->workingNumber), isCharacter))
        *usedInText = true;
    const Handle replacements = isCharacter ? gState.charReplacements : gState.paraReplacements;
    return *usedInText || StyleUseCount(BasedOnUse(isCharacter), p) > 0 ||
           Contains16(replacements, static_cast<std::int16_t>(p + 1)) || StyleUseCount(NextUse(isCharacter), p) > 0 ||
           (isCharacter && StyleUseCount(gState.charStyleUse, p) > 0);
}

void RemoveKey(const StyleSheetHeader& h) {
    if (h.keyCode == 0 && h.keyModifiers == 0 && h.keyScanCode == 0) return;
    const std::int32_t n = GetHandleSize(gState.keyList) / 4;
    for (std::int32_t i = 0; i < n; i++) {
        std::uint8_t* entry = DerefHandleAs<std::uint8_t>(gState.keyList) + i * 4;
        if (std::memcmp(entry, &h.keyCode, 4) != 0) continue;
        std::memmove(entry, entry + 4, static_cast<std::size_t>((n - i - 1) * 4));
        ResizeHandle(gState.keyList, (n - 1) * 4);
        gState.keyCount = static_cast<std::int16_t>(n - 1);
        return;
    }
}

}  // namespace

std::int16_t GetReplacementChoice() { return gReplacementChoice; }
void SetReplacementChoice(std::int16_t choice) { gReplacementChoice = choice; }

bool DeleteStyleSheets(Handle table, Handle numbers, std::int16_t count, bool removeKeys, bool askReplacement) {
    if (GetHandleSize(table) <= 0) return false;
    const bool isCharacter = IsCharacterTable(table);
    std::vector<std::int16_t> positions;
    if (numbers == kNoHandle) positions.push_back(count);
    else
        for (std::int32_t i = 0; i < Count16(numbers); i++) positions.push_back(Get16(numbers, i));
    // Positions outside the table are no entries: they are left out.
    std::erase_if(positions, [&](std::int16_t p) { return !HeaderAt(table, isCharacter, p); });
    if (positions.empty()) return false;
    gReplacementChoice = 0;
    if (askReplacement) {
        bool used = false;
        for (std::int16_t p : positions) {
            bool inText = false;
            if (IsInUse(table, isCharacter, p, &inText)) used = true;
        }
        if (used) {
            Handle request = AllocateHandle(static_cast<std::int32_t>(positions.size() + 1) * 2);
            if (request == kNoHandle) return false;
            Words(request)[0] = isCharacter ? 1 : 0;
            for (std::size_t i = 0; i < positions.size(); i++) Words(request)[i + 1] = positions[i];
            RunDeleteStyleSheetDialog(request);
            FreeHandle(request);
            if (gReplacementChoice == -1) return false;
        }
    }
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    Handle& replacements = isCharacter ? gState.charReplacements : gState.paraReplacements;
    Handle& deleted = isCharacter ? gState.deletedCharNumbers : gState.deletedParaNumbers;
    for (auto it = positions.rbegin(); it != positions.rend(); ++it) {
        const std::int16_t p = *it;
        bool inText = false;
        const bool inUse = IsInUse(table, isCharacter, p, &inText);
        const StyleSheetHeader R = *HeaderAt(table, isCharacter, p);
        std::int16_t& choice = gReplacementChoice;
        // The replacement moves towards the front whenever an entry before it
        // goes, in use or not, or later positions would name the wrong one.
        if (p < choice) choice--;
        if (inUse) {
            for (std::int32_t k = 0; k < Count16(replacements); k++) {
                if (Words(replacements)[k] == p + 1) Words(replacements)[k] = choice;
                else if (Words(replacements)[k] > p + 1) Words(replacements)[k]--;
            }
            if (inText) {
                Append16(&replacements, choice);
                Append16(&deleted, static_cast<std::int16_t>(R.workingNumber));
            }
        } else {
            for (std::int32_t k = 0; k < Count16(replacements); k++)
                if (Words(replacements)[k] > p + 1) Words(replacements)[k]--;
        }
        const std::int32_t records = CountRecords(table, isCharacter);
        for (std::int32_t i = 0; i < records; i++) {
            if (i == p) continue;
            StyleSheetHeader* h = HeaderAt(table, isCharacter, i);
            const std::int32_t j = i + 1;
            if (h->basedOn == p + 1) {
                const bool isReplacement = i > p ? j == choice + 1 : j == choice;
                if (isReplacement) {
                    h->basedOn = 0;
                } else {
                    h->basedOn = choice;
                    if (choice != 0) Add16(BasedOnUse(isCharacter), choice - 1 + (choice - 1 >= p ? 1 : 0), 1);
                }
            } else if (h->basedOn > p + 1) {
                h->basedOn--;
            }
            if (h->nextStyle == p + 1) {
                h->nextStyle = choice;
                if (choice != 0) Add16(NextUse(isCharacter), choice - 1 + (choice - 1 >= p ? 1 : 0), 1);
            } else if (h->nextStyle > p + 1) {
                h->nextStyle--;
            }
        }
        if (!isCharacter) {
            const std::int16_t c = ParaAt(table, p)->charStyle;
            if (c > 0) Add16(gState.charStyleUse, c - 1, -1);
        } else {
            for (std::int32_t i = 0; i < CountRecords(gState.paraTable, false); i++) {
                ParaStyleRecord* para = ParaAt(gState.paraTable, i);
                if (para->charStyle == p + 1) {
                    para->charStyle = choice == 0 ? kOwnCharStyle : choice;
                    if (choice != 0) Add16(gState.charStyleUse, choice - 1 + (choice - 1 >= p ? 1 : 0), 1);
                } else if (para->charStyle > p + 1) {
                    para->charStyle--;
                }
            }
        }
        Remove16(BasedOnUse(isCharacter), p);
        Remove16(NextUse(isCharacter), p);
        if (isCharacter) Remove16(gState.charStyleUse, p);
        if (removeKeys) RemoveKey(R);
        if (!isCharacter) DisposeHandleAndClear(&ParaAt(table, p)->tabs);
        const std::int32_t size = RecordSize(isCharacter);
        std::uint8_t* base = DerefHandleAs<std::uint8_t>(table);
        std::memmove(base + p * size, base + (p + 1) * size, static_cast<std::size_t>((records - p - 1) * size));
        ResizeHandle(table, (records - 1) * size);
    }
    return true;
}

bool DeleteStyleSheetAt(std::int16_t index, bool isParagraph) {
    return DeleteStyleSheets(isParagraph ? gState.paraTable : gState.charTable, kNoHandle, index, true, true);
}

void SetStyleNameLocked(bool flag) { gState.nameLocked = flag ? 1 : 0; }
bool IsStyleNameLocked() { return gState.nameLocked != 0; }
