// The content shown while a box is resized: the pixel rectangle of the
// content, the picture values a resize gives, the image rendered once, and
// its XOR drawing that crops without moving the content, stretches with
// Control and leaves the window as it was when taken away.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "../platform/port_fixture.h"
#include "../text/text_editing_fixture.h"
#include "colour/colour_entries.h"
#include "colour/colour_helpers.h"
#include "colour/colour_list.h"
#include "colour/colour_models.h"
#include "colour/context_stack.h"
#include "editing/content_preview.h"
#include "editing/track_record.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/regions/shape_region.h"
#include "model/geometry_snapshot.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_shapes.h"
#include "model/memory_purge.h"
#include "model/scratch_file.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/item_offscreen.h"
#include "pictures/picture_box.h"
#include "pictures/picture_clip.h"
#include "pictures/picture_display.h"
#include "pictures/picture_render.h"
#include "platform/graphics_device.h"
#include "platform/transform.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr std::uint32_t kWhite = 0xFFFFFF;

// A packed 24-bit DIB of one colour.
std::vector<std::uint8_t> SolidDib(int width, int height, std::uint32_t rgb) {
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> dib(40 + static_cast<std::size_t>(rowBytes * height), 0);
    const std::int32_t fields[] = {40, width, height};
    std::memcpy(dib.data(), fields, sizeof fields);
    const std::uint16_t planesBits[] = {1, 24};
    std::memcpy(dib.data() + 12, planesBits, sizeof planesBits);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = dib.data() + 40 + y * rowBytes + x * 3;
            p[0] = std::uint8_t(rgb), p[1] = std::uint8_t(rgb >> 8), p[2] = std::uint8_t(rgb >> 16);
        }
    return dib;
}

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
    // A 200 x 100 pt picture box at (100, 100) holding a picture of one
    // colour, one point a pixel, from the box's inner corner (101, 101).
    PictureBoxRecord* PictureBox(int width, int height, std::uint32_t rgb) {
        ItemRecord* item = AllocItemRecord(kItemPictureBox, true);
        if (!item) return nullptr;
        item->kind = kItemPictureBox;
        item->shape = kShapeRectangle;
        item->geometry.box = {Pt(100), Pt(100), Pt(200), Pt(300)};
        RelinkItemAfter(item, GetSpreadByIndex(1));
        auto* box = AsPictureBox(item);
        const std::vector<std::uint8_t> dib = SolidDib(width, height, rgb);
        box->content = MakePictureDataFromPackedDib(dib.data(), dib.size());
        PictureFileRecordHead head{};
        head.fileType = kPictureTypeBmp;
        head.boundsBottom = IntToFixed(height);
        head.boundsRight = IntToFixed(width);
        box->pictureRecord = NewPictureFileRecord(head, "/p/preview.bmp");
        ResetPictureFieldsForImport(box);
        LoadPictureData(box, 0);
        InvalidateItemCaches(item, kChangeAll);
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
    Handle image = RenderItemsOffscreen(box, nullptr, kFixedOne, &content, 0x214, 0x1000, nullptr, nullptr);
    ASSERT_NE(image, kNoHandle);
    PixelMapRecord* map = LockOffscreenBuffer(image);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->bounds, (ShortRect{0, 0, std::int16_t(content.right - content.left), std::int16_t(content.bottom - content.top)}));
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
    Handle real = RenderItemsOffscreen(box, nullptr, kFixedOne, nullptr, 0x214, 0x1000, nullptr, nullptr);
    ASSERT_NE(real, kNoHandle);
    ShortRect at{};
    GetItemScreenRect(box, &at, false, 0);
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

