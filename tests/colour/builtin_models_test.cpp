#include "colour/builtin_models.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "colour/value_encoding.h"
#include "conversion_fixture.h"

namespace {

class BuiltInModelsTest : public ConversionFixture {};

std::uint32_t P(const void* p) { return ModelArg(p); }

std::string Value(FourCharCode model, std::vector<std::uint16_t> components) {
    char text[256] = {};
    EXPECT_TRUE(EncodeModelValueString(model, components.data(), text));
    return text;
}

TEST_F(BuiltInModelsTest, RegisteredInOrderWithTheirCounts) {
    const FourCharCode order[] = {kModelGray, kModelRgb, kModelHsb, kModelLab, kModelXyz, kModelCmyk, kModelHexachrome};
    const std::int32_t counts[] = {1, 3, 3, 3, 3, 4, 6};
    FourCharCode model = GetFirstColorModel();
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(model, order[i]);
        EXPECT_EQ(GetModelComponentCount(model), counts[i]);
        model = GetNextColorModel(model);
    }
    EXPECT_EQ(model, 0u);
    EXPECT_FALSE(RegisterColorModels());  // already there
}

TEST_F(BuiltInModelsTest, ValuesAreTheModelCodeAndTheEncodedComponents) {
    EXPECT_EQ(Value(kModelCmyk, {0, 65535, 65535, 0}), "ZCMK!##!");
    std::uint16_t out[8] = {9, 9, 9, 9};
    EXPECT_TRUE(DecodeModelValueString(kModelRgb, "ZRGB#!?Ng", out));
    EXPECT_EQ(out[0], 65535);
    EXPECT_EQ(out[2], 1000);
    // Another model's value does not decode: error 10 and no answer.
    SetColorModelError(0);
    std::uint16_t untouched[4] = {7, 7, 7, 7};
    EXPECT_FALSE(DecodeModelValueString(kModelCmyk, "ZRGB###", untouched));
    EXPECT_EQ(GetColorModelError(), 10);
    EXPECT_EQ(untouched[0], 7);
}

TEST_F(BuiltInModelsTest, ProcessInksAndPlateNames) {
    const std::string cyanOnly = Value(kModelCmyk, {0, 65535, 0, 0});
    const std::string mixed = Value(kModelCmyk, {0, 65535, 1, 0});
    EXPECT_EQ(AskColorModel(kModelCmyk, 402, P(cyanOnly.c_str()), 0, 0, 0, 0, -1), 1);
    EXPECT_EQ(AskColorModel(kModelCmyk, 402, P(mixed.c_str()), 0, 0, 0, 0, -1), -1);
    struct Case {
        FourCharCode model;
        const char* name;
        std::int32_t index;
    };
    const Case names[] = {{kModelCmyk, "Cyan", 0},      {kModelCmyk, "Gelb", 2},        {kModelCmyk, "Schwarz", 3},
                          {kModelCmyk, "gelb", -1},     {kModelCmyk, "", -1},           {kModelCmyk, "Yellowish ink", -1},
                          {kModelHexachrome, "Hexachrome Orange", 4}, {kModelRgb, "Red", -1}};
    for (const Case& c : names)
        EXPECT_EQ(AskColorModel(c.model, 405, 0, P(c.name), 0, 0, 0, -1), c.index) << c.name;
    EXPECT_EQ(AskColorModel(kModelHexachrome, 404, 0, 4), 0);  // orange on the first screen
    EXPECT_EQ(AskColorModel(kModelHexachrome, 404, 0, 5), 1);
    EXPECT_EQ(AskColorModel(kModelCmyk, 400), 1);
    EXPECT_EQ(AskColorModel(kModelRgb, 400), 0);
    char magenta[256];
    ASSERT_EQ(AskColorModel(kModelCmyk, 401, 0, 1, P(magenta)), 1);
    EXPECT_STREQ(magenta, "ZCMK!#!!");
}

