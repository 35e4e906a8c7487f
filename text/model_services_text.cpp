#include "text/model_services_text.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "model/group.h"
#include "model/item_list.h"
#include "model/spread.h"

namespace {

void AppendRoman(std::string& out, std::uint32_t n, bool lower) {
    static const struct {
        std::uint32_t value;
        const char* text;
    } kNumerals[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
                     {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
    std::string roman;
    for (const auto& numeral : kNumerals) {
        while (n >= numeral.value) {
            roman += numeral.text;
            n -= numeral.value;
        }
    }
    if (lower) {
        for (char& c : roman) c = static_cast<char>(c - 'A' + 'a');
    }
    out += roman;
}

// A..Z, then AA..ZZ, then three letters: each letter counts from 1.
void AppendLetters(std::string& out, std::uint32_t n, bool lower) {
    std::string letters;
    while (n > 0) {
        const std::uint32_t digit = (n - 1) % 26;
        letters.insert(letters.begin(), static_cast<char>((lower ? 'a' : 'A') + digit));
        n = (n - 1) / 26;
    }
    out += letters;
}

}  // namespace

std::int16_t CreateBoxStory(TextBoxRecord* box, std::int16_t) {
    if (!box) return kNilHandle;
    Handle story = AllocateHandleClear(static_cast<std::int32_t>(sizeof(StoryRecord)));
    if (story == kNoHandle) return GetMemoryError();
    box->content = story;
    return 0;
}

void ReleaseBoxStory(TextBoxRecord* box) {
    if (!box) return;
    // A box of a chain gives up only its place: its neighbours close the
    // gap, and a following box takes the story when the head goes.
    TextBoxRecord* previous = TextBoxAt(box->previousBox);
    TextBoxRecord* next = TextBoxAt(box->nextBox);
    if (previous || next) {
        if (previous) previous->nextBox = box->nextBox;
        if (next) next->previousBox = box->previousBox;
        box->previousBox = box->nextBox = kNoItem;
        box->content = kNoHandle;
        return;
    }
    if (box->previousBox != kNoItem) {
        // A continuing box whose links are held as numbers shares the story.
        box->previousBox = kNoItem;
        box->content = kNoHandle;
        return;
    }
    if (StoryRecord* story = GetStoryRecord(box->content)) {
        DisposeHandleAndClear(&story->taggedData);
        Handle text = kNoHandle;
        std::memcpy(&text, story->fields, sizeof text);
        if (text != kNoHandle) FreeHandle(text);
    }
    DisposeHandleAndClear(&box->content);
}

StoryRecord* GetStoryRecord(Handle story) {
    if (GetHandleSize(story) < static_cast<std::int32_t>(sizeof(StoryRecord))) return nullptr;
    return DerefHandleAs<StoryRecord>(story);
}

const char* FormatPageNumber(const PageEntry* page) {
    static char buffer[64];
    buffer[0] = 0;
    if (!page) return buffer;
    std::string text;
    for (int i = 0; i < 4 && page->sectionPrefix[i] != 0; i++) text += page->sectionPrefix[i];
    int format = page->numberFormat < 0 ? -page->numberFormat : page->numberFormat;
    const std::uint32_t n = page->sectionNumber;
    switch (format) {
        case 1: text += std::to_string(n); break;
        case 2: AppendRoman(text, n, false); break;
        case 3: AppendRoman(text, n, true); break;
        case 4: AppendLetters(text, n, false); break;
        case 5: AppendLetters(text, n, true); break;
        default: break;
    }
    std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
    return buffer;
}

void ReflowChangedText(std::uint8_t) {}

void MoveAnchoredItems(TextBoxRecord* box, Fixed dh, Fixed dv) {
    if (!box) return;
    ItemRecord* cursor = GetPreviousItem(box, false);
    for (int i = 0; i < box->anchoredCount && cursor; i++) {
        ItemRecord* before = GetPreviousItem(cursor, true);
        if (cursor->anchorId != 0) {
            MoveItemWithGroup(cursor, dh, dv, true);
            if (TextBoxRecord* inner = AsTextBox(cursor)) MoveAnchoredItems(inner, dh, dv);
        }
        cursor = before;
    }
}

namespace {

Handle StoryTextHandle(Handle story) {
    StoryRecord* record = GetStoryRecord(story);
    if (!record) return kNoHandle;
    Handle text = kNoHandle;
    std::memcpy(&text, record->fields, sizeof text);
    return text;
}

void SetStoryTextHandle(Handle story, Handle text) {
    if (StoryRecord* record = GetStoryRecord(story)) std::memcpy(record->fields, &text, sizeof text);
}

}  // namespace

std::int32_t GetStoryLength(Handle story) {
    StoryRecord* record = GetStoryRecord(story);
    return record ? record->length : 0;
}

std::int16_t AppendStoryBytes(Handle story, const void* bytes, std::int32_t count) {
    StoryRecord* record = GetStoryRecord(story);
    if (!record || count < 0) return kNilHandle;
    Handle text = StoryTextHandle(story);
    const std::int32_t length = record->length;
    if (text == kNoHandle) {
        text = AllocateHandle(count);
        if (text == kNoHandle) return kMemoryFull;
        SetStoryTextHandle(story, text);
    } else if (!ResizeHandle(text, length + count)) {
        return kMemoryFull;
    }
    std::memcpy(DerefHandleAs<std::uint8_t>(text) + length, bytes, static_cast<std::size_t>(count));
    GetStoryRecord(story)->length = length + count;
    return 0;
}

std::int32_t CopyStoryBytes(Handle story, std::int32_t offset, std::int32_t count, void* out) {
    const std::int32_t length = GetStoryLength(story);
    if (offset < 0 || offset >= length || count <= 0) return 0;
    if (count > length - offset) count = length - offset;
    std::memcpy(out, DerefHandleAs<std::uint8_t>(StoryTextHandle(story)) + offset, static_cast<std::size_t>(count));
    return count;
}

std::int16_t RemoveStoryBytes(Handle story, std::int32_t start, std::int32_t end) {
    const std::int32_t length = GetStoryLength(story);
    if (start < 0) start = 0;
    if (end > length) end = length;
    if (start >= end) return 0;
    auto* bytes = DerefHandleAs<std::uint8_t>(StoryTextHandle(story));
    std::memmove(bytes + start, bytes + end, static_cast<std::size_t>(length - end));
    ResizeHandle(StoryTextHandle(story), length - (end - start));
    GetStoryRecord(story)->length = length - (end - start);
    return 0;
}

Handle DuplicateStory(Handle story) {
    StoryRecord* record = GetStoryRecord(story);
    if (!record) return kNoHandle;
    Handle copy = kNoHandle;
    if (CopyBytesToNewHandle(record, &copy, static_cast<std::int32_t>(sizeof(StoryRecord))) != 0) return kNoHandle;
    StoryRecord* target = GetStoryRecord(copy);
    target->taggedData = kNoHandle;
    target->length = 0;
    SetStoryTextHandle(copy, kNoHandle);
    record = GetStoryRecord(story);
    bool ok = true;
    if (record->taggedData != kNoHandle) {
        Handle tagged = record->taggedData;
        ok = CloneHandleInPlace(&tagged) == 0;
        if (ok) GetStoryRecord(copy)->taggedData = tagged;
    }
    const std::int32_t length = record->length;
    if (ok && length > 0) {
        std::vector<std::uint8_t> text(static_cast<std::size_t>(length));
        CopyStoryBytes(story, 0, length, text.data());
        ok = AppendStoryBytes(copy, text.data(), length) == 0;
    }
    if (!ok) {
        DisposeHandleAndClear(&GetStoryRecord(copy)->taggedData);
        if (Handle text = StoryTextHandle(copy)) FreeHandle(text);
        FreeHandle(copy);
        return kNoHandle;
    }
    return copy;
}

TextBoxRecord* GetChainHead(TextBoxRecord* box) {
    int guard = 0;
    while (box && box->previousBox != kNoItem && guard++ < 100000) box = TextBoxAt(box->previousBox);
    return box;
}

void LinkTextBoxes(TextBoxRecord* first, TextBoxRecord* second) {
    if (!first || !second || first == second) return;
    if (second->previousBox == kNoItem && second->content != first->content) ReleaseBoxStory(second);
    first->nextBox = RefOf(second);
    second->previousBox = RefOf(first);
    for (TextBoxRecord* box = second; box; box = TextBoxAt(box->nextBox)) {
        box->content = first->content;
        box->firstCharOffset = GetStoryLength(first->content);
        if (box->nextBox == kNoItem) break;
    }
}

void UnlinkTextBox(TextBoxRecord* box, std::int16_t mode, bool newStory) {
    if (!box) return;
    TextBoxRecord* cutFrom = nullptr;
    if (mode == 1 && box->previousBox != kNoItem) {
        if (TextBoxRecord* previous = TextBoxAt(box->previousBox)) previous->nextBox = kNoItem;
        box->previousBox = kNoItem;
        cutFrom = box;
    } else if (mode == 2 && box->nextBox != kNoItem) {
        cutFrom = TextBoxAt(box->nextBox);
        box->nextBox = kNoItem;
        if (cutFrom) cutFrom->previousBox = kNoItem;
    }
    if (!cutFrom) return;
    const Handle oldStory = cutFrom->content;
    const std::int32_t offset = cutFrom->firstCharOffset;
    Handle story = kNoHandle;
    if (newStory) {
        story = AllocateHandleClear(static_cast<std::int32_t>(sizeof(StoryRecord)));
        const std::int32_t length = GetStoryLength(oldStory) - offset;
        if (story != kNoHandle && length > 0) {
            std::vector<std::uint8_t> text(static_cast<std::size_t>(length));
            CopyStoryBytes(oldStory, offset, length, text.data());
            AppendStoryBytes(story, text.data(), length);
        }
    }
    for (TextBoxRecord* cursor = cutFrom; cursor; cursor = TextBoxAt(cursor->nextBox)) {
        cursor->content = story;
        cursor->firstCharOffset = cursor == cutFrom ? 0 : cursor->firstCharOffset - offset;
        if (cursor->nextBox == kNoItem) break;
    }
}

namespace {

struct ScratchState {
    std::map<std::int32_t, std::vector<std::uint8_t>> copies;
    std::int32_t nextBlock = 1;
    std::int64_t limit = -1;
    std::int32_t writesLeft = -1;
};

ScratchState& Scratch() {
    static ScratchState state;
    return state;
}

}  // namespace

bool HasScratchSpaceFor(std::int32_t bytes) {
    const ScratchState& state = Scratch();
    return state.limit < 0 || bytes <= state.limit;
}

void SetScratchSpaceLimit(std::int64_t bytes) { Scratch().limit = bytes; }

void FailScratchWritesAfter(std::int32_t successes) { Scratch().writesLeft = successes; }

std::int16_t WriteScratchCopy(Handle data, std::int32_t* reference) {
    ScratchState& state = Scratch();
    if (state.writesLeft == 0) return -34;  // the volume is full
    if (state.writesLeft > 0) state.writesLeft--;
    const std::int32_t size = GetHandleSize(data);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size > 0 ? size : 0));
    if (size > 0) std::memcpy(bytes.data(), DerefHandle(data), bytes.size());
    const std::int32_t block = state.nextBlock;
    state.nextBlock += 1 + (size + 255) / 256;
    state.copies[block] = std::move(bytes);
    *reference = -block;
    return 0;
}

Handle ReadScratchCopy(std::int32_t reference) {
    auto found = Scratch().copies.find(-reference);
    if (found == Scratch().copies.end()) return kNoHandle;
    Handle out = kNoHandle;
    CopyBytesToNewHandle(found->second.data(), &out, static_cast<std::int32_t>(found->second.size()));
    return out;
}

void FreeScratchCopy(std::int32_t reference) { Scratch().copies.erase(-reference); }

std::int32_t CountScratchCopies() { return static_cast<std::int32_t>(Scratch().copies.size()); }
