#include "typography/hyphenation_exceptions_dialog.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "model/document.h"
#include "model/document_slots.h"
#include "model/scratch_file.h"
#include "platform/four_char_code.h"
#include "platform/resource_manager.h"
#include "platform/string_utils.h"
#include "system/controls/control_messages.h"
#include "system/controls/control_support.h"
#include "system/controls/dialog.h"
#include "system/draw/draw.h"
#include "system/draw/text.h"
#include "system/window/messages.h"
#include "typography/exception_list_store.h"
#include "typography/exception_words.h"
#include "typography/hyphenation_exceptions.h"
#include "typography/hyphenation_word.h"
#include "ui/document_windows.h"
#include "ui/pending_error.h"
#include "ui/plain_dialogs.h"
#include "ui/program_languages.h"

namespace {

constexpr std::int16_t kInterfaceTexts = 500;
constexpr std::int16_t kTitleText = 51;
constexpr std::int16_t kDocumentTitleText = 52;
constexpr std::int16_t kAddText = 71;
constexpr std::int16_t kReplaceText = 72;
constexpr std::int16_t kNoExceptionsText = 76;
constexpr std::int16_t kParkedFirst = 100;
constexpr std::int16_t kParkedLast = 201;

constexpr std::uint32_t kAddItem = 1;
constexpr std::uint32_t kCancelItem = 2;
constexpr std::uint32_t kSaveItem = 3;
constexpr std::uint32_t kDeleteItem = 4;
constexpr std::uint32_t kWordItem = 5;
constexpr std::uint32_t kListItem = 6;
constexpr std::uint32_t kNoExceptionsItem = 8;
constexpr std::uint32_t kLanguageItem = 10;

enum class Mode { kAdd = 1, kReplace = 2 };

struct ExceptionsDialog {
    sys::WindowHandle dialog = 0;
    bool changed = false;
    std::array<bool, kExceptionChangedMarks> marks{};
    Mode mode = Mode::kAdd;
    std::vector<ExceptionLanguage> languages;
    std::vector<bool> enabled;
    std::int32_t row = -1;  // the language row shown
    std::vector<std::string> rows;  // the list box's rows
    bool settingField = false;
};
ExceptionsDialog gDialog;
ExceptionDialogHooks gHooks;

// The language chosen at the last Save and the program's language then.
std::int16_t gSavedLanguage = -1;
std::int16_t gSavedProgramLanguage = -1;

std::string Text(std::int16_t entry) { return GetIndexedString(kInterfaceTexts, entry); }

void Enable(std::uint32_t item, bool on) { sys::EnableWindow(sys::GetDialogItem(gDialog.dialog, item), on); }

void SetButton(Mode mode, bool enabled) {
    sys::SetDialogItemText(gDialog.dialog, kAddItem, Text(mode == Mode::kAdd ? kAddText : kReplaceText));
    Enable(kAddItem, enabled);
    gDialog.mode = mode;
}

void SetField(const std::string& text) {
    gDialog.settingField = true;
    sys::SetDialogItemText(gDialog.dialog, kWordItem, text);
    gDialog.settingField = false;
}

std::string Field() { return sys::GetDialogItemText(gDialog.dialog, kWordItem); }

void SelectField(std::int32_t start, std::int32_t end) {
    sys::SetFocusWindow(sys::GetDialogItem(gDialog.dialog, kWordItem));
    sys::SendDialogItemMessage(gDialog.dialog, kWordItem, sys::kEditSetSel, static_cast<sys::WParam>(start), end);
}

void SelectRow(std::int32_t row) {
    sys::SendDialogItemMessage(gDialog.dialog, kListItem, sys::kListSetCurSel, static_cast<sys::WParam>(row));
}

std::int32_t SelectedRow() {
    return static_cast<std::int32_t>(sys::SendDialogItemMessage(gDialog.dialog, kListItem, sys::kListGetCurSel));
}

void ShowList(bool list) {
    sys::ShowWindow(sys::GetDialogItem(gDialog.dialog, kListItem), list ? sys::kShow : sys::kShowHide);
    sys::SetDialogItemText(gDialog.dialog, kNoExceptionsItem, list ? "" : Text(kNoExceptionsText));
    sys::ShowWindow(sys::GetDialogItem(gDialog.dialog, kNoExceptionsItem), list ? sys::kShowHide : sys::kShow);
}

void InsertRow(std::int32_t at, const std::string& text) {
    gDialog.rows.insert(gDialog.rows.begin() + at, text);
    sys::SendDialogItemMessage(gDialog.dialog, kListItem, sys::kListInsertString, static_cast<sys::WParam>(at),
                               reinterpret_cast<sys::LParam>(text.c_str()));
}

void DeleteRow(std::int32_t at) {
    gDialog.rows.erase(gDialog.rows.begin() + at);
    sys::SendDialogItemMessage(gDialog.dialog, kListItem, sys::kListDeleteString, static_cast<sys::WParam>(at));
}

// Where a word goes among the rows: before the first of its letter that sorts after it.
std::int32_t InsertionRow(const std::string& word) {
    const int letter = ExceptionLetterIndex(static_cast<std::uint8_t>(word.empty() ? 0 : word[0]));
    std::int32_t at = 0;
    for (; at < static_cast<std::int32_t>(gDialog.rows.size()); at++) {
        const std::string& row = gDialog.rows[static_cast<std::size_t>(at)];
        const int rowLetter = ExceptionLetterIndex(static_cast<std::uint8_t>(row[0]));
        if (rowLetter > letter || (rowLetter == letter && CompareExceptionWords(row, word) > 0)) break;
    }
    return at;
}

void FillExceptionListBox() {
    sys::SendDialogItemMessage(gDialog.dialog, kListItem, sys::kListResetContent);
    gDialog.rows.clear();
    for (const std::string& word : ListExceptionWords(ExceptionEdit.working)) InsertRow(InsertionRow(word), word);
}

std::int32_t RowOf(const std::string& stored) {
    for (std::size_t r = 0; r < gDialog.rows.size(); r++)
        if (CompareExceptionWords(gDialog.rows[r], stored) == 0) return static_cast<std::int32_t>(r);
    return -1;
}

bool LoadExceptionListForEditing() {
    const std::int16_t language = ExceptionEdit.language;
    Handle working = kNoHandle;
    if (TemporaryResourceFile > 0 && language >= 0) {
        const std::int16_t current = GetCurrentResourceFile();
        SetCurrentResourceFile(TemporaryResourceFile);
        const Handle parked =
            LoadResourceFromCurrentFile(MakeFourCharCode("HYPH"), static_cast<std::int16_t>(kParkedFirst + language));
        SetCurrentResourceFile(current);
        if (parked != kNoHandle) {
            working = parked;
            if (CloneHandleInPlace(&working) != 0) working = kNoHandle;
        }
    }
    if (working == kNoHandle) {
        const Handle list = GetHyphenationExceptions(language);
        if (list != kNoHandle) {
            LockHandle(list);
            working = list;
            if (CloneHandleInPlace(&working) != 0) working = kNoHandle;
            UnlockHandle(list);
        }
    }
    if (working == kNoHandle) return false;
    ExceptionEdit.working = working;
    FillExceptionListBox();
    ShowList(!gDialog.rows.empty());
    SetButton(Mode::kAdd, false);
    Enable(kDeleteItem, false);
    return true;
}

void FillExceptionLanguagePopup() {
    std::int32_t defaultRow = 0;
    gDialog.languages = gHooks.languages ? gHooks.languages(&defaultRow) : std::vector<ExceptionLanguage>{};
    gDialog.enabled.clear();
    for (const ExceptionLanguage& language : gDialog.languages) {
        // A code past the changed marks (a document's) cannot be edited here.
        const bool markable = language.code >= 0 && language.code < kExceptionChangedMarks;
        gDialog.enabled.push_back(markable && GetHyphenationExceptions(language.code) != kNoHandle);
        sys::SendDialogItemMessage(gDialog.dialog, kLanguageItem, sys::kComboAddString, 0,
                                   reinterpret_cast<sys::LParam>(language.name.c_str()));
    }
    // The keyboard opens the list with the down arrow and moves through the
    // rows without choosing them.
    sys::SendDialogItemMessage(gDialog.dialog, kLanguageItem, sys::kComboSetExtendedUi, 1);
    const std::int16_t program = GetInterfaceLanguage();
    std::int32_t row = defaultRow;
    if (gSavedLanguage >= 0 && program == gSavedProgramLanguage)
        for (std::size_t r = 0; r < gDialog.languages.size(); r++)
            if (gDialog.languages[r].code == gSavedLanguage) row = static_cast<std::int32_t>(r);
    if (row < 0 || row >= static_cast<std::int32_t>(gDialog.languages.size()) || !gDialog.enabled[static_cast<std::size_t>(row)]) {
        row = -1;
        for (std::size_t r = 0; r < gDialog.enabled.size() && row < 0; r++)
            if (gDialog.enabled[r]) row = static_cast<std::int32_t>(r);
    }
    gDialog.row = row;
    ExceptionEdit.language = row >= 0 ? gDialog.languages[static_cast<std::size_t>(row)].code : -1;
    sys::SendDialogItemMessage(gDialog.dialog, kLanguageItem, sys::kComboSetCurSel, static_cast<sys::WParam>(row));
}

void RemoveParkedLists() {
    if (TemporaryResourceFile <= 0) return;
    const std::int16_t current = GetCurrentResourceFile();
    SetCurrentResourceFile(TemporaryResourceFile);
    const bool autoLoad = GetResourceAutoLoad();
    SetResourceAutoLoad(false);
    for (std::int16_t id = kParkedFirst; id <= kParkedLast; id++) {
        if (Handle parked = LoadResourceFromCurrentFile(MakeFourCharCode("HYPH"), id); parked != kNoHandle) {
            RemoveResource(parked);
            FreeHandle(parked);
        }
    }
    SetResourceAutoLoad(autoLoad);
    UpdateResourceFile(TemporaryResourceFile);
    SetCurrentResourceFile(current);
}

void Close(intptr_t result) {
    RemoveParkedLists();
    if (ExceptionEdit.working != kNoHandle) FreeHandle(ExceptionEdit.working);
    ExceptionEdit.working = kNoHandle;
    if (gDialog.dialog) {
        sys::SendDialogItemMessage(gDialog.dialog, kListItem, sys::kListResetContent);
        sys::EndDialog(gDialog.dialog, result);
    }
    gDialog = ExceptionsDialog{};
}

void Opened(sys::WindowHandle dialog) {
    gDialog = ExceptionsDialog{};
    gDialog.dialog = dialog;
    FillExceptionLanguagePopup();
    if (!LoadExceptionListForEditing()) {
        SystemBeep();
        Close(kCancelItem);
        return;
    }
    std::string title = Text(kTitleText);
    if (DocumentKeepsOwnExceptions() && CurrentDocumentSlot >= 0) {
        std::string name = GetDocumentWindowName(CurrentDocumentSlot) ? GetDocumentWindowName(CurrentDocumentSlot) : "";
        if (const std::size_t slash = name.find_last_of("/\\:"); slash != std::string::npos) name = name.substr(slash + 1);
        title = Text(kDocumentTitleText);
        if (const std::size_t at = title.find('^'); at != std::string::npos) title.replace(at, 1, name);
    }
    sys::SetWindowText(dialog, title);
    gDialog.marks.fill(false);
    SelectField(0, -1);
}

// The row before the first that sorts after the word (the last when none does).
void SelectNearestExceptionRow(const std::string& word) {
    if (gDialog.rows.empty()) return;
    const std::int32_t after = InsertionRow(word);
    const std::int32_t row = after > 0 ? after - 1 : 0;
    if (SelectedRow() != row) SelectRow(row);
    Enable(kDeleteItem, true);
}

void WordTyped() {
    std::string text = Field();
    const bool counts = CleanExceptionWord(text);
    std::string stored;
    if (counts && FindExceptionWord(ExceptionEdit.working, text, &stored)) {
        SetButton(Mode::kReplace, true);
        SelectRow(RowOf(stored));
        Enable(kDeleteItem, true);
    } else if (!Field().empty()) {
        SetButton(Mode::kAdd, true);
        SelectNearestExceptionRow(text);
    } else {
        SetButton(Mode::kAdd, false);
    }
}

void RowSelected() {
    const std::int32_t row = SelectedRow();
    if (row < 0 || row >= static_cast<std::int32_t>(gDialog.rows.size())) {
        Enable(kDeleteItem, false);
        SetButton(Mode::kAdd, false);
        return;
    }
    Enable(kDeleteItem, true);
    const std::string& shown = gDialog.rows[static_cast<std::size_t>(row)];
    if (strcasecmp(Field().c_str(), shown.c_str()) == 0) return;
    SetField(shown);
    SetButton(Mode::kReplace, true);
}

void AddOrReplace() {
    if (gDialog.mode == Mode::kReplace) gDialog.changed = true;
    const std::string word = Field();
    const ExceptionWordCheck check = ValidateExceptionWord(word);
    if (check.error != ExceptionWordError::kNone) {
        SystemBeep();
        SelectField(check.selectStart, check.selectEnd);
        return;
    }
    if (gDialog.mode == Mode::kAdd) {
        if (!InsertExceptionWord(ExceptionEdit.working, word)) {
            SystemBeep();
            SelectField(0, -1);
            return;
        }
        gDialog.changed = true;
        if (gDialog.rows.empty()) {
            FillExceptionListBox();
            ShowList(true);
            SelectRow(0);
        } else {
            std::string stored;
            FindExceptionWord(ExceptionEdit.working, word, &stored);
            const std::int32_t at = InsertionRow(stored);
            InsertRow(at, stored);
            SelectRow(at);
        }
        Enable(kDeleteItem, true);
    } else {
        std::string stored;
        if (FindExceptionWord(ExceptionEdit.working, word, &stored) && strcasecmp(stored.c_str(), word.c_str()) != 0 &&
            ReplaceExceptionWord(ExceptionEdit.working, word)) {
            const std::int32_t row = RowOf(stored);
            if (row >= 0) {
                DeleteRow(row);
                InsertRow(row, word);
                SelectRow(row);
            }
        }
    }
    SetField("");
    SelectField(0, 0);
    SetButton(Mode::kAdd, false);
}

void DeletePressed() {
    const std::int32_t row = SelectedRow();
    if (row < 0 || row >= static_cast<std::int32_t>(gDialog.rows.size())) return;
    RemoveExceptionWord(ExceptionEdit.working, gDialog.rows[static_cast<std::size_t>(row)]);
    DeleteRow(row);
    if (gDialog.rows.empty()) ShowList(false);
    gDialog.changed = true;
    SetField("");
    Enable(kDeleteItem, false);
    SetButton(Mode::kAdd, false);
}

void LanguageChosen() {
    const auto row = static_cast<std::int32_t>(sys::SendDialogItemMessage(gDialog.dialog, kLanguageItem, sys::kComboGetCurSel));
    if (row < 0 || row >= static_cast<std::int32_t>(gDialog.languages.size()) || row == gDialog.row) return;
    if (!gDialog.enabled[static_cast<std::size_t>(row)]) {
        // A disabled row cannot be chosen.
        SystemBeep();
        sys::SendDialogItemMessage(gDialog.dialog, kLanguageItem, sys::kComboSetCurSel, static_cast<sys::WParam>(gDialog.row));
        return;
    }
    if (gDialog.changed) {
        StoreExceptionList(1);
        gDialog.changed = false;
        gDialog.marks[static_cast<std::size_t>(ExceptionEdit.language)] = true;
    }
    if (ExceptionEdit.working != kNoHandle) FreeHandle(ExceptionEdit.working);
    ExceptionEdit.working = kNoHandle;
    gDialog.row = row;
    ExceptionEdit.language = gDialog.languages[static_cast<std::size_t>(row)].code;
    SetField("");
    if (!LoadExceptionListForEditing()) {
        SystemBeep();
        Close(kCancelItem);
    }
}

void SavePressed() {
    gSavedLanguage = ExceptionEdit.language;
    gSavedProgramLanguage = GetInterfaceLanguage();
    bool committed = false;
    if (StoreExceptionList(3) == 0) committed = true;
    const std::int16_t current = ExceptionEdit.language;
    const Handle working = ExceptionEdit.working;
    ExceptionEdit.working = kNoHandle;
    for (std::int16_t language = 0; language < kExceptionChangedMarks; language++) {
        if (language == current || !gDialog.marks[static_cast<std::size_t>(language)]) continue;
        ExceptionEdit.language = language;
        if (StoreExceptionList(2) == 0) committed = true;
        if (ExceptionEdit.working != kNoHandle) FreeHandle(ExceptionEdit.working);
        ExceptionEdit.working = kNoHandle;
    }
    ExceptionEdit.language = current;
    ExceptionEdit.working = working;
    if (committed && DocumentKeepsOwnExceptions()) ReflowForExceptionChange(false);
    Close(kSaveItem);
}

// A language row: grey when the language has no list (it cannot be chosen).
bool DrawLanguageRow(const sys::DrawItemRecord& draw) {
    if (draw.controlId != kLanguageItem) return false;
    if (draw.itemId == static_cast<std::uint32_t>(-1) || draw.itemId >= gDialog.languages.size()) return true;
    const bool enabled = gDialog.enabled[draw.itemId] && !(draw.itemState & sys::kOwnerDrawStateDisabled);
    const bool chosen = (draw.itemState & sys::kOwnerDrawStateSelected) != 0;
    sys::DrawObject brush = sys::NewSolidBrush(sys::GetSystemColor(chosen ? sys::kColorHighlight : sys::kColorWindow));
    sys::FillRectWithBrush(draw.dc, {draw.rect.left, draw.rect.top, draw.rect.right, draw.rect.bottom}, brush);
    sys::DeleteDrawingObject(brush);
    sys::SetBackgroundMode(draw.dc, sys::kBackgroundTransparent);
    sys::SetTextColor(draw.dc, sys::GetSystemColor(!enabled ? sys::kColorGrayText
                                                   : chosen ? sys::kColorHighlightText
                                                            : sys::kColorWindowText));
    const std::string& text = gDialog.languages[draw.itemId].name;
    sys::DrawSize size;
    sys::GetTextExtentOf(draw.dc, text.c_str(), static_cast<int>(text.size()), &size);
    sys::DrawTextOut(draw.dc, draw.rect.left + 2, draw.rect.top + (draw.rect.Height() - size.cy) / 2, text.c_str(),
                     static_cast<int>(text.size()));
    if (draw.itemState & sys::kOwnerDrawStateFocus) sys::controls::DrawFocusRectangle(draw.dc, draw.rect);
    return true;
}

}  // namespace

