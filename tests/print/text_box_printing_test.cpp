// Text boxes on a PostScript page: the composed lines come out as text runs
// that Ghostscript shows where the screen draws the same box, upright,
// turned, on a path and styled, and the resource survey writes none of it.
#include <cmath>
#include <string>

#include "colour/colour_list.h"
#include "print/item_drawing.h"
#include "print/postscript_drawing.h"
#include "print/postscript_text.h"
#include "tests/print/ps_drawing_port.h"
#include "tests/print/ps_job_fixture.h"
#include "tests/text/display_fixture.h"

namespace {

constexpr std::uint16_t kTransparentBackground = 0x0001;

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
        Header();
        BeginPage();
        PsDrawingPort drawing;
        drawing.Open(kPageWidth, kPageHeight);
        drawing.port.drawingProcs = &drawing.procs;
        ResetPsDrawingState(&drawing.port);
        PrintDeviceKind() = kDevicePostScript;
        DrawItemForOutput(box, false, 0);
        PrintDeviceKind() = kDeviceScreen;
        drawing.Close();
        EndPage();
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
    struct Case {
        const char* name;
        double angle;
        bool onPath;
        std::uint16_t style;
    };
    const Case cases[] = {
        {"upright", 0, false, 0},
        {"turned", 20, false, 0},
        {"on_a_path", 0, true, 0},
        {"bold_underlined", 0, false, kStyleBold | kStyleUnderline},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetCurrentPort(&port_);
        EraseShortRect(ShortRect{0, 0, TextDisplayTest::kHeight, TextDisplayTest::kWidth});
        TextBoxRecord* box = TextBox(20, 10, 170, 40, "Vennar prints this", "Liberation Sans", 18, c.style);
        box->flags |= kTransparentBackground;
        if (c.angle != 0) SetItemAngle(box, Pt(c.angle));
        if (c.onPath) {
            box->shape = kShapeLine;
            box->geometry.ends[0] = {Pt(100), Pt(10)};
            box->geometry.ends[1] = {Pt(40), Pt(190)};
            InvalidateItemCaches(box, kChangeAll);
        }
        Draw(box);
        const PixelSet screen = Ink(0, 0, kPageWidth, kPageHeight);
        ASSERT_GT(screen.size(), 200u);
        const std::string job = Printed(box);
        EXPECT_NE(job.find(c.onPath ? "(V)" : "(Vennar"), std::string::npos) << "the text goes out as strings";
        const psjob::Rendered r = psjob::RunGhostscript(job, "pgmraw", kPageWidth, kPageHeight,
                                                        std::string("text_box_") + c.name);
        ASSERT_EQ(r.status, 0) << r.messages;
        EXPECT_EQ(r.messages, "");
        ASSERT_EQ(r.width, kPageWidth);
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
