#include "pictures/raster_row_source.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

#include "callbacks/callback_registry.h"
#include "colour/builtin_models.h"
#include "colour/colour_conversion.h"
#include "pictures/raster_reader.h"
#include "pictures/scitex_reader.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"

namespace {

RasterRowSource gSource;

// The pipeline's destination and the largest sum of a cell.
struct Pipeline {
    RasterPipelineSize size;
    std::uint32_t largestSum = 1;
    std::uint32_t channels = 1;
    bool lightSums = false;  // RGB sums are of light; grey and line art of darkness
    bool lab = false;        // CIELab sums, a and b offset by 0x80
    bool alpha = false;      // the cell's alpha goes into the rows
};
Pipeline gPipeline;

constexpr std::int16_t kNoMemory = -108;

// The number of 1 bits in each byte value, from the program's table when it
// is there.
const std::uint8_t* BitCounts() {
    static std::uint8_t table[256];
    static bool ready = false;
    if (!ready) {
        for (int i = 0; i < 256; ++i) table[i] = static_cast<std::uint8_t>(std::popcount(static_cast<unsigned>(i)));
        if (Handle counts = LoadResourceByType(MakeFourCharCode("UTIL"), 100); counts && GetHandleSize(counts) >= 256)
            std::memcpy(table, DerefHandle(counts), 256);
        ready = true;
    }
    return table;
}

// How a delivered row lays out its pixels.
struct RowLayout {
    std::uint32_t channels = 0;   // colour samples of a pixel
    std::uint32_t samples = 0;    // with the extra samples
    std::uint32_t bits = 0;
    bool alpha = false;
    std::uint32_t alphaIndex = 0;
    bool lab = false;
};

RowLayout LayoutOfRead() {
    const RasterReadSummary s = GetRasterReadSummary();
    RowLayout l;
    l.channels = s.photometric == 3 ? 3 : s.samplesPerPixel;
    l.samples = l.channels + s.extraSamples;
    l.bits = s.photometric == 3 && s.bitsPerSample == 1 ? 1 : s.bitsPerSample;
    l.alpha = s.extraSamples > 0 && s.alphaIndex != 0;
    l.alphaIndex = s.alphaIndex;
    l.lab = s.colorModel == kModelLab;
    return l;
}

// Sample k of pixel x as the bits the row stores, most significant first.
std::uint32_t BitSample(const std::uint8_t* row, std::uint64_t bitAt, std::uint32_t bits) {
    std::uint32_t v = 0;
    for (std::uint32_t i = 0; i < bits; ++i, ++bitAt) v = (v << 1) | ((row[bitAt / 8] >> (7 - bitAt % 8)) & 1u);
    return v;
}

// The 8-bit contribution of one stored sample (the high byte of a 16-bit
// one), the alpha channel's too.
std::uint32_t ByteSample(const RowLayout& l, const std::uint8_t* row, std::uint32_t x, std::uint32_t k) {
    const std::uint64_t index = std::uint64_t(x) * l.samples + k;
    if (l.bits == 8) return row[index];
    if (l.bits == 16) return row[index * 2 + 1];  // little-endian: the high byte second
    return BitSample(row, index * l.bits, l.bits);
}

std::uint32_t Curve(const RasterRowSource& src, std::uint32_t v) {
    return v < src.responseCurve.size() ? src.responseCurve[v] : v;
}

// The contribution of sample k of pixel x, by the picture's layout.
std::uint32_t Contribution(const RasterRowSource& src, const RowLayout& l, const std::uint8_t* row, std::uint32_t x,
                           std::uint32_t k) {
    const std::uint64_t index = std::uint64_t(x) * l.samples + k;
    const bool curve = !src.responseCurve.empty();
    if (l.channels == 1) {
        if (l.bits == 8) {
            const std::uint32_t b = row[index];
            return ((curve ? Curve(src, b) : b) & 0xFF) ^ (src.inversionMask & 0xFF);
        }
        if (l.bits == 16) {
            std::uint32_t v = std::uint32_t(row[index * 2]) | (std::uint32_t(row[index * 2 + 1]) << 8);
            v ^= src.inversionMask & 0xFFFF;
            return curve ? Curve(src, v) : v >> 8;
        }
        const std::uint32_t v = (BitSample(row, index * l.bits, l.bits) & src.sampleMask) ^ src.inversionMask;
        return curve ? Curve(src, v) : v;
    }
    std::uint32_t v;
    if (l.bits == 8) v = row[index];
    else if (l.bits == 16) v = row[index * 2 + 1];
    else v = BitSample(row, index * l.bits, l.bits) & src.sampleMask;
    // a and b of a CIELab picture are signed: neutral is 0.
    if (l.lab && (l.bits == 8 || l.bits == 16) && (k == 1 || k == 2)) v ^= 0x80;
    return v;
}

// The number of 1 bits among `count` bits of the row from bit `at`, after
// the inversion.
std::uint32_t CountBits(const std::uint8_t* row, std::uint64_t at, std::uint32_t count, bool invert) {
    const std::uint8_t* table = BitCounts();
    std::uint32_t n = 0;
    // Whole bytes and nibbles by the table, the rest bit by bit.
    while (count >= 8 && at % 8 == 0) {
        n += table[invert ? std::uint8_t(~row[at / 8]) : row[at / 8]];
        at += 8, count -= 8;
    }
    if (count >= 4 && at % 4 == 0) {
        std::uint8_t nibble = std::uint8_t((row[at / 8] >> (at % 8 == 0 ? 4 : 0)) & 15);
        if (invert) nibble ^= 15;
        n += table[nibble];
        at += 4, count -= 4;
    }
    for (; count > 0; --count, ++at) n += ((row[at / 8] >> (7 - at % 8)) & 1u) ^ (invert ? 1u : 0u);
    return n;
}

// One stored row: from the Scitex readers for their types, from the module
// that reads the picture's type when it answers its reading id, otherwise
// through the strip reader.
std::int16_t ReadStoredRow(std::uint8_t* row, bool keep) {
    const std::uint32_t type = GetRasterReadType();
    if (type == kPictureTypeScitex) return ReadCtPlanes(row);
    if (type == kPictureTypeLinework) return DecodeLineworkRow(row);
    const std::int32_t id = GetRasterModuleReadingId();
    if (id > 0 && IsCallbackSubscribed(id) > 0) {
        RasterModuleRowRecord record{0, 0, row, 0};
        DispatchModuleCallback(kTargetFirstEligible, id, &record);
        return record.error;
    }
    return ReadRasterFileRow(row, keep);
}

void AddRow(const RasterRowSource& src, const RowLayout& l, const std::uint8_t* row, std::uint16_t* sums) {
    const std::uint32_t reduced = src.cellWidth ? src.trimmedWidth / src.cellWidth : 0;
    const std::uint32_t per = l.channels + (l.alpha ? 1 : 0);
    for (std::uint32_t r = 0; r < reduced; ++r) {
        std::uint16_t* out = sums + std::size_t(r) * per;
        const std::uint32_t x0 = r * src.cellWidth;
        if (l.channels == 1 && l.bits == 1) {
            out[0] = std::uint16_t(out[0] + CountBits(row, std::uint64_t(x0) * l.samples, src.cellWidth,
                                                      src.inversionMask != 0));
            continue;
        }
        for (std::uint32_t x = x0; x < x0 + src.cellWidth; ++x) {
            std::uint32_t c = 0;
            for (std::uint32_t k = 0; k < l.samples; ++k) {
                if (l.alpha && k == l.alphaIndex) {
                    out[l.channels] = std::uint16_t(out[l.channels] | ByteSample(l, row, x, k));
                    continue;
                }
                if (c >= l.channels) continue;  // other extra samples are stepped over
                out[c] = std::uint16_t(out[c] + Contribution(src, l, row, x, k));
                ++c;
            }
        }
    }
}

}  // namespace

