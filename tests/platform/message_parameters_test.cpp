#include "platform/message_parameters.h"

#include <gtest/gtest.h>

#include "system/locale/locale.h"
#include <cstring>
#include <string>

namespace {

TEST(MessageParameters, GivenStringsReplaceSlotsAndNullEmptiesThem) {
    std::int32_t handles = CountLiveHandles();
    SetMessageParameters("x", "y", "z", "w");
    SetMessageParameters("a", nullptr, "c", nullptr);
    EXPECT_STREQ(GetMessageParameterText(0), "a");
    EXPECT_EQ(GetMessageParameter(1), kNoHandle);
    EXPECT_STREQ(GetMessageParameterText(2), "c");
    EXPECT_EQ(GetMessageParameter(3), kNoHandle);
    EXPECT_STREQ(GetMessageParameterText(3), "");
    EXPECT_EQ(GetHandleSize(GetMessageParameter(2)), 2);
    // Out of memory: the slot keeps its old text.
    FailAllocationsAfter(0, -1);
    SetMessageParameters(std::string(500, 'L').c_str(), nullptr, "c", nullptr);
    StopFailingAllocations();
    EXPECT_STREQ(GetMessageParameterText(0), "a");
    Handle own = AllocateHandle(3);
    std::memcpy(DerefHandle(own), "ok", 3);
    SetMessageParameterSlot(1, own);
    EXPECT_STREQ(GetMessageParameterText(1), "ok");
    EXPECT_EQ(GetMessageParameter(7), kNoHandle);
    FreeMessageParameters();
    EXPECT_EQ(CountLiveHandles(), handles);
}

TEST(MessageParameters, DelayTicksWaitsTicksTimesFiftyOverThree) {
    EXPECT_EQ(TicksToMilliseconds(60), 1000u);
    EXPECT_EQ(TicksToMilliseconds(3), 50u);
    std::uint64_t start = sys::MillisecondCounter();
    std::uint32_t ticks = 0;
    DelayTicks(3, &ticks);
    EXPECT_GE(sys::MillisecondCounter(), start + 50);
    EXPECT_NEAR(static_cast<double>(ticks), static_cast<double>(GetTickCount60()), 1.0);
}

}  // namespace
