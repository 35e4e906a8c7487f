#include "print/aux_dictionary_editor.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file_manager.h"
#include "platform/folders.h"
#include "platform/resource_manager.h"
#include "platform/string_utils.h"
#include "system/controls/control_messages.h"
#include "model/document.h"
#include "system/draw/draw.h"
#include "system/draw/text.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "text/character_classes.h"
#include "typography/spelling_auxiliary.h"
#include "ui/busy_cursor.h"
#include "ui/pending_error.h"
#include "ui/plain_dialogs.h"
#include "ui/text_utilities.h"

namespace {

constexpr std::int16_t kInterfaceTexts = 500;
constexpr std::int16_t kCaptionEntry = 73;
constexpr std::int16_t kDefaultCaptionEntry = 74;
constexpr std::int16_t kNoWordsEntry = 77;
constexpr std::uint8_t kReturn = 13;
constexpr std::uint8_t kEndMark = 0xFF;
// What ByteAt gives from the end mark on: a 0xFF byte of a word (a lowered
// letter) is not the end.
constexpr std::int32_t kPastEnd = 0x100;
constexpr std::int32_t kTextLeft = 5;  // pixels from a row's left edge

// A row of the list: a word from the file (by its number in the file, from
// 1) or one the user added (its own text, file word 0).
struct Row {
    std::int32_t fileWord = 0;
    std::string text;
};

struct AuxEditor {
    bool open = false;
    std::int16_t file = 0;
    std::int32_t length = 0;
    // Where the end mark stands: the file's length, plus the return given
    // to a file that does not end in one.
    std::int32_t dataEnd = 0;
    // The last byte of the block before, the block, and room for a return
    // and the end mark after the last block.
    std::uint8_t block[1 + kAuxBlockSize + 6] = {};
    std::int32_t blockNumber = -1, blockEnd = 0;
    std::int32_t fileWordCount = 0;
    // The last word fetched from the file: its number and the offset of its
    // first byte, where the next fetch starts its scan.
    std::int32_t scanWord = 1, scanOffset = 0;
    std::vector<Row> rows;
    std::int32_t current = -1;
    // One entry per file word deleted: its number (high byte first) and
    // its length plus 1.
    std::vector<std::array<std::uint8_t, 3>> deletions;
    std::int32_t addedBytes = 0;
    bool changed = false;
    sys::WindowHandle dialog = 0;
    bool settingField = false;
    std::int16_t readError = 0;  // of the last block read
};

AuxEditor gEditor;

bool IsWordByte(std::uint8_t c) { return c == '\'' || IsCharClass(c, kClassLetter); }

// Lowers the bytes of a block in place; false at a byte no word list holds.
bool TestBlock(std::uint8_t* bytes, std::int32_t count) {
    const std::uint8_t* lower = GetLowerCaseTable();
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t c = bytes[i];
        if (c == kReturn || c == '\'') continue;
        if (!IsCharClass(c, kClassLetter)) return false;
        bytes[i] = lower[c];
    }
    return true;
}

std::int32_t BlockStart(std::int32_t block) { return block == 0 ? 0 : kAuxBlockSize * block - 1; }

// The byte at an offset of the file as the editor sees it: the return
// before the first word at -1, the file's bytes, then a return (when the
// file does not end in one), then kPastEnd. -1 on a read error.
std::int32_t ByteAt(std::int32_t offset) {
    AuxEditor& e = gEditor;
    if (offset < 0) return kReturn;
    if (offset >= e.dataEnd) return kPastEnd;
    // Offset o is at index o + 1 - 255 n of block n; the end mark follows
    // the file's bytes in the buffer of the block that reaches the end.
    const auto indexIn = [offset](std::int32_t block) { return offset + 1 - kAuxBlockSize * block; };
    if (e.blockNumber < 0 || indexIn(e.blockNumber) < 0 || indexIn(e.blockNumber) >= e.blockEnd) {
        const std::int32_t block = std::min((offset + 1) / kAuxBlockSize, e.length / kAuxBlockSize);
        if (!ReadAuxBlock(block)) return -1;
    }
    const std::int32_t index = indexIn(e.blockNumber);
    if (index < 0 || index >= e.blockEnd) return kPastEnd;
    return e.block[index];
}

