// The least of text services that the document model needs beyond the story
// store: a box's story and its release, chain links, the page-number text of
// a page, and the moving of anchored items
// (the reflow and the chain services live in text/reflow and text/text_chain).
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/item.h"
#include "text/reflow.h"
#include "text/story.h"
#include "text/text_chain.h"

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

void MoveAnchoredItems(TextBoxRecord* box, Fixed dh, Fixed dv);
