#include "typography/check_word_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "model/document.h"
#include "model/page_dialogs.h"
#include "model/text_records.h"
#include "platform/resource_manager.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/draw/text.h"
#include "system/window/messages.h"
#include "text/character_classes.h"
#include "text/reflow.h"
#include "text/special_text.h"
#include "text/story.h"
#include "text/text_selection_display.h"
#include "text/undo_record.h"
#include "typography/spelling_auxiliary.h"
#include "typography/spelling_dictionary.h"
#include "typography/spelling_replace.h"
#include "typography/spelling_suggestions.h"
#include "ui/menu_utilities.h"
#include "ui/pending_error.h"
#include "ui/plain_dialogs.h"
#include "ui/text_utilities.h"

namespace {

constexpr std::int16_t kInterfaceTexts = 500;
constexpr std::int16_t kCheckWordTitle = 66;
constexpr std::int32_t kEditAuxiliaryCommand = 803;
constexpr std::int32_t kPaddedLength = 128;

struct CheckWordSession {
    sys::WindowHandle dialog = 0;
    Handle story = kNoHandle;
    std::int32_t start = 0;
    std::int32_t end = 0;
    std::string word;  // the suspect word as written in the text
    std::int32_t addBytes = 0;
    bool cannotAdd = false;
    std::int16_t error = 0;
    bool settingField = false;
};
CheckWordSession gWord;

void Enable(sys::WindowHandle dialog, std::uint32_t item, bool on) {
    sys::EnableWindow(sys::GetDialogItem(dialog, item), on);
}

std::string Lower(const std::string& text) {
    const std::uint8_t* lower = GetLowerCaseTable();
    std::string out(text);
    for (char& c : out) c = static_cast<char>(lower[static_cast<std::uint8_t>(c)]);
    return out;
}

std::int32_t ListCount(sys::WindowHandle dialog) {
    return static_cast<std::int32_t>(sys::SendDialogItemMessage(dialog, kSpellItemList, sys::kListGetCount));
}

std::int32_t ListSelection(sys::WindowHandle dialog) {
    return static_cast<std::int32_t>(sys::SendDialogItemMessage(dialog, kSpellItemList, sys::kListGetCurSel));
}

std::string ListText(sys::WindowHandle dialog, std::int32_t row) {
    const auto length = sys::SendDialogItemMessage(dialog, kSpellItemList, sys::kListGetTextLength,
                                                   static_cast<sys::WParam>(row));
    if (length < 0) return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    sys::SendDialogItemMessage(dialog, kSpellItemList, sys::kListGetText, static_cast<sys::WParam>(row),
                               reinterpret_cast<sys::LParam>(text.data()));
    text.resize(std::strlen(text.c_str()));
    return text;
}

void SetField(sys::WindowHandle dialog, const std::string& text) {
    gWord.settingField = true;
    sys::SetDialogItemText(dialog, kSpellItemField, text);
    gWord.settingField = false;
}

void FollowTypedText(sys::WindowHandle dialog, const std::string& typed) {
    if (ListCount(dialog) <= 0) return;
    std::vector<std::string> entries;
    for (std::int32_t row = 0; row < ListCount(dialog); row++) entries.push_back(ListText(dialog, row));
    const std::int32_t row = SuggestionFollowingText(entries, typed);
    if (row >= 0) sys::SendDialogItemMessage(dialog, kSpellItemList, sys::kListSetCurSel, static_cast<sys::WParam>(row));
}

void UpdateReplaceAfterList(sys::WindowHandle dialog) {
    Enable(dialog, kSpellItemReplace,
           sys::GetDialogItemText(dialog, kSpellItemField) != sys::GetDialogItemText(dialog, kSpellItemSuspect));
}

void FieldChanged(sys::WindowHandle dialog) {
    const std::string field = sys::GetDialogItemText(dialog, kSpellItemField);
    Enable(dialog, kSpellItemReplace,
           !field.empty() && !SelectionSuppressed(gWord.story) &&
               field != sys::GetDialogItemText(dialog, kSpellItemSuspect));
    FollowTypedText(dialog, field);
}

// Every way out of the dialog.
void EndCheckWord(sys::WindowHandle dialog) {
    RememberDialogPlace(dialog, kCheckWordDialog);
    Suggestions = SuggestionListState{};
    SetSuggestionListInserter(nullptr);
    if (gWord.addBytes > 0) {
        if (gWord.cannotAdd) {
            gWord.error = kSpellMessageNoAuxiliary;
        } else {
            std::vector<std::uint8_t> text(gWord.word.begin(), gWord.word.end());
            text.resize(text.size() + 6);
            std::int32_t length = static_cast<std::int32_t>(gWord.word.size());
            const std::int16_t folded = PrepareAuxiliaryText(text.data(), &length, false);
            if (folded != 0) gWord.error = folded;
            else gWord.error = AddWordsToAuxiliaryDictionary(
                     GetAuxiliaryDictionaryFile(), {std::string(reinterpret_cast<char*>(text.data()), length)});
        }
    }
    if (gWord.error != 0) AlertErrorCode(gWord.error);
    gWord.error = 0;
    CloseAuxiliaryDictionary();
    CloseMainDictionary();
    sys::EndDialog(dialog, 0);
}

// After Replace and Add: the caret at the end of the selection (the start
// of the story when its selection is not shown).
void CloseWithCaret(sys::WindowHandle dialog) {
    if (const StoryRecord* record = DerefStory(gWord.story)) {
        const std::int32_t at = SelectionSuppressed(gWord.story) ? 0 : record->selectionEnd;
        SelectAndRedraw(gWord.story, at, at);
    }
    EndCheckWord(dialog);
}

void ReplacePressed(sys::WindowHandle dialog) {
    std::string replacement = sys::GetDialogItemText(dialog, kSpellItemField);
    if (ListSelection(dialog) < 0 && replacement.empty()) return;
    if (replacement.size() > static_cast<std::size_t>(kSpellDialogWordLimit)) replacement.resize(kSpellDialogWordLimit);
    if (replacement != gWord.word) {
        EndToolState();
        if (!DeleteTextAndPlaceCaret(gWord.story, gWord.start, gWord.end, true, true)) {
            const StoryRecord* record = DerefStory(gWord.story);
            const std::int32_t caret = record ? record->selectionStart : gWord.start;
            if (replacement.empty() ||
                InsertStoryText(caret, static_cast<std::int32_t>(replacement.size()), replacement.data()) == 0) {
                const std::int32_t after = caret + static_cast<std::int32_t>(replacement.size());
                // The replacement counts as typed, so that Undo takes it back
                // with the deleted word.
                TypedBefore += static_cast<std::int32_t>(replacement.size());
                SetStorySelection(gWord.story, after, after);
            }
            ReflowChangedText(0);
            MarkDocumentModified();
        }
    }
    CloseWithCaret(dialog);
}

void Opened(sys::WindowHandle dialog) {
    gWord.dialog = dialog;
    gWord.error = 0;
    gWord.addBytes = 0;
    CloseAuxiliaryDictionary();
    sys::SetWindowText(dialog, GetIndexedString(kInterfaceTexts, kCheckWordTitle));
    CenterWindowOverParent(dialog);
    SetSuggestionListInserter(InsertSuggestionRow);
    std::uint8_t word[kSpellDialogWordLimit + 2];
    word[0] = static_cast<std::uint8_t>(gWord.word.size());
    std::memcpy(word + 1, gWord.word.data(), gWord.word.size());
    if ((gWord.error = FindSuggestions(word, reinterpret_cast<void*>(static_cast<std::uintptr_t>(dialog)))) != 0) {
        EndCheckWord(dialog);
        return;
    }
    const std::string shown = FitTextToItem(dialog, kSpellItemSuspect, gWord.word, "");
    sys::SetDialogItemText(dialog, kSpellItemSuspect, shown);
    SetField(dialog, shown);
    gWord.cannotAdd = !IsAuxiliaryDictionaryOpen() || !CanEditAuxiliaryDictionary() || Suggestions.exactMatch >= 0;
    Enable(dialog, kSpellItemAdd, !gWord.cannotAdd);
    if (Suggestions.count == 0) {
        Enable(dialog, kSpellItemList, false);
        sys::ShowWindow(sys::GetDialogItem(dialog, kSpellItemNoWords), sys::kShow);
    } else {
        sys::ShowWindow(sys::GetDialogItem(dialog, kSpellItemNoWords), sys::kShowHide);
        Enable(dialog, kSpellItemList, true);
        if (Suggestions.exactMatch >= 0)
            sys::SendDialogItemMessage(dialog, kSpellItemList, sys::kListSetCurSel,
                                       static_cast<sys::WParam>(Suggestions.exactMatch));
    }
    PlaceDialogAsRemembered(dialog, kCheckWordDialog);
    Enable(dialog, kSpellItemReplace, false);
}

}  // namespace

