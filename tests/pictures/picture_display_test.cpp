// The screen display of picture boxes: greeking (also during a fast redraw
// with the mouse button down), where a turned picture and its preview lie,
// the transparency-mask rules of the preview format, screening in bands
// for one-bit targets, and the mask drawing of a picture moved in its box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "../callback_subscriber.h"
#include "../model/model_fixture.h"
#include "../platform/metafile_builder.h"
#include "colour/colour_list.h"
#include "colour/print_settings.h"
#include "editing/item_drag.h"
#include "model/document.h"
#include "model/drag_state.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_services.h"
#include "model/preference_records.h"
#include "model/view_state.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/eps_export.h"
#include "pictures/item_offscreen.h"
#include "pictures/mask_procs.h"
#include "pictures/picture_box.h"
#include "pictures/picture_display.h"
#include "pictures/picture_render.h"
#include "pictures/raster_source.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "print/item_drawing.h"
#include "print/print_records.h"
#include "screen_device.h"
#include "shell/scroll_bars.h"
#include "system/draw/draw.h"
#include "system/window/input.h"
#include "system/window/window.h"

namespace {

constexpr PixelFormat kDirect32 = 0x1400 | kFormatDirect | 32;
constexpr std::uint32_t kWhitePixel = 0xFFFFFF;

// An 8-bit grey DIB: rows top down in `grey(x, y)`, a 256-entry grey table.
template <typename F>
std::vector<std::uint8_t> GreyDib(int width, int height, F grey) {
    const int rowBytes = (width + 3) / 4 * 4;
    std::vector<std::uint8_t> dib(40 + 1024 + static_cast<std::size_t>(rowBytes * height), 0);
    const std::int32_t fields[] = {40, width, height};
    std::memcpy(dib.data(), fields, sizeof fields);
    const std::uint16_t planesBits[] = {1, 8};
    std::memcpy(dib.data() + 12, planesBits, sizeof planesBits);
    const std::uint32_t used = 256;
    std::memcpy(dib.data() + 32, &used, 4);
    for (int i = 0; i < 256; ++i) dib[40 + 4 * i] = dib[41 + 4 * i] = dib[42 + 4 * i] = std::uint8_t(i);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) dib[40 + 1024 + (height - 1 - y) * rowBytes + x] = std::uint8_t(grey(x, y));
    return dib;
}

class PictureDisplayTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_GE(NewDocument(false), 0);
        spread = GetSpreadByIndex(1);
    }
    void TearDown() override {
        if (SpeedScrollRegion) sys::DeleteDrawingObject(SpeedScrollRegion);
        SpeedScrollRegion = 0;
        FastRedrawGreeking = false;
        SetOneBitTargetFlag(false);
        ModelTest::TearDown();
    }
    // A 40 x 40 metafile painting red from 10 to 30 in a 100-point box.
    PictureBoxRecord* MetafileBox(bool background = true) {
        PictureBoxRecord* box = AsPictureBox(AddBox(spread, kItemPictureBox, FixedRect{Pt(100), Pt(100), Pt(200), Pt(200)}));
        MetafileBuilder m;
        m.objects = 1;
        m.Brush(sys::MakeColorRef(255, 0, 0)).Select(0);
        m.Rectangle(10, 10, 30, 30);
        box->content = MakeMetafilePicture(m.Bytes(), ShortRect{0, 0, 40, 40});
        PictureFileRecordHead head{};
        head.fileType = kPictureTypeWmf;
        head.boundsBottom = head.boundsRight = IntToFixed(40);
        box->pictureRecord = NewPictureFileRecord(head, "/p/middle.wmf");
        ResetPictureFieldsForImport(box);
        SetPictureFrameField(box, ShortRect{0, 0, 40, 40});
        box->clippingType = 1;
        box->backgroundColor = kColorWhite;
        box->backgroundShade = std::uint32_t(kFixedOne);
        if (background) box->flags &= std::uint16_t(~0x0001);
        else box->flags |= 0x0001;
        return box;
    }
    template <typename F>
    PictureBoxRecord* GreyBox(int width, int height, F grey) {
        PictureBoxRecord* box = AsPictureBox(AddBox(spread, kItemPictureBox, FixedRect{Pt(100), Pt(100), Pt(300), Pt(300)}));
        const std::vector<std::uint8_t> dib = GreyDib(width, height, grey);
        box->content = MakePictureDataFromPackedDib(dib.data(), dib.size());
        PictureFileRecordHead head{};
        head.fileType = kPictureTypeBmp;
        head.boundsBottom = IntToFixed(height);
        head.boundsRight = IntToFixed(width);
        box->pictureRecord = NewPictureFileRecord(head, "/p/grey.bmp");
        ResetPictureFieldsForImport(box);
        LoadPictureData(box, 0);
        box->clippingType = 1;
        box->backgroundColor = kColorWhite;
        box->backgroundShade = std::uint32_t(kFixedOne);
        return box;
    }
    // An 8 x 8 one-bit picture, its left half black, in red.
    PictureBoxRecord* LineArtBox() {
        std::vector<std::uint8_t> dib(40 + 8 + 4 * 8, 0);
        const std::int32_t fields[] = {40, 8, 8};
        std::memcpy(dib.data(), fields, sizeof fields);
        const std::uint16_t planesBits[] = {1, 1};
        std::memcpy(dib.data() + 12, planesBits, sizeof planesBits);
        dib[44] = dib[45] = dib[46] = 0xFF;
        for (int y = 0; y < 8; ++y) dib[48 + 4 * y] = 0x0F;
        PictureBoxRecord* box = GreyBox(8, 8, [](int, int) { return 0; });
        DisposePictureContent(box);
        box->content = MakePictureDataFromPackedDib(dib.data(), dib.size());
        ResetPictureFieldsForImport(box);
        LoadPictureData(box, 0);
        SetPictureColor(box, kColorRed);
        SetPictureField(box, picture_fields::kShade, kFixedOne);
        return box;
    }
    void Turn(PictureBoxRecord* box, int degrees) {
        SetPictureField(box, picture_fields::kAngle, IntToFixed(degrees));
        InvalidatePictureCaches(box, kPictureChangeScale);
    }
    // Draws into a white 32-bit port over the box's shape rectangle.
    template <typename F>
    std::vector<std::uint32_t> Draw(PictureBoxRecord* box, F draw, std::int32_t* w, std::int32_t* h,
                                    ShortRect* where = nullptr) {
        ShortRect r;
        GetItemShapeScreenRect(box, &r, false);
        if (where) *where = r;
        const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
        Handle buffer = BeginOffscreenPort(kDirect32, kNoHandle, PackPoint(r.left, r.top), PackPoint(r.right, r.bottom), 0,
                                           &white);
        std::vector<std::uint32_t> p;
        EXPECT_NE(buffer, kNoHandle);
        if (!buffer) return p;
        SelectOffscreenBuffer(buffer);
        draw();
        EndOffscreenPort();
        ReadOffscreenPixels(buffer, w, h, &p);
        DisposeOffscreenBuffer(buffer);
        return p;
    }
    std::vector<std::uint32_t> DrawContent(PictureBoxRecord* box, std::int32_t* w, std::int32_t* h) {
        return Draw(box, [box] { DrawOnScreen(box); }, w, h);
    }
    static long Count(const std::vector<std::uint32_t>& p, std::uint32_t value) {
        return static_cast<long>(std::count(p.begin(), p.end(), value));
    }
    SpreadRecord* spread = nullptr;
};

