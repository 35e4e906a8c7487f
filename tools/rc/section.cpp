// Lays compiled resources out as a resource section: a directory of types,
// each with a directory of names, each with a directory of languages, then
// the data entries, the names and the data. Offsets count from the start of
// the section. Named entries come first (in upper-case order), then numbered
// ones in ascending order, so that readers may search the levels in order.
#include <algorithm>
#include <map>

#include "tools/rc/compiler.h"

namespace vrc {
namespace {

struct Key {
    bool isName;
    uint16_t id;
    std::u16string name;
    std::u16string upper;
    bool operator<(const Key& o) const {
        if (isName != o.isName) return isName;  // names first
        if (isName) return upper != o.upper ? upper < o.upper : name < o.name;
        return id < o.id;
    }
};

bool MakeKey(const ResourceId& r, Key& key, std::string& error) {
    key.isName = r.isName;
    key.id = r.id;
    key.name.clear();
    key.upper.clear();
    if (r.isName) {
        if (!Utf8ToUtf16(r.name, key.name) || key.name.empty() || key.name.size() > 0x7FFF) {
            error = "bad resource name " + r.ToString();
            return false;
        }
        for (char16_t c : key.name) key.upper.push_back(c >= u'a' && c <= u'z' ? c - 32 : c);
    }
    return true;
}

void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = v & 0xFF;
    b[at + 1] = (v >> 8) & 0xFF;
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

}  // namespace

bool BuildResourceSection(const std::vector<CompiledResource>& resources, std::vector<uint8_t>& section,
                          std::string& error) {
    using LangMap = std::map<uint16_t, const CompiledResource*>;
    using NameMap = std::map<Key, LangMap>;
    std::map<Key, NameMap> tree;
    for (const auto& r : resources) {
        Key t, n;
        if (!MakeKey(r.type, t, error) || !MakeKey(r.name, n, error)) return false;
        auto& langs = tree[t][n];
        auto [it, inserted] = langs.emplace(r.language, &r);
        if (!inserted) {
            error = r.origin + ": resource " + r.type.ToString() + " " + r.name.ToString() + " (language " +
                    std::to_string(r.language) + ") is defined twice; first at " + it->second->origin;
            return false;
        }
    }

    // Sizes of the parts, in the order they are written.
    size_t directories = 16 + 8 * tree.size();
    size_t leafCount = 0;
    for (auto& [t, names] : tree) {
        directories += 16 + 8 * names.size();
        for (auto& [n, langs] : names) {
            directories += 16 + 8 * langs.size();
            leafCount += langs.size();
        }
    }
    size_t dataEntries = directories;
    size_t strings = dataEntries + 16 * leafCount;
    size_t stringBytes = 0;
    auto countName = [&](const Key& k) {
        if (k.isName) stringBytes += 2 + 2 * k.name.size();
    };
    for (auto& [t, names] : tree) {
        countName(t);
        for (auto& [n, langs] : names) countName(n);
    }
    size_t data = (strings + stringBytes + 7) & ~size_t(7);
    size_t total = data;
    for (auto& [t, names] : tree)
        for (auto& [n, langs] : names)
            for (auto& [l, r] : langs) total = ((total + 7) & ~size_t(7)) + r->data.size();
    if (total > 0x7FFFFFFF) {
        error = "the resources are too large for one section";
        return false;
    }
    section.assign(total, 0);

    size_t dirAt = 0, nextDir = 16 + 8 * tree.size(), entryAt = dataEntries, stringAt = strings, dataAt = data;
    auto writeName = [&](const Key& k) -> uint32_t {
        if (!k.isName) return k.id;
        uint32_t at = static_cast<uint32_t>(stringAt);
        Put16(section, stringAt, static_cast<uint32_t>(k.name.size()));
        for (size_t i = 0; i < k.name.size(); ++i) Put16(section, stringAt + 2 + 2 * i, k.name[i]);
        stringAt += 2 + 2 * k.name.size();
        return 0x80000000u | at;
    };
    auto writeHeader = [&](size_t at, const auto& children) {
        size_t named = 0;
        for (auto& [k, v] : children) named += k.isName ? 1 : 0;
        Put16(section, at + 12, static_cast<uint32_t>(named));
        Put16(section, at + 14, static_cast<uint32_t>(children.size() - named));
    };

    // Level 0 at offset 0, then every level-1 directory, then every level-2 one.
    writeHeader(dirAt, tree);
    std::vector<std::pair<size_t, const NameMap*>> level1;
    size_t slot = dirAt + 16;
    for (auto& [t, names] : tree) {
        Put32(section, slot, writeName(t));
        Put32(section, slot + 4, 0x80000000u | static_cast<uint32_t>(nextDir));
        level1.push_back({nextDir, &names});
        nextDir += 16 + 8 * names.size();
        slot += 8;
    }
    std::vector<std::pair<size_t, const LangMap*>> level2;
    for (auto& [at, names] : level1) {
        writeHeader(at, *names);
        size_t s = at + 16;
        for (auto& [n, langs] : *names) {
            Put32(section, s, writeName(n));
            Put32(section, s + 4, 0x80000000u | static_cast<uint32_t>(nextDir));
            level2.push_back({nextDir, &langs});
            nextDir += 16 + 8 * langs.size();
            s += 8;
        }
    }
    for (auto& [at, langs] : level2) {
        Put16(section, at + 14, static_cast<uint32_t>(langs->size()));
        size_t s = at + 16;
        for (auto& [l, r] : *langs) {
            Put32(section, s, l);
            Put32(section, s + 4, static_cast<uint32_t>(entryAt));
            dataAt = (dataAt + 7) & ~size_t(7);
            Put32(section, entryAt, static_cast<uint32_t>(dataAt));
            Put32(section, entryAt + 4, static_cast<uint32_t>(r->data.size()));
            Put32(section, entryAt + 8, 1252);
            std::copy(r->data.begin(), r->data.end(), section.begin() + dataAt);
            dataAt += r->data.size();
            entryAt += 16;
            s += 8;
        }
    }
    return true;
}

}  // namespace vrc
