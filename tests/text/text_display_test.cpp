// Text boxes drawn on the screen: glyphs against FreeType's own one-bit
// rendering, turned boxes, and the marks and bars the line drawer draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "colour/colour_helpers.h"
#include "colour/colour_list.h"
#include "display_fixture.h"
#include "geometry/paths/path_record.h"
#include "model/item_bounds.h"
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
        EraseShortRect(ShortRect{0, 0, kWidth, kHeight});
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

namespace {

// Every pixel of a within one pixel of some pixel of b.
std::size_t CountFarPixels(const PixelSet& a, const PixelSet& b) {
    std::size_t far = 0;
    for (const Pixel& p : a) {
        bool near = false;
        for (int dy = -1; dy <= 1 && !near; ++dy)
            for (int dx = -1; dx <= 1 && !near; ++dx) near = b.count({p.first + dx, p.second + dy}) > 0;
        if (!near) ++far;
    }
    return far;
}

// The referee of a turned box: each character's origin through the box's
// text transform, rendered by FreeType turned by the transform's angle.
PixelSet RefereeTurnedLine(TextBoxRecord* box, const std::string& text, sys::FontFace& face, double size) {
    const LineRecord& L = GetBoxLines(box)[0];
    TextColumns columns;
    SetupTextColumns(box, &columns);
    const TransformRecord* t = GetTextContentTransform(box);
    const FixedPoint o = TransformPoint(0, 0, t), x = TransformPoint(0, kFixedOne, t);
    const double degrees = std::atan2(-(x.v - o.v) / 65536.0, (x.h - o.h) / 65536.0) * 180 / M_PI;
    double h = FixedToDouble(columns.frame.left + L.left);
    PixelSet expected;
    for (unsigned char c : text) {
        const FixedPoint p = TransformPoint(columns.frame.top + L.baseline, Pt(h), t);
        RefereeGlyph(face.Info().path, c, size, FixedToDouble(p.h), FixedToDouble(p.v), degrees, &expected);
        h += face.AdvanceUnits(c) * size / face.Metrics().unitsPerEm;
    }
    return expected;
}

TEST_F(TextDisplayTest, TurnedGlyphsLieWithinOnePixelOfFreeTypesTurnedRendering) {
    const std::string text = "Turned text";
    for (double angle : {30.0, -30.0, 90.0}) {
        SCOPED_TRACE(angle);
        EraseShortRect(ShortRect{0, 0, kWidth, kHeight});
        TextBoxRecord* box = TextBox(150, 150, 260, 40, text, "Liberation Sans", 24);
        SetItemAngle(box, Pt(angle));
        Draw(box);
        auto face = sys::OpenFontFace("Liberation Sans", false, false);
        const PixelSet expected = RefereeTurnedLine(box, text, *face, 24);
        const PixelSet drawn = Ink(0, 0, kWidth, kHeight);
        ASSERT_GT(expected.size(), 300u);
        EXPECT_EQ(CountFarPixels(drawn, expected), 0u);
        EXPECT_EQ(CountFarPixels(expected, drawn), 0u);
        Save("turned_" + std::to_string(static_cast<int>(angle)));
    }
}

}  // namespace

