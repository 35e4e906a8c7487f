// Reads arbitrary bytes as Photoshop image resources: the path table, then
// each path's records converted at a picture size. Every entry lies inside
// the bytes and every converted sub-path is closed.
#include <cstddef>
#include <cstdint>

#include "geometry/paths/path_record.h"
#include "pictures/embedded_paths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::uint32_t n = std::uint32_t(size > 0x7FFFFFFF ? 0x7FFFFFFF : size);
    const EmbeddedPathTable table = ReadEmbeddedPathTable(data, n);
    if (table.clipPath < 0 || table.clipPath > std::int32_t(table.paths.size())) __builtin_trap();
    for (const EmbeddedPathEntry& e : table.paths) {
        if (std::uint64_t(e.offset) + e.length > n) __builtin_trap();
        Handle path = ConvertPhotoshopPath(data + e.offset, e.length, IntToFixed(300), IntToFixed(200));
        if (!path) continue;
        for (std::int16_t i = 0; i < PathData(path)->subPathCount; ++i) {
            const SubPathRecord* sub = PathSubPath(path, i);
            if (sub->pointCount < 9 || !(SubPathPoints(sub)[1] == SubPathPoints(sub)[sub->pointCount - 2])) __builtin_trap();
        }
        FreeHandle(path);
    }
    // The whole input as path records too.
    if (Handle path = ConvertPhotoshopPath(data, n, IntToFixed(300), IntToFixed(200))) FreeHandle(path);
    std::int32_t clip = 0;
    if (Handle names = MakeEmbeddedPathNames(table, &clip)) FreeHandle(names);
    return 0;
}
