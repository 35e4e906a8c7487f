// The job's font table: each font is defined once in a slot and selected
// from it, at new sizes only scaled; faces a family lacks are faked; a full
// table reuses the slots after the job's fonts; the job's fonts are defined
// first; and Ghostscript shows text in every form of definition.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "model/preference_records.h"
#include "platform/font_table.h"
#include "print/postscript_framing.h"
#include "print/postscript_text.h"
#include "tests/print/ps_job_fixture.h"

namespace {

using psjob::PsJob;

constexpr std::int32_t kFontTableOffset = 476;
constexpr std::int32_t kJobFontCountOffset = 426;
constexpr std::int32_t kJobFontListOffset = 484;
constexpr std::int32_t kPrinterFlagsOffset = 504;
constexpr std::uint32_t kDriverFonts = 0x8;

struct Entry {
    std::int16_t number, styleKey;
    Fixed trap;
};

class PsFontTable : public PsJob {
protected:
    void SetUp() override {
        PsJob::SetUp();
        ASSERT_TRUE(BuildFontTable(0, false, "Liberation Sans"));
        nimbus = FontNumberOfName("Nimbus Sans");
        ASSERT_GT(nimbus, 0) << "the URW base fonts are installed";
        // A job's table as the job start makes it.
        table = AllocateHandle(4096);
        std::memset(DerefHandle(table), 0, 4096);
        Store<Handle>(kFontTableOffset, table);
        Store<std::int16_t>(kJobFontCountOffset, 0);
        ForgetPsPageFonts();
        ForgetPsFont();
        ForgetResidentPsFonts();
        Take();
    }
    void TearDown() override {
        if (ApplicationPreferences* p = GetApplicationPreferences()) p->flags224 &= ~0x10;
        Store<Handle>(kFontTableOffset, kNoHandle);
        Store<Handle>(kJobFontListOffset, kNoHandle);
        FreeHandle(table);
        if (list != kNoHandle) FreeHandle(list);
        FreeFontTable();
        PsJob::TearDown();
    }
    Entry* Entries() { return DerefHandleAs<Entry>(table); }
    static std::string Selected(std::int16_t number, std::int16_t face, double size, bool ss = false,
                                double trap = -1) {
        SetPsFont(number, face, Fixed(size * 65536), Fixed(size * 65536), ss, trap >= 0, Fixed(trap * 65536));
        return Take();
    }
    void JobFonts(const std::vector<std::pair<std::int16_t, std::int16_t>>& pairs) {
        list = AllocateHandle(std::int32_t(4 * pairs.size()));
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            const std::int16_t pair[2] = {pairs[i].first, pairs[i].second};
            std::memcpy(DerefHandleAs<std::uint8_t>(list) + 4 * i, pair, 4);
        }
        Store<Handle>(kJobFontListOffset, list);
    }
    std::int16_t nimbus = 0;
    Handle table = kNoHandle, list = kNoHandle;
};

TEST_F(PsFontTable, AFontIsDefinedOnceAndSelectedFromItsSlot) {
    struct Step {
        const char* what;
        std::int16_t face;
        double size;
        bool ss;
        double trap;
        const char* written;
    };
    const Step steps[] = {
        {"first use", 0, 12, false, -1, "vpbu\r\n0 0 F 0 /|_____WNimbusSans-Regular 0 dfnt\r\nvpbn\r\n0 12 12 f\r\n"},
        {"a new size", 0, 14, false, -1, "14 14 Z\r\n"},
        {"the same again", 0, 14, false, -1, ""},
        {"the bold face", 1, 14, false, -1, "vpbu\r\n1 1 F 0 /|_____WNimbusSans-Bold 0 dfnt\r\nvpbn\r\n1 14 14 f\r\n"},
        {"back to plain", 0, 14, false, -1, "0 14 14 f\r\n"},
        {"underline shares the plain slot", 4, 14, false, -1, "0 14 14 f\r\n"},
        {"a trap amount, doubled", 0, 14, false, 0.255,
         "vpbu\r\n2 0 F 0 /|_____WNimbusSans-Regular .51 dfnt\r\nvpbn\r\n2 14 14 f\r\n"},
        {"the ss flag", 0, 14, true, 0.255, "T/ss X\r\n"},
        {"size 0 is 12 points", 0, 0, true, 0.255, "12 12 Z\r\n"},
    };
    for (const Step& s : steps) EXPECT_EQ(Selected(nimbus, s.face, s.size, s.ss, s.trap), s.written) << s.what;
    EXPECT_EQ(Entries()[0].number, nimbus);
    EXPECT_EQ(Entries()[1].styleKey, 1);
    EXPECT_EQ(Entries()[2].trap, Fixed(0.51 * 65536));
    EXPECT_EQ(Entries()[3].styleKey, -1) << "the used part ends after three fonts";
}

