#include "model/item_checks.h"

#include "model/document.h"

bool IsItemLocked(const ItemRecord* item) { return item && (item->flags & kItemFlagLocked) != 0; }

bool IsInSameTextChain(const ItemRecord* box, const ItemRecord* other) {
    if (!box || !other || box->kind != kItemTextBox || other->kind != kItemTextBox) return false;
    if (box == other) return true;
    // A chain is finite, but a damaged one may loop: stop once every box could have been seen.
    constexpr int kLongestChain = 1 << 16;
    const auto* start = static_cast<const TextBoxRecord*>(box);
    int steps = 0;
    for (auto* b = static_cast<const TextBoxRecord*>(ItemAt(start->nextBox)); b && steps < kLongestChain;
         b = static_cast<const TextBoxRecord*>(ItemAt(b->nextBox)), steps++)
        if (b == other) return true;
    steps = 0;
    for (auto* b = static_cast<const TextBoxRecord*>(ItemAt(start->previousBox)); b && steps < kLongestChain;
         b = static_cast<const TextBoxRecord*>(ItemAt(b->previousBox)), steps++)
        if (b == other) return true;
    return false;
}
