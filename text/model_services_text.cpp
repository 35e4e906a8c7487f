#include "text/model_services_text.h"

#include <cstdio>
#include <cstring>
#include <string>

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
    if (box->previousBox != kNoItem) {
        box->content = kNoHandle;
        return;
    }
    if (StoryRecord* story = GetStoryRecord(box->content)) DisposeHandleAndClear(&story->taggedData);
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
