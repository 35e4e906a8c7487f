// The outline panes' preview: where the content is fitted, and the bars of
// sample text that flow around the runaround area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <cstring>
#include <vector>

#include "../model/item_document_test.h"
#include "editing/outline_panes.h"
#include "editing/outline_preview.h"
#include "geometry/paths/path_conversions.h"
#include "model/item_outline.h"
#include "model/item_shapes.h"
#include "model/item_caches.h"
#include "model/picture_fields.h"
#include "model/geometry_snapshot.h"
#include "model/outline_settings.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/picture_box.h"
#include "pictures/picture_file.h"
#include "pictures/outline_path.h"
#include "pictures/picture_trace.h"
#include "preview_mask_module.h"
#include "platform/offscreen.h"
#include "ui/application_preferences.h"
#include "system/draw/draw.h"

namespace {

constexpr ShortRect kPreview{0, 0, 100, 40};  // left, top, right, bottom

TEST(OutlinePreviewBars, NoAreaGivesFullWidthBarsInEveryWholeRow) {
    const std::vector<sys::DrawRect> bars = SampleTextBars(kPreview, 0);
    ASSERT_EQ(bars.size(), 5u);  // 40 / 8 rows
    for (std::size_t row = 0; row < bars.size(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(bars[row].left, 1);
        EXPECT_EQ(bars[row].right, 100);
        EXPECT_EQ(bars[row].top, std::int32_t(row * 8 + 3));
        EXPECT_EQ(bars[row].bottom, std::int32_t(row * 8 + 8));
    }
    EXPECT_EQ(SampleTextBars({0, 0, 100, 7}, 0).size(), 0u) << "a row shorter than 8 pixels has no bar";
}

TEST(OutlinePreviewBars, BarsStopAtTheAreaAndRunsOfFourPixelsStayEmpty) {
    struct Case {
        std::int32_t areaLeft, areaRight;
        std::vector<std::pair<std::int32_t, std::int32_t>> bars;  // left, right of the first row's bars
    };
    const Case cases[] = {
        // A free run of 4 pixels (1 to 4) is left empty.
        {5, 50, {{50, 100}}},
        // 5 pixels (1 to 5) are filled.
        {6, 50, {{1, 6}, {50, 100}}},
        // The next run starts 2 pixels after a run ends, past a thin area.
        {20, 21, {{1, 20}, {22, 100}}},
        // Up to the right edge: nothing after the area.
        {30, 100, {{1, 30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.areaLeft);
        const sys::DrawObject area = sys::NewRectRegion(c.areaLeft, 0, c.areaRight, 8);
        std::vector<std::pair<std::int32_t, std::int32_t>> first;
        for (const sys::DrawRect& bar : SampleTextBars(kPreview, area))
            if (bar.top == 3) first.push_back({bar.left, bar.right});
        EXPECT_EQ(first, c.bars);
        sys::DeleteDrawingObject(area);
    }
}

TEST(OutlinePreviewFit, ContentIsScaledCentredAndGivenItsMargin) {
    ShortRect out{};
    // 50 x 20 content in 100 x 40: scale 2, less a quarter: 75 x 30.
    ASSERT_TRUE(FitPreviewContent({0, 0, IntToFixed(20), IntToFixed(50)}, kPreview, false, &out));
    EXPECT_EQ(out, (ShortRect{12, 5, 87, 35}));
    // With a picture, an eighth: 88 x 35.
    ASSERT_TRUE(FitPreviewContent({0, 0, IntToFixed(20), IntToFixed(50)}, kPreview, true, &out));
    EXPECT_EQ(out.right - out.left, 88);
    EXPECT_EQ(out.bottom - out.top, 35);
}

TEST(OutlinePreviewFit, ContentWithoutWidthOrHeightHasNoFit) {
    ShortRect out{};
    EXPECT_FALSE(FitPreviewContent({0, 0, IntToFixed(20), 0}, kPreview, false, &out));
    EXPECT_FALSE(FitPreviewContent({IntToFixed(5), 0, IntToFixed(5), IntToFixed(30)}, kPreview, false, &out));
}

// A picture box holding a 100 x 50 picture, red on the left, blue on the
// right, as the Modify dialog's scratch item.
class OutlinePreviewPictureTest : public ItemDocumentTest {
public:
    void SetUp() override {
        ItemDocumentTest::SetUp();
        box = AsPictureBox(AddBox(spread, kItemPictureBox, {Pt(100), Pt(100), Pt(150), Pt(200)}));
        constexpr int kWidth = 100, kHeight = 50, kRowBytes = kWidth * 3;
        std::vector<std::uint8_t> dib(40 + kRowBytes * kHeight, 0);
        const std::int32_t fields[] = {40, kWidth, kHeight};
        std::memcpy(dib.data(), fields, sizeof fields);
        const std::uint16_t planesBits[] = {1, 24};
        std::memcpy(dib.data() + 12, planesBits, sizeof planesBits);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) dib[40 + y * kRowBytes + x * 3 + (x < kWidth / 2 ? 2 : 0)] = 0xFF;
        box->content = MakePictureDataFromPackedDib(dib.data(), dib.size());
        PictureFileRecordHead head{};
        head.fileType = kPictureTypeBmp;
        head.boundsBottom = IntToFixed(kHeight);
        head.boundsRight = IntToFixed(kWidth);
        box->pictureRecord = NewPictureFileRecord(head, "/p/halves.bmp");
        ResetPictureFieldsForImport(box);
        LoadPictureData(box, 0);
        ToolScratchItem = box;
    }
    void TearDown() override {
        DiscardPreviewImages();
        ToolScratchItem = nullptr;
        ItemDocumentTest::TearDown();
    }
    // kDirect draws through DrawOutlinePreview with directOutline and
    // directFlags.
    enum class Paint { kDrawn, kKept, kDirect };
    // The preview's middle row drawn into a 120 x 80 surface as the control
    // paints it: drawn afresh, or from the kept image when there is one;
    // only the visible part (none: all) shown.
    std::vector<sys::ColorRef> Draw(bool clipping, Paint paint = Paint::kDrawn, const sys::DrawRect* visible = nullptr,
                                    int y = 40) {
        Handle surface = NewOffscreenBuffer(0x1400 | kFormatDirect | 32, PackPoint(0, 0), PackPoint(120, 80), 0, kNoHandle,
                                            true, -1, nullptr);
        PixelMapRecord* map = LockOffscreenBuffer(surface);
        sys::DeviceContext dc = sys::NewMemoryContext(0);
        const sys::DrawObject previous = sys::SelectDrawingObject(dc, map->systemBitmap);
        sys::FillRectWithBrush(dc, {0, 0, 120, 80}, sys::GetStockDrawingObject(sys::kStockBlackBrush));
        if (visible) {
            const sys::DrawObject clip = sys::NewRectRegion(visible->left, visible->top, visible->right, visible->bottom);
            sys::SelectClipRegion(dc, clip);
            sys::DeleteDrawingObject(clip);
        }
        if (paint == Paint::kDirect) {
            // Drawn with the drawing origin moved, as in an offscreen bracket.
            sys::SetViewportOrigin(dc, directOrigin.x, directOrigin.y, nullptr);
            DrawOutlinePreview(directOutline, directRect, dc, clipping, true, directFlags);
            sys::SetViewportOrigin(dc, 0, 0, nullptr);
        } else {
            if (paint == Paint::kDrawn) DiscardPreviewImages();
            PaintOutlinePreview({0, 0, 120, 80}, dc, clipping);
            if (paint == Paint::kDrawn) DiscardPreviewImages();
        }
        sys::SelectClipRegion(dc, 0);
        std::vector<sys::ColorRef> row;
        for (int x = 0; x < 120; ++x) row.push_back(sys::GetPixelColor(dc, x, y));
        sys::SelectDrawingObject(dc, previous);
        sys::DeleteContext(dc);
        UnlockOffscreenBuffer(surface);
        DisposeOffscreenBuffer(surface);
        return row;
    }
    // The Runaround preview drawn with the runaround path given, one row of it.
    std::vector<sys::ColorRef> DrawWith(Handle outline, int y) {
        OutlineSettings runaround = GetRunaroundSettings(box);
        const Handle kept = runaround.path;
        runaround.path = outline;
        SetRunaroundSettings(box, runaround);
        std::vector<sys::ColorRef> row = Draw(false, Paint::kDrawn, nullptr, y);
        runaround.path = kept;
        SetRunaroundSettings(box, runaround);
        return row;
    }
    void SetClippingType(std::uint8_t type, Handle path = kNoHandle) {
        OutlineSettings clip = GetClippingSettings(box);
        clip.type = type;
        clip.path = path;
        SetClippingSettings(box, clip);
    }
    PictureBoxRecord* box = nullptr;
    Handle directOutline = kNoHandle;
    std::uint16_t directFlags = 0;
    ShortRect directRect{0, 0, 120, 80};
    sys::DrawPoint directOrigin{0, 0};
};

TEST_F(OutlinePreviewPictureTest, TheClippingPreviewShowsThePictureInItsFittedRectangle) {
    OutlineSettings clip = GetClippingSettings(box);
    clip.type = kOutlineItem;
    SetClippingSettings(box, clip);
    // The preview draws the picture as plain black at full shade on no
    // background; the box keeps its own settings.
    box->backgroundColor = 3;
    SetPictureColor(box, 4);
    SetPictureField(box, picture_fields::kShade, kFixedOne / 2);
    const std::uint16_t flags = box->flags;
    const std::vector<sys::ColorRef> row = Draw(true);
    EXPECT_EQ(box->backgroundColor, 3);
    EXPECT_EQ(GetPictureColor(box), 4);
    EXPECT_EQ(GetPictureField(box, picture_fields::kShade), kFixedOne / 2);
    EXPECT_EQ(box->flags, flags);
    // 100 x 50 in 120 x 80: scale 1.2, less an eighth, 105 wide, centred.
    constexpr sys::ColorRef kRed = 0x0000FF, kBlue = 0xFF0000;
    EXPECT_EQ(row[30], kRed);
    EXPECT_EQ(row[90], kBlue);
    EXPECT_NE(row[3], kRed) << "outside the fitted rectangle";
    EXPECT_NE(row[116], kBlue);
}

}  // namespace

namespace {

TEST_F(OutlinePreviewPictureTest, SampleTextStopsAtTheBoxOfAnItemRunaround) {
    SetClippingType(kOutlineItem);
    OutlineSettings runaround = GetRunaroundSettings(box);
    runaround.type = kOutlineItem;
    SetRunaroundSettings(box, runaround);
    // A bar row: the text flows beside the box, not over its picture.
    const std::vector<sys::ColorRef> row = Draw(false, Paint::kDrawn, nullptr, 43);
    constexpr sys::ColorRef kRed = 0x0000FF, kBlue = 0xFF0000, kLightGrey = 0xC0C0C0;
    EXPECT_EQ(row[30], kRed);
    EXPECT_EQ(row[90], kBlue);
    // None: the text ignores the box and runs across the whole preview.
    runaround.type = kOutlineNone;
    SetRunaroundSettings(box, runaround);
    const std::vector<sys::ColorRef> none = Draw(false, Paint::kDrawn, nullptr, 43);
    EXPECT_EQ(none[30], kLightGrey);
    EXPECT_EQ(none[90], kLightGrey);
    // The same when the control paints it, and when it paints it again
    // from the kept image.
    DiscardPreviewImages();
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<sys::ColorRef> painted = Draw(false, Paint::kKept, nullptr, 43);
        EXPECT_EQ(painted[30], kLightGrey) << pass;
    }
}


// A one-bit picture: black on its left half, white on its right.
class OutlinePreviewOneBitTest : public OutlinePreviewPictureTest {
public:
    void SetUp() override {
        OutlinePreviewPictureTest::SetUp();
        FreeHandle(box->content);
        constexpr int kWidth = 100, kHeight = 50, kRowBytes = 16;
        std::vector<std::uint8_t> dib(40 + 8 + kRowBytes * kHeight, 0);
        const std::int32_t fields[] = {40, kWidth, kHeight};
        std::memcpy(dib.data(), fields, sizeof fields);
        const std::uint16_t planesBits[] = {1, 1};
        std::memcpy(dib.data() + 12, planesBits, sizeof planesBits);
        const std::uint8_t palette[] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};
        std::memcpy(dib.data() + 40, palette, sizeof palette);
        for (int y = 0; y < kHeight; ++y)
            for (int x = kWidth / 2; x < kWidth; ++x) dib[48 + y * kRowBytes + x / 8] |= std::uint8_t(0x80 >> (x % 8));
        box->content = MakePictureDataFromPackedDib(dib.data(), dib.size());
        LoadPictureData(box, 0);
    }
};

TEST_F(OutlinePreviewOneBitTest, SampleTextCoversAOneBitPictureOfARunaroundOfNone) {
    SetClippingType(kOutlineItem);
    OutlineSettings runaround = GetRunaroundSettings(box);
    runaround.type = kOutlineNone;
    SetRunaroundSettings(box, runaround);
    constexpr sys::ColorRef kLightGrey = 0xC0C0C0, kBlack = 0x000000;
    const std::vector<sys::ColorRef> gap = Draw(false, Paint::kDrawn, nullptr, 40);
    EXPECT_EQ(gap[30], kBlack) << "between the bars the picture shows";
    const std::vector<sys::ColorRef> bar = Draw(false, Paint::kDrawn, nullptr, 43);
    EXPECT_EQ(bar[30], kLightGrey);
    EXPECT_EQ(bar[90], kLightGrey);
}

}  // namespace

