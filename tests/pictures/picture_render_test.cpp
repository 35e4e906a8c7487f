// Pictures rendered into offscreen buffers: sizes, formats, the purposes
// (black areas, inverted, grey window, selection masks), the size limit of
// quality 1, the transformed preview and its coordinate limit, clipping,
// plug-in modules taking the rendering over, and the screen palette test.
#include <gtest/gtest.h>

#include "colour/print_settings.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <set>
#include <vector>

#include "../callback_subscriber.h"
#include "../model/model_fixture.h"
#include "../platform/metafile_builder.h"
#include "editing/item_drag.h"
#include "geometry/regions/shape_region.h"
#include "model/document.h"
#include "model/drag_state.h"
#include "model/item_bounds.h"
#include "model/item_services.h"
#include "model/preference_records.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/picture_box.h"
#include "pictures/picture_display.h"
#include "pictures/picture_render.h"
#include "ui/alert_answers.h"
#include "ui/pending_error.h"
#include "pictures/raster_source.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "print/item_drawing.h"
#include "screen_device.h"
#include "system/draw/draw.h"
#include "system/draw/metafile.h"

namespace {

constexpr RGBColor kWhiteColor{0xFFFF, 0xFFFF, 0xFFFF};
constexpr RGBColor kBlackColor{0, 0, 0};
constexpr PixelFormat kDirect32 = 0x1400 | kFormatDirect | 32;

// A packed 24-bit DIB, rows top down in `pixel(x, y)` (0x00RRGGBB).
template <typename F>
std::vector<std::uint8_t> Dib(int width, int height, F pixel) {
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> dib(40 + static_cast<std::size_t>(rowBytes * height), 0);
    const std::int32_t fields[] = {40, width, height};
    std::memcpy(dib.data(), fields, sizeof fields);
    const std::uint16_t planesBits[] = {1, 24};
    std::memcpy(dib.data() + 12, planesBits, sizeof planesBits);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = pixel(x, y);
            std::uint8_t* p = dib.data() + 40 + (height - 1 - y) * rowBytes + x * 3;
            p[0] = std::uint8_t(c), p[1] = std::uint8_t(c >> 8), p[2] = std::uint8_t(c >> 16);
        }
    return dib;
}

// Left half red, right half blue.
std::uint32_t Halves(int x, int, int width) { return x < width / 2 ? 0xFF0000u : 0x0000FFu; }

class PictureRenderTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_GE(NewDocument(false), 0);
        spread = GetSpreadByIndex(1);
    }
    void TearDown() override {
        for (Handle h : buffers) DisposeOffscreenBuffer(h);
        test_callbacks::StopHost();
        ModelTest::TearDown();
    }
    template <typename F>
    PictureBoxRecord* BoxWith(int width, int height, F pixel,
                              const FixedRect& place = FixedRect{Pt(100), Pt(100), Pt(400), Pt(400)}) {
        PictureBoxRecord* box = AsPictureBox(AddBox(spread, kItemPictureBox, place));
        const std::vector<std::uint8_t> dib = Dib(width, height, pixel);
        box->content = MakePictureDataFromPackedDib(dib.data(), dib.size());
        PictureFileRecordHead head{};
        head.fileType = kPictureTypeBmp;
        head.boundsBottom = IntToFixed(height);
        head.boundsRight = IntToFixed(width);
        box->pictureRecord = NewPictureFileRecord(head, "/p/render.bmp");
        ResetPictureFieldsForImport(box);
        LoadPictureData(box, 0);
        return box;
    }
    PictureBoxRecord* HalvesBox(int width = 100, int height = 50) {
        return BoxWith(width, height, [width](int x, int y) { return Halves(x, y, width); });
    }
    // Pixels of a buffer the test owns from then on.
    std::vector<std::uint32_t> Pixels(Handle buffer, std::int32_t* width = nullptr, std::int32_t* height = nullptr) {
        buffers.push_back(buffer);
        std::vector<std::uint32_t> out;
        std::int32_t w = 0, h = 0;
        EXPECT_TRUE(ReadOffscreenPixels(buffer, &w, &h, &out));
        if (width) *width = w;
        if (height) *height = h;
        return out;
    }
    Handle Keep(Handle buffer) {
        if (buffer) buffers.push_back(buffer);
        return buffer;
    }
    static ShortRect Bounds(Handle buffer) { return DerefHandleAs<OffscreenBuffer>(buffer)->map.bounds; }
    SpreadRecord* spread = nullptr;
    std::vector<Handle> buffers;
};

