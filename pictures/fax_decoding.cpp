#include "pictures/fax_decoding.h"

std::int16_t FaxDecoder::Begin(std::uint32_t compression, std::uint32_t t4Options, bool, std::uint32_t width) {
    compression_ = compression;
    options_ = t4Options;
    width_ = width;
    return 69;  // not read yet
}

void FaxDecoder::Reset() {}
void FaxDecoder::MarkStripStart() {}
void FaxDecoder::StartStrip() {}
std::int16_t FaxDecoder::DecodeRow(std::uint8_t*, const ByteSource&) { return 69; }

std::uint8_t FaxDecoder::ReverseBits(std::uint8_t b) {
    b = std::uint8_t((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = std::uint8_t((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return std::uint8_t((b & 0xAA) >> 1 | (b & 0x55) << 1);
}
