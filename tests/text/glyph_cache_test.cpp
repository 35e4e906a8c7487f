// The cache of turned glyph cells: what is cached, what is not, which
// entry a new cell size takes, and how cells are painted in a colour.
#include <gtest/gtest.h>

#include <string>

#include "colour/colour_list.h"
#include "display_fixture.h"
#include "platform/offscreen.h"

namespace {

class GlyphCacheTest : public TextDisplayTest {
protected:
    void TearDown() override {
        BrushRopsToBitBlt = 1;
        GraphicsDeviceFlag13 = false;
        TextDisplayTest::TearDown();
    }
    // A box turned by 30 degrees holding the text, drawn.
    TextBoxRecord* DrawTurned(const std::string& text, double size, std::uint16_t colour = kColorBlack) {
        TextBoxRecord* box = TextBox(120, 60, 520, size * 1.6, text, "Liberation Sans", size, 0, colour);
        SetItemAngle(box, Pt(30));
        Draw(box);
        return box;
    }
    std::vector<std::uint32_t> Keys() const {
        std::vector<std::uint32_t> keys;
        for (GlyphCacheEntry* e = GlyphCacheEntries(); e; e = e->next) keys.push_back(e->cellKey);
        return keys;
    }
    static bool Holds(const std::vector<std::uint32_t>& keys, std::uint32_t key) {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    }
};

TEST_F(GlyphCacheTest, CellCountsStayWithinSixteenToSixtyFourAndBigCellsHoldNone) {
    struct Case {
        std::int32_t width, height, cells;
    };
    const Case cases[] = {
        {16, 16, 64},     // 32 bytes: capped at 64
        {64, 180, 45},    // 1,440 bytes
        {512, 128, 21},   // 8,192 bytes: 7 raised by sevens to 21
        {2048, 31, 16},   // 7,936 bytes: 8 doubled
        {4096, 127, 16},  // 65,024 bytes: 1 raised to 16
        {4096, 128, 0},   // 65,536 bytes: cut to 16 bits this was 0 and divided by it
        {6144, 180, 0},   // 138,240 bytes: cut to 16 bits it read as 7,168 and gave 18 cells
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(GlyphCellCount(c.width, c.height), c.cells);
    }
    // An entry asked for such a cell holds nothing, so its glyphs are drawn uncached.
    GlyphCacheEntry entry;
    ResetGlyphCacheEntry(&entry, 6144, 180, Context());
    EXPECT_EQ(entry.cellKey, 0u);
    EXPECT_EQ(entry.slots, nullptr);
    ResetGlyphCacheEntry(&entry, 64, 32, Context());
    EXPECT_EQ(entry.cellKey, (32u << 16) | 64u);
    EXPECT_EQ(entry.cellCount, 64);
    EXPECT_EQ(ResetGlyphCacheEntry(&entry, 0, 0, 0), 64 * static_cast<std::int32_t>(sizeof(GlyphSlot)));
}

TEST_F(GlyphCacheTest, TurnedGlyphsPaintInTheirColourWithTheOperationItNeeds) {
    struct Case {
        std::uint16_t colour;
        sys::ColorRef pixel;
        std::uint32_t rop;
        bool temporary;  // the brush operation through a temporary bitmap
    };
    const Case cases[] = {
        {kColorBlack, 0x000000, sys::kRopSourceAnd, false},
        {kColorWhite, 0xFFFFFF, sys::kRopMergePaint, false},
        {kColorRed, 0x0000FF, sys::kRopPatternWhereSourceBlack, false},
        {kColorRed, 0x0000FF, sys::kRopPatternWhereSourceBlack, true},
    };
    const sys::ColorRef green = 0x00FF00;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.colour) + (c.temporary ? " through a temporary bitmap" : ""));
        EXPECT_EQ(GlyphRasterOperation(c.pixel), c.rop);
        BrushRopsToBitBlt = c.temporary ? 0 : 1;
        GraphicsDeviceFlag13 = c.temporary;
        GlyphTemporaryBlits = 0;
        SetCurrentPort(&port_);
        SetForeColorRGB(RGBColor{0, 0xFFFF, 0});
        PaintShortRect(ShortRect{0, 0, kWidth, kHeight});
        SetForeColorRGB(RGBColor{0, 0, 0});
        DrawTurned("Hello", 28, c.colour);
        // The glyphs take the colour, all else keeps the ground.
        const PixelSet ink = Ink(0, 0, kWidth, kHeight, green);
        ASSERT_GT(ink.size(), 100u);
        std::size_t other = 0;
        for (const Pixel& p : ink) other += At(p.first, p.second) != c.pixel;
        EXPECT_EQ(other, 0u);
        EXPECT_EQ(GlyphTemporaryBlits > 0, c.temporary);
        Save("cache_colour_" + std::to_string(c.colour) + (c.temporary ? "_temporary" : ""));
    }
}

TEST_F(GlyphCacheTest, GlyphsTallerThan180PixelsAreDrawnUncached) {
    const std::int32_t renders = GlyphCacheRenderCount();
    DrawTurned("W", 150);
    EXPECT_EQ(GlyphCacheRenderCount(), renders);
    for (std::uint32_t key : Keys()) EXPECT_LE(key >> 16, 180u);
    EXPECT_GT(Ink(0, 0, kWidth, kHeight).size(), 500u) << "drawn all the same";
}

