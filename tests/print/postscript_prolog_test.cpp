// The prolog read by Ghostscript: every job variant runs without error and
// leaves the stacks as they were, and every name the output writes is
// defined by the time the page uses it.
#include "tests/print/ps_job_fixture.h"

namespace {

using psjob::PsJob;

class PsProlog : public PsJob {};

TEST_F(PsProlog, EveryHeaderVariantRunsInGhostscriptAndLeavesTheStacksAlone) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    constexpr std::uint32_t kSeparations = 0x2, kMarks = 0x200, kErrorHandler = 1u << 18, kFlipH = 1u << 19,
                            kFlipV = 1u << 20, kNegative = 1u << 21;
    struct Variant {
        const char* name;
        std::uint32_t output;
        bool colour;
        std::uint8_t streamFlags;
    } variants[] = {
        {"plain grey", kPortrait, false, 0},
        {"composite colour", kPortrait, true, 0},
        {"landscape", 0, false, 0},
        {"flipped negative", kPortrait | kFlipH | kFlipV | kNegative, false, 0},
        {"separations, marks and the error handler", kPortrait | kSeparations | kMarks | kErrorHandler, false, 0},
        {"binary run-length", kPortrait | (kPsDataBinary << kPsDataFormatShift), false, kPsStreamRunLength},
        {"clean 8-bit", kPortrait | (kPsDataClean8Bit << kPsDataFormatShift), true, 0},
    };
    std::set<std::string> names;
    std::string header;
    for (const Variant& v : variants) {
        psjob::gSent.clear();
        SetOutputFlags(v.output);
        SetColourOutput(v.colour);
        Store<std::uint32_t>(444, 0x80u);  // EPS pictures to separate
        Store<std::uint32_t>(372, 0);
        SetPsStreamFlags(v.streamFlags);
        Header();
        for (int page = 0; page < 2; ++page) {
            BeginPage();
            WritePsText("10 10 m 50 50 l n\r\n");
            EndPage();
        }
        const std::string job = Take();
        SCOPED_TRACE(v.name);
        psjob::ExpectRefereed(job, kWidth, kHeight);
        for (const std::string& n : psjob::CollectNames(psjob::WithoutPrologResources(job))) names.insert(n);
        if (header.empty()) header = job.substr(0, job.find("%%EndSetup"));
    }
    // Every word the header and page writers use is there for the pages.
    EXPECT_EQ(psjob::UndefinedNames(header + "%%EndSetup\n", names), std::set<std::string>{});
    EXPECT_TRUE(names.count("vpbpg") && names.count("kp") && names.count("bn")) << "the page and driver words are among them";
}

TEST_F(PsProlog, TheDriverSaveIsLeftForTheProcedureSetsAndRenewed) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    Header();
    const std::string header = Take();
    // A driver that keeps its page inside a save named PageSV.
    const std::string job = "userdict/PageSV save put\n" + header +
                            "userdict/PageSV get type/savetype ne{(NO-SAVE)=}if\n"
                            "/ZovakVennar_4.0 where{pop}{(LOST)=}ifelse\n"
                            "userdict/PageSV get restore /ZovakVennar_4.0 where{pop}{(LOST-AFTER-RESTORE)=}ifelse\n";
    const psjob::Rendered r = psjob::RunGhostscript(job, "nullpage", kWidth, kHeight);
    EXPECT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(r.messages, "");
}

TEST_F(PsProlog, TheErrorHandlerReportsAnErrorOnThePage) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    SetOutputFlags(kPortrait | (1u << 18));
    Header();
    BeginPage();
    WritePsText("nosuchword\r\n");
    EndPage();
    const psjob::Rendered r = psjob::RunGhostscript(Take(), "pgmraw", kWidth, kHeight);
    // The job stops; the handler prints the error on a page of its own.
    int dark = 0;
    for (std::uint8_t p : r.pixels) dark += p < 128;
    EXPECT_GT(dark, 0) << r.messages;
}

// The EPS separation set-up takes the plate's custom colour name, the custom
// colours printed on plates of their own and the plate's colour id, and
// leaves nothing behind; colours then paint the plate's component as grey:
// its own ink on a process plate, a spot colour on its own plate only.
TEST_F(PsProlog, TheEpsSeparationSetUpPaintsEachPlatesOwnInk) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    const Handle h = LoadResourceByType(MakeFourCharCode("PSHD"), 1007);
    ASSERT_NE(h, kNoHandle);
    const std::string procSet(DerefHandleAs<const char>(h), static_cast<std::size_t>(GetHandleSize(h)));
    const char* paints[] = {
        "0.2 0.4 0.6 0.8 setcmykcolor",       // process inks
        "[0 0 0 1 (Orange)] 0.5 setcustomcolor",  // a spot printed on its own plate
        "[0.5 0 0 0 (Teal)] 1 setcustomcolor",    // a custom colour printed as process
        "0.25 setgray",                           // grey is black ink
        "1 0 0 setrgbcolor",                      // red: magenta and yellow
    };
    const struct {
        const char* name;
        const char* plateName;
        int plate;
        int greys[5];
    } plates[] = {
        {"cyan", "null", 5, {204, 255, 128, 255, 255}},
        {"magenta", "null", 6, {153, 255, 255, 255, 0}},
        {"yellow", "null", 7, {102, 255, 255, 255, 0}},
        {"black", "null", 1, {51, 255, 255, 64, 255}},
        {"orange", "(Orange)", 12, {255, 128, 255, 255, 255}},
    };
    for (const auto& p : plates) {
        SCOPED_TRACE(p.name);
        std::string job = procSet + "\n" + p.plateName + "[(Orange)]" + std::to_string(p.plate) +
                          " epsdict begin epsetup\n";
        for (int i = 0; i < 5; ++i) job += std::string(paints[i]) + " " + std::to_string(10 + 20 * i) + " 10 10 10 rectfill\n";
        job += "end showpage\n";
        const psjob::Rendered r = psjob::RunGhostscript(job, "pgmraw", kWidth, kHeight);
        ASSERT_EQ(r.status, 0) << r.messages;
        EXPECT_EQ(r.messages, "") << "the stacks are as they were";
        ASSERT_EQ(r.width, kWidth);
        for (int i = 0; i < 5; ++i) EXPECT_NEAR(r.At(15 + 20 * i, kHeight - 15), p.greys[i], 3) << paints[i];
    }
}

// After a picture drawn through the page's procedures, setc puts back the
// colour crntc kept before it: a spot colour stays a spot colour (not its
// process approximation) and keeps its tint; a process colour its inks.
TEST_F(PsProlog, APicturePutsBackTheColourInForceBeforeIt) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    SetColourOutput(true);
    Header();
    const std::string header = Take();
    SetColourOutput(false);
    const struct {
        const char* name;
        const char* paint;
        const char* expected;
    } cases[] = {{"a spot colour", "0 .5 1 0 (Orange) .4 setcustc", "Separation 0.4"},
                 {"process inks", ".1 .2 .3 .4 C", "DeviceCMYK 0.1 0.2 0.3 0.4"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string job = header + "ZovakVennar_4.0 begin\n" + c.paint +
                                " crntc 1 0 0 0 C .5 H setc currentcolorspace 0 get =only"
                                "[currentcolor]{( )print 100 mul round 100 div =only}forall( )= end\n";
        const psjob::Rendered r = psjob::RunGhostscript(job, "nullpage", kWidth, kHeight);
        ASSERT_EQ(r.status, 0) << r.messages;
        EXPECT_NE(r.messages.find(c.expected), std::string::npos) << r.messages;
    }
}

}  // namespace
