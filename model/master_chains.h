// Text chains of master-based pages: which page chains still run as their
// master's did (and so follow the master's new links) and which the user
// changed (and so keep theirs), cutting chains for rebuilding, and linking a
// page's copies of master boxes as the master boxes are linked.
#pragma once

#include <cstdint>

#include "model/spread.h"

// Working marks on items while master changes are carried to pages (bits
// of cacheFlags; they mean nothing outside one run).
constexpr std::uint16_t kMarkChainKept = 0x0100;        // a page box's chain links stay as they are
constexpr std::uint16_t kMarkDeletedFromMaster = 0x0200; // a snapshot item whose master item is gone
constexpr std::uint16_t kMarkUnchanged = 0x0400;         // a constrained member that still equals its master item
inline bool HasMark(const ItemRecord* item, std::uint16_t mark) { return item && (item->cacheFlags & mark) != 0; }
inline void SetMark(ItemRecord* item, std::uint16_t mark, bool on) {
    if (!item) return;
    item->cacheFlags = static_cast<std::uint16_t>(on ? item->cacheFlags | mark : item->cacheFlags & ~mark);
}

// The chain-kept mark on every text box with a master item number on a
// document spread any page of which is based on the master.
void MarkMasterTextBoxes(std::uint16_t master);
// True when a box of the chain stands on another absolute page (byPage) or
// another spread than the box; false for anything but a text box.
bool ChainCrossesPages(TextBoxRecord* box, bool byPage);
// True when the box or a box before or after it has master item number 0.
bool ChainHasLocalBox(TextBoxRecord* box);
// A master box and a page box are linked alike: the same presence of
// neighbours, with the same master item numbers, both chains on one page.
bool SameChainLinks(ItemRecord* masterBox, ItemRecord* pageBox);
// Decides for each master-based chain head on the page whether its chain
// keeps its links or is cut into single boxes to be rebuilt like the new
// master's chain.
void DecideChainRebuild(SpreadRecord* master, SpreadRecord* snapshot, SpreadRecord* pageSpread, std::int16_t pageIndex,
                        std::int16_t side, ItemRecord* automaticBox);
// Cuts the chain after the box and after every box that follows; the last box.
TextBoxRecord* SplitTextChain(TextBoxRecord* box);
// The page's master boxes without the chain-kept mark are linked as the master's.
void RelinkPageChains(SpreadRecord* master, SpreadRecord* pageSpread, std::int16_t pageIndex);
void LinkLikeMasterChain(TextBoxRecord* pageBox, TextBoxRecord* masterBox, bool keepLinks);
