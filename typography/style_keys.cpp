#include "typography/style_keys.h"

#include <cstring>

#include "model/document.h"
#include "platform/resource_manager.h"
#include "text/reflow.h"
#include "text/story.h"
#include "typography/apply_style_sheet.h"
#include "typography/style_edit.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/control_handlers.h"
#include "ui/event_polling.h"
#include "ui/framework.h"
#include "ui/pending_error.h"
#include "ui/style_shortcuts.h"

namespace {

constexpr std::int16_t kKeyNameTexts = 500;
constexpr std::int16_t kFunctionText = 187;
constexpr std::int16_t kControlText = 189;
constexpr std::int16_t kShiftText = 190;
constexpr std::int16_t kAltText = 191;
constexpr std::int16_t kPaletteKeypadText = 192;
constexpr std::int16_t kKeypadText = 193;

constexpr std::uint32_t kKeyDown = 256;
constexpr std::uint32_t kCharacter = 258;
constexpr std::uint32_t kSystemKeyDown = 260;

constexpr std::uint16_t kKeypad0 = 96, kKeypad9 = 105;
constexpr std::uint16_t kF1 = 112, kF4 = 115, kF6 = 117, kF10 = 121, kF15 = 126;
constexpr std::uint8_t kHeldModifiers = kKeyShift | kKeyControl | kKeyAlt;

std::string Piece(std::int16_t index) { return GetIndexedString(kKeyNameTexts, index); }

// The pieces of a name in order; empty for a key that cannot be one.
std::vector<std::string> NamePieces(std::uint16_t key, std::uint8_t m, bool forPalette) {
    std::vector<std::string> pieces;
    if (m & kKeyControl) pieces.insert(pieces.end(), {Piece(kControlText), "+"});
    if (m & kKeyAlt) pieces.insert(pieces.end(), {Piece(kAltText), "+"});
    if (m & kKeyShift) pieces.insert(pieces.end(), {Piece(kShiftText), "+"});
    std::int32_t number = 0;
    if (key >= kKeypad0 && key <= kKeypad9) {
        pieces.push_back(Piece(forPalette ? kPaletteKeypadText : kKeypadText));
        number = key - kKeypad0;
    } else {
        pieces.push_back(Piece(kFunctionText));
        number = key - kF1 + 1;
    }
    pieces.push_back(std::to_string(number) + (forPalette ? " " : ""));
    return pieces;
}

// The keyboard equivalents of the current document's style sheets apply
// them while text is edited.
bool KeyOfRecord(const std::uint8_t* record, std::int32_t recordSize, StyleKeyEquivalent* out) {
    if (recordSize < kCharStyleBytes) return false;
    const auto* header = reinterpret_cast<const StyleSheetHeader*>(record);
    if (header->keyModifiers & kKeyNoEquivalent) return false;
    if (header->keyCode == 0 && header->keyModifiers == 0 && header->keyScanCode == 0) return false;
    out->keyCode = header->keyCode;
    out->scanCode = header->keyScanCode;
    out->modifiers = header->keyModifiers & kHeldModifiers;
    return true;
}

bool ApplyRecordAt(Handle, std::int32_t index, std::int32_t recordSize) {
    ApplyParaStyleSheet(static_cast<std::uint16_t>(index + 1), false, recordSize == kParaStyleBytes);
    ReflowChangedText(0);
    MarkDocumentModified();
    return true;
}

const bool gShortcutsInstalled = [] {
    SetStyleShortcutHooks({KeyOfRecord, ApplyRecordAt});
    return true;
}();

}  // namespace

bool IsAllowedStyleKey(std::uint16_t key, std::uint8_t m) {
    if (m & 0x80) return false;
    const bool shift = m & kKeyShift, control = m & kKeyControl, alt = m & kKeyAlt;
    if (key >= kKeypad0 && key <= kKeypad9) return !(alt && !shift && !control);
    if (key == kF1) return shift && !control && !alt;
    if (key == kF4 || key == kF6) return !control && !alt;
    if (key == kF10) return false;
    return (key > kF1 && key < kF10) || (key > kF10 && key <= kF15);
}

