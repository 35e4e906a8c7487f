// Colour-library fixtures with invented names and values: legacy swatch
// resources, their text lists and library blocks, written into the current
// resource file. The fuzz seeds are made from the same bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "colour/colour_conversion.h"
#include "colour/colour_libraries.h"
#include "platform/memory.h"
#include "platform/record_pool.h"
#include "platform/resource_manager.h"

namespace library_fixtures {

inline void Put16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value) {
    if (bytes.size() < at + 2) bytes.resize(at + 2);
    std::memcpy(bytes.data() + at, &value, 2);
}

inline void AddResourceBytes(FourCharCode type, std::int16_t id, const std::vector<std::uint8_t>& bytes) {
    Handle handle = kNoHandle;
    CopyBytesToNewHandle(bytes.data(), &handle, static_cast<std::int32_t>(bytes.size()));
    AddResource(handle, type, id, nullptr);
}

// rows x rowLength records named 180, 181, ... (code "c" and the name); the
// last place marked empty when asked.
inline std::vector<std::uint8_t> LegacySwatches(int rows, int rowLength, bool emptyLast) {
    std::vector<std::uint8_t> bytes(152, 0);
    Put16(bytes, 0, static_cast<std::uint16_t>(rows));
    Put16(bytes, 2, static_cast<std::uint16_t>(rowLength));
    for (int n = 0; n < rows * rowLength; ++n) {
        const std::string name = std::to_string(180 + n);
        const std::size_t at = bytes.size();
        const std::size_t length = 34 + name.size() - name.size() % 2;
        bytes.resize(at + length, 0);
        Put16(bytes, at, static_cast<std::uint16_t>(n * 3000));
        Put16(bytes, at + 2, static_cast<std::uint16_t>(65535 - n * 2000));
        Put16(bytes, at + 4, static_cast<std::uint16_t>(20000 + n * 1000));
        for (int i = 0; i < 4; ++i) Put16(bytes, at + 6 + 2 * i, static_cast<std::uint16_t>(n * 100 + i));
        const std::string code = "c" + name;
        std::memcpy(bytes.data() + at + 22, code.data(), std::min<std::size_t>(code.size(), 6));
        if (emptyLast && n == rows * rowLength - 1) bytes[at + 30] = 0xF8;
        std::memcpy(bytes.data() + at + 31, name.data(), name.size());
    }
    return bytes;
}

inline std::vector<std::uint8_t> LegacyTexts() {
    const char* const texts[] = {"Ink ", " C", "Text two", "Text three", "Text one", "Fixture Inks\\TDMK\\", "F"};
    std::vector<std::uint8_t> bytes;
    Put16(bytes, 0, 7);
    for (const char* text : texts) bytes.insert(bytes.end(), text, text + std::strlen(text) + 1);
    return bytes;
}

inline void AddLegacyLibrary(std::int16_t id, int rows, int rowLength, bool emptyLast) {
    AddResourceBytes(kLegacyLibraryType, static_cast<std::int16_t>(id + kLegacySwatchesOffset),
                     LegacySwatches(rows, rowLength, emptyLast));
    AddResourceBytes(kLegacyLibraryType, static_cast<std::int16_t>(id + kLegacyTextsOffset), LegacyTexts());
}

inline ColorLibraryHeader* HeaderIn(Handle block) {
    for (std::uint16_t id = PoolFirstRecordId(block); id; id = PoolNextRecordId(block, id)) {
        std::int32_t offset = 0;
        if (PoolGetTypedRecordSize(block, id, kLibraryHeaderRecord, &offset) >= 140)
            return reinterpret_cast<ColorLibraryHeader*>(DerefHandleAs<std::uint8_t>(block) + offset);
    }
    return nullptr;
}

