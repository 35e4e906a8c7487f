// Modules answer first: a module that handles a conversion, context-stack or
// pixel-job callback decides the outcome and the built-in work is skipped.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "colour/colour_callbacks.h"
#include "colour/colour_entries.h"
#include "colour/colour_models.h"
#include "colour/colour_output.h"
#include "colour/context_stack.h"
#include "colour/pixel_jobs.h"
#include "colour/value_conversion.h"
#include "conversion_fixture.h"
#include "tests/callback_subscriber.h"
#include "ui/framework_errors.h"

namespace {

std::set<std::int16_t> gHandled;
// The records as a module reads them: fixed offsets, 32-bit pointers.
std::map<std::int16_t, std::vector<std::uint8_t>> gSeen;

std::uint32_t U32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}
std::uint16_t U16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    std::uint16_t v = 0;
    std::memcpy(&v, bytes.data() + at, 2);
    return v;
}

std::uint32_t Answer(void* record) {
    const auto callback = static_cast<std::int16_t>(test_callbacks::CallbackIdOf(record));
    if (!gHandled.count(callback)) return 0;
    auto* bytes = static_cast<std::uint8_t*>(record);
    const std::uint32_t handled = 1;
    switch (callback) {
        case kCallbackConvertValue: {
            gSeen[callback].assign(bytes, bytes + 56);
            if (auto* out = static_cast<char*>(ColorRequestAddress(U32(gSeen[callback], 46)))) std::strcpy(out, "ZGRY#");
            std::memcpy(bytes + 8, &handled, 4);
            break;
        }
        case kCallbackConvertComponents:
            gSeen[callback].assign(bytes, bytes + 60);
            std::memcpy(bytes + 8, &handled, 4);
            break;
        case kCallbackColorContext:
            gSeen[callback].assign(bytes, bytes + 20);
            std::memcpy(bytes + 8, &handled, 4);
            break;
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
        gSeen.clear();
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

    const std::vector<std::uint8_t>& value = gSeen[kCallbackConvertValue];
    EXPECT_EQ(U32(value, 20), kModelRgb);
    EXPECT_EQ(U32(value, 24), kPurposeDefined);
    EXPECT_STREQ(static_cast<const char*>(ColorRequestAddress(U32(value, 28))), "ZRGB###");
    EXPECT_EQ(U32(value, 38), kModelGray);
    EXPECT_EQ(U32(value, 42), kPurposeScreen);
    const std::vector<std::uint8_t>& components = gSeen[kCallbackConvertComponents];
    EXPECT_EQ(U32(components, 16), 1u) << "values";
    EXPECT_EQ(ColorRequestAddress(U32(components, 28)), rgb);
    EXPECT_EQ(U16(components, 32), 3);
    EXPECT_EQ(U32(components, 40), kModelGray);
    EXPECT_EQ(U32(components, 44), kPurposeScreen);
    EXPECT_EQ(ColorRequestAddress(U32(components, 48)), grey);
    EXPECT_EQ(U16(components, 52), 1);
    const std::vector<std::uint8_t>& context = gSeen[kCallbackColorContext];
    EXPECT_EQ(U32(context, 12), static_cast<std::uint32_t>(kContextPush));
    EXPECT_EQ(ColorRequestAddress(U32(context, 16)), &entry);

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

// The colour-level conversions hand their output pointers to modules as
// request tokens that lead back to the caller's buffers.
std::vector<void*> gOutputs;

std::uint32_t TakeOutputs(void* record) {
    auto* colour = static_cast<ColorCallbackRecord*>(record);
    switch (test_callbacks::CallbackIdOf(record)) {
        case 301: gOutputs = {ColorRequestAddress(colour->args[0])}; break;
        case 127: gOutputs = {ColorRequestAddress(colour->args[1]), ColorRequestAddress(colour->args[2])}; break;
        case 302: gOutputs = {ColorRequestAddress(colour->args[3]), ColorRequestAddress(colour->args[4])}; break;
        default: return 0;
    }
    colour->handled = 1;
    return 0;
}

TEST_F(ConversionCallbacksTest, ColourOutputCallbacksCarryTokensForTheirOutputs) {
    test_callbacks::StopHost();
    for (std::int16_t id : {301, 127, 302}) test_callbacks::Subscribe(id, TakeOutputs);
    Handle list = BuildDefaultColorList();
    ColorOutputDescription description{};
    ResolveColorForOutput(list, kColorRed, &description);
    EXPECT_EQ(gOutputs, std::vector<void*>{&description});
    FourCharCode model = 0;
    char value[kColorValueSize] = {};
    GetColorValueForModel(list, kColorRed, kModelRgb, &model, value);
    EXPECT_EQ(gOutputs, (std::vector<void*>{&model, value}));
    std::uint16_t components[8] = {};
    GetColorForOutput(list, kColorRed, 65535, kPurposeComposite, kNoColorId, &model, components, kNoHandle);
    EXPECT_EQ(gOutputs, (std::vector<void*>{&model, components}));
    DisposeColorList(list);
}

}  // namespace