// A picture is previewed whole, where the view draws it: a box made larger
// shows more of a picture that reaches past it, and only within the
// picture's clipping path, which the box cuts unless the path may reach
// past it.
TEST_F(ContentPreviewTest, APictureShowsMoreOfItselfAsItsBoxGrowsButOnlyInsideItsClippingPath) {
    PictureBoxRecord* box = PictureBox(300, 100, 0xFF0000);
    ASSERT_NE(box, nullptr);
    // Picture points 10 to 280 across, 10 to 60 down: past the box's right edge.
    const FixedPoint corners[] = {{Pt(10), Pt(10)}, {Pt(10), Pt(280)}, {Pt(60), Pt(280)}, {Pt(60), Pt(10)},
                                  {Pt(10), Pt(10)}};
    box->clippingPath = PointsToPath(corners, 5);
    box->clippingType = 3;
    FreePictureRenderCache(box);
    const std::vector<std::uint8_t> before = Canvas();
    ItemRecord* scratch = CopyItemRecord(box);
    ASSERT_NE(scratch, nullptr);
    ContentPreview preview;
    ASSERT_TRUE(MakeContentPreview(&preview, box, scratch, false));
    DrawContentPreview(&preview, scratch, false);
    // Shown: the path's part inside the box, (111, 111) to (299, 161).
    EXPECT_GT(MarkedIn({115, 115, 295, 155}), 180 * 40 * 9 / 10);
    EXPECT_EQ(MarkedIn({0, 0, kWidth, 109}), 0) << "above the clipping path";
    EXPECT_EQ(MarkedIn({0, 163, kWidth, kHeight}), 0) << "below the clipping path";
    EXPECT_EQ(MarkedIn({301, 0, kWidth, kHeight}), 0) << "past the box";
    const int shown = MarkedIn({0, 0, kWidth, kHeight});

    // Wider to the right: the picture stays put and its path shows on to 381.
    const FixedRect start = scratch->geometry.box;
    scratch->geometry.box.right = Pt(450);
    InvalidateItemCaches(scratch, 0x8080);
    DrawContentPreview(&preview, scratch, false);
    EXPECT_GT(MarkedIn({305, 115, 375, 155}), 70 * 40 * 9 / 10) << "the revealed part is missing";
    EXPECT_EQ(MarkedIn({0, 163, kWidth, kHeight}), 0) << "below the clipping path";
    EXPECT_EQ(MarkedIn({384, 0, kWidth, kHeight}), 0) << "past the clipping path";

    // A path that may reach past the box shows there at the start size too.
    AsPictureBox(scratch)->clipOptions = 0x04;
    scratch->geometry.box = start;
    InvalidateItemCaches(scratch, 0x8080);
    DrawContentPreview(&preview, scratch, false);
    EXPECT_GT(MarkedIn({305, 115, 375, 155}), 70 * 40 * 9 / 10);
    EXPECT_EQ(MarkedIn({0, 163, kWidth, kHeight}), 0);
    AsPictureBox(scratch)->clipOptions = 0;
    DrawContentPreview(&preview, scratch, false);
    EXPECT_EQ(MarkedIn({0, 0, kWidth, kHeight}), shown);
    EndContentPreview(&preview);
    EXPECT_TRUE(Canvas() == before) << "the preview left pixels behind";
}

// A pasted picture (no file record) whose data was purged is previewed
// from the data read back, as one whose data is in memory.
TEST_F(ContentPreviewTest, APicturePurgedToDiskIsPreviewed) {
    ASSERT_EQ(CreateScratchFiles(), 0);
    PictureBoxRecord* box = PictureBox(100, 50, 0xFF0000);
    ASSERT_NE(box, nullptr);
    DisposeHandleAndClear(&box->pictureRecord);
    ASSERT_EQ(PurgeItemData(box, kItemPictureData), 0);
    ASSERT_LT(box->contentReference, 0);
    ClearRecentPictureMark();
    DisposeHandleAndClear(&box->content);
    FreePictureRenderCache(box);
    ItemRecord* scratch = CopyItemRecord(box);
    ASSERT_NE(scratch, nullptr);
    ContentPreview preview;
    ASSERT_TRUE(MakeContentPreview(&preview, box, scratch, false));
    DrawContentPreview(&preview, scratch, false);
    EXPECT_GT(MarkedIn({105, 105, 195, 145}), 80 * 35);
    EndContentPreview(&preview);
    CloseScratchFiles();
}

// A grey picture shown in its picture colour is previewed in that colour,
// not in its own greys.
TEST_F(ContentPreviewTest, APictureInItsPictureColourIsPreviewedInThatColour) {
    PictureBoxRecord* box = PictureBox(150, 80, 0x000000);
    ASSERT_NE(box, nullptr);
    box->pictureContentType = 2;
    // The class as placed, not as the data would give it.
    PreviewFlags(box) &= static_cast<std::uint16_t>(~kPreviewClassValid);
    GetPictureColorClass(box);
    box->pictureFlags |= kPictureColorizeGrey;
    SetPictureColor(box, kColorBlue);
    // The document's colours, which the shell's start-up would have set up.
    DisposeColorModelRegistry();
    ASSERT_EQ(InitColorModelRegistry(), 1);
    ASSERT_EQ(InitColorContextStack(), 0);
    const Handle savedList = CurrentDocument->colorList;
    CurrentDocument->colorList = BuildDefaultColorList();
    struct Restore {
        Handle saved;
        ~Restore() {
            DisposeColorList(CurrentDocument->colorList);
            CurrentDocument->colorList = saved;
            DisposeColorContextStack();
            DisposeColorModelRegistry();
        }
    } restore{savedList};
    // The colour the port draws it in.
    SetDrawingColor(0, kColorBlue, kFixedOne);
    const RGBColor fore = CurrentPort()->foreColor;
    ResetDrawingColor(0);
    const std::uint32_t colour = (std::uint32_t(fore.red >> 8) << 16) | (std::uint32_t(fore.green >> 8) << 8) | (fore.blue >> 8);
    ASSERT_NE(colour, 0u);
    ASSERT_NE(colour, kWhite);
    const std::vector<std::uint8_t> before = Canvas();
    ItemRecord* scratch = CopyItemRecord(box);
    ASSERT_NE(scratch, nullptr);
    ContentPreview preview;
    ASSERT_TRUE(MakeContentPreview(&preview, box, scratch, false));
    DrawContentPreview(&preview, scratch, false);
    int inColour = 0, other = 0;
    for (int y = 110; y < 170; ++y)
        for (int x = 110; x < 240; ++x) (surface_->Pixel(x, y) == colour ? inColour : other)++;
    EXPECT_EQ(other, 0) << "pixels not in the picture colour, first " << std::hex << surface_->Pixel(110, 110);
    EXPECT_GT(inColour, 0);
    EndContentPreview(&preview);
    EXPECT_TRUE(Canvas() == before) << "the preview left pixels behind";
}

