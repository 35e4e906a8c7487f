// A small PNG writer: 8-bit RGB or grey rows, deflated with zlib.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sys {

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0);
// rgb: width * height * 3 bytes, rows top first.
std::vector<uint8_t> EncodePngRgb(const uint8_t* rgb, int32_t width, int32_t height);
bool WritePngRgb(const std::string& path, const uint8_t* rgb, int32_t width, int32_t height);
// A PNG of 8-bit grey (channels 1) or RGB (3) samples made row by row:
// `row` fills row y (width * channels bytes), `sink` takes the file's bytes
// in order and answers false to stop (a failed write). False when stopped or
// the size is bad.
bool StreamPng(int32_t width, int32_t height, int channels, const std::function<void(int32_t y, uint8_t* row)>& row,
               const std::function<bool(const uint8_t* data, size_t size)>& sink);

}  // namespace sys
