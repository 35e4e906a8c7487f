// Byte-order templates and character conversion.
#include "platform/byte_order.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>

#include "platform/resource_manager.h"

namespace {

// The bytes of a handle, each handed out at most once: a table whose parts
// overlap would have those bytes converted twice, so it is refused.
class ByteClaims {
public:
    explicit ByteClaims(std::int64_t size) : reached_(static_cast<std::size_t>(size)) {}
    bool operator()(std::int64_t at, std::int64_t length) {
        for (std::int64_t i = at; i < at + length; ++i) {
            if (reached_[static_cast<std::size_t>(i)]) return false;
            reached_[static_cast<std::size_t>(i)] = true;
        }
        return true;
    }

private:
    std::vector<bool> reached_;
};

// The conversion tables are resources (`CONV`): 5 the other platform's
// characters to code page 1252, 8 the inverse, 6 the key pairs. Each is
// copied out of its resource when used, since resource data can move or be
// purged; a resource shorter than its table counts as missing.
std::int32_t ConversionTableSize(std::int16_t id) { return id == kTableKeyPairs ? 100 : 256; }

std::map<std::int16_t, std::vector<std::uint8_t>>& TableCopies() {
    static std::map<std::int16_t, std::vector<std::uint8_t>> copies;
    return copies;
}

// Both character tables are there (strings cannot be converted without them).
bool CharsetTablesPresent() {
    return GetConversionTable(kTableFromMacRoman) && GetConversionTable(kTableToMacRoman);
}

std::map<std::int16_t, std::vector<std::int8_t>>& InstalledTemplates() {
    static std::map<std::int16_t, std::vector<std::int8_t>> templates;
    return templates;
}

TaggedDataSwapHandler gTaggedDataSwapHandler = nullptr;

std::uint16_t Read16(const std::uint8_t* at) {
    std::uint16_t value;
    std::memcpy(&value, at, 2);
    return value;
}
std::uint32_t Read32(const std::uint8_t* at) {
    std::uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}
void Write16(std::uint8_t* at, std::uint16_t value) { std::memcpy(at, &value, 2); }
void Write32(std::uint8_t* at, std::uint32_t value) { std::memcpy(at, &value, 4); }
void Swap16At(std::uint8_t* at) { Write16(at, __builtin_bswap16(Read16(at))); }
void Swap32At(std::uint8_t* at) { Write32(at, __builtin_bswap32(Read32(at))); }
// The native value of a swapped field: after the swap when reading, before it when writing.
std::uint16_t Native16(const std::uint8_t* at, std::int16_t direction) {
    std::uint16_t value = Read16(at);
    return direction == kFromFileForm ? __builtin_bswap16(value) : value;
}
std::uint32_t Native32(const std::uint8_t* at, std::int16_t direction) {
    std::uint32_t value = Read32(at);
    return direction == kFromFileForm ? __builtin_bswap32(value) : value;
}

std::int32_t RoundEven(std::int32_t n) { return (n + 1) & ~1; }

// A string field of n bytes: a length-prefixed string (reading) becomes
// NUL-terminated through table 5, or back through table 8 (writing).
void ConvertStringField(std::uint8_t* field, std::int32_t n, std::int16_t direction) {
    if (n <= 0) return;
    // Without its table a string still changes form; its characters stay as they are.
    const std::uint8_t* table = GetConversionTable(direction == kFromFileForm ? kTableFromMacRoman : kTableToMacRoman);
    auto map = [table](std::uint8_t c) { return table ? table[c] : c; };
    if (direction == kFromFileForm) {
        std::int32_t length = field[0] < n - 1 ? field[0] : n - 1;
        for (std::int32_t i = 0; i < length; ++i) field[i] = map(field[i + 1]);
        field[length] = 0;
    } else {
        std::int32_t length = 0;
        while (length < n - 1 && length < 255 && field[length]) ++length;
        for (std::int32_t i = length; i > 0; --i) field[i] = map(field[i - 1]);
        field[0] = static_cast<std::uint8_t>(length);
    }
}

// A NUL-terminated string in an n-byte field becomes length-prefixed through table 8.
void CFieldToPascal(std::uint8_t* field, std::int32_t n) { ConvertStringField(field, n, kToFileForm); }

// Every code from -16 to 127 means something; below -16 nothing.
bool KnownCode(std::int8_t code) { return code >= -16; }

}  // namespace

