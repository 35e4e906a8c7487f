// Colour libraries as library files bring them: the first byte chooses a
// library block (CMOD) or the legacy swatch resource (PNTN, with a fixed
// text list), the rest is the resource's data. The library is found, loaded
// and read through every reading operation and its model's operations.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "colour/colour_conversion.h"
#include "colour/colour_entries.h"
#include "colour/colour_libraries.h"
#include "colour/colour_models.h"
#include "platform/file_manager.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "tests/program_resources.h"

namespace {

constexpr std::int16_t kId = 3;
constexpr FourCharCode kModel = MakeFourCharCode("Fuzz");

void Replace(FourCharCode type, std::int16_t id, const std::uint8_t* data, std::size_t size) {
    SetResourceAutoLoad(false);
    Handle old = LoadResourceFromCurrentFile(type, id);
    SetResourceAutoLoad(true);
    if (old != kNoHandle) {
        RemoveResource(old);
        FreeHandle(old);
    }
    if (!data) return;
    Handle handle = kNoHandle;
    if (CopyBytesToNewHandle(data, &handle, static_cast<std::int32_t>(size)) != 0) return;
    AddResource(handle, type, id, nullptr);
}

void Exercise() {
    std::int32_t positions = 0, rowLength = 0;
    GetLibraryLayout(kId, &positions, &rowLength);
    GetLibrarySwatchCount(kId);
    for (std::int32_t selector = 0; selector <= 5; ++selector) GetColorLibraryText(kId, selector);
    char value[kColorValueSize];
    std::int32_t seen = 0;
    for (std::int32_t p = 0; p < positions && seen < 400; ++p)
        for (std::uint16_t s = GetLibrarySwatchAt(kId, p, 0); s != 0 && seen < 400; s = GetNextSwatchAtPosition(kId, s), ++seen) {
            const std::string display = GetSwatchDisplayName(kId, s);
            const std::string name = GetSwatchShortName(kId, s);
            GetSwatchCode(kId, s);
            LibrarySwatchValues values;
            GetSwatchValues(kId, s, 0x37, &values);
            std::int32_t a = 0, b = 0;
            GetSwatchLegacyPosition(kId, s, &a, &b);
            FindSwatchByLegacyPosition(kId, a, b);
            FindLibrarySwatch(kId, display.c_str(), kFindDisplayTemplates | kFindPrefix);
            FindLibrarySwatch(kId, name.c_str(), kFindAsGiven);
            if (EncodeLibraryValue(kId, s, value)) {
                char text[300];
                for (std::uint32_t form = 0; form <= 4; ++form)
                    SendModelOperation(kModel, 11, 0, ColorRequestPointer(value), {form, sizeof text, ColorRequestPointer(text)});
                char next[kColorValueSize];
                SendModelOperation(kModel, 203, 0, ColorRequestPointer(value), {ColorRequestPointer(next)});
                std::uint8_t record[64] = {};
                SendModelOperation(kModel, 704, 0, ColorRequestPointer(value), {ColorRequestPointer(record)});
            }
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        if (!test_resources::OpenProgramResources() || InitColorModelRegistry() != 1 || LoadColorCurves() != 0) return false;
        char path[] = "/tmp/vennar-fuzz-library-XXXXXX";
        if (!mkdtemp(path)) return false;
        const std::string file = std::string(path) + "/fuzz.clb";
        if (CreateResourceFileByName(file.c_str()) != kResourceOk) return false;
        if (OpenResourceFileOnVolume(file.c_str(), 0, kPermissionReadWrite) <= 0) return false;
        LibraryModelData model{};
        model.libraryId = kId;
        return RegisterColorModelHandler(kModel, LibraryModelHandler) == 1 &&
               SetColorModelData(kModel, sizeof model, &model) == static_cast<std::int32_t>(sizeof model);
    }();
    if (!ready || size < 1) return 0;
    static const std::uint8_t kTexts[] = {7, 0, 'I', 'n', 'k', ' ', 0, ' ', 'C', 0, 'b', 0, 'c', 0, 'd', 0,
                                          'L', '\\', 'T', 'D', 'M', 'K', '\\', 0, 'F', 0};
    const bool legacy = data[0] & 1;
    Replace(kLibraryBlockType, kId, legacy ? nullptr : data + 1, size - 1);
    Replace(kLegacyLibraryType, kId + kLegacySwatchesOffset, legacy ? data + 1 : nullptr, size - 1);
    Replace(kLegacyLibraryType, kId + kLegacyTextsOffset, kTexts, sizeof kTexts);
    ScanColorLibraries();
    Exercise();
    ShutDownColorLibraries();
    return 0;
}
