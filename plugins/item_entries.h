// Item services for modules, reached by number: what an item is, its unique
// id and name, finding items by either, text chains and groups, and the walk
// over every item of a document. A null item means the current item.
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "platform/memory.h"

#include "model/item.h"

std::uint32_t IsTextBox(ItemRecord* item);
std::uint32_t IsGroup(ItemRecord* item);
std::uint32_t IsGroupFlagSet(ItemRecord* item);
std::int32_t GetItemKind(ItemRecord* item);
std::uint32_t IsPictureBox(ItemRecord* item);
std::uint32_t IsPluginItem(ItemRecord* item);
std::uint32_t IsEmptyBox(ItemRecord* item);
std::uint32_t IsAnchoredItem(ItemRecord* item);
std::uint32_t IsAnchoredBit1Clear(ItemRecord* item);
std::uint32_t IsAnchoredBit1Set(ItemRecord* item);
std::uint32_t IsAnchoredBit2Set(ItemRecord* item);
std::uint32_t GetAnchoredItemCount(ItemRecord* item);
std::uint32_t IsValidItem(ItemRecord* item);
ItemRecord* GetPrevChainBox(ItemRecord* box);
ItemRecord* GetNextChainBox(ItemRecord* box);
ItemRecord* GetItemGroup(ItemRecord* item);

// Unique ids: 0 without a document; make gives an item without one the
// document's next id.
std::uint32_t GetItemId(ItemRecord* item, std::uint32_t make);
std::uint32_t EnsureItemId(ItemRecord* item);
ItemRecord* FindItemById(std::uint32_t id);

// Names are length-prefixed strings of at most 31 characters kept as the
// item's Vnam tagged data (32 bytes); a new name is written over the
// item's present block. SetItemName answers 0, -37 when the
// name was cut (the caller's length byte then says 31) or 1 without a
// document; GetItemName 0, or 1 without a name or a document.
constexpr std::int32_t kErrorNameTooLong = -37;
std::int32_t SetItemName(ItemRecord* item, std::uint8_t* name);
std::int32_t GetItemName(ItemRecord* item, std::uint8_t* out);
// spread 0: the current page's spread; -1: every spread of the view.
ItemRecord* FindItemByName(const std::uint8_t* name, std::uint32_t id, std::int32_t spread);
// The first item whose tagged data (or its story's) holds the tag, searching
// after the item given (null: from the first spread); null when none.
ItemRecord* FindTaggedItem(std::uint32_t tag, ItemRecord* after);

// The walk: flags bit 0 calls the procedure at all, bit 1 passes the live
// items (clear: item copy records, items whose flags word has bit 3 set
// left out), bit 2 visits the master spreads first. Callbacks 37 and 40 go to
// every module before and after each spread; a nonzero answer of the
// procedure stops the walk and is shown as an error alert.
using ItemWalkProcedure = std::int16_t (*)(void* item);
constexpr std::int32_t kCallbackSpreadWalkStart = 37;
constexpr std::int32_t kCallbackSpreadWalkEnd = 40;
void ForEachItem(std::int32_t firstSpread, std::int32_t lastSpread, ItemWalkProcedure procedure,
                 std::uint32_t flags);

// The document's format is below version 10, the runaround type 5 and bit 0
// of its first sub-mode byte set.
std::uint32_t HasOldRunaround(ItemRecord* item);
// A new handle of the group's member pointers (native width) and their
// count; null and 0 when the item is not a group or memory is out.
Handle GetGroupMembersEntry(ItemRecord* group, std::int32_t* outCount);
void RedrawItem(ItemRecord* item);
// Moves the item (a grouped item: its outermost group, which becomes
// current, under the Item tool for the move when another tool is current)
// by the distances, with its members when asked, and brings the window up
// to date at once.
void MoveItemEntry(ItemRecord* item, Fixed dh, Fixed dv, std::uint32_t withMembers);
// Puts the item behind `after` in the stacking list and redraws it.
void MoveItemAfter(ItemRecord* item, ItemRecord* after);
// Stores the unique id and marks the document changed.
void SetItemId(ItemRecord* item, std::uint32_t id);

// The size of an item copy record of the kind (-1: the largest), 0 for a
// kind that has none.
std::int32_t GetItemCopySize(std::int32_t kind);
// Sets bit 3 of the item's flags word from bit 0 of the value; the flags
// word as it was (0 for no item).
std::uint32_t SetItemFlagBit3(ItemRecord* item, std::uint32_t value);

// Anchored items and runarounds. Item arguments may be published item
// copies (they stand for the items they copy); an argument that is no live
// item (or no anchored item where one is asked for) does nothing and
// answers 0, or -50 where the answer is an error code.
//
// Places an item anchored in the box's text with its top-left at (left,
// top); the item's bottom when it moved, 0 when nothing changed.
Fixed MoveAnchoredItem(ItemRecord* box, ItemRecord* item, Fixed left, Fixed top);
// Which 0 the width, 1 the height with runaround outsets, 2 the ascent the
// item takes in its line.
Fixed GetAnchoredItemValue(ItemRecord* item, std::int32_t which, std::int32_t anchorOffset);
// Removes the item with its anchor character.
std::int32_t DeleteAnchoredItem(ItemRecord* item);
// A runaround outset: side 0 top, 1 left, 2 bottom, 3 right.
Fixed GetRunaroundValue(ItemRecord* item, std::int32_t side);
// The outset a shape that is no rectangle uses on every side (the top one).
Fixed GetItemOutsetValue(ItemRecord* item);
// The runaround's reach past the item's shape at its top (v) and left (h);
// -50 for what is no live item or a null result.
std::int32_t GetItemRunaroundOutset(ItemRecord* item, FixedPoint* out);
// Every outset to the value (-288 to 288 points, else -50); the text
// around the item flows again and the document is marked changed.
std::int32_t SetItemOutsetValue(ItemRecord* item, Fixed value);
// Moves the current item by the distances when it may stand there; true
// when it moved.
std::uint32_t NudgeSelection(Fixed dh, Fixed dv);

// Replaces the runaround settings from a 48-byte record laid out as the
// item record's bytes 64 to 111. The item keeps its own path, its purge
// place and its module type; a type that needs a picture on another item,
// a module type or an unknown type is refused with -50. Values are held to
// their ranges; the text around the item flows again.
std::int32_t SetItemRunaroundRecord(ItemRecord* item, const OutlineSettings* record);
// Moves the current item (with its group) so that its shape's top-left
// lands on (h + left, v + top) of its spread (spread 0: whichever it is
// on; another spread: nothing moves) when the placement check lets it
// stand there; true when it moved or already stood there.
std::uint32_t MoveCurrentItemTo(std::int32_t spread, Fixed h, Fixed v, Fixed top, Fixed left);
// Moves a live item of the current document (a grouped item with its
// outermost group) so that the item's shape's top-left lands on (h, v) of
// its spread, as the program's own move does: the placement check, the
// page it lands on taking over its master link or edge flag, the text
// round it rewrapped and the move kept for undo. Anchored items move with
// their text and are refused. 1 when it moved or already stood there, 0
// when refused.
std::uint32_t PlaceItemOnPage(Fixed h, Fixed v, ItemRecord* item);
// The update a changed picture item needs of the text: the runarounds that
// follow its picture (a group's picture boxes too) are taken again and the
// text round it is composed at once (an anchored item's line). The item is
// the current item while this runs and the previous one is current after;
// a picture box's picture flags stay as they were. 1 when done, 0 for what
// is no live item.
std::uint32_t ReflowPictureItem(ItemRecord* item);

void RegisterItemEntries();
