// The resource-file format: reading maps of files and modules, writing data
// and maps back.
#include "platform/resource_file.h"

#include <algorithm>
#include <cstring>

#include "platform/file_manager.h"
#include "system/module/module.h"

namespace {

constexpr std::int16_t kUnreadable = -39;
constexpr std::int16_t kWriteFailed = -36;
constexpr std::int16_t kReadOnlyOrProtected = -199;
constexpr std::int16_t kOpenedReadOnly = -45;

std::uint16_t Get16(const std::uint8_t* at, bool big) {
    return big ? static_cast<std::uint16_t>(at[0] << 8 | at[1]) : static_cast<std::uint16_t>(at[1] << 8 | at[0]);
}
std::uint32_t Get32(const std::uint8_t* at, bool big) {
    return big ? (std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | at[3])
               : (std::uint32_t{at[3]} << 24 | std::uint32_t{at[2]} << 16 | std::uint32_t{at[1]} << 8 | at[0]);
}
void Put16(std::vector<std::uint8_t>& out, std::uint16_t value, bool big) {
    if (big) {
        out.push_back(static_cast<std::uint8_t>(value >> 8));
        out.push_back(static_cast<std::uint8_t>(value));
    } else {
        out.push_back(static_cast<std::uint8_t>(value));
        out.push_back(static_cast<std::uint8_t>(value >> 8));
    }
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t value, bool big) {
    if (big) {
        Put16(out, static_cast<std::uint16_t>(value >> 16), true);
        Put16(out, static_cast<std::uint16_t>(value), true);
    } else {
        Put16(out, static_cast<std::uint16_t>(value), false);
        Put16(out, static_cast<std::uint16_t>(value >> 16), false);
    }
}
void PutType(std::vector<std::uint8_t>& out, FourCharCode type) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(type >> (8 * i)));
}
FourCharCode GetType(const std::uint8_t* at) {
    return FourCharCode{at[0]} | FourCharCode{at[1]} << 8 | FourCharCode{at[2]} << 16 | FourCharCode{at[3]} << 24;
}

bool WriteAt(std::int16_t reference, std::uint64_t offset, const void* data, std::uint32_t size) {
    if (offset > 0x7FFFFFFF) return false;
    if (SetFilePosition(reference, 1, static_cast<std::int32_t>(offset)) != kFileOk) return false;
    std::int32_t count = static_cast<std::int32_t>(size);
    return WriteToFile(reference, &count, data) == kFileOk && count == static_cast<std::int32_t>(size);
}

std::uint32_t LengthWordAt(const ResourceMap& map, std::uint32_t offset, bool& ok) {
    std::uint8_t word[4];
    ok = FileByteSource(map.reference)(std::uint64_t{map.dataOffset} + offset, 4, word);
    return ok ? Get32(word, map.bigEndian) : 0;
}

void AddFreeBlock(ResourceMap& map, ResourceFreeBlock block) {
    auto it = std::lower_bound(map.freeList.begin(), map.freeList.end(), block.offset,
                               [](const ResourceFreeBlock& b, std::uint32_t offset) { return b.offset < offset; });
    map.freeList.insert(it, block);
}

}  // namespace

std::string ResourceMap::NameAt(std::uint16_t offset) const {
    if (offset == kNoName || offset >= names.size()) return std::string();
    return std::string(names.c_str() + offset);
}

ResourceByteSource FileByteSource(std::int16_t fileReference) {
    return [fileReference](std::uint64_t offset, std::uint32_t size, void* out) {
        if (offset > 0x7FFFFFFF || size > 0x7FFFFFFF) return false;
        if (SetFilePosition(fileReference, 1, static_cast<std::int32_t>(offset)) != kFileOk) return false;
        std::int32_t count = static_cast<std::int32_t>(size);
        return ReadFromFile(fileReference, &count, out) == kFileOk && count == static_cast<std::int32_t>(size);
    };
}