TEST_F(PsFontTable, FacesTheFamilyLacksAreFakedAndSymbolFontsKeepTheirEncoding) {
    const std::int16_t math = FontNumberOfName("DejaVu Math TeX Gyre");
    const std::int16_t dingbats = FontNumberOfName("D050000L");
    ASSERT_GT(math, 0);
    ASSERT_GT(dingbats, 0);
    std::string plain, bold;
    std::int16_t synthesis = -1;
    ASSERT_EQ(GetPsFontName(math, 0, &plain, &synthesis), 0);
    ASSERT_EQ(GetPsFontName(math, 1, &bold, &synthesis), 0);
    EXPECT_EQ(bold, plain) << "the regular face stands in";
    EXPECT_EQ(synthesis, 2);
    GetPsFontName(math, 3, &bold, &synthesis);
    EXPECT_EQ(synthesis, 6);
    EXPECT_EQ(Selected(math, 1, 12), "vpbu\r\n0 1 F 2 /|_____W" + plain + " 0 dfnt\r\nvpbn\r\n0 12 12 f\r\n");
    const std::string symbol = Selected(dingbats, 0, 12);
    EXPECT_NE(symbol.find("1 0 [T 0 /|_____WD050000L 0 dfnt\r\n"), std::string::npos) << symbol;
    std::string name;
    EXPECT_EQ(GetPsFontName(CountFontFamilies() + 5, 0, &name, nullptr), -192);
    EXPECT_EQ(name, "Courier");
    EXPECT_NE(Selected(std::int16_t(CountFontFamilies() + 5), 0, 12).find("2 0 [T 0 /|_____WCourier 0 dfnt"),
              std::string::npos)
        << "a family without a PostScript name prints in Courier";
}

TEST_F(PsFontTable, AFullTableReusesTheSlotsAfterTheJobFonts) {
    // 512 fonts in use, the first 20 of them the job's.
    for (int i = 0; i < 512; ++i) Entries()[i] = Entry{std::int16_t(1000 + i), 0, 0};
    Store<std::int16_t>(kJobFontCountOffset, 20);
    EXPECT_EQ(Selected(nimbus, 0, 12), "vpbu\r\n20 0 F 0 /|_____WNimbusSans-Regular 0 dfnt\r\nvpbn\r\n20 12 12 f\r\n");
    EXPECT_EQ(Entries()[20].number, nimbus);
    EXPECT_EQ(Entries()[21].styleKey, -1) << "the table ends after the reused slot";
    EXPECT_EQ(Selected(nimbus, 1, 12).substr(0, 11), "vpbu\r\n21 1 ");
    EXPECT_EQ(Entries()[19].number, 1019) << "the job's fonts stay";
    // Each page forgets what was defined after the job's fonts.
    ForgetPsPageFonts();
    ForgetPsFont();
    EXPECT_EQ(Entries()[20].styleKey, -1);
    EXPECT_NE(Selected(nimbus, 0, 12).find("20 0 F 0 /|_____WNimbusSans-Regular"), std::string::npos);
}

