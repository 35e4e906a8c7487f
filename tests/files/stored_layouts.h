// A writer of document files for tests, built from the stored layouts
// alone (it shares no code with the program's reader or writer): the
// prefix, a header of either size, and a data chain of plain blocks from
// block 3 in either byte order and link width. Fixtures of other byte
// orders and older versions are made with it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace stored {

using Bytes = std::vector<std::uint8_t>;

class Layout {
public:
    Layout(bool big, int linkWidth) : big_(big), link_(linkWidth) {}

    void Put8(Bytes& to, std::uint8_t v) const { to.push_back(v); }
    void Put16(Bytes& to, std::uint16_t v) const {
        if (big_) to.insert(to.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
        else to.insert(to.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
    }
    void Put32(Bytes& to, std::uint32_t v) const {
        for (int i = 0; i < 4; i++) to.push_back(std::uint8_t(v >> (big_ ? 24 - 8 * i : 8 * i)));
    }
    void Set16(Bytes& to, std::size_t at, std::uint16_t v) const {
        Bytes b;
        Put16(b, v);
        std::memcpy(&to[at], b.data(), 2);
    }
    void Set32(Bytes& to, std::size_t at, std::uint32_t v) const {
        Bytes b;
        Put32(b, v);
        std::memcpy(&to[at], b.data(), 4);
    }
    std::uint16_t Get16(const Bytes& from, std::size_t at) const {
        return big_ ? std::uint16_t(from[at] << 8 | from[at + 1]) : std::uint16_t(from[at + 1] << 8 | from[at]);
    }
    std::uint32_t Get32(const Bytes& from, std::size_t at) const {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; i++) v = v << 8 | from[at + (big_ ? i : 3 - i)];
        return v;
    }

    // The stream's data: fields and length-prefixed blocks.
    Bytes stream;
    void Field16(std::uint16_t v) { Put16(stream, v); }
    void Field32(std::uint32_t v) { Put32(stream, v); }
    void Raw(const Bytes& bytes) { stream.insert(stream.end(), bytes.begin(), bytes.end()); }
    void Block(const Bytes& bytes = {}) {
        Put32(stream, static_cast<std::uint32_t>(bytes.size()));
        Raw(bytes);
    }

    // The file: prefix, the stored header, then the stream over plain
    // blocks from block 3, each ending with the link to the next.
    Bytes File(std::uint16_t version, const Bytes& header, const char* type = "VPR3") const {
        Bytes file(512, 0);
        file[2] = big_ ? 'M' : 'I';
        file[3] = big_ ? 'M' : 'I';
        std::memcpy(&file[4], type, 4);
        Set32(file, 8, std::uint32_t{version} << 16 | version);
        std::memcpy(&file[20], header.data(), std::min<std::size_t>(header.size(), 512 - 20 - link_));
        const std::size_t perBlock = 256 - static_cast<std::size_t>(link_);
        const std::size_t blocks = stream.empty() ? 1 : (stream.size() + perBlock - 1) / perBlock;
        for (std::size_t b = 0; b < blocks; b++) {
            Bytes block(256, 0);
            const std::size_t from = b * perBlock;
            const std::size_t count = std::min(perBlock, stream.size() - std::min(from, stream.size()));
            if (count) std::memcpy(block.data(), &stream[from], count);
            const std::uint32_t next = b + 1 < blocks ? static_cast<std::uint32_t>(3 + b + 1) : 0;
            if (link_ == 4) Set32(block, 252, next);
            else Set16(block, 254, static_cast<std::uint16_t>(next));
            file.insert(file.end(), block.begin(), block.end());
        }
        return file;
    }

private:
    bool big_;
    int link_;
};

}  // namespace stored
