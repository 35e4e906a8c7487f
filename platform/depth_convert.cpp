// Pixel depth converters: scaling row converters from 1-, 4-, 8-, 16-, 24-
// and 32-bit sources to 1-, 4-, 8- and 24-bit output, with colour mapping
// through index maps and inverse tables and error-diffusion dithering.
#include <algorithm>
#include <cstring>

#include "platform/dib.h"
#include "platform/graphics_device.h"

namespace {

bool AllGrey(const sys::RgbQuad* colors, int count) {
    if (!colors || count < 256) return false;
    for (int i = 0; i < 256; ++i)
        if (colors[i].red != colors[i].green || colors[i].green != colors[i].blue) return false;
    return true;
}

// The output table that stands for the device: the current device's colours
// when it is indexed at the output depth, else the standard table.
std::vector<sys::RgbQuad> DeviceTable(int outputDepth, bool* isDevice) {
    std::vector<sys::RgbQuad> table;
    const GraphicsDevice* device = DeviceRecord(GetCurrentDevice());
    if (device && device->type != kDirectDevice && int(device->depth) == outputDepth) {
        const PixelMapRecord* map = DevicePixelMap(GetCurrentDevice());
        const int count = ColorTableCount(map->colorTable);
        table.resize(count);
        ColorSpecsToRGBQuads(ColorTableRecord(map->colorTable)->entries, table.data(), count);
        if (isDevice) *isDevice = true;
        return table;
    }
    const int count = StandardColorCount(outputDepth);
    table.resize(count);
    if (count) GetStandardColorTable(outputDepth, table.data());
    if (isDevice) *isDevice = false;
    return table;
}

void PrepareInverse(PixelConversionState& s, int deviceDepth) {
    const GraphicsDevice* device = DeviceRecord(GetCurrentDevice());
    if (device && device->type != kDirectDevice && int(device->depth) == deviceDepth && device->inverseTable &&
        GetHandleSize(device->inverseTable) >= std::int32_t(sizeof(InverseColorTable))) {
        std::memcpy(s.inverse, DerefHandleAs<InverseColorTable>(device->inverseTable)->indexes, 4096);
        return;
    }
    const std::uint8_t* program = GetProgramInverseTable();
    sys::RgbQuad standard[256];
    GetStandardColorTable(8, standard);
    if (program) std::memcpy(s.inverse, program, 4096);
    const bool standardOutput = s.outputDepth == 8 && s.outputColors.size() == 256 &&
                                std::equal(s.outputColors.begin(), s.outputColors.end(), standard,
                                           [](const sys::RgbQuad& a, const sys::RgbQuad& b) {
                                               return a.red == b.red && a.green == b.green && a.blue == b.blue;
                                           });
    if (standardOutput && program) return;
    const int count = int(s.outputColors.size());
    for (int key = 0; key < 4096; ++key) {
        sys::RgbQuad c;
        if (program) {
            c = standard[program[key]];
        } else {
            c = sys::RgbQuad{std::uint8_t((key & 15) * 17), std::uint8_t(((key >> 4) & 15) * 17),
                             std::uint8_t((key >> 8) * 17), 0};
        }
        s.inverse[key] = std::uint8_t(FindNearestColor(s.outputColors.data(), count, c));
    }
}

// Reads one source pixel: an index for indexed sources, else 0x00RRGGBB.
std::uint32_t ReadPixel(const std::uint8_t* row, int x, int depth) {
    switch (depth) {
        case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
        case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
        case 8: return row[x];
        case 16: {
            const std::uint16_t v = std::uint16_t(row[2 * x] | row[2 * x + 1] << 8);  // 5-5-5
            const std::uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
            return (r << 3 | r >> 2) << 16 | (g << 3 | g >> 2) << 8 | (b << 3 | b >> 2);
        }
        case 24: return std::uint32_t(row[3 * x + 2]) << 16 | std::uint32_t(row[3 * x + 1]) << 8 | row[3 * x];
        case 32: return std::uint32_t(row[4 * x + 2]) << 16 | std::uint32_t(row[4 * x + 1]) << 8 | row[4 * x];
        default: return 0;
    }
}

void WritePixel(std::uint8_t* row, int x, int depth, std::uint32_t value) {
    switch (depth) {
        case 1:
            if (value & 1) row[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
            else row[x >> 3] &= std::uint8_t(~(0x80 >> (x & 7)));
            break;
        case 4:
            row[x >> 1] = (x & 1) ? std::uint8_t((row[x >> 1] & 0xF0) | (value & 15))
                                  : std::uint8_t((row[x >> 1] & 0x0F) | (value & 15) << 4);
            break;
        case 8: row[x] = std::uint8_t(value); break;
        default:
            row[3 * x] = std::uint8_t(value);
            row[3 * x + 1] = std::uint8_t(value >> 8);
            row[3 * x + 2] = std::uint8_t(value >> 16);
            break;
    }
}

bool IsDither(PixelConverter c) {
    return c == PixelConverter::GreyDither || c == PixelConverter::GreyDitherRle || c == PixelConverter::ColorDither ||
           c == PixelConverter::ColorDitherRle || c == PixelConverter::Dither24 || c == PixelConverter::Dither4 ||
           c == PixelConverter::Dither4Rle;
}

bool IsCopy(PixelConverter c) {
    return c == PixelConverter::Copy1 || c == PixelConverter::Copy4 || c == PixelConverter::Copy8 ||
           c == PixelConverter::Copy24 || c == PixelConverter::CopyRle4 || c == PixelConverter::CopyRle8;
}

}  // namespace

PixelConverter SelectPixelConverter(PixelConversionState& s, int sourceDepth, const sys::RgbQuad* sourceColors,
                                    int sourceColorCount, int outputDepth, const sys::RgbQuad* outputColors,
                                    int outputColorCount, int deviceDepth, bool runLength, bool dither,
                                    bool usePaletteIndices, bool luminance) {
    (void)usePaletteIndices;
    s.sourceDepth = sourceDepth;
    const bool deviceTable = !outputColors;
    bool tableIsDevice = false;
    if (outputColors) s.outputColors.assign(outputColors, outputColors + outputColorCount);
    else s.outputColors = DeviceTable(outputDepth, &tableIsDevice);
    s.sourceColors.assign(sourceColors, sourceColors + (sourceColors ? sourceColorCount : 0));
    const int indexedCount = sourceDepth <= 8 ? (1 << sourceDepth) : 0;
    s.sourceColors.resize(indexedCount);
    s.outputDepth = outputDepth;
    // 1. No conversion: the converter only scales.
    bool identical = outputDepth == sourceDepth && sourceDepth <= 8 &&
                     int(s.outputColors.size()) >= indexedCount && (!deviceTable || tableIsDevice || deviceDepth > 8);
    for (int i = 0; identical && i < indexedCount; ++i)
        identical = s.sourceColors[i].red == s.outputColors[i].red && s.sourceColors[i].green == s.outputColors[i].green &&
                    s.sourceColors[i].blue == s.outputColors[i].blue;
    // Standing for the device, an output shallower than the device can show
    // the source's own colours; it is not reduced to the output depth's table.
    const bool shallowerThanDevice = deviceTable && outputDepth < deviceDepth;
    if (deviceDepth > 8 || identical || shallowerThanDevice) {
        s.outputDepth = sourceDepth > 8 ? 24 : sourceDepth;
        if (sourceDepth <= 8) {
            s.outputColors = s.sourceColors;
            // On an indexed device deeper than the output each colour becomes
            // the nearest one the device's palette holds.
            const GraphicsDevice* device = DeviceRecord(GetCurrentDevice());
            if (deviceTable && outputDepth < deviceDepth && device && device->type != kDirectDevice &&
                int(device->depth) == deviceDepth) {
                const std::vector<sys::RgbQuad> palette = DeviceTable(deviceDepth, nullptr);
                for (auto& c : s.outputColors)
                    if (!palette.empty()) c = palette[std::size_t(FindNearestColor(palette.data(), int(palette.size()), c))];
            }
        } else {
            s.outputColors.clear();
        }
        switch (sourceDepth) {
            case 1: return PixelConverter::Copy1;
            case 4: return runLength ? PixelConverter::CopyRle4 : PixelConverter::Copy4;
            case 8: return runLength ? PixelConverter::CopyRle8 : PixelConverter::Copy8;
            default: return PixelConverter::Copy24;
        }
    }
    const int outCount = int(s.outputColors.size());
    if (dither) {
        s.errorRow.clear();
        PrepareInverse(s, deviceDepth);
        if (sourceDepth == 8 && AllGrey(s.sourceColors.data(), int(s.sourceColors.size()))) {
            for (int level = 0; level < 256; ++level)
                s.indexMap[level] = std::uint8_t(FindNearestGrey(s.outputColors.data(), outCount, level));
            return runLength ? PixelConverter::GreyDitherRle : PixelConverter::GreyDither;
        }
        if (sourceDepth == 8) return runLength ? PixelConverter::ColorDitherRle : PixelConverter::ColorDither;
        if (sourceDepth > 8) return PixelConverter::Dither24;
        return runLength ? PixelConverter::Dither4Rle : PixelConverter::Dither4;
    }
    if (sourceDepth <= 8) {
        for (int i = 0; i < indexedCount; ++i)
            s.indexMap[i] = std::uint8_t(luminance ? FindNearestByLuminance(s.outputColors.data(), outCount, s.sourceColors[i])
                                                   : FindNearestColor(s.outputColors.data(), outCount, s.sourceColors[i]));
        const int sum = sourceDepth + outputDepth;
        if (runLength) {
            if (sourceDepth == 4) return outputDepth == 1 ? PixelConverter::Rle4To1 : PixelConverter::Rle4To4;
            return outputDepth == 1 ? PixelConverter::Rle8To1 : PixelConverter::Rle8To8;
        }
        switch (sum) {
            case 2: return PixelConverter::Map1To1;
            case 5: return PixelConverter::Map4To1;
            case 8: return PixelConverter::Map4To4;
            case 9: return PixelConverter::Map8To1;
            default: return PixelConverter::Map8To8;
        }
    }
    PrepareInverse(s, deviceDepth);
    return outputDepth == 1 ? PixelConverter::Map24To1 : PixelConverter::Map24ToIndexed;
}

void RunPixelConverter(PixelConverter converter, PixelConversionState& s) {
    if (converter == PixelConverter::None) return;
    const int outDepth = s.outputDepth;
    const bool dither = IsDither(converter);
    const bool copy = IsCopy(converter);
    const bool grey = converter == PixelConverter::GreyDither || converter == PixelConverter::GreyDitherRle;
    const int margin = dither ? s.leftMargin : 0;
    const int total = s.pixelCount + margin + (dither ? s.rightMargin : 0);
    if (dither && s.errorRow.size() < std::size_t(3 * (total + 2))) s.errorRow.assign(std::size_t(3 * (total + 2)), 0);
    std::vector<std::int32_t> nextErrors;
    const std::uint8_t* previousOutput = nullptr;
    std::int32_t previousSourceRow = -1;
    for (; s.rows > 0 && !s.ended; --s.rows) {
        const std::int32_t sourceRowIndex = s.verticalPosition >> 16;
        std::uint8_t* out = s.output;
        if (!dither && s.repeatLength && previousOutput && sourceRowIndex == previousSourceRow) {
            std::memcpy(out, previousOutput, s.repeatLength);
            ++s.rowsRepeated;
        } else {
            const std::uint8_t* row = s.sourceRow + std::ptrdiff_t(sourceRowIndex) * s.sourceRowBytes;
            ++s.rowsConverted;
            if (dither) nextErrors.assign(s.errorRow.size(), 0);
            Fixed hpos = s.horizontalStart - Fixed(margin) * s.horizontalStep;
            std::uint32_t lastValue = 0xFFFFFFFF, lastResult = 0;
            for (int i = -margin; i < s.pixelCount + (dither ? s.rightMargin : 0); ++i, hpos += s.horizontalStep) {
                const int x = std::clamp<int>(hpos >> 16, 0, std::max(0, s.sourceWidth - 1));
                const std::uint32_t v = ReadPixel(row, x, s.sourceDepth);
                std::uint32_t result;
                if (copy) {
                    if (outDepth > 8 && s.sourceDepth <= 8) {
                        const sys::RgbQuad c = (v & 0xFF) < s.sourceColors.size() ? s.sourceColors[v & 0xFF] : sys::RgbQuad{};
                        result = std::uint32_t(c.red) << 16 | std::uint32_t(c.green) << 8 | c.blue;
                    } else {
                        result = v;
                    }
                } else if (!dither) {
                    if (s.sourceDepth <= 8) {
                        result = s.indexMap[v & 0xFF];
                    } else if (v == lastValue) {
                        result = lastResult;
                    } else {
                        result = s.inverse[InverseKey(int(v >> 16), int(v >> 8) & 0xFF, int(v) & 0xFF)];
                        if (outDepth == 1) result &= 1;
                        lastValue = v, lastResult = result;
                    }
                } else {
                    int r, g, b;
                    if (s.sourceDepth <= 8) {
                        const sys::RgbQuad& c = s.sourceColors[v & 0xFF];
                        r = c.red, g = c.green, b = c.blue;
                    } else {
                        r = int(v >> 16), g = int(v >> 8) & 0xFF, b = int(v) & 0xFF;
                    }
                    const int k = 3 * (i + margin + 1);
                    r = std::clamp(r + s.errorRow[k] / 16, 0, 255);
                    g = std::clamp(g + s.errorRow[k + 1] / 16, 0, 255);
                    b = std::clamp(b + s.errorRow[k + 2] / 16, 0, 255);
                    result = grey ? s.indexMap[r] : s.inverse[InverseKey(r, g, b)];
                    const sys::RgbQuad chosen = result < s.outputColors.size() ? s.outputColors[result] : sys::RgbQuad{};
                    const int er = r - chosen.red, eg = g - chosen.green, eb = b - chosen.blue;
                    const int e[3] = {er, eg, eb};
                    for (int c = 0; c < 3; ++c) {
                        s.errorRow[k + 3 + c] += 7 * e[c];
                        nextErrors[k - 3 + c] += 3 * e[c];
                        nextErrors[k + c] += 5 * e[c];
                        nextErrors[k + 3 + c] += e[c];
                    }
                }
                if (i >= 0 && i < s.pixelCount) WritePixel(out, i + s.outputOffset, outDepth, result);
            }
            if (dither) s.errorRow.swap(nextErrors);
            previousOutput = out;
            previousSourceRow = sourceRowIndex;
        }
        s.output += s.outputRowBytes;
        s.verticalPosition += s.verticalStep;
    }
}
