// Reads arbitrary bytes as the comments of an EPS file in every parse mode:
// the binary header, continued and deferred comments, the trailer search,
// plate files, image data and Photoshop data.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pictures/eps_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryPictureStream stream(data, size);
    for (std::uint16_t mode = 0; mode <= 0x1F; ++mode) {
        EpsInfoRecord info;
        if (ParseEpsHeader(stream, mode, &info) == 0) {
            // What was read lies inside the file.
            if (info.postScriptStart > info.postScriptEnd || info.postScriptEnd > size) __builtin_trap();
            for (const EpsPlateEntry& e : EpsPlateEntries(info))
                if (e.start > e.end || e.end > size) __builtin_trap();
            if (strnlen(info.imageDataStart, sizeof info.imageDataStart) >= sizeof info.imageDataStart) __builtin_trap();
            FreeEpsInfoRecord(&info);
        }
    }
    return 0;
}
