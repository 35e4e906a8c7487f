// A little-endian TIFF written entry by entry, for cases that the tools do
// not make: odd tag counts, resolutions, strip layouts and codings.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

class TiffBuilder {
public:
    struct Entry {
        std::uint16_t tag, type;
        std::vector<std::uint32_t> values;  // RATIONAL: numerator, denominator pairs
    };

    TiffBuilder& Add(std::uint16_t tag, std::uint16_t type, std::vector<std::uint32_t> values) {
        entries_.push_back({tag, type, std::move(values)});
        return *this;
    }
    TiffBuilder& Short(std::uint16_t tag, std::uint32_t v) { return Add(tag, 3, {v}); }
    TiffBuilder& Long(std::uint16_t tag, std::uint32_t v) { return Add(tag, 4, {v}); }
    // Image data placed at a given offset (0: after the directory).
    TiffBuilder& Data(std::uint32_t offset, std::vector<std::uint8_t> bytes) {
        blobs_.push_back({offset, std::move(bytes)});
        return *this;
    }

    std::vector<std::uint8_t> Build() const {
        std::vector<Entry> sorted = entries_;
        std::stable_sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
        std::vector<std::uint8_t> out(8, 0);
        out[0] = out[1] = 'I';
        out[2] = 42;
        Put32(out, 4, 8);
        const std::size_t dirSize = 2 + sorted.size() * 12 + 4;
        out.resize(8 + dirSize, 0);
        Put16(out, 8, std::uint16_t(sorted.size()));
        std::size_t extra = out.size();
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            const Entry& e = sorted[i];
            const std::size_t at = 10 + i * 12;
            const int size = e.type == 1 || e.type == 2 ? 1 : e.type == 3 ? 2 : e.type == 4 ? 4 : 8;
            const std::uint32_t count = std::uint32_t(e.type == 5 ? e.values.size() / 2 : e.values.size());
            Put16(out, at, e.tag);
            Put16(out, at + 2, e.type);
            Put32(out, at + 4, count);
            std::vector<std::uint8_t> bytes;
            for (std::uint32_t v : e.values) {
                for (int k = 0; k < (e.type == 5 ? 4 : size); ++k) bytes.push_back(std::uint8_t(v >> (8 * k)));
            }
            if (bytes.size() <= 4) {
                std::memcpy(out.data() + at + 8, bytes.data(), bytes.size());
            } else {
                Put32(out, at + 8, std::uint32_t(extra));
                out.insert(out.end(), bytes.begin(), bytes.end());
                extra = out.size();
            }
        }
        for (const auto& [offset, bytes] : blobs_) {
            const std::size_t at = offset ? offset : out.size();
            if (out.size() < at + bytes.size()) out.resize(at + bytes.size(), 0);
            std::memcpy(out.data() + at, bytes.data(), bytes.size());
        }
        return out;
    }

private:
    static void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
        b[at] = std::uint8_t(v);
        b[at + 1] = std::uint8_t(v >> 8);
    }
    static void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) b[at + std::size_t(k)] = std::uint8_t(v >> (8 * k));
    }
    std::vector<Entry> entries_;
    std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> blobs_;
};