// The offset of the first byte of file word n (from 1), scanning from the
// last word fetched; -1 when there is no such word.
std::int32_t FindFileWord(std::int32_t n) {
    AuxEditor& e = gEditor;
    std::int32_t word = e.scanWord, offset = e.scanOffset;
    if (n < 1) return -1;
    while (word < n) {
        std::int32_t c = ByteAt(offset);
        if (c < 0 || c == kPastEnd) return -1;
        while (c != kReturn) {
            c = ByteAt(++offset);
            if (c < 0 || c == kPastEnd) return -1;
        }
        ++offset;
        ++word;
    }
    while (word > n) {
        // The return ending the word before, then back to the one before it.
        std::int32_t at = offset - 2;
        while (at >= 0) {
            const std::int32_t c = ByteAt(at);
            if (c < 0) return -1;
            if (c == kReturn) break;
            --at;
        }
        offset = at + 1;
        --word;
    }
    e.scanWord = word;
    e.scanOffset = offset;
    const std::int32_t first = ByteAt(offset);
    return first < 0 || first == kPastEnd ? -1 : offset;
}

// File word n into buffer; false when there is none.
bool FetchFileWord(char* buffer, std::int32_t n) {
    buffer[0] = 0;
    std::int32_t offset = FindFileWord(n);
    if (offset < 0) return false;
    std::int32_t length = 0;
    for (std::int32_t c = ByteAt(offset); c >= 0 && c != kReturn && c != kPastEnd; c = ByteAt(++offset)) {
        if (length >= kAuxWordLimit) break;
        buffer[length++] = static_cast<char>(c);
    }
    buffer[length] = 0;
    return true;
}

int CompareWords(const char* a, const char* b) {
    char x[kAuxWordBufferSize], y[kAuxWordBufferSize];
    std::snprintf(x, sizeof x, "%s", a);
    std::snprintf(y, sizeof y, "%s", b);
    return CompareLoweredStrings(x, y);
}

bool EqualIgnoringCase(const char* a, const char* b) { return CompareWords(a, b) == 0; }

void SelectWholeField(sys::WindowHandle dialog) {
    if (dialog) sys::SendDialogItemMessage(dialog, kAuxItemWord, sys::kEditSetSel, 0, -1);
}

void SetField(sys::WindowHandle dialog, const char* word, bool selectAll) {
    if (!dialog) return;
    gEditor.settingField = true;
    sys::SetDialogItemText(dialog, kAuxItemWord, word);
    gEditor.settingField = false;
    if (selectAll) SelectWholeField(dialog);
    else {
        const auto end = static_cast<sys::LParam>(std::strlen(word));
        sys::SendDialogItemMessage(dialog, kAuxItemWord, sys::kEditSetSel, static_cast<sys::WParam>(end), end);
    }
}

void Enable(sys::WindowHandle dialog, std::uint32_t item, bool on) {
    if (dialog) sys::EnableWindow(sys::GetDialogItem(dialog, item), on);
}

void ShowList(sys::WindowHandle dialog, bool list) {
    if (!dialog) return;
    sys::ShowWindow(sys::GetDialogItem(dialog, kAuxItemList), list ? sys::kShow : sys::kShowHide);
    sys::SetDialogItemText(dialog, kAuxItemNoWords, list ? "" : GetIndexedString(kInterfaceTexts, kNoWordsEntry));
    sys::ShowWindow(sys::GetDialogItem(dialog, kAuxItemNoWords), list ? sys::kShowHide : sys::kShow);
}

void SelectRow(sys::WindowHandle dialog, std::int32_t row) {
    gEditor.current = row;
    if (dialog) sys::SendDialogItemMessage(dialog, kAuxItemList, sys::kListSetCurSel, static_cast<sys::WParam>(row));
}

std::string FieldText(sys::WindowHandle dialog) {
    std::string text = sys::GetDialogItemText(dialog, kAuxItemWord);
    if (text.size() > static_cast<std::size_t>(kAuxWordLimit + 1)) text.resize(kAuxWordLimit + 1);
    return text;
}

bool AddableLength(std::size_t length) { return length >= 2 && length <= static_cast<std::size_t>(kAuxWordLimit); }