// While the view is repainted fast (Speed Scroll), a picture that is slow
// to draw is greeked once the left button is found down, and stays greeked
// for the rest of that paint; a new paint decides again. Pictures quick to
// draw and the selected box are never greeked by it.
TEST_F(PictureDisplayTest, AFastRedrawGreeksSlowPicturesFromTheMomentTheButtonIsDown) {
    PictureBoxRecord* metafile = MetafileBox();
    PictureBoxRecord* raster = GreyBox(40, 40, [](int, int) { return 0; });
    ItemRecord* const savedCurrent = CurrentItem;
    CurrentItem = nullptr;
    struct Step {
        const char* what;
        bool fast, button, newPaint, selected;
        PictureBoxRecord* box;
        bool greeked;
    };
    const Step steps[] = {
        {"no fast redraw", false, true, true, false, metafile, false},
        {"fast, button up", true, false, true, false, metafile, false},
        {"fast, button down", true, true, false, false, metafile, true},
        {"button up again, same paint", true, false, false, false, metafile, true},
        {"a raster picture drawn at once", true, true, true, false, raster, false},
        {"the selected box", true, true, true, true, metafile, false},
        {"a new paint, button up", true, false, true, false, metafile, false},
    };
    for (const Step& s : steps) {
        if (s.fast && !SpeedScrollRegion) SpeedScrollRegion = sys::NewRectRegion(0, 0, 0, 0);
        if (!s.fast && SpeedScrollRegion) {
            sys::DeleteDrawingObject(SpeedScrollRegion);
            SpeedScrollRegion = 0;
        }
        if (s.newPaint) FastRedrawGreeking = false;
        sys::InjectMouseButton(sys::MouseButton::kLeft, s.button, {0, 0});
        CurrentItem = s.selected ? static_cast<ItemRecord*>(s.box) : nullptr;
        DisposeScreenPreview(s.box);
        std::int32_t w = 0, h = 0;
        const std::vector<std::uint32_t> p = DrawContent(s.box, &w, &h);
        ASSERT_GT(w, 0) << s.what;
        if (s.box == metafile) {
            // Greeked: the grey pattern stands where the red would be.
            EXPECT_EQ(Count(p, 0xFF0000u) == 0, s.greeked) << s.what;
            EXPECT_EQ(Count(p, 0) > 100, s.greeked) << s.what;
        } else {
            EXPECT_EQ(Count(p, 0), 40 * 40) << s.what << ": the black picture in full";
        }
    }
    sys::InjectMouseButton(sys::MouseButton::kLeft, false, {0, 0});
    CurrentItem = savedCurrent;
}

// The grey of a greeked picture covers what the picture would: the mask of
// a masked preview, or the picture's frame under its transform; it is drawn
// in the picture colour when the picture is colourised.
TEST_F(PictureDisplayTest, AGreekedPictureCoversItsMaskOrItsTurnedFrame) {
    const auto greek = [this](PictureBoxRecord* box, std::vector<std::uint32_t>* p, std::int32_t* w, std::int32_t* h,
                              ShortRect* where) {
        *p = Draw(
            box,
            [box] {
                ShortRect rect;
                GetPreviewScreenRect(box, &rect);
                DrawGreekedPicture(box, rect);
            },
            w, h, where);
    };
    std::vector<std::uint32_t> p;
    std::int32_t w = 0, h = 0;
    ShortRect at{};
    // A masked preview: only the painted middle of the metafile is grey.
    PictureBoxRecord* masked = MetafileBox(false);
    ASSERT_TRUE(BuildScreenPreview(masked));
    ASSERT_TRUE(DerefHandleAs<OffscreenBuffer>(masked->renderOffscreen)->format & kFormatMaskSlot);
    greek(masked, &p, &w, &h, &at);
    ShortRect picture;
    ComputePictureScreenRect(masked, &picture, CurrentDocument->settings.viewScale);
    const auto pixel = [&](int x, int y) { return p[std::size_t(y - at.top) * std::size_t(w) + std::size_t(x - at.left)]; };
    const auto blackAround = [&](int x, int y) {
        int n = 0;
        for (int dy = 0; dy < 4; ++dy)
            for (int dx = 0; dx < 4; ++dx) n += pixel(x + dx, y + dy) == 0;
        return n;
    };
    EXPECT_GT(blackAround(picture.left + 18, picture.top + 18), 4) << "the painted middle";
    EXPECT_EQ(blackAround(picture.left + 2, picture.top + 2), 0) << "the picture's empty margin";
    DisposeScreenPreview(masked);

    // A picture without a preview: its frame, turned by 45 degrees.
    PictureBoxRecord* turned = GreyBox(60, 60, [](int, int) { return 128; });
    // Turned about its origin, and moved well into the box.
    SetPictureField(turned, picture_fields::kOffsetH, IntToFixed(60));
    SetPictureField(turned, picture_fields::kOffsetV, IntToFixed(60));
    Turn(turned, 45);
    greek(turned, &p, &w, &h, &at);
    ShortRect bounds;
    GetPictureScreenBounds(turned, &bounds, CurrentDocument->settings.viewScale);
    ASSERT_TRUE(bounds.left >= at.left && bounds.top >= at.top && bounds.right <= at.left + w && bounds.bottom <= at.top + h)
        << "the turned picture lies inside the drawing";
    const int cx = (bounds.left + bounds.right) / 2, cy = (bounds.top + bounds.bottom) / 2;
    EXPECT_GT(blackAround(cx, cy), 4) << "the middle";
    EXPECT_EQ(blackAround(bounds.left + 1, bounds.top + 1), 0) << "a corner of the bounds lies outside the turned frame";

    // A one-bit picture is greeked in its picture colour on the box colour.
    std::vector<std::uint8_t> dib(40 + 8 + 4 * 8, 0);
    const std::int32_t fields[] = {40, 8, 8};
    std::memcpy(dib.data(), fields, sizeof fields);
    const std::uint16_t planesBits[] = {1, 1};
    std::memcpy(dib.data() + 12, planesBits, sizeof planesBits);
    dib[44] = dib[45] = dib[46] = 0xFF;
    PictureBoxRecord* lineArt = GreyBox(8, 8, [](int, int) { return 0; });
    DisposePictureContent(lineArt);
    lineArt->content = MakePictureDataFromPackedDib(dib.data(), dib.size());
    ResetPictureFieldsForImport(lineArt);
    LoadPictureData(lineArt, 0);
    SetPictureColor(lineArt, kColorRed);
    SetPictureField(lineArt, picture_fields::kShade, kFixedOne);
    lineArt->pictureFlags |= kPictureGreeked;
    p = DrawContent(lineArt, &w, &h);
    EXPECT_GT(Count(p, 0xFF0000u), 4) << "red grey";
    EXPECT_EQ(Count(p, 0), 0) << "no black";
}

// Simple transforms keep the picture's rectangle; turned pictures have the
// bounds of their turned frame.
TEST_F(PictureDisplayTest, TheScreenBoundsOfATurnedPictureAreThoseOfItsTurnedFrame) {
    PictureBoxRecord* box = GreyBox(100, 50, [](int, int) { return 128; });
    const Fixed scale = CurrentDocument->settings.viewScale;
    ShortRect plain;
    ComputePictureScreenRect(box, &plain, scale);
    ASSERT_EQ(plain.right - plain.left, 100);
    const struct {
        int degrees;
        int width, height;  // of the bounds, within a pixel
    } cases[] = {{0, 100, 50}, {90, 50, 100}, {180, 100, 50}, {45, 106, 106}, {30, 112, 93}};
    for (const auto& c : cases) {
        Turn(box, c.degrees);
        ShortRect r;
        GetPictureScreenBounds(box, &r, scale);
        EXPECT_NEAR(r.right - r.left, c.width, 1) << c.degrees;
        EXPECT_NEAR(r.bottom - r.top, c.height, 1) << c.degrees;
        if (c.degrees == 0) {
            EXPECT_EQ(std::memcmp(&r, &plain, sizeof r), 0);
        }
    }
}

