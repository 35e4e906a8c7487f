#include "shell/keyboard_language.h"

#include <string>

#include "platform/four_char_code.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "shell/language_modules.h"
#include "shell/main_initialisation.h"
#include "shell/menu_bar.h"
#include "system/keyboard/keyboard_layout.h"
#include "ui/key_function_tables.h"

namespace {

constexpr std::int16_t kNoKeyboardLanguage = -32768;
std::int16_t gKeyboardLanguage = kNoKeyboardLanguage;
constexpr std::int16_t kReadPermission = 1;

}  // namespace

std::int32_t CheckKeyboardLanguage(std::int32_t code) {
    if (code < 0) return code;
    const Handle list = LoadResourceByType(MakeFourCharCode("LANG"), 3);
    if (list == kNoHandle || GetResourceError() != kResourceOk) return -3;
    const auto* bytes = DerefHandleAs<const std::uint8_t>(list);
    std::int32_t result = -2;
    for (std::int32_t at = GetHandleSize(list) - 1; at >= 0 && result != 0; --at)
        if (bytes[at] == code || bytes[at] == 0xFF) result = 0;
    ReleaseResourceHandle(list);
    return result;
}

std::int16_t GetHeldKeyboardLanguage() { return gKeyboardLanguage == kNoKeyboardLanguage ? 0 : gKeyboardLanguage; }

void ResetKeyboardModule() { gKeyboardLanguage = kNoKeyboardLanguage; }

void ChooseKeyboardModule(bool compare) {
    const auto actual = static_cast<std::int16_t>(sys::GetKeyboardLanguageCode());
    if (compare && actual == gKeyboardLanguage) return;
    std::int16_t code = actual;
    if (CheckKeyboardLanguage(code) < 0) code = GetProgramLanguage();
    // The module of the language serves when the program has no tables of
    // its own for it; it is read as a resource file, never run.
    std::int16_t source = 0, opened = 0;
    const std::string path = GetLanguageModulePath(code);
    if (GetLanguageModuleCount() > 0 && !path.empty()) {
        if (code == GetInterfaceLanguage() && GetInterfaceLanguageResourceFile() > 0) {
            source = GetInterfaceLanguageResourceFile();
        } else {
            const bool autoLoad = GetResourceAutoLoad();
            SetResourceAutoLoad(false);
            opened = OpenResourceFileOnVolume(path.c_str(), 0, kReadPermission);
            SetResourceAutoLoad(autoLoad);
            if (opened > 0) source = opened;
        }
    }
    gKeyboardLanguage = code;
    LoadAcceleratorTables(code, source);
    LoadKeyFunctionTables();
    AddShortcutsToMenus(code);
    if (opened > 0) CloseResourceFile(opened);
    // The next setting change compares with the layout itself.
    gKeyboardLanguage = actual;
}
