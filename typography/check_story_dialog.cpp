#include "typography/check_story_dialog.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/group.h"
#include "model/item_invalidation.h"
#include "model/master_page_view.h"
#include "model/page_dialogs.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/text_records.h"
#include "platform/resource_manager.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/window/messages.h"
#include "text/character_classes.h"
#include "text/reflow.h"
#include "text/special_text.h"
#include "text/story.h"
#include "text/text_selection_display.h"
#include "text/undo_record.h"
#include "typography/check_word_dialog.h"
#include "typography/spelling_auxiliary.h"
#include "typography/spelling_check.h"
#include "typography/spelling_dictionary.h"
#include "typography/spelling_replace.h"
#include "typography/spelling_suggestions.h"
#include "ui/busy_cursor.h"
#include "ui/pending_error.h"
#include "ui/plain_dialogs.h"

namespace {

constexpr std::int16_t kInterfaceTexts = 500;
constexpr std::int16_t kCheckDocumentTitle = 67;
constexpr std::int16_t kCheckMastersTitle = 68;
constexpr std::int16_t kInstancesGap = 69;  // " ("
constexpr std::int32_t kFirstWordLimit = 256;
constexpr std::uint8_t kRightQuote = 0x92;

struct CheckStorySession {
    sys::WindowHandle dialog = 0;
    std::int16_t documentSlot = -1;
    ItemRecord* savedItem = nullptr;
    std::int16_t savedTool = 0;
    // The walk: the node of the current word and the first not yet visited.
    SpellNodeRef node = kNoSpellNode;
    SpellNodeRef next = kNoSpellNode;
    std::int32_t offset = 0;     // of the current word in the current story
    std::uint16_t instances = 0;
    std::string word;            // as found in the text
    std::int32_t covered = 0;    // story positions the word covers
    std::int32_t base = 0;       // document mode: the offset of the current story
    std::int32_t addBytes = 0;
    bool cannotAdd = false;
    bool lookupPending = true;
    bool keepUnvisited = false;
    std::int16_t error = 0;
    bool settingField = false;
    bool ended = false;
};
CheckStorySession gStory;

std::string Text(std::int16_t entry) { return GetIndexedString(kInterfaceTexts, entry); }

void Enable(sys::WindowHandle dialog, std::uint32_t item, bool on) {
    sys::EnableWindow(sys::GetDialogItem(dialog, item), on);
}

void ShowItem(sys::WindowHandle dialog, std::uint32_t item, bool on) {
    sys::ShowWindow(sys::GetDialogItem(dialog, item), on ? sys::kShow : sys::kShowHide);
}

Handle CurrentStory() {
    return CurrentTextBox ? GetBoxStory(reinterpret_cast<ItemRecord*>(CurrentTextBox)) : kNoHandle;
}

std::int32_t StoryLength(Handle story) {
    const StoryRecord* record = DerefStory(story);
    return record ? record->length : 0;
}

// The caret at the end of the story's selection, or at its start when the
// selection is not shown.
void CollapseSelection(Handle story) {
    const StoryRecord* record = DerefStory(story);
    if (record == nullptr) return;
    const std::int32_t at = SelectionSuppressed(story) ? 0 : record->selectionEnd;
    SelectAndRedraw(story, at, at);
}

std::string WordAt(Handle story, std::int32_t* offset, std::int32_t* covered) {
    std::uint8_t out[kSpellDialogWordLimit + 2] = {0};
    std::int32_t at = *offset, length = kSpellDialogWordLimit;
    GetWordAt(story, &at, &length, out);
    *offset = at;
    if (covered) *covered = length;
    return std::string(reinterpret_cast<char*>(out + 1), out[0]);
}

std::int32_t ListCount(sys::WindowHandle dialog) {
    return static_cast<std::int32_t>(sys::SendDialogItemMessage(dialog, kSpellItemList, sys::kListGetCount));
}

std::int32_t ListSelection(sys::WindowHandle dialog) {
    return static_cast<std::int32_t>(sys::SendDialogItemMessage(dialog, kSpellItemList, sys::kListGetCurSel));
}

std::string ListText(std::int32_t row) {
    if (row < 0 || row >= static_cast<std::int32_t>(Suggestions.entries.size())) return {};
    return Suggestions.entries[static_cast<std::size_t>(row)];
}

void SetField(sys::WindowHandle dialog, const std::string& text) {
    gStory.settingField = true;
    sys::SetDialogItemText(dialog, kSpellItemField, text);
    gStory.settingField = false;
    CheckStory.replacement = text;
}

void FollowTypedText(sys::WindowHandle dialog, const std::string& typed) {
    if (ListCount(dialog) <= 0) return;
    const std::int32_t row = SuggestionFollowingText(Suggestions.entries, typed);
    if (row >= 0) sys::SendDialogItemMessage(dialog, kSpellItemList, sys::kListSetCurSel, static_cast<sys::WParam>(row));
}

void ForEachUnvisited(void (*visit)(UniqueWordNode*)) {
    for (SpellNodeRef n = gStory.next; n != kNoSpellNode; n = NextOccurrenceNode(n)) visit(DerefSpellNode(n));
}

// Letters, apostrophes and right single quotes only can go into the
// auxiliary dictionary.
bool CanBeAdded(const std::string& word) {
    const std::uint8_t* classes = GetCharacterClassTable();
    for (char c : word) {
        const auto b = static_cast<std::uint8_t>(c);
        if (b != '\'' && b != kRightQuote && (classes[b] & kClassLetter) == 0) return false;
    }
    return !word.empty();
}

void EndCheckStory(sys::WindowHandle dialog);

// Moves the walk to the next marked node whose word the text still holds.
void FindNextSuspect() {
    gStory.word.clear();
    gStory.node = kNoSpellNode;
    if (SpellCheck.documentMode && CurrentTextBox == nullptr) {
        SelectStoryBox(reinterpret_cast<ItemRecord*>(NextStoryBox(nullptr)));
        gStory.base = 0;
    }
    for (SpellNodeRef ref = gStory.next; ref != kNoSpellNode;) {
        UniqueWordNode* node = DerefSpellNode(ref);
        const SpellNodeRef following = NextOccurrenceNode(ref);
        if ((node->size & kSpellMark) == 0) {
            ref = following;
            continue;
        }
        node->size &= static_cast<std::uint8_t>(~kSpellMark);
        std::int32_t offset = node->offset;
        if (SpellCheck.documentMode) {
            offset -= gStory.base;
            while (CurrentTextBox != nullptr && offset >= StoryLength(CurrentStory())) {
                const std::int32_t length = StoryLength(CurrentStory());
                gStory.base += length;
                offset -= length;
                CollapseSelection(CurrentStory());
                SelectStoryBox(reinterpret_cast<ItemRecord*>(NextStoryBox(CurrentTextBox)));
            }
            if (CurrentTextBox == nullptr) break;
        }
        gStory.instances = node->count;
        std::int32_t covered = 0;
        std::string word = WordAt(CurrentStory(), &offset, &covered);
        gStory.next = following;
        if (!word.empty()) {
            gStory.node = ref;
            gStory.offset = offset;
            gStory.covered = covered;
            gStory.word = word;
            return;
        }
        ref = following;
    }
    gStory.next = kNoSpellNode;
}

void ShowSuspectWord(sys::WindowHandle dialog) {
    // The tool state ends; a Replace just made stays undoable (its ranges
    // stand at fixed offsets, wherever the next word is selected).
    if (!(UndoState.recorded == kUndoTyping && UndoState.replacement)) EndToolState();
    Handle story = CurrentStory();
    std::int32_t offset = gStory.offset, covered = 0;
    const std::string text = WordAt(story, &offset, &covered);
    if (!text.empty()) {
        gStory.word = text;
        gStory.covered = covered;
    }
    // The suspect word as the engine keeps it, folded, given back the text's capitalisation.
    const std::uint8_t* lower = GetLowerCaseTable();
    std::uint8_t written[kSpellDialogWordLimit + 2], folded[kSpellDialogWordLimit + 2], out[256];
    written[0] = folded[0] = static_cast<std::uint8_t>(gStory.word.size());
    for (std::size_t i = 0; i < gStory.word.size(); i++) {
        written[i + 1] = static_cast<std::uint8_t>(gStory.word[i]);
        folded[i + 1] = written[i + 1] == kRightQuote ? '\'' : lower[written[i + 1]];
    }
    std::memcpy(out, folded, folded[0] + 1u);
    TransferCapitalization(written, folded, folded, out);
    const std::string shown(reinterpret_cast<char*>(out + 1), out[0]);
    CheckStory.suspect.assign(reinterpret_cast<char*>(folded + 1), folded[0]);
    sys::SetDialogItemText(dialog, kSpellItemSuspect,
                           FitTextToItem(dialog, kSpellItemSuspect, shown, gStory.instances >= 2 ? Text(kInstancesGap) : ""));
    sys::SetDialogItemText(dialog, kStoryItemInstances, std::to_string(gStory.instances));
    SetField(dialog, shown);
    Enable(dialog, kSpellItemReplace, false);
    Enable(dialog, kSpellItemAdd, !gStory.cannotAdd && CanBeAdded(gStory.word));
    if (CurrentTextBox) ScrollTextRangeIntoView(CurrentTextBox, gStory.offset, gStory.offset + gStory.covered);
    SelectAndRedraw(story, gStory.offset, gStory.offset + gStory.covered);
}

void ResetSuggestionList(sys::WindowHandle dialog) {
    ShowItem(dialog, kSpellItemNoWords, false);
    Enable(dialog, kSpellItemList, true);
    sys::SendDialogItemMessage(dialog, kSpellItemList, sys::kListResetContent);
    Suggestions.entries.clear();
    Suggestions.count = 0;
    Suggestions.exactMatch = -1;
}

void SkipPressed(sys::WindowHandle dialog) {
    FindNextSuspect();
    if (gStory.word.empty()) {
        CollapseSelection(CurrentStory());
        EndCheckStory(dialog);
        return;
    }
    ResetSuggestionList(dialog);
    SetField(dialog, "");
    Enable(dialog, kSpellItemReplace, false);
    Enable(dialog, kStoryItemLookup, true);
    gStory.lookupPending = true;
    ShowSuspectWord(dialog);
}

void LookupPressed(sys::WindowHandle dialog) {
    std::int32_t offset = gStory.offset;
    const std::string text = WordAt(CurrentStory(), &offset, nullptr);
    std::uint8_t word[kSpellDialogWordLimit + 2];
    word[0] = static_cast<std::uint8_t>(text.size());
    std::memcpy(word + 1, text.data(), text.size());
    ResetSuggestionList(dialog);
    if ((gStory.error = FindSuggestions(word, reinterpret_cast<void*>(static_cast<std::uintptr_t>(dialog)))) != 0) {
        EndCheckStory(dialog);
        return;
    }
    if (Suggestions.count == 0) {
        ShowItem(dialog, kSpellItemNoWords, true);
        Enable(dialog, kSpellItemList, false);
    }
    // The first entry that begins with the field's text is selected.
    const std::string field = sys::GetDialogItemText(dialog, kSpellItemField);
    const std::uint8_t* lower = GetLowerCaseTable();
    for (std::int32_t row = 0; !field.empty() && row < Suggestions.count; row++) {
        const std::string entry = ListText(row);
        bool begins = entry.size() >= field.size();
        for (std::size_t i = 0; begins && i < field.size(); i++)
            begins = lower[static_cast<std::uint8_t>(entry[i])] == lower[static_cast<std::uint8_t>(field[i])];
        if (!begins) continue;
        sys::SendDialogItemMessage(dialog, kSpellItemList, sys::kListSetCurSel, static_cast<sys::WParam>(row));
        break;
    }
    gStory.lookupPending = false;
    const sys::WindowHandle lookup = sys::GetDialogItem(dialog, kStoryItemLookup);
    if (sys::GetFocusWindow() == lookup) sys::SetFocusWindow(sys::GetNextDialogTabItem(dialog, lookup, false));
    Enable(dialog, kStoryItemLookup, false);
}

void ReplacePressed(sys::WindowHandle dialog) {
    CollapseSelection(CurrentStory());
    CheckStory.offset = gStory.offset;
    CheckStory.instances = gStory.instances;
    CheckStory.walk = gStory.node;
    CheckStory.base = gStory.base;
    CheckStory.replacement = sys::GetDialogItemText(dialog, kSpellItemField);
    CheckStory.selectedSuggestion = ListText(ListSelection(dialog));
    ReplaceAllInstances();
    ReflowChangedText(0);
    MarkDocumentModified();
    SkipPressed(dialog);
}

void ClosePressed(sys::WindowHandle dialog) {
    const bool shift = sys::GetKeyState(sys::kKeyShift) < 0, alt = sys::GetKeyState(sys::kKeyMenu) < 0;
    const bool control = sys::GetKeyState(sys::kKeyControl) < 0;
    if (shift && alt && !control) {
        if (UniqueWordNode* node = DerefSpellNode(gStory.node)) {
            node->size |= kSpellMark;
            gStory.addBytes += static_cast<std::int32_t>(gStory.word.size()) + 1;
        }
        for (SpellNodeRef n = gStory.next; n != kNoSpellNode; n = NextOccurrenceNode(n))
            if (UniqueWordNode* node = DerefSpellNode(n); node->size & kSpellMark)
                gStory.addBytes += (node->size & 0x7F) + 1;
        gStory.keepUnvisited = true;
    }
    if (SelectionSuppressed(CurrentStory())) SelectAndRedraw(CurrentStory(), 0, 0);
    EndCheckStory(dialog);
}

void EndCheckStory(sys::WindowHandle dialog) {
    if (gStory.ended) return;
    gStory.ended = true;
    RememberDialogPlace(dialog, kCheckStoryDialog);
    Suggestions = SuggestionListState{};
    SetSuggestionListInserter(nullptr);
    // Only the words Add marked, or Close with Shift and Alt, are added.
    if (!gStory.keepUnvisited)
        ForEachUnvisited([](UniqueWordNode* node) { node->size &= static_cast<std::uint8_t>(~kSpellMark); });
    if (gStory.addBytes > 0) {
        if (gStory.cannotAdd) {
            if (gStory.error == 0) gStory.error = kSpellMessageNoAuxiliary;
        } else {
            std::vector<std::string> words;
            std::uint8_t buffer[kSpellWordCapacity + 8];
            ResetWordWalk();
            while (NextSuspectWord(buffer)) words.emplace_back(reinterpret_cast<char*>(buffer));
            if (!words.empty()) {
                const std::int16_t error = AddWordsToAuxiliaryDictionary(GetAuxiliaryDictionaryFile(), words);
                if (gStory.error == 0) gStory.error = error;
            }
        }
    }
    if (SpellCheck.documentMode) {
        if (gStory.documentSlot >= 0 && gStory.documentSlot != CurrentDocumentSlot) SetCurrentDocument(gStory.documentSlot);
        if (gStory.savedTool != kToolContent) ChangeCurrentTool(gStory.savedTool, 0);
        SelectStoryBox(gStory.savedItem);
    }
    if (gStory.error != 0) AlertErrorCode(gStory.error);
    gStory.error = 0;
    CloseAuxiliaryDictionary();
    CloseMainDictionary();
    ReleaseSpellCheck();
    if (SpellCheck.wordTable != kNoHandle) FreeHandle(SpellCheck.wordTable);
    SpellCheck.wordTable = kNoHandle;
    CheckStory = CheckStoryState{};
    gStory.documentSlot = -1;
    sys::EndDialog(dialog, 0);
}

void Opened(sys::WindowHandle dialog) {
    gStory.dialog = dialog;
    gStory.savedItem = CurrentItem;
    gStory.addBytes = 0;
    gStory.lookupPending = true;
    gStory.ended = false;
    SpellCheck.wordTable = AllocateHandleClear(kSpellBucketCount * static_cast<std::int32_t>(sizeof(SpellNodeRef)));
    if (SpellCheck.wordTable == kNoHandle) {
        gStory.error = kMemoryFull;
        EndCheckStory(dialog);
        return;
    }
    SpellCheck.ownTable = false;
    if (SpellCheck.documentMode) {
        gStory.savedTool = CurrentTool;
        SelectStoryBox(nullptr);
    }
    const intptr_t counted = RunModalDialog(0, dialog, WordCountDialogProc, kWordCountDialog, 0);
    if (counted != 0 || SpellCheck.counts.suspect <= 0) {
        if (counted != 0) gStory.error = static_cast<std::int16_t>(counted);
        if (SpellCheck.documentMode) SelectStoryBox(nullptr);
        EndCheckStory(dialog);
        return;
    }
    if (SpellCheck.documentMode)
        sys::SetWindowText(dialog, Text(CurrentDocument && CurrentDocument->masterView ? kCheckMastersTitle
                                                                                       : kCheckDocumentTitle));
    ShowItem(dialog, kSpellItemNoWords, false);
    Enable(dialog, kSpellItemList, true);
    sys::SendDialogItemMessage(dialog, kSpellItemField, sys::kEditLimitText, kSpellDialogWordLimit);
    Enable(dialog, kSpellItemReplace, false);
    gStory.cannotAdd = !IsAuxiliaryDictionaryOpen() || !CanEditAuxiliaryDictionary();
    Enable(dialog, kSpellItemAdd, !gStory.cannotAdd);
    SetSuggestionListInserter(InsertSuggestionRow);
    gStory.next = FirstOccurrenceNode();
    if (SpellCheck.documentMode) SelectStoryBox(nullptr);
    FindNextSuspect();
    if (gStory.word.empty()) {
        EndCheckStory(dialog);
        return;
    }
    CenterWindowOverParent(dialog);
    PlaceDialogAsRemembered(dialog, kCheckStoryDialog);
    SetField(dialog, "");
    ShowSuspectWord(dialog);
}

void WordCountsShown(void* dialog, const SpellingCounts&) {
    ShowWordCounts(static_cast<sys::WindowHandle>(reinterpret_cast<std::uintptr_t>(dialog)));
}

bool gCounting = false;

}  // namespace

