// settings.txt, the per-user settings store, as another process (or the
// user's editor) may leave it: read whole, every key and value enumerated
// and read, and the program's own settings and window placements looked up
// by name.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/settings.h"
#include "system/settings/settings.h"
#include "ui/window_placement.h"

namespace {

void Walk(sys::SettingsKey key, int depth) {
    std::string name;
    std::vector<std::uint8_t> buffer(64);
    for (std::uint32_t i = 0; i < 4096 && sys::EnumerateSettingsValues(key, i, &name) == sys::kSettingsOk; ++i) {
        std::uint32_t type = 0, size = static_cast<std::uint32_t>(buffer.size());
        if (sys::QuerySettingsValue(key, name, &type, buffer.data(), &size) == sys::kSettingsMoreData) {
            buffer.resize(size);
            sys::QuerySettingsValue(key, name, &type, buffer.data(), &size);
        }
    }
    if (depth > 16) return;
    for (std::uint32_t i = 0; i < 4096 && sys::EnumerateSettingsKeys(key, i, &name) == sys::kSettingsOk; ++i) {
        sys::SettingsKey child = 0;
        if (sys::OpenSettingsKey(key, name, false, &child) == sys::kSettingsOk) {
            Walk(child, depth + 1);
            sys::CloseSettingsKey(child);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = [] {
        fuzz::OpenProgramResources();
        const std::string root = fuzz::ScratchPath("settings");
        std::filesystem::remove(root);
        std::filesystem::create_directories(root);
        setenv("XDG_CONFIG_HOME", root.c_str(), 1);
        return sys::GetConfigurationFolder();
    }();
    if (size > (1u << 18)) return 0;
    // A new file put in place in one rename, as the store itself writes it,
    // so that the store sees a changed file every time.
    const std::string path = sys::GetSettingsFilePath(), temporary = path + ".new";
    if (!fuzz::WriteFile(temporary, data, size) || std::rename(temporary.c_str(), path.c_str()) != 0) return 0;
    Walk(sys::kSettingsCurrentUser, 0);
    Walk(sys::kSettingsLocalMachine, 0);
    // The program's settings as start-up and the palettes read them.
    char text[260];
    for (int id = kSettingPreferences; id <= kSettingRegisterCleanup; ++id) {
        std::uint32_t length = sizeof text;
        SettingsRead(0, kSettingPreferences, id, text, &length);
        length = sizeof text;
        SettingsRead(0, SettingName(), id, text, &length);
        SettingsReadNumber(0, kSettingPreferences, id, 0);
    }
    for (const char* name : {"Document Layout", "Colors", "Measurements"}) {
        Handle placement = LoadWindowPlacement(0, sys::Point{10, 10}, sys::Point{200, 300}, 0, name);
        if (placement != kNoHandle) DisposeWindowPlacement(placement);
    }
    return 0;
}