TEST_F(PictureRenderTest, ThePictureIsRenderedAtItsFrameTimesTheScales) {
    PictureBoxRecord* box = HalvesBox();
    struct Case {
        Fixed h, v;
        std::int32_t width, height;
    } cases[] = {{kFixedOne, kFixedOne, 100, 50}, {kFixedOne / 2, kFixedOne / 2, 50, 25}, {2 * kFixedOne, kFixedOne, 200, 50}};
    for (const Case& c : cases) {
        Handle b = RenderRasterPicture(box, kDirect32, 72, c.h, c.v, kRenderAsShown, kRequestScreenPreview, 2, nullptr, 0);
        ASSERT_NE(b, kNoHandle);
        std::int32_t w = 0, h = 0;
        const std::vector<std::uint32_t> p = Pixels(b, &w, &h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        EXPECT_EQ(p[0], 0xFF0000u) << "top left is the picture's top left";
        EXPECT_EQ(p[std::size_t(h - 1) * std::size_t(w) + std::size_t(w - 1)], 0x0000FFu);
    }
    // A 24-bit picture asked with no depth keeps its own bits.
    Handle own = Keep(RenderRasterPicture(box, 0x1400, 72, kFixedOne, kFixedOne, kRenderAsShown, 1, 2, nullptr, 0));
    ASSERT_NE(own, kNoHandle);
    EXPECT_EQ(DerefHandleAs<OffscreenBuffer>(own)->map.pixelSize, 24);
}

TEST_F(PictureRenderTest, BlackAreasInvertedPixelsAndAMissingPicture) {
    PictureBoxRecord* box = HalvesBox(20, 10);
    for (std::int16_t purpose : {kRenderBlack, kRenderWithCoverage}) {
        Handle b = RenderRasterPicture(box, kDirect32, 72, kFixedOne, kFixedOne, purpose, kRequestPathMask, 2, nullptr, 0);
        ASSERT_NE(b, kNoHandle);
        const RGBColor recorded = DerefHandleAs<OffscreenBuffer>(b)->fillColor;
        for (std::uint32_t p : Pixels(b)) ASSERT_EQ(p, 0u) << "purpose " << purpose;
        EXPECT_EQ(recorded.red, 0xFFFF) << "its recorded background is white";
    }
    // Inverted: a plain bitmap's pixels are inverted, a system bitmap
    // section's are not; both are marked.
    Handle plain = RenderRasterPicture(box, 0x1000 | kFormatDirect | 32, 72, kFixedOne, kFixedOne, kRenderInverted, 5, 2,
                                       nullptr, 0);
    ASSERT_NE(plain, kNoHandle);
    EXPECT_TRUE(DerefHandleAs<OffscreenBuffer>(plain)->reserved & kBufferInverted);
    EXPECT_EQ(Pixels(plain)[0], 0x00FFFFu);
    Handle section = RenderRasterPicture(box, kDirect32, 72, kFixedOne, kFixedOne, kRenderInverted, 5, 2, nullptr, 0);
    ASSERT_NE(section, kNoHandle);
    EXPECT_TRUE(DerefHandleAs<OffscreenBuffer>(section)->reserved & kBufferInverted);
    EXPECT_EQ(Pixels(section)[0], 0xFF0000u);

    PictureBoxRecord* empty = AsPictureBox(AddBox(spread, kItemPictureBox, FixedRect{Pt(10), Pt(10), Pt(50), Pt(50)}));
    EXPECT_EQ(RenderRasterPicture(empty, kDirect32, 72, kFixedOne, kFixedOne, 0, 1, 2, nullptr, 0), kNoHandle);
}

TEST_F(PictureRenderTest, SelectionMasksAndTheGreyWindowKeepTheGreysNearTheColour) {
    // Left half black, right half mid-grey (128, 128, 128).
    PictureBoxRecord* box = BoxWith(20, 10, [](int x, int) { return x < 10 ? 0u : 0x808080u; });
    struct Case {
        const char* what;
        std::int16_t purpose;
        const RGBColor* color;
        std::int32_t tolerance;
        std::uint32_t left, right;
    } cases[] = {
        {"white, no tolerance: all black", kRenderSelectionMask, &kWhiteColor, 0, 0, 0},
        {"no colour, no tolerance: all black", kRenderSelectionMask, nullptr, 0, 0, 0},
        {"black within 4096: black is white, grey black", kRenderSelectionMask, &kBlackColor, 4096, 0xFFFFFF, 0},
        {"grey window around black", kRenderGreyWindow, &kBlackColor, 4096, 0xFFFFFF, 0},
        {"grey window with no colour: all but white is black", kRenderGreyWindow, nullptr, 0, 0, 0},
        {"a tolerance near the 32-bit limit takes every grey", kRenderSelectionMask, &kWhiteColor, 0x7FFFFFFF, 0xFFFFFF,
         0xFFFFFF},
    };
    for (const Case& c : cases) {
        Handle b = RenderRasterPicture(box, kDirect32, 72, kFixedOne, kFixedOne, c.purpose, kRequestPathMask, 2, c.color,
                                       c.tolerance);
        ASSERT_NE(b, kNoHandle) << c.what;
        std::int32_t w = 0;
        const std::vector<std::uint32_t> p = Pixels(b, &w);
        EXPECT_EQ(p[std::size_t(w) * 5 + 2], c.left) << c.what;
        EXPECT_EQ(p[std::size_t(w) * 5 + 17], c.right) << c.what;
    }

    // Into one bit, the window is still taken on the picture's greys, not on
    // the black and white they would be reduced to: dark greys of 0x50 and
    // 0x70 lie outside 0x4000 of black, and 0x70 lies within 0x9000 of white.
    PictureBoxRecord* greys = BoxWith(20, 10, [](int x, int) { return x < 10 ? 0x505050u : 0x707070u; });
    struct OneBitCase {
        const RGBColor* color;
        std::int32_t tolerance;
        std::uint32_t left, right;
    } oneBit[] = {{&kBlackColor, 0x4000, 0, 0}, {&kWhiteColor, 0x9000, 0, 0xFFFFFF}};
    for (const OneBitCase& c : oneBit) {
        Handle b = RenderRasterPicture(greys, 0x1441, 72, kFixedOne, kFixedOne, kRenderGreyWindow, kRequestPathMask, 2,
                                       c.color, c.tolerance);
        ASSERT_NE(b, kNoHandle);
        std::int32_t w = 0;
        const std::vector<std::uint32_t> p = Pixels(b, &w);
        EXPECT_EQ(p[std::size_t(w) * 5 + 2], c.left) << "tolerance " << c.tolerance;
        EXPECT_EQ(p[std::size_t(w) * 5 + 17], c.right) << "tolerance " << c.tolerance;
    }
}

TEST_F(PictureRenderTest, QualityOneKeepsWithinTheOffscreenSizeLimit) {
    PictureBoxRecord* box = HalvesBox();
    SetOffscreenMemoryLimit(1000);
    EXPECT_EQ(RenderRasterPicture(box, kDirect32, 72, kFixedOne, kFixedOne, 0, 2, 1, nullptr, 0), kNoHandle);
    Handle other = Keep(RenderRasterPicture(box, kDirect32, 72, kFixedOne, kFixedOne, 0, 2, 2, nullptr, 0));
    EXPECT_NE(other, kNoHandle) << "other qualities are not limited";
    SetOffscreenMemoryLimit(64ll << 20);
    EXPECT_NE(Keep(RenderRasterPicture(box, kDirect32, 72, kFixedOne, kFixedOne, 0, 2, 1, nullptr, 0)), kNoHandle);

    // The estimate counts whole rows of 32-bit words: 9 one-bit pixels take
    // 4 bytes a row, 40 bytes for 10 rows. Black areas are not limited.
    PictureBoxRecord* small = HalvesBox(9, 10);
    struct Case {
        std::int16_t purpose;
        std::int64_t limit;
        bool made;
    } cases[] = {{kRenderAsShown, 39, false}, {kRenderAsShown, 40, true}, {kRenderBlack, 10, true}};
    for (const Case& c : cases) {
        SetOffscreenMemoryLimit(c.limit);
        const Handle b = Keep(RenderRasterPicture(small, 0x1441, 72, kFixedOne, kFixedOne, c.purpose, 2, 1, nullptr, 0));
        EXPECT_EQ(b != kNoHandle, c.made) << "purpose " << c.purpose << ", limit " << c.limit;
    }
    SetOffscreenMemoryLimit(64ll << 20);
}

TEST_F(PictureRenderTest, APreviewOfOnePixelOrLessIsNone) {
    PictureBoxRecord* box = HalvesBox(1, 1);
    EXPECT_EQ(BuildPreviewAtScale(box, kDirect32, kFixedOne, 72, 0, 2, 0, 0, 2), kNoHandle);
    PictureBoxRecord* wide = HalvesBox(100, 50);
    EXPECT_EQ(BuildPreviewAtScale(wide, kDirect32, kFixedOne / 64, 72, 0, 2, 0, 0, 2), kNoHandle)
        << "50 pixels at 1/64 are less than one";
    Handle preview = Keep(BuildPreviewAtScale(wide, kDirect32, kFixedOne / 2, 72, 0, 2, 0, 0, 2));
    ASSERT_NE(preview, kNoHandle);
    EXPECT_EQ(Bounds(preview).right - Bounds(preview).left, 50);
}

TEST_F(PictureRenderTest, ARotatedPreviewTurnsTheBufferAndTooLargeCoordinatesGiveNone) {
    PictureBoxRecord* box = HalvesBox();
    SetPictureField(box, picture_fields::kAngle, IntToFixed(90));
    InvalidatePictureCaches(box, kPictureChangeScale);
    std::int32_t w = 0, h = 0;
    Handle rotated = BuildPreviewAtScale(box, kDirect32, kFixedOne, 72, 0, 1, 0, 0, 2);
    ASSERT_NE(rotated, kNoHandle);
    const std::vector<std::uint32_t> p = Pixels(rotated, &w, &h);
    EXPECT_NEAR(w, 50, 1);
    EXPECT_NEAR(h, 100, 1);
    // The two halves now lie above each other.
    const std::uint32_t top = p[std::size_t(w) * 20 + std::size_t(w / 2)];
    const std::uint32_t bottom = p[std::size_t(w) * std::size_t(h - 20) + std::size_t(w / 2)];
    EXPECT_TRUE((top == 0xFF0000u && bottom == 0x0000FFu) || (top == 0x0000FFu && bottom == 0xFF0000u))
        << std::hex << top << " " << bottom;

    // At a large scale the turned picture's extent from its origin passes
    // 16 bits while its buffer, of the picture's own pixels, stays small.
    PictureBoxRecord* corner = BoxWith(100, 50, [](int x, int) { return Halves(x, 0, 100); },
                                       FixedRect{Pt(1), Pt(1), Pt(120), Pt(120)});
    SetPictureField(corner, picture_fields::kAngle, IntToFixed(30));
    InvalidatePictureCaches(corner, kPictureChangeScale);
    PicturesDrawnAtOwnSize() = true;
    EXPECT_NE(Keep(BuildPreviewAtScale(corner, kDirect32, 10 * kFixedOne, 72, 0, 1, 0, 0, 2)), kNoHandle);
    EXPECT_EQ(BuildPreviewAtScale(corner, kDirect32, 400 * kFixedOne, 72, 0, 1, 0, 0, 2), kNoHandle);
    PicturesDrawnAtOwnSize() = false;
}

TEST_F(PictureRenderTest, AClipRegionCutsAnUntransformedPreview) {
    PictureBoxRecord* box = HalvesBox();
    sys::DrawObject clip = sys::NewRectRegion(40, 10, 200, 30);
    Handle cut = BuildPreviewAtScale(box, kDirect32, kFixedOne, 72, 0, 2, 1, clip, 2);
    sys::DeleteDrawingObject(clip);
    ASSERT_NE(cut, kNoHandle);
    const ShortRect b = Bounds(cut);
    EXPECT_EQ(b.left, 40);
    EXPECT_EQ(b.top, 10);
    EXPECT_EQ(b.right, 100);
    EXPECT_EQ(b.bottom, 30);
    std::int32_t w = 0;
    const std::vector<std::uint32_t> p = Pixels(cut, &w);
    EXPECT_EQ(w, 60);
    EXPECT_EQ(p[0], 0xFF0000u) << "column 40 is still red";
    EXPECT_EQ(p[std::size_t(w - 1)], 0x0000FFu);
}

std::vector<std::int16_t> gHeardPurposes;
Handle gModuleBuffer = kNoHandle;
std::uint32_t TakeRendering(void* record) {
    auto* r = static_cast<RenderPictureCallbackRecord*>(record);
    gHeardPurposes.push_back(r->purpose);
    if (r->purpose == kRenderBlack) {
        r->result = gModuleBuffer;
        r->handled = 1;
    }
    return 0;
}

TEST_F(PictureRenderTest, AModuleMayTakeTheRenderingOver) {
    PictureBoxRecord* box = HalvesBox();
    gHeardPurposes.clear();
    gModuleBuffer = NewOffscreenBuffer(kDirect32, PackPoint(0, 0), PackPoint(3, 3), 0, kNoHandle, true, -1, &kWhiteColor);
    Keep(gModuleBuffer);
    test_callbacks::Subscribe(kCallbackRenderPicture, TakeRendering);
    EXPECT_EQ(RenderRasterPicture(box, kDirect32, 72, kFixedOne, kFixedOne, kRenderBlack, 4, 2, nullptr, 0), gModuleBuffer);
    Handle own = Keep(RenderRasterPicture(box, kDirect32, 72, kFixedOne, kFixedOne, kRenderAsShown, 2, 2, nullptr, 0));
    EXPECT_NE(own, kNoHandle);
    EXPECT_NE(own, gModuleBuffer);
    EXPECT_EQ(gHeardPurposes, (std::vector<std::int16_t>{kRenderBlack, kRenderAsShown}));
}

TEST_F(PictureRenderTest, ThePaletteMatchesTheScreenOnlyOnPaletteDisplaysOrOneBitTargets) {
    PictureBoxRecord* box = HalvesBox();
    Handle b = Keep(RenderRasterPicture(box, kDirect32, 72, kFixedOne, kFixedOne, 0, 2, 2, nullptr, 0));
    ASSERT_NE(b, kNoHandle);
    const bool saved = SetOneBitTargetFlag(true);
    EXPECT_TRUE(PaletteMatchesScreen(b, kNoHandle));
    SetOneBitTargetFlag(false);
    const PixelMapRecord* device = DevicePixelMap(GetCurrentDevice());
    if (!device || device->pixelSize > 8) {
        EXPECT_FALSE(PaletteMatchesScreen(b, kNoHandle)) << "a direct-colour screen";
    }
    SetOneBitTargetFlag(saved);
}

TEST_F(PictureRenderTest, AMaskCoversWhatTheDrawingPaintsOrARasterPicturesRectangle) {
    PictureBoxRecord* raster = HalvesBox();
    Handle r = Keep(RenderRasterPicture(raster, kDirect32 | kFormatMaskSlot, 72, kFixedOne, kFixedOne, 0, 2, 2, nullptr, 0));
    ASSERT_NE(r, kNoHandle);
    auto maskBounds = [](Handle b) {
        const OffscreenBuffer* o = DerefHandleAs<OffscreenBuffer>(b);
        sys::DrawRect box{};
        if (!o->maskPointer) return box;
        ShapeRegion mask;
        std::memcpy(&mask, o->maskSlot, sizeof mask);
        sys::GetRegionBounds(mask.handle, &box);
        return box;
    };
    EXPECT_EQ(maskBounds(r).right, 100);
    EXPECT_EQ(maskBounds(r).bottom, 50);

    // A metafile painting only the middle of its 100 x 100 frame.
    PictureBoxRecord* box = AsPictureBox(AddBox(spread, kItemPictureBox, FixedRect{Pt(10), Pt(10), Pt(300), Pt(300)}));
    MetafileBuilder m;
    m.objects = 1;
    m.Brush(sys::MakeColorRef(255, 0, 0)).Select(0);
    m.Rectangle(25, 25, 75, 75);
    box->content = MakeMetafilePicture(m.Bytes(), ShortRect{0, 0, 100, 100});
    PictureFileRecordHead head{};
    head.fileType = kPictureTypeWmf;
    head.boundsBottom = head.boundsRight = IntToFixed(100);
    box->pictureRecord = NewPictureFileRecord(head, "/p/m.wmf");
    ResetPictureFieldsForImport(box);
    Handle b = Keep(RenderRasterPicture(box, kDirect32 | kFormatMaskSlot, 72, kFixedOne, kFixedOne, 0, 2, 2, nullptr, 0));
    ASSERT_NE(b, kNoHandle);
    const sys::DrawRect painted = maskBounds(b);
    EXPECT_NEAR(painted.left, 25, 1);
    EXPECT_NEAR(painted.top, 25, 1);
    EXPECT_NEAR(painted.right, 75, 1);
    EXPECT_NEAR(painted.bottom, 75, 1);

    // Disposing of a masked buffer takes its mask region with it.
    const std::size_t objects = sys::CountDrawingObjects();
    Handle again = RenderRasterPicture(box, kDirect32 | kFormatMaskSlot, 72, kFixedOne, kFixedOne, 0, 2, 2, nullptr, 0);
    ASSERT_NE(again, kNoHandle);
    DisposeOffscreenBuffer(again);
    EXPECT_EQ(sys::CountDrawingObjects(), objects);
}

// A rotated metafile picture of the frame's width filled red.
PictureBoxRecord* RotatedMetafileBox(SpreadRecord* spread, std::int16_t frameWidth) {
    PictureBoxRecord* box = AsPictureBox(AddBox(spread, kItemPictureBox, FixedRect{Pt(20), Pt(20), Pt(120), Pt(120)}));
    MetafileBuilder m;
    m.objects = 1;
    m.Brush(sys::MakeColorRef(255, 0, 0)).Select(0);
    m.Rectangle(-10, -10, std::int16_t(frameWidth + 10), 300);
    box->content = MakeMetafilePicture(m.Bytes(), ShortRect{0, 0, frameWidth, 200});
    PictureFileRecordHead head{};
    head.fileType = kPictureTypeWmf;
    head.boundsRight = IntToFixed(frameWidth);
    head.boundsBottom = IntToFixed(200);
    box->pictureRecord = NewPictureFileRecord(head, "/p/wide.wmf");
    ResetPictureFieldsForImport(box);
    SetPictureField(box, picture_fields::kAngle, IntToFixed(10));
    InvalidatePictureCaches(box, kPictureChangeScale);
    return box;
}

TEST_F(PictureRenderTest, ARotatedPictureTooLargeAtFullScaleIsDrawnSmallerWithTheNotice) {
    CurrentDocument->settings.viewScale = 2 * kFixedOne;
    auto leftEdgeIsBlack = [&](PictureBoxRecord* box) {
        ShortRect r;
        GetItemShapeScreenRect(box, &r, false);
        const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
        Handle buffer = BeginOffscreenPort(kDirect32, kNoHandle, PackPoint(std::int16_t(r.left - 10), std::int16_t(r.top - 10)),
                                           PackPoint(std::int16_t(r.right + 10), std::int16_t(r.bottom + 10)), 0, &white);
        EXPECT_NE(buffer, kNoHandle);
        if (!buffer) return false;
        SelectOffscreenBuffer(buffer);
        DrawOnScreen(box);
        EndOffscreenPort();
        std::int32_t w = 0, h = 0;
        const std::vector<std::uint32_t> p = Pixels(buffer, &w, &h);
        // The notice's frame runs down the box's left edge.
        return p[std::size_t(h / 2) * std::size_t(w) + 10] == 0;
    };
    // 20,000 units at twice their size pass what one buffer holds: drawn at half.
    EXPECT_TRUE(leftEdgeIsBlack(RotatedMetafileBox(spread, 20000)));
    EXPECT_FALSE(leftEdgeIsBlack(RotatedMetafileBox(spread, 200)));
}

TEST_F(PictureRenderTest, TheScreenPreviewIsAnOffscreenBufferKeptWhileTheViewScaleHolds) {
    PictureBoxRecord* box = HalvesBox();
    CurrentDocument->settings.viewScale = kFixedOne / 2;
    ASSERT_TRUE(BuildScreenPreview(box));
    const Handle preview = box->renderOffscreen;
    EXPECT_EQ(Bounds(preview).right, 50);
    EXPECT_FALSE(IsPicturePreviewIncomplete(box));
    ASSERT_TRUE(BuildScreenPreview(box));
    EXPECT_EQ(box->renderOffscreen, preview) << "reused";
    // A direct-colour picture's preview follows the view scale.
    CurrentDocument->settings.viewScale = kFixedOne;
    EXPECT_TRUE(IsPicturePreviewIncomplete(box));
    ASSERT_TRUE(BuildScreenPreview(box));
    EXPECT_EQ(Bounds(box->renderOffscreen).right, 100);
    const std::size_t objects = sys::CountDrawingObjects();
    DisposeScreenPreview(box);
    EXPECT_EQ(box->renderOffscreen, 0u);
    EXPECT_LT(sys::CountDrawingObjects(), objects) << "its bitmap went with it";
}

TEST_F(PictureRenderTest, APreviewLargerThanItsPictureIsBuiltCoarserOnlyWhenCoarserLevelsAreAllowed) {
    // 100 x 50 pixels of 24 bits shown at 150 % (a picture pixel covers
    // less than two screen pixels, so the display's level is 1): a 32-bit
    // preview of 150 x 75 would take 45,000 bytes, past 0x8000 and past the
    // picture data.
    PictureBoxRecord* box = HalvesBox();
    CurrentDocument->settings.viewScale = 3 * kFixedOne / 2;
    const PixelFormat screen = ToDibPixelFormat(GetScreenPixelFormat());
    struct Case {
        const char* what;
        std::int32_t level, maximum;
        std::int16_t quality;
        bool built;
        std::int16_t right;  // of the preview
        int levelKept;
        bool coarser;
    } cases[] = {
        {"the display's own: not built, drawn directly", -1, -1, 1, false, 0, 0, false},
        {"coarser levels allowed: level 2", -1, 7, 1, true, 75, 2, true},
        {"a level asked for: any size", 1, 1, 1, true, 150, 1, false},
        {"another quality: any size", -1, -1, 2, true, 150, 1, false},
        {"level 2 asked for", 2, 7, 1, true, 75, 2, false},
    };
    for (const Case& c : cases) {
        DisposeScreenPreview(box);
        EXPECT_EQ(BuildScreenPreview(box, screen, c.level, c.maximum, kRequestScreenPreview, c.quality), c.built) << c.what;
        if (!c.built) {
            EXPECT_EQ(box->renderOffscreen, 0u) << c.what;
            continue;
        }
        EXPECT_EQ(Bounds(box->renderOffscreen).right, c.right) << c.what;
        EXPECT_EQ((PreviewFlags(box) & kPreviewLevelMask) >> 7, c.levelKept) << c.what;
        EXPECT_EQ((PreviewFlags(box) & kPreviewCoarser) != 0, c.coarser) << c.what;
    }
    DisposeScreenPreview(box);
}

TEST_F(PictureRenderTest, APictureWithoutAPreviewShowsWithoutTheNoticeAndACoarserPreviewShowsIt) {
    PictureBoxRecord* box = HalvesBox();
    CurrentDocument->settings.viewScale = 3 * kFixedOne / 2;
    auto draw = [&](std::vector<std::uint32_t>* pixels, std::int32_t* w, std::int32_t* h) {
        ShortRect r;
        GetItemShapeScreenRect(box, &r, false);
        const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
        Handle buffer = BeginOffscreenPort(kDirect32, kNoHandle, PackPoint(r.left, r.top), PackPoint(r.right, r.bottom),
                                           0, &white);
        ASSERT_NE(buffer, kNoHandle);
        SelectOffscreenBuffer(buffer);
        DrawOnScreen(box);
        EndOffscreenPort();
        *pixels = Pixels(buffer, w, h);
    };
    std::vector<std::uint32_t> p;
    std::int32_t w = 0, h = 0;
    draw(&p, &w, &h);
    ASSERT_GT(w, 20);
    // Drawn directly: the picture's red, and no notice frame down the edge.
    EXPECT_EQ(box->renderOffscreen, 0u);
    EXPECT_EQ(p[20 * std::size_t(w) + 10], 0xFF0000u);
    EXPECT_EQ(p[20 * std::size_t(w)], 0xFF0000u) << "no notice";
    // A preview made coarser than the screen carries the notice.
    ASSERT_TRUE(BuildScreenPreview(box, ToDibPixelFormat(GetScreenPixelFormat()), -1, 7, kRequestScreenPreview, 1));
    ASSERT_TRUE(PreviewFlags(box) & kPreviewCoarser);
    PreviewFlags(box) |= kPreviewKept;  // the display takes it as it is
    draw(&p, &w, &h);
    EXPECT_EQ(p[std::size_t(h / 2) * std::size_t(w)], 0u) << "the notice's frame";
    PreviewFlags(box) &= std::uint16_t(~kPreviewKept);
    DisposeScreenPreview(box);
}

TEST_F(PictureRenderTest, AMetafilesPreviewInABoxWithoutBackgroundLetsWhatIsBelowShowThrough) {
    // A 40 x 40 metafile painting only its middle (or, empty, only outside
    // its frame): small enough for a preview.
    auto metafileBox = [&](bool background, bool paints) {
        PictureBoxRecord* box = AsPictureBox(AddBox(spread, kItemPictureBox, FixedRect{Pt(100), Pt(100), Pt(200), Pt(200)}));
        MetafileBuilder m;
        m.objects = 1;
        m.Brush(sys::MakeColorRef(255, 0, 0)).Select(0);
        if (paints) m.Rectangle(10, 10, 30, 30);
        else m.Rectangle(100, 100, 130, 130);
        box->content = MakeMetafilePicture(m.Bytes(), ShortRect{0, 0, 40, 40});
        PictureFileRecordHead head{};
        head.fileType = kPictureTypeWmf;
        head.boundsBottom = head.boundsRight = IntToFixed(40);
        box->pictureRecord = NewPictureFileRecord(head, "/p/middle.wmf");
        ResetPictureFieldsForImport(box);
        SetPictureFrameField(box, ShortRect{0, 0, 40, 40});
        box->clippingType = 1;  // clipped to the box
        box->backgroundColor = 0;  // White
        box->backgroundShade = std::uint32_t(kFixedOne);
        if (background) box->flags &= std::uint16_t(~0x0001);
        else box->flags |= 0x0001;
        return box;
    };
    struct Case {
        bool background, paints;
        std::uint32_t middle, corner;
        const char* what;
    } cases[] = {
        {false, true, 0xFF0000u, 0x00FF00u, "what lies below shows through around the picture"},
        {true, true, 0xFF0000u, 0xFFFFFFu, "the box's white background"},
        {false, false, 0x00FF00u, 0x00FF00u, "a picture that paints nothing hides nothing"},
    };
    for (const Case& c : cases) {
        PictureBoxRecord* box = metafileBox(c.background, c.paints);
        ShortRect r;
        ComputePictureScreenRect(box, &r, CurrentDocument->settings.viewScale);
        const RGBColor green{0, 0xFFFF, 0};
        Handle buffer = BeginOffscreenPort(kDirect32, kNoHandle, PackPoint(r.left, r.top), PackPoint(r.right, r.bottom), 0,
                                           &green);
        ASSERT_NE(buffer, kNoHandle);
        SelectOffscreenBuffer(buffer);
        DrawOnScreen(box);
        EndOffscreenPort();
        EXPECT_TRUE(HasScreenPreview(box)) << c.what;
        std::int32_t w = 0, h = 0;
        const std::vector<std::uint32_t> p = Pixels(buffer, &w, &h);
        ASSERT_EQ(w, 40);
        EXPECT_EQ(p[std::size_t(20 * w + 20)], c.middle) << c.what;
        EXPECT_EQ(p[std::size_t(2 * w + 2)], c.corner) << c.what;
    }
}

TEST_F(PictureRenderTest, RenderingScalesFollowTheViewButAGreyPictureNeverGainsPixels) {
    // An 8-bit grey picture of 40 x 20.
    const int width = 40, height = 20;
    std::vector<std::uint8_t> dib(40 + 256 * 4 + width * height, 0);
    const std::int32_t fields[] = {40, width, height};
    std::memcpy(dib.data(), fields, sizeof fields);
    const std::uint16_t planesBits[] = {1, 8};
    std::memcpy(dib.data() + 12, planesBits, sizeof planesBits);
    for (int i = 0; i < 256; ++i) dib[40 + i * 4] = dib[40 + i * 4 + 1] = dib[40 + i * 4 + 2] = std::uint8_t(i);
    PictureBoxRecord* grey = HalvesBox();
    FreeHandle(grey->content);
    grey->content = MakePictureDataFromPackedDib(dib.data(), dib.size());
    PictureBoxRecord* direct = HalvesBox();
    struct Case {
        PictureBoxRecord* box;
        Fixed view;
        bool skip;
        Fixed expected;
    } cases[] = {
        {grey, 2 * kFixedOne, false, kFixedOne},       // limited to the picture's pixels
        {grey, 2 * kFixedOne, true, 2 * kFixedOne},    // unless the device check is skipped
        {grey, kFixedOne / 2, false, kFixedOne / 2},
        {direct, 2 * kFixedOne, false, 2 * kFixedOne}, // direct colour keeps the view's scale
        {grey, 8, false, 16},                           // never below 16/65536
    };
    for (const Case& c : cases) {
        Fixed h = 0, v = 0;
        EXPECT_EQ(ComputePictureRenderScale(c.box, c.view, c.skip, false, &h, &v), 1);
        EXPECT_EQ(h, c.expected) << c.view << " " << c.skip;
        EXPECT_EQ(v, c.expected);
    }
}

// The texts a metafile picture draws, in order.
std::vector<std::string> DrawnTexts(Handle data) {
    std::vector<std::string> texts;
    const auto* bytes = DerefHandleAs<const std::uint8_t>(data) + 68;
    sys::ForEachMetafileRecord(bytes, std::size_t(GetHandleSize(data) - 68), [&](const sys::MetafileRecord& r) {
        if (r.function == sys::kMetaExtTextOut && r.paramCount >= 4) {
            const std::uint32_t count = r.params[2];
            const std::uint32_t at = 4 + ((r.params[3] & (sys::kTextClipped | sys::kTextOpaque)) ? 4 : 0);
            if (at + (count + 1) / 2 <= r.paramCount)
                texts.emplace_back(reinterpret_cast<const char*>(r.params + at), count);
        }
        return true;
    });
    return texts;
}

// Data of the other platform's picture form that cannot be converted is
// never drawn as pixels: after the conversion's alert, a grey placeholder of
// the picture's size (the record's bounds times the resolution factors, or
// 200 points square without a record) names it on white tags.
TEST_F(PictureRenderTest, ForeignPictureDataIsReplacedByAPlaceholderThatNamesThePicture) {
    static int alerts = 0;
    alerts = 0;
    SetAlertAnswerHook([](const AlertQuestion& q) -> std::int16_t {
        alerts += q.code == 107;
        return kAlertButtonOk;
    });
    struct Case {
        const char* path;  // null: no picture file record
        Fixed factorH, factorV;
        std::uint8_t colorClass, contrastKind;
        std::int16_t width, height;
        const char* label2;
        std::uint16_t flags;
        std::uint8_t contrastAfter;
    } cases[] = {
        {"/p/scan.tif", kFixedOne * 3 / 2, kFixedOne / 2, 2, 3, 180, 40, "/p/scan.tif", 0x0004, 0},
        {"/p/photo.tif", kFixedOne, kFixedOne, 4, 1, 120, 80, "/p/photo.tif", 0, 1},
        {nullptr, kFixedOne, kFixedOne, 0, 0, 200, 200, "No Disk File", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label2);
        PictureBoxRecord* box = AsPictureBox(AddBox(spread, kItemPictureBox, FixedRect{Pt(10), Pt(10), Pt(300), Pt(300)}));
        // What the other platform keeps: its own picture opcodes.
        box->content = AllocateHandle(400);
        std::memset(DerefHandle(box->content), 0xAB, 400);
        if (c.path) {
            PictureFileRecordHead head{};
            head.fileType = kPictureTypeTiff;
            head.boundsTop = IntToFixed(10);
            head.boundsLeft = IntToFixed(20);
            head.boundsBottom = IntToFixed(90);
            head.boundsRight = IntToFixed(140);
            box->pictureRecord = NewPictureFileRecord(head, c.path);
        }
        SetPictureField(box, picture_fields::kResolutionH, c.factorH);
        SetPictureField(box, picture_fields::kResolutionV, c.factorV);
        box->pictureContentType = c.colorClass;
        box->pictureSettings[picture_fields::kContrastKind] = c.contrastKind;
        box->contentReference = 7;

        ReplaceForeignPictureData(box);
        ASSERT_NE(box->content, kNoHandle);
        EXPECT_EQ(box->contentReference, 0);
        EXPECT_EQ(box->pictureSettings[picture_fields::kContrastKind], c.contrastAfter);
        const auto* head = DerefHandleAs<const ConvertedPictureHeader>(box->content);
        EXPECT_EQ(head->kind, kPictureKindMetafile);
        EXPECT_EQ(head->flags & 0x0004, c.flags);
        EXPECT_EQ(head->frameRight - head->frameLeft, c.width);
        EXPECT_EQ(head->frameBottom - head->frameTop, c.height);
        const ShortRect frame = GetPictureFrameField(box);
        EXPECT_EQ(frame.right - frame.left, c.width);
        EXPECT_EQ(DrawnTexts(box->content), (std::vector<std::string>{"Translation Error.", c.label2}));

        // Drawn: grey inside the black outline, and around the centre line
        // white tags with black letters, whatever pixel class the box had.
        std::int32_t w = 0, h = 0;
        const std::vector<std::uint32_t> p = Pixels(
            RenderRasterPicture(box, kDirect32, 72, kFixedOne, kFixedOne, kRenderAsShown, kRequestScreenPreview, 2, nullptr, 0),
            &w, &h);
        ASSERT_EQ(w, c.width);
        ASSERT_EQ(h, c.height);
        auto at = [&](int x, int y) { return p[std::size_t(y) * std::size_t(w) + std::size_t(x)]; };
        EXPECT_EQ(at(0, 0), 0x000000u);
        EXPECT_EQ(at(3, 3), 0xC0C0C0u);
        EXPECT_EQ(at(w - 4, h - 4), 0xC0C0C0u);
        for (int side : {-1, 1}) {
            int white = 0, black = 0;
            for (int y = 1; y < 12; ++y)
                for (int x = w / 2 - 30; x < w / 2 + 30; ++x) {
                    const std::uint32_t v = at(x, h / 2 + side * y - (side < 0 ? 0 : 1));
                    white += v == 0xFFFFFFu;
                    black += v == 0x000000u;
                }
            EXPECT_GT(white, 40) << side;
            EXPECT_GT(black, 10) << side;
        }
    }

    // Bounds of a damaged record: the largest placeholder, or an empty one.
    struct Bounds {
        Fixed left, right;
        std::int16_t width;
    } bounds[] = {{-0x7FFF0000, 0x7FFF0000, 32767}, {IntToFixed(50), IntToFixed(10), 0}};
    for (const Bounds& b : bounds) {
        PictureBoxRecord* box = AsPictureBox(AddBox(spread, kItemPictureBox, FixedRect{Pt(10), Pt(10), Pt(300), Pt(300)}));
        box->content = AllocateHandleClear(100);
        PictureFileRecordHead head{};
        head.fileType = kPictureTypeTiff;
        head.boundsLeft = b.left;
        head.boundsRight = b.right;
        head.boundsBottom = IntToFixed(30);
        box->pictureRecord = NewPictureFileRecord(head, "/p/damaged.tif");
        ReplaceForeignPictureData(box);
        ASSERT_NE(box->content, kNoHandle);
        EXPECT_EQ(GetPictureFrameField(box).right, b.width);
        EXPECT_EQ(GetPictureFrameField(box).bottom, 30);
    }
    SetAlertAnswerHook(nullptr);
    EXPECT_EQ(alerts, 5);
}

// A converted drawing plays back as drawn: the pen pattern in the
// foreground colour, clipped by an L-shaped region.
TEST_F(PictureRenderTest, ConvertedPictDrawingsPlayBack) {
    std::vector<std::uint8_t> pict = {0, 0, 0, 0, 0, 0, 0, 30, 0, 40, 0x00, 0x11, 0x02, 0xFF};
    auto u16 = [&](int v) {
        pict.push_back(std::uint8_t(v >> 8));
        pict.push_back(std::uint8_t(v));
    };
    u16(0x0001);
    const std::vector<int> scan = {0, 0, 40, 0x7FFF, 15, 20, 40, 0x7FFF, 30, 0, 20, 0x7FFF, 0x7FFF};
    u16(int(10 + 2 * scan.size()));
    for (int v : {0, 0, 30, 40}) u16(v);
    for (int v : scan) u16(v);
    u16(0x001A), u16(0xFFFF), u16(0), u16(0);
    u16(0x0031);
    for (int v : {0, 0, 30, 40}) u16(v);
    u16(0x00FF);
    PictureBoxRecord* box = AsPictureBox(AddBox(spread, kItemPictureBox, FixedRect{Pt(10), Pt(10), Pt(300), Pt(300)}));
    box->content = AllocateHandle(std::int32_t(pict.size()));
    std::memcpy(DerefHandle(box->content), pict.data(), pict.size());
    ReplaceForeignPictureData(box);
    ASSERT_NE(box->content, kNoHandle);
    std::int32_t w = 0, h = 0;
    const std::vector<std::uint32_t> p = Pixels(
        RenderRasterPicture(box, kDirect32, 72, kFixedOne, kFixedOne, kRenderAsShown, kRequestScreenPreview, 2, nullptr, 0),
        &w, &h);
    ASSERT_EQ(w, 40);
    ASSERT_EQ(h, 30);
    auto at = [&](int x, int y) { return p[std::size_t(y) * std::size_t(w) + std::size_t(x)] & 0xFFFFFFu; };
    EXPECT_EQ(at(5, 5), 0xFF0000u);
    EXPECT_EQ(at(35, 5), 0xFF0000u);
    EXPECT_EQ(at(5, 25), 0xFF0000u);
    EXPECT_EQ(at(30, 25), 0xFFFFFFu);  // the corner the clip leaves out
}

// A fill with an 8-bit pixel pattern plays back in the pattern's colours.
TEST_F(PictureRenderTest, ConvertedPictPixelPatternsPlayBack) {
    std::vector<std::uint8_t> pict = {0, 0, 0, 0, 0, 0, 0, 16, 0, 16, 0x00, 0x11, 0x02, 0xFF};
    auto u16 = [&](int v) {
        pict.push_back(std::uint8_t(v >> 8));
        pict.push_back(std::uint8_t(v));
    };
    auto u32 = [&](std::uint32_t v) { u16(int(v >> 16)), u16(int(v & 0xFFFF)); };
    // Fill pixel pattern: 8 x 8, 8 bits, packed; rows alternate colour 0 (red) and 1 (blue).
    u16(0x0014), u16(1), u32(0), u32(0);
    u16(0x8008);
    for (int v : {0, 0, 8, 8}) u16(v);
    u16(0), u16(0), u32(0), u32(72 << 16), u32(72 << 16), u16(0), u16(8), u16(1), u16(8), u32(0), u32(0), u32(0);
    u32(0), u16(0), u16(1);
    for (int v : {0, 0xFFFF, 0, 0, 1, 0, 0, 0xFFFF}) u16(v);
    for (int y = 0; y < 8; ++y) pict.insert(pict.end(), {2, 0xF9, std::uint8_t(y & 1)});
    u16(0x0034);
    for (int v : {0, 0, 16, 16}) u16(v);
    u16(0x00FF);
    PictureBoxRecord* box = AsPictureBox(AddBox(spread, kItemPictureBox, FixedRect{Pt(10), Pt(10), Pt(300), Pt(300)}));
    box->content = AllocateHandle(std::int32_t(pict.size()));
    std::memcpy(DerefHandle(box->content), pict.data(), pict.size());
    ReplaceForeignPictureData(box);
    ASSERT_NE(box->content, kNoHandle);
    EXPECT_EQ(DerefHandleAs<ConvertedPictureHeader>(box->content)->kind, kPictureKindMetafile);
    std::int32_t w = 0, h = 0;
    const std::vector<std::uint32_t> p = Pixels(
        RenderRasterPicture(box, kDirect32, 72, kFixedOne, kFixedOne, kRenderAsShown, kRequestScreenPreview, 2, nullptr, 0),
        &w, &h);
    ASSERT_EQ(w, 16);
    ASSERT_EQ(h, 16);
    // Without a pen the fill leaves the right and bottom edges out.
    std::set<std::uint32_t> colours;
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 15; ++x) colours.insert(p[std::size_t(y) * 16 + std::size_t(x)] & 0xFFFFFFu);
    EXPECT_EQ(colours, (std::set<std::uint32_t>{0xFF0000u, 0x0000FFu}));
    EXPECT_NE(p[0] & 0xFFFFFFu, p[16] & 0xFFFFFFu);  // rows alternate
}