void SelectStoryBox(ItemRecord* item) {
    TextBoxRecord* box = AsTextBox(item);
    if (box == nullptr) {
        if (CurrentItem) InvalidateItemFrame(CurrentItem);
        SetCurrentItem(nullptr);
        CurrentTextBox = nullptr;
        return;
    }
    if (CurrentDocument && CurrentDocument->masterView) {
        const SpreadRecord* spread = SpreadAt(box->spread);
        for (std::int16_t i = 1; i <= CountViewSpreads(); i++) {
            if (GetSpreadByIndex(i) != spread) continue;
            if (CurrentDocument->shownMasterPage != static_cast<std::uint16_t>(i)) RequestMasterPageView(i, true);
            break;
        }
    }
    if (CurrentItem != item) {
        if (CurrentItem) InvalidateItemFrame(CurrentItem);
        SetCurrentItem(item);
        InvalidateItemFrame(item);
    }
    CurrentTextBox = box;
}

void ShowWordCounts(sys::WindowHandle dialog) {
    const SpellingCounts& counts = SpellCheck.counts;
    if (counts.suspect < 0) {
        SetDialogTextIfChanged(dialog, kCountItemTotal, std::to_string(counts.total).c_str());
        SetDialogTextIfChanged(dialog, kCountItemUnique, std::to_string(counts.unique).c_str());
    } else {
        SetDialogTextIfChanged(dialog, kCountItemSuspect, std::to_string(counts.suspect).c_str());
    }
    sys::UpdateWindow(dialog);
}

