// The resource-file format: how a file of the program's own format (in
// either byte order) or a module's resource tree becomes an in-memory
// ResourceMap, and how a changed map is written back (placement of data, the
// free list, compaction). The resource manager (resource_manager.h) owns the
// chain of maps and every public operation; these are its internals.
//
// File layout: a 12-byte header {data offset (12), data length, map offset};
// the data area, one block per resource {32-bit length, data}; the map: a
// 10-byte header {attributes, type list offset, name list offset, name list
// length, types - 1}, 10-byte type entries {type, count - 1, unused}, 14-byte
// reference entries {id, name offset, attributes, data offset, unused} and the
// NUL-terminated names. Every offset and count read from a file is checked
// against the file: a damaged file gives an error, never a crash.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/four_char_code.h"
#include "platform/memory.h"

// Resource attributes.
constexpr std::uint16_t kResourceKeepCopy = 0x01;
constexpr std::uint16_t kResourceChanged = 0x02;
constexpr std::uint16_t kResourcePreload = 0x04;
constexpr std::uint16_t kResourceProtected = 0x08;
constexpr std::uint16_t kResourceLocked = 0x10;
constexpr std::uint16_t kResourcePurgeable = 0x20;
// Map attributes.
constexpr std::uint16_t kMapReadOnly = 0x80;
constexpr std::uint16_t kMapCompact = 0x40;
constexpr std::uint16_t kMapChanged = 0x20;

constexpr std::uint16_t kNoName = 0xFFFF;
constexpr std::uint32_t kNotWritten = 0xFFFFFFFF;
constexpr std::uint32_t kSizeFromLengthWord = 0xFFFFFFFF;
constexpr std::int32_t kResourceFileHeaderSize = 12;
constexpr std::int32_t kEmptyResourceFileSize = 22;

struct ResourceRefEntry {
    std::uint16_t id = 0;
    std::uint16_t nameOffset = kNoName;
    std::uint16_t attributes = 0;
    std::uint32_t dataOffset = kNotWritten;  // from the start of the data area
    Handle handle = kNoHandle;
    std::uint32_t dataSize = kSizeFromLengthWord;  // known for module resources
};

struct ResourceTypeEntry {
    FourCharCode type = 0;
    std::vector<ResourceRefEntry> references;
};

struct ResourceFreeBlock {
    std::uint32_t offset;  // in the data area
    std::uint32_t length;  // counting a length word
};

struct ResourceMap {
    std::int16_t reference = 0;   // file reference number; 0 for the base map
    std::int16_t permission = 0;  // 1: opened read only
    std::uint32_t dataOffset = kResourceFileHeaderSize;  // 0 for a module
    std::uint32_t dataLength = 0;
    std::uint32_t mapOffset = kResourceFileHeaderSize;
    std::uint16_t attributes = 0;
    std::vector<ResourceTypeEntry> types;
    std::string names;  // the name list: NUL-terminated names one after another
    std::vector<ResourceFreeBlock> freeList;  // sorted by offset
    bool bigEndian = false;  // a file of the other platform's byte order
    ResourceMap* next = nullptr;

    bool IsModule() const { return dataOffset == 0; }
    std::string NameAt(std::uint16_t offset) const;
};

// Reads bytes of the file being parsed; false when they are not all there.
using ResourceByteSource = std::function<bool(std::uint64_t offset, std::uint32_t size, void* out)>;

// Own format, from any byte source of the given length. 0, or -39 when the
// bytes are not a sound resource file.
std::int16_t ParseResourceFile(const ResourceByteSource& source, std::uint64_t length, ResourceMap& map);
// A map from an open file: the program's own format or a module (read
// through system/module). 0, or -39 when the file is no resource file.
std::int16_t ReadResourceMap(std::int16_t fileReference, std::unique_ptr<ResourceMap>& map);
// Builds the map of a module from its resource tree.
std::int16_t ReadModuleMap(const std::string& path, ResourceMap& map);

// The data of an entry into a new handle (or into `into` when given), with
// the state bits its attributes ask for. 0, or -39 when the data cannot be read.
std::int16_t ReadResourceEntryData(const ResourceMap& map, const ResourceRefEntry& entry,
                                   const ResourceByteSource& source, Handle& handle);
ResourceByteSource FileByteSource(std::int16_t fileReference);

// Writing (own format only).
std::int16_t WriteEmptyResourceFile(std::int16_t fileReference, bool bigEndian);
std::int16_t WriteResourceEntryData(ResourceMap& map, ResourceRefEntry& entry);
std::int16_t CompactResourceFile(ResourceMap& map);
std::int16_t WriteResourceMap(ResourceMap& map);

// A free id for a type: one above the highest (as signed 16-bit values),
// at least 128; 0xFFFF when none is free.
std::uint16_t FindUnusedIdInMaps(const ResourceMap* first, FourCharCode type, bool chain, bool* noneFree);

// The 518-byte `vers` record from version numbers and texts.
std::vector<std::uint8_t> BuildVersResource(std::uint32_t versionMS, std::uint32_t versionLS, std::uint16_t region,
                                            const std::string& versionText, const std::string& legalText);
// The region code of a Windows language id.
std::uint16_t RegionCodeForLanguage(std::uint16_t language);
