// Text boxes on a PostScript page: the composed lines come out as text runs
// that Ghostscript shows where the screen draws the same box, upright,
// turned, on a path and styled, and the resource survey writes none of it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "colour/blends.h"
#include "colour/colour_entries.h"
#include "colour/colour_helpers.h"
#include "colour/colour_list.h"
#include "colour/default_colours.h"
#include "colour/print_settings.h"
#include "geometry/paths/path_builder.h"
#include "geometry/paths/path_record.h"
#include "model/group.h"
#include "model/item_list.h"
#include "model/item_outline.h"
#include "model/item_services.h"
#include "model/outline_settings.h"
#include "model/tagged_data.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/outline_path.h"
#include "pictures/picture_box.h"
#include "pictures/picture_display.h"
#include "pictures/picture_file.h"
#include "pictures/picture_import.h"
#include "platform/transform.h"
#include "print/item_drawing.h"
#include "print/postscript_drawing.h"
#include "print/postscript_text.h"
#include "model/selection.h"
#include "text/story.h"
#include "typography/list_building.h"
#include "system/draw/metafile.h"
#include "tests/platform/metafile_builder.h"
#include "tests/print/ps_drawing_port.h"
#include "tests/print/ps_job_fixture.h"
#include "tests/text/display_fixture.h"

namespace {

constexpr std::uint16_t kTransparentBackground = 0x0001;

// A rectangle item of the kind at the front of the spread.
ItemRecord* AddItem(SpreadRecord* spread, std::uint8_t kind, FixedRect rect) {
    ItemRecord* item = AllocItemRecord(kind, true);
    if (!item) return nullptr;
    item->kind = kind;
    item->shape = kShapeRectangle;
    item->geometry.box = rect;
    item->itemNumber = ++CurrentDocument->settings.itemCounter;
    RelinkItemAfter(item, spread);
    return item;
}

class PsTextBoxes : public psjob::PsJobOn<TextDisplayTest> {
protected:
    using Job = psjob::PsJobOn<TextDisplayTest>;
    static constexpr int kPageWidth = Job::kWidth, kPageHeight = Job::kHeight;

    void TearDown() override {
        PrintDeviceKind() = kDeviceScreen;
        Job::TearDown();
    }
    // The box printed alone on a page.
    std::string Printed(TextBoxRecord* box) {
        Take();
        ForgetPsFont();
        PrintOnPage(std::vector<TextBoxRecord*>{box});
        return Take();
    }
    // Pixels of one set farther than two pixels from every pixel of the other.
    static std::size_t Far(const PixelSet& from, const PixelSet& to) {
        std::size_t far = 0;
        for (const Pixel& p : from) {
            bool near = false;
            for (int dy = -2; dy <= 2 && !near; ++dy)
                for (int dx = -2; dx <= 2 && !near; ++dx) near = to.count({p.first + dx, p.second + dy}) != 0;
            far += !near;
        }
        return far;
    }
};

TEST_F(PsTextBoxes, TextPrintsWhereTheScreenDrawsIt) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    constexpr int kDpi = 150;
    struct Case {
        const char* name;
        double angle;
        bool onPath;
        std::uint16_t style;
        const char* text = "Vennar prints this";
        std::uint8_t alignment = 0;
        Fixed track = 0;
    };
    // A justified line puts its extra width on its spaces and a tracked
    // one on every character, as composition did: the words stand where
    // the screen draws them, the underline under them.
    constexpr const char* kTwoLines = "Vennar prints a justified line over two";
    constexpr const char* kTwoNbsp = "Vennar\xA0prints\xA0" "a justified line over two";
    const Case cases[] = {
        {"upright", 0, false, 0},
        {"turned", 20, false, 0},
        {"on_a_path", 0, true, 0},
        {"bold_underlined", 0, false, kStyleBold | kStyleUnderline},
        // The lines follow the glyphs along the path, a piece under each.
        {"underlined_on_a_path", 0, true, kStyleUnderline},
        {"struck_on_a_path", 0, true, kStyleStrikeThrough},
        {"justified", 0, false, 0, kTwoLines, 3},
        {"justified_underlined", 0, false, kStyleUnderline, kTwoLines, 3},
        {"tracked", 0, false, 0, "Vennar tracks", 0, Pt(20)},
        {"tracked_justified", 0, false, 0, kTwoLines, 3, Pt(10)},
        // Non-breaking spaces that count as word spaces take the space
        // extra of the justification like the spaces do.
        {"justified_nbsp", 0, false, 0, kTwoNbsp, 3},
        {"justified_nbsp_underlined", 0, false, kStyleUnderline, kTwoNbsp, 3},
        // Lower-case letters print as capitals at the small-cap size.
        {"small_caps", 0, false, kStyleSmallCaps, "Vennar prints this"},
        {"small_caps_on_a_path", 0, true, kStyleSmallCaps, "Vennar prints this"},
        // A shadowed run keeps its shadow whatever its spacing.
        {"shadow", 0, false, kStyleShadow, "Vennar prints this"},
        {"shadow_tracked", 0, false, kStyleShadow, "Vennar tracks", 0, Pt(20)},
        {"shadow_justified", 0, false, kStyleShadow, kTwoLines, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetCurrentPort(&port_);
        EraseShortRect(ShortRect{0, 0, TextDisplayTest::kHeight, TextDisplayTest::kWidth});
        TextBoxRecord* box = TextBox(20, 10, 170, 80, c.text, "Liberation Sans", 18, c.style);
        box->flags |= kTransparentBackground;
        if (c.alignment) Paragraphs(box, [&](ParaAttributeSet& p) { p.alignment = c.alignment; });
        if (c.track) {
            const std::int32_t length = std::int32_t(std::strlen(c.text));
            Format(box, 0, length, [&](CharAttributeSet& a) { a.track = c.track; });
        }
        if (c.angle != 0) SetItemAngle(box, Pt(c.angle));
        if (c.onPath) {
            box->shape = kShapeLine;
            box->geometry.ends[0] = {Pt(100), Pt(10)};
            box->geometry.ends[1] = {Pt(40), Pt(190)};
            InvalidateItemCaches(box, kChangeAll);
        }
        {
            // The screen at the printer's resolution: 150 dpi is the view at 150/72.
            const ScopedItemViewScale scale(FixedRatio(kDpi, 72));
            Draw(box);
        }
        const PixelSet screen = Ink(0, 0, kPageWidth * kDpi / 72, kPageHeight * kDpi / 72);
        ASSERT_GT(screen.size(), 800u);
        const std::string job = Printed(box);
        const bool smallCaps = c.style & kStyleSmallCaps;
        EXPECT_NE(job.find(c.onPath || smallCaps ? "(V)" : "(Vennar"), std::string::npos) << "the text goes out as strings";
        const psjob::Rendered r = psjob::RunGhostscript(job, "pgmraw", kPageWidth, kPageHeight,
                                                        std::string("text_box_") + c.name, kDpi);
        ASSERT_EQ(r.status, 0) << r.messages;
        EXPECT_EQ(r.messages, "");
        ASSERT_EQ(r.width, kPageWidth * kDpi / 72);
        PixelSet printed;
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x)
                if (r.At(x, y) < 128) printed.insert({x, y});
        Save(std::string("text_box_") + c.name);
        EXPECT_GT(printed.size(), screen.size() * 7 / 10) << "see test-output/text_box_" << c.name << ".ps";
        EXPECT_LT(Far(printed, screen), printed.size() / 50 + 1);
        EXPECT_LT(Far(screen, printed), screen.size() / 50 + 1);
        psjob::ExpectRefereed(job, kPageWidth, kPageHeight);
    }
}

