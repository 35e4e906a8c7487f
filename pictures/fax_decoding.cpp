#include "pictures/fax_decoding.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

struct Code {
    const char* bits;
    std::int32_t run;
};

// The modified Huffman codes of the fax recommendation.
constexpr Code kWhite[] = {
    {"00110101", 0}, {"000111", 1}, {"0111", 2}, {"1000", 3}, {"1011", 4}, {"1100", 5}, {"1110", 6},
    {"1111", 7}, {"10011", 8}, {"10100", 9}, {"00111", 10}, {"01000", 11}, {"001000", 12}, {"000011", 13},
    {"110100", 14}, {"110101", 15}, {"101010", 16}, {"101011", 17}, {"0100111", 18}, {"0001100", 19},
    {"0001000", 20}, {"0010111", 21}, {"0000011", 22}, {"0000100", 23}, {"0101000", 24}, {"0101011", 25},
    {"0010011", 26}, {"0100100", 27}, {"0011000", 28}, {"00000010", 29}, {"00000011", 30}, {"00011010", 31},
    {"00011011", 32}, {"00010010", 33}, {"00010011", 34}, {"00010100", 35}, {"00010101", 36},
    {"00010110", 37}, {"00010111", 38}, {"00101000", 39}, {"00101001", 40}, {"00101010", 41},
    {"00101011", 42}, {"00101100", 43}, {"00101101", 44}, {"00000100", 45}, {"00000101", 46},
    {"00001010", 47}, {"00001011", 48}, {"01010010", 49}, {"01010011", 50}, {"01010100", 51},
    {"01010101", 52}, {"00100100", 53}, {"00100101", 54}, {"01011000", 55}, {"01011001", 56},
    {"01011010", 57}, {"01011011", 58}, {"01001010", 59}, {"01001011", 60}, {"00110010", 61},
    {"00110011", 62}, {"00110100", 63},
    {"11011", 64}, {"10010", 128}, {"010111", 192}, {"0110111", 256}, {"00110110", 320}, {"00110111", 384},
    {"01100100", 448}, {"01100101", 512}, {"01101000", 576}, {"01100111", 640}, {"011001100", 704},
    {"011001101", 768}, {"011010010", 832}, {"011010011", 896}, {"011010100", 960}, {"011010101", 1024},
    {"011010110", 1088}, {"011010111", 1152}, {"011011000", 1216}, {"011011001", 1280},
    {"011011010", 1344}, {"011011011", 1408}, {"010011000", 1472}, {"010011001", 1536},
    {"010011010", 1600}, {"011000", 1664}, {"010011011", 1728},
};

constexpr Code kBlack[] = {
    {"0000110111", 0}, {"010", 1}, {"11", 2}, {"10", 3}, {"011", 4}, {"0011", 5}, {"0010", 6}, {"00011", 7},
    {"000101", 8}, {"000100", 9}, {"0000100", 10}, {"0000101", 11}, {"0000111", 12}, {"00000100", 13},
    {"00000111", 14}, {"000011000", 15}, {"0000010111", 16}, {"0000011000", 17}, {"0000001000", 18},
    {"00001100111", 19}, {"00001101000", 20}, {"00001101100", 21}, {"00000110111", 22},
    {"00000101000", 23}, {"00000010111", 24}, {"00000011000", 25}, {"000011001010", 26},
    {"000011001011", 27}, {"000011001100", 28}, {"000011001101", 29}, {"000001101000", 30},
    {"000001101001", 31}, {"000001101010", 32}, {"000001101011", 33}, {"000011010010", 34},
    {"000011010011", 35}, {"000011010100", 36}, {"000011010101", 37}, {"000011010110", 38},
    {"000011010111", 39}, {"000001101100", 40}, {"000001101101", 41}, {"000011011010", 42},
    {"000011011011", 43}, {"000001010100", 44}, {"000001010101", 45}, {"000001010110", 46},
    {"000001010111", 47}, {"000001100100", 48}, {"000001100101", 49}, {"000001010010", 50},
    {"000001010011", 51}, {"000000100100", 52}, {"000000110111", 53}, {"000000111000", 54},
    {"000000100111", 55}, {"000000101000", 56}, {"000001011000", 57}, {"000001011001", 58},
    {"000000101011", 59}, {"000000101100", 60}, {"000001011010", 61}, {"000001100110", 62},
    {"000001100111", 63},
    {"0000001111", 64}, {"000011001000", 128}, {"000011001001", 192}, {"000001011011", 256},
    {"000000110011", 320}, {"000000110100", 384}, {"000000110101", 448}, {"0000001101100", 512},
    {"0000001101101", 576}, {"0000001001010", 640}, {"0000001001011", 704}, {"0000001001100", 768},
    {"0000001001101", 832}, {"0000001110010", 896}, {"0000001110011", 960}, {"0000001110100", 1024},
    {"0000001110101", 1088}, {"0000001110110", 1152}, {"0000001110111", 1216}, {"0000001010010", 1280},
    {"0000001010011", 1344}, {"0000001010100", 1408}, {"0000001010101", 1472}, {"0000001011010", 1536},
    {"0000001011011", 1600}, {"0000001100100", 1664}, {"0000001100101", 1728},
};

