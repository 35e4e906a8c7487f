// What copying, clearing and comparing items asks of the story store: a
// box's story copied into another box (anchored items included), a range of
// one story inserted into another or into a box's story, a story emptied
// with the items anchored in it, a story's plain text, and where its anchors
// stand. The story store lives above the model and fills this table as the
// program loads; until it does, items are copied without their text, no
// text is read, and no anchor is found.
#pragma once

#include <cstdint>

#include "model/item.h"

struct StoryCopyHooks {
    std::int16_t (*copyStoryIntoBox)(std::int16_t sourceSlot, TextBoxRecord* sourceBox, std::int16_t targetSlot,
                                     TextBoxRecord* targetBox);
    std::int16_t (*insertStoryRange)(Handle target, std::int32_t offset, Handle source, std::int32_t start,
                                     std::int32_t end, bool wholeLast);
    std::int16_t (*insertStoryRangeInBox)(TextBoxRecord* targetBox, std::int32_t offset, Handle source,
                                          std::int32_t start, std::int32_t end, bool wholeLast);
    std::int16_t (*clearStoryWithItems)(Handle story);
    std::int32_t (*extractStoryText)(Handle story, std::int32_t start, std::int32_t length, void* buffer,
                                     bool keepOffsets);
    ItemRecord* (*findAnchoredItemAt)(Handle story, std::int32_t offset, TextBoxRecord* box);
    std::int32_t (*findAnchorOffset)(Handle story, const ItemRecord* item);
    // Takes the story's insertion formats from the text at its selection.
    void (*refreshInsertionFormats)(Handle story);
};
// Entries left empty keep doing nothing.
void SetStoryCopyHooks(const StoryCopyHooks& hooks);
// Every entry is callable.
const StoryCopyHooks& GetStoryCopyHooks();