std::int16_t ParseResourceFile(const ResourceByteSource& source, std::uint64_t length, ResourceMap& map) {
    if (length < kEmptyResourceFileSize) return kUnreadable;
    std::uint8_t header[12];
    if (!source(0, 12, header)) return kUnreadable;
    bool big;
    if (Get32(header, false) == kResourceFileHeaderSize)
        big = false;
    else if (Get32(header, true) == kResourceFileHeaderSize)
        big = true;
    else
        return kUnreadable;
    std::uint64_t dataOffset = Get32(header, big);
    std::uint64_t dataLength = Get32(header + 4, big);
    std::uint64_t mapOffset = Get32(header + 8, big);
    if (dataOffset + dataLength > mapOffset || mapOffset + 10 > length) return kUnreadable;
    std::uint8_t mapHeader[10];
    if (!source(mapOffset, 10, mapHeader)) return kUnreadable;
    std::uint16_t attributes = Get16(mapHeader, big);
    std::uint16_t typeListOffset = Get16(mapHeader + 2, big);
    std::uint16_t nameListOffset = Get16(mapHeader + 4, big);
    std::uint16_t nameListLength = Get16(mapHeader + 6, big);
    std::uint32_t typeCount = Get16(mapHeader + 8, big) + 1u;

    ResourceMap result;
    if (typeListOffset != 0) {
        std::uint64_t typesStart = mapOffset + typeListOffset;
        if (typesStart + 10ull * typeCount > length) return kUnreadable;
        std::vector<std::uint8_t> typeList(10 * typeCount);
        if (!source(typesStart, static_cast<std::uint32_t>(typeList.size()), typeList.data())) return kUnreadable;
        std::uint64_t refsAt = typesStart + typeList.size();
        for (std::uint32_t t = 0; t < typeCount; ++t) {
            const std::uint8_t* entry = typeList.data() + 10 * t;
            ResourceTypeEntry type;
            type.type = GetType(entry);
            std::uint32_t count = Get16(entry + 4, big) + 1u;
            if (refsAt + 14ull * count > length) return kUnreadable;
            std::vector<std::uint8_t> refs(14 * count);
            if (!source(refsAt, static_cast<std::uint32_t>(refs.size()), refs.data())) return kUnreadable;
            refsAt += refs.size();
            for (std::uint32_t r = 0; r < count; ++r) {
                const std::uint8_t* at = refs.data() + 14 * r;
                ResourceRefEntry ref;
                ref.id = Get16(at, big);
                ref.nameOffset = Get16(at + 2, big);
                ref.attributes = static_cast<std::uint16_t>(Get16(at + 4, big) & ~kResourceChanged);
                ref.dataOffset = Get32(at + 6, big);
                // The data block (its length word at least) must lie in the data area;
                // an entry whose data was never written has none to read.
                if (ref.dataOffset != kNotWritten && std::uint64_t{ref.dataOffset} + 4 > dataLength)
                    return kUnreadable;
                type.references.push_back(ref);
            }
            result.types.push_back(std::move(type));
        }
    }
    if (nameListLength != 0) {
        std::uint64_t namesAt = mapOffset + nameListOffset;
        if (namesAt + nameListLength > length) return kUnreadable;
        result.names.resize(nameListLength);
        if (!source(namesAt, nameListLength, result.names.data())) return kUnreadable;
    }
    for (const auto& type : result.types)
        for (const auto& ref : type.references)
            if (ref.nameOffset != kNoName &&
                (ref.nameOffset >= result.names.size() || result.names.find('\0', ref.nameOffset) == std::string::npos))
                return kUnreadable;
    result.dataOffset = static_cast<std::uint32_t>(dataOffset);
    result.dataLength = static_cast<std::uint32_t>(dataLength);
    result.mapOffset = static_cast<std::uint32_t>(mapOffset);
    result.attributes = static_cast<std::uint16_t>(attributes & ~kMapChanged);
    result.bigEndian = big;
    result.reference = map.reference;
    result.permission = map.permission;
    map = std::move(result);
    return 0;
}

std::int16_t ReadResourceMap(std::int16_t fileReference, std::unique_ptr<ResourceMap>& map) {
    std::int32_t length = 0;
    if (GetFileLength(fileReference, &length) != kFileOk) return kUnreadable;
    auto built = std::make_unique<ResourceMap>();
    built->reference = fileReference;
    std::uint8_t magic[4] = {};
    ResourceByteSource source = FileByteSource(fileReference);
    std::int16_t error;
    if (length >= 4 && source(0, 4, magic) && std::memcmp(magic, "\x7F" "ELF", 4) == 0) {
        std::string path;
        if (GetFileReferencePath(fileReference, path) != kFileOk) return kUnreadable;
        error = ReadModuleMap(path, *built);
    } else {
        error = ParseResourceFile(source, static_cast<std::uint64_t>(length), *built);
    }
    if (error) return error;
    built->reference = fileReference;
    map = std::move(built);
    return 0;
}

