// Cursors from modules' resources: the group names the image, the image is a
// device-independent bitmap with a transparency mask below the colour rows.
#include "system/window/cursor.h"

namespace sys {
namespace {

uint32_t Get16(const uint8_t* p) { return p[0] | p[1] << 8; }
uint32_t Get32(const uint8_t* p) { return Get16(p) | Get16(p + 2) << 16; }

}  // namespace

CursorHandle CreateCursorFromResource(const uint8_t* data, size_t size) {
    if (!data || size < 4 + 40) return 0;
    Point hot{static_cast<int32_t>(Get16(data)), static_cast<int32_t>(Get16(data + 2))};
    const uint8_t* dib = data + 4;
    size_t dibSize = size - 4;
    uint32_t headerSize = Get32(dib);
    int32_t width = static_cast<int32_t>(Get32(dib + 4));
    int32_t doubled = static_cast<int32_t>(Get32(dib + 8));
    uint32_t depth = Get16(dib + 14);
    uint32_t compression = Get32(dib + 16);
    uint32_t used = Get32(dib + 32);
    if (headerSize < 40 || headerSize > dibSize || compression != 0) return 0;
    if (width <= 0 || width > 256 || doubled <= 0 || doubled % 2 || doubled > 512) return 0;
    if (depth != 1 && depth != 4 && depth != 8) return 0;
    int32_t height = doubled / 2;
    size_t colours = used ? used : (1u << depth);
    if (colours > (1u << depth)) return 0;
    size_t stride = ((static_cast<size_t>(width) * depth + 31) / 32) * 4;
    size_t maskStride = ((static_cast<size_t>(width) + 31) / 32) * 4;
    size_t tableAt = headerSize;
    size_t pixelsAt = tableAt + 4 * colours;
    size_t maskAt = pixelsAt + stride * height;
    if (maskAt + maskStride * height > dibSize) return 0;
    std::vector<uint32_t> argb(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y) {
        int32_t row = height - 1 - y;  // bottom row first in the bitmap
        const uint8_t* pixels = dib + pixelsAt + stride * row;
        const uint8_t* mask = dib + maskAt + maskStride * row;
        for (int32_t x = 0; x < width; ++x) {
            size_t bit = static_cast<size_t>(x) * depth;
            uint32_t index = (pixels[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
            bool transparent = mask[x / 8] & (0x80 >> (x % 8));
            uint32_t px = 0;
            if (index < colours) {
                const uint8_t* c = dib + tableAt + 4 * index;
                px = 0xFF000000u | uint32_t(c[2]) << 16 | uint32_t(c[1]) << 8 | c[0];
            }
            // Masked pixels with colour are the inverted ones; they show black,
            // as made cursors do.
            if (transparent) px = (px & 0xFFFFFF) ? 0xFF000000u : 0;
            argb[static_cast<size_t>(y) * width + x] = px;
        }
    }
    return CreateCursorFromImage(hot, width, height, argb.data());
}

CursorHandle LoadCursorFromModule(const ModuleResourceTable& table, uint16_t id) {
    const ModuleResourceEntry* group =
        FindModuleResource(table, ResourceKey::Id(kResourceTypeGroupCursor), ResourceKey::Id(id));
    std::vector<uint8_t> data;
    if (!group || !LoadModuleResource(table, *group, data) || data.size() < 6 + 14) return 0;
    if (Get16(data.data() + 2) != 2 || Get16(data.data() + 4) == 0) return 0;
    uint16_t imageId = static_cast<uint16_t>(Get16(data.data() + 6 + 12));
    const ModuleResourceEntry* image =
        FindModuleResource(table, ResourceKey::Id(kResourceTypeCursor), ResourceKey::Id(imageId));
    if (!image || !LoadModuleResource(table, *image, data)) return 0;
    return CreateCursorFromResource(data.data(), data.size());
}

}  // namespace sys
