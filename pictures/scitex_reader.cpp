#include "pictures/scitex_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <vector>

#include "pictures/picture_file.h"
#include "pictures/raster_reader.h"
#include "pictures/raster_row_source.h"
#include "platform/file_manager.h"

namespace {

constexpr std::int64_t kParameterOffset = 1024;
constexpr std::int32_t kParameterSize = 256;
constexpr std::int64_t kPictureDataOffset = 2048;
constexpr std::int32_t kTableEntrySize = 18;
constexpr std::int16_t kNoMemory = -108;

// The one Scitex read in progress.
struct ScitexState {
    PictureStream* stream = nullptr;
    bool isCT = true;
    std::vector<std::uint8_t> parameters;  // the 256-byte block from offset 1024
    std::int32_t separations = 0;
    std::uint16_t mask = 0;
    std::uint32_t width = 0;
    // CT: the stride of a plane row, where the data begins, what is left of
    // it and where the next read starts, the rows held in the buffer.
    std::uint32_t stride = 0;
    std::int64_t dataStart = kPictureDataOffset;
    std::int64_t dataBytes = 0;
    std::int64_t bytesLeft = 0;
    std::int64_t nextOffset = kPictureDataOffset;
    std::vector<std::uint8_t> buffer;
    std::uint32_t rowsHeld = 0;
    std::uint32_t currentRow = 0;
    // Linework: the colour table and whether the row words have begun.
    std::vector<std::uint32_t> table;
    bool lineworkStarted = false;
};

ScitexState gCt;

std::uint32_t Planes(std::uint16_t mask) { return std::uint32_t(std::popcount(std::uint32_t(mask & 0xF))); }

// A decimal number of at most `length` characters: leading blanks, then
// digits up to the first other character.
std::uint32_t DecimalText(const std::uint8_t* text, int length) {
    int i = 0;
    while (i < length && text[i] == ' ') ++i;
    std::uint64_t v = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) v = std::min<std::uint64_t>(v * 10 + (text[i] - '0'), 0xFFFFFFFFu);
    return std::uint32_t(v);
}

// A signed decimal integer of at most `length` characters: an optional
// sign, then digits up to the first other character.
std::int64_t SignedText(const char* text, int length) {
    int i = 0;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t v = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) v = std::min<std::int64_t>(v * 10 + (text[i] - '0'), 999999999);
    return negative ? -v : v;
}

Fixed SaturateFixed(std::int64_t v) { return Fixed(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }

// Pixels over inches as 16.16, rounded as the fixed division rounds.
Fixed Resolution(std::uint32_t pixels, Fixed inches) {
    __int128 n = __int128(pixels) << 32;
    __int128 d = inches;
    if (d < 0) n = -n, d = -d;
    const __int128 q = n >= 0 ? (n + d / 2) / d : (n - d / 2) / d;
    return Fixed(std::clamp<__int128>(q, INT32_MIN, INT32_MAX));
}

std::uint32_t Le32(const std::uint8_t* p) { return std::uint32_t(p[0]) | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }

std::int16_t ReadAt(PictureStream& stream, std::int64_t offset, void* dest, std::int32_t count) {
    if (const FileError e = stream.Seek(offset); e != kFileOk) return e;
    return stream.ReadExactly(dest, count);
}

}  // namespace

Fixed ParseCtNumber(const char* text) {
    // The sign goes over the decimal point: sign and 8 digits read as one
    // integer, the mantissa.
    char copy[14];
    std::memcpy(copy, text, sizeof copy);
    copy[1] = copy[0];
    const std::int64_t mantissa = SignedText(copy + 1, 9);
    const std::int64_t exponent = SignedText(copy + 11, 3);
    const std::int64_t e = exponent - 8;
    const std::int64_t magnitude = e < 0 ? -e : e;
    // 10^18 is the largest power in 64 bits; any mantissa over more is 0.
    if (magnitude > 18) return e < 1 ? 0 : SaturateFixed(mantissa == 0 ? 0 : mantissa < 0 ? INT64_MIN : INT64_MAX);
    std::int64_t p = 1;
    for (std::int64_t i = 0; i < magnitude; ++i) p *= 10;
    if (e < 1) {
        const std::int64_t n = mantissa * 65536;
        return SaturateFixed(n >= 0 ? (n + p / 2) / p : (n - p / 2) / p);
    }
    // mantissa x p, in 16.16: saturated past 32767 (before the product,
    // which 64 bits do not hold for every mantissa and power).
    if (mantissa > 32767 / p) return INT32_MAX;
    if (mantissa < -32768 / p) return INT32_MIN;
    const std::int64_t whole = mantissa * p;
    if (whole > 32767) return INT32_MAX;
    if (whole < -32768) return INT32_MIN;
    return Fixed(whole * 65536);
}