// A picture of the other platform's form that converts is kept converted,
// with a custom contrast's table (1024 bytes for indexed colour, else 256)
// carried over behind it.
TEST_F(PictureRenderTest, ForeignPictureDataIsConverted) {
    for (std::uint8_t colorClass : {2, 3}) {
        // A version-2 picture 40 x 30 points: one framed rectangle.
        std::vector<std::uint8_t> pict = {0, 0, 0, 0, 0, 0, 0, 30, 0, 40, 0x00, 0x11, 0x02, 0xFF,
                                          0x00, 0x30, 0, 2, 0, 2, 0, 20, 0, 30, 0x00, 0xFF};
        const std::size_t table = colorClass == 3 ? 1024 : 256;
        for (std::size_t i = 0; i < table; ++i) pict.push_back(std::uint8_t(i));
        PictureBoxRecord* box = AsPictureBox(AddBox(spread, kItemPictureBox, FixedRect{Pt(10), Pt(10), Pt(300), Pt(300)}));
        box->content = AllocateHandle(std::int32_t(pict.size()));
        std::memcpy(DerefHandle(box->content), pict.data(), pict.size());
        box->pictureContentType = colorClass;
        box->pictureSettings[picture_fields::kContrastKind] = 3;
        box->contentReference = 7;
        ReplaceForeignPictureData(box);
        ASSERT_NE(box->content, kNoHandle);
        EXPECT_EQ(box->contentReference, 0);
        EXPECT_EQ(box->pictureSettings[picture_fields::kContrastKind], 3);
        const auto* head = DerefHandleAs<const ConvertedPictureHeader>(box->content);
        EXPECT_EQ(head->kind, kPictureKindMetafile);
        EXPECT_EQ(head->frameRight - head->frameLeft, 40);
        EXPECT_EQ(head->frameBottom - head->frameTop, 30);
        EXPECT_EQ(head->flags & 0x0004, colorClass == 2 ? 4 : 0);
        const std::int32_t size = GetHandleSize(box->content);
        ASSERT_EQ(std::uint32_t(size), head->totalSize);
        const auto* bytes = DerefHandleAs<const std::uint8_t>(box->content);
        for (std::size_t i = 0; i < table; ++i) ASSERT_EQ(bytes[std::size_t(size) - table + i], std::uint8_t(i));
        EXPECT_TRUE(DrawnTexts(box->content).empty());
    }
}

