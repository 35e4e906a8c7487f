// Plays arbitrary bytes as a metafile onto a small memory context.
#include <cstddef>
#include <cstdint>

#include "system/draw/draw.h"
#include "system/draw/metafile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static sys::DeviceContext dc = [] {
        sys::DeviceContext d = sys::NewMemoryContext(0);
        sys::BitmapInfoHeader h;
        h.width = 64;
        h.height = 64;
        h.bitCount = 32;
        uint8_t* bits = nullptr;
        sys::SelectDrawingObject(d, sys::NewDibSection(h, nullptr, sys::kDibRgbColors, nullptr, &bits));
        return d;
    }();
    const int level = sys::SaveContext(dc);
    sys::PlayMetafile(dc, data, size);
    sys::RestoreContext(dc, level);
    return 0;
}
