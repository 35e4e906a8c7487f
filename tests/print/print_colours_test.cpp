// The colours a printed page sets for its items and text: on a composite in
// colour the process inks themselves (and a spot colour as its custom
// colour), on a composite in grey the choice of the Output pane, and the
// stream's colour setting kept apart from the paints of the drawing
// procedures.
#include <string>
#include <vector>

#include "colour/colour_entries.h"
#include "colour/colour_helpers.h"
#include "colour/colour_list.h"
#include "colour/default_colours.h"
#include "colour/print_settings.h"
#include "platform/graphics_port.h"
#include "print/item_drawing.h"
#include "print/postscript_drawing.h"
#include "print/postscript_text.h"
#include "tests/print/ps_drawing_port.h"
#include "tests/print/ps_job_fixture.h"
#include "tests/text/display_fixture.h"

namespace {

constexpr std::uint16_t kTransparentBackground = 0x0001;

class PsPrintColours : public psjob::PsJobOn<TextDisplayTest> {
protected:
    using Job = psjob::PsJobOn<TextDisplayTest>;

    void SetUp() override {
        Job::SetUp();
        if (CurrentDocument->colorList == kNoHandle) CurrentDocument->colorList = NewDocumentColorList();
        ASSERT_NE(CurrentDocument->colorList, kNoHandle);
    }
    void TearDown() override {
        PrintDeviceKind() = kDeviceScreen;
        SetOutputFlags(kPortrait);
        SetColourOutput(false);
        Job::TearDown();
    }
    TextBoxRecord* ColourBox(double top, double left, std::uint16_t colour, double shade) {
        TextBoxRecord* box = TextBox(top, left, 40, 30, "");
        box->backgroundColor = colour;
        box->backgroundShade = static_cast<std::uint32_t>(shade * kFixedOne);
        ComposeBox(box);
        return box;
    }
    TextBoxRecord* Text(double top, double left, std::uint16_t colour) {
        TextBoxRecord* box = TextBox(top, left, 45, 40, "Mg", "Liberation Sans", 24, 0, colour);
        box->flags |= kTransparentBackground;
        ComposeBox(box);
        return box;
    }
    // The page's part of a job that draws what `draw` draws on one page.
    template <typename Draw>
    std::string Page(Draw draw) {
        Take();
        ForgetPsFont();
        Header();
        BeginPage();
        PsDrawingPort drawing;
        drawing.Open(kWidth, kHeight);
        drawing.port.drawingProcs = &drawing.procs;
        ResetPsDrawingState(&drawing.port);
        PrintDeviceKind() = kDevicePostScript;
        draw();
        PrintDeviceKind() = kDeviceScreen;
        drawing.Close();
        EndPage();
        job_ = Take();
        return job_.substr(job_.find("%%EndSetup"));
    }
    template <typename Items>
    std::string PagePrinting(const Items& items) {
        return Page([&] {
            for (auto* item : items) DrawItemForOutput(item, false, 0);
        });
    }
    std::string job_;
};

// The colour each item's paint or text is set in, in the order written.
std::vector<std::string> ColourLines(const std::string& page) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < page.size()) {
        const std::size_t end = page.find("\r\n", at);
        const std::string line = page.substr(at, end == std::string::npos ? std::string::npos : end - at);
        for (const char* op : {" C", " H", " R", " gr", " sg", " setcustc", " setregcolor"}) {
            const std::string suffix = op;
            if (line.size() > suffix.size() && line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0)
                lines.push_back(line);
        }
        if (end == std::string::npos) break;
        at = end + 2;
    }
    return lines;
}

TEST_F(PsPrintColours, ACompositeInColourSetsTheProcessInksThemselves) {
    const std::vector<TextBoxRecord*> items = {ColourBox(5, 5, kColorCyan, 1), ColourBox(5, 55, kColorYellow, 0.4),
                                               Text(45, 5, kColorMagenta), ColourBox(45, 105, kColorRed, 0.5),
                                               ColourBox(80, 105, kColorWhite, 1)};
    ASSERT_NE(GetColorAttribute(GetCurrentColorList(), kColorRed, 1), 0u) << "Red is a spot colour";
    SetColourOutput(true);
    const std::string page = PagePrinting(items);
    const std::vector<std::string> colours = ColourLines(page);
    // Red, a spot colour, goes to its custom colour at full strength with its tint.
    ASSERT_EQ(colours.size(), 5u) << page;
    EXPECT_EQ(colours[0], "1 0 0 0 C");
    EXPECT_EQ(colours[1], "0 0 .4 0 C");
    EXPECT_EQ(colours[2], "0 1 0 0 C");
    EXPECT_NE(colours[3].find(") .5 setcustc"), std::string::npos) << colours[3];
    EXPECT_EQ(colours[4], "0 0 0 0 C") << "white paints as no ink, after the custom colour is ended";
    EXPECT_LT(page.find("0 1 0 0 C"), page.find("(Mg)")) << "the text is drawn in its colour";
    EXPECT_NE(page.find("/custprsnt F def -1/regsh X\r\n0 0 0 0 C"), std::string::npos);
    if (psjob::HaveGhostscript()) psjob::ExpectRefereed(job_, kWidth, kHeight);
}

