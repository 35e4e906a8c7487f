#include "colour/packed_colours.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "colour/colour_copy.h"
#include "colour/colour_entries.h"
#include "colour/colour_info.h"
#include "platform/resource_manager.h"

namespace {

constexpr FourCharCode kCmyk = MakeFourCharCode("ZCMK");

std::uint8_t* Bytes(Handle handle) { return static_cast<std::uint8_t*>(DerefHandle(handle)); }

// Fixed part of an entry of an old table by its version.
std::int32_t FixedPartSize(std::uint8_t version) { return version == 0 ? 40 : version <= 2 ? 48 : 50; }

// One record's length: the fixed part and the name with its terminator,
// padded to even length; 0 when the name runs past the table.
std::int32_t RecordLength(const std::uint8_t* data, std::int32_t at, std::int32_t size, std::int32_t fixed) {
    if (at + fixed >= size) return 0;
    const void* end = std::memchr(data + at + fixed, 0, static_cast<std::size_t>(size - at - fixed));
    if (!end) return 0;
    std::int32_t nameLength = static_cast<std::int32_t>(static_cast<const std::uint8_t*>(end) - (data + at + fixed));
    std::int32_t length = fixed + ((nameLength + 2) & ~1);
    return at + length <= size || at + fixed + nameLength + 1 == size ? length : 0;
}

}  // namespace

std::int32_t PackColorList(Handle list, Handle out) {
    ClearColorError();
    list = ResolveColorList(list);
    if (!list) return 0;
    if (!out) return SetColorError(kColorErrNullList), 0;
    ColorListHeader* header = GetColorListHeader(list);
    if (!header) return SetColorError(kColorErrNoHeader), 0;
    std::int32_t count = std::min<std::int32_t>(static_cast<std::int32_t>(header->count), kMaxPackedColors);
    // Room for the header and every record at its longest; an empty list
    // still needs its header.
    if (!ResizeHandle(out, kPackedHeaderSize + count * static_cast<std::int32_t>(sizeof(ColorInfoRecord))))
        return SetColorError(kColorErrMemory), 0;
    std::memset(Bytes(out), 0, kPackedHeaderSize);
    Bytes(out)[0] = 4;
    std::int32_t used = kPackedHeaderSize;
    std::int32_t packed = 0;
    for (ColorId id = StepColorId(list, 0, true, kNoColorId); !(id & kColorIdEndBit) && packed < kMaxPackedColors;
         id = StepColorId(list, 0, true, id)) {
        if (id >= kMaxPackedColors) continue;
        ColorInfoRecord info;
        if (!FillColorInfo(list, id, &info)) continue;
        std::int32_t length = ColorInfoCopyLength(info);
        if (used + length > GetHandleSize(out) && !ResizeHandle(out, used + length))
            return SetColorError(kColorErrMemory), 0;
        std::memcpy(Bytes(out) + used, &info, length);
        used += length;
        std::uint32_t word;
        std::memcpy(&word, Bytes(out) + 2 + 4 * (id >> 5), 4);
        word |= 1u << (id & 31);
        std::memcpy(Bytes(out) + 2 + 4 * (id >> 5), &word, 4);
        Bytes(out)[1] = static_cast<std::uint8_t>(++packed);
    }
    ResizeHandle(out, used);
    ClearColorError();
    return 1;
}

