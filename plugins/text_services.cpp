#include "plugins/text_services.h"
#include "callbacks/host_function_address.h"

#include <cstring>

#include "callbacks/host_api_table.h"
#include "model/document.h"
#include "model/text_records.h"
#include "plugins/host_state_entries.h"
#include "plugins/item_entries.h"
#include "plugins/preference_field_entries.h"
#include "text/text_formats.h"
#include "typography/font_info.h"
#include "text/text_selection_display.h"
#include "ui/palette.h"

namespace {

constexpr std::uint16_t kStorySelectionHidden = 0x0002;  // flags word bit 1
constexpr std::uint32_t kNoTabList = 65535;

// The text box a module names (the current item for null); a pointer that
// is no live item of the program is never read.
TextBoxRecord* BoxOrCurrent(ItemRecord* item) {
    ItemRecord* named = item ? item : CurrentItem;
    return named && IsValidItem(named) ? AsTextBox(named) : nullptr;
}

StoryRecord* StoryOf(TextBoxRecord* box) {
    return box && box->content != kNoHandle ? DerefStory(box->content) : nullptr;
}

// Copies count 8-byte runs of the story's handle into the caller's.
std::int32_t CopyRuns(ItemRecord* item, bool paragraphs, std::int32_t* outCount, Handle into) {
    if (outCount) *outCount = 0;
    StoryRecord* story = StoryOf(BoxOrCurrent(item));
    if (!story || into == kNoHandle) return -1;
    const Handle runs = paragraphs ? story->paraRuns : story->charRuns;
    std::int32_t count = paragraphs ? story->paraRunCount : story->charRunCount;
    const std::int32_t room = runs == kNoHandle ? 0 : GetHandleSize(runs) / static_cast<std::int32_t>(sizeof(TextRunEntry));
    if (count < 0 || count > room) count = room;  // never past the handle's data
    const std::int32_t bytes = count * static_cast<std::int32_t>(sizeof(TextRunEntry));
    if (GetHandleSize(into) != bytes) {
        // A fresh block (also for an empty handle, which cannot be resized).
        ReallocateHandleData(into, bytes);
        if (GetHandleSize(into) != bytes && bytes > 0) return -1;
    }
    if (bytes > 0) std::memcpy(DerefHandle(into), DerefHandle(runs), static_cast<std::size_t>(bytes));
    if (outCount) *outCount = count;
    return count;
}

// The story's own run table and its count (not copied); -1 for no text box.
std::int32_t StoryRuns(ItemRecord* item, bool paragraphs, std::int32_t* outCount, Handle* outRuns) {
    StoryRecord* story = StoryOf(BoxOrCurrent(item));
    if (!story || !outCount || !outRuns) return -1;
    *outCount = paragraphs ? story->paraRunCount : story->charRunCount;
    *outRuns = paragraphs ? story->paraRuns : story->charRuns;
    return *outCount;
}

}  // namespace

std::uint32_t GetCharFormat(std::int32_t index, void* out, std::uint16_t* outStyle) {
    CharFormatRecord record{};
    if (!HostDocumentIsOpen() || !GetCharFormatRecord(CurrentDocumentSlot, index, &record) || record.useCount == 0)
        return 0;
    if (out) std::memcpy(out, &record.attributes, sizeof record.attributes);
    if (outStyle) *outStyle = record.styleSheet;
    return 1;
}

std::uint32_t GetParaFormat(std::int32_t index, void* out, std::uint16_t* outStyle) {
    ParaFormatRecord record{};
    if (!HostDocumentIsOpen() || !GetParaFormatRecord(CurrentDocumentSlot, index, &record) || record.useCount == 0)
        return 0;
    if (out) std::memcpy(out, &record.attributes, sizeof record.attributes);
    if (outStyle) *outStyle = record.styleSheet;
    return 1;
}

std::uint32_t GetTabList(std::int32_t index, void* out) {
    if (!out || index < 0 || index > 0x7FFF || !HostDocumentIsOpen()) return kNoTabList;
    const TabListEntry* entry = GetTabListEntry(CurrentDocumentSlot, static_cast<std::int16_t>(index));
    if (!entry || entry->useCount == 0) return kNoTabList;
    TabListEntry copy = *entry;
    if (copy.stops != kNoHandle) {
        Handle stops = kNoHandle;
        if (CopyBytesToNewHandle(DerefHandle(copy.stops), &stops, GetHandleSize(copy.stops)) != 0) return kNoTabList;
        copy.stops = stops;
    }
    std::memcpy(out, &copy, sizeof copy);
    return 0;
}