const std::uint8_t* GetConversionTable(std::int16_t id) {
    const std::int32_t size = ConversionTableSize(id);
    Handle resource = LoadResourceByType(kConversionTableType, id);
    if (resource == kNoHandle || GetHandleSize(resource) < size || !DerefHandleAs<std::uint8_t>(resource)) {
        TableCopies().erase(id);
        return nullptr;
    }
    std::vector<std::uint8_t>& copy = TableCopies()[id];
    const std::uint8_t* bytes = DerefHandleAs<std::uint8_t>(resource);
    copy.assign(bytes, bytes + size);
    return copy.data();
}

void InstallSwapTemplate(std::int16_t id, const std::vector<std::int8_t>& codes) { InstalledTemplates()[id] = codes; }
void RemoveSwapTemplate(std::int16_t id) { InstalledTemplates().erase(id); }

bool FindSwapTemplate(std::int16_t id, std::vector<std::int8_t>& codes) {
    auto found = InstalledTemplates().find(id);
    if (found != InstalledTemplates().end()) {
        codes = found->second;
        return true;
    }
    Handle resource = LoadResourceByType(kSwapTemplateType, id);
    std::int32_t size = GetHandleSize(resource);
    if (resource == kNoHandle || size <= 0) return false;
    auto* data = DerefHandleAs<std::int8_t>(resource);
    codes.assign(data, data + size);
    return true;
}

bool IsSwapTemplateWellFormed(const std::int8_t* codes, std::int32_t count) {
    if (!codes || count <= 0) return false;
    // Some code consumes record bytes on every pass. A pass ends at the first
    // 99 (the walk starts again from the first code), so only the codes before
    // it count: a template whose first pass moves nothing would never end.
    bool progress = false;
    bool reached = true;
    for (std::int32_t i = 0; i < count; ++i) {
        std::int8_t code = codes[i];
        if (!KnownCode(code)) return false;
        if (code == 3 || code == 5 || code == 6) {
            if (i + 1 >= count) return false;
            std::int8_t operand = codes[i + 1];
            if (code == 3 && operand < 0) return false;
            if (reached && (code == 3 || operand != 0)) progress = true;
            if (code != 3) ++i;  // 3's operand is read again as a code
        } else if (code == 99) {
            reached = false;
        } else if (reached) {
            progress = true;
        }
    }
    return progress;
}

