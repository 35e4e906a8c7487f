// Changes to document files that keep their block structure: values inside
// the records are replaced by the ones that break careless readers (zero,
// one, the limits of 16 and 32 bits, the value a little off, doubled,
// negated, or a value found elsewhere in the file), while the prefix, the
// links at the end of each 256-byte block and the lengths that start a run
// of blocks stay as they were, so that a changed file still reaches the
// stages behind the reader's block checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>

namespace document_mutator {

constexpr std::size_t kPrefix = 20;
constexpr std::size_t kBlock = 256;
constexpr std::size_t kLink = 4;

// Whether the byte at `offset` is kept: the prefix, a block's link, or the
// first two bytes of a block (a run's length when the block starts a run).
inline bool Kept(std::size_t offset) {
    const std::size_t in = offset % kBlock;
    return offset < kPrefix || in >= kBlock - kLink || in < 2;
}

class FieldMutator {
public:
    explicit FieldMutator(unsigned seed) : random_(seed) {}

    // Changes one to four fields of data[0, size) in place; false when the
    // file holds no field that may change.
    bool Mutate(std::uint8_t* data, std::size_t size) {
        if (size < kPrefix + 8) return false;
        bigEndian_ = data[2] == 'M' && data[3] == 'M';
        const int changes = 1 + static_cast<int>(Below(4));
        bool changed = false;
        for (int i = 0; i < changes; ++i) changed |= MutateOne(data, size);
        return changed;
    }

private:
    std::uint32_t Below(std::uint32_t n) { return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(random_); }

    std::uint32_t Read(const std::uint8_t* p, int width) const {
        std::uint32_t v = 0;
        for (int k = 0; k < width; ++k) v |= std::uint32_t{p[bigEndian_ ? width - 1 - k : k]} << (8 * k);
        return v;
    }
    void Write(std::uint8_t* p, int width, std::uint32_t v) const {
        for (int k = 0; k < width; ++k) p[bigEndian_ ? width - 1 - k : k] = static_cast<std::uint8_t>(v >> (8 * k));
    }

    std::uint32_t NewValue(std::uint32_t old, int width, const std::uint8_t* data, std::size_t size) {
        static constexpr std::uint32_t kWords[] = {0, 1, 2, 0xFFFF, 0x7FFF, 0x8000, 0x7FFE, 0x00FF, 0x0100, 41, 42, 43};
        static constexpr std::uint32_t kLongs[] = {0,          1,          0xFFFFFFFF, 0x7FFFFFFF, 0x80000000,
                                                   0x00010000, 0xFFFF0000, 0x7FFF0000, 0x80010000, 0x0D800000,
                                                   0xF2800000, 0x00007FFF, 0x00008000, 0x0000FFFF};
        switch (Below(6)) {
            case 0:
                return width == 2 ? kWords[Below(std::size(kWords))] : kLongs[Below(std::size(kLongs))];
            case 1: return old + 1 + Below(16);
            case 2: return old - 1 - Below(16);
            case 3: return old << 1;
            case 4: return 0u - old;
            default: {
                // A value of the same width from elsewhere: another record's
                // count, reference or coordinate.
                const std::size_t from = kPrefix + Below(static_cast<std::uint32_t>(size - kPrefix - width));
                return Read(data + from, width);
            }
        }
    }

    bool MutateOne(std::uint8_t* data, std::size_t size) {
        for (int tries = 0; tries < 16; ++tries) {
            const int width = Below(2) ? 4 : 2;
            std::size_t offset = kPrefix + Below(static_cast<std::uint32_t>(size - kPrefix - width));
            offset &= ~std::size_t{1};  // records keep their fields at even offsets
            bool free = offset + width <= size;
            for (int k = 0; free && k < width; ++k) free = !Kept(offset + k);
            if (!free) continue;
            const std::uint32_t old = Read(data + offset, width);
            std::uint32_t value = NewValue(old, width, data, size);
            if (width == 2) value &= 0xFFFF;
            if (value == old) continue;
            Write(data + offset, width, value);
            return true;
        }
        return false;
    }

    std::minstd_rand random_;
    bool bigEndian_ = false;
};

}  // namespace document_mutator
