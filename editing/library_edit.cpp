#include "editing/library_edit.h"

#include "editing/clipboard_document.h"
#include "files/library/library_file.h"
#include "files/library/library_labels.h"
#include "files/library/library_palette_state.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/group.h"
#include "model/item.h"
#include "model/item_bounds.h"
#include "model/item_delete.h"
#include "model/item_list.h"
#include "model/page_moves.h"
#include "model/page_operations.h"
#include "model/spread.h"
#include "pictures/item_offscreen.h"
#include "ui/busy_cursor.h"
#include "ui/pending_error.h"

namespace {

LibraryEditHooks gHooks;

void Invalidate(std::int16_t slot, std::int16_t entry) {
    if (gHooks.invalidateFrom) gHooks.invalidateFrom(slot, entry);
}

bool Confirmed() {
    SetCursorById(0);
    SetAlertTextsFromList(0, kLibraryDeleteQuestion, 0, 0);
    return AlertWithWarningIcon(kAlertCaution, nullptr) != kAlertButtonCancel;
}

// The item a paste takes: the source's current item, or the group holding
// it when it is a member and not itself a group.
ItemRecord* PasteSource() {
    ItemRecord* item = CurrentItem;
    if (item && item->kind != kItemGroup && item->group != kNoItem) item = GetOutermostGroup(item);
    return item;
}

void SavedWhenAuto(std::int16_t slot) {
    if (IsAutoLibrarySaveOn()) SaveLibrary(slot);
}

// The preview of an item: a cell-size square rendered from the item at 100%.
Handle RenderPreview(ItemRecord* item, std::int16_t cell) {
    const ShortRect window{0, 0, cell, cell};
    return RenderItemsOffscreen(item, nullptr, kFixedOne, &window, kRenderScreenMode, static_cast<PixelFormat>(24 | kFormatDirect), nullptr, nullptr);
}

}  // namespace

void SetLibraryEditHooks(const LibraryEditHooks& hooks) { gHooks = hooks; }

void FinishNewEntry(std::int16_t position, const std::string& label) {
    const std::int16_t slot = CurrentDocumentSlot;
    LibraryWindowRecord* window = GetLibraryWindowRecord(slot);
    LibraryEntryRecord* record = EnsureLibraryEntryRecord(position);
    if (!record || !window) return;
    if (record->preview) FreeHandle(record->preview);
    if (record->label) FreeHandle(record->label);
    *record = {kNoHandle, kNoHandle, kNewEntryLabelWord};
    MarkDocumentModified();
    const std::int16_t cell = window->cellSize > 0 ? window->cellSize : kDefaultLibraryCellSize;
    if (ItemRecord* item = GetLibraryEntryItem(position)) {
        FixedRect bounds;
        GetItemBounds(item, &bounds, true, 0);
        const Fixed side = static_cast<Fixed>(cell) << 16;
        const Fixed width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
        MoveItemWithGroup(item, width < side ? (side - width) / 2 : 0, height < side ? (side - height) / 2 : 0, true);
        const Handle preview = RenderPreview(item, cell);
        if ((record = GetLibraryEntryRecord(position))) record->preview = preview;
    }
    if ((record = GetLibraryEntryRecord(position))) record->labelWord |= kLabelWordShown;
    const std::int16_t shownBefore = ShownCountOf(window->stateWord);
    SetEntryLabel(slot, position, label);
    // A new entry the filter would hide gets its label checked so it shows.
    if (!IsEntryShownByLabels(slot, position) && window->labelsMenu) {
        record = GetLibraryEntryRecord(position);
        const std::uint16_t id = record && record->label ? LabelIdOf(record->labelWord) : kLabelIdUnlabeled;
        sys::CheckMenuItem(window->labelsMenu, id, sys::kMenuByCommand | sys::kMenuChecked);
    }
    ApplyLabelFilter(slot);
    // From the new cell on when the number of shown entries changed.
    Invalidate(slot, ShownCountOf(window->stateWord) != shownBefore ? position : -position);
    SavedWhenAuto(slot);
    GetLibrarySelection() = {slot, position};
}

bool LibraryEditCommand(std::int16_t command, std::int16_t sourceSlot, bool confirm) {
    LibrarySelection& selection = GetLibrarySelection();
    const std::int16_t slot = selection.library;
    if (slot < 0 || !IsDocumentSlotInUse(slot) || !IsLibrarySlot(slot)) return false;
    if (command != kLibraryCopy && IsLibraryReadOnly(slot, true)) {
        if (gHooks.focusPalette) gHooks.focusPalette(slot);
        return false;
    }
    if (LibraryPaletteBusy) return false;
    SetCursorById(-1);
    SetCurrentDocument(slot);
    const std::int16_t position = selection.position;

    if (command == kLibraryCopy || command == kLibraryCut) {
        ItemRecord* item = position > 0 ? GetLibraryEntryItem(position) : nullptr;
        if (!item) return false;
        SetCurrentItem(item);
        if (!StoreItemInSpread(kClipboardDocumentSlot, kItemClipboardSpread)) return false;
        ClipboardLibraryLabel = GetEntryLabel(slot, position);
        if (command == kLibraryCopy) return true;
    }
    if (command == kLibraryCut || command == kLibraryDelete) {
        if (position <= 0 || position > CountLibraryEntries()) return false;
        if (confirm && !Confirmed()) return false;
        SetCurrentDocument(slot);
        selection.position = 0;
        const ItemRecord* item = GetLibraryEntryItem(position);
        const bool withText = item && (item->kind == kItemTextBox || item->kind == kItemGroup);
        ClearEntryLabel(slot, position);
        SpreadRecord* spread = GetLibraryEntrySpread(position);
        FreeLibraryEntryRecord(static_cast<Handle>(spread->spareWord));
        spread->spareWord = 0;
        SetCurrentItem(nullptr);
        RehomePasteboardItems(position, position, false);
        if (withText) RemoveUnusedLibraryStyles();
        ApplyLabelFilter(slot);
        Invalidate(slot, position);
        MarkDocumentModified();
        SavedWhenAuto(slot);
        return true;
    }
    if (command != kLibraryPaste || position == 0) return false;

    std::string label = sourceSlot == kClipboardDocumentSlot ? ClipboardLibraryLabel : std::string();
    if (position < 0) {
        const std::int16_t before = static_cast<std::int16_t>(-position);
        if (CountLibraryEntries() >= kMaxLibraryEntries) {
            SystemBeep();
            return false;
        }
        if (!InsertEmptySpreads(static_cast<std::int16_t>(before - 1), 1)) return false;
        SetCurrentDocument(sourceSlot);
        if (sourceSlot != kClipboardDocumentSlot && IsLibrarySlot(sourceSlot)) {
            const ItemRecord* held = PasteSource();
            const std::int16_t entry = held ? GetItemSpreadIndex(held) : 0;
            label = entry > 0 ? GetEntryLabel(sourceSlot, entry) : std::string();
        }
        SetCurrentItem(PasteSource());
        const bool copied = StoreItemInSpread(slot, before);
        SetCurrentDocument(slot);
        if (!copied) {
            RehomePasteboardItems(before, before, false);
            return false;
        }
        FinishNewEntry(before, label);
        return true;
    }
    if (confirm && !Confirmed()) return false;
    SetCurrentDocument(sourceSlot);
    SetCurrentItem(PasteSource());
    const bool copied = StoreItemInSpread(slot, position);
    SetCurrentDocument(slot);
    if (!copied) return false;
    ClearEntryLabel(slot, position);
    FinishNewEntry(position, label);
    return true;
}
