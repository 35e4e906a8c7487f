// Reconciling a document's fonts against the fixture's installed fonts
// (1 D050000L, 2 DejaVu Serif with plain and bold, 3 Nimbus Sans with four
// faces). One document carries every case: each character style sheet is
// a piece of text in a font and a style.
#include "typography/font_reconcile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/document.h"
#include "platform/memory.h"
#include "tests/program_resources.h"
#include "tests/typography/font_fixture.h"
#include "text/text_formats.h"
#include "typography/font_lists.h"

namespace {

struct Font {
    std::int16_t id;
    const char* family;
    const char* plain;
    std::uint8_t codes[4];
    const char* faces[3];
};

struct Styled {
    std::int16_t font;
    std::uint16_t style;
};

class FontReconciliation : public font_fixture::FontFolderTest {
protected:
    void SetUp() override {
        FontFolderTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(BuildInstalledFontList(), 0);
        document_ = font_fixture::ScratchDocument();
    }
    void TearDown() override {
        for (Handle* h : {&document_->fontNameTables[0], &document_->fontNameTables[1], &document_->characterStyles,
                          &document_->paragraphStyles})
            DisposeHandleAndClear(h);
        FontFolderTest::TearDown();
    }
    void List(std::initializer_list<Font> fonts) {
        document_->fontNameTables[0] = NewFontNameList();
        document_->fontNameTables[1] = NewFontFaceList();
        for (const Font& f : fonts) {
            FontNameEntry entry;
            entry.id = f.id;
            std::strcpy(entry.familyName, f.family);
            std::strcpy(entry.postScriptName, f.plain);
            FontFaceRecord record;
            std::memcpy(record.faceCodes, f.codes, 4);
            for (int i = 0; i < 3; ++i) std::strcpy(record.faceNames[i], f.faces[i]);
            ASSERT_EQ(AppendFontFaceEntry(document_->fontNameTables[0], document_->fontNameTables[1], entry, record), 0);
        }
        SetFontListCount(document_->fontNameTables[0], static_cast<std::int16_t>(fonts.size()));
    }
    static Handle Styles(std::int32_t recordSize, std::int32_t fontOffset, const std::vector<Styled>& text) {
        Handle h = AllocateHandleClear(recordSize * static_cast<std::int32_t>(text.size()));
        for (std::size_t i = 0; i < text.size(); ++i) {
            auto* at = DerefHandleAs<std::uint8_t>(h) + i * recordSize + fontOffset;
            std::memcpy(at, &text[i].font, 2);
            std::memcpy(at + 2, &text[i].style, 2);
        }
        return h;
    }
    static Styled StyleAt(Handle h, std::int32_t recordSize, std::int32_t fontOffset, std::size_t i) {
        Styled s{};
        const auto* at = DerefHandleAs<const std::uint8_t>(h) + i * recordSize + fontOffset;
        std::memcpy(&s.font, at, 2);
        std::memcpy(&s.style, at + 2, 2);
        return s;
    }
    FontNameEntry Entry(std::int16_t id, FontFaceRecord* record = nullptr) {
        FontNameEntry entry;
        EXPECT_TRUE(FindFontEntry(document_->fontNameTables[0], document_->fontNameTables[1], id, &entry, record)) << id;
        return entry;
    }
    DocumentRecord* document_ = nullptr;
};

const Font kNimbus = {7, "Nimbus Sans", "NimbusSans-Regular", {1, 2, 3, 4},
                      {"NimbusSans-Bold", "NimbusSans-Italic", "NimbusSans-BoldItalic"}};

TEST_F(FontReconciliation, EveryCaseOfOneDocumentMapsAsItsNamesSay) {
    Font again = kNimbus;
    again.id = 8;
    List({kNimbus, again,
          {9, "Gone Family", "Gone-Roman", {1, 1, 1, 1}, {"", "", ""}},
          {10, "DejaVu Serif", "DejaVuSerif", {1, 2, 3, 4}, {"DejaVuSerif-Bold", "DejaVuSerif-Italic", "DejaVuSerif-BoldItalic"}},
          {11, "Other Family", "NimbusSans-Italic", {1, 1, 1, 1}, {"", "", ""}}});
    const std::int16_t kMissing = -4, kMissingFaces = -6;
    const struct {
        const char* what;
        Styled before, after;
    } cases[] = {
        {"same names and codes as an installed family under another number", {7, 0}, {3, 0}},
        {"a second id naming the same installed family", {8, 0}, {3, 0}},
        {"neither face nor family installed: a missing font", {9, 0}, {kMissing, 0}},
        {"plain face installed", {10, 0}, {2, 0}},
        {"bold face installed", {10, 1}, {2, 1}},
        {"italic face not installed: to the missing entry", {10, 2}, {kMissingFaces, 2}},
        {"bold italic face not installed", {10, 3}, {kMissingFaces, 3}},
        {"a plain face installed as another family's italic", {11, 0}, {3, 2}},
        {"its bold, served by the same face", {11, 1}, {3, 2}},
        {"an id without an entry that no installed font took", {40, 0}, {40, 0}},
    };
    std::vector<Styled> text;
    for (const auto& c : cases) text.push_back(c.before);
    document_->characterStyles = Styles(kCharStyleRecordSize, kCharStyleAttributes, text);
    document_->paragraphStyles = Styles(kParaStyleRecordSize, kParaStyleOwnChars, {{7, 0}, {9, 0}});
    ASSERT_EQ(MapDocumentFonts(document_, true), 0);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Styled got = StyleAt(document_->characterStyles, kCharStyleRecordSize, kCharStyleAttributes, i);
        EXPECT_EQ(got.font, cases[i].after.font) << cases[i].what;
        EXPECT_EQ(got.style, cases[i].after.style) << cases[i].what;
    }
    EXPECT_EQ(StyleAt(document_->paragraphStyles, kParaStyleRecordSize, kParaStyleOwnChars, 0).font, 7)
        << "the first paragraph style sheet is never changed";
    EXPECT_EQ(StyleAt(document_->paragraphStyles, kParaStyleRecordSize, kParaStyleOwnChars, 1).font, kMissing);

