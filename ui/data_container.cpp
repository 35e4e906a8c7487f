#include "ui/data_container.h"

#include <cstring>

#include "ui/framework_errors.h"

namespace {

struct ContainerHeader {
    std::uint32_t magic;
    Handle data;
    std::uint32_t dataUsed;
    std::int32_t lockCount;
    std::uint32_t entryCount;
    std::uint32_t reserved;
};
static_assert(sizeof(ContainerHeader) == 24);

struct EntryDescriptor {
    std::uint32_t offset;
    std::uint32_t capacity;  // bytes reserved in the data handle
    std::uint32_t size;      // the size asked for, rounded to 4
    std::uint32_t used;      // 0 when free
};
static_assert(sizeof(EntryDescriptor) == 16);

constexpr std::uint32_t kContainerMagic = 0x58444443;  // "XDDC"

// The header, or null for anything but a container whose counts fit its
// handles: the descriptors it counts lie inside the header handle and the
// bytes in use inside a data handle of its own. A container's handles are
// within a module's reach, so nothing is read on the header's word alone.
ContainerHeader* Header(DataContainer container) {
    const std::int32_t size = container == kNoHandle ? 0 : GetHandleSize(container);
    if (size < static_cast<std::int32_t>(sizeof(ContainerHeader))) return nullptr;
    auto* header = DerefHandleAs<ContainerHeader>(container);
    if (!header || header->magic != kContainerMagic) return nullptr;
    const std::uint64_t room = (static_cast<std::uint64_t>(size) - sizeof(ContainerHeader)) / sizeof(EntryDescriptor);
    if (header->entryCount > room || header->data == container) return nullptr;
    const std::int32_t dataSize = GetHandleSize(header->data);
    if (header->dataUsed > static_cast<std::uint32_t>(dataSize < 0 ? 0 : dataSize)) return nullptr;
    // Every place, free ones too (allocation reuses them), lies within the
    // bytes in use.
    const auto* entries = reinterpret_cast<const EntryDescriptor*>(header + 1);
    for (std::uint32_t i = 0; i < header->entryCount; ++i)
        if (entries[i].size > entries[i].capacity ||
            std::uint64_t{entries[i].offset} + entries[i].capacity > header->dataUsed)
            return nullptr;
    return header;
}

EntryDescriptor* Entries(DataContainer container) {
    return reinterpret_cast<EntryDescriptor*>(DerefHandleAs<std::uint8_t>(container) + sizeof(ContainerHeader));
}

std::uint32_t Fail(std::uint32_t code, std::uint16_t detail = 0) { return SetFrameworkError(code, detail); }

// The entry's descriptor, or null with the error set.
EntryDescriptor* UsedEntry(DataContainer container, std::uint32_t entry, std::uint32_t* error) {
    ContainerHeader* header = Header(container);
    if (!header) {
        *error = Fail(kFrameworkBadArgument);
        return nullptr;
    }
    if (entry == 0 || entry > header->entryCount || !Entries(container)[entry - 1].used) {
        *error = Fail(kFrameworkFreeEntry);
        return nullptr;
    }
    *error = 0;
    return &Entries(container)[entry - 1];
}

}  // namespace

std::uint32_t NewDataContainer(std::uint32_t parameters, DataContainer* out) {
    ClearFrameworkError();
    if (!out) return Fail(kFrameworkBadArgument);
    *out = kNoHandle;
    Handle header = AllocateHandleClear(sizeof(ContainerHeader));
    if (header == kNoHandle) return Fail(kFrameworkMemoryShort, static_cast<std::uint16_t>(GetMemoryError()));
    Handle data = AllocateHandle(static_cast<std::int32_t>(parameters < 0x1000000 ? parameters : 0));
    if (data == kNoHandle) {
        std::uint16_t detail = static_cast<std::uint16_t>(GetMemoryError());
        FreeHandle(header);
        return Fail(kFrameworkMemoryShort, detail);
    }
    auto* h = DerefHandleAs<ContainerHeader>(header);
    h->magic = kContainerMagic;
    h->data = data;
    *out = header;
    return 0;
}

