#include "colour/context_stack.h"

#include <gtest/gtest.h>

#include "colour/pixel_jobs.h"
#include "conversion_fixture.h"

namespace {

class ContextStackTest : public ConversionFixture {};

ColorContextEntry Entry(std::uint32_t kind, std::uint32_t code) {
    ColorContextEntry e{};
    e.size = sizeof(e);
    e.kind = kind;
    e.code = code;
    return e;
}

TEST_F(ContextStackTest, EightDeepAndTheNinthPushFails) {
    for (std::uint32_t i = 1; i <= 8; ++i) {
        ColorContextEntry e = Entry(5, i);
        ASSERT_EQ(AccessColorContextStack(kContextPush, &e), 1);
        EXPECT_EQ(e.level, i);
    }
    ColorContextEntry ninth = Entry(5, 9);
    EXPECT_EQ(AccessColorContextStack(kContextPush, &ninth), 0);
    EXPECT_EQ(ColorContextDepth(), 8);
    ColorContextEntry top{};
    ASSERT_EQ(AccessColorContextStack(kContextGetTop, &top), 1);
    EXPECT_EQ(top.code, 8u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(AccessColorContextStack(kContextPop, nullptr), 1);
    EXPECT_EQ(AccessColorContextStack(kContextPop, nullptr), 0);
}

TEST_F(ContextStackTest, LevelsAreReadReplacedAndSetInRange) {
    ColorContextEntry a = Entry(1, 101), b = Entry(3, 0);
    AccessColorContextStack(kContextPush, &a);
    AccessColorContextStack(kContextPush, &b);
    for (std::uint32_t level : {0u, 3u}) {
        ColorContextEntry probe = Entry(7, 7);
        probe.level = level;
        EXPECT_EQ(AccessColorContextStack(kContextGetLevel, &probe), 0);
        EXPECT_EQ(probe.kind, 0u);  // zeroed
        EXPECT_EQ(probe.size, 0u);
    }
    ColorContextEntry probe{};
    probe.level = 1;
    ASSERT_EQ(AccessColorContextStack(kContextGetLevel, &probe), 1);
    EXPECT_EQ(probe.code, 101u);
    ColorContextEntry replace = Entry(6, 66);
    replace.level = 99;
    ASSERT_EQ(AccessColorContextStack(kContextReplaceTop, &replace), 1);
    EXPECT_EQ(replace.level, 2u);
    ColorContextEntry set = Entry(4, 44);
    set.level = 3;
    EXPECT_EQ(AccessColorContextStack(kContextSetLevel, &set), 0);
    set.level = 1;
    EXPECT_EQ(AccessColorContextStack(kContextSetLevel, &set), 1);
    probe.level = 1;
    AccessColorContextStack(kContextGetLevel, &probe);
    EXPECT_EQ(probe.code, 44u);
    EXPECT_EQ(AccessColorContextStack(42, &probe), 0);
    AccessColorContextStack(kContextPop, nullptr);
    AccessColorContextStack(kContextPop, nullptr);
    ColorContextEntry empty = Entry(9, 9);
    EXPECT_EQ(AccessColorContextStack(kContextGetTop, &empty), 0);
    EXPECT_EQ(empty.kind, 0u);
}

// A caller whose push failed on a full stack must not pop the entry of
// the operation that filled it; a nested pixel conversion is such a caller.
TEST_F(ContextStackTest, AFailedPushPopsNothing) {
    for (std::uint32_t i = 1; i <= 8; ++i) {
        ColorContextEntry e = Entry(3, i);
        AccessColorContextStack(kContextPush, &e);
    }
    {
        ScopedColorContext scope(8, 301);
        EXPECT_FALSE(scope.pushed());
    }
    EXPECT_EQ(ColorContextDepth(), 8);

    // Two CMYK pixels inverted: the step first converts them to RGB in a
    // nested job, which tries to record its context.
    PixelJob job{};
    job.size = sizeof(job);
    job.model = MakeFourCharCode("ZCMK");
    job.current.width = 2;
    job.current.rows = 1;
    job.current.model = job.model;
    job.current.bits = 8;
    ComputePixelLayout(&job.current);
    job.buffer = AllocateHandleClear(static_cast<std::int32_t>(job.current.totalSize));
    job.target = job.current;
    job.target.model = MakeFourCharCode("ZRGB");
    PixelStep invert{};
    invert.kind = 4;
    ASSERT_TRUE(AddPixelStep(&job, invert));
    EXPECT_EQ(RunPixelJob(&job), 0);
    EXPECT_EQ(ColorContextDepth(), 8);
    ColorContextEntry top{};
    AccessColorContextStack(kContextGetTop, &top);
    EXPECT_EQ(top.code, 8u);
    DisposeHandleAndClear(&job.buffer);
    DisposeHandleAndClear(&job.secondBuffer);
}

}  // namespace