// The extended make-up codes, the same for both colours.
constexpr Code kExtended[] = {
    {"00000001000", 1792}, {"00000001100", 1856}, {"00000001101", 1920}, {"000000010010", 1984},
    {"000000010011", 2048}, {"000000010100", 2112}, {"000000010101", 2176}, {"000000010110", 2240},
    {"000000010111", 2304}, {"000000011100", 2368}, {"000000011101", 2432}, {"000000011110", 2496},
    {"000000011111", 2560}, {"000000001111", kFaxUncompressedCode},
};

constexpr int kLongest = 13;

// Run (or code) by length and value of the bits; -1 where no code ends.
struct RunTable {
    std::array<std::vector<std::int32_t>, kLongest + 1> byLength;
    RunTable(const Code* codes, std::size_t n) {
        for (int len = 1; len <= kLongest; ++len) byLength[std::size_t(len)].assign(std::size_t(1) << len, -1);
        auto add = [&](const Code& c) {
            const int len = int(std::strlen(c.bits));
            std::uint32_t v = 0;
            for (int i = 0; i < len; ++i) v = v << 1 | std::uint32_t(c.bits[i] - '0');
            byLength[std::size_t(len)][v] = c.run;
        };
        for (std::size_t i = 0; i < n; ++i) add(codes[i]);
        for (const Code& c : kExtended) add(c);
    }
};

const RunTable& Table(bool black) {
    static const RunTable white(kWhite, std::size(kWhite));
    static const RunTable blackTable(kBlack, std::size(kBlack));
    return black ? blackTable : white;
}

bool PixelAt(const std::vector<std::uint8_t>& line, std::int32_t x) {
    return x >= 0 && ((line[std::size_t(x >> 3)] >> (7 - (x & 7))) & 1);
}

// The first pixel after `from` where the line changes to `black` (pixels
// before the line are white), at most `last` + 1.
std::int32_t FindChangingElement(const std::vector<std::uint8_t>& line, std::int32_t from, std::int32_t last,
                                 bool black) {
    std::int32_t x = std::max(from + 1, 0);
    bool previous = PixelAt(line, x - 1);
    while (x <= last) {
        // Whole bytes of one colour hold no change.
        if ((x & 7) == 0 && x + 8 <= last + 1) {
            const std::uint8_t byte = line[std::size_t(x >> 3)];
            if (byte == (previous ? 0xFF : 0x00)) {
                x += 8;
                continue;
            }
        }
        const bool pixel = PixelAt(line, x);
        if (pixel == black && previous != black) return x;
        previous = pixel;
        ++x;
    }
    return last + 1;
}

void SetBlackBits(std::uint8_t* row, std::int32_t start, std::int32_t count) {
    for (std::int32_t x = start; x < start + count; ++x) row[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
}

template <typename NextBit>
std::int32_t Walk(bool black, NextBit&& bit) {
    const RunTable& t = Table(black);
    std::uint32_t v = 0;
    for (int len = 1; len <= kLongest; ++len) {
        const int b = bit();
        if (b < 0) return kFaxInvalidCode;
        v = v << 1 | std::uint32_t(b);
        if (len >= 12 && v == 1) return kFaxEolCode;
        if (v == 0 && len >= 11) {
            // Any number of zeros may stand before the 1 of an end of line.
            for (int zeros = 0; zeros < 4096; ++zeros) {
                const int z = bit();
                if (z < 0) return kFaxInvalidCode;
                if (z == 1) return kFaxEolCode;
            }
            return kFaxInvalidCode;
        }
        const std::int32_t run = t.byLength[std::size_t(len)][v];
        if (run >= 0) return run;
    }
    return kFaxInvalidCode;
}

}  // namespace

std::int32_t FaxDecoder::WalkRunTable(bool black, const std::function<int()>& bit) { return Walk(black, bit); }

std::int32_t FaxDecoder::WalkRun(bool black) {
    return Walk(black, [this] { return Bit(); });
}