// The pool as a machine of the other byte order writes it.
inline void ReverseBlock(std::vector<std::uint8_t>& bytes) {
    auto* header = reinterpret_cast<PoolHeader*>(bytes.data());
    const std::uint16_t capacity = header->capacity;
    for (std::uint32_t id = 1; id <= capacity; ++id) {
        std::uint32_t slot;
        std::memcpy(&slot, bytes.data() + sizeof(PoolHeader) + 4 * (id - 1), 4);
        if (slot == 0) continue;
        std::uint8_t* record = bytes.data() + (slot & kPoolSlotOffsetMask);
        std::uint16_t word;
        std::memcpy(&word, record, 2);
        word = __builtin_bswap16(word);
        std::memcpy(record, &word, 2);
        if (!(slot & kPoolSlotFreeBit)) {
            std::uint16_t type;
            std::memcpy(&type, record + 2, 2);
            if (type == kLibraryHeaderRecord) {
                std::uint32_t version;
                std::memcpy(&version, record + 4, 4);
                version = __builtin_bswap32(version);
                std::memcpy(record + 4, &version, 4);
            }
            type = __builtin_bswap16(type);
            std::memcpy(record + 2, &type, 2);
        }
        slot = __builtin_bswap32(slot);
        std::memcpy(bytes.data() + sizeof(PoolHeader) + 4 * (id - 1), &slot, 4);
    }
    header->ownerTag = ReverseFourCharCode(header->ownerTag);
    header->ownerWord1 = __builtin_bswap32(header->ownerWord1);
    header->ownerWord2 = __builtin_bswap32(header->ownerWord2);
    header->ownerWord3 = __builtin_bswap32(header->ownerWord3);
    header->ownerWord4 = __builtin_bswap32(header->ownerWord4);
    header->allocatedSize = __builtin_bswap32(header->allocatedSize);
    header->usedSize = __builtin_bswap32(header->usedSize);
    header->highestId = __builtin_bswap16(header->highestId);
    header->capacity = __builtin_bswap16(header->capacity);
    header->firstFreeId = __builtin_bswap16(header->firstFreeId);
}

// A library block of three swatches: A1 and A2 at position 0, B1 at
// position 1 (carrying the older pair 7, 9); rows of 32; value template
// "Lib %n", display template "Block %n Ink"; ink kind -1.
inline std::vector<std::uint8_t> BuildBlock(std::int16_t id, const char* systemCode, std::uint32_t version, bool reversed) {
    Handle block = BeginLibraryBuild(id, 32);
    const struct {
        const char* name;
        std::uint16_t position;
        std::uint16_t rgb[3];
        std::uint8_t flags;
    } swatches[] = {
        {"A1", 0, {65535, 0, 0}, kSwatchXyz},
        {"A2", 0, {10000, 40000, 20000}, kSwatchXyz},
        {"B1", 1, {30000, 30000, 60000}, 0},
    };
    for (const auto& s : swatches) {
        std::uint16_t colour[3];
        if (s.flags & kSwatchXyz) RgbToXyz(s.rgb, colour);
        else RgbToLab(s.rgb, colour);
        const std::uint16_t process[8] = {1000, 2000, 3000, 4000};
        AddLibrarySwatch(block, s.name, (std::string("c") + s.name).c_str(), s.position, colour, s.flags, process, 0);
    }
    const std::uint16_t name = PoolAddString(block, "Block Library");
    const std::uint16_t display = PoolAddString(block, "Block %n Ink");
    const std::uint16_t value = PoolAddString(block, "Lib %n");
    EndLibraryBuild(block);
    ColorLibraryHeader* header = HeaderIn(block);
    header->textIds[0] = name;
    header->displayTemplates[0] = display;
    header->valueTemplates[0] = value;
    header->version = version;
    header->inkKind = -1;
    std::memcpy(&header->systemCode, systemCode, 4);
    // B1 carries an older position pair.
    for (std::uint16_t record = PoolFirstRecordId(block); record; record = PoolNextRecordId(block, record)) {
        std::int32_t offset = 0;
        if (PoolGetTypedRecordSize(block, record, kLibrarySwatchRecord, &offset) < 51) continue;
        auto* swatch = reinterpret_cast<LibrarySwatchRecord*>(DerefHandleAs<std::uint8_t>(block) + offset);
        if (std::strcmp(swatch->name, "B1") == 0) {
            swatch->flags |= kSwatchLegacyPair;
            swatch->legacyPosition = 7;
            swatch->legacyIndex = 9;
        }
    }
    std::vector<std::uint8_t> bytes(DerefHandleAs<std::uint8_t>(block), DerefHandleAs<std::uint8_t>(block) + GetHandleSize(block));
    PoolDispose(block);
    if (reversed) ReverseBlock(bytes);
    return bytes;
}

}  // namespace library_fixtures
