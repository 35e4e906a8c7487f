// Which fonts of a document are missing, and the alert about one of them.
#include "typography/missing_fonts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/document.h"
#include "tests/typography/font_fixture.h"
#include "typography/font_lists.h"
#include "ui/alert_answers.h"

namespace {

std::vector<AlertQuestion> gAsked;
std::vector<std::string> gTexts;
std::int16_t Answer(const AlertQuestion& question) {
    gAsked.push_back(question);
    gTexts.emplace_back(question.text ? question.text : "");
    return 1;
}

class MissingFonts : public font_fixture::FontFolderTest {
protected:
    void SetUp() override {
        FontFolderTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(BuildInstalledFontList(), 0);
        document_ = font_fixture::ScratchDocument();
        document_->fontNameTables[0] = NewFontNameList();
        gAsked.clear();
        gTexts.clear();
        previousHook_ = SetAlertAnswerHook(Answer);
    }
    void TearDown() override {
        SetAlertAnswerHook(previousHook_);
        DisposeHandleAndClear(&document_->fontNameTables[0]);
        FontFolderTest::TearDown();
    }
    void Add(std::int16_t id, std::uint8_t script, const char* family, const char* plain) {
        FontNameEntry entry;
        entry.id = id;
        entry.scriptCode = script;
        std::strcpy(entry.familyName, family);
        std::strcpy(entry.postScriptName, plain);
        ASSERT_EQ(AppendFontEntry(document_->fontNameTables[0], entry), 0);
        SetFontListCount(document_->fontNameTables[0], static_cast<std::int16_t>(GetFontListCount(document_->fontNameTables[0]) + 1));
    }
    DocumentRecord* document_ = nullptr;
    AlertAnswerHook previousHook_ = nullptr;
};

TEST_F(MissingFonts, NegativeIdsUnnamedEntriesAndChangedScriptsAreMissing) {
    Add(font_fixture::kFourFaces, 0, "Nimbus Sans", "NimbusSans-Regular");  // installed
    Add(-2, 0, "Gone Family", "Gone-Roman");
    Add(5, 0, "", "");                                                         // nothing known
    Add(font_fixture::kSingleFace, 7, "D050000L", "D050000L");                // another script now
    Add(-1, 0, "Odd", "Odd");                                                  // -1 is no missing id
    Handle missing = NewFontNameList();
    EXPECT_TRUE(CheckDocumentFonts(document_, missing));
    std::vector<std::int16_t> ids;
    FontNameEntry entry;
    std::int32_t offset = kFontNameListHeaderSize;
    for (std::int16_t i = 0; i < GetFontListCount(missing); ++i) {
        ASSERT_EQ(ReadFontEntry(missing, &entry, &offset), 0);
        ids.push_back(entry.id);
    }
    EXPECT_EQ(ids, (std::vector<std::int16_t>{-2, 5, font_fixture::kSingleFace}));
    FreeHandle(missing);
}

// The alert for one font names the document and the font; a font the list
// does not name is given by its id.
TEST_F(MissingFonts, TheOneFontAlertNamesTheFontOrItsId) {
    Add(-2, 0, "Gone Family", "Gone-Roman");
    Add(-3, 0, "", "Only-PostScript");
    DocumentRecord* saved = CurrentDocument;
    CurrentDocument = document_;
    RunMissingFontsDialog(kNoHandle, -2);
    RunMissingFontsDialog(kNoHandle, -3);
    RunMissingFontsDialog(kNoHandle, -9);
    CurrentDocument = saved;
    ASSERT_EQ(gTexts.size(), 3u);
    EXPECT_EQ(gAsked[0].code, kMessageFontsMissingByName);
    EXPECT_EQ(gTexts[0], " uses fonts not installed in your system. Possibly the following: Gone Family");
    EXPECT_EQ(gTexts[1], " uses fonts not installed in your system. Possibly the following: Only-PostScript");
    EXPECT_EQ(gAsked[2].code, kMessageFontsMissingById);
    EXPECT_EQ(gTexts[2], " uses fonts not installed in your system (font id #-9).");
}

// A module's report function takes every report of a list: it gets the
// host's installed lists and the missing list, and its answer is the
// report's.
TEST_F(MissingFonts, AModuleReportFunctionAnswersForTheReport) {
    static Handle heard = kNoHandle;
    static DocumentRecord* heardDocument = nullptr;
    MissingFontsHook* hook = GetMissingFontsHook();
    const auto previous = hook->function;
    hook->function = [](MissingFontsHook* record, DocumentRecord* document) -> std::int16_t {
        heard = record->missing;
        heardDocument = document;
        return 7;
    };
    DocumentRecord* saved = CurrentDocument;
    CurrentDocument = document_;
    Handle missing = NewFontNameList();
    EXPECT_EQ(RunMissingFontsDialog(missing, 0), 7);
    CurrentDocument = saved;
    hook->function = previous;
    EXPECT_EQ(heard, missing);
    EXPECT_EQ(heardDocument, document_);
    EXPECT_TRUE(gTexts.empty()) << "the host showed nothing";
    FreeHandle(missing);
}

}  // namespace

namespace {

// Replace needs a selected row; Reset also needs some row of the list to
// keep a replacement, wherever that row lies; neither while replacing is
// not allowed.
TEST(MissingFontsButtons, ResetFollowsAnyReplacedRowOfTheList) {
    const std::vector<ReplacementPair> none{{-2, -2}, {-3, -3}};
    const std::vector<ReplacementPair> firstReplaced{{-2, 4}, {-3, -3}};
    struct Case {
        const std::vector<ReplacementPair>* pairs;
        std::vector<std::int32_t> selected;
        bool allowed, replace, reset;
    };
    const Case cases[] = {
        {&none, {}, true, false, false},
        {&none, {0, 1}, true, true, false},
        {&firstReplaced, {0}, true, true, true},
        // Only the second row selected: the first keeps its replacement.
        {&firstReplaced, {1}, true, true, true},
        {&firstReplaced, {}, true, false, false},
        {&firstReplaced, {1}, false, false, false},
    };
    for (const Case& c : cases) {
        const MissingFontsButtons buttons = MissingFontsButtonStates(*c.pairs, c.selected, c.allowed);
        EXPECT_EQ(buttons.replace, c.replace) << c.selected.size();
        EXPECT_EQ(buttons.reset, c.reset) << c.selected.size();
    }
}

}  // namespace
