// Decoding of fax-coded rows (modified Huffman, one- and two-dimensional
// Group 3, Group 4) for the raster reader: white and black runs from the
// code tables, the mode codes of the two-dimensional codings against a
// reference line, and the end-of-line codes between rows.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/memory.h"

// Fax option flags.
constexpr std::uint16_t kFaxEolCodes = 0x0001;
constexpr std::uint16_t kFaxTwoDimensional = 0x0002;
constexpr std::uint16_t kFaxFillBits = 0x0004;
constexpr std::uint16_t kFaxNextRowTwoDimensional = 0x0010;
constexpr std::uint16_t kFaxGroup3 = 0x0020;
constexpr std::uint16_t kFaxGroup4 = 0x0040;
constexpr std::uint16_t kFaxEndOfData = 0x0080;
constexpr std::uint16_t kFaxComplement = 0x0800;
constexpr std::uint16_t kFaxImageStart = 0x1000;
constexpr std::uint16_t kFaxBlankRowDelivered = 0x2000;
constexpr std::uint16_t kFaxEolPending = 0x4000;
constexpr std::uint16_t kFaxStripStart = 0x8000;

// Run codes: what one walk of a run-length table gives.
constexpr std::int32_t kFaxInvalidCode = 0xF00;
constexpr std::int32_t kFaxEolCode = 0xE01;
constexpr std::int32_t kFaxUncompressedCode = 0xFFF;

class FaxDecoder {
public:
    // The next byte of the strip (0xC0 once it is used up), and whether the
    // strip's data is used up with at most one row left.
    using ByteSource = std::function<std::int16_t(std::uint8_t*)>;
    using StripEnd = std::function<bool()>;

    // Prepares the decoding of rows `width` pixels wide; 0 or an error.
    std::int16_t Begin(std::uint32_t compression, std::uint32_t t4Options, bool complement, std::uint32_t width);
    // Image start: the next row is the first one.
    void Reset();
    void MarkStripStart();
    void StartStrip() {}
    // One row, packed 1 bit per pixel from the most significant bit, 1 for
    // black (complemented for files whose zero is black).
    std::int16_t DecodeRow(std::uint8_t* dest, const ByteSource& next, const StripEnd& stripEnd = {});
    // Bytes of the strip that come next, which the rows decoded take from
    // memory before they ask `next` for more: a call a byte costs as much as
    // decoding it. TakeDirect gives how many were taken, and ends the span;
    // `next` and `stripEnd` must call it before they look at the strip.
    void GiveDirect(const std::uint8_t* bytes, std::int32_t count) {
        direct_ = bytes;
        directLeft_ = count;
        directTaken_ = 0;
    }
    std::int32_t TakeDirect() {
        const std::int32_t taken = directTaken_;
        direct_ = nullptr;
        directLeft_ = directTaken_ = 0;
        return taken;
    }
    std::uint16_t Flags() const { return flags_; }
    // One walk of a run table (DTFT 256 white, 257 black: 16-bit entries)
    // over a string of '0' and '1' (zeros past its end): a run length or a
    // code above, and in *used the bits the code took.
    static std::int32_t WalkRunTable(const std::uint16_t* table, std::int32_t entries, const char* bits,
                                     std::int32_t* used);

private:
    bool Fill(int count);
    // Bits read ahead (by a table walk) are dropped with what is left of
    // the current byte.
    void DropBits() { accBits_ = 0; }
    int Bit() {
        if (accBits_ == 0 && !Fill(1)) return -1;
        --accBits_;
        return int(acc_ >> accBits_) & 1;
    }
    std::int32_t WalkRun(bool black);
    // Group 4 data has no end-of-line codes that look at the strip's end,
    // so its bits may be read ahead; a read that fails is left for the
    // reads that need the bits, which then meet the same failure.
    void ReadAhead();
    void BuildQuickRuns();
    // The reference line for the next row, and where its pixels change
    // colour (the first change is to black).
    void SetReference(const std::uint8_t* row, std::size_t bytes);
    // The first change at or after the index that is to `black`, else `width`.
    std::int32_t ChangeTo(std::int32_t index, bool black, std::int32_t width) const;
    std::int16_t Decode1D(std::uint8_t* row);
    std::int16_t Decode2D(std::uint8_t* row);
    std::int32_t DecodeRun(bool black, std::int32_t left, bool* ended);
    int ReadEol(bool eolJustRead);
    void ReadTagBit();
    int EolCount() const { return (flags_ >> 8) & 7; }
    void SetEolCount(int n) { flags_ = std::uint16_t((flags_ & ~0x0700) | (std::min(n, 7) << 8)); }

    std::uint32_t compression_ = 0;
    std::uint16_t flags_ = 0;
    std::uint32_t width_ = 0;
    std::vector<std::uint8_t> reference_;
    std::vector<std::int32_t> referenceChanges_, rowChanges_;
    const ByteSource* next_ = nullptr;
    const StripEnd* stripEnd_ = nullptr;
    const std::uint8_t* direct_ = nullptr;
    std::int32_t directLeft_ = 0, directTaken_ = 0;
    std::int16_t NextByte(std::uint8_t* byte) {
        if (directLeft_ > 0) {
            *byte = *direct_++;
            --directLeft_;
            ++directTaken_;
            return 0;
        }
        return (*next_)(byte);
    }
    // Bits read and not yet used, the oldest most significant.
    std::uint32_t acc_ = 0;
    int accBits_ = 0;
    Handle whiteHandle_ = kNoHandle, blackHandle_ = kNoHandle;  // DTFT 256 and 257
    const std::uint16_t* whiteTable_ = nullptr;
    const std::uint16_t* blackTable_ = nullptr;
    std::int32_t whiteEntries_ = 0, blackEntries_ = 0;
    std::int16_t readError_ = 0;
    // The codes of up to kQuickBits bits, found by walking the tables once
    // for every string of that many bits: the run and the bits the code
    // took, or `quick` false where the walk needs more bits (or fails).
public:
    static constexpr int kQuickBits = 9;
private:
    struct QuickRun {
        std::uint16_t run = 0;
        std::uint8_t used = 0;
        bool quick = false;
    };
    std::vector<QuickRun> quickWhite_, quickBlack_;
};