void UpdateSave(sys::WindowHandle dialog) { Enable(dialog, kAuxItemSave, AuxDictionaryChanged()); }

// Typing in the field.
void WordTyped(sys::WindowHandle dialog) {
    std::string text = FieldText(dialog);
    char word[kAuxWordBufferSize + 1] = {};
    std::snprintf(word, sizeof word, "%s", text.c_str());
    ValidateAuxWord(word, dialog, false);
    const std::size_t length = std::strlen(word);
    if (length == 0) {
        Enable(dialog, kAuxItemAdd, false);
        return;
    }
    if (!gEditor.rows.empty()) {
        const std::int32_t row = SelectNearestAuxWord(word);
        SelectRow(dialog, row);
        Enable(dialog, kAuxItemDelete, true);
        char selected[kAuxWordBufferSize];
        GetAuxWord(selected, row);
        Enable(dialog, kAuxItemAdd, AddableLength(length) && !EqualIgnoringCase(word, selected));
    } else {
        Enable(dialog, kAuxItemAdd, AddableLength(length));
    }
}

// A row chosen in the list.
void RowSelected(sys::WindowHandle dialog) {
    const auto row = static_cast<std::int32_t>(sys::SendDialogItemMessage(dialog, kAuxItemList, sys::kListGetCurSel));
    std::string text = FieldText(dialog);
    char word[kAuxWordBufferSize + 1] = {};
    std::snprintf(word, sizeof word, "%s", text.c_str());
    ValidateAuxWord(word, dialog, false);
    gEditor.current = row;
    Enable(dialog, kAuxItemDelete, row >= 0);
    if (row < 0) return;
    char selected[kAuxWordBufferSize];
    if (GetAuxWord(selected, row) && std::strcmp(selected, word) != 0) {
        SetField(dialog, selected, true);
        Enable(dialog, kAuxItemAdd, true);
    }
}

void InsertListRow(sys::WindowHandle dialog, std::int32_t row, const char* text) {
    if (!dialog) return;
    sys::SendDialogItemMessage(dialog, kAuxItemList, sys::kListInsertString, static_cast<sys::WParam>(row),
                               reinterpret_cast<sys::LParam>(text));
}

void AddPressed(sys::WindowHandle dialog) {
    std::string text = FieldText(dialog);
    char word[kAuxWordBufferSize + 1] = {};
    std::snprintf(word, sizeof word, "%s", text.c_str());
    if (ValidateAuxWord(word, dialog, true) != 0) return;
    // The first row that does not sort before the word.
    const auto& rows = gEditor.rows;
    std::int32_t row = 0;
    char other[kAuxWordBufferSize];
    const auto count = static_cast<std::int32_t>(rows.size());
    if (count > 0) {
        row = SelectNearestAuxWord(word);
        GetAuxWord(other, row);
        const int order = CompareWords(other, word);
        if (order == 0) {
            SystemBeep();
            SelectWholeField(dialog);
            return;
        }
        if (order < 0) ++row;
    }
    const bool wasEmpty = rows.empty();
    AddAuxWord(word, row);
    if (wasEmpty) ShowList(dialog, true);
    SelectRow(dialog, row);
    GetAuxWord(other, row);
    SetField(dialog, other, true);
    Enable(dialog, kAuxItemDelete, true);
    Enable(dialog, kAuxItemAdd, false);
    UpdateSave(dialog);
}

void DeletePressed(sys::WindowHandle dialog) {
    const std::int32_t row = gEditor.current;
    if (row < 0 || row >= CountAuxWords()) return;
    DeleteAuxWord(row);
    Enable(dialog, kAuxItemAdd, false);
    const std::int32_t count = CountAuxWords();
    if (count == 0) {
        gEditor.current = -1;
        SetField(dialog, "", true);
        Enable(dialog, kAuxItemDelete, false);
        ShowList(dialog, false);
    } else {
        const std::int32_t next = row < count ? row : count - 1;
        SelectRow(dialog, next);
        char word[kAuxWordBufferSize];
        GetAuxWord(word, next);
        SetField(dialog, word, true);
    }
    UpdateSave(dialog);
}