// A turned picture's preview, built coarser, is drawn at its bounds times
// its level, from the picture's transformed origin; without a preview, or
// untransformed, the picture's own rectangle is used.
TEST_F(PictureDisplayTest, ATurnedPreviewIsPlacedByItsLevelAndTheTransformedOrigin) {
    PictureBoxRecord* box = GreyBox(100, 50, [](int, int) { return 128; });
    const Fixed scale = CurrentDocument->settings.viewScale;
    ShortRect plain, r;
    ComputePictureScreenRect(box, &plain, scale);
    GetPreviewScreenRect(box, &r);
    EXPECT_EQ(std::memcmp(&r, &plain, sizeof r), 0) << "no preview";
    ASSERT_TRUE(BuildScreenPreview(box, ToDibPixelFormat(GetScreenPixelFormat()), 1, 1, kRequestScreenPreview, 2));
    GetPreviewScreenRect(box, &r);
    EXPECT_EQ(std::memcmp(&r, &plain, sizeof r), 0) << "untransformed";
    DisposeScreenPreview(box);
    Turn(box, 90);
    ASSERT_TRUE(BuildScreenPreview(box, ToDibPixelFormat(GetScreenPixelFormat()), 2, 2, kRequestScreenPreview, 2));
    const ShortRect b = DerefHandleAs<OffscreenBuffer>(box->renderOffscreen)->map.bounds;
    GetPreviewScreenRect(box, &r);
    EXPECT_EQ(r.right - r.left, 2 * (b.right - b.left));
    EXPECT_EQ(r.bottom - r.top, 2 * (b.bottom - b.top));
    const FixedPoint origin = TransformPoint(0, 0, GetPictureTransform(box));
    EXPECT_EQ(r.left - 2 * b.left, MapFixedToView(origin.h - kFixedOne));
    EXPECT_EQ(r.top - 2 * b.top, MapFixedToView(origin.v - kFixedOne));
    DisposeScreenPreview(box);
}

// Whether a picture is slow to draw again: records are, and so is any
// turned picture; an upright raster picture is not.
TEST_F(PictureDisplayTest, RecordsAndTurnedPicturesAreSlowToDrawAgain) {
    PictureBoxRecord* metafile = MetafileBox();
    PictureBoxRecord* raster = GreyBox(40, 40, [](int, int) { return 128; });
    EXPECT_TRUE(GetPictureRedrawFlag(metafile));
    EXPECT_FALSE(GetPictureRedrawFlag(raster));
    Turn(raster, 10);
    EXPECT_TRUE(GetPictureRedrawFlag(raster));
}

// A turned raster picture needs a transparency mask for its corners unless
// its background is one of its own colours in an opaque box clipped to
// itself; quarter turns and clipping paths never need one.
TEST_F(PictureDisplayTest, ATurnedRasterPictureNeedsAMaskUnlessItsBackgroundIsInItsPalette) {
    PictureBoxRecord* box = GreyBox(40, 40, [](int x, int) { return x < 20 ? 0 : 255; });
    const std::uint16_t pixelClass = GetPictureColorClass(box);
    ASSERT_GE(pixelClass, 2);
    ASSERT_LE(pixelClass, 3);
    EXPECT_TRUE(IsExactScreenColor(kColorWhite, kFixedOne)) << "a direct-colour screen";
    struct Case {
        const char* what;
        int degrees;
        bool background, negative;
        std::uint8_t contrastKind;
        bool mask;
    } cases[] = {
        {"upright", 0, true, false, 0, false},
        {"a quarter turn", 90, true, false, 0, false},
        {"turned, white in the table", 10, true, false, 0, false},
        {"turned, no background", 10, false, false, 0, true},
        {"turned, a contrast curve", 10, true, false, 1, true},
        {"turned negative: black sought, also in the table", 10, true, true, 0, false},
    };
    for (const Case& c : cases) {
        Turn(box, c.degrees);
        if (c.background) box->flags &= std::uint16_t(~0x0001);
        else box->flags |= 0x0001;
        box->pictureFlags = std::uint16_t(c.negative ? box->pictureFlags | kPictureNegative
                                                     : box->pictureFlags & ~kPictureNegative);
        box->pictureSettings[picture_fields::kContrastKind] = c.contrastKind;
        EXPECT_EQ((GetPreviewFormat(box) & kFormatMaskSlot) != 0, c.mask) << c.what;
    }
    // A red background is not among the greys, except for deeper classes.
    box->pictureFlags &= std::uint16_t(~kPictureNegative);
    box->pictureSettings[picture_fields::kContrastKind] = 0;
    box->backgroundColor = kColorRed;
    EXPECT_TRUE(IsBackgroundInPicturePalette(box, 2)) << "class 2 looks for white";
    EXPECT_FALSE(IsBackgroundInPicturePalette(box, 3));
    EXPECT_TRUE(IsBackgroundInPicturePalette(box, 4));
}

// On a palette display a colour is exact only when the palette holds it;
// a direct-colour display shows every colour.
TEST_F(PictureDisplayTest, OnAPaletteDisplayOnlyColoursOfThePaletteAreExact) {
    SetSimulatedScreenFormat(8, true);
    RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(IsExactScreenColor(kColorWhite, kFixedOne));
    EXPECT_TRUE(IsExactScreenColor(kColorRed, kFixedOne));
    EXPECT_FALSE(IsExactScreenColor(kColorRed, kFixedOne * 37 / 100)) << "a pale red between the palette's";
    PictureBoxRecord* box = GreyBox(4, 4, [](int, int) { return 255; });
    box->backgroundColor = kColorRed;
    box->backgroundShade = std::uint32_t(kFixedOne * 37 / 100);
    EXPECT_FALSE(IsBackgroundInPicturePalette(box, 4)) << "a colour the screen cannot show is in no palette";
    SetSimulatedScreenFormat(32, false);
    RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(IsExactScreenColor(kColorRed, kFixedOne * 37 / 100));
}

// A grey picture on a one-bit target is screened band by band: only black
// and white reach the port, in about the picture's grey, the same whatever
// the band size, and nothing outside the clip's rows and right edge.
TEST_F(PictureDisplayTest, BandsScreenAGreyPictureTheSameWhateverTheirSize) {
    PictureBoxRecord* box = GreyBox(64, 48, [](int, int) { return 128; });
    ShortRect picture;
    ComputePictureScreenRect(box, &picture, CurrentDocument->settings.viewScale);
    std::vector<std::uint32_t> first;
    ShortRect at{};
    for (const std::int32_t bandBytes : {0x8000, 16, 1}) {
        std::int32_t w = 0, h = 0;
        const std::vector<std::uint32_t> p = Draw(box, [&] { DrawPictureInBands(bandBytes, box); }, &w, &h, &at);
        ASSERT_GT(w, 0);
        EXPECT_EQ(Count(p, 0) + Count(p, kWhitePixel), long(p.size())) << bandBytes;
        EXPECT_NEAR(double(Count(p, 0)), 64.0 * 48.0 / 2.0, 64.0 * 48.0 / 16.0) << bandBytes;
        if (first.empty()) first = p;
        else EXPECT_EQ(p, first) << "bands of " << bandBytes << " bytes meet without a seam";
    }
    // A clip keeping rows 10 to 20 and columns up to 30 of the picture.
    std::int32_t w = 0, h = 0;
    const std::vector<std::uint32_t> p = Draw(
        box,
        [&] {
            const sys::DrawObject clip = sys::NewRectRegion(picture.left - 5, picture.top + 10, picture.left + 30,
                                                            picture.top + 20);
            SetClipRegion(clip);
            DrawPictureInBands(16, box);
            sys::DeleteDrawingObject(clip);
        },
        &w, &h, &at);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int px = x + at.left, py = y + at.top;
            const bool inside = px >= picture.left && px < picture.left + 30 && py >= picture.top + 10 && py < picture.top + 20;
            if (!inside) {
                ASSERT_EQ(p[std::size_t(y) * std::size_t(w) + std::size_t(x)], kWhitePixel) << px << "," << py;
            }
        }
    EXPECT_NEAR(double(Count(p, 0)), 30.0 * 10.0 / 2.0, 30.0) << "the clipped part is screened";
}

