#include "pictures/raster_preview.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "pictures/raster_reader.h"
#include "ui/progress.h"

namespace {

constexpr std::int16_t kErrorMemoryFull = -108;

// Where each row's diffusion error starts, by the file row.
constexpr std::int32_t kRowStartErrors[16] = {3, -1, 4, -6, 1, -2, 5, -5, 6, -3, 2, -1, 6, -6, 4, -2};

// The 16-level grey nearest below or above the value and the running
// error, as a level byte whose nibbles are equal.
std::uint8_t DiffuseGrey(std::uint8_t value, std::int32_t* error) {
    const std::int32_t wanted = std::clamp<std::int32_t>(value + *error, -16, 271);
    const std::int32_t v = std::clamp<std::int32_t>(wanted, 0, 255);
    const std::uint8_t level = wanted < 0 ? 0 : wanted > 255 ? 0xFF : std::uint8_t((v & 0xF0) | (v >> 4));
    *error = value + *error - level;
    return level;
}

// One delivered row as RGB (or grey in the red byte), the way the reader
// lays its samples out.
void RowToRgb(const RasterReadSummary& s, const std::uint8_t* row, std::uint32_t x, std::uint8_t rgb[3]) {
    if (s.photometric == 3 && s.bitsPerSample == 4) {
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t bit = x * 12 + std::uint32_t(k) * 4;
            rgb[k] = std::uint8_t(((row[bit / 8] >> (4 - bit % 8)) & 15) * 17);
        }
        return;
    }
    if (s.colorModel == kColorModelGrey && s.bitsPerSample < 8) {
        const std::uint32_t b = s.bitsPerSample, bit = x * b;
        std::uint32_t v = (row[bit / 8] >> (8 - b - bit % 8)) & ((1u << b) - 1);
        if (s.photometric == 0) v = (1u << b) - 1 - v;
        rgb[0] = rgb[1] = rgb[2] = std::uint8_t(v * 255 / ((1u << b) - 1));
        return;
    }
    const std::uint32_t channels = s.photometric == 3 ? 3 : s.samplesPerPixel;
    const std::uint32_t n = channels + s.extraSamples;
    const std::uint32_t b = s.bitsPerSample;
    // 16-bit samples come little-endian: their high byte is the second.
    // Other depths are read from the row's bit stream, most significant bit
    // first, and scaled to 8 bits.
    auto sample = [&](std::uint32_t k) {
        std::uint8_t v;
        if (b == 8 || b == 16) {
            v = row[(x * n + k) * (b / 8) + (b / 8 - 1)];
        } else {
            const std::uint64_t at = (std::uint64_t(x) * n + k) * b;
            std::uint32_t bits = 0;
            for (std::uint32_t i = 0; i < b; ++i)
                bits = bits << 1 | ((row[(at + i) / 8] >> (7 - (at + i) % 8)) & 1u);
            const std::uint32_t largest = (1u << b) - 1;
            v = std::uint8_t((bits * 255 + largest / 2) / largest);
        }
        return s.photometric == 0 ? std::uint8_t(255 - v) : v;
    };
    if (s.colorModel == kColorModelCmyk && channels >= 4) {
        const unsigned k = sample(3);
        for (int c = 0; c < 3; ++c) rgb[c] = std::uint8_t((255 - sample(std::uint32_t(c))) * (255 - k) / 255);
    } else if (channels >= 3) {
        for (int c = 0; c < 3; ++c) rgb[c] = sample(std::uint32_t(c));
    } else {
        rgb[0] = rgb[1] = rgb[2] = sample(0);
    }
}

}  // namespace

