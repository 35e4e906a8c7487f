// The font service against the installed fonts (Liberation, URW base 35,
// DejaVu): family resolution, widths, kerning, outlines, PostScript names.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <map>
#include <set>

#include "system/draw/draw.h"
#include "system/draw/text.h"
#include "system/font/font.h"

using namespace sys;

namespace {

TEST(FontFamilies, ExpectedNamesResolveToInstalledEquivalents) {
    const std::map<std::string, std::string> cases = {
        {"Arial", "Liberation Sans"},
        {"arial", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"Courier", "Nimbus Mono PS"},
        {"Helvetica", "Nimbus Sans"},
        {"Symbol", "Standard Symbols PS"},
        {"Zapf Dingbats", "D050000L"},
        {"DejaVu Sans", "DejaVu Sans"},
        {"No Such Family At All", ""},
        {"", ""},
    };
    for (const auto& [asked, want] : cases) EXPECT_EQ(ResolveFontFamily(asked), want) << asked;
    EXPECT_TRUE(IsFontFamilyInstalled("liberation sans"));
    EXPECT_FALSE(IsFontFamilyInstalled("Arial"));
    const auto families = ListFontFamilies();
    ASSERT_FALSE(families.empty());
    for (size_t i = 1; i < families.size(); ++i) EXPECT_LT(families[i - 1].name, families[i].name);
}

TEST(FontFaces, FacesReportStyleTechnologyAndPostScriptName) {
    FontFaceInfo info;
    ASSERT_TRUE(FindFontFace("Arial", true, true, &info));
    EXPECT_EQ(info.family, "Liberation Sans");
    EXPECT_EQ(info.technology, kFontTechnologyTrueType);
    EXPECT_TRUE(info.bold);
    EXPECT_TRUE(info.italic);
    EXPECT_EQ(info.postScriptName, "LiberationSans-BoldItalic");
    // A Type 1 face of the URW set.
    ASSERT_TRUE(FindFontFace("Helvetica", false, false, &info));
    EXPECT_EQ(info.technology, kFontTechnologyType1);
    EXPECT_EQ(info.postScriptName, "NimbusSans-Regular");
    EXPECT_NE(info.path.find(".t1"), std::string::npos) << info.path;
    EXPECT_FALSE(FindFontFace("No Such Family At All", false, false, &info));
}

// Reads a face straight from its file with FreeType, as a referee.
struct Referee {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    explicit Referee(const std::string& path) {
        FT_Init_FreeType(&lib);
        FT_New_Face(lib, path.c_str(), 0, &face);
    }
    ~Referee() {
        if (face) FT_Done_Face(face);
        FT_Done_FreeType(lib);
    }
};

struct FontContext {
    DeviceContext dc = NewMemoryContext(0);
    DrawObject font = 0;
    FontContext(const char* face, int32_t height, int32_t weight = 400) {
        LogicalFont lf;
        lf.height = height;
        lf.weight = weight;
        std::strncpy(lf.faceName, face, sizeof lf.faceName - 1);
        font = NewFontFromRecord(lf);
        SelectDrawingObject(dc, font);
    }
    ~FontContext() {
        DeleteContext(dc);
        DeleteDrawingObject(font);
    }
};

TEST(FontMetrics, WidthsAndKerningAgreeWithTheFontFile) {
    FontFaceInfo info;
    ASSERT_TRUE(FindFontFace("Arial", false, false, &info));
    Referee ref(info.path);
    ASSERT_NE(ref.face, nullptr);
    const int upem = ref.face->units_per_EM;
    FontContext fc("Arial", -upem);  // one pixel per font unit
    int32_t widths[224];
    ASSERT_TRUE(GetCharWidthsOf(fc.dc, 0x20, 0xFF, widths));
    for (uint32_t ch : {uint32_t('A'), uint32_t('i'), uint32_t('W'), 0xE9u}) {
        ASSERT_EQ(FT_Load_Char(ref.face, ch, FT_LOAD_NO_SCALE), 0);
        EXPECT_EQ(widths[ch - 0x20], ref.face->glyph->advance.x) << ch;
    }
    // 0x80 is the euro sign in code page 1252.
    ASSERT_EQ(FT_Load_Char(ref.face, 0x20AC, FT_LOAD_NO_SCALE), 0);
    EXPECT_EQ(widths[0x80 - 0x20], ref.face->glyph->advance.x);
    const int n = GetContextKerningPairs(fc.dc, 0, nullptr);
    ASSERT_GT(n, 0);
    std::vector<KerningPair> pairs(static_cast<size_t>(n));
    ASSERT_EQ(GetContextKerningPairs(fc.dc, n, pairs.data()), n);
    bool sawAV = false;
    for (const auto& p : pairs) {
        FT_Vector k;
        FT_Get_Kerning(ref.face, FT_Get_Char_Index(ref.face, CodePage1252ToUnicode(uint8_t(p.first))),
                       FT_Get_Char_Index(ref.face, CodePage1252ToUnicode(uint8_t(p.second))), FT_KERNING_UNSCALED, &k);
        EXPECT_EQ(p.amount, k.x) << p.first << " " << p.second;
        if (p.first == 'A' && p.second == 'V') sawAV = p.amount < 0;
    }
    EXPECT_TRUE(sawAV);
    TextMetrics tm;
    ASSERT_TRUE(GetContextTextMetrics(fc.dc, &tm));
    EXPECT_EQ(tm.height, tm.ascent + tm.descent);
    EXPECT_EQ(tm.internalLeading, tm.height - upem);
    EXPECT_NE(tm.pitchAndFamily & 4, 0);  // TrueType
    char name[64];
    GetContextFaceName(fc.dc, name, sizeof name);
    EXPECT_STREQ(name, "Liberation Sans");
}

TEST(FontMetrics, TypeOneKerningComesFromItsMetricsFile) {
    FontContext fc("Helvetica", -1000);
    auto face = GetContextFontFace(fc.dc);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->Info().technology, kFontTechnologyType1);
    EXPECT_GT(GetContextKerningPairs(fc.dc, 0, nullptr), 0);
    int32_t w[1];
    ASSERT_TRUE(GetCharWidthsOf(fc.dc, 'A', 'A', w));
    EXPECT_EQ(w[0], face->AdvanceUnits('A'));
}