std::int16_t SwapRecordWithTemplate(void* record, const std::int8_t* codes, std::int32_t count, std::int32_t size,
                                    std::int16_t direction) {
    if (!record) return 0;
    if (size <= 0) return 1;
    if (!IsSwapTemplateWellFormed(codes, count)) return 0;
    // A template with string fields needs the character tables: without
    // them the record is left untouched rather than half converted.
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int8_t c = codes[i];
        if ((c == 0 || c == 5 || c == 6 || c == 98 || (c >= 100 && c <= 102)) && !CharsetTablesPresent()) return 0;
    }
    auto* data = static_cast<std::uint8_t*>(record);
    std::int32_t pos = 0, tp = 0;
    while (pos < size) {
        std::int8_t code = tp < count ? codes[tp] : 99;
        if (code < 0) {
            // A run of bit fields over 16-bit words.
            bool loaded = false;
            std::uint16_t in = 0, out = 0;
            int consumed = 0, placed = 0;
            auto store = [&]() {
                Write16(data + pos, direction == kFromFileForm ? out : __builtin_bswap16(out));
                pos += 2;
                loaded = false;
            };
            while (tp < count && codes[tp] < 0) {
                int n = -codes[tp];
                if (!loaded) {
                    if (pos + 2 > size) return 1;  // the field does not fit: the walk ends
                    in = Read16(data + pos);
                    if (direction == kFromFileForm) in = __builtin_bswap16(in);
                    out = 0;
                    consumed = placed = 0;
                    loaded = true;
                }
                if (placed + n > 16 || consumed + n > 16) {
                    store();
                    continue;
                }
                std::uint16_t mask = static_cast<std::uint16_t>((1u << n) - 1);
                std::uint16_t field;
                if (direction == kFromFileForm) {
                    field = static_cast<std::uint16_t>((in >> (16 - consumed - n)) & mask);
                    out = static_cast<std::uint16_t>(out | (field << placed));
                } else {
                    field = static_cast<std::uint16_t>((in >> consumed) & mask);
                    out = static_cast<std::uint16_t>(out | (field << (16 - placed - n)));
                }
                consumed += n;
                placed += n;
                ++tp;
                if (placed == 16) store();
            }
            if (loaded) store();
            continue;
        }
        switch (code) {
            case 1:
                pos += 1;
                ++tp;
                break;
            case 2:
                if (pos + 2 <= size) Swap16At(data + pos);
                pos += 2;
                ++tp;
                break;
            case 4:
                if (pos + 4 <= size) Swap32At(data + pos);
                pos += 4;
                ++tp;
                break;
            case 0: {
                std::int32_t field = RoundEven(1 + data[pos]);
                if (pos + field <= size) MapCharacters(data + pos + 1, data[pos], direction);
                pos += field;
                ++tp;
                break;
            }
            case 3: {
                std::int8_t operand = codes[tp + 1];
                if (operand == 2) {
                    for (; pos + 2 <= size; pos += 2) Swap16At(data + pos);
                    pos = size;
                } else if (operand == 4) {
                    for (; pos + 4 <= size; pos += 4) Swap32At(data + pos);
                    pos = size;
                } else {
                    pos += operand;
                    ++tp;  // the operand is read again as the next code
                }
                break;
            }
            case 5:
            case 6: {
                std::int32_t n = static_cast<std::uint8_t>(codes[tp + 1]);
                if (pos + n <= size) {
                    if (code == 5)
                        CFieldToPascal(data + pos, n);
                    else
                        ConvertStringField(data + pos, n, direction);
                }
                pos += n;
                tp += 2;
                break;
            }
            case 98:
            case 100:
            case 101:
            case 102: {
                std::int32_t n = code == 98 ? 64 : code == 100 ? 80 : code == 101 ? 256 : 32;
                if (pos + n <= size) ConvertStringField(data + pos, n, direction);
                pos += n;
                ++tp;
                break;
            }
            case 99:
                tp = 0;
                break;
            default:
                pos += code;  // that many bytes left alone; the code repeats
                break;
        }
    }
    return 1;
}

std::int16_t SwapRecordByTemplate(void* record, std::int16_t templateId, std::int32_t size, std::int16_t direction) {
    if (!record) return 0;
    if (size <= 0) return 1;
    auto* data = static_cast<std::uint8_t*>(record);
    if (templateId == kSwapAll16) {
        for (std::int32_t pos = 0; pos + 2 <= size; pos += 2) Swap16At(data + pos);
        return 1;
    }
    if (templateId == kSwapAll32) {
        for (std::int32_t pos = 0; pos + 4 <= size; pos += 4) Swap32At(data + pos);
        return 1;
    }
    if (templateId < 0) return 0;
    std::vector<std::int8_t> codes;
    if (!FindSwapTemplate(templateId, codes)) return 0;
    return SwapRecordWithTemplate(record, codes.data(), static_cast<std::int32_t>(codes.size()), size, direction);
}

void MapCharacters(std::uint8_t* text, std::int32_t length, std::int16_t direction) {
    const std::uint8_t* table = GetConversionTable(direction == kFromFileForm ? kTableFromMacRoman : kTableToMacRoman);
    if (!table) return;
    for (std::int32_t i = 0; i < length; ++i) text[i] = table[text[i]];
}

void ConvertStringCharset(std::uint8_t* string, std::int16_t direction) {
    if (!string) return;
    if (direction == kFromFileForm) {
        ConvertStringField(string, string[0] + 1, kFromFileForm);
    } else {
        CStringToPascalConverted(string);
    }
}

