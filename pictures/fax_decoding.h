// Decoding of fax-coded rows (modified Huffman, one- and two-dimensional
// Group 3, Group 4) for the raster reader: white and black runs from the
// code tables, a reference line for the two-dimensional codings.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class FaxDecoder {
public:
    using ByteSource = std::function<std::int16_t(std::uint8_t*)>;
    // Prepares the decoding of rows `width` pixels wide; 0, or a resource
    // or memory error.
    std::int16_t Begin(std::uint32_t compression, std::uint32_t t4Options, bool reversedBits, std::uint32_t width);
    void Reset();
    void MarkStripStart();
    void StartStrip();
    // One row, packed 1 bit per pixel from the most significant bit, 1 for
    // black.
    std::int16_t DecodeRow(std::uint8_t* dest, const ByteSource& next);
    static std::uint8_t ReverseBits(std::uint8_t b);

private:
    std::uint32_t compression_ = 0;
    std::uint32_t options_ = 0;
    std::uint32_t width_ = 0;
    bool active_ = false;
};
