#include "system/ole/storage.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unordered_map>
#include <unistd.h>

namespace sys {

namespace {

constexpr std::uint32_t kFreeSector = 0xFFFFFFFFu;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr std::uint32_t kFatSector = 0xFFFFFFFDu;
constexpr std::uint32_t kDifatSector = 0xFFFFFFFCu;
constexpr std::uint32_t kMaxRegularSector = 0xFFFFFFFAu;
constexpr std::uint32_t kNoEntry = 0xFFFFFFFFu;
constexpr std::uint32_t kMiniCutoff = 4096;
constexpr std::uint32_t kMiniSectorSize = 64;
constexpr std::uint32_t kSectorSize = 512;
constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::uint8_t kTypeRoot = 5;
constexpr std::size_t kMaxNameChars = 31;

struct Node {
    std::u16string name;
    std::uint32_t type = kElementStorage;
    ClassId clsid{};
    std::uint32_t state = 0;
    std::vector<std::uint8_t> data;
    std::vector<std::shared_ptr<Node>> children;
    Node* parent = nullptr;
};

char16_t Upper(char16_t c) {
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
    return c;
}

bool SameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

// The directory's order of siblings: shorter names first, then by the
// upper-case characters.
bool NameBefore(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return a.size() < b.size();
    for (std::size_t i = 0; i < a.size(); ++i) {
        char16_t x = Upper(a[i]), y = Upper(b[i]);
        if (x != y) return x < y;
    }
    return false;
}

bool ValidName(std::u16string_view name) {
    if (name.empty() || name.size() > kMaxNameChars) return false;
    for (char16_t c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c == u'!') return false;
    return true;
}

std::shared_ptr<Node> FindChild(const Node& parent, std::u16string_view name) {
    for (const auto& c : parent.children)
        if (SameName(c->name, name)) return c;
    return nullptr;
}

bool IsWithin(const Node* node, const Node* ancestor) {
    for (; node; node = node->parent)
        if (node == ancestor) return true;
    return false;
}

void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t Get32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// ---------------------------------------------------------------- writing

struct DirectoryEntry {
    Node* node = nullptr;
    std::uint8_t type = 0;
    std::uint8_t colour = 1;  // black
    std::uint32_t left = kNoEntry, right = kNoEntry, child = kNoEntry;
    std::uint32_t start = kEndOfChain;
    std::uint64_t size = 0;
};

// A balanced sibling tree over sorted entries: the middle one is the root of
// each range. Every level above the deepest is full, so the tree is a valid
// red-black tree when the nodes of an incomplete deepest level are red.
std::uint32_t BuildSiblingTree(std::vector<DirectoryEntry>& dir, const std::vector<std::uint32_t>& ids,
                               std::size_t lo, std::size_t hi, int depth, std::vector<std::pair<std::uint32_t, int>>& depths) {
    if (lo >= hi) return kNoEntry;
    std::size_t mid = lo + (hi - lo) / 2;
    std::uint32_t id = ids[mid];
    depths.emplace_back(id, depth);
    dir[id].left = BuildSiblingTree(dir, ids, lo, mid, depth + 1, depths);
    dir[id].right = BuildSiblingTree(dir, ids, mid + 1, hi, depth + 1, depths);
    return id;
}

void AppendChain(std::vector<std::uint32_t>& fat, std::uint32_t first, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) fat.push_back(i + 1 < count ? first + i + 1 : kEndOfChain);
}

HResult Serialise(const Node& root, std::vector<std::uint8_t>* out) {
    std::vector<DirectoryEntry> dir;
    // Entries in depth-first order, root first.
    std::vector<Node*> pending{const_cast<Node*>(&root)};
    while (!pending.empty()) {
        Node* n = pending.back();
        pending.pop_back();
        DirectoryEntry e;
        e.node = n;
        e.type = n == &root ? kTypeRoot : static_cast<std::uint8_t>(n->type);
        dir.push_back(e);
        // Children in directory order, so that one tree always gives the same bytes.
        std::vector<Node*> children;
        for (const auto& c : n->children) children.push_back(c.get());
        std::stable_sort(children.begin(), children.end(), [](const Node* a, const Node* b) { return NameBefore(a->name, b->name); });
        for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(*it);
    }
    if (dir.size() >= kMaxRegularSector) return kStorageNoMemory;
    std::unordered_map<const Node*, std::uint32_t> indexOf;
    for (std::size_t i = 0; i < dir.size(); ++i) indexOf[dir[i].node] = static_cast<std::uint32_t>(i);
    // Child trees of every storage.
    std::vector<std::pair<std::uint32_t, int>> depths;
    {
        for (std::size_t i = 0; i < dir.size(); ++i) {
            Node* n = dir[i].node;
            if (n->type != kElementStorage && n != &root) continue;
            std::vector<std::uint32_t> ids;
            for (const auto& c : n->children) ids.push_back(indexOf.at(c.get()));
            std::sort(ids.begin(), ids.end(),
                      [&](std::uint32_t a, std::uint32_t b) { return NameBefore(dir[a].node->name, dir[b].node->name); });
            depths.clear();
            dir[i].child = BuildSiblingTree(dir, ids, 0, ids.size(), 0, depths);
            int deepest = 0;
            std::size_t atDeepest = 0;
            for (auto& [id, d] : depths) deepest = std::max(deepest, d);
            for (auto& [id, d] : depths) atDeepest += d == deepest;
            if (deepest < 31 && atDeepest != (std::size_t(1) << deepest))
                for (auto& [id, d] : depths)
                    if (d == deepest) dir[id].colour = 0;
        }
    }

    std::vector<std::uint8_t> body;  // the sectors after the header, in order
    std::vector<std::uint32_t> fat;
    auto sectorCount = [&] { return static_cast<std::uint32_t>(fat.size()); };
    auto appendSectors = [&](const std::uint8_t* data, std::size_t size) -> std::uint32_t {
        if (size == 0) return kEndOfChain;
        std::uint32_t first = sectorCount();
        std::uint32_t count = static_cast<std::uint32_t>((size + kSectorSize - 1) / kSectorSize);
        AppendChain(fat, first, count);
        std::size_t at = body.size();
        body.resize(at + std::size_t(count) * kSectorSize, 0);
        std::memcpy(body.data() + at, data, size);
        return first;
    };

    std::vector<std::uint8_t> mini;
    std::vector<std::uint32_t> miniFat;
    try {
        for (DirectoryEntry& e : dir) {
            if (e.type != kElementStream) continue;
            const auto& data = e.node->data;
            e.size = data.size();
            if (data.empty()) {
                e.start = kEndOfChain;
            } else if (data.size() < kMiniCutoff) {
                std::uint32_t first = static_cast<std::uint32_t>(miniFat.size());
                std::uint32_t count = static_cast<std::uint32_t>((data.size() + kMiniSectorSize - 1) / kMiniSectorSize);
                AppendChain(miniFat, first, count);
                std::size_t at = mini.size();
                mini.resize(at + std::size_t(count) * kMiniSectorSize, 0);
                std::memcpy(mini.data() + at, data.data(), data.size());
                e.start = first;
            } else {
                e.start = appendSectors(data.data(), data.size());
            }
        }
        dir[0].start = appendSectors(mini.data(), mini.size());
        dir[0].size = mini.size();
        std::vector<std::uint8_t> miniFatBytes(miniFat.size() * 4);
        for (std::size_t i = 0; i < miniFat.size(); ++i) Put32(&miniFatBytes[i * 4], miniFat[i]);
        std::uint32_t miniFatSectors = static_cast<std::uint32_t>((miniFatBytes.size() + kSectorSize - 1) / kSectorSize);
        if (miniFatSectors) miniFatBytes.resize(std::size_t(miniFatSectors) * kSectorSize, 0xFF);
        std::uint32_t miniFatStart = appendSectors(miniFatBytes.data(), miniFatBytes.size());

        std::size_t dirCount = (dir.size() + 3) / 4 * 4;
        std::vector<std::uint8_t> dirBytes(dirCount * 128, 0);
        for (std::size_t i = 0; i < dirCount; ++i) {
            std::uint8_t* p = &dirBytes[i * 128];
            Put32(p + 68, kNoEntry);
            Put32(p + 72, kNoEntry);
            Put32(p + 76, kNoEntry);
            if (i >= dir.size()) continue;
            const DirectoryEntry& e = dir[i];
            std::u16string name = i == 0 ? std::u16string(u"Root Entry") : e.node->name;
            for (std::size_t c = 0; c < name.size() && c < kMaxNameChars; ++c) Put16(p + 2 * c, name[c]);
            Put16(p + 64, static_cast<std::uint16_t>((std::min(name.size(), kMaxNameChars) + 1) * 2));
            p[66] = e.type;
            p[67] = e.colour;
            Put32(p + 68, e.left);
            Put32(p + 72, e.right);
            Put32(p + 76, e.child);
            std::memcpy(p + 80, &e.node->clsid, 16);
            Put32(p + 96, e.node->state);
            Put32(p + 116, e.type == kElementStorage ? 0 : e.start);
            Put32(p + 120, static_cast<std::uint32_t>(e.size));
            Put32(p + 124, static_cast<std::uint32_t>(e.size >> 32));
        }
        std::uint32_t dirStart = appendSectors(dirBytes.data(), dirBytes.size());

        // The allocation table covers itself and the extension sectors that
        // list its sectors beyond the header's 109.
        std::uint32_t data = sectorCount();
        std::uint32_t fatSectors = 1, difatSectors = 0;
        for (;;) {
            difatSectors = fatSectors > 109 ? (fatSectors - 109 + 126) / 127 : 0;
            std::uint64_t needed = std::uint64_t(data) + fatSectors + difatSectors;
            if (needed <= std::uint64_t(fatSectors) * 128) break;
            ++fatSectors;
        }
        std::uint32_t fatStart = data;
        for (std::uint32_t i = 0; i < fatSectors; ++i) fat.push_back(kFatSector);
        std::uint32_t difatStart = sectorCount();
        for (std::uint32_t i = 0; i < difatSectors; ++i) fat.push_back(kDifatSector);
        fat.resize(std::size_t(fatSectors) * 128, kFreeSector);
        std::size_t at = body.size();
        body.resize(at + std::size_t(fatSectors + difatSectors) * kSectorSize, 0xFF);
        for (std::size_t i = 0; i < fat.size(); ++i) Put32(&body[at + i * 4], fat[i]);
        std::uint8_t* difat = &body[at + std::size_t(fatSectors) * kSectorSize];
        for (std::uint32_t d = 0; d < difatSectors; ++d) {
            std::uint8_t* p = difat + std::size_t(d) * kSectorSize;
            for (std::uint32_t k = 0; k < 127; ++k) {
                std::uint32_t index = 109 + d * 127 + k;
                Put32(p + 4 * k, index < fatSectors ? fatStart + index : kFreeSector);
            }
            Put32(p + 508, d + 1 < difatSectors ? difatStart + d + 1 : kEndOfChain);
        }

        out->assign(kSectorSize, 0);
        std::uint8_t* h = out->data();
        std::memcpy(h, kSignature, 8);
        Put16(h + 24, 0x3E);
        Put16(h + 26, 3);
        Put16(h + 28, 0xFFFE);
        Put16(h + 30, 9);
        Put16(h + 32, 6);
        Put32(h + 44, fatSectors);
        Put32(h + 48, dirStart);
        Put32(h + 56, kMiniCutoff);
        Put32(h + 60, miniFatStart);
        Put32(h + 64, miniFatSectors);
        Put32(h + 68, difatSectors ? difatStart : kEndOfChain);
        Put32(h + 72, difatSectors);
        for (std::uint32_t i = 0; i < 109; ++i) Put32(h + 76 + 4 * i, i < fatSectors ? fatStart + i : kFreeSector);
        out->insert(out->end(), body.begin(), body.end());
    } catch (const std::bad_alloc&) {
        return kStorageNoMemory;
    }
    return kResultOk;
}

// ---------------------------------------------------------------- reading

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    HResult Read(std::shared_ptr<Node>* out) {
        if (size_ < 512 || std::memcmp(data_, kSignature, 8) != 0) return kStorageInvalidHeader;
        std::uint16_t major = Get16(data_ + 26), shift = Get16(data_ + 30);
        if (Get16(data_ + 28) != 0xFFFE || Get16(data_ + 32) != 6) return kStorageInvalidHeader;
        if (!((major == 3 && shift == 9) || (major == 4 && shift == 12))) return kStorageInvalidHeader;
        sector_ = std::size_t(1) << shift;
        if (size_ < sector_) return kStorageInvalidHeader;
        sectors_ = static_cast<std::uint32_t>(std::min<std::size_t>((size_ - sector_ + sector_ - 1) / sector_, kMaxRegularSector));
        used_.assign(sectors_, 0);
        cutoff_ = Get32(data_ + 56);
        if (cutoff_ != kMiniCutoff) return kStorageInvalidHeader;

        // Sectors of the allocation table: the header's list, then the chain
        // of extension sectors.
        std::uint32_t fatCount = Get32(data_ + 44);
        if (fatCount > sectors_) return kStorageCorrupt;
        std::vector<std::uint32_t> fatSectors;
        for (std::uint32_t i = 0; i < 109 && fatSectors.size() < fatCount; ++i) fatSectors.push_back(Get32(data_ + 76 + 4 * i));
        std::uint32_t difat = Get32(data_ + 68);
        std::size_t perDifat = sector_ / 4 - 1;
        while (fatSectors.size() < fatCount) {
            if (!Claim(difat)) return kStorageCorrupt;
            std::vector<std::uint8_t> sector;
            CopySector(difat, &sector);
            const std::uint8_t* p = sector.data();
            for (std::size_t k = 0; k < perDifat && fatSectors.size() < fatCount; ++k) fatSectors.push_back(Get32(p + 4 * k));
            difat = Get32(p + 4 * perDifat);
        }
        try {
            fat_.reserve(std::size_t(fatCount) * sector_ / 4);
            for (std::uint32_t s : fatSectors) {
                if (!Claim(s)) return kStorageCorrupt;
                std::vector<std::uint8_t> sector;
                CopySector(s, &sector);
                const std::uint8_t* p = sector.data();
                for (std::size_t k = 0; k < sector_ / 4; ++k) fat_.push_back(Get32(p + 4 * k));
            }

            std::vector<std::uint8_t> dirBytes;
            if (!ReadChain(Get32(data_ + 48), UINT64_MAX, &dirBytes)) return kStorageCorrupt;
            std::vector<std::uint8_t> miniFatBytes;
            if (Get32(data_ + 64) != 0 && !ReadChain(Get32(data_ + 60), UINT64_MAX, &miniFatBytes)) return kStorageCorrupt;
            for (std::size_t i = 0; i + 4 <= miniFatBytes.size(); i += 4) miniFat_.push_back(Get32(&miniFatBytes[i]));

            std::size_t count = dirBytes.size() / 128;
            if (count == 0) return kStorageCorrupt;
            const std::uint8_t* rootEntry = dirBytes.data();
            if (rootEntry[66] != kTypeRoot) return kStorageCorrupt;
            std::uint64_t miniSize = ReadSize(rootEntry, major);
            if (miniSize > std::uint64_t(sectors_) * sector_) return kStorageCorrupt;
            if (miniSize && !ReadChain(Get32(rootEntry + 116), miniSize, &mini_)) return kStorageCorrupt;
            miniUsed_.assign(mini_.size() / kMiniSectorSize, 0);

            auto root = std::make_shared<Node>();
            std::memcpy(&root->clsid, rootEntry + 80, 16);
            root->state = Get32(rootEntry + 96);
            std::vector<std::uint8_t> seen(count, 0);
            seen[0] = 1;
            // Entries still to place: (entry id, the storage it belongs to).
            std::vector<std::pair<std::uint32_t, Node*>> work;
            if (Get32(rootEntry + 76) != kNoEntry) work.emplace_back(Get32(rootEntry + 76), root.get());
            while (!work.empty()) {
                auto [id, parent] = work.back();
                work.pop_back();
                if (id >= count || seen[id]) return kStorageCorrupt;
                seen[id] = 1;
                const std::uint8_t* e = &dirBytes[std::size_t(id) * 128];
                std::uint8_t type = e[66];
                if (type != kElementStorage && type != kElementStream) return kStorageCorrupt;
                std::uint16_t nameBytes = Get16(e + 64);
                if (nameBytes < 2 || nameBytes > 64 || nameBytes % 2) return kStorageCorrupt;
                auto node = std::make_shared<Node>();
                node->type = type;
                for (std::size_t c = 0; c + 1 < nameBytes / 2u; ++c) node->name.push_back(static_cast<char16_t>(Get16(e + 2 * c)));
                std::memcpy(&node->clsid, e + 80, 16);
                node->state = Get32(e + 96);
                node->parent = parent;
                if (type == kElementStream) {
                    std::uint64_t size = ReadSize(e, major);
                    if (size > std::uint64_t(sectors_) * sector_) return kStorageCorrupt;
                    bool ok = size == 0 || (size < cutoff_ ? ReadMiniChain(Get32(e + 116), size, &node->data)
                                                         : ReadChain(Get32(e + 116), size, &node->data));
                    if (!ok) return kStorageCorrupt;
                }
                for (int k : {68, 72}) {
                    std::uint32_t sibling = Get32(e + k);
                    if (sibling != kNoEntry) work.emplace_back(sibling, parent);
                }
                if (type == kElementStorage && Get32(e + 76) != kNoEntry) work.emplace_back(Get32(e + 76), node.get());
                parent->children.push_back(std::move(node));
            }
            SortChildren(root.get());
            *out = std::move(root);
        } catch (const std::bad_alloc&) {
            return kStorageNoMemory;
        }
        return kResultOk;
    }

private:
    static std::uint64_t ReadSize(const std::uint8_t* e, std::uint16_t major) {
        std::uint64_t size = Get32(e + 120);
        if (major == 4) size |= std::uint64_t(Get32(e + 124)) << 32;
        return size;
    }