std::int32_t GetCharRunsEntry(ItemRecord* box, std::int32_t* outCount, Handle* outRuns) {
    return StoryRuns(box, false, outCount, outRuns);
}

std::int32_t GetParaRunsEntry(ItemRecord* box, std::int32_t* outCount, Handle* outRuns) {
    return StoryRuns(box, true, outCount, outRuns);
}

std::int32_t CopyCharRuns(ItemRecord* box, std::int32_t* outCount, Handle into) {
    return CopyRuns(box, false, outCount, into);
}

std::int32_t CopyParaRuns(ItemRecord* box, std::int32_t* outCount, Handle into) {
    return CopyRuns(box, true, outCount, into);
}

std::uint32_t GetStoryFormatChanged() {
    const StoryRecord* story = StoryOf(BoxOrCurrent(nullptr));
    return story && (story->flagByte & kStoryFormatChanged) ? 1 : 0;
}

std::uint32_t GetStorySelectionHidden(ItemRecord* box, std::uint32_t second) {
    const StoryRecord* story = second == 0 ? StoryOf(BoxOrCurrent(box)) : nullptr;
    return story && (story->flagsWord & kStorySelectionHidden) ? 1 : 0;
}

std::uint32_t GetBoxSelectionHidden(ItemRecord* box) { return GetStorySelectionHidden(box, 0); }

std::uint32_t SetStorySelectionHidden(ItemRecord* item, std::uint32_t second, std::uint32_t value) {
    const std::uint32_t unchanged = value == 0 ? 1 : 0;
    TextBoxRecord* box = BoxOrCurrent(item);
    StoryRecord* story = second == 0 ? StoryOf(box) : nullptr;
    if (!story) return unchanged;
    const bool on = (value & 1) != 0;
    if (((story->flagsWord & kStorySelectionHidden) != 0) == on) return unchanged;
    story->flagsWord = static_cast<std::uint16_t>(on ? story->flagsWord | kStorySelectionHidden
                                                     : story->flagsWord & ~kStorySelectionHidden);
    const bool suppressing = IsSelectionSuppressionOn();
    if (box == CurrentItem && on && suppressing && story->selectionDisplayCount != 0) {
        story->selectionStart = 0;
        story->selectionEnd = 0;
    }
    if (suppressing) QueueUpdateBroadcast(1);
    return value;
}

std::uint32_t SetBoxSelectionHidden(ItemRecord* box, std::uint32_t value) {
    return SetStorySelectionHidden(box, 0, value);
}

void ShowSelection() {
    if (TextBoxRecord* box = AsTextBox(CurrentItem)) ShowTextSelection(box);
}

Fixed GetFontMetric(std::int32_t fontId, Fixed size, std::int32_t selector) {
    if (selector < 1 || selector > 3 || fontId < -32768 || fontId > 32767) return -1;
    const FontInfoRecord* info = GetFontInfoRecord(static_cast<std::int16_t>(fontId));
    if (!info) return -1;
    const std::uint16_t m = info->heights[selector - 1];
    if (m == 0) return -1;
    return FixedMultiply(static_cast<Fixed>(m) * 16, size);
}

void RegisterTextServices() {
    const struct {
        std::uint32_t number;
        HostFunctionAddress address;
    } entries[] = {
        {872, HostAddress<&GetCharFormat>()},           {873, HostAddress<&GetParaFormat>()},
        {874, HostAddress<&GetTabList>()},              {868, HostAddress<&CopyCharRuns>()},
        {869, HostAddress<&CopyParaRuns>()},            {875, HostAddress<&GetCharRunsEntry>()},
        {876, HostAddress<&GetParaRunsEntry>()},            {1827, HostAddress<&GetStoryFormatChanged>()},
        {1828, HostAddress<&GetStorySelectionHidden>()}, {1830, HostAddress<&GetBoxSelectionHidden>()},
        {1829, HostAddress<&SetStorySelectionHidden>()}, {1831, HostAddress<&SetBoxSelectionHidden>()},
        {1995, HostAddress<&ShowSelection>()},           {777, HostAddress<&GetFontMetric>()},
    };
    for (const auto& e : entries) RegisterHostFunction(e.number, e.address);
}
