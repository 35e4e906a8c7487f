// The frame of a PostScript job: the job header, page comments, the page's
// drawing state, clip and screen, and the job's tables.
#include "print/postscript_framing.h"

#include <functional>

#include "colour/colour_entries.h"
#include "colour/colour_helpers.h"
#include "colour/colour_list.h"
#include "platform/font_table.h"
#include "platform/graphics_port.h"
#include "platform/memory.h"
#include "platform/record_pool.h"
#include "print/postscript_drawing.h"
#include "print/postscript_text.h"
#include "print/printer_description.h"
#include "model/preference_records.h"
#include "ui/application_preferences.h"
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
    std::string TwoPages(const std::function<void()>& body = [] { WritePsText("10 10 40 50 1 T rc\r\n"); }) {
        FreePsBuffers();
        EXPECT_EQ(BeginPsOutput(), 1);
        EXPECT_EQ(BeginPsJob(1), 0);
        for (std::int16_t page = 1; page <= 2; ++page) {
            BeginPsPage(page, page == 1, nullptr);
            body();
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

// The page clip is the page rectangle given, or the settings' one when the
// preferences ask for it, except under automatic tiling.
TEST_F(PsFraming, ThePreferencesMayClipPagesToTheSettingsRectangle) {
    if (!GetApplicationPreferences()) ASSERT_TRUE(LoadApplicationPreferences());
    ApplicationPreferences* preferences = GetApplicationPreferences();
    const std::uint16_t saved = preferences->flags26;
    const std::int16_t given[4] = {5, 6, 105, 206};  // left, top, right, bottom
    const struct {
        bool preference;
        std::uint32_t tiling;
        const char* clip;
    } cases[] = {{false, 0, "(6 5 206 105 initclip"}, {true, 0, "(0 0 120 200 initclip"},
                 {true, 2, "(6 5 206 105 initclip"}};
    for (const auto& c : cases) {
        preferences->flags26 = c.preference ? std::uint16_t(saved | 0x1000) : std::uint16_t(saved & ~0x1000);
        SetOutputFlags(kPortrait | (c.tiling << 11));
        FreePsBuffers();
        ASSERT_EQ(BeginPsOutput(), 1);
        ASSERT_EQ(BeginPsJob(1), 0);
        Take();
        BeginPsPage(1, false, given);
        EndPsPage();
        EndPsJob();
        EndPsOutput();
        ASSERT_TRUE(AllocatePsBuffer());
        EXPECT_NE(Take().find(c.clip), std::string::npos) << c.preference << " " << c.tiling;
    }
    preferences->flags26 = saved;
}

TEST_F(PsFraming, SeparatedPagesNameTheirPlate) {
    SetOutputFlags(kPortrait | kPsOutputSeparations);
    GetColorPrintState().plate = 5;
    const std::string job = TwoPages();
    EXPECT_EQ(Count(job, "%%PlateColor: Cyan\r\n"), 2u);
    const psjob::Rendered r = psjob::RunGhostscript(job, "nullpage", kWidth, kHeight);
    EXPECT_EQ(r.status, 0) << r.messages;
}

// A spot plate is named for its colour in the plate comment, at most 100
// characters of it.
TEST_F(PsFraming, ASpotPlatesCommentNamesItsColourInAHundredCharacters) {
    const Handle list = GetCurrentColorList();
    char saved[256] = {};
    GetColorName(list, kColorRed, 0, sizeof saved, saved);
    const std::string longName(120, 'R');
    ASSERT_EQ(SetColorName(list, kColorRed, 0, longName.c_str()), 1);
    SetOutputFlags(kPortrait | kPsOutputSeparations);
    GetColorPrintState().plate = kColorRed;
    const std::string job = TwoPages();
    EXPECT_EQ(Count(job, "%%PlateColor: " + std::string(100, 'R') + "\r\n"), 2u);
    SetColorName(list, kColorRed, 0, saved);
}

TEST_F(PsFraming, TheSetupDefinesTheJobsFontsAndEachPageSelectsThem) {
    ASSERT_TRUE(BuildFontTable(0, false, "Liberation Sans"));
    const std::int16_t nimbus = FontNumberOfName("Nimbus Sans");
    ASSERT_GT(nimbus, 0);
    // The job's list as the survey leaves it; the job's end frees it.
    const Handle list = AllocateHandle(4);
    const std::int16_t pair[2] = {nimbus, 0};
    std::memcpy(DerefHandle(list), pair, 4);
    Store<Handle>(484, list);
    const std::string job = TwoPages([nimbus] {
        SetPsFont(nimbus, 0, 12 << 16, 12 << 16, true);
        WritePsText("10 30 m(Job)M\r\n");
        SetPsFont(nimbus, 1, 12 << 16, 12 << 16);
        WritePsText("10 60 m(Page)M\r\n");
    });
    FreeFontTable();
    EXPECT_EQ(Count(job, "/|_____WNimbusSans-Regular 0 dfnt"), 1u) << "the job's font is defined once";
    EXPECT_EQ(Count(job, "1 1 F 0 /|_____WNimbusSans-Bold 0 dfnt"), 2u) << "a page's own font on each page";
    const std::size_t defined = job.find("0 0 F 0 /|_____WNimbusSans-Regular");
    // In the setup, so that a page taken alone finds it.
    EXPECT_LT(job.find("%%BeginSetup"), defined);
    EXPECT_LT(defined, job.find("%%EndSetup"));
    EXPECT_EQ(Count(job, "\r\n0 12 12 f\r\n"), 2u) << "each page selects it from its slot";
    EXPECT_EQ(Count(job, "T/ss X\r\n"), 2u) << "each page starts with the ss flag clear";
    psjob::ExpectRefereed(job, kWidth, kHeight);
}

TEST_F(PsFraming, PrintedPagesCarryTheDescriptionsPageCodes) {
    const Handle record = CreatePrinterDescriptionRecord();
    ASSERT_NE(record, kNoHandle);
    PoolAddString(record, "Codes");
    const std::uint16_t start = PoolAddString(record, "/ZVTpage 1 def"), end = PoolAddString(record, "ZVTpage pop");
    std::int32_t offset = 0;
    const std::uint16_t last = PoolAddRecord(record, sizeof(DescriptionJobCode), &offset);
    *reinterpret_cast<DescriptionJobCode*>(DerefHandleAs<std::uint8_t>(record) + offset) = DescriptionJobCode{0, 7, 0, end};
    const std::uint16_t first = PoolAddRecord(record, sizeof(DescriptionJobCode), &offset);
    *reinterpret_cast<DescriptionJobCode*>(DerefHandleAs<std::uint8_t>(record) + offset) = DescriptionJobCode{last, 6, 0, start};
    reinterpret_cast<DescriptionJobCodeHolder*>(DerefHandleAs<std::uint8_t>(record) +
                                                GetPrinterDescriptionField(record, kSelectJobCodeHolder, nullptr))
        ->first = first;
    Store<Handle>(kSettingsDescriptionRecordOffset, record);
    const std::string job = TwoPages();
    Store<Handle>(kSettingsDescriptionRecordOffset, kNoHandle);
    FreeHandle(record);
    EXPECT_EQ(Count(job, "vpbpg\r\n\r\n/ZVTpage 1 def\r\n"), 2u) << job;
    EXPECT_EQ(Count(job, "\r\nZVTpage pop\r\nend\r\n"), 2u);
    psjob::ExpectRefereed(job, kWidth, kHeight);
}

TEST_F(PsFraming, AJobWithoutMemoryForItsTablesStopsAtOnce) {
    FailAllocationsAfter(0);
    EXPECT_EQ(BeginPsJob(1), -108);
    StopFailingAllocations();
    EXPECT_EQ(Take(), "") << "no header without the tables";
}

}  // namespace
