#include "pictures/raster_preview.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "colour/context_stack.h"
#include "converted_pixels.h"
#include "model/item_services.h"
#include "pictures/picture_import.h"
#include "pictures/raster_reader.h"
#include "platform/file_manager.h"
#include "platform/graphics_device.h"
#include "platform/metafile_playback.h"
#include "referee.h"
#include "tests/callback_subscriber.h"
#include "tests/platform/port_fixture.h"
#include "tests/ui/lists/window_fixture.h"
#include "tiff_builder.h"
#include "ui/document_windows.h"
#include "ui/progress.h"

namespace {

TiffBuilder Picture(std::uint32_t width, std::uint32_t height, std::uint32_t photometric, std::uint32_t samples,
                    std::vector<std::uint8_t> data) {
    TiffBuilder b;
    b.Long(256, width).Long(257, height).Add(258, 3, std::vector<std::uint32_t>(samples, 8)).Short(262, photometric);
    b.Short(277, samples).Long(273, 1000).Long(279, std::uint32_t(data.size())).Data(1000, std::move(data));
    return b;
}

// The preview of the bytes at the resolution; the read is ended by the build.
struct Preview {
    std::vector<std::uint8_t> bytes;
    std::int16_t error = -1;
    Fixed horizontal = 0, vertical = 0;
    Handle data = kNoHandle;
    Preview(std::vector<std::uint8_t> b, Fixed resolution, std::int16_t kind, Fixed targetWidth = 0) : bytes(std::move(b)) {
        MemoryPictureStream stream(bytes.data(), bytes.size());
        if (ReadRasterPicture(stream, 0, targetWidth, kPictureTypeTiff) != 0) return;
        error = BuildRasterPreview(resolution, &horizontal, &vertical, &data, kind, true, true);
    }
    ~Preview() {
        if (data != kNoHandle) FreeHandle(data);
    }
    sys::BitmapInfoHeader Info() const {
        sys::BitmapInfoHeader h;
        std::memcpy(&h, DerefHandleAs<const std::uint8_t>(data) + kBitmapInfoOffset, 40);
        return h;
    }
};

std::uint32_t Key12(const std::uint8_t* rgb) { return (std::uint32_t(rgb[0] & 0xF0) << 4) | (rgb[1] & 0xF0) | (rgb[2] >> 4); }

// A 144-dpi picture asked for at 72 dpi comes out in 2 x 2 cells, each the
// average of its four pixels, as ImageMagick's box reduction gives; asked
// for at 100 dpi the nearest whole reduction is the same, and the scales say
// that 72 dpi were reached of the 100 asked for.
TEST(RasterPreview, CellsOfTheResolutionAskedFor) {
    if (!referee::HaveTools()) GTEST_SKIP() << "ImageMagick missing";
    ASSERT_TRUE(referee::MakeSources());
    ASSERT_TRUE(referee::Run("convert src.png -crop 36x22+0+0 +repage -density 144 -units PixelsPerInch -compress None prev144.tif && "
                             "convert prev144.tif -scale 50% prev144_half.png"));
    const std::vector<std::uint8_t> expected = referee::Pixels("prev144_half.png", "rgb");
    for (const auto& [dpi, scale] : {std::pair{72, 1.0}, std::pair{100, 0.72}, std::pair{-72, 1.0}}) {
        SCOPED_TRACE(dpi);
        Preview p(referee::ReadBytes("prev144.tif"), IntToFixed(dpi), 5);
        ASSERT_EQ(p.error, 0);
        EXPECT_FALSE(IsRasterReadOpen());
        EXPECT_EQ(p.Info().width, 18);
        EXPECT_EQ(p.Info().height, 11);
        EXPECT_EQ(p.Info().xPelsPerMeter, 2834);
        EXPECT_NEAR(FixedToDouble(p.horizontal), scale, 0.001);
        EXPECT_NEAR(FixedToDouble(p.vertical), scale, 0.001);
        const std::vector<std::uint8_t> got = ConvertedRgb(p.data);
        ASSERT_EQ(got.size(), expected.size());
        int worst = 0;
        for (std::size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(int(got[i]) - int(expected[i])));
        EXPECT_LE(worst, 1);
    }
    // The import of the dialog's preview asks for at most 72 dpi, and the
    // picture's size in points times the scale gives the preview's pixels.
    PictureFileInfo info{};
    FileSpec file{};
    ASSERT_EQ(MakeFileSpec(0, 0, (referee::Folder() + "/prev144.tif").c_str(), &file), kFileOk);
    ASSERT_EQ(ImportPictureFile(file, 0, &info, kImportReadData), kPictureOk);
    EXPECT_NEAR(FixedToDouble(info.boundsRight), 18.0, 0.01);
    EXPECT_NEAR(FixedToDouble(FixedMultiply(info.boundsRight, info.horizontalScale)), 18.0, 0.01);
    DisposeHandleAndClear(&info.data);
}

// Indexed previews of an RGB picture take the screen's 256 colours. Off
// the screen, without diffusion, each pixel is the inverse table's colour;
// on the screen the picture is diffused, its white row ends stay pure
// white, and the colours on average stay those of the picture.
TEST(RasterPreview, IndexedColourPreviews) {
    sys::RgbQuad screen[256];
    GetStandardColorTable(8, screen);
    const std::uint8_t* inverse = GetProgramInverseTable();
    ASSERT_NE(inverse, nullptr);
    // 8 x 2 pixels: a mid orange, then white from x = 5 on.
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x) {
            const std::uint8_t c[3] = {std::uint8_t(x < 5 ? 200 : 255), std::uint8_t(x < 5 ? 120 : 255), std::uint8_t(x < 5 ? 40 : 255)};
            rgb.insert(rgb.end(), c, c + 3);
        }
    for (const std::int16_t mode : {kOutputScreen, kOutputOffscreen}) {
        SCOPED_TRACE(mode);
        SetOutputMode(mode);
        Preview p(Picture(8, 2, 2, 3, rgb).Build(), IntToFixed(72), kPreviewIndexed);
        SetOutputMode(kOutputScreen);
        ASSERT_EQ(p.error, 0);
        EXPECT_EQ(p.Info().bitCount, 8);
        const std::vector<std::uint8_t> got = ConvertedRgb(p.data);
        ASSERT_EQ(got.size(), rgb.size());
        const sys::RgbQuad& plain = screen[inverse[Key12(rgb.data())]];
        const sys::RgbQuad& white = screen[inverse[0xFFF]];
        int sum[3] = {};
        bool allPlain = true;
        for (int i = 0; i < 16; ++i) {
            const std::uint8_t* g = got.data() + i * 3;
            if (i % 8 >= 5) {
                EXPECT_EQ(g[0], white.red) << i;
                EXPECT_EQ(g[2], white.blue) << i;
                continue;
            }
            sum[0] += g[0], sum[1] += g[1], sum[2] += g[2];
            allPlain = allPlain && g[0] == plain.red && g[1] == plain.green && g[2] == plain.blue;
        }
        if (mode == kOutputOffscreen) {
            EXPECT_TRUE(allPlain);
        } else {
            EXPECT_FALSE(allPlain);
            EXPECT_NEAR(sum[0] / 10.0, 200, 16);
            EXPECT_NEAR(sum[1] / 10.0, 120, 16);
            EXPECT_NEAR(sum[2] / 10.0, 40, 16);
        }
    }
}