    // The new list: each installed font once, the missing ones with their
    // names, the unlisted id last.
    const Handle names = document_->fontNameTables[0];
    ASSERT_EQ(GetFontListCount(names), 5);
    std::vector<std::int16_t> ids;
    FontNameEntry entry;
    FontFaceRecord record;
    std::int32_t offset = kFontFaceListHeaderSize;
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(ReadFontFaceEntry(names, document_->fontNameTables[1], &entry, &record, &offset), 0);
        ids.push_back(entry.id);
    }
    EXPECT_EQ(ids, (std::vector<std::int16_t>{3, kMissing, kMissingFaces, 2, 40}));
    EXPECT_STREQ(Entry(3).postScriptName, "NimbusSans-Regular");
    EXPECT_STREQ(Entry(kMissing).familyName, "Gone Family");
    EXPECT_STREQ(Entry(kMissing).postScriptName, "Gone-Roman");
    // The faces not installed: the italic face became the entry's plain face.
    const FontNameEntry rest = Entry(kMissingFaces, &record);
    EXPECT_STREQ(rest.postScriptName, "DejaVuSerif-Italic");
    EXPECT_STREQ(record.faceNames[0], "");
    EXPECT_STREQ(record.faceNames[1], "");
    EXPECT_STREQ(record.faceNames[2], "DejaVuSerif-BoldItalic");
    EXPECT_EQ(std::vector<std::uint8_t>(record.faceCodes, record.faceCodes + 4), (std::vector<std::uint8_t>{1, 1, 1, 4}));
    EXPECT_STREQ(Entry(40).familyName, "");
    EXPECT_EQ(document_->changeFlags, 0) << "styles only: the document is not marked";
}

TEST_F(FontReconciliation, OneToOneMappingsRenumberWithoutRewritingTwice) {
    // Font 3 of the document is now font 2, and its font 2 is now font 3:
    // a direct rewrite would turn both into one.
    List({{3, "DejaVu Serif", "DejaVuSerif", {1, 2, 1, 2}, {"DejaVuSerif-Bold", "", ""}}, [] {
              Font f = kNimbus;
              f.id = 2;
              return f;
          }()});
    document_->characterStyles = Styles(kCharStyleRecordSize, kCharStyleAttributes, {{3, 1}, {2, 2}});
    ASSERT_EQ(MapDocumentFonts(document_, true), 0);
    EXPECT_EQ(StyleAt(document_->characterStyles, kCharStyleRecordSize, kCharStyleAttributes, 0).font, 2);
    EXPECT_EQ(StyleAt(document_->characterStyles, kCharStyleRecordSize, kCharStyleAttributes, 0).style, 1);
    EXPECT_EQ(StyleAt(document_->characterStyles, kCharStyleRecordSize, kCharStyleAttributes, 1).font, 3);
    EXPECT_EQ(GetFontListCount(document_->fontNameTables[0]), 2);
}

