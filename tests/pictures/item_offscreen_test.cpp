#include "pictures/item_offscreen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../model/model_fixture.h"
#include "colour/colour_helpers.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_painting.h"
#include "pictures/picture_render.h"
#include "platform/graphics_port.h"
#include "referee.h"

namespace {

TEST(ItemRenderings, FittedScales) {
    struct Case {
        double width, height;
        std::int32_t targetWidth, targetHeight;
        bool neverEnlarge;
        double scale;
    };
    for (const Case& c : {Case{200, 100, 50, 50, false, 0.25}, Case{20, 10, 100, 100, false, 5.0},
                          Case{20, 10, 100, 100, true, 1.0}, Case{100, 400, 50, 50, true, 0.125}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const Fixed s = FitRenderScale(Fixed(c.width * 65536), Fixed(c.height * 65536), c.targetWidth, c.targetHeight,
                                       c.neverEnlarge);
        EXPECT_NEAR(s / 65536.0, c.scale, 1e-4);
    }
}

class ItemRenderingTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_GE(NewDocument(false), 0);
        item = AddBox(GetSpreadByIndex(1), kItemPictureBox, {Pt(100), Pt(100), Pt(200), Pt(300)});
        ASSERT_NE(item, nullptr);
    }
    ItemRecord* item = nullptr;
};

// A 200 x 100 point item fitted into 50 x 50 pixels: a quarter, 50 x 25,
// centred vertically.
TEST_F(ItemRenderingTest, AFittedRenderingIsCentredInItsTarget) {
    const ShortRect target{10, 20, 60, 70};
    Handle buffer = RenderItemsOffscreen(item, nullptr, 0, &target, kRenderReturnBuffer, 0, nullptr, nullptr);
    ASSERT_NE(buffer, kNoHandle);
    const ShortRect b = DerefHandleAs<OffscreenBuffer>(buffer)->map.bounds;
    EXPECT_NEAR(b.right - b.left, 50, 1);
    EXPECT_NEAR(b.bottom - b.top, 25, 1);
    EXPECT_NEAR(b.top - target.top, (50 - (b.bottom - b.top)) / 2, 1);
    EXPECT_NEAR(b.left, target.left, 1);
    DisposeOffscreenBuffer(buffer);
}

// Without the buffer option the result is a packed bitmap that reads as a
// BMP once a file header is put before it.
TEST_F(ItemRenderingTest, PackedResultsReadAsBitmaps) {
    if (!referee::HaveTools()) GTEST_SKIP() << "ImageMagick missing";
    const ShortRect target{0, 0, 50, 50};
    for (const PixelFormat format : {PixelFormat(kFormatMarked | 1), PixelFormat(kFormatMarked | kFormatIndexed | 8),
                                     PixelFormat(kFormatMarked | kFormatDirect | 32)}) {
        SCOPED_TRACE(format);
        Handle packed = RenderItemsOffscreen(item, nullptr, 0, &target, 0, format, nullptr, nullptr);
        ASSERT_NE(packed, kNoHandle);
        const std::int32_t size = GetHandleSize(packed);
        const auto* bytes = DerefHandleAs<const std::uint8_t>(packed);
        sys::BitmapInfoHeader header;
        std::memcpy(&header, bytes, 40);
        std::vector<std::uint8_t> file(14, 0);
        file[0] = 'B', file[1] = 'M';
        const std::uint32_t total = std::uint32_t(14 + size), offset = std::uint32_t(14 + size - header.sizeImage);
        std::memcpy(file.data() + 2, &total, 4);
        std::memcpy(file.data() + 10, &offset, 4);
        file.insert(file.end(), bytes, bytes + size);
        const std::string name = "packed" + std::to_string(format) + ".bmp";
        referee::WriteBytes(name, file);
        ASSERT_TRUE(referee::Run("convert " + name + " " + name + ".txt"));
        const std::vector<std::uint8_t> txt = referee::ReadBytes(name + ".txt");
        const std::string text(txt.begin(), txt.end());
        EXPECT_NE(text.find("50,25,"), std::string::npos) << text.substr(0, 80);
        FreeHandle(packed);
    }
}

