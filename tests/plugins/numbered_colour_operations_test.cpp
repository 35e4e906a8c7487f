// The messages to colour models as modules send them by number.
#include <gtest/gtest.h>

#include <cstring>

#include "callbacks/host_api_table.h"
#include "colour/builtin_models.h"
#include "colour/colour_models.h"
#include "files/host_function_tables.h"
#include "plugins/numbered_colour_operations.h"
#include "plugins/program_host_functions.h"
#include "tests/colour/conversion_fixture.h"

namespace {

template <typename F>
F* As(std::uint32_t number) {
    HostFunctionAddress word = number;
    ResolveHostFunctions(0, &word, 1);
    return reinterpret_cast<F*>(word);
}

class NumberedColourOperations : public ConversionFixture {
protected:
    void SetUp() override {
        ConversionFixture::SetUp();
        InstallProgramHostFunctions();
    }
};

const FourCharCode kUnknown = MakeFourCharCode("QQQQ");

// Each message reaches the model and answers what the model says; a model
// code nobody registered answers the message's default.
TEST_F(NumberedColourOperations, MessagesAnswerTheModelOrTheirDefault) {
    struct Case {
        const char* what;
        std::int32_t cmyk;
        std::int32_t unknown;
    };
    const Case cases[] = {
        {"space word", As<decltype(ModelSpaceWord)>(266)(kModelCmyk), As<decltype(ModelSpaceWord)>(266)(kUnknown)},
        {"signature", As<decltype(ModelMatchesSignature)>(269)(kModelCmyk, MakeFourCharCode("CMYK")),
         As<decltype(ModelMatchesSignature)>(269)(kUnknown, MakeFourCharCode("CMYK"))},
        {"photometric 5", As<decltype(ModelReadsPhotometric)>(272)(kModelCmyk, 5),
         As<decltype(ModelReadsPhotometric)>(272)(kUnknown, 5)},
        {"key component", As<decltype(GetModelKeyComponent)>(276)(kModelCmyk),
         As<decltype(GetModelKeyComponent)>(276)(kUnknown)},
        {"plate name", As<decltype(FindModelPlateName)>(277)(kModelCmyk, "Gelb"),
         As<decltype(FindModelPlateName)>(277)(kUnknown, "Gelb")},
        {"can shade", As<decltype(ModelCanShade)>(278)(kModelCmyk), As<decltype(ModelCanShade)>(278)(kUnknown)},
    };
    const std::int32_t expected[][2] = {{static_cast<std::int32_t>(MakeFourCharCode("Spac")), 0}, {1, 0}, {1, 0},
                                        {3, -1}, {2, -1}, {1, 0}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].cmyk, expected[i][0]) << cases[i].what;
        EXPECT_EQ(cases[i].unknown, expected[i][1]) << cases[i].what;
    }
    EXPECT_EQ(As<decltype(ModelMatchesSignature)>(269)(kModelRgb, MakeFourCharCode("CMYK")), 0);
    EXPECT_EQ(As<decltype(GetModelKeyComponent)>(276)(kModelRgb), -1);
}

TEST_F(NumberedColourOperations, ComponentsWhiteBlackShadeAndNames) {
    std::uint16_t white[8] = {};
    EXPECT_EQ(As<decltype(GetModelWhite)>(273)(kModelRgb, white), 3);
    EXPECT_EQ(white[0], 65535);
    EXPECT_EQ(white[2], 65535);
    std::uint16_t black[8] = {};
    EXPECT_EQ(As<decltype(GetModelBlack)>(274)(kModelCmyk, black), 4);
    EXPECT_EQ(black[3], 65535);
    EXPECT_EQ(black[0], 0);

    std::uint16_t inks[4] = {40000, 20000, 0, 65535};
    EXPECT_EQ(As<decltype(ShadeModelComponents)>(279)(kModelCmyk, inks, 32768), 1);
    EXPECT_EQ(inks[0], 20000);
    EXPECT_EQ(inks[1], 10000);
    EXPECT_EQ(inks[3], 32768);

    char name[32];
    const std::int32_t copied = As<decltype(ModelShortName)>(265)(kModelCmyk, 0, sizeof name, name);
    EXPECT_STREQ(name, "CMYK");
    EXPECT_EQ(copied, 5);
    // A short buffer is cut, never overrun.
    char small[4] = {'x', 'x', 'x', 'x'};
    As<decltype(ModelShortName)>(265)(kModelCmyk, 0, 2, small);
    EXPECT_EQ(small[2], 'x');

    unsigned char descriptor[44] = {};
    EXPECT_EQ(As<decltype(GetModelComponentDescriptor)>(270)(kModelCmyk, 3, descriptor), 1);
    EXPECT_EQ(As<decltype(GetModelComponentDescriptor)>(270)(kModelCmyk, 4, descriptor), 0);

    char value[64] = {};
    const std::uint16_t cmyk[4] = {0, 65535, 65535, 0};
    EXPECT_EQ(As<decltype(HostEncodeModelValue)>(282)(kModelCmyk, 4, cmyk, value), 1);
    EXPECT_STREQ(value, "ZCMK!##!");
    EXPECT_EQ(As<decltype(ModelTakesValue)>(267)(kModelCmyk, value), 1);
}