TEST_F(PsTextBoxes, NaturalRunsAreShownPlainAndTrackedRunsAreFitted) {
    struct Case {
        const char* name;
        Fixed track;
        const char* shown;
    };
    // A run at its glyphs' own widths and the spacing in force is shown
    // with that spacing: the space extra of the H&J's word spacing alone
    // (Y), and with tracking the character extra too (Q).
    const Case cases[] = {{"natural", 0, "32 (Vennar)Y"}, {"tracked", Pt(0.5), "32 .04 0 (Vennar)Q"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextBoxRecord* box = TextBox(20, 10, 240, 40, "Vennar prints this", "Liberation Sans", 18);
        if (c.track)
            Format(box, 0, 18, [&](CharAttributeSet& a) { a.track = c.track; });
        const std::string job = Printed(box);
        EXPECT_NE(job.find(c.shown), std::string::npos) << job.substr(job.rfind("setchc"));
    }
}

TEST_F(PsTextBoxes, StrikeThroughFollowsTheDocumentSettings) {
    struct Case {
        const char* name;
        bool standard;  // layout flag bit 10: the standard single line
        Fixed positions[2], thicknesses[2];
        std::uint32_t absoluteBits;  // option flag bits 2 and 3
        const char* strikes;         // the strik lines written
    };
    // The reference height r is three times the invisibles height (10.02
    // here, the baseline at 37.28): a line stands r x its height above the
    // baseline, its thickness scaled by r unless marked absolute. New
    // documents keep the standard line, a third up and 1 pt thick,
    // whatever the four values hold.
    const Case cases[] = {
        {"standard", true, {Pt(0.5), Pt(0.2)}, {Pt(2), Pt(3)}, 0xC, "51.01 0 11 33.94 1 strik;"},
        {"one_relative", false, {Pt(0.5), 0}, {Pt(0.1), Pt(3)}, 0, "51.01 0 11 32.27 1.01 strik;"},
        {"one_absolute", false, {Pt(0.25), 0}, {Pt(2), Pt(3)}, 0x4, "51.01 0 11 34.78 2 strik;"},
        {"two_mixed", false, {Pt(0.5), Pt(0.2)}, {Pt(2), Pt(0.1)}, 0x4,
         "51.01 0 11 32.27 2 strik;51.01 0 11 35.28 1.01 strik;"},
        {"two_second_absolute", false, {Pt(0.5), Pt(0.2)}, {Pt(0.1), Pt(3)}, 0x8,
         "51.01 0 11 32.27 1.01 strik;51.01 0 11 35.28 3 strik;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentSettings& settings = CurrentDocument->settings;
        settings.layoutFlags = std::uint16_t(c.standard ? settings.layoutFlags | 0x0400 : settings.layoutFlags & ~0x0400);
        settings.optionFlags = (settings.optionFlags & ~0xCu) | c.absoluteBits;
        const Fixed values[4] = {c.positions[0], c.positions[1], c.thicknesses[0], c.thicknesses[1]};
        std::memcpy(reinterpret_cast<std::uint8_t*>(&settings) + 212, values, sizeof values);
        TextBoxRecord* box = TextBox(20, 10, 240, 40, "Struck", "Liberation Sans", 18, kStyleStrikeThrough);
        const std::string job = Printed(box);
        std::string strikes;
        // The lines after the box's text set-up: the prolog defines strik.
        for (std::size_t at = job.find("strik", job.rfind("setchc")); at != std::string::npos;
             at = job.find("strik", at + 1)) {
            const std::size_t from = job.rfind('\n', at) + 1;
            strikes += job.substr(from, at + 5 - from) + ";";
        }
        EXPECT_EQ(strikes, c.strikes);
    }
}

TEST_F(PsTextBoxes, ParagraphRulesPrintUnderTheirLines) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    for (double angle : {0.0, 15.0}) {
        SCOPED_TRACE(angle);
        SetCurrentPort(&port_);
        EraseShortRect(ShortRect{0, 0, TextDisplayTest::kHeight, TextDisplayTest::kWidth});
        TextBoxRecord* box = TextBox(20, 10, 170, 60, "ruled\r", "Liberation Sans", 14);
        box->flags |= kTransparentBackground;
        Paragraphs(box, [](ParaAttributeSet& p) {
            p.flags |= kParaRuleBelow;
            p.ruleBelow.width = Pt(3);
            p.ruleBelow.color = kColorBlack;
            p.ruleBelow.shade = kFixedOne;
            p.ruleBelow.offset = Pt(6);
        });
        if (angle != 0) SetItemAngle(box, Pt(angle));
        Draw(box);
        const std::string name = angle == 0 ? "text_box_rule" : "text_box_rule_turned";
        Save(name);
        const PixelSet screen = Ink(0, 0, kPageWidth, kPageHeight);
        const std::string job = Printed(box);
        const psjob::Rendered r = psjob::RunGhostscript(job, "pgmraw", kPageWidth, kPageHeight, name);
        ASSERT_EQ(r.status, 0) << r.messages;
        PixelSet printed;
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x)
                if (r.At(x, y) < 128) printed.insert({x, y});
        EXPECT_GT(printed.size(), screen.size() * 8 / 10);
        EXPECT_LT(Far(printed, screen), printed.size() / 50 + 1);
        EXPECT_LT(Far(screen, printed), screen.size() / 50 + 1) << "the rule is printed";
    }
}

