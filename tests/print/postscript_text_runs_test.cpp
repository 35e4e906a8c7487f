// Text runs as PostScript: each show form with its operands, moves along
// one baseline, underline and strike-through, and Ghostscript running them.
#include "print/postscript_text_runs.h"

#include "print/postscript_drawing.h"
#include "print/postscript_text.h"
#include "tests/print/ps_job_fixture.h"

namespace {

using psjob::PsJob;

class PsTextRuns : public PsJob {
protected:
    void SetUp() override {
        PsJob::SetUp();
        ForgetPsFont();
    }
    static PsTextRun Run(const char* text, double start, double end) {
        PsTextRun run;
        run.characters = text;
        run.count = std::int32_t(std::strlen(text));
        run.startH = Fixed(start * 65536), run.penH = Fixed(end * 65536), run.baseline = 40 << 16;
        run.hSize = run.vSize = run.effectiveVSize = run.effectiveSize = 12 << 16;
        run.invisiblesHeight = 2 << 16;
        return run;
    }
    // The words after the font selection.
    static std::string Words(const PsTextRun& run) {
        Take();
        ForgetPsFont();
        BeginPsTextBox(nullptr);
        WritePsTextRun(run);
        EndPsTextBox();
        const std::string out = Take();
        const std::size_t font = out.find(" f\r\n");
        return font == std::string::npos ? out : out.substr(font + 4);
    }
};

TEST_F(PsTextRuns, EachShowFormWritesItsOperands) {
    struct Case {
        const char* name;
        PsTextRun run;
        const char* words;
    };
    PsTextRun single = Run("A", 10, 18);
    PsTextRun natural = Run("ab cd", 10, 40);
    PsTextRun justified = Run("ab cd", 10, 46);
    justified.extraPerSpace = 4 << 16, justified.extraPerChar = 0x8000;
    PsTextRun spaces = Run("ab cd", 10, 46);
    spaces.plainShowForms = true, spaces.extraPerSpace = 6 << 16;
    PsTextRun chars = Run("ab cd", 10, 46);
    chars.plainShowForms = true, chars.tracking = 1 << 16, chars.extraPerSpace = chars.extraPerChar = 0;
    PsTextRun both = chars;
    both.extraPerSpace = 3 << 16;
    PsTextRun shadow = Run("A", 10, 18);
    shadow.style = 0x10;
    Case cases[] = {
        {"one character", single, "10 40 m\r\n(A)M\r\n"},
        {"natural width", natural, "10 40 m\r\n4 30 (ab cd)D\r\n"},
        {"justified", justified, "10 40 m\r\n3.5 .5 4 30 (ab cd)d\r\n"},
        {"spaces only, plain form", spaces, "10 40 m\r\n6 0 32 (ab cd)Y\r\n"},
        {"characters, plain form", chars, "10 40 m\r\n1 0 (ab cd)N\r\n"},
        {"spaces and characters", both, "10 40 m\r\n3 0 32 1 0 (ab cd)Q\r\n"},
        {"shadow", shadow, "10 40 m\r\n(A).6 ssh\r\n"},
    };
    for (const Case& c : cases) {
        const std::string words = Words(c.run);
        EXPECT_EQ(words.substr(0, std::strlen(c.words)), c.words) << c.name << ": " << words;
    }
}

TEST_F(PsTextRuns, RunsOnOneBaselineMoveAlongIt) {
    Take();
    BeginPsTextBox(nullptr);
    PsTextRun first = Run("ab", 10, 22), second = Run("cd", 22, 34);
    WritePsTextRun(first);
    WritePsTextRun(second);
    PsTextRun bigger = Run("ef", 34, 50);
    bigger.hSize = bigger.vSize = 18 << 16;
    WritePsTextRun(bigger);
    EndPsTextBox();
    const std::string out = Take();
    EXPECT_NE(out.find("22 h\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" Z\r\n34 40 m\r\n"), std::string::npos) << "a new size moves in full: " << out;
    // Spaces alone write nothing without underline; with it an empty line and the line.
    EXPECT_EQ(Words(Run("   ", 10, 20)), "1 setchc\r\n") << "no move, no text";
    PsTextRun underlined = Run("   ", 10, 20);
    underlined.style = 0x4;
    underlined.underline.offset = 0x2000, underlined.underline.thickness = 0x1000;
    const std::string line = Words(underlined);
    EXPECT_NE(line.find("10 40 m\r\n\r\ng\r\n10 40 m\r\n10 1.5 0 .75 512 F T ul G\r\n"), std::string::npos) << line;
    // A non-breaking space taken as a word space is one space: written only
    // when underlined, struck or given by the string drawer as a space.
    PsTextRun nbsp = Run("\xA0x", 10, 20);
    nbsp.nbspIsSpace = true;
    EXPECT_EQ(Words(nbsp), "1 setchc\r\n");
    nbsp.markedSpace = true;
    EXPECT_EQ(Words(nbsp).substr(0, 13), "10 40 m\r\n\r\n") << Words(nbsp);
    // On a line the underline is the glyph placement's advance alone.
    PsTextRun placed = underlined;
    placed.runFlags = 0x8004, placed.extra = 5 << 16;
    EXPECT_NE(Words(placed).find("\r\n15 1.5 0"), std::string::npos) << Words(placed);
    placed.onLine = true;
    EXPECT_NE(Words(placed).find("\r\n10 1.5 0"), std::string::npos) << Words(placed);
}

TEST_F(PsTextRuns, AnOutlinedColouredRunIsFilledWithWhite) {
    // The outline's inside is white whatever lies behind the text; the
    // background mode is left at the end of the box.
    PsTextRun run = Run("ab", 10, 22);
    run.style = 0x8;
    run.colorId = 2;  // red
    run.behindColorId = 4, run.behindShade = 0x8000;
    Take();
    ForgetPsFont();
    BeginPsTextBox(nullptr);
    WritePsTextRun(run);
    EndPsTextBox();
    const std::string out = Take();
    const std::size_t mode = out.find("bkc 0 1 put\r\n"), white = out.find("1 H", mode), fill = out.find("ptc", white);
    ASSERT_NE(mode, std::string::npos) << out;
    ASSERT_NE(white, std::string::npos) << out;
    EXPECT_NE(fill, std::string::npos) << out;
    EXPECT_NE(out.find("bkc 0 0 put\r\n", fill), std::string::npos) << out;
}

TEST_F(PsTextRuns, GhostscriptRunsEveryForm) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    Header();
    BeginPage();
    BeginPsTextBox(nullptr);
    double v = 20;
    for (int form = 0; form < 6; ++form) {
        PsTextRun run = Run("Vennar prints", 10, 110);
        run.baseline = Fixed(v * 65536);
        v += 16;
        run.plainShowForms = form >= 3;
        if (form == 1 || form == 3 || form == 5) run.extraPerSpace = 5 << 16;
        if (form == 2 || form == 4 || form == 5) run.tracking = 1 << 16;
        if (form == 0) run.style = 0x10 | 0x4;  // shadow, underline
        if (form == 1) run.style = 0x200;       // strike-through
        run.underline.offset = 0x2000, run.underline.thickness = 0x1000;
        WritePsTextRun(run);
    }
    EndPsTextBox();
    EndPage();
    const psjob::Rendered r = psjob::RunGhostscript(Take(), "pgmraw", kWidth, kHeight, "text_runs");
    EXPECT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(r.messages, "");
    int dark = 0;
    for (std::uint8_t p : r.pixels) dark += p < 128;
    EXPECT_GT(dark, 500) << "the runs are shown";
}

}  // namespace