bool SelectionSuppressed(Handle story) {
    return story != kNoHandle && IsSelectionDisplaySuppressed(story);
}

void SelectAndRedraw(Handle story, std::int32_t start, std::int32_t end) {
    TextBoxRecord* box = CurrentTextBox;
    const StoryRecord* record = DerefStory(story);
    const bool shown = box != nullptr && record != nullptr && record->selectionDisplayCount > 0;
    if (shown) HideTextSelection(box);
    SetStorySelection(story, start, end);
    if (shown) ShowTextSelection(box);
}

std::int32_t SuggestionFollowingText(const std::vector<std::string>& entries, const std::string& typed) {
    if (entries.empty()) return -1;
    const std::string key = Lower(typed);
    const auto shared = [&](const std::string& entry) {
        std::size_t n = 0;
        while (n < entry.size() && n < key.size() && entry[n] == key[n]) n++;
        return n;
    };
    for (std::size_t i = 0; i < entries.size(); i++) {
        std::string entry = Lower(entries[i]);
        if (entry.compare(0, key.size(), key) == 0 && entry.size() >= key.size()) return static_cast<std::int32_t>(i);
        if (entry.size() < static_cast<std::size_t>(kPaddedLength)) entry.resize(kPaddedLength, ' ');
        if (CompareKeyStrings(reinterpret_cast<const std::uint8_t*>(entry.c_str()),
                              reinterpret_cast<const std::uint8_t*>(key.c_str())) > 0) {
            if (i > 0 && shared(Lower(entries[i - 1])) >= shared(entry)) return static_cast<std::int32_t>(i - 1);
            return static_cast<std::int32_t>(i);
        }
    }
    return static_cast<std::int32_t>(entries.size()) - 1;
}