TEST_F(GlyphCacheTest, AFifthCellSizeTakesTheLeastRecentlyUsedEntry) {
    std::vector<std::uint32_t> keys;
    for (double size : {10.0, 16.0, 22.0, 28.0}) {
        DrawTurned("ab", size);
        keys.push_back(Keys().front());
    }
    ASSERT_EQ(Keys().size(), 4u);
    for (std::uint32_t k : keys) EXPECT_TRUE(Holds(Keys(), k));
    // Drawn again, the glyphs of a size are found: nothing is rendered.
    std::int32_t renders = GlyphCacheRenderCount();
    DrawTurned("ab", 16);
    EXPECT_EQ(GlyphCacheRenderCount(), renders);
    // A fifth size takes the entry used longest ago (size 10) and its glyphs go.
    DrawTurned("ab", 34);
    EXPECT_FALSE(Holds(Keys(), keys[0]));
    EXPECT_TRUE(Holds(Keys(), keys[1]));
    renders = GlyphCacheRenderCount();
    DrawTurned("ab", 10);
    EXPECT_EQ(GlyphCacheRenderCount(), renders + 2);
}

TEST_F(GlyphCacheTest, AFullEntryGivesItsLeastRecentlyUsedCellToANewGlyph) {
    // 9 pt cells hold 64 glyphs: 70 different ones push the first out.
    std::string many;
    for (int c = 0x21; many.size() < 70; ++c) many += static_cast<char>(c);
    const std::int32_t before = GlyphCacheRenderCount();
    DrawTurned(many.substr(0, 64), 9);
    const std::uint32_t key = Keys().front();
    GlyphCacheEntry* entry = GlyphCacheEntries();
    ASSERT_EQ(entry->cellCount, 64);
    ASSERT_EQ(GlyphCacheRenderCount(), before + 64) << "the line shows all 64";
    std::int32_t renders = GlyphCacheRenderCount();
    DrawTurned(many.substr(64), 9);
    EXPECT_EQ(Keys().front(), key);
    EXPECT_EQ(GlyphCacheRenderCount(), renders + 6);
    renders = GlyphCacheRenderCount();
    DrawTurned(many.substr(0, 1), 9);  // its cell went to one of the new glyphs
    EXPECT_EQ(GlyphCacheRenderCount(), renders + 1);
    DrawTurned(many.substr(63, 1), 9);  // the last of the first 64 stayed
    EXPECT_EQ(GlyphCacheRenderCount(), renders + 1);
}

TEST_F(GlyphCacheTest, MeasuringKeepsTheCacheAndPurgingFreesIt) {
    EXPECT_EQ(PurgeGlyphCache(false), 0) << "nothing before the first turned glyph";
    DrawTurned("abc", 20);
    const std::int32_t entries = 4 * static_cast<std::int32_t>(sizeof(GlyphCacheEntry));
    EXPECT_EQ(PurgeGlyphCache(false), entries);
    EXPECT_NE(GlyphCacheEntries(), nullptr);
    EXPECT_GT(PurgeGlyphCache(true), entries);
    EXPECT_EQ(GlyphCacheEntries(), nullptr);
    EXPECT_EQ(PurgeGlyphCache(true), 0);
}

// Outlined turned glyphs come from the cache too: drawn again, none is
// rendered anew, and the window shows the same rings.
TEST_F(GlyphCacheTest, OutlinedTurnedGlyphsAreCachedAndPaintedWithTheirRing) {
    TextBoxRecord* box = TextBox(120, 60, 520, 40, "ab", "Liberation Sans", 24, kStyleOutline);
    SetItemAngle(box, Pt(30));
    const std::int32_t before = GlyphCacheRenderCount();
    Draw(box);
    EXPECT_EQ(GlyphCacheRenderCount(), before + 2) << "each glyph rendered once into its cell";
    const PixelSet first = Ink(0, 0, kWidth, kHeight);
    ASSERT_GT(first.size(), 100u);
    EraseShortRect(ShortRect{0, 0, kWidth, kHeight});
    Draw(box);
    EXPECT_EQ(GlyphCacheRenderCount(), before + 2) << "found in the cache";
    EXPECT_TRUE(Ink(0, 0, kWidth, kHeight) == first);
    Save("outlined_turned_cached");
}

// A port drawing into a pixel map of its own (an offscreen rendering) gets
// its turned glyphs drawn one by one, not through the window's cache.
TEST_F(GlyphCacheTest, TurnedGlyphsDrawnOffscreenPassTheCacheBy) {
    TextBoxRecord* box = TextBox(120, 60, 520, 40, "ab", "Liberation Sans", 24);
    SetItemAngle(box, Pt(30));
    const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    Handle buffer = NewOffscreenBuffer(GetScreenPixelFormat(), PackPoint(0, 0), PackPoint(kWidth, kHeight), 0,
                                       kNoHandle, true, 0, &white);
    PixelMapRecord* map = buffer ? LockOffscreenBuffer(buffer) : nullptr;
    ASSERT_NE(map, nullptr);
    SetCurrentPort(&port_);
    PixelMapRecord* surface = port_.pixelMap;
    SetPortPixelMap(map);
    const std::int32_t before = GlyphCacheRenderCount();
    Draw(box);
    SetPortPixelMap(surface);
    EXPECT_EQ(GlyphCacheRenderCount(), before);
    EXPECT_EQ(GlyphCacheEntries(), nullptr);
    EXPECT_TRUE(Ink(0, 0, kWidth, kHeight).empty()) << "the window is not drawn into";
    DisposeOffscreenBuffer(buffer);
}

}  // namespace
