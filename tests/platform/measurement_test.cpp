#include "platform/measurement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

constexpr Fixed F(double value) { return static_cast<Fixed>(value * 65536.0 + (value < 0 ? -0.5 : 0.5)); }

std::string Text(std::int16_t code, Fixed value) {
    char buffer[kMeasurementTextSize];
    return MeasurementToText(code, value, buffer);
}

TEST(MeasurementText, FormatsEveryUnit) {
    struct Case {
        std::int16_t code;
        Fixed value;
        const char* text;
    } cases[] = {
        {kUnitInches, F(72), "1\""},
        {kUnitPoints, F(72), "72 pt"},
        {kUnitDecimalInches, F(36), "0.5\""},
        {kUnitMillimetres, F(72), "25.4 mm"},
        {kUnitCentimetres, F(72), "2.54 cm"},
        {kUnitPicas, F(18), "1p6"},
        {kUnitPicas, F(6), "p6"},
        {kUnitPicas, F(36), "3p"},
        {kUnitPicas, 0, "0p"},
        {kUnitPicas, F(18.5), "1p6.5"},
        {kUnitCiceros, F(12 * 1.0753228346), "1c"},
        {kUnitQ, F(0.70866141732 * 4), "4 Q"},
        {kUnitAgates, F(5.142857143 * 2), "2 ag"},
        {kUnitNumber, F(2.5), "2.5"},
        {kUnitPercent, F(0.5), "50%"},
        {kUnitDegrees, F(45), "45\xB0"},
        {kUnitInteger, 123456, "123456"},
        {static_cast<std::int16_t>(kUnitPoints | kUnitNoSuffix), F(12), "12"},
        {kUnitPoints, F(-0.0001), "0 pt"},  // rounds to zero: no minus sign
        {kUnitPoints, F(-3.25), "-3.25 pt"},
        {static_cast<std::int16_t>(kUnitPoints + DecimalsModifier(2)), F(3.256), "3.26 pt"},
        {kUnitPoints, F(1.23456), "1.235 pt"},
        {kUnitRawPoints, F(10), "10 pt"},
    };
    for (const auto& c : cases) EXPECT_EQ(Text(c.code, c.value), c.text) << c.code << " " << c.value;
    EXPECT_EQ(MeasurementToSharedText(kUnitPoints, F(72)), 5);
    EXPECT_STREQ(GetSharedMeasurementText(), "72 pt");
}