// A paragraph rule goes to the page in its colour as the text does.
TEST_F(PsPrintColours, AParagraphRulePrintsInItsColour) {
    TextBoxRecord* box = TextBox(20, 10, 170, 60, "ruled\r", "Liberation Sans", 14, 0, kColorMagenta);
    box->flags |= kTransparentBackground;
    Paragraphs(box, [](ParaAttributeSet& p) {
        p.flags |= kParaRuleBelow;
        p.ruleBelow.width = Pt(3);
        p.ruleBelow.color = kColorCyan;
        p.ruleBelow.shade = kFixedOne;
        p.ruleBelow.offset = Pt(6);
    });
    ComposeBox(box);
    SetColourOutput(true);
    const std::string page = PagePrinting(std::vector<TextBoxRecord*>{box});
    const std::vector<std::string> colours = ColourLines(page);
    EXPECT_EQ(colours, (std::vector<std::string>{"1 0 0 0 C", "0 1 0 0 C"})) << page;
}

// Black & White prints every colour in black at its shade; Grayscale at the
// colour's own grey.
TEST_F(PsPrintColours, ACompositeInGreyFollowsTheChoiceOfGreys) {
    const std::vector<TextBoxRecord*> items = {ColourBox(5, 5, kColorCyan, 1), ColourBox(5, 55, kColorYellow, 0.4),
                                               ColourBox(5, 105, kColorBlack, 0.3)};
    const std::vector<std::string> blackAndWhite = ColourLines(PagePrinting(items));
    EXPECT_EQ(blackAndWhite, (std::vector<std::string>{"0 H", ".6 H", ".7 H"}));
    SetOutputFlags(kPortrait | kJobGreyConversion);
    const std::vector<std::string> greys = ColourLines(PagePrinting(items));
    ASSERT_EQ(greys.size(), 3u);
    const auto level = [](const std::string& line) { return std::stod(line); };
    EXPECT_GT(level(greys[0]), 0) << "cyan is lighter than black";
    EXPECT_LT(level(greys[0]), 1);
    EXPECT_GT(level(greys[1]), level(greys[0])) << "a 40 % yellow is lighter than a full cyan";
    EXPECT_EQ(greys[2], ".7 H") << "a black tint is its own grey";
}

// The drawing procedures' paints in port colours and the items' colour
// settings both leave their colour in the stream: whichever comes next
// writes its own again.
TEST_F(PsPrintColours, ItemColoursAndPortPaintsEachWriteTheirColourAgain) {
    TextBoxRecord* first = ColourBox(5, 5, kColorCyan, 1);
    TextBoxRecord* second = ColourBox(5, 105, kColorCyan, 1);
    SetColourOutput(true);
    const std::string page = Page([&] {
        DrawItemForOutput(first, false, 0);
        // A shape of the port's own colour, as a module's item draws it.
        SetForeColorRGB(RGBColor{0xFFFF, 0, 0});
        PaintShortRect(ShortRect{10, 50, 60, 60});
        SetForeColorRGB(RGBColor{0, 0, 0});
        DrawItemForOutput(second, false, 0);
    });
    const std::vector<std::string> colours = ColourLines(page);
    ASSERT_EQ(colours.size(), 3u) << page;
    EXPECT_EQ(colours[0], "1 0 0 0 C");
    EXPECT_EQ(colours[1], "1 0 0 R");
    EXPECT_EQ(colours[2], "1 0 0 0 C") << "the second cyan box is not red";
}

// A pattern screen the procedures left in force is put away before an
// item's colour is set, so that the item prints solid.
TEST_F(PsPrintColours, AnItemColourAfterAPatternScreenRestoresTheScreen) {
    TextBoxRecord* box = ColourBox(5, 5, kColorBlack, 1);
    const std::string page = Page([&] {
        constexpr std::uint8_t kGrey[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
        WritePsPatternScreen(kGrey);
        DrawItemForOutput(box, false, 0);
    });
    const std::size_t pattern = page.find("> pat\r\n");
    ASSERT_NE(pattern, std::string::npos) << page;
    const std::string expected = "> pat\r\nrstrscr\r\n0 H\r\ng np";
    EXPECT_EQ(page.compare(pattern, expected.size(), expected), 0) << page.substr(pattern);
    if (psjob::HaveGhostscript()) {
        const psjob::Rendered r = psjob::RunGhostscript(job_, "pgmraw", kWidth, kHeight);
        ASSERT_EQ(r.status, 0) << r.messages;
        int white = 0;
        for (int y = 10; y < 30; ++y)
            for (int x = 10; x < 40; ++x) white += r.At(x, y) > 128;
        EXPECT_EQ(white, 0) << "solid black, not the pattern";
    }
}

}  // namespace
