// Walking every story of the current view in page order (spelling checks
// all stories, those of boxes anchored in text included) and finding the
// item that carries given tagged data.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "platform/memory.h"

// The next text box after the given one (none: from the start of the first
// spread) that starts a story, or null. A box of a chain counts from its
// chain's first box; the boxes anchored in a story come before its box, in
// the order of their anchors in the text, each after the boxes anchored in
// its own story.
TextBoxRecord* NextStoryStartBox(ItemRecord* item);

// The first item of the current view whose tagged data under the tag begins
// with the bytes of data, or null. Kinds 2, 3 and 4 are not searched; kinds
// other than 0 search only text and picture boxes.
ItemRecord* FindItemByTaggedData(std::int16_t kind, std::uint32_t tag, Handle data);
