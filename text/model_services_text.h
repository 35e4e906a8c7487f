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

// --- Story text, until the story store serves it ---------------------------------
// The text of a story is held whole in a handle named by the story record;
// the boxes of a chain share one story and each box's firstCharOffset says
// where its part begins.
std::int32_t GetStoryLength(Handle story);
// 0 or the memory error; nothing changes on failure.
std::int16_t AppendStoryBytes(Handle story, const void* bytes, std::int32_t count);
std::int32_t CopyStoryBytes(Handle story, std::int32_t offset, std::int32_t count, void* out);
std::int16_t RemoveStoryBytes(Handle story, std::int32_t start, std::int32_t end);
// A new story holding a copy of the record and the text; 0 when memory is out.
Handle DuplicateStory(Handle story);
// Chains: second follows first and shares its story (its own story is released).
void LinkTextBoxes(TextBoxRecord* first, TextBoxRecord* second);
// mode 1 cuts the link before the box, mode 2 the link after it; the boxes
// cut off get a story of their own (a copy of the text from their first
// character on) when newStory is set.
void UnlinkTextBox(TextBoxRecord* box, std::int16_t mode, bool newStory);
TextBoxRecord* GetChainHead(TextBoxRecord* box);

// --- Scratch space and scratch copies of item data -------------------------------
// True when the scratch volume has room for the bytes. Tests set a limit.
bool HasScratchSpaceFor(std::int32_t bytes);
void SetScratchSpaceLimit(std::int64_t bytes);  // -1: unlimited
// Writes a copy of the handle's data; *reference becomes minus the first
// block. 0 or a file error (the reference is left alone then).
std::int16_t WriteScratchCopy(Handle data, std::int32_t* reference);
// A new handle with the copy's data; 0 when there is none or memory is out.
Handle ReadScratchCopy(std::int32_t reference);
void FreeScratchCopy(std::int32_t reference);
std::int32_t CountScratchCopies();
// Test hook: after `successes` more writes succeed, writes fail.
void FailScratchWritesAfter(std::int32_t successes);