// Reads native outline records back into points.
std::vector<std::pair<int32_t, int32_t>> ParseNative(const std::vector<uint8_t>& data, int* contours) {
    std::vector<std::pair<int32_t, int32_t>> pts;
    size_t at = 0;
    *contours = 0;
    while (at + sizeof(GlyphPolygonHeader) <= data.size()) {
        GlyphPolygonHeader h;
        std::memcpy(&h, data.data() + at, sizeof h);
        EXPECT_EQ(h.type, kGlyphPolygonType);
        const size_t end = at + h.cb;
        pts.emplace_back(Fixed16ToFixed(h.start.x), Fixed16ToFixed(h.start.y));
        size_t p = at + sizeof h;
        while (p + sizeof(GlyphCurveHeader) <= end) {
            GlyphCurveHeader c;
            std::memcpy(&c, data.data() + p, sizeof c);
            p += sizeof c;
            for (int i = 0; i < c.count; ++i, p += sizeof(PointFx)) {
                PointFx f;
                std::memcpy(&f, data.data() + p, sizeof f);
                pts.emplace_back(Fixed16ToFixed(f.x), Fixed16ToFixed(f.y));
            }
        }
        ++*contours;
        at = end;
    }
    return pts;
}

TEST(GlyphOutlines, NativeRecordsGiveBackTheGlyphsPoints) {
    FontFaceInfo info;
    ASSERT_TRUE(FindFontFace("Arial", false, false, &info));
    Referee ref(info.path);
    const int upem = ref.face->units_per_EM;
    FontContext fc("Arial", -upem);
    for (char ch : {'O', 'a', 'H'}) {
        const uint32_t size = GetGlyphOutlineOf(fc.dc, uint8_t(ch), kGlyphFormatNative, nullptr, 0, nullptr, nullptr);
        ASSERT_NE(size, kGlyphError);
        std::vector<uint8_t> data(size);
        ASSERT_EQ(GetGlyphOutlineOf(fc.dc, uint8_t(ch), kGlyphFormatNative, nullptr, size, data.data(), nullptr), size);
        int contours = 0;
        auto pts = ParseNative(data, &contours);
        ASSERT_EQ(FT_Load_Char(ref.face, uint8_t(ch), FT_LOAD_NO_SCALE), 0);
        const FT_Outline& o = ref.face->glyph->outline;
        EXPECT_EQ(contours, o.n_contours) << ch;
        // Every point of the file appears, in font units (16.16 pixels at one pixel a unit).
        std::multiset<std::pair<int32_t, int32_t>> got(pts.begin(), pts.end());
        for (int i = 0; i < o.n_points; ++i)
            EXPECT_TRUE(got.count({int32_t(o.points[i].x) * 65536, int32_t(o.points[i].y) * 65536}))
                << ch << " point " << i;
    }
    EXPECT_EQ(GetGlyphOutlineOf(fc.dc, 'A', 99, nullptr, 0, nullptr, nullptr), kGlyphError);
    std::vector<uint8_t> small(4);
    EXPECT_EQ(GetGlyphOutlineOf(fc.dc, 'A', kGlyphFormatNative, nullptr, 4, small.data(), nullptr), kGlyphError);
}

TEST(GlyphOutlines, TypeOneOutlinesUseCubicRecords) {
    FontContext fc("Helvetica", -1000);
    const uint32_t size = GetGlyphOutlineOf(fc.dc, 'O', kGlyphFormatNative, nullptr, 0, nullptr, nullptr);
    ASSERT_NE(size, kGlyphError);
    std::vector<uint8_t> data(size);
    GetGlyphOutlineOf(fc.dc, 'O', kGlyphFormatNative, nullptr, size, data.data(), nullptr);
    GlyphCurveHeader c;
    std::memcpy(&c, data.data() + sizeof(GlyphPolygonHeader), sizeof c);
    EXPECT_EQ(c.type, kGlyphPrimCSpline);
    EXPECT_EQ(c.count % 3, 0);
}

TEST(GlyphBitmaps, BitmapAndMetricsOfAGlyph) {
    FontContext fc("Arial", -40);
    GlyphMetrics gm;
    const uint32_t size = GetGlyphOutlineOf(fc.dc, 'I', kGlyphFormatBitmap, &gm, 0, nullptr, nullptr);
    ASSERT_NE(size, kGlyphError);
    EXPECT_EQ(size, (gm.blackBoxX + 31) / 32 * 4 * gm.blackBoxY);
    EXPECT_GT(gm.blackBoxY, 20u);
    EXPECT_GT(gm.glyphOrigin.y, 20);
    int32_t w;
    GetCharWidthsOf(fc.dc, 'I', 'I', &w);
    EXPECT_EQ(gm.cellIncX, w);
}

}  // namespace
