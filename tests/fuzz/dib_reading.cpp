// Reads arbitrary bytes as a packed device-independent bitmap and draws it.
#include <cstddef>
#include <cstdint>

#include "system/draw/draw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static sys::DeviceContext dc = [] {
        sys::DeviceContext d = sys::NewMemoryContext(0);
        sys::BitmapInfoHeader h;
        h.width = 32;
        h.height = 32;
        h.bitCount = 24;
        uint8_t* bits = nullptr;
        sys::SelectDrawingObject(d, sys::NewDibSection(h, nullptr, sys::kDibRgbColors, nullptr, &bits));
        return d;
    }();
    sys::DibDescription dib;
    size_t used = 0;
    if (!sys::ReadDibDescription(data, size, dib, &used)) return 0;
    // Keep the work small: only modest images are drawn.
    if (int64_t(dib.header.width) * (dib.header.height < 0 ? -dib.header.height : dib.header.height) > (1 << 20))
        return 0;
    sys::StretchDibPixels(dc, 0, 0, 32, 32, 0, 0, dib.header.width, dib.header.height < 0 ? -dib.header.height
                                                                                        : dib.header.height,
                          data + used, size - used, dib, sys::kDibRgbColors, sys::kRopSourceCopy);
    sys::DrawObject brush = sys::NewDibPatternBrush(data, size, sys::kDibRgbColors);
    sys::DeleteDrawingObject(brush);
    return 0;
}