void DrawRow(const sys::DrawItemRecord* item) {
    if (!item || item->itemId == 0xFFFFFFFFu) return;
    const sys::DeviceContext dc = item->dc;
    const bool selected = (item->itemState & sys::kOwnerDrawStateSelected) != 0;
    const sys::DrawRect r{item->rect.left, item->rect.top, item->rect.right, item->rect.bottom};
    if (item->itemAction & (sys::kOwnerDrawActionDrawEntire | sys::kOwnerDrawActionSelect)) {
        sys::SetBackgroundColor(dc, sys::GetSystemColor(selected ? sys::kColorHighlight : sys::kColorWindow));
        sys::SetTextColor(dc, sys::GetSystemColor(selected ? sys::kColorHighlightText : sys::kColorWindowText));
        char word[kAuxWordBufferSize + 4] = {};
        GetAuxWord(word, static_cast<std::int32_t>(item->itemId));
        TruncateTextToWidth(word, r.right - r.left - kTextLeft, dc);
        sys::DrawTextExtended(dc, r.left + kTextLeft, r.top, sys::kTextOpaque | sys::kTextClipped, &r, word,
                              static_cast<int>(std::strlen(word)), nullptr);
    }
    if (item->itemState & sys::kOwnerDrawStateFocus)
        sys::FrameRectWithBrush(dc, r, sys::GetStockDrawingObject(sys::kStockGrayBrush));
}

void Centre(sys::WindowHandle dialog) {
    const sys::WindowHandle parent = sys::GetParentWindow(dialog);
    const sys::Rect area =
        parent ? sys::GetWindowRect(parent) : sys::Rect{0, 0, sys::GetSystemMetric(0), sys::GetSystemMetric(1)};
    const sys::Rect r = sys::GetWindowRect(dialog);
    sys::MoveWindow(dialog, area.left + (area.Width() - r.Width()) / 2, area.top + (area.Height() - r.Height()) / 2,
                    r.Width(), r.Height(), false);
}

// The language label and pop-up are not used here: they are hidden and the
// dialog ends above them.
void HideLanguage(sys::WindowHandle dialog) {
    const sys::WindowHandle label = sys::GetDialogItem(dialog, kAuxItemLanguageLabel);
    const sys::WindowHandle popup = sys::GetDialogItem(dialog, kAuxItemLanguage);
    if (popup) sys::ShowWindow(popup, sys::kShowHide);
    if (!label) return;
    sys::ShowWindow(label, sys::kShowHide);
    const sys::Rect at = sys::GetWindowRect(label);
    const sys::Rect r = sys::GetWindowRect(dialog);
    if (at.top > r.top && at.top < r.bottom) sys::MoveWindow(dialog, r.left, r.top, r.Width(), at.top - r.top, false);
}

void OpenDialog(sys::WindowHandle dialog) {
    SetCursorById(-1);
    Centre(dialog);
    gEditor.dialog = dialog;
    const bool standard = CurrentDocument == nullptr || UsesDefaultAuxiliaryDictionary();
    sys::SetWindowText(dialog, GetIndexedString(kInterfaceTexts, standard ? kDefaultCaptionEntry : kCaptionEntry));
    for (std::size_t i = 0; i < gEditor.rows.size(); ++i)
        InsertListRow(dialog, static_cast<std::int32_t>(i), "");
    ShowList(dialog, !gEditor.rows.empty());
    HideLanguage(dialog);
    Enable(dialog, kAuxItemAdd, false);
    Enable(dialog, kAuxItemDelete, false);
    Enable(dialog, kAuxItemSave, false);
    sys::SendDialogItemMessage(dialog, kAuxItemWord, sys::kEditLimitText, kAuxWordLimit + 1);
    sys::SetFocusWindow(sys::GetDialogItem(dialog, kAuxItemWord));
    SelectWholeField(dialog);
    SetCursorById(0);
}

}  // namespace

