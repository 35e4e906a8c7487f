#include "model/master_chains.h"

#include <vector>

#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/master_compare.h"
#include "text/text_chain.h"

namespace {

std::int16_t PageNumberOf(ItemRecord* item) {
    PageLocation location;
    LocateItemPage(&location, item, true);
    return static_cast<std::int16_t>(location.pageNumber);
}

std::vector<TextBoxRecord*> ChainOf(TextBoxRecord* box) {
    std::vector<TextBoxRecord*> chain;
    for (TextBoxRecord* cursor = GetChainHead(box); cursor; cursor = TextBoxAt(cursor->nextBox)) {
        chain.push_back(cursor);
        if (chain.size() > 100000) break;
    }
    return chain;
}

std::uint16_t NumberOf(ItemRef ref) {
    const ItemRecord* item = ItemAt(ref);
    return item ? item->masterItemNumber : 0;
}

// The page's copy of a master box, when it may be linked anew.
TextBoxRecord* RelinkableCopy(SpreadRecord* spread, std::uint16_t number, std::int16_t pageIndex) {
    auto* box = AsTextBox(FindItemByMasterNumber(spread, number, pageIndex, 0));
    return box && !HasMark(box, kMarkChainKept) ? box : nullptr;
}

// Links first before second unless they already are, cutting what stands in
// the way; never into a loop.
void LinkBefore(TextBoxRecord* first, TextBoxRecord* second) {
    if (!first || !second || first == second || first->nextBox == RefOf(second)) return;
    if (GetChainHead(first) == GetChainHead(second)) return;
    if (first->nextBox != kNoItem) UnlinkTextBox(first, 2, true);
    if (second->previousBox != kNoItem) UnlinkTextBox(second, 1, true);
    LinkTextBoxes(first, second);
}

}  // namespace

void MarkMasterTextBoxes(std::uint16_t master) {
    DocumentSettings& s = CurrentDocument->settings;
    for (std::int32_t d = 0; d < s.documentSpreadCount; d++) {
        SpreadRecord* spread = GetSpreadListEntry(s.masterSpreadCount + d);
        if (!spread || RefOf(spread) == CurrentDocument->masterViewState) continue;
        bool based = false;
        for (std::int32_t i = 0; i < CountSpreadPages(spread); i++) based = based || GetPageEntry(spread, i)->master == master;
        if (!based) continue;
        for (ItemRecord* item = ItemAt(spread->next); item; item = ItemAt(item->next)) {
            if (AsTextBox(item) && item->masterItemNumber != 0) SetMark(item, kMarkChainKept, true);
        }
    }
}

bool ChainCrossesPages(TextBoxRecord* box, bool byPage) {
    if (!box) return false;
    const std::int16_t page = PageNumberOf(box);
    for (TextBoxRecord* other : ChainOf(box)) {
        if (byPage ? PageNumberOf(other) != page : other->spread != box->spread) return true;
    }
    return false;
}

bool ChainHasLocalBox(TextBoxRecord* box) {
    if (!box) return false;
    for (TextBoxRecord* other : ChainOf(box)) {
        if (other->masterItemNumber == 0) return true;
    }
    return false;
}

bool SameChainLinks(ItemRecord* masterItem, ItemRecord* pageItem) {
    TextBoxRecord* master = AsTextBox(masterItem);
    TextBoxRecord* page = AsTextBox(pageItem);
    if (!master || !page) return true;
    if (ChainCrossesPages(master, true) || ChainCrossesPages(page, true)) return false;
    if ((master->previousBox == kNoItem) != (page->previousBox == kNoItem)) return false;
    if ((master->nextBox == kNoItem) != (page->nextBox == kNoItem)) return false;
    return NumberOf(master->nextBox) == NumberOf(page->nextBox) &&
           NumberOf(master->previousBox) == NumberOf(page->previousBox);
}