namespace {

// The type code of a module's type key: a name of at most four characters,
// or a number below 256. Anything else is not a resource type here.
bool ModuleTypeCode(const sys::ResourceKey& key, FourCharCode& code) {
    if (!key.isName) {
        if (key.id >= 256) return false;
        code = key.id;
        return true;
    }
    if (key.name.size() > 4) return false;
    code = 0;
    for (std::size_t i = 0; i < key.name.size(); ++i) code |= FourCharCode{static_cast<std::uint8_t>(key.name[i])} << (8 * i);
    return true;
}

// "%N" or "%%N": the decimal id N.
bool PercentId(const std::string& name, std::uint16_t& id) {
    std::size_t at = 0;
    while (at < name.size() && at < 2 && name[at] == '%') ++at;
    if (at == 0 || at == name.size()) return false;
    std::uint32_t value = 0;
    for (; at < name.size(); ++at) {
        if (name[at] < '0' || name[at] > '9') return false;
        value = value * 10 + static_cast<std::uint32_t>(name[at] - '0');
        if (value > 0xFFFF) return false;
    }
    id = static_cast<std::uint16_t>(value);
    return true;
}

std::uint16_t AppendName(ResourceMap& map, const std::string& name) {
    if (map.names.size() + name.size() + 1 > 65520) return kNoName;  // the name list holds 65,520 bytes
    std::uint16_t offset = static_cast<std::uint16_t>(map.names.size());
    map.names += name;
    map.names += '\0';
    return offset;
}

}  // namespace

std::int16_t ReadModuleMap(const std::string& path, ResourceMap& map) {
    sys::ModuleResourceTable table;
    if (sys::ReadModuleResources(path, table) != sys::ModuleError::kNone) return kUnreadable;
    map.dataOffset = 0;
    map.dataLength = 0;
    map.mapOffset = 1;
    map.attributes = kMapReadOnly;
    map.types.clear();
    map.names.clear();
    for (const auto& entry : table.entries) {
        FourCharCode code;
        if (!ModuleTypeCode(entry.type, code)) continue;
        if (entry.fileOffset > 0xFFFFFFFFull - entry.size) return kUnreadable;
        if (map.types.empty() || map.types.back().type != code) {
            ResourceTypeEntry type;
            type.type = code;
            map.types.push_back(type);
        }
        ResourceRefEntry ref;
        ref.dataOffset = static_cast<std::uint32_t>(entry.fileOffset);
        ref.dataSize = entry.size;
        if (!entry.name.isName) {
            ref.id = entry.name.id;
        } else {
            std::string name = entry.name.ToString();
            std::uint16_t id;
            if (name == "0") {
                ref.id = 0;
            } else if (PercentId(name, id)) {
                // The resource's name is the text at the start of its data.
                std::vector<std::uint8_t> data;
                if (!sys::LoadModuleResource(table, entry, data)) return kUnreadable;
                auto end = std::find(data.begin(), data.end(), 0);
                if (end == data.end()) return kUnreadable;
                std::uint32_t skip = static_cast<std::uint32_t>(end - data.begin()) + 1;
                ref.id = id;
                ref.nameOffset = AppendName(map, std::string(data.begin(), end));
                ref.dataOffset += skip;
                ref.dataSize -= skip;
            } else {
                bool none;
                ref.id = FindUnusedIdInMaps(&map, code, false, &none);
                ref.nameOffset = AppendName(map, name);
            }
        }
        map.types.back().references.push_back(ref);
    }
    return 0;
}