// The mask of what hides a picture being moved: the moved box (the current
// item) leaves its shape white and blackens the rest of the port; an opaque
// box in front is painted black.
TEST_F(PictureDisplayTest, TheMoveMaskClearsTheMovedBoxAndPaintsOpaqueBoxesInFront) {
    PictureBoxRecord* box = GreyBox(40, 40, [](int, int) { return 128; });
    ItemRecord* front = AddBox(spread, kItemPlain, FixedRect{Pt(150), Pt(150), Pt(180), Pt(180)});
    ItemRecord* const savedCurrent = CurrentItem;
    CurrentItem = box;
    // A port wider than the box: its margin is outside the box.
    const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    ShortRect r;
    GetItemShapeScreenRect(box, &r, false);
    Handle buffer = BeginOffscreenPort(kDirect32, kNoHandle, PackPoint(std::int16_t(r.left - 10), std::int16_t(r.top - 10)),
                                       PackPoint(std::int16_t(r.right + 10), std::int16_t(r.bottom + 10)), 0, &white);
    ASSERT_NE(buffer, kNoHandle);
    SelectOffscreenBuffer(buffer);
    EXPECT_EQ(MaskItemCallback(box), 0);
    EXPECT_EQ(MaskItemCallback(front), 0);
    EndOffscreenPort();
    std::int32_t w = 0, h = 0;
    std::vector<std::uint32_t> p;
    ASSERT_TRUE(ReadOffscreenPixels(buffer, &w, &h, &p));
    DisposeOffscreenBuffer(buffer);
    CurrentItem = savedCurrent;
    const auto pixel = [&](int x, int y) {
        return p[std::size_t(y - (r.top - 10)) * std::size_t(w) + std::size_t(x - (r.left - 10))];
    };
    EXPECT_EQ(pixel(r.left - 5, r.top - 5), 0u) << "outside the moved box";
    EXPECT_EQ(pixel(r.left + 20, r.top + 20), kWhitePixel) << "inside the moved box";
    ShortRect f;
    GetItemShapeScreenRect(front, &f, false);
    EXPECT_EQ(pixel((f.left + f.right) / 2, (f.top + f.bottom) / 2), 0u) << "the opaque box in front";
}

// An offscreen rendering with the picture move's mask drawing as its item
// filter and the mask drawing procedures: a yellow box comes out black.
TEST_F(PictureDisplayTest, ARenderingTakesItsItemFilterAndItsDrawingProcedures) {
    ItemRecord* yellow = AddBox(spread, kItemPlain, FixedRect{Pt(150), Pt(150), Pt(180), Pt(180)});
    yellow->backgroundColor = kColorYellow;
    yellow->backgroundShade = std::uint32_t(kFixedOne);
    yellow->flags &= std::uint16_t(~0x0001);
    DrawingProcs* mask = NewMaskDrawingProcs();
    ASSERT_NE(mask, nullptr);
    const struct {
        const char* what;
        const void* procs;
        RenderItemFilter filter;
        std::uint32_t middle;
    } cases[] = {{"as it is", nullptr, nullptr, 0xFFFF00u},
                 {"the mask drawing", nullptr, MaskItemCallback, 0u},
                 {"the mask procedures", mask, nullptr, 0u}};
    for (const auto& c : cases) {
        Handle image = RenderItemsOffscreen(yellow, nullptr, kFixedOne, nullptr, 0x21C, kDirect32, c.procs, c.filter);
        ASSERT_NE(image, kNoHandle) << c.what;
        std::int32_t w = 0, h = 0;
        std::vector<std::uint32_t> p;
        ASSERT_TRUE(ReadOffscreenPixels(image, &w, &h, &p)) << c.what;
        DisposeOffscreenBuffer(image);
        EXPECT_EQ(p[std::size_t(h / 2) * std::size_t(w) + std::size_t(w / 2)], c.middle) << c.what;
    }
    DisposeMaskDrawingProcs(mask);
}

RegionProc gMaskRegionProc = nullptr;
std::vector<std::pair<std::int16_t, sys::DrawRect>> gRegionCalls;
void HearRegion(std::int16_t verb, sys::DrawObject region) {
    sys::DrawRect r{};
    sys::GetRegionBounds(region, &r);
    gRegionCalls.push_back({verb, r});
    gMaskRegionProc(verb, region);
}

// Drawn for the coverage of what hides a dragged picture (the port carries
// the mask drawing procedures), a masked preview erases its mask, moved to
// where the picture is, through the port's region procedure: what the
// picture paints comes out black, its empty margin stays clear.
TEST_F(PictureDisplayTest, UnderTheMaskProceduresAMaskedPreviewErasesItsMask) {
    PictureBoxRecord* box = MetafileBox(false);
    ASSERT_TRUE(BuildScreenPreview(box));
    ASSERT_TRUE(DerefHandleAs<OffscreenBuffer>(box->renderOffscreen)->format & kFormatMaskSlot);
    DrawingProcs procs{};
    InitMaskDrawingProcs(&procs);
    gMaskRegionProc = procs.region;
    procs.region = HearRegion;
    gRegionCalls.clear();
    ShortRect picture;
    ComputePictureScreenRect(box, &picture, CurrentDocument->settings.viewScale);
    std::int32_t w = 0, h = 0;
    ShortRect at{};
    const std::vector<std::uint32_t> p = Draw(
        box,
        [&] {
            GraphicsPort* port = CurrentPort();
            DrawingProcs* const saved = port->drawingProcs;
            port->drawingProcs = &procs;
            DrawOnScreen(box);
            port->drawingProcs = saved;
        },
        &w, &h, &at);
    ASSERT_EQ(gRegionCalls.size(), 1u);
    EXPECT_EQ(gRegionCalls.front().first, kEraseVerb);
    // The painted square, 10 to 30 of the 40 x 40 picture.
    const sys::DrawRect& r = gRegionCalls.front().second;
    EXPECT_NEAR(r.left, picture.left + 10, 1);
    EXPECT_NEAR(r.top, picture.top + 10, 1);
    EXPECT_NEAR(r.right, picture.left + 30, 1);
    EXPECT_NEAR(r.bottom, picture.top + 30, 1);
    const auto pixel = [&](int x, int y) { return p[std::size_t(y - at.top) * std::size_t(w) + std::size_t(x - at.left)]; };
    EXPECT_EQ(pixel(picture.left + 20, picture.top + 20), 0u) << "what the picture paints";
    EXPECT_EQ(pixel(picture.left + 3, picture.top + 3), kWhitePixel) << "its empty margin";
    DisposeScreenPreview(box);
}

// With a preview, a picture is slow to draw again by the preview's own
// direct byte: black and white reduced from direct-colour data is quick to
// copy, and the byte is still known while the data is purged.
TEST_F(PictureDisplayTest, WithAPreviewTheRedrawFlagIsThePreviewsDirectByte) {
    PictureBoxRecord* box = GreyBox(40, 40, [](int x, int) { return x * 6; });
    // Marked direct colour, as the importers mark data of more than 8 bits.
    SetupRasterSource(box->content, kRasterSourceSetLineArt, kLineArtDirect, nullptr);
    const struct {
        const char* what;
        PixelFormat format;
        bool purged;
        bool slow;
    } cases[] = {{"direct pixels", kDirect32, false, true},
                 {"black and white", 0x1400 | kFormatDirect | 1, false, false},
                 {"direct pixels, the data purged", kDirect32, true, true}};
    for (const auto& c : cases) {
        DisposeScreenPreview(box);
        ASSERT_TRUE(BuildScreenPreview(box, c.format, 1, 1, kRequestScreenPreview, 2)) << c.what;
        const Handle kept = box->content;
        if (c.purged) box->content = kNoHandle;
        EXPECT_EQ(GetPictureRedrawFlag(box), c.slow) << c.what;
        box->content = kept;
    }
    DisposeScreenPreview(box);
}

