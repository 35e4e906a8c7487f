// Kerning tables and tracking curves over a document's own copies of the
// tables, and the font's own kerning against its metrics file.
#include "typography/kerning_tables.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "model/document.h"
#include "model/memory_purge.h"
#include "model/scratch_file.h"
#include "platform/font_cache.h"
#include "platform/font_name_index.h"
#include "tests/typography/font_fixture.h"
#include "typography/font_info.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::int16_t kSlot = 3;

void Put16(Bytes& out, std::int32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// A KERN table: style entries of {mask, pairs of (first, second, value)}.
struct StylePairs {
    std::uint16_t mask;
    std::vector<std::array<std::int32_t, 3>> pairs;
};
Handle KernTable(const std::vector<StylePairs>& entries, std::int32_t claimedExtra = 0) {
    Bytes out;
    Put16(out, static_cast<std::int32_t>(entries.size()) - 1);
    for (const StylePairs& e : entries) {
        Put16(out, e.mask);
        Put16(out, static_cast<std::int32_t>(e.pairs.size()) + claimedExtra);
        for (const auto& p : e.pairs) {
            out.push_back(static_cast<std::uint8_t>(p[0]));
            out.push_back(static_cast<std::uint8_t>(p[1]));
            Put16(out, p[2]);
        }
    }
    Handle h = kNoHandle;
    EXPECT_EQ(CopyBytesToNewHandle(out.data(), &h, static_cast<std::int32_t>(out.size())), 0);
    return h;
}

KernTrackRecord Curve(std::initializer_list<int> sizes, std::initializer_list<int> values, std::uint32_t table) {
    KernTrackRecord r{};
    int i = 0;
    for (int s : sizes) r.sizes[i++] = static_cast<std::uint8_t>(s);
    i = 0;
    for (int v : values) r.values[i++] = static_cast<std::int8_t>(v);
    r.kernTable = table;
    return r;
}

class KerningTables : public font_fixture::FontFolderTest {
protected:
    void SetUp() override {
        FontFolderTest::SetUp();
        if (HasFatalFailure()) return;
        InitDocumentTable();
        ASSERT_EQ(BuildInstalledFontList(), 0);
        savedDocument_ = CurrentDocument;
        savedSlot_ = CurrentDocumentSlot;
        CurrentDocument = GetDocumentRecord(kSlot);
        CurrentDocumentSlot = kSlot;
        SetDocumentUsesOwnTables(kSlot, true);
        DocumentKerningTables d = DocumentTables(*CurrentDocument);
        d.nameIndex = NewNameIndex();
        for (const char* name : {"D050000L", "DejaVuSerif", "NimbusSans-Regular"})
            LookUpNameIndex(d.nameIndex, name, true, nullptr);
        d.tracks = AllocateHandleClear(3 * kKernTrackRecordSize);
        d.entries = AllocateHandle(0);
        ASSERT_EQ(BuildDocumentKerningMap(), 0);
    }
    void TearDown() override {
        DisposeDocumentKerningTables(kSlot);
        CurrentDocument = savedDocument_;
        CurrentDocumentSlot = savedSlot_;
        ShutDownDocumentTable();
        FontFolderTest::TearDown();
    }
    void SetTrack(std::int16_t font, const KernTrackRecord& record) { ASSERT_EQ(SetFontTrackRecord(font, record), 0); }
    DocumentRecord* savedDocument_ = nullptr;
    std::int16_t savedSlot_ = -1;
};

TEST_F(KerningTables, ATrackingCurveIsReadBetweenAndBeyondItsPoints) {
    SetTrack(font_fixture::kFourFaces, Curve({6, 24, 48}, {10, 0, -5}, 0));
    const struct {
        int points;
        Fixed want;
        Fixed tolerance;
    } cases[] = {
        {4, 10 * 65536 / 100, 0},                             // before the first point: its value
        {12, static_cast<Fixed>((10.0 - 6.0 * 10.0 / 18.0) * 65536 / 100), 1},  // between 6 and 24
        {24, 0, 0},
        {60, -5 * 65536 / 100, 0},                            // beyond the last point: its value
    };
    for (const auto& c : cases) {
        Fixed tracking = 12345;
        EXPECT_EQ(GetKernTableAndTrack(font_fixture::kFourFaces, c.points << 16, 0, &tracking, nullptr, kNoHandle),
                  kNoHandle);
        EXPECT_NEAR(tracking, c.want, c.tolerance) << c.points << " pt";
    }
    // A font without a curve leaves the tracking alone.
    Fixed untouched = 777;
    GetKernTableAndTrack(font_fixture::kSingleFace, 12 << 16, 0, &untouched, nullptr, kNoHandle);
    EXPECT_EQ(untouched, 777);
}

TEST_F(KerningTables, AStyleTakesItsOwnEntryOrABoldItalicFallbackButBoldItalicHasNone) {
    ASSERT_EQ(AddKernTable(KernTable({{0x0000, {{'A', 'V', -80}}}, {0x0001, {{'A', 'V', -60}}}}), 0), 1);
    ASSERT_EQ(AddKernTable(KernTable({{0x0011, {{'T', 'o', -40}}}}), 0), 2);
    SetTrack(font_fixture::kFourFaces, Curve({}, {}, 1));
    SetTrack(font_fixture::kPlainAndBold, Curve({}, {}, 2));
    const struct {
        std::int16_t font;
        std::uint16_t style;
        bool table;
        std::int32_t entry;  // offset of the chosen style entry
    } cases[] = {
        {font_fixture::kFourFaces, 0, true, 2},
        {font_fixture::kFourFaces, 1, true, 2 + 4 + 4},
        {font_fixture::kFourFaces, 0x0004, true, 2},  // underline is not significant
        {font_fixture::kFourFaces, 3, false, 0},      // bold italic: no entry and no fallback
        {font_fixture::kFourFaces, 2, false, 0},
        {font_fixture::kPlainAndBold, 1, true, 2},     // bold + shadow serves bold as a fallback
        {font_fixture::kPlainAndBold, 0x0011, true, 2},
        {font_fixture::kPlainAndBold, 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "font " << c.font << " style " << c.style);
        std::int32_t entry = -1;
        Handle table = GetKernTableAndTrack(c.font, 12 << 16, c.style, nullptr, nullptr, kNoHandle, &entry);
        EXPECT_EQ(table != kNoHandle, c.table);
        if (c.table) {
            EXPECT_EQ(entry, c.entry);
        }
    }
    // The font's own bold pairs win over the user's fallback.
    Handle fond = BuildFontFamilyData(font_fixture::kPlainAndBold);
    ASSERT_NE(fond, kNoHandle);
    EXPECT_EQ(GetKernTableAndTrack(font_fixture::kPlainAndBold, 12 << 16, 1, nullptr, nullptr, fond), kNoHandle);
}

TEST_F(KerningTables, ATableWhosePairsRunPastItsEndIsNotComposedWith) {
    ASSERT_EQ(AddKernTable(KernTable({{0x0000, {{'A', 'V', -80}}}}, 5), 0), 1);
    SetTrack(font_fixture::kFourFaces, Curve({6}, {20}, 1));
    Fixed tracking = 0;
    EXPECT_EQ(GetKernTableAndTrack(font_fixture::kFourFaces, 12 << 16, 0, &tracking, nullptr, kNoHandle), kNoHandle);
    EXPECT_EQ(tracking, 20 * 65536 / 100) << "the tracking curve still serves";
    EXPECT_EQ(GetKernTable(1), kNoHandle);
}

TEST_F(KerningTables, AnEmptyTrackingRecordRemovesTheFontAndShiftsTheOthers) {
    const KernTrackRecord first = Curve({8}, {1}, 0), second = Curve({9}, {2}, 0), third = Curve({10}, {3}, 0);
    SetTrack(font_fixture::kSingleFace, first);
    SetTrack(font_fixture::kPlainAndBold, second);
    SetTrack(font_fixture::kFourFaces, third);
    const DocumentKerningTables d = DocumentTables(*CurrentDocument);
    SetTrack(font_fixture::kSingleFace, KernTrackRecord{});
    EXPECT_EQ(CountNameIndexEntries(d.nameIndex), 2);
    EXPECT_EQ(LookUpNameIndex(d.nameIndex, "D050000L", false, nullptr), -1);
    EXPECT_EQ(GetHandleSize(d.tracks), 2 * kKernTrackRecordSize);
    EXPECT_EQ(FindFontTrackRecord(font_fixture::kSingleFace), nullptr);
    KernTrackRecord got{};
    GetFontTrackRecord(font_fixture::kFourFaces, &got);
    EXPECT_EQ(got.sizes[0], 10);
    GetFontTrackRecord(font_fixture::kPlainAndBold, &got);
    EXPECT_EQ(got.sizes[0], 9);
    // Given a record again, the font comes back at its sorted place.
    SetTrack(font_fixture::kSingleFace, first);
    EXPECT_EQ(LookUpNameIndex(d.nameIndex, "D050000L", false, nullptr), 0);
    GetFontTrackRecord(font_fixture::kSingleFace, &got);
    EXPECT_EQ(got.sizes[0], 8);
    GetFontTrackRecord(font_fixture::kFourFaces, &got);
    EXPECT_EQ(got.sizes[0], 10);
}

// The document's checksum over its own records is its kerning-and-tracking
// stamp, the one the reader compares with the application's.
TEST_F(KerningTables, TheDocumentsChecksumIsItsKerningStamp) {
    SetTrack(font_fixture::kSingleFace, Curve({8}, {1}, 0));
    SetTrack(font_fixture::kFourFaces, Curve({10, 20}, {3, -2}, 0));
    const Handle tracks = DocumentTables(*CurrentDocument).tracks;
    ComputeDocumentKerningChecksum();
    std::uint32_t stamp = 0;
    std::memcpy(&stamp, reinterpret_cast<const std::uint8_t*>(&CurrentDocument->settings) + kKerningStampOffset, 4);
    EXPECT_EQ(stamp, KerningChecksumOf(DerefHandleAs<const std::uint8_t>(tracks), GetHandleSize(tracks)));
    EXPECT_NE(stamp, 0u);
}

TEST_F(KerningTables, ReplacingTheLastTableWithNothingCutsTheFreeEntriesOff) {
    for (int i = 1; i <= 3; ++i) ASSERT_EQ(AddKernTable(KernTable({{0, {{'A', 'V', -i}}}}), 0), i);
    const Handle entries = *DocumentKernEntries(kSlot);
    ASSERT_EQ(ReplaceKernTable(kNoHandle, 2), 0);
    EXPECT_EQ(GetHandleSize(entries), 3 * static_cast<std::int32_t>(sizeof(KernTableEntry)));
    ASSERT_EQ(ReplaceKernTable(kNoHandle, 3), 0);
    EXPECT_EQ(GetHandleSize(entries), 1 * static_cast<std::int32_t>(sizeof(KernTableEntry)));
    EXPECT_EQ(AddKernTable(KernTable({{0, {{'T', 'o', -9}}}}), 0), 2) << "appended after the cut";
}

TEST_F(KerningTables, APurgedTableIsReadBackWhenTheComposerNextAsksForIt) {
    Handle table = KernTable({{0x0000, {{'A', 'V', -80}, {'T', 'o', -40}}}});
    const std::vector<std::uint8_t> bytes(DerefHandleAs<std::uint8_t>(table),
                                          DerefHandleAs<std::uint8_t>(table) + GetHandleSize(table));
    ASSERT_EQ(AddKernTable(table, 0), 1);
    SetTrack(font_fixture::kFourFaces, Curve({}, {}, 1));
    // The memory purge writes the document's table to the scratch file.
    CurrentDocument->cacheFlags |= kDocumentHoldsTables;
    ASSERT_EQ(PurgeDocumentTableEntry(kCacheKerning, 0), 0);
    const KernTableEntry purged = DerefHandleAs<KernTableEntry>(*DocumentKernEntries(kSlot))[0];
    ASSERT_EQ(+purged.table, kNoHandle);
    ASSERT_NE(+purged.scratchPosition, 0);

    Handle back = GetKernTableAndTrack(font_fixture::kFourFaces, 12 << 16, 0, nullptr, nullptr, kNoHandle);
    ASSERT_NE(back, kNoHandle);
    EXPECT_EQ(std::vector<std::uint8_t>(DerefHandleAs<std::uint8_t>(back), DerefHandleAs<std::uint8_t>(back) + GetHandleSize(back)),
              bytes);
    const KernTableEntry entry = DerefHandleAs<KernTableEntry>(*DocumentKernEntries(kSlot))[0];
    EXPECT_EQ(+entry.table, back);
    EXPECT_NE(entry.flags & kKernEntryInUse, 0) << "in use: the next purge leaves it";
    EXPECT_EQ(GetKernTable(1), back);
    // In use it is not purged; released, it may go again and comes back once more.
    ASSERT_EQ(PurgeDocumentCaches(false, 1 << 20), 0);
    EXPECT_EQ(GetKernTable(1), back);
    ReleaseKernTable(back, 1);
    ASSERT_EQ(PurgeDocumentTableEntry(kCacheKerning, 0), 0);
    EXPECT_EQ(DerefHandleAs<KernTableEntry>(*DocumentKernEntries(kSlot))[0].table + 0, kNoHandle);
    EXPECT_NE(AcquireKernTable(kNoHandle, 1), kNoHandle);
    // Deleted, the table gives its blocks in the scratch file back.
    const std::int32_t freeBefore = CountFreeScratchBlocks(), blocksBefore = CountScratchBlocks();
    ASSERT_EQ(ReplaceKernTable(kNoHandle, 1), 0);
    EXPECT_LT(CountScratchBlocks() - CountFreeScratchBlocks(), blocksBefore - freeBefore);
    CurrentDocument->cacheFlags &= static_cast<std::uint16_t>(~kDocumentHoldsTables);
}

// The font's own kerning, in the font family data, is the metrics file's
// KPX pairs in 1/4096 em.
TEST_F(KerningTables, AFontsOwnKerningIsItsMetricsFilesPairs) {
    std::ifstream afm(std::string(font_fixture::kUrwFolder) + "/NimbusSans-Regular.afm");
    std::map<std::pair<char, char>, int> expected;
    for (std::string line; std::getline(afm, line);) {
        std::istringstream words(line);
        std::string key, a, b;
        int value = 0;
        words >> key >> a >> b >> value;
        // Pairs of two unaccented letters: their names are the letters.
        if (key == "KPX" && a.size() == 1 && b.size() == 1 && std::isalpha(a[0]) && std::isalpha(b[0]))
            expected[{a[0], b[0]}] = value;
    }
    ASSERT_GT(expected.size(), 100u);
    Handle fond = BuildFontFamilyData(font_fixture::kFourFaces);
    ASSERT_NE(fond, kNoHandle);
    const auto* bytes = DerefHandleAs<const std::uint8_t>(fond);
    std::uint32_t offset = 0;
    std::memcpy(&offset, bytes + 20, 4);
    ASSERT_NE(offset, 0u);
    const std::uint8_t* table = bytes + offset;
    std::int16_t count = 0, mask = -1;
    std::memcpy(&mask, table + 2, 2);
    std::memcpy(&count, table + 4, 2);
    ASSERT_EQ(mask, 0) << "the plain style's entry comes first";
    std::map<std::pair<char, char>, int> found;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* pair = table + 6 + 4 * i;
        std::int16_t value = 0;
        std::memcpy(&value, pair + 2, 2);
        found[{static_cast<char>(pair[0]), static_cast<char>(pair[1])}] = value;
    }
    int compared = 0;
    for (const auto& [letters, value] : expected) {
        auto it = found.find(letters);
        ASSERT_NE(it, found.end()) << letters.first << letters.second;
        // 1/1000 em into 1/4096 em, as the font layer's 4.12 fractions round.
        EXPECT_EQ(it->second, (value * 65536 / 1000) >> 4) << letters.first << letters.second;
        ++compared;
    }
    EXPECT_EQ(compared, static_cast<int>(expected.size()));
}

}  // namespace

