// Start-up and shut-down entries of subsystems that are not built yet:
// hyphenation, colour models and trapping, and the plug-in host. Each does
// the least that the shell's start-up and quit need of it and succeeds, so
// that the start-up order stays whole; the subsystems replace them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Hyphenation: the language map of LANG 2 (100 bytes, one hyphenation
// language per language code) and the word dictionary's buckets.
void SetHyphenationLanguageMap(const void* data, std::int32_t size);
const std::uint8_t* GetHyphenationLanguageMap();  // 100 bytes, identity until set
void LoadHyphenationDictionary();

// Colour models, colour names, the colour context stack and the trap store.
void UpdateScreenColorMode();
void LoadColorNameTables();
void FreeColorNameTables();
void InitColorModelRegistry();
void ShutDownColorModels();  // callback 287
void InitColorContextStack();
void DisposeColorContextStack();
void InitTrapStore();
void CloseTrapStore();
void SendColorStartupCallbacks();  // callback 285

// Plug-in modules: the module files of the enabled and disabled modules
// folders (names ending in "VNT"), loading them, the start-up and quit
// callbacks. No module is loaded by these stand-ins.
std::vector<std::string> FindModuleFiles();
std::int16_t LoadModules(const std::vector<std::string>& files, bool spaceBarHeld);
void FinishModuleLoading();
void ShutDownModules();  // callbacks 3 and 4
std::int16_t GetLoadedModuleCount();

// Text display: the glyph-bitmap cache. With purge set its memory is freed;
// the bytes it held either way. No glyphs are cached by this stand-in.
std::int32_t PurgeGlyphCache(bool purge);
// The memory layer's purge procedure: frees what can be rebuilt on demand and
// answers the bytes freed.
std::int32_t PurgeMemory(std::int32_t needed);
