// The system font cache and font family data over the installed fonts.
#include "platform/font_cache.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/font_table.h"
#include "platform/resource_manager.h"
#include "system/draw/text.h"
#include "system/font/font.h"

namespace {

class FontCache : public ::testing::Test {
protected:
    void SetUp() override {
        handles_ = CountLiveHandles();
        InitFontCache();
        ASSERT_TRUE(BuildFontTable(0, false, "Liberation Sans"));
        dc_ = sys::NewScreenInformationContext();
        sans_ = FontNumberOfName("Liberation Sans");
        ASSERT_GT(sans_, 0);
    }
    void TearDown() override {
        sys::DeleteContext(dc_);
        ShutdownFonts();
        EXPECT_EQ(CountLiveHandles(), handles_) << "handles leaked";
    }
    std::int16_t SlotNumber(int slot) {
        SystemFontCacheEntry e;
        return GetFontCacheEntry(slot, &e) ? e.size : -1;
    }
    sys::DeviceContext dc_ = 0;
    std::int16_t sans_ = 0;
    std::int32_t handles_ = 0;
};

TEST_F(FontCache, TheTwentyFifthFontEvictsTheLeastRecentlyUsed) {
    for (std::int16_t size = 1; size <= 24; ++size) SelectFontIntoDC(dc_, sans_, 0, size, 0);
    EXPECT_EQ(SlotNumber(0), 24);
    EXPECT_EQ(SlotNumber(23), 1);
    // Using size 1 again moves it to the front, so size 2 is the one to go.
    sys::DrawObject one = FindCachedSystemFont(sans_, 0, 1, kFixedOne);
    EXPECT_NE(one, 0u);
    EXPECT_EQ(SlotNumber(0), 1);
    SelectFontIntoDC(dc_, sans_, 0, 25, 0);
    EXPECT_EQ(FindCachedSystemFont(sans_, 0, 2, kFixedOne), 0u);
    EXPECT_EQ(FindCachedSystemFont(sans_, 0, 1, kFixedOne), one);
    SystemFontCacheEntry e;
    ASSERT_TRUE(GetFontCacheEntry(0, &e));
    EXPECT_NE(e.familyData, kNoHandle) << "each entry holds its own copy";
}

TEST_F(FontCache, WidthsAreTheSystemsPixelWidthsAndAScaleNarrowsTheFont) {
    // The system's widths of the unscaled font, in whole pixels.
    sys::DrawObject unscaled = SelectFontIntoDC(dc_, sans_, 0, 40, 0);
    std::int32_t pixels[256] = {};
    ASSERT_TRUE(sys::GetCharWidthsOf(dc_, 0, 255, pixels));
    sys::TextMetrics metrics;
    ASSERT_TRUE(sys::GetContextTextMetrics(dc_, &metrics));
    sys::SelectDrawingObject(dc_, unscaled);

    SelectFontIntoDC(dc_, sans_, 0, 40, kFixedHalf);
    std::int32_t narrow[256] = {};
    ASSERT_TRUE(sys::GetCharWidthsOf(dc_, 0, 255, narrow));
    sys::TextMetrics narrowMetrics;
    ASSERT_TRUE(sys::GetContextTextMetrics(dc_, &narrowMetrics));
    SystemFontCacheEntry e;
    ASSERT_TRUE(GetFontCacheEntry(0, &e));
    EXPECT_EQ(e.scale, kFixedHalf);
    for (int c : {'M', 'a', 'i', ' '}) {
        SCOPED_TRACE(c);
        EXPECT_EQ(e.widths[c], pixels[c] << 16) << "the unscaled font's widths";
        EXPECT_NEAR(narrow[c], pixels[c] / 2.0, 1.0) << "the font drawn at half width";
    }
    EXPECT_EQ(e.widths[0x1F], 0) << "below the font's first character";
    EXPECT_EQ(narrowMetrics.aveCharWidth, (metrics.aveCharWidth + 1) / 2);
}

TEST_F(FontCache, FamilyDataHoldsWidthsAndSortedKerningPairsInEmFractions) {
    Handle data = BuildFontFamilyData(sans_);
    ASSERT_NE(data, kNoHandle);
    EXPECT_EQ(BuildFontFamilyData(sans_), data) << "held";
    const auto* bytes = DerefHandleAs<const std::uint8_t>(data);
    FontFamilyDataHeader header;
    std::memcpy(&header, bytes, sizeof header);
    EXPECT_EQ(header.flags, 0x1000);
    EXPECT_EQ(header.fontNumber, sans_);
    EXPECT_EQ(header.widthTableOffset, 24u);
    EXPECT_LT(header.descent, 0);
    EXPECT_GT(header.ascent, 0);
    std::int16_t styles;
    std::memcpy(&styles, bytes + 24, 2);
    EXPECT_EQ(styles, 3) << "four styles";
    // The regular width of "a" against the face's own advance.
    std::shared_ptr<sys::FontFace> face = sys::OpenFontFace("Liberation Sans", false, false);
    ASSERT_TRUE(face);
    std::int16_t width;
    std::memcpy(&width, bytes + 24 + 2 + 2 + 2 * ('a' - header.firstChar), 2);
    const std::int32_t em = face->Metrics().unitsPerEm;
    EXPECT_EQ(width, EmFraction(face->AdvanceUnits('a'), em));
    // A character the face lacks is as wide as the system draws it (its
    // default width), and the style's average follows the regular face's.
    ASSERT_FALSE(face->HasChar(0x81));
    std::memcpy(&width, bytes + 24 + 2 + 2 + 2 * (0x81 - header.firstChar), 2);
    EXPECT_EQ(width, EmFraction(face->Metrics().averageWidth, em));
    std::memcpy(&width, bytes + 24 + 2 + 2 + 2 * (header.lastChar - header.firstChar + 1), 2);
    EXPECT_EQ(width, EmFraction(face->Metrics().averageWidth, em)) << "the average width";
    if (header.kerningTableOffset) {
        const std::uint8_t* k = bytes + header.kerningTableOffset;
        std::uint16_t count;
        std::memcpy(&count, k + 4, 2);
        int previous = -1;
        for (int i = 0; i < count; ++i) {
            int key = k[6 + 4 * i] * 256 + k[7 + 4 * i];
            EXPECT_GT(key, previous) << "ascending by first, then second character";
            previous = key;
        }
    }
    // The resource manager serves the same block as a `FOND` resource.
    EXPECT_EQ(LoadResourceByType(MakeFourCharCode("FOND"), sans_), data);
}

TEST_F(FontCache, ScriptCodesAndEmFractions) {
    struct Case {
        std::uint8_t charSet;
        std::int16_t script;
    } cases[] = {{0, 0}, {128, 1}, {129, 3}, {130, 3}, {134, 25}, {136, 2}, {161, 6}, {177, 5},
                 {178, 4}, {186, 29}, {238, 29}, {204, 7}, {222, 21}, {2, 0}};
    for (const Case& c : cases) EXPECT_EQ(ScriptOfCharacterSet(c.charSet), c.script) << int(c.charSet);
    EXPECT_EQ(GetFontScriptCode(sans_), 0);
    EXPECT_EQ(GetFontScriptCode(static_cast<std::int16_t>(CountFontFamilies() + 5)), 0);
    EXPECT_EQ(GetScriptSystemInfo(0, 4), 255);
    EXPECT_EQ(GetScriptSystemInfo(1, 4), 0);
    EXPECT_EQ(GetScriptSystemInfo(0, 12), FontNumberOfName("Liberation Sans")) << "Arial's installed equivalent";
    // Without far-eastern families the far-eastern scripts answer the default font.
    for (std::int16_t script : {1, 2, 3, 25})
        for (std::int16_t selector : {12, 14})
            EXPECT_EQ(GetScriptSystemInfo(script, selector), GetDefaultFontNumber()) << script << " " << selector;
    EXPECT_EQ(GetScriptSystemInfo(6, 12), 0) << "any other script";
    EXPECT_EQ(GetScriptSystemInfo(0, 13), 0) << "any other selector";
    EXPECT_EQ(EmFraction(1024, 2048), 2048);  // half an em in 4.12
    EXPECT_EQ(EmFraction(-1, 2048), -2) << "truncated toward zero, then an arithmetic shift";
    EXPECT_EQ(EmFraction(5, 0), 0);
    std::int16_t number = sans_;
    EXPECT_FALSE(FindVerticalFontFamily(&number));
    EXPECT_EQ(BuildDoubleByteWidths(sans_), kNoHandle);
}

TEST_F(FontCache, SizeFromEmUsesTheUnitsPerEm) {
    SelectFontIntoDC(dc_, sans_, kFaceBold, kSizeFromEm, 0);
    SystemFontCacheEntry e;
    ASSERT_TRUE(GetFontCacheEntry(0, &e));
    EXPECT_EQ(e.size, 2048);
    EXPECT_EQ(e.face, kFaceBold);
    // An unknown number takes the default font.
    SelectFontIntoDC(dc_, 9999, 0, 10, 0);
    ASSERT_TRUE(GetFontCacheEntry(0, &e));
    EXPECT_EQ(e.fontNumber, GetDefaultFontNumber());
}

}  // namespace