    // Children in directory order, so that listings are stable.
    static void SortChildren(Node* root) {
        std::vector<Node*> work{root};
        while (!work.empty()) {
            Node* n = work.back();
            work.pop_back();
            std::stable_sort(n->children.begin(), n->children.end(),
                             [](const auto& a, const auto& b) { return NameBefore(a->name, b->name); });
            for (auto& c : n->children) work.push_back(c.get());
        }
    }

    // Every sector belongs to one chain at most: a sector met twice is a
    // loop or a cross-link, and one past the end does not exist.
    bool Claim(std::uint32_t s) {
        if (s >= sectors_ || used_[s]) return false;
        used_[s] = 1;
        return true;
    }

    void CopySector(std::uint32_t s, std::vector<std::uint8_t>* out) const {
        std::size_t offset = (std::size_t(s) + 1) * sector_;
        std::size_t n = std::min(sector_, size_ - offset);  // a short last sector reads as zeros
        std::size_t at = out->size();
        out->resize(at + sector_, 0);
        std::memcpy(out->data() + at, data_ + offset, n);
    }

    // Reads the chain from start: all of it (limit UINT64_MAX), or the
    // sectors that hold limit bytes, which it must have.
    bool ReadChain(std::uint32_t s, std::uint64_t limit, std::vector<std::uint8_t>* out) {
        out->clear();
        while (out->size() < limit) {
            if (s == kEndOfChain) return limit == UINT64_MAX;
            if (s >= fat_.size() || !Claim(s)) return false;
            CopySector(s, out);
            s = fat_[s];
        }
        out->resize(static_cast<std::size_t>(limit));
        return true;
    }

