// The paper height of a custom page on a roll: pages side by side, the
// page's height in portrait, manual tiling's zero point, scale, bleed, marks
// and the device's largest media, and a job that asks the roll for it.
#include "print/roll_height.h"

#include <cstring>
#include <string>

#include "colour/print_settings.h"
#include "model/page_operations.h"
#include "model/preference_records.h"
#include "platform/resource_manager.h"
#include "print/page_geometry.h"
#include "print/postscript_job_header.h"
#include "print/print_records.h"
#include "print/printer_description.h"
#include "print/printer_setup.h"
#include "system/module/module.h"
#include "tests/model/model_fixture.h"
#include "tests/print/ps_job_fixture.h"
#include "tests/program_resources.h"

namespace {

// Facing pages of 300 by 400 points in spreads of one, two and three pages:
// page 1 | pages 2, 3 | pages 4, 5, 6.
class RollHeight : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        if (GetPrintSettingsRecord() == kNoHandle) AllocatePrintRecords();
        std::memset(DerefHandle(GetPrintSettingsRecord()), 0, kPrintSettingsRecordSize);
        ASSERT_TRUE(LoadApplicationPreferences());
        ApplicationPreferences* prefs = GetApplicationPreferences();
        std::memcpy(savedMarks_, prefs->printValues, sizeof savedMarks_);
        prefs->printValues[0] = 6;
        prefs->printValues[1] = 24;
        ASSERT_EQ(NewDocument(true, false, nullptr, Pt(300), Pt(400)), 0);
        ASSERT_TRUE(InsertPages(1, 2, kInsertNoRepair, nullptr));
        ASSERT_TRUE(InsertPages(3, 2, kInsertNoRepair, nullptr));
        ASSERT_TRUE(InsertPages(5, 1, kInsertIntoAnchorSpread | kInsertNoRepair, nullptr));
        ASSERT_EQ(SpreadSizes(), "1|2|3");
    }
    void TearDown() override {
        PrintSettingsRecord& s = *PrintSettings();
        if (s.pageRanges != kNoHandle) FreeHandle(s.pageRanges);
        s.pageRanges = kNoHandle;
        if (ApplicationPreferences* prefs = GetApplicationPreferences())
            std::memcpy(prefs->printValues, savedMarks_, sizeof savedMarks_);
        ModelTest::TearDown();
    }
    static std::string SpreadSizes() {
        std::string text;
        for (std::int16_t i = 1; i <= CountViewSpreads(); ++i)
            text += (i > 1 ? "|" : "") + std::to_string(CountSpreadPages(GetSpreadByIndex(i)));
        return text;
    }
    static void UsePageList(const char* ranges) {
        PrintSettingsRecord& s = *PrintSettings();
        if (s.pageRanges != kNoHandle) FreeHandle(s.pageRanges);
        s.pageRanges = kNoHandle;
        if (!ranges) return;
        s.pageRanges = NewPageRangeList();
        ASSERT_EQ(ParsePageRangeText(s.pageRanges, ranges, '-', ','), 0) << ranges;
    }
    std::int16_t savedMarks_[2] = {};
};

constexpr std::uint32_t kSpreads = kJobSpreads;
constexpr std::uint32_t kPortrait = kJobPortrait;
constexpr std::uint32_t kMarks = 1u << 9;
constexpr std::uint32_t kManualTiles = 1u << 11;
constexpr std::uint32_t kAutomaticTiles = 2u << 11;

TEST_F(RollHeight, FollowsThePagesAlongTheRollAndWhatIsAddedAroundThem) {
    struct Case {
        const char* what;
        std::uint32_t job;
        const char* ranges;       // the job's page list, none for all pages
        Fixed scale, bleed;
        std::uint16_t maxMedia;
        Fixed zeroH, zeroV;       // the page's ruler zero point
        double height;
    } cases[] = {
        {"one page across without Spreads", 0, nullptr, 0x10000, 0, 0, 0, 0, 300},
        {"the widest spread of all pages", kSpreads, nullptr, 0x10000, 0, 0, 0, 0, 900},
        {"a list of the first two spreads", kSpreads, "1-3", 0x10000, 0, 0, 0, 0, 600},
        {"a list stopping inside the widest spread", kSpreads, "1-5", 0x10000, 0, 0, 0, 0, 600},
        {"a list starting inside it", kSpreads, "5-6", 0x10000, 0, 0, 0, 0, 600},
        {"a range starts its spread anew", kSpreads, "2,4,5-6", 0x10000, 0, 0, 0, 0, 600},
        {"single pages of the list", kSpreads, "2,4,6", 0x10000, 0, 0, 0, 0, 300},
        {"ranges in two spreads", kSpreads, "1-2,4-6", 0x10000, 0, 0, 0, 0, 900},
        {"portrait takes one page's height", kSpreads | kPortrait, nullptr, 0x10000, 0, 0, 0, 0, 400},
        {"manual tiles start at the zero point", kManualTiles, nullptr, 0x10000, 0, 0, Pt(100), Pt(50), 200},
        {"in portrait its vertical part", kManualTiles | kPortrait, nullptr, 0x10000, 0, 0, Pt(100), Pt(50), 350},
        {"a zero point left of the page adds", kManualTiles, nullptr, 0x10000, 0, 0, Pt(-20), 0, 320},
        {"a zero point past the page leaves nothing", kManualTiles, nullptr, 0x10000, 0, 0, Pt(400), 0, 0},
        {"50 per cent", kSpreads, nullptr, 0x20000, 0, 0, 0, 0, 450},
        {"bleed on both ends", 0, nullptr, 0x10000, Pt(9), 0, 0, 0, 318},
        {"marks: twice offset and length", kMarks, nullptr, 0x10000, 0, 0, 0, 0, 360},
        {"automatic tiles without marks", kAutomaticTiles, nullptr, 0x10000, 0, 0, 0, 0, 324},
        {"marks take the place of the tile room", kMarks | kAutomaticTiles, nullptr, 0x10000, 0, 0, 0, 0, 360},
        {"scale, bleed and marks", kMarks, nullptr, 0x20000, Pt(9), 0, 0, 0, 228},
        {"the largest media height", kSpreads, nullptr, 0x10000, 0, 500, 0, 0, 500},
        {"a largest media height not reached", kSpreads, nullptr, 0x10000, 0, 1000, 0, 0, 900},
        {"no stored scale is 100 per cent", 0, nullptr, 0, 0, 0, 0, 0, 300},
    };
    for (const Case& c : cases) {
        PrintSettingsRecord& s = *PrintSettings();
        s.jobFlags = c.job;
        s.scale = c.scale;
        s.bleed = c.bleed;
        s.maxMediaHeight = c.maxMedia;
        UsePageList(c.ranges);
        CurrentDocument->settings.displayFlags &= ~kDisplaySpreadRulers;
        CurrentDocument->settings.pageZeroPoint[0] = c.zeroV;
        CurrentDocument->settings.pageZeroPoint[1] = c.zeroH;
        EXPECT_EQ(ComputeRollHeight(), Pt(c.height)) << c.what;
    }
}

