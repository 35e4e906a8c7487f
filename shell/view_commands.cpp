#include "shell/view_commands.h"

#include "shell/module_loader_hooks.h"

#include <cstddef>
#include <vector>

#include "callbacks/callback_registry.h"
#include "model/document.h"
#include "model/item_invalidation.h"
#include "model/preference_records.h"
#include "model/view_state.h"
#include "print/aux_dictionary_editor.h"
#include "print/ppd_manager.h"
#include "shell/command_dispatch.h"
#include "shell/menu_commands.h"
#include "shell/module_loader_hooks.h"
#include "shell/language_switch.h"
#include "shell/palette_shortcuts.h"
#include "system/menu/menu.h"
#include "typography/aux_dictionary_command.h"
#include "typography/check_story_dialog.h"
#include "typography/check_word_dialog.h"
#include "typography/hyphenation_exceptions_dialog.h"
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

// A module that checks spelling may take the spelling commands first. The
// Usage dialog installs its own handler over this one.
void UtilityCommand(std::uint16_t command, CommandOutcome*) {
    const bool spelling = (command >= kCommandCheckWord && command <= kCommandCheckDocument) ||
                          command == kCommandAuxiliaryDictionary || command == kCommandEditAuxiliary;
    if (spelling && ModuleChecksSpelling(command)) return;
    if (command == kCommandCheckWord) {
        CheckWordCommand();
        return;
    }
    if (command == kCommandCheckStory || command == kCommandCheckDocument) {
        CheckStoryCommand(command == kCommandCheckDocument);
        return;
    }
    if (command == kCommandAuxiliaryDictionary) {
        ChooseAuxiliaryDictionary();
        return;
    }
    if (command == kCommandEditAuxiliary) {
        RunEditAuxiliaryDialog();
        return;
    }
    if (command == kCommandPpdManager) {
        RunPpdManagerDialog();
        return;
    }
    if (command == kCommandHyphenationExceptions) {
        RunHyphenationExceptionsDialog();
        return;
    }
    if (command == kCommandModulesManager && GetModuleLoaderHooks().openManager) {
        GetModuleLoaderHooks().openManager();
        return;
    }
    SystemBeep();
}

// The hyphenation languages of the language menu for the exceptions dialog.
std::vector<ExceptionLanguage> ExceptionLanguages(std::int32_t* defaultRow) {
    std::vector<ExceptionLanguage> languages;
    const sys::MenuHandle menu = sys::NewPopupMenu();
    if (!menu) return languages;
    std::int16_t codes[kLanguagePopupCodes];
    const int position = BuildLanguagePopup(menu, codes, true);
    for (int i = 0; i < kLanguagePopupCodes && codes[i] >= 0; i++)
        languages.push_back({codes[i], sys::GetMenuString(menu, static_cast<std::uint32_t>(i), sys::kMenuByPosition)});
    sys::DestroyMenu(menu);
    if (defaultRow) *defaultRow = position - 1;
    return languages;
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
    ExceptionDialogHooks hooks;
    hooks.languages = ExceptionLanguages;
    SetExceptionDialogHooks(hooks);
    RegisterShellCommand(kCommandUsage, kCommandUsage, UtilityCommand, false, true);
    RegisterShellCommand(kCommandModulesManager, kCommandPpdManager, UtilityCommand, false, true);
}