void DecideChainRebuild(SpreadRecord* master, SpreadRecord* snapshot, SpreadRecord* pageSpread, std::int16_t pageIndex,
                        std::int16_t side, ItemRecord* automaticBox) {
    std::vector<TextBoxRecord*> heads;
    for (ItemRecord* item = ItemAt(pageSpread->next); item; item = ItemAt(item->next)) {
        TextBoxRecord* box = AsTextBox(item);
        if (!box || box->masterItemNumber == 0 || !HasMark(box, kMarkChainKept) || box->previousBox != kNoItem) continue;
        PageLocation location;
        LocateItemPage(&location, box, true);
        if (location.pageNumber >= kOnNoPage || location.pageIndex != pageIndex) continue;
        if (ChainCrossesPages(box, true) || ChainHasLocalBox(box)) continue;
        // The copy of the automatic text box keeps its chain whatever the master does.
        if (automaticBox && box->masterItemNumber == automaticBox->masterItemNumber) continue;
        heads.push_back(box);
    }
    for (TextBoxRecord* head : heads) {
        const std::vector<TextBoxRecord*> chain = ChainOf(head);
        bool keep = false;
        // Linked as the old master was?
        for (TextBoxRecord* box : chain) {
            ItemRecord* old = FindItemByMasterNumber(snapshot, box->masterItemNumber, side, 0);
            if (!old || !SameChainLinks(old, box)) {
                keep = true;
                break;
            }
        }
        if (!keep) {
            // Linked as the new master is: nothing to rebuild.
            keep = true;
            for (TextBoxRecord* box : chain) {
                ItemRecord* now = FindItemByMasterNumber(master, box->masterItemNumber, side, 0);
                if (!now) continue;
                if (!SameChainLinks(now, box)) {
                    keep = false;
                    break;
                }
            }
        }
        if (!keep) {
            // The new master chain must find its copies on the page, free to be
            // relinked and holding no text of their own the user typed.
            auto* start = AsTextBox(FindItemByMasterNumber(master, head->masterItemNumber, -1, 0));
            TextBoxRecord* masterHead = start ? GetChainHead(start) : nullptr;
            if (masterHead && masterHead->nextBox != kNoItem) {
                Handle story = kNoHandle;
                for (TextBoxRecord* masterBox = masterHead; masterBox && !keep; masterBox = TextBoxAt(masterBox->nextBox)) {
                    auto* pageBox = AsTextBox(FindItemByMasterNumber(pageSpread, masterBox->masterItemNumber, pageIndex, 0));
                    if (!pageBox) {
                        if (FindItemByMasterNumber(snapshot, masterBox->masterItemNumber, -1, 0)) keep = true;
                        continue;
                    }
                    if (ChainCrossesPages(pageBox, true) || ChainHasLocalBox(pageBox)) {
                        keep = true;
                        break;
                    }
                    if (story == kNoHandle) {
                        story = pageBox->content;
                    } else if (pageBox->content != story && GetStoryLength(pageBox->content) > 0) {
                        const bool linked = pageBox->previousBox != kNoItem || pageBox->nextBox != kNoItem;
                        ItemRecord* old = FindItemByMasterNumber(snapshot, pageBox->masterItemNumber, -1, 0);
                        if (linked || !MasterContentEqual(old, pageBox, false)) keep = true;
                    }
                    if (masterBox->nextBox == kNoItem) break;
                }
            }
        }
        for (TextBoxRecord* box : chain) {
            if (box->masterItemNumber != 0) SetMark(box, kMarkChainKept, keep);
        }
        if (!keep) SplitTextChain(head);
    }
}

TextBoxRecord* SplitTextChain(TextBoxRecord* box) {
    while (box && box->nextBox != kNoItem) {
        TextBoxRecord* next = TextBoxAt(box->nextBox);
        UnlinkTextBox(box, 2, true);
        box = next;
    }
    return box;
}

void RelinkPageChains(SpreadRecord* master, SpreadRecord* pageSpread, std::int16_t pageIndex) {
    std::vector<TextBoxRecord*> boxes;
    for (ItemRecord* item = ItemAt(pageSpread->next); item; item = ItemAt(item->next)) {
        TextBoxRecord* box = AsTextBox(item);
        if (!box || box->masterItemNumber == 0 || HasMark(box, kMarkChainKept)) continue;
        PageLocation location;
        LocateItemPage(&location, box, true);
        if (location.pageNumber < kOnNoPage && location.pageIndex == pageIndex) boxes.push_back(box);
    }
    for (TextBoxRecord* box : boxes) {
        LinkLikeMasterChain(box, AsTextBox(FindItemByMasterNumber(master, box->masterItemNumber, -1, 0)), false);
    }
}

void LinkLikeMasterChain(TextBoxRecord* pageBox, TextBoxRecord* masterBox, bool keepLinks) {
    if (!pageBox || !masterBox) return;
    PageLocation location;
    LocateItemPage(&location, pageBox, true);
    const auto pageIndex = static_cast<std::int16_t>(location.pageIndex);
    SpreadRecord* spread = SpreadAt(pageBox->spread);
    TextBoxRecord* next = nullptr;
    if (NumberOf(masterBox->nextBox) != 0) next = RelinkableCopy(spread, NumberOf(masterBox->nextBox), pageIndex);
    if (next) LinkBefore(pageBox, next);
    else if (!keepLinks && pageBox->nextBox != kNoItem) UnlinkTextBox(pageBox, 2, true);
    TextBoxRecord* previous = nullptr;
    if (NumberOf(masterBox->previousBox) != 0) previous = RelinkableCopy(spread, NumberOf(masterBox->previousBox), pageIndex);
    if (previous) LinkBefore(previous, pageBox);
    else if (!keepLinks && pageBox->previousBox != kNoItem) UnlinkTextBox(pageBox, 1, true);
}
