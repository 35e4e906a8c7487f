// Text boxes composed with installed fonts and drawn into a headless
// window, with FreeType itself as the referee of the glyphs: its one-bit
// rendering of each character at the composed origin.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "colour/colour_conversion.h"
#include "colour/colour_models.h"
#include "composition_fixture.h"
#include "model/item_caches.h"
#include "model/item_services.h"
#include "platform/font_table.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "platform/resource_manager.h"
#include "system/display/display.h"
#include "system/display/png_writer.h"
#include "system/display/surface.h"
#include "system/font/font.h"
#include "system/module/module.h"
#include "system/window/window.h"
#include "tests/program_resources.h"
#include "text/font_measure.h"
#include "text/glyph_cache.h"
#include "text/text_drawing.h"

using Pixel = std::pair<int, int>;  // x, y
using PixelSet = std::set<Pixel>;

// FreeType's one-bit rendering of a character, the origin at (x, y) in
// pixels, optionally turned by degrees (counterclockwise as seen).
inline void RefereeGlyph(const std::string& path, std::uint8_t c, double ppem, double x, double y, double degrees,
                         PixelSet* out) {
    static FT_Library library = [] {
        FT_Library l = nullptr;
        FT_Init_FreeType(&l);
        return l;
    }();
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, path.c_str(), 0, &face), 0);
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(ppem * 64)), 72, 72);
    if (degrees != 0) {
        const double r = degrees * M_PI / 180;
        FT_Matrix m{static_cast<FT_Fixed>(std::lround(std::cos(r) * 65536)),
                    static_cast<FT_Fixed>(std::lround(-std::sin(r) * 65536)),
                    static_cast<FT_Fixed>(std::lround(std::sin(r) * 65536)),
                    static_cast<FT_Fixed>(std::lround(std::cos(r) * 65536))};
        FT_Set_Transform(face, &m, nullptr);
    }
    const FT_UInt g = FT_Get_Char_Index(face, c);
    if (FT_Load_Glyph(face, g, FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME | FT_LOAD_NO_BITMAP) == 0 &&
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) == 0) {
        const FT_Bitmap& bm = face->glyph->bitmap;
        const int left = static_cast<int>(std::lround(x)) + face->glyph->bitmap_left;
        const int top = static_cast<int>(std::lround(y)) - face->glyph->bitmap_top;
        for (unsigned r = 0; r < bm.rows; ++r)
            for (unsigned k = 0; k < bm.width; ++k)
                if (bm.buffer[r * bm.pitch + (k >> 3)] & (0x80 >> (k & 7))) out->insert({left + int(k), top + int(r)});
    }
    FT_Done_Face(face);
}

class TextDisplayTest : public CompositionTest {
protected:
    static constexpr int kWidth = 640, kHeight = 480;

    void SetUp() override {
        CompositionTest::SetUp();
        SetLineComposer(nullptr);
        SetFontMetricsSource(nullptr);
        ASSERT_TRUE(test_resources::ReopenProgramResources());
        ASSERT_EQ(LoadColorCurves(), 0);
        InitColorModelRegistry();
        SetOutputMode(kOutputScreen);
        ASSERT_TRUE(BuildFontTable(0, false, "Liberation Sans"));
        // Pair kerning off: the referee places characters by their advances.
        GetDocumentRecord(slot_)->settings.preferenceFlags &= static_cast<std::uint16_t>(~0x0200);
        ASSERT_TRUE(sys::SelectDisplay("headless"));
        sys::ResetWindowSystem();
        SetSimulatedScreenFormat(32, false);
        RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
        sys::WindowClass wc;
        wc.name = "VennarText";
        wc.procedure = sys::DefaultWindowProcedure;
        wc.background = sys::ClassBackground::Color(0x00FFFFFF);
        sys::RegisterWindowClass(wc);
        window_ = sys::CreateWindowWithClass(0, "VennarText", "", sys::kStyleVisible, 0, 0, kWidth, kHeight, 0, 0, 0,
                                             nullptr);
        ASSERT_NE(window_, 0u);
        sys::UpdateWindow(window_);
        OpenWindowPort(&port_, window_);
        EraseShortRect(ShortRect{0, 0, kWidth, kHeight});
        CurrentDocument = GetDocumentRecord(slot_);
        CurrentDocumentSlot = slot_;
    }
    void TearDown() override {
        PurgeGlyphCache(true);
        SetCurrentPort(&port_);
        CloseGraphicsPort(&port_);
        sys::DestroyWindow(window_);
        sys::ResetWindowSystem();
        GlyphDrawing = GlyphDrawState{};
        FreeFontTable();
        FreeColorCurves();
        CloseAllResourceFiles();
        CompositionTest::TearDown();
    }