// A palette picture keeps its own colour map as the preview's colour table,
// its colours exact where the screen's 256 would change them; a picture
// reduced by cells takes, for each cell's average, the nearest entry.
TEST(RasterPreview, PalettePicturesKeepTheirOwnColours) {
    const std::uint8_t colours[4][3] = {{201, 77, 13}, {200, 0, 0}, {0, 0, 200}, {110, 10, 90}};
    auto palette = [&](std::uint32_t dpi, std::vector<std::uint8_t> indexes) {
        std::vector<std::uint32_t> map(768, 0xFFFF);
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 3; ++k) map[std::size_t(k * 256 + i)] = colours[i][k] * 257u;
        TiffBuilder b = Picture(4, 2, 3, 1, std::move(indexes));
        b.Add(320, 3, map).Add(282, 5, {dpi, 1}).Add(283, 5, {dpi, 1}).Short(296, 2);
        return b.Build();
    };
    struct Case {
        const char* name;
        std::uint32_t dpi;
        std::vector<std::uint8_t> indexes;
        std::vector<int> shown;  // the entry each preview pixel shows
    };
    const Case cases[] = {
        {"own resolution", 72, {0, 1, 2, 3, 3, 2, 1, 0}, {0, 1, 2, 3, 3, 2, 1, 0}},
        // Cells of 2 x 2: one all entry 0; one half red, half blue, whose
        // average (100, 0, 100) is nearest entry 3.
        {"reduced", 144, {0, 0, 1, 2, 0, 0, 2, 1}, {0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Preview p(palette(c.dpi, c.indexes), IntToFixed(72), kPreviewIndexed);
        ASSERT_EQ(p.error, 0);
        EXPECT_EQ(p.Info().bitCount, 8);
        const std::uint8_t* table = DerefHandleAs<const std::uint8_t>(p.data) + kBitmapInfoOffset + 40;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(table[i * 4 + 2], colours[i][0]) << i;
            EXPECT_EQ(table[i * 4 + 1], colours[i][1]) << i;
            EXPECT_EQ(table[i * 4], colours[i][2]) << i;
        }
        const std::vector<std::uint8_t> got = ConvertedRgb(p.data);
        std::vector<std::uint8_t> expected;
        for (const int e : c.shown) expected.insert(expected.end(), colours[e], colours[e] + 3);
        EXPECT_EQ(got, expected);
    }
}

