// Least versions of the page conversion and the changed-item redraw.
#include "editing/seam_edit_measure.h"

#include "model/document.h"
#include "model/item_invalidation.h"
#include "model/spread.h"

void PasteboardToPagePoint(Fixed* h, Fixed* v) {
    if (CurrentDocument == nullptr) return;
    SpreadRecord* spread = GetSpreadByIndex(CurrentDocument->currentSpread);
    const PageEntry* first = spread ? GetPageEntry(spread, 0) : nullptr;
    if (first == nullptr) return;
    *h -= first->rect.left;
    *v -= first->rect.top;
    const Fixed width = first->rect.right - first->rect.left;
    if (width <= 0) return;
    while (*h >= width) *h -= width;
}

void RedrawChangedItem(ItemRecord* item, std::int16_t changeKind) {
    if (item == nullptr) return;
    InvalidateItem(item, 0, item->kind == kItemTextBox || item->kind == kItemGroup);
    (void)changeKind;
}
