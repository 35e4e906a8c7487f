// The Save Page as EPS choices as they reach the print settings and the
// page output record: the export's own options change, the print-only
// ones (tiling, registration marks) stay as the user set them.
#include <gtest/gtest.h>

#include "colour/print_settings.h"
#include "print/eps_export.h"
#include "print/print_records.h"
#include "shell/save_page_eps.h"

namespace {

TEST(SavePageAsEpsChoicesTest, ChoicesSetTheExportsOptionsOnly) {
    AllocatePrintRecords();
    AllocatePageOutputRecord();
    const std::uint32_t tilingAndMarks = (2u << 11) | (1u << 9);  // automatic tiling, centred marks
    const struct {
        const char* what;
        EpsExportChoices choices;
        std::int16_t mode;
        bool separations, colour;
        std::uint16_t preview;
    } cases[] = {
        {"colour with a preview", {0x8000, IntToFixed(9), true, 0, 0, 1, 2}, kEpsModeSingleFile, false, true, kPreviewTiff},
        {"black only", {kFixedOne, 0, false, 1, 1, 2, 0}, kEpsModeSingleFile, false, false, kPreviewNone},
        {"DCS 1.0", {kFixedOne, 0, false, 2, 1, 0, 0}, kEpsModeDcs1, true, true, kPreviewNone},
        {"DCS 2.0 in one file", {kFixedOne, 0, false, 3, 0, 0, 0}, kEpsModeSingleFile, true, true, kPreviewTiff},
    };
    for (const auto& c : cases) {
        PrintSettingsRecord& s = *PrintSettings();
        s.jobFlags = tilingAndMarks | kJobSeparations | kJobSpreads;
        EXPECT_EQ(ApplyEpsExportChoices(c.choices), c.mode) << c.what;
        EXPECT_EQ(s.jobFlags & tilingAndMarks, tilingAndMarks) << c.what << ": the print's own choices stay";
        EXPECT_EQ(s.scale, c.choices.scale) << c.what;
        EXPECT_EQ(s.bleed, c.choices.bleed) << c.what;
        EXPECT_EQ((s.jobFlags & kJobSpreads) != 0, c.choices.spread) << c.what;
        EXPECT_EQ((s.jobFlags & kJobSeparations) != 0, c.separations) << c.what;
        EXPECT_EQ((s.blockFlags & kBlockCompositeColour) != 0, c.colour) << c.what;
        EXPECT_EQ((s.jobFlags & kJobDataMask) >> 24, std::uint32_t(c.choices.data)) << c.what;
        EXPECT_EQ((s.jobFlags & kJobOpiMask) >> kJobOpiShift, std::uint32_t(c.choices.opi)) << c.what;
        EXPECT_EQ(GetPageOutputRecord()->previewKind, c.preview) << c.what;
    }
    FreePageOutputRecord();
    FreePrintRecords();
}

}  // namespace
