// Drawing items on the screen the way the document window draws them, for
// the code below the window that must draw an item again (after a change,
// behind text, into an offscreen rendering, as box outlines), and the
// drawing state that code reads. The document window's spread painting
// installs the drawing; until it does, nothing is drawn.
#pragma once

#include <cstdint>

#include "geometry/tool_state.h"
#include "system/draw/draw.h"

struct ItemRecord;

// The item cache flag of an item hidden while it is dragged.
constexpr std::uint16_t kCacheHiddenWhileDragged = 0x0020;

// Set while the document window draws its view.
extern bool DrawingDocumentView;
// Set while a screen redraw may be interrupted with Escape.
extern bool InterruptibleDrawing;
// While set, every item other than a spread is handed to it before it is
// drawn, with the clip in place; 0 means it drew the item itself (or leaves
// it out) and the item's own drawing is skipped. Offscreen renderings set it.
using ItemDrawFilter = std::uint8_t (*)(ItemRecord* item);
extern ItemDrawFilter ItemDrawingFilter;

// The speed-scroll feedback region of the view (0 none). A fast redraw: a
// paint while Speed Scroll collects the uncovered area, which is painted
// properly when scrolling ends. Once such a paint finds the mouse button
// down it greeks the pictures that are slow to draw for the rest of the
// paint (FastRedrawGreeking, cleared as each paint starts).
extern sys::DrawObject SpeedScrollRegion;
bool InFastRedraw();
extern bool FastRedrawGreeking;

struct ItemPaintingHooks {
    // One item in the current port (background, content, frame).
    void (*drawItem)(ItemRecord* item, bool selectedLook, std::int16_t flag) = nullptr;
    // An item, or a spread with its items, inside the region, which loses
    // what the item covers.
    void (*drawItemTree)(ItemRecord* item, sys::DrawObject region) = nullptr;
    // The box outline, black when highlighted; erased when outlines are off.
    void (*drawItemOutline)(bool highlight, ItemRecord* item) = nullptr;
    // The outlines of the other boxes of the current item's text chain.
    void (*drawChainOutlines)(bool highlight) = nullptr;
    // The item's spread again when guides stand in front of it.
    void (*redrawPageOfItemIfNeeded)(ItemRecord* item) = nullptr;
    // Notes the current item and tool whose look the selection takes.
    void (*noteSelectionDisplay)() = nullptr;
    // Whether the item is drawn with the selected look, as last noted.
    bool (*selectedLook)(ItemRecord* item) = nullptr;
};
// An installer takes the hooks, sets its own and puts them back.
ItemPaintingHooks GetItemPaintingHooks();
void SetItemPaintingHooks(const ItemPaintingHooks& hooks);

// The drawing, each through its hook.
void PaintItem(ItemRecord* item, bool selectedLook, std::int16_t flag);
void PaintItemTree(ItemRecord* item, sys::DrawObject region);
void PaintItemOutline(bool highlight, ItemRecord* item);
void PaintChainOutlines(bool highlight);
void RepaintPageOfItemIfNeeded(ItemRecord* item);
void NoteSelectionDisplay();
bool IsDrawnSelected(ItemRecord* item);  // false without a hook
