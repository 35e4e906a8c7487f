#include "files/old_version_records.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "model/published_text_records.h"
#include "platform/byte_order.h"
#include "platform/font_cache.h"

namespace {

// The records of a list of variable records: each `fixed` bytes and a
// NUL-terminated name, padded to even. False when a record runs past the end.
bool SplitVariableRecords(const std::uint8_t* bytes, std::int32_t size, std::int32_t fixed,
                          std::vector<std::pair<std::int32_t, std::int32_t>>* records) {
    std::int32_t at = 0;
    while (at < size) {
        if (size - at < fixed + 1) return false;
        const void* end = std::memchr(bytes + at + fixed, 0, static_cast<std::size_t>(size - at - fixed));
        if (end == nullptr) return false;
        std::int32_t length = static_cast<std::int32_t>(static_cast<const std::uint8_t*>(end) - (bytes + at)) + 1;
        records->push_back({at, length});
        length += length & 1;
        at += length;
    }
    return true;
}

// Copies the old bytes, so that the caller's handle can be replaced safely.
std::vector<std::uint8_t> Contents(Handle handle) {
    const auto* bytes = DerefHandleAs<const std::uint8_t>(handle);
    return std::vector<std::uint8_t>(bytes, bytes + GetHandleSize(handle));
}

std::int16_t Replace(Handle* list, const std::vector<std::uint8_t>& bytes) {
    Handle replacement = kNoHandle;
    if (CopyBytesToNewHandle(bytes.data(), &replacement, static_cast<std::int32_t>(bytes.size())) != 0)
        return GetMemoryError();
    FreeHandle(*list);
    *list = replacement;
    return 0;
}

std::uint32_t ReadBig16(const std::uint8_t* bytes) { return (std::uint32_t(bytes[0]) << 8) | bytes[1]; }

void WriteBig32(std::uint8_t* bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

}  // namespace

std::int16_t ConvertOldStyleSheets(Handle* list, Handle* characterStyles) {
    if (list == nullptr || *list == kNoHandle || characterStyles == nullptr) return -1;
    const std::vector<std::uint8_t> old = Contents(*list);
    std::vector<std::pair<std::int32_t, std::int32_t>> records;
    if (!SplitVariableRecords(old.data(), static_cast<std::int32_t>(old.size()), kPublishedStyleFixedSize, &records))
        return -1;
    std::vector<std::uint8_t> paragraphs(records.size() * kParaStyleRecordSize, 0);
    std::vector<std::uint8_t> character(records.empty() ? 0 : kCharStyleRecordSize, 0);
    std::vector<Handle> tabs;
    for (std::size_t i = 0; i < records.size(); ++i) {
        std::uint8_t* paragraph = paragraphs.data() + i * kParaStyleRecordSize;
        const std::int16_t error = StyleRecordFromPublished(old.data() + records[i].first, records[i].second,
                                                            paragraph, i == 0 ? character.data() : nullptr, true);
        Handle tabList = kNoHandle;
        std::memcpy(&tabList, paragraph + kStyleTabList, 4);
        if (tabList != kNoHandle) tabs.push_back(tabList);
        if (error != 0) {
            for (Handle h : tabs) FreeHandle(h);
            return error;
        }
        const std::uint16_t characterStyle = i == 0 ? 1 : kOwnCharacterAttributes;
        std::memcpy(paragraph + kStyleCharStyle, &characterStyle, 2);
    }
    Handle characterList = kNoHandle;
    if (CopyBytesToNewHandle(character.data(), &characterList, static_cast<std::int32_t>(character.size())) != 0 ||
        Replace(list, paragraphs) != 0) {
        const std::int16_t error = GetMemoryError();
        if (characterList != kNoHandle) FreeHandle(characterList);
        for (Handle h : tabs) FreeHandle(h);
        return error;
    }
    *characterStyles = characterList;
    return 0;
}

std::int16_t ConvertOldHJs(Handle* list) {
    constexpr std::int32_t kOldFixed = 48;
    if (list == nullptr || *list == kNoHandle) return -1;
    const std::vector<std::uint8_t> old = Contents(*list);
    std::vector<std::pair<std::int32_t, std::int32_t>> records;
    if (!SplitVariableRecords(old.data(), static_cast<std::int32_t>(old.size()), kOldFixed, &records)) return -1;
    std::vector<std::uint8_t> converted(records.size() * kHJRecordSize, 0);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::uint8_t* from = old.data() + records[i].first;
        std::uint8_t* to = converted.data() + i * kHJRecordSize;
        // The name keeps its place at 48; a longer one than the record holds is cut.
        std::memcpy(to, from, static_cast<std::size_t>(std::min(records[i].second, kHJRecordSize - 1)));
        to[kHJRecordSize - 1] = 0;
        to[0] = from[0];
        to[1] = 0;
        to[3] = from[1];
        to[14] = from[2];
        to[15] = from[3];
    }
    return Replace(list, converted);
}