namespace {

// Same As Clipping flows the sample text round the clipping outline: with
// the picture clipped to its left half, the bars run over the right half.
TEST_F(OutlinePreviewPictureTest, SameAsClippingFlowsTheTextRoundTheClippingOutline) {
    OutlineSettings clip = GetClippingSettings(box);
    clip.type = kOutlinePictureBounds;
    clip.path = NewRectPath({0, 0, IntToFixed(50), IntToFixed(50)});
    SetClippingSettings(box, clip);
    OutlineSettings runaround = GetRunaroundSettings(box);
    runaround.type = kOutlineSameAsClipping;
    runaround.path = kNoHandle;
    SetRunaroundSettings(box, runaround);
    DiscardPreviewImages();
    const std::vector<sys::ColorRef> row = Draw(false, Paint::kKept, nullptr, 43);
    constexpr sys::ColorRef kRed = 0x0000FF, kLightGrey = 0xC0C0C0;
    EXPECT_EQ(row[30], kRed) << "the clipped picture";
    EXPECT_EQ(row[90], kLightGrey) << "the text beside the clipping outline, inside the box";
}

// Item on an oval: the sample text stops at the oval moved out by the
// runaround's outset, farther from the oval as the outset grows.
TEST_F(OutlinePreviewPictureTest, ItemOnAnOvalKeepsTheTextAtTheOutset) {
    SetClippingType(kOutlineItem);
    box->shape = kShapeOval;
    InvalidateItemCaches(box, kChangeAll);
    OutlineSettings runaround = GetRunaroundSettings(box);
    runaround.type = kOutlineItem;
    constexpr sys::ColorRef kLightGrey = 0xC0C0C0;
    // Where the first bar of a row above the oval's middle ends (0: no bar).
    const auto barEnd = [&](Fixed outset) {
        runaround.outset = outset;
        SetRunaroundSettings(box, runaround);
        const std::vector<sys::ColorRef> row = Draw(false, Paint::kDrawn, nullptr, 21);
        int x = 0;
        while (x < 60 && row[x] != kLightGrey) ++x;
        while (x < 60 && row[x] == kLightGrey) ++x;
        return x == 60 ? 0 : x;
    };
    const int none = barEnd(0), wide = barEnd(IntToFixed(10));
    EXPECT_GT(none, 12) << "text beside the oval";
    EXPECT_LT(wide, none - 6) << "an outset of 10 pt keeps the text farther off";
}

// A runaround outline reaching above the box keeps the text off only
// within the box while Restrict To Box is on.
TEST_F(OutlinePreviewPictureTest, RestrictToBoxCutsTheRunaroundOutlineAtTheBox) {
    SetClippingType(kOutlineItem);
    constexpr sys::ColorRef kLightGrey = 0xC0C0C0;
    for (const bool restricted : {true, false}) {
        SCOPED_TRACE(restricted);
        OutlineSettings runaround = GetRunaroundSettings(box);
        runaround.type = kOutlinePictureBounds;
        runaround.flags = restricted ? 0 : kOutlineNotRestricted;
        SetRunaroundSettings(box, runaround);
        Handle outline = NewRectPath({-IntToFixed(10), 0, IntToFixed(50), IntToFixed(100)});
        const std::vector<sys::ColorRef> row = DrawWith(outline, 5);
        DisposePathAndClear(&outline);
        EXPECT_EQ(row[60] == kLightGrey, restricted) << "the first row of text, above the box";
    }
}

TEST_F(OutlinePreviewPictureTest, TheRunaroundPreviewShowsThePictureWithinItsClippingUnderTheText) {
    // Clipped to the picture's left half: the blue half is not shown.
    OutlineSettings clip = GetClippingSettings(box);
    clip.type = kOutlinePictureBounds;
    clip.path = NewRectPath({0, 0, IntToFixed(50), IntToFixed(50)});
    SetClippingSettings(box, clip);
    OutlineSettings runaround = GetRunaroundSettings(box);
    runaround.type = kOutlineItem;
    SetRunaroundSettings(box, runaround);
    const std::vector<sys::ColorRef> row = Draw(false);
    constexpr sys::ColorRef kRed = 0x0000FF, kBlue = 0xFF0000;
    EXPECT_EQ(row[30], kRed);
    EXPECT_NE(row[90], kBlue) << "outside the clipping";
}

}  // namespace