// Null addresses and records that would be read out of bounds are refused
// before the model is asked.
TEST_F(NumberedColourOperations, NullAndOutOfBoundsAreRefused) {
    EXPECT_EQ(As<decltype(ModelShortName)>(265)(kModelCmyk, 0, 10, nullptr), 0);
    EXPECT_EQ(As<decltype(GetModelComponentDescriptor)>(270)(kModelCmyk, 0, nullptr), 0);
    EXPECT_EQ(As<decltype(ModelComponentsFromTagged)>(271)(kModelRgb, nullptr, nullptr), 0);
    EXPECT_EQ(As<decltype(GetModelWhite)>(273)(kModelRgb, nullptr), 0);
    EXPECT_EQ(As<decltype(GetModelSignedComponents)>(275)(kModelLab, nullptr), 0);
    EXPECT_EQ(As<decltype(FindModelPlateName)>(277)(kModelCmyk, nullptr), -1);
    EXPECT_EQ(As<decltype(ShadeModelComponents)>(279)(kModelCmyk, nullptr, 100), 0);
    EXPECT_EQ(As<decltype(HostGetBuiltInModelDescriptor)>(281)(kModelCmyk, nullptr), 0);
    char out[64];
    const std::uint16_t seven[7] = {};
    EXPECT_EQ(As<decltype(HostEncodeModelValue)>(282)(kModelCmyk, 7, seven, out), 0);
    EXPECT_EQ(As<decltype(HostEncodeModelValue)>(282)(kModelCmyk, 4, nullptr, out), 0);

    ColorModelDescriptor d{};
    ASSERT_EQ(As<decltype(HostGetBuiltInModelDescriptor)>(281)(kModelRgb, &d), 1);
    const std::uint16_t rgb[3] = {65535, 0, 32768};
    EXPECT_EQ(As<decltype(HostFormatModelValueText)>(283)(&d, rgb, out, sizeof out), 1);
    EXPECT_NE(std::strstr(out, "Red"), nullptr) << out;
    d.componentCount = 200;
    EXPECT_EQ(As<decltype(HostFormatModelValueText)>(283)(&d, rgb, out, sizeof out), 0);

    // A request sent straight to a built-in model's handler.
    EXPECT_EQ(As<decltype(RgbModelHandler)>(286)(nullptr), 0);
}

