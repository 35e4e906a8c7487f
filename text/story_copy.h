// Copying stories between boxes and documents, with their formats re-pooled
// in the target document and their anchored items duplicated; and the text
// side of the clipboard holders. Called by item copying, master pages, the
// Edit menu, undo and the text filters.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "model/text_records.h"

// Copies [start, end) of the source story into the target story at offset:
// text, character formats and special characters, pooled in the target's
// document; the paragraphs whose break is copied (and with wholeLast the
// last one) take their paragraph formats along. Anchor groups are copied as
// text; their items are not duplicated here. 0 or an error.
std::int16_t InsertStoryRange(Handle target, std::int32_t offset, Handle source, std::int32_t start, std::int32_t end,
                              bool wholeLast);

// InsertStoryRange into a box's story, with a copy of the item of every
// anchor copied (the items of the source are found in the boxes that show
// it). 0 or an error (an item that could not be copied leaves its anchor
// without one).
std::int16_t InsertStoryRangeInBox(TextBoxRecord* targetBox, std::int32_t offset, Handle source, std::int32_t start,
                                   std::int32_t end, bool wholeLast);
// Empties a story together with the items anchored in it.
std::int16_t ClearStoryWithItems(Handle story);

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
// copies of its data, anchored with a new id from the target story, standing
// directly before the box's anchored run and hidden until composition places
// it; the box counts it. The caller sets its master item number. Null when
// memory runs out.
ItemRecord* CreateAnchoredItemFrom(std::int16_t sourceSlot, ItemRecord* item, std::int16_t targetSlot,
                                   TextBoxRecord* targetBox);

// A pooled format of one document made ready for another (its tab list
// shared in the target): the target's index, with one use held for the
// caller; -1 when the source has no such format or memory runs out.
std::int32_t CopyCharFormatIntoDocument(std::int16_t sourceSlot, std::int32_t index, std::int16_t targetSlot);
std::int32_t CopyParaFormatIntoDocument(std::int16_t sourceSlot, std::int32_t index, std::int16_t targetSlot);

// The system clipboard is the editing code's (editing/system_clipboard),
// which installs these: putText empties it and writes the text as plain text
// (cut to what the system takes), making text the clipboard kind; readText
// reads its plain text into the handle and answers the length;
// programHoldsText tells whether the clipboard kind is the program's text.
// Without them the text clipboard stays the program's own: nothing is
// written, a read finds no text (-3), and a paste takes the program's text.
struct SystemTextClipboardHooks {
    void (*putText)(const char* text, std::int32_t size) = nullptr;
    std::int32_t (*readText)(Handle out) = nullptr;
    bool (*programHoldsText)() = nullptr;
};
void SetSystemTextClipboardHooks(const SystemTextClipboardHooks& hooks);
// Whether the clipboard kind is the program's text (always, without the hooks).
bool ProgramHoldsClipboardText();

// Clipboard holders, by their text box (the holder spreads of the clipboard
// document hold one each: 0 undo, 2 clipboard, 3 redo): the current text
// box's selection copied (appended) into the holder, cut into it, or
// replaced by the holder's text. Each answers true on failure (no scratch
// space, no memory), changing nothing.
bool CopyTextToHolderBox(TextBoxRecord* holder, bool append);
bool CutTextToHolderBox(TextBoxRecord* holder);
bool PasteTextFromHolderBox(TextBoxRecord* holder);

// The holders by their spread in the clipboard document (0 undo text, 2 the
// text clipboard, 3 redo text; the master spread is 0): its first text box,
// and that box's story (made when it has none). Null when the clipboard
// document has no such spread or box.
TextBoxRecord* GetHolderTextBox(std::int16_t spread);
Handle GetHolderStory(std::int16_t spread);
// A holder story's smart-space bits: how its text left the story (2 when
// the spaces after a double-clicked word went with it, else 0). Cut sets
// them from the undo state's smart-space mode, Copy clears them.
void SetHolderSmartSpaces(Handle holder, std::int16_t mode);
std::int16_t GetHolderSmartSpaces(Handle holder);
// While set, the holder operations only check for room.
extern bool HolderDryRun;
// The number of characters PasteTextFromHolder put in last.
extern std::int32_t PastedTextCount;
// The selection of the current text box copied into the holder (emptied
// first); true on failure (no room, no holder, no memory).
bool CopyTextToHolder(std::int16_t spread);
// The selection copied into the holder and deleted, the caret at its start;
// with holder -1 only deleted. The first argument has no effect. True on failure.
bool CutTextToHolder(std::int16_t unused, std::int16_t spread);
bool DeleteSelectedText(std::int16_t unused, std::int16_t spread);
// The selection replaced by the holder's text, the caret after it. Under a
// recorded Paste a replaced selection goes into the undo holder first; while
// a typing run is recorded, the undo holder gives only the characters the
// typing deleted, and a paragraph format kept for undo is put back. True on
// failure, changing nothing.
bool PasteTextFromHolder(std::int16_t spread);

// Fills the model's story copy hooks (model/story_copy_hooks.h) with the
// entries above and those of the special text; done as the program loads.
void InstallStoryCopyHooks();