TEST(MeasurementText, ParsesTermsAndFormulas) {
    struct Case {
        std::int16_t code;
        const char* text;
        bool ok;
        double points;
    } cases[] = {
        {kUnitPicas, "1p6", true, 18},
        {kUnitPicas, "18pt", true, 18},
        {kUnitPicas, "p6", true, 6},
        {kUnitPicas, "3p", true, 36},
        {kUnitPoints, "1.5p", true, 18},
        {kUnitPoints, "3m", true, 3 * 2.8346456693},
        {kUnitPoints, "3cm", true, 3 * 28.346456693},
        {kUnitPoints, "3c", true, 36 * 1.0753228346},
        {kUnitPoints, "3in", false, 0},
        {kUnitPoints, "3i", false, 0},
        {kUnitPoints, "3\"", true, 216},
        {kUnitPoints, "2a", true, 2 * 5.142857143},
        {kUnitPoints, "4 q", true, 4 * 0.70866141732},
        {kUnitInches, "2", true, 144},
        {kUnitPoints, "pt", false, 0},
        {kUnitPoints, "", false, 0},
        {kUnitPoints, "40000", false, 0},
        {kUnitInches, "500", false, 0},  // beyond 32767 points
        {kUnitPoints, "1,5", true, 1.5},
        {static_cast<std::int16_t>(kUnitPoints + kUnitDotSeparator), "1,5", false, 0},
        {static_cast<std::int16_t>(kUnitPoints + kUnitDotSeparator), "1.5", true, 1.5},
        {kUnitPoints, "1.123456", true, 1.1234},  // four digits count
        {kUnitNumber, "2 + 3 * 4", true, 14},
        {kUnitPoints, "2pt * 3pt", false, 0},
        {kUnitPoints, "6 / 2pt", false, 0},
        {kUnitPoints, "3 * 12pt", true, 36},
        {kUnitPicas, "1.5 + 2p6", true, 1.5 + 30},
        {kUnitPoints, "10 - -2", true, 12},
        {kUnitPoints, "1 / 0", false, 0},
        {kUnitPoints, "20000 * 3", false, 0},
        {kUnitPercent, "50%", true, 0.5},
        {kUnitDegrees, "-30\xB0", true, -30},
        {kUnitPoints, "1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1", true, 21},
        {kUnitPoints, "1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1", false, 0},  // 21 operators
    };
    for (const auto& c : cases) {
        Fixed value = 0;
        bool ok = TextToMeasurement(c.code, 0, &value, c.text);
        EXPECT_EQ(ok, c.ok) << c.code << " \"" << c.text << "\"";
        if (ok && c.ok) {
            EXPECT_NEAR(FixedToDouble(value), c.points, 1.0 / 32768) << c.text;
        }
    }
    std::int32_t integer = 0;
    EXPECT_TRUE(TextToMeasurement(kUnitInteger, 0, &integer, "7 * 6"));
    EXPECT_EQ(integer, 42);
    EXPECT_FALSE(TextToMeasurement(kUnitInteger, 0, &integer, "1.5"));
    double precise = 0;
    EXPECT_TRUE(TextToMeasurement(kUnitMillimetres, kMeasureDouble, &precise, "1 / 3"));
    EXPECT_NEAR(precise, 2.8346456693 / 3, 1e-9);
    std::uint8_t term[] = {4, '1', 'p', '6', ' '};
    Fixed value = 0;
    EXPECT_TRUE(ParseMeasurementTerm(kUnitPicas, 0, &value, term));
    EXPECT_EQ(value, F(18));
}

TEST(MeasurementText, KeepsTheExactValueThatIsShownUnchanged) {
    Fixed exact = F(2.8346456693 * 1.23456);  // shows as 1.235 mm
    std::string shown = Text(kUnitMillimetres, exact);
    ASSERT_EQ(shown, "1.235 mm");
    Fixed value = exact;
    ASSERT_TRUE(TextToMeasurement(kUnitMillimetres, kMeasureKeepExact, &value, shown.c_str()));
    EXPECT_EQ(value, exact);
    value = exact;
    ASSERT_TRUE(TextToMeasurement(kUnitMillimetres, kMeasureKeepExact, &value, "1.235 mm * 2"));
    EXPECT_EQ(value, FixedMultiply(exact, F(2)));
    value = exact;
    ASSERT_TRUE(TextToMeasurement(kUnitMillimetres, 0, &value, shown.c_str()));
    EXPECT_NE(value, exact);
}

MeasurementSettings gSettings;
TEST(MeasurementText, DocumentUnitsAndRatios) {
    gSettings = GetMeasurementSettings();
    gSettings.horizontalUnit = kUnitCiceros;
    gSettings.verticalUnit = kUnitPicas;
    gSettings.pointsPerInchRatio = F(2);
    gSettings.fieldUnits[0] = kUnitMillimetres;
    SetMeasurementSettingsReader([] { return gSettings; });
    EXPECT_EQ(Text(kUnitDocument, F(12 * 1.0753228346)), "1c");
    EXPECT_EQ(Text(static_cast<std::int16_t>(kUnitDocument | kUnitVertical), F(36)), "1p6");  // ratio 2
    EXPECT_EQ(Text(kUnitDocumentMetric, F(72)), "25.4 mm");
    EXPECT_EQ(Text(kUnitPointsUnlessCiceros, F(12 * 1.0753228346)), "1c");
    EXPECT_EQ(Text(kUnitRawPoints, F(10)), "10 pt");
    EXPECT_EQ(Text(108, F(72)), "25.4 mm");
    Fixed value = 0;
    ASSERT_TRUE(TextToMeasurement(kUnitPoints, 0, &value, "10"));
    EXPECT_EQ(value, F(20));
    SetMeasurementSettingsReader(nullptr);
}

}  // namespace
