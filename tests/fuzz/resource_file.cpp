// Resource files arrive from disk in either byte order (preferences,
// libraries, colour libraries): whatever the bytes, the reader gives a map or
// an error, and every entry of a map it accepts can be loaded, or refused,
// without reading outside the file.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/byte_order.h"
#include "platform/memory.h"
#include "platform/resource_file.h"
#include "platform/resource_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    ResourceByteSource source = [data, size](std::uint64_t offset, std::uint32_t length, void* out) {
        if (offset > size || length > size - offset) return false;
        if (length) std::memcpy(out, data + offset, length);
        return true;
    };
    ResourceMap map;
    if (ParseResourceFile(source, size, map) != 0) return 0;
    for (const auto& type : map.types)
        for (const auto& ref : type.references) {
            if (ref.nameOffset != kNoName && map.NameAt(ref.nameOffset).size() >= map.names.size()) std::abort();
            Handle handle = kNoHandle;
            if (ReadResourceEntryData(map, ref, source, handle) == 0) {
                std::int32_t length = GetHandleSize(handle);
                if (std::uint64_t{ref.dataOffset} + 4 + static_cast<std::uint32_t>(length) > map.dataLength)
                    std::abort();
                // Resource data is often packed or swapped: neither may run past it.
                std::uint8_t unpacked[512];
                const std::uint8_t* in = DerefHandleAs<std::uint8_t>(handle);
                std::uint8_t* out = unpacked;
                PackBitsDecode(&in, length, &out, sizeof unpacked);
                if (in > DerefHandleAs<std::uint8_t>(handle) + length) std::abort();
                SwapTaggedDataList(64, handle, kFromFileForm);
            }
            if (handle != kNoHandle) FreeHandle(handle);
        }
    return 0;
}
