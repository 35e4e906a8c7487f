// Page operations: inserting pages (joining the anchor's spread or making new
// spreads, with the master applied and automatic text boxes chained),
// deleting ranges of pages with their items, moving ranges of pages, and
// copying pages with their items and text chains into another document.
// Every one of them either completes or leaves the document as it was, and
// ends renumbered, re-laid and (unless told otherwise) re-paired.
// Called by the page dialogs, the Document Layout palette, page dragging,
// master view and plug-in modules.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "model/spread.h"

// Insertion flags.
constexpr std::uint16_t kInsertIntoAnchorSpread = 0x01;
constexpr std::uint16_t kInsertBefore = 0x02;
constexpr std::uint16_t kInsertNewSpreads = 0x04;
constexpr std::uint16_t kInsertApplyMaster = 0x08;
constexpr std::uint16_t kInsertNoRepair = 0x10;
constexpr std::uint16_t kInsertLeftwards = 0x20;
constexpr std::uint16_t kInsertPairFromFirst = 0x40;
constexpr std::uint16_t kInsertNumberGroups = 0x80;
constexpr std::uint16_t kDeleteNoReflow = 0x100;

// Module callbacks told of page changes (137 may veto a deletion).
constexpr std::int16_t kCallbackDeletePages = 137;
constexpr std::int16_t kCallbackInsertPages = 145;
constexpr std::int16_t kCallbackMovePages = 146;

struct PageCallbackRecord {
    std::uint32_t words[2];
    std::int16_t first;
    std::int16_t last;
    std::int16_t target;
    std::uint16_t flags;
    ItemRecord* textBox;
    std::uint8_t cancel;
};

// Inserts |count| pages after page position (before page position + 1 with
// kInsertBefore; position 0 with it inserts before page 1). The automatic
// text boxes of the new pages join the chain of textBox when one is given.
// false when refused (2000 pages) or a step failed; the document is then as
// it was before the call.
bool InsertPages(std::int16_t position, std::int16_t count, std::uint16_t flags, TextBoxRecord* textBox);
// Brackets a run of insertions (a flow of text adding its pages): the pages
// are renumbered and the pasteboard laid out once, when the outermost run
// ends, not after every page. Page numbers hold throughout.
void BeginPageInsertionRun();
void EndPageInsertionRun();
// |count| new one-page spreads after document spread index (0: first).
bool InsertEmptySpreads(std::int16_t index, std::int16_t count);
// Copies the master page (0 left, 1 right) onto the page with its items;
// *autoBox is the copy of its automatic text box. false without scratch room.
bool ApplyMasterToNewPage(SpreadRecord* master, SpreadRecord* spread, std::int16_t masterIndex,
                          std::int16_t pageIndex, TextBoxRecord** autoBox);

// Deletes pages first..last with their items. false when a module vetoed,
// the range is outside the document, or it holds every page.
bool DeletePages(std::int16_t first, std::int16_t last, std::uint16_t flags);
void DeletePageItems(std::int16_t first, std::int16_t last);
bool GetWholeSpreadRange(std::int16_t first, std::int16_t last, std::uint16_t* firstSpread,
                         std::uint16_t* lastSpread);
// Moves pages first..last after page target (before target + 1 with
// kInsertBefore). false when nothing could be moved (the document is then
// unchanged).
bool MovePages(std::int16_t first, std::int16_t last, std::int16_t target, std::uint16_t flags);
void ReversePageEntries(SpreadRecord* spread, std::int16_t from, std::int16_t to);
// Reorders pages inside one spread: the page at `from` takes the place of
// the page at `to`, the pages between give way by one page width, and the
// items on them move with their pages.
void MovePagesWithinSpread(SpreadRecord* spread, const PageLocation& from, const PageLocation& to, std::uint16_t flags);

// Copies the listed source pages (absolute numbers, in order) to follow the
// destination page of the destination document. Text chains through the
// pages are rebuilt among the copies; a chain whose first boxes stay
// behind gets a copy of the whole story. false (with the destination as it
// was) when scratch room, memory or the 2000-page limit stop it.
bool CopyPagesToDocument(std::int16_t sourceSlot, std::int16_t destinationSlot,
                         const std::vector<std::int16_t>& sourcePages, std::int16_t destinationPage,
                         std::uint16_t flags);
