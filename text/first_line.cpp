#include "text/first_line.h"

#include <algorithm>

#include "model/item_services.h"
#include "model/text_records.h"
#include "text/composed_lines.h"
#include "text/story.h"
#include "text/text_formats.h"

namespace {
constexpr Fixed kUnknownLineSize = 12 * kFixedOne;
}  // namespace

Fixed GetFirstLineLargestSize(ItemRecord* box) {
    TextBoxRecord* text = AsTextBox(box);
    const Handle story = GetBoxStory(box);
    const StoryRecord* record = DerefStory(story);
    if (!text || !record || text->firstCharOffset < 0 || text->firstCharOffset >= record->length) return 0;
    // The first line ends at the first line or paragraph break (11 to 13).
    std::int32_t end = text->firstCharOffset;
    std::uint8_t chunk[256];
    for (bool found = false; !found && end < record->length;) {
        const std::int32_t count = ReadStoryText(story, end, std::min<std::int32_t>(256, record->length - end), chunk);
        if (count <= 0) break;
        for (std::int32_t i = 0; i < count; ++i, ++end)
            if (chunk[i] >= 11 && chunk[i] <= 13) {
                found = true;
                break;
            }
    }
    Fixed largest = 0;
    const std::int16_t slot = GetStoryDocument(story);
    for (std::int32_t at = text->firstCharOffset; at < std::max(end, text->firstCharOffset + 1);) {
        std::int32_t index = 0, start = 0;
        const std::int32_t format = FindCharRunAt(story, at, &index, &start, true);
        const TextRunEntry* runs = GetCharRuns(story);
        if (format < 0 || !runs) break;
        CharFormatRecord chars{};
        if (GetCharFormatRecord(slot, format, &chars)) largest = std::max(largest, chars.attributes.size);
        const std::int32_t next = start + runs[index].length;
        if (next <= at) break;
        at = next;
    }
    return largest;
}

bool GetFirstLineExtent(ItemRecord* box, Fixed* ascent, Fixed* descent) {
    const StoryRecord* story = DerefStory(GetBoxStory(box));
    if (!story || story->length == 0) return false;
    Fixed size = GetFirstLineLargestSize(box);
    if (size <= 0) size = kUnknownLineSize;
    *ascent = size - size / 4;
    *descent = size / 4;
    if (TextBoxRecord* text = AsTextBox(box); text && (text->compositionFlags & kLinesValid)) {
        if (const LineRecord* lines = GetBoxLines(text); lines && !IsLineSentinel(lines[0].kind)) {
            *ascent = lines[0].kind;
            *descent = lines[0].descent;
        }
    }
    return true;
}

void InstallFirstLineHooks() {
    ItemGeometryHooks& hooks = GetItemGeometryHooks();
    hooks.firstLineLargestSize = GetFirstLineLargestSize;
    hooks.firstLineExtent = GetFirstLineExtent;
}