namespace {

constexpr sys::ColorRef kRed = 0x0000FF, kBlue = 0xFF0000, kBlack = 0x000000;

TEST_F(OutlinePreviewPictureTest, ATurnedOrFlippedPictureIsDrawnThroughItsOwnTransform) {
    struct Case {
        const char* name;
        Fixed angle;
        std::uint16_t flips;
        Fixed offsetH, offsetV;  // moved back into the box
    };
    // Either way the blue half comes to the left and the red to the right.
    const Case cases[] = {
        {"turned half round", IntToFixed(180), 0, IntToFixed(100), IntToFixed(50)},
        {"flipped across", 0, kItemFlipHorizontal, IntToFixed(100), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetClippingType(kOutlineItem);
        SetPictureField(box, picture_fields::kAngle, c.angle);
        SetPictureField(box, picture_fields::kOffsetH, c.offsetH);
        SetPictureField(box, picture_fields::kOffsetV, c.offsetV);
        box->itemFlags = static_cast<std::uint16_t>((box->itemFlags & ~kItemFlipHorizontal) | c.flips);
        InvalidateItemCaches(box, kChangeAll);
        const std::vector<sys::ColorRef> row = Draw(true);
        EXPECT_EQ(row[30], kBlue);
        EXPECT_EQ(row[90], kRed);
    }
}

// The mask of the picture rendered for its trace: its left half non-white.
Handle LeftHalfMask() {
    Handle buffer = NewOffscreenBuffer(0x1441, PackPoint(0, 0), PackPoint(100, 50), 0, kNoHandle, true, -1, nullptr);
    const std::uint32_t rowBytes = sys::DibRowBytes(100, 1);
    std::vector<std::uint8_t> rows(std::size_t(rowBytes) * 50, 0xFF);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x) rows[y * rowBytes + x / 8] &= std::uint8_t(~(0x80 >> (x % 8)));
    PixelMapRecord* map = LockOffscreenBuffer(buffer);
    sys::DeviceContext dc = sys::NewMemoryContext(0);
    sys::SetDibPixels(dc, map->systemBitmap, 0, 50, rows.data(), rows.size(), sys::OneBitTopDownDib(100, 50),
                      sys::kDibRgbColors);
    sys::DeleteContext(dc);
    UnlockOffscreenBuffer(buffer);
    return buffer;
}

class OutlinePreviewTraceTest : public OutlinePreviewPictureTest {
public:
    void SetUp() override {
        OutlinePreviewPictureTest::SetUp();
        preview_mask_module::Install(LeftHalfMask);
        OutlineClippingMode() = 1;
        SelectClippingScan();
        gTest = this;
    }
    void TearDown() override {
        SetScanShownProc(nullptr);
        preview_mask_module::Remove();
        ReleaseOutlineScan(true);
        OutlinePaneState& pane = ClippingPaneState();
        DisposePathAndClear(&pane.settings.path);
        pane = {};
        SetClippingType(kOutlineItem);
        OutlineClippingMode() = 0;
        gTest = nullptr;
        OutlinePreviewPictureTest::TearDown();
    }
    // The Clipping pane turned to Non-White Areas and traced.
    void Trace() {
        OutlinePaneState& pane = ClippingPaneState();
        pane.settings = GetClippingSettings(box);
        pane.settings.type = kOutlineNonWhiteAreas;
        pane.settings.path = kNoHandle;
        pane.settings.innerEdges = 1;
        LastAppliedSettings(true) = pane.settings;
        LastAppliedSettings(true).type = kOutlineItem;
        ASSERT_EQ(RecomputeOutline(&pane, &LastAppliedSettings(true), 0, 0), 1);
        ASSERT_NE(pane.settings.path, kNoHandle);
    }
    static OutlinePreviewTraceTest* gTest;
    std::vector<sys::ColorRef> whileScanned;
    bool maskWhileScanned = false;
};
OutlinePreviewTraceTest* OutlinePreviewTraceTest::gTest = nullptr;

TEST_F(OutlinePreviewTraceTest, TheScanMaskStandsInForThePictureWhileATraceRuns) {
    SetScanShownProc([] {
        if (!GetScanMask(true)) return;
        gTest->maskWhileScanned = true;
        gTest->whileScanned = gTest->Draw(true);
    });
    Trace();
    ASSERT_TRUE(maskWhileScanned);
    ASSERT_EQ(whileScanned.size(), 120u);
    EXPECT_EQ(whileScanned[30], kBlack) << "the mask's non-white half";
    EXPECT_EQ(whileScanned[90], 0xFFFFFFu) << "its white half, not the blue picture";
    EXPECT_EQ(GetScanMask(true), kNoHandle) << "the mask goes with the trace";
    // Traced, the picture shows within the outline of its left half.
    const std::vector<sys::ColorRef> row = Draw(true, Paint::kKept);
    EXPECT_EQ(row[30], kRed);
    EXPECT_NE(row[90], kBlue);
}

TEST_F(OutlinePreviewTraceTest, APreviewPaintedDuringATraceIsNotKept) {
    DiscardPreviewImages();
    SetScanShownProc([] {
        if (GetScanMask(true)) gTest->whileScanned = gTest->Draw(true, Paint::kKept);
    });
    Trace();
    ASSERT_EQ(whileScanned.size(), 120u);
    EXPECT_EQ(whileScanned[30], kBlack);
    EXPECT_EQ(Draw(true, Paint::kKept)[30], kRed) << "the mask drawn during the trace was not kept";
}

TEST_F(OutlinePreviewPictureTest, AFinishedPreviewIsKeptUntilTheImagesAreDiscarded) {
    SetClippingType(kOutlineItem);
    DiscardPreviewImages();
    EXPECT_EQ(Draw(true, Paint::kKept)[90], kBlue);
    // The clipping now shows only the left half; the kept image still the whole.
    SetClippingType(kOutlinePictureBounds, NewRectPath({0, 0, IntToFixed(50), IntToFixed(50)}));
    EXPECT_EQ(Draw(true, Paint::kKept)[90], kBlue) << "painted from the kept image";
    DiscardPreviewImages();
    std::vector<sys::ColorRef> row = Draw(true, Paint::kKept);
    EXPECT_EQ(row[30], kRed);
    EXPECT_NE(row[90], kBlue) << "drawn afresh once discarded";
    // Each pane keeps its own.
    EXPECT_NE(Draw(false, Paint::kKept)[90], kBlue) << "the runaround shows the picture as its clipping does";
    Handle path = GetClippingSettings(box).path;
    DisposePathAndClear(&path);
    SetClippingType(kOutlineItem);
}

TEST_F(OutlinePreviewPictureTest, APreviewPartlyCoveredIsNotKept) {
    SetClippingType(kOutlineItem);
    DiscardPreviewImages();
    const sys::DrawRect leftPart{0, 0, 60, 80};
    EXPECT_EQ(Draw(true, Paint::kKept, &leftPart)[30], kRed);
    SetClippingType(kOutlinePictureBounds, NewRectPath({0, 0, IntToFixed(50), IntToFixed(50)}));
    EXPECT_NE(Draw(true, Paint::kKept)[90], kBlue) << "nothing was kept of the covered preview";
    Handle path = GetClippingSettings(box).path;
    DisposePathAndClear(&path);
    SetClippingType(kOutlineItem);
}

}  // namespace

