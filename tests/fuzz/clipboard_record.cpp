// Reads arbitrary bytes as the program's clipboard record of a picture and
// as a packed bitmap from the clipboard.
#include <cstddef>
#include <cstdint>

#include "pictures/clipboard_pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ClipboardPictureRecord record;
    if (ReadClipboardPictureRecord(data, size, &record)) {
        volatile std::uint8_t sink = 0;
        for (int i = 0; i < 5; ++i)
            if (record.partLengths[i]) sink = sink ^ record.parts[i][record.partLengths[i] - 1];
    }
    Handle picture = MakePictureDataFromPackedDib(data, size);
    if (picture != kNoHandle) FreeHandle(picture);
    return 0;
}
