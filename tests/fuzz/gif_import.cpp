// Imports arbitrary bytes as a GIF file, with and without the picture data.
#include <cstddef>
#include <cstdint>

#include "pictures/picture_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Keep the work small: a GIF's screen needs no data to be filled.
    if (size >= 10 && std::uint32_t(data[6] | data[7] << 8) * std::uint32_t(data[8] | data[9] << 8) > (1u << 22))
        return 0;
    for (std::uint16_t mode : {std::uint16_t(kImportReadData | kImportDescribe), kImportDescribe}) {
        MemoryPictureStream stream(data, size);
        PictureFileInfo info{};
        ClearPictureFileInfo(&info, mode);
        if (ImportGifFile(stream, &info, mode) == kPictureOk) DisposeHandleAndClear(&info.data);
    }
    return 0;
}