namespace {

constexpr sys::ColorRef kGrey = 0xC0C0C0, kWhite = 0xFFFFFF;

// What the drawing flags leave out: the erasing of the rectangle (the
// caller drew the picture already) and, for the picture drawn under the
// runaround's text, the outline and the box's shape.
TEST_F(OutlinePreviewPictureTest, TheDrawingFlagsLeaveOutTheErasingAndTheOutlines) {
    SetClippingType(kOutlineItem);
    struct Case {
        std::uint16_t flags;
        bool erased, shapeDrawn;
    };
    const Case cases[] = {
        {0, true, true},
        {kPreviewUnderlayDrawn, false, true},
        {kPreviewUnderlayCall, true, false},
        {kPreviewUnderlayDrawn | kPreviewUnderlayCall, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        directFlags = c.flags;
        const std::vector<sys::ColorRef> row = Draw(true, Paint::kDirect);
        // The surface was black; the picture is fitted from x 7 to 112.
        EXPECT_EQ(row[1] == kWhite, c.erased);
        EXPECT_EQ(row[1] == kBlack, !c.erased);
        EXPECT_EQ(std::count(row.begin(), row.begin() + 20, kBlue) > 0, c.shapeDrawn) << "the shape's left edge";
        EXPECT_EQ(row[30], kRed);
    }
}

// A path box as the dialog's item: Item runaround on its own shape.
class OutlinePreviewShapeTest : public OutlinePreviewPictureTest {
public:
    void SetUp() override {
        OutlinePreviewPictureTest::SetUp();
        shape = AddBox(spread, kItemPlain, {0, 0, Pt(40), Pt(83)});
        shape->shape = kShapePathBox;
        ToolScratchItem = shape;
    }
    // The path of the squares (left, top, side in points), in order.
    void SetSquares(std::initializer_list<std::array<double, 3>> squares) {
        Handle path = NewEmptyPath();
        for (const auto& q : squares) {
            Handle square = NewRectPath({Fixed(q[1] * kFixedOne), Fixed(q[0] * kFixedOne), Fixed((q[1] + q[2]) * kFixedOne),
                                         Fixed((q[0] + q[2]) * kFixedOne)});
            ConcatenatePaths(path, square, path);
            DisposePathAndClear(&square);
        }
        SetItemPath(shape, path);
        InvalidateItemCaches(shape, kChangeAll);
    }
    void SetItemRunaround(std::uint8_t innerEdges) {
        OutlineSettings s = GetRunaroundSettings(shape);
        s.type = kOutlineItem;
        s.innerEdges = innerEdges;
        s.outset = s.left = s.bottom = s.right = 0;
        SetRunaroundSettings(shape, s);
    }
    ItemRecord* shape = nullptr;
};

// Of a shape of several sub-paths, those under 4 points keep no text off,
// nor do the inner ones under Outside Edges Only.
TEST_F(OutlinePreviewShapeTest, SmallAndUnderOutsideEdgesOnlyInnerSubPathsKeepNoTextOff) {
    // A 40 pt square with a 20 pt hole, and a 2.5 pt square far to its right:
    // in the preview the hole's middle is at x 37, the small square's at 103,
    // both in the bar row of y 35 to 40.
    SetSquares({{0, 0, 40}, {10, 10, 20}, {80, 18, 2.5}});
    struct Case {
        std::uint8_t innerEdges;
        bool textInTheHole;
    };
    for (const Case c : {Case{1, true}, Case{0, false}}) {
        SCOPED_TRACE(int(c.innerEdges));
        SetItemRunaround(c.innerEdges);
        // The shape's outline left out: only the text is drawn.
        directFlags = kPreviewUnderlayCall;
        const std::vector<sys::ColorRef> row = Draw(false, Paint::kDirect, nullptr, 37);
        EXPECT_EQ(row[37] == kGrey, c.textInTheHole);
        for (int x = 95; x < 112; ++x) EXPECT_EQ(row[x], kGrey) << x << ": the small square is passed over";
    }
}

// A shape that encloses nothing in whole points (a sliver 0.3 points wide
// along a diagonal) keeps the text off the sliver moved out by 1 point.
TEST_F(OutlinePreviewShapeTest, AShapeEnclosingNothingIsTakenOnePointLarger) {
    const Fixed sliver = kFixedOne * 3 / 10;
    const FixedPoint points[] = {{0, 0}, {Pt(40), Pt(40)}, {Pt(40), Pt(40) + sliver}, {0, sliver}, {0, 0}};
    SetItemPath(shape, PointsToPath(points, 5));
    InvalidateItemCaches(shape, kChangeAll);
    SetItemRunaround(1);
    directFlags = kPreviewUnderlayCall;
    // 40 x 40 points fitted at x 30 to 90; the sliver crosses y 37 at x 57.
    const std::vector<sys::ColorRef> row = Draw(false, Paint::kDirect, nullptr, 37);
    EXPECT_EQ(row[10], kGrey);
    for (int x = 56; x <= 58; ++x) EXPECT_NE(row[x], kGrey) << x << ": no text over the sliver";
    EXPECT_EQ(row[114], kGrey);
}

// Same As Clipping's outline: the clipping path, known simple again after
// it was thinned, moved out by the runaround's outset; none for a clipping
// of Item or less.
TEST_F(OutlinePreviewPictureTest, SameAsClippingTakesTheClippingPathKnownSimple) {
    struct Case {
        const char* name;
        std::uint8_t clippingType;
        Fixed outset;
        bool outline;
    };
    const Case cases[] = {
        {"picture bounds", kOutlinePictureBounds, 0, true},
        {"moved out", kOutlinePictureBounds, Pt(5), true},
        {"item", kOutlineItem, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Handle clipPath = NewRectPath({0, 0, Pt(50), Pt(50)});
        SetClippingType(c.clippingType, clipPath);
        OutlineSettings runaround = GetRunaroundSettings(box);
        runaround.type = kOutlineSameAsClipping;
        runaround.path = kNoHandle;
        runaround.smoothness = Pt(2);
        runaround.outset = c.outset;
        SetRunaroundSettings(box, runaround);
        Handle outline = SameAsClippingPreviewOutline(box);
        EXPECT_EQ(outline != kNoHandle, c.outline);
        if (outline) {
            EXPECT_NE(outline, clipPath);
            if (c.outset == 0) {
                EXPECT_EQ(PathData(outline)->flags & 0x1040, 0x1040);
            }
            FixedRect b{};
            GetPathBounds(outline, &b);
            EXPECT_NEAR(b.right - b.left, Pt(50) + 2 * c.outset, Pt(1) / 4);
        }
        DisposePathAndClear(&outline);
        SetClippingType(kOutlineItem);
        DisposePathAndClear(&clipPath);
    }
}

}  // namespace

namespace {

// The outlines are drawn in the application preferences' runaround-path
// and clipping-path colours; magenta and green while no preferences are
// loaded.
TEST_F(OutlinePreviewPictureTest, TheOutlinesTakeThePreferencesColours) {
    Handle clipPath = NewRectPath({0, 0, Pt(50), Pt(50)});
    SetClippingType(kOutlinePictureBounds, clipPath);
    OutlineSettings runaround = GetRunaroundSettings(box);
    runaround.type = kOutlinePictureBounds;
    SetRunaroundSettings(box, runaround);
    const Handle saved = GetApplicationPreferencesHandle();
    Handle preferences = AllocateHandleClear(512);
    ASSERT_NE(preferences, kNoHandle);
    struct Case {
        bool loaded, clipping;
        sys::ColorRef colour;
    };
    const Case cases[] = {
        {false, true, 0x009900},   // green 0, 39321, 0
        {false, false, 0xFF00FF},  // magenta
        {true, true, 0x00FFFF},    // the clipping-path colour: yellow
        {true, false, 0xFFFF00},   // the runaround-path colour: cyan
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.loaded) + (c.clipping ? " clipping" : " runaround"));
        SetApplicationPreferencesHandle(c.loaded ? preferences : kNoHandle);
        if (c.loaded) {
            auto* p = DerefHandleAs<ApplicationPreferences>(preferences);
            p->colours[7] = {0, 0xFFFF, 0xFFFF};
            p->colours[8] = {0xFFFF, 0xFFFF, 0};
        }
        // The outline's right edge, along the picture's middle.
        const std::vector<sys::ColorRef> row = c.clipping ? Draw(true) : DrawWith(clipPath, 40);
        EXPECT_NE(std::find(row.begin() + 50, row.begin() + 70, c.colour), row.begin() + 70);
    }
    SetApplicationPreferencesHandle(saved);
    FreeHandle(preferences);
    SetClippingType(kOutlineItem);
    DisposePathAndClear(&clipPath);
}

// The outline drawn with Restrict To Box off may leave the box, not the
// preview: what lies outside the preview rectangle is left as it was.
TEST_F(OutlinePreviewPictureTest, NothingIsDrawnOutsideThePreviewRectangle) {
    SetClippingType(kOutlinePictureBounds);
    directOutline = NewRectPath({-Pt(10), -Pt(30), Pt(60), Pt(130)});
    directRect = {20, 10, 100, 70};
    const std::vector<sys::ColorRef> row = Draw(true, Paint::kDirect);
    for (int x = 0; x < 120; ++x)
        if (x < 20 || x >= 100) EXPECT_EQ(row[x], kBlack) << x;
    EXPECT_EQ(row[20], kWhite) << "the preview itself is erased";
    DisposePathAndClear(&directOutline);
    SetClippingType(kOutlineItem);
}

// A box without a picture shows the inside of its shape erased in the
// Clipping preview, even over an underlay; the Runaround preview leaves
// the underlay alone.
TEST_F(OutlinePreviewPictureTest, TheClippingPreviewErasesTheShapeOfABoxWithoutAPicture) {
    ItemRecord* text = AddBox(spread, kItemTextBox, {0, 0, Pt(40), Pt(80)});
    OutlineSettings runaround = GetRunaroundSettings(text);
    runaround.type = kOutlineItem;
    SetRunaroundSettings(text, runaround);
    ToolScratchItem = text;
    directFlags = kPreviewUnderlayDrawn;
    // 80 x 40 points fitted less a quarter: 90 x 45 from x 15 to 105.
    for (const bool clipping : {true, false}) {
        SCOPED_TRACE(clipping);
        const std::vector<sys::ColorRef> row = Draw(clipping, Paint::kDirect);
        EXPECT_EQ(row[60], clipping ? kWhite : kBlack) << "inside the box";
        EXPECT_EQ(row[5], kBlack) << "outside it";
    }
}

// Item on a turned rectangular box: the text flows round the turned box,
// as in the document, not round the rectangle that holds it.
TEST_F(OutlinePreviewPictureTest, ItemOnATurnedRectangleFlowsRoundTheTurnedBox) {
    ItemRecord* text = AddBox(spread, kItemTextBox, {0, 0, Pt(40), Pt(40)});
    text->angle = IntToFixed(45);
    InvalidateItemCaches(text, kChangeAll);
    OutlineSettings runaround = GetRunaroundSettings(text);
    runaround.type = kOutlineItem;
    runaround.outset = runaround.left = runaround.bottom = runaround.right = 0;
    SetRunaroundSettings(text, runaround);
    ToolScratchItem = text;
    directFlags = kPreviewUnderlayCall;
    // The diamond fitted from x 30 to 90, its top corner at x 60, y 10; the
    // second bar row (y 11 to 16) meets it only near that corner.
    const std::vector<sys::ColorRef> row = Draw(false, Paint::kDirect, nullptr, 13);
    EXPECT_EQ(row[40], kGrey);
    EXPECT_EQ(row[80], kGrey);
    EXPECT_NE(row[60], kGrey);
}

// Item on a rectangular box keeps the text off the box's edges moved out by
// the Top, Left, Bottom and Right values.
TEST_F(OutlinePreviewPictureTest, ItemOnARectangleKeepsTheTextAtItsFourValues) {
    ItemRecord* text = AddBox(spread, kItemTextBox, {0, 0, Pt(40), Pt(40)});
    OutlineSettings runaround = GetRunaroundSettings(text);
    runaround.type = kOutlineItem;
    runaround.outset = Pt(10);  // Top
    runaround.left = Pt(20);
    runaround.bottom = 0;
    runaround.right = Pt(4);
    SetRunaroundSettings(text, runaround);
    ToolScratchItem = text;
    directFlags = kPreviewUnderlayCall;
    // The box fitted from x 30 to 90, y 10 to 70, 1.5 pixels a point: the
    // area from x 0 to 96 and from y -5.
    const std::vector<sys::ColorRef> middle = Draw(false, Paint::kDirect, nullptr, 43);
    EXPECT_NE(middle[10], kGrey) << "within the Left value";
    EXPECT_NE(middle[94], kGrey) << "within the Right value";
    EXPECT_EQ(middle[100], kGrey);
    const std::vector<sys::ColorRef> top = Draw(false, Paint::kDirect, nullptr, 3);
    EXPECT_NE(top[60], kGrey) << "within the Top value";
    const std::vector<sys::ColorRef> bottom = Draw(false, Paint::kDirect, nullptr, 75);
    EXPECT_EQ(bottom[60], kGrey) << "no Bottom value";
}

// Item on an oval moves the text out by the outset as a region grows:
// square, so that by the oval's corners the text keeps farther off than an
// outset all round would hold it, and at its sides just the outset.
TEST_F(OutlinePreviewPictureTest, ItemOnAnOvalGrowsSquareByTheOutset) {
    ItemRecord* text = AddBox(spread, kItemTextBox, {0, 0, Pt(40), Pt(40)});
    text->shape = kShapeOval;
    InvalidateItemCaches(text, kChangeAll);
    OutlineSettings runaround = GetRunaroundSettings(text);
    runaround.type = kOutlineItem;
    runaround.outset = Pt(10);
    SetRunaroundSettings(text, runaround);
    ToolScratchItem = text;
    directFlags = kPreviewUnderlayCall;
    // A circle of radius 30 about (60, 40), 1.5 pixels a point, grown by 15
    // pixels. The first bar row (y 3 to 8) would meet it from x 28 grown
    // round; grown square it meets it from x 20.
    const std::vector<sys::ColorRef> top = Draw(false, Paint::kDirect, nullptr, 5);
    EXPECT_EQ(top[16], kGrey);
    EXPECT_NE(top[24], kGrey) << "by the corner";
    // Beside the middle the area starts at x 15.
    const std::vector<sys::ColorRef> middle = Draw(false, Paint::kDirect, nullptr, 37);
    EXPECT_EQ(middle[12], kGrey);
    EXPECT_NE(middle[17], kGrey);
}

// Item on a rectangular picture box: the area is placed from the picture's
// origin rounded to whole points, the box's shape from the origin itself.
TEST_F(OutlinePreviewPictureTest, ItemOnARectangleIsPlacedFromTheRoundedPictureOrigin) {
    SetClippingType(kOutlineItem);
    // The picture a tenth of its size, 10 x 5 points, its origin 0.4
    // points right of the box's left edge.
    SetPictureField(box, picture_fields::kScaleH, kFixedOne / 10);
    SetPictureField(box, picture_fields::kScaleV, kFixedOne / 10);
    SetPictureField(box, picture_fields::kOffsetH, kFixedOne * 2 / 5);
    InvalidateItemCaches(box, kChangeAll);
    OutlineSettings runaround = GetRunaroundSettings(box);
    runaround.type = kOutlineItem;
    runaround.outset = runaround.left = runaround.bottom = runaround.right = 0;
    SetRunaroundSettings(box, runaround);
    directFlags = kPreviewUnderlayCall;
    // The picture fitted from x 7 at 10.5 pixels a point: the box's edge
    // at x 2.8, the area's where the rounded origin puts the box, at x 7,
    // so a bar of text runs from x 1 to 7.
    const std::vector<sys::ColorRef> row = Draw(false, Paint::kDirect, nullptr, 21);
    EXPECT_EQ(row[4], kGrey);
    EXPECT_NE(row[9], kGrey);
    EXPECT_NE(row[60], kGrey) << "over the box";
}

}  // namespace