    // A box at (top, left) in points with the text in one format.
    TextBoxRecord* TextBox(double top, double left, double width, double depth, const std::string& text,
                           const char* family = "Liberation Sans", double size = 24,
                           std::uint16_t style = 0, std::uint16_t colour = 1) {
        TextBoxRecord* box = Box(width, depth, text);
        box->geometry.box = {Pt(top), Pt(left), Pt(top + depth), Pt(left + width)};
        const std::int16_t number = FontNumberOfName(family);
        EXPECT_GT(number, 0) << family << " is not installed";
        if (!text.empty())
            Format(box, 0, static_cast<std::int32_t>(text.size()), [&](CharAttributeSet& a) {
                a.font = number;
                a.size = Pt(size);
                a.style = style;
                a.color = colour;
                a.shade = kFixedOne;
            });
        return box;
    }
    template <typename Edit>
    void Format(TextBoxRecord* box, std::int32_t start, std::int32_t end, Edit edit) {
        std::int32_t index = 0, runStart = 0;
        const std::int32_t format = FindCharRunAt(box->content, start, &index, &runStart, true);
        CharFormatRecord record{};
        ASSERT_TRUE(GetCharFormatRecord(slot_, format, &record));
        edit(record.attributes);
        bool added = false;
        const std::int32_t made = FindOrAddCharFormatIn(slot_, record, &added);
        ASSERT_GE(made, 0);
        ASSERT_EQ(SetCharRunFormat(box->content, start, end, made), 0);
        ReleaseCharFormatIn(slot_, made, false);
        ResetCurrentFormats();
    }
    template <typename Edit>
    void Paragraphs(TextBoxRecord* box, Edit edit) {
        std::int32_t index = 0, runStart = 0;
        const std::int32_t format = FindParaRunAt(box->content, 0, &index, &runStart);
        ParaFormatRecord record{};
        ASSERT_TRUE(GetParaFormatRecord(slot_, format, &record));
        record.attributes.hjIndex = 0;
        edit(record.attributes);
        bool added = false;
        const std::int32_t made = FindOrAddParaFormatIn(slot_, record, &added);
        ASSERT_GE(made, 0);
        ASSERT_EQ(SetParaRunFormat(box->content, 0, DerefStory(box->content)->length, made), 0);
        ReleaseParaFormatIn(slot_, made, false);
        ResetCurrentFormats();
    }
    void ComposeBox(TextBoxRecord* box) { Compose(box); }
    void Draw(TextBoxRecord* box) {
        SetCurrentPort(&port_);
        ComposeBox(box);
        DrawTextBoxContent(box);
    }

    sys::DeviceContext Context() const { return static_cast<sys::DeviceContext>(port_.dc); }
    sys::ColorRef At(int x, int y) const { return sys::GetPixelColor(Context(), x, y) & 0xFFFFFF; }
    // Every pixel of the rectangle that is not the background.
    PixelSet Ink(int left, int top, int right, int bottom, sys::ColorRef background = 0xFFFFFF) const {
        PixelSet ink;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (At(x, y) != background) ink.insert({x, y});
        return ink;
    }
    void Save(const std::string& name) {
        const std::filesystem::path dir = std::filesystem::path(VENNAR_TEST_OUTPUT_DIR) / "text_display";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(sys::SaveWindowAsPng(window_, (dir / (name + ".png")).string()));
    }
    static std::string FontPath(const char* family, bool bold = false, bool italic = false) {
        auto face = sys::OpenFontFace(family, bold, italic);
        return face ? face->Info().path : std::string();
    }

    sys::WindowHandle window_ = 0;
    GraphicsPort port_{};
};
