// Font files prepared for download into a print job: TrueType (as Type 42),
// OpenType with PostScript outlines and Type 1 fonts, read from the file the
// font list names.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "fuzz_support.h"
#include "system/print/font_download.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::ScratchPath("font");
    if (size > (1u << 20)) return 0;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    if (size) std::fwrite(data, 1, size, file);
    std::fclose(file);
    std::string reason;
    sys::MakeFontDownload(path, "FuzzFont", &reason);
    return 0;
}
