#include "colour/value_conversion.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "colour/colour_entries.h"
#include "colour/colour_list.h"
#include "conversion_fixture.h"

namespace {

class ValueConversionTest : public ConversionFixture {};

using Components = std::vector<std::uint16_t>;

Components Convert(FourCharCode from, Components in, FourCharCode to) {
    Components out(8, 0);
    EXPECT_EQ(ConvertColorComponents(from, in.data(), kPurposeDefined, 1, 0, to, kPurposeScreen, out.data()), 1);
    out.resize(static_cast<std::size_t>(GetModelComponentCount(to)));
    return out;
}

TEST_F(ValueConversionTest, GreyAndRgbMeetAtTheirEnds) {
    struct Case {
        FourCharCode from;
        Components in;
        FourCharCode to;
        Components out;
    };
    const Case cases[] = {
        {kModelGray, {0}, kModelRgb, {65535, 65535, 65535}},
        {kModelGray, {0}, kModelCmyk, {0, 0, 0, 0}},
        {kModelGray, {65535}, kModelRgb, {0, 0, 0}},
        {kModelGray, {65535}, kModelCmyk, {0, 0, 0, 65535}},
        {kModelGray, {20000}, kModelHsb, {0, 0, 45535}},
        {kModelRgb, {65535, 65535, 65535}, kModelGray, {0}},
        {kModelRgb, {0, 0, 0}, kModelGray, {65535}},
        {kModelRgb, {65535, 0, 0}, kModelCmyk, {0, 65278, 64764, 0}},
        {kModelCmyk, {0, 0, 0, 65535}, kModelRgb, {0, 0, 0}},
        {kModelCmyk, {1, 2, 3, 4}, kModelCmyk, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) EXPECT_EQ(Convert(c.from, c.in, c.to), c.out);
}

// HSB reaches CMYK through XYZ and the CMYK model itself, not through the
// plain RGB separation.
TEST_F(ValueConversionTest, HsbToCmykGoesThroughXyz) {
    const Components hsb = {10000, 50000, 40000};
    std::uint16_t rgb[3], xyz[3], back[3], viaXyz[4], direct[4];
    HsbToRgb(hsb.data(), rgb);
    RgbToXyz(rgb, xyz);
    XyzToRgb(xyz, back);
    RgbToCmyk(back, viaXyz);
    RgbToCmyk(rgb, direct);
    ASSERT_NE(Components(viaXyz, viaXyz + 4), Components(direct, direct + 4));
    EXPECT_EQ(Convert(kModelHsb, hsb, kModelCmyk), Components(viaXyz, viaXyz + 4));
}

TEST_F(ValueConversionTest, DeviceIndependentRoutes) {
    const Components rgb = {50000, 20000, 10000};
    std::uint16_t xyz[3], lab[3];
    RgbToXyz(rgb.data(), xyz);
    XyzToLab(xyz, lab);
    EXPECT_EQ(Convert(kModelRgb, rgb, kModelXyz), Components(xyz, xyz + 3));
    EXPECT_EQ(Convert(kModelRgb, rgb, kModelLab), Components(lab, lab + 3));
    EXPECT_EQ(Convert(kModelXyz, Components(xyz, xyz + 3), kModelLab), Components(lab, lab + 3));
    // CMYK into LAB goes through the model's own display value.
    const Components cmyk = {10000, 30000, 50000, 2000};
    std::uint16_t screen[3], cmykXyz[3], cmykLab[3];
    CmykToRgb(cmyk.data(), screen);
    RgbToXyz(screen, cmykXyz);
    XyzToLab(cmykXyz, cmykLab);
    EXPECT_EQ(Convert(kModelCmyk, cmyk, kModelLab), Components(cmykLab, cmykLab + 3));
    // The six inks into RGB, through their display value in XYZ.
    const Components six = {0, 0, 0, 0, 65535, 0};
    const std::uint16_t folded[4] = {0, 49151, 65535, 0};
    std::uint16_t foldedRgb[3], foldedXyz[3], shown[3];
    CmykToRgb(folded, foldedRgb);
    RgbToXyz(foldedRgb, foldedXyz);
    XyzToRgb(foldedXyz, shown);
    EXPECT_EQ(Convert(kModelHexachrome, six, kModelRgb), Components(shown, shown + 3));
}

TEST_F(ValueConversionTest, ValueStringsWithShades) {
    char out[256];
    char cmyk[256];
    const std::uint16_t full[4] = {65535, 0, 40000, 0};
    EncodeModelValueString(kModelCmyk, full, cmyk);
    ASSERT_EQ(ConvertColorValue(kModelCmyk, cmyk, kPurposeDefined, 32768, 0, kModelCmyk, kPurposeScreen, out), 1);
    std::uint16_t c[4];
    ASSERT_TRUE(DecodeModelValueString(kModelCmyk, out, c));
    EXPECT_EQ(c[0], 32768);
    EXPECT_EQ(c[2], 20000);
    // No source is RGB white; the grey of white is no ink.
    ASSERT_EQ(ConvertColorValue(kModelRgb, "", kPurposeDefined, 65535, 0, kModelGray, kPurposeScreen, out), 1);
    EXPECT_STREQ(out, "ZGRY!");
    // A shade into a model that does not shade itself goes through RGB.
    const std::uint16_t black[3] = {0, 0, 0};
    char rgb[256];
    EncodeModelValueString(kModelRgb, black, rgb);
    ASSERT_EQ(ConvertColorValue(kModelRgb, rgb, kPurposeDefined, 32768, 0, kModelXyz, kPurposeScreen, out), 1);
    std::uint16_t xyz[3], expected[3];
    const std::uint16_t halfGrey[3] = {32768, 32768, 32768};
    RgbToXyz(halfGrey, expected);
    DecodeModelValueString(kModelXyz, out, xyz);
    EXPECT_EQ(Components(xyz, xyz + 3), Components(expected, expected + 3));
    // An unknown target is no conversion.
    EXPECT_EQ(ConvertColorValue(kModelRgb, rgb, kPurposeDefined, 65535, 0, MakeFourCharCode("QQQQ"), 3, out), 0);
    EXPECT_STREQ(out, "");
}

TEST_F(ValueConversionTest, OutputModelsOfPurposes) {
    struct Case {
        std::uint32_t purpose;
        FourCharCode model;
    };
    const Case cases[] = {{1, kModelCmyk},
                          {2 | kPurposeGreyOnly, 0},
                          {2 | kPurposeProcessDevice | kPurposeColorDevice, kModelCmyk},
                          {2 | kPurposeProcessDevice, kModelGray},
                          {2 | kPurposeColorDevice, kModelRgb},
                          {2, kModelGray},
                          {3, kModelRgb},
                          {7, kModelRgb},
                          {4, 0}};
    for (const Case& c : cases) EXPECT_EQ(OutputModelForPurpose(c.purpose), c.model) << c.purpose;
}

// The measured value stands for the colour's best value: set beside a
// registered definition it gives way to that definition's LAB, and it is
// kept as set only where it is the best value itself.
TEST_F(ValueConversionTest, AColoursMeasuredValueFollowsItsBestValue) {
    Handle list = BuildDefaultColorList();
    ASSERT_NE(list, kNoHandle);
    char lab[256] = {};
    ASSERT_EQ(ConvertColorValue(kModelRgb, "ZRGB#!!", kPurposeDefined, 65535, 0, kModelLab, kPurposeDefined, lab), 1);
    Components red(3);
    ASSERT_TRUE(DecodeModelValueString(kModelLab, lab, red.data()));
    const char* white = "ZLAB#?%?%";
    auto measured = [&](ColorId id) {
        std::uint16_t m[4] = {};
        EXPECT_EQ(GetColorMeasuredValue(list, id, m), 1);
        EXPECT_EQ(m[0], 2) << "LAB";
        return Components(m + 1, m + 4);
    };

    EXPECT_EQ(SetColorValue(list, kColorRed, 3, kModelLab, white), 0);
    EXPECT_EQ(measured(kColorRed), red);

    const ColorId id = AddNewColor(list);
    EXPECT_EQ(SetColorValue(list, id, 1, 0, nullptr), 0);
    EXPECT_EQ(SetColorValue(list, id, 3, kModelLab, white), 0);
    EXPECT_EQ(measured(id), (Components{65535, 32768, 32768}));
    DisposeColorList(list);
}

}  // namespace