class MaskedPreviews : public PortTest {};

// An RGB picture with an associated alpha placed to a width keeps its alpha:
// the data is a placeable metafile whose mask is set where alpha is
// nonzero, and drawn over red it leaves the red where the picture is
// transparent and shows the picture where it is opaque.
TEST_F(MaskedPreviews, AlphaBecomesAMaskOverWhatLiesBelow) {
    // 4 x 1: blue opaque, blue transparent, green opaque, black transparent.
    TiffBuilder b = Picture(4, 1, 2, 4, {0, 0, 255, 255, 0, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0, 0});
    b.Short(338, 1);
    Preview p(b.Build(), IntToFixed(72), 5, IntToFixed(4));
    ASSERT_EQ(p.error, 0);
    const auto* bytes = DerefHandleAs<const std::uint8_t>(p.data);
    EXPECT_EQ(DerefHandleAs<const ConvertedPictureHeader>(p.data)->kind, kPictureKindMetafile);
    std::uint32_t key = 0;
    std::memcpy(&key, bytes + 46, 4);
    EXPECT_EQ(key, 0x9AC6CDD7u);
    // The mask's bits after its 40-byte header and two colours.
    EXPECT_EQ(bytes[106 + 28 + 48], 0xA0);
    surface->Fill(0xFF0000);
    DrawPictureData(p.data, ShortRect{0, 0, 4, 1});
    EXPECT_EQ(Pixel(0, 0), 0x0000FFu);
    EXPECT_EQ(Pixel(1, 0), 0xFF0000u);
    EXPECT_EQ(Pixel(2, 0), 0x00FF00u);
    EXPECT_EQ(Pixel(3, 0), 0xFF0000u);
    // Without a width to fill the alpha is not kept: a plain bitmap.
    Preview plain(b.Build(), IntToFixed(72), 5);
    ASSERT_EQ(plain.error, 0);
    EXPECT_EQ(DerefHandleAs<const ConvertedPictureHeader>(plain.data)->kind, kPictureKindBitmap);
}

