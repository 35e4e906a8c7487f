#include "pictures/raster_print_proxy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../model/model_fixture.h"
#include "editing/current_tool.h"
#include "geometry/paths/path_record.h"
#include "model/item_caches.h"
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
        // The picture's frame, which its transform is made from.
        InstallPictureBoxHooks();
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

// The proxy's first column and row and its width and height, or -1s.
struct Proxied {
    std::int32_t column = -1, row = -1, width = -1, height = -1;
};
Proxied BuildOf(PictureBoxRecord* box) {
    InvalidateItemCaches(box, kChangeShape);
    Fixed h = 0, v = 0;
    Handle data = kNoHandle;
    std::int16_t origin[2] = {}, size[2] = {};
    Proxied p;
    if (BuildPrintProxy(box, 300, &h, &v, &data, origin, size) != 0 || !data) return p;
    p.column = origin[0], p.row = origin[1];
    std::memcpy(&p.width, DerefHandleAs<std::uint8_t>(data) + kBitmapInfoOffset + 4, 4);
    std::memcpy(&p.height, DerefHandleAs<std::uint8_t>(data) + kBitmapInfoOffset + 8, 4);
    FreeHandle(data);
    return p;
}

// A box that shows half of its picture when it is flipped, or the picture
// turned, shows the other half of the picture's own pixels.
TEST_F(PrintProxyTest, TurnedAndFlippedPicturesKeepTheirVisibleHalf) {
    struct Case {
        const char* what;
        int offsetH, offsetV;
        bool flip;
        Fixed angle;
        Proxied near;
    } cases[] = {
        {"moved left, unflipped: the right half", -100, 0, false, 0, {99, 0, 101, 199}},
        {"moved left, flipped: the left half", -100, 0, true, 0, {0, 0, 101, 199}},
        {"moved up, turned 180: the top half", 0, -100, false, IntToFixed(180), {0, 0, 199, 101}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetPictureField(box, picture_fields::kOffsetH, IntToFixed(c.offsetH));
        SetPictureField(box, picture_fields::kOffsetV, IntToFixed(c.offsetV));
        SetPictureField(box, picture_fields::kAngle, c.angle);
        box->itemFlags = std::uint16_t(c.flip ? box->itemFlags | kItemFlipHorizontal : box->itemFlags & ~kItemFlipHorizontal);
        const Proxied p = BuildOf(box);
        EXPECT_NEAR(p.column, c.near.column, 2);
        EXPECT_NEAR(p.row, c.near.row, 2);
        EXPECT_NEAR(p.width, c.near.width, 3);
        EXPECT_NEAR(p.height, c.near.height, 3);
    }
}

// A clipping path narrows the area to its bounds; the box's content cuts it
// only while the path may not reach past the box.
TEST_F(PrintProxyTest, AClippingPathNarrowsTheProxy) {
    box->clippingType = 2;
    box->clippingPath = NewRectPath({Pt(20), Pt(10), Pt(60), Pt(50)});
    box->clipOptions = std::uint8_t(box->clipOptions | 0x04);
    SetPictureField(box, picture_fields::kOffsetH, IntToFixed(-30));
    Proxied p = BuildOf(box);
    EXPECT_NEAR(p.column, 9, 1);
    EXPECT_NEAR(p.row, 19, 1);
    EXPECT_NEAR(p.width, 42, 2);
    EXPECT_NEAR(p.height, 42, 2);
    // Kept to the box: the content (from picture column 31) cuts the path's left.
    box->clipOptions = std::uint8_t(box->clipOptions & ~0x04);
    p = BuildOf(box);
    EXPECT_NEAR(p.column, 30, 1);
    EXPECT_NEAR(p.width, 21, 2);
}

}  // namespace