// The current port draws to a printer whose driver stretches bitmaps or not.
class PrinterPortScope {
public:
    explicit PrinterPortScope(bool stretches) {
        GetCurrentPort(&saved_);
        OpenGraphicsPort(&port_);
        sys::PrinterPage page;
        page.stretchesDibs = stretches;
        dc_ = sys::NewPrinterContext(sys::PixelSurface{nullptr, 2550, 3300, 0}, page, true);
        AttachPortToDeviceContext(&port_, dc_);
        SetCurrentPort(&port_);
    }
    ~PrinterPortScope() {
        SetCurrentPort(saved_);
        CloseGraphicsPort(&port_);
        sys::DeleteContext(dc_);
    }
    PrinterPortScope(const PrinterPortScope&) = delete;
    PrinterPortScope& operator=(const PrinterPortScope&) = delete;

private:
    GraphicsPort* saved_ = nullptr;
    GraphicsPort port_{};
    sys::DeviceContext dc_ = 0;
};

// Converted data of a metafile that is only an 8 x 2 one-bit bitmap
// (StretchDIB) shown in a window of the given extent.
Handle OneBitmapMetafile(std::int16_t extentX, std::int16_t extentY) {
    std::vector<std::uint8_t> v(86, 0);
    auto put16 = [&v](std::size_t at, std::uint16_t x) { std::memcpy(&v[at], &x, 2); };
    auto put32 = [&v](std::size_t at, std::uint32_t x) { std::memcpy(&v[at], &x, 4); };
    put16(12, kPictureKindMetafile);
    put16(4 + 4, std::uint16_t(extentX)), put16(4 + 6, std::uint16_t(extentY));
    put32(46, 0x9AC6CDD7u);
    put16(68, 1), put16(70, 9), put16(72, 0x300);
    auto record = [&](std::uint16_t function, std::size_t paramBytes) {
        const std::size_t at = v.size();
        v.resize(at + 6 + paramBytes, 0);
        put32(at, std::uint32_t((6 + paramBytes) / 2));
        put16(at + 4, function);
        return at + 6;
    };
    const std::size_t ext = record(0x020C, 4);
    put16(ext, std::uint16_t(extentY)), put16(ext + 2, std::uint16_t(extentX));
    const std::size_t dib = record(0x0F43, 22 + 40 + 8 + 8);
    put32(dib, 0xCC0020);
    put32(dib + 22, 40), put32(dib + 26, 8), put32(dib + 30, 2), put16(dib + 34, 1), put16(dib + 36, 1);
    v[dib + 66] = v[dib + 67] = v[dib + 68] = 0xFF;
    record(0, 0);
    put32(0, std::uint32_t(v.size()));
    Handle h = AllocateHandle(std::int32_t(v.size()));
    std::memcpy(DerefHandle(h), v.data(), v.size());
    return h;
}