std::int16_t FaxDecoder::Begin(std::uint32_t compression, std::uint32_t t4Options, bool complement,
                               std::uint32_t width) {
    compression_ = compression;
    width_ = width;
    flags_ = 0;
    if (compression == 3) {
        flags_ |= kFaxGroup3 | kFaxEolCodes;
        if (t4Options & 1) flags_ |= kFaxTwoDimensional;
        if (t4Options & 4) flags_ |= kFaxFillBits;
    } else if (compression == 4) {
        flags_ |= kFaxGroup4 | kFaxTwoDimensional;
    }
    if (complement) flags_ |= kFaxComplement;
    reference_.assign((std::size_t(width) + 7) / 8 + 3, 0);
    Reset();
    return 0;
}

void FaxDecoder::Reset() {
    flags_ |= kFaxImageStart;
    bitsLeft_ = 0;
    std::fill(reference_.begin(), reference_.end(), 0);
}

void FaxDecoder::MarkStripStart() { flags_ |= kFaxStripStart; }

int FaxDecoder::Bit() {
    if (bitsLeft_ == 0) {
        const std::int16_t e = (*next_)(&byte_);
        if (e != 0) {
            readError_ = e;
            return -1;
        }
        bitsLeft_ = 8;
    }
    --bitsLeft_;
    return (byte_ >> bitsLeft_) & 1;
}

void FaxDecoder::ReadTagBit() {
    if (flags_ & kFaxTwoDimensional) {
        if (Bit() == 0)
            flags_ |= kFaxNextRowTwoDimensional;
        else
            flags_ &= ~kFaxNextRowTwoDimensional;
    } else {
        flags_ &= ~kFaxNextRowTwoDimensional;
    }
}

// The end of line after a row: 1 when the data ended instead.
int FaxDecoder::ReadEol(bool eolJustRead) {
    if (!(flags_ & kFaxEolCodes)) return 0;
    if (!eolJustRead) {
        if (stripEnd_ && *stripEnd_ && (*stripEnd_)()) {
            // The next strip holds it; what is left of this byte is padding.
            flags_ |= kFaxEolPending;
            bitsLeft_ = 0;
            return 0;
        }
        int zeros = 0;
        for (;;) {
            const int b = Bit();
            if (b < 0) return 1;
            if (b == 1) break;
            ++zeros;
            if (zeros > 4096) break;
        }
        if (zeros < 11) {
            flags_ |= kFaxEndOfData;
            SetEolCount(EolCount() + 1);
            bitsLeft_ = 0;
            return 1;
        }
    }
    if (flags_ & kFaxTwoDimensional) SetEolCount(EolCount() + 1);
    ReadTagBit();
    return 0;
}

std::int32_t FaxDecoder::DecodeRun(bool black, std::int32_t left, bool* eol) {
    std::int32_t total = 0;
    *eol = false;
    for (;;) {
        const std::int32_t code = WalkRun(black);
        if (code == kFaxInvalidCode || code == kFaxUncompressedCode) return -1;
        if (code == kFaxEolCode) {
            SetEolCount(EolCount() + 1);
            ReadTagBit();
            *eol = true;
            return total;
        }
        SetEolCount(0);
        total += code;
        if (code < 64) break;
    }
    (void)left;
    return total;
}

std::int16_t FaxDecoder::Decode1D(std::uint8_t* row) {
    const std::int32_t width = std::int32_t(width_);
    std::int32_t a0 = 0;
    bool black = false;
    bool eolRead = false;
    while (a0 < width) {
        bool eol = false;
        const std::int32_t run = DecodeRun(black, width - a0, &eol);
        if (run < 0) return readError_ ? 69 : 70;
        if (eol) {
            // The rest of the row takes the current colour.
            if (black) SetBlackBits(row, a0, width - a0);
            eolRead = true;
            a0 = width;
            break;
        }
        if (run > width - a0) return 70;
        if (black) SetBlackBits(row, a0, run);
        a0 += run;
        black = !black;
    }
    if (compression_ == 2) bitsLeft_ = 0;  // every row starts on a byte
    if (flags_ & kFaxGroup3) ReadEol(eolRead);
    return 0;
}

