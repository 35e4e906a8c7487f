// Copying stories between boxes and documents, with their formats re-pooled
// in the target document and their anchored items duplicated; and the text
// side of the clipboard holders. Called by item copying, master pages, the
// Edit menu, undo and the text filters.
#pragma once

#include <cstdint>

#include "model/item.h"

// Copies [start, end) of the source story into the target story at offset:
// text, character formats and special characters, pooled in the target's
// document; the paragraphs whose break is copied (and with wholeLast the
// last one) take their paragraph formats along. Anchor groups are copied as
// text; their items are not duplicated here. 0 or an error.
std::int16_t InsertStoryRange(Handle target, std::int32_t offset, Handle source, std::int32_t start, std::int32_t end,
                              bool wholeLast);

// Gives the target box (of the target document) a copy of the source box's
// story: its text, formats, selection and insertion formats, and copies of
// the items anchored in it, each with a new anchor id from the target story,
// standing before the target box and counted into it. A story the target
// box showed before is released. 0 or an error: when the text cannot be
// copied the target is unchanged; an anchored item that cannot be copied
// leaves its anchor without an item, as a damaged document would.
std::int16_t CopyStoryIntoBox(std::int16_t sourceSlot, TextBoxRecord* sourceBox, std::int16_t targetSlot,
                              TextBoxRecord* targetBox);

// A copy of an anchored item for the target box: a new record with its own
// copies of its data, anchored with a new id from the target story and
// standing directly before the target box. The caller sets its master item
// number. Null when memory runs out.
ItemRecord* DuplicateAnchoredItem(std::int16_t sourceSlot, ItemRecord* item, std::int16_t targetSlot,
                                  TextBoxRecord* targetBox);

// Clipboard holders, by their text box (the holder spreads of the clipboard
// document hold one each: 0 undo, 2 clipboard, 3 redo): the current text
// box's selection copied (appended) into the holder, cut into it, or
// replaced by the holder's text. Each answers true on failure (no scratch
// space, no memory), changing nothing.
bool CopyTextToHolderBox(TextBoxRecord* holder, bool append);
bool CutTextToHolderBox(TextBoxRecord* holder);
bool PasteTextFromHolderBox(TextBoxRecord* holder);