std::int16_t ReadResourceEntryData(const ResourceMap& map, const ResourceRefEntry& entry,
                                   const ResourceByteSource& source, Handle& handle) {
    std::uint64_t position;
    std::uint32_t size;
    if (map.IsModule() || entry.dataSize != kSizeFromLengthWord) {
        position = std::uint64_t{map.dataOffset} + entry.dataOffset;
        size = entry.dataSize;
    } else {
        if (entry.dataOffset == kNotWritten || std::uint64_t{entry.dataOffset} + 4 > map.dataLength) return kUnreadable;
        std::uint8_t word[4];
        if (!source(std::uint64_t{map.dataOffset} + entry.dataOffset, 4, word)) return kUnreadable;
        size = Get32(word, map.bigEndian);
        // The block may not claim more than the data area holds after it.
        if (size > map.dataLength - entry.dataOffset - 4) return kUnreadable;
        position = std::uint64_t{map.dataOffset} + entry.dataOffset + 4;
    }
    if (size > 0x7FFFFFFF) return kUnreadable;
    bool created = handle == kNoHandle;
    if (created) {
        handle = AllocateHandle(static_cast<std::int32_t>(size));
        if (handle == kNoHandle) return GetMemoryError();
    } else {
        ReallocateHandleData(handle, static_cast<std::int32_t>(size));
        if (GetMemoryError() != kMemoryOk) return GetMemoryError();
    }
    if (size > 0 && !source(position, size, DerefHandle(handle))) {
        if (created) {
            FreeHandle(handle);
            handle = kNoHandle;
        } else {
            EmptyHandleData(handle);
        }
        return kUnreadable;
    }
    std::uint8_t state = kHandleResourceBit;
    if (entry.attributes & kResourcePurgeable) state |= kHandlePurgeableBit;
    if (entry.attributes & kResourceLocked) state |= kHandleLockedBit;
    SetHandleState(handle, state);
    return 0;
}

std::int16_t WriteEmptyResourceFile(std::int16_t fileReference, bool bigEndian) {
    std::vector<std::uint8_t> bytes;
    Put32(bytes, kResourceFileHeaderSize, bigEndian);
    Put32(bytes, 0, bigEndian);
    Put32(bytes, kResourceFileHeaderSize, bigEndian);
    bytes.resize(kEmptyResourceFileSize, 0);
    if (!WriteAt(fileReference, 0, bytes.data(), static_cast<std::uint32_t>(bytes.size()))) return kWriteFailed;
    return SetFileLength(fileReference, kEmptyResourceFileSize) == kFileOk ? 0 : kWriteFailed;
}

std::int16_t WriteResourceEntryData(ResourceMap& map, ResourceRefEntry& entry) {
    if (!(entry.attributes & kResourceChanged)) return 0;
    entry.attributes &= static_cast<std::uint16_t>(~kResourceChanged);
    if (entry.attributes & kResourceProtected) return kReadOnlyOrProtected;
    if (map.permission == kPermissionRead) return kOpenedReadOnly;
    if ((map.attributes & kMapReadOnly) && entry.dataOffset == kNotWritten) return kReadOnlyOrProtected;
    if (map.IsModule()) return kReadOnlyOrProtected;
    std::int32_t handleSize = GetHandleSize(entry.handle);
    std::uint32_t newSize = handleSize > 0 ? static_cast<std::uint32_t>(handleSize) : 0;
    if (std::uint64_t{map.dataLength} + newSize + 4 > 0x7FFFFFF0) return kWriteFailed;
    if (entry.dataOffset == kNotWritten) {
        entry.dataOffset = map.dataLength;
        map.dataLength += newSize + 4;
        map.attributes |= kMapChanged;
    } else {
        std::uint32_t oldSize = entry.dataSize;
        if (oldSize == kSizeFromLengthWord) {
            bool ok;
            oldSize = LengthWordAt(map, entry.dataOffset, ok);
            if (!ok || oldSize > map.dataLength - entry.dataOffset - 4) return kUnreadable;
        }
        if (oldSize != newSize) {
            if (map.attributes & kMapReadOnly) return kReadOnlyOrProtected;
            if (newSize < oldSize) {
                AddFreeBlock(map, ResourceFreeBlock{entry.dataOffset + newSize + 4, oldSize - newSize});
            } else {
                AddFreeBlock(map, ResourceFreeBlock{entry.dataOffset, oldSize + 4});
                std::uint32_t need = newSize + 4;
                auto candidate = map.freeList.begin();
                for (auto it = map.freeList.begin(); it != map.freeList.end(); ++it) {
                    if (it->length == need) {
                        candidate = it;
                        break;
                    }
                    if (it->length >= need && it->length < candidate->length) candidate = it;
                }
                if (candidate->length >= need) {
                    entry.dataOffset = candidate->offset;
                    candidate->offset += need;
                    candidate->length -= need;
                } else {
                    entry.dataOffset = map.dataLength;
                    map.dataLength += need;
                    if (std::uint64_t{map.dataOffset} + map.dataLength > map.mapOffset) map.attributes |= kMapChanged;
                }
            }
            map.attributes |= kMapCompact;
        }
    }
    std::vector<std::uint8_t> block;
    if (entry.dataSize == kSizeFromLengthWord) Put32(block, newSize, map.bigEndian);
    auto* data = DerefHandleAs<std::uint8_t>(entry.handle);
    if (newSize > 0) block.insert(block.end(), data, data + newSize);
    if (!WriteAt(map.reference, std::uint64_t{map.dataOffset} + entry.dataOffset, block.data(),
                 static_cast<std::uint32_t>(block.size())))
        return kWriteFailed;
    return 0;
}

