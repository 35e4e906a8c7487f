// The content shown while a box is resized: the pixel rectangle of the
// content, the picture values a resize gives, the image rendered once, and
// its XOR drawing that crops without moving the content, stretches with
// Control and leaves the window as it was when taken away.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../platform/port_fixture.h"
#include "../text/text_editing_fixture.h"
#include "editing/content_preview.h"
#include "editing/track_record.h"
#include "geometry/items/item_bounds.h"
#include "geometry/items/item_caches.h"
#include "geometry/items/item_shapes.h"
#include "geometry/regions/shape_region.h"
#include "model/geometry_snapshot.h"
#include "pictures/item_offscreen.h"
#include "pictures/picture_box.h"
#include "pictures/picture_render.h"
#include "platform/graphics_device.h"
#include "platform/transform.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr std::uint32_t kWhite = 0xFFFFFF;

class ContentPreviewTest : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        SetSimulatedScreenFormat(32, false);
        RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
        OpenGraphicsPort(&port_);
        surface_ = std::make_unique<TestMap>(kWidth, kHeight, 32);
        surface_->Fill(kWhite);
        SetPortPixelMap(&surface_->map);
    }
    void TearDown() override {
        DisposeItemCopy();
        SetCurrentPort(&port_);
        SetPortPixelMap(nullptr);
        CloseGraphicsPort(&port_);
        surface_.reset();
        EditingTest::TearDown();
    }
    std::vector<std::uint8_t> Canvas() const { return {surface_->bits, surface_->bits + surface_->stride * kHeight}; }
    int MarkedIn(const ShortRect& r) const {
        int n = 0;
        for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, kHeight); ++y)
            for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, kWidth); ++x) n += surface_->Pixel(x, y) != kWhite;
        return n;
    }
    TextBoxRecord* BigText() {
        TextBoxRecord* box = EditBox("MMMMMMMMMMMMMMMMMMMM", 200, 100);
        Chars(0, 20, [](CharAttributeSet& a) { a.size = Pt(40); });
        Recompose(box);
        return box;
    }
    GraphicsPort port_{};
    std::unique_ptr<TestMap> surface_;
};

TEST_F(ContentPreviewTest, ContentPixelRectTakesOnePointOffAndRoundsAtTheViewScale) {
    TextBoxRecord* box = EditBox("x");
    FixedRect content{};
    GetBoxContentRect(box, &content, false);
    struct Case {
        Fixed scale;
    };
    for (const Fixed scale : {kFixedOne, 2 * kFixedOne, kFixedOne / 2}) {
        ShortRect r{};
        GetContentPixelRect(box, &r, scale);
        auto edge = [&](Fixed e) { return std::int16_t((FixedMultiply(e - kFixedOne, scale) + 0x18000) >> 16); };
        EXPECT_EQ(r.left, edge(content.left));
        EXPECT_EQ(r.top, edge(content.top));
        EXPECT_EQ(r.right, edge(content.right));
        EXPECT_EQ(r.bottom, edge(content.bottom));
    }
}

TEST_F(ContentPreviewTest, APictureFrameStretchesWithTheBoxAndItsOriginFollows) {
    ItemRecord* item = AllocItemRecord(kItemPictureBox, true);
    ASSERT_NE(item, nullptr);
    item->kind = kItemPictureBox;
    item->shape = kShapeRectangle;
    item->geometry.box = {Pt(100), Pt(100), Pt(200), Pt(300)};
    RelinkItemAfter(item, GetSpreadByIndex(1));
    auto* box = AsPictureBox(item);
    SetPictureField(box, picture_fields::kScaleH, kFixedOne);
    SetPictureField(box, picture_fields::kScaleV, kFixedOne);
    SetPictureField(box, picture_fields::kOffsetH, Pt(10));
    InvalidateItemCaches(item, 0x8080);
    const FixedRect start = item->geometry.box;
    FixedPoint reference[3];
    GetPictureReferencePoints(item, start, reference);
    const FixedRect wider = {start.top, start.left, start.bottom, start.left + 2 * (start.right - start.left)};
    const FixedPoint origin = FitPictureToBoxChange(item, reference, start, wider, false);
    EXPECT_NEAR(FixedToDouble(GetPictureField(box, picture_fields::kScaleH)), 2, 1e-3);
    EXPECT_NEAR(FixedToDouble(GetPictureField(box, picture_fields::kScaleV)), 1, 1e-3);
    // The origin lies twice as far from the inner left edge as it did.
    EXPECT_NEAR(FixedToDouble(origin.h - wider.left), 2 * FixedToDouble(reference[0].h), 0.01);
    EXPECT_NEAR(FixedToDouble(origin.v - start.top), FixedToDouble(reference[0].v), 0.01);
    // The scratch item's offsets put its picture origin there.
    PlaceScratchPictureAt(item, origin);
    const FixedPoint placed = GetPictureOrigin(item);
    EXPECT_NEAR(FixedToDouble(placed.h), FixedToDouble(origin.h), 0.01);
    EXPECT_NEAR(FixedToDouble(placed.v), FixedToDouble(origin.v), 0.01);
}

TEST_F(ContentPreviewTest, TheContentIsRenderedOnceAtItsWindowPlace) {
    TextBoxRecord* box = BigText();
    ShortRect content{};
    GetContentPixelRect(box, &content, kFixedOne);
    Handle image = RenderItemsOffscreen(box, nullptr, kFixedOne, &content, 0x614, 0x1000, nullptr, nullptr);
    ASSERT_NE(image, kNoHandle);
    PixelMapRecord* map = LockOffscreenBuffer(image);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->bounds, content);
    UnlockOffscreenBuffer(image);
    DisposeOffscreenBuffer(image);
    // The screen is left alone.
    EXPECT_EQ(MarkedIn({0, 0, kWidth, kHeight}), 0);
}