    bool ReadMiniChain(std::uint32_t s, std::uint64_t size, std::vector<std::uint8_t>* out) {
        out->clear();
        while (out->size() < size) {
            if (s >= miniFat_.size() || s >= miniUsed_.size() || miniUsed_[s]) return false;
            miniUsed_[s] = 1;
            std::size_t at = out->size();
            out->resize(at + kMiniSectorSize);
            std::memcpy(out->data() + at, mini_.data() + std::size_t(s) * kMiniSectorSize, kMiniSectorSize);
            s = miniFat_[s];
        }
        out->resize(static_cast<std::size_t>(size));
        return true;
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t sector_ = kSectorSize;
    std::uint32_t sectors_ = 0;
    std::uint32_t cutoff_ = kMiniCutoff;
    std::vector<std::uint8_t> used_;
    std::vector<std::uint8_t> miniUsed_;
    std::vector<std::uint32_t> fat_;
    std::vector<std::uint32_t> miniFat_;
    std::vector<std::uint8_t> mini_;
};

// ---------------------------------------------------------------- objects

class GlobalLockBytes final : public LockBytes {
public:
    GlobalLockBytes(GlobalHandle block, bool deleteOnRelease) : block_(block), delete_(deleteOnRelease) {}
    HResult QueryInterface(const InterfaceId& iid, void** out) override {
        if (!out) return kResultPointer;
        if (iid == kIidUnknown || iid == kIidLockBytes) {
            *out = static_cast<LockBytes*>(this);
            AddRef();
            return kResultOk;
        }
        *out = nullptr;
        return kResultNoInterface;
    }
    std::uint32_t AddRef() override { return ++count_; }
    std::uint32_t Release() override {
        if (--count_ > 0) return count_;
        if (delete_) GlobalFree(block_);
        delete this;
        return 0;
    }
    HResult ReadAt(std::uint64_t offset, void* data, std::uint32_t size, std::uint32_t* read) override {
        std::uint32_t n = 0;
        if (offset < block_->bytes.size())
            n = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, block_->bytes.size() - offset));
        if (n) std::memcpy(data, block_->bytes.data() + offset, n);
        if (read) *read = n;
        return kResultOk;
    }
    HResult WriteAt(std::uint64_t offset, const void* data, std::uint32_t size, std::uint32_t* written) override {
        try {
            if (offset + size > block_->bytes.size()) block_->bytes.resize(static_cast<std::size_t>(offset + size), 0);
        } catch (const std::bad_alloc&) {
            return kStorageNoMemory;
        }
        if (size) std::memcpy(block_->bytes.data() + offset, data, size);
        if (written) *written = size;
        return kResultOk;
    }
    HResult Flush() override { return kResultOk; }
    HResult SetSize(std::uint64_t size) override {
        try {
            block_->bytes.resize(static_cast<std::size_t>(size), 0);
        } catch (const std::bad_alloc&) {
            return kStorageNoMemory;
        }
        return kResultOk;
    }
    HResult GetSize(std::uint64_t* size) override {
        *size = block_->bytes.size();
        return kResultOk;
    }
    GlobalHandle block() const { return block_; }