bool ReadAuxBlock(std::int32_t block) {
    AuxEditor& e = gEditor;
    if (e.file == 0 || block < 0) return false;
    const std::int32_t start = BlockStart(block);
    const std::int32_t want = block == 0 ? kAuxBlockSize : kAuxBlockSize + 1;
    std::uint8_t* into = block == 0 ? e.block + 1 : e.block;
    e.block[0] = kReturn;
    std::int32_t count = std::clamp(e.length - start, 0, want);
    e.blockNumber = -1;
    if (count > 0) {
        FileError error = SetFilePosition(e.file, 1, start);
        if (error == 0) error = ReadFromFile(e.file, &count, into);
        if (error != 0 && error != kErrorEndOfFile) {
            e.readError = error;
            return false;
        }
    }
    if (!TestBlock(into, count)) {
        e.readError = kSpellMessageAuxiliaryDamaged;
        return false;
    }
    e.blockEnd = static_cast<std::int32_t>(into - e.block) + count;
    // The last block ends with a return and the end mark.
    if (start + want >= e.length) {
        if (e.length > 0 && e.block[e.blockEnd - 1] != kReturn) e.block[e.blockEnd++] = kReturn;
        e.dataEnd = e.blockEnd - 1 + kAuxBlockSize * block;
        std::memset(e.block + e.blockEnd, kEndMark, 4);
        e.blockEnd += 4;
        e.block[e.blockEnd++] = kReturn;
    }
    e.blockNumber = block;
    return true;
}

std::int16_t LoadAuxDictionary() {
    AuxEditor& e = gEditor;
    CloseAuxDictionaryDialog(0, 0);
    if (const std::int16_t error = OpenAuxiliaryDictionary(); error != 0) return error;
    e.open = true;
    e.file = GetAuxiliaryDictionaryFile();
    if (const FileError error = GetFileLength(e.file, &e.length); error != 0) return error;
    // Every block tested, and no line longer than a word may be. The bytes
    // new to a block stand from index 1 (index 0 repeats the block before's last).
    std::int32_t run = 0;
    const std::int32_t blocks = std::max(1, (e.length + kAuxBlockSize - 1) / kAuxBlockSize);
    for (std::int32_t b = 0; b < blocks; ++b) {
        if (!ReadAuxBlock(b)) return e.readError;
        const std::int32_t end = 1 + std::clamp(e.length - kAuxBlockSize * b, 0, kAuxBlockSize);
        for (std::int32_t i = 1; i < end; ++i) {
            run = e.block[i] == kReturn ? 0 : run + 1;
            if (run > kAuxWordLimit) return kSpellMessageAuxiliaryDamaged;
        }
    }
    e.scanWord = 1;
    e.scanOffset = 0;
    char word[kAuxWordBufferSize];
    std::int32_t count = 0;
    while (FetchFileWord(word, count + 1)) {
        if (++count > kAuxMostWords) return kMessageAuxTooLarge;
    }
    e.fileWordCount = count;
    e.rows.resize(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) e.rows[static_cast<std::size_t>(i)].fileWord = i + 1;
    return 0;
}

bool GetAuxWord(char* buffer, std::int32_t row) {
    buffer[0] = 0;
    const auto& rows = gEditor.rows;
    if (row < 0 || row >= static_cast<std::int32_t>(rows.size())) return false;
    const Row& r = rows[static_cast<std::size_t>(row)];
    if (r.fileWord == 0) {
        std::snprintf(buffer, kAuxWordBufferSize, "%s", r.text.c_str());
        return true;
    }
    return FetchFileWord(buffer, r.fileWord);
}

std::int32_t CountAuxWords() { return static_cast<std::int32_t>(gEditor.rows.size()); }
std::int32_t GetCurrentAuxRow() { return gEditor.current; }

void AddAuxWord(const char* word, std::int32_t row) {
    AuxEditor& e = gEditor;
    row = std::clamp<std::int32_t>(row, 0, CountAuxWords());
    e.rows.insert(e.rows.begin() + row, Row{0, word});
    e.addedBytes += static_cast<std::int32_t>(std::strlen(word)) + 1;
    e.changed = true;
    InsertListRow(e.dialog, row, word);
}

void DeleteAuxWord(std::int32_t row) {
    AuxEditor& e = gEditor;
    if (row < 0 || row >= CountAuxWords()) return;
    const Row& r = e.rows[static_cast<std::size_t>(row)];
    if (r.fileWord == 0) {
        e.addedBytes -= static_cast<std::int32_t>(r.text.size()) + 1;
    } else {
        char word[kAuxWordBufferSize];
        FetchFileWord(word, r.fileWord);
        const auto n = static_cast<std::uint16_t>(r.fileWord);
        e.deletions.push_back({static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n & 0xFF),
                               static_cast<std::uint8_t>(std::strlen(word) + 1)});
    }
    e.rows.erase(e.rows.begin() + row);
    e.changed = AuxDictionaryChanged();
    if (e.dialog) sys::SendDialogItemMessage(e.dialog, kAuxItemList, sys::kListDeleteString, static_cast<sys::WParam>(row));
}

