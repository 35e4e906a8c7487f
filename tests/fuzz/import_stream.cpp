// The chained import stream the text filters read: a file and a memory
// block read as one stream in chunks, records kept whole across chunk
// boundaries. Four bytes choose the separator, the push-back and chunk sizes
// and where the bytes split between the two sources.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "fuzz_support.h"
#include "platform/import_stream.h"
#include "platform/memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::ScratchPath("import");
    if (size < 4 || size > (1u << 20)) return 0;
    static const std::uint8_t kSeparators[] = {'\r', '\n', 0, ';'};
    const std::uint8_t separator = kSeparators[data[0] & 3];
    const std::int32_t pushBack = 1 + (data[1] & 0x3F) * 4;
    const std::int32_t chunk = 1 + data[2] * 8;
    const std::size_t split = (size - 4) * data[3] / 255;
    const std::uint8_t* text = data + 4;
    const std::size_t length = size - 4;

    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    if (split) std::fwrite(text, 1, split, file);
    std::fclose(file);
    Handle block = kNoHandle;
    if (length - split > 0 && CopyBytesToNewHandle(text + split, &block, static_cast<std::int32_t>(length - split)) != 0)
        return 0;

    if (OpenImportStream(separator, pushBack, chunk) == 0) {
        FileSpec spec{};
        std::snprintf(spec.name, sizeof spec.name, "%s", path.c_str());
        AddImportSource(&spec);
        if (block != kNoHandle) {
            MemoryImportSourceRecord memory{kMemoryImportSource, {0, 0, 0}, block};
            AddImportSource(&memory);
        }
        char* cursor = GetImportCursor();
        // Every delivery moves on by at least its text; the bound keeps a
        // stream that stops moving from spinning for ever.
        for (std::size_t deliveries = 0; deliveries < length + 16; ++deliveries) {
            if (!cursor || ReadImportStream(&cursor) != 1) break;
            cursor += std::strlen(cursor);
            GetImportProgress();
        }
        CloseImportStream();
    }
    if (block != kNoHandle) FreeHandle(block);
    return 0;
}
