// The arrows that show the links of a text chain while a linking tool is
// current: one arrow from each box of the chain to the next, drawn in XOR,
// so that drawing them a second time removes them.
//
// Called by the document window's paint (after the spreads), by tool
// switching and by the drags, which suppress the arrows while they run.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "platform/memory.h"

// While set, DrawTextChainLinks draws nothing; drags set it and every paint
// of a document window clears it.
extern bool ChainLinksSuppressed;

// Draws (XOR) the arrows of the whole chain of box, in master page view
// with the arrow from the automatic text link icon to the chain's head;
// without a box, in master page view, the chain of the page's automatic
// text box. Nothing when box is not a text box.
void DrawTextChainLinks(ItemRecord* box);
// Builds the arrow from one box to the next as the arrow polygon, in the
// coordinates of a reference spread (0: the target's spread when in view,
// else the source's, else the current one), whose origin it sets. False
// when the arrow lies wholly above or below the band around the view.
bool BuildChainLinkArrow(ItemRecord* from, ItemRecord* to, std::int16_t spread);
// The same from the automatic text link icon of the left (1) or right (2)
// master page of the master spread shown.
bool BuildChainLinkArrowFromIcon(std::int16_t side, ItemRecord* to, std::int16_t spread);
// The polygon the last BuildChainLinkArrow made (kNoHandle before).
Handle GetChainArrowPolygon();
// The pixel offset of a spread's row in the view: h is 0, v is (the height
// of the spread's screen rectangle + 1) times (index - 1); in master page
// view the index counts as 1.
void GetSpreadRowOffset(std::int16_t spread, std::int16_t* h, std::int32_t* v);
