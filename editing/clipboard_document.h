// The clipboard document (slot 25) and items carried between documents.
// Items never go to the system clipboard: Copy keeps a copy in a holder
// spread of the clipboard document, Paste copies it back into the current
// document where it fits, and the same transfer carries items dragged to
// another window and the undo copy of a deletion. Colours, style sheets,
// H&Js and dash styles travel with the items, matched by name or added.
//
// The Edit commands, item deletion, dragging, Duplicate, undo and the
// plug-in host call it.
#pragma once

#include <cstdint>
#include <string>

#include "model/item.h"
#include "platform/fixed.h"

// Holder spreads of the clipboard document (the master spread is 0).
constexpr std::int16_t kItemClipboardSpread = 1;
constexpr std::int16_t kParagraphScratchSpread = 4;
constexpr std::int16_t kDeletedItemSpread = 5;
constexpr std::int16_t kScratchItemSpread = 6;

// Messages of a paste that does not fit.
constexpr std::int16_t kMessageItemTooBig = 34;
constexpr std::int16_t kMessageDocumentTooSmall = 35;
constexpr std::int16_t kMessageActiveBoxTooSmall = 36;

// Replaces what that spread of the document holds with a copy of the
// current item (from the clipboard document itself: the item clipboard's
// item). The copy is made first, so a copy that fails leaves the spread,
// the text clipboard and the system clipboard as they were. For the item
// clipboard it also empties the text clipboard and the system clipboard
// and sets the clipboard kind to items. False when the chain check refuses
// the item or the copy cannot be made.
bool StoreItemInSpread(std::int16_t slot, std::int16_t spreadIndex);
// The label of the library entry whose item the item clipboard holds (empty
// when none); a copy of other items into the item clipboard empties it.
// Not built: the libraries that set it when an entry is copied or cut and
// read it when the entry is pasted into a library.
extern std::string ClipboardLibraryLabel;
// The item kept in that spread (its front item's outermost group), or null.
ItemRecord* GetScratchSpreadItem(std::int16_t slot, std::int16_t spreadIndex);

// What callers of PasteItemsFromSpread may set beforehand (cleared after
// each paste): the page whose spread receives the item (0: the current
// page), the item to insert it after (null: the front of that spread), and
// the drop point of a drag from another window.
extern std::int16_t PastePageNumber;
extern ItemRecord* PasteInsertAfter;
extern bool PasteAtDropPoint;
extern FixedPoint PasteDropPoint;
// Copies the item (none given: the first item of the spread) of the source
// document into the current document and selects it. From the clipboard
// document the copy goes as close to the middle of the visible part of the
// spread as it can; a copy that does not fit reports 34, 35 or 36 and
// nothing changes. Item pastes cannot be undone.
void PasteItemsFromSpread(std::int16_t sourceSlot, std::int16_t spreadIndex, ItemRecord* item);

// One item (a group with its members) copied into the target document
// after insertAfter, with its show mark set from the current document and,
// between documents, its colours, style sheets, H&Js and dash styles made
// the target's (withDefaults: through the tables of the move; clear, the
// copy keeps its numbers). With keepChain a chained text box, its chain
// held as numbers by the caller, keeps them (raised by kChainCopyMark on
// its own spread) for the caller to relink. The copy, or null when it
// could not be made.
ItemRecord* TransferItemToDocument(std::int16_t sourceSlot, ItemRecord* item, std::int16_t targetSlot,
                                   ItemRecord* insertAfter, bool withDefaults, bool keepChain);
// Sets the show-mode mark of the item and, for a group, of all its members.
void SetItemShowMark(ItemRecord* item, bool on);
// Gives the clipboard document its holder spreads, each with a text box,
// when it has none yet (start-up, after the document table).
bool BuildClipboardHolders();
// Empties the paragraph attributes dialog's scratch text box.
void ClearParagraphScratchBox();
