// Anchored items as text composition moves them: the moved-anchor list a
// reflow keeps, placing an item where the composer set its anchor, handing
// items on to the next box of a chain (or hiding them in overflow text),
// moving the items of a range of lines, and pasting an item into text.
// Called by the box composer, vertical alignment, the reflow and Edit > Paste.
#pragma once

#include <cstdint>

#include "model/item.h"

// Bits of an anchored item's item flag word.
constexpr std::uint16_t kAnchorMarked = 0x0001;      // moved, to be redrawn
constexpr std::uint16_t kAnchorHidden = 0x0002;      // its anchor is in no composed text
constexpr std::uint16_t kAnchorAscent = 0x0004;      // aligned with the text ascent
constexpr std::uint16_t kAnchorReassign = 0x0008;    // anchor not yet found in its box's text

constexpr Fixed kOwnerChanged = 0x7FFFFFFF;

// The list of items a reflow moved, each with its bounds before the move.
struct MovedAnchor {
    ItemRecord* item;
    Fixed oldLeft;  // 0x7FFFFFFF: its owner box changed
    Fixed oldTop;
};
void ResetMovedAnchorList();
void DisposeMovedAnchorList();
// Adds the item once; false when the list could not grow (the item is not noted).
bool NoteAnchoredItemMoved(ItemRecord* item, bool ownerChanged);
// From the last entry: with mark, every shown item that changed owner or
// position and belongs to the story being edited is marked for redraw;
// without, the marks are cleared.
void ProcessMovedAnchorList(bool mark);
std::int32_t CountMovedAnchors();
const MovedAnchor* GetMovedAnchors();

// After a box is composed up to endOffset: its items whose anchors went on
// move before the next box's anchored run, or are hidden at the chain's end.
void ReassignAnchoredItems(TextBoxRecord* box, std::int32_t endOffset);
// The rectangle an anchored item takes in the line: a box's stored
// rectangle; for a shape with a path of its own, that path's outer bounds.
FixedRect GetAnchoredItemRect(const ItemRecord* item);
// The anchored item's bounds: a rectangle (shape 5 or 12) its shape
// rectangle, other shapes the bounds of their outline; flag 1 widens them by
// the runaround outsets (all four for rectangles, the first on every side
// otherwise); mapped by the item's own rotation and skew. Flag 2 adds the
// runaround or text-path extent of a text box on a line and of a picture box
// with a clipping or runaround path of more than one point.
constexpr std::uint16_t kAnchoredWithOutsets = 1;
constexpr std::uint16_t kAnchoredWithExtent = 2;
void GetAnchoredItemBounds(ItemRecord* item, FixedRect* out, std::uint16_t flags);
// Which 0 the width and 1 the height of the bounds with runaround outsets;
// 2 the ascent the item takes in its line (an item aligned with the text
// ascent takes that of the first ordinary character after its anchor, found
// in the story of the box that holds it; any other the bounds' height less
// its base offset plus its top outset, or for a turned item the height with
// outsets); 0 for any other which.
Fixed GetAnchoredItemMetric(ItemRecord* item, int which, std::int32_t anchorOffset);
// A text box on a line or a clipped picture: it draws beyond its
// rectangle, so moving or removing it repaints where it stood.
bool ShowsBeyondItsRectangle(ItemRecord* item);
// The left and top outsets the item keeps before its bounds in a line.
Fixed AnchoredLeftOutset(const ItemRecord* item);
Fixed AnchoredTopOutset(const ItemRecord* item);

// Places the item with its top-left at (left, top) for an anchor set in the
// box's lines: shown again, relinked to the box, moved. The item's bottom
// when it moved, was relinked or shown again; 0 when nothing changed.
Fixed PlaceAnchoredItem(TextBoxRecord* box, ItemRecord* item, Fixed left, Fixed top);
// Moves the items whose anchors lie in [from, to) by dv.
void MoveAnchoredItemsBy(TextBoxRecord* box, std::int32_t from, std::int32_t to, Fixed dv);
// Detaches and disposes every anchored item of every box of the box's chain.
void DetachAllAnchoredItems(TextBoxRecord* box);
// Copies the anchored items of the source box and of the following boxes of
// its chain (following links held as numbers when asked) into the target
// document, directly before the target box, in their order, and counts them
// into it. False at the first copy that fails; those made stay.
bool CopyAnchoredItems(std::int16_t targetDocument, TextBoxRecord* sourceBox, std::int16_t sourceDocument,
                       TextBoxRecord* targetBox, bool byUnresolvedLinks);
// The storage estimate (EstimateItemDataSize) of the items anchored in
// [from, to) of the box's story, or of the items of every box of its chain.
std::int32_t MeasureAnchoredItemsInRange(TextBoxRecord* box, std::int32_t from, std::int32_t to);
std::int32_t MeasureChainAnchoredItems(TextBoxRecord* box);
// Drops what an item's place decides: for a group that of each member, for
// a text box that of each anchored item: picture boxes their picture
// caches, others their outset bounds; the transforms and bounds of all.
void ClearAnchoredItemCaches(ItemRecord* item);
// Appends an item to a growable handle of item pointers (made when null);
// false when it could not grow (the list is unchanged).
bool AppendItemToList(Handle* list, ItemRecord* item);
// Draws the items of such a list from the last to the first. Printing or
// offscreen: each item that is not kept off the printout, with its blend.
// On screen (with prepareSelection the selection's look is noted first):
// each item with its selection look, clipped to the port's clip as it was.
void DrawItemList(Handle list, bool prepareSelection);

// Anchors the item, which stands before the box, at the story offset (-1:
// in place of the selection, deleted, or at the caret, and then the caret
// goes after the anchor and the text is reflowed): its runaround becomes its
// own shape, the story gives it an id and the box counts it. Typed, the
// selection goes aside for Undo and the anchor counts as pasted text.
// 0, or the error that left the text as it was.
std::int16_t AnchorItemInText(TextBoxRecord* box, ItemRecord* item, std::int32_t offset, bool asTyped);

// Messages of string list 502 for Edit > Paste into text.
constexpr std::int16_t kMessageCannotAnchor = 37;
constexpr std::int16_t kMessageAutomaticMasterBox = 40;
constexpr std::int16_t kMessageNestedAnchor = 46;
// Whether the first item of the source spread may be pasted as an anchored
// item into the current text box: 0, or the message to show.
std::int16_t CheckAnchoredPaste(ItemRecord* item, TextBoxRecord* box, bool masterAutomaticBox);

// Removes an anchored item together with its anchor character.
void DeleteAnchoredItemFromText(ItemRecord* item);