bool AuxDictionaryChanged() {
    const AuxEditor& e = gEditor;
    if (!e.deletions.empty()) return true;
    return std::any_of(e.rows.begin(), e.rows.end(), [](const Row& r) { return r.fileWord == 0; });
}

std::int32_t SelectNearestAuxWord(const char* word) {
    AuxEditor& e = gEditor;
    const std::int32_t count = CountAuxWords();
    if (count == 0) return e.current = -1;
    std::int32_t row = std::clamp(e.current, 0, count - 1);
    char other[kAuxWordBufferSize];
    GetAuxWord(other, row);
    if (CompareWords(other, word) < 0) {
        while (row < count - 1) {
            GetAuxWord(other, row);
            if (CompareWords(other, word) >= 0) break;
            ++row;
        }
    } else {
        while (row > 0) {
            GetAuxWord(other, row - 1);
            if (CompareWords(other, word) < 0) break;
            --row;
        }
    }
    return e.current = row;
}

std::int16_t ValidateAuxWord(char* word, sys::WindowHandle dialog, bool beep) {
    const std::size_t length = std::strlen(word);
    if (length < 1 || length > static_cast<std::size_t>(kAuxWordLimit)) {
        if (beep) {
            SystemBeep();
            SelectWholeField(dialog);
        }
        return 1;
    }
    if (beep && (gEditor.addedBytes + static_cast<std::int32_t>(length) + 1 > kAuxAddedBytesLimit ||
                 CountAuxWords() >= kAuxMostWords)) {
        AlertErrorCode(kMessageAuxFull);
        SelectWholeField(dialog);
        return 1;
    }
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<std::uint8_t>(word[i]);
        const bool apostrophe = c == '\'';
        if (IsWordByte(c) && !(apostrophe && (i == 1 || (i > 0 && word[i - 1] == '\'')))) continue;
        if (beep) SystemBeep();
        if (dialog)
            sys::SendDialogItemMessage(dialog, kAuxItemWord, sys::kEditSetSel, static_cast<sys::WParam>(i),
                                       static_cast<sys::LParam>(i + 1));
        return 1;
    }
    const std::uint8_t* lower = GetLowerCaseTable();
    bool lowered = false;
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<std::uint8_t>(word[i]);
        if (c == '\'' || lower[c] == c) continue;
        word[i] = static_cast<char>(lower[c]);
        lowered = true;
    }
    if (lowered && dialog && !gEditor.settingField) SetField(dialog, word, false);
    return 0;
}

