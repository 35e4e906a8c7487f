#include "shell/startup_services.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "system/module/module.h"
#include "ui/framework_errors.h"

namespace {

std::uint8_t gHyphenationMap[100];
bool gHyphenationMapSet = false;
bool gColorModelsUp = false;
std::int16_t gModuleCount = 0;

constexpr std::int16_t kCallbackQuit = 3;
constexpr std::int16_t kCallbackQuitLast = 4;
constexpr std::int16_t kCallbackColorStartup = 285;
constexpr std::int16_t kCallbackColorShutDown = 287;

// The callback records carry the two-word header the module dispatcher fills.
struct PlainCallbackRecord {
    std::uint32_t header[2];
};

bool EndsWithNoCase(const std::string& name, const char* suffix) {
    std::size_t n = std::strlen(suffix);
    if (name.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(name[name.size() - n + i])) != suffix[i]) return false;
    return true;
}

}  // namespace

void SetHyphenationLanguageMap(const void* data, std::int32_t size) {
    for (int i = 0; i < 100; ++i) gHyphenationMap[i] = static_cast<std::uint8_t>(i);
    if (data != nullptr && size > 0) std::memcpy(gHyphenationMap, data, static_cast<std::size_t>(std::min(size, 100)));
    gHyphenationMapSet = true;
}

const std::uint8_t* GetHyphenationLanguageMap() {
    if (!gHyphenationMapSet) SetHyphenationLanguageMap(nullptr, 0);
    return gHyphenationMap;
}

// The program carries no word dictionary yet: there are no buckets to load.
void LoadHyphenationDictionary() {}

void UpdateScreenColorMode() {}
void LoadColorNameTables() {}
void FreeColorNameTables() {}
void InitColorModelRegistry() { gColorModelsUp = true; }

void ShutDownColorModels() {
    if (!gColorModelsUp) return;
    PlainCallbackRecord record{};
    DispatchModuleCallback(kCallbackColorShutDown, &record);
    gColorModelsUp = false;
}

void InitColorContextStack() {}
void DisposeColorContextStack() {}
void InitTrapStore() {}
void CloseTrapStore() {}

void SendColorStartupCallbacks() {
    PlainCallbackRecord record{};
    DispatchModuleCallback(kCallbackColorStartup, &record);
}

std::vector<std::string> FindModuleFiles() {
    std::vector<std::string> files;
    const std::filesystem::path program = sys::GetProgramFolder();
    for (const char* folder : {"Modules", "Modules Disabled"}) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(program / folder, error))
            if (entry.is_regular_file(error) && EndsWithNoCase(entry.path().filename().string(), "VNT"))
                files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The module host is not built: listed files stay unloaded.
std::int16_t LoadModules(const std::vector<std::string>&, bool) {
    gModuleCount = 0;
    return gModuleCount;
}

void FinishModuleLoading() {}

void ShutDownModules() {
    PlainCallbackRecord record{};
    DispatchModuleCallback(kCallbackQuit, &record);
    DispatchModuleCallback(kCallbackQuitLast, &record);
    gModuleCount = 0;
}

std::int16_t GetLoadedModuleCount() { return gModuleCount; }

std::int32_t PurgeGlyphCache(bool) { return 0; }

std::int32_t PurgeMemory(std::int32_t) { return PurgeGlyphCache(true); }
