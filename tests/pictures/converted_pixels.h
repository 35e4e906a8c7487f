// The pixels of converted bitmap data as top-down RGB bytes, for comparing
// with the referee.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "pictures/picture_file.h"
#include "platform/dib.h"
#include "platform/memory.h"

inline std::vector<std::uint8_t> ConvertedRgb(Handle data) {
    std::vector<std::uint8_t> out;
    if (data == kNoHandle) return out;
    const auto* bytes = static_cast<const std::uint8_t*>(DerefHandle(data));
    const std::size_t size = std::size_t(GetHandleSize(data));
    sys::BitmapInfoHeader h;
    std::memcpy(&h, bytes + kBitmapInfoOffset, 40);
    std::uint32_t offBits = 0;
    std::memcpy(&offBits, bytes + kBitmapFileHeaderOffset + 10, 4);
    const std::uint8_t* table = bytes + kBitmapInfoOffset + 40;
    std::uint32_t masks[3] = {0x7C00, 0x3E0, 0x1F};
    if (h.compression == 3) {
        std::memcpy(masks, table, 12);
        table += 12;
    }
    const std::uint8_t* pixels = bytes + kBitmapFileHeaderOffset + offBits;
    std::vector<std::uint8_t> decoded;
    const std::int32_t rowBytes = (h.width * h.bitCount + 31) / 32 * 4;
    if (h.compression == 1 || h.compression == 2) {
        DecodeRleRows(h, pixels, size - (kBitmapFileHeaderOffset + offBits), decoded);
        decoded.resize(std::size_t(rowBytes) * std::size_t(h.height), 0);
        pixels = decoded.data();
    }
    auto expand = [](std::uint32_t v, std::uint32_t mask) {
        int shift = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        int width = 0;
        while (mask >> width) ++width;
        // The bits repeated to fill the byte, as ImageMagick widens them.
        const std::uint32_t c = (v >> shift) & mask;
        if (width >= 8) return std::uint8_t(c >> (width - 8));
        return std::uint8_t(c << (8 - width) | c >> (2 * width - 8));
    };
    for (std::int32_t y = h.height - 1; y >= 0; --y) {
        const std::uint8_t* row = pixels + std::size_t(y) * std::size_t(rowBytes);
        for (std::int32_t x = 0; x < h.width; ++x) {
            std::uint8_t rgb[3];
            if (h.bitCount <= 8) {
                const std::uint32_t bit = std::uint32_t(x) * h.bitCount;
                const std::uint32_t index = (row[bit / 8] >> (8 - h.bitCount - bit % 8)) & ((1u << h.bitCount) - 1);
                rgb[0] = table[index * 4 + 2];
                rgb[1] = table[index * 4 + 1];
                rgb[2] = table[index * 4];
            } else if (h.bitCount == 16) {
                const std::uint32_t v = row[x * 2] | row[x * 2 + 1] << 8;
                for (int k = 0; k < 3; ++k) rgb[k] = expand(v, masks[k]);
            } else {
                const int n = h.bitCount / 8;
                rgb[0] = row[x * n + 2];
                rgb[1] = row[x * n + 1];
                rgb[2] = row[x * n];
            }
            out.insert(out.end(), rgb, rgb + 3);
        }
    }
    return out;
}