TEST_F(PictureRenderTest, RenderingScalesAskTheDeviceThePixelClassAndThePreference) {
    ASSERT_TRUE(LoadApplicationPreferences());
    ApplicationPreferences* preferences = GetApplicationPreferences();
    const std::uint16_t savedFlags = preferences->flags30;
    std::vector<std::uint8_t> greyDib(40 + 256 * 4 + 40 * 20, 0);
    const std::int32_t fields[] = {40, 40, 20};
    std::memcpy(greyDib.data(), fields, sizeof fields);
    const std::uint16_t planesBits[] = {1, 8};
    std::memcpy(greyDib.data() + 12, planesBits, sizeof planesBits);
    for (int i = 0; i < 256; ++i) greyDib[40 + i * 4] = greyDib[40 + i * 4 + 1] = greyDib[40 + i * 4 + 2] = std::uint8_t(i);
    PictureBoxRecord* grey = HalvesBox();
    FreeHandle(grey->content);
    grey->content = MakePictureDataFromPackedDib(greyDib.data(), greyDib.size());
    PictureBoxRecord* direct = HalvesBox();
    PictureBoxRecord* metafile = AsPictureBox(AddBox(spread, kItemPictureBox, FixedRect{Pt(100), Pt(100), Pt(200), Pt(200)}));
    MetafileBuilder m;
    m.Rectangle(10, 10, 30, 30);
    metafile->content = MakeMetafilePicture(m.Bytes(), ShortRect{0, 0, 40, 40});
    SetPictureFrameField(metafile, ShortRect{0, 0, 40, 40});

    // A bitmap of more pixels than the metafile's window has pixels to give beyond 1.0.
    auto bitmapInWindow = [&](std::int16_t x, std::int16_t y) {
        PictureBoxRecord* box = AsPictureBox(AddBox(spread, kItemPictureBox, FixedRect{Pt(100), Pt(100), Pt(200), Pt(200)}));
        box->content = OneBitmapMetafile(x, y);
        SetPictureFrameField(box, ShortRect{0, 0, x, y});
        return box;
    };
    PictureBoxRecord* narrowWindow = bitmapInWindow(4, 2);
    PictureBoxRecord* fullWindow = bitmapInWindow(8, 2);

    enum Device { kScreen, kStretchingPrinter, kPlainPrinter };
    struct Case {
        const char* what;
        PictureBoxRecord* box;
        Device device;
        bool preference;
        Fixed expected;
    } cases[] = {
        {"direct colour on the screen", direct, kScreen, false, 2 * kFixedOne},
        {"direct colour on a printer that stretches", direct, kStretchingPrinter, false, kFixedOne},
        {"direct colour on a printer that does not", direct, kPlainPrinter, false, 2 * kFixedOne},
        {"grey on the screen", grey, kScreen, false, kFixedOne},
        {"grey on a printer that does not stretch", grey, kPlainPrinter, false, 2 * kFixedOne},
        {"a metafile", metafile, kScreen, false, 2 * kFixedOne},
        {"a metafile with the preference", metafile, kScreen, true, kFixedOne},
        {"a metafile with the preference, printer that does not stretch", metafile, kPlainPrinter, true, 2 * kFixedOne},
        {"a bitmap wider than its metafile's window", narrowWindow, kScreen, false, 2 * kFixedOne},
        {"a bitmap that fills its metafile's window", fullWindow, kScreen, false, kFixedOne},
    };
    for (const Case& c : cases) {
        preferences->flags30 = std::uint16_t(c.preference ? savedFlags | kAppFlagsLimitUnclassifiedPreviews
                                                          : savedFlags & ~kAppFlagsLimitUnclassifiedPreviews);
        std::optional<PrinterPortScope> printer;
        if (c.device != kScreen) printer.emplace(c.device == kStretchingPrinter);
        Fixed h = 0, v = 0;
        EXPECT_EQ(ComputePictureRenderScale(c.box, 2 * kFixedOne, false, false, &h, &v), 1);
        EXPECT_EQ(h, c.expected) << c.what;
        EXPECT_EQ(v, c.expected) << c.what;
    }
    preferences->flags30 = savedFlags;

    // Drawn at their own size pictures render at 1.0, a side thinner than
    // two pixels at 256.0, whatever the view.
    PictureBoxRecord* thin = BoxWith(1, 30, [](int, int) { return 0u; });
    PicturesDrawnAtOwnSize() = true;
    Fixed h = 0, v = 0;
    ComputePictureRenderScale(direct, kFixedOne / 4, false, true, &h, &v);
    EXPECT_EQ(h, kFixedOne);
    EXPECT_EQ(v, kFixedOne);
    ComputePictureRenderScale(thin, 2 * kFixedOne, true, false, &h, &v);
    EXPECT_EQ(h, IntToFixed(256));
    EXPECT_EQ(v, kFixedOne);
    PicturesDrawnAtOwnSize() = false;
}

}  // namespace

// The box's picture drawn into a white offscreen port covering its shape,
// in an output mode; the port's pixels.
std::vector<std::uint32_t> DrawBoxInMode(PictureBoxRecord* box, std::int16_t mode, std::int32_t* w, std::int32_t* h) {
    ShortRect r;
    GetItemShapeScreenRect(box, &r, false);
    const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    Handle buffer = BeginOffscreenPort(kDirect32, kNoHandle, PackPoint(r.left, r.top), PackPoint(r.right, r.bottom), 0,
                                       &white);
    std::vector<std::uint32_t> p;
    if (!buffer) return p;
    SelectOffscreenBuffer(buffer);
    SetOutputMode(mode);
    DrawOnScreen(box);
    SetOutputMode(kOutputScreen);
    EndOffscreenPort();
    ReadOffscreenPixels(buffer, w, h, &p);
    DisposeOffscreenBuffer(buffer);
    return p;
}

std::vector<RenderPictureCallbackRecord> gHeardRenderings;
std::uint32_t HearRendering(void* record) {
    gHeardRenderings.push_back(*static_cast<RenderPictureCallbackRecord*>(record));
    return 0;
}

// A turned raster picture drawn on screen without a preview never gets more
// pixels than it has (the screen stretches it); in print it is rendered at
// the scale the page asks.
TEST_F(PictureRenderTest, ATurnedRasterPictureGainsPixelsOnlyOffTheScreen) {
    PictureBoxRecord* box = HalvesBox();
    SetPictureField(box, picture_fields::kAngle, IntToFixed(10));
    InvalidatePictureCaches(box, kPictureChangeScale);
    CurrentDocument->settings.viewScale = 2 * kFixedOne;
    // No screen preview fits: the picture is drawn from its data.
    SetOffscreenMemoryLimit(1000);
    test_callbacks::Subscribe(kCallbackRenderPicture, HearRendering);
    // Printed in Normal output, as a document's print settings ask by default.
    const std::uint32_t savedJobFlags = PrintSettings() ? PrintSettings()->jobFlags : 0;
    if (PrintSettings()) PrintSettings()->jobFlags = (savedJobFlags & ~kJobOutputMask) | (1u << 22);
    const struct {
        std::int16_t mode;
        double scale;
    } cases[] = {{kOutputScreen, 1.0}, {kOutputSystemPrinting, 2.0}, {kOutputOffscreen, 2.0}};
    for (const auto& c : cases) {
        gHeardRenderings.clear();
        std::int32_t w = 0, h = 0;
        DrawBoxInMode(box, c.mode, &w, &h);
        ASSERT_FALSE(gHeardRenderings.empty()) << c.mode;
        const RenderPictureCallbackRecord& r = gHeardRenderings.front();
        EXPECT_EQ(+r.request, kRequestTransformedDrawing) << c.mode;
        EXPECT_NEAR(FixedToDouble(r.horizontalScale), c.scale, 0.001) << c.mode;
        EXPECT_NEAR(FixedToDouble(r.verticalScale), c.scale, 0.001) << c.mode;
    }
    if (PrintSettings()) PrintSettings()->jobFlags = savedJobFlags;
    SetOffscreenMemoryLimit(64ll << 20);
}

std::vector<DrawPictureCallbackRecord> gHeardDrawings;
bool gModuleDraws = true;
std::uint32_t HearDrawing(void* record) {
    auto* r = static_cast<DrawPictureCallbackRecord*>(record);
    gHeardDrawings.push_back(*r);
    r->handled = gModuleDraws ? 1 : 0;
    return 0;
}

// A module asked to draw a picture (callback 374) that draws it leaves the
// port as it was; one that does not leaves the drawing to the display.
// Greeked pictures are not offered.
TEST_F(PictureRenderTest, AModuleMayDrawThePictureInsteadOfTheDisplay) {
    PictureBoxRecord* box = HalvesBox();
    CurrentDocument->settings.viewScale = 2 * kFixedOne;
    // No screen preview fits: the picture, turned or not, is drawn from its data.
    SetOffscreenMemoryLimit(1000);
    test_callbacks::Subscribe(kCallbackDrawPicture, HearDrawing);
    auto anyRed = [](const std::vector<std::uint32_t>& p) {
        return std::find(p.begin(), p.end(), 0xFF0000u) != p.end();
    };
    std::int32_t w = 0, h = 0;
    for (const bool turned : {false, true}) {
        SetPictureField(box, picture_fields::kAngle, turned ? IntToFixed(10) : 0);
        InvalidatePictureCaches(box, kPictureChangeScale);
        for (const bool draws : {true, false}) {
            gHeardDrawings.clear();
            gModuleDraws = draws;
            const std::vector<std::uint32_t> p = DrawBoxInMode(box, kOutputScreen, &w, &h);
            ASSERT_EQ(gHeardDrawings.size(), 1u) << turned;
            EXPECT_EQ(anyRed(p), !draws) << turned;
            const DrawPictureCallbackRecord& r = gHeardDrawings.front();
            ShortRect rect;
            ComputePictureScreenRect(box, &rect, 2 * kFixedOne);
            EXPECT_EQ(+r.callbackId, std::uint32_t(kCallbackDrawPicture));
            EXPECT_EQ(+r.box, RefOf(box));
            EXPECT_EQ(+r.content, box->content);
            EXPECT_EQ(std::memcmp(&r.rect, &rect, sizeof rect), 0) << turned;
            EXPECT_EQ(+r.viewScale, 2 * kFixedOne);
            EXPECT_EQ(+r.colorize, 0);
        }
    }
    gHeardDrawings.clear();
    box->pictureFlags |= kPictureGreeked;
    DrawBoxInMode(box, kOutputScreen, &w, &h);
    EXPECT_TRUE(gHeardDrawings.empty());
    box->pictureFlags &= std::uint16_t(~kPictureGreeked);
    gModuleDraws = true;
    SetOffscreenMemoryLimit(64ll << 20);
}

// A turned preview of quality 1 is refused when its bounds, as far as the
// clip lets them show, would pass the largest offscreen buffer; other
// qualities are not limited.
TEST_F(PictureRenderTest, ATurnedPreviewOfQualityOneKeepsWithinTheOffscreenSizeLimit) {
    PictureBoxRecord* box = HalvesBox();
    SetPictureField(box, picture_fields::kAngle, IntToFixed(90));
    InvalidatePictureCaches(box, kPictureChangeScale);
    // 50 x 100 pixels of 32 bits: 20,000 bytes.
    SetOffscreenMemoryLimit(10000);
    EXPECT_EQ(BuildPreviewAtScale(box, kDirect32, kFixedOne, 72, 0, 2, 0, 0, 1), kNoHandle);
    EXPECT_NE(Keep(BuildPreviewAtScale(box, kDirect32, kFixedOne, 72, 0, 2, 0, 0, 2)), kNoHandle);
    Handle probe = Keep(BuildPreviewAtScale(box, kDirect32, kFixedOne, 72, 0, 2, 0, 0, 2));
    ASSERT_NE(probe, kNoHandle);
    const ShortRect b = Bounds(probe);
    const sys::DrawObject clip = sys::NewRectRegion(b.left, b.top, b.left + 20, b.top + 20);
    EXPECT_NE(Keep(BuildPreviewAtScale(box, kDirect32, kFixedOne, 72, 0, 2, 0, clip, 1)), kNoHandle)
        << "a clip of 20 x 20 pixels fits";
    sys::DeleteDrawingObject(clip);
    SetOffscreenMemoryLimit(64ll << 20);
    EXPECT_NE(Keep(BuildPreviewAtScale(box, kDirect32, kFixedOne, 72, 0, 2, 0, 0, 1)), kNoHandle);
}

// During a Live Refresh drag the dragged box leaves the low-memory notice
// out; every other box whose picture cannot be drawn still shows it.
TEST_F(PictureRenderTest, OnlyTheBoxDraggedLiveLeavesTheLowMemoryNoticeOut) {
    PictureBoxRecord* box = HalvesBox();
    PictureBoxRecord* other = HalvesBox();
    // Its data is gone and its copy cannot be read back.
    const Handle kept = box->content;
    box->content = kNoHandle;
    box->contentReference = 0x7FFF0000;
    InvalidatePictureCaches(box, 0x1FF);
    ItemRecord* const savedCurrent = CurrentItem;
    LiveDragFlag = 1;
    for (const bool dragged : {false, true}) {
        CurrentItem = dragged ? static_cast<ItemRecord*>(box) : other;
        std::int32_t w = 0, h = 0;
        const std::vector<std::uint32_t> p = DrawBoxInMode(box, kOutputScreen, &w, &h);
        ASSERT_GT(w, 10);
        EXPECT_EQ(p[std::size_t(h / 2) * std::size_t(w)] == 0, !dragged) << "the notice's frame, dragged " << dragged;
    }
    LiveDragFlag = 0;
    CurrentItem = savedCurrent;
    box->contentReference = 0;
    box->content = kept;
}

