#include "system/module/module.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace sys {
namespace {

uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Read32(const uint8_t* p) { return Read16(p) | static_cast<uint32_t>(Read16(p + 2)) << 16; }
uint64_t Read64(const uint8_t* p) { return Read32(p) | static_cast<uint64_t>(Read32(p + 4)) << 32; }

char16_t UpperAscii(char16_t c) { return c >= u'a' && c <= u'z' ? c - 32 : c; }

// Reads a whole byte range of a file; false on any short read.
bool ReadAt(int fd, uint64_t offset, size_t size, std::vector<uint8_t>& out) {
    out.resize(size);
    size_t done = 0;
    while (done < size) {
        ssize_t n = pread(fd, out.data() + done, size - done, static_cast<off_t>(offset + done));
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

class FileCloser {
public:
    explicit FileCloser(int fd) : fd_(fd) {}
    ~FileCloser() {
        if (fd_ >= 0) close(fd_);
    }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

private:
    int fd_;
};

// Opens a regular file of at least 64 bytes and reads those into header;
// -1 (nothing left open) when it cannot.
int OpenWithHeader(const std::string& path, uint64_t& fileSize, std::vector<uint8_t>& header) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        fileSize = static_cast<uint64_t>(st.st_size);
        if (fileSize >= 64 && ReadAt(fd, 0, 64, header)) return fd;
    }
    close(fd);
    return -1;
}

// The section headers of an ELF file, 32- or 64-bit, little-endian.
struct ElfSection {
    uint32_t name;
    uint32_t type;
    uint64_t offset;
    uint64_t size;
    uint32_t link;
};

constexpr uint32_t kElfSectionNoBits = 8;

ModuleError ReadElfSections(const uint8_t* image, size_t fileSize, const std::vector<uint8_t>* table,
                            std::vector<ElfSection>& sections, uint16_t& nameIndex, uint64_t& tableOffset,
                            uint64_t& tableSize, bool headerOnly) {
    if (fileSize < 4 || std::memcmp(image, "\x7F" "ELF", 4) != 0) return ModuleError::kNotAModule;
    if (fileSize < 52) return ModuleError::kBadHeaders;
    bool is64 = image[4] == 2;
    if ((image[4] != 1 && image[4] != 2) || image[5] != 1) return ModuleError::kBadHeaders;
    if (is64 && fileSize < 64) return ModuleError::kBadHeaders;
    uint64_t shoff = is64 ? Read64(image + 0x28) : Read32(image + 0x20);
    uint16_t shentsize = Read16(image + (is64 ? 0x3A : 0x2E));
    uint16_t shnum = Read16(image + (is64 ? 0x3C : 0x30));
    nameIndex = Read16(image + (is64 ? 0x3E : 0x32));
    uint16_t want = is64 ? 64 : 40;
    if (shnum == 0 || shentsize < want || nameIndex >= shnum) return ModuleError::kBadHeaders;
    tableOffset = shoff;
    tableSize = static_cast<uint64_t>(shentsize) * shnum;
    if (shoff > fileSize || tableSize > fileSize - shoff) return ModuleError::kBadHeaders;
    if (headerOnly) return ModuleError::kNone;
    const uint8_t* t = table ? table->data() : image + shoff;
    sections.clear();
    for (uint16_t i = 0; i < shnum; ++i) {
        const uint8_t* s = t + static_cast<size_t>(i) * shentsize;
        ElfSection e;
        e.name = Read32(s);
        e.type = Read32(s + 4);
        e.offset = is64 ? Read64(s + 0x18) : Read32(s + 0x10);
        e.size = is64 ? Read64(s + 0x20) : Read32(s + 0x14);
        e.link = Read32(s + (is64 ? 0x28 : 0x18));
        if (e.type != kElfSectionNoBits && (e.offset > fileSize || e.size > fileSize - e.offset))
            return ModuleError::kBadHeaders;
        sections.push_back(e);
    }
    return ModuleError::kNone;
}

// Finds ".rsrc" given the section table and the section-name table's bytes.
ModuleError PickResourceSection(const std::vector<ElfSection>& sections, const uint8_t* names, uint64_t namesSize,
                                uint64_t& offset, uint32_t& length) {
    static const char kName[] = ".rsrc";
    for (const auto& s : sections) {
        if (s.name >= namesSize || namesSize - s.name < sizeof(kName)) continue;
        if (std::memcmp(names + s.name, kName, sizeof(kName)) != 0) continue;
        if (s.type == kElfSectionNoBits || s.size == 0) return ModuleError::kNoResources;
        if (s.size > 0x7FFFFFFF) return ModuleError::kBadHeaders;
        offset = s.offset;
        length = static_cast<uint32_t>(s.size);
        return ModuleError::kNone;
    }
    return ModuleError::kNoResources;
}

// Walks the directory tree with every offset checked against the section.
// Each directory may be visited once only, so a tree that points back into
// itself cannot loop or multiply.
class DirectoryWalker {
public:
    DirectoryWalker(const uint8_t* s, size_t size, uint64_t fileOffset, ModuleResourceTable& table)
        : s_(s), size_(size), fileOffset_(fileOffset), table_(table) {}

