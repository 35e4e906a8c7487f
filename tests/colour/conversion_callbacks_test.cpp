// Modules answer first: a module that handles a conversion, context-stack or
// pixel-job callback decides the outcome and the built-in work is skipped.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "colour/context_stack.h"
#include "colour/pixel_jobs.h"
#include "colour/value_conversion.h"
#include "conversion_fixture.h"
#include "tests/callback_subscriber.h"
#include "ui/framework_errors.h"

namespace {

std::set<std::int16_t> gHandled;

std::uint32_t Answer(void* record) {
    const auto callback = static_cast<std::int16_t>(test_callbacks::CallbackIdOf(record));
    if (!gHandled.count(callback)) return 0;
    switch (callback) {
        case kCallbackConvertValue: {
            auto* r = static_cast<ConvertValueCallbackRecord*>(record);
            std::strcpy(r->output, "ZGRY#");
            r->handled = 1;
            break;
        }
        case kCallbackConvertComponents: static_cast<ConvertComponentsCallbackRecord*>(record)->handled = 1; break;
        case kCallbackColorContext: static_cast<ColorContextCallbackRecord*>(record)->handled = 1; break;
        case kCallbackPixelJob: static_cast<PixelJob*>(record)->stepIndex = 8; break;
        default: return 0;
    }
    return 0;
}

class ConversionCallbacksTest : public ConversionFixture {
protected:
    void SetUp() override {
        ConversionFixture::SetUp();
        gHandled = {kCallbackConvertValue, kCallbackConvertComponents, kCallbackColorContext, kCallbackPixelJob};
        for (std::int16_t id : gHandled) test_callbacks::Subscribe(id, Answer);
    }
    void TearDown() override {
        test_callbacks::StopHost();
        gHandled.clear();
        ConversionFixture::TearDown();
    }
};

TEST_F(ConversionCallbacksTest, AHandlingModuleStopsTheBuiltInWork) {
    char out[256] = {};
    EXPECT_EQ(ConvertColorValue(kModelRgb, "ZRGB###", kPurposeDefined, 65535, 0, kModelGray, kPurposeScreen, out), 0);
    EXPECT_STREQ(out, "ZGRY#");  // as the module left it

    const std::uint16_t rgb[3] = {0, 0, 0};
    std::uint16_t grey[1] = {4321};
    EXPECT_EQ(ConvertColorComponents(kModelRgb, rgb, kPurposeDefined, 1, 0, kModelGray, kPurposeScreen, grey), 1);
    EXPECT_EQ(grey[0], 4321);

    ColorContextEntry entry{};
    entry.size = sizeof entry;
    EXPECT_EQ(AccessColorContextStack(kContextPush, &entry), 0);
    EXPECT_EQ(ColorContextDepth(), 0);

    PixelJob job{};
    job.size = sizeof job;
    job.model = kModelRgb;
    job.current.model = kModelRgb;
    job.current.width = job.current.rows = 1;
    job.current.bits = 8;
    job.target = job.current;
    const std::uint8_t pixel[3] = {1, 2, 3};
    CopyBytesToNewHandle(pixel, &job.buffer, 3);
    PixelStep invert{};
    invert.kind = 4;
    AddPixelStep(&job, invert);
    EXPECT_EQ(RunPixelJob(&job), 0);
    EXPECT_EQ(DerefHandleAs<std::uint8_t>(job.buffer)[0], 1) << "the module ran the steps";
    DisposeHandleAndClear(&job.buffer);

    test_callbacks::StopHost();
    EXPECT_EQ(ConvertColorValue(kModelRgb, "ZRGB###", kPurposeDefined, 65535, 0, kModelGray, kPurposeScreen, out), 1);
    EXPECT_STREQ(out, "ZGRY!");
}

}  // namespace