// A turned picture box shows its picture through the turn, and with
// Control the picture follows the scratch item's picture values; nothing
// is drawn outside the box, and the window is left as it was.
TEST_F(ContentPreviewTest, ATurnedPictureBoxIsPreviewedThroughItsTurnAndStretchedWithControl) {
    PictureBoxRecord* box = PictureBox(300, 100, 0xFF0000);
    ASSERT_NE(box, nullptr);
    box->angle = IntToFixed(20);
    InvalidateItemCaches(box, kChangeAll);
    const std::vector<std::uint8_t> before = Canvas();
    ItemRecord* scratch = CopyItemRecord(box);
    ASSERT_NE(scratch, nullptr);
    ContentPreview preview;
    ASSERT_TRUE(MakeContentPreview(&preview, box, scratch, false));
    auto outside = [&] {
        ShapeRegion inside = MakeItemInsideFrameShape(scratch, kWantSystemRegion);
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                n += surface_->Pixel(x, y) != kWhite && !sys::PointInRegion(inside.handle, x, y);
        DisposeShapeRegion(&inside);
        return n;
    };
    DrawContentPreview(&preview, scratch, false);
    const int shown = MarkedIn({0, 0, kWidth, kHeight});
    // The picture fills the turned box: about its 198 x 98 inside.
    EXPECT_GT(shown, 198 * 98 * 9 / 10);
    EXPECT_EQ(outside(), 0);
    // Narrower with Control: the picture squeezed with the box.
    const FixedRect start = scratch->geometry.box;
    FixedPoint reference[3];
    GetPictureReferencePoints(box, start, reference);
    scratch->geometry.box.right = start.left + (start.right - start.left) / 2;
    InvalidateItemCaches(scratch, 0x8080);
    PlaceScratchPictureAt(scratch, FitPictureToBoxChange(scratch, reference, start, scratch->geometry.box, false));
    DrawContentPreview(&preview, scratch, true);
    EXPECT_EQ(outside(), 0);
    EXPECT_GT(MarkedIn({0, 0, kWidth, kHeight}), shown * 4 / 10);
    // Back at the start without Control: as it began.
    scratch->geometry.box = start;
    std::memcpy(AsPictureBox(scratch)->pictureSettings, box->pictureSettings, sizeof box->pictureSettings);
    InvalidateItemCaches(scratch, kChangeAll);
    DrawContentPreview(&preview, scratch, false);
    EXPECT_EQ(MarkedIn({0, 0, kWidth, kHeight}), shown);
    EndContentPreview(&preview);
    EXPECT_TRUE(Canvas() == before) << "the preview left pixels behind";
}

}  // namespace

