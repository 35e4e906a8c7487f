// The PostScript names placed EPS files need, found among the installed
// fonts: a plain name is the font's own face; a bold, italic or bold
// italic name that face's style; names no font has stay names.
#include <cstring>
#include <string>
#include <vector>

#include "print/postscript_text_survey.h"
#include "print/print_records.h"
#include "tests/typography/font_fixture.h"

namespace {

class EpsFontNames : public font_fixture::FontFolderTest {};

TEST_F(EpsFontNames, PostScriptNamesFindTheirInstalledFaces) {
    ASSERT_EQ(BuildInstalledFontList(), 0);
    const struct Case {
        const char* name;
        bool found;
        std::uint16_t font, style;
    } cases[] = {{"NimbusSans-Regular", true, font_fixture::kFourFaces, 0},
                 {"NimbusSans-Bold", true, font_fixture::kFourFaces, 1},
                 {"NimbusSans-Italic", true, font_fixture::kFourFaces, 2},
                 {"NimbusSans-BoldItalic", true, font_fixture::kFourFaces, 3},
                 {"DejaVuSerif", true, font_fixture::kPlainAndBold, 0},
                 {"DejaVuSerif-Bold", true, font_fixture::kPlainAndBold, 1},
                 {"nimbussans-bold", false, 0, 0},
                 {"", false, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint16_t font = 0, style = 0;
        EXPECT_EQ(FindFontByPostScriptName(c.name, &font, &style), c.found);
        if (!c.found) continue;
        EXPECT_EQ(font, c.font);
        EXPECT_EQ(style, c.style);
    }
}

// At the end of a page the names of installed fonts become font pairs and
// leave the page's names; a name merged again is not added twice.
TEST_F(EpsFontNames, InstalledNamesBecomeFontPairsAtTheEndOfThePage) {
    ASSERT_EQ(BuildInstalledFontList(), 0);
    AllocatePrintRecords();
    PrintJobRecord* job = GetPrintJobRecord();
    ASSERT_NE(job, nullptr);
    job->fontPairs = AllocateHandle(0);
    job->fontNames = AllocateHandle(2);
    std::memset(DerefHandle(job->fontNames), 0, 2);
    const char block[] = "NimbusSans-Bold\0Zvt-Unknown";
    Handle names = AllocateHandle(sizeof block);
    std::memcpy(DerefHandle(names), block, sizeof block);
    CollectFontUsage(1, 0, 0, names);
    CollectFontUsage(1, 0, 0, names);
    EXPECT_EQ(FontNameBlockNames(GetPrintJobRecord()->fontNames),
              (std::vector<std::string>{"NimbusSans-Bold", "Zvt-Unknown"}));
    CollectFontUsage(2, 0, 0, kNoHandle);
    job = GetPrintJobRecord();
    EXPECT_EQ(FontNameBlockNames(job->fontNames), (std::vector<std::string>{"Zvt-Unknown"}));
    ASSERT_EQ(GetHandleSize(job->fontPairs), 4);
    std::uint16_t pair[2];
    std::memcpy(pair, DerefHandle(job->fontPairs), 4);
    EXPECT_EQ(pair[0], font_fixture::kFourFaces);
    EXPECT_EQ(pair[1], 1);
    FreeHandle(names);
    ClearPrintJobRecord();
    FreePrintRecords();
}

}  // namespace

namespace {

// The names' count is 16 bits: past 65,535 names the rest are left out,
// and the count stays true to the names kept.
TEST(EpsFontNameBlock, AtMost65535NamesAreKept) {
    AllocatePrintRecords();
    PrintJobRecord* job = GetPrintJobRecord();
    ASSERT_NE(job, nullptr);
    job->fontNames = AllocateHandle(2);
    std::memset(DerefHandle(job->fontNames), 0, 2);
    std::string block;
    for (int i = 0; i < 70000; ++i) block += "F" + std::to_string(i) + '\0';
    Handle names = AllocateHandle(std::int32_t(block.size()));
    std::memcpy(DerefHandle(names), block.data(), block.size());
    CollectFontUsage(1, 0, 0, names);
    const std::vector<std::string> kept = FontNameBlockNames(GetPrintJobRecord()->fontNames);
    ASSERT_EQ(kept.size(), 65535u);
    EXPECT_EQ(kept.back(), "F65534");
    FreeHandle(names);
    ClearPrintJobRecord();
    FreePrintRecords();
}

}  // namespace