bool SaveAuxDictionary() {
    AuxEditor& e = gEditor;
    if (!AuxDictionaryChanged()) return true;
    // The leading rows that are the file's first words, none deleted or
    // added among them, keep their bytes on disk as they are; the rest is
    // written after them.
    std::int32_t kept = 0;
    while (kept < CountAuxWords() && e.rows[static_cast<std::size_t>(kept)].fileWord == kept + 1) ++kept;
    std::int32_t keep = 0;
    std::vector<std::uint8_t> text;
    if (kept > 0) {
        keep = kept < e.fileWordCount ? FindFileWord(kept + 1) : e.dataEnd;
        if (keep < 0) {
            AlertErrorCode(kSpellMessageAuxiliaryDamaged);
            return false;
        }
        // The return the file's last word lacked.
        if (keep > e.length) {
            keep = e.length;
            text.push_back(kReturn);
        }
    }
    char word[kAuxWordBufferSize];
    for (std::int32_t row = kept; row < CountAuxWords(); ++row) {
        if (!GetAuxWord(word, row)) {
            AlertErrorCode(kSpellMessageAuxiliaryDamaged);
            return false;
        }
        text.insert(text.end(), word, word + std::strlen(word));
        text.push_back(kReturn);
    }
    std::int32_t deletedBytes = 0;
    for (const auto& d : e.deletions) deletedBytes += d[2];
    const std::int32_t growth = e.addedBytes - deletedBytes;
    if (growth > 0) {
        std::string path;
        std::uint64_t free = 0;
        std::int16_t volume = 0;
        std::int16_t folder = 0;
        if (GetAuxiliaryDictionaryPath(&path)) {
            const std::size_t slash = path.rfind('/');
            folder = RegisterPath(slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash), -1,
                                  &volume, false);
        }
        if (folder != 0 && GetFreeDiskSpace(volume, folder, &free) == kFileOk && free < static_cast<std::uint64_t>(growth)) {
            AlertErrorCode(kMessageNoDiskSpace);
            return false;
        }
    }
    // The new words go into a copy that replaces the file in one step: a
    // failure half way leaves the dictionary as it was.
    std::int16_t copy = 0;
    FileError error = MakeTemporaryCopy(e.file, &copy);
    auto written = static_cast<std::int32_t>(text.size());
    if (error == 0) error = SetFileLength(copy, keep);
    if (error == 0 && written > 0) error = SetFilePosition(copy, 1, keep);
    if (error == 0 && written > 0) error = WriteToFile(copy, &written, text.data());
    if (error == 0 && written != static_cast<std::int32_t>(text.size())) error = kErrorIO;
    if (error == 0) {
        error = CommitTemporaryCopy(e.file, copy);
    } else if (copy != 0) {
        DiscardTemporaryCopy(copy);
    }
    if (error != 0) {
        AlertErrorCode(error);
        return false;
    }
    // The file now holds the rows in order: they are its words.
    e.length = keep + static_cast<std::int32_t>(text.size());
    e.dataEnd = e.length;
    e.blockNumber = -1;
    e.scanWord = 1;
    e.scanOffset = 0;
    for (std::size_t i = 0; i < e.rows.size(); ++i) e.rows[i] = Row{static_cast<std::int32_t>(i) + 1, {}};
    e.fileWordCount = CountAuxWords();
    e.deletions.clear();
    e.addedBytes = 0;
    e.changed = false;
    return true;
}

void CloseAuxDictionaryDialog(sys::WindowHandle dialog, intptr_t result) {
    AuxEditor& e = gEditor;
    if (e.open) CloseAuxiliaryDictionary();
    e = AuxEditor{};
    if (dialog) sys::EndDialog(dialog, result);
}

intptr_t HandleAuxDictionaryDialog(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam,
                                   sys::LParam lParam) {
    switch (message) {
        case sys::kMessageInitDialog: OpenDialog(dialog); return 0;
        case sys::kMessageDrawItem: DrawRow(reinterpret_cast<const sys::DrawItemRecord*>(lParam)); return 1;
        case sys::kMessageCommand: {
            const std::uint32_t id = sys::LowWord(wParam), code = sys::HighWord(wParam);
            if (id == kAuxItemWord && code == sys::kEditChange) {
                if (!gEditor.settingField) WordTyped(dialog);
            } else if (id == kAuxItemList && code == sys::kListSelChange) {
                RowSelected(dialog);
            } else if (id == kAuxItemAdd && code == sys::kButtonClicked) {
                AddPressed(dialog);
            } else if (id == kAuxItemDelete && code == sys::kButtonClicked) {
                DeletePressed(dialog);
            } else if (id == kAuxItemSave && code == sys::kButtonClicked) {
                if (!AuxDictionaryChanged() || SaveAuxDictionary()) CloseAuxDictionaryDialog(dialog, kAuxItemSave);
            } else if (id == kAuxItemCancel) {
                CloseAuxDictionaryDialog(dialog, kAuxItemCancel);
            }
            return 1;
        }
        default: return 0;
    }
}

void RunEditAuxiliaryDialog() {
    SetCursorById(-1);
    const std::int16_t error = LoadAuxDictionary();
    SetCursorById(0);
    if (error != 0) {
        CloseAuxDictionaryDialog(0, 0);
        AlertErrorCode(error);
        return;
    }
    RunModalDialog(0, 0, HandleAuxDictionaryDialog, kAuxDictionaryDialog, 0);
    CloseAuxDictionaryDialog(0, 0);
}
