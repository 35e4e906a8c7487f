// Drawing the spreads of a document window: the pasteboard outline, the page
// edges and shadows, the items of a spread in stacking order with opaque
// items hiding what lies behind them, the selected pages of the thumbnails
// view and the guides when they stand in front. Also box outlines drawn or
// erased outside a full repaint, the background of an update area, and the
// guides drawn again after an item was drawn over them.
//
// Called by the document window's paint (document_paint.h), content clicks
// and the editing tools. Works on CurrentDocument in the current port with
// the spread origin set (view_state.h). The code below the window reaches
// the drawing through model/item_painting.h.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "model/item_painting.h"
#include "model/selection.h"
#include "system/draw/draw.h"

// The current item when it is neither a line nor hidden while dragged; set
// by NoteCurrentTextItem at the start of every spread drawing.
extern ItemRecord* NotedCurrentItem;
// When the noted item is anchored in text, the text box that holds it
// (located as each item is drawn, for the drawing of that box's text).
extern ItemRecord* NotedAnchorOwner;
// The noted item is a text box and the Linking or Unlinking tool is current.
extern bool NotedLinkingFlag;
// The noted item is a text box and the Content tool is current.
extern bool NotedContentFlag;
// Set when a dashed or striped line must be drawn again whole.
extern bool LineRedrawPending;

// Draws one spread; the caller has set the spread origin and clipped the
// port to the update area.
void DrawSpread(std::int16_t spread);
// Draws an item, or a spread with its items, inside the region and takes
// from the region what the item covers.
void DrawItemTree(ItemRecord* item, sys::DrawObject region);
bool IsItemSeeThrough(ItemRecord* item);
void FramePages(ItemRecord* spread);
void DrawPageShadows(ItemRecord* spread);
void NoteCurrentTextItem();
// The item's box outline, black when highlighted, in the guide look
// otherwise; erased (its ring invalidated) when outlines are not shown.
void DrawItemOutline(bool highlight, ItemRecord* item);
// DrawItemOutline for the other boxes of the current item's text chain.
void DrawChainOutlines(bool highlight);
// Draws the item's spread again when guides stand in front, so that they
// stay on top of the item.
void RedrawPageOfItemIfNeeded(ItemRecord* item);
// Erases the part of the port's clip that no item will cover.
void EraseViewBackground();

// Drawing one item in the current port (background, content, frame; for a
// spread its page outlines and guides). While a job prints, or into a port
// that writes PostScript, the item is drawn in its output form
// (DrawItemForOutput); a proc set here stands in for both.
using DrawItemProc = void (*)(ItemRecord* item, bool selectedLook, std::int16_t flag);
void SetDrawItemProc(DrawItemProc proc);  // null puts the screen's own back
void DrawItem(ItemRecord* item, bool selectedLook, std::int16_t flag);

// Gives the code below the document window (model/item_painting.h) the
// screen's drawing of items and outlines.
void InstallItemPaintingHooks();