private:
    GlobalHandle block_;
    bool delete_;
    std::uint32_t count_ = 1;
};

class FileLockBytes final : public LockBytes {
public:
    FileLockBytes(int fd, std::string path, bool removeOnRelease) : fd_(fd), path_(std::move(path)), remove_(removeOnRelease) {}
    HResult QueryInterface(const InterfaceId& iid, void** out) override {
        if (!out) return kResultPointer;
        if (iid == kIidUnknown || iid == kIidLockBytes) {
            *out = static_cast<LockBytes*>(this);
            AddRef();
            return kResultOk;
        }
        *out = nullptr;
        return kResultNoInterface;
    }
    std::uint32_t AddRef() override { return ++count_; }
    std::uint32_t Release() override {
        if (--count_ > 0) return count_;
        ::close(fd_);
        if (remove_) ::unlink(path_.c_str());
        delete this;
        return 0;
    }
    HResult ReadAt(std::uint64_t offset, void* data, std::uint32_t size, std::uint32_t* read) override {
        ssize_t n = ::pread(fd_, data, size, static_cast<off_t>(offset));
        if (n < 0) return kStorageReadFault;
        if (read) *read = static_cast<std::uint32_t>(n);
        return kResultOk;
    }
    HResult WriteAt(std::uint64_t offset, const void* data, std::uint32_t size, std::uint32_t* written) override {
        ssize_t n = ::pwrite(fd_, data, size, static_cast<off_t>(offset));
        if (n != static_cast<ssize_t>(size)) return kStorageWriteFault;
        if (written) *written = size;
        return kResultOk;
    }
    HResult Flush() override { return ::fsync(fd_) == 0 ? kResultOk : kStorageWriteFault; }
    HResult SetSize(std::uint64_t size) override {
        return ::ftruncate(fd_, static_cast<off_t>(size)) == 0 ? kResultOk : kStorageWriteFault;
    }
    HResult GetSize(std::uint64_t* size) override {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return kStorageReadFault;
        *size = static_cast<std::uint64_t>(st.st_size);
        return kResultOk;
    }
    const std::string& path() const { return path_; }

private:
    int fd_;
    std::string path_;
    bool remove_;
    std::uint32_t count_ = 1;
};