namespace {

TEST_F(TextDisplayTest, TextOnAPathStandsOnTheLineTurnedAsItRuns) {
    // A diagonal text path from (300, 100) to (100, 400) in page points.
    TextBoxRecord* box = TextBox(0, 0, 10, 10, "Along the path", "Liberation Sans", 20);
    box->shape = kShapeLine;
    box->geometry.ends[0] = {Pt(300), Pt(100)};
    box->geometry.ends[1] = {Pt(100), Pt(400)};
    InvalidateItemCaches(box, kChangeAll);
    Draw(box);
    ASSERT_GT(box->lineCount, 0);
    const PixelSet ink = Ink(0, 0, kWidth, kHeight);
    Save("on_path");
    ASSERT_GT(ink.size(), 300u);
    // Every glyph pixel lies within a glyph height of the line.
    const double dx = 300, dy = -200, length = std::hypot(dx, dy);
    std::size_t far = 0;
    for (const Pixel& p : ink) {
        const double across = ((p.first - 100) * dy - (p.second - 300) * dx) / length;
        far += std::fabs(across) > 22;
    }
    EXPECT_EQ(far, 0u);
}

// Underline and strike-through on a curved text path: a half circle of
// radius 150 about (250, 300), run over the top from left to right. The
// lines' ink (what the styled text shows beyond the plain) is a thin band
// at one distance from the circle's centre within the glyphs' own reach,
// the underline below the strike-through, and the underline runs on under
// every glyph, with no stretch of the text left bare.
TEST_F(TextDisplayTest, LinesOfTextOnACurvedPathFollowThePath) {
    constexpr double kCx = 250, kCy = 300, kRadius = 150, kHandle = 150 * 0.5523;
    auto arcBox = [&](double size, std::uint16_t style) {
        TextBoxRecord* box = TextBox(0, 0, 10, 10, "Along the path", "Liberation Sans", size, style);
        box->shape = kShapePathLine;
        Handle path = NewEmptyPath();
        PathData(path)->flags &= static_cast<std::uint16_t>(~kPathClosed);
        const std::int16_t sp = PathAddSubPath(path, kSubPathBezier | kSubPathHasFlags);
        PathInsertPoint(path, sp, -1, kSmoothPointFlag, Pt(kCy), Pt(kCx - kRadius), Pt(kCy), Pt(kCx - kRadius),
                        Pt(kCy - kHandle), Pt(kCx - kRadius));
        PathInsertPoint(path, sp, -1, kSmoothPointFlag, Pt(kCy - kRadius), Pt(kCx - kHandle), Pt(kCy - kRadius),
                        Pt(kCx), Pt(kCy - kRadius), Pt(kCx + kHandle));
        PathInsertPoint(path, sp, -1, kSmoothPointFlag, Pt(kCy - kHandle), Pt(kCx + kRadius), Pt(kCy),
                        Pt(kCx + kRadius), Pt(kCy), Pt(kCx + kRadius));
        UpdatePathBounds(path);
        SetItemPath(box, path);
        InvalidateItemCaches(box, kChangeAll);
        return box;
    };
    // At 20 pt the lines are a pixel thick, at 48 pt nearly three.
    for (double size : {20.0, 48.0}) {
        SCOPED_TRACE(size);
        EraseShortRect(ShortRect{0, 0, kHeight, kWidth});
        Draw(arcBox(size, 0));
        const PixelSet plain = Ink(0, 0, kWidth, kHeight);
        ASSERT_GT(plain.size(), 300u);
        // The text's reach along the arc (in points from its start) and across it.
        double textStart = kRadius * 4, textEnd = 0, nearest = kRadius * 2, farthest = 0;
        auto along = [&](const Pixel& p) { return kRadius * std::atan2(kCy - p.second, kCx - p.first); };
        auto radius = [&](const Pixel& p) { return std::hypot(p.first - kCx, p.second - kCy); };
        for (const Pixel& p : plain) {
            textStart = std::min(textStart, along(p));
            textEnd = std::max(textEnd, along(p));
            nearest = std::min(nearest, radius(p));
            farthest = std::max(farthest, radius(p));
        }
        ASSERT_GT(textEnd, 100) << "the text runs along the arc";
        struct Case { const char* name; std::uint16_t style; bool whole; };
        std::vector<double> medians;
        for (const Case& c : {Case{"underline", kStyleUnderline, true}, Case{"strike-through", kStyleStrikeThrough, false}}) {
            SCOPED_TRACE(c.name);
            EraseShortRect(ShortRect{0, 0, kHeight, kWidth});
            Draw(arcBox(size, c.style));
            Save(std::string("on_curved_path_") + c.name + "_" + std::to_string(static_cast<int>(size)));
            const PixelSet styled = Ink(0, 0, kWidth, kHeight);
            std::vector<double> across;
            for (const Pixel& p : styled)
                if (!plain.count(p)) across.push_back(radius(p));
            ASSERT_GT(across.size(), 40u) << "the line is drawn";
            std::sort(across.begin(), across.end());
            const double median = across[across.size() / 2];
            medians.push_back(median);
            EXPECT_GT(median, nearest);
            EXPECT_LT(median, farthest);
            // Each piece runs straight under its glyph, as the glyph stands on
            // the tangent at its origin: on this tight bend the pieces of large
            // glyphs part from the circle by a few points at their ends.
            const double band = size > 40 ? size / 8 : 2.5;
            std::size_t far = 0;
            for (double r : across) far += std::fabs(r - median) > band;
            EXPECT_EQ(far, 0u) << "the line is a thin band along the path";
            // A line 2.7 pt thick: well over a pixel's ink for each point of its length.
            const double length = (textEnd - textStart) * median / kRadius;
            if (size > 40) { EXPECT_GT(static_cast<double>(across.size()), 1.6 * length) << "a thick line keeps its thickness"; }
            if (!c.whole || size > 40) continue;
            // Along the band (where descenders may cover the line) the ink never stops.
            std::vector<double> lineAt;
            for (const Pixel& p : styled)
                if (std::fabs(radius(p) - median) <= 1.5) lineAt.push_back(along(p) * median / kRadius);
            std::sort(lineAt.begin(), lineAt.end());
            double widest = 0;
            for (std::size_t i = 1; i < lineAt.size(); ++i) widest = std::max(widest, lineAt[i] - lineAt[i - 1]);
            EXPECT_LT(lineAt.front(), (textStart + 3) * median / kRadius) << "the line starts under the first glyph";
            EXPECT_LT(widest, 3) << "a stretch of the text has no line under it";
            EXPECT_GT(lineAt.back(), (textEnd - 12) * median / kRadius) << "the line reaches the last glyph";
        }
        // The glyphs stand upright on the arc: below is towards the centre.
        if (medians.size() == 2) { EXPECT_LT(medians[0] + 4, medians[1]) << "the underline is below the strike-through"; }
    }
}

// A rule under a paragraph of a turned box keeps its width.
TEST_F(TextDisplayTest, ARuleOfATurnedBoxKeepsItsWidth) {
    TextBoxRecord* box = TextBox(150, 150, 260, 60, "ruled\r", "Liberation Sans", 14);
    std::int32_t index = 0, start = 0;
    const std::int32_t format = FindParaRunAt(box->content, 0, &index, &start);
    ParaFormatRecord record{};
    ASSERT_TRUE(GetParaFormatRecord(slot_, format, &record));
    record.attributes.hjIndex = 0;
    record.attributes.flags |= 0x0040;  // rule below
    record.attributes.ruleBelow = ParaRule{Pt(4), 0, kColorBlue, kFixedOne, 0, 0, 0};
    bool added = false;
    const std::int32_t made = FindOrAddParaFormatIn(slot_, record, &added);
    ASSERT_GE(made, 0);
    ASSERT_EQ(SetParaRunFormat(box->content, 0, DerefStory(box->content)->length, made), 0);
    ReleaseParaFormatIn(slot_, made, false);
    ResetCurrentFormats();
    SetItemAngle(box, Pt(30));
    Draw(box);
    std::int32_t rule = -1;
    for (std::int32_t i = 0; i < box->lineCount; ++i)
        if (GetBoxLines(box)[i].kind == kLineRule) rule = i;
    ASSERT_GE(rule, 0);
    const LineRecord& L = GetBoxLines(box)[rule];
    std::size_t blue = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) blue += At(x, y) == 0xFF0000;
    Save("turned_rule");
    // A band 4 pt wide along the rule's length.
    const double area = 4 * FixedToDouble(L.right - L.left);
    EXPECT_NEAR(static_cast<double>(blue), area, area / 5);
}

