// Resource installation lists.
#include "platform/resource_install.h"

#include <cstring>
#include <string>
#include <utility>

#include "platform/resource_manager.h"

namespace {

constexpr FourCharCode kFourBlanks = MakeFourCharCode("    ");

struct CurrentFileKeeper {
    std::int16_t saved = GetCurrentResourceFile();
    ~CurrentFileKeeper() { SetCurrentResourceFile(saved); }
};

std::int16_t RemoveListed(const InstallListEntry& entry, std::int16_t destination) {
    SetCurrentResourceFile(destination);
    if (entry.firstId == -1 && entry.lastId == -1) {
        std::int16_t count = CountResourcesInCurrentFile(entry.type);
        for (std::int16_t i = 0; i < count; ++i) {
            Handle h = GetNthResourceInCurrentFile(entry.type, 1);
            if (h == kNoHandle) return GetResourceError();
            RemoveResource(h);
            if (std::int16_t error = GetResourceError()) return error;
            FreeHandle(h);
        }
        return 0;
    }
    for (std::int32_t id = entry.firstId; id <= entry.lastId; ++id) {
        Handle h = LoadResourceFromCurrentFile(entry.type, static_cast<std::int16_t>(id));
        if (h == kNoHandle) continue;
        RemoveResource(h);
        if (std::int16_t error = GetResourceError()) return error;
        FreeHandle(h);
    }
    return 0;
}

// Adds a copy of data to the current file with the given attributes.
std::int16_t AddCopy(Handle data, FourCharCode type, std::int16_t id, const std::string& name,
                     std::uint16_t attributes) {
    Handle copy = data;
    if (CloneHandleInPlace(&copy) != kMemoryOk) return GetMemoryError();
    SetHandleState(copy, 0);
    AddResource(copy, type, id, name.empty() ? nullptr : name.c_str());
    if (std::int16_t error = GetResourceError()) {
        FreeHandle(copy);
        return error;
    }
    SetResourceAttributes(copy, attributes);
    MarkResourceChanged(copy);
    if (attributes & kResourceLocked) LockHandle(copy);
    return 0;
}

std::int16_t InstallOne(const InstallListEntry& entry, FourCharCode destinationType, std::int16_t id, Handle found,
                        std::int16_t destination, std::int16_t mask) {
    if (found == kNoHandle) {
        if ((entry.flags & (kInstallCreateEmpty | kInstallKeep)) == (kInstallCreateEmpty | kInstallKeep)) {
            SetCurrentResourceFile(destination);
            if (LoadResourceFromCurrentFile(destinationType, id) != kNoHandle) return 0;
            Handle empty = AllocateHandle(0);
            if (empty == kNoHandle) return GetMemoryError();
            AddResource(empty, destinationType, id, nullptr);
            if (std::int16_t error = GetResourceError()) {
                FreeHandle(empty);
                return error;
            }
            SetResourceAttributes(empty, entry.attributes);
            MarkResourceChanged(empty);
            if (entry.attributes & kResourceLocked) LockHandle(empty);
            return 0;
        }
        return (entry.flags & kInstallRequired) ? kResourceNotFound : 0;
    }
    std::int16_t sourceId = 0;
    std::string name;
    GetResourceInfo(found, &sourceId, nullptr, &name);
    std::uint16_t attributes = static_cast<std::uint16_t>(GetResourceAttributes(found));
    SetCurrentResourceFile(destination);
    Handle existing = LoadResourceFromCurrentFile(destinationType, sourceId);
    if (existing != kNoHandle && (entry.flags & kInstallReplace)) {
        // Installing replaces what the destination holds, protected or not.
        SetResourceAttributes(existing, static_cast<std::uint16_t>(GetResourceAttributes(existing) & ~kResourceProtected));
        RemoveResource(existing);
        if (std::int16_t error = GetResourceError()) return error;
        FreeHandle(existing);
        existing = kNoHandle;
    }
    if (existing != kNoHandle) {
        if (entry.flags & kInstallKeep) return 0;
        Handle maskHandle = kNoHandle;
        if (entry.flags & kInstallMerge) {
            SetCurrentResourceFile(mask);
            maskHandle = LoadResourceFromCurrentFile(entry.maskType, entry.maskId == -1 ? sourceId : entry.maskId);
            SetCurrentResourceFile(destination);
        }
        if (MergeHandleDataByMask(found, existing, maskHandle) != 0) return kResourceNotFound;
        SetResourceAttributes(existing, attributes);
        MarkResourceChanged(existing);
        if (attributes & kResourceLocked) LockHandle(existing);
        return 0;
    }
    return AddCopy(found, destinationType, sourceId, name, attributes);
}

}  // namespace