    ModuleError Walk() { return Directory(0, 0, {}, {}); }

private:
    ModuleError Key(uint32_t field, ResourceKey& key) {
        if (!(field & 0x80000000u)) {
            if (field > 0xFFFF) return ModuleError::kBadDirectory;
            key = ResourceKey::Id(static_cast<uint16_t>(field));
            return ModuleError::kNone;
        }
        uint32_t at = field & 0x7FFFFFFF;
        if (at > size_ || size_ - at < 2) return ModuleError::kBadDirectory;
        uint16_t n = Read16(s_ + at);
        if (n == 0 || size_ - at - 2 < 2u * n) return ModuleError::kBadDirectory;
        key.isName = true;
        key.id = 0;
        key.name.resize(n);
        for (uint16_t i = 0; i < n; ++i) key.name[i] = Read16(s_ + at + 2 + 2 * i);
        return ModuleError::kNone;
    }

    ModuleError Directory(uint32_t at, int level, const ResourceKey& type, const ResourceKey& name) {
        if (level > 2) return ModuleError::kBadDirectory;
        if (at > size_ || size_ - at < 16 || at % 4) return ModuleError::kBadDirectory;
        if (std::find(visited_.begin(), visited_.end(), at) != visited_.end()) return ModuleError::kBadDirectory;
        visited_.push_back(at);
        uint32_t count = static_cast<uint32_t>(Read16(s_ + at + 12)) + Read16(s_ + at + 14);
        if ((size_ - at - 16) / 8 < count) return ModuleError::kBadDirectory;
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* e = s_ + at + 16 + 8 * i;
            ResourceKey key;
            if (ModuleError err = Key(Read32(e), key); err != ModuleError::kNone) return err;
            uint32_t target = Read32(e + 4);
            bool isDirectory = target & 0x80000000u;
            target &= 0x7FFFFFFF;
            if (level < 2) {
                if (!isDirectory) return ModuleError::kBadDirectory;
                ModuleError err = level == 0 ? Directory(target, 1, key, {}) : Directory(target, 2, type, key);
                if (err != ModuleError::kNone) return err;
                continue;
            }
            if (isDirectory || key.isName) return ModuleError::kBadDirectory;
            if (target > size_ || size_ - target < 16) return ModuleError::kBadDataEntry;
            const uint8_t* d = s_ + target;
            ModuleResourceEntry entry;
            entry.type = type;
            entry.name = name;
            entry.language = key.id;
            entry.sectionOffset = Read32(d);
            entry.size = Read32(d + 4);
            entry.codePage = Read32(d + 8);
            if (entry.sectionOffset > size_ || entry.size > size_ - entry.sectionOffset)
                return ModuleError::kBadDataEntry;
            entry.fileOffset = fileOffset_ + entry.sectionOffset;
            table_.entries.push_back(std::move(entry));
        }
        return ModuleError::kNone;
    }

