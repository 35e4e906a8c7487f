// Halftone screens from the screen records, the words that set them, and
// calibration curves.
#include "print/postscript_screens.h"

#include <cmath>

#include "tests/print/ps_job_fixture.h"

namespace {

using psjob::PsJob;

class PsScreens : public PsJob {};

TEST_F(PsScreens, TheRecordForAResolutionIncludesBothEndsOfItsRange) {
    ScreenRecord record{};
    ASSERT_TRUE(FindScreenRecord(kScreenTableId, 1270, 120 << 16, &record));
    EXPECT_EQ(record.lowest, 60 << 16);
    EXPECT_EQ(record.highest, 120 << 16);
    ASSERT_TRUE(FindScreenRecord(kScreenTableId, 1270, 60 << 16, &record));
    EXPECT_EQ(record.lowest, 60 << 16);
    ASSERT_TRUE(FindScreenRecord(kScreenTableId, 1270, 121 << 16, &record));
    EXPECT_NE(record.lowest, 60 << 16) << "121 lpi is the next record's";
    EXPECT_FALSE(FindScreenRecord(kScreenTableId, 1271, 120 << 16, &record));
    EXPECT_FALSE(FindScreenRecord(31999, 1270, 120 << 16, &record)) << "a missing table";
    struct { std::int16_t code; bool picture; std::uint8_t kind; } kinds[] = {
        {0, false, 2}, {3, false, 5}, {8, false, 6}, {4, true, 7}, {4, false, 2}, {9, true, 2}, {-1, false, 2}};
    for (const auto& k : kinds) EXPECT_EQ(SpotFunctionKind(k.code, k.picture), k.kind) << k.code;
}

TEST_F(PsScreens, ScreenWordsNameWhatIsSetAndLeaveTheRestToTheDevice) {
    ScreenSpec all;
    all.frequencyKind = all.angleKind = 2;
    all.functionKind = 6;
    all.frequency = 0x5ED42D;  // 94.8288
    all.angle = 45 << 16;
    ScreenSpec frequencyOnly;
    frequencyOnly.frequencyKind = 2;
    frequencyOnly.frequency = 60 << 16;
    Take();
    WritePlateScreen(5, false, all);
    WritePlateScreen(-1, true, frequencyOnly);
    WritePlateScreen(1, false, ScreenSpec{});
    EXPECT_EQ(Take(), "5 F 94.8288 45 sp8 T vpscrn\r\n-1 T 60 T 0 F 0 F F vpscrn\r\n");
}

TEST_F(PsScreens, GhostscriptTakesThePageAndColourScreens) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    ScreenRecord record{};
    ASSERT_TRUE(FindScreenRecord(kScreenTableId, 600, 100 << 16, &record));
    ScreenSpec specs[4];
    ScreenSpecsFromRecord(record, specs);
    ScreenSpec partial;
    partial.angleKind = 2;
    partial.angle = 15 << 16;
    Header();
    BeginPage();
    WriteColorScreens(specs);
    WritePlateScreen(1, false, specs[3]);
    WritePlateScreen(-1, true, partial);
    // Only the angle changed: the device keeps the rest of the last screen.
    WritePsText("currentscreen pop 15 sub abs 1 gt{(WRONG-ANGLE)=}if pop\r\n");
    EndPage();
    const psjob::Rendered r = psjob::RunGhostscript(Take(), "nullpage", kWidth, kHeight);
    EXPECT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(r.messages, "");
}

TEST_F(PsScreens, CalibrationAtOneFrequencyTakesItsReadingsWithoutDividingByZero) {
    CalibrationReadings readings{};
    readings.lowerFrequency = readings.upperFrequency = 100;
    const std::uint16_t measured[9] = {0x0800, 0x1000, 0x1800, 0x2200, 0x2C00, 0x3800, 0x4800, 0x6000, 0x8800};
    std::memcpy(readings.lower, measured, sizeof measured);
    std::memcpy(readings.upper, measured, sizeof measured);
    for (const int lpi : {80, 100, 133}) {
        Fixed steps[9];
        ASSERT_TRUE(CalibratedSteps(readings, false, lpi << 16, steps)) << lpi;
        for (int i = 0; i < 9; ++i) {
            EXPECT_GT(steps[i], 0) << lpi << " step " << i;
            EXPECT_LE(steps[i], 0xFFFF) << lpi << " step " << i;
            if (i) {
                EXPECT_GT(steps[i], steps[i - 1]) << lpi << " steps rise";
            }
        }
    }
    // Neutral readings give no curve.
    const std::uint16_t neutral[9] = {0x05DB, 0x0C68, 0x13D4, 0x1C66, 0x2688, 0x32F0, 0x42EE, 0x5978, 0x8000};
    std::memcpy(readings.lower, neutral, sizeof neutral);
    std::memcpy(readings.upper, neutral, sizeof neutral);
    Fixed steps[9];
    EXPECT_FALSE(CalibratedSteps(readings, false, 100 << 16, steps));
    // Between two frequencies the steps are mixed by where the screen lies.
    readings.upperFrequency = 150;
    std::memcpy(readings.upper, measured, sizeof measured);
    Fixed low[9], mid[9], high[9];
    ASSERT_TRUE(CalibratedSteps(readings, false, 100 << 16, low));
    ASSERT_TRUE(CalibratedSteps(readings, false, 125 << 16, mid));
    ASSERT_TRUE(CalibratedSteps(readings, false, 150 << 16, high));
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(mid[i], (low[i] + high[i]) / 2, 1) << i;
}

}  // namespace