RasterRowSource PrepareRasterRowSource(std::uint32_t cellWidth, std::uint32_t cellLength, bool sumRows) {
    RasterRowSource src;
    const RasterReadSummary s = GetRasterReadSummary();
    const RowLayout l = LayoutOfRead();
    src.cellWidth = std::max<std::uint32_t>(cellWidth, 1);
    src.cellLength = std::max<std::uint32_t>(cellLength, 1);
    src.trimmedWidth = s.width / src.cellWidth * src.cellWidth;
    src.valuesPerRow = src.trimmedWidth / src.cellWidth * (l.channels + (l.alpha ? 1 : 0));
    src.sampleMask = l.bits >= 32 ? 0xFFFFFFFFu : (1u << l.bits) - 1;
    src.inversionMask = (s.readingFlags & kRasterInvertSamples) ? src.sampleMask : 0;
    src.flags = sumRows ? kRowsSummed : 0;
    if (l.bits == 8 && src.cellWidth == 1 && !l.alpha && l.samples == l.channels) {
        src.flags |= kStraightBytes;
        src.valuesPerRow = src.trimmedWidth * l.channels;
    }
    return src;
}

void SetRasterRowSource(const RasterRowSource& source) { gSource = source; }
const RasterRowSource& GetRasterRowSource() { return gSource; }