void CStringToPascalConverted(std::uint8_t* string) {
    if (!string) return;
    std::int32_t length = static_cast<std::int32_t>(std::strlen(reinterpret_cast<char*>(string)));
    // The length byte holds at most 255; longer text is cut.
    ConvertStringField(string, (length < 255 ? length : 255) + 1, kToFileForm);
}

std::int16_t SwapHandleWithCountHeader(Handle handle) {
    std::int32_t size = GetHandleSize(handle);
    if (size <= 0) return 1;
    static const std::int8_t kCodes[] = {2, 3, 4};
    return SwapRecordWithTemplate(DerefHandle(handle), kCodes, 3, size, kFromFileForm);
}

std::int16_t SwapIndexedTableHandle(Handle handle) {
    std::int32_t size = GetHandleSize(handle);
    if (size <= 0) return 1;
    auto* data = DerefHandleAs<std::uint8_t>(handle);
    // Check the whole structure before changing anything (counts read in file
    // order), and keep the offsets and counts read here: an entry that shared
    // bytes with the header, the offsets or another entry would be swapped
    // twice and its offsets read back as garbage, so such a table is refused.
    auto bigEndian16 = [data](std::int64_t at) { return __builtin_bswap16(Read16(data + at)); };
    auto bigEndian32 = [data](std::int64_t at) { return __builtin_bswap32(Read32(data + at)); };
    if (size < 20) return 0;
    std::int64_t entries = bigEndian16(2);
    if (20 + 4 * entries > size) return 0;
    ByteClaims claim(size);
    claim(0, 20 + 4 * entries);
    struct Entry {
        std::int64_t at, records;
    };
    std::vector<Entry> list;
    for (std::int64_t i = 0; i < entries; ++i) {
        std::int64_t at = bigEndian32(20 + 4 * i);
        if (at < 0 || at + 20 > size) return 0;
        std::int64_t records = bigEndian16(at + 2);
        if (at + 20 + 8 * records > size || !claim(at, 20 + 8 * records)) return 0;
        list.push_back(Entry{at, records});
    }
    Swap16At(data);
    Swap16At(data + 2);
    for (int i = 0; i < 4; ++i) Swap32At(data + 4 + 4 * i);
    for (std::int64_t i = 0; i < entries; ++i) {
        Swap32At(data + 20 + 4 * i);
        const Entry& entry = list[static_cast<std::size_t>(i)];
        Swap16At(data + entry.at);
        Swap16At(data + entry.at + 2);
        for (int k = 0; k < 4; ++k) Swap32At(data + entry.at + 4 + 4 * k);
        for (std::int64_t r = 0; r < entry.records; ++r) {
            Swap32At(data + entry.at + 20 + 8 * r);
            Swap32At(data + entry.at + 24 + 8 * r);
        }
    }
    return 1;
}

std::int16_t SwapHandleTemplate13(Handle handle, std::int16_t direction) {
    std::int32_t size = GetHandleSize(handle);
    if (size <= 0) return 1;
    std::vector<std::int8_t> codes;
    if (!FindSwapTemplate(13, codes)) return 0;
    if (!IsSwapTemplateWellFormed(codes.data(), static_cast<std::int32_t>(codes.size()))) return 0;
    auto* data = DerefHandleAs<std::uint8_t>(handle);
    if (size >= 4) {
        Swap16At(data);
        Swap16At(data + 2);
    }
    if (size <= 4) return 1;
    return SwapRecordWithTemplate(data + 4, codes.data(), static_cast<std::int32_t>(codes.size()), size - 4,
                                  direction);
}

void SetTaggedDataSwapHandler(TaggedDataSwapHandler handler) { gTaggedDataSwapHandler = handler; }