// A dashed or striped rule prints in its style, as the screen draws it:
// gaps along a dotted rule, paper between the stripes of a double one.
TEST_F(PsTextBoxes, ARulePrintsInItsDashOrStripeStyle) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    struct Case {
        const char* name;
        std::uint16_t style;
        bool onPath;
        bool gapsAlong, gapAcross;
    };
    const Case cases[] = {
        {"solid", 0, false, false, false},
        {"dashed", 1, false, true, false},
        {"double", 5, false, false, true},
        {"dashed_on_a_path", 1, true, true, false},
        {"double_on_a_path", 5, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextBoxRecord* box = TextBox(20, 10, 170, 60, "ruled\r", "Liberation Sans", 14);
        box->flags |= kTransparentBackground;
        if (c.onPath) {
            // Straight across the page: the rule's centre stays on one row.
            box->shape = kShapeLine;
            box->geometry.ends[0] = {Pt(60), Pt(20)};
            box->geometry.ends[1] = {Pt(60), Pt(190)};
            InvalidateItemCaches(box, kChangeAll);
        }
        Paragraphs(box, [&](ParaAttributeSet& p) {
            p.flags |= kParaRuleBelow;
            p.ruleBelow.width = Pt(6);
            p.ruleBelow.style = c.style;
            p.ruleBelow.color = kColorBlack;
            p.ruleBelow.shade = kFixedOne;
            p.ruleBelow.offset = Pt(8);
        });
        ComposeBox(box);
        std::int32_t rule = -1;
        for (std::int32_t i = 0; i < box->lineCount; ++i)
            if (GetBoxLines(box)[i].kind == kLineRule) rule = i;
        ASSERT_GE(rule, 0);
        const LineRecord L = GetBoxLines(box)[rule];
        TextColumns columns;
        SetupTextColumns(box, &columns);
        auto onPage = [&](Fixed v, Fixed h) {
            if (!c.onPath) return FixedPoint{v, h};
            TransformRecord t{};
            GetItemGeometryHooks().textPathTransform(box, h, &t);
            return TransformPoint(v, h, &t);
        };
        // Along the path the frame is raised to put the text's baseline on the path.
        const Fixed centre = columns.frame.top - TextPathBaselineDepth(box) + L.baseline;
        const FixedPoint a = onPage(centre, columns.frame.left + L.left);
        const FixedPoint b = onPage(centre, columns.frame.left + L.right);
        const int v = MapFixedCoordToView(a.v);
        const int h0 = std::min(MapFixedCoordToView(a.h), MapFixedCoordToView(b.h)) + 2;
        // Short of the end, where a path's overflow mark may stand.
        const int h1 = std::max(MapFixedCoordToView(a.h), MapFixedCoordToView(b.h)) - (c.onPath ? 14 : 2);
        const std::string job = Printed(box);
        const std::string name = std::string("text_box_rule_") + c.name;
        const psjob::Rendered r = psjob::RunGhostscript(job, "pgmraw", kPageWidth, kPageHeight, name);
        ASSERT_EQ(r.status, 0) << r.messages;
        EXPECT_EQ(r.messages, "");
        auto ink = [&](int x, int y) { return r.At(x, y) < 128; };
        // Along the rule, a pixel above its centre line (between the
        // stripes of a double rule lies paper).
        int black = 0, white = 0;
        for (int x = h0; x < h1; ++x) (ink(x, v - 2) ? black : white)++;
        EXPECT_GT(black, 0) << "see test-output/" << name << ".ps";
        EXPECT_EQ(white > 0, c.gapsAlong) << black << " black, " << white << " white along";
        const int h = (h0 + h1) / 2;
        int changes = 0;
        for (int y = v - 6; y < v + 6; ++y) changes += ink(h, y) != ink(h, y + 1);
        EXPECT_EQ(changes > 2, c.gapAcross) << changes << " changes across";
        psjob::ExpectRefereed(job, kPageWidth, kPageHeight);
    }
}