// The page size code of a Generic Imagesetter job: the roll's height is
// computed while the settings ask for an automatic height, unless the page
// code holds it back; a fixed height stays as it was set.
// The thumbnail sheet's scale follows the widest row of the pages printed:
// with a page list only the pages of its ranges count. Cells are 304 points
// wide; on 100-point paper a row of three needs the divisor 10.
TEST_F(RollHeight, ThumbnailsTakeTheirWidestRowFromThePageList) {
    PrintSettingsRecord& s = *PrintSettings();
    s.jobFlags = kJobThumbnails;
    s.paperRect = ShortRect16{0, 0, 100, 1000};
    const struct {
        const char* ranges;
        std::int32_t divisor;
    } cases[] = {{nullptr, 10}, {"2,4,6", 8}, {"1-3", 8}, {"2,4-6", 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ranges ? c.ranges : "all pages");
        UsePageList(c.ranges);
        CellLayout layout{};
        ComputeThumbnailLayout(1, 6, &layout);
        EXPECT_EQ(ThumbnailScaleDivisor(), c.divisor);
    }
}

TEST_F(RollHeight, TheImagesetterPageTakesTheComputedHeightWhenItIsAutomatic) {
    SetRollHeightProvider(ComputeRollHeight);
    struct Case {
        const char* what;
        bool automatic, suppressed;
        double height;
    } cases[] = {
        {"automatic", true, false, 900},
        {"held back", true, true, 1234},
        {"a fixed height", false, false, 1234},
    };
    for (const Case& c : cases) {
        SelectPrinterDescription("Generic Imagesetter");
        PrintSettingsRecord& s = *PrintSettings();
        s.jobFlags = kSpreads;
        s.scale = 0x10000;
        s.paperSizeIndex = 0;
        s.paperWidth = Pt(400);
        s.paperHeight = Pt(1234);
        s.positioning = c.automatic ? kPaperHeightAutomatic : 0;
        SuppressRollHeight(c.suppressed);
        SetPaperRectangle();
        SuppressRollHeight(false);
        EXPECT_EQ(PrintSettings()->paperHeight, Pt(c.height)) << c.what;
        ReleasePrinterDescription();
    }
    SetRollHeightProvider(nullptr);
}

using RollHeightJob = psjob::PsJobOn<RollHeight>;

// A whole job header on the imagesetter, read by Ghostscript: the custom
// page size it asks for is the width set and the height of the widest spread.
TEST_F(RollHeightJob, GhostscriptIsAskedForTheRollsHeight) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    SetRollHeightProvider(ComputeRollHeight);
    SetPsJobHeaderHooks({WriteDescriptionCode, WritePageSetupCode, nullptr});
    SelectPrinterDescription("Generic Imagesetter");
    PrintSettingsRecord& s = *PrintSettings();
    s.jobFlags = kSpreads;  // landscape
    s.scale = 0x10000;
    s.bleed = Pt(9);
    s.paperSizeIndex = 0;
    s.paperWidth = Pt(400);
    s.paperHeight = 0;
    s.positioning = kPaperHeightAutomatic;
    SetPaperRectangle();
    Header();
    const std::string job = Take();
    SetPsJobHeaderHooks({});
    SetRollHeightProvider(nullptr);
    ReleasePrinterDescription();

    EXPECT_NE(job.find("statusdict begin{\r\n400 918 0 0 1 \r\nexch pop setpageparams\r\n}stopped pop end"),
              std::string::npos);
    const std::string shown = "statusdict/setpageparams{(PAGEPARAMS )print 4 array astore ==}put\n";
    const psjob::Rendered run = psjob::RunGhostscript(shown + job, "nullpage", 400, 918);
    EXPECT_EQ(run.status, 0) << run.messages;
    EXPECT_NE(run.messages.find("PAGEPARAMS [400 918 0 1]"), std::string::npos) << run.messages;
}

}  // namespace
