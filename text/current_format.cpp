#include "text/current_format.h"

#include <algorithm>
#include <cstring>

#include "model/document.h"
#include "text/story.h"
#include "text/text_formats.h"

CurrentFormats CurrentTextFormats = {kNoHandle, {}, -1, 0, false, {}, -1, 0, -1, 0, {}, {}};

void ResetCurrentFormats() {
    CurrentTextFormats.story = kNoHandle;
    CurrentTextFormats.charRunIndex = -1;
    CurrentTextFormats.paraRunIndex = -1;
    CurrentTextFormats.tabListIndex = -1;
    CurrentTextFormats.tabStopCount = 0;
}

void LoadCharFormatOfRun(Handle story, std::int32_t run) {
    const StoryRecord* s = DerefStory(story);
    if (!s || run < 0 || run >= s->charRunCount) return;
    CurrentFormats& c = CurrentTextFormats;
    if (c.story != story) {
        ResetCurrentFormats();
        c.story = story;
    }
    const TextRunEntry* runs = GetCharRuns(story);
    if (!GetCharFormatRecord(GetStoryDocument(story), runs[run].format, &c.character)) return;
    c.charRunIndex = run;
    c.charRunEnd = GetCharRunStart(story, run) + runs[run].length;
    c.special = IsSpecialKind(c.character.attributes.specialKind);
}

void LoadParaFormatOfRun(Handle story, std::int32_t run) {
    const StoryRecord* s = DerefStory(story);
    if (!s || run < 0 || run >= s->paraRunCount) return;
    CurrentFormats& c = CurrentTextFormats;
    if (c.story != story) {
        ResetCurrentFormats();
        c.story = story;
    }
    if (c.paraRunIndex == run) return;
    const std::int16_t slot = GetStoryDocument(story);
    const TextRunEntry* runs = GetParaRuns(story);
    if (!GetParaFormatRecord(slot, runs[run].format, &c.paragraph)) return;
    c.paraRunIndex = run;
    c.paraRunEnd = GetParaRunStart(story, run) + runs[run].length;
    const std::int16_t list = c.paragraph.attributes.tabList;
    if (list != c.tabListIndex) {
        c.tabListIndex = -1;
        c.tabStopCount = 0;
        if (const TabListEntry* entry = GetTabListEntry(slot, list)) {
            c.tabStopCount = static_cast<std::int16_t>(std::min<std::int32_t>(entry->stopCount, 64));
            std::memcpy(c.tabStops, DerefHandle(entry->stops), static_cast<std::size_t>(c.tabStopCount) * 8);
            c.tabListIndex = list;
        }
    }
    std::memset(c.hj, 0, sizeof c.hj);
    const DocumentRecord* document = GetDocumentRecord(slot);
    const std::int32_t hj = c.paragraph.attributes.hjIndex;
    if (document && hj >= 0 && GetHandleSize(document->hjList) >= (hj + 1) * kHJRecordSize)
        std::memcpy(c.hj, DerefHandleAs<std::uint8_t>(document->hjList) + hj * kHJRecordSize, kHJRecordSize);
}

std::int16_t StoreCurrentParaFormat(Handle story, std::int32_t run) {
    const StoryRecord* s = DerefStory(story);
    if (!s || run < 0 || run >= s->paraRunCount) return kTextErrorBadArgument;
    const std::int16_t slot = GetStoryDocument(story);
    ParaFormatRecord record = CurrentTextFormats.paragraph;
    // The current tab stops are shared through the document's table.
    std::int16_t held = -1;
    const TabStop* stops = CurrentTextFormats.tabStops;
    std::int32_t stopCount = CurrentTextFormats.tabStopCount;
    // A list longer than the current format holds is stored whole while the
    // stops held are still its first ones.
    constexpr std::int32_t kHeld = static_cast<std::int32_t>(sizeof CurrentTextFormats.tabStops / sizeof(TabStop));
    const TabListEntry* loaded = GetTabListEntry(slot, CurrentTextFormats.tabListIndex);
    if (loaded && stopCount == kHeld && loaded->stopCount > kHeld &&
        std::memcmp(DerefHandle(loaded->stops), stops, static_cast<std::size_t>(kHeld) * sizeof(TabStop)) == 0) {
        stops = DerefHandleAs<TabStop>(loaded->stops);
        stopCount = loaded->stopCount;
    }
    if (stopCount > 0) {
        held = AddSharedTabListIn(slot, stops, stopCount);
        if (held < 0) return kMemoryFull;
    }
    record.attributes.tabList = held;
    const std::int32_t format = FindOrAddParaFormatIn(slot, record, nullptr);
    ReleaseSharedTabListIn(slot, held);
    if (format < 0) return kMemoryFull;
    const std::int32_t start = GetParaRunStart(story, run);
    SetParaRunFormat(story, start, start, format);
    ReleaseParaFormatIn(slot, format, true);
    CurrentTextFormats.paraRunIndex = -1;
    return 0;
}

std::uint8_t GetStyledCharAt(Handle story, std::int32_t offset) {
    std::int32_t run = 0;
    if (FindCharRunAt(story, offset, &run, nullptr, false) < 0) return 0;
    if (CurrentTextFormats.story != story || CurrentTextFormats.charRunIndex != run ||
        offset >= CurrentTextFormats.charRunEnd)
        LoadCharFormatOfRun(story, run);
    std::uint8_t c = 0;
    ReadStoryText(story, offset, 1, &c);
    return c;
}

std::int32_t ReadNextRunChunk(Handle story, std::int32_t* offset, std::int32_t end, void* buffer,
                              std::int32_t capacity, bool* newCharRun, bool* newParaRun) {
    const StoryRecord* s = DerefStory(story);
    if (!s || !offset || *offset < 0 || *offset >= std::min(end, s->length) || capacity <= 0) return 0;
    std::int32_t charIndex = 0, charStart = 0, paraIndex = 0, paraStart = 0;
    FindCharRunAt(story, *offset, &charIndex, &charStart, true);
    FindParaRunAt(story, *offset, &paraIndex, &paraStart);
    const std::int32_t charEnd = charStart + GetCharRuns(story)[charIndex].length;
    const std::int32_t paraEnd = paraStart + GetParaRuns(story)[paraIndex].length;
    const std::int32_t stop = std::min({end, s->length, charEnd, paraEnd, *offset + capacity});
    if (newCharRun) *newCharRun = *offset == charStart;
    if (newParaRun) *newParaRun = *offset == paraStart;
    const std::int32_t n = ReadStoryText(story, *offset, stop - *offset, buffer);
    *offset += n;
    return n;
}