// A page of every kind of box and line this printing draws, each in its
// shape, colour, frame and text styles, printed in grey and in colour: the
// rendering stays within a pixel of the screen's drawing of the same items.
TEST_F(PsTextBoxes, ATripPageMatchesItsScreenDrawing) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    InstallPictureDisplay();
    InitBlendStyles();
    if (CurrentDocument->colorList == kNoHandle) CurrentDocument->colorList = NewDocumentColorList();
    std::vector<ItemRecord*> items;
    const auto box = [&](double top, double left, double width, double depth, const std::string& text,
                         std::uint8_t shape, std::uint16_t background, double shade, double frame,
                         std::uint16_t style = 0) {
        TextBoxRecord* b = TextBox(top, left, width, depth, text, "Liberation Sans", 10, style);
        b->shape = shape;
        b->cornerRadius = Pt(6);
        b->backgroundColor = background;
        b->backgroundShade = static_cast<std::uint32_t>(Pt(shade));
        b->frameWidth = Pt(frame);
        b->frameColor = kColorBlack;
        b->frameShade = static_cast<std::uint32_t>(kFixedOne);
        InvalidateItemCaches(b, kChangeAll);
        items.push_back(b);
        return b;
    };
    const auto line = [&](double v0, double h0, double v1, double h1, double width, std::uint16_t style,
                          const std::string& text = "") {
        TextBoxRecord* l = box(0, 0, 10, 10, text, kShapeLine, 0, 0, width);
        l->geometry.ends[0] = {Pt(v0), Pt(h0)};
        l->geometry.ends[1] = {Pt(v1), Pt(h1)};
        l->frameStyle = style;
        l->flags |= kTransparentBackground;
        InvalidateItemCaches(l, kChangeAll);
    };
    // The rectangle's background blends from magenta into yellow.
    TextBoxRecord* blended = box(6, 6, 60, 34, "", kShapeRectangle, kColorMagenta, 1, 2);
    {
        const BlendAttachment blend{0, kLinearBlendStyleId, 3, 2, kColorYellow, kFixedOne, 0, 0};
        Handle data = kNoHandle;
        ASSERT_EQ(CopyBytesToNewHandle(&blend, &data, sizeof blend), 0);
        ASSERT_EQ(SetTaggedData(TaggedItem(blended), kTaggedItem, kBlendTag, data), kTaggedDone);
        ASSERT_TRUE(GetItemBlend(blended, nullptr));
    }
    box(6, 72, 60, 34, "", kShapeOval, kColorCyan, 0.5, 3);
    box(6, 138, 56, 34, "", kShapeRoundedRect, kColorYellow, 0.8, 1);
    TextBoxRecord* dashed = box(46, 6, 60, 30, "Dashes", kShapeRectangle, kColorWhite, 0, 3);
    dashed->frameStyle = 3;
    InvalidateItemCaches(dashed, kChangeAll);
    TextBoxRecord* boldItalic =
        box(46, 72, 120, 16, "Bold italic", kShapeRectangle, kColorWhite, 0, 0, kStyleBold | kStyleItalic);
    TextBoxRecord* underlined = box(62, 72, 120, 16, "Underlined", kShapeRectangle, kColorWhite, 0, 0, kStyleUnderline);
    // The two text boxes are grouped: a group draws through its members.
    GroupRecord* group = NewGroupItem(GetSpreadByIndex(1));
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(AddItemToGroup(boldItalic, false));
    ASSERT_TRUE(AddItemToGroup(underlined, false));
    UpdateGroupGeometry(group);
    SetCurrentItem(nullptr);
    items.push_back(group);
    TextBoxRecord* turned = box(80, 120, 70, 16, "Turned", kShapeRectangle, kColorWhite, 0, 0);
    turned->flags |= kTransparentBackground;
    SetItemAngle(turned, Pt(25));
    line(90, 6, 90, 100, 1, 0);
    line(100, 6, 100, 100, 4, 0);
    line(112, 6, 112, 100, 4, 3);
    line(110, 110, 60, 195, 0, 0, "On a path");
    // A bitmap and a metafile picture, right of the grouped text.
    const auto picture = [&](double left, Handle content, std::uint32_t type, const char* name) {
        auto* p = AsPictureBox(AddItem(GetSpreadByIndex(1), kItemPictureBox, FixedRect{Pt(44), Pt(left), Pt(60), Pt(left + 16)}));
        p->flags |= kTransparentBackground;
        p->frameWidth = 0;
        p->content = content;
        PictureFileRecordHead head{};
        head.fileType = type;
        head.boundsBottom = IntToFixed(16);
        head.boundsRight = IntToFixed(16);
        p->pictureRecord = NewPictureFileRecord(head, name);
        ResetPictureFieldsForImport(p);
        if (type == kPictureTypeBmp) LoadPictureData(p, 0);
        items.push_back(p);
    };
    {
        // A 1-bit bitmap whose left half is black.
        constexpr int kSide = 16, kRow = 4;
        std::vector<std::uint8_t> dib(40 + 8 + kRow * kSide, 0);
        const std::int32_t fields[] = {40, kSide, kSide};
        std::memcpy(dib.data(), fields, sizeof fields);
        const std::uint16_t planesBits[] = {1, 1};
        std::memcpy(dib.data() + 12, planesBits, sizeof planesBits);
        const std::uint8_t palette[8] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};
        std::memcpy(dib.data() + 40, palette, sizeof palette);
        for (int y = 0; y < kSide; ++y) dib[48 + std::size_t(y * kRow) + 1] = 0xFF;
        picture(126, MakePictureDataFromPackedDib(dib.data(), dib.size()), kPictureTypeBmp, "/p/trip.bmp");
        // A metafile of a black triangle.
        MetafileBuilder m;
        m.objects = 2;
        m.Brush(sys::MakeColorRef(0, 0, 0)).Select(0).Pen(sys::MakeColorRef(0, 0, 0)).Select(1);
        m.Record(sys::kMetaPolygon, {3, 0, 16, 8, 0, 16, 16});
        picture(148, MakeMetafilePicture(m.Bytes(), ShortRect{0, 0, 16, 16}), kPictureTypeWmf, "/p/trip.wmf");
    }
    {
        // A Bezier box: a closed cubic curve, flattened as the geometry keeps it.
        ItemRecord* curve = AddItem(GetSpreadByIndex(1), kItemPlain, FixedRect{Pt(44), Pt(170), Pt(60), Pt(192)});
        curve->shape = kShapePathBox;
        curve->backgroundColor = kColorCyan;
        curve->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
        curve->frameWidth = Pt(1);
        curve->frameColor = kColorBlack;
        curve->frameShade = static_cast<std::uint32_t>(kFixedOne);
        std::vector<FixedPoint> points;
        const double p[4][2] = {{170, 60}, {170, 36}, {192, 44}, {192, 60}};  // h, v
        for (int i = 0; i <= 24; ++i) {
            const double t = i / 24.0, u = 1 - t;
            const double h = u * u * u * p[0][0] + 3 * u * u * t * p[1][0] + 3 * u * t * t * p[2][0] + t * t * t * p[3][0];
            const double v = u * u * u * p[0][1] + 3 * u * u * t * p[1][1] + 3 * u * t * t * p[2][1] + t * t * t * p[3][1];
            points.push_back({Pt(v), Pt(h)});
        }
        points.push_back(points.front());
        Handle path = NewEmptyPath();
        PathAddSubPathWithPoints(path, points.data(), std::int16_t(points.size()), std::int16_t(points.size()), 0, 0);
        PathData(path)->flags |= kPathClosed;
        UpdatePathBounds(path);
        SetItemPath(curve, path);
        InvalidateItemCaches(curve, kChangeAll);
        items.push_back(curve);
    }

    // Grey, colour, and the magenta plate of a separated page.
    for (const int pass : {0, 1, 2}) {
        const bool colour = pass == 1, plate = pass == 2;
        SCOPED_TRACE(pass);
        SetCurrentPort(&port_);
        EraseShortRect(ShortRect{0, 0, TextDisplayTest::kHeight, TextDisplayTest::kWidth});
        for (ItemRecord* item : items) DrawItemForOutput(item, false, 0);
        const std::string name = plate ? "trip_page_magenta" : colour ? "trip_page_colour" : "trip_page_grey";
        Save(name);
        Take();
        ForgetPsFont();
        SetColourOutput(colour);
        // The grey page in Grayscale, each colour at its grey as the screen shows it.
        if (!colour && !plate) SetOutputFlags(kPortrait | kJobGreyConversion);
        if (plate) {
            SetOutputFlags(kPortrait | kPsOutputSeparations);
            GetColorPrintState().plate = 6;
            GetColorPrintState().printFlags |= 4u;
        }
        PrintOnPage(items);
        const std::string job = Take();
        SetOutputFlags(kPortrait);
        if (plate) {
            GetColorPrintState().plate = -1;
            GetColorPrintState().printFlags &= ~4u;
        }
        const psjob::Rendered r = psjob::RunGhostscript(job, colour ? "ppmraw" : "pgmraw", kPageWidth, kPageHeight, name);
        ASSERT_EQ(r.status, 0) << r.messages;
        EXPECT_EQ(r.messages, "");
        ASSERT_EQ(r.width, kPageWidth);
        int differing = 0;
        for (int y = 0; y < kPageHeight; ++y)
            for (int x = 0; x < kPageWidth; ++x) {
                const sys::ColorRef p = At(x, y);
                const int rgb[3] = {int(p & 0xFF), int((p >> 8) & 0xFF), int((p >> 16) & 0xFF)};
                int grey = (2 * rgb[0] + 5 * rgb[1] + rgb[2]) / 8;
                if (plate) {
                    // The magenta ink the screen's colour takes, less the black it shares.
                    const int black = 255 - std::max({rgb[0], rgb[1], rgb[2]});
                    grey = 255 - ((255 - rgb[1]) - black);
                }
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy)
                    for (int dx = -1; dx <= 1 && !near; ++dx) {
                        const int px = x + dx, py = y + dy;
                        if (px < 0 || py < 0 || px >= kPageWidth || py >= kPageHeight) continue;
                        if (!colour) {
                            near = std::abs(grey - r.At(px, py)) <= 64;
                        } else {
                            near = true;
                            for (int c = 0; c < 3; ++c) near = near && std::abs(rgb[c] - r.At(px, py, c)) <= 64;
                        }
                    }
                differing += !near;
            }
        EXPECT_LT(differing, kPageWidth * kPageHeight / 100)
            << "see test-output/" << name << ".ps and text_display/" << name << ".png";
        psjob::ExpectRefereed(job, kPageWidth, kPageHeight);
    }
}

