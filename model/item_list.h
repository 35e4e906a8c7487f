// Item lists: the stacking order of a spread, its group list and the text
// chains of linked boxes.
//
// A spread's items form one singly linked list headed by the spread record:
// the first item is the front-most and is drawn last. Items anchored in text
// stand directly before (in front of) their text box. Groups are not in the
// stacking list but in the spread's group list; members stay in the stacking
// list. Called by drawing, hit testing, editing, copying and file code.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "model/item.h"

ItemRecord* GetNextItem(ItemRecord* item, bool skipAnchored);
ItemRecord* GetPreviousItem(ItemRecord* item, bool skipAnchored);
ItemRecord* GetSpreadFirstItem(std::int16_t spreadIndex, bool skipAnchored);
ItemRecord* GetSpreadFirstObject(std::int16_t spreadIndex);
ItemRecord* GetSpreadLastItem(SpreadRecord* spread, std::int16_t spreadIndex);
// A spread's stacking list read once, for walks from the back to the front:
// Previous answers what GetPreviousItem answers, without walking the list
// from its head for every item. Valid while the list does not change.
class StackingListIndex {
public:
    explicit StackingListIndex(SpreadRecord* spread);
    ItemRecord* Previous(ItemRecord* item, bool skipAnchored) const;

private:
    ItemRecord* RawPrevious(ItemRecord* item) const;
    SpreadRecord* spread_;
    std::vector<ItemRecord*> items_;
    std::unordered_map<const ItemRecord*, std::size_t> positions_;
};
ItemRecord* GetOutermostGroup(ItemRecord* item);
// The outermost group that holds the item, stopping below a selection of
// several items (a temporary group); the item itself when it is in none.
ItemRecord* GetOutermostGroupBelowSelection(ItemRecord* item);
// The text box whose text holds an anchored item; the item itself when it
// is not anchored.
ItemRecord* FindAnchorOwnerBox(ItemRecord* item);

// Moves an item (with the items anchored in it) directly behind `after`, to
// the front of a spread when `after` is the spread record, or a group (with
// its members) to after's spread.
void RelinkItemAfter(ItemRecord* item, ItemRecord* after);
// Moves the anchored items of the box (with wholeChain, of every following
// box of its chain too) directly behind `after` (first in the spread when it
// is the spread record), keeping their order and the boxes' counts; for a
// box that changes its place in the stacking order. Nothing moves when
// `after` is one of them.
void RelinkAnchoredItems(TextBoxRecord* box, ItemRecord* after, bool wholeChain);
// Takes the item alone out of its spread's stacking list (a group out of the
// group list); false when it was in neither.
bool UnlinkItem(ItemRecord* item);
// Makes the item a member of the box's constrained group, making one when
// the box has none.
void ConstrainItemInBox(ItemRecord* item, ItemRecord* box);

// Chain links held as numbers while a set of items is copied or written.
// The container is a spread (its whole list), a group (its members, with
// descent) or a single item.
std::int32_t NumberChainBoxes(SpreadRecord* spread, ItemRecord* container, std::int32_t firstNumber);
// Added to the numbers of a copy made on its source's own spread, so that
// the copies of a chain link up among themselves.
constexpr std::int32_t kChainCopyMark = 10000;
void ChainLinksToNumbers(SpreadRecord* spread, ItemRecord* container);
// Turns numbered links back into references; without a search container the
// continuing boxes of every spread of the current view are indexed; a page
// number other than 65535 stops a chain at its first box off that page.
void RelinkTextChains(ItemRecord* container, ItemRecord* searchContainer, std::uint16_t pageNumber);
TextBoxRecord* FindChainStartForStory(Handle story);
TextBoxRecord* FindNextChainBoxByNumber(TextBoxRecord* box);
TextBoxRecord* FindChainBoxByNumber(ItemRecord* container, std::int32_t number);