// Copies a spread's page settings and all its items into another spread of
// the same page count (of the same or another document), behind its items;
// text chains among the copies are linked as among their sources, and
// between documents styles, colours, H&Js and dashes are mapped. The copies
// of the automatic text boxes of its first page and of its other page come
// back in *leftBox and *rightBox. false, with nothing copied, when the page
// counts differ or scratch room or memory stop it.
bool CopySpreadItems(std::int16_t sourceSlot, SpreadRecord* source, std::int16_t destinationSlot,
                     SpreadRecord* destination, TextBoxRecord** leftBox, TextBoxRecord** rightBox);
// True when every linked text box in the group has its whole chain inside
// the selection; otherwise message 45 is reported (unless QuietLinkCheck).
bool CheckGroupLinksCopyable(ItemRecord* group, ItemRecord* selection);
extern bool QuietLinkCheck;

// Shared with master pages: copies of the items on a page of a spread
// (pageIndex -1: all), behind the target's last item and moved by distance,
// groups with their members; (source, copy) pairs are added to copies. Text
// box copies keep their sources' chain links for the caller to relink.
// numberedChains: the caller holds the source's chains as numbers
// (NumberChainBoxes, ChainLinksToNumbers); the copies of chains' first boxes
// then get the items anchored in their chains from GiveChainHeadsTheirItems,
// once the source's links are back.
// false, with nothing left of the copies, when memory is out.
bool CopyPageItems(std::int16_t sourceSlot, SpreadRecord* source, std::int16_t sourceIndex, std::int16_t targetSlot,
                   SpreadRecord* target, Fixed distance, std::map<ItemRecord*, ItemRecord*>& copies,
                   bool numberedChains = false);
void GiveChainHeadsTheirItems(const std::map<ItemRecord*, ItemRecord*>& copies, std::int16_t targetSlot);
// Links the copies of chained boxes as their sources are linked (a group
// or a master spread copied with its source's links still pointers); a copy
// whose source's chain starts with a box not copied heads a chain of its
// own with the whole story and copies of the items anchored in it. false
// when such a copy could get no story at all (out of memory).
bool LinkCopiesAsTheirSources(const std::map<ItemRecord*, ItemRecord*>& copies, std::int16_t targetSlot);

// Chains held as numbers while pages are copied: every chain of the
// document spreads gets a chain number, every box after a chain's first a
// sequence number (in contentReference, counted along the chain), and the
// next-box links become the successors' sequence numbers. The counters run
// on from one document to the next, so that numbers never collide; they
// are 32-bit, as two documents at the page and item limits hold more
// chained boxes than 16 bits count.
void NumberDocumentChains(std::uint32_t* sequence, std::uint32_t* chain);
void DocumentChainLinksToNumbers();
// The chain number of a box while chains are numbered, 0 otherwise; a copy
// is given its source's.
std::uint32_t GetChainNumber(const TextBoxRecord* box);
void SetChainNumber(const TextBoxRecord* box, std::uint32_t number);
// Forgets every chain number (the numbering is over).
void EndChainNumbering();
// Of the boxes (null entries are skipped): the one with a chain number and
// no previous box, else the one with a chain number and the smallest
// positive sequence number; null when there is none.
TextBoxRecord* FindNextChainBox(TextBoxRecord* const* boxes, std::size_t count);
// Rebuilds the current document's numbered chains: the boxes of one chain
// number are linked in the order of their sequence numbers; a first box
// whose predecessor stayed behind heads a chain of its own with a copy of
// the source chain's whole story (through the style maps under way from
// sourceSlot). With `copies`, only the boxes in it (copiesOnly) or only
// those outside it are relinked, so that copies made within one document
// form chains of their own beside their sources. false when such a box
// could get no story at all (out of memory).
bool RelinkCopiedChains(std::int16_t sourceSlot, const std::set<ItemRecord*>* copies = nullptr,
                        bool copiesOnly = false);
// The last message of string list 502 reported by a page or item operation.
extern std::int16_t LastModelMessage;
// Reports such a message: it becomes LastModelMessage and goes to the
// reporter the program installs (which shows it); without one it is only kept.
using ModelMessageReporter = void (*)(std::int16_t message);
void ReportModelMessage(std::int16_t message);
void SetModelMessageReporter(ModelMessageReporter reporter);