// On the magenta plate black leaves nothing and registration prints in
// full, boxes and text alike, and a box of the spot colour Red prints only
// on the Red plate.
TEST_F(PsTextBoxes, RegistrationPrintsOnEveryPlateAndBlackAndSpotsOnlyOnTheirOwn) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    ASSERT_NE(GetColorAttribute(GetCurrentColorList(), kColorRed, 1), 0u) << "Red is a spot colour";
    for (const std::int16_t onPlate : {std::int16_t(kColorMagenta), std::int16_t(kColorRed)}) {
        SCOPED_TRACE(onPlate);
        struct Box {
            std::uint16_t colour;
            int h;
            bool inked;
        };
        const bool red = onPlate == kColorRed;
        const Box boxes[] = {{kColorBlack, 10, false}, {kColorRegistration, 70, true}, {kColorRed, 130, red}};
        std::vector<TextBoxRecord*> items;
        for (const Box& b : boxes) {
            TextBoxRecord* box = TextBox(10, b.h, 50, 40, "", "Liberation Sans", 18);
            box->backgroundColor = b.colour;
            box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
            items.push_back(box);
            if (b.colour == kColorRed) continue;
            TextBoxRecord* text = TextBox(70, b.h, 60, 30, "Mg", "Liberation Sans", 24, 0, b.colour);
            text->flags |= kTransparentBackground;
            items.push_back(text);
        }
        for (TextBoxRecord* item : items) ComposeBox(item);
        InstallPostScriptColorHooks();
        Take();
        ForgetPsFont();
        SetOutputFlags(kPortrait | kPsOutputSeparations);
        GetColorPrintState().plate = onPlate;
        GetColorPrintState().printFlags |= 4u;
        PrintOnPage(items);
        SetOutputFlags(kPortrait);
        GetColorPrintState().plate = -1;
        GetColorPrintState().printFlags &= ~4u;
        SetPsColorHooks({});
        const psjob::Rendered r = psjob::RunGhostscript(Take(), "pgmraw", kPageWidth, kPageHeight, red ? "red_plate" : "magenta_plate");
        ASSERT_EQ(r.status, 0) << r.messages;
        for (const Box& b : boxes) {
            SCOPED_TRACE(b.colour);
            int text = 0;
            for (int y = 70; y < 100; ++y)
                for (int x = b.h; x < b.h + 60; ++x) text += r.At(x, y) < 128;
            EXPECT_EQ(r.At(b.h + 25, 30) < 128, b.inked) << "the box";
            if (b.colour != kColorRed) { EXPECT_EQ(text > 50, b.inked) << "the text: " << text; }
        }
    }
}