namespace {

void SwapWithTemplateId(std::uint8_t* data, std::int32_t length, std::int16_t id, std::int16_t direction) {
    SwapRecordByTemplate(data, id, length, direction);  // a missing template leaves the data as it is
}

void SwapTaggedData(std::int16_t version, FourCharCode tag, std::uint8_t* data, std::int32_t length,
                    std::int16_t direction) {
    FourCharCode plain = tag & 0x7FFFFFFFu;
    auto is = [plain](const char (&name)[5]) { return plain == (MakeFourCharCode(name) & 0x7FFFFFFFu); };
    if (is("VPT1") || is("VPT2") || is("VPT3") || is("VPT6")) {
        if (length >= 4) Swap32At(data);
    } else if (is("ZFR3")) {
        for (std::int32_t at = 0; at + 8 <= length; at += 8) {
            Swap32At(data + at);
            Swap16At(data + at + 4);
        }
    } else if (is("VZAA")) {
        if (length >= 14) {
            Swap32At(data + 4);
            Swap16At(data + 8);
            Swap32At(data + 10);
            if (length >= 15 && 14 + 1 + data[14] <= length) MapCharacters(data + 15, data[14], direction);
        }
    } else if (is("VZBK")) {
        SwapWithTemplateId(data, length < 24 ? length : 24, version < 64 ? 30 : 53, direction);
    } else if (is("ZHYF")) {
        for (std::int32_t at = 0; at + 44 <= length; at += 44) {
            Swap32At(data + at);
            Swap16At(data + at + 4);
            Swap16At(data + at + 6);
            ConvertStringField(data + at + 8, 32, direction);
            Swap32At(data + at + 40);
        }
    } else if (is("VZRZ")) {
        for (std::int32_t at = 0; at + 40 <= length; at += 40) {
            ConvertStringField(data + at + 4, 32, direction);
            Swap16At(data + at + 36);
        }
    } else if (is("VZSS")) {
        if (length >= 6) Swap16At(data + 4);
    } else if (plain == (ReverseFourCharCode(MakeFourCharCode("VZDP")) & 0x7FFFFFFFu)) {
        if (length > 12) ConvertStringField(data + 12, length - 12, kFromFileForm);
    } else if (is("ZZZZ")) {
        SwapWithTemplateId(data, length < 32 ? length : 32, 43, direction);
    } else if (is("ZZZX")) {
        SwapWithTemplateId(data, length < 10 ? length : 10, 44, direction);
    } else if (is("ZZZY")) {
        SwapWithTemplateId(data, length, 45, direction);
    } else if (gTaggedDataSwapHandler) {
        gTaggedDataSwapHandler(TaggedDataSwapRequest{length, tag, data});
    }
}

}  // namespace

std::int16_t SwapTaggedDataList(std::int16_t version, Handle handle, std::int16_t direction) {
    std::int32_t size = GetHandleSize(handle);
    if (size <= 0) return 1;
    if (!CharsetTablesPresent()) return 0;
    auto* data = DerefHandleAs<std::uint8_t>(handle);
    const std::int32_t header = version < 64 ? 6 : 12;
    auto lengthAt = [&](std::int64_t at) -> std::int64_t {
        return version < 64 ? Native16(data + at, direction) : Native32(data + at, direction);
    };
    // Every entry must lie within the handle before anything is changed.
    for (std::int64_t at = 0; at < size;) {
        if (at + header > size) return 0;
        std::int64_t length = lengthAt(at);
        if (at + header + length > size) return 0;
        at += header + RoundEven(static_cast<std::int32_t>(length));
    }
    for (std::int64_t at = 0; at < size;) {
        std::int32_t length = static_cast<std::int32_t>(lengthAt(at));
        FourCharCode tag = Read32(data + at + (version < 64 ? 2 : 4));
        if (version < 64)
            Swap16At(data + at);
        else
            Swap32At(data + at);
        SwapTaggedData(version, tag, data + at + header, length, direction);
        at += header + RoundEven(length);
    }
    return 1;
}

void ConvertPackedStringList(std::uint8_t* buffer, std::int32_t size, bool toNulTerminated) {
    if (!buffer) return;
    std::int32_t at = 0;
    while (at < size) {
        if (toNulTerminated) {
            std::int32_t length = buffer[at];
            if (at + 1 + length > size) break;
            std::memmove(buffer + at, buffer + at + 1, static_cast<std::size_t>(length));
            buffer[at + length] = 0;
            at += length + 1;
        } else {
            std::int32_t length = 0;
            while (at + length < size && buffer[at + length]) ++length;
            if (at + length >= size || length > 255) break;  // unterminated, or too long for a length byte
            std::memmove(buffer + at + 1, buffer + at, static_cast<std::size_t>(length));
            buffer[at] = static_cast<std::uint8_t>(length);
            at += length + 1;
        }
    }
}

