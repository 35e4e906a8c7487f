#include "pictures/raster_print_proxy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../model/model_fixture.h"
#include "editing/current_tool.h"
#include "model/picture_fields.h"
#include "model/selection.h"
#include "pictures/get_picture.h"
#include "pictures/picture_box.h"
#include "pictures/picture_file.h"
#include "pictures/raster_reader.h"
#include "referee.h"

namespace {

TEST(PrintProxyTargets, FollowTheDeviceOrThe400DpiRule) {
    struct Case {
        std::int16_t kind;
        bool flag;
        std::int32_t device;
        double scale;
        double target;
    };
    // Flag bit 0: 400 dpi at 100 %, raised to 60 at 10 %, lowered to 2400 at
    // 1000 %; line art follows the device whatever the flag.
    for (const Case& c : {Case{2, true, 300, 1.0, 400}, Case{2, true, 300, 0.1, 60}, Case{2, true, 300, 10.0, 2400},
                          Case{1, true, 300, 0.5, 150}, Case{2, false, 600, 0.5, 300}}) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " at " << c.scale);
        Fixed h = 0, v = 0;
        PrintProxyTargets(c.kind, c.flag, c.device, Fixed(c.scale * 65536), Fixed(c.scale * 65536), &h, &v);
        EXPECT_NEAR(h / 65536.0, c.target, 0.01);
        EXPECT_NEAR(v / 65536.0, c.target, 0.01);
    }
}

class PrintProxyTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        if (!referee::HaveTools()) GTEST_SKIP() << "ImageMagick missing";
        ASSERT_GE(NewDocument(false), 0);
        box = AsPictureBox(AddBox(GetSpreadByIndex(1), kItemPictureBox, {Pt(100), Pt(100), Pt(300), Pt(300)}));
        SetCurrentItem(box);
        // 200 x 200 grey pixels at 72 ppi: the box shows all of them at 100 %.
        ASSERT_TRUE(referee::Run("convert -size 200x200 gradient:white-black -depth 8 -colorspace Gray -density 72 "
                                 "-units PixelsPerInch -compress None proxy.tif"));
        ASSERT_EQ(GetPictureCommand((referee::Folder() + "/proxy.tif").c_str()), 0);
        ASSERT_EQ(box->pictureContentType, 2);
        box->pictureFlags |= 1;
        box->clippingType = 1;
    }
    void TearDown() override {
        SetPrintProxyHooks({});
        SetCurrentItem(nullptr);
        ModelTest::TearDown();
    }
    PictureBoxRecord* box = nullptr;
};

bool gCancel = false;
std::int32_t gProgressRows = 0;

TEST_F(PrintProxyTest, OnlyTheVisibleRowsAreRead) {
    Fixed h = 0, v = 0;
    Handle data = kNoHandle;
    std::int16_t origin[2] = {-1, -1}, size[2] = {0, 0};
    gProgressRows = 0;
    SetPrintProxyHooks({nullptr, [](std::int32_t, std::int32_t rows) { gProgressRows = rows; }});
    ASSERT_EQ(BuildPrintProxy(box, 300, &h, &v, &data, origin, size), 0);
    ASSERT_NE(data, kNoHandle);
    EXPECT_FALSE(IsRasterReadOpen());
    EXPECT_EQ(origin[0], 0);
    EXPECT_EQ(origin[1], 0);
    EXPECT_EQ(size[0], 200);
    EXPECT_EQ(size[1], 200);
    EXPECT_EQ(h, kFixedOne);
    std::int32_t height = 0;
    std::memcpy(&height, DerefHandleAs<std::uint8_t>(data) + kBitmapInfoOffset + 8, 4);
    // The content, 1 pt inside the frame, shows 198 rows; the rounding of
    // the area adds one.
    EXPECT_EQ(height, 199);
    EXPECT_EQ(gProgressRows, 199);
    FreeHandle(data);
    // The box shows only the lower half: about half the rows, from near the middle.
    SetPictureField(box, picture_fields::kOffsetV, -IntToFixed(100));
    ASSERT_EQ(BuildPrintProxy(box, 300, &h, &v, &data, origin, size), 0);
    std::memcpy(&height, DerefHandleAs<std::uint8_t>(data) + kBitmapInfoOffset + 8, 4);
    EXPECT_NEAR(height, 100, 2);
    EXPECT_NEAR(origin[1], 100, 2);
    // The bottom row of the bitmap is the picture's last: black.
    const std::uint8_t* rows = DerefHandleAs<std::uint8_t>(data) + kBitmapInfoOffset + 40 + 4 * 256;
    EXPECT_LT(rows[0], 10);
    FreeHandle(data);
}

TEST_F(PrintProxyTest, ACancelWhileSkippingGivesNoProxy) {
    SetPictureField(box, picture_fields::kOffsetV, -IntToFixed(100));
    gCancel = true;
    SetPrintProxyHooks({[] { return gCancel; }, nullptr});
    Fixed h = 0, v = 0;
    Handle data = kNoHandle;
    std::int16_t origin[2] = {}, size[2] = {};
    const std::int32_t before = CountLiveHandles();
    EXPECT_EQ(BuildPrintProxy(box, 300, &h, &v, &data, origin, size), kProxyNotNeeded);
    EXPECT_EQ(data, kNoHandle);
    EXPECT_FALSE(IsRasterReadOpen());
    EXPECT_EQ(CountLiveHandles(), before);
}

}  // namespace