TEST_F(PsTextBoxes, TextGreekedOnTheScreenPrintsItsCharacters) {
    TextBoxRecord* box = TextBox(20, 10, 170, 40, "Small on screen", "Liberation Sans", 18);
    box->flags |= kTransparentBackground;
    CurrentDocument->settings.viewScale = kFixedOne / 10;
    SetCurrentPort(&port_);
    ComposeBox(box);
    CurrentDocument->settings.viewScale = kFixedOne;
    ASSERT_GT(box->lineCount, 0);
    ASSERT_TRUE(GetBoxLines(box)[0].flags & kLineGreeked) << "composed at 10 %, the line is greeked";
    const std::string job = Printed(box);
    EXPECT_NE(job.find("(Small)"), std::string::npos) << job.substr(job.rfind("vpbpg"));
}

TEST_F(PsTextBoxes, TheResourceSurveyWritesNoText) {
    TextBoxRecord* box = TextBox(20, 10, 170, 40, "Surveyed only", "Liberation Sans", 18);
    box->flags |= kTransparentBackground;
    SetCurrentPort(&port_);
    ComposeBox(box);
    PsDrawingPort drawing;
    drawing.Open(kPageWidth, kPageHeight);
    drawing.port.drawingProcs = &drawing.procs;
    ResetPsDrawingState(&drawing.port);
    Take();
    PsSurveyDrawing() = true;
    PsPagePlateFlags() = 0;
    PrintDeviceKind() = kDevicePostScript;
    DrawItemForOutput(box, false, 0);
    PrintDeviceKind() = kDeviceScreen;
    PsSurveyDrawing() = false;
    drawing.Close();
    EXPECT_EQ(Take().find("Surveyed"), std::string::npos);
    EXPECT_NE(PsPagePlateFlags() & (kPlateFlagGrey | kPlateFlagColor), 0u) << "the text's black is noted";
}

}  // namespace