std::int16_t ReadRasterCellRow(std::uint16_t* sums) {
    RasterRowSource& src = gSource;
    ++src.rowsDelivered;
    const RasterReadSummary s = GetRasterReadSummary();
    const RowLayout l = LayoutOfRead();
    std::vector<std::uint8_t> row;
    try {
        row.assign(std::size_t(std::max(s.totalRowBytes, 1)), 0);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    std::uint32_t first = 0;
    if (sums && (src.flags & kStraightBytes)) {
        // The cell's first row goes straight in: one sum per byte.
        if (const std::int16_t e = ReadStoredRow(row.data(), true)) return e;
        for (std::uint32_t i = 0; i < src.valuesPerRow && i < row.size(); ++i)
            sums[i] = std::uint16_t(row[i] ^ (src.inversionMask & 0xFF));
        first = 1;
    } else if (sums) {
        std::fill(sums, sums + src.valuesPerRow, std::uint16_t(0));
    }
    for (std::uint32_t y = first; y < src.cellLength; ++y) {
        const bool keep = sums && (y == 0 || (src.flags & kRowsSummed));
        if (const std::int16_t e = ReadStoredRow(row.data(), keep)) return e;
        if (!keep) continue;
        if (src.flags & kStraightBytes) {
            for (std::uint32_t i = 0; i < src.valuesPerRow && i < row.size(); ++i)
                sums[i] = std::uint16_t(sums[i] + (row[i] ^ (src.inversionMask & 0xFF)));
        } else {
            AddRow(src, l, row.data(), sums);
        }
    }
    return 0;
}

std::int16_t ReadRasterChannelRow(std::uint8_t* values) {
    RasterRowSource& src = gSource;
    ++src.rowsDelivered;
    const RasterReadSummary s = GetRasterReadSummary();
    const RowLayout l = LayoutOfRead();
    const std::uint32_t reduced = src.trimmedWidth / src.cellWidth;
    if (values) std::fill(values, values + reduced, std::uint8_t(0));
    std::vector<std::uint8_t> row;
    try {
        row.assign(std::size_t(std::max(s.totalRowBytes, 1)), 0);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    const bool channel = values && l.alpha && l.bits != 1;
    for (std::uint32_t y = 0; y < src.cellLength; ++y) {
        const bool keep = channel && (y == 0 || (src.flags & kRowsSummed));
        if (const std::int16_t e = ReadStoredRow(row.data(), keep)) return e;
        if (!keep) continue;
        for (std::uint32_t r = 0; r < reduced; ++r)
            for (std::uint32_t x = r * src.cellWidth; x < (r + 1) * src.cellWidth; ++x)
                values[r] = std::uint8_t(values[r] | ByteSample(l, row.data(), x, l.alphaIndex));
    }
    return 0;
}

std::uint32_t ChooseReductionFactor(Fixed resolution, Fixed target, std::uint32_t cell, bool keepTarget) {
    cell = std::max<std::uint32_t>(cell, 1);
    if (target <= 0 || resolution <= 0) return cell;
    const std::int64_t res = resolution, want = target;
    std::int64_t f = 0;
    if (keepTarget) {
        f = 2 * std::int64_t(cell);
        while (res / f >= want) f += cell;
    } else {
        f = cell;
        std::int64_t best = 0x7FFFFFFF;
        for (;;) {
            const std::int64_t distance = std::abs(want - res / f);
            if (distance >= best) break;
            best = distance;
            f += cell;
        }
    }
    return std::uint32_t(std::max<std::int64_t>(f - cell, cell));
}

std::int16_t PicturePipeline(const PipelineRequest& request) {
    if (!IsRasterReadOpen()) return kNoMemory;
    const RasterReadSummary s = GetRasterReadSummary();
    RowLayout l = LayoutOfRead();
    const bool rgbOut = request.model == kModelRgb;
    const bool lineArt = !rgbOut && request.bitsPerComponent == 1;
    if (!rgbOut && request.model != kModelGray) return kNoMemory;
    if (l.channels != 1 && l.channels != 3 && l.channels != 4) return kNoMemory;
    const std::int16_t kind = lineArt ? kPipelineLineArt : rgbOut ? std::max<std::int16_t>(request.kind, 3) : kPipelineGrey;
    // Thresholded destinations search by single pixels.
    std::uint32_t cellH = std::max<std::uint32_t>(GetRasterTagValue(kTagCellWidth), 1);
    std::uint32_t cellV = std::max<std::uint32_t>(GetRasterTagValue(kTagCellLength), 1);
    SetRasterTag(kTagThreshholding, false, std::uint32_t(lineArt ? kPipelineLineArt : kPipelineGrey));
    if (lineArt) cellH = cellV = 1;
    std::uint32_t h = ChooseReductionFactor(s.xResolution, request.resolutionH, cellH, false);
    std::uint32_t v = ChooseReductionFactor(s.yResolution, request.resolutionV, cellV, false);
    // What one stored sample adds at most: a bit, a byte (the high one of a
    // 16-bit sample) or the sample itself.
    const std::uint32_t contribution = l.bits == 8 || l.bits == 16 ? 255 : (1u << l.bits) - 1;
    const std::uint64_t largest = contribution;
    if (lineArt) {
        h = std::min<std::uint32_t>(h, 16), v = std::min<std::uint32_t>(v, 16);
    } else {
        // A cell's sum fits in 16 bits.
        while (h > 1 && v > 1 && largest * h * v > 0xFFFF) --h, --v;
    }
    h = std::min(h, std::max<std::uint32_t>(s.width, 1));
    v = std::min(v, std::max<std::uint32_t>(s.height, 1));
    SetRasterTag(kTagCellWidth, false, h);
    SetRasterTag(kTagCellLength, false, v);
    ResetRasterStrips();
    RasterRowSource source = PrepareRasterRowSource(h, v, true);
    source.flags &= ~kStraightBytes;  // the sums are mapped, never copied
    source.valuesPerRow = source.trimmedWidth / source.cellWidth * (l.channels + (l.alpha ? 1 : 0));
    SetRasterRowSource(source);
    gPipeline = {};
    gPipeline.size = {s.width / h, s.height / v, kind, lineArt ? 0u : rgbOut ? 4u : 1u};
    gPipeline.largestSum = std::max<std::uint32_t>(contribution * h * v, 1);
    gPipeline.channels = l.channels;
    gPipeline.lightSums = l.channels == 3 && !l.lab;
    gPipeline.lab = l.lab && l.channels == 3;
    gPipeline.alpha = request.alphaIn && l.alpha && !lineArt;
    if (gPipeline.alpha && !rgbOut) gPipeline.size.bytesPerPixel = 2;
    return 0;
}

std::int16_t SetupRasterPipeline(Fixed resolutionH, Fixed resolutionV, std::int16_t kind, bool sixteenBit) {
    PipelineRequest request;
    request.resolutionH = resolutionH;
    request.resolutionV = resolutionV;
    request.destination = kPipelineDestinationScreen;
    request.model = kind == kPipelineLineArt || kind == kPipelineGrey ? kModelGray : kModelRgb;
    request.bitsPerComponent = kind == kPipelineLineArt ? 1 : 8;
    request.inverted = kind == kPipelineLineArt || kind == kPipelineGrey;
    request.leadingPad = request.model == kModelRgb;
    request.sixteenBit = sixteenBit;  // the 16-bit output belongs to printing, which does not read through here yet
    request.kind = kind;
    return PicturePipeline(request);
}

namespace {

// A cell's colour as bytes of light.
void CellRgb(const Pipeline& p, const std::uint16_t* cell, std::uint8_t rgb[3]) {
    const std::uint32_t s = p.largestSum;
    auto byteOf = [s](std::uint32_t sum) { return std::uint8_t((std::min(sum, s) * 255 + s / 2) / s); };
    if (p.channels == 1) {
        rgb[0] = rgb[1] = rgb[2] = std::uint8_t(255 - byteOf(cell[0]));
    } else if (p.channels == 4) {
        // Ink coverage by a plain conversion: each colour ink darkened by black.
        const std::uint32_t k = byteOf(cell[3]);
        for (int c = 0; c < 3; ++c) rgb[c] = std::uint8_t((255 - byteOf(cell[c])) * (255 - k) / 255);
    } else if (p.lab) {
        std::uint16_t lab[3], out[3];
        for (int c = 0; c < 3; ++c) lab[c] = std::uint16_t(byteOf(cell[c]) * 257);
        out[0] = out[1] = out[2] = lab[0];  // kept when the conversion has no curves
        LabToRgb(lab, out);
        for (int c = 0; c < 3; ++c) rgb[c] = std::uint8_t(out[c] >> 8);
    } else {
        for (int c = 0; c < 3; ++c) rgb[c] = byteOf(cell[c]);
    }
}

}  // namespace

std::int16_t FetchPipelineRow(std::uint8_t* dest) {
    if (!dest) return ReadRasterCellRow(nullptr);
    const Pipeline& p = gPipeline;
    const RasterRowSource& src = gSource;
    std::vector<std::uint16_t> sums;
    try {
        sums.assign(std::max<std::size_t>(src.valuesPerRow, 1), 0);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    if (const std::int16_t e = ReadRasterCellRow(sums.data())) return e;
    const std::uint32_t per = src.valuesPerRow / std::max<std::uint32_t>(p.size.width, 1);
    const std::uint32_t s = p.largestSum;
    for (std::uint32_t x = 0; x < p.size.width; ++x) {
        const std::uint16_t* cell = sums.data() + std::size_t(x) * per;
        const std::uint8_t alpha = p.alpha ? std::uint8_t(cell[p.channels]) : 0;
        if (p.size.kind >= 3) {
            std::uint8_t* out = dest + std::size_t(x) * 4;
            out[0] = alpha;
            CellRgb(p, cell, out + 1);
            continue;
        }
        // The cell's darkness, 0 to s.
        std::uint32_t dark = cell[0];
        if (p.lightSums) {
            dark = s - std::min<std::uint32_t>((std::uint32_t(cell[0]) + cell[1] + cell[2]) / 3, s);
        } else if (p.channels != 1) {
            std::uint8_t rgb[3];
            CellRgb(p, cell, rgb);
            dark = s - std::uint32_t((std::uint64_t(rgb[0] + rgb[1] + rgb[2]) * s) / (3 * 255));
        }
        dark = std::min(dark, s);
        if (p.size.kind == kPipelineLineArt) {
            const std::uint8_t bit = std::uint8_t(0x80 >> (x & 7));
            if (x % 8 == 0) dest[x / 8] = 0;
            if (dark < (s + 1) / 2) dest[x / 8] |= bit;
        } else if (p.alpha) {
            dest[x * 2] = std::uint8_t(255 - dark * 255 / s);
            dest[x * 2 + 1] = alpha;
        } else {
            dest[x] = std::uint8_t(255 - dark * 255 / s);
        }
    }
    return 0;
}

RasterPipelineSize GetRasterPipelineSize() { return gPipeline.size; }