namespace {

// Tracking records from a file are taken only when there is one record of
// 24 bytes for each name of their index.
TEST(StoredKerningTables, TrackingRecordsMustMatchTheirNameIndex) {
    Handle names = NewNameIndex();
    LookUpNameIndex(names, "Alpha", true, nullptr);
    LookUpNameIndex(names, "Beta", true, nullptr);
    const struct {
        std::int32_t size;
        bool taken;
    } cases[] = {{48, true}, {24, false}, {72, false}, {47, false}};
    for (const auto& c : cases) {
        Handle tracks = AllocateHandleClear(c.size);
        EXPECT_EQ(AreValidTrackRecords(names, tracks), c.taken) << c.size << " bytes";
        FreeHandle(tracks);
    }
    Handle tracks = AllocateHandleClear(48);
    ResizeHandle(names, GetHandleSize(names) - 2);  // the last name cut
    EXPECT_FALSE(AreValidTrackRecords(names, tracks));
    FreeHandle(tracks);
    FreeHandle(names);
}

}  // namespace

#include "model/new_document.h"
#include "text/current_format.h"
#include "text/font_measure.h"
#include "text/story.h"

namespace {

// The composer holds the kerning table of its current font while it
// measures other runs (an aligned tab's text) and comes back to it.
class ComposerKerning : public font_fixture::FontFolderTest {
protected:
    void SetUp() override {
        FontFolderTest::SetUp();
        if (HasFatalFailure()) return;
        InitDocumentTable();
        ASSERT_EQ(CreateScratchFiles(), 0);
        const Fixed margins[4] = {36 << 16, 36 << 16, 36 << 16, 36 << 16};
        slot_ = ApplyDocumentSetup(true, nullptr, 792 << 16, 612 << 16, margins, false, 1, 12 << 16, false, 1);
        ASSERT_GE(slot_, 0);
        ASSERT_EQ(BuildInstalledFontList(), 0);
        SetDocumentUsesOwnTables(slot_, true);
        DocumentKerningTables d = DocumentTables(*CurrentDocument);
        d.nameIndex = NewNameIndex();
        d.tracks = AllocateHandle(0);
        d.entries = AllocateHandle(0);
        ASSERT_EQ(BuildDocumentKerningMap(), 0);
    }
    void TearDown() override {
        ForgetFaceMetrics();
        if (story_ != kNoHandle) DisposeStory(story_);
        if (slot_ >= 0) DisposeDocumentKerningTables(slot_);
        CloseScratchFiles();
        ShutDownDocumentTable();
        FontFolderTest::TearDown();
    }
    std::uint16_t Flags(std::int32_t number) {
        return DerefHandleAs<KernTableEntry>(*DocumentKernEntries(slot_))[number - 1].flags;
    }
    std::int16_t slot_ = -1;
    Handle story_ = kNoHandle;
};

TEST_F(ComposerKerning, TheCurrentFontKeepsItsTableInUseAcrossATabMeasurement) {
    story_ = NewStory(-1);
    ASSERT_NE(story_, kNoHandle);
    ASSERT_EQ(InsertStoryBytes(story_, 0, "AV", 2), 0);
    LoadCharFormatOfRun(story_, 0);
    const std::int16_t runFont = CurrentTextFormats.character.attributes.font;
    const std::int16_t current = runFont == font_fixture::kFourFaces ? font_fixture::kPlainAndBold : font_fixture::kFourFaces;
    ASSERT_EQ(AddKernTable(KernTable({{0, {{'A', 'V', -80}}}}), 0), 1);
    ASSERT_EQ(AddKernTable(KernTable({{0, {{'A', 'V', -40}}}}), 0), 2);
    ASSERT_EQ(SetFontTrackRecord(current, Curve({}, {}, 1)), 0);
    ASSERT_EQ(SetFontTrackRecord(runFont, Curve({}, {}, 2)), 0) << "run font " << runFont;

    CurrentTextFormats.character.attributes.font = current;
    CurrentTextFormats.character.attributes.style = 0;
    PrepareFormatFont();
    ASSERT_NE(CurrentFont.kernTable, kNoHandle);
    ASSERT_NE(Flags(1) & kKernEntryInUse, 0);

    TextBoxRecord box{};
    box.content = story_;
    MeasureTabAdvance(&box, nullptr, 0, 2, 0, 0, 0, 100 << 16, 2, 0);
    EXPECT_EQ(CurrentFont.fontId, current);
    EXPECT_NE(Flags(1) & kKernEntryInUse, 0) << "the current font's table stays in use";
    EXPECT_EQ(Flags(2) & kKernEntryInUse, 0) << "the measured run's table is released";
    // In use, the purge leaves it where the composer reads it.
    CurrentDocument->cacheFlags |= kDocumentHoldsTables;
    PurgeDocumentCaches(false, 1 << 20);
    EXPECT_EQ(GetKernTable(1), CurrentFont.kernTable);
    EXPECT_EQ(DerefHandleAs<KernTableEntry>(*DocumentKernEntries(slot_))[0].table + 0, CurrentFont.kernTable);
    CurrentDocument->cacheFlags &= static_cast<std::uint16_t>(~kDocumentHoldsTables);
    ForgetFaceMetrics();
    EXPECT_EQ(Flags(1) & kKernEntryInUse, 0);
}

}  // namespace