std::int16_t BuildRasterPreview(PictureFileInfo* info, bool fullGrey, bool interactive) {
    const RasterReadSummary s = GetRasterReadSummary();
    if (s.width == 0 || s.height == 0 || s.totalRowBytes <= 0) return kRasterEmptyStrip;
    std::int32_t step = 1;
    while (std::int64_t(s.width / step) * (s.height / step) > kLargestRasterPreviewPixels) ++step;
    const std::int32_t width = std::max<std::int32_t>(std::int32_t(s.width) / step, 1);
    const std::int32_t height = std::max<std::int32_t>(std::int32_t(s.height) / step, 1);
    const bool lineArt = s.colorModel == kColorModelGrey && s.bitsPerSample == 1;
    const bool grey = s.colorModel == kColorModelGrey && s.photometric != 3;
    // A palette picture keeps its own colours as indexes of 8 bits; its
    // expanded rows find their index again by colour.
    const std::vector<std::uint32_t> palette =
        s.photometric == 3 && s.extraSamples == 0 ? GetRasterPalette() : std::vector<std::uint32_t>{};
    const bool indexed = !palette.empty() && palette.size() <= 256;
    std::unordered_map<std::uint32_t, std::uint8_t> indexOf;
    if (indexed)
        for (std::size_t i = palette.size(); i-- > 0;) indexOf[palette[i]] = std::uint8_t(i);
    const int bits = lineArt ? 1 : grey ? (fullGrey ? 8 : 4) : indexed ? 8 : 24;
    const std::int32_t colors = lineArt ? 2 : grey ? (fullGrey ? 256 : 16) : indexed ? 256 : 0;
    ConvertedBitmapLayout layout;
    if (!LayoutConvertedBitmap(width, height, bits, colors, &layout)) return kErrorMemoryFull;
    // Both resolutions are the picture's horizontal one over the reduction,
    // in pixels per metre.
    const std::int64_t dpi = ((std::int64_t(s.xResolution) / step) + 0x8000) >> 16;
    const std::int32_t ppm = std::int32_t(std::min<std::int64_t>(dpi * 3937 / 100, 0x7FFFFFFF));
    Handle data = NewConvertedBitmap(layout, ppm, ppm);
    if (data == kNoHandle) return kErrorMemoryFull;
    auto* bytes = DerefHandleAs<std::uint8_t>(data);
    std::uint8_t* table = bytes + kBitmapInfoOffset + 40;
    for (std::int32_t i = 0; i < colors; ++i) {
        if (indexed) {
            // Blue, green, red; 4-bit levels widened to bytes.
            const std::uint32_t c = std::size_t(i) < palette.size() ? palette[std::size_t(i)] : 0;
            const bool levels4 = s.bitsPerSample == 4;
            for (int k = 0; k < 3; ++k)
                table[i * 4 + k] = levels4 ? std::uint8_t(((c >> (4 * k)) & 15) * 17) : std::uint8_t(c >> (8 * k));
            continue;
        }
        const std::uint8_t v = std::uint8_t(lineArt ? i * 255 : bits == 4 ? i * 17 : i);
        table[i * 4] = table[i * 4 + 1] = table[i * 4 + 2] = v;
    }
    auto* head = DerefHandleAs<ConvertedPictureHeader>(data);
    if (bits == 24) {
        head->flags = kPictureFlagDirect;
        head->lineArtMode = kLineArtDirect;
    }
    std::vector<std::uint8_t> row(std::size_t(s.totalRowBytes) + 16);
    ResetRasterStrips();
    std::int16_t error = 0;
    for (std::uint32_t y = 0; y < s.height && error == 0; ++y) {
        // Escape between rows ends the build; an interactive one shows its progress.
        if (CheckUserInterrupt(interactive ? std::int32_t(y) : -1, std::int32_t(s.height)) != 0) {
            error = kPreviewCancelled;
            break;
        }
        error = ReadRasterFileRow(row.data(), y % std::uint32_t(step) == 0);
        if (error != 0 || y % std::uint32_t(step) != 0) continue;
        const std::int32_t out = std::int32_t(y) / step;
        if (out >= height) continue;
        std::int32_t error4 = kRowStartErrors[y % 16];
        // Re-read: a grown handle may have moved.
        bytes = DerefHandleAs<std::uint8_t>(data);
        std::uint8_t* dest = bytes + kBitmapFileHeaderOffset + layout.offsetOfBits +
                             std::int64_t(height - 1 - out) * layout.rowBytes;
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint8_t rgb[3];
            RowToRgb(s, row.data(), std::uint32_t(x * step), rgb);
            if (indexed) {
                const std::uint32_t key = s.bitsPerSample == 4
                                              ? std::uint32_t(rgb[0] / 17) << 8 | std::uint32_t(rgb[1] / 17) << 4 | rgb[2] / 17
                                              : std::uint32_t(rgb[0]) << 16 | std::uint32_t(rgb[1]) << 8 | rgb[2];
                const auto found = indexOf.find(key);
                dest[x] = found != indexOf.end() ? found->second : 0;
            } else if (bits == 1) {
                if (rgb[0] >= 128) dest[x / 8] |= std::uint8_t(0x80 >> (x % 8));
            } else if (bits == 8) {
                dest[x] = rgb[0];
            } else if (bits == 4) {
                const std::uint8_t level = DiffuseGrey(rgb[0], &error4);
                dest[x / 2] |= std::uint8_t((x & 1) ? (level >> 4) : (level & 0xF0));
            } else {
                dest[x * 3] = rgb[2], dest[x * 3 + 1] = rgb[1], dest[x * 3 + 2] = rgb[0];
            }
        }
    }
    if (error != 0) {
        FreeHandle(data);
        return error;
    }
    info->data = data;
    // The preview's pixels over the picture's size in points.
    if (info->boundsRight > info->boundsLeft)
        info->horizontalScale = Fixed((std::int64_t(width) << 32) / (std::int64_t(info->boundsRight - info->boundsLeft)));
    if (info->boundsBottom > info->boundsTop)
        info->verticalScale = Fixed((std::int64_t(height) << 32) / (std::int64_t(info->boundsBottom - info->boundsTop)));
    return 0;
}
