// The least of text storage that the document model needs until stories are
// built: a story record with its length and tagged-data field, a new empty
// story for a text box and its release, the page-number text of a page, and
// the reflow entry points (nothing is composed yet, so they have nothing to do).
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/item.h"

struct PageEntry;

struct StoryRecord {
    std::int32_t length;            // 0
    std::uint8_t fields[200];       // 4: pages, runs, selection, insertion formats
    std::uint8_t referenceRecord[4];// 204: first words of the story reference record
    Handle taggedData;              // 208
    std::uint32_t referenceTail;    // 212
};
static_assert(sizeof(StoryRecord) == 216);
static_assert(offsetof(StoryRecord, taggedData) == 208);

// Gives a text box a new empty story; 0 or the memory error.
std::int16_t CreateBoxStory(TextBoxRecord* box, std::int16_t flags);
// Releases the box's story, or only its place in the chain when it continues one.
void ReleaseBoxStory(TextBoxRecord* box);
StoryRecord* GetStoryRecord(Handle story);

// The label of a page: its section prefix and its number in its format
// (1 arabic, 2 upper roman, 3 lower roman, 4 upper letters, 5 lower letters;
// a negative format is the same format). Into a program-wide buffer.
const char* FormatPageNumber(const PageEntry* page);

void ReflowChangedText(std::uint8_t flag);
void MoveAnchoredItems(TextBoxRecord* box, Fixed dh, Fixed dv);