// A module subscribed to 326 builds the preview in the program's place; the
// modules hearing 382 see the data and kind, and one that names its own
// colour reduction is handed the indexed rows that diffusion would reduce.
struct Heard {
    int previews = 0, watched = 0, reduced = 0;
    Handle watchedData = kNoHandle;
    std::int16_t watchedKind = 0;
    bool takePreview = false;
};
Heard gHeard;

std::uint32_t BuildsPreviews(void* record) {
    auto* r = static_cast<RasterPreviewCallbackRecord*>(record);
    ++gHeard.previews;
    if (!gHeard.takePreview) return 0;
    r->data = AllocateHandleClear(100);
    r->horizontalScale = r->verticalScale = IntToFixed(2);
    r->error = 0;
    r->handled = 1;
    return 0;
}
std::uint32_t WatchesRows(void* record) {
    auto* r = static_cast<PreviewReductionCallbackRecord*>(record);
    ++gHeard.watched;
    gHeard.watchedData = r->data;
    gHeard.watchedKind = r->kind;
    if (r->kind == kPreviewIndexed) r->reductionCallback = 383;
    return 0;
}
std::uint32_t ReducesRows(void* record) {
    auto* r = static_cast<PreviewRowReductionRecord*>(record);
    ++gHeard.reduced;
    std::memset(r->destination, 7, r->count);
    r->handled = 1;
    return 0;
}

TEST(RasterPreview, ModulesBuildOrReduceThePreview) {
    test_callbacks::StartHost();
    test_callbacks::Subscribe(kCallbackBuildRasterPreview, BuildsPreviews);
    test_callbacks::Subscribe(kCallbackPreviewReduction, WatchesRows);
    test_callbacks::Subscribe(383, ReducesRows);
    gHeard = {};
    std::vector<std::uint8_t> rgb(4 * 3, 100);
    {
        Preview p(Picture(4, 1, 2, 3, rgb).Build(), IntToFixed(72), kPreviewIndexed);
        ASSERT_EQ(p.error, 0);
        EXPECT_EQ(gHeard.previews, 1);
        EXPECT_EQ(gHeard.watched, 1);
        EXPECT_EQ(gHeard.watchedData, p.data);
        EXPECT_EQ(gHeard.watchedKind, kPreviewIndexed);
        EXPECT_EQ(gHeard.reduced, 1);
        const auto* bits = DerefHandleAs<const std::uint8_t>(p.data) + kBitmapFileHeaderOffset + 54 + 1024;
        EXPECT_EQ(bits[0], 7);
        EXPECT_EQ(bits[3], 7);
    }
    gHeard.takePreview = true;
    {
        Preview p(Picture(4, 1, 2, 3, rgb).Build(), IntToFixed(72), kPreviewIndexed);
        EXPECT_EQ(p.error, 0);
        EXPECT_EQ(GetHandleSize(p.data), 100);
        EXPECT_EQ(p.horizontal, IntToFixed(2));
        EXPECT_FALSE(IsRasterReadOpen());
        EXPECT_EQ(gHeard.watched, 1);
    }
    test_callbacks::StopHost();
}

}  // namespace