std::int16_t CompactResourceFile(ResourceMap& map) {
    if (!(map.attributes & kMapCompact)) return 0;
    if (map.freeList.empty()) {
        // Nothing was freed on disk (the removed data was never written): nothing to move.
        map.attributes &= static_cast<std::uint16_t>(~kMapCompact);
        return 0;
    }
    std::uint32_t shift = 0;
    for (std::size_t i = 0; i < map.freeList.size(); ++i) {
        const ResourceFreeBlock& block = map.freeList[i];
        std::uint32_t end = block.offset + block.length;
        std::uint32_t boundary = i + 1 < map.freeList.size() ? map.freeList[i + 1].offset : map.dataLength;
        if (boundary < end) boundary = end;  // touching or empty blocks
        if (boundary > map.dataLength || end > map.dataLength) return kWriteFailed;
        std::uint32_t moved = boundary - end;
        if (moved > 0) {
            std::vector<std::uint8_t> data(moved);
            if (!FileByteSource(map.reference)(std::uint64_t{map.dataOffset} + end, moved, data.data()) ||
                !WriteAt(map.reference, std::uint64_t{map.dataOffset} + block.offset - shift, data.data(), moved))
                return kWriteFailed;
        }
        for (auto& type : map.types)
            for (auto& ref : type.references)
                if (ref.dataOffset != kNotWritten && ref.dataOffset >= end && ref.dataOffset < boundary)
                    ref.dataOffset -= shift + block.length;
        shift += block.length;
    }
    map.dataLength -= shift;
    map.freeList.clear();
    map.attributes = static_cast<std::uint16_t>((map.attributes & ~kMapCompact) | kMapChanged);
    return 0;
}

std::int16_t WriteResourceMap(ResourceMap& map) {
    std::size_t referenceCount = 0;
    for (const auto& type : map.types) {
        if (type.references.empty() || type.references.size() > 65536) return kWriteFailed;
        referenceCount += type.references.size();
    }
    std::uint64_t nameListOffset = 10 + 10 * map.types.size() + 14 * referenceCount;
    // The map's offsets are 16-bit: a map that does not fit is refused, not written truncated.
    if (map.types.size() > 65536 || nameListOffset > 0xFFFF || map.names.size() > 0xFFFF) return kWriteFailed;
    map.mapOffset = map.dataOffset + map.dataLength;
    map.attributes &= static_cast<std::uint16_t>(~kMapChanged);
    bool big = map.bigEndian;
    std::vector<std::uint8_t> bytes;
    Put16(bytes, map.attributes, big);
    Put16(bytes, map.types.empty() ? 0 : 10, big);
    Put16(bytes, static_cast<std::uint16_t>(nameListOffset), big);
    Put16(bytes, static_cast<std::uint16_t>(map.names.size()), big);
    Put16(bytes, static_cast<std::uint16_t>(map.types.empty() ? 0 : map.types.size() - 1), big);
    for (const auto& type : map.types) {
        PutType(bytes, type.type);
        Put16(bytes, static_cast<std::uint16_t>(type.references.size() - 1), big);
        Put32(bytes, 0, big);
    }
    for (const auto& type : map.types)
        for (const auto& ref : type.references) {
            Put16(bytes, ref.id, big);
            Put16(bytes, ref.nameOffset, big);
            Put16(bytes, ref.attributes, big);
            Put32(bytes, ref.dataOffset, big);
            Put32(bytes, 0, big);
        }
    bytes.insert(bytes.end(), map.names.begin(), map.names.end());
    std::vector<std::uint8_t> header;
    Put32(header, map.dataOffset, big);
    Put32(header, map.dataLength, big);
    Put32(header, map.mapOffset, big);
    // The map goes first and the header last, so the header never points at a half-written map.
    if (!WriteAt(map.reference, map.mapOffset, bytes.data(), static_cast<std::uint32_t>(bytes.size())) ||
        !WriteAt(map.reference, 0, header.data(), 12))
        return kWriteFailed;
    if (SetFileLength(map.reference, static_cast<std::int32_t>(map.mapOffset + bytes.size())) != kFileOk)
        return kWriteFailed;
    return 0;
}

