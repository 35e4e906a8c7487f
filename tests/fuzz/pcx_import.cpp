// Imports arbitrary bytes as a PCX file, with and without the picture data.
#include <cstddef>
#include <cstdint>

#include "pictures/picture_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (std::uint16_t mode : {std::uint16_t(kImportReadData | kImportDescribe), kImportDescribe}) {
        MemoryPictureStream stream(data, size);
        PictureFileInfo info{};
        ClearPictureFileInfo(&info, mode);
        if (ImportPcxFile(stream, &info, mode) == kPictureOk) DisposeHandleAndClear(&info.data);
    }
    return 0;
}