// The colour information messages as the models answer them (RGB 1, 1, 0;
// HSB 1, 0, 0; CMYK 1, 2, 1; grey none); null addresses are refused.
TEST_F(NumberedColourOperations, ColorInfoAndSwatchMessages) {
    struct Case {
        FourCharCode model;
        std::int32_t describes, number, labSource;
    };
    for (const Case& c : {Case{kModelRgb, 1, 1, 0}, Case{kModelHsb, 1, 0, 0}, Case{kModelCmyk, 1, 2, 1},
                          Case{kModelGray, 0, 0, 0}, Case{kUnknown, 0, 0, 0}}) {
        EXPECT_EQ(As<decltype(ModelDescribesColorInfo)>(293)(c.model), c.describes) << c.model;
        EXPECT_EQ(As<decltype(GetModelNumber)>(294)(c.model), c.number) << c.model;
        EXPECT_EQ(As<decltype(GetModelLabSource)>(295)(c.model), c.labSource) << c.model;
        // The same messages under the numbers of the models' own interfaces.
        EXPECT_EQ(As<decltype(GetModelNumber)>(303)(c.model), c.number) << c.model;
        EXPECT_EQ(As<decltype(GetModelLabSource)>(304)(c.model), c.labSource) << c.model;
    }
    EXPECT_EQ(As<decltype(ModelValueFromColorInfo)>(305)(kModelCmyk, nullptr, nullptr), 0);
    EXPECT_EQ(As<decltype(ModelColorInfoFromValue)>(306)(kModelCmyk, nullptr, nullptr), 0);
    char value[64] = {'x'};
    unsigned char info[128] = {};
    EXPECT_EQ(As<decltype(ModelValueFromColorInfo)>(296)(kModelCmyk, info, value), 0);
    EXPECT_EQ(value[0], 0) << "the output starts empty";
    EXPECT_EQ(As<decltype(ModelValueFromColorInfo)>(296)(kModelCmyk, nullptr, value), 0);
    EXPECT_EQ(As<decltype(ModelColorInfoFromValue)>(297)(kModelCmyk, nullptr, info), 0);
    value[0] = 'x';
    EXPECT_EQ(As<decltype(GetModelSwatchEntry)>(298)(kModelCmyk, -1, 0, value), 0);
    EXPECT_EQ(value[0], 0);
    EXPECT_EQ(As<decltype(GetModelSwatchEntry)>(298)(kModelCmyk, 0, 0, nullptr), 0);
    EXPECT_EQ(As<decltype(FindModelSwatchByName)>(299)(kModelCmyk, "18", 3, value), 0);
    EXPECT_EQ(As<decltype(FindModelSwatchByName)>(299)(kModelCmyk, nullptr, 3, value), 0);
}

// A single ink's value, swatch layouts and direct conversions: the built-in
// models answer the ink and nothing else; a conversion no model offered for
// the target leaves the components untouched.
TEST_F(NumberedColourOperations, SingleInkLayoutAndDirectConversion) {
    char value[64] = {'x'};
    ASSERT_EQ(As<decltype(HostModelSingleInkValue)>(292)(kModelCmyk, 1, value), 1);
    std::uint16_t cmyk[8] = {};
    ASSERT_TRUE(DecodeModelValueString(kModelCmyk, value, cmyk));
    EXPECT_EQ(cmyk[0], 0);
    EXPECT_EQ(cmyk[1], 65535);
    EXPECT_EQ(As<decltype(HostModelSingleInkValue)>(292)(kUnknown, 1, value), 0);
    EXPECT_EQ(As<decltype(HostModelSingleInkValue)>(292)(kModelCmyk, 1, nullptr), 0);

    std::int32_t positions = -1, rowLength = -1;
    EXPECT_EQ(As<decltype(GetModelSwatchLayout)>(300)(kModelRgb, &positions, &rowLength), 0);
    EXPECT_EQ(positions, 0);
    EXPECT_EQ(rowLength, 0);
    EXPECT_EQ(As<decltype(GetModelSwatchLayout)>(300)(kModelRgb, nullptr, &rowLength), 0);

    EXPECT_EQ(As<decltype(ModelConvertsDirectlyTo)>(301)(kModelRgb, kModelCmyk), 0);
    std::uint16_t components[8] = {7, 7, 7, 7};
    EXPECT_EQ(As<decltype(ModelConvertDirectly)>(302)(kModelRgb, "ZRGB###", kModelCmyk, components), 0);
    EXPECT_EQ(components[0], 7);
    EXPECT_EQ(As<decltype(ModelConvertDirectly)>(302)(kModelRgb, nullptr, kModelCmyk, components), 0);

    std::uint16_t inks[4] = {40000, 0, 0, 0};
    EXPECT_EQ(As<decltype(ShadeModelComponents)>(307)(kModelCmyk, inks, 32768), 1);
    EXPECT_EQ(inks[0], 20000);
}

}  // namespace