void SetExceptionDialogHooks(const ExceptionDialogHooks& hooks) { gHooks = hooks; }

intptr_t HyphenationExceptionsProc(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam,
                                   sys::LParam lParam) {
    switch (message) {
        case sys::kMessageInitDialog: Opened(dialog); return 0;
        case sys::kMessageDrawItem:
            return lParam && DrawLanguageRow(*reinterpret_cast<const sys::DrawItemRecord*>(lParam)) ? 1 : 0;
        case sys::kMessageCommand: {
            const std::uint32_t id = sys::LowWord(wParam), code = sys::HighWord(wParam);
            if (id == kWordItem && code == sys::kEditChange) {
                if (!gDialog.settingField) WordTyped();
            } else if (id == kListItem && code == sys::kListSelChange) {
                RowSelected();
            } else if (id == kLanguageItem && code == sys::kComboSelChange) {
                LanguageChosen();
            } else if (id == kAddItem && code == sys::kButtonClicked) {
                AddOrReplace();
            } else if (id == kDeleteItem && code == sys::kButtonClicked) {
                DeletePressed();
            } else if (id == kSaveItem && code == sys::kButtonClicked) {
                SavePressed();
            } else if (id == kCancelItem) {
                Close(kCancelItem);
            }
            return 1;
        }
        default: return 0;
    }
}

void RunHyphenationExceptionsDialog() {
    RunModalDialog(0, 0, HyphenationExceptionsProc, kHyphenationExceptionsDialog, 0);
}