std::int16_t FaxDecoder::Decode2D(std::uint8_t* row) {
    const std::int32_t width = std::int32_t(width_);
    const std::int32_t last = width - 1;
    std::int32_t a0 = -1;
    bool black = false;
    bool eolRead = false;
    while (a0 < width) {
        const std::int32_t b1 = FindChangingElement(reference_, a0, last, !black);
        const std::int32_t b2 = FindChangingElement(reference_, b1, last, black);
        const std::int32_t start = std::max(a0, 0);
        int mode = -1;  // 0 pass, 1 horizontal, 2 vertical
        int delta = 0;
        if (Bit() == 1) {
            mode = 2;
        } else if (Bit() == 1) {
            mode = 2;
            delta = Bit() == 1 ? 1 : -1;
        } else if (Bit() == 1) {
            mode = 1;
        } else if (Bit() == 1) {
            mode = 0;
        } else {
            const int b5 = Bit();
            if (b5 == 1) {
                mode = 2;
                delta = Bit() == 1 ? 2 : -2;
            } else {
                const int b6 = Bit();
                if (b6 == 1) {
                    mode = 2;
                    delta = Bit() == 1 ? 3 : -3;
                } else {
                    // 000000: an end of line, or the codes of the modes this
                    // reader does not take.
                    int zeros = 6, b;
                    while ((b = Bit()) == 0 && zeros < 4096) ++zeros;
                    if (b < 0) return 69;
                    if (zeros < 11) return 69;
                    SetEolCount(EolCount() + 1);
                    if (flags_ & kFaxGroup3) ReadTagBit();
                    eolRead = true;
                    break;
                }
            }
        }
        if (readError_) return 69;
        SetEolCount(0);
        if (mode == 0) {
            if (black) SetBlackBits(row, start, b2 - start);
            a0 = b2;
        } else if (mode == 1) {
            bool eol = false;
            std::int32_t r1 = DecodeRun(black, width - start, &eol);
            if (r1 < 0) return readError_ ? 69 : 70;
            if (eol) {
                eolRead = true;
                break;
            }
            r1 = std::min(r1, width - start);
            if (black) SetBlackBits(row, start, r1);
            std::int32_t r2 = DecodeRun(!black, width - start - r1, &eol);
            if (r2 < 0) return readError_ ? 69 : 70;
            if (eol) {
                eolRead = true;
                break;
            }
            r2 = std::min(r2, width - start - r1);
            if (!black) SetBlackBits(row, start + r1, r2);
            a0 = start + r1 + r2;
        } else {
            const std::int32_t a1 = b1 + delta;
            if (a1 < start || a1 > width) return 70;
            if (black) SetBlackBits(row, start, a1 - start);
            a0 = a1;
            black = !black;
        }
    }
    if (flags_ & kFaxGroup3) ReadEol(eolRead);
    return 0;
}

std::int16_t FaxDecoder::DecodeRow(std::uint8_t* dest, const ByteSource& next, const StripEnd& stripEnd) {
    next_ = &next;
    stripEnd_ = &stripEnd;
    readError_ = 0;
    const std::size_t bytes = (std::size_t(width_) + 7) / 8;
    const bool imageStart = (flags_ & kFaxImageStart) != 0;
    if (imageStart) {
        flags_ &= std::uint16_t(~(kFaxEndOfData | kFaxBlankRowDelivered | kFaxEolPending));
        SetEolCount(0);
        bitsLeft_ = 0;
    }
    if (flags_ & kFaxStripStart) {
        if (flags_ & kFaxGroup4) {
            bitsLeft_ = 0;
            std::fill(reference_.begin(), reference_.end(), 0);
        }
        flags_ &= ~kFaxStripStart;
    }
    if (flags_ & kFaxEndOfData) {
        // After the end of the data the first row comes out blank, the
        // others are left as they are.
        if (!(flags_ & kFaxBlankRowDelivered)) {
            std::memset(dest, 0, bytes);
            if (flags_ & kFaxComplement) for (std::size_t i = 0; i < bytes; ++i) dest[i] = 0xFF;
            flags_ |= kFaxBlankRowDelivered;
        }
        return 0;
    }
    std::memset(dest, 0, bytes);
    if (flags_ & kFaxEolPending) {
        flags_ &= ~kFaxEolPending;
        ReadEol(EolCount() != 0);
    }
    std::int16_t e = 0;
    if (flags_ & kFaxGroup4) {
        e = Decode2D(dest);
        if (e == 0 && EolCount() == 0) {
            std::memcpy(reference_.data(), dest, bytes);
        } else if (e == 0) {
            flags_ |= kFaxEndOfData;
            bitsLeft_ = 0;
        }
    } else {
        if ((flags_ & kFaxGroup3) && imageStart) {
            // The end of line in front of the first row.
            ReadEol(false);
        }
        if ((flags_ & kFaxNextRowTwoDimensional) && !imageStart)
            e = Decode2D(dest);
        else
            e = Decode1D(dest);
        if (e == 0 && (flags_ & kFaxTwoDimensional)) std::memcpy(reference_.data(), dest, bytes);
    }
    if (e == 0 && (flags_ & kFaxComplement))
        for (std::size_t i = 0; i < bytes; ++i) dest[i] = std::uint8_t(~dest[i]);
    if (EolCount() >= 2 && EolCount() <= 3) flags_ |= kFaxEndOfData;
    flags_ &= ~kFaxImageStart;
    return e;
}

std::uint8_t FaxDecoder::ReverseBits(std::uint8_t b) {
    b = std::uint8_t((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = std::uint8_t((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return std::uint8_t((b & 0xAA) >> 1 | (b & 0x55) << 1);
}