namespace {

// One string field of a font list: from the file form a length-prefixed
// string of the other platform's characters, to it a NUL-terminated one of
// this platform's; either takes the same bytes. The field's size, or 0 when
// it runs past the list.
std::int32_t FontListStringSize(const std::uint8_t* data, std::int32_t at, std::int32_t size,
                                std::int16_t direction) {
    if (at >= size) return 0;
    if (direction == kFromFileForm) return at + 1 + data[at] <= size ? 1 + data[at] : 0;
    const void* end = std::memchr(data + at, 0, static_cast<std::size_t>(size - at));
    const std::int32_t length = end ? static_cast<std::int32_t>(static_cast<const std::uint8_t*>(end) - (data + at)) : -1;
    return length >= 0 && length <= 255 ? length + 1 : 0;
}

// The string fields of one font list entry from `*at`: checked (convert
// false) or converted; false when one runs past the list.
bool FontListStrings(std::uint8_t* data, std::int32_t* at, std::int32_t size, int strings, std::int16_t direction,
                     bool convert) {
    for (int s = 0; s < strings; ++s) {
        const std::int32_t field = FontListStringSize(data, *at, size, direction);
        if (field == 0) return false;
        if (convert) ConvertStringCharset(data + *at, direction);
        *at += field;
    }
    return true;
}

}  // namespace

std::int16_t SwapFirstFontList(std::int16_t version, Handle handle, std::int16_t direction) {
    const std::int32_t size = GetHandleSize(handle);
    if (size <= 0) return 1;
    if (size < 2) return 0;
    auto* data = DerefHandleAs<std::uint8_t>(handle);
    const std::int32_t head = version >= 64 ? 4 : 2;  // the font number, then the script byte and its pad
    // Checked whole first, so that a damaged list is left as it was read.
    for (int pass = 0; pass < 2; ++pass) {
        const bool convert = pass == 1;
        const std::uint16_t stored = Read16(data);
        const std::int32_t count = direction == kFromFileForm ? __builtin_bswap16(stored) : stored;
        std::int32_t at = 2;
        for (std::int32_t e = 0; e < count; ++e) {
            if (at + head > size) return 0;
            if (convert) Swap16At(data + at);
            at += head;
            if (!FontListStrings(data, &at, size, 2, direction, convert)) return 0;
        }
        if (convert) Swap16At(data);
    }
    return 1;
}

std::int16_t SwapSecondFontList(Handle handle, std::int16_t direction) {
    constexpr std::int32_t kHeader = 12, kHead = 2 + 4 + 4 + 4;
    const std::int32_t size = GetHandleSize(handle);
    if (size <= 0) return 1;
    if (size < kHeader) return 0;
    auto* data = DerefHandleAs<std::uint8_t>(handle);
    for (int pass = 0; pass < 2; ++pass) {
        const bool convert = pass == 1;
        if (convert)
            for (std::int32_t at = 0; at < kHeader; at += 4) Swap32At(data + at);
        for (std::int32_t at = kHeader; at < size;) {
            if (at + kHead > size) return 0;
            if (convert) {
                Swap16At(data + at);
                Swap32At(data + at + 2);
                Swap32At(data + at + 6);
            }
            at += kHead;  // the four face codes are bytes
            if (!FontListStrings(data, &at, size, 3, direction, convert)) return 0;
        }
    }
    return 1;
}

std::int16_t SwapKerningSettings(std::uint8_t* data, std::int32_t length) {
    constexpr std::int32_t kLongs = 26 * 4, kNumbers = kLongs + 27 * 2;
    if (!data || length < kNumbers) return 0;
    for (std::int32_t at = kNumbers; at < length; at += 1 + data[at])
        if (at + 1 + data[at] > length) return 0;
    for (std::int32_t at = 0; at < kLongs; at += 4) Swap32At(data + at);
    for (std::int32_t at = kLongs; at < kNumbers; at += 2) Swap16At(data + at);
    ConvertPackedStringList(data + kNumbers, length - kNumbers, true);
    return 1;
}

