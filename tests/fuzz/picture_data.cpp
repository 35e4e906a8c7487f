// Draws arbitrary bytes as a picture-data record (a metafile or a bitmap in
// the image of its file) into a small offscreen port.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/graphics_port.h"
#include "platform/memory.h"
#include "platform/metafile_playback.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static GraphicsPort port{};
    static PixelMapRecord map{};
    static bool ready = [] {
        OpenGraphicsPort(&port);
        sys::BitmapInfoHeader h;
        h.width = 64;
        h.height = 64;
        h.bitCount = 32;
        uint8_t* bits = nullptr;
        map.systemBitmap = sys::NewDibSection(h, nullptr, sys::kDibRgbColors, nullptr, &bits);
        map.baseAddress = bits;
        map.rowBytes = 256 | kPixelMapFlag;
        map.bounds = ShortRect{0, 0, 64, 64};
        map.pixelSize = 32;
        SetPortPixelMap(&map);
        return true;
    }();
    (void)ready;
    if (size > (1u << 20)) return 0;
    SetCurrentPort(&port);
    const std::int32_t n = std::int32_t(std::max<size_t>(size, 1));
    Handle picture = AllocateHandleClear(n);
    if (!picture) return 0;
    if (size) std::memcpy(DerefHandle(picture), data, size);
    DrawPictureData(picture, ShortRect{0, 0, 64, 64});
    // The same bytes as a bare metafile.
    PlayMetafileRecords(data, std::int32_t(size), ShortRect{0, 0, 100, 100}, ShortRect{0, 0, 64, 64}, false);
    FreeHandle(picture);
    return 0;
}