namespace {

// While the clipping is traced the Runaround preview of Same As Clipping
// has no outline and shows no image: it is fitted to the box's shape, not
// to the picture's frame (here moved half out of the box).
TEST_F(OutlinePreviewTraceTest, WithoutAnImageThePreviewIsFittedToTheShape) {
    SetPictureField(box, picture_fields::kOffsetH, Pt(50));
    InvalidateItemCaches(box, kChangeAll);
    OutlineSettings runaround = GetRunaroundSettings(box);
    runaround.type = kOutlineSameAsClipping;
    runaround.path = kNoHandle;
    SetRunaroundSettings(box, runaround);
    SetScanShownProc([] {
        if (GetScanMask(true)) gTest->whileScanned = gTest->Draw(false, Paint::kDirect, nullptr, 43);
    });
    Trace();
    ASSERT_EQ(whileScanned.size(), 120u);
    // The box fitted from x 7 to 112: the text flows only beside it.
    EXPECT_EQ(whileScanned[3], kGrey);
    EXPECT_NE(whileScanned[60], kGrey);
    EXPECT_NE(whileScanned[90], kGrey);
    EXPECT_EQ(whileScanned[116], kGrey);
}

}  // namespace

namespace {

// A small curved shape enlarged in the preview is flattened at the size
// it is drawn: its outline stays on the circle, not on coarse chords.
TEST_F(OutlinePreviewPictureTest, AnEnlargedCurveIsFlattenedAtThePreviewsSize) {
    ItemRecord* text = AddBox(spread, kItemTextBox, {0, 0, Pt(10), Pt(10)});
    text->shape = kShapeOval;
    InvalidateItemCaches(text, kChangeAll);
    ToolScratchItem = text;
    // 10 points fitted less a quarter: a circle of radius 30 about (60, 40).
    for (int y = 14; y <= 66; y += 4) {
        const std::vector<sys::ColorRef> row = Draw(true, Paint::kDirect, nullptr, y);
        const auto first = std::find(row.begin(), row.end(), kBlue);
        ASSERT_NE(first, row.end()) << y;
        const double dy = y + 0.5 - 40, expected = 60 - std::sqrt(std::max(0.0, 900 - dy * dy));
        EXPECT_NEAR(first - row.begin() + 0.5, expected, 1.6) << "row " << y;
    }
}

}  // namespace

