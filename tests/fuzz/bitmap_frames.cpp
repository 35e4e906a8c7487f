// Arbitrary bytes as a bitmap frame's element set: a set whose offsets or
// sizes run past its data is refused; a sound one is drawn at a few widths.
#include <cstddef>
#include <cstdint>

#include "editing/bitmap_frames.h"
#include "fuzz_support.h"
#include "system/draw/draw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FrameElement elements[8];
    if (size > 0x7FFFFFFF || !ParseFrameElements(data, static_cast<std::int32_t>(size), elements)) return 0;
    static sys::DeviceContext dc = 0;
    static std::uint8_t* bits = nullptr;
    if (!dc) {
        dc = sys::NewMemoryContext(0);
        sys::BitmapInfoHeader header;
        header.width = 200;
        header.height = -40;
        header.bitCount = 32;
        sys::SelectDrawingObject(dc, sys::NewDibSection(header, nullptr, sys::kDibRgbColors, nullptr, &bits));
    }
    for (std::int32_t width : {1, 7, 24, 60})
        for (std::int32_t setWidth : {1, 24, 255}) DrawElementSetSample(dc, elements, setWidth, width, {4, 4, 196, 36});
    return 0;
}