// The buffer starts at the origin whatever the item's window place; the
// grow option adds a pixel on every side, the invert option inverts every
// pixel (the white around the item turns black) and marks the buffer.
TEST_F(ItemRenderingTest, OptionsGrowInvertAndPlaceAtTheOrigin) {
    item->flags = std::uint16_t(item->flags | 0x0001);  // no background: white inside, off the cross
    ShortRect window{};
    GetItemScreenRect(item, &window, false, 0);
    ASSERT_GT(window.left, 0);
    const std::int16_t w = std::int16_t(window.right - window.left), h = std::int16_t(window.bottom - window.top);
    const struct {
        std::uint32_t options;
        ShortRect bounds;
        bool inverted;
    } cases[] = {{kRenderReturnBuffer, {0, 0, w, h}, false},
                 {kRenderReturnBuffer | kRenderGrowPixel, {0, 0, std::int16_t(w + 2), std::int16_t(h + 2)}, false},
                 {kRenderReturnBuffer | kRenderInvert, {0, 0, w, h}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        Handle buffer = RenderItemsOffscreen(item, nullptr, kFixedOne, nullptr, c.options, PixelFormat(0x1400 | kFormatDirect | 32), nullptr, nullptr);
        ASSERT_NE(buffer, kNoHandle);
        EXPECT_EQ(DerefHandleAs<OffscreenBuffer>(buffer)->map.bounds, c.bounds);
        EXPECT_EQ((DerefHandleAs<OffscreenBuffer>(buffer)->reserved & kBufferInverted) != 0, c.inverted);
        std::int32_t pw = 0, ph = 0;
        std::vector<std::uint32_t> pixels;
        ASSERT_TRUE(ReadOffscreenPixels(buffer, &pw, &ph, &pixels));
        EXPECT_EQ(pixels[std::size_t(ph / 2) * std::size_t(pw) + std::size_t(pw / 4)] & 0xFFFFFF,
                  c.inverted ? 0u : 0xFFFFFFu);
        DisposeOffscreenBuffer(buffer);
    }
}

// The buffer of a rendering is made with palette choice 2 with option
// 0x0040, else 3: neither is held to the offscreen size limit, and only 2
// marks it unchecked.
TEST_F(ItemRenderingTest, ThePaletteChoiceOptionPicksHowTheBufferIsMade) {
    const std::int64_t limit = GetOffscreenMemoryLimit();
    SetOffscreenMemoryLimit(64);  // far below any rendering here
    for (const auto& c : {std::pair{kRenderReturnBuffer | kRenderUncheckedBuffer, 1}, std::pair{kRenderReturnBuffer, 0}}) {
        SCOPED_TRACE(c.first);
        Handle buffer = RenderItemsOffscreen(item, nullptr, kFixedOne, nullptr, c.first, PixelFormat(0x1400 | kFormatDirect | 32),
                                             nullptr, nullptr);
        ASSERT_NE(buffer, kNoHandle) << "made whatever the size limit";
        EXPECT_EQ(+DerefHandleAs<OffscreenBuffer>(buffer)->unchecked, c.second);
        DisposeOffscreenBuffer(buffer);
    }
    SetOffscreenMemoryLimit(limit);
}

// A text box hidden while it is dragged is left out with its anchored
// items; with option 0x1000 those anchored items that are not dragged
// themselves are drawn, also when the box is a member of the rendered group
// or spread.
std::vector<ItemRecord*> gPainted;
TEST_F(ItemRenderingTest, TheDraggedAnchorsOptionDrawsTheAnchoredItemsOfDraggedBoxes) {
    SpreadRecord* spread = GetSpreadByIndex(1);
    TextBoxRecord* box = AddStoryBox(spread, {Pt(100), Pt(400), Pt(200), Pt(500)});
    ItemRecord* first = AddAnchored(box, {Pt(110), Pt(410), Pt(130), Pt(430)});
    ItemRecord* dragged = AddAnchored(box, {Pt(140), Pt(410), Pt(160), Pt(430)});
    box->cacheFlags |= kCacheHiddenWhileDragged;
    dragged->cacheFlags |= kCacheHiddenWhileDragged;
    const ItemPaintingHooks saved = GetItemPaintingHooks();
    ItemPaintingHooks hooks = saved;
    hooks.drawItemTree = [](ItemRecord* painted, sys::DrawObject) { gPainted.push_back(painted); };
    SetItemPaintingHooks(hooks);
    const ShortRect window{0, 0, 600, 400};
    struct Case {
        const char* name;
        ItemRecord* rendered;
        std::uint32_t options;
        std::vector<ItemRecord*> painted;
    };
    const Case cases[] = {
        {"the box alone", box, 0, {box}},
        {"the box with the option", box, kRenderDraggedAnchors, {box, first}},
        {"its spread with the option", spread, kRenderDraggedAnchors, {spread, first}},
        {"a box that is not dragged", item, kRenderDraggedAnchors, {item}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gPainted.clear();
        Handle buffer = RenderItemsOffscreen(c.rendered, nullptr, kFixedOne, &window, c.options | kRenderReturnBuffer,
                                             PixelFormat(0x1400 | kFormatDirect | 32), nullptr, nullptr);
        ASSERT_NE(buffer, kNoHandle);
        DisposeOffscreenBuffer(buffer);
        EXPECT_EQ(gPainted, c.painted);
    }
    SetItemPaintingHooks(saved);
}

// The pixel rectangle from the item's bounds: each coordinate c becomes
// round(scale x (c - 1.0)) + 1 rounded once; with option 0x0020 the product
// is rounded to 16.16 first, as the view maps items. At 0.75 + 2^-16 and
// c = 101.6646 points the exact product is 75.4999 pixels, the 16.16 one
// 75.5: the edges differ by a pixel.
TEST_F(ItemRenderingTest, TheViewMappingOptionMapsTheBoundsAsTheViewDoes) {
    constexpr Fixed kScale = 0xC001, kLeft = 6662692;
    SetItemBoxRect(item, {Pt(100), kLeft, Pt(200), Pt(300)}, false);
    const struct Case {
        const char* name;
        std::uint32_t options;
        std::int16_t left;
    } cases[] = {{"each coordinate", 0, 76}, {"the view mapping", kRenderViewMapping, 77}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Handle buffer = RenderItemsOffscreen(item, nullptr, kScale, nullptr, c.options | kRenderReturnBuffer,
                                             PixelFormat(0x1400 | kFormatDirect | 32), nullptr, nullptr);
        ASSERT_NE(buffer, kNoHandle);
        // Moved to the origin: the width tells where the left edge was (the
        // right edge maps alike either way).
        const ShortRect b = DerefHandleAs<OffscreenBuffer>(buffer)->map.bounds;
        EXPECT_EQ(b.right - b.left, 225 - c.left);
        DisposeOffscreenBuffer(buffer);
    }
}

// While a rendering draws: a one-bit format is monochrome (the one-bit
// target flag set, the colour flag cleared), and colour dithering follows
// the colour flag in DIB formats unless option 0x0010 keeps it, which the
// drawing can tell; the drawing knows a rendering is in progress.
// Afterwards every flag is as it was.
struct DrawingFlags {
    bool oneBitTarget, colour, dithering, inProgress, keeping;
    bool operator==(const DrawingFlags&) const = default;
};
DrawingFlags gSeen;
TEST_F(ItemRenderingTest, TheDrawingIsMonochromeForOneBitAndDitheringFollowsTheColourFlag) {
    const ItemPaintingHooks saved = GetItemPaintingHooks();
    ItemPaintingHooks hooks = saved;
    hooks.drawItemTree = [](ItemRecord*, sys::DrawObject) {
        gSeen = {GetOneBitTargetFlag(), DeepScreenFlag(), GetColorDithering(), ItemRenderingInProgress(),
                 ItemRenderingKeepsDithering()};
    };
    SetItemPaintingHooks(hooks);
    const bool oneBitScreen = OneBitScreenFlag(), deep = DeepScreenFlag(), dithering = GetColorDithering();
    SetScreenColorFlags(false, true);
    const PixelFormat oneBit = PixelFormat(kFormatMarked | 1), direct = PixelFormat(kFormatMarked | kFormatDirect | 32);
    struct Case {
        const char* name;
        PixelFormat format;
        std::uint32_t options;
        bool ditheringBefore;
        DrawingFlags seen;
    };
    const Case cases[] = {
        {"one bit, a packed bitmap (DIB)", oneBit, 0, true, {true, false, false, true, false}},
        {"colour, a packed bitmap", direct, 0, false, {false, true, true, true, false}},
        {"colour, dithering kept", direct, kRenderKeepDithering, false, {false, true, false, true, true}},
        {"one bit, dithering kept", oneBit, kRenderKeepDithering, true, {true, false, true, true, true}},
        {"a device buffer keeps it", direct, kRenderReturnBuffer, false, {false, true, false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetColorDithering(c.ditheringBefore);
        gSeen = {};
        Handle made = RenderItemsOffscreen(item, nullptr, kFixedOne, nullptr, c.options, c.format, nullptr, nullptr);
        ASSERT_NE(made, kNoHandle);
        if (c.options & kRenderReturnBuffer) DisposeOffscreenBuffer(made);
        else FreeHandle(made);
        EXPECT_TRUE(gSeen == c.seen) << gSeen.oneBitTarget << gSeen.colour << gSeen.dithering << gSeen.inProgress
                                     << gSeen.keeping;
        EXPECT_FALSE(ItemRenderingInProgress());
        EXPECT_FALSE(ItemRenderingKeepsDithering());
        EXPECT_EQ(GetColorDithering(), c.ditheringBefore);
        EXPECT_TRUE(DeepScreenFlag());
        EXPECT_FALSE(GetOneBitTargetFlag());
    }
    SetItemPaintingHooks(saved);
    SetScreenColorFlags(oneBitScreen, deep);
    SetColorDithering(dithering);
}

}  // namespace