TEST_F(PsFontTable, WithoutATableEveryFontIsDefinedInSlotOne) {
    struct Case {
        const char* what;
        void (*set)(PsFontTable&);
        const char* bracket;
    } cases[] = {
        {"the no-font-table preference",
         [](PsFontTable&) { GetApplicationPreferences()->flags224 |= 0x10; }, "vpbu\r\n"},
        {"fonts from the printer's driver", [](PsFontTable&) { Store<std::uint32_t>(kPrinterFlagsOffset, kDriverFonts); },
         ""},
    };
    for (const Case& c : cases) {
        if (std::string(c.what) == "the no-font-table preference" && !GetApplicationPreferences()) continue;
        ForgetPsFont();
        c.set(*this);
        const std::string first = Selected(nimbus, 0, 12), second = Selected(nimbus, 1, 12), again = Selected(nimbus, 0, 12);
        EXPECT_EQ(first.substr(0, std::strlen(c.bracket) + 4), std::string(c.bracket) + "1 0 ") << c.what << first;
        EXPECT_NE(again.find("/|_____WNimbusSans-Regular 0 dfnt"), std::string::npos) << c.what << ": defined again";
        EXPECT_EQ(Entries()[0].styleKey, -1) << c.what << ": the table is not used";
        if (GetApplicationPreferences()) GetApplicationPreferences()->flags224 &= ~0x10;
        Store<std::uint32_t>(kPrinterFlagsOffset, 0);
    }
    // With the driver's fonts a new size is a new selection.
    Store<std::uint32_t>(kPrinterFlagsOffset, kDriverFonts);
    ForgetPsFont();
    Selected(nimbus, 0, 12);
    EXPECT_EQ(Selected(nimbus, 0, 14).find("Z"), std::string::npos);
    Store<std::uint32_t>(kPrinterFlagsOffset, 0);
}

TEST_F(PsFontTable, TheJobsFontsTakeTheFirstSlotsAtSizeOne) {
    JobFonts({{nimbus, 0}, {nimbus, 2}, {nimbus, 0}});
    DefinePsJobFonts();
    const std::string out = Take();
    EXPECT_NE(out.find("0 0 F 0 /|_____WNimbusSans-Regular 0 dfnt\r\nvpbn\r\n0 1 1 f\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("1 2 F 0 /|_____WNimbusSans-Italic 0 dfnt\r\nvpbn\r\n1 1 1 f\r\n"), std::string::npos) << out;
    std::int16_t count = 0;
    std::memcpy(&count, Settings() + kJobFontCountOffset, 2);
    EXPECT_EQ(count, 3) << "the count is the list's";
    ForgetPsFont();
    EXPECT_EQ(Selected(nimbus, 2, 10), "1 10 10 f\r\n") << "a job font is only selected";

    Store<std::uint32_t>(kPrinterFlagsOffset, kDriverFonts);
    DefinePsJobFonts();
    EXPECT_EQ(Take(), "") << "the driver's fonts are not defined ahead";
    Store<std::uint32_t>(kPrinterFlagsOffset, 0);
}

TEST_F(PsFontTable, GhostscriptShowsTextInEachDefinitionAndSize) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    const std::int16_t dingbats = FontNumberOfName("D050000L");
    const std::int16_t math = FontNumberOfName("DejaVu Math TeX Gyre");
    Header();
    BeginPage();
    // Ink in separate strips: plain at 12, the same at 24, bold, a symbol
    // font, a faked italic, and a character of the Windows set (a left
    // double quote, 0x93).
    SetPsFont(nimbus, 0, 12 << 16, 12 << 16);
    WritePsText("10 20 m(Ill)M\r\n");
    SetPsFont(nimbus, 0, 24 << 16, 24 << 16);
    WritePsText("40 30 m(Ill)M\r\n");
    SetPsFont(nimbus, 1, 12 << 16, 12 << 16);
    WritePsText("80 20 m(Ill)M\r\n");
    SetPsFont(dingbats, 0, 12 << 16, 12 << 16);
    WritePsText("110 20 m(ab)M\r\n");
    SetPsFont(math, 2, 24 << 16, 24 << 16);
    WritePsText("140 30 m(l)M\r\n");
    SetPsFont(math, 0, 24 << 16, 24 << 16);
    WritePsText("60 80 m(lll)M\r\n");
    SetPsFont(math, 1, 24 << 16, 24 << 16);
    WritePsText("110 80 m(lll)M\r\n");
    SetPsFont(nimbus, 0, 24 << 16, 24 << 16);
    WritePsText("10 80 m(\\223)M\r\n");
    EndPage();
    const std::string job = Take();
    psjob::ExpectRefereed(job, kWidth, kHeight);
    const psjob::Rendered r = psjob::RunGhostscript(job, "pgmraw", kWidth, kHeight);
    ASSERT_EQ(r.status, 0) << r.messages;
    const auto inkRows = [&](int x0, int x1, int y0, int y1) {
        int top = -1, bottom = -1;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (r.At(x, y) < 128) {
                    if (top < 0) top = y;
                    bottom = y;
                }
        return top < 0 ? 0 : bottom - top + 1;
    };
    const int small = inkRows(8, 36, 0, 40), big = inkRows(38, 78, 0, 40);
    EXPECT_GT(small, 5);
    EXPECT_GT(big, small + small / 2) << "Z scales the font in force";
    EXPECT_GT(inkRows(78, 108, 0, 40), 5) << "bold";
    EXPECT_GT(inkRows(108, 138, 0, 40), 5) << "symbol font";
    // The faked italic leans: its ink's top is further right than its foot.
    int topX = -1, footX = -1;
    for (int x = 138; x < 170; ++x) {
        if (topX < 0 && r.At(x, 14) < 128) topX = x;
        if (footX < 0 && r.At(x, 28) < 128) footX = x;
    }
    EXPECT_GT(topX, footX + 1) << "the italic is faked";
    EXPECT_GT(inkRows(8, 40, 50, 90), 3) << "the Windows character set";
    const auto inkPixels = [&](int x0, int x1, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += r.At(x, y) < 128;
        return n;
    };
    const int regular = inkPixels(55, 105, 50, 90), bold = inkPixels(105, 160, 50, 90);
    EXPECT_GT(regular, 20);
    EXPECT_GT(bold, regular + regular / 5) << "the bold is faked";
}

// "Z" rescales the font selected last; before any selection that is
// Helvetica, which the job finds only when it is asked for.
TEST_F(PsFontTable, ARescaleBeforeAnySelectionPrintsInHelvetica) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    Header();
    BeginPage();
    WritePsText("24 24 Z\r\n10 40 m(Ill)M\r\n");
    EndPage();
    const std::string job = Take();
    psjob::ExpectRefereed(job, kWidth, kHeight);
    const psjob::Rendered r = psjob::RunGhostscript(job, "pgmraw", kWidth, kHeight);
    ASSERT_EQ(r.status, 0) << r.messages;
    int ink = 0;
    for (int y = 10; y < 45; ++y)
        for (int x = 8; x < 60; ++x) ink += r.At(x, y) < 128;
    EXPECT_GT(ink, 40);
}