// A preview that fits is drawn even when the picture data is purged and
// cannot be read back: the picture shows, without the low-memory notice.
TEST_F(PictureDisplayTest, APreviewIsDrawnWhenThePictureDataCannotBeHad) {
    PictureBoxRecord* box = GreyBox(40, 40, [](int, int) { return 0; });
    std::int32_t w = 0, h = 0;
    const std::vector<std::uint32_t> loaded = DrawContent(box, &w, &h);
    ASSERT_TRUE(HasScreenPreview(box));
    ASSERT_EQ(Count(loaded, 0), 40 * 40);
    const Handle kept = box->content;
    box->content = kNoHandle;
    box->contentReference = 0x7FFF0000;  // no scratch copy to read
    const std::vector<std::uint32_t> purged = DrawContent(box, &w, &h);
    box->content = kept;
    box->contentReference = 0;
    EXPECT_TRUE(purged == loaded) << "the preview, and no notice over it";
    DisposeScreenPreview(box);
}

// However the box ends, drawn, skipped or empty, no picture data stays
// marked as just used after it: the mark would keep that data from being
// purged.
TEST_F(PictureDisplayTest, NoPictureDataStaysMarkedAsJustUsedAfterABoxIsDrawn) {
    PictureBoxRecord* other = GreyBox(40, 40, [](int, int) { return 0; });
    PictureBoxRecord* shown = MetafileBox();
    PictureBoxRecord* notDrawn = MetafileBox();
    notDrawn->pictureFlags |= kPictureNotDrawn;
    PictureBoxRecord* empty = AsPictureBox(AddBox(spread, kItemPictureBox, FixedRect{Pt(300), Pt(300), Pt(350), Pt(350)}));
    const struct {
        const char* what;
        PictureBoxRecord* box;
    } cases[] = {{"a picture drawn", shown}, {"a picture not drawn", notDrawn}, {"an empty box", empty}};
    for (const auto& c : cases) {
        MarkPictureRecentlyUsed(other);
        ASSERT_EQ(GetRecentPictureData(), other->content) << c.what;
        std::int32_t w = 0, h = 0;
        DrawContent(c.box, &w, &h);
        EXPECT_EQ(GetRecentPictureData(), kNoHandle) << c.what;
    }
}

}  // namespace