namespace {

// A turned line is shown as it stands on the page: its shape and its
// runaround outline (kept untransformed) are turned alike.
TEST_F(OutlinePreviewPictureTest, ATurnedLineAndItsOutlineAreTurnedAlike) {
    // Stored downwards, turned a quarter: it runs across the page, 4 points thick.
    ItemRecord* line = AddBox(spread, kItemPlain, {0, 0, Pt(100), Pt(100)});
    line->shape = kShapeLine;
    line->frameWidth = Pt(4);
    line->geometry.ends[0] = {Pt(0), Pt(50)};
    line->geometry.ends[1] = {Pt(100), Pt(50)};
    line->angle = Pt(90);
    InvalidateItemCaches(line, kChangeAll);
    ToolScratchItem = line;
    directOutline = MakeItemOutlinePath(line, 0, kOutlineUntransformed, 0, true);
    constexpr sys::ColorRef kMagenta = 0xFF00FF;
    // Along the line's middle: its two ends, fitted from x 15 to 105.
    const std::vector<sys::ColorRef> row = Draw(false, Paint::kDirect, nullptr, 40);
    EXPECT_EQ(std::count(row.begin(), row.begin() + 20, kBlue), 1);
    EXPECT_EQ(std::count(row.begin() + 100, row.end(), kBlue), 1);
    EXPECT_EQ(std::count(row.begin() + 20, row.begin() + 100, kBlue), 0) << "no upright shape across it";
    EXPECT_EQ(std::count(row.begin(), row.end(), kMagenta), 0) << "the outline lies under the shape";
    DisposePathAndClear(&directOutline);
}

}  // namespace

