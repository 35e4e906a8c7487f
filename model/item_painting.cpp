#include "model/item_painting.h"

bool DrawingDocumentView = false;
bool InterruptibleDrawing = false;
ItemDrawFilter ItemDrawingFilter = nullptr;
sys::DrawObject SpeedScrollRegion = 0;
bool FastRedrawGreeking = false;

bool InFastRedraw() { return SpeedScrollRegion != 0; }

namespace {
ItemPaintingHooks Hooks;
}  // namespace

ItemPaintingHooks GetItemPaintingHooks() { return Hooks; }
void SetItemPaintingHooks(const ItemPaintingHooks& hooks) { Hooks = hooks; }

void PaintItem(ItemRecord* item, bool selectedLook, std::int16_t flag) {
    if (Hooks.drawItem) Hooks.drawItem(item, selectedLook, flag);
}

void PaintItemTree(ItemRecord* item, sys::DrawObject region) {
    if (Hooks.drawItemTree) Hooks.drawItemTree(item, region);
}

void PaintItemOutline(bool highlight, ItemRecord* item) {
    if (Hooks.drawItemOutline) Hooks.drawItemOutline(highlight, item);
}

void PaintChainOutlines(bool highlight) {
    if (Hooks.drawChainOutlines) Hooks.drawChainOutlines(highlight);
}

void RepaintPageOfItemIfNeeded(ItemRecord* item) {
    if (Hooks.redrawPageOfItemIfNeeded) Hooks.redrawPageOfItemIfNeeded(item);
}

void NoteSelectionDisplay() {
    if (Hooks.noteSelectionDisplay) Hooks.noteSelectionDisplay();
}

bool IsDrawnSelected(ItemRecord* item) { return Hooks.selectedLook && Hooks.selectedLook(item); }
