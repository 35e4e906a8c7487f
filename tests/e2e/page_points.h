// Helpers of the program tests that work on the first page: its automatic
// text box, and the screen pixel of a point of an item's spread.
#pragma once

#include <gtest/gtest.h>

#include "geometry/items/view_scale.h"
#include "model/item_list.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "system/window/input.h"
#include "text/composed_lines.h"

namespace e2e {

inline TextBoxRecord* FirstAutomaticBox() {
    SpreadRecord* spread = GetSpreadByIndex(1);
    for (ItemRecord* item = GetNextItem(spread, false); item && item->kind != kItemSpread; item = GetNextItem(item, false))
        if (TextBoxRecord* box = AsTextBox(item); box && (box->boxFlags & kBoxAutomatic)) return box;
    return nullptr;
}

inline sys::Point ScreenOfPage(const ItemRecord* box, FixedPoint page) {
    EXPECT_TRUE(UseCurrentDocumentPort());
    SetSpreadOrigin(GetItemSpreadIndex(box));
    const FixedPoint p = ScalePointToView(page.v, page.h);
    ShortPoint q{static_cast<std::int16_t>(FixedRoundToInt(p.h)), static_cast<std::int16_t>(FixedRoundToInt(p.v))};
    PortPointToScreen(&q);
    ResetViewOrigin();
    return {q.h, q.v};
}

}  // namespace e2e