namespace {

// The hyphen of the character set prints as the font's hyphen: Ghostscript
// reads it back as "-" and draws a short bar, not the missing-glyph box.
TEST_F(PsTextBoxes, AHyphenPrintsAsTheFontsHyphen) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    TextBoxRecord* box = TextBox(20, 10, 170, 60, "-", "Liberation Sans", 36);
    box->flags |= kTransparentBackground;
    const std::string job = Printed(box);
    const psjob::Rendered r = psjob::RunGhostscript(job, "pgmraw", kPageWidth, kPageHeight, "text_box_hyphen");
    ASSERT_EQ(r.status, 0) << r.messages;
    int top = r.height, bottom = -1, left = r.width, right = -1;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
            if (r.At(x, y) < 128) top = std::min(top, y), bottom = std::max(bottom, y), left = std::min(left, x),
                                  right = std::max(right, x);
    ASSERT_GE(bottom, 0) << "something is drawn";
    EXPECT_LE(bottom - top + 1, 6) << "a bar, not a box";
    EXPECT_GE(right - left + 1, 8);
    const std::string ps = std::string(VENNAR_TEST_OUTPUT_DIR) + "/text_box_hyphen.ps";
    const std::string txt = std::string(VENNAR_TEST_OUTPUT_DIR) + "/text_box_hyphen.txt";
    ASSERT_EQ(std::system(("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=txtwrite -sOutputFile=" + txt + " " + ps +
                           " > /dev/null 2>&1").c_str()),
              0);
    std::ifstream in(txt);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find('-'), std::string::npos) << text;
}

}  // namespace

// The largest drop caps the dialogs allow (16 lines of 1,080 pt leading,
// eight characters at 400 % with tracking and kerning of 500 either way)
// measure past a Fixed: the screen and the job hold their runs' widths at
// the range's end, and the text after the drop cap still goes out.
TEST_F(PsTextBoxes, TheLargestDropCapsDrawAndPrint) {
    struct Case {
        double size, track;
    };
    for (const Case c : {Case{720, -500}, Case{200, -500}, Case{2, 500}}) {
        SCOPED_TRACE(testing::Message() << c.size << " pt, tracking " << c.track);
        const std::string text = "WWWWWWWW story\tbeside it";
        TextBoxRecord* box = TextBox(20, 10, 3000, 3400, text, "Liberation Sans", c.size, kStyleUnderline);
        Format(box, 0, std::int32_t(text.size()), [&](CharAttributeSet& a) {
            a.track = a.kern = Pt(c.track);
            a.scale = 4 * kFixedOne;
        });
        Paragraphs(box, [](ParaAttributeSet& p) {
            p.dropCapLines = 16;
            p.dropCapChars = 8;
            p.leading = Pt(1080);
        });
        box->flags |= kTransparentBackground;
        Draw(box);
        ASSERT_GT(box->lineCount, 0);
        ASSERT_EQ(GetBoxLines(box)[0].dropCapChars, 8);
        const std::string job = Printed(box);
        EXPECT_NE(job.find("beside it)"), std::string::npos) << job.substr(job.rfind("vpbpg"));
    }
}