TEST_F(FontReconciliation, RunningOutOfMemoryLeavesTheOldListsAndIds) {
    List({kNimbus});
    document_->characterStyles = Styles(kCharStyleRecordSize, kCharStyleAttributes, {{7, 0}});
    const Handle oldNames = document_->fontNameTables[0];
    const std::int32_t oldSize = GetHandleSize(oldNames);
    FailAllocationsAfter(0);
    const std::int16_t result = MapDocumentFonts(document_, true);
    StopFailingAllocations();
    EXPECT_EQ(result, -108);
    EXPECT_EQ(document_->fontNameTables[0], oldNames);
    EXPECT_EQ(GetHandleSize(oldNames), oldSize);
    EXPECT_EQ(StyleAt(document_->characterStyles, kCharStyleRecordSize, kCharStyleAttributes, 0).font, 7);
}

TEST_F(FontReconciliation, ADocumentWithoutNamesRecordsTheInstalledNamesOfItsIds) {
    document_->characterStyles = Styles(kCharStyleRecordSize, kCharStyleAttributes, {{3, 0}, {12, 0}});
    ASSERT_EQ(ReconcileDocumentFonts(document_), 0);
    EXPECT_EQ(GetFontListCount(document_->fontNameTables[0]), 2);
    EXPECT_STREQ(Entry(3).familyName, "Nimbus Sans");
    EXPECT_STREQ(Entry(12).familyName, "") << "an id no font has keeps empty names";
    EXPECT_EQ(StyleAt(document_->characterStyles, kCharStyleRecordSize, kCharStyleAttributes, 1).font, 12);
}

}  // namespace

namespace {

// Over the system's fonts, where the font configuration serves "Arial" by an
// installed family of other names.
class StandInFamilies : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        ASSERT_TRUE(BuildFontTable(0, false, "DejaVu Sans"));
        ASSERT_EQ(BuildInstalledFontList(), 0);
    }
    void TearDown() override {
        FreeFontHandling();
        FreeFontTable();
    }
};

TEST_F(StandInFamilies, AFamilyServedByAStandInMapsToItAndKeepsItsNames) {
    const std::string standIn = sys::ResolveFontFamily("Arial");
    if (standIn.empty() || standIn == "Arial") GTEST_SKIP() << "no stand-in for Arial here";
    const std::int16_t number = FontNumberOfName(standIn.c_str());
    ASSERT_GT(number, 0);
    DocumentRecord& document = *font_fixture::ScratchDocument();
    document.fontNameTables[0] = NewFontNameList();
    document.fontNameTables[1] = NewFontFaceList();
    FontNameEntry entry;
    entry.id = 1;
    std::strcpy(entry.familyName, "Arial");
    std::strcpy(entry.postScriptName, "ArialMT");
    FontFaceRecord record;
    const std::uint8_t codes[4] = {1, 2, 3, 4};
    std::memcpy(record.faceCodes, codes, 4);
    std::strcpy(record.faceNames[0], "Arial-BoldMT");
    std::strcpy(record.faceNames[1], "Arial-ItalicMT");
    std::strcpy(record.faceNames[2], "Arial-BoldItalicMT");
    ASSERT_EQ(AppendFontFaceEntry(document.fontNameTables[0], document.fontNameTables[1], entry, record), 0);
    SetFontListCount(document.fontNameTables[0], 1);
    document.characterStyles = AllocateHandleClear(kCharStyleRecordSize);
    const std::int16_t font = 1;
    std::memcpy(DerefHandleAs<std::uint8_t>(document.characterStyles) + kCharStyleAttributes, &font, 2);
    ASSERT_EQ(MapDocumentFonts(&document, true), 0);
    std::int16_t mapped = 0;
    std::memcpy(&mapped, DerefHandleAs<const std::uint8_t>(document.characterStyles) + kCharStyleAttributes, 2);
    EXPECT_EQ(mapped, number) << standIn;
    FontNameEntry kept;
    ASSERT_TRUE(FindFontEntry(document.fontNameTables[0], document.fontNameTables[1], number, &kept, nullptr));
    EXPECT_STREQ(kept.familyName, "Arial");
    EXPECT_STREQ(kept.postScriptName, "ArialMT");
    for (Handle* h : {&document.fontNameTables[0], &document.fontNameTables[1], &document.characterStyles})
        DisposeHandleAndClear(h);
}

}  // namespace
