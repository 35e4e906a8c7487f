// Text boxes drawn on the screen: glyphs against FreeType's own one-bit
// rendering, turned boxes, and the marks and bars the line drawer draws.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "colour/colour_helpers.h"
#include "colour/colour_list.h"
#include "display_fixture.h"
#include "text/current_format.h"

namespace {

// Where the referee puts every character of line 0: the composed left end
// plus FreeType's advances at the size.
PixelSet RefereeLine(TextBoxRecord* box, const std::string& text, const std::string& path, double size,
                     sys::FontFace& face) {
    const LineRecord& L = GetBoxLines(box)[0];
    TextColumns columns;
    SetupTextColumns(box, &columns);
    double x = FixedToDouble(columns.frame.left + L.left);
    const double y = std::lround(FixedToDouble(columns.frame.top + L.baseline));
    PixelSet expected;
    for (unsigned char c : text) {
        RefereeGlyph(path, c, std::lround(size), std::lround(x), y, 0, &expected);
        x += face.AdvanceUnits(c) * size / face.Metrics().unitsPerEm;
    }
    return expected;
}

TEST_F(TextDisplayTest, UprightGlyphsAreFreeTypesOneBitRenderingAtTheComposedPositions) {
    struct Case {
        const char* family;
        std::uint16_t style;
        std::uint16_t colour;
        double size;
    };
    const Case cases[] = {
        {"Liberation Sans", 0, kColorBlack, 24},   {"Liberation Serif", kStyleBold, kColorBlack, 20},
        {"DejaVu Sans", kStyleItalic, kColorRed, 18}, {"Nimbus Roman", 0, kColorBlue, 30},
        {"URW Bookman", kStyleBold | kStyleItalic, kColorBlack, 16},
    };
    const std::string text = "Hamburgefonstiv";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        EraseShortRect(ShortRect{0, 0, kHeight, kWidth});
        TextBoxRecord* box = TextBox(40, 20, 500, 60, text, c.family, c.size, c.style, c.colour);
        Draw(box);
        ASSERT_GT(box->lineCount, 0);
        const bool bold = c.style & kStyleBold, italic = c.style & kStyleItalic;
        auto face = sys::OpenFontFace(c.family, bold, italic);
        ASSERT_TRUE(face);
        const PixelSet expected = RefereeLine(box, text, face->Info().path, c.size, *face);
        const PixelSet drawn = Ink(0, 0, kWidth, 200);
        EXPECT_EQ(drawn.size(), expected.size());
        EXPECT_TRUE(drawn == expected);
        // Every ink pixel is in the text's colour.
        const sys::ColorRef colour = c.colour == kColorBlack ? 0 : (c.colour == kColorRed ? 0x0000FF : 0xFF0000);
        for (const Pixel& p : drawn) {
            if (At(p.first, p.second) != colour) {
                ADD_FAILURE() << "pixel " << p.first << "," << p.second << " is " << std::hex << At(p.first, p.second);
                break;
            }
        }
        Save(std::string("upright_") + c.family);
    }
}

}  // namespace
