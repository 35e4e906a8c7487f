// Reads arbitrary bytes as the program's clipboard record of a picture (its
// clipping part given to a box) and as a packed bitmap from the clipboard.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "model/item.h"

#include "pictures/clipboard_pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ClipboardPictureRecord record;
    if (ReadClipboardPictureRecord(data, size, &record)) {
        volatile std::uint8_t sink = 0;
        for (int i = 0; i < 5; ++i)
            if (record.partLengths[i]) sink = sink ^ record.parts[i][record.partLengths[i] - 1];
        if (record.parts[3]) {
            PictureBoxRecord box;
            std::memset(static_cast<void*>(&box), 0, sizeof box);
            box.kind = kItemPictureBox;
            if (RestoreClippingPart(&box, record.parts[3], record.partLengths[3])) DisposeHandleAndClear(&box.clippingPath);
        }
    }
    Handle picture = MakePictureDataFromPackedDib(data, size);
    if (picture != kNoHandle) FreeHandle(picture);
    return 0;
}