// One open compound file: its tree and what it is written to.
struct Docfile {
    std::shared_ptr<Node> root;
    LockBytes* bytes = nullptr;
    std::string path;
    bool writable = true;
    bool deleteOnRelease = false;

    HResult Write() {
        if (!bytes || !writable || deleteOnRelease) return kResultOk;
        std::vector<std::uint8_t> image;
        HResult r = Serialise(*root, &image);
        if (Failed(r)) return r;
        r = bytes->SetSize(image.size());
        if (Failed(r)) return r;
        std::size_t done = 0;
        while (done < image.size()) {
            std::uint32_t chunk = static_cast<std::uint32_t>(std::min<std::size_t>(image.size() - done, 1u << 30));
            r = bytes->WriteAt(done, image.data() + done, chunk, nullptr);
            if (Failed(r)) return r;
            done += chunk;
        }
        return kResultOk;
    }
    ~Docfile() { ReleaseAndClear(bytes); }
};

bool Writable(std::uint32_t mode) { return (mode & 3) == kStgWrite || (mode & 3) == kStgReadWrite; }

class StreamImpl final : public Stream {
public:
    StreamImpl(std::shared_ptr<Docfile> file, std::shared_ptr<Node> node, bool writable)
        : file_(std::move(file)), node_(std::move(node)), writable_(writable) {}
    HResult QueryInterface(const InterfaceId& iid, void** out) override {
        if (!out) return kResultPointer;
        if (iid == kIidUnknown || iid == kIidStream) {
            *out = static_cast<Stream*>(this);
            AddRef();
            return kResultOk;
        }
        *out = nullptr;
        return kResultNoInterface;
    }
    std::uint32_t AddRef() override { return ++count_; }
    std::uint32_t Release() override {
        if (--count_ > 0) return count_;
        delete this;
        return 0;
    }
    HResult Read(void* data, std::uint32_t size, std::uint32_t* read) override {
        auto& bytes = node_->data;
        std::uint32_t n = 0;
        if (pos_ < bytes.size()) n = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, bytes.size() - pos_));
        if (n) std::memcpy(data, bytes.data() + pos_, n);
        pos_ += n;
        if (read) *read = n;
        return kResultOk;
    }
    HResult Write(const void* data, std::uint32_t size, std::uint32_t* written) override {
        if (!writable_) return kStorageAccessDenied;
        auto& bytes = node_->data;
        try {
            if (pos_ + size > bytes.size()) bytes.resize(static_cast<std::size_t>(pos_ + size), 0);
        } catch (const std::bad_alloc&) {
            return kStorageNoMemory;
        }
        if (size) std::memcpy(bytes.data() + pos_, data, size);
        pos_ += size;
        if (written) *written = size;
        return kResultOk;
    }
    HResult Seek(std::int64_t move, std::uint32_t origin, std::uint64_t* position) override {
        std::int64_t base = origin == kSeekSet ? 0 : origin == kSeekCurrent ? static_cast<std::int64_t>(pos_)
                            : origin == kSeekEnd ? static_cast<std::int64_t>(node_->data.size()) : -1;
        if (base < 0) return kStorageInvalidFunction;
        if (base + move < 0) return kStorageInvalidFunction;
        pos_ = static_cast<std::uint64_t>(base + move);
        if (position) *position = pos_;
        return kResultOk;
    }
    HResult SetSize(std::uint64_t size) override {
        if (!writable_) return kStorageAccessDenied;
        try {
            node_->data.resize(static_cast<std::size_t>(size), 0);
        } catch (const std::bad_alloc&) {
            return kStorageNoMemory;
        }
        return kResultOk;
    }
    HResult CopyTo(Stream* dest, std::uint64_t size, std::uint64_t* read, std::uint64_t* written) override {
        if (!dest) return kResultPointer;
        std::uint64_t n = pos_ < node_->data.size() ? std::min<std::uint64_t>(size, node_->data.size() - pos_) : 0;
        std::vector<std::uint8_t> copy(node_->data.begin() + static_cast<std::ptrdiff_t>(pos_),
                                       node_->data.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
        pos_ += n;
        if (read) *read = n;
        std::uint32_t done = 0;
        HResult r = dest->Write(copy.data(), static_cast<std::uint32_t>(copy.size()), &done);
        if (written) *written = done;
        return r;
    }
    HResult Commit(std::uint32_t) override { return kResultOk; }
    HResult Stat(ElementStat* stat) override {
        stat->name = node_->name;
        stat->type = kElementStream;
        stat->size = node_->data.size();
        stat->clsid = node_->clsid;
        return kResultOk;
    }

private:
    std::shared_ptr<Docfile> file_;
    std::shared_ptr<Node> node_;
    bool writable_;
    std::uint64_t pos_ = 0;
    std::uint32_t count_ = 1;
};

