// Item > Delete: deleting an item (a table cell stands for its table) after
// the confirmation the deletion needs, keeping an undo copy in the clipboard
// document and a record of where the item stood.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "platform/fixed.h"

constexpr std::int16_t kCallbackDeleteItemVeto = 62;
constexpr std::int16_t kCallbackDeletionNotice = 141;
constexpr std::int16_t kAlertCaution = 513;
// The clipboard document's spread that holds the undo copy of a deletion.
constexpr std::int16_t kUndoDeletionSpread = 5;

// Told to modules before an item is deleted; a non-zero answer takes over
// (suppresses) the shredding.
struct DeletionCallbackRecord {
    std::uint32_t words[2];
    std::uint16_t answer;
    std::uint8_t confirmed;  // always 1
    std::uint8_t asked;      // 0 for a simple deletion, 1 after the confirmation
    ItemRecord* item;
};

// The undo record of the last deletion: an item record the size of the
// largest, laid out as a text box record: contentReference the page number
// (or the page index for the pasteboard), next the item before it, group the
// parent (or the member that remains of a two-member parent), nextBox and
// previousBox the chain links, geometry the rectangle (a line's two points),
// itemNumber, kind and shape, and these bits of cacheFlags.
constexpr std::uint16_t kUndoRemainingIsGroup = 0x0400;
constexpr std::uint16_t kUndoParentHasParent = 0x0800;
constexpr std::uint16_t kUndoToolSwitched = 0x1000;
constexpr std::uint16_t kUndoParentConstrained = 0x2000;
extern Handle DeletionUndoRecord;
// A table moved, resized or turned through its grid notes in the deletion
// record (made when there is none) whether the change ran under a tool
// other than the Item tool, so that its undo can go back to that tool.
void NoteTableChangeTool(bool otherTool);

// true when the item was deleted; false when a module vetoed or the user
// cancelled (nothing is changed then, chain links included).
bool DeleteItem(ItemRecord* item);

// A deletion of the current item while a path of it is being drawn or its
// points edited deletes the selected points instead: the point editor
// installs that, and until it does such a deletion leaves the item as it is.
// The undo copy goes into a spread of the clipboard document through
// storeUndoCopy (StoreItemInSpread, the clipboard code's); without it no
// copy is made and the deletion asks as one that cannot be undone.
// The last step of a deletion that can be undone is deleteForUndo's (the
// undo code records the item and takes its content out before the item
// goes); without it the item is disposed and nothing is recorded.
struct ItemDeleteHooks {
    bool (*deleteSelectedPathPoints)(ItemRecord* item) = nullptr;
    bool (*storeUndoCopy)(std::int16_t slot, std::int16_t spreadIndex) = nullptr;
    void (*deleteForUndo)(ItemRecord* item) = nullptr;
};
// An installer takes the hooks, sets its own and puts them back.
ItemDeleteHooks GetItemDeleteHooks();
void SetItemDeleteHooks(const ItemDeleteHooks& hooks);
// Cuts the links of root's text boxes that lead outside it, after asking
// once (unless *asked); true when the user cancelled before any cut.
bool CheckChainsBeforeDelete(ItemRecord* root, ItemRecord* group, bool* asked);

// The shredding of a deleted item's screen area: strips of stripWidth pixels
// (a twentieth of the width, at least 5) scrolled down by step pixels (a
// twentieth of the height, at least 5), stripCount of them (a fifth of the
// height, at least 600), each at a pseudo-random left edge within
// lastOffset of the area's left.
struct ShredPlan {
    std::int32_t stripWidth;
    std::int32_t lastOffset;
    std::int32_t stripCount;
    std::int32_t step;
    std::int32_t firstStripLeft;
};
ShredPlan PlanShred(const ShortRect& area, std::uint32_t seed);
// The left edge of the next strip, from the seed it advances.
std::int32_t NextShredStripLeft(std::uint32_t* seed, const ShortRect& area, const ShredPlan& plan);
// The item's area in the document window's port, clipped to the view;
// false when the document has no window or the item is out of view.
bool GetShredArea(ItemRecord* item, ShortRect* out);
// Melts the item's area away strip by strip in the document window, with
// the shredder's sound when there is audio output; the area is then
// invalidated, to be painted without the item.
void ShredItem(ItemRecord* item);
extern std::int32_t ShredCount;  // shreddings started, for tests