std::int16_t SwapKerningTable(Handle handle, std::int16_t direction) {
    std::int32_t size = GetHandleSize(handle);
    if (size < 2) return size <= 0 ? 1 : 0;
    if (!CharsetTablesPresent()) return 0;
    auto* data = DerefHandleAs<std::uint8_t>(handle);
    std::int64_t groups = static_cast<std::int64_t>(Native16(data, direction)) + 1;
    // Check first: every group and its pairs within the handle.
    std::int64_t at = 2;
    for (std::int64_t g = 0; g < groups; ++g) {
        if (at + 4 > size) return 0;
        std::int64_t pairs = Native16(data + at + 2, direction);
        at += 4 + 4 * pairs;
        if (at > size) return 0;
    }
    Swap16At(data);
    at = 2;
    for (std::int64_t g = 0; g < groups; ++g) {
        std::int64_t pairs = Native16(data + at + 2, direction);
        Swap16At(data + at);
        Swap16At(data + at + 2);
        at += 4;
        for (std::int64_t p = 0; p < pairs; ++p, at += 4) {
            MapCharacters(data + at, 2, direction);
            Swap16At(data + at + 2);
        }
    }
    return 1;
}

namespace {
// A length-prefixed string at `at` within `size`; its characters are mapped.
bool ConvertPascalAt(std::uint8_t* data, std::int64_t& at, std::int64_t size, std::int16_t direction) {
    if (at + 1 > size || at + 1 + data[at] > size) return false;
    MapCharacters(data + at + 1, data[at], direction);
    at += 1 + data[at];
    return true;
}
bool PascalFits(const std::uint8_t* data, std::int64_t& at, std::int64_t size) {
    if (at + 1 > size || at + 1 + data[at] > size) return false;
    at += 1 + data[at];
    return true;
}
}  // namespace

std::int16_t SwapStringRecordTable(Handle handle, std::int16_t direction) {
    std::int32_t size = GetHandleSize(handle);
    if (size <= 0) return 1;
    if (!CharsetTablesPresent()) return 0;
    auto* data = DerefHandleAs<std::uint8_t>(handle);
    if (size < 12) return 0;
    for (std::int64_t at = 12; at < size;) {
        at += 10;
        for (int s = 0; s < 3; ++s)
            if (!PascalFits(data, at, size)) return 0;
    }
    for (int i = 0; i < 3; ++i) Swap32At(data + 4 * i);
    for (std::int64_t at = 12; at < size;) {
        Swap16At(data + at);
        Swap32At(data + at + 2);
        Swap32At(data + at + 6);
        at += 10;
        for (int s = 0; s < 3; ++s) ConvertPascalAt(data, at, size, direction);
    }
    return 1;
}

std::int16_t SwapPairStringTable(std::int16_t version, Handle handle, std::int16_t direction) {
    std::int32_t size = GetHandleSize(handle);
    if (size <= 0) return 1;
    if (!CharsetTablesPresent()) return 0;
    auto* data = DerefHandleAs<std::uint8_t>(handle);
    if (size < 2) return 0;
    const std::int64_t fixed = version >= 64 ? 4 : 2;
    for (std::int64_t at = 2; at < size;) {
        if (at + fixed > size) return 0;
        at += fixed;
        for (int s = 0; s < 2; ++s)
            if (!PascalFits(data, at, size)) return 0;
    }
    Swap16At(data);
    for (std::int64_t at = 2; at < size;) {
        Swap16At(data + at);
        at += fixed;
        for (int s = 0; s < 2; ++s) ConvertPascalAt(data, at, size, direction);
    }
    return 1;
}