    const uint8_t* s_;
    size_t size_;
    uint64_t fileOffset_;
    ModuleResourceTable& table_;
    std::vector<uint32_t> visited_;
};

}  // namespace

ResourceKey ResourceKey::Name(const std::string& ascii) {
    ResourceKey k;
    k.isName = true;
    for (char c : ascii) k.name.push_back(static_cast<unsigned char>(c));
    return k;
}

bool ResourceKey::operator==(const ResourceKey& o) const {
    return isName == o.isName && (isName ? name == o.name : id == o.id);
}

bool ResourceKey::Matches(const ResourceKey& o) const {
    if (isName != o.isName) return false;
    if (!isName) return id == o.id;
    if (name.size() != o.name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (UpperAscii(name[i]) != UpperAscii(o.name[i])) return false;
    return true;
}

std::string ResourceKey::ToString() const {
    if (!isName) return "#" + std::to_string(id);
    std::string s;
    for (char16_t c : name) s.push_back(static_cast<char>(c & 0xFF));
    return s;
}

const char* DescribeModuleError(ModuleError error) {
    switch (error) {
        case ModuleError::kNone: return "no error";
        case ModuleError::kCannotOpen: return "the module file cannot be read";
        case ModuleError::kNotAModule: return "the file is not a module";
        case ModuleError::kBadHeaders: return "the module's headers are damaged";
        case ModuleError::kNoResources: return "the module holds no resources";
        case ModuleError::kBadDirectory: return "the module's resource directory is damaged";
        case ModuleError::kBadDataEntry: return "a resource of the module lies outside its section";
    }
    return "unknown error";
}

ModuleError ParseResourceSection(const uint8_t* section, size_t size, uint64_t sectionFileOffset,
                                 ModuleResourceTable& table) {
    table.entries.clear();
    table.sectionFileOffset = sectionFileOffset;
    table.sectionSize = static_cast<uint32_t>(size);
    if (!section || size < 16 || size > 0x7FFFFFFF) return ModuleError::kNoResources;
    DirectoryWalker walker(section, size, sectionFileOffset, table);
    ModuleError err = walker.Walk();
    if (err != ModuleError::kNone) table.entries.clear();
    return err;
}

ModuleError FindResourceSection(const uint8_t* image, size_t size, uint64_t& offset, uint32_t& length) {
    std::vector<ElfSection> sections;
    uint16_t nameIndex;
    uint64_t tOff, tSize;
    ModuleError err = ReadElfSections(image, size, nullptr, sections, nameIndex, tOff, tSize, false);
    if (err != ModuleError::kNone) return err;
    const ElfSection& names = sections[nameIndex];
    if (names.type == kElfSectionNoBits) return ModuleError::kBadHeaders;
    err = PickResourceSection(sections, image + names.offset, names.size, offset, length);
    return err;
}

ModuleError ReadModuleResources(const std::string& path, ModuleResourceTable& table) {
    table = ModuleResourceTable{};
    table.path = path;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ModuleError::kCannotOpen;
    FileCloser closer(fd);
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return ModuleError::kCannotOpen;
    uint64_t fileSize = static_cast<uint64_t>(st.st_size);
    std::vector<uint8_t> header;
    if (fileSize < 4) return ModuleError::kNotAModule;
    if (!ReadAt(fd, 0, static_cast<size_t>(std::min<uint64_t>(fileSize, 64)), header)) return ModuleError::kCannotOpen;
    if (std::memcmp(header.data(), "\x7F" "ELF", 4) != 0) return ModuleError::kNotAModule;
    header.resize(64, 0);
    std::vector<ElfSection> sections;
    uint16_t nameIndex;
    uint64_t tableOffset, tableSize;
    ModuleError err = ReadElfSections(header.data(), fileSize, nullptr, sections, nameIndex, tableOffset, tableSize, true);
    if (err != ModuleError::kNone) return err;
    std::vector<uint8_t> sectionTable;
    if (!ReadAt(fd, tableOffset, static_cast<size_t>(tableSize), sectionTable)) return ModuleError::kBadHeaders;
    err = ReadElfSections(header.data(), fileSize, &sectionTable, sections, nameIndex, tableOffset, tableSize, false);
    if (err != ModuleError::kNone) return err;
    const ElfSection& names = sections[nameIndex];
    if (names.type == kElfSectionNoBits || names.size > (1u << 24)) return ModuleError::kBadHeaders;
    std::vector<uint8_t> nameBytes;
    if (!ReadAt(fd, names.offset, static_cast<size_t>(names.size), nameBytes)) return ModuleError::kBadHeaders;
    uint64_t offset;
    uint32_t length;
    err = PickResourceSection(sections, nameBytes.data(), nameBytes.size(), offset, length);
    if (err != ModuleError::kNone) return err;
    std::vector<uint8_t> section;
    if (!ReadAt(fd, offset, length, section)) return ModuleError::kCannotOpen;
    err = ParseResourceSection(section.data(), section.size(), offset, table);
    table.path = path;
    return err;
}

bool ModuleFileDefinesSymbol(const std::string& path, const char* name) {
    if (!name || !*name) return false;
    uint64_t fileSize = 0;
    std::vector<uint8_t> header;
    const int fd = OpenWithHeader(path, fileSize, header);
    if (fd < 0) return false;
    FileCloser closer(fd);
    std::vector<ElfSection> sections;
    uint16_t nameIndex;
    uint64_t tableOffset, tableSize;
    if (ReadElfSections(header.data(), fileSize, nullptr, sections, nameIndex, tableOffset, tableSize, true) !=
        ModuleError::kNone)
        return false;
    std::vector<uint8_t> sectionTable;
    if (!ReadAt(fd, tableOffset, static_cast<size_t>(tableSize), sectionTable) ||
        ReadElfSections(header.data(), fileSize, &sectionTable, sections, nameIndex, tableOffset, tableSize, false) !=
            ModuleError::kNone)
        return false;
    constexpr uint32_t kDynamicSymbols = 11;
    constexpr uint64_t kLargest = 1u << 24;
    const bool is64 = header[4] == 2;
    const size_t entrySize = is64 ? 24 : 16;
    const size_t wanted = std::strlen(name);
    for (const ElfSection& symbols : sections) {
        if (symbols.type != kDynamicSymbols || symbols.link >= sections.size()) continue;
        const ElfSection& strings = sections[symbols.link];
        if (strings.type == kElfSectionNoBits || symbols.size > kLargest || strings.size > kLargest) continue;
        std::vector<uint8_t> table, text;
        if (!ReadAt(fd, symbols.offset, static_cast<size_t>(symbols.size), table) ||
            !ReadAt(fd, strings.offset, static_cast<size_t>(strings.size), text))
            continue;
        for (size_t at = 0; at + entrySize <= table.size(); at += entrySize) {
            const uint8_t* symbol = table.data() + at;
            const uint32_t nameAt = Read32(symbol);
            const uint16_t sectionIndex = Read16(symbol + (is64 ? 6 : 14));
            if (sectionIndex == 0 || nameAt >= text.size() || text.size() - nameAt <= wanted) continue;
            if (std::memcmp(text.data() + nameAt, name, wanted) == 0 && text[nameAt + wanted] == 0) return true;
        }
    }
    return false;
}

const ModuleResourceEntry* FindModuleResource(const ModuleResourceTable& table, const ResourceKey& type,
                                              const ResourceKey& name, uint16_t language) {
    const ModuleResourceEntry* first = nullptr;
    const ModuleResourceEntry* neutral = nullptr;
    for (const auto& e : table.entries) {
        if (!e.type.Matches(type) || !e.name.Matches(name)) continue;
        if (language == kLanguageAny) return &e;
        if (e.language == language) return &e;
        if (!neutral && e.language == kLanguageNeutral) neutral = &e;
        if (!first) first = &e;
    }
    return neutral ? neutral : first;
}

bool LoadModuleResource(const ModuleResourceTable& table, const ModuleResourceEntry& entry, std::vector<uint8_t>& data) {
    data.clear();
    if (entry.sectionOffset > table.sectionSize || entry.size > table.sectionSize - entry.sectionOffset) return false;
    int fd = open(table.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    FileCloser closer(fd);
    if (!ReadAt(fd, entry.fileOffset, entry.size, data)) {
        data.clear();
        return false;
    }
    return true;
}

uint32_t SizeOfModuleResource(const ModuleResourceEntry& entry) { return entry.size; }

std::vector<ResourceKey> EnumerateModuleResourceTypes(const ModuleResourceTable& table) {
    std::vector<ResourceKey> out;
    for (const auto& e : table.entries)
        if (out.empty() || !(out.back() == e.type)) out.push_back(e.type);
    return out;
}

std::vector<ResourceKey> EnumerateModuleResourceNames(const ModuleResourceTable& table, const ResourceKey& type) {
    std::vector<ResourceKey> out;
    for (const auto& e : table.entries)
        if (e.type.Matches(type) && (out.empty() || !(out.back() == e.name))) out.push_back(e.name);
    return out;
}

std::vector<uint16_t> EnumerateModuleResourceLanguages(const ModuleResourceTable& table, const ResourceKey& type,
                                                       const ResourceKey& name) {
    std::vector<uint16_t> out;
    for (const auto& e : table.entries)
        if (e.type.Matches(type) && e.name.Matches(name)) out.push_back(e.language);
    return out;
}

// ---- version blocks ----

namespace {

struct VersionNode {
    size_t start = 0, end = 0;        // the node within the block
    std::u16string key;
    size_t value = 0, valueBytes = 0;  // the value within the block
    uint16_t valueLength = 0, type = 0;
    size_t children = 0;               // where the first child starts
};

bool ParseVersionNode(const uint8_t* b, size_t size, size_t at, VersionNode& n) {
    if (at > size || size - at < 6) return false;
    uint16_t length = Read16(b + at);
    if (length < 6 || length > size - at) return false;
    n.start = at;
    n.end = at + length;
    n.valueLength = Read16(b + at + 2);
    n.type = Read16(b + at + 4);
    size_t p = at + 6;
    n.key.clear();
    for (;;) {
        if (p + 2 > n.end) return false;
        char16_t c = Read16(b + p);
        p += 2;
        if (!c) break;
        n.key.push_back(c);
    }
    p = (p + 3) & ~size_t(3);
    n.value = p;
    // Text values count UTF-16 units, binary ones bytes.
    n.valueBytes = n.type == 1 ? size_t(n.valueLength) * 2 : n.valueLength;
    if (n.value > n.end || n.valueBytes > n.end - n.value) {
        // A value that claims more than its node holds is cut to the node.
        if (n.value > n.end) n.value = n.end;
        n.valueBytes = n.end - n.value;
    }
    n.children = (n.value + n.valueBytes + 3) & ~size_t(3);
    return true;
}

bool KeyEquals(const std::u16string& key, const std::string& want) {
    if (key.size() != want.size()) return false;
    for (size_t i = 0; i < key.size(); ++i)
        if (UpperAscii(key[i]) != UpperAscii(static_cast<unsigned char>(want[i]))) return false;
    return true;
}

}  // namespace

bool QueryVersionValue(const uint8_t* block, size_t size, const std::string& path, const uint8_t*& value,
                       uint32_t& length) {
    value = nullptr;
    length = 0;
    VersionNode node;
    if (!block || !ParseVersionNode(block, size, 0, node)) return false;
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && path[i] == '\\') ++i;
        size_t j = path.find('\\', i);
        if (j == std::string::npos) j = path.size();
        if (j > i) parts.push_back(path.substr(i, j - i));
        i = j;
    }
    for (const auto& part : parts) {
        bool found = false;
        size_t at = node.children;
        while (at + 6 <= node.end) {
            VersionNode child;
            if (!ParseVersionNode(block, node.end, at, child)) return false;
            if (KeyEquals(child.key, part)) {
                node = child;
                found = true;
                break;
            }
            at = (child.end + 3) & ~size_t(3);
        }
        if (!found) return false;
    }
    value = block + node.value;
    length = node.type == 1 ? static_cast<uint32_t>(node.valueBytes / 2) : static_cast<uint32_t>(node.valueBytes);
    return node.valueBytes > 0 || parts.empty();
}