TEST_F(PsFontTable, AnOutlinedFacePrintsARingAroundItsInside) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    Header();
    BeginPage();
    SetPsFont(nimbus, 0, 96 << 16, 96 << 16);
    WritePsText("10 100 m(I)M\r\n");
    SetPsFont(nimbus, 8, 96 << 16, 96 << 16);
    WritePsText("60 100 m(I)M\r\n");
    SetPsFont(nimbus, 8 | 16, 96 << 16, 96 << 16);
    WritePsText("120 100 m(I)M\r\n");
    EndPage();
    const std::string job = Take();
    EXPECT_NE(job.find("1 8 F 0 /|_____WNimbusSans-Regular 0 dfnt"), std::string::npos) << "the outline face";
    psjob::ExpectRefereed(job, kWidth, kHeight);
    const psjob::Rendered r = psjob::RunGhostscript(job, "pgmraw", kWidth, kHeight, "outlined_face");
    ASSERT_EQ(r.status, 0) << r.messages;
    // Across the stem of each I at half its height: the runs of ink.
    const auto runs = [&](int x0, int x1) {
        std::vector<int> widths;
        bool in = false;
        for (int x = x0; x < x1; ++x) {
            const bool ink = r.At(x, 70) < 128;
            if (ink && !in) widths.push_back(0);
            if (ink) ++widths.back();
            in = ink;
        }
        return widths;
    };
    const std::vector<int> plain = runs(0, 55), outlined = runs(55, 115), shadowed = runs(115, 190);
    ASSERT_EQ(plain.size(), 1u) << "a solid stem";
    EXPECT_GE(plain[0], 7);
    ASSERT_EQ(outlined.size(), 2u) << "two edges with the inside between them";
    EXPECT_LE(outlined[0], 3);
    ASSERT_EQ(shadowed.size(), 2u);
    EXPECT_GT(shadowed[1], outlined[1] + 2) << "the shadow solid beside the right edge";
}

}  // namespace