// A greeked text path shows its bar along the path.
TEST_F(TextDisplayTest, AGreekedTextPathShowsItsBarAlongThePath) {
    DocumentSettings& settings = GetDocumentRecord(slot_)->settings;
    settings.displayFlags |= 0x0800;
    settings.greekBelow = Pt(24);
    TextBoxRecord* box = TextBox(0, 0, 10, 10, "Greeked along the path", "Liberation Sans", 20);
    box->shape = kShapeLine;
    box->geometry.ends[0] = {Pt(300), Pt(100)};
    box->geometry.ends[1] = {Pt(100), Pt(400)};
    InvalidateItemCaches(box, kChangeAll);
    Draw(box);
    ASSERT_TRUE(GetBoxLines(box)[0].flags & kLineGreeked);
    Save("on_path_greeked");
    const PixelSet ink = Ink(0, 0, kWidth, kHeight);
    ASSERT_GT(ink.size(), 100u);
    const double dx = 300, dy = -200, length = std::hypot(dx, dy);
    std::size_t far = 0;
    for (const Pixel& p : ink) {
        const double across = ((p.first - 100) * dy - (p.second - 300) * dx) / length;
        const double along = ((p.first - 100) * dx + (p.second - 300) * dy) / length;
        far += std::fabs(across) > 30 || along < -4 || along > length + 4;
    }
    EXPECT_EQ(far, 0u) << "the bar follows the path";
}