bool QueryVersionString(const uint8_t* block, size_t size, const std::string& path, std::string& text) {
    const uint8_t* v;
    uint32_t units;
    text.clear();
    if (!QueryVersionValue(block, size, path, v, units)) return false;
    for (uint32_t i = 0; i < units; ++i) {
        char16_t c = Read16(v + 2 * i);
        if (!c) break;
        text.push_back(static_cast<char>(c & 0xFF));
    }
    return true;
}

bool ReadModuleVersionInfo(const std::string& path, std::vector<uint8_t>& block) {
    block.clear();
    ModuleResourceTable table;
    if (ReadModuleResources(path, table) != ModuleError::kNone) return false;
    const ModuleResourceEntry* e =
        FindModuleResource(table, ResourceKey::Id(kResourceTypeVersion), ResourceKey::Id(1), kLanguageAny);
    if (!e) return false;
    return LoadModuleResource(table, *e, block);
}

// ---- loading for running ----

namespace {

// The loader maps a module's segments straight from the file: a segment that
// reaches past the end of a cut file would fault when touched, so such a file
// is refused before it is mapped.
bool SegmentsLieInFile(const std::string& path) {
    uint64_t fileSize = 0;
    std::vector<uint8_t> header;
    const int fd = OpenWithHeader(path, fileSize, header);
    if (fd < 0) return false;
    FileCloser closer(fd);
    if (std::memcmp(header.data(), "\x7F" "ELF", 4) != 0 || header[4] != 2 || header[5] != 1) return false;
    uint64_t phoff = 0;
    uint16_t phentsize = 0, phnum = 0;
    std::memcpy(&phoff, header.data() + 32, 8);
    std::memcpy(&phentsize, header.data() + 54, 2);
    std::memcpy(&phnum, header.data() + 56, 2);
    if (phentsize < 56 || phnum == 0 || phoff > fileSize || uint64_t(phentsize) * phnum > fileSize - phoff) return false;
    std::vector<uint8_t> table;
    if (!ReadAt(fd, phoff, size_t(phentsize) * phnum, table)) return false;
    for (uint16_t i = 0; i < phnum; ++i) {
        const uint8_t* entry = table.data() + size_t(i) * phentsize;
        uint32_t type = 0;
        uint64_t offset = 0, fileBytes = 0;
        std::memcpy(&type, entry, 4);
        std::memcpy(&offset, entry + 8, 8);
        std::memcpy(&fileBytes, entry + 32, 8);
        if (type == 1 && (offset > fileSize || fileBytes > fileSize - offset)) return false;
    }
    return true;
}

}  // namespace

ModuleHandle LoadLibraryModule(const std::string& path, std::string* error) {
    // An explicit path, never a search: the caller names the file it trusts.
    std::string p = path;
    if (p.find('/') == std::string::npos) p = "./" + p;
    if (!SegmentsLieInFile(p)) {
        if (error) *error = "the module file is damaged or not a module";
        return nullptr;
    }
    void* h = dlopen(p.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h && error) {
        const char* e = dlerror();
        *error = e ? e : "the module cannot be loaded";
    }
    return h;
}

void* FindModuleEntryPoint(ModuleHandle module, const char* name) {
    if (!module || !name) return nullptr;
    return dlsym(module, name);
}

void FreeLibraryModule(ModuleHandle module) {
    if (module) dlclose(module);
}

std::string GetProgramModulePath() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

std::string GetProgramFolder() {
    std::string p = GetProgramModulePath();
    auto slash = p.rfind('/');
    return slash == std::string::npos ? std::string(".") : p.substr(0, slash);
}

}  // namespace sys
