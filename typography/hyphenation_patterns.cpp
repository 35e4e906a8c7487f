#include "typography/hyphenation_patterns.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

constexpr int kWorkSize = 256;
constexpr std::uint8_t kEndKey = 0xFF;

struct Block {
    std::uint8_t key;
    std::uint32_t entry[4];  // first pattern; second letters "f", "n", "s" and above
    std::uint32_t end;
};

// The header's 16-bit offsets, with their high part restored from their
// ascending order (a table may be larger than 64 KB, never by a step of 64 KB
// or more between two offsets). Fails on a header that points outside the
// table or out of order, or whose end marker is not the table's size.
bool ReadBlocks(const std::uint8_t* t, std::size_t size, Block* blocks, int* count) {
    if (t == nullptr || size < 1) return false;
    const int headers = t[0];
    if (headers < 1 || size < 1 + 9u * static_cast<std::size_t>(headers)) return false;
    const std::uint32_t headerEnd = 1 + 9u * static_cast<std::uint32_t>(headers);
    std::uint32_t previous = headerEnd;
    auto restore = [&](int at, std::uint32_t* out) {
        const std::uint32_t low = (static_cast<std::uint32_t>(t[at]) << 8) | t[at + 1];
        std::uint32_t value = (previous & ~0xFFFFu) | low;
        if (value < previous) value += 0x10000;
        if (value > size) return false;
        *out = previous = value;
        return true;
    };
    for (int k = 0; k < headers - 1; ++k) {
        Block& b = blocks[k];
        b.key = t[1 + 9 * k];
        if (b.key == kEndKey || (k > 0 && b.key <= blocks[k - 1].key)) return false;
        for (int f = 0; f < 4; ++f)
            if (!restore(2 + 9 * k + 2 * f, &b.entry[f])) return false;
    }
    if (t[1 + 9 * (headers - 1)] != kEndKey) return false;
    std::uint32_t end = 0;
    if (!restore(2 + 9 * (headers - 1), &end) || end != size) return false;
    for (int k = 0; k < headers - 1; ++k) blocks[k].end = k + 1 < headers - 1 ? blocks[k + 1].entry[0] : end;
    *count = headers - 1;
    return true;
}

int EntryFor(std::uint8_t second) {
    if (second < 'f') return 0;
    if (second < 'n') return 1;
    if (second < 's') return 2;
    return 3;
}

// A table's blocks and, per block and second character, where the first
// pattern of that second character or above starts: the scan of a position
// begins there, as the four entry offsets would have it skip the patterns
// before (their second character is below the text's) one by one. Kept for
// the last few tables read, checked against the table's header each time.
struct DecodedTable {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::vector<std::uint8_t> header;
    int blockCount = 0;
    std::vector<Block> blocks;
    std::vector<std::array<std::uint32_t, 256>> entries;
    // Per pattern start, for a first difference at its letter 1, 2 or 3 (after
    // the key) where the pattern's letter is below the text's: the distance
    // to the next pattern that differs there or earlier, which the scan
    // would otherwise reach one pattern at a time (0: step one pattern).
    std::vector<std::uint16_t> skip[3];
};

