// Writes the program's default colour list, CEST 1000, as resource source:
// the block that AddDefaultColor builds for the nine default colours, byte
// for byte, so that the program carries exactly what it would rebuild.
//   make_default_colours out.vrs
#include <cstdio>
#include <string>

#include "colour/colour_entries.h"
#include "colour/colour_models.h"
#include "platform/resource_manager.h"
#include "system/module/module.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_default_colours out.vrs\n");
        return 2;
    }
    if (InitResourceManager(sys::GetProgramModulePath().c_str()) <= 0 || !InitColorModelRegistry()) {
        std::fprintf(stderr, "make_default_colours: no resources or colour models\n");
        return 1;
    }
    Handle list = BuildDefaultColorList();
    if (list == kNoHandle) {
        std::fprintf(stderr, "make_default_colours: the default colours could not be built\n");
        return 1;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    const auto* bytes = static_cast<const unsigned char*>(DerefHandle(list));
    const std::int32_t size = GetHandleSize(list);
    std::fprintf(out, "// The nine default colours as a colour list: written by tools/default_colours\n"
                      "// (make_default_colours) from the program's own default colours; do not edit.\n"
                      "resource CEST 1000 {\n");
    for (std::int32_t at = 0; at < size; at += 32) {
        std::string line;
        for (std::int32_t i = at; i < size && i < at + 32; ++i) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
            line += hex;
        }
        std::fprintf(out, "    bytes \"%s\"\n", line.c_str());
    }
    std::fprintf(out, "}\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
