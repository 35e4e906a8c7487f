#include <gtest/gtest.h>

#include "platform/fixed.h"
#include "platform/graphics_port.h"
#include "port_fixture.h"

namespace {

using FixedScreenTest = PortTest;

TEST_F(FixedScreenTest, PointsMoveByThePortOriginOnTheScreen) {
    SetCurrentPort(&port);
    SetPortOrigin(10, 20);
    ShortPoint origin{0, 0};
    PortPointToScreen(&origin);
    ASSERT_NE(origin, (ShortPoint{0, 0}));
    FixedPoint point{IntToFixed(1), IntToFixed(2)};
    OffsetFixedPointToScreen(point);
    EXPECT_EQ(point, (FixedPoint{IntToFixed(1 + origin.v), IntToFixed(2 + origin.h)}));
}

}  // namespace