// A turned drawing in a box without background shows what lies below
// around what it paints; with a background its ground is the box's white.
TEST_F(PictureRenderTest, ATurnedMetafileInABoxWithoutBackgroundLetsWhatIsBelowShowThrough) {
    for (const bool background : {false, true}) {
        PictureBoxRecord* box = AsPictureBox(AddBox(spread, kItemPictureBox, FixedRect{Pt(100), Pt(100), Pt(200), Pt(200)}));
        MetafileBuilder m;
        m.objects = 1;
        m.Brush(sys::MakeColorRef(255, 0, 0)).Select(0);
        m.Rectangle(10, 10, 30, 30);
        box->content = MakeMetafilePicture(m.Bytes(), ShortRect{0, 0, 40, 40});
        PictureFileRecordHead head{};
        head.fileType = kPictureTypeWmf;
        head.boundsBottom = head.boundsRight = IntToFixed(40);
        box->pictureRecord = NewPictureFileRecord(head, "/p/turned.wmf");
        ResetPictureFieldsForImport(box);
        SetPictureFrameField(box, ShortRect{0, 0, 40, 40});
        SetPictureField(box, picture_fields::kAngle, IntToFixed(10));
        InvalidatePictureCaches(box, kPictureChangeScale);
        box->clippingType = 1;
        box->backgroundColor = 0;  // White
        box->backgroundShade = std::uint32_t(kFixedOne);
        if (background) box->flags &= std::uint16_t(~0x0001);
        else box->flags |= 0x0001;
        ShortRect r;
        GetItemShapeScreenRect(box, &r, false);
        const RGBColor green{0, 0xFFFF, 0};
        Handle buffer = BeginOffscreenPort(kDirect32, kNoHandle, PackPoint(r.left, r.top), PackPoint(r.right, r.bottom), 0,
                                           &green);
        ASSERT_NE(buffer, kNoHandle);
        SelectOffscreenBuffer(buffer);
        DrawOnScreen(box);
        EndOffscreenPort();
        std::int32_t w = 0, h = 0;
        const std::vector<std::uint32_t> p = Pixels(buffer, &w, &h);
        EXPECT_GT(std::count(p.begin(), p.end(), 0xFF0000u), 300) << background;
        const auto white = std::count(p.begin(), p.end(), 0xFFFFFFu);
        if (background) EXPECT_GT(white, 300) << "the box's white ground";
        else EXPECT_EQ(white, 0) << "what lies below shows through";
    }
}

// An empty box shows its cross, except an empty box of an older document
// that keeps a path of its own (runaround type 5 with its flag bit 0).
TEST_F(PictureRenderTest, AnEmptyBoxShowsItsCrossUnlessItIsAnOlderDocumentsShape) {
    PictureBoxRecord* box = AsPictureBox(AddBox(spread, kItemPictureBox, FixedRect{Pt(100), Pt(100), Pt(200), Pt(200)}));
    const struct {
        std::uint16_t version;
        std::uint8_t runaroundType, runaroundFlags;
        bool suppressed;  // item drawing suppresses the crosses of empty boxes
        bool cross;
    } cases[] = {{9, 5, 1, false, false}, {9, 5, 0, false, true}, {9, 1, 1, false, true}, {10, 5, 1, false, true},
                 {10, 5, 1, true, false}};
    const std::uint16_t savedVersion = CurrentDocument->settings.documentVersion;
    for (const auto& c : cases) {
        CurrentDocument->settings.documentVersion = c.version;
        box->runaroundType = c.runaroundType;
        box->runaroundFlags = c.runaroundFlags;
        EmptyPictureBoxesSuppressed() = c.suppressed;
        std::int32_t w = 0, h = 0;
        const std::vector<std::uint32_t> p = DrawBoxInMode(box, kOutputScreen, &w, &h);
        const auto dark = std::count_if(p.begin(), p.end(), [](std::uint32_t v) { return v != 0xFFFFFFu; });
        EXPECT_EQ(dark > w, c.cross) << c.version << " " << int(c.runaroundType) << " " << int(c.runaroundFlags)
                                     << (c.suppressed ? " suppressed" : "");
    }
    EmptyPictureBoxesSuppressed() = false;
    CurrentDocument->settings.documentVersion = savedVersion;
}

namespace {

// A packed DIB of `bits` per pixel (1 or 8) with a grey colour table (for
// one bit: black, white), rows top down in `index(x, y)`.
template <typename F>
std::vector<std::uint8_t> IndexedDib(int width, int height, int bits, F index) {
    const int colours = 1 << bits;
    const int rowBytes = (width * bits + 31) / 32 * 4;
    std::vector<std::uint8_t> dib(40 + 4 * colours + static_cast<std::size_t>(rowBytes * height), 0);
    const std::int32_t fields[] = {40, width, height};
    std::memcpy(dib.data(), fields, sizeof fields);
    const std::uint16_t planesBits[] = {1, std::uint16_t(bits)};
    std::memcpy(dib.data() + 12, planesBits, sizeof planesBits);
    for (int i = 0; i < colours; ++i) {
        const std::uint8_t level = std::uint8_t(i * 255 / (colours - 1));
        dib[40 + i * 4] = dib[40 + i * 4 + 1] = dib[40 + i * 4 + 2] = level;
    }
    std::uint8_t* rows = dib.data() + 40 + 4 * colours;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int v = index(x, y);
            std::uint8_t* row = rows + (height - 1 - y) * rowBytes;
            if (bits == 8) row[x] = std::uint8_t(v);
            else if (v) row[x / 8] |= std::uint8_t(0x80 >> (x % 8));
        }
    return dib;
}

PictureBoxRecord* WithData(PictureBoxRecord* box, const std::vector<std::uint8_t>& dib, int width, int height) {
    DisposeScreenPreview(box);
    FreeHandle(box->content);
    box->content = MakePictureDataFromPackedDib(dib.data(), dib.size());
    SetPictureFrameField(box, ShortRect{0, 0, std::int16_t(width), std::int16_t(height)});
    PreviewFlags(box) &= std::uint16_t(~kPreviewClassValid);
    return box;
}

constexpr PixelFormat kOneBitSection = 0x1400 | kFormatDirect | 1;

// Asked for in one bit, a grey or colour picture becomes black and white
// through an ordered dither of its grey levels: a flat mid-grey turns every
// 8 x 8 tile (and any 16 x 16 window) exactly half black, white stays white
// and black black, upright or turned.
TEST_F(PictureRenderTest, APictureAskedForInOneBitIsDitheredFromItsGreys) {
    struct Case {
        const char* what;
        std::uint32_t colour;
        bool turned;
        int blackOf256;  // in the 16 x 16 pixels at the middle
    } cases[] = {{"mid-grey", 0x808080u, false, 128}, {"mid-grey turned", 0x808080u, true, 128},
                 {"white", 0xFFFFFFu, false, 0},      {"black", 0x000000u, false, 256},
                 {"black turned", 0x000000u, true, 256}};
    for (const Case& c : cases) {
        PictureBoxRecord* box = BoxWith(64, 64, [&c](int, int) { return c.colour; });
        if (c.turned) {
            SetPictureField(box, picture_fields::kAngle, IntToFixed(10));
            InvalidatePictureCaches(box, kPictureChangeScale);
        }
        Handle b = BuildPreviewAtScale(box, kOneBitSection, kFixedOne, 72, kRenderAsShown, kRequestScreenPreview, 0, 0, 2);
        ASSERT_NE(b, kNoHandle) << c.what;
        EXPECT_EQ(DerefHandleAs<OffscreenBuffer>(b)->map.pixelSize, 1) << c.what;
        EXPECT_FALSE(IsDirectBuffer(b)) << c.what << ": black and white is not dithered again";
        std::int32_t w = 0, h = 0;
        const std::vector<std::uint32_t> p = Pixels(b, &w, &h);
        int black = 0;
        for (std::int32_t y = h / 2 - 8; y < h / 2 + 8; ++y)
            for (std::int32_t x = w / 2 - 8; x < w / 2 + 8; ++x) {
                const std::uint32_t v = p[std::size_t(y) * std::size_t(w) + std::size_t(x)];
                ASSERT_TRUE(v == 0 || v == 0xFFFFFFu) << c.what;
                black += v == 0;
            }
        EXPECT_EQ(black, c.blackOf256) << c.what;
    }
}

// A rendering of direct-colour data into pixels without a colour table
// keeps the direct byte, upright, turned or cut by a clip; indexed data does
// not.
TEST_F(PictureRenderTest, RenderingsOfDirectColourDataKeepTheirDirectByte) {
    PictureBoxRecord* direct = HalvesBox(40, 40);
    // Marked direct colour, as the importers mark data of more than 8 bits.
    SetupRasterSource(direct->content, kRasterSourceSetLineArt, kLineArtDirect, nullptr);
    PictureBoxRecord* grey = WithData(HalvesBox(40, 40), IndexedDib(40, 40, 8, [](int x, int) { return x * 6; }), 40, 40);
    sys::DrawObject clip = sys::NewRectRegion(0, 0, 20, 20);
    struct Case {
        const char* what;
        PictureBoxRecord* box;
        bool turned;
        sys::DrawObject clip;
        bool directByte;
    } cases[] = {{"direct colour", direct, false, 0, true},
                 {"direct colour cut by a clip", direct, false, clip, true},
                 {"direct colour turned", direct, true, 0, true},
                 {"grey", grey, false, 0, false}};
    for (const Case& c : cases) {
        SetPictureField(c.box, picture_fields::kAngle, c.turned ? IntToFixed(10) : 0);
        InvalidatePictureCaches(c.box, kPictureChangeScale);
        Handle b = Keep(BuildPreviewAtScale(c.box, kDirect32, kFixedOne, 72, kRenderAsShown, kRequestScreenPreview, 0,
                                            c.clip, 2));
        ASSERT_NE(b, kNoHandle) << c.what;
        EXPECT_EQ(IsDirectBuffer(b), c.directByte) << c.what;
    }
    sys::DeleteDrawingObject(clip);
}

// On a display of 256 colours, a preview of direct-colour data is drawn
// dithered, so that a colour the palette lacks shows as a mix of its
// neighbours; drawn straight from its data the picture takes the nearest
// colour the palette has.
TEST_F(PictureRenderTest, DirectColourPreviewsAreDitheredOnPaletteDisplays) {
    PictureBoxRecord* box = BoxWith(32, 32, [](int, int) { return 0x8A5C2Eu; });
    SetupRasterSource(box->content, kRasterSourceSetLineArt, kLineArtDirect, nullptr);
    struct Case {
        const char* what;
        std::int16_t output;
        bool mixed;
    } cases[] = {{"from its preview", kOutputScreen, true}, {"drawn from its data", kOutputOffscreen, false}};
    for (const Case& c : cases) {
        DisposeScreenPreview(box);
        ShortRect r;
        ComputePictureScreenRect(box, &r, CurrentDocument->settings.viewScale);
        const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
        Handle buffer = BeginOffscreenPort(0x1400 | kFormatIndexed | 8, kNoHandle, PackPoint(r.left, r.top),
                                           PackPoint(r.right, r.bottom), 0, &white);
        ASSERT_NE(buffer, kNoHandle);
        SelectOffscreenBuffer(buffer);
        SetOutputMode(c.output);
        DrawOnScreen(box);
        SetOutputMode(kOutputScreen);
        EndOffscreenPort();
        EXPECT_EQ(HasScreenPreview(box), c.output == kOutputScreen) << c.what;
        std::int32_t w = 0, h = 0;
        const std::vector<std::uint32_t> p = Pixels(buffer, &w, &h);
        std::vector<std::uint32_t> seen;
        for (std::int32_t y = 8; y < 24; ++y)
            for (std::int32_t x = 8; x < 24; ++x) seen.push_back(p[std::size_t(y) * std::size_t(w) + std::size_t(x)]);
        std::sort(seen.begin(), seen.end());
        const auto colours = std::unique(seen.begin(), seen.end()) - seen.begin();
        EXPECT_EQ(colours > 1, c.mixed) << c.what << ": " << colours << " colours";
    }
    DisposeScreenPreview(box);
}

// Drawing a box from its preview into a port over green.
std::vector<std::uint32_t> DrawOverGreen(PictureBoxRecord* box, std::int32_t* w, std::int32_t* h) {
    ShortRect r;
    ComputePictureScreenRect(box, &r, CurrentDocument->settings.viewScale);
    const RGBColor green{0, 0xFFFF, 0};
    Handle buffer = BeginOffscreenPort(kDirect32, kNoHandle, PackPoint(r.left, r.top), PackPoint(r.right, r.bottom), 0,
                                       &green);
    std::vector<std::uint32_t> p;
    if (!buffer) return p;
    SelectOffscreenBuffer(buffer);
    DrawOnScreen(box);
    EndOffscreenPort();
    ReadOffscreenPixels(buffer, w, h, &p);
    DisposeOffscreenBuffer(buffer);
    return p;
}

// A preview built coarser than the screen keeps its mask: scaled with the
// preview over the rectangle, it still lets what lies below show through
// around what the picture paints.
TEST_F(PictureRenderTest, ACoarserPreviewIsDrawnThroughItsMaskToo) {
    PictureBoxRecord* box = AsPictureBox(AddBox(spread, kItemPictureBox, FixedRect{Pt(10), Pt(10), Pt(300), Pt(300)}));
    MetafileBuilder m;
    m.objects = 1;
    m.Brush(sys::MakeColorRef(255, 0, 0)).Select(0);
    m.Rectangle(30, 30, 70, 70);
    box->content = MakeMetafilePicture(m.Bytes(), ShortRect{0, 0, 100, 100});
    PictureFileRecordHead head{};
    head.fileType = kPictureTypeWmf;
    head.boundsBottom = head.boundsRight = IntToFixed(100);
    box->pictureRecord = NewPictureFileRecord(head, "/p/middle.wmf");
    ResetPictureFieldsForImport(box);
    SetPictureFrameField(box, ShortRect{0, 0, 100, 100});
    box->flags |= 0x0001;  // no background
    // At 200 % a 32-bit preview of 200 x 200 is far past 0x8000 bytes.
    CurrentDocument->settings.viewScale = 2 * kFixedOne;
    ASSERT_TRUE(BuildScreenPreview(box, ToDibPixelFormat(GetScreenPixelFormat()) | kFormatMaskSlot, -1, 7,
                                   kRequestScreenPreview, 1));
    ASSERT_TRUE(PreviewFlags(box) & kPreviewCoarser);
    PreviewFlags(box) |= kPreviewKept;
    std::int32_t w = 0, h = 0;
    const std::vector<std::uint32_t> p = DrawOverGreen(box, &w, &h);
    ASSERT_EQ(w, 200);
    EXPECT_EQ(p[std::size_t(100 * w + 100)], 0xFF0000u) << "the picture";
    EXPECT_EQ(p[std::size_t(100 * w + 20)], 0x00FF00u) << "what lies below, left of it";
    EXPECT_EQ(p[std::size_t(170 * w + 100)], 0x00FF00u) << "and below it";
    PreviewFlags(box) &= std::uint16_t(~kPreviewKept);
    DisposeScreenPreview(box);
}