class StorageImpl final : public Storage {
public:
    StorageImpl(std::shared_ptr<Docfile> file, std::shared_ptr<Node> node, bool writable, bool isRoot)
        : file_(std::move(file)), node_(std::move(node)), writable_(writable), root_(isRoot) {}
    HResult QueryInterface(const InterfaceId& iid, void** out) override {
        if (!out) return kResultPointer;
        if (iid == kIidUnknown || iid == kIidStorage) {
            *out = static_cast<Storage*>(this);
            AddRef();
            return kResultOk;
        }
        *out = nullptr;
        return kResultNoInterface;
    }
    std::uint32_t AddRef() override { return ++count_; }
    std::uint32_t Release() override {
        if (--count_ > 0) return count_;
        if (root_) file_->Write();
        delete this;
        return 0;
    }
    HResult CreateStream(std::u16string_view name, std::uint32_t mode, Stream** out) override {
        return Create(name, mode, kElementStream, reinterpret_cast<void**>(out));
    }
    HResult OpenStream(std::u16string_view name, std::uint32_t mode, Stream** out) override {
        return Open(name, mode, kElementStream, reinterpret_cast<void**>(out));
    }
    HResult CreateStorage(std::u16string_view name, std::uint32_t mode, Storage** out) override {
        return Create(name, mode, kElementStorage, reinterpret_cast<void**>(out));
    }
    HResult OpenStorage(std::u16string_view name, std::uint32_t mode, Storage** out) override {
        return Open(name, mode, kElementStorage, reinterpret_cast<void**>(out));
    }
    HResult CopyTo(Storage* dest) override {
        auto* target = dynamic_cast<StorageImpl*>(dest);
        if (!target) return kResultPointer;
        if (!target->writable_) return kStorageAccessDenied;
        if (IsWithin(target->node_.get(), node_.get())) return kStorageAccessDenied;
        try {
            Merge(*node_, target->node_.get());
        } catch (const std::bad_alloc&) {
            return kStorageNoMemory;
        }
        return kResultOk;
    }
    HResult Commit(std::uint32_t) override {
        if (!writable_) return kStorageAccessDenied;
        return root_ ? file_->Write() : kResultOk;
    }
    HResult DestroyElement(std::u16string_view name) override {
        if (!writable_) return kStorageAccessDenied;
        auto& list = node_->children;
        for (auto it = list.begin(); it != list.end(); ++it)
            if (SameName((*it)->name, name)) {
                (*it)->parent = nullptr;
                list.erase(it);
                return kResultOk;
            }
        return kStorageFileNotFound;
    }
    HResult RenameElement(std::u16string_view from, std::u16string_view to) override {
        if (!writable_) return kStorageAccessDenied;
        if (!ValidName(to)) return kStorageInvalidName;
        auto node = FindChild(*node_, from);
        if (!node) return kStorageFileNotFound;
        if (FindChild(*node_, to)) return kStorageAlreadyExists;
        node->name.assign(to);
        return kResultOk;
    }
    HResult EnumElements(std::vector<ElementStat>* out) override {
        out->clear();
        for (const auto& c : node_->children) out->push_back({c->name, c->type, c->data.size(), c->clsid});
        return kResultOk;
    }
    HResult SetClass(const ClassId& clsid) override {
        if (!writable_) return kStorageAccessDenied;
        node_->clsid = clsid;
        return kResultOk;
    }
    HResult Stat(ElementStat* stat) override {
        stat->name = root_ ? Utf16FromUtf8(file_->path) : node_->name;
        stat->type = kElementStorage;
        stat->size = 0;
        stat->clsid = node_->clsid;
        return kResultOk;
    }
    Docfile& file() { return *file_; }

private:
    HResult Create(std::u16string_view name, std::uint32_t mode, std::uint32_t type, void** out) {
        if (!out) return kResultPointer;
        *out = nullptr;
        if (!writable_) return kStorageAccessDenied;
        if (!ValidName(name)) return kStorageInvalidName;
        auto existing = FindChild(*node_, name);
        if (existing && !(mode & kStgCreate)) return kStorageAlreadyExists;
        try {
            if (existing) DestroyElement(name);
            auto node = std::make_shared<Node>();
            node->name.assign(name);
            node->type = type;
            node->parent = node_.get();
            node_->children.push_back(node);
            *out = Wrap(node, Writable(mode));
        } catch (const std::bad_alloc&) {
            return kStorageNoMemory;
        }
        return kResultOk;
    }
    HResult Open(std::u16string_view name, std::uint32_t mode, std::uint32_t type, void** out) {
        if (!out) return kResultPointer;
        *out = nullptr;
        if (Writable(mode) && !writable_) return kStorageAccessDenied;
        auto node = FindChild(*node_, name);
        if (!node || node->type != type) return kStorageFileNotFound;
        *out = Wrap(node, Writable(mode) && writable_);
        return kResultOk;
    }
    void* Wrap(const std::shared_ptr<Node>& node, bool writable) {
        if (node->type == kElementStream) return static_cast<Stream*>(new StreamImpl(file_, node, writable));
        return static_cast<Storage*>(new StorageImpl(file_, node, writable, false));
    }
    static void Merge(const Node& from, Node* to) {
        to->clsid = from.clsid;
        // Snapshot first: copying a storage into itself's sibling never sees its own additions.
        std::vector<std::shared_ptr<Node>> children = from.children;
        for (const auto& c : children) {
            auto existing = FindChild(*to, c->name);
            if (existing && existing->type != c->type) {
                to->children.erase(std::find(to->children.begin(), to->children.end(), existing));
                existing = nullptr;
            }
            if (!existing) {
                existing = std::make_shared<Node>();
                existing->name = c->name;
                existing->type = c->type;
                existing->parent = to;
                to->children.push_back(existing);
            }
            if (c->type == kElementStream) {
                existing->data = c->data;
                existing->clsid = c->clsid;
            } else {
                Merge(*c, existing.get());
            }
        }
    }

