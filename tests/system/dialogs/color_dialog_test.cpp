// The colour dialog driven by keys; the colour model conversions.
#include <gtest/gtest.h>

#include "system/controls/controls.h"
#include "system/dialogs/color_dialog.h"
#include "system/display/display.h"
#include "system/window/input.h"
#include "system/window/window.h"

using namespace sys;

namespace {

class ColorDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SelectDisplay("headless"));
        ResetWindowSystem();
        UseManualClock(true);
    }
    void TearDown() override { ResetWindowSystem(); }
    static void Type(const std::string& text) {
        for (char c : text) {
            int scan = KeyScanForCharacter(static_cast<char16_t>(c));
            InjectKeyStroke(scan & 0xFF, (scan >> 8) & 7);
        }
    }
};

TEST_F(ColorDialogTest, FieldsSwatchesAndCustomColours) {
    ColorDialogRequest r;
    r.color = MakeColorRef(255, 0, 0);
    r.flags = kColorRgbInit;
    for (ColorRef& c : r.customColors) c = MakeColorRef(255, 255, 255);
    InjectKeyStroke('G', 4);  // Alt+G: the green field, its text selected
    Type("128");
    InjectKeyStroke('A', 4);  // Add to Custom Colors
    InjectKeyStroke(kKeyReturn);
    ASSERT_TRUE(ShowColorDialog(r));
    EXPECT_EQ(r.color, MakeColorRef(255, 128, 0));
    EXPECT_EQ(r.customColors[0], MakeColorRef(255, 128, 0));
    EXPECT_EQ(r.customColors[1], MakeColorRef(255, 255, 255));
    // The swatch grid is the first tab stop, on the starting colour; an
    // arrow picks the next basic colour.
    InjectKeyStroke(kKeyRight);
    InjectKeyStroke(kKeyReturn);
    ColorDialogRequest s;
    s.color = MakeColorRef(255, 128, 128);
    s.flags = kColorRgbInit;
    ASSERT_TRUE(ShowColorDialog(s));
    EXPECT_EQ(s.color, MakeColorRef(255, 255, 128));
    // Cancel keeps the colour but not the fields' changes.
    ColorDialogRequest c = r;
    InjectKeyStroke('R', 4);
    Type("1");
    InjectKeyStroke(kKeyEscape);
    EXPECT_FALSE(ShowColorDialog(c));
    EXPECT_EQ(c.color, MakeColorRef(255, 128, 0));
}

TEST(ColorModel, HueLuminositySaturation) {
    struct Case {
        ColorRef rgb;
        int h, l, s;
    } cases[] = {
        {MakeColorRef(255, 0, 0), 0, 120, 240},   {MakeColorRef(0, 255, 0), 80, 120, 240},
        {MakeColorRef(0, 0, 255), 160, 120, 240}, {MakeColorRef(255, 255, 255), 160, 240, 0},
        {MakeColorRef(0, 0, 0), 160, 0, 0},       {MakeColorRef(128, 128, 128), 160, 120, 0},
    };
    for (const Case& c : cases) {
        int h, l, s;
        RgbToHls(c.rgb, &h, &l, &s);
        EXPECT_EQ(h, c.h) << std::hex << c.rgb;
        EXPECT_EQ(l, c.l) << std::hex << c.rgb;
        EXPECT_EQ(s, c.s) << std::hex << c.rgb;
        ColorRef back = HlsToRgb(h, l, s);
        EXPECT_LE(std::abs(int(ColorRed(back)) - ColorRed(c.rgb)), 1);
        EXPECT_LE(std::abs(int(ColorGreen(back)) - ColorGreen(c.rgb)), 1);
        EXPECT_LE(std::abs(int(ColorBlue(back)) - ColorBlue(c.rgb)), 1);
    }
}

}  // namespace
