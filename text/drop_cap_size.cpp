#include "text/drop_cap_size.h"

#include <algorithm>
#include <cstdint>

#include "model/text_records.h"
#include "text/current_format.h"
#include "text/special_text.h"
#include "text/story.h"
#include "text/text_formats.h"

Fixed GetDropCapSize(Handle story) {
    const StoryRecord* s = DerefStory(story);
    if (!s) return 0;
    const std::int32_t start = std::min(s->selectionStart, s->selectionEnd);
    const std::int32_t end = std::max(s->selectionStart, s->selectionEnd);
    std::int32_t run = 0, paragraphStart = 0;
    const std::int32_t format = FindParaRunAt(story, start, &run, &paragraphStart);
    ParaFormatRecord paragraph{};
    if (format < 0 || !GetParaFormatRecord(GetStoryDocument(story), format, &paragraph)) return 0;
    if (paragraph.attributes.dropCapLines == 0) return 0;
    const std::int32_t dropCapEnd = OffsetAfterCharacters(story, paragraphStart, paragraph.attributes.dropCapChars);
    if (start >= dropCapEnd || (end != start && end > dropCapEnd)) return 0;
    GetStyledCharAt(story, dropCapEnd);
    const Fixed size = CurrentTextFormats.character.attributes.size;
    ResetCurrentFormats();
    return size;
}