namespace {

int gPostScriptPictures = 0;
void CountPostScriptPicture(PictureBoxRecord*) { ++gPostScriptPictures; }

class EmptyBoxDisplayTest : public PictureDisplayTest {
protected:
    void SetUp() override {
        PictureDisplayTest::SetUp();
        if (GetPrintSettingsRecord() == kNoHandle) AllocatePrintRecords();
        savedJobFlags = PrintSettings() ? PrintSettings()->jobFlags : 0;
        savedView = CurrentDocument->settings.displayFlags;
    }
    void TearDown() override {
        if (PrintSettings()) PrintSettings()->jobFlags = savedJobFlags;
        CurrentDocument->settings.displayFlags = savedView;
        SetOutputMode(kOutputScreen);
        EpsOutputMode = 0;
        EmptyPictureBoxesSuppressed() = false;
        LiveDragFlag = 0;
        CurrentItem = nullptr;
        SetPostScriptPictureWriter(nullptr);
        PictureDisplayTest::TearDown();
    }
    // An empty 100-point box without a frame on `background`.
    PictureBoxRecord* EmptyBox(std::uint16_t background, bool opaque = true) {
        PictureBoxRecord* box = AsPictureBox(AddBox(spread, kItemPictureBox, FixedRect{Pt(100), Pt(100), Pt(200), Pt(200)}));
        box->frameWidth = 0;
        box->backgroundColor = background;
        box->backgroundShade = std::uint32_t(kFixedOne);
        if (opaque) box->flags &= std::uint16_t(~0x0001);
        else box->flags |= 0x0001;
        return box;
    }
    // The box's content drawn in an output mode into a port filled with `fill`.
    std::vector<std::uint32_t> DrawIn(PictureBoxRecord* box, std::int16_t mode, const RGBColor& fill, std::int32_t* w,
                                      std::int32_t* h) {
        ShortRect r;
        GetItemShapeScreenRect(box, &r, false);
        Handle buffer = BeginOffscreenPort(kDirect32, kNoHandle, PackPoint(r.left, r.top), PackPoint(r.right, r.bottom), 0,
                                           &fill);
        std::vector<std::uint32_t> p;
        EXPECT_NE(buffer, kNoHandle);
        if (!buffer) return p;
        SelectOffscreenBuffer(buffer);
        SetOutputMode(mode);
        DrawPictureBoxContent(box, 0, false);
        SetOutputMode(kOutputScreen);
        EndOffscreenPort();
        ReadOffscreenPixels(buffer, w, h, &p);
        DisposeOffscreenBuffer(buffer);
        return p;
    }
    static void SetPictureOutput(std::uint32_t bits) {
        ASSERT_NE(PrintSettings(), nullptr);
        PrintSettings()->jobFlags = (PrintSettings()->jobFlags & ~kJobOutputMask) | (bits << 22);
    }
    std::uint32_t savedJobFlags = 0;
    std::uint16_t savedView = 0;
};

constexpr RGBColor kWhiteFill{0xFFFF, 0xFFFF, 0xFFFF};
constexpr RGBColor kBlackFill{0, 0, 0};

// Whether an empty box shows anything depends on the output: the screen
// always (a cross by Show Guides or the box's own bits), an offscreen
// rendering unless it is an export, a printer or an export only in rough
// output for a box with a background, and PostScript through the picture
// output. A picture in rough printing stands as an empty box.
TEST_F(EmptyBoxDisplayTest, WhatAnEmptyBoxShowsFollowsTheOutput) {
    SetPostScriptPictureWriter(CountPostScriptPicture);
    enum Show { kNothing, kCross, kPostScript };
    const struct {
        const char* what;
        std::int16_t mode;
        std::uint32_t output;  // the print settings' picture output bits
        bool guides, opaque, exporting, withPicture;
        std::uint16_t itemFlags;
        Show show;
    } cases[] = {
        {"screen, guides shown", kOutputScreen, 1, true, true, false, false, 0, kCross},
        {"screen, guides hidden", kOutputScreen, 1, false, true, false, false, 0, kNothing},
        {"screen, guides hidden, the box's own cross", kOutputScreen, 1, false, true, false, false, 0x2000, kCross},
        {"screen, guides shown, the box's cross hidden", kOutputScreen, 1, true, true, false, false, 0x0020, kNothing},
        {"offscreen, guides hidden", kOutputOffscreen, 1, false, true, false, false, 0x0020, kCross},
        {"offscreen export, normal output", kOutputOffscreen, 1, true, true, true, false, 0, kNothing},
        {"offscreen export, rough output", kOutputOffscreen, 0, true, true, true, false, 0, kCross},
        {"printer, normal output", kOutputSystemPrinting, 1, true, true, false, false, 0, kNothing},
        {"printer, rough output", kOutputSystemPrinting, 0, false, true, false, false, 0, kCross},
        {"printer, rough output, no background", kOutputSystemPrinting, 0, true, false, false, false, 0, kNothing},
        {"printer, rough output, a picture", kOutputSystemPrinting, 0, true, true, false, true, 0, kCross},
        {"PostScript, rough output", kOutputPostScript, 0, true, true, false, false, 0, kPostScript},
        {"PostScript, normal output", kOutputPostScript, 1, true, true, false, false, 0, kNothing},
        {"PostScript, normal output, a picture", kOutputPostScript, 1, true, true, false, true, 0, kPostScript},
    };
    for (const auto& c : cases) {
        PictureBoxRecord* box = c.withPicture ? MetafileBox() : EmptyBox(kColorWhite, c.opaque);
        if (c.withPicture) box->frameWidth = 0;
        if (!c.opaque) box->flags |= 0x0001;
        box->itemFlags = c.itemFlags;
        SetPictureOutput(c.output);
        CurrentDocument->settings.displayFlags =
            c.guides ? std::uint16_t(savedView | kViewGuidesShown) : std::uint16_t(savedView & ~kViewGuidesShown);
        EpsOutputMode = c.exporting ? 1 : 0;
        gPostScriptPictures = 0;
        std::int32_t w = 0, h = 0;
        const std::vector<std::uint32_t> p = DrawIn(box, c.mode, kWhiteFill, &w, &h);
        EpsOutputMode = 0;
        const long drawn = static_cast<long>(p.size()) - Count(p, kWhitePixel);
        EXPECT_EQ(drawn > w, c.show == kCross) << c.what;
        EXPECT_EQ(gPostScriptPictures, c.show == kPostScript ? 1 : 0) << c.what;
        // The red of the picture never shows in rough output.
        if (c.withPicture) {
            EXPECT_EQ(Count(p, 0xFF0000), 0) << c.what;
        }
    }
}

// A picture kept out of print is kept out of exports too, and still shows
// in other offscreen renderings.
TEST_F(EmptyBoxDisplayTest, APictureKeptOutOfPrintIsKeptOutOfExports) {
    SetPictureOutput(1);
    for (const bool exporting : {false, true}) {
        PictureBoxRecord* box = MetafileBox();
        box->pictureFlags |= kPictureNoPrint;
        EpsOutputMode = exporting ? 1 : 0;
        std::int32_t w = 0, h = 0;
        const std::vector<std::uint32_t> p = DrawIn(box, kOutputOffscreen, kWhiteFill, &w, &h);
        EpsOutputMode = 0;
        EXPECT_EQ(Count(p, 0xFF0000) > 0, !exporting) << (exporting ? "export" : "offscreen");
    }
}

// The cross is black on a light background; on a dark one white on
// screen, and off the screen 1 % registration, which still reaches every
// plate. Off the screen a box whose frame would not show gets its outline,
// unless it is the box being dragged.
TEST_F(EmptyBoxDisplayTest, TheCrossColourAndTheOutlineFollowTheBackgroundAndTheOutput) {
    const auto crossColour = [](const std::vector<std::uint32_t>& p, std::int32_t w, std::int32_t h) {
        return p[std::size_t(h / 2) * std::size_t(w) + std::size_t(w / 2)];
    };
    const auto topEdge = [](const std::vector<std::uint32_t>& p, std::int32_t w, std::uint32_t fill) {
        long n = 0;
        for (std::int32_t x = 0; x < w; ++x) n += p[std::size_t(x)] != fill;
        return n;
    };
    std::int32_t w = 0, h = 0;
    PictureBoxRecord* light = EmptyBox(kColorWhite);
    std::vector<std::uint32_t> p = DrawIn(light, kOutputScreen, kWhiteFill, &w, &h);
    ASSERT_GT(w, 10);
    EXPECT_EQ(crossColour(p, w, h), 0u) << "black on white";
    EXPECT_LT(topEdge(p, w, kWhitePixel), w / 2) << "no outline on screen";

    PictureBoxRecord* dark = EmptyBox(kColorBlack);
    p = DrawIn(dark, kOutputScreen, kBlackFill, &w, &h);
    EXPECT_EQ(crossColour(p, w, h), kWhitePixel) << "white on black on screen";
    p = DrawIn(dark, kOutputOffscreen, kBlackFill, &w, &h);
    const std::uint32_t faint = crossColour(p, w, h);
    EXPECT_NE(faint, kWhitePixel) << "1 % registration off the screen";
    EXPECT_GT(faint & 0xFF, 0xF0u) << std::hex << faint;

    p = DrawIn(light, kOutputOffscreen, kWhiteFill, &w, &h);
    EXPECT_GT(topEdge(p, w, kWhitePixel), w / 2) << "the outline of a box without a frame";
    CurrentItem = light;
    LiveDragFlag = 1;
    p = DrawIn(light, kOutputOffscreen, kWhiteFill, &w, &h);
    EXPECT_LT(topEdge(p, w, kWhitePixel), w / 2) << "the dragged box shows its own outline";
    LiveDragFlag = 0;
    CurrentItem = nullptr;

    EmptyPictureBoxesSuppressed() = true;
    p = DrawIn(light, kOutputOffscreen, kWhiteFill, &w, &h);
    EXPECT_EQ(Count(p, kWhitePixel), static_cast<long>(p.size())) << "suppressed: nothing at all";
}

PictureBoxRecord* gBoxBeingDrawn = nullptr;
std::vector<bool> gKeptWhileCopied;
void NoteKeptBit(const PixelMapRecord*, const ShortRect*, const ShortRect*, std::int16_t, sys::DrawObject) {
    gKeptWhileCopied.push_back((PreviewFlags(gBoxBeingDrawn) & kPreviewKept) != 0);
}

// A preview being drawn cannot be purged: it is marked kept while it is
// copied, and the mark is as it was once the box is drawn.
TEST_F(PictureDisplayTest, APreviewInUseIsKeptUntilTheBoxIsDrawn) {
    PictureBoxRecord* box = GreyBox(40, 40, [](int x, int) { return x * 6; });
    gBoxBeingDrawn = box;
    for (const bool keptBefore : {false, true}) {
        ASSERT_TRUE(BuildScreenPreview(box));
        if (keptBefore) PreviewFlags(box) |= kPreviewKept;
        else PreviewFlags(box) &= std::uint16_t(~kPreviewKept);
        gKeptWhileCopied.clear();
        std::int32_t w = 0, h = 0;
        Draw(box,
             [box] {
                 DrawingProcs procs;
                 InitDrawingProcs(&procs);
                 procs.bits = NoteKeptBit;
                 CurrentPort()->drawingProcs = &procs;
                 DrawOnScreen(box);
                 CurrentPort()->drawingProcs = nullptr;
             },
             &w, &h);
        ASSERT_FALSE(gKeptWhileCopied.empty()) << keptBefore;
        EXPECT_TRUE(gKeptWhileCopied.front()) << keptBefore;
        EXPECT_EQ((PreviewFlags(box) & kPreviewKept) != 0, keptBefore);
    }
    PreviewFlags(box) &= std::uint16_t(~kPreviewKept);
    DisposeScreenPreview(box);
}

// A preview reused in the data's place sets the raster source's colour
// class from the preview: 3 for a pixel map, 2 otherwise.
TEST_F(PictureDisplayTest, AReusedPreviewGivesTheRasterSourceItsColourClass) {
    PictureBoxRecord* box = GreyBox(40, 40, [](int x, int) { return x * 6; });
    ASSERT_TRUE(BuildScreenPreview(box));
    const auto* preview = DerefHandleAs<OffscreenBuffer>(static_cast<Handle>(box->renderOffscreen));
    ASSERT_NE(preview, nullptr);
    const std::uint16_t want = (preview->map.rowBytes & kPixelMapFlag) ? 3 : 2;
    SetupRasterSource(box->content, kRasterSourceReset, 0, nullptr);
    ASSERT_NE(GetRasterSourceState().colorClass, want);
    ASSERT_TRUE(BuildScreenPreview(box));
    EXPECT_EQ(GetRasterSourceState().colorClass, want);
    DisposeScreenPreview(box);
}

std::vector<RenderPictureCallbackRecord> gRenderRequests;
void HearRenderRequest(std::int16_t, void* record) {
    gRenderRequests.push_back(*static_cast<const RenderPictureCallbackRecord*>(record));
}

// A turned picture drawn from its data is rendered upright for the
// transformed drawing: in its own pixels (the format names no depth), with
// a mask only for a picture drawn from records that must let what lies
// below show through, at the drawing's request, quality and extra word.
TEST_F(PictureDisplayTest, ATurnedPictureIsRenderedInItsOwnPixelsWithAMaskOnlyWhereRecordsNeedOne) {
    test_callbacks::Listen({kCallbackRenderPicture}, HearRenderRequest);
    const struct {
        const char* what;
        bool records, background;
        std::uint16_t format;
    } cases[] = {{"grey pixels", false, false, 0x1400},
                 {"records over a background", true, true, 0x1400},
                 {"records without background", true, false, 0x1500}};
    for (const auto& c : cases) {
        PictureBoxRecord* box = c.records ? MetafileBox(c.background) : GreyBox(40, 40, [](int x, int) { return x * 6; });
        Turn(box, 30);
        gRenderRequests.clear();
        std::int32_t w = 0, h = 0;
        SetOutputMode(kOutputOffscreen);
        DrawContent(box, &w, &h);
        SetOutputMode(kOutputScreen);
        const auto it = std::find_if(gRenderRequests.begin(), gRenderRequests.end(),
                                     [](const RenderPictureCallbackRecord& r) { return r.request == kRequestTransformedDrawing; });
        ASSERT_NE(it, gRenderRequests.end()) << c.what;
        EXPECT_EQ(+it->format, c.format) << c.what;
        EXPECT_EQ(+it->extra, 0x48) << c.what;
        EXPECT_EQ(+it->purpose, kRenderAsShown) << c.what;
        EXPECT_EQ(+it->quality, 2) << c.what;
        DisposeScreenPreview(box);
    }
    test_callbacks::StopHost();
}

std::vector<std::pair<std::int16_t, std::uint16_t>> gCopies;  // mode, source depth
void HearCopy(const PixelMapRecord* source, const ShortRect* sourceRect, const ShortRect* destinationRect,
              std::int16_t mode, sys::DrawObject maskRegion) {
    gCopies.push_back({mode, source ? source->pixelSize : std::uint16_t(0)});
    DefaultBitsProc(source, sourceRect, destinationRect, mode, maskRegion);
}

// A turned picture drawn from its data is copied with the transfer mode
// its preview would have: grey pixels plainly, or dithered by the raster
// display preference (not in a fitted copy, which dithers only direct
// colour under direct drawing); records that let what lies below show
// through their mask; line art in one bit, painting its black in its
// colour.
TEST_F(PictureDisplayTest, ATurnedPictureIsCopiedWithThePreviewsTransferMode) {
    const bool loaded = GetApplicationPreferences() != nullptr;
    ASSERT_TRUE(LoadApplicationPreferences());
    ApplicationPreferences* preferences = GetApplicationPreferences();
    const std::uint16_t kept = preferences->flags28;
    enum Kind { kGrey, kRecords, kLineArt };
    const struct {
        const char* what;
        Kind kind;
        bool preferred, fittedCopy;
        std::int16_t mode;
        std::uint16_t depth;  // of the copied pixels; 0: deeper than one bit
    } cases[] = {
        {"grey", kGrey, false, false, kCopyMode, 0},
        {"grey, dithering preferred", kGrey, true, false, kDitherCopyMode, 0},
        {"grey in a fitted copy, dithering preferred", kGrey, true, true, kCopyMode, 0},
        {"records without background", kRecords, false, false, kTransparentMode, 0},
        {"line art", kLineArt, false, false, kOrMode, 1},

    };
    DrawingProcs hearing{};
    InitDrawingProcs(&hearing);
    hearing.bits = HearCopy;
    for (const auto& c : cases) {
        PictureBoxRecord* box = c.kind == kRecords ? MetafileBox(false)
                                : c.kind == kLineArt ? LineArtBox()
                                                     : GreyBox(40, 40, [](int x, int) { return x * 6; });
        Turn(box, 30);
        preferences->flags28 =
            c.preferred ? std::uint16_t(kept | kAppFlagsRasterDisplay) : std::uint16_t(kept & ~kAppFlagsRasterDisplay);
        GetPictureDrawingFlags().pictureCopy = c.fittedCopy;
        gCopies.clear();
        std::int32_t w = 0, h = 0;
        SetOutputMode(kOutputOffscreen);
        const std::vector<std::uint32_t> p = Draw(
            box,
            [&] {
                CurrentPort()->drawingProcs = &hearing;
                DrawPictureBoxContent(box, 0, true);
                CurrentPort()->drawingProcs = nullptr;
            },
            &w, &h);
        SetOutputMode(kOutputScreen);
        GetPictureDrawingFlags().pictureCopy = false;
        ASSERT_EQ(gCopies.size(), 1u) << c.what;
        EXPECT_EQ(gCopies.front().first, c.mode) << c.what;
        EXPECT_EQ(gCopies.front().second == 1, c.depth == 1) << c.what;
        if (c.kind == kLineArt) {
            EXPECT_GT(Count(p, 0xFF0000u), 4) << c.what << ": its black shows red";
            EXPECT_EQ(Count(p, 0), 0) << c.what << ": nothing black";
        }
        DisposeScreenPreview(box);
    }
    preferences->flags28 = kept;
    if (!loaded) ForgetApplicationPreferences();
}

// Drawn for a one-bit target, a turned grey picture is screened to one bit
// and copied plainly.
TEST_F(PictureDisplayTest, ATurnedGreyPictureIsScreenedForAOneBitPort) {
    PictureBoxRecord* box = GreyBox(64, 48, [](int, int) { return 128; });
    Turn(box, 30);
    ShortRect r;
    GetItemShapeScreenRect(box, &r, false);
    const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    Handle buffer = BeginOffscreenPort(PixelFormat(kFormatMarked | kFormatDirect | 1), kNoHandle, PackPoint(r.left, r.top),
                                       PackPoint(r.right, r.bottom), 0, &white);
    ASSERT_NE(buffer, kNoHandle);
    SelectOffscreenBuffer(buffer);
    SetOneBitTargetFlag(true);
    const PixelFormat format = GetPreviewFormat(box);
    DrawingProcs hearing{};
    InitDrawingProcs(&hearing);
    hearing.bits = HearCopy;
    gCopies.clear();
    SetOutputMode(kOutputOffscreen);
    CurrentPort()->drawingProcs = &hearing;
    DrawPictureBoxContent(box, 0, true);
    CurrentPort()->drawingProcs = nullptr;
    SetOutputMode(kOutputScreen);
    EndOffscreenPort();
    SetOneBitTargetFlag(false);
    DisposeOffscreenBuffer(buffer);
    ASSERT_TRUE(format & 1) << std::hex << format;
    ASSERT_EQ(gCopies.size(), 1u);
    EXPECT_EQ(gCopies.front().first, kCopyMode);
    EXPECT_EQ(gCopies.front().second, 1u) << "screened to one bit";
}

// A box moving with a Live Refresh drag is drawn from the preview it has,
// even one made for another size, and no preview is built for it; nor is
// one built for a drawing whose device is not a screen.
TEST_F(PictureDisplayTest, PreviewsAreBuiltOnlyForTheScreenAndNeverDuringALiveDrag) {
    PictureBoxRecord* box = GreyBox(40, 40, [](int x, int) { return x * 6; });
    std::int32_t w = 0, h = 0;
    // Not a screen: drawn from the data.
    Draw(box, [box] { DrawPictureBoxContent(box, 0, true); }, &w, &h);
    EXPECT_FALSE(HasScreenPreview(box)) << "an offscreen device";
    // Dragged live without a preview: none is built.
    CurrentItem = box;
    LiveDragFlag = 1;
    DrawContent(box, &w, &h);
    EXPECT_FALSE(HasScreenPreview(box)) << "dragged live";
    // Dragged live with a preview made at another scale: that one is used.
    LiveDragFlag = 0;
    DrawContent(box, &w, &h);
    ASSERT_TRUE(HasScreenPreview(box));
    // Marked as made at a coarser level than the screen wants, it would be
    // built again for a box standing still.
    const Handle preview = static_cast<Handle>(box->renderOffscreen);
    PreviewFlags(box) = std::uint16_t((PreviewFlags(box) & ~kPreviewLevelMask) | (2 << 7));
    LiveDragFlag = 1;
    DrawContent(box, &w, &h);
    EXPECT_EQ(static_cast<Handle>(box->renderOffscreen), preview) << "the preview it had";
    EXPECT_EQ(PreviewFlags(box) & kPreviewLevelMask, 2 << 7) << "the preview it had";
    LiveDragFlag = 0;
    CurrentItem = nullptr;
    DisposeScreenPreview(box);
}

// A turned picture drawn from its data is turned only where the port's clip
// shows it: one far larger on the page than any pixel buffer (2,400 points
// across, at 200 %) still fills the box it is seen through.
TEST_F(PictureDisplayTest, ATurnedPictureFarLargerThanABufferIsDrawnWhereThePortShowsIt) {
    PictureBoxRecord* box = GreyBox(40, 40, [](int, int) { return 0; });
    SetPictureField(box, picture_fields::kScaleH, IntToFixed(60));
    SetPictureField(box, picture_fields::kScaleV, IntToFixed(60));
    SetPictureField(box, picture_fields::kOffsetH, -IntToFixed(1000));
    SetPictureField(box, picture_fields::kOffsetV, -IntToFixed(1000));
    Turn(box, 30);
    CurrentDocument->settings.viewScale = 2 * kFixedOne;
    InvalidatePictureCaches(box, kPictureChangeScale);
    std::int32_t w = 0, h = 0;
    SetOutputMode(kOutputOffscreen);
    const std::vector<std::uint32_t> p = Draw(box, [box] { DrawPictureBoxContent(box, 0, true); }, &w, &h);
    SetOutputMode(kOutputScreen);
    CurrentDocument->settings.viewScale = kFixedOne;
    ASSERT_GT(w * h, 0);
    EXPECT_EQ(Count(p, 0), long(w) * h) << "black across the whole box";
}

// The display's preview is built as coarse as the picture's pixels allow
// at the view scale: one preview pixel stands for as many whole screen
// pixels as a picture pixel covers (at most 7). A 300-dpi picture's pixel
// covers 72/300 of a screen pixel at 100 %, so it stays at the screen's
// pixels up to 800 %; records have no pixels and always do.
TEST_F(PictureDisplayTest, TheDisplayPreviewLevelFollowsTheScreenPixelsAPicturePixelCovers) {
    PictureBoxRecord* at72 = GreyBox(40, 40, [](int x, int y) { return (x * 7 + y * 13) % 256; });
    PictureBoxRecord* at300 = GreyBox(40, 40, [](int x, int y) { return (x * 7 + y * 13) % 256; });
    const Fixed factor = FixedDivide(IntToFixed(300), IntToFixed(72));
    for (bool vertical : {false, true}) {
        SetPictureField(at300, vertical ? picture_fields::kResolutionV : picture_fields::kResolutionH, factor);
        SetPictureField(at300, vertical ? picture_fields::kScaleV : picture_fields::kScaleH, FixedDivide(kFixedOne, factor));
    }
    InvalidatePictureCaches(at300, kPictureChangeScale);
    PictureBoxRecord* metafile = MetafileBox();
    const struct {
        const char* what;
        PictureBoxRecord* box;
        int view;  // per cent
        std::int32_t level;
    } cases[] = {
        {"72 dpi", at72, 100, 1},   {"72 dpi", at72, 200, 2},   {"72 dpi", at72, 400, 4},   {"72 dpi", at72, 800, 7},
        {"300 dpi", at300, 100, 1}, {"300 dpi", at300, 200, 1}, {"300 dpi", at300, 400, 1}, {"300 dpi", at300, 800, 1},
        {"metafile", metafile, 200, 1},
    };
    for (const auto& c : cases) {
        CurrentDocument->settings.viewScale = IntToFixed(c.view) / 100;
        InvalidatePictureCaches(c.box, kPictureChangeScale);
        DisposeScreenPreview(c.box);
        ASSERT_TRUE(BuildScreenPreview(c.box)) << c.what << " at " << c.view << " %";
        EXPECT_EQ((PreviewFlags(c.box) & kPreviewLevelMask) >> 7, c.level) << c.what << " at " << c.view << " %";
        EXPECT_FALSE(PreviewFlags(c.box) & kPreviewCoarser) << c.what << " at " << c.view << " %";
        EXPECT_FALSE(IsPicturePreviewIncomplete(c.box)) << c.what << " at " << c.view << " %";
        // The preview fits the view it was built for and is used again.
        const std::uint32_t built = c.box->renderOffscreen;
        ASSERT_TRUE(BuildScreenPreview(c.box));
        EXPECT_EQ(c.box->renderOffscreen, built) << c.what << " at " << c.view << " %: reused";
        DisposeScreenPreview(c.box);
    }
    CurrentDocument->settings.viewScale = kFixedOne;
}

// A picture seen at 400 % is drawn from a preview a quarter of the view's
// scale, stretched back: it lands where, and looks as, the picture drawn
// from its data does, upright and turned.
TEST_F(PictureDisplayTest, AZoomedInPictureDrawnFromACoarserPreviewMatchesItsData) {
    PictureBoxRecord* box = GreyBox(40, 30, [](int x, int y) { return (x * 29 + y * 53) % 256; });
    SetPictureField(box, picture_fields::kOffsetH, IntToFixed(60));
    SetPictureField(box, picture_fields::kOffsetV, IntToFixed(60));
    CurrentDocument->settings.viewScale = 4 * kFixedOne;
    for (int degrees : {0, 90}) {
        Turn(box, degrees);
        InvalidatePictureCaches(box, kPictureChangeScale);
        DisposeScreenPreview(box);
        std::int32_t w = 0, h = 0, dw = 0, dh = 0;
        const std::vector<std::uint32_t> shown = DrawContent(box, &w, &h);
        ASSERT_NE(box->renderOffscreen, 0u) << degrees;
        EXPECT_EQ((PreviewFlags(box) & kPreviewLevelMask) >> 7, 4) << degrees;
        SetOutputMode(kOutputOffscreen);
        const std::vector<std::uint32_t> data = Draw(box, [box] { DrawPictureBoxContent(box, 0, true); }, &dw, &dh);
        SetOutputMode(kOutputScreen);
        ASSERT_EQ(w, dw);
        ASSERT_EQ(h, dh);
        ASSERT_GT(w * h, 0);
        ASSERT_LT(Count(data, kWhitePixel), long(w) * h) << degrees << ": the picture is drawn";
        // Each pixel matches the data's drawing at it or at a neighbour
        // (the edges of a stretched pixel may round the other way).
        long off = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint32_t v = shown[std::size_t(y) * std::size_t(w) + std::size_t(x)];
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy)
                    for (int dx = -1; dx <= 1 && !near; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        near = nx >= 0 && ny >= 0 && nx < w && ny < h &&
                               data[std::size_t(ny) * std::size_t(w) + std::size_t(nx)] == v;
                    }
                off += !near;
            }
        EXPECT_EQ(off, 0) << degrees;
        DisposeScreenPreview(box);
    }
    CurrentDocument->settings.viewScale = kFixedOne;
}

}  // namespace