// The overflow mark of a text path stands on the path, turned as it runs there.
TEST_F(TextDisplayTest, TheOverflowMarkOfATextPathStandsOnThePath) {
    TextBoxRecord* box = TextBox(0, 0, 10, 10, "Much more text than the path can hold, on and on and on", "Liberation Sans", 20);
    box->shape = kShapeLine;
    box->geometry.ends[0] = {Pt(300), Pt(100)};
    box->geometry.ends[1] = {Pt(100), Pt(400)};
    InvalidateItemCaches(box, kChangeAll);
    Draw(box);
    ASSERT_EQ(GetBoxLines(box)[box->lineCount - 1].kind, kLineOverflow);
    Save("on_path_overflow");
    const double dx = 300, dy = -200, length = std::hypot(dx, dy);
    std::size_t red = 0, far = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (At(x, y) == 0x0000FF) {
                ++red;
                const double across = ((x - 100) * dy - (y - 300) * dx) / length;
                const double along = ((x - 100) * dx + (y - 300) * dy) / length;
                far += std::fabs(across) > 30 || along < -2 || along > length + 24;
            }
    EXPECT_GT(red, 20u) << "the mark is drawn";
    EXPECT_EQ(far, 0u) << "on the path";
}

}  // namespace

namespace {

TEST_F(TextDisplayTest, EveryStyleDrawsItsMark) {
    const std::string text = "Styled";
    // The plain rendering the styles are compared with.
    TextBoxRecord* plainBox = TextBox(40, 20, 300, 60, text, "Liberation Sans", 30);
    Draw(plainBox);
    const PixelSet plain = Ink(0, 0, kWidth, kHeight);
    TextColumns columns;
    SetupTextColumns(plainBox, &columns);
    const int baseline = MapFixedCoordToView(columns.frame.top + GetBoxLines(plainBox)[0].baseline);
    const int left = MapFixedCoordToView(columns.frame.left), right = MapFixedCoordToView(columns.frame.left + GetBoxLines(plainBox)[0].right);
    auto rowInk = [&](const PixelSet& ink, int y) {
        int n = 0;
        for (int x = left; x < right; ++x) n += ink.count({x, y}) > 0;
        return n;
    };
    struct Case {
        const char* name;
        std::uint16_t style;
        std::function<void(const PixelSet&)> check;
    };
    const Case cases[] = {
        {"underline", kStyleUnderline,
         [&](const PixelSet& ink) {
             int full = 0;
             for (int y = baseline + 1; y < baseline + 8; ++y) full = std::max(full, rowInk(ink, y));
             EXPECT_GT(full, (right - left) * 9 / 10) << "a line under the whole word";
         }},
        {"strike-through", kStyleStrikeThrough,
         [&](const PixelSet& ink) {
             int full = 0;
             for (int y = baseline - 14; y < baseline - 4; ++y) full = std::max(full, rowInk(ink, y));
             EXPECT_GT(full, (right - left) * 9 / 10) << "a line through the whole word";
         }},
        {"outline", kStyleOutline,
         [&](const PixelSet& ink) {
             std::size_t hollow = 0, ring = 0;
             for (const Pixel& p : plain) hollow += !ink.count(p);
             for (const Pixel& p : ink) ring += !plain.count(p);
             EXPECT_GT(hollow, plain.size() / 2) << "the glyphs are white inside";
             EXPECT_GT(ring, plain.size() / 2) << "a ring around them";
         }},
        {"shadow", kStyleShadow,
         [&](const PixelSet& ink) {
             std::size_t grey = 0;
             for (const Pixel& p : ink) grey += At(p.first, p.second) == 0x808080;
             EXPECT_GT(grey, plain.size() / 8) << "a grey shadow beside the glyphs";
             for (const Pixel& p : plain) EXPECT_EQ(At(p.first, p.second), 0u) << "the glyphs on top";
         }},
        {"all caps", kStyleAllCaps,
         [&](const PixelSet& ink) { EXPECT_FALSE(ink == plain); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EraseShortRect(ShortRect{0, 0, kWidth, kHeight});
        TextBoxRecord* box = TextBox(40, 20, 300, 60, text, "Liberation Sans", 30, c.style);
        Draw(box);
        c.check(Ink(0, 0, kWidth, kHeight));
        Save(std::string("style_") + c.name);
    }
}


// Small capitals are capitals drawn at the document's small-cap size, at
// the widths the composer gave them.
TEST_F(TextDisplayTest, SmallCapsAreCapitalsAtTheSmallCapSize) {
    GetDocumentRecord(slot_)->settings.smallCaps[0] = 0xC000;  // 75 % tall
    GetDocumentRecord(slot_)->settings.smallCaps[1] = 0xC000;  // 75 % wide
    auto extent = [&](const std::string& text, std::uint16_t style) {
        EraseShortRect(ShortRect{0, 0, kWidth, kHeight});
        TextBoxRecord* box = TextBox(40, 20, 400, 80, text, "Liberation Sans", 40, style);
        Draw(box);
        const PixelSet ink = Ink(0, 0, kWidth, kHeight);
        int top = kHeight, bottom = 0, left = kWidth, right = 0;
        for (const Pixel& p : ink) {
            top = std::min(top, p.second);
            bottom = std::max(bottom, p.second + 1);
            left = std::min(left, p.first);
            right = std::max(right, p.first + 1);
        }
        return std::pair<int, int>{bottom - top, right - left};
    };
    const auto capitals = extent("HHHH", 0);
    const auto small = extent("hhhh", kStyleSmallCaps);
    Save("style_small caps");
    EXPECT_NEAR(small.first, capitals.first * 0.75, 2.0) << "three quarters as tall";
    EXPECT_NEAR(small.second, capitals.second * 0.75, 3.0) << "three quarters as wide, as composed";
}

}  // namespace

namespace {

// The text of a curved path stands with its baseline on the path's
// baseline (the path moved by the text's alignment): capitals without
// descenders rest on it, and every pixel drawn lies within the box's
// bounds, which are taken about that baseline.
TEST_F(TextDisplayTest, TextOnACurvedPathRestsOnItsBaseline) {
    constexpr double kCx = 250, kCy = 300, kRadius = 150, kHandle = 150 * 0.5523;
    for (const std::uint8_t alignment : {0, 1, 2}) {
        SCOPED_TRACE(static_cast<int>(alignment));
        TextBoxRecord* box = TextBox(0, 0, 10, 10, "ALONG THE ARC", "Liberation Sans", 20);
        box->shape = kShapePathLine;
        box->textPathTextAlignment = alignment;
        Handle path = NewEmptyPath();
        PathData(path)->flags &= static_cast<std::uint16_t>(~kPathClosed);
        const std::int16_t sp = PathAddSubPath(path, kSubPathBezier | kSubPathHasFlags);
        PathInsertPoint(path, sp, -1, kSmoothPointFlag, Pt(kCy), Pt(kCx - kRadius), Pt(kCy), Pt(kCx - kRadius),
                        Pt(kCy - kHandle), Pt(kCx - kRadius));
        PathInsertPoint(path, sp, -1, kSmoothPointFlag, Pt(kCy - kRadius), Pt(kCx - kHandle), Pt(kCy - kRadius),
                        Pt(kCx), Pt(kCy - kRadius), Pt(kCx + kHandle));
        PathInsertPoint(path, sp, -1, kSmoothPointFlag, Pt(kCy - kHandle), Pt(kCx + kRadius), Pt(kCy),
                        Pt(kCx + kRadius), Pt(kCy), Pt(kCx + kRadius));
        UpdatePathBounds(path);
        SetItemPath(box, path);
        InvalidateItemCaches(box, kChangeAll);
        EraseShortRect(ShortRect{0, 0, kWidth, kHeight});
        Draw(box);
        Save("on_its_baseline_" + std::to_string(alignment));
        const PixelSet ink = Ink(0, 0, kWidth, kHeight);
        ASSERT_GT(ink.size(), 300u);
        // The baseline path lies the alignment's offset from the path (inwards when negative).
        const double baseline = kRadius + FixedToDouble(box->textPathBaseline);
        double nearest = kRadius * 2;
        for (const Pixel& p : ink) nearest = std::min(nearest, std::hypot(p.first + 0.5 - kCx, p.second + 0.5 - kCy));
        EXPECT_NEAR(nearest, baseline, 2.0) << "the capitals rest on the baseline";
        ShortRect bounds{};
        GetItemScreenRect(box, &bounds, false, 2);
        std::size_t outside = 0;
        for (const Pixel& p : ink)
            outside += p.first < bounds.left || p.first >= bounds.right || p.second < bounds.top || p.second >= bounds.bottom;
        EXPECT_EQ(outside, 0u) << "the text lies within the box's bounds";
    }
}

}  // namespace
