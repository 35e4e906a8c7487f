// The frame of a PostScript job: the job header, page comments, the page's
// drawing state, clip and screen, and the job's tables.
#include "print/postscript_framing.h"

#include "colour/colour_helpers.h"
#include "platform/graphics_port.h"
#include "platform/memory.h"
#include "print/postscript_drawing.h"
#include "tests/print/ps_job_fixture.h"

namespace {

using psjob::PsJob;

class PsFraming : public PsJob {
protected:
    void TearDown() override {
        GetColorPrintState() = ColorPrintState{};
        StopFailingAllocations();
        PsJob::TearDown();
    }
    // Two pages as the job loop frames them; the driver ends each page.
    std::string TwoPages() {
        FreePsBuffers();
        EXPECT_EQ(BeginPsOutput(), 1);
        EXPECT_EQ(BeginPsJob(1), 0);
        for (std::int16_t page = 1; page <= 2; ++page) {
            BeginPsPage(page, page == 1, nullptr);
            WritePsText("10 10 40 50 1 T rc\r\n");
            EndPsPage();
            WritePsText("showpage\r\n");
            FinishPsOutput();
        }
        EndPsJob();
        EndPsOutput();
        EXPECT_TRUE(AllocatePsBuffer());  // for the fixture's tear-down
        return Take();
    }
    static std::size_t Count(const std::string& text, const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
};

TEST_F(PsFraming, PagesCarryTheirCommentsStateAndClip) {
    Store<std::int16_t>(18, 600);
    Store<Fixed>(20, 100 << 16);
    const std::string job = TwoPages();
    EXPECT_EQ(Count(job, "%%ZVKPageBegin: "), 2u);
    EXPECT_EQ(Count(job, "%%ZVKPageEnd\r\n"), 2u);
    EXPECT_EQ(Count(job, "%%BeginProcSet:"), Count(job, "%%EndProcSet"));
    EXPECT_EQ(Count(job, "%%BeginSetup"), 1u) << "the set-up comes with the first page only";
    EXPECT_NE(job.find("ZovakVennar_4.0 begin\r\nvpbpg\r\n"), std::string::npos);
    EXPECT_NE(job.find("F/ss X 1 1 pen 0 H 0 a 0 b[] 0 p\r\n(0 0 120 200 initclip F rc u)kp\r\nvpbu "),
              std::string::npos)
        << job.substr(job.find("vpbpg"), 200);
    EXPECT_NE(job.find("vpbu -1 F 106.066 45 sp0 T vpscrn\r\n"), std::string::npos) << "the black screen at 600 dpi";
    EXPECT_NE(job.find("calcbnd\r\nvpbn\r\n"), std::string::npos);
    EXPECT_EQ(PsJob::Take(), "");
    psjob::ExpectRefereed(job, kWidth, kHeight);
}

TEST_F(PsFraming, SeparatedPagesNameTheirPlate) {
    SetOutputFlags(kPortrait | kPsOutputSeparations);
    GetColorPrintState().plate = 5;
    const std::string job = TwoPages();
    EXPECT_EQ(Count(job, "%%PlateColor: Cyan\r\n"), 2u);
    const psjob::Rendered r = psjob::RunGhostscript(job, "nullpage", kWidth, kHeight);
    EXPECT_EQ(r.status, 0) << r.messages;
}

TEST_F(PsFraming, AJobWithoutMemoryForItsTablesStopsAtOnce) {
    FailAllocationsAfter(0);
    EXPECT_EQ(BeginPsJob(1), -108);
    StopFailingAllocations();
    EXPECT_EQ(Take(), "") << "no header without the tables";
}

}  // namespace