bool Decode(const std::uint8_t* t, std::size_t size, DecodedTable* out) {
    Block blocks[256];
    int count = 0;
    if (!ReadBlocks(t, size, blocks, &count)) return false;
    out->data = t;
    out->size = size;
    out->header.assign(t, t + 1 + 9 * static_cast<std::size_t>(t[0]));
    out->blockCount = count;
    out->blocks.assign(blocks, blocks + count);
    out->entries.assign(static_cast<std::size_t>(count), {});
    for (int k = 0; k < count; ++k) {
        const Block& b = blocks[k];
        std::array<std::uint32_t, 256>& e = out->entries[static_cast<std::size_t>(k)];
        std::uint32_t at = b.entry[0];
        int c = 0;
        while (at < b.end && c < 256) {
            const int m = t[at];
            if (m == 0) {
                ++at;
                continue;
            }
            const std::uint32_t length = 1 + static_cast<std::uint32_t>(m - 1) + static_cast<std::uint32_t>((m + 2) / 2);
            if (at + length > b.end) break;
            if (m >= 2) {
                while (c <= t[at + 1]) e[static_cast<std::size_t>(c++)] = at;
            }
            at += length;
        }
        while (c < 256) e[static_cast<std::size_t>(c++)] = b.end;
    }
    for (auto& v : out->skip) v.assign(size, 0);
    for (int k = 0; k < count; ++k) {
        const Block& b = blocks[k];
        std::vector<std::uint32_t> starts;
        for (std::uint32_t at = b.entry[0]; at < b.end;) {
            const int m = t[at];
            if (m == 0) {
                ++at;
                continue;
            }
            const std::uint32_t length = 1 + static_cast<std::uint32_t>(m - 1) + static_cast<std::uint32_t>((m + 2) / 2);
            if (at + length > b.end) break;
            starts.push_back(at);
            at += length;
        }
        for (int d = 1; d <= 3; ++d) {
            // Patterns sharing letters 0..d after the key are consecutive, and
            // a shorter one never follows a longer one of the same prefix.
            std::vector<std::size_t> after(starts.size() + 1, starts.size());
            for (std::size_t i = starts.size(); i-- > 0;) {
                const std::uint32_t at = starts[i];
                if (t[at] - 1 <= d) {
                    after[i] = i + 1;
                    continue;
                }
                const bool same = i + 1 < starts.size() && t[starts[i + 1]] - 1 > d &&
                                  std::memcmp(t + starts[i + 1] + 1, t + at + 1, static_cast<std::size_t>(d + 1)) == 0;
                after[i] = same ? after[i + 1] : i + 1;
                const std::uint32_t target = after[i] < starts.size() ? starts[after[i]] : b.end;
                if (target - at < 0x10000) out->skip[d - 1][at] = static_cast<std::uint16_t>(target - at);
            }
        }
    }
    return true;
}

const DecodedTable* Decoded(const std::uint8_t* t, std::size_t size) {
    static DecodedTable cache[4];
    static int next = 0;
    if (t == nullptr || size < 1) return nullptr;
    const std::size_t headerSize = 1 + 9 * static_cast<std::size_t>(t[0]);
    for (const DecodedTable& d : cache)
        if (d.data == t && d.size == size && d.header.size() == headerSize && headerSize <= size &&
            std::memcmp(d.header.data(), t, headerSize) == 0)
            return &d;
    DecodedTable& slot = cache[next];
    next = (next + 1) % 4;
    slot = DecodedTable{};
    if (!Decode(t, size, &slot)) {
        slot = DecodedTable{};
        return nullptr;
    }
    return &slot;
}

}  // namespace

bool IsPatternTableValid(const std::uint8_t* table, std::size_t size) {
    Block blocks[256];
    int count = 0;
    return ReadBlocks(table, size, blocks, &count);
}

