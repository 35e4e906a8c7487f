// The least of text services that the document model needs beyond the story
// store: a box's story and its release, chain links, the page-number text of
// a page, the reflow entry points (nothing is composed yet, so they have
// nothing to do) and scratch copies of item data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/item.h"
#include "text/story.h"

struct PageEntry;

// A new empty story of the document (-1: the current one), or 0 when memory
// runs out; nothing is left allocated then.
Handle NewStoryForBox(std::int16_t documentSlot);
// Gives a text box a new empty story; 0 or the memory error.
std::int16_t CreateBoxStory(TextBoxRecord* box, std::int16_t flags);
// Releases the box's story, or only its place in the chain when it continues one.
void ReleaseBoxStory(TextBoxRecord* box);

// The label of a page: its section prefix and its number in its format
// (1 arabic, 2 upper roman, 3 lower roman, 4 upper letters, 5 lower letters;
// a negative format is the same format). Into a program-wide buffer.
const char* FormatPageNumber(const PageEntry* page);

void ReflowChangedText(std::uint8_t flag);
// After a page change: the text of every document spread is recomposed
// from the window's origin (the pending changes, until stories are composed).
void ReflowAllSpreads();
void MoveAnchoredItems(TextBoxRecord* box, Fixed dh, Fixed dv);

// --- Chains, until the chain services exist --------------------------------------
// The boxes of a chain share one story; each box's firstCharOffset says
// where its part of the text begins.
// Chains: second follows first and shares its story (its own story is released).
void LinkTextBoxes(TextBoxRecord* first, TextBoxRecord* second);
// mode 1 cuts the link before the box, mode 2 the link after it; the boxes
// cut off get a story of their own (a copy of the text from their first
// character on) when newStory is set.
void UnlinkTextBox(TextBoxRecord* box, std::int16_t mode, bool newStory);
TextBoxRecord* GetChainHead(TextBoxRecord* box);

// --- Scratch copies of item data: chains on the purge stream of the scratch file --
// Writes a copy of the handle's data; *reference becomes minus the first
// block. 0 or a file error (the reference is left alone then).
std::int16_t WriteScratchCopy(Handle data, std::int32_t* reference);
// A new handle with the copy's data; 0 when there is none or memory is out.
Handle ReadScratchCopy(std::int32_t reference);
void FreeScratchCopy(std::int32_t reference);
std::int32_t CountScratchCopies();
// Test hook: after `successes` more writes succeed, writes fail.
void FailScratchWritesAfter(std::int32_t successes);
