#include "editing/model_services_editing.h"

#include <algorithm>

#include "geometry/items/item_bounds.h"
#include "geometry/model_services_geometry.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/item_transfer.h"
#include "model/new_document.h"
#include "model/page_operations.h"
#include "model/spread.h"
#include "shell/model_services_shell.h"

namespace {

// The spread of that index in the slot's document, made (without pages of
// its own use) when the document has fewer spreads; nullptr when memory is out.
SpreadRecord* ScratchSpread(std::int16_t spreadIndex) {
    if (CurrentDocument->spreadList == kNoHandle) CurrentDocument->spreadList = AllocateHandle(0);
    if (CurrentDocument->spreadList == kNoHandle) return nullptr;
    // An empty handle gets a block before it can grow.
    if (GetHandleSize(CurrentDocument->spreadList) == 0) ReallocateHandleData(CurrentDocument->spreadList, 0);
    // The clipboard document may hold no spreads yet: whatever its master
    // count says, the entries after the masters are its spreads.
    while (CountSpreadListEntries() < CurrentDocument->settings.masterSpreadCount + spreadIndex) {
        DocumentSettings& s = CurrentDocument->settings;
        const std::int32_t count = CountSpreadListEntries();
        if (!ResizeHandle(CurrentDocument->spreadList, (count + 1) * static_cast<std::int32_t>(sizeof(ItemRef)))) {
            return nullptr;
        }
        SpreadRecord* spread = NewSpreadRecord(s.spreadHeight, s.spreadWidth, static_cast<std::int16_t>(count), false, false);
        if (!spread) {
            ResizeHandle(CurrentDocument->spreadList, count * static_cast<std::int32_t>(sizeof(ItemRef)));
            return nullptr;
        }
        DerefHandleAs<ItemRef>(CurrentDocument->spreadList)[count] = RefOf(spread);
    }
    DocumentSettings& settings = CurrentDocument->settings;
    settings.documentSpreadCount = static_cast<std::int16_t>(CountSpreadListEntries() - settings.masterSpreadCount);
    return GetSpreadByIndex(spreadIndex);
}

void EmptySpread(SpreadRecord* spread) {
    while (ItemRecord* group = ItemAt(spread->firstGroup)) DissolveGroup(AsGroup(group));
    while (ItemRecord* item = GetNextItem(spread, false)) {
        // Anchored items go with their text box.
        if (item->anchorId != 0) item->anchorId = 0;
        DisposeItem(item, false);
    }
}

}  // namespace

bool CopyCurrentItemToScratchSpread(std::int16_t slot, std::int16_t spreadIndex) {
    ItemRecord* item = CurrentItem;
    const std::int16_t source = CurrentDocumentSlot;
    if (!item || !IsDocumentSlotInUse(slot) || !CheckGroupLinksCopyable(item, item)) return false;
    SetCurrentDocument(static_cast<std::int16_t>(slot | 0x100));
    SpreadRecord* spread = ScratchSpread(spreadIndex);
    if (spread) EmptySpread(spread);
    SetCurrentDocument(static_cast<std::int16_t>(source | 0x100));
    if (!spread) return false;
    ItemRecord* copy = CopyItemToDocument(source, item, slot, spread);
    if (!copy) return false;
    SetCurrentDocument(static_cast<std::int16_t>(slot | 0x100));
    FixedRect bounds;
    GetModelItemBounds(copy, &bounds, true, 0);
    MoveItemWithGroup(copy, -bounds.left, -bounds.top, true);
    SetCurrentDocument(static_cast<std::int16_t>(source | 0x100));
    return true;
}

ItemRecord* GetScratchSpreadItem(std::int16_t slot, std::int16_t spreadIndex) {
    if (!IsDocumentSlotInUse(slot)) return nullptr;
    const std::int16_t saved = CurrentDocumentSlot;
    SetCurrentDocument(static_cast<std::int16_t>(slot | 0x100));
    ItemRecord* item = nullptr;
    if (SpreadRecord* spread = GetSpreadByIndex(spreadIndex)) {
        ItemRecord* first = GetNextItem(spread, true);
        item = first ? GetOutermostGroup(first) : nullptr;
    }
    SetCurrentDocument(static_cast<std::int16_t>(saved | 0x100));
    return item;
}
