// The preferences file as start-up finds it in the configuration folder:
// opened, its version checked, an older one upgraded (records, font
// handling, style sheets, H&Js, exception lists) and written back, then its
// records taken into use.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "model/preference_records.h"
#include "platform/measurement.h"
#include "shell/preferences_file.h"
#include "ui/preferences_store.h"

namespace {

void Quiet(std::int16_t) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file = [] {
        fuzz::OpenProgramResources();
        const std::string root = fuzz::ScratchPath("preferences");
        std::filesystem::remove(root);
        std::filesystem::create_directories(root + "/vennar");
        setenv("XDG_CONFIG_HOME", root.c_str(), 1);
        SetPreferencesMessageHandler(Quiet);
        return root + "/vennar/Vennar Preferences";
    }();
    if (size > (1u << 20)) return 0;
    if (!fuzz::WriteFile(file, data, size)) return 0;
    std::uint8_t isNew = 0, upgraded = 0;
    if (OpenPreferencesFile(&isNew) == 0) {
        if (CheckPreferencesVersion(&upgraded) == 0) {
            LoadApplicationPreferences();
            LoadDefaultDocumentPreferences();
            GetMeasurementSettings();
        }
        ForgetPreferenceRecords();
        ClosePreferencesFile(false);
    }
    return 0;
}
