// Imports arbitrary bytes as a metafile file: the record walk and the font
// name replacement over whatever the records say.
#include <cstddef>
#include <cstdint>

#include "pictures/metafile_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryPictureStream stream(data, size);
    PictureFileInfo info{};
    ClearPictureFileInfo(&info, kImportReadData);
    if (ImportMetafileFile(stream, &info, kImportReadData) == kPictureOk) DisposeHandleAndClear(&info.data);
    return 0;
}