bool CanEditAuxiliaryDictionary() {
    return IsMenuEntryAvailable(GetMenuEntryFlags(GetMainMenuBar(), kEditAuxiliaryCommand, false));
}

void InsertSuggestionRow(void* dialog, std::int16_t position, const char* text) {
    if (dialog == nullptr) return;
    sys::SendDialogItemMessage(static_cast<sys::WindowHandle>(reinterpret_cast<std::uintptr_t>(dialog)), kSpellItemList,
                               sys::kListInsertString, static_cast<sys::WParam>(position),
                               reinterpret_cast<sys::LParam>(text));
}

std::string FitTextToItem(sys::WindowHandle dialog, std::uint32_t item, const std::string& text, const std::string& less) {
    char buffer[kSpellDialogWordLimit * 2 + 4] = {};
    std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
    const sys::WindowHandle control = sys::GetDialogItem(dialog, item);
    const auto dc = static_cast<sys::DeviceContext>(sys::GetWindowDeviceContext(dialog));
    if (control && dc) {
        const sys::DrawObject previous = sys::SelectDrawingObject(dc, sys::GetDialogFont(dialog));
        std::int32_t width = sys::GetWindowRect(control).Width();
        if (!less.empty()) {
            sys::DrawSize size{};
            if (sys::GetTextExtentOf(dc, less.c_str(), static_cast<int>(less.size()), &size)) width -= size.cx;
        }
        TruncateTextToWidth(buffer, std::max(width, 0), dc);
        if (previous) sys::SelectDrawingObject(dc, previous);
    }
    if (dc) sys::ReleaseWindowDeviceContext(dialog, dc);
    return buffer;
}