// Line art is previewed in one bit; a one-bit preview of a grey picture
// coloured from its greys shows its black in the picture colour and its
// white in the box's background.
TEST_F(PictureRenderTest, OneBitPreviewsShowInThePictureColourOnTheBackground) {
    PictureBoxRecord* lineArt =
        WithData(HalvesBox(16, 4), IndexedDib(16, 4, 1, [](int x, int) { return x < 8 ? 0 : 1; }), 16, 4);
    ASSERT_TRUE(BuildScreenPreview(lineArt));
    EXPECT_EQ(DerefHandleAs<OffscreenBuffer>(lineArt->renderOffscreen)->map.pixelSize, 1);
    DisposeScreenPreview(lineArt);

    PictureBoxRecord* grey =
        WithData(HalvesBox(16, 16), IndexedDib(16, 16, 8, [](int x, int) { return x < 8 ? 0 : 255; }), 16, 16);
    grey->pictureFlags |= kPictureColorizeGrey;
    SetPictureColor(grey, kColorRed);
    grey->backgroundColor = kColorYellow;
    grey->backgroundShade = std::uint32_t(kFixedOne);
    ASSERT_TRUE(BuildScreenPreview(grey, kOneBitSection, -1, -1, kRequestScreenPreview, 2));
    ASSERT_EQ(DerefHandleAs<OffscreenBuffer>(grey->renderOffscreen)->map.pixelSize, 1);
    PreviewFlags(grey) |= kPreviewKept;
    std::int32_t w = 0, h = 0;
    const std::vector<std::uint32_t> p = DrawOverGreen(grey, &w, &h);
    ASSERT_EQ(w, 16);
    EXPECT_EQ(p[std::size_t(8 * w + 2)], 0xFF0000u) << "black in the picture colour";
    EXPECT_EQ(p[std::size_t(8 * w + 12)], 0xFFFF00u) << "white in the background";
    PreviewFlags(grey) &= std::uint16_t(~kPreviewKept);
    DisposeScreenPreview(grey);
}

}  // namespace

namespace {

// A picture whose data carries a contrast table appended past 192 KB is
// drawn as it is: the offset of that table is no drawing mode.
TEST_F(PictureRenderTest, APictureWithATableAppendedPast192KBIsDrawnAsItIs) {
    PictureBoxRecord* box = BoxWith(200, 340, [](int, int) { return 0xFF0000u; });
    const std::int32_t size = GetHandleSize(box->content);
    ASSERT_GT(size, 0x30000);
    ASSERT_TRUE(ResizeHandle(box->content, size + 256));
    auto* head = DerefHandleAs<ConvertedPictureHeader>(box->content);
    head->appendedOffset = std::uint32_t(size);
    head->totalSize = std::uint32_t(size + 256);
    Handle b = RenderRasterPicture(box, kDirect32, 72, kFixedOne, kFixedOne, kRenderAsShown, kRequestScreenPreview, 2,
                                   nullptr, 0);
    ASSERT_NE(b, kNoHandle);
    std::int32_t w = 0, h = 0;
    const std::vector<std::uint32_t> p = Pixels(b, &w, &h);
    EXPECT_EQ(p[std::size_t(120 * w + 100)], 0xFF0000u);
}

// A one-bit preview of a picture drawn from records keeps its mask: what the
// picture does not paint still shows what lies below, and the preview is
// found again by the format it was asked for.
TEST_F(PictureRenderTest, AOneBitPreviewOfAPictureDrawnFromRecordsKeepsItsMask) {
    PictureBoxRecord* box = AsPictureBox(AddBox(spread, kItemPictureBox, FixedRect{Pt(10), Pt(10), Pt(200), Pt(200)}));
    MetafileBuilder m;
    m.objects = 1;
    m.Brush(sys::MakeColorRef(0, 0, 0)).Select(0);
    m.Rectangle(10, 10, 30, 30);
    box->content = MakeMetafilePicture(m.Bytes(), ShortRect{0, 0, 40, 40});
    PictureFileRecordHead head{};
    head.fileType = kPictureTypeWmf;
    head.boundsBottom = head.boundsRight = IntToFixed(40);
    box->pictureRecord = NewPictureFileRecord(head, "/p/black.wmf");
    ResetPictureFieldsForImport(box);
    SetPictureFrameField(box, ShortRect{0, 0, 40, 40});
    box->flags |= 0x0001;  // no background
    const PixelFormat masked = PixelFormat(kOneBitSection | kFormatMaskSlot);
    ASSERT_TRUE(BuildScreenPreview(box, masked, -1, -1, kRequestScreenPreview, 2));
    const Handle preview = box->renderOffscreen;
    EXPECT_TRUE(DerefHandleAs<OffscreenBuffer>(preview)->format & kFormatMaskSlot);
    ASSERT_TRUE(BuildScreenPreview(box, masked, -1, -1, kRequestScreenPreview, 2));
    EXPECT_EQ(box->renderOffscreen, preview) << "reused";
    PreviewFlags(box) |= kPreviewKept;
    std::int32_t w = 0, h = 0;
    const std::vector<std::uint32_t> p = DrawOverGreen(box, &w, &h);
    ASSERT_EQ(w, 40);
    EXPECT_EQ(p[std::size_t(20 * w + 20)], 0u) << "the picture's black";
    EXPECT_EQ(p[std::size_t(2 * w + 2)], 0x00FF00u) << "what lies below";
    PreviewFlags(box) &= std::uint16_t(~kPreviewKept);
    DisposeScreenPreview(box);
}

// The mask region a buffer carries, or an empty rectangle without one.
sys::DrawRect MaskBounds(Handle buffer) {
    const OffscreenBuffer* o = DerefHandleAs<OffscreenBuffer>(buffer);
    sys::DrawRect bounds{};
    if (!(o->format & kFormatMaskSlot) || !o->maskPointer) return bounds;
    ShapeRegion mask;
    std::memcpy(&mask, o->maskSlot, sizeof mask);
    if (ShapeRegionKind(mask) == kShapeRegionSystem) sys::GetRegionBounds(mask.handle, &bounds);
    return bounds;
}

// A picture drawn from records is drawn below 9 bits into a plain bitmap;
// asked for as a section it comes back as one, its pixels and mask kept.
TEST_F(PictureRenderTest, APictureDrawnFromRecordsComesBackAsTheSectionAskedFor) {
    PictureBoxRecord* box = AsPictureBox(AddBox(spread, kItemPictureBox, FixedRect{Pt(10), Pt(10), Pt(200), Pt(200)}));
    MetafileBuilder m;
    m.objects = 1;
    m.Brush(sys::MakeColorRef(0, 0, 0)).Select(0);
    m.Rectangle(10, 10, 30, 30);
    box->content = MakeMetafilePicture(m.Bytes(), ShortRect{0, 0, 40, 40});
    PictureFileRecordHead head{};
    head.fileType = kPictureTypeWmf;
    head.boundsBottom = head.boundsRight = IntToFixed(40);
    box->pictureRecord = NewPictureFileRecord(head, "/p/records.wmf");
    ResetPictureFieldsForImport(box);
    SetPictureFrameField(box, ShortRect{0, 0, 40, 40});
    const struct Case {
        PixelFormat format;
        int depth;
        std::int16_t purpose;
        std::uint32_t middle, corner;
    } cases[] = {
        {PixelFormat(kOneBitSection | kFormatMaskSlot), 1, kRenderAsShown, 0, 0xFFFFFF},
        {PixelFormat(0x1400 | kFormatIndexed | 8), 8, kRenderAsShown, 0, 0xFFFFFF},
        {PixelFormat(0x1400 | kFormatIndexed | kFormatMaskSlot | 4), 4, kRenderAsShown, 0, 0xFFFFFF},
        {PixelFormat(kOneBitSection | kFormatMaskSlot), 1, kRenderInverted, 0xFFFFFF, 0},
    };
    // The first rendering sets up the drawing for good.
    DisposeOffscreenBuffer(RenderRasterPicture(box, kDirect32, 72, kFixedOne, kFixedOne, 0, 2, 2, nullptr, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.format << " purpose " << c.purpose);
        const std::size_t objects = sys::CountDrawingObjects();
        Handle b = RenderRasterPicture(box, c.format, 72, kFixedOne, kFixedOne, c.purpose, kRequestScreenPreview, 2,
                                       nullptr, 0);
        ASSERT_NE(b, kNoHandle);
        const OffscreenBuffer* o = DerefHandleAs<OffscreenBuffer>(b);
        EXPECT_EQ(o->format, c.format | kFormatMarked);
        EXPECT_NE(o->map.bitmapDescription, nullptr);
        EXPECT_NE(o->map.baseAddress, nullptr) << "pixels any port can take";
        EXPECT_EQ(o->map.pixelSize, c.depth);
        EXPECT_EQ((o->reserved & kBufferInverted) != 0, c.purpose == kRenderInverted);
        const sys::DrawRect mask = MaskBounds(b);
        if (c.format & kFormatMaskSlot) {
            EXPECT_EQ(mask.left, 10);
            EXPECT_EQ(mask.top, 10);
            EXPECT_EQ(mask.right, 30);
            EXPECT_EQ(mask.bottom, 30);
        } else {
            EXPECT_EQ(mask.right, 0);
        }
        std::int32_t w = 0, h = 0;
        std::vector<std::uint32_t> p;
        ASSERT_TRUE(ReadOffscreenPixels(b, &w, &h, &p));
        ASSERT_EQ(w, 40);
        EXPECT_EQ(p[std::size_t(20 * w + 20)], c.middle);
        EXPECT_EQ(p[std::size_t(2 * w + 2)], c.corner);
        DisposeOffscreenBuffer(b);
        EXPECT_EQ(sys::CountDrawingObjects(), objects) << "the plain bitmap freed, the mask owned once";
    }
}

// A turned pixel map asked for in one bit is reduced after the turn: its
// mask goes with the reduction, so the corners stay transparent.
TEST_F(PictureRenderTest, AReductionToOneBitTakesThePixelMapsMask) {
    const RGBColor grey{0x4000, 0x4000, 0x4000};
    // The first reduction sets up the drawing for good.
    Handle first = NewOffscreenBuffer(kDirect32, PackPoint(0, 0), PackPoint(2, 2), 0, kNoHandle, true, -1, &grey);
    DisposeOffscreenBuffer(ReduceToOneBit(first, kOneBitSection));
    DisposeOffscreenBuffer(first);
    const std::size_t objects = sys::CountDrawingObjects();
    Handle turned = NewOffscreenBuffer(PixelFormat(kDirect32 | kFormatMaskSlot), PackPoint(5, 7), PackPoint(45, 37), 0,
                                       kNoHandle, true, -1, &grey);
    ASSERT_NE(turned, kNoHandle);
    OffscreenBuffer* t = DerefHandleAs<OffscreenBuffer>(turned);
    ShapeRegion region{};
    region.kind = kShapeRegionSystem;
    region.handle = sys::NewRectRegion(15, 17, 35, 27);
    std::memcpy(t->maskSlot, &region, sizeof region);
    t->maskPointer = t->maskSlot;

    Handle reduced = ReduceToOneBit(turned, PixelFormat(kOneBitSection | kFormatMaskSlot));
    ASSERT_NE(reduced, kNoHandle);
    const OffscreenBuffer* r = DerefHandleAs<OffscreenBuffer>(reduced);
    EXPECT_EQ(r->map.pixelSize, 1);
    EXPECT_EQ(r->map.bounds.left, 5);
    EXPECT_EQ(r->map.bounds.top, 7);
    const sys::DrawRect mask = MaskBounds(reduced);
    EXPECT_EQ(mask.left, 15);
    EXPECT_EQ(mask.top, 17);
    EXPECT_EQ(mask.right, 35);
    EXPECT_EQ(mask.bottom, 27);
    EXPECT_EQ(MaskBounds(turned).right, 0) << "the pixel map no longer has it";
    std::int32_t w = 0, h = 0;
    std::vector<std::uint32_t> p;
    ASSERT_TRUE(ReadOffscreenPixels(reduced, &w, &h, &p));
    EXPECT_GT(std::count(p.begin(), p.end(), 0u), std::ptrdiff_t(p.size() / 2)) << "a dark grey dithered";
    DisposeOffscreenBuffer(turned);
    DisposeOffscreenBuffer(reduced);
    EXPECT_EQ(sys::CountDrawingObjects(), objects) << "the mask freed once, with the reduction";
}

// Line art renders in its plain black and white whatever display mode its
// data keeps for the screen (painting its black, clearing with it, or the
// negatives of those), and the data keeps that mode afterwards.
TEST_F(PictureRenderTest, LineArtRendersInItsBlackWhateverDisplayModeItsDataKeeps) {
    PictureBoxRecord* box = WithData(HalvesBox(16, 4), IndexedDib(16, 4, 1, [](int x, int) { return x < 8 ? 0 : 1; }), 16, 4);
    for (const std::uint16_t mode : {0, 1, 3, 5, 7}) {
        SetupRasterSource(box->content, kRasterSourceSetLineArt, mode, nullptr);
        Handle b = RenderRasterPicture(box, kDirect32, 72, kFixedOne, kFixedOne, kRenderAsShown, kRequestScreenPreview, 2,
                                       nullptr, 0);
        ASSERT_NE(b, kNoHandle) << mode;
        std::int32_t w = 0, h = 0;
        const std::vector<std::uint32_t> p = Pixels(b, &w, &h);
        ASSERT_EQ(w, 16);
        EXPECT_EQ(p[std::size_t(w + 2)], 0u) << mode << ": the black half";
        EXPECT_EQ(p[std::size_t(w + 12)], 0xFFFFFFu) << mode << ": the white half";
        SetupRasterSource(box->content, kRasterSourceDescribe, 0, nullptr);
        EXPECT_EQ(GetRasterSourceState().lineArtMode, mode) << "the data's own mode is put back";
    }
}

// Draws the box's content over the ground colour into a 32-bit port over
// the box's shape, in the output mode.
std::vector<std::uint32_t> DrawOver(PictureBoxRecord* box, const RGBColor& ground, std::int16_t mode, std::int32_t* w,
                                    std::int32_t* h) {
    ShortRect r;
    GetItemShapeScreenRect(box, &r, false);
    Handle buffer = BeginOffscreenPort(kDirect32, kNoHandle, PackPoint(r.left, r.top), PackPoint(r.right, r.bottom), 0,
                                       &ground);
    std::vector<std::uint32_t> p;
    if (!buffer) return p;
    SelectOffscreenBuffer(buffer);
    SetOutputMode(mode);
    DrawOnScreen(box);
    SetOutputMode(kOutputScreen);
    EndOffscreenPort();
    ReadOffscreenPixels(buffer, w, h, &p);
    DisposeOffscreenBuffer(buffer);
    return p;
}

// Pixels of a that no pixel of b within `reach` pixels of the same place
// equals.
long UnmatchedWithin(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, std::int32_t w,
                     std::int32_t h, int reach) {
    long n = 0;
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            bool found = false;
            for (int dy = -reach; dy <= reach && !found; ++dy)
                for (int dx = -reach; dx <= reach && !found; ++dx) {
                    const std::int32_t u = x + dx, v = y + dy;
                    found = u >= 0 && v >= 0 && u < w && v < h &&
                            b[std::size_t(v) * std::size_t(w) + std::size_t(u)] == a[std::size_t(y) * std::size_t(w) + std::size_t(x)];
                }
            n += !found;
        }
    return n;
}