std::uint32_t DisposeDataContainer(DataContainer container) {
    ClearFrameworkError();
    ContainerHeader* header = Header(container);
    if (!header) return Fail(kFrameworkBadArgument);
    Handle data = header->data;
    header->magic = 0;
    FreeHandle(data);
    FreeHandle(container);
    return 0;
}

std::uint32_t LockDataContainer(DataContainer container) {
    ClearFrameworkError();
    ContainerHeader* header = Header(container);
    if (!header) return Fail(kFrameworkBadArgument);
    if (header->lockCount++ == 0) LockHandle(header->data);
    return 0;
}

std::uint32_t UnlockDataContainer(DataContainer container) {
    ClearFrameworkError();
    ContainerHeader* header = Header(container);
    if (!header) return Fail(kFrameworkBadArgument);
    if (header->lockCount > 0 && --header->lockCount == 0) UnlockHandle(header->data);
    return 0;
}

std::uint32_t AllocContainerEntry(DataContainer container, std::int32_t size, std::uint32_t* outEntry,
                                  void** outAddress) {
    ClearFrameworkError();
    if (outEntry) *outEntry = 0;
    if (outAddress) *outAddress = nullptr;
    ContainerHeader* header = Header(container);
    if (!header || !outEntry || size < 0) return Fail(kFrameworkBadArgument);
    std::uint32_t rounded = (static_cast<std::uint32_t>(size) + 3u) & ~3u;
    // A free entry that is large enough is reused, keeping its number.
    std::uint32_t index = 0;
    for (std::uint32_t i = 0; i < header->entryCount; ++i) {
        EntryDescriptor& e = Entries(container)[i];
        if (!e.used && e.capacity >= rounded) {
            index = i + 1;
            break;
        }
    }
    if (index == 0) {
        std::int32_t newHeaderSize =
            static_cast<std::int32_t>(sizeof(ContainerHeader) + (header->entryCount + 1) * sizeof(EntryDescriptor));
        std::uint32_t newUsed = header->dataUsed + rounded;
        Handle data = header->data;
        if (newUsed > static_cast<std::uint32_t>(GetHandleSize(data)) &&
            !ResizeHandle(data, static_cast<std::int32_t>(newUsed)))
            return Fail(kFrameworkMemoryShort, static_cast<std::uint16_t>(GetMemoryError()));
        if (!ResizeHandle(container, newHeaderSize))
            return Fail(kFrameworkMemoryShort, static_cast<std::uint16_t>(GetMemoryError()));
        header = Header(container);
        EntryDescriptor& e = Entries(container)[header->entryCount];
        e = EntryDescriptor{header->dataUsed, rounded, rounded, 0};
        header->dataUsed = newUsed;
        index = ++header->entryCount;
    }
    EntryDescriptor& e = Entries(container)[index - 1];
    e.used = 1;
    e.size = rounded;
    std::uint8_t* address = DerefHandleAs<std::uint8_t>(header->data) + e.offset;
    if (rounded) std::memset(address, 0, rounded);
    *outEntry = index;
    if (outAddress) *outAddress = address;
    return 0;
}

std::uint32_t FreeContainerEntry(DataContainer container, std::uint32_t entry) {
    ClearFrameworkError();
    std::uint32_t error = 0;
    EntryDescriptor* e = UsedEntry(container, entry, &error);
    if (!e) return error;
    e->used = 0;
    return 0;
}

std::uint32_t GetContainerEntryPtr(DataContainer container, std::uint32_t entry, void** outAddress) {
    ClearFrameworkError();
    if (!outAddress) return Fail(kFrameworkBadArgument);
    *outAddress = nullptr;
    std::uint32_t error = 0;
    EntryDescriptor* e = UsedEntry(container, entry, &error);
    if (!e) return error;
    *outAddress = DerefHandleAs<std::uint8_t>(Header(container)->data) + e->offset;
    return 0;
}