intptr_t CheckWordDialogProc(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam, sys::LParam) {
    switch (message) {
        case sys::kMessageInitDialog: Opened(dialog); return 0;
        case sys::kMessageCommand: {
            const std::uint32_t id = sys::LowWord(wParam), code = sys::HighWord(wParam);
            if (id == kSpellItemSuspect && code == sys::kStaticClicked) {
                // A press on the word: the word up to its first space, all selected.
                std::string text = sys::GetDialogItemText(dialog, kSpellItemSuspect);
                if (const std::size_t space = text.find(' '); space != std::string::npos) text.resize(space);
                SetField(dialog, text);
                sys::SetFocusWindow(sys::GetDialogItem(dialog, kSpellItemField));
                sys::SendDialogItemMessage(dialog, kSpellItemField, sys::kEditSetSel, 0, -1);
                Enable(dialog, kSpellItemReplace, false);
            } else if (id == kSpellItemList) {
                if (code == sys::kListSelChange || code == sys::kListDoubleClick) {
                    const std::int32_t row = ListSelection(dialog);
                    if (row >= 0) SetField(dialog, ListText(dialog, row));
                    if (code == sys::kListDoubleClick && row >= 0) {
                        ReplacePressed(dialog);
                        return 1;
                    }
                }
                UpdateReplaceAfterList(dialog);
            } else if (id == kSpellItemField) {
                if (code == sys::kEditChange && !gWord.settingField) FieldChanged(dialog);
            } else if (id == kSpellItemReplace && code == sys::kButtonClicked) {
                ReplacePressed(dialog);
            } else if (id == kSpellItemAdd && code == sys::kButtonClicked) {
                gWord.addBytes = static_cast<std::int32_t>(gWord.word.size()) + 1;
                CloseWithCaret(dialog);
            } else if (id == kSpellItemClose) {
                if (SelectionSuppressed(gWord.story)) SelectAndRedraw(gWord.story, 0, 0);
                EndCheckWord(dialog);
            }
            return 1;
        }
        case sys::kMessageClose: EndCheckWord(dialog); return 1;
        default: return 0;
    }
}

void CheckWordCommand() {
    TextBoxRecord* box = CurrentTextBox;
    Handle story = box ? GetBoxStory(reinterpret_cast<ItemRecord*>(box)) : kNoHandle;
    const StoryRecord* record = DerefStory(story);
    if (record == nullptr || record->length <= 0) {
        SystemBeep();
        return;
    }
    CloseAuxiliaryDictionary();
    CloseMainDictionary();
    std::int16_t error = OpenMainDictionary();
    std::uint8_t word[kSpellDialogWordLimit + 2] = {0};
    if (error == 0) {
        std::int32_t offset = record->selectionStart, length = kSpellDialogWordLimit;
        GetWordAt(story, &offset, &length, word);
        if (word[0] > 0) {
            gWord = CheckWordSession{};
            gWord.story = story;
            gWord.start = offset;
            gWord.end = offset + length;
            gWord.word.assign(reinterpret_cast<char*>(word + 1), word[0]);
            const intptr_t ran = RunModalDialog(0, 0, CheckWordDialogProc, kCheckWordDialog, 0);
            gWord = CheckWordSession{};
            if (ran < 0) CloseMainDictionary();
            ReflowChangedText(0);
            return;
        }
    }
    if (error != 0) AlertErrorCode(error);
    else SystemBeep();
    CloseMainDictionary();
}
