#include "typography/font_names.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/text_records.h"
#include "platform/font_table.h"
#include "platform/resource_manager.h"
#include "typography/font_lists.h"

namespace {

std::uint32_t gPreviousChecksum = 0;

std::string DisplayName(std::int16_t number) {
    char buffer[kFontDisplayNameSize];
    FontNameForId(number, buffer);
    return buffer;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

void FontNameForId(std::int16_t fontNumber, char* buffer) {
    if (!buffer) return;
    char name[kFontFamilyNameSize] = "";
    GetFontNameByNumber(fontNumber, name);  // number 0 is the system font
    std::string text = name;
    if (text.empty()) {
        // A font that is not installed keeps the names the document stored
        // for it: the family name, else the PostScript name.
        std::string stored;
        FontNameEntry entry;
        if (CurrentDocument && FindFontEntry(CurrentDocument->fontNameTables[0], kNoHandle, fontNumber, &entry, nullptr))
            stored = entry.familyName[0] ? entry.familyName : entry.postScriptName;
        if (stored.empty()) stored = GetIndexedString(500, 100);
        if (stored.empty()) stored = "unknown";
        text = "{" + std::to_string(fontNumber) + "," + stored + "}";
    }
    text = text.substr(0, kFontDisplayNameSize - 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
}

bool CollectUsedFonts(Handle* list, std::int32_t* count, std::int16_t fontNumber, std::int16_t* changed) {
    if (!list || !count) return false;
    std::vector<std::int16_t> numbers;
    if (*list != kNoHandle) {
        std::int32_t n = std::min(*count, GetHandleSize(*list) / 2);
        const auto* data = DerefHandleAs<const std::int16_t>(*list);
        numbers.assign(data, data + std::max(n, 0));
    }
    if (CurrentDocument && CurrentDocument->charFormatPool != kNoHandle) {
        Handle pool = CurrentDocument->charFormatPool;
        std::int32_t records = GetHandleSize(pool) / static_cast<std::int32_t>(sizeof(CharFormatRecord));
        for (std::int32_t i = 0; i < records; ++i) {
            const CharFormatRecord& r = DerefHandleAs<const CharFormatRecord>(pool)[i];
            std::int16_t font = r.attributes.font;
            if (r.useCount == 0 || font == kNoFontId) continue;  // a free slot, or a format without a font
            if (std::find(numbers.begin(), numbers.end(), font) == numbers.end()) numbers.push_back(font);
        }
    }
    std::stable_sort(numbers.begin(), numbers.end(), [](std::int16_t a, std::int16_t b) {
        return Lower(DisplayName(a)) < Lower(DisplayName(b));
    });
    std::uint32_t checksum = 0;
    for (std::int16_t n : numbers)
        for (unsigned char c : DisplayName(n)) checksum += c;
    if (changed) *changed = checksum == gPreviousChecksum ? 0 : 1;
    gPreviousChecksum = checksum;
    std::int32_t bytes = static_cast<std::int32_t>(numbers.size() * 2);
    if (*list == kNoHandle) *list = AllocateHandle(bytes);
    else ResizeHandle(*list, bytes);
    if (*list != kNoHandle && GetHandleSize(*list) == bytes && bytes > 0)
        std::memcpy(DerefHandle(*list), numbers.data(), static_cast<std::size_t>(bytes));
    *count = static_cast<std::int32_t>(numbers.size());
    return std::find(numbers.begin(), numbers.end(), fontNumber) != numbers.end();
}