namespace {

// A list built into a box prints its entries as text, and its markers
// print nothing: Ghostscript reads each collected paragraph back twice.
TEST_F(PsTextBoxes, ABuiltListPrintsItsEntries) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    TextBoxRecord* box = TextBox(20, 10, 400, 300, "Intro\rChapter One", "Liberation Sans", 18);
    box->flags |= kTransparentBackground;
    ListDefinition list{};
    std::strcpy(list.name, "Contents");
    for (ListEntry& entry : list.entries) entry = {-1, 0, 0, 0, -1};
    list.entries[0] = {1, 0, 0, 0, 1};
    const std::vector<ListEntryRow> rows = CollectListEntryRows(list, 0, 0, kNoHandle);
    ASSERT_EQ(rows.size(), 2u);
    SetCurrentItem(box);
    CurrentTextBox = box;
    const std::int32_t end = DerefStory(box->content)->length;
    SetStorySelection(box->content, end, end);
    ASSERT_TRUE(BuildListIntoStory(rows, "Contents"));
    const std::string job = Printed(box);
    SetCurrentItem(nullptr);
    CurrentTextBox = nullptr;
    const psjob::Rendered r = psjob::RunGhostscript(job, "nullpage", kPageWidth, kPageHeight, "text_box_built_list");
    ASSERT_EQ(r.status, 0) << r.messages;
    const std::string ps = std::string(VENNAR_TEST_OUTPUT_DIR) + "/text_box_built_list.ps";
    const std::string txt = std::string(VENNAR_TEST_OUTPUT_DIR) + "/text_box_built_list.txt";
    ASSERT_EQ(std::system(("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=txtwrite -sOutputFile=" + txt + " " + ps +
                           " > /dev/null 2>&1").c_str()),
              0);
    std::ifstream in(txt);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t first = text.find("Chapter One");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_NE(text.find("Chapter One", first + 1), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4) << "four lines and no marker glyphs: " << text;
}


// Text behind a picture box whose runaround is traced from the picture's
// non-white areas (a black disc on white) prints round the disc: Ghostscript
// finds no text inside the traced disc, and text inside the box's corners.
TEST_F(PsTextBoxes, WrappedTextLeavesTheTracedAreaFree) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    InstallPictureDisplay();  // the runarounds a picture gives
    constexpr int kDpi = 144;
    std::string words;
    for (int i = 0; i < 700; ++i) words += "ii ";
    TextBoxRecord* text = TextBox(5, 5, 190, 110, words, "Liberation Sans", 8);
    text->flags |= kTransparentBackground;
    // A 60 x 60 pixel picture, a disc of radius 24 about its middle, in a
    // box of 60 x 60 pt in front of the text.
    constexpr int kSide = 60, kRowBytes = kSide * 3;
    constexpr double kCentreX = 70 + 30, kCentreY = 30 + 30, kRadius = 24;
    std::vector<std::uint8_t> dib(40 + kRowBytes * kSide, 0xFF);
    std::fill(dib.begin(), dib.begin() + 40, std::uint8_t(0));
    const std::int32_t fields[] = {40, kSide, kSide};
    std::memcpy(dib.data(), fields, sizeof fields);
    const std::uint16_t planesBits[] = {1, 24};
    std::memcpy(dib.data() + 12, planesBits, sizeof planesBits);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            if (std::hypot(x + 0.5 - 30, y + 0.5 - 30) <= kRadius)
                std::fill_n(dib.begin() + 40 + y * kRowBytes + x * 3, 3, std::uint8_t(0));
    auto* picture = AsPictureBox(AddItem(GetSpreadByIndex(1), kItemPictureBox, FixedRect{Pt(30), Pt(70), Pt(90), Pt(130)}));
    ASSERT_NE(picture, nullptr);
    picture->content = MakePictureDataFromPackedDib(dib.data(), dib.size());
    PictureFileRecordHead head{};
    head.fileType = kPictureTypeBmp;
    head.boundsBottom = IntToFixed(kSide);
    head.boundsRight = IntToFixed(kSide);
    picture->pictureRecord = NewPictureFileRecord(head, "/p/disc.bmp");
    ResetPictureFieldsForImport(picture);
    LoadPictureData(picture, 0);
    OutlineSettings s = GetRunaroundSettings(picture);
    s.type = kOutlineNonWhiteAreas, s.sourceIndex = 0, s.invert = 0, s.innerEdges = 1;
    s.noise = 0, s.smoothness = 0, s.threshold = kFixedOne / 2, s.outset = Pt(2);
    SetRunaroundSettings(picture, s);
    ComputeOutlinePath(picture, kTraceScanSources | kTraceNoPath);
    s.path = ComputeOutlinePath(picture, 0);
    ASSERT_NE(s.path, kNoHandle) << "the disc is traced";
    SetRunaroundSettings(picture, s);
    InvalidateItemCaches(picture, kChangeAll);
    ComposeBox(text);

    // The text printed alone, so that only its ink is counted.
    const std::string job = Printed(text);
    const psjob::Rendered r = psjob::RunGhostscript(job, "pgmraw", kPageWidth, kPageHeight, "text_round_traced_disc", kDpi);
    ASSERT_EQ(r.status, 0) << r.messages;
    const double scale = kDpi / 72.0;
    std::size_t inDisc = 0, inCorners = 0, elsewhere = 0;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            if (r.At(x, y) >= 128) continue;
            const double px = (x + 0.5) / scale, py = (y + 0.5) / scale;
            const double d = std::hypot(px - kCentreX, py - kCentreY);
            const bool inBox = px > 70 && px < 130 && py > 30 && py < 90;
            if (d < kRadius + 1) ++inDisc;
            else if (inBox && d > kRadius + 4) ++inCorners;
            else if (!inBox) ++elsewhere;
        }
    EXPECT_GT(elsewhere, 1000u) << "the text prints";
    EXPECT_EQ(inDisc, 0u) << "no text inside the traced disc";
    EXPECT_GT(inCorners, 50u) << "the text runs into the box's corners, round the disc, not round the box";
    DisposeItem(picture, 0);
}

}  // namespace