    std::shared_ptr<Docfile> file_;
    std::shared_ptr<Node> node_;
    bool writable_;
    bool root_;
    std::uint32_t count_ = 1;
};

HResult OpenOn(LockBytes* bytes, std::uint32_t mode, bool create, std::string path, Storage** out) {
    if (!out) return kResultPointer;
    *out = nullptr;
    if (!bytes) return kResultPointer;
    auto file = std::make_shared<Docfile>();
    file->path = std::move(path);
    file->writable = Writable(mode);
    file->deleteOnRelease = (mode & kStgDeleteOnRelease) != 0;
    if (create) {
        file->root = std::make_shared<Node>();
    } else {
        std::uint64_t size = 0;
        HResult r = bytes->GetSize(&size);
        if (Failed(r)) return r;
        std::vector<std::uint8_t> image;
        try {
            image.resize(static_cast<std::size_t>(size));
        } catch (const std::bad_alloc&) {
            return kStorageNoMemory;
        }
        std::size_t done = 0;
        while (done < image.size()) {
            std::uint32_t got = 0;
            std::uint32_t chunk = static_cast<std::uint32_t>(std::min<std::size_t>(image.size() - done, 1u << 30));
            r = bytes->ReadAt(done, image.data() + done, chunk, &got);
            if (Failed(r)) return r;
            if (got == 0) break;
            done += got;
        }
        image.resize(done);
        Reader reader(image.data(), image.size());
        r = reader.Read(&file->root);
        if (Failed(r)) return r;
    }
    bytes->AddRef();
    file->bytes = bytes;
    auto* root = new StorageImpl(file, file->root, file->writable, true);
    if (create && file->writable) {
        HResult r = file->Write();  // an empty compound file is there at once
        if (Failed(r)) {
            root->Release();
            return r;
        }
    }
    *out = root;
    return kResultOk;
}

}  // namespace

