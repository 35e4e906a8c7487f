#include "pictures/raster_row_source.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "callbacks/callback_registry.h"
#include "colour/builtin_models.h"
#include "colour/colour_conversion.h"
#include "pictures/raster_reader.h"
#include "pictures/scitex_reader.h"
#include "platform/memory.h"
#include "model/item_services.h"
#include "platform/resource_manager.h"

namespace {

RasterRowSource gSource;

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

// Samples that are plain bytes, one a channel: a cell's sum is only the sum
// of its bytes.
bool PlainBytes(const RasterRowSource& src, const RowLayout& l) {
    return l.bits == 8 && !l.alpha && l.samples == l.channels && src.responseCurve.empty() && !l.lab;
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

// Plain-byte cell rows are summed down the columns first, one 16-bit sum a
// stored byte, and across each cell once its rows are in: both passes run
// straight through memory. The sums wrap at 16 bits as the cells' own do,
// so the order of the additions changes no sum.
std::vector<std::uint16_t> gColumns;

void StartColumns(std::uint16_t* columns, const std::uint8_t* row, std::size_t n, std::uint8_t invert) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i flip = _mm_set1_epi8(char(invert)), zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i)), flip);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(columns + i), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(columns + i + 8), _mm_unpackhi_epi8(bytes, zero));
    }
#endif
    for (; i < n; ++i) columns[i] = std::uint16_t(row[i] ^ invert);
}

void AddColumns(std::uint16_t* columns, const std::uint8_t* row, std::size_t n, std::uint8_t invert) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i flip = _mm_set1_epi8(char(invert)), zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i)), flip);
        auto* low = reinterpret_cast<__m128i*>(columns + i);
        auto* high = reinterpret_cast<__m128i*>(columns + i + 8);
        _mm_storeu_si128(low, _mm_add_epi16(_mm_loadu_si128(low), _mm_unpacklo_epi8(bytes, zero)));
        _mm_storeu_si128(high, _mm_add_epi16(_mm_loadu_si128(high), _mm_unpackhi_epi8(bytes, zero)));
    }
#endif
    for (; i < n; ++i) columns[i] = std::uint16_t(columns[i] + (row[i] ^ invert));
}

// The column sums of each cell of N channels added into the cell's sums.
template <std::uint32_t N>
void SumCells(const std::uint16_t* columns, std::uint32_t reduced, std::uint32_t cell, std::uint16_t* sums) {
    for (std::uint32_t r = 0; r < reduced; ++r) {
        const std::uint16_t* in = columns + std::size_t(r) * cell * N;
        std::uint32_t total[N] = {};
        for (std::uint32_t x = 0; x < cell; ++x)
            for (std::uint32_t c = 0; c < N; ++c) total[c] += in[std::size_t(x) * N + c];
        for (std::uint32_t c = 0; c < N; ++c) sums[std::size_t(r) * N + c] = std::uint16_t(total[c]);
    }
}

void SumCells(const std::uint16_t* columns, std::uint32_t reduced, std::uint32_t cell, std::uint32_t n,
              std::uint16_t* sums) {
    switch (n) {
        case 1: return SumCells<1>(columns, reduced, cell, sums);
        case 3: return SumCells<3>(columns, reduced, cell, sums);
        case 4: return SumCells<4>(columns, reduced, cell, sums);
        default: break;
    }
    for (std::uint32_t r = 0; r < reduced; ++r)
        for (std::uint32_t c = 0; c < n; ++c) {
            std::uint32_t total = 0;
            for (std::uint32_t x = 0; x < cell; ++x) total += columns[(std::size_t(r) * cell + x) * n + c];
            sums[std::size_t(r) * n + c] = std::uint16_t(total);
        }
}