std::int16_t ReadCtHeader(PictureStream& stream, bool isCT) {
    ReleaseCtBuffers();
    ScitexState& ct = gCt;
    ct.stream = &stream;
    ct.isCT = isCT;
    try {
        ct.parameters.assign(kParameterSize, 0);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    if (const std::int16_t e = ReadAt(stream, kParameterOffset, ct.parameters.data(), kParameterSize)) return e;
    const std::uint8_t* p = ct.parameters.data();
    const bool millimetres = p[0] == 0;
    ct.separations = p[1];
    ct.mask = std::uint16_t(p[2] << 8 | p[3]);
    std::int64_t heightUnits = ParseCtNumber(reinterpret_cast<const char*>(p + 4));
    std::int64_t widthUnits = ParseCtNumber(reinterpret_cast<const char*>(p + 18));
    if (millimetres) {
        heightUnits = heightUnits * 5 / 127;
        widthUnits = widthUnits * 5 / 127;
    }
    const std::uint32_t height = DecimalText(p + 32, 12);
    const std::uint32_t width = DecimalText(p + 44, 12);
    ct.width = width;
    // No plane, more planes than a pixel has, or planes the mask does not
    // name, leave no row to read; a picture of no size no resolution.
    if (ct.separations < 1 || ct.separations > 4) return kScitexBadFormat;
    if (isCT && Planes(ct.mask) != std::uint32_t(ct.separations)) return kScitexBadFormat;
    if (heightUnits == 0 || widthUnits == 0) return kScitexBadFormat;
    const std::int64_t length = stream.Length();
    if (isCT) {
        ct.stride = width + (width & 1);
        ct.dataStart = kPictureDataOffset;
        ct.dataBytes = std::max<std::int64_t>(length - kPictureDataOffset, 0);
        // A row of planes that the data cannot hold once is no picture.
        const std::int64_t rowBytes = std::int64_t(ct.stride) * ct.separations;
        if (width == 0 || rowBytes > ct.dataBytes) return kScitexBadFormat;
        const std::int64_t size = std::max<std::int64_t>(GetRasterReadBufferSize(), rowBytes);
        try {
            ct.buffer.assign(std::size_t(size), 0);
        } catch (const std::bad_alloc&) {
            return kNoMemory;
        }
    } else {
        const std::uint32_t entries = p[56];
        try {
            ct.table.assign(entries, 0);
        } catch (const std::bad_alloc&) {
            return kNoMemory;
        }
        std::vector<std::uint8_t> raw(std::size_t(entries) * kTableEntrySize);
        if (entries > 0) {
            if (const std::int16_t e = ReadAt(stream, kPictureDataOffset, raw.data(), std::int32_t(raw.size()))) return e;
        }
        for (std::uint32_t i = 0; i < entries; ++i) {
            const std::uint8_t* entry = raw.data() + std::size_t(i) * kTableEntrySize;
            // Entry numbers count from 1 and name a place in the table.
            if (entry[0] < 1 || entry[0] > entries) return kScitexBadFormat;
            ct.table[entry[0] - 1u] = Le32(entry + 2);
        }
        ct.dataStart = kPictureDataOffset + std::int64_t(entries) * kTableEntrySize;
        ct.dataBytes = std::max<std::int64_t>(length - ct.dataStart, 0);
        // A row is at least its two end words; a run word covers at most
        // 255 pixels of it.
        if (ct.dataBytes < 4 || std::int64_t(width) > 255 * (ct.dataBytes / 2)) return kScitexBadFormat;
    }
    RewindCtRows();
    SetRasterTag(kTagImageWidth, false, width);
    SetRasterTag(kTagImageLength, false, height);
    SetRasterTag(kTagRowsPerStrip, false, height);
    SetRasterTag(kTagXResolution, false, std::uint32_t(Resolution(width, Fixed(widthUnits))));
    SetRasterTag(kTagYResolution, false, std::uint32_t(Resolution(height, Fixed(heightUnits))));
    SetRasterTag(kTagSamplesPerPixel, false, 4);
    // Three planes are read as RGB, whose stored values pass unchanged;
    // any other count as separated inks, complemented.
    if (ct.separations == 3) {
        SetRasterTag(kTagPhotometric, false, 2);
        ToggleRasterReadInversion();
    } else {
        SetRasterTag(kTagPhotometric, false, 5);
    }
    return 0;
}

void RewindCtRows() {
    gCt.bytesLeft = gCt.dataBytes;
    gCt.nextOffset = gCt.dataStart;
    gCt.rowsHeld = 0;
    gCt.currentRow = 0;
    gCt.lineworkStarted = false;
}

std::int16_t ReadCtPlanes(std::uint8_t* dest) {
    ScitexState& ct = gCt;
    if (!ct.stream || ct.stride == 0) return kScitexBadFormat;
    const std::uint32_t planes = Planes(ct.mask);
    if (ct.currentRow >= ct.rowsHeld) {
        const std::int64_t rowsPerRead = std::int64_t(ct.buffer.size()) / ct.separations / ct.stride;
        const std::int64_t want = std::min<std::int64_t>(ct.bytesLeft, rowsPerRead * ct.stride * planes);
        ct.rowsHeld = 0;
        ct.currentRow = 0;
        // Past the picture data there is no row.
        if (want <= 0) return kErrorEndOfFile;
        std::int32_t got = std::int32_t(want);
        if (const FileError e = ct.stream->Seek(ct.nextOffset); e != kFileOk) return e;
        const FileError e = ct.stream->Read(ct.buffer.data(), &got);
        if (e != kFileOk && !(e == kErrorEndOfFile && got > 0)) return e;
        ct.nextOffset += got;
        ct.bytesLeft -= got;
        ct.rowsHeld = std::uint32_t(got / ct.separations / std::int64_t(ct.stride));
        if (ct.rowsHeld == 0) return kErrorEndOfFile;
    }
    const std::uint8_t* row = ct.buffer.data() + std::size_t(ct.currentRow) * ct.stride * planes;
    const std::uint8_t* plane[4] = {};
    for (std::uint32_t c = 0, k = 0; c < 4; ++c)
        if (ct.mask & (1u << c)) plane[c] = row + std::size_t(k++) * ct.stride;
    const std::uint8_t flip = std::uint8_t(~GetRasterRowSource().inversionMask);
    for (std::uint32_t x = 0; x < ct.width; ++x)
        for (std::uint32_t c = 0; c < 4; ++c) dest[std::size_t(x) * 4 + c] = std::uint8_t((plane[c] ? plane[c][x] : 0xFF) ^ flip);
    ++ct.currentRow;
    return 0;
}

std::int16_t DecodeLineworkRow(std::uint8_t* dest) {
    ScitexState& ct = gCt;
    if (!ct.stream) return kScitexBadFormat;
    if (!ct.lineworkStarted) {
        if (const std::int16_t e = BeginEndlessRasterStrip(ct.dataStart)) return e;
        ct.lineworkStarted = true;
    }
    std::uint8_t word[2];
    if (const std::int16_t e = ReadRasterStripBytes(word, 2)) return e;
    if (word[0] != 0 || word[1] != 0) return kScitexBadFormat;
    // Pixels no run reaches stay without colour.
    std::memset(dest, 0, std::size_t(ct.width) * 4);
    std::uint32_t x = 0;
    for (;;) {
        if (const std::int16_t e = ReadRasterStripBytes(word, 2)) return e;
        const std::uint32_t run = word[0], entry = word[1];
        if (run == 0 && entry == 0) break;
        if (entry < 1 || entry > ct.table.size()) return kScitexBadFormat;
        const std::uint32_t colour = ~ct.table[entry - 1];
        for (std::uint32_t n = std::min(run, ct.width - x); n > 0; --n, ++x) {
            std::uint8_t* out = dest + std::size_t(x) * 4;
            out[0] = std::uint8_t(colour), out[1] = std::uint8_t(colour >> 8);
            out[2] = std::uint8_t(colour >> 16), out[3] = std::uint8_t(colour >> 24);
        }
    }
    return 0;
}

std::int32_t GetCtSeparationCount() { return gCt.separations; }

void ReleaseCtBuffers() {
    // The separation count stays for the picture's description.
    const std::int32_t separations = gCt.separations;
    gCt = ScitexState{};
    gCt.separations = separations;
}
