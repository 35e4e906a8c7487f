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

void SetBlackBits(std::uint8_t* row, std::int32_t start, std::int32_t count) {
    if (count <= 0) return;
    const std::int32_t end = start + count;  // one past the last pixel
    std::int32_t first = start >> 3;
    const std::int32_t lastByte = (end - 1) >> 3;
    const std::uint8_t head = std::uint8_t(0xFFu >> (start & 7));
    const std::uint8_t tail = std::uint8_t(0xFFu << (7 - ((end - 1) & 7)));
    if (first == lastByte) {
        row[first] |= std::uint8_t(head & tail);
        return;
    }
    row[first++] |= head;
    if (lastByte > first) std::memset(row + first, 0xFF, std::size_t(lastByte - first));
    row[lastByte] |= tail;
}

// The mode codes of two-dimensional rows, looked up from their next 7 bits:
// the mode (0 pass, 1 horizontal, 2 vertical, -1 an end of line or a mode
// that is read bit by bit), the vertical offset and the bits the code takes.
struct QuickMode {
    std::int8_t mode, delta, used;
};
constexpr std::array<QuickMode, 128> MakeQuickModes() {
    std::array<QuickMode, 128> t{};
    for (int p = 0; p < 128; ++p) {
        if (p & 0x40) t[std::size_t(p)] = {2, 0, 1};
        else if ((p & 0x60) == 0x20) t[std::size_t(p)] = {2, std::int8_t(p & 0x10 ? 1 : -1), 3};
        else if ((p & 0x70) == 0x10) t[std::size_t(p)] = {1, 0, 3};
        else if ((p & 0x78) == 0x08) t[std::size_t(p)] = {0, 0, 4};
        else if ((p & 0x7C) == 0x04) t[std::size_t(p)] = {2, std::int8_t(p & 0x02 ? 2 : -2), 6};
        else if ((p & 0x7E) == 0x02) t[std::size_t(p)] = {2, std::int8_t(p & 0x01 ? 3 : -3), 7};
        else t[std::size_t(p)] = {-1, 0, 0};
    }
    return t;
}
constexpr std::array<QuickMode, 128> kQuickModes = MakeQuickModes();

// A change of colour at x in a row's list of changes (none at or past its
// width); a second change at the same pixel undoes the first.
[[gnu::always_inline]] inline void FlipAt(std::vector<std::int32_t>& changes, std::int32_t x, std::int32_t width) {
    if (x >= width) return;
    if (!changes.empty() && changes.back() == x) changes.pop_back();
    else changes.push_back(x);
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
        if (const std::int16_t e = NextByte(&byte); e != 0) {
            readError_ = e;
            return false;
        }
        acc_ = acc_ << 8 | byte;
        accBits_ += 8;
    }
    return true;
}

void FaxDecoder::SetReference(const std::uint8_t* row, std::size_t bytes) {
    std::memcpy(reference_.data(), row, bytes);
    referenceChanges_.clear();
    // Each byte's changes are the bits that differ from the pixel before
    // them; runs of whole bytes of the colour before are passed eight at a
    // time. Pixels right of the row's last one are not looked at.
    const std::int32_t last = std::int32_t(width_) - 1;
    std::uint32_t before = 0;  // the pixel left of the byte (white left of the row)
    std::size_t i = 0;
    while (i < bytes) {
        const std::uint64_t same8 = before ? ~std::uint64_t(0) : 0;
        if (i + 8 <= bytes) {
            std::uint64_t word;
            std::memcpy(&word, row + i, 8);
            if (word == same8) {
                i += 8;
                continue;
            }
        }
        const std::uint32_t b = row[i];
        std::uint32_t changes = (b ^ (b >> 1 | before << 7)) & 0xFF;
        before = b & 1;
        while (changes) {
            const std::int32_t k = std::countl_zero(std::uint8_t(changes));
            const std::int32_t x = std::int32_t(i) * 8 + k;
            if (x > last) return;
            referenceChanges_.push_back(x);
            changes &= ~(0x80u >> k);
        }
        ++i;
    }
}

std::int32_t FaxDecoder::ChangeTo(std::int32_t index, bool black, std::int32_t width) const {
    // Changes alternate from white: the even ones are to black.
    if (index < std::int32_t(referenceChanges_.size()) && ((index & 1) == 0) != black) ++index;
    return index < std::int32_t(referenceChanges_.size()) ? referenceChanges_[std::size_t(index)] : width;
}

void FaxDecoder::ReadAhead() {
    while (accBits_ <= 24) {
        std::uint8_t byte = 0;
        if (NextByte(&byte) != 0) return;
        acc_ = acc_ << 8 | byte;
        accBits_ += 8;
    }
}