Handle UnpackColorList(Handle packed) {
    ClearColorError();
    std::int32_t size = packed ? GetHandleSize(packed) : 0;
    if (size < kPackedHeaderSize) return kNoHandle;
    std::vector<std::uint8_t> data(Bytes(packed), Bytes(packed) + size);
    Handle list = NewColorList();
    if (!list) return kNoHandle;
    std::int32_t count = data[1];
    std::int32_t at = kPackedHeaderSize;
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t length = RecordLength(data.data(), at, size, kColorInfoFixedPart);
        if (length == 0) {
            DisposeColorList(list);
            return kNoHandle;
        }
        ColorInfoRecord info{};
        // The last record may lack its padding byte: copy only what is there.
        std::memcpy(&info, data.data() + at,
                    std::min({length, size - at, static_cast<std::int32_t>(sizeof info)}));
        info.name[sizeof info.name - 1] = 0;
        at += length;
        ColorId id = info.id;
        if (LookupColorEntry(list, id)) continue;  // a table naming one id twice keeps the first
        if (!AddColorEntryRecord(list, id)) {
            DisposeColorList(list);
            return kNoHandle;
        }
        if (!SetColorFromInfo(list, id, &info)) {
            // An old table may name two colours alike: the later one is
            // kept without a name rather than losing the table.
            info.name[0] = 0;
            if (!SetColorFromInfo(list, id, &info)) {
                DisposeColorList(list);
                return kNoHandle;
            }
        }
    }
    for (std::int32_t component = 0; component < 4; ++component)
        FindProcessInkColor(list, kCmyk, component, kFindProcessInkCreate);
    ClearColorError();
    return list;
}

void UpgradeColorTable(Handle table, bool isResource) {
    std::int32_t size = table ? GetHandleSize(table) : 0;
    if (size >= 4 && std::memcmp(Bytes(table), "CLST", 4) == 0) return;
    if (size < kPackedHeaderSize) return;
    std::vector<std::uint8_t> old(Bytes(table), Bytes(table) + size);
    const std::uint8_t version = old[0];
    if (version >= 5) return;
    const std::int32_t count = old[1];
    const std::int32_t fixed = FixedPartSize(version);
    std::vector<std::uint8_t> upgraded(old.begin(), old.begin() + kPackedHeaderSize);
    std::int32_t at = kPackedHeaderSize;
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t length = RecordLength(old.data(), at, size, fixed);
        if (length == 0) return;  // a short table is left as it was
        std::vector<std::uint8_t> entry(50, 0);
        std::memcpy(entry.data(), old.data() + at, std::min(fixed, 50));
        if (version <= 2) {
            if (version == 0) {
                std::uint16_t value;
                std::memcpy(&value, old.data() + at + 36, 2);
                entry[35] = static_cast<std::uint8_t>(value > 4 ? value - 4 : 1);
                entry[1] = 0x2D;
                entry[36] = 0;
                entry[37] = old[at + 38];
                entry[38] = old[at + 39];
                entry[39] = 0;
            }
            std::memset(entry.data() + 40, 0, 8);
            entry[48] = entry[49] = 0xFF;
        } else {
            std::memset(entry.data() + 42, 0, 6);
            entry[41] = 0;
        }
        if (version < 4) {
            std::memset(entry.data() + 16, 0, 6);
            std::uint16_t flag = entry[35] <= 1 ? 0 : 1;
            std::memcpy(entry.data() + 22, &flag, 2);
        }
        const std::uint8_t* name = old.data() + at + fixed;
        std::size_t nameLength = strnlen(reinterpret_cast<const char*>(name), static_cast<std::size_t>(size - at - fixed));
        entry.insert(entry.end(), name, name + nameLength);
        entry.push_back(0);
        if (entry.size() % 2) entry.push_back(0);
        upgraded.insert(upgraded.end(), entry.begin(), entry.end());
        at += length;
    }
    upgraded[0] = 4;
    Handle packed = kNoHandle;
    if (CopyBytesToNewHandle(upgraded.data(), &packed, static_cast<std::int32_t>(upgraded.size())) != 0) return;
    Handle list = UnpackColorList(packed);
    FreeHandle(packed);
    if (!list) return;
    std::int32_t listSize = GetHandleSize(list);
    if (ResizeHandle(table, listSize)) {
        std::memcpy(Bytes(table), DerefHandle(list), listSize);
        if (isResource) {
            MarkResourceChanged(table);
            WriteResourceData(table);
        }
    }
    DisposeColorList(list);
}
