// Records read from files of the other byte order: the template walk over a
// record (the template itself read from a file's SWAP resource), the handle
// converters of the tables stored that way, and record pools read back as
// one block. The first byte chooses the reader and the direction.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/byte_order.h"
#include "platform/memory.h"
#include "platform/record_pool.h"
#include "platform/resource_manager.h"
#include "system/module/module.h"
#include "tests/program_resources.h"

namespace {

Handle Copy(const std::uint8_t* data, std::size_t size) {
    Handle handle = kNoHandle;
    if (CopyBytesToNewHandle(data, &handle, static_cast<std::int32_t>(size)) != 0) return kNoHandle;
    return handle;
}

// Strings of the pool are the pool's own; other records go through a template.
std::int32_t SwapPoolRecord(const PoolRecordConversion& record) {
    std::int32_t offset = 0;
    const std::int32_t size = PoolGetRecordSize(record.pool, record.id, &offset);
    if (size < 0 || offset <= 0) return 1;
    static const std::int8_t kCodes[] = {2, 4, 3, 2};
    SwapRecordWithTemplate(DerefHandleAs<std::uint8_t>(record.pool) + offset, kCodes, 4, size, kFromFileForm);
    return 0;
}

void ReadPool(const std::uint8_t* data, std::size_t size, bool withConverter) {
    Handle pool = Copy(data, size);
    if (pool == kNoHandle) return;
    if (PoolAfterRead(pool, 0, withConverter ? SwapPoolRecord : nullptr, nullptr) == 1) {
        // A pool the reader accepted must bear every operation.
        char text[64];
        for (std::uint16_t id = PoolFirstRecordId(pool), n = 0; id != 0 && n < 4096; id = PoolNextRecordId(pool, id), ++n) {
            std::int32_t offset = 0;
            const std::int32_t length = PoolGetRecordSize(pool, id, &offset);
            if (length >= 0 && (offset <= 0 || offset + length > GetHandleSize(pool))) __builtin_trap();
            if (PoolGetRecordType(pool, id) == kPoolStringType) {
                PoolGetString(pool, id, 0, sizeof text, text);
                PoolCompareStringNoCase(pool, id, "Black");
            }
        }
        const std::uint16_t added = PoolAddString(pool, "Registration");
        if (added) PoolDeleteRecord(pool, added);
        PoolCompact(pool);
    }
    FreeHandle(pool);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] { return test_resources::OpenProgramResources(); }();
    (void)ready;
    if (size < 1 || size > (1u << 16)) return 0;
    const std::uint8_t selector = data[0];
    const std::int16_t direction = (selector & 0x80) ? kToFileForm : kFromFileForm;
    const std::uint8_t* body = data + 1;
    const std::size_t length = size - 1;
    switch (selector & 0x0F) {
        case 0: {
            // A template (its length first), then the record it describes.
            if (length < 1) return 0;
            const std::size_t count = body[0];
            if (length < 1 + count) return 0;
            std::vector<std::int8_t> codes(body + 1, body + 1 + count);
            std::vector<std::uint8_t> record(body + 1 + count, body + length);
            IsSwapTemplateWellFormed(codes.data(), static_cast<std::int32_t>(codes.size()));
            SwapRecordWithTemplate(record.data(), codes.data(), static_cast<std::int32_t>(codes.size()),
                                   static_cast<std::int32_t>(record.size()), direction);
            // The same template installed in place of a SWAP resource.
            InstallSwapTemplate(13, codes);
            if (Handle h = Copy(record.data(), record.size())) {
                SwapHandleTemplate13(h, direction);
                FreeHandle(h);
            }
            RemoveSwapTemplate(13);
            break;
        }
        case 1: ReadPool(body, length, false); break;
        case 2: ReadPool(body, length, true); break;
        default: {
            Handle h = Copy(body, length);
            if (h == kNoHandle) return 0;
            const std::int16_t version = static_cast<std::int16_t>((selector >> 4) & 1 ? 64 : 40);
            switch (selector & 0x0F) {
                case 3: SwapHandleWithCountHeader(h); break;
                case 4: SwapIndexedTableHandle(h); break;
                case 5: SwapTaggedDataList(version, h, direction); break;
                case 6: SwapKerningTable(h, direction); break;
                case 7: SwapStringRecordTable(h, direction); break;
                case 8: SwapPairStringTable(version, h, direction); break;
                case 9: ConvertRecordCodes(h, 68 + ((selector >> 4) & 7) * 4, 0); break;
                case 10: ConvertWordTable(h); break;
                case 11: ConvertPackedStringList(DerefHandleAs<std::uint8_t>(h), GetHandleSize(h), direction == kFromFileForm); break;
                case 12: {
                    // A length-prefixed or NUL-terminated string converted in place, with room to grow.
                    std::vector<std::uint8_t> s(body, body + length);
                    s.resize(std::max<std::size_t>(s.size(), 257), 0);
                    s.back() = 0;
                    ConvertStringCharset(s.data(), direction);
                    break;
                }
                case 13: MapCharacters(DerefHandleAs<std::uint8_t>(h), GetHandleSize(h), direction); break;
                default: break;
            }
            FreeHandle(h);
            break;
        }
    }
    return 0;
}