intptr_t WordCountDialogProc(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam, sys::LParam) {
    switch (message) {
        case sys::kMessageInitDialog:
            SetCursorById(-1);
            CenterWindowOverParent(dialog);
            Enable(dialog, sys::kIdOk, false);
            gCounting = true;
            sys::PostWindowMessage(dialog, sys::kMessageTimer, 0, 0);
            return 1;
        case sys::kMessageTimer: {
            if (!gCounting) return 1;
            gCounting = false;
            SetShowWordCounts(WordCountsShown);
            const std::int16_t error = ScanAndCheckWords(reinterpret_cast<void*>(static_cast<std::uintptr_t>(dialog)));
            SetShowWordCounts(nullptr);
            if (error != 0) {
                SetCursorById(0);
                sys::EndDialog(dialog, error);
                return 1;
            }
            if (SpellCheck.counts.suspect < 0) SpellCheck.counts.suspect = 0;
            const std::int32_t suspect = SpellCheck.counts.suspect;
            SpellCheck.counts.suspect = -1;
            ShowWordCounts(dialog);
            SpellCheck.counts.suspect = suspect;
            ShowWordCounts(dialog);
            SetCursorById(0);
            Enable(dialog, sys::kIdOk, true);
            sys::SetFocusWindow(sys::GetDialogItem(dialog, sys::kIdOk));
            return 1;
        }
        case sys::kMessageCommand:
            if (sys::LowWord(wParam) == sys::kIdOk && !gCounting) sys::EndDialog(dialog, 0);
            return 1;
        default: return 0;
    }
}

