// A small PNG writer: 8-bit RGB, stored (uncompressed) deflate blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sys {

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0);
uint32_t Adler32(const uint8_t* data, size_t size, uint32_t adler = 1);
// rgb: width * height * 3 bytes, rows top first.
std::vector<uint8_t> EncodePngRgb(const uint8_t* rgb, int32_t width, int32_t height);
bool WritePngRgb(const std::string& path, const uint8_t* rgb, int32_t width, int32_t height);

}  // namespace sys
