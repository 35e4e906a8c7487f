#include "text/model_services_text.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "model/group.h"
#include "model/item_list.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "text/story_copy.h"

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

Handle NewStoryForBox(std::int16_t documentSlot) {
    // The record is adopted here so that run tables made before a failure
    // can be freed with it.
    Handle story = AllocateHandleClear(static_cast<std::int32_t>(sizeof(StoryRecord)));
    if (story == kNoHandle) return kNoHandle;
    if (AdoptStory(story, documentSlot) != 0) {
        if (StoryRecord* record = DerefStory(story)) {
            DisposeHandleAndClear(&record->charRuns);
            DisposeHandleAndClear(&record->paraRuns);
        }
        FreeHandle(story);
        return kNoHandle;
    }
    return story;
}

std::int16_t CreateBoxStory(TextBoxRecord* box, std::int16_t) {
    if (!box) return kNilHandle;
    Handle story = NewStoryForBox(-1);
    if (story == kNoHandle) return kMemoryFull;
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
    if (DerefStory(box->content)) DisposeStory(box->content);
    else DisposeHandleAndClear(&box->content);
    box->content = kNoHandle;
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