namespace {

// A box whose picture data is not in memory still holds its picture: the
// preview gives it a picture's margin and, the data not loading, draws
// the box without the image.
TEST_F(OutlinePreviewPictureTest, APictureNotInMemoryIsStillTheBoxsPicture) {
    SetClippingType(kOutlineItem);
    const Handle data = box->content;
    box->content = kNoHandle;
    box->embeddedObject = 1;
    // 100 x 50 points less an eighth: 105 wide from x 7; a quarter would
    // start at x 15.
    const std::vector<sys::ColorRef> row = Draw(true);
    EXPECT_EQ(box->content, kNoHandle) << "nothing was loaded";
    box->content = data;
    box->embeddedObject = 0;
    EXPECT_EQ(row[7], kBlue) << "the shape's left edge";
    EXPECT_NE(row[15], kBlue);
    EXPECT_EQ(std::count(row.begin(), row.end(), kRed), 0) << "no image";
}

}  // namespace

namespace {

// With the drawing origin moved (an offscreen buffer of the preview
// rectangle moves it), the preview is the same picture, moved: the picture
// is clipped to its outline where the outline is drawn.
TEST_F(OutlinePreviewPictureTest, AMovedDrawingOriginMovesThePreviewWhole) {
    Handle clipPath = NewRectPath({0, 0, Pt(50), Pt(50)});
    SetClippingType(kOutlinePictureBounds, clipPath);
    directRect = {0, 0, 100, 80};
    const std::vector<sys::ColorRef> still = Draw(true, Paint::kDirect);
    directOrigin = {12, 0};
    const std::vector<sys::ColorRef> moved = Draw(true, Paint::kDirect);
    for (int x = 0; x < 100; ++x) EXPECT_EQ(moved[x + 12], still[x]) << x;
    for (int x = 0; x < 12; ++x) EXPECT_EQ(moved[x], kBlack) << x << ": outside the moved preview";
    SetClippingType(kOutlineItem);
    DisposePathAndClear(&clipPath);
}

}  // namespace
