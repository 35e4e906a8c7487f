// The shared drawing records: the identity transform, the rectangle and the regions.
#include <gtest/gtest.h>

#include "system/display/display.h"
#include "text/shared_drawing_records.h"

namespace {

TEST(SharedDrawingRecords, IdentityRectangleAndEmptyRegions) {
    ASSERT_TRUE(sys::SelectDisplay("headless"));
    InitSharedDrawingRecords();
    EXPECT_EQ(GetTextDrawingTransform().kind, kTransformIdentity);
    EXPECT_EQ(GetSharedDrawingRect(), (ShortRect{5, 5, 37, 37}));
    for (int i = 0; i < 3; ++i) EXPECT_NE(GetSharedRegion(i), 0u) << i;
    FreeSharedRegions();
    EXPECT_EQ(GetSharedRegion(0), 0u);
}

}  // namespace
