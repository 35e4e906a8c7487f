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

// A table's blocks and the trie of its patterns, kept for the last few
// tables read and checked against the table's header each time.
struct DecodedTable {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::vector<std::uint8_t> header;
    int blockCount = 0;
    std::vector<Block> blocks;
    // Every pattern of the blocks, by its characters: a trie whose root
    // takes the first character directly, the other nodes through a short
    // list of edges. A word position then finds its patterns in one walk.
    std::array<std::int32_t, 256> root{};
    struct Node {
        std::int32_t firstEdge = -1;
        std::int32_t firstOutput = -1;
        std::int32_t dense = -1;  // a node of many edges: its children by character
    };
    struct Edge {
        std::uint8_t character;
        std::int32_t child;
        std::int32_t next;
    };
    struct Output {
        std::uint32_t at;  // the pattern's length byte
        std::int32_t next;
    };
    std::vector<Node> nodes;
    std::vector<Edge> edges;
    std::vector<Output> outputs;
    std::vector<std::array<std::int32_t, 256>> dense;
};

// The pattern at `at` (m characters, the key first) into the trie.
void AddToTrie(DecodedTable* d, const std::uint8_t* t, std::uint32_t at, std::uint8_t key) {
    const int m = t[at];
    std::int32_t node = d->root[key];
    if (node < 0) {
        node = static_cast<std::int32_t>(d->nodes.size());
        d->nodes.push_back({});
        d->root[key] = node;
    }
    for (int i = 1; i < m; ++i) {
        const std::uint8_t c = t[at + static_cast<std::uint32_t>(i)];
        std::int32_t e = d->nodes[static_cast<std::size_t>(node)].firstEdge;
        while (e >= 0 && d->edges[static_cast<std::size_t>(e)].character != c) e = d->edges[static_cast<std::size_t>(e)].next;
        if (e < 0) {
            const auto child = static_cast<std::int32_t>(d->nodes.size());
            d->nodes.push_back({});
            d->edges.push_back({c, child, d->nodes[static_cast<std::size_t>(node)].firstEdge});
            e = static_cast<std::int32_t>(d->edges.size() - 1);
            d->nodes[static_cast<std::size_t>(node)].firstEdge = e;
        }
        node = d->edges[static_cast<std::size_t>(e)].child;
    }
    d->outputs.push_back({at, d->nodes[static_cast<std::size_t>(node)].firstOutput});
    d->nodes[static_cast<std::size_t>(node)].firstOutput = static_cast<std::int32_t>(d->outputs.size() - 1);
}

bool Decode(const std::uint8_t* t, std::size_t size, DecodedTable* out) {
    Block blocks[256];
    int count = 0;
    if (!ReadBlocks(t, size, blocks, &count)) return false;
    out->data = t;
    out->size = size;
    out->header.assign(t, t + 1 + 9 * static_cast<std::size_t>(t[0]));
    out->blockCount = count;
    out->blocks.assign(blocks, blocks + count);
    out->root.fill(-1);
    for (int k = 0; k < count; ++k) {
        const Block& b = blocks[k];
        for (std::uint32_t at = b.entry[0]; at < b.end;) {
            const int m = t[at];
            if (m == 0) {  // a filler byte
                ++at;
                continue;
            }
            const std::uint32_t length = 1 + static_cast<std::uint32_t>(m - 1) + static_cast<std::uint32_t>((m + 2) / 2);
            if (at + length > b.end) break;  // a pattern running past its block ends the block
            AddToTrie(out, t, at, b.key);
            at += length;
        }
    }
    // The nodes near the root have many edges: their children are looked up
    // directly rather than along the list.
    constexpr int kDenseEdges = 4;
    for (DecodedTable::Node& node : out->nodes) {
        int edges = 0;
        for (std::int32_t e = node.firstEdge; e >= 0; e = out->edges[static_cast<std::size_t>(e)].next) ++edges;
        if (edges <= kDenseEdges) continue;
        node.dense = static_cast<std::int32_t>(out->dense.size());
        out->dense.emplace_back();
        out->dense.back().fill(-1);
        for (std::int32_t e = node.firstEdge; e >= 0; e = out->edges[static_cast<std::size_t>(e)].next)
            out->dense.back()[out->edges[static_cast<std::size_t>(e)].character] = out->edges[static_cast<std::size_t>(e)].child;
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
    const int length = count - 1;  // full stop, letters, full stop
    if (start < 0 || length < 3 || start + count > kWorkSize) return false;
    const std::uint8_t* word = buffer + start;

    // Every pattern that equals the text from a position raises the numbers
    // there; the positions of the last letter and of the trailing full stop
    // start none. The trie finds a position's patterns in one walk over the
    // text, so the table is never scanned pattern by pattern.
    std::uint8_t numbers[kWorkSize] = {};
    const auto* nodes = decoded->nodes.data();
    const auto* edges = decoded->edges.data();
    const auto* outputs = decoded->outputs.data();
    const auto* dense = decoded->dense.data();
    for (int p = 0; p <= length - 3; ++p) {
        std::int32_t node = decoded->root[word[p]];
        for (int i = 1; node >= 0; ++i) {
            for (std::int32_t o = nodes[node].firstOutput; o >= 0; o = outputs[o].next) {
                const std::uint32_t at = outputs[o].at;
                const int m = t[at];
                const std::uint8_t* values = t + at + m;  // after the length byte and m - 1 letters
                for (int j = 0; j <= m; ++j) {
                    const std::uint8_t byte = values[j / 2];
                    const std::uint8_t v = (j % 2 == 0) ? byte >> 4 : byte & 0x0F;
                    if (v > numbers[p + j]) numbers[p + j] = v;
                }
            }
            if (p + i >= length) break;  // the text ends with the trailing full stop
            const std::uint8_t c = word[p + i];
            if (nodes[node].dense >= 0) {
                node = dense[nodes[node].dense][c];
                continue;
            }
            std::int32_t e = nodes[node].firstEdge;
            while (e >= 0 && edges[e].character != c) e = edges[e].next;
            node = e >= 0 ? edges[e].child : -1;
        }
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
