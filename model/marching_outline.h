// The marching outline of the Linking tool: the outline that steps round
// the item (or the automatic text box icon of a page) a link would start
// from. Drawn in the current port of the current document; the pen is left
// as it was found.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "platform/fixed.h"

// The marching outline's patterns are PAT 200 + phase (1, 3, 5, 7).
constexpr std::int16_t kMarchingPatternBase = 200;
// The document's window flag that the marching outline is shown.
constexpr std::uint16_t kWindowFlagMarchingOutline = 0x0008;

// The Linking tool's outline: draw starts it, animate steps it (at most every
// 2 ticks), neither removes it. Without an item the automatic text box icon
// of the outlined page is outlined.
void DrawMarchingOutline(bool draw, bool animate, ItemRecord* item);
std::int16_t GetMarchingPhase();
// Where the marching outline is: the outlined item (null for the icon), the
// page whose icon is outlined and its spread; the icon's rectangle in points.
void SetMarchingOutlineTarget(ItemRecord* item, std::int16_t page, std::int16_t spread, const ShortRect& iconRect);
ItemRecord* GetMarchingOutlineItem();
// The page (0 the left or single page) whose icon is outlined, and its spread.
std::int16_t GetMarchingOutlinePage();
std::int16_t GetMarchingOutlineSpread();
