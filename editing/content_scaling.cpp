#include <algorithm>
#include <cstdint>

#include "editing/model_services_editing.h"
#include "platform/fixed.h"
#include "platform/memory.h"
#include "text/reflow.h"
#include "text/story.h"
#include "text/text_formats.h"

namespace {

// Text sizes stay within what the size field accepts.
constexpr Fixed kSmallestTextSize = 2 << 16;
constexpr Fixed kLargestTextSize = 720 << 16;

struct ContentCopyHeader {
    Handle story;
    std::int32_t runCount;
    Fixed insertionSize;
};
struct ContentCopyRun {
    std::int32_t start;
    std::int32_t length;
    Fixed size;
};

Fixed ScaledSize(Fixed size, Fixed numerator, Fixed denominator) {
    return std::clamp(MulDivSaturated(size, numerator, denominator), kSmallestTextSize, kLargestTextSize);
}

}  // namespace

Handle CopyItemContentSettings(ItemRecord* item) {
    const TextBoxRecord* box = AsTextBox(item);
    const Handle story = box ? GetBoxStory(box) : kNoHandle;
    StoryRecord* s = story != kNoHandle ? DerefStory(story) : nullptr;
    if (!s) return kNoHandle;
    const std::int16_t slot = GetStoryDocument(story);
    const std::int32_t count = s->charRunCount;
    Handle copy = AllocateHandleClear(static_cast<std::int32_t>(sizeof(ContentCopyHeader) + count * sizeof(ContentCopyRun)));
    if (copy == kNoHandle) return kNoHandle;
    auto* header = DerefHandleAs<ContentCopyHeader>(copy);
    header->story = story;
    header->runCount = count;
    header->insertionSize = DerefStory(story)->insertionChar.size;
    auto* runs = reinterpret_cast<ContentCopyRun*>(header + 1);
    const TextRunEntry* entries = GetCharRuns(story);
    std::int32_t start = 0;
    for (std::int32_t i = 0; i < count && entries; i++) {
        CharFormatRecord record{};
        GetCharFormatRecord(slot, entries[i].format, &record);
        runs[i] = {start, entries[i].length, record.attributes.size};
        start += entries[i].length;
    }
    return copy;
}

void ScaleItemContentSettings(ItemRecord* item, Handle copy, Fixed numerator, Fixed denominator) {
    if (copy == kNoHandle || denominator <= 0 || numerator <= 0) return;
    const auto header = *DerefHandleAs<ContentCopyHeader>(copy);
    const TextBoxRecord* box = AsTextBox(item);
    if (!box || GetBoxStory(box) != header.story || !DerefStory(header.story)) return;
    const std::int16_t slot = GetStoryDocument(header.story);
    for (std::int32_t i = 0; i < header.runCount; i++) {
        // Each run is scaled from its size in the copy, so that repeated
        // steps of one drag do not compound their rounding.
        const ContentCopyRun run = reinterpret_cast<const ContentCopyRun*>(DerefHandleAs<ContentCopyHeader>(copy) + 1)[i];
        std::int32_t index = 0, runStart = 0;
        const std::int32_t format = FindCharRunAt(header.story, run.start, &index, &runStart, true);
        CharFormatRecord record{};
        if (run.length <= 0 || !GetCharFormatRecord(slot, format, &record)) continue;
        record.attributes.size = ScaledSize(run.size, numerator, denominator);
        const std::int32_t scaled = FindOrAddCharFormatIn(slot, record, nullptr);
        if (scaled < 0) return;
        SetCharRunFormat(header.story, run.start, run.start + run.length, scaled);
        ReleaseCharFormatIn(slot, scaled, false);
    }
    DerefStory(header.story)->insertionChar.size = ScaledSize(header.insertionSize, numerator, denominator);
    CompactFormatPoolsIfDue(slot);
    NoteStoryTextChange(header.story, 0, DerefStory(header.story)->length, kChangeRestyle);
}

void DisposeItemContentSettings(Handle copy) {
    if (copy != kNoHandle) FreeHandle(copy);
}
