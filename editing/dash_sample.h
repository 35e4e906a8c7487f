// The small black-on-white picture of a dash or stripe style that lists,
// menus and dialogs show beside (or in place of) its name.
#pragma once

#include "geometry/stroke/dash_stripe.h"
#include "platform/fixed.h"
#include "system/draw/draw.h"

// The sample widths the lists use: dashes at 5 points, stripes at half the
// cell's height.
constexpr Fixed kDashSampleWidth = 5 * kFixedOne;

// Fills the rectangle white and draws the style across it at width points
// (one point a pixel). A dash runs along the middle from 5 pixels inside
// either end; a dash whose gaps are all under 1.5 points at that width is
// drawn solid. A stripe is drawn as bands across the rectangle inset by 3.
void DrawDashStyleSample(sys::DeviceContext dc, const sys::DrawRect& rect, const DashStyleRecord& record, Fixed width);

// One entry of the program's bitmap frame table: what an item framed with
// that bitmap frame keeps as its "ZFR2" tagged data.
struct BitmapFrameEntry {
    std::int32_t value;
    std::int16_t first;
    std::int16_t second;
};
static_assert(sizeof(BitmapFrameEntry) == 8);
// The entry of bitmap frame number (from 1); false, and the entry left as
// it is, when the table has none.
bool GetBitmapFrameEntry(std::int16_t number, BitmapFrameEntry* out);
// Where the table's entries come from (the frame styles modules register);
// without a source the table is empty.
using BitmapFrameSource = bool (*)(std::int16_t number, BitmapFrameEntry* out);
void SetBitmapFrameSource(BitmapFrameSource source);