bool MatchPatternTable(const std::uint8_t* t, std::size_t size, std::uint8_t* buffer, int start, int count) {
    const DecodedTable* decoded = Decoded(t, size);
    if (decoded == nullptr) return false;
    const Block* blocks = decoded->blocks.data();
    const int blockCount = decoded->blockCount;
    const int length = count - 1;  // full stop, letters, full stop
    if (start < 0 || length < 3 || start + count > kWorkSize) return false;
    const std::uint8_t* word = buffer + start;

    // Positions 0 to length - 3 in ascending order of the text from each,
    // compared up to the last letter; a tie keeps the later position first.
    std::int16_t next[kWorkSize];
    int head = -1;
    const int lastLetter = length - 2;
    for (int p = 0; p <= length - 3; ++p) {
        int prev = -1, cur = head;
        while (cur >= 0) {
            int i = 0;
            while (p + i <= lastLetter && cur + i <= lastLetter && word[p + i] == word[cur + i]) ++i;
            const bool agrees = p + i > lastLetter;
            const bool greater = !agrees && cur + i <= lastLetter && word[cur + i] > word[p + i];
            if (agrees || greater) break;
            prev = cur;
            cur = next[cur];
        }
        next[p] = static_cast<std::int16_t>(cur);
        if (prev < 0) head = p;
        else next[prev] = static_cast<std::int16_t>(p);
    }

    std::uint8_t numbers[kWorkSize] = {};
    // Characters from position p to the trailing full stop.
    auto remaining = [&](int p) { return length - p; };
    auto applyAt = [&](int p, std::uint32_t at, int m) {
        const std::uint8_t* values = t + at + m;  // after the length byte and m - 1 letters
        for (int j = 0; j <= m; ++j) {
            const std::uint8_t byte = values[j / 2];
            const std::uint8_t v = (j % 2 == 0) ? byte >> 4 : byte & 0x0F;
            if (v > numbers[p + j]) numbers[p + j] = v;
        }
    };
    auto fits = [&](int p, std::uint32_t at, int m) {
        if (remaining(p) < m) return false;
        return std::memcmp(t + at + 1, word + p + 1, static_cast<std::size_t>(m - 1)) == 0;
    };

    int pos = head;
    int k = 0;
    while (pos >= 0 && k < blockCount) {
        const Block& b = blocks[k];
        const std::uint8_t c = word[pos];
        if (c < b.key) {
            pos = next[pos];
            continue;
        }
        if (c > b.key) {
            ++k;
            continue;
        }
        std::uint32_t at = b.entry[0];
        if (at < b.end && t[at] != 1) at = b.entry[EntryFor(word[pos + 1])];
        bool nextBlock = false;
        const std::array<std::uint32_t, 256>& entries = decoded->entries[static_cast<std::size_t>(k)];
        while (at < b.end) {
            if (t[at] != 1 && entries[word[pos + 1]] > at) at = entries[word[pos + 1]];
            if (at >= b.end) break;
            const int m = t[at];
            if (m == 0) {  // a filler byte
                ++at;
                continue;
            }
            const std::uint32_t patternSize = 1 + static_cast<std::uint32_t>(m - 1) + static_cast<std::uint32_t>((m + 2) / 2);
            if (at + patternSize > b.end) break;  // a pattern running past its block ends the block
            const int room = std::min(m - 1, remaining(pos) - 1);
            int i = 0;
            while (i < room && t[at + 1 + i] == word[pos + 1 + i]) ++i;
            bool takeNextPosition = false;
            if (i < room) {
                if (t[at + 1 + i] < word[pos + 1 + i]) {
                    const std::uint16_t jump = (i >= 1 && i <= 3) ? decoded->skip[i - 1][at] : 0;
                    at += jump != 0 ? jump : patternSize;
                    continue;
                }
                takeNextPosition = true;
            } else if (room < m - 1) {
                takeNextPosition = true;
            }
            if (takeNextPosition) {
                pos = next[pos];
                if (pos < 0 || word[pos] != b.key) {
                    nextBlock = true;
                    break;
                }
                continue;  // the same pattern against the next position
            }
            applyAt(pos, at, m);
            for (int q = next[pos]; q >= 0 && word[q] == b.key && fits(q, at, m); q = next[q]) applyAt(q, at, m);
            at += patternSize;
        }
        if (!nextBlock) {
            // The block is done for this first character: pass its positions.
            while (pos >= 0 && word[pos] == b.key) pos = next[pos];
        }
        ++k;
    }
    std::memcpy(buffer + start, numbers, static_cast<std::size_t>(count));
    return true;
}

bool MatchHyphenationPatterns(std::uint8_t* buffer, int start, int count, Handle patterns) {
    const std::int32_t size = GetHandleSize(patterns);
    if (size <= 0) return false;
    return MatchPatternTable(DerefHandleAs<const std::uint8_t>(patterns), static_cast<std::size_t>(size), buffer, start,
                             count);
}
