// The platform's own handling of device-independent bitmaps from outside
// (pictures, the clipboard, plug-in modules): checking and decoding
// run-length streams and converting pixels between depths and sizes. The
// input is a selector byte, then a packed bitmap (header, colours, pixels).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/dib.h"

namespace {

// A header followed by its colour table, as the converter takes it.
std::vector<std::uint8_t> Description(const sys::BitmapInfoHeader& header, const std::vector<sys::RgbQuad>& colors) {
    std::vector<std::uint8_t> bytes(sizeof header + 256 * sizeof(sys::RgbQuad), 0);
    sys::BitmapInfoHeader h = header;
    h.size = sizeof h;
    std::memcpy(bytes.data(), &h, sizeof h);
    if (!colors.empty())
        std::memcpy(bytes.data() + sizeof h, colors.data(), std::min<std::size_t>(colors.size(), 256) * sizeof(sys::RgbQuad));
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    const std::uint8_t selector = data[0];
    ++data, --size;
    sys::DibDescription dib;
    std::size_t used = 0;
    if (!sys::ReadDibDescription(data, size, dib, &used) || used > size) return 0;
    const std::uint8_t* pixels = data + used;
    const std::size_t available = size - used;
    sys::BitmapInfoHeader header = dib.header;
    const std::int64_t width = header.width, height = std::llabs(header.height);
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096 || width * height > (1 << 20)) return 0;
    const bool rle = header.compression == sys::kCompressionRle8 || header.compression == sys::kCompressionRle4;
    if (rle) {
        std::vector<std::uint8_t> rows;
        DecodeRleRows(header, pixels, available, rows);
        sys::BitmapInfoHeader checked = header;
        CheckRleStream(&checked, pixels, static_cast<std::int32_t>(available));
    } else if (header.compression != sys::kCompressionRgb ||
               std::uint64_t(sys::DibRowBytes(header.width, header.bitCount)) * std::uint64_t(height) > available) {
        return 0;  // the converter is handed whole uncompressed images only
    }
    if (header.bitCount != 1 && header.bitCount != 4 && header.bitCount != 8 && header.bitCount != 24) return 0;

    // The destination: a depth, a size and a direction chosen by the selector.
    static const int kDepths[] = {1, 4, 8, 24};
    const int depth = kDepths[selector & 3];
    const std::int32_t dw = 1 + ((selector >> 2) & 7) * 9, dh = 1 + ((selector >> 5) & 3) * 21;
    sys::BitmapInfoHeader out;
    out.width = dw;
    out.height = (selector & 0x80) ? -dh : dh;
    out.bitCount = static_cast<std::uint16_t>(depth);
    std::vector<sys::RgbQuad> outColors;
    if (depth <= 8) {
        out.clrUsed = 1u << depth;
        for (std::uint32_t i = 0; i < out.clrUsed; ++i) {
            const auto v = static_cast<std::uint8_t>(i * 255 / (out.clrUsed - 1));
            outColors.push_back({v, static_cast<std::uint8_t>(255 - v), v, 0});
        }
    }
    std::vector<std::uint8_t> outPixels(std::size_t(sys::DibRowBytes(dw, depth)) * std::size_t(dh), 0);
    const std::vector<std::uint8_t> sourceDescription = Description(header, dib.colors);
    const std::vector<std::uint8_t> destinationDescription = Description(out, outColors);
    // Rectangles from the source header's resolution fields, so that they mutate with the image.
    const ShortRect sourceRect{static_cast<std::int16_t>(header.xPelsPerMeter & 0xFF),
                               static_cast<std::int16_t>((header.xPelsPerMeter >> 8) & 0xFF),
                               static_cast<std::int16_t>(width), static_cast<std::int16_t>(height)};
    const ShortRect destinationRect{0, 0, static_cast<std::int16_t>(dw + (header.yPelsPerMeter & 0x3F)),
                                    static_cast<std::int16_t>(dh + ((header.yPelsPerMeter >> 8) & 0x3F))};
    const bool useRects = header.clrImportant & 1;
    ConvertDibPixels(pixels, reinterpret_cast<const sys::BitmapInfoHeader*>(sourceDescription.data()), available,
                     outPixels.data(), reinterpret_cast<const sys::BitmapInfoHeader*>(destinationDescription.data()),
                     useRects ? &sourceRect : nullptr, useRects ? &destinationRect : nullptr, nullptr,
                     (selector & 0x40) != 0);
    return 0;
}
