// A new display factor rescales every open view in slot order and leaves the
// current document as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/display_factor.h"

namespace {

struct Views {
    Fixed factor = kFixedOne;
    std::int32_t open = 0;
    std::int16_t current = -1;
    std::vector<std::int16_t> used;
    std::vector<std::string> calls;
} gViews;

DisplayFactorHooks TestHooks() {
    DisplayFactorHooks h{};
    h.current = [] { return gViews.factor; };
    h.store = [](Fixed f) { gViews.factor = f; };
    h.openCount = [] { return gViews.open; };
    h.endToolState = [] { gViews.calls.push_back("end tool"); };
    h.currentSlot = [] { return gViews.current; };
    h.makeCurrent = [](std::int16_t slot) {
        for (std::int16_t u : gViews.used)
            if (u == slot) {
                gViews.current = slot;
                return true;
            }
        return false;
    };
    h.rescaleView = [](Fixed factor, Fixed ratio, std::int16_t mode) {
        gViews.calls.push_back("slot " + std::to_string(gViews.current) + " factor " + std::to_string(factor) +
                               " ratio " + std::to_string(ratio) + " mode " + std::to_string(mode));
    };
    return h;
}

TEST(DisplayFactor, OpenViewsFollowInSlotOrder) {
    gViews = Views{};
    gViews.open = 2;
    gViews.used = {7, 2};
    gViews.current = 7;
    SetDisplayFactorHooks(TestHooks());
    ASSERT_TRUE(SetDisplayFactor(2 * kFixedOne, 1));
    EXPECT_EQ(gViews.factor, 2 * kFixedOne);
    const std::vector<std::string> expected = {"end tool", "slot 2 factor 131072 ratio 131072 mode 1",
                                               "slot 7 factor 131072 ratio 131072 mode 1"};
    EXPECT_EQ(gViews.calls, expected);
    EXPECT_EQ(gViews.current, 7);  // the previous document current again

    // Nothing open: only the factor changes.
    gViews.calls.clear();
    gViews.open = 0;
    ASSERT_TRUE(SetDisplayFactor(kFixedOne, 0));
    EXPECT_EQ(gViews.factor, kFixedOne);
    EXPECT_TRUE(gViews.calls.empty());

    EXPECT_FALSE(SetDisplayFactor(0, 1));
    EXPECT_EQ(gViews.factor, kFixedOne);
    SetDisplayFactorHooks(DisplayFactorHooks{});
}

}  // namespace