std::uint32_t GetContainerEntrySize(DataContainer container, std::uint32_t entry, std::int32_t* outSize) {
    ClearFrameworkError();
    if (!outSize) return Fail(kFrameworkBadArgument);
    *outSize = 0;
    std::uint32_t error = 0;
    EntryDescriptor* e = UsedEntry(container, entry, &error);
    if (!e) return error;
    *outSize = static_cast<std::int32_t>(e->size);
    return 0;
}

std::uint32_t EditContainerEntryBytes(DataContainer container, std::uint32_t entry, std::int32_t offset,
                                      std::int16_t operation, std::int32_t length, void* data) {
    ClearFrameworkError();
    std::uint32_t error = 0;
    EntryDescriptor* e = UsedEntry(container, entry, &error);
    if (!e) return error;
    auto inside = [&](std::int64_t at) {
        return at >= 0 && length >= 0 && at + length <= static_cast<std::int64_t>(e->size);
    };
    if (!data || !inside(offset)) return Fail(kFrameworkOutOfRange);
    std::uint8_t* base = DerefHandleAs<std::uint8_t>(Header(container)->data) + e->offset;
    switch (operation) {
        case kEntryRead: std::memmove(data, base + offset, static_cast<std::size_t>(length)); return 0;
        case kEntryWrite: std::memmove(base + offset, data, static_cast<std::size_t>(length)); return 0;
        case kEntryCopy: {
            std::int32_t to = *static_cast<const std::int32_t*>(data);
            if (!inside(to)) return Fail(kFrameworkOutOfRange);
            std::memmove(base + to, base + offset, static_cast<std::size_t>(length));
            return 0;
        }
    }
    return Fail(kFrameworkBadArgument);
}

namespace {

// Reserves `rounded` bytes at the data's end and a descriptor after the last
// one; false (the error set) when either handle cannot grow. Nothing is
// counted yet: the caller fills the descriptor and raises entryCount.
bool ReservePlace(DataContainer container, std::uint32_t rounded, std::uint32_t* outOffset, std::uint32_t* error) {
    ContainerHeader* header = Header(container);
    const std::int32_t newHeaderSize =
        static_cast<std::int32_t>(sizeof(ContainerHeader) + (header->entryCount + 1) * sizeof(EntryDescriptor));
    const std::uint64_t newUsed = std::uint64_t{header->dataUsed} + rounded;
    if (newUsed > 0x7FFFFFFF) {
        *error = Fail(kFrameworkMemoryShort, static_cast<std::uint16_t>(kMemoryFull));
        return false;
    }
    Handle data = header->data;
    if (newUsed > static_cast<std::uint64_t>(GetHandleSize(data)) &&
        !ResizeHandle(data, static_cast<std::int32_t>(newUsed))) {
        *error = Fail(kFrameworkMemoryShort, static_cast<std::uint16_t>(GetMemoryError()));
        return false;
    }
    if (GetHandleSize(container) < newHeaderSize && !ResizeHandle(container, newHeaderSize)) {
        *error = Fail(kFrameworkMemoryShort, static_cast<std::uint16_t>(GetMemoryError()));
        return false;
    }
    *outOffset = Header(container)->dataUsed;
    return true;
}

}  // namespace

std::uint32_t CopyContainerEntry(DataContainer container, std::uint32_t entry, std::uint32_t* outEntry) {
    ClearFrameworkError();
    if (outEntry) *outEntry = 0;
    std::uint32_t error = 0;
    EntryDescriptor* e = UsedEntry(container, entry, &error);
    if (!e) return error;
    if (!outEntry) return Fail(kFrameworkBadArgument);
    const std::int32_t size = static_cast<std::int32_t>(e->size);
    std::uint32_t copy = 0;
    void* address = nullptr;
    if (std::uint32_t failed = AllocContainerEntry(container, size, &copy, &address)) return failed;
    // The allocation may have moved the data: find the source again.
    const std::uint8_t* base = DerefHandleAs<std::uint8_t>(Header(container)->data);
    std::memmove(address, base + Entries(container)[entry - 1].offset, static_cast<std::size_t>(size));
    *outEntry = copy;
    return 0;
}