std::int32_t BuildKeyName(std::uint16_t keyWord, std::uint8_t modifierByte, bool forPalette, CellList* outCellList) {
    CellList list = kNoHandle;
    NewControlList(&list);
    if (outCellList) *outCellList = list;
    const bool allowed = IsAllowedStyleKey(keyWord, modifierByte);
    if (allowed && list != kNoHandle) {
        for (const std::string& piece : NamePieces(keyWord, modifierByte, forPalette))
            AddTextCell(list, kPositionLast, 0, 0, 0, piece.c_str());
    }
    return allowed ? 1 : 0;
}

bool KeyEquivalentText(std::uint16_t keyWord, std::uint16_t modifierWord, std::string* textOut) {
    if (textOut) textOut->clear();
    const auto m = static_cast<std::uint8_t>(modifierWord & 0xFF);
    if ((modifierWord & kKeyNoEquivalent) || !IsAllowedStyleKey(keyWord, m)) return false;
    if (textOut)
        for (const std::string& piece : NamePieces(keyWord, m, false)) *textOut += piece;
    return true;
}

std::uint16_t StyleKeyWord(const StyleSheetHeader& header) { return header.keyCode; }
std::uint16_t StyleModifierWord(const StyleSheetHeader& header) {
    return static_cast<std::uint16_t>(header.keyScanCode << 8 | header.keyModifiers);
}

namespace {

Handle& KeyList() { return GetStyleEditState().keyList; }
std::int32_t KeyCount() { return GetHandleSize(KeyList()) / 4; }
std::int32_t FindKey(std::uint16_t keyWord, std::uint16_t modifierWord) {
    for (std::int32_t i = 0; i < KeyCount(); i++) {
        const auto* entry = DerefHandleAs<std::uint16_t>(KeyList()) + i * 2;
        if (entry[0] == keyWord && entry[1] == modifierWord) return i;
    }
    return -1;
}

}  // namespace

bool IsKeyEquivalentInUse(std::uint16_t keyWord, std::uint16_t modifierWord) {
    return FindKey(keyWord, modifierWord) >= 0;
}

void AddKeyEquivalentInUse(std::uint16_t keyWord, std::uint16_t modifierWord) {
    if (keyWord == 0 && modifierWord == 0) return;
    const std::int32_t n = KeyCount();
    if (!SetTableSize(&KeyList(), (n + 1) * 4)) return;
    auto* entry = DerefHandleAs<std::uint16_t>(KeyList()) + n * 2;
    entry[0] = keyWord;
    entry[1] = modifierWord;
    GetStyleEditState().keyCount = static_cast<std::int16_t>(n + 1);
}

void RemoveKeyEquivalentInUse(std::uint16_t keyWord, std::uint16_t modifierWord) {
    const std::int32_t at = FindKey(keyWord, modifierWord);
    if (at < 0) return;
    const std::int32_t n = KeyCount();
    auto* entries = DerefHandleAs<std::uint8_t>(KeyList());
    std::memmove(entries + at * 4, entries + (at + 1) * 4, static_cast<std::size_t>((n - at - 1) * 4));
    ResizeHandle(KeyList(), (n - 1) * 4);
    GetStyleEditState().keyCount = static_cast<std::int16_t>(n - 1);
}

