// A raster read opened on TIFF bytes in memory for the length of a test,
// its strips reset for reading from the top.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "pictures/raster_reader.h"

struct OpenRead {
    std::vector<std::uint8_t> bytes;
    MemoryPictureStream stream;
    std::int16_t error;
    explicit OpenRead(std::vector<std::uint8_t> b)
        : bytes(std::move(b)), stream(bytes.data(), bytes.size()),
          error(ReadRasterPicture(stream, 0, 0, kPictureTypeTiff)) {
        ResetRasterStrips();
    }
    ~OpenRead() { EndRasterRead(); }
};