std::uint32_t ResizeContainerEntry(DataContainer container, std::uint32_t entry, std::int32_t size) {
    ClearFrameworkError();
    std::uint32_t error = 0;
    EntryDescriptor* e = UsedEntry(container, entry, &error);
    if (!e) return error;
    if (size < 0) return Fail(kFrameworkBadArgument);
    const std::uint32_t rounded = (static_cast<std::uint32_t>(size) + 3u) & ~3u;
    if (rounded <= e->capacity) {
        std::uint8_t* base = DerefHandleAs<std::uint8_t>(Header(container)->data) + e->offset;
        if (rounded > e->size) std::memset(base + e->size, 0, rounded - e->size);
        e->size = rounded;
        return 0;
    }
    // Outgrown: the bytes move to a new place at the data's end and the old
    // place stays behind as a free entry for later allocations.
    std::uint32_t offset = 0;
    if (!ReservePlace(container, rounded, &offset, &error)) return error;
    ContainerHeader* header = Header(container);
    EntryDescriptor* entries = Entries(container);
    EntryDescriptor& moved = entries[entry - 1];
    std::uint8_t* data = DerefHandleAs<std::uint8_t>(header->data);
    std::memmove(data + offset, data + moved.offset, moved.size);
    std::memset(data + offset + moved.size, 0, rounded - moved.size);
    entries[header->entryCount] = EntryDescriptor{moved.offset, moved.capacity, 0, 0};
    ++header->entryCount;
    moved = EntryDescriptor{offset, rounded, rounded, 1};
    header->dataUsed = offset + rounded;
    return 0;
}

std::uint32_t CountContainerEntries(DataContainer container, std::int32_t* outCount) {
    ClearFrameworkError();
    if (outCount) *outCount = 0;
    ContainerHeader* header = Header(container);
    if (!header || !outCount) return Fail(kFrameworkBadArgument);
    std::int32_t n = 0;
    for (std::uint32_t i = 0; i < header->entryCount; ++i) n += Entries(container)[i].used ? 1 : 0;
    *outCount = n;
    return 0;
}

std::uint32_t GetNextContainerEntry(DataContainer container, std::uint32_t after, std::uint32_t* outEntry) {
    ClearFrameworkError();
    if (outEntry) *outEntry = 0;
    ContainerHeader* header = Header(container);
    if (!header || !outEntry) return Fail(kFrameworkBadArgument);
    for (std::uint32_t i = after; i < header->entryCount; ++i)
        if (Entries(container)[i].used) {
            *outEntry = i + 1;
            return 0;
        }
    return Fail(kFrameworkFreeEntry);
}

std::uint32_t GetContainerLockCount(DataContainer container, std::int32_t* outCount) {
    ClearFrameworkError();
    if (outCount) *outCount = 0;
    ContainerHeader* header = Header(container);
    if (!header || !outCount) return Fail(kFrameworkBadArgument);
    *outCount = header->lockCount;
    return 0;
}

std::uint32_t FindContainerEntryOfAddress(DataContainer container, const void* address, std::uint32_t* outEntry) {
    ClearFrameworkError();
    if (outEntry) *outEntry = 0;
    ContainerHeader* header = Header(container);
    if (!header || !outEntry) return Fail(kFrameworkBadArgument);
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    const auto base = reinterpret_cast<std::uintptr_t>(DerefHandle(header->data));
    for (std::uint32_t i = 0; i < header->entryCount; ++i) {
        const EntryDescriptor& e = Entries(container)[i];
        if (e.used && e.size > 0 && at >= base + e.offset && at < base + e.offset + e.size) {
            *outEntry = i + 1;
            return 0;
        }
    }
    return Fail(kFrameworkFreeEntry);
}