TEST_F(BuiltInModelsTest, ShadesWhitesAndBlacks) {
    std::uint16_t cmyk[4] = {65535, 40000, 0, 2};
    EXPECT_EQ(AskColorModel(kModelCmyk, 901, 0, P(cmyk), 32768), 1);
    EXPECT_EQ(cmyk[0], 32768);
    EXPECT_EQ(cmyk[1], 20000);
    EXPECT_EQ(cmyk[3], 1);
    std::uint16_t rgb[3] = {0, 0, 65535};
    EXPECT_EQ(AskColorModel(kModelRgb, 901, 0, P(rgb), 32768), 0);
    EXPECT_EQ(rgb[0], 32768);
    EXPECT_EQ(rgb[2], 65535);
    struct Case {
        FourCharCode model;
        std::uint32_t op;
        std::vector<std::uint16_t> values;
    };
    const Case cases[] = {{kModelGray, 312, {0}},           {kModelGray, 313, {65535}},
                          {kModelHsb, 312, {0, 0, 65535}},  {kModelLab, 312, {65535, 32768, 32768}},
                          {kModelXyz, 312, {31595, 32768, 27030}}, {kModelCmyk, 313, {0, 0, 0, 65535}},
                          {kModelHexachrome, 313, {0, 0, 0, 65535, 0, 0}}};
    for (const Case& c : cases) {
        std::uint16_t out[8] = {1, 1, 1, 1, 1, 1, 1, 1};
        EXPECT_EQ(AskColorModel(c.model, c.op, 0, P(out)), static_cast<std::int32_t>(c.values.size()));
        EXPECT_EQ(std::vector<std::uint16_t>(out, out + c.values.size()), c.values) << c.op;
    }
    std::uint8_t kinds[3] = {9, 9, 9};
    AskColorModel(kModelLab, 314, 0, P(kinds));
    EXPECT_EQ(kinds[0], 0);
    EXPECT_EQ(kinds[1], 1);
}

// The screen value of a device-independent colour is that colour itself,
// not zeros (XYZ) or a LAB value shifted into XYZ places.
TEST_F(BuiltInModelsTest, DeviceIndependentValuesShowAsThemselves) {
    const std::string xyz = Value(kModelXyz, {20000, 21000, 17000});
    const std::string lab = Value(kModelLab, {40000, 30000, 36000});
    TaggedColor tagged{};
    ASSERT_EQ(AskColorModel(kModelXyz, 9, P(xyz.c_str()), P(&tagged)), 1);
    EXPECT_EQ(tagged.kind, kTaggedXyz);
    EXPECT_EQ(tagged.components[0], 20000);
    EXPECT_EQ(tagged.components[2], 17000);
    ASSERT_EQ(AskColorModel(kModelLab, 9, P(lab.c_str()), P(&tagged)), 1);
    EXPECT_EQ(tagged.kind, kTaggedLab);
    EXPECT_EQ(tagged.components[0], 40000);
    EXPECT_EQ(tagged.components[1], 30000);
    // The six inks show with orange and green folded into the others.
    const std::string orange = Value(kModelHexachrome, {0, 0, 0, 0, 65535, 0});
    const std::string folded = Value(kModelCmyk, {0, 49151, 65535, 0});
    TaggedColor a{}, b{};
    AskColorModel(kModelHexachrome, 9, P(orange.c_str()), P(&a));
    AskColorModel(kModelCmyk, 9, P(folded.c_str()), P(&b));
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

TEST_F(BuiltInModelsTest, NamesAndTextOfValues) {
    char text[256] = {};
    EXPECT_EQ(AskColorModel(kModelCmyk, 3, 0, 0, sizeof text, P(text)), 5);
    EXPECT_STREQ(text, "CMYK");
    // Component names take the buffer before its size.
    AskColorModel(kModelRgb, 305, 0, 1, 1, P(text), sizeof text);
    EXPECT_STREQ(text, "Green");
    AskColorModel(kModelCmyk, 305, 0, 2, 3, P(text), sizeof text);
    EXPECT_STREQ(text, "Yellow");
    EXPECT_EQ(AskColorModel(kModelRgb, 305, 0, 3, 1, P(text), sizeof text), 0);
    ASSERT_GT(ModelComponentName(kModelCmyk, 3, 1, sizeof text, text), 0);
    EXPECT_STREQ(text, "Black");
    const std::string value = Value(kModelRgb, {65535, 0, 32768});
    ASSERT_GT(AskColorModel(kModelRgb, 11, P(value.c_str()), 4, sizeof text, P(text)), 0);
    EXPECT_STREQ(text, "Red: 100%; Green: 0%; Blue: 50%");
    ColorComponentDescriptor hue{};
    ASSERT_EQ(AskColorModel(kModelHsb, 306, 0, 0, P(&hue)), 1);
    EXPECT_EQ(hue.displayFormat, 105);
    EXPECT_EQ(hue.shownHighest, IntToFixed(360));
    EXPECT_EQ(hue.first, -1);
}

}  // namespace