TEST_F(ContentPreviewTest, CroppingAndStretchingLeaveTheWindowAsItWasWhenTakenAway) {
    TextBoxRecord* box = BigText();
    const std::vector<std::uint8_t> before = Canvas();
    ItemRecord* scratch = CopyItemRecord(box);
    ASSERT_NE(scratch, nullptr);
    ContentPreview preview;
    ASSERT_TRUE(MakeContentPreview(&preview, box, scratch, false));
    const FixedRect start = scratch->geometry.box;
    DrawContentPreview(&preview, scratch, false);
    const int shown = MarkedIn({0, 0, kWidth, kHeight});
    EXPECT_GT(shown, 0);
    // Narrower from the right: the right part goes, the rest stays put.
    scratch->geometry.box.right = start.left + (start.right - start.left) / 2;
    InvalidateItemCaches(scratch, 0x8080);
    DrawContentPreview(&preview, scratch, false);
    ShortRect narrow{};
    GetContentPixelRect(scratch, &narrow, kFixedOne);
    EXPECT_EQ(MarkedIn({std::int16_t(narrow.right + 1), 0, kWidth, kHeight}), 0);
    EXPECT_GT(MarkedIn(narrow), 0);
    EXPECT_LT(MarkedIn({0, 0, kWidth, kHeight}), shown);
    // With Control the whole content is stretched into the narrower box.
    DrawContentPreview(&preview, scratch, true);
    EXPECT_EQ(MarkedIn({std::int16_t(narrow.right + 1), 0, kWidth, kHeight}), 0);
    // Control let go, the box back at its start: the content as it began.
    scratch->geometry.box = start;
    InvalidateItemCaches(scratch, 0x8080);
    DrawContentPreview(&preview, scratch, false);
    EXPECT_EQ(MarkedIn({0, 0, kWidth, kHeight}), shown);
    EndContentPreview(&preview);
    EXPECT_TRUE(Canvas() == before) << "the preview left pixels behind";
}

TEST_F(ContentPreviewTest, ATurnedBoxIsPreviewedThroughItsTurnCroppedAndStretched) {
    TextBoxRecord* box = BigText();
    box->angle = IntToFixed(30);
    InvalidateItemCaches(box, kChangeAll);
    // Where the turned box really draws its content.
    Handle real = RenderItemsOffscreen(box, nullptr, kFixedOne, nullptr, 0x614, 0x1000, nullptr, nullptr);
    ASSERT_NE(real, kNoHandle);
    ShortRect at{};
    if (PixelMapRecord* map = LockOffscreenBuffer(real)) {
        at = map->bounds;
        UnlockOffscreenBuffer(real);
    }
    std::int32_t rw = 0, rh = 0;
    std::vector<std::uint32_t> pixels;
    ASSERT_TRUE(ReadOffscreenPixels(real, &rw, &rh, &pixels));
    DisposeOffscreenBuffer(real);
    auto inked = [&](int x, int y) {
        const int ix = x - at.left, iy = y - at.top;
        for (int dy = -1; dy <= 1; ++dy)  // a pixel's turn may land it next door
            for (int dx = -1; dx <= 1; ++dx) {
                const int px = ix + dx, py = iy + dy;
                if (px >= 0 && py >= 0 && px < rw && py < rh && pixels[std::size_t(py) * rw + px] != kWhite) return true;
            }
        return false;
    };

    const std::vector<std::uint8_t> before = Canvas();
    ItemRecord* scratch = CopyItemRecord(box);
    ASSERT_NE(scratch, nullptr);
    ContentPreview preview;
    ASSERT_TRUE(MakeContentPreview(&preview, box, scratch, false)) << "a turned box gets no preview";
    DrawContentPreview(&preview, scratch, false);
    int shown = 0, astray = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (surface_->Pixel(x, y) != kWhite) ++shown, astray += !inked(x, y);
    ASSERT_GT(shown, 100);
    EXPECT_LT(astray, shown / 20) << "the preview is not where the turned content is drawn";

    // Narrower, then stretched with Control: nothing outside the turned box.
    const FixedRect start = scratch->geometry.box;
    scratch->geometry.box.right = start.left + (start.right - start.left) / 2;
    InvalidateItemCaches(scratch, 0x8080);
    ShapeRegion inside = MakeItemInsideFrameShape(scratch, kWantSystemRegion);
    ASSERT_EQ(ShapeRegionKind(inside), kShapeRegionSystem);
    auto outside = [&] {
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                n += surface_->Pixel(x, y) != kWhite && !sys::PointInRegion(inside.handle, x, y);
        return n;
    };
    DrawContentPreview(&preview, scratch, false);
    EXPECT_EQ(outside(), 0);
    const int cropped = MarkedIn({0, 0, kWidth, kHeight});
    EXPECT_LT(cropped, shown);
    DrawContentPreview(&preview, scratch, true);
    EXPECT_EQ(outside(), 0);
    // The whole content squeezed into half the width inks more than half of it.
    EXPECT_GT(MarkedIn({0, 0, kWidth, kHeight}), cropped / 2);
    DisposeShapeRegion(&inside);
    scratch->geometry.box = start;
    InvalidateItemCaches(scratch, 0x8080);
    DrawContentPreview(&preview, scratch, false);
    EXPECT_EQ(MarkedIn({0, 0, kWidth, kHeight}), shown);
    EndContentPreview(&preview);
    EXPECT_TRUE(Canvas() == before) << "the preview left pixels behind";
}

}  // namespace