std::uint16_t FindUnusedIdInMaps(const ResourceMap* first, FourCharCode type, bool chain, bool* noneFree) {
    if (noneFree) *noneFree = false;
    for (const ResourceMap* map = first; map; map = chain ? map->next : nullptr) {
        std::vector<bool> used(65536);
        bool has = false;
        std::int32_t highest = -32769;
        for (const auto& entry : map->types) {
            if (entry.type != type) continue;
            for (const auto& ref : entry.references) {
                has = true;
                used[ref.id] = true;
                highest = std::max<std::int32_t>(highest, static_cast<std::int16_t>(ref.id));
            }
        }
        if (!has) continue;
        std::int32_t candidate = highest + 1;
        if (candidate <= 32767) return static_cast<std::uint16_t>(std::max(candidate, 128));
        for (std::int32_t id = 128; id <= 32767; ++id)
            if (!used[static_cast<std::size_t>(id)]) return static_cast<std::uint16_t>(id);
        if (noneFree) *noneFree = true;
        return 0xFFFF;
    }
    return 128;
}

namespace {
std::uint8_t Bcd(std::uint32_t value) { return static_cast<std::uint8_t>(((value / 10) % 10) << 4 | (value % 10)); }
}  // namespace

std::vector<std::uint8_t> BuildVersResource(std::uint32_t versionMS, std::uint32_t versionLS, std::uint16_t region,
                                            const std::string& versionText, const std::string& legalText) {
    std::vector<std::uint8_t> vers(518, 0);
    std::uint32_t third = versionLS >> 16;
    vers[0] = Bcd(versionMS >> 16);
    vers[1] = Bcd(versionMS & 0xFFFF);
    vers[2] = third == 0 ? 0x80 : static_cast<std::uint8_t>(std::min<std::uint32_t>((third * 32) & 0xFF, 0x70));
    vers[3] = Bcd(versionLS & 0xFFFF);
    vers[4] = static_cast<std::uint8_t>(region);
    vers[5] = static_cast<std::uint8_t>(region >> 8);
    std::memcpy(&vers[6], versionText.data(), std::min<std::size_t>(versionText.size(), 255));
    std::memcpy(&vers[262], legalText.data(), std::min<std::size_t>(legalText.size(), 255));
    return vers;
}

std::uint16_t RegionCodeForLanguage(std::uint16_t language) {
    std::uint16_t primary = language & 0x3FF;
    std::uint16_t sub = language >> 10;
    switch (primary) {
        case 0x04: return (sub == 1 || sub == 3 || sub == 4) ? 53 : 52;
        case 0x06: return 9;
        case 0x07: return sub == 2 ? 19 : 3;
        case 0x08: return 20;
        case 0x09: return sub == 2 ? 2 : sub == 3 ? 15 : 0;
        case 0x0A: return 8;
        case 0x0B: return 17;
        case 0x0C: return (sub == 2 || sub == 5) ? 6 : sub == 3 ? 11 : sub == 4 ? 18 : 1;
        case 0x0E: return 43;
        case 0x0F: return 21;
        case 0x10: return 4;
        case 0x11: return 14;
        case 0x12: return 51;
        case 0x13: return 5;
        case 0x14: return 12;
        case 0x15: return 42;
        case 0x16: return 10;
        case 0x19: return 49;
        case 0x1A: return 25;
        case 0x1D: return 7;
        case 0x1E: return 54;
        case 0x1F: return 24;
        case 0x25: return 44;
        case 0x26: return 45;
        case 0x27: return 41;
        default: return 0;
    }
}
