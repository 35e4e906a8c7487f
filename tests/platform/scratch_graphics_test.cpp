// The scratch port and its offscreen devices: opened, then closed again.
#include <gtest/gtest.h>

#include "platform/scratch_graphics.h"
#include "system/display/display.h"

namespace {

TEST(ScratchGraphics, PortAndOffscreenDevices) {
    ASSERT_TRUE(sys::SelectDisplay("headless"));
    ASSERT_TRUE(OpenScratchGraphics());
    EXPECT_NE(GetScratchPort(), nullptr);
    for (int i = 0; i < kScratchDeviceCount; ++i) EXPECT_NE(GetScratchDevice(i), kNoHandle) << i;
    CloseScratchGraphics();
    EXPECT_EQ(GetScratchPort(), nullptr);
    EXPECT_EQ(GetScratchDevice(0), kNoHandle);
}

}  // namespace