std::int16_t MergeHandleDataByMask(Handle source, Handle destination, Handle mask) {
    std::int32_t size = GetHandleSize(source);
    if (source == kNoHandle || destination == kNoHandle || !DerefHandle(source) || !DerefHandle(destination))
        return kResourceNotFound;
    if (GetHandleSize(destination) != size) return kResourceNotFound;
    auto* from = DerefHandleAs<const std::uint8_t>(source);
    auto* to = DerefHandleAs<std::uint8_t>(destination);
    if (mask != kNoHandle && DerefHandle(mask) && GetHandleSize(mask) == size) {
        auto* bits = DerefHandleAs<const std::uint8_t>(mask);
        std::int32_t at = 0;
        for (; at + 4 <= size; at += 4) {
            std::uint32_t s, d, m;
            std::memcpy(&s, from + at, 4);
            std::memcpy(&d, to + at, 4);
            std::memcpy(&m, bits + at, 4);
            d = (d & ~m) | (s & m);
            std::memcpy(to + at, &d, 4);
        }
        for (; at < size; ++at) to[at] = static_cast<std::uint8_t>((to[at] & ~bits[at]) | (from[at] & bits[at]));
        return 0;
    }
    if (size > 0) std::memmove(to, from, static_cast<std::size_t>(size));
    return 0;
}

std::int16_t InstallResources(Handle list, std::int16_t source, std::int16_t destination, std::int16_t mask) {
    CurrentFileKeeper keeper;
    std::int16_t error = 0;
    std::int32_t size = GetHandleSize(list);
    std::uint32_t count = 0;
    if (size >= 4) std::memcpy(&count, DerefHandle(list), 4);
    // The entries the count claims must be in the list.
    if (size < 4 || count > static_cast<std::uint32_t>((size - 4) / 24)) error = kResourceNotFound;
    for (std::uint32_t i = 0; !error && i < count; ++i) {
        InstallListEntry entry;
        std::memcpy(&entry, DerefHandleAs<std::uint8_t>(list) + 4 + 24 * i, sizeof entry);
        if (entry.firstId > entry.lastId) std::swap(entry.firstId, entry.lastId);
        FourCharCode destinationType =
            entry.destinationType == 0 || entry.destinationType == kFourBlanks ? entry.type : entry.destinationType;
        if (entry.flags & kInstallRemove) {
            error = RemoveListed(entry, destination);
            continue;
        }
        if (entry.firstId == -1 && entry.lastId == -1) {
            SetCurrentResourceFile(source);
            std::int16_t total = CountResourcesInCurrentFile(entry.type);
            for (std::int16_t n = 1; !error && n <= total; ++n) {
                SetCurrentResourceFile(source);
                Handle found = GetNthResourceInCurrentFile(entry.type, n);
                if (found == kNoHandle) continue;
                std::int16_t id = 0;
                GetResourceInfo(found, &id, nullptr, nullptr);
                error = InstallOne(entry, destinationType, id, found, destination, mask);
            }
            continue;
        }
        for (std::int32_t id = entry.firstId; !error && id <= entry.lastId; ++id) {
            SetCurrentResourceFile(source);
            Handle found = LoadResourceFromCurrentFile(entry.type, static_cast<std::int16_t>(id));
            error = InstallOne(entry, destinationType, static_cast<std::int16_t>(id), found, destination, mask);
        }
    }
    ResourceError updated = UpdateResourceFile(destination);
    if (!error && updated != kResourceFileNotOpen) error = updated;
    return error;
}