namespace {

class SilentPreviews : public HeadlessWindowTest {};

// A silent build (a negative resolution) stops at any key press waiting in
// the queue with 1, leaving no data and no read behind; a visible one goes
// on through it.
TEST_F(SilentPreviews, StopAtAWaitingKeyPress) {
    Drain();
    ClearUserInterrupt();
    ASSERT_EQ(InitColorContextStack(), 0);
    const std::int32_t handles = CountLiveHandles();
    std::vector<std::uint8_t> grey(64 * 4, 128);
    sys::InjectKey('X', true);
    {
        Preview p(Picture(64, 4, 1, 1, grey).Build(), -IntToFixed(72), kPreviewGrey);
        EXPECT_EQ(p.error, kPreviewCancelled);
        EXPECT_EQ(p.data, kNoHandle);
        EXPECT_FALSE(IsRasterReadOpen());
        // The stopped read's colour contexts are gone with it.
        EXPECT_EQ(ColorContextDepth(), 0);
    }
    EXPECT_EQ(CountLiveHandles(), handles);
    {
        Preview p(Picture(64, 4, 1, 1, grey).Build(), IntToFixed(72), kPreviewGrey);
        EXPECT_EQ(p.error, 0);
        EXPECT_NE(p.data, kNoHandle);
    }
    Drain();
    ClearUserInterrupt();
}

}  // namespace

namespace {

// Answers the active document window for the page field's lookup.
sys::WindowHandle gDocumentWindow = 0;
sys::LResult FakeMdiProcedure(sys::WindowHandle window, std::uint32_t message, sys::WParam w, sys::LParam l) {
    if (message == sys::kMessageMdiGetActive) return sys::LResult(gDocumentWindow);
    return sys::DefaultWindowProcedure(window, message, w, l);
}

class PageFieldRedraw : public HeadlessWindowTest {};

// The progress bar of a visible build covers the page field, so the field
// is redrawn after the build whether it was made or stopped part-way.
TEST_F(PageFieldRedraw, FollowsEveryVisibleBuild) {
    Drain();
    ClearUserInterrupt();
    ASSERT_EQ(InitColorContextStack(), 0);
    sys::WindowClass c;
    c.name = "PreviewFakeMdi";
    c.procedure = FakeMdiProcedure;
    ASSERT_NE(sys::RegisterWindowClass(c), 0);
    const sys::WindowHandle mdi = sys::CreateWindowWithClass(0, "PreviewFakeMdi", "", sys::kStyleChild | sys::kStyleVisible, 0, 0,
                                                             300, 200, window_, 1, 0, nullptr);
    gDocumentWindow = sys::CreateWindowWithClass(0, "ListsTestWindow", "", sys::kStyleChild | sys::kStyleVisible, 0, 0, 300,
                                                 200, mdi, 2, 0, nullptr);
    const sys::WindowHandle bar = sys::CreateWindowWithClass(0, "ListsTestWindow", "", sys::kStyleChild | sys::kStyleVisible, 0,
                                                             180, 300, 20, gDocumentWindow, kBottomBarId, 0, nullptr);
    const sys::WindowHandle field = sys::CreateWindowWithClass(0, "ListsTestWindow", "", sys::kStyleChild | sys::kStyleVisible,
                                                               0, 0, 40, 20, bar, kPageFieldId, 0, nullptr);
    SetMdiClientWindow(mdi);
    ASSERT_EQ(GetPageField(GetActiveDocumentWindow()), field);
    const std::vector<std::uint8_t> grey(64 * 4, 128);
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped);
        sys::ValidateWindowRect(field, nullptr);
        if (stopped) sys::PostWindowMessage(0, sys::kMessageKeyDown, sys::kKeyEscape, 0);
        const std::vector<std::uint8_t> bytes = Picture(64, 4, 1, 1, grey).Build();
        MemoryPictureStream stream(bytes.data(), bytes.size());
        ASSERT_EQ(ReadRasterPicture(stream, 0, 0, kPictureTypeTiff), 0);
        Fixed h = 0, v = 0;
        Handle data = kNoHandle;
        const std::int16_t e = BuildRasterPreview(IntToFixed(72), &h, &v, &data, kPreviewGrey, false, false);
        EXPECT_EQ(e != 0, stopped);
        if (data != kNoHandle) FreeHandle(data);
        sys::Rect update{};
        EXPECT_TRUE(sys::GetUpdateRect(field, &update, false));
        ClearUserInterrupt();
        Drain();
    }
    SetMdiClientWindow(0);
    gDocumentWindow = 0;
}

}  // namespace
