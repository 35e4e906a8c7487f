// Compound files (structured storage) in the published format: a tree of
// storages and streams kept in 512-byte sectors of one file or memory block,
// with the sector allocation table, the mini stream for small streams, and
// the directory of red-black sibling trees. The tree is held in memory while
// open; it is written to its file or lock-bytes object on Commit of the root
// and when the root is released (a root made with delete-on-release is never
// written and its file is removed). The reader checks every chain (loops,
// sectors past the end, sizes beyond their chains) and refuses a damaged file
// as corrupt rather than reading past it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "system/ole/com.h"
#include "system/ole/global_memory.h"

namespace sys {

// Storage results.
constexpr HResult kStorageInvalidFunction = static_cast<HResult>(0x80030001u);
constexpr HResult kStorageFileNotFound = static_cast<HResult>(0x80030002u);
constexpr HResult kStorageAccessDenied = static_cast<HResult>(0x80030005u);
constexpr HResult kStorageNoMemory = static_cast<HResult>(0x80030008u);
constexpr HResult kStorageWriteFault = static_cast<HResult>(0x8003001Du);
constexpr HResult kStorageReadFault = static_cast<HResult>(0x8003001Eu);
constexpr HResult kStorageAlreadyExists = static_cast<HResult>(0x80030050u);
constexpr HResult kStorageInvalidHeader = static_cast<HResult>(0x800300FBu);
constexpr HResult kStorageInvalidName = static_cast<HResult>(0x800300FCu);
constexpr HResult kStorageInvalidFlag = static_cast<HResult>(0x800300FFu);
constexpr HResult kStorageCorrupt = static_cast<HResult>(0x80030109u);

// Access and creation modes.
constexpr std::uint32_t kStgRead = 0x0;
constexpr std::uint32_t kStgWrite = 0x1;
constexpr std::uint32_t kStgReadWrite = 0x2;
constexpr std::uint32_t kStgShareExclusive = 0x10;
constexpr std::uint32_t kStgCreate = 0x1000;
constexpr std::uint32_t kStgTransacted = 0x10000;
constexpr std::uint32_t kStgDeleteOnRelease = 0x4000000;

// Element kinds of the directory.
constexpr std::uint32_t kElementStorage = 1;
constexpr std::uint32_t kElementStream = 2;

struct ElementStat {
    std::u16string name;
    std::uint32_t type = 0;  // kElementStorage or kElementStream
    std::uint64_t size = 0;  // streams
    ClassId clsid{};
};

// Stream seek origins.
constexpr std::uint32_t kSeekSet = 0;
constexpr std::uint32_t kSeekCurrent = 1;
constexpr std::uint32_t kSeekEnd = 2;

class Stream : public Unknown {
public:
    virtual HResult Read(void* data, std::uint32_t size, std::uint32_t* read) = 0;
    virtual HResult Write(const void* data, std::uint32_t size, std::uint32_t* written) = 0;
    virtual HResult Seek(std::int64_t move, std::uint32_t origin, std::uint64_t* position) = 0;
    virtual HResult SetSize(std::uint64_t size) = 0;
    // Copies size bytes from this stream's position to the other stream's.
    virtual HResult CopyTo(Stream* dest, std::uint64_t size, std::uint64_t* read, std::uint64_t* written) = 0;
    virtual HResult Commit(std::uint32_t flags) = 0;
    virtual HResult Stat(ElementStat* stat) = 0;

protected:
    ~Stream() = default;
};

class Storage : public Unknown {
public:
    virtual HResult CreateStream(std::u16string_view name, std::uint32_t mode, Stream** out) = 0;
    virtual HResult OpenStream(std::u16string_view name, std::uint32_t mode, Stream** out) = 0;
    virtual HResult CreateStorage(std::u16string_view name, std::uint32_t mode, Storage** out) = 0;
    virtual HResult OpenStorage(std::u16string_view name, std::uint32_t mode, Storage** out) = 0;
    // Copies every element and the class of this storage into the other one:
    // streams of the same name are replaced, storages of the same name merged.
    virtual HResult CopyTo(Storage* dest) = 0;
    virtual HResult Commit(std::uint32_t flags) = 0;
    virtual HResult DestroyElement(std::u16string_view name) = 0;
    virtual HResult RenameElement(std::u16string_view from, std::u16string_view to) = 0;
    virtual HResult EnumElements(std::vector<ElementStat>* out) = 0;
    virtual HResult SetClass(const ClassId& clsid) = 0;
    virtual HResult Stat(ElementStat* stat) = 0;

protected:
    ~Storage() = default;
};

// The byte array under a compound file (ILockBytes).
class LockBytes : public Unknown {
public:
    virtual HResult ReadAt(std::uint64_t offset, void* data, std::uint32_t size, std::uint32_t* read) = 0;
    virtual HResult WriteAt(std::uint64_t offset, const void* data, std::uint32_t size, std::uint32_t* written) = 0;
    virtual HResult Flush() = 0;
    virtual HResult SetSize(std::uint64_t size) = 0;
    virtual HResult GetSize(std::uint64_t* size) = 0;

protected:
    ~LockBytes() = default;
};

// A lock-bytes object over a global memory block (a null block makes a new
// one); with deleteOnRelease the block is freed with the object.
HResult CreateLockBytesOnGlobal(GlobalHandle block, bool deleteOnRelease, LockBytes** out);
HResult GetGlobalFromLockBytes(LockBytes* bytes, GlobalHandle* out);

// A new compound file. An empty name makes a temporary file in the
// temporary folder.
HResult StgCreateDocfile(std::string_view name, std::uint32_t mode, Storage** out);
HResult StgOpenStorage(std::string_view name, std::uint32_t mode, Storage** out);
HResult StgCreateDocfileOnLockBytes(LockBytes* bytes, std::uint32_t mode, Storage** out);
HResult StgOpenStorageOnLockBytes(LockBytes* bytes, std::uint32_t mode, Storage** out);
// The path of a storage's file (empty for a lock-bytes file): for tests and
// the file links of the object classes.
std::string StorageFilePath(Storage* storage);

// The whole compound file of bytes, and the reverse (tests, fuzzing).
HResult ReadCompoundFile(const std::uint8_t* data, std::size_t size, Storage** out);
HResult WriteCompoundFile(Storage* root, std::vector<std::uint8_t>* out);

// Name conversions for the storage calls.
std::u16string Utf16FromUtf8(std::string_view text);
std::string Utf8FromUtf16(std::u16string_view text);

}  // namespace sys
