// Master pages in use: the master view round trip (an unchanged snapshot of
// the master is kept while it is edited; leaving carries new, changed and
// deleted master items to every page based on the master and spares the
// copies changed on their pages), applying a master to a range of pages
// (Keep Changes or Delete Changes for the copies changed on a page), and
// adding and deleting masters.
#pragma once

#include <cstdint>

#include "model/spread.h"

constexpr std::int32_t kMaxMasterSpreads = 129;
// The document preference "Master Page Items": set is Delete Changes.
constexpr std::uint16_t kPreferenceDeleteChanges = 0x0400;

// Set whenever a procedure adds, replaces or deletes a page item.
extern bool MasterPageItemsChanged;

// Shows the master (its index) for editing, keeping a snapshot of it.
bool EnterMasterView(std::uint16_t master);
// Numbers the master's new items and carries its changes to its pages; 0,
// or -108 when scratch room ran out for a copy (pages already changed stay).
// A master that does not validate stays shown and its message is returned.
std::int16_t LeaveMasterView();
// The shown master's automatic text boxes must stand on their own master
// pages, its chains and groups each on one master page: 0, or message 49
// (chains) or 50 (groups) with the offending item (a group's outermost
// group) made current.
std::int16_t ValidateMasterPage(bool showAlert);
void NumberMasterItems(SpreadRecord* master);

// Gives pages first..last the master (0: the blank master of each page's
// kind; negative: the same and recompose at the end); a negative count
// re-applies each page's own master to the pages whose side changed.
// false when scratch room ran out for some page (that page keeps its master).
bool ApplyMasterToPages(std::int16_t master, std::int16_t firstPage, std::int16_t lastPage, std::int16_t count);

// A new master after the last one: blank (of the kind newPageMaster names,
// -1 single or -2 facing) or a duplicate of master newPageMaster.
bool AddMasterPage(bool withAutomaticTextBox);
// Deletes the master (negative: the same, then recomposes); its pages get the
// blank master of its kind. The blank masters 1 and 2 are never deleted.
bool DeleteMasterPage(std::int16_t master);
