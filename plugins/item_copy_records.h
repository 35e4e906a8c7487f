// Item copy records: a module's own copy of an item (a version word, then
// the item record), made from a live item, made for a default item of a
// kind and shape, and turned back into a new item or into the item it
// replaces. Copies own their path (path shapes); every other handle in a
// copy is the live item's, shared and never freed through the copy.
// Called by the numbered host functions and the box record converters.
#pragma once

#include <cstdint>

#include "model/item.h"

// The item record inside a copy record.
inline ItemRecord* CopiedItem(std::uint8_t* copy) { return reinterpret_cast<ItemRecord*>(copy + 4); }
inline const ItemRecord* CopiedItem(const std::uint8_t* copy) {
    return reinterpret_cast<const ItemRecord*>(copy + 4);
}

// Into the copy (null: a new zero-filled block of the item's size), of the
// item (null: the current item); the content handle only with the flag set.
// Null when there is no item or memory is out.
std::uint8_t* MakeItemCopy(std::uint8_t* copy, ItemRecord* item, std::uint32_t flag);
// A copy of a default item of the kind and shape; a kind whose high half is
// not zero is a module's item type (a plug-in item of that type). Null for
// a kind that has no copy or when memory is out.
std::uint8_t* NewItemCopy(std::uint32_t kind, std::uint32_t shape, std::uint32_t flag);
// Frees the copy's own path and, with the flag set, the record.
void DisposeItemCopyRecord(std::uint8_t* copy, std::uint32_t freeRecord);

// A new item of the current document from the copy, on the page's spread
// (page and spread 0: the current page), selected when asked; null when the
// copy is of no kind that can stand alone, a path shape lacks its path, the
// page does not exist or the placement check refuses it.
ItemRecord* CreateItemFromCopy(std::uint8_t* copy, std::int32_t page, SpreadRecord* spread, std::uint32_t select);
// The same anchored in the text box (null: the current one) at the offset.
ItemRecord* CreateAnchoredItemFromCopyEntry(std::uint8_t* copy, TextBoxRecord* box, std::int32_t offset);

// The results of ReplaceItemFromCopy besides 0 and a placement message.
constexpr std::int32_t kCopyRefused = -1;
constexpr std::int32_t kCopyNoMemory = -108;
// The item (null: the current item) takes the copy's fields; -1 for a copy
// of another kind or a path shape without a path, -108 when the trial item
// cannot be made, the placement message number when its geometry is
// refused (the item then unchanged).
std::int32_t ReplaceItemFromCopy(std::uint8_t* copy, ItemRecord* item, std::uint32_t flag, std::uint32_t redraw);

// While a call of the older interface runs, paths of straight figures that
// become items are fitted with curves.
constexpr std::uint16_t kOlderInterfaceCallContext = 1003;

// 0 when the item (null: the current item) may stand where it is, judged
// by the constraints of the reference item (null: the item) for the mode
// (0 move, 1 resize, 2 reshape); 1 refused with a placement message, 2
// refused without one.
std::uint32_t TestItemPlacement(ItemRecord* reference, ItemRecord* item, std::uint32_t mode);

// The fields a box record lacks, for a new item of the kind (-1: a line).
void SetCopyDefaults(std::uint8_t* copy, std::int32_t kind);
// The fields a box record lacks, from the live item it is to replace (kind
// -1: a line).
void FillCopyFromItem(std::uint8_t* copy, std::int32_t kind, ItemRecord* item);

void RegisterItemCopyEntries();
