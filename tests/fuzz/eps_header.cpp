// Reads arbitrary bytes as the comments of an EPS file: the binary header,
// continued and deferred comments, the trailer search.
#include <cstddef>
#include <cstdint>

#include "pictures/eps_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryPictureStream stream(data, size);
    EpsInfo info;
    if (ParseEpsHeader(stream, "Own_EPS_1", "Smooth 2.0 0", &info) == 0) {
        // What was read lies inside the file.
        if (info.postScriptStart > info.postScriptEnd || info.postScriptEnd > size) __builtin_trap();
    }
    return 0;
}
