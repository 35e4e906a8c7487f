// Interface language modules found in the program folder: the input is the
// module's resource section, linked here into a small module file as the
// build links it. Registration reads the module's build number and version
// records; opening it as a resource file reads its directory, its version
// block (made into vers records) and names; then its texts are looked up.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "shell/language_modules.h"

namespace {

void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) { std::memcpy(b.data() + at, &v, 2); }
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
void Put64(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t v) { std::memcpy(b.data() + at, &v, 8); }

// A 64-bit little-endian ELF file with two sections: the names and ".rsrc".
std::vector<std::uint8_t> ModuleImage(const std::uint8_t* section, std::size_t size) {
    static const char kNames[] = "\0.shstrtab\0.rsrc";  // 17 bytes with the final NUL
    const std::size_t namesAt = 64, sectionAt = 96;
    const std::size_t tableAt = (sectionAt + size + 7) & ~std::size_t(7);
    std::vector<std::uint8_t> image(tableAt + 3 * 64, 0);
    std::memcpy(image.data(), "\x7F" "ELF", 4);
    image[4] = 2;  // 64-bit
    image[5] = 1;  // little-endian
    image[6] = 1;
    Put16(image, 0x10, 3);   // shared object
    Put16(image, 0x12, 62);  // x86-64
    Put32(image, 0x14, 1);
    Put64(image, 0x28, tableAt);
    Put16(image, 0x34, 64);
    Put16(image, 0x3A, 64);
    Put16(image, 0x3C, 3);
    Put16(image, 0x3E, 1);
    std::memcpy(image.data() + namesAt, kNames, sizeof kNames);
    if (size) std::memcpy(image.data() + sectionAt, section, size);
    auto header = [&](int index, std::uint32_t name, std::uint32_t type, std::uint64_t offset, std::uint64_t length) {
        const std::size_t at = tableAt + 64 * std::size_t(index);
        Put32(image, at, name);
        Put32(image, at + 4, type);
        Put64(image, at + 0x18, offset);
        Put64(image, at + 0x20, length);
        Put64(image, at + 0x30, 1);
    };
    header(1, 1, 3, namesAt, sizeof kNames);  // string table
    header(2, 11, 1, sectionAt, size);        // program data
    return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        fuzz::OpenProgramResources();
        std::string module = fuzz::ScratchPath("language") + ".so";
        fuzz::RemoveWhenRunEnds(module);
        return module;
    }();
    if (size > (1u << 20)) return 0;
    const std::vector<std::uint8_t> image = ModuleImage(data, size);
    if (!fuzz::WriteFile(path, image.data(), image.size())) return 0;

    // The candidate list: a 32-bit count, then the NUL-terminated paths.
    std::vector<char> names(4, 0);
    names[0] = 1;
    names.insert(names.end(), path.c_str(), path.c_str() + path.size() + 1);
    Handle list = kNoHandle;
    if (CopyBytesToNewHandle(names.data(), &list, static_cast<std::int32_t>(names.size())) != 0) return 0;
    ResetLanguageModules();
    RegisterLanguageModules(list);
    FreeHandle(list);
    AdjustLanguageModuleList(2);
    ResetLanguageModules();

    const std::int16_t current = GetCurrentResourceFile();
    const bool autoLoad = GetResourceAutoLoad();
    SetResourceAutoLoad(false);
    const std::int16_t file = OpenResourceFileOnVolume(path.c_str(), 0, 1);
    SetResourceAutoLoad(autoLoad);
    if (file > 0) {
        std::string text;
        for (std::uint16_t id : {0, 9, 16, 150, 10001}) LoadStringTableText(file, id, text);
        SetCurrentResourceFile(file);
        for (FourCharCode type : {MakeFourCharCode("vers"), MakeFourCharCode("BNUM"), MakeFourCharCode("STRZ")})
            for (std::int16_t n = 1; n <= CountResourcesInCurrentFile(type) && n <= 64; ++n) {
                Handle h = GetNthResourceInCurrentFile(type, n);
                if (h != kNoHandle) {
                    std::int16_t id = 0;
                    FourCharCode t = 0;
                    std::string name;
                    GetResourceInfo(h, &id, &t, &name);
                }
            }
        CloseResourceFile(file);
    }
    SetCurrentResourceFile(current);
    return 0;
}