std::int16_t ReorderOldHJValues(Handle list) {
    if (list == kNoHandle) return -1;
    auto* bytes = DerefHandleAs<std::uint8_t>(list);
    std::vector<std::pair<std::int32_t, std::int32_t>> records;
    if (!SplitVariableRecords(bytes, GetHandleSize(list), 48, &records)) return -1;
    for (const auto& record : records) {
        std::uint8_t* values = bytes + record.first + 20;
        std::uint8_t old[16];
        std::memcpy(old, values, 16);
        std::memcpy(values + 0, old + 8, 4);
        std::memcpy(values + 4, old + 0, 4);
        std::memcpy(values + 8, old + 12, 4);
        std::memcpy(values + 12, old + 4, 4);
    }
    return 0;
}

namespace {

// The offset after a NUL-terminated name at `at`, or -1 when it does not end in the list.
std::int32_t AfterName(const std::vector<std::uint8_t>& bytes, std::int32_t at) {
    if (at >= static_cast<std::int32_t>(bytes.size())) return -1;
    const void* end = std::memchr(bytes.data() + at, 0, bytes.size() - static_cast<std::size_t>(at));
    return end ? static_cast<std::int32_t>(static_cast<const std::uint8_t*>(end) - bytes.data()) + 1 : -1;
}

}  // namespace

std::int16_t AddFontScriptCodes(Handle* list) {
    if (list == nullptr || *list == kNoHandle) return -1;
    const std::vector<std::uint8_t> old = Contents(*list);
    if (old.empty()) return 0;
    if (old.size() < 2) return -1;
    std::uint16_t count;
    std::memcpy(&count, old.data(), 2);
    std::vector<std::uint8_t> converted(old.begin(), old.begin() + 2);
    std::int32_t at = 2;
    for (std::uint16_t font = 0; font < count; font++) {
        if (at + 2 > static_cast<std::int32_t>(old.size())) return -1;
        const std::int32_t family = AfterName(old, at + 2);
        const std::int32_t end = family < 0 ? -1 : AfterName(old, family);
        if (end < 0) return -1;
        std::int16_t number;
        std::memcpy(&number, old.data() + at, 2);
        converted.insert(converted.end(), old.begin() + at, old.begin() + at + 2);
        converted.push_back(static_cast<std::uint8_t>(GetFontScriptCode(number)));
        converted.push_back(0);
        converted.insert(converted.end(), old.begin() + at + 2, old.begin() + end);
        at = end;
    }
    converted.insert(converted.end(), old.begin() + at, old.end());
    return Replace(list, converted);
}

std::int16_t ShiftFontListOffsets(Handle list, std::int32_t records) {
    constexpr std::int32_t kHeader = 12, kFixed = 2 + 4 + 8;
    if (list == kNoHandle) return -1;
    const std::vector<std::uint8_t> bytes = Contents(list);
    const std::int32_t size = static_cast<std::int32_t>(bytes.size());
    std::vector<std::int32_t> offsets;
    for (std::int32_t at = kHeader; at < size && static_cast<std::int32_t>(offsets.size()) < records;) {
        if (at + kFixed > size) return -1;
        offsets.push_back(at + 2);
        at += kFixed;
        for (int name = 0; name < 3 && at >= 0; name++) at = AfterName(bytes, at);
        if (at < 0) return -1;
    }
    auto* data = DerefHandleAs<std::uint8_t>(list);
    for (std::size_t r = 0; r < offsets.size(); r++) {
        std::uint32_t offset;
        std::memcpy(&offset, data + offsets[r], 4);
        offset += static_cast<std::uint32_t>(2 * r);
        std::memcpy(data + offsets[r], &offset, 4);
    }
    return 0;
}

