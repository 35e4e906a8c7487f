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

ContainerHeader* Header(DataContainer container) {
    if (container == kNoHandle || GetHandleSize(container) < static_cast<std::int32_t>(sizeof(ContainerHeader)))
        return nullptr;
    auto* header = DerefHandleAs<ContainerHeader>(container);
    return header && header->magic == kContainerMagic ? header : nullptr;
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
