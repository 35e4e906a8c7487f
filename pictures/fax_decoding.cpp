#include "pictures/fax_decoding.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "platform/four_char_code.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"

namespace {

constexpr std::int16_t kWhiteRunTable = 256;
constexpr std::int16_t kBlackRunTable = 257;
// A walk that would not end (a table that loops) is an invalid code.
constexpr int kLongestWalk = 4200;
// What DecodeRun gives for the code that enters the uncompressed mode.
constexpr std::int32_t kUncompressedRun = -2;

// The code of a failed run: an invalid code 70, the uncompressed mode and
// read failures 69.
std::int16_t RunError(std::int32_t run, std::int16_t readError) {
    return readError || run == kUncompressedRun ? 69 : 70;
}

bool PixelAt(const std::vector<std::uint8_t>& line, std::int32_t x) {
    return x >= 0 && ((line[std::size_t(x >> 3)] >> (7 - (x & 7))) & 1);
}

// The first pixel from x on (at most last + 1) whose colour differs from
// the pixel before it (pixels before the line are white): bytes of one
// colour are passed whole, and the changing bit is found by counting zeros.
std::int32_t NextChange(const std::vector<std::uint8_t>& line, std::int32_t x, std::int32_t last) {
    if (x > last) return last + 1;
    const std::uint8_t same = PixelAt(line, x - 1) ? 0xFF : 0x00;
    std::int32_t index = x >> 3;
    const std::int32_t lastIndex = last >> 3;
    // The bits from x on that differ from the colour before x.
    std::uint32_t differ = std::uint8_t((line[std::size_t(index)] ^ same) & (0xFFu >> (x & 7)));
    if (differ == 0) {
        // Eight bytes at a time while the line keeps its colour.
        const std::uint64_t same8 = same ? ~std::uint64_t(0) : 0;
        ++index;
        while (index + 8 <= lastIndex + 1) {
            std::uint64_t word;
            std::memcpy(&word, line.data() + index, 8);
            if (word != same8) break;
            index += 8;
        }
        for (; index <= lastIndex; ++index)
            if ((differ = std::uint8_t(line[std::size_t(index)] ^ same)) != 0) break;
        if (index > lastIndex) return last + 1;
    }
    const std::int32_t at = index * 8 + std::countl_zero(std::uint8_t(differ));
    return std::min(at, last + 1);
}

// The first pixel after `from` where the line changes to `black`, at most
// `last` + 1.
std::int32_t FindChangingElement(const std::vector<std::uint8_t>& line, std::int32_t from, std::int32_t last,
                                 bool black) {
    const std::int32_t change = NextChange(line, std::max(from + 1, 0), last);
    if (change > last || PixelAt(line, change) == black) return change;
    // A change to the other colour: the next one is to this colour.
    return NextChange(line, change + 1, last);
}

void SetBlackBits(std::uint8_t* row, std::int32_t start, std::int32_t count) {
    for (std::int32_t x = start; x < start + count; ++x) row[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
}

}  // namespace

std::int32_t FaxDecoder::WalkRunTable(const std::uint16_t* table, std::int32_t entries, const char* bits,
                                      std::int32_t* used) {
    std::int32_t at = 0, state = 0, need = 4;
    const auto length = std::int32_t(std::strlen(bits));
    for (int step = 0; step < kLongestWalk; ++step) {
        std::int32_t value = 0;
        for (std::int32_t i = 0; i < need; ++i, ++at) value = value << 1 | (at < length && bits[at] == '1');
        if (state + value >= entries) break;
        const std::uint16_t entry = table[state + value];
        const std::int32_t c = std::int16_t(entry) >> 12, v = entry & 0xFFF;
        if (c > 0) {
            state = v, need = c;
            continue;
        }
        if (used) *used = at + c;
        return v;
    }
    if (used) *used = at;
    return kFaxInvalidCode;
}

// The next `count` bits (at most 16) are in the accumulator; false on a read
// error.
bool FaxDecoder::Fill(int count) {
    while (accBits_ < count) {
        std::uint8_t byte = 0;
        if (const std::int16_t e = (*next_)(&byte); e != 0) {
            readError_ = e;
            return false;
        }
        acc_ = acc_ << 8 | byte;
        accBits_ += 8;
    }
    return true;
}

// One code of the white or black table: the bits of each state are taken
// from the accumulator, and those the completed code did not need stay there.
std::int32_t FaxDecoder::WalkRun(bool black) {
    const std::uint16_t* table = black ? blackTable_ : whiteTable_;
    const std::int32_t entries = black ? blackEntries_ : whiteEntries_;
    std::int32_t state = 0;
    int need = 4;
    for (int step = 0; step < kLongestWalk; ++step) {
        if (!Fill(need)) return kFaxInvalidCode;
        const std::int32_t value = std::int32_t(acc_ >> (accBits_ - need)) & ((1 << need) - 1);
        accBits_ -= need;
        if (state + value >= entries) return kFaxInvalidCode;
        const std::uint16_t entry = table[state + value];
        const int c = std::int16_t(entry) >> 12;
        const std::int32_t v = entry & 0xFFF;
        if (c > 0) {
            state = v, need = c;
            continue;
        }
        accBits_ -= c;  // given back
        return v;
    }
    return kFaxInvalidCode;
}

std::int16_t FaxDecoder::Begin(std::uint32_t compression, std::uint32_t t4Options, bool complement,
                               std::uint32_t width) {
    compression_ = compression;
    width_ = width;
    flags_ = 0;
    // The run-length codes are walked through the program's two tables.
    const Handle white = LoadResourceByType(MakeFourCharCode("DTFT"), kWhiteRunTable);
    const Handle black = LoadResourceByType(MakeFourCharCode("DTFT"), kBlackRunTable);
    if (!white || !black) {
        const std::int16_t e = GetResourceError();
        return e != 0 ? e : kResourceNotFound;
    }
    MakeHandleUnpurgeable(white);
    MakeHandleUnpurgeable(black);
    whiteHandle_ = white, blackHandle_ = black;
    whiteEntries_ = GetHandleSize(white) / 2;
    blackEntries_ = GetHandleSize(black) / 2;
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
    DropBits();
    std::fill(reference_.begin(), reference_.end(), 0);
}

void FaxDecoder::MarkStripStart() { flags_ |= kFaxStripStart; }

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
            DropBits();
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
            DropBits();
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
        if (code == kFaxInvalidCode) return -1;
        // The uncompressed mode is not read: a mode the file may not use.
        if (code == kFaxUncompressedCode) return kUncompressedRun;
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
        if (run < 0) return RunError(run, readError_);
        if (eol) {
            // The rest of the row takes the current colour.
            if (black) SetBlackBits(row, a0, width - a0);
            eolRead = true;
            a0 = width;
            break;
        }
        // A run longer than what is left of the row ends the row; the next
        // row starts at its own code (or end of line) as usual.
        const std::int32_t fits = std::min(run, width - a0);
        if (black) SetBlackBits(row, a0, fits);
        if (fits < run) {
            a0 = width;
            break;
        }
        a0 += run;
        black = !black;
    }
    if (compression_ == 2) accBits_ -= accBits_ % 8;  // every row starts on a byte
    // An end of line met inside the row has been counted and its tag bit
    // read already; reading them again would take the next row's first bit.
    if ((flags_ & kFaxGroup3) && !eolRead) ReadEol(false);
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
            const std::int32_t b2 = FindChangingElement(reference_, b1, last, black);
            if (black) SetBlackBits(row, start, b2 - start);
            a0 = b2;
        } else if (mode == 1) {
            bool eol = false;
            std::int32_t r1 = DecodeRun(black, width - start, &eol);
            if (r1 < 0) return RunError(r1, readError_);
            if (eol) {
                eolRead = true;
                break;
            }
            r1 = std::min(r1, width - start);
            if (black) SetBlackBits(row, start, r1);
            std::int32_t r2 = DecodeRun(!black, width - start - r1, &eol);
            if (r2 < 0) return RunError(r2, readError_);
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
    if ((flags_ & kFaxGroup3) && !eolRead) ReadEol(false);
    return 0;
}

std::int16_t FaxDecoder::DecodeRow(std::uint8_t* dest, const ByteSource& next, const StripEnd& stripEnd) {
    next_ = &next;
    stripEnd_ = &stripEnd;
    if (!whiteHandle_ || !blackHandle_) return kResourceNotFound;
    whiteTable_ = static_cast<const std::uint16_t*>(DerefHandle(whiteHandle_));
    blackTable_ = static_cast<const std::uint16_t*>(DerefHandle(blackHandle_));
    readError_ = 0;
    const std::size_t bytes = (std::size_t(width_) + 7) / 8;
    const bool imageStart = (flags_ & kFaxImageStart) != 0;
    if (imageStart) {
        flags_ &= std::uint16_t(~(kFaxEndOfData | kFaxBlankRowDelivered | kFaxEolPending));
        SetEolCount(0);
        DropBits();
    }
    if (flags_ & kFaxStripStart) {
        if (flags_ & kFaxGroup4) {
            // Each strip is coded on its own: an end of the data met in the
            // strip before does not end this one.
            flags_ &= std::uint16_t(~(kFaxEndOfData | kFaxBlankRowDelivered));
            SetEolCount(0);
            DropBits();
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
            DropBits();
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