std::int16_t WidenExceptionOffsets(Handle* table) {
    constexpr std::int32_t kOldHeader = 4 + 28 * 2;
    constexpr std::int32_t kOldLetters = 26 * 2, kNewLetters = 26 * 4;
    if (table == nullptr || *table == kNoHandle) return -1;
    const std::vector<std::uint8_t> old = Contents(*table);
    const std::int32_t size = static_cast<std::int32_t>(old.size());
    std::uint32_t count = 0;
    if (size >= 4) std::memcpy(&count, old.data(), 4);
    if (count == 0) return Replace(table, std::vector<std::uint8_t>(kEmptyExceptionTableSize, 0));
    if (size < kOldHeader) return -1;

    // The blocks in the order they lie; each runs to the next one or the end.
    struct Block { int length; std::int32_t start, end; };
    std::vector<Block> blocks;
    for (int length = 0; length < 28; ++length) {
        const std::int32_t start = old[4 + 2 * length] | (old[5 + 2 * length] << 8);
        if (start == 0) continue;
        if (start < kOldHeader || start + kOldLetters > size) return -1;
        blocks.push_back({length, start, size});
    }
    std::sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.start < b.start; });
    for (std::size_t i = 0; i + 1 < blocks.size(); ++i) {
        if (blocks[i + 1].start - blocks[i].start < kOldLetters) return -1;  // two lengths share a block
        blocks[i].end = blocks[i + 1].start;
    }

    std::vector<std::uint8_t> widened(static_cast<std::size_t>(size + 52 * static_cast<std::int32_t>(blocks.size()) + 56),
                                      0);
    std::memcpy(widened.data(), old.data(), 4);
    std::int32_t at = 4 + 28 * 4;
    for (const Block& block : blocks) {
        const std::int32_t words = block.end - block.start - kOldLetters;
        for (int letter = 0; letter < 26; ++letter) {
            const std::uint32_t group = ReadBig16(old.data() + block.start + 2 * letter);
            if (group != 0 && (group < kOldLetters || static_cast<std::int32_t>(group) >= block.end - block.start))
                return -1;
            WriteBig32(widened.data() + at + 4 * letter, group == 0 ? 0 : group + (kNewLetters - kOldLetters));
        }
        std::memcpy(widened.data() + at + kNewLetters, old.data() + block.start + kOldLetters,
                    static_cast<std::size_t>(words));
        const std::uint32_t offset = static_cast<std::uint32_t>(at);
        std::memcpy(widened.data() + 4 + 4 * block.length, &offset, 4);
        at += kNewLetters + words;
    }
    widened.resize(static_cast<std::size_t>(at));
    return Replace(table, widened);
}

std::int16_t TranslateExceptionText(Handle table) {
    constexpr std::int32_t kOldHeader = 4 + 28 * 2, kOldLetters = 26 * 2;
    if (table == kNoHandle) return -1;
    const std::int32_t size = GetHandleSize(table);
    if (size < 4) return 0;
    auto* bytes = DerefHandleAs<std::uint8_t>(table);
    std::uint32_t count = 0;
    std::memcpy(&count, bytes, 4);
    if (count == 0) return 0;  // a table without words is replaced whole
    if (size < kOldHeader) return -1;
    // Checked whole first, so that a damaged table is left as it was read.
    std::vector<bool> claimed(static_cast<std::size_t>(size));
    for (int pass = 0; pass < 2; ++pass) {
        for (int length = 5; length <= 32; ++length) {
            std::uint16_t block;
            std::memcpy(&block, bytes + 4 + 2 * (length - 5), 2);
            if (block == 0) continue;
            if (block < kOldHeader || block + kOldLetters > size) return -1;
            for (int letter = 0; letter < 26; ++letter) {
                const std::uint32_t group = ReadBig16(bytes + block + 2 * letter);
                if (group == 0) continue;
                if (group < static_cast<std::uint32_t>(kOldLetters)) return -1;  // inside the letter offsets
                for (std::int64_t at = std::int64_t{block} + group;;) {
                    if (at + length + 4 > size) return -1;
                    std::uint8_t* value = bytes + at + length;
                    const bool last = (value[0] & 0x80) != 0;
                    if (pass == 0) {
                        // An entry reached twice would be translated twice.
                        for (std::int64_t b = at; b < at + length + 4; ++b) {
                            if (claimed[static_cast<std::size_t>(b)]) return -1;
                            claimed[static_cast<std::size_t>(b)] = true;
                        }
                    } else {
                        MapCharacters(bytes + at, length, kFromFileForm);
                        std::reverse(value, value + 4);
                    }
                    at += length + 4;
                    if (last) break;
                }
            }
        }
    }
    return 0;
}

std::int16_t ConvertMacPicturePath(Handle record) {
    constexpr std::int32_t kPathAt = 38;
    const std::int32_t size = GetHandleSize(record);
    if (size <= kPathAt) return -1;
    const auto* bytes = DerefHandleAs<const char>(record);
    std::string path(bytes + kPathAt, bytes + size);
    path.resize(std::strlen(path.c_str()));
    std::string converted;
    const std::size_t volumeEnd = path.find(':');
    if (volumeEnd == std::string::npos) {
        converted = path;
    } else {
        converted = path.substr(0, volumeEnd + 1) + "\\";
        for (std::size_t i = volumeEnd + 1; i < path.size(); ++i) converted += path[i] == ':' ? '\\' : path[i];
    }
    const std::int32_t newSize = kPathAt + 1 + static_cast<std::int32_t>(converted.size());
    if (!ResizeHandle(record, newSize)) return -108;
    std::memcpy(DerefHandleAs<char>(record) + kPathAt, converted.c_str(), converted.size() + 1);
    return 0;
}
