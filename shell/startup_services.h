// Start-up and shut-down entries of subsystems that are not built yet:
// hyphenation, colour models and trapping, the plug-in host, the master-page
// code, books and the printer descriptions. Each does
// the least that the shell's start-up and quit need of it and succeeds, so
// that the start-up order stays whole; the subsystems replace them.
#pragma once

#include "text/glyph_cache.h"  // PurgeGlyphCache

#include <cstdint>
#include <string>
#include <vector>

#include "platform/memory.h"

// Hyphenation: the language map of LANG 2 (100 bytes, one hyphenation
// language per language code) and the word dictionary's buckets.
void SetHyphenationLanguageMap(const void* data, std::int32_t size);
const std::uint8_t* GetHyphenationLanguageMap();  // 100 bytes, identity until set

// Colour models and the trap store.
void ShutDownColorModels();  // callback 287
void InitTrapStore();
void CloseTrapStore();
void SendColorStartupCallbacks();  // callback 285

// What modules registered with the host's services, forgotten as they quit.
void ForgetModuleRegistrations();

// Hyphenation methods that modules register: a 32-bit method id, the lowest
// and highest version they serve, and the method numbers as a 128-bit set
// (bytes 44 to 59: bits 64 to 127, then bits 0 to 63, each half a
// little-endian 64-bit word).
struct RegisteredHyphenationMethod {
    std::uint32_t methodId;
    std::uint16_t lowestVersion;
    std::uint16_t highestVersion;
    std::uint8_t description[36];
    std::uint8_t methodNumbers[16];
};
static_assert(sizeof(RegisteredHyphenationMethod) == 60);
bool HasMethodNumber(const RegisteredHyphenationMethod& method, int number);
void SetMethodNumber(RegisteredHyphenationMethod* method, int number);
// In registration order; the module interface appends, quit empties.
std::vector<RegisteredHyphenationMethod>& RegisteredHyphenationMethods();
// The two sets of method numbers filled while modules start: the first by the
// hyphenation preferences, the second by method registration.
struct MethodNumberSets {
    bool fromPreferences[100];
    bool fromModules[100];
};
MethodNumberSets& ModuleMethodNumbers();

// The master-page and item code's lists: two empty handles and no index.
void InitMasterPageLists();
Handle GetMasterPageList(int which);  // 0 or 1
std::int16_t GetMasterPageListIndex();  // -1 none
void FreeMasterPageLists();

// Books: the list of open books (empty) and the four bytes of the mark an
// open chapter carries.
void InitAttachmentList();
Handle GetOpenBookList();
const char* GetOpenChapterMark();  // "VZBO"
void FreeAttachmentList();

