// Whole-item operations: an independent copy of one item record (within a
// document or into another open one), turning an item into one of another
// kind (Item > Content), and deleting an item with everything it owns. They
// are the only places where an item's owned data is copied or freed; every
// other operation goes through them.
#pragma once

#include <cstdint>
#include <vector>

#include "model/item.h"

// Module items (kind 5): about to lose their content (151), with the item;
// asked for their smallest size (174), which the module writes into the record.
constexpr std::int16_t kCallbackModuleContentLost = 151;
constexpr std::int16_t kCallbackModuleMinimumSize = 174;
struct ModuleItemCallbackRecord {
    std::uint32_t words[2];
    ItemRecord* item;
    Fixed minimumWidth;
    Fixed minimumHeight;
};

// Set while all items of a document are disposed, and while a group's
// members are disposed with it.
extern bool DisposingDocument;
extern bool DisposingGroupMembers;

// Copies one record (not its group members or chained boxes: the caller
// copies those and fixes the links) into the target document. 0, or the
// memory error when any part of the copy could not be made (then nothing
// is left allocated and *copy is nullptr).
std::int16_t DuplicateItemRecord(std::int16_t sourceSlot, std::int16_t targetSlot, ItemRecord* item,
                                 ItemRecord** copy);
// Writes a picture box's data to the scratch file and stores the negated
// position as its content reference. 0 or the file error (the reference and
// the data are left as they were then).
std::int16_t WritePictureDataToScratch(PictureBoxRecord* box);
// The data of a picture box in memory, read back from its scratch copy when
// only that exists; kNoHandle when it has none.
Handle LoadPictureData(PictureBoxRecord* box);
// Deletes copies made by DuplicateItemRecord that a failed operation leaves
// behind, last first; continuing boxes give up the story they share and
// group copies their members first.
void DiscardItemCopies(std::vector<ItemRecord*>& copies);
// The items anchored in a text box, from the one just before it backwards.
std::vector<ItemRecord*> GetAnchoredItems(TextBoxRecord* box);
// A copied chain head whose source holds anchored items gets its text again
// from the source with copies of those items (under their sources' master
// item numbers, moved with the copy); 0 or an error.
std::int16_t CopyAnchoredItemsInto(TextBoxRecord* copy, TextBoxRecord* source);
// The frame fields (width, shade, colour, style) of one item given to another.
void CopyItemFrame(ItemRecord* to, const ItemRecord* from);
// Item > Content: the item (nullptr: the current item) becomes one of the
// new kind in the same place; returns the item now standing there (the old
// one when nothing changed).
ItemRecord* ChangeItemKind(ItemRecord* item, std::uint8_t newKind);
// The length of a story (0 for none), and a copy of a story's text and
// formats for another document (0 when memory or scratch space is short).
std::int32_t GetStoryLength(Handle story);
Handle DuplicateStory(Handle story, std::int16_t targetSlot);
// Deletes the item with everything it owns; a group left with one member
// is dissolved.
void DisposeItem(ItemRecord* item, bool redraw);
// A module item lets go of its content: its module is told (151), then the
// data goes from memory and from the scratch file.
void ReleaseModuleContent(ItemRecord* item);
