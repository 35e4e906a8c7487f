// Scitex CT and linework files assembled byte by byte: a blank text header,
// the parameter block, then the planes or the colour table and run words.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace scitex_files {

struct Header {
    bool millimetres = false;
    std::uint8_t separations = 4;
    std::uint16_t mask = 15;
    std::string heightUnits = "+.10000000E+01";
    std::string widthUnits = "+.10000000E+01";
    std::uint32_t height = 1, width = 1;

    std::vector<std::uint8_t> Bytes(std::size_t size) const {
        std::vector<std::uint8_t> b(size, 0);
        std::memset(b.data(), ' ', 1024);
        b[80] = 'C', b[81] = 'T';  // the kind, as the text header names it (not read)
        b[1024] = millimetres ? 0 : 1;
        b[1025] = separations;
        b[1026] = std::uint8_t(mask >> 8);
        b[1027] = std::uint8_t(mask);
        std::memcpy(&b[1028], heightUnits.data(), std::min<std::size_t>(heightUnits.size(), 14));
        std::memcpy(&b[1042], widthUnits.data(), std::min<std::size_t>(widthUnits.size(), 14));
        const std::string h = std::to_string(height), w = std::to_string(width);
        std::memset(&b[1056], ' ', 24);
        std::memcpy(&b[1056], h.data(), h.size());
        std::memcpy(&b[1068], w.data(), w.size());
        return b;
    }
};

struct CtFile : Header {
    std::vector<std::uint8_t> planes;  // the picture data as stored
    std::vector<std::uint8_t> Bytes() const {
        std::vector<std::uint8_t> b = Header::Bytes(2048);
        b.insert(b.end(), planes.begin(), planes.end());
        return b;
    }
};

struct LineworkFile : Header {
    std::vector<std::pair<std::uint8_t, std::uint32_t>> entries;  // entry number, colour
    std::vector<std::uint16_t> words;                               // stored low byte first
    std::vector<std::uint8_t> Bytes() const {
        std::vector<std::uint8_t> b = Header::Bytes(2048);
        b[1080] = std::uint8_t(entries.size());
        for (const auto& [number, colour] : entries) {
            std::uint8_t e[18] = {number, 0, std::uint8_t(colour), std::uint8_t(colour >> 8), std::uint8_t(colour >> 16),
                                  std::uint8_t(colour >> 24)};
            b.insert(b.end(), e, e + 18);
        }
        for (std::uint16_t w : words) {
            b.push_back(std::uint8_t(w));
            b.push_back(std::uint8_t(w >> 8));
        }
        return b;
    }
};

}  // namespace scitex_files
