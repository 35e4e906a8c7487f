#include "shell/view_commands.h"

#include <cstddef>

#include "callbacks/callback_registry.h"
#include "model/document.h"
#include "model/item_invalidation.h"
#include "model/preference_records.h"
#include "model/view_state.h"
#include "print/aux_dictionary_editor.h"
#include "print/ppd_manager.h"
#include "shell/command_dispatch.h"
#include "shell/menu_commands.h"
#include "shell/palette_shortcuts.h"
#include "ui/pending_error.h"

namespace {

bool HaveDocument() {
    return CurrentDocument && CurrentDocumentSlot >= 0 && CurrentDocumentSlot < kClipboardDocumentSlot;
}

bool PreferenceBit(std::size_t offset, std::uint8_t bit) {
    const auto* record = reinterpret_cast<const std::uint8_t*>(GetApplicationPreferences());
    return record != nullptr && (record[offset] & bit) != 0;
}

void ViewCommand(std::uint16_t command, CommandOutcome*) {
    switch (command) {
        case kCommandSnapToGuides:
            if (!HaveDocument()) return;
            CurrentDocument->settings.displayFlags ^= kViewSnapToGuides;
            MarkDocumentChangedNoPrompt();
            break;
        case kCommandShowInvisibles:
            if (!HaveDocument()) return;
            CurrentDocument->settings.displayFlags ^= kViewInvisiblesShown;
            RecomposeAllText(false);
            break;
        case kCommandStyleSheetsPalette: ToggleStyleSheetsPalette(!PreferenceBit(174, 0x01)); break;
        case kCommandListsPalette: ToggleListsPalette(!PreferenceBit(30, 0x40)); break;
        default:
            // The Document Layout and Colors palettes install their own
            // handlers over this one.
            SystemBeep();
            break;
    }
}

// Callback 312 hands a spelling command to the module that checks
// spelling; it sets handled when it took it.
struct SpellingCommandRecord {
    std::int32_t callback;
    std::int32_t result;
    std::uint32_t command;  // 8
    std::uint8_t handled;   // 12
    std::uint8_t spare[3];
};
static_assert(sizeof(SpellingCommandRecord) == 16 && offsetof(SpellingCommandRecord, handled) == 12);

bool ModuleChecksSpelling(std::uint16_t command) {
    if (IsCallbackSubscribed(kCallbackSpellingCommand) <= 0) return false;
    SpellingCommandRecord record{kCallbackSpellingCommand, 0, command, 0, {}};
    DispatchModuleCallback(kTargetFirstEligible, kCallbackSpellingCommand, &record);
    return record.handled != 0;
}

// Modules may check spelling; otherwise these commands beep. The Usage
// dialog installs its own handler over this one.
// Not built: the spelling dialogs, Hyphenation Exceptions and the module
// manager.
void UtilityCommand(std::uint16_t command, CommandOutcome*) {
    const bool spelling = (command >= kCommandCheckWord && command <= kCommandCheckDocument) ||
                          command == kCommandAuxiliaryDictionary || command == kCommandEditAuxiliary;
    if (spelling && ModuleChecksSpelling(command)) return;
    if (command == kCommandEditAuxiliary) {
        RunEditAuxiliaryDialog();
        return;
    }
    if (command == kCommandPpdManager) {
        RunPpdManagerDialog();
        return;
    }
    SystemBeep();
}

}  // namespace

void RegisterViewCommands() {
    RegisterShellCommand(kCommandSnapToGuides, kCommandSnapToGuides, ViewCommand, false, true);
    RegisterShellCommand(kCommandShowInvisibles, kCommandShowInvisibles, ViewCommand, false, true);
    RegisterShellCommand(kCommandDocumentLayoutPalette, kCommandDocumentLayoutPalette, ViewCommand, false, false);
    RegisterShellCommand(kCommandStyleSheetsPalette, kCommandStyleSheetsPalette, ViewCommand, false, true);
    RegisterShellCommand(kCommandColorsPalette, kCommandColorsPalette, ViewCommand, false, true);
    RegisterShellCommand(kCommandListsPalette, kCommandListsPalette, ViewCommand, false, true);
    RegisterShellCommand(kCommandCheckWord, kCommandCheckDocument, UtilityCommand, false, false);
    RegisterShellCommand(kCommandAuxiliaryDictionary, kCommandEditAuxiliary, UtilityCommand, false, false);
    RegisterShellCommand(kCommandHyphenationExceptions, kCommandHyphenationExceptions, UtilityCommand, false, false);
    RegisterShellCommand(kCommandUsage, kCommandUsage, UtilityCommand, false, true);
    RegisterShellCommand(kCommandModulesManager, kCommandPpdManager, UtilityCommand, false, true);
}