bool CaptureKeyEquivalent(StyleSheetHeader* record, std::uint32_t message, std::uint16_t modifiers,
                          std::uint32_t key, std::uint32_t keyData, std::int32_t fieldId, bool* outHandled) {
    bool handled = false, changed = false;
    const auto held = static_cast<std::uint8_t>(modifiers & kHeldModifiers);
    const bool keyDown = message == kKeyDown || message == kSystemKeyDown;
    if (keyDown && key <= 0xFFFF && IsAllowedStyleKey(static_cast<std::uint16_t>(key), held)) {
        record->keyCode = static_cast<std::uint16_t>(key);
        record->keyModifiers = held;
        record->keyScanCode = static_cast<std::uint8_t>((keyData >> 16) & 0xFF);
        std::string name;
        KeyEquivalentText(record->keyCode, StyleModifierWord(*record), &name);
        SetFieldValue(fieldId, name.c_str(), 0);
        SelectFieldText(fieldId, 0, static_cast<std::int32_t>(name.size()));
        handled = changed = true;
    } else if (message != kKeyDown && message != kCharacter) {
        if (message == kSystemKeyDown && key == kF10) {
            SystemBeep();
            handled = true;
        }
    } else {
        switch (key) {
            case 9: case 16: case 17: case 18: case 19: case 27: case 35: case 36:
            case 37: case 38: case 39: case 40: case 144: case 145: case 3:
                // These are keys; a character of the same code ('#', '$', '%',
                // '&', an apostrophe, '(') is typed text, swallowed as any other.
                if (message == kCharacter && key >= 0x20) handled = true;
                break;
            case 8: case 46:
                if (message != kKeyDown) break;
                if (record->keyCode != 0 || StyleModifierWord(*record) != 0)
                    RemoveKeyEquivalentInUse(record->keyCode, StyleModifierWord(*record));
                record->keyCode = 0;
                record->keyModifiers = 0;
                record->keyScanCode = 0;
                SetFieldValue(fieldId, "", 0);
                SelectFieldText(fieldId, 0, 0);
                handled = changed = true;
                break;
            default:
                if (message == kKeyDown) SystemBeep();
                handled = true;
                break;
        }
    }
    if (outHandled) *outHandled = handled;
    return changed;
}

namespace {

struct KeyField {
    sys::WindowHandle window = 0;
    sys::WindowProcedure previous = nullptr;
    std::uint32_t dialog = 0;
    std::int32_t item = 0;
    StyleSheetHeader* (*record)() = nullptr;
    void (*changed)() = nullptr;
};
KeyField gKeyField;

sys::LResult KeyFieldProc(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    const KeyField field = gKeyField;
    if (window == field.window && field.record &&
        (message == sys::kMessageKeyDown || message == sys::kMessageChar || message == sys::kMessageSysKeyDown)) {
        ReadModifierKeys();
        std::uint16_t modifiers = 0;
        GetModifierKeys(&modifiers);
        PushCurrentWindow(field.dialog);
        bool handled = false;
        StyleSheetHeader* record = field.record();
        const bool changed = record && CaptureKeyEquivalent(record, message, modifiers, static_cast<std::uint32_t>(wParam),
                                                            static_cast<std::uint32_t>(lParam), field.item, &handled);
        if (changed && field.changed) field.changed();
        PopCurrentWindow();
        if (handled) return 0;
    }
    return sys::CallWindowProcedure(field.previous, window, message, wParam, lParam);
}

}  // namespace

void AttachKeyEquivalentField(std::int32_t fieldId, StyleSheetHeader* (*record)(), void (*changed)()) {
    DetachKeyEquivalentField();
    sys::WindowHandle window = 0;
    if (GetControlWindow(fieldId, &window) != 0 || window == 0) return;
    gKeyField.window = window;
    gKeyField.item = fieldId;
    gKeyField.record = record;
    gKeyField.changed = changed;
    GetCurrentWindowId(&gKeyField.dialog);
    gKeyField.previous = sys::SetWindowProcedure(window, KeyFieldProc);
}

void DetachKeyEquivalentField() {
    if (gKeyField.window && gKeyField.previous && sys::IsWindow(gKeyField.window))
        sys::SetWindowProcedure(gKeyField.window, gKeyField.previous);
    gKeyField = KeyField{};
}