HResult CreateLockBytesOnGlobal(GlobalHandle block, bool deleteOnRelease, LockBytes** out) {
    if (!out) return kResultPointer;
    *out = nullptr;
    if (!block) {
        block = GlobalAlloc(kGlobalMoveable, 0);
        if (!block) return kResultOutOfMemory;
    }
    *out = new (std::nothrow) GlobalLockBytes(block, deleteOnRelease);
    return *out ? kResultOk : kResultOutOfMemory;
}

HResult GetGlobalFromLockBytes(LockBytes* bytes, GlobalHandle* out) {
    auto* g = dynamic_cast<GlobalLockBytes*>(bytes);
    if (!g || !out) return kResultInvalidArgument;
    *out = g->block();
    return kResultOk;
}

HResult StgCreateDocfile(std::string_view name, std::uint32_t mode, Storage** out) {
    if (!out) return kResultPointer;
    *out = nullptr;
    std::string path(name);
    int fd = -1;
    if (path.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        path = std::string(tmp && *tmp ? tmp : "/tmp") + "/vennar-storage-XXXXXX";
        fd = ::mkstemp(path.data());
    } else {
        int flags = O_RDWR | O_CREAT | ((mode & kStgCreate) ? O_TRUNC : O_EXCL);
        fd = ::open(path.c_str(), flags, 0644);
        if (fd < 0 && errno == EEXIST) return kStorageAlreadyExists;
    }
    if (fd < 0) return kStorageAccessDenied;
    auto* bytes = new FileLockBytes(fd, path, (mode & kStgDeleteOnRelease) != 0);
    HResult r = OpenOn(bytes, mode, true, path, out);
    bytes->Release();
    return r;
}

HResult StgOpenStorage(std::string_view name, std::uint32_t mode, Storage** out) {
    if (!out) return kResultPointer;
    *out = nullptr;
    std::string path(name);
    int fd = ::open(path.c_str(), Writable(mode) ? O_RDWR : O_RDONLY);
    if (fd < 0) return errno == ENOENT ? kStorageFileNotFound : kStorageAccessDenied;
    auto* bytes = new FileLockBytes(fd, path, (mode & kStgDeleteOnRelease) != 0);
    HResult r = OpenOn(bytes, mode, false, path, out);
    bytes->Release();
    return r;
}

HResult StgCreateDocfileOnLockBytes(LockBytes* bytes, std::uint32_t mode, Storage** out) {
    return OpenOn(bytes, mode, true, {}, out);
}

HResult StgOpenStorageOnLockBytes(LockBytes* bytes, std::uint32_t mode, Storage** out) {
    return OpenOn(bytes, mode, false, {}, out);
}

std::string StorageFilePath(Storage* storage) {
    auto* s = dynamic_cast<StorageImpl*>(storage);
    return s ? s->file().path : std::string();
}

HResult ReadCompoundFile(const std::uint8_t* data, std::size_t size, Storage** out) {
    if (!out) return kResultPointer;
    *out = nullptr;
    GlobalHandle block = GlobalFromBytes(data, size);
    if (!block) return kStorageNoMemory;
    LockBytes* bytes = nullptr;
    HResult r = CreateLockBytesOnGlobal(block, true, &bytes);
    if (Failed(r)) {
        GlobalFree(block);
        return r;
    }
    r = OpenOn(bytes, kStgRead | kStgShareExclusive, false, {}, out);
    bytes->Release();
    return r;
}

HResult WriteCompoundFile(Storage* root, std::vector<std::uint8_t>* out) {
    auto* s = dynamic_cast<StorageImpl*>(root);
    if (!s || !out) return kResultPointer;
    return Serialise(*s->file().root, out);
}

std::u16string Utf16FromUtf8(std::string_view text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        std::uint32_t cp = c;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (c >= 0x80 && c < 0xC0) extra = 0, cp = 0xFFFD;
        if (extra) {
            cp = c & (0x3F >> extra);
            for (int k = 1; k <= extra; ++k) {
                if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                    cp = 0xFFFD;
                    extra = k - 1;
                    break;
                }
                cp = cp << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            }
        }
        i += 1 + extra;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string Utf8FromUtf16(std::u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t cp = text[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | cp >> 6));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | cp >> 12));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | cp >> 18));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

}  // namespace sys