// A turned picture on screen is drawn from its screen preview, at the place
// and with the pixels its drawing from the data has (within a pixel of the
// preview), and the preview serves the next drawing as well. Without a
// background its turned preview keeps a mask: what lies below shows at its
// corners.
TEST_F(PictureRenderTest, ATurnedPictureIsDrawnFromItsPreviewWhereItsDataWouldBe) {
    // 10-pixel squares of red and blue.
    PictureBoxRecord* box = BoxWith(60, 40, [](int x, int y) { return ((x / 10 + y / 10) & 1) ? 0xFF0000u : 0x0000FFu; });
    SetPictureField(box, picture_fields::kOffsetH, IntToFixed(80));
    SetPictureField(box, picture_fields::kOffsetV, IntToFixed(40));
    box->backgroundColor = kColorWhite;
    box->backgroundShade = std::uint32_t(kFixedOne);
    box->clippingType = 1;
    test_callbacks::Subscribe(kCallbackRenderPicture, HearRendering);
    const RGBColor green{0, 0xFFFF, 0};
    const struct {
        int degrees;
        Fixed scale;
        bool background;
    } cases[] = {{30, kFixedOne, true}, {30, 2 * kFixedOne, false}, {135, kFixedOne, false}, {135, 2 * kFixedOne, true}};
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.degrees) + " degrees at " + std::to_string(FixedToDouble(c.scale));
        CurrentDocument->settings.viewScale = c.scale;
        SetPictureField(box, picture_fields::kAngle, IntToFixed(c.degrees));
        if (c.background) box->flags &= std::uint16_t(~0x0001);
        else box->flags |= 0x0001;
        InvalidatePictureCaches(box, kPictureChangeScale);
        DisposeScreenPreview(box);
        // What lies below: the box's own background when it has one.
        const RGBColor ground = c.background ? kWhiteColor : green;
        std::int32_t w = 0, h = 0, dw = 0, dh = 0;
        GetPictureDrawingFlags().pictureCopy = true;
        const std::vector<std::uint32_t> direct = DrawOver(box, ground, kOutputScreen, &dw, &dh);
        GetPictureDrawingFlags().pictureCopy = false;
        EXPECT_FALSE(HasScreenPreview(box)) << what << ": a fitted copy is drawn from the data";
        gHeardRenderings.clear();
        const std::vector<std::uint32_t> shown = DrawOver(box, ground, kOutputScreen, &w, &h);
        ASSERT_TRUE(HasScreenPreview(box)) << what;
        ASSERT_FALSE(gHeardRenderings.empty()) << what;
        EXPECT_EQ(+gHeardRenderings.front().request, kRequestScreenPreview) << what;
        ASSERT_EQ(w, dw);
        ASSERT_EQ(h, dh);
        // A picture pixel covers two screen pixels at 200 %, so the preview
        // is built at half the view's scale: the turned edges of its
        // stretched pixels may lie as many screen pixels off as its level.
        const int level = int((PreviewFlags(box) & kPreviewLevelMask) >> 7);
        EXPECT_EQ(level, c.scale / kFixedOne) << what;
        EXPECT_EQ(UnmatchedWithin(shown, direct, w, h, level), 0) << what;
        EXPECT_EQ(UnmatchedWithin(direct, shown, w, h, level), 0) << what;
        long same = 0, red = 0, below = 0;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            same += shown[i] == direct[i];
            red += shown[i] == 0xFF0000u;
            below += shown[i] == direct.front();
        }
        EXPECT_GT(red, 500) << what;
        EXPECT_GT(same, long(shown.size()) * 95 / 100) << what;
        const OffscreenBuffer* preview = DerefHandleAs<OffscreenBuffer>(box->renderOffscreen);
        EXPECT_EQ((preview->format & kFormatMaskSlot) != 0, !c.background) << what << ": a mask only where needed";
        // Without a background the ground shows around the turned picture
        // as it does beside its drawing from the data (compared above).
        if (!c.background) {
            EXPECT_GT(below, 500) << what << ": what lies below shows at the corners";
        }
        // Drawn again: from the same preview, nothing rendered.
        gHeardRenderings.clear();
        const std::vector<std::uint32_t> again = DrawOver(box, ground, kOutputScreen, &w, &h);
        EXPECT_TRUE(gHeardRenderings.empty()) << what << ": the preview is reused";
        EXPECT_EQ(again, shown) << what;
    }
    DisposeScreenPreview(box);
}

std::vector<std::int16_t> gCopyModes;
void HearCopy(const PixelMapRecord* source, const ShortRect* sourceRect, const ShortRect* destinationRect,
              std::int16_t mode, sys::DrawObject maskRegion) {
    gCopyModes.push_back(mode);
    DefaultBitsProc(source, sourceRect, destinationRect, mode, maskRegion);
}

// Grey and colour pictures are dithered (transfer mode 0x40) when the
// raster display preference asks: a preview is copied so, and data drawn
// directly onto a palette target is dithered. Direct-colour data drawn from
// the data is dithered only with the direct drawing flag; its own display
// mode is kept either way.
TEST_F(PictureRenderTest, TheRasterDisplayPreferenceAndDirectDrawingDitherPictures) {
    ASSERT_TRUE(LoadApplicationPreferences());
    ApplicationPreferences* preferences = GetApplicationPreferences();
    const std::uint16_t kept = preferences->flags28;
    PictureBoxRecord* box = BoxWith(32, 32, [](int, int) { return 0x8A5C2Eu; });
    DrawingProcs hearing{};
    InitDrawingProcs(&hearing);
    hearing.bits = HearCopy;
    const struct {
        const char* what;
        bool preference, direct, directDrawing;
        std::int16_t output;
        bool dithered;
    } cases[] = {
        {"from its preview", false, false, false, kOutputScreen, false},
        {"from its preview, preferred", true, false, false, kOutputScreen, true},
        {"from its data", false, false, false, kOutputOffscreen, false},
        {"from its data, preferred", true, false, false, kOutputOffscreen, true},
        {"direct data", false, true, false, kOutputOffscreen, false},
        {"direct data, drawn directly", false, true, true, kOutputOffscreen, true},
    };
    for (const auto& c : cases) {
        preferences->flags28 = c.preference ? std::uint16_t(kept | kAppFlagsRasterDisplay)
                                            : std::uint16_t(kept & ~kAppFlagsRasterDisplay);
        GetPictureDrawingFlags().directDrawing = c.directDrawing;
        SetupRasterSource(box->content, kRasterSourceSetLineArt, c.direct ? kLineArtDirect : 0, nullptr);
        DisposeScreenPreview(box);
        ShortRect r;
        ComputePictureScreenRect(box, &r, CurrentDocument->settings.viewScale);
        const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
        Handle buffer = BeginOffscreenPort(0x1400 | kFormatIndexed | 8, kNoHandle, PackPoint(r.left, r.top),
                                           PackPoint(r.right, r.bottom), 0, &white);
        ASSERT_NE(buffer, kNoHandle);
        SelectOffscreenBuffer(buffer);
        GraphicsPort* port = CurrentPort();
        DrawingProcs* const savedProcs = port->drawingProcs;
        port->drawingProcs = &hearing;
        gCopyModes.clear();
        SetOutputMode(c.output);
        DrawOnScreen(box);
        SetOutputMode(kOutputScreen);
        port->drawingProcs = savedProcs;
        EndOffscreenPort();
        EXPECT_EQ(HasScreenPreview(box), c.output == kOutputScreen) << c.what;
        ASSERT_EQ(gCopyModes.size(), 1u) << c.what;
        EXPECT_EQ((gCopyModes.front() & kModeDither) != 0, c.dithered) << c.what;
        SetupRasterSource(box->content, kRasterSourceDescribe, 0, nullptr);
        EXPECT_EQ(GetRasterSourceState().directFlag != 0, c.direct) << c.what << ": the data keeps its own mode";
        Keep(buffer);
    }
    preferences->flags28 = kept;
    GetPictureDrawingFlags().directDrawing = false;
    SetupRasterSource(box->content, kRasterSourceSetLineArt, 0, nullptr);
    DisposeScreenPreview(box);
}

// While item drawing draws a fitted copy, a screen without bitmap sections
// asks for an 8-bit preview format (indexed for deep pictures), and the
// copy is drawn from the data, never from a screen preview.
TEST_F(PictureRenderTest, AFittedCopyTakesAnEightBitFormatAndNoPreview) {
    PictureBoxRecord* box = BoxWith(40, 40, [](int x, int) { return x < 20 ? 0xFF0000u : 0xFFFFFFu; });
    box->backgroundColor = kColorWhite;
    box->backgroundShade = std::uint32_t(kFixedOne);
    box->clippingType = 1;
    box->flags &= std::uint16_t(~0x0001);
    SetPictureField(box, picture_fields::kAngle, IntToFixed(30));
    InvalidatePictureCaches(box, kPictureChangeScale);
    ASSERT_FALSE(GetScreenPixelFormat() & kFormatSection);
    EXPECT_EQ(GetPreviewFormat(box), GetScreenPixelFormat()) << "the background is the picture's own";
    // Coloured from its greys it is previewed in one bit, and not as a
    // section when the screen has none.
    box->pictureFlags |= kPictureColorizeGrey;
    EXPECT_EQ(GetPreviewFormat(box), 0x1041);
    box->pictureFlags &= std::uint16_t(~kPictureColorizeGrey);
    GetPictureDrawingFlags().pictureCopy = true;
    EXPECT_EQ(GetPreviewFormat(box), 0x1488);
    std::int32_t w = 0, h = 0;
    DrawOver(box, kWhiteColor, kOutputScreen, &w, &h);
    EXPECT_FALSE(HasScreenPreview(box));
    GetPictureDrawingFlags().pictureCopy = false;
    DrawOver(box, kWhiteColor, kOutputScreen, &w, &h);
    EXPECT_TRUE(HasScreenPreview(box));
    DisposeScreenPreview(box);
}

}  // namespace
