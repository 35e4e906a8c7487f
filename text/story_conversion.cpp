#include "text/story_conversion.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "model/document.h"
#include "platform/byte_order.h"
#include "platform/font_table.h"
#include "platform/resource_manager.h"
#include "platform/settings.h"
#include "text/story.h"
#include "text/text_formats.h"

namespace {

std::string LowerTrimmed(std::string text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The names of the fonts whose bytes are symbols rather than characters.
std::vector<std::string> FontsKeptAsTheyAre() {
    std::vector<std::string> names{"symbol"};
    const std::string dingbats = LowerTrimmed(GetIndexedString(503, 1));
    if (!dingbats.empty()) names.push_back(dingbats);
    // The list is read into a buffer grown to the size the store reports.
    std::string list(256, '\0');
    std::uint32_t size = static_cast<std::uint32_t>(list.size());
    std::int32_t read = SettingsRead(0, kSettingPreferences, kSettingDoNotTranslate, list.data(), &size);
    if (read > 0) {
        list.assign(static_cast<std::size_t>(read), '\0');
        size = static_cast<std::uint32_t>(list.size());
        read = SettingsRead(0, kSettingPreferences, kSettingDoNotTranslate, list.data(), &size);
    }
    if (read == 0) {
        list.resize(std::strlen(list.c_str()));
        std::size_t at = 0;
        while (at <= list.size()) {
            std::size_t end = list.find_first_of(",;", at);
            if (end == std::string::npos) end = list.size();
            std::string name = LowerTrimmed(list.substr(at, end - at));
            if (!name.empty()) names.push_back(name);
            at = end + 1;
        }
    }
    return names;
}

}  // namespace

std::int16_t ConvertStoryText(Handle story) {
    StoryRecord* record = DerefStory(story);
    if (!record) return kTextErrorBadArgument;
    const std::int16_t slot = GetStoryDocument(story);
    DocumentRecord* document = FormatDocument(slot);
    if (!document) return kTextErrorBadArgument;
    const Handle runsHandle = record->charRuns;
    const std::int32_t runCount = record->charRunCount;
    if (runCount < 0 || static_cast<std::int64_t>(runCount) * 8 > GetHandleSize(runsHandle))
        return kTextErrorDamagedStory;

    std::uint8_t table[256];
    const std::uint8_t* loaded = GetConversionTable(kTableFromMacRoman);
    if (!loaded) return kResourceNotFound;
    std::memcpy(table, loaded, sizeof table);
    Handle tableHandle = kNoHandle;
    if (CopyBytesToNewHandle(table, &tableHandle, sizeof table) != 0 || tableHandle == kNoHandle)
        return kMemoryFull;

    const std::vector<std::string> kept = FontsKeptAsTheyAre();
    const Handle pool = document->charFormatPool;
    const std::uint8_t runsState = GetHandleState(runsHandle);
    const std::uint8_t poolState = GetHandleState(pool);
    LockHandle(runsHandle);
    LockHandle(pool);

    auto convertible = [&](std::int32_t format) {
        CharFormatRecord f;
        if (!GetCharFormatRecord(slot, format, &f)) return false;  // unknown formats keep their bytes
        if (f.attributes.doNotConvert) return false;
        char name[kFontFamilyNameSize] = {};
        GetFontNameByNumber(f.attributes.font, name);
        name[kFontFamilyNameSize - 1] = 0;
        const std::string font = LowerTrimmed(name);
        for (const std::string& k : kept)
            if (font == k) return false;
        return true;
    };

    // Stretches of neighbouring runs that are all convertible are mapped at once.
    std::int16_t result = 0;
    const std::int32_t length = record->length;
    std::int32_t at = 0, stretchStart = -1;
    for (std::int32_t i = 0; i <= runCount && result == 0; ++i) {
        bool convert = false;
        std::int32_t runLength = 0;
        if (i < runCount) {
            const TextRunEntry run = DerefHandleAs<TextRunEntry>(runsHandle)[i];
            runLength = std::max<std::int32_t>(0, std::min<std::int32_t>(run.length, length - at));
            convert = convertible(run.format);
        }
        if (convert && stretchStart < 0) stretchStart = at;
        if (!convert && stretchStart >= 0) {
            result = ConvertTextRange(story, stretchStart, at - stretchStart, &tableHandle);
            stretchStart = -1;
        }
        at += runLength;
    }

    SetHandleState(runsHandle, runsState);
    SetHandleState(pool, poolState);
    FreeHandle(tableHandle);
    return result;
}