std::int16_t ConvertRecordCodes(Handle records, std::int32_t recordSize, std::int32_t) {
    constexpr std::uint16_t kCommand = 0x100, kShift = 0x200, kOption = 0x800, kControl = 0x1000;
    std::int32_t size = GetHandleSize(records);
    if (recordSize < 68 || size < recordSize) return 0;
    // Without the key table no key can be found: every record stays as it is.
    const std::uint8_t* table = GetConversionTable(kTableKeyPairs);
    if (!table) return 1;
    std::uint16_t pairs[25][2];
    std::memcpy(pairs, table, sizeof pairs);
    auto* data = DerefHandleAs<std::uint8_t>(records);
    std::int16_t result = 0;
    for (std::int32_t at = 0; at + recordSize <= size; at += recordSize) {
        std::uint16_t key = Read16(data + at + 64);
        std::uint16_t modifiers = Read16(data + at + 66);
        if (key == 0) continue;
        if (modifiers & kControl) {
            Write16(data + at + 66, static_cast<std::uint16_t>(modifiers | 0x80));
            continue;
        }
        const std::uint16_t* pair = nullptr;
        for (const auto& candidate : pairs)
            if (candidate[0] == key) pair = candidate;
        if (!pair) {
            result = 1;
            continue;
        }
        std::uint16_t windows = pair[1];
        std::uint8_t virtualKey = static_cast<std::uint8_t>(windows & 0xFF);
        bool refused = false;
        if (virtualKey >= 0x60 && virtualKey <= 0x69 && ((modifiers & kShift) || modifiers == kOption)) refused = true;
        if (virtualKey == 0x70 && !(modifiers & (kCommand | kShift | kOption))) refused = true;
        if ((virtualKey == 0x73 || virtualKey == 0x75) && (modifiers & (kCommand | kOption))) refused = true;
        if (virtualKey == 0x79 || virtualKey == 0xFF) refused = true;
        if (refused) {
            Write16(data + at + 66, static_cast<std::uint16_t>(modifiers | 0x80));
            continue;
        }
        std::uint16_t newModifiers = modifiers;
        if (modifiers & kCommand) newModifiers = static_cast<std::uint16_t>(newModifiers | 8);
        if (modifiers & kOption) newModifiers = static_cast<std::uint16_t>(newModifiers | 32);
        if (modifiers & kShift) newModifiers = static_cast<std::uint16_t>(newModifiers | 4);
        newModifiers = static_cast<std::uint16_t>(newModifiers | (windows & 0xFF00));
        Write16(data + at + 64, virtualKey);
        Write16(data + at + 66, newModifiers);
    }
    return result;
}

std::int16_t ConvertWordTable(Handle table) {
    std::int32_t size = GetHandleSize(table);
    if (size < 4 * 32 - 16 + 4 || !GetConversionTable(kTableFromMacRoman)) return 0;
    auto* data = DerefHandleAs<std::uint8_t>(table);
    // First pass: every offset and chain within the handle, and no byte
    // reached twice (overlapping tables would be converted twice). Second
    // pass: convert.
    ByteClaims claim(size);
    claim(0, 4 * 32 - 16 + 4);  // the table of offsets by length
    for (int pass = 0; pass < 2; ++pass) {
        bool convert = pass == 1;
        for (std::int64_t n = 5; n <= 32; ++n) {
            std::int64_t lengthOffset = Read32(data + 4 * n - 16);
            if (lengthOffset == 0) continue;
            if (lengthOffset + 26 * 4 > size) return 0;
            for (std::int64_t letter = 0; letter < 26; ++letter) {
                std::uint8_t* slot = data + lengthOffset + 4 * letter;
                if (!convert && !claim(lengthOffset + 4 * letter, 4)) return 0;
                // The letter offsets stay big-endian, as word tables hold
                // them on this platform too.
                std::int64_t letterOffset = __builtin_bswap32(Read32(slot));
                if (letterOffset == 0) continue;
                std::int64_t at = lengthOffset + letterOffset;
                for (;;) {
                    if (at + n + 4 > size) return 0;
                    if (!convert && !claim(at, n + 4)) return 0;
                    std::uint32_t value = __builtin_bswap32(Read32(data + at + n));
                    if (convert) {
                        MapCharacters(data + at, static_cast<std::int32_t>(n), kFromFileForm);
                        Write32(data + at + n, value);
                    }
                    at += n + 4;
                    if (value & 0x80000000u) break;
                }
            }
        }
    }
    return 1;
}