intptr_t CheckStoryDialogProc(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam, sys::LParam) {
    // Every message works on the document being checked.
    if (gStory.documentSlot >= 0 && gStory.documentSlot != CurrentDocumentSlot && message != sys::kMessageInitDialog)
        SetCurrentDocument(gStory.documentSlot);
    switch (message) {
        case sys::kMessageInitDialog: Opened(dialog); return 0;
        case sys::kMessageCommand: {
            if (gStory.ended) return 1;
            const std::uint32_t id = sys::LowWord(wParam), code = sys::HighWord(wParam);
            if (id == kSpellItemSuspect && code == sys::kStaticClicked) {
                // A press on the word: the word as the text has it, all selected.
                std::int32_t offset = gStory.offset;
                SetField(dialog, WordAt(CurrentStory(), &offset, nullptr));
                sys::SetFocusWindow(sys::GetDialogItem(dialog, kSpellItemField));
                sys::SendDialogItemMessage(dialog, kSpellItemField, sys::kEditSetSel, 0, -1);
                Enable(dialog, kSpellItemReplace, false);
            } else if (id == kSpellItemList) {
                if (code == sys::kListSelChange || code == sys::kListDoubleClick) {
                    const std::int32_t row = ListSelection(dialog);
                    if (row >= 0) SetField(dialog, ListText(row));
                    Enable(dialog, kSpellItemReplace,
                           sys::GetDialogItemText(dialog, kSpellItemField) !=
                               sys::GetDialogItemText(dialog, kSpellItemSuspect));
                    if (code == sys::kListDoubleClick && row >= 0) ReplacePressed(dialog);
                }
            } else if (id == kSpellItemField) {
                if (code == sys::kEditChange && !gStory.settingField) {
                    const std::string field = sys::GetDialogItemText(dialog, kSpellItemField);
                    CheckStory.replacement = field;
                    Enable(dialog, kSpellItemReplace,
                           !field.empty() && !SelectionSuppressed(CurrentStory()) &&
                               field != sys::GetDialogItemText(dialog, kSpellItemSuspect));
                    FollowTypedText(dialog, field);
                }
            } else if (code == sys::kButtonClicked || id == kSpellItemClose) {
                switch (id) {
                    case kSpellItemReplace: ReplacePressed(dialog); break;
                    case kStoryItemLookup: LookupPressed(dialog); break;
                    case kStoryItemSkip: SkipPressed(dialog); break;
                    case kSpellItemAdd:
                        if (UniqueWordNode* node = DerefSpellNode(gStory.node)) {
                            node->size |= kSpellMark;
                            gStory.addBytes += static_cast<std::int32_t>(gStory.word.size()) + 1;
                        }
                        SkipPressed(dialog);
                        break;
                    case kSpellItemClose: ClosePressed(dialog); break;
                    default: break;
                }
            }
            return 1;
        }
        case sys::kMessageClose: EndCheckStory(dialog); return 1;
        default: return 0;
    }
}