void FaxDecoder::BuildQuickRuns() {
    const auto build = [](const std::uint16_t* table, std::int32_t entries, std::vector<QuickRun>& quick) {
        quick.assign(std::size_t(1) << kQuickBits, QuickRun{});
        for (std::uint32_t p = 0; p < quick.size(); ++p) {
            // The walk of WalkRun over these bits, given up where it would
            // read past them.
            std::int32_t state = 0, at = 0;
            int need = 4;
            for (;;) {
                if (at + need > kQuickBits) break;
                const std::int32_t value = std::int32_t(p >> (kQuickBits - at - need)) & ((1 << need) - 1);
                at += need;
                if (state + value >= entries) break;
                const std::uint16_t entry = table[state + value];
                const int c = std::int16_t(entry) >> 12;
                const std::int32_t v = entry & 0xFFF;
                if (c > 0) {
                    state = v, need = c;
                    continue;
                }
                if (v == kFaxInvalidCode || at + c < 0) break;
                quick[p] = QuickRun{std::uint16_t(v), std::uint8_t(at + c), true};
                break;
            }
        }
    };
    build(whiteTable_, whiteEntries_, quickWhite_);
    build(blackTable_, blackEntries_, quickBlack_);
}

// One code of the white or black table: the bits of each state are taken
// from the accumulator, and those the completed code did not need stay there.
std::int32_t FaxDecoder::WalkRun(bool black) {
    if (accBits_ >= kQuickBits) {
        const QuickRun& q = (black ? quickBlack_ : quickWhite_)[(acc_ >> (accBits_ - kQuickBits)) & ((1u << kQuickBits) - 1)];
        if (q.quick) {
            accBits_ -= q.used;
            return q.run;
        }
    }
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
    whiteTable_ = static_cast<const std::uint16_t*>(DerefHandle(white));
    blackTable_ = static_cast<const std::uint16_t*>(DerefHandle(black));
    BuildQuickRuns();
    if (compression == 3) {
        flags_ |= kFaxGroup3 | kFaxEolCodes;
        if (t4Options & 1) flags_ |= kFaxTwoDimensional;
        if (t4Options & 4) flags_ |= kFaxFillBits;
    } else if (compression == 4) {
        flags_ |= kFaxGroup4 | kFaxTwoDimensional;
    }
    if (complement) flags_ |= kFaxComplement;
    reference_.assign((std::size_t(width) + 7) / 8 + 3, 0);
    // The change lists grow with the changes a row really has: a width taken
    // from the file is no measure of them (a damaged file can claim billions).
    const std::size_t room = std::min<std::size_t>(std::size_t(width) + 1, 1u << 16);
    referenceChanges_.clear();
    referenceChanges_.reserve(room);
    rowChanges_.clear();
    rowChanges_.reserve(room);
    Reset();
    return 0;
}

void FaxDecoder::Reset() {
    flags_ |= kFaxImageStart;
    DropBits();
    std::fill(reference_.begin(), reference_.end(), 0);
    referenceChanges_.clear();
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
        if (compression_ == 4 && accBits_ <= 24) ReadAhead();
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
    std::int32_t a0 = -1;
    bool black = false;
    bool eolRead = false;
    // The changing elements of the reference line right of a0 start at
    // `next`; a0 only moves right, so the search goes on from there.
    const auto changes = std::int32_t(referenceChanges_.size());
    std::int32_t next = 0;
    // Where this row's colour changes, for it as the next reference line:
    // two changes at one pixel (an empty run) cancel out.
    rowChanges_.clear();
    while (a0 < width) {
        while (next < changes && referenceChanges_[std::size_t(next)] <= a0) ++next;
        const std::int32_t b1 = ChangeTo(next, !black, width);
        const std::int32_t start = std::max(a0, 0);
        int mode = -1;  // 0 pass, 1 horizontal, 2 vertical
        int delta = 0;
        if (compression_ == 4 && accBits_ <= 24) ReadAhead();
        const QuickMode quick =
            accBits_ >= 7 ? kQuickModes[(acc_ >> (accBits_ - 7)) & 0x7F] : QuickMode{-1, 0, 0};
        if (quick.mode >= 0) {
            mode = quick.mode;
            delta = quick.delta;
            accBits_ -= quick.used;
        } else if (Bit() == 1) {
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
            std::int32_t after = next;
            while (after < changes && referenceChanges_[std::size_t(after)] <= b1) ++after;
            const std::int32_t b2 = ChangeTo(after, black, width);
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
            FlipAt(rowChanges_, start + r1, width);
            FlipAt(rowChanges_, start + r1 + r2, width);
            a0 = start + r1 + r2;
        } else {
            const std::int32_t a1 = b1 + delta;
            if (a1 < start || a1 > width) return 70;
            if (black) SetBlackBits(row, start, a1 - start);
            FlipAt(rowChanges_, a1, width);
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
            referenceChanges_.clear();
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
            // The row's changes were listed as it was decoded.
            std::memcpy(reference_.data(), dest, bytes);
            referenceChanges_.swap(rowChanges_);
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
        if (e == 0 && (flags_ & kFaxTwoDimensional)) SetReference(dest, bytes);
    }
    if (e == 0 && (flags_ & kFaxComplement))
        for (std::size_t i = 0; i < bytes; ++i) dest[i] = std::uint8_t(~dest[i]);
    if (EolCount() >= 2 && EolCount() <= 3) flags_ |= kFaxEndOfData;
    flags_ &= ~kFaxImageStart;
    return e;
}