// Before the view scrolls the image is taken off the window, which the
// scroll would move and cut; the next step draws it whole where the
// content lies in the scrolled view, and the preview goes on to the end.
TEST_F(ContentPreviewTest, TheImageGoesBeforeTheViewScrollsAndComesBackWholeAfterIt) {
    PictureBoxRecord* box = PictureBox(150, 80, 0x0000FF);
    ASSERT_NE(box, nullptr);
    const std::vector<std::uint8_t> before = Canvas();
    ItemRecord* scratch = CopyItemRecord(box);
    ASSERT_NE(scratch, nullptr);
    ContentPreview preview;
    ASSERT_TRUE(MakeContentPreview(&preview, box, scratch, false));
    const ShortRect all{0, 0, kWidth, kHeight};
    auto topRow = [&] {
        for (int y = 0; y < kHeight; ++y)
            if (MarkedIn({0, std::int16_t(y), kWidth, std::int16_t(y + 1)}) > 0) return y;
        return -1;
    };
    DrawContentPreview(&preview, scratch, false);
    const int shown = MarkedIn(all);
    const int top = topRow();
    ASSERT_GT(shown, 0);
    struct Case {
        std::int16_t scrolled;
        bool control;
    };
    for (const Case c : {Case{20, false}, Case{45, true}, Case{45, false}}) {
        HideContentPreview(&preview);
        EXPECT_TRUE(Canvas() == before) << "the image stays for the scroll to move, at " << c.scrolled;
        ASSERT_NE(preview.image, kNoHandle) << "the preview ended";
        SetPortOrigin(0, c.scrolled);  // the view scrolled down under the content
        DrawContentPreview(&preview, scratch, c.control);
        EXPECT_EQ(MarkedIn(all), shown) << "not whole after a scroll to " << c.scrolled;
        EXPECT_EQ(topRow(), top - c.scrolled) << "not where the content lies";
    }
    EndContentPreview(&preview);
    EXPECT_TRUE(Canvas() == before) << "the preview left pixels behind";
    SetPortOrigin(0, 0);
}

// The box is outlined by the two edges of a frame that shows, a bitmap
// frame as a plain one for the track, and a box without a frame just
// outside its edge; drawn twice, the outline goes.
TEST_F(ContentPreviewTest, TheBoxIsOutlinedByItsFramesEdgesAndABitmapFrameAsAPlainOne) {
    PictureBoxRecord* box = PictureBox(150, 80, 0x0000FF);
    ASSERT_NE(box, nullptr);
    struct Case {
        int frame;
        std::uint8_t kind;
        std::vector<int> inked, clear;  // rows from the box's top pixel
    };
    const Case cases[] = {
        {6, 1, {0, 5}, {-1, 1, 2, 3, 4, 6}},
        {6, 0, {0, 5}, {-1, 2, 3}},
        {1, 1, {0}, {-1, 1}},
        {0, 0, {-1}, {0, 1}},
    };
    for (const Case& c : cases) {
        box->frameWidth = Pt(c.frame);
        box->frameKind = c.kind;
        box->frameStyle = c.kind ? 3 : 0;
        InvalidateItemCaches(box, kChangeAll);
        const std::vector<std::uint8_t> before = Canvas();
        ItemRecord* scratch = CopyItemRecord(box);
        ASSERT_NE(scratch, nullptr);
        ContentPreview preview;
        ASSERT_TRUE(MakeContentPreview(&preview, box, scratch, false));
        EXPECT_EQ(scratch->frameKind, 0) << "a frame of kind " << int(c.kind) << " is drawn plain";
        ShortRect r{};
        GetItemShapeScreenRect(scratch, &r, false);
        DrawContentPreviewFrame(&preview, scratch, 0, 0);
        const std::int16_t left = std::int16_t(r.left + 10), right = std::int16_t(r.right - 10);
        for (int row : c.inked)
            EXPECT_EQ(MarkedIn({left, std::int16_t(r.top + row), right, std::int16_t(r.top + row + 1)}), right - left)
                << "frame " << c.frame << ": row " << row << " is not outlined";
        for (int row : c.clear)
            EXPECT_EQ(MarkedIn({left, std::int16_t(r.top + row), right, std::int16_t(r.top + row + 1)}), 0)
                << "frame " << c.frame << ": row " << row << " is drawn";
        DrawContentPreviewFrame(&preview, scratch, 0, 0);
        EXPECT_TRUE(Canvas() == before) << "frame " << c.frame << ": the outline stays";
        EndContentPreview(&preview);
        EXPECT_EQ(scratch->frameKind, c.kind) << "the scratch item keeps its own frame";
        EXPECT_EQ(scratch->frameStyle, c.kind ? 3 : 0);
        DisposeItemCopy();
    }
    // A rounded box's frame edges go as they came, too.
    box->shape = kShapeRoundedRect;
    box->frameWidth = Pt(6);
    InvalidateItemCaches(box, kChangeAll);
    const std::vector<std::uint8_t> before = Canvas();
    ItemRecord* scratch = CopyItemRecord(box);
    ASSERT_NE(scratch, nullptr);
    ContentPreview preview;
    ASSERT_TRUE(MakeContentPreview(&preview, box, scratch, false));
    DrawContentPreviewFrame(&preview, scratch, 0, 0);
    EXPECT_GT(MarkedIn({0, 0, kWidth, kHeight}), 0);
    DrawContentPreviewFrame(&preview, scratch, 0, 0);
    EXPECT_TRUE(Canvas() == before) << "a rounded box's outline stays";
    EndContentPreview(&preview);
}