void CheckStoryCommand(bool documentMode) {
    CloseAuxiliaryDictionary();
    CloseMainDictionary();
    SetCursorById(-1);
    TextBoxRecord* box = documentMode ? NextStoryBox(nullptr) : CurrentTextBox;
    bool found = false;
    for (; box != nullptr && !found; box = documentMode ? NextStoryBox(box) : nullptr) {
        Handle story = GetBoxStory(reinterpret_cast<ItemRecord*>(box));
        const std::int32_t length = StoryLength(story);
        std::uint8_t out[kFirstWordLimit + 2] = {0};
        std::int32_t offset = 0, covered = kFirstWordLimit;
        GetWordAt(story, &offset, &covered, out);
        if (out[0] == 0 && offset > 0 && offset < length) {
            covered = kFirstWordLimit;
            GetWordAt(story, &offset, &covered, out);
        }
        found = out[0] > 0;
    }
    SetCursorById(0);
    if (!found) {
        SystemBeep();
        return;
    }
    SpellCheck.documentMode = documentMode;
    gStory = CheckStorySession{};
    gStory.documentSlot = CurrentDocumentSlot;
    CheckStory = CheckStoryState{};
    const intptr_t ran = RunModalDialog(0, 0, CheckStoryDialogProc, kCheckStoryDialog, 0);
    if (ran < 0 && !gStory.ended) {
        CloseMainDictionary();
        CloseAuxiliaryDictionary();
    }
    gStory = CheckStorySession{};
    SpellCheck.documentMode = false;
}
