// Interface language modules: resource-only libraries in the program folder,
// each carrying the interface of one language. Start-up registers the ones
// whose build the program accepts, one per language (the first found wins);
// the module of the chosen language is then opened as the newest resource
// file, so its texts, menus and dialogs are found before the program's own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/memory.h"

#pragma pack(push, 2)
struct BuildNumberRecord {
    std::uint32_t layout;     // 4
    char edition[4];
    char product[4];
    std::int16_t build;
};
#pragma pack(pop)
static_assert(sizeof(BuildNumberRecord) == 14);

constexpr int kMaxLanguageModules = 102;
constexpr int kLanguageCodeLimit = 204;  // codes at or above it are not registered

// The candidate files of the program folder, as a name list handle (a 32-bit
// count, then NUL-terminated paths), for RegisterLanguageModules.
Handle CollectLanguageModuleFiles();
// Fills the registry from the candidates; the list handle stays the caller's.
void RegisterLanguageModules(Handle names);
// Once the program's language is known: a lone module of that language offers
// no choice; modules without one for it gain the program's own texts as a choice.
void AdjustLanguageModuleList(std::int16_t programLanguage);
void ResetLanguageModules();

std::int16_t GetLanguageModuleCount();
const std::vector<std::uint8_t>& GetLanguageCodeList();
// The module's 1-based index in the candidate list, 0 for none.
std::uint16_t GetLanguageModuleIndex(std::int16_t language);
std::string GetLanguageModulePath(std::int16_t language);  // empty for none

// Makes the module of the language the interface module: its resources
// opened at the head of the chain, read as data (its code never runs);
// without a module of that language the program's own resources serve. The
// previous module goes first.
void LoadInterfaceLanguageModule(std::int16_t language);
// The module's resource file: 0 before the first load, -1 when the
// program's own resources serve.
std::int16_t GetInterfaceLanguageResourceFile();
// Closes and frees the interface and keyboard-language modules that are not
// the program itself.
void FreeLanguageModules();
