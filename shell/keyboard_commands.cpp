#include "shell/keyboard_commands.h"

#include <string>

#include "callbacks/callback_registry.h"
#include "editing/measurements.h"
#include "editing/text_undo.h"
#include "editing/undo_state.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/measurements_requests.h"
#include "model/selection.h"
#include "model/text_records.h"
#include "model/undo_recording.h"
#include "platform/font_table.h"
#include "platform/resource_manager.h"
#include "shell/command_dispatch.h"
#include "shell/key_routing.h"
#include "shell/menu_commands.h"
#include "shell/view_zoom.h"
#include "system/font/font.h"
#include "system/window/window.h"
#include "text/story.h"
#include "text/text_attributes.h"
#include "text/text_keys.h"
#include "typography/font_change.h"
#include "typography/font_lists.h"
#include "ui/current_event.h"
#include "ui/event_polling.h"
#include "ui/pending_error.h"

namespace {

constexpr FourCharCode kUtilType = MakeFourCharCode("UTIL");
constexpr std::int16_t kDingbatNameList = 503;
constexpr std::uint32_t kMessageCharacter = 0x0102;
constexpr std::int16_t kCharFont = 1;  // the font attribute of text
// The Font menu's ids run up to the first id of the modules' commands.
constexpr std::uint16_t kLastFontCommand = kFirstModuleCommand - 1;

// The keys that type into text act only in a text box of the current
// document with the Content tool.
bool TypingIntoTextBox() {
    return CurrentDocument && CurrentDocumentSlot >= 0 && CurrentDocumentSlot < kClipboardDocumentSlot &&
           CurrentTool == kToolContent && CurrentItem && CurrentItem->kind == kItemTextBox;
}

// The font number of a family name as the font table knows it: the name
// itself, else the installed family the font configuration binds to it as
// an equal (fonts-urw-base35 serves "Symbol" with "Standard Symbols PS").
std::int16_t InstalledFontNumber(const std::string& name) {
    if (name.empty()) return 0;
    if (const std::int16_t number = FontNumberOfName(name.c_str())) return number;
    const std::string equivalent = sys::ResolveFontFamily(name);
    return equivalent.empty() ? 0 : FontNumberOfName(equivalent.c_str());
}

void MeasurementsField(std::uint16_t command, CommandOutcome*) {
    if (!IsMeasurementsPaletteShown()) ToggleMeasurementsPalette();
    const sys::WindowHandle palette = GetMeasurementsPalette().window;
    if (palette != 0 && IsMeasurementsPaletteShown() && CurrentDocument)
        sys::SendWindowMessage(palette, kMessageMeasurementsFocus, command, 0);
}

void NextCharacterFont(std::uint16_t command, CommandOutcome*) {
    if (!TypingIntoTextBox()) return;
    const std::uint8_t choice = command == kCommandNextCharSymbol ? 0 : 1;
    const std::int16_t number = FindSpecialFontNumber(choice);
    if (number <= 0) {
        SystemBeep();
        return;
    }
    (choice == 0 ? SymbolFontId : DingbatsFontId) = number;
    NextCharFontCountdown = 1;
    NextCharFontChoice = choice;
}

void TypographicCharacter(std::uint16_t command, CommandOutcome*) {
    if (!TypingIntoTextBox()) return;
    const Handle chars = LoadResourceByType(kUtilType, kTypographicCharsId);
    const std::int32_t at = command - kCommandFirstTypographicChar;
    if (chars == kNoHandle || GetHandleSize(chars) <= at) return;
    const std::uint8_t c = static_cast<const std::uint8_t*>(DerefHandle(chars))[at];
    QueueEventRecord& event = GetCurrentEvent();
    event.message = kMessageCharacter;
    event.wParam = c;
    event.lParam = 0xFFFFFFFFu;
    event.modifiers = 0;
    if (NextCharFontCountdown >= 0) NextCharFontCountdown--;
    if (ItemKeyHandlers& handlers = GetItemKeyHandlers(); handlers.textKey) handlers.textKey(event);
}

void FitAsWithAlt(std::uint16_t, CommandOutcome*) {
    GetCurrentEvent().modifiers |= kModifierAlt;
    AcceleratorCommand = false;
    RunViewZoomCommand(kCommandFitInWindow);
}

// Callback 9 hands a module the id of its menu item (16 bits at byte 8).
struct ModuleMenuCommandRecord {
    std::int32_t callback;
    std::int32_t result;
    std::uint16_t command;
    std::uint8_t spare[6];
};
static_assert(sizeof(ModuleMenuCommandRecord) == 16);

void ModuleMenuCommand(std::uint16_t command, CommandOutcome*) {
    ModuleMenuCommandRecord record{kCallbackModuleMenuCommand, 0, command, {}};
    DispatchModuleCallback(kTargetEveryone, kCallbackModuleMenuCommand, &record);
}

// Font > (font n): the selection's font becomes font n; the typing run of
// a font change in the same story goes on, any other change ends.
void FontCommand(std::uint16_t command, CommandOutcome*) {
    if (!TypingIntoTextBox()) return;
    const Handle story = GetBoxStory(CurrentItem);
    const std::int32_t font = command - kFontMenuFirstCommand + 1;
    if (story == kNoHandle || font > GetFontListCount(GetInstalledFontNameList())) return;
    if (font == GetCharAttribute(story, kCharFont, nullptr, false)) return;
    CurrentTextBox = AsTextBox(CurrentItem);
    if (!PrepareTextUndo(kUndoFontChange)) return;
    SetSelectionCharAttribute(kCharFont, font);
}

// The line styles by published number only beep.
// Not built: the choice of a line style by its published number.
void NotAvailable(std::uint16_t, CommandOutcome*) { SystemBeep(); }

}  // namespace

std::int16_t FindSpecialFontNumber(std::uint8_t choice) {
    const std::string name = choice == 0 ? std::string("Symbol") : GetIndexedString(kDingbatNameList, 1);
    const std::int16_t number = InstalledFontNumber(name);
    return number > 0 ? number : -1;
}

std::uint16_t FontCommandForStep(std::uint16_t command) {
    if (!TypingIntoTextBox()) return 0;
    const Handle story = GetBoxStory(CurrentItem);
    if (story == kNoHandle) return 0;
    const std::int32_t font = GetCharAttribute(story, kCharFont, nullptr, false);
    const std::int32_t count = GetFontListCount(GetInstalledFontNameList());
    const std::int32_t position = font + (command == kCommandNextFont ? 1 : -1);
    if (font < 1 || font > count || position < 1 || position > count) return 0;
    return static_cast<std::uint16_t>(kFontMenuFirstCommand - 1 + position);
}

void RegisterKeyboardCommands() {
    RegisterShellCommand(kCommandMeasurementsFirstField, kCommandMeasurementsFontField, MeasurementsField, false,
                           false);
    RegisterShellCommand(kCommandNextCharSymbol, kCommandNextCharDingbats, NextCharacterFont, false, false);
    RegisterShellCommand(kCommandFirstTypographicChar, kCommandLastTypographicChar, TypographicCharacter, false,
                           false);
    RegisterShellCommand(kCommandFitAsWithAlt, kCommandFitAsWithAlt, FitAsWithAlt, false, true);
    RegisterShellCommand(static_cast<std::uint16_t>(kFontMenuFirstCommand), kLastFontCommand, FontCommand, true, true);
    RegisterShellCommand(kCommandFirstKeyLineStyle, kCommandLastKeyLineStyle, NotAvailable, false, true);
    RegisterShellCommand(kFirstModuleCommand, kLastModuleCommand, ModuleMenuCommand, false, true);
}