// The stored row being read: the pipeline's decoder row buffer when it made
// one, else a buffer of this call's own.
struct RowBuffer {
    std::vector<std::uint8_t> own;
    std::uint8_t* data = nullptr;
    std::size_t size = 0;
    bool Take(const RasterRowSource& src, const RasterReadSummary& s) {
        size = std::size_t(std::max(s.totalRowBytes, 1));
        if (src.rowBuffer) {
            data = src.rowBuffer;
            return true;
        }
        try {
            own.assign(size, 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        data = own.data();
        return true;
    }
};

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
    RowBuffer row;
    if (!row.Take(src, s)) return kNoMemory;
    const std::uint8_t invert = std::uint8_t(src.inversionMask & 0xFF);
    if (sums && (src.flags & kStraightBytes)) {
        // One sum per byte.
        const std::size_t n = std::min<std::size_t>(src.valuesPerRow, row.size);
        for (std::uint32_t y = 0; y < src.cellLength; ++y) {
            const bool keep = y == 0 || (src.flags & kRowsSummed);
            if (const std::int16_t e = ReadStoredRow(row.data, keep)) return e;
            if (!keep) continue;
            if (y == 0) StartColumns(sums, row.data, n, invert);
            else AddColumns(sums, row.data, n, invert);
        }
        return 0;
    }
    if (sums && PlainBytes(src, l) && src.cellWidth != 0) {
        const std::uint32_t reduced = src.trimmedWidth / src.cellWidth;
        const std::size_t n = std::size_t(reduced) * src.cellWidth * l.channels;
        // Cells one pixel wide: the column sums are the cells' sums.
        const bool narrow = src.cellWidth == 1 && n <= src.valuesPerRow;
        if (!narrow && gColumns.size() < n) {
            try {
                gColumns.resize(n);
            } catch (const std::bad_alloc&) {
                return kNoMemory;
            }
        }
        // Only a grey picture's samples are inverted here.
        const std::uint8_t flip = l.channels == 1 ? invert : 0;
        for (std::uint32_t y = 0; y < src.cellLength; ++y) {
            const bool keep = y == 0 || (src.flags & kRowsSummed);
            if (const std::int16_t e = ReadStoredRow(row.data, keep)) return e;
            if (!keep) continue;
            std::uint16_t* columns = narrow ? sums : gColumns.data();
            if (y == 0) StartColumns(columns, row.data, n, flip);
            else AddColumns(columns, row.data, n, flip);
        }
        if (!narrow) SumCells(gColumns.data(), reduced, src.cellWidth, l.channels, sums);
        const std::size_t filled = std::size_t(reduced) * l.channels;
        if (filled < src.valuesPerRow) std::fill(sums + filled, sums + src.valuesPerRow, std::uint16_t(0));
        return 0;
    }
    if (sums) std::fill(sums, sums + src.valuesPerRow, std::uint16_t(0));
    for (std::uint32_t y = 0; y < src.cellLength; ++y) {
        const bool keep = sums && (y == 0 || (src.flags & kRowsSummed));
        if (const std::int16_t e = ReadStoredRow(row.data, keep)) return e;
        if (keep) AddRow(src, l, row.data, sums);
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
    RowBuffer row;
    if (!row.Take(src, s)) return kNoMemory;
    const bool channel = values && l.alpha && l.bits != 1;
    for (std::uint32_t y = 0; y < src.cellLength; ++y) {
        const bool keep = channel && (y == 0 || (src.flags & kRowsSummed));
        if (const std::int16_t e = ReadStoredRow(row.data, keep)) return e;
        if (!keep) continue;
        for (std::uint32_t r = 0; r < reduced; ++r)
            for (std::uint32_t x = r * src.cellWidth; x < (r + 1) * src.cellWidth; ++x)
                values[r] = std::uint8_t(values[r] | ByteSample(l, row.data, x, l.alphaIndex));
    }
    return 0;
}

std::int16_t SetupRasterPipeline(Fixed resolutionH, Fixed resolutionV, std::int16_t kind, bool sixteenBit) {
    PipelineRequest request{};
    request.resolutionH = resolutionH;
    request.resolutionV = resolutionV;
    request.options = GetOutputMode() == kOutputPostScript ? kPipelineKeepTarget | kPipelineScratchRow : kPipelineScratchRow;
    const bool grey = kind == kPipelineLineArt || kind == kPipelineGrey;
    if (sixteenBit) {
        const FourCharCode model = GetPipelineSourceModel();
        request.destination = kPipelineDestinationOwnSpace;
        request.model = model == kModelGray || model == kModelRgb ? model : kModelCmyk;
    } else {
        request.destination = kPipelineDestinationScreen;
        request.model = grey ? kModelGray : kModelRgb;
    }
    PixelLayout& layout = request.layout;
    layout.bits = kind == kPipelineLineArt ? 1 : sixteenBit ? 16 : 8;
    const bool alpha = request.model == kModelGray && kind != kPipelineLineArt && IsRasterReadOpen() &&
                       GetRasterReadSummary().keepAlpha;
    if (alpha) {
        layout.extraChannels = 1;
        layout.extraPlacement = 1;
        layout.extraKinds[0] = 2;
    }
    if (request.model == kModelRgb && layout.bits == 8 && !alpha) layout.leadingPad = 1;
    layout.inverted = grey ? 1 : 0;
    layout.alignment = 1;
    request.kind = kind;
    request.sixteenBit = sixteenBit ? 1 : 0;
    return PicturePipeline(request);
}

std::int16_t FetchPipelineRow(std::uint8_t* dest) {
    RasterBandRequest band{};
    if (!dest) band.flags = kBandSkipRow;
    if (const std::int16_t e = ReadRasterBand(&band)) return e;
    if (!dest) return 0;
    if (band.rows == 0 || band.band == kNoHandle) return kRasterEmptyStrip;
    const PixelJob* job = GetRasterPipelineState().job;
    const std::uint32_t rowBytes = job ? job->current.rowBytes : 0;
    std::memcpy(dest, DerefHandle(band.band), rowBytes);
    return 0;
}
