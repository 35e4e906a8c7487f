// Get Text and Save Text through the built-in plain-text and RTF readers and
// writers, on a text box of a fresh document.
#include <errno.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "../callback_subscriber.h"
#include "../pictures/converted_pixels.h"
#include "../program_resources.h"
#include "../text/text_fixture.h"
#include "colour/builtin_models.h"
#include "colour/colour_callbacks.h"
#include "colour/colour_entries.h"
#include "colour/colour_info.h"
#include "colour/colour_list.h"
#include "colour/colour_models.h"
#include "files/text/get_text.h"
#include "files/text/plain_text.h"
#include "files/text/rtf_reader.h"
#include "files/text/rtf_writer.h"
#include "files/text/text_filters.h"
#include "callbacks/callback_registry.h"
#include <algorithm>
#include "model/memory_purge.h"
#include "model/picture_fields.h"
#include "model/scratch_file.h"
#include "pictures/get_picture.h"
#include "pictures/picture_box.h"
#include "pictures/picture_links.h"
#include "pictures/pict_encoder.h"
#include "plugins/item_copy_records.h"
#include "plugins/program_host_functions.h"
#include "model/preference_records.h"
#include "text/composed_lines.h"
#include "text/special_text.h"
#include "text/text_chain.h"
#include "platform/font_table.h"
#include "model/tagged_data.h"
#include "text/text_attributes.h"
#include "text/text_formats.h"
#include "typography/font_lists.h"
#include "typography/missing_fonts.h"
#include "typography/style_tables.h"
#include "ui/alert_answers.h"
#include "ui/application_preferences.h"
#include "ui/filter_registry.h"
#include "ui/program_languages.h"
#include "ui/document_windows.h"
#include "system/window/messages.h"
#include "system/window/window.h"

namespace {

std::vector<std::string> gAlerts;

std::int16_t RecordAlert(const AlertQuestion& question) {
    gAlerts.push_back(question.text ? question.text : "");
    return 1;
}

class TextFilterTest : public TextTest {
protected:
    void SetUp() override {
        // The document takes its style sheets from the resources.
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        ASSERT_TRUE(LoadApplicationPreferences());
        TextTest::SetUp();
        ResetFilterLists("ASCII Text;TXT;txt", "Rich Text Format;RTF;rtf");
        ASSERT_EQ(InitColorModelRegistry(), 1);
        RegisterColorModels();
        ASSERT_TRUE(BuildFontTable(0, false, "Liberation Sans"));
        previousHook_ = SetAlertAnswerHook(&RecordAlert);
        gAlerts.clear();
        CurrentDocument = GetDocumentRecord(slot_);
        CurrentDocumentSlot = slot_;
        box_ = AddTextBox(slot_);
        story_ = MakeStory();
        Forget(story_);
        box_->content = story_;
        CurrentTextBox = box_;
        CurrentItem = box_;
        GetApplicationPreferences()->flags26 &= static_cast<std::uint16_t>(~(kPrefsConvertQuotes | kPrefsIncludeStyleSheets));
        MacLineEndings() = false;
    }
    void TearDown() override {
        SetAlertAnswerHook(previousHook_);
        SetTextFreeSpaceSource(nullptr);
        CurrentItem = nullptr;
        TextTest::TearDown();
        FreeFontTable();
    }

    std::string WriteFile(const std::string& name, const std::string& bytes) {
        const std::string path = temp_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    std::string Import(const std::string& name, const std::string& bytes, std::uint32_t flags = 0) {
        EXPECT_EQ(ImportTextIntoBox(WriteFile(name, bytes).c_str(), flags | kTextFlagNoProgress), 0);
        return Text(story_);
    }
    std::string ImportRtf(const std::string& rtf) { return Import("in.rtf", rtf); }
    // Into an empty story, with no alert.
    void ExpectQuietImport(const std::string& rtf, const std::string& text) {
        ClearStory(story_);
        SetStorySelection(story_, 0, 0);
        gAlerts.clear();
        EXPECT_EQ(ImportRtf(rtf), text) << rtf;
        EXPECT_TRUE(gAlerts.empty()) << rtf << ": " << (gAlerts.empty() ? "" : gAlerts[0]);
    }
    CharAttributeSet CharAt(std::int32_t offset) {
        std::int32_t index = 0, start = 0;
        CharFormatRecord record{};
        GetCharFormatRecord(slot_, FindCharRunAt(story_, offset, &index, &start, true), &record);
        return record.attributes;
    }
    std::uint16_t ParaStyleAt(std::int32_t offset) {
        std::int32_t index = 0, start = 0;
        ParaFormatRecord record{};
        GetParaFormatRecord(slot_, FindParaRunAt(story_, offset, &index, &start), &record);
        return record.styleSheet == 0 ? 222 : record.styleSheet;
    }
    ParaAttributeSet ParaAt(std::int32_t offset) {
        std::int32_t index = 0, start = 0;
        ParaFormatRecord record{};
        GetParaFormatRecord(slot_, FindParaRunAt(story_, offset, &index, &start), &record);
        return record.attributes;
    }
    Handle Spec(const std::string& path, std::uint16_t filter) {
        Handle h = AllocateHandleClear(sizeof(TextFileSpec));
        TextFileSpec spec{};
        spec.filterIndex = filter;
        std::strncpy(spec.name, path.c_str(), sizeof spec.name - 1);
        std::memcpy(DerefHandle(h), &spec, sizeof spec);
        return h;
    }
    std::int16_t Save(const std::string& path, std::uint16_t filter, std::uint32_t flags) {
        Handle spec = Spec(path, filter);
        const std::int16_t result = SaveTextCommand(spec, flags | kTextFlagNoProgress);
        FreeHandle(spec);
        return result;
    }

    TextBoxRecord* box_ = nullptr;
    Handle story_ = kNoHandle;
    AlertAnswerHook previousHook_ = nullptr;
};

constexpr Fixed kPoint = 1 << 16;

// --- Plain text ----------------------------------------------------------------------

TEST(PlainTextRules, KeptBytesSizesAndLineEnds) {
    std::string all;
    for (int b = 0; b < 40; ++b) all.push_back(static_cast<char>(b));
    auto* bytes = reinterpret_cast<std::uint8_t*>(all.data());
    const std::int32_t kept = KeepPlainTextBytes(bytes, static_cast<std::int32_t>(all.size()));
    EXPECT_EQ(std::string(all.data(), static_cast<size_t>(kept)),
              std::string("\x07\x09\x0B\x0C\x0D\x1F !\"#$%&'", 14));

    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{0, 1}, {1, 1}, {1535, 1}, {1536, 2}, {10240, 10}};
    for (const auto& [size, k] : sizes) EXPECT_EQ(TextFileSizeInK(size), k) << size;

    std::uint8_t buffer[256], overflow[512];
    std::memset(buffer, 13, sizeof buffer);
    std::int32_t count = 256, overflowCount = 0;
    ExpandLineEnds(buffer, &count, overflow, &overflowCount);
    EXPECT_EQ(count, 255);
    EXPECT_EQ(overflowCount, 257);
    EXPECT_EQ(buffer[0], 13);
    EXPECT_EQ(buffer[1], 10);
    EXPECT_EQ(overflow[overflowCount - 1], 10);
}

TEST(PlainTextRules, QuotesAndDashes) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {{"a--b", "a\x97" "b"}, {"a---b", "a\x97-b"}, {"\"x\"", "\x93x\x94"}, {" 'y'", " \x91y\x92"},
                         // a byte that leaves the context alone stays between hyphens made one dash
                         {"a-\x1f-b", "a\x97\x1f" "b"}, {"a-\x1f-\x1f-b", "a\x97\x1f\x1f-b"}};
    for (const Case& c : cases) {
        std::string text = c.in;
        std::uint8_t previous = ' ';
        bool joins = false;
        const std::int32_t n = ConvertImportedQuotes(reinterpret_cast<std::uint8_t*>(text.data()),
                                                     static_cast<std::int32_t>(text.size()), &previous, &joins);
        EXPECT_EQ(text.substr(0, static_cast<size_t>(n)), c.out) << c.in;
        EXPECT_FALSE(joins);
    }
    std::uint8_t previous = '-';
    std::uint8_t second[] = {'-', 'x'};
    bool joins = false;
    EXPECT_EQ(ConvertImportedQuotes(second, 2, &previous, &joins), 2);
    EXPECT_TRUE(joins);
    EXPECT_EQ(second[0], 0x97);
}

TEST_F(TextFilterTest, PlainTextLineEndsAndControlBytes) {
    EXPECT_EQ(Import("a.txt", "one\r\ntwo\r\n"), "one\rtwo\r");
    EXPECT_EQ(ParaAt(0).alignment, 0);
    ClearStory(story_);
    SetStorySelection(story_, 0, 0);
    EXPECT_EQ(Import("b.txt", "one\ntwo\n"), "onetwo");
    ClearStory(story_);
    SetStorySelection(story_, 0, 0);
    EXPECT_EQ(Import("c.txt", std::string("a\x01\x08\x0e\x1e\tb\x07", 8)), "a\tb\x07");
}

TEST_F(TextFilterTest, DashSplitOverTwoChunksIsOneEmDash) {
    std::string text(255, 'x');
    text += "--y";  // the hyphens are bytes 256 and 257: two chunks
    const std::string got = Import("dash.txt", text, kTextFlagUseQuotes | kTextFlagQuotesValue);
    EXPECT_EQ(got, std::string(255, 'x') + "\x97y");
    // The hyphen ending the first chunk is followed there by a byte that
    // leaves the context alone: the hyphen goes, that byte stays.
    ClearStory(story_);
    SetStorySelection(story_, 0, 0);
    const std::string marked = std::string(254, 'x') + "-\x1f-y";
    EXPECT_EQ(Import("marked.txt", marked, kTextFlagUseQuotes | kTextFlagQuotesValue),
              std::string(254, 'x') + "\x1f\x97y");
}

TEST_F(TextFilterTest, NameSuffixDecidesBeforeTheRtfTest) {
    EXPECT_EQ(Import("a.txt", "{\\rtf1 abc}"), "{\\rtf1 abc}");
    ClearStory(story_);
    SetStorySelection(story_, 0, 0);
    EXPECT_EQ(Import("a.doc", "{\\rtf1 abc}"), "abc\r");
    ClearStory(story_);
    SetStorySelection(story_, 0, 0);
    EXPECT_EQ(Import("b.doc", "{\\RTF1 abc}"), "{\\RTF1 abc}");
}

TEST_F(TextFilterTest, SelectionIsReplacedAndTheFileRecorded) {
    ASSERT_EQ(InsertStoryBytes(story_, 0, "keep OLD keep", 13), 0);
    SetStorySelection(story_, 5, 8);
    GetDocumentRecord(slot_)->changeFlags = 0;
    const std::string path = WriteFile("new.txt", "NEW");
    ASSERT_EQ(ImportTextIntoBox(path.c_str(), kTextFlagNoProgress), 0);
    EXPECT_EQ(Text(story_), "keep NEW keep");
    EXPECT_EQ(DerefStory(story_)->selectionStart, 8);
    EXPECT_EQ(DerefStory(story_)->selectionEnd, 8);
    EXPECT_NE(GetDocumentRecord(slot_)->changeFlags, 0);
    Handle record = GetTaggedData(0, kTaggedDocument, kImportedFileTag);
    ASSERT_NE(record, kNoHandle);
    ASSERT_EQ(GetHandleSize(record), static_cast<std::int32_t>(path.size() + 15));
    ImportedFileRecord head;
    std::memcpy(&head, DerefHandle(record), 14);
    EXPECT_EQ(head.fileType, kTextFileType);
    EXPECT_NE(head.modified, 0u);
    EXPECT_STREQ(DerefHandleAs<char>(record) + 14, path.c_str());
    FreeHandle(record);
}

TEST_F(TextFilterTest, MissingFileChangesNothing) {
    ASSERT_EQ(InsertStoryBytes(story_, 0, "abc", 3), 0);
    SetStorySelection(story_, 0, 3);
    EXPECT_LT(ImportTextIntoBox((temp_ + "/none.txt").c_str(), 0), 0);
    EXPECT_EQ(Text(story_), "abc");
}

// --- Save Text ------------------------------------------------------------------------

TEST_F(TextFilterTest, SavePlainTextLineEndsAndRanges) {
    ASSERT_EQ(InsertStoryBytes(story_, 0, "ab\rcd", 5), 0);
    SetStorySelection(story_, 3, 5);
    const std::string path = temp_ + "/out.txt";
    ASSERT_EQ(Save(path, 0, kTextFlagUseValue), 0);  // entire story
    EXPECT_EQ(ReadFile(path), "ab\r\ncd");
    ASSERT_EQ(Save(path, 0, 0), 0);  // without range flags: the selection
    EXPECT_EQ(ReadFile(path), "cd");
    MacLineEndings() = true;
    ASSERT_EQ(Save(path, 0, kTextFlagUseValue), 0);
    EXPECT_EQ(ReadFile(path), "ab\rcd");
}

TEST_F(TextFilterTest, SaveTextFailuresKeepTheOldFile) {
    ASSERT_EQ(InsertStoryBytes(story_, 0, "new text", 8), 0);
    const std::string path = WriteFile("old.txt", "old text");
    SetTextFreeSpaceSource([](const std::string&, std::uint64_t* bytes) -> std::int16_t {
        *bytes = 4;
        return 0;
    });
    EXPECT_EQ(Save(path, 0, kTextFlagUseValue), kErrorDiskFull);
    EXPECT_EQ(ReadFile(path), "old text");
    EXPECT_EQ(Save(temp_ + "/never.txt", 0, kTextFlagUseValue), kErrorDiskFull);
    EXPECT_FALSE(std::filesystem::exists(temp_ + "/never.txt"));
    // Only the plain-text writer's size is known before writing.
    EXPECT_EQ(Save(temp_ + "/rich.rtf", 1, kTextFlagUseValue), 0);
    EXPECT_TRUE(std::filesystem::exists(temp_ + "/rich.rtf"));
    SetTextFreeSpaceSource(nullptr);
    // Every transfer fails: the type check's reads and the writing.
    FailFileTransfersAfter(0, 1000, EIO);
    EXPECT_NE(Save(path, 0, kTextFlagUseValue), 0);
    FailFileTransfersAfter(0, 0, 0);
    EXPECT_EQ(ReadFile(path), "old text");
    EXPECT_EQ(Save(path, 0, kTextFlagUseValue), 0);
    EXPECT_EQ(ReadFile(path), "new text");
}

// --- RTF reading ---------------------------------------------------------------------

TEST_F(TextFilterTest, RtfTextCases) {
    struct Case {
        std::string rtf, text;
    };
    // A stream read as RTF ends with the return that closes its last
    // paragraph; one that is no RTF inserts nothing at all.
    const Case cases[] = {
        {"{\\rtf1\\ansi abc}", "abc\r"},
        {"{\\rtf1 abc}", "abc\r"},
        {"abc", ""},
        {"{\\rtf abc}", ""},
        {"{\\rtf1\\ansi a\\par b}", "a\rb\r"},
        {"{\\rtf1 a\r\nb}", "ab\r"},
        {"{\\rtf1 \ta\tb}", "\ta\tb\r"},
        {"{\\rtf1 \\'e9\\'0d.}", "\xe9.\r"},
        {"{\\rtf1\\mac \xd1}", "\xd1\r"},
        {"{\\rtf1\\ansi \xd1\x97}", "\xd1\x97\r"},
        {"{\\rtf1 \\emdash\\endash}", "\x97\x96\r"},
        {"{\\rtf1\\mac \\emdash}", "\xd1\r"},
        {"{\\rtf1 a\\foo12 b\\foo c}", "abc\r"},
        {"{\\rtf1 {\\*\\foo text}x}", "x\r"},
        {"{\\rtf1 {\\*\\bkmkstart Note}}", "[RTF bookmark start: Note]\r"},
        {"{\\rtf1 {\\header Page}x}", "[RTF page header: Page]\rx\r"},
        {"{\\rtf1 {\\header }x}", "x\r"},
        {"{\\rtf1 A{\\footnote F1}B{\\footnote F2}C}", "ABCF2\rF1\r\r"},
        {"{\\rtf1 \\<ASCII65>abc}", "Aabc\r"},
        {"{\\rtf1 \\{\\}\\\\}", "{}\\\r"},
        {"{\\rtf1 {\\info{\\title T}{\\creatim\\yr1999}}body}", "body\r"},
        {"{\\rtf1 {\\field{\\*\\fldinst X}{\\fldrslt R}}z}", "z\r"},
        {"{\\rtf1 {\\pict\\pmmetafile0\\bin4 {}}}}y}", "y\r"},
        {"{\\rtf1 {\\pict\\pmmetafile0 0102}x}", "x\r"},
    };
    for (const Case& c : cases) ExpectQuietImport(c.rtf, c.text);
}

// The keyword table both RTF sides share: the reader's token codes are the
// records' positions, and the later records give the special bytes their codes.
TEST(RtfKeywordTable, CodesFollowPositionsAndSpecialBytesNameTheirWords) {
    ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
    Handle table = LoadResourceByType(MakeFourCharCode("DFTB"), 1);
    ASSERT_NE(table, kNoHandle);
    ASSERT_EQ(GetHandleSize(table), kRtfKeywordRecords * kRtfKeywordRecordSize);
    const auto* bytes = DerefHandleAs<std::uint8_t>(table);
    const auto record = [&](std::int32_t i) { return bytes + i * kRtfKeywordRecordSize; };
    const auto code = [&](std::int32_t i) { return record(i)[20] | record(i)[21] << 8; };
    const auto name = [&](std::int32_t i) {
        return std::string(reinterpret_cast<const char*>(record(i)), static_cast<size_t>(RtfKeywordLength(record(i))));
    };
    for (std::int32_t i = 0; i <= 300; ++i) {
        EXPECT_EQ(code(i), i) << i;
        EXPECT_EQ(record(i)[19], 0) << i;
    }
    const std::pair<std::int32_t, std::string> names[] = {
        {0, std::string(1, '\0')}, {3, " "}, {4, "'"}, {74, "f"}, {188, "plain"}, {235, "sl"},
        {284, "yr"}, {285, "\\"}, {287, "}==(command)"}, {291, "<"}, {300, "tleq"}};
    for (const auto& [i, word] : names) EXPECT_EQ(name(i), word) << i;
    const std::tuple<std::int32_t, std::string, std::uint16_t> forms[] = {
        {301, "picwGoal", rtf::kPicwgoal}, {302, "pichGoal", rtf::kPichgoal}, {303, "\t", rtf::kTab},
        {304, "\x91", rtf::kLquote},       {308, "\x95", rtf::kBullet},     {310, "\x97", rtf::kEmdash},
        {311, "\xa5", rtf::kBullet},       {312, "\xd0", rtf::kEndash},     {315, "\xd3", rtf::kRdblquote},
        {317, "\xd5", rtf::kRquote}};
    for (const auto& [i, word, to] : forms) {
        EXPECT_EQ(name(i), word) << i;
        EXPECT_EQ(code(i), to) << i;
    }
    // The names of the words between the symbols run in byte order.
    for (std::int32_t i = 10; i <= 284; ++i) EXPECT_LT(name(i - 1), name(i)) << i;
}

// Words of the running text that insert characters or are read and dropped.
TEST_F(TextFilterTest, RtfControlWordsInsertTheirCharacters) {
    struct Case {
        std::string rtf, text;
    };
    const Case cases[] = {
        {"{\\rtf1 a\\line b\\column c\\page d\\sect e}", "a\x07" "b\x0b" "c\x0c" "d\re\r"},
        {"{\\rtf1 a\\-b\\|c}", "a\x1f" "b\x06" "c\r"},
        {"{\\rtf1\\ansi \\bullet\\ldblquote\\rdblquote\\lquote\\rquote\\endash}", "\x95\x93\x94\x91\x92\x96\r"},
        {"{\\rtf1\\mac \\bullet\\ldblquote\\rdblquote\\lquote\\rquote\\endash}", "\xa5\xd2\xd3\xd4\xd5\xd0\r"},
        {"{\\rtf1 \\chatn x\\chatn}", "1]x1]\r"},
        {"{\\rtf1\\ftnstart5 A{\\footnote \\chftn x}B}", "AB5x\r\r"},
        {"{\\rtf1 \\<ASCII233>}", "ASCII233>\r"},
        {"{\\rtf1 \\<ASCII>}", "ASCII>\r"},
        {"{\\rtf1 \\<ASCII65>}", "A\r"},
        {"{\\rtf1 a\\ b\\;c\\:d}", "abcd\r"},
        {"{\\rtf1 a\\cb3 b\\widowctrl c\\hyphhotz360 d}", "abcd\r"},
        {"{\\rtf1 a\\margl1800 b\\paperw12240\\tb720 c}", "abc\r"},
        {"{\\rtf1 a\\red9\\picw5\\keycode e}", "ae\r"},
        {"{\\rtf1 a{b\\*\\foo c{d}e}f}", "abf\r"},
        {"{\\rtf1 a\\v b\\v0 c{\\v d}e\\v1 f}", "ace\r"},
    };
    for (const Case& c : cases) ExpectQuietImport(c.rtf, c.text);

    // A non-breaking hyphen and space switch style bit 7 for their own
    // character; a page number is character 4 of special kind 6.
    ClearStory(story_);
    SetStorySelection(story_, 0, 0);
    ASSERT_EQ(ImportRtf("{\\rtf1 a\\_b\\~c\\chpgn d}"), "a-b c\x04" "d\r");
    for (std::int32_t at : {0, 2, 4, 6}) EXPECT_EQ(CharAt(at).style & 0x80, 0) << at;
    for (std::int32_t at : {1, 3}) EXPECT_EQ(CharAt(at).style & 0x80, 0x80) << at;
    EXPECT_EQ(+CharAt(5).specialKind, 6u);
    EXPECT_EQ(+CharAt(6).specialKind, 0u);
}

TEST_F(TextFilterTest, RtfParagraphWordsAndTheirReset) {
    struct Case {
        std::string words;
        std::uint8_t alignment;
        Fixed right, before, after;
        std::uint16_t flags;  // keep with next, keep together, keep all lines, rules above and below
        Fixed ruleWidth, ruleShade;
    };
    ImportRtf("{\\rtf1\\pard x}");
    const Fixed kPlainShade = ParaAt(0).ruleBelow.shade;
    const std::uint16_t kFlags = kParaKeepWithNext | kParaKeepTogether | kParaKeepAllLines | kParaRuleAbove | kParaRuleBelow;
    const Case cases[] = {
        {"\\qc", 1, 0, 0, 0, 0, kPoint, kPlainShade},
        {"\\qr\\ri-40", 2, 0, 0, 0, 0, kPoint, kPlainShade},
        {"\\qj\\ri360\\sb-20\\sa240", 3, 18 * kPoint, -kPoint, 12 * kPoint, 0, kPoint, kPlainShade},
        {"\\qc\\ql\\keepn", 0, 0, 0, 0, kParaKeepWithNext, kPoint, kPlainShade},
        {"\\keep", 0, 0, 0, 0, kParaKeepTogether | kParaKeepAllLines, kPoint, kPlainShade},
        {"\\box\\brdrth", 0, 0, 0, 0, kParaRuleAbove | kParaRuleBelow, 12 * kPoint, kPlainShade},
        {"\\brdrt\\brdrhair", 0, 0, 0, 0, kParaRuleAbove, kPoint / 2, kPlainShade},
        // \pard leaves the rule widths as they were.
        {"\\qc\\keepn\\box\\brdrth\\sb40\\pard", 0, 0, 0, 0, 0, 12 * kPoint, kPlainShade},
        {"\\brdrb\\brdrsh", 0, 0, 0, 0, kParaRuleBelow, kPoint, kPoint / 2},
    };
    for (const Case& c : cases) {
        ClearStory(story_);
        SetStorySelection(story_, 0, 0);
        ImportRtf("{\\rtf1\\pard\\brdrs" + c.words + " x}");
        const ParaAttributeSet p = ParaAt(0);
        EXPECT_EQ(p.alignment, c.alignment) << c.words;
        EXPECT_EQ(p.rightIndent, c.right) << c.words;
        EXPECT_EQ(p.spaceBefore, c.before) << c.words;
        EXPECT_EQ(p.spaceAfter, c.after) << c.words;
        EXPECT_EQ(p.flags & kFlags, c.flags) << c.words;
        EXPECT_EQ(p.ruleAbove.width, c.ruleWidth) << c.words;
        EXPECT_EQ(p.ruleBelow.width, c.ruleWidth) << c.words;
        EXPECT_EQ(p.ruleBelow.shade, c.ruleShade) << c.words;
    }
}

// \plain returns to the default font, colour 0, 12 pt and no styles,
// tracking or shift; \deff names the default font of its group.
TEST_F(TextFilterTest, RtfPlainResetsTheCharacterFormat) {
    ImportRtf("{\\rtf1{\\fonttbl{\\f0 Liberation Sans;}{\\f1 Liberation Serif;}}"
              "{\\colortbl\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\\deff1"
              "\\f0\\cf1\\fs40\\b\\ul\\expnd8\\up6 a\\plain b}");
    const CharAttributeSet a = CharAt(0), b = CharAt(1);
    EXPECT_NE(a.font, b.font);
    EXPECT_NE(a.color, b.color);
    EXPECT_EQ(b.size, 12 * kPoint);
    EXPECT_EQ(b.style, 0);
    EXPECT_EQ(b.track, 0);
    EXPECT_EQ(b.baselineShift, 0);
    EXPECT_NE(a.track, 0);
    EXPECT_NE(a.baselineShift, 0);

    // The default font and colour 0 are those the tables mapped.
    ClearStory(story_);
    SetStorySelection(story_, 0, 0);
    ImportRtf("{\\rtf1{\\fonttbl{\\f0 Liberation Sans;}{\\f1 Liberation Serif;}}"
              "{\\colortbl\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\\deff0"
              "\\f1 a\\cf0 b\\f0\\cf1 c{\\deff1\\plain d}\\plain e}");
    EXPECT_EQ(CharAt(3).font, CharAt(0).font);
    EXPECT_EQ(CharAt(3).color, CharAt(1).color);
    EXPECT_EQ(CharAt(4).font, CharAt(2).font);
    EXPECT_EQ(CharAt(4).color, CharAt(1).color);
}

// Numbers after character words: \dn drops by half points, \expnd under
// \mac counts modulo 64 (57 to 63 narrowing), \ul0 leaves word underline.
TEST_F(TextFilterTest, RtfCharacterWordNumbers) {
    ImportRtf("{\\rtf1\\plain\\dn6 a\\up6 b\\ulw\\ul c\\ul0 d}");
    EXPECT_EQ(CharAt(0).baselineShift, kPoint / 4);
    EXPECT_EQ(CharAt(1).baselineShift, -kPoint / 4);
    EXPECT_EQ(CharAt(2).style & 0x1004, 0x1004);
    EXPECT_EQ(CharAt(3).style & 0x1004, 0x1000);

    const auto track = [&](const std::string& rtf) {
        ClearStory(story_);
        SetStorySelection(story_, 0, 0);
        ImportRtf("{\\rtf1" + rtf + " x}");
        return CharAt(0).track;
    };
    const Fixed narrower = track("\\ansi\\plain\\expnd-4"), wider = track("\\ansi\\plain\\expnd4");
    ASSERT_LT(narrower, 0);
    EXPECT_EQ(track("\\mac\\plain\\expnd60"), narrower);
    EXPECT_EQ(track("\\mac\\plain\\expnd68"), wider);
    EXPECT_EQ(track("\\mac\\plain\\expnd-60"), wider);
    EXPECT_NEAR(track("\\ansi\\plain\\expnd60"), -15.0 * narrower, 15);
}

// The closing return goes after the imported text and its footnotes,
// before the text that followed the insertion point; the caret after it.
TEST_F(TextFilterTest, TheClosingReturnEndsTheImportedText) {
    ASSERT_EQ(InsertStoryBytes(story_, 0, "xy", 2), 0);
    SetStorySelection(story_, 1, 1);
    EXPECT_EQ(ImportRtf("{\\rtf1 a{\\footnote F}b}"), "xabF\r\ry");
    EXPECT_EQ(DerefStory(story_)->selectionStart, 6);
    EXPECT_EQ(DerefStory(story_)->selectionEnd, 6);
}

TEST_F(TextFilterTest, RtfErrorsAreReportedAndTextSoFarKept) {
    struct Case {
        std::string rtf, text, alert;
    };
    const std::string error = "The RTF reader encountered an error (error #";
    const Case cases[] = {
        {"{\\rtf1 kept", "kept\r", error + "0)."},
        {"{\\rtf1 ab\\f9 c}", "ab\r", error + "590358)."},
        {"{\\rtf1 ab\\cf7 c}", "ab\r", error + "459288)."},
        {"{\\rtf1 ab\\s4 c}", "ab\r", error + "535)."},
        {"{\\rtf1{\\colortbl;\\red1 x;}ab}", "\r", error + "0)."},
        {"{\\rtf1 a{\\pict\\bin900 xy}}", "a\r", error + "0)."},
        {"{\\rtf1 a\\fs}", "a\r", error + "0)."},
        {"{\\rtf1 a\\cols b}", "a\r", error + "0)."},
        {"{\\rtf1 a\\<\\par b}", "a\r", error + "0)."},
        {"{\\rtf1 a\\tqr\\tx b}", "a\r", error + "0)."},
        {"{\\rtf1 {\\stylesheet x{\\s1 A;}}b}", "\r", error + "0)."},
        {"{\\rtf1 {\\stylesheet{\\s1 A;}{\\s1 B;}}b}", "\r", error + "0)."},
    };
    for (const Case& c : cases) {
        ClearStory(story_);
        SetStorySelection(story_, 0, 0);
        gAlerts.clear();
        EXPECT_EQ(ImportRtf(c.rtf), c.text) << c.rtf;
        ASSERT_EQ(gAlerts.size(), 1u) << c.rtf;
        EXPECT_EQ(gAlerts[0], c.alert) << c.rtf;
    }
}

// A colour that cannot be read while the nearest one is sought is named by
// its place in the colour list, not by its id.
ColorId gUnreadableColour = 0;
std::uint32_t FailOneColourFill(void* record) {
    auto* colour = static_cast<ColorCallbackRecord*>(record);
    const std::uint16_t id = colour->colorId;
    if (id != gUnreadableColour) return 0;
    colour->handled = 1;
    colour->result = 0;
    return 0;
}

TEST_F(TextFilterTest, AnUnreadableNearestColourIsNamedByItsListPlace) {
    Handle list = GetCurrentColorList();
    std::int32_t place = 0, last = -1;
    ColorId chosen = 0;
    for (ColorId id = GetFirstColorId(list, 0); !(id & kColorIdEndBit); id = GetNextColorId(list, 0, id), ++place)
        if (id != 1 && id != 8 && static_cast<std::int32_t>(id) != place) chosen = id, last = place;
    ASSERT_GE(last, 0) << "a colour whose id differs from its place";
    gUnreadableColour = chosen;
    test_callbacks::StartHost();
    test_callbacks::Subscribe(259, FailOneColourFill);
    gAlerts.clear();
    ImportRtf("{\\rtf1{\\colortbl;}a}");
    test_callbacks::StopHost();
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0], "The RTF reader encountered an error (error #" +
                              std::to_string(static_cast<std::uint32_t>(last) << 16 | 535) + ").");

    // Colour 1, which every entry starts from, unreadable: the error names
    // the insertion colour.
    gUnreadableColour = 1;
    const std::uint32_t insertion = DerefStory(story_)->insertionChar.color;
    test_callbacks::StartHost();
    test_callbacks::Subscribe(259, FailOneColourFill);
    gAlerts.clear();
    ImportRtf("{\\rtf1{\\colortbl;}a}");
    test_callbacks::StopHost();
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0], "The RTF reader encountered an error (error #" + std::to_string(insertion << 16 | 536) + ").");
}

std::vector<std::int16_t> gColourMenuRebuilds;
int gDocumentPaints = 0;

std::uint32_t RefuseColourSetting(void* record) {
    auto* colour = static_cast<ColorCallbackRecord*>(record);
    colour->handled = 1;
    colour->result = 0;
    return 0;
}

sys::LResult CountPaints(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    if (message != sys::kMessagePaint) return sys::DefaultWindowProcedure(window, message, wParam, lParam);
    ++gDocumentPaints;
    sys::PaintInfo paint;
    sys::BeginPaint(window, &paint);
    sys::EndPaint(window, paint);
    return 0;
}

// A colour table ends by rebuilding the colour menu, whichever way it ends;
// a colour that cannot be added is reported and the document window, which
// the alert covered, is painted at once.
TEST_F(TextFilterTest, ColourTablesRebuildTheMenuAndAFailedColourRepaints) {
    RtfReaderHooks hooks;
    hooks.rebuildColorMenu = [](std::int16_t slot) {
        gColourMenuRebuilds.push_back(slot);
        return true;
    };
    SetRtfReaderHooks(hooks);
    gColourMenuRebuilds.clear();
    ImportRtf("{\\rtf1 a}");
    EXPECT_TRUE(gColourMenuRebuilds.empty()) << "no colour table";
    ImportRtf("{\\rtf1{\\colortbl;\\red1\\green2\\blue3;}b}");
    EXPECT_EQ(gColourMenuRebuilds, std::vector<std::int16_t>{-1});
    gColourMenuRebuilds.clear();
    ImportRtf("{\\rtf1{\\colortbl;\\red9\\green8\\blue7 x;}c}");  // text not after ";"
    EXPECT_EQ(gColourMenuRebuilds, std::vector<std::int16_t>{-1}) << "a table that ends in an error";
    ASSERT_EQ(gAlerts.size(), 1u);

    sys::WindowClass documentClass;
    documentClass.name = "RtfColourTestWindow";
    documentClass.procedure = CountPaints;
    sys::RegisterWindowClass(documentClass);
    const sys::WindowHandle window = sys::CreateWindowWithClass(0, "RtfColourTestWindow", "Doc", sys::kStyleVisible,
                                                                0, 0, 200, 200, 0, 0, 0, nullptr);
    ASSERT_NE(window, 0u);
    const sys::WindowHandle previous = GetDocumentWindowHandle(slot_);
    SetDocumentWindowHandle(slot_, window);
    sys::UpdateWindow(window);
    sys::InvalidateWindowRect(window, nullptr, true);
    gDocumentPaints = 0;
    gAlerts.clear();
    gColourMenuRebuilds.clear();
    const std::int32_t colours = CountColors(GetCurrentColorList(), 0);
    test_callbacks::StartHost();
    test_callbacks::Subscribe(260, RefuseColourSetting);
    ClearStory(story_);
    SetStorySelection(story_, 0, 0);
    EXPECT_EQ(ImportRtf("{\\rtf1{\\colortbl;\\red200\\green0\\blue0;}d}"), "d\r");
    test_callbacks::StopHost();
    SetDocumentWindowHandle(slot_, previous);
    sys::DestroyWindow(window);
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0], "The maximum number of colors has been reached. Not all colors could be appended.");
    EXPECT_EQ(gDocumentPaints, 1);
    EXPECT_EQ(CountColors(GetCurrentColorList(), 0), colours);
    EXPECT_EQ(gColourMenuRebuilds, std::vector<std::int16_t>{-1});

    // Without a hook the table reads the same.
    SetRtfReaderHooks({});
    ClearStory(story_);
    SetStorySelection(story_, 0, 0);
    gAlerts.clear();
    ImportRtf("{\\rtf1{\\colortbl;\\red0\\green0\\blue255;}\\cf1 e}");
    EXPECT_TRUE(gAlerts.empty());
    EXPECT_EQ(CharAt(0).color, FindColorByName(GetCurrentColorList(), "Blue", 0));
}

TEST_F(TextFilterTest, DeepNestingEndsWithAnErrorNotACrash) {
    std::string rtf = "{\\rtf1 a";
    rtf += std::string(100000, '{');
    rtf += "b";
    rtf += std::string(100000, '}');
    rtf += "}";
    EXPECT_EQ(ImportRtf(rtf), "a\r");
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_NE(gAlerts[0].find("error #"), std::string::npos);
}

TEST_F(TextFilterTest, RtfCharacterAndParagraphFormats) {
    ImportRtf("{\\rtf1 {\\b abc}def\\i\\b g\\b0 h\\fs23 i\\ulw\\ul j\\ulnone k}");
    EXPECT_EQ(CharAt(0).style & 1, 1);
    EXPECT_EQ(CharAt(3).style & 1, 0);
    EXPECT_EQ(CharAt(6).style & 3, 3);
    EXPECT_EQ(CharAt(7).style & 3, 2);
    EXPECT_EQ(CharAt(8).size, 11 * kPoint + kPoint / 2);
    EXPECT_EQ(CharAt(9).style & 0x1004, 0x1004);
    EXPECT_EQ(CharAt(10).style & 0x1004, 0);

    struct ParaCase {
        std::string words;
        Fixed left, first, leading;
        bool incremental;
    };
    const ParaCase cases[] = {
        {"\\li-100", 0, 0, 0, false},
        {"\\fi-360\\li720", 36 * kPoint, 0, 0, false},
        {"\\sl-240", 0, 0, 12 * kPoint, false},
        {"\\sl1000", 0, 0, 0, false},
        {"\\sl360", 0, 0, static_cast<Fixed>(3.6 * 65536 + 0.5), true},
        {"\\sl240", 0, 0, 0, false},
        {"\\li40000", 2000 * kPoint, 0, 0, false},
        {"\\sl-2147483648", 0, 0, INT32_MAX, false},
    };
    for (const ParaCase& c : cases) {
        ClearStory(story_);
        SetStorySelection(story_, 0, 0);
        ImportRtf("{\\rtf1\\pard" + c.words + " x}");
        const ParaAttributeSet p = ParaAt(0);
        EXPECT_EQ(p.leftIndent, c.left) << c.words;
        EXPECT_EQ(p.firstIndent, c.first) << c.words;
        EXPECT_NEAR(p.leading, c.leading, 1) << c.words;
        EXPECT_EQ((p.flags & kParaIncrementalLeading) != 0, c.incremental) << c.words;
    }

    // Counts far past any real value keep their sign.
    ClearStory(story_);
    SetStorySelection(story_, 0, 0);
    ImportRtf("{\\rtf1\\expnd60000000 x\\expnd-60000000 y}");
    EXPECT_EQ(CharAt(0).track, INT32_MAX);
    EXPECT_EQ(CharAt(1).track, INT32_MIN);
}

TEST_F(TextFilterTest, RtfColourTableMatchesOrAddsColours) {
    Handle list = GetCurrentColorList();
    const ColorId red = FindColorByName(list, "Red", 0);
    ASSERT_FALSE(red & kColorIdEndBit);
    ImportRtf("{\\rtf1{\\colortbl;\\red250\\green10\\blue10;\\red200\\green0\\blue0;\\red200\\green0\\blue0;"
              "\\red300\\green0\\blue0;}\\cf1 a\\cf2 b\\cf3 c\\cf0 d\\cf4 e}");
    EXPECT_TRUE(gAlerts.empty()) << gAlerts[0];
    EXPECT_EQ(CharAt(0).color, red);
    const ColorId added = FindColorByName(list, "RTF R(C8)G(0)B(0)", 0);
    ASSERT_FALSE(added & kColorIdEndBit);
    EXPECT_EQ(CharAt(1).color, added);
    EXPECT_NE(GetColorAttribute(list, 1, 100), 1u) << "Black, whose description the new colour starts from, is fixed";
    EXPECT_EQ(GetColorAttribute(list, added, 100), 1u) << "the new colour can be edited and deleted";
    EXPECT_EQ(CharAt(2).color, added);  // the same colour twice makes one
    EXPECT_EQ(CharAt(3).color, 1);      // entry 0: nearest to Black
    EXPECT_EQ(CharAt(4).color, red);    // 300 is kept to 255
}

TEST_F(TextFilterTest, RtfFontTableMapsNumbersAndNamesSubstitutes) {
    ImportRtf("{\\rtf1{\\fonttbl{\\f0\\froman Liberation Sans;}\\f1\\fswiss NoSuchFontAtAll;\\f2 Unused Font;"
              "{\\f3\\fnil;}}\\f0 a\\f1 b}");
    std::int16_t sans = 0, system = 0;
    FindFontNumberByName("Liberation Sans", &sans);
    char systemName[256] = {};
    GetFontNameByNumber(0, systemName);
    FindFontNumberByName(systemName, &system);
    EXPECT_EQ(Text(story_), "ab\r");
    EXPECT_EQ(CharAt(0).font, sans);
    EXPECT_EQ(CharAt(1).font, system);
    // Only the substitute that the text used is reported.
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0], "RTF file specifies unknown font name \"NoSuchFontAtAll\".  \"Courier\" will be used instead.");

    // An entry without a name is a font no system has: the system font
    // stands for it, and the text that uses it comes in.
    ClearStory(story_);
    SetStorySelection(story_, 0, 0);
    gAlerts.clear();
    EXPECT_EQ(ImportRtf("{\\rtf1{\\fonttbl{\\f3\\fnil;}}\\f3 c}"), "c\r");
    EXPECT_EQ(CharAt(0).font, system);
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0], "RTF file specifies unknown font name \"\".  \"Courier\" will be used instead.");
}

TEST_F(TextFilterTest, RtfStyleSheetSetsFormatsAndNextStyle) {
    ImportRtf("{\\rtf1{\\stylesheet{\\s1\\b\\fs40 Head;}{\\s2\\snext1 Body;}}\\s2 x\\par y}");
    EXPECT_TRUE(gAlerts.empty()) << (gAlerts.empty() ? "" : gAlerts[0]);
    EXPECT_EQ(CharAt(0).style & 1, 0);
    EXPECT_EQ(CharAt(2).style & 1, 1);  // after the return: style 1 through \snext
    EXPECT_EQ(CharAt(2).size, 20 * kPoint);
}

TEST_F(TextFilterTest, ChainedFilesOnlyBesideTheRtfFile) {
    WriteFile("part2.rtf", " two}");
    EXPECT_EQ(ImportRtf("{\\rtf1 one{\\nextfile part2.rtf}"), "one two\r");
    for (const char* name : {"/etc/passwd", "../part2.rtf", "sub/part2.rtf"}) {
        ClearStory(story_);
        SetStorySelection(story_, 0, 0);
        gAlerts.clear();
        EXPECT_EQ(ImportRtf(std::string("{\\rtf1 one{\\nextfile ") + name + "}}"), "one\r") << name;
        EXPECT_EQ(gAlerts.size(), 1u) << name;
    }
}

TEST_F(TextFilterTest, ControlWordAcrossABlockEdgeIsReadWhole) {
    for (int shift = 0; shift < 8; ++shift) {
        ClearStory(story_);
        SetStorySelection(story_, 0, 0);
        std::string rtf = "{\\rtf1 ";
        rtf += std::string(static_cast<size_t>(5120 - 10 + shift), 'x');
        rtf += "\\b1 \\'e9y\\b0 z}";
        const std::string text = ImportRtf(rtf);
        ASSERT_EQ(text.size(), static_cast<size_t>(5120 - 10 + shift + 4)) << shift;
        EXPECT_EQ(text.substr(text.size() - 4), "\xe9yz\r") << shift;
        EXPECT_EQ(CharAt(static_cast<std::int32_t>(text.size()) - 3).style & 1, 1) << shift;
        EXPECT_EQ(CharAt(static_cast<std::int32_t>(text.size()) - 2).style & 1, 0) << shift;
    }
}

TEST_F(TextFilterTest, RtfFromMemory) {
    const std::string rtf = "{\\rtf1 memory}";
    Handle block = AllocateHandle(static_cast<std::int32_t>(rtf.size()));
    std::memcpy(DerefHandle(block), rtf.data(), rtf.size());
    EXPECT_EQ(RtfImportFromMemory(block, story_, 0, 0), 0);
    EXPECT_EQ(Text(story_), "memory\r");
    EXPECT_GT(GetHandleSize(block), 0);  // the caller's still
    FreeHandle(block);
}

// --- RTF writing ----------------------------------------------------------------------

TEST_F(TextFilterTest, RtfWriterHelloAndTextBytes) {
    ASSERT_EQ(InsertStoryBytes(story_, 0, "Hello", 5), 0);
    const std::string path = temp_ + "/hello.rtf";
    ASSERT_EQ(Save(path, 1, kTextFlagUseValue), 0);
    const std::string rtf = ReadFile(path);
    EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi{\\fonttbl", 0), 0u) << rtf;
    const CharAttributeSet c = CharAt(0);
    const std::string body = "\\pard\\s" + std::to_string(ParaStyleAt(0)) + "\\ql\r\n\\plain\\f" + std::to_string(c.font) + "\\up0\\fs" +
                             std::to_string(c.size >> 15) + "\\cf" + std::to_string(c.color) + "\r\nHello}";
    ASSERT_GE(rtf.size(), body.size());
    EXPECT_EQ(rtf.substr(rtf.size() - body.size()), body);
    EXPECT_NE(rtf.find("{\\info{\\comment ZovakVennar, ver. "), std::string::npos);
    EXPECT_NE(rtf.find(" (RTF ver.  5 $)}"), std::string::npos);

    ClearStory(story_);
    const std::string special = std::string(255, 'a') + "\t\xe9\x95{\\}";
    ASSERT_EQ(InsertStoryBytes(story_, 0, special.data(), static_cast<std::int32_t>(special.size())), 0);
    ASSERT_EQ(Save(path, 1, kTextFlagUseValue), 0);
    const std::string written = ReadFile(path);
    EXPECT_NE(written.find(std::string(255, 'a') + "\\tab \\'E9\\'95\\{\\\\\\}}"), std::string::npos) << written;
}

TEST_F(TextFilterTest, RtfRoundTripKeepsRunsAndLargeIndents) {
    const std::string source =
        "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\pard\\qc\\li40000\\sa120 plain {\\b bold} {\\i\\fs30 big "
        "italic}\\par\\pard\\qr {\\cf1 red}}";
    const std::string first = ImportRtf(source);
    ASSERT_TRUE(gAlerts.empty()) << gAlerts[0];
    std::vector<CharAttributeSet> before;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(first.size()); ++i) before.push_back(CharAt(i));
    const ParaAttributeSet para = ParaAt(0);
    EXPECT_EQ(para.leftIndent, 2000 * kPoint);

    const std::string path = temp_ + "/round.rtf";
    ASSERT_EQ(Save(path, 1, kTextFlagUseValue), 0);
    EXPECT_NE(ReadFile(path).find("\\li40000"), std::string::npos);
    ClearStory(story_);
    SetStorySelection(story_, 0, 0);
    ASSERT_EQ(ImportTextIntoBox(path.c_str(), kTextFlagNoProgress), 0);
    ASSERT_TRUE(gAlerts.empty()) << gAlerts[0] << ReadFile(path);
    // Every run as it was; the import closes its last paragraph with a
    // return of its own.
    EXPECT_EQ(Text(story_), first + "\r");
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(first.size()); ++i) {
        const CharAttributeSet after = CharAt(i);
        EXPECT_EQ(after.style, before[i].style) << i;
        EXPECT_EQ(after.size, before[i].size) << i;
        EXPECT_EQ(after.color, before[i].color) << i;
        EXPECT_EQ(after.font, before[i].font) << i;
    }
    EXPECT_EQ(ParaAt(0).leftIndent, para.leftIndent);
    EXPECT_EQ(ParaAt(0).alignment, 1);
    EXPECT_EQ(ParaAt(static_cast<std::int32_t>(first.size()) - 1).alignment, 2);
}

}  // namespace

namespace {

std::int16_t StyleIndex(const char* name) {
    std::uint8_t* record = nullptr;
    std::int16_t index = -1;
    return FindStyleSheetByName(name, &record, &index, kNoHandle, true) ? index : -1;
}

TEST_F(TextFilterTest, IncludedStyleSheetsAreAddedOnceAndApplied) {
    const std::string rtf =
        "{\\rtf1{\\stylesheet{\\s1\\qc Head;}{\\s2\\sbasedon3 Body;}{\\s3\\qr Base;}}\\s1 a\\par\\s2 b}";
    const std::int32_t before = CountStyleSheets(true);
    ASSERT_EQ(Import("styles.rtf", rtf, kTextFlagUseValue | kTextFlagValue), "a\rb\r");
    EXPECT_TRUE(gAlerts.empty()) << gAlerts[0];
    EXPECT_EQ(CountStyleSheets(true), before + 3);
    const std::int16_t head = StyleIndex("Head"), body = StyleIndex("Body"), base = StyleIndex("Base");
    ASSERT_GE(head, 0);
    ASSERT_GE(body, 0);
    ASSERT_GE(base, 0);
    std::uint8_t* record = nullptr;
    ASSERT_TRUE(GetStyleSheetByIndex(body, &record, kNoHandle, true));
    EXPECT_EQ(reinterpret_cast<ParaStyleRecord*>(record)->header.basedOn, base + 1);  // second pass
    EXPECT_EQ(ParaStyleAt(0), head + 1);
    EXPECT_EQ(ParaStyleAt(2), body + 1);

    // The same definitions again reuse the styles; a changed one is added beside.
    ClearStory(story_);
    SetStorySelection(story_, 0, 0);
    Import("styles.rtf", rtf, kTextFlagUseValue | kTextFlagValue);
    EXPECT_EQ(CountStyleSheets(true), before + 3);
    ClearStory(story_);
    SetStorySelection(story_, 0, 0);
    Import("changed.rtf", "{\\rtf1{\\stylesheet{\\s1\\qj Head;}}\\s1 a}", kTextFlagUseValue | kTextFlagValue);
    EXPECT_EQ(CountStyleSheets(true), before + 4);
    EXPECT_GE(StyleIndex("*Head"), 0);

    // A name of stars as long as a name can be cannot be starred again: the
    // changed definition takes the style of that name, and the import ends.
    const std::string stars(kStyleNameBytes - 1, '*');
    ClearStory(story_);
    SetStorySelection(story_, 0, 0);
    Import("stars.rtf", "{\\rtf1{\\stylesheet{\\s1\\qc " + stars + ";}}\\s1 a}", kTextFlagUseValue | kTextFlagValue);
    const std::int32_t withStars = CountStyleSheets(true);
    ClearStory(story_);
    SetStorySelection(story_, 0, 0);
    EXPECT_EQ(Import("stars2.rtf", "{\\rtf1{\\stylesheet{\\s1\\qj " + stars + ";}}\\s1 a}", kTextFlagUseValue | kTextFlagValue),
              "a\r");
    EXPECT_EQ(CountStyleSheets(true), withStars);
    EXPECT_EQ(ParaStyleAt(0), StyleIndex(stars.c_str()) + 1);
}

// The positions of a paragraph's tab stops, in points.
std::vector<double> TabPositions(std::int16_t slot, const ParaAttributeSet& para) {
    std::vector<double> positions;
    if (const TabListEntry* entry = GetTabListEntry(slot, para.tabList); entry && entry->stops != kNoHandle)
        for (std::uint16_t i = 0; i < entry->stopCount; ++i)
            positions.push_back(DerefHandleAs<TabStop>(entry->stops)[i].position / 65536.0);
    return positions;
}

// Tab stops go with groups and styles: a closing group gives back the stops
// it started with, a style takes the stops its entry set.
TEST_F(TextFilterTest, TabStopsLastThroughGroupsAndComeWithStyles) {
    using Stops = std::vector<double>;
    ImportRtf("{\\rtf1\\pard\\tx720 a{\\b b}c\\par\\pard{\\tx1440 d}e}");
    EXPECT_EQ(TabPositions(slot_, ParaAt(0)), Stops{36}) << "a group closing inside the paragraph";
    EXPECT_EQ(TabPositions(slot_, ParaAt(4)), Stops{}) << "a group's own stops end with it";

    const std::string rtf = "{\\rtf1{\\stylesheet{\\s1\\tqr\\tx1440\\tx2880 Tabbed;}{\\s2 Plain;}}"
                            "\\pard\\s1 x\\par\\pard\\s2 y\\par\\pard\\s1\\tx360 z}";
    ClearStory(story_);
    SetStorySelection(story_, 0, 0);
    ASSERT_EQ(Import("tabs.rtf", rtf, kTextFlagUseValue | kTextFlagValue), "x\ry\rz\r");
    ASSERT_TRUE(gAlerts.empty()) << gAlerts[0];
    EXPECT_EQ(TabPositions(slot_, ParaAt(0)), (Stops{72, 144}));
    EXPECT_EQ(TabPositions(slot_, ParaAt(2)), Stops{}) << "a style without stops";
    EXPECT_EQ(TabPositions(slot_, ParaAt(4)), (Stops{18, 72, 144})) << "a stop added to the style's";
    const std::int16_t tabbed = StyleIndex("Tabbed");
    ASSERT_GE(tabbed, 0);
    std::uint8_t* record = nullptr;
    ASSERT_TRUE(GetStyleSheetByIndex(tabbed, &record, kNoHandle, true));
    ParaStyleRecord style;
    std::memcpy(&style, record, sizeof style);
    ASSERT_EQ(+style.tabCount, 2);
    ASSERT_EQ(GetHandleSize(style.tabs), 2 * static_cast<std::int32_t>(sizeof(TabStop)));
    const TabStop first = DerefHandleAs<TabStop>(style.tabs)[0];
    EXPECT_EQ(+first.kind, 2);
    EXPECT_EQ(first.position, 72 * kPoint);

    // The same definition again is the same style, stops and all.
    const std::int32_t count = CountStyleSheets(true);
    ClearStory(story_);
    SetStorySelection(story_, 0, 0);
    Import("tabs.rtf", rtf, kTextFlagUseValue | kTextFlagValue);
    EXPECT_EQ(CountStyleSheets(true), count);
    EXPECT_LT(StyleIndex("*Tabbed"), 0);
}

// A style of the document that an entry matches is used as it stands: an
// entry followed by itself does not change the style's next style.
TEST_F(TextFilterTest, AMatchedStyleKeepsItsNextStyle) {
    const std::uint32_t include = kTextFlagUseValue | kTextFlagValue;
    Import("first.rtf", "{\\rtf1{\\stylesheet{\\s1\\snext7 Body;}{\\s7 Other;}}\\s1 a}", include);
    ASSERT_TRUE(gAlerts.empty()) << gAlerts[0];
    const std::int16_t body = StyleIndex("Body");
    ASSERT_GE(body, 0);
    auto nextOfBody = [&] {
        std::uint8_t* record = nullptr;
        EXPECT_TRUE(GetStyleSheetByIndex(body, &record, kNoHandle, true));
        ParaStyleRecord style;
        std::memcpy(&style, record, sizeof style);
        return +style.header.nextStyle;
    };
    const std::int32_t next = nextOfBody();
    ClearStory(story_);
    SetStorySelection(story_, 0, 0);
    Import("second.rtf", "{\\rtf1{\\stylesheet{\\s1 Body;}}\\s1 b}", include);
    EXPECT_LT(StyleIndex("*Body"), 0);
    EXPECT_EQ(nextOfBody(), next);
    EXPECT_EQ(ParaStyleAt(0), body + 1);
}

// Style sheets of newer writers hold entries of kinds this reader does not
// know, marked ignorable ("\\*") and numbered as they please: such an entry
// is dropped whole, its words and its number with it.
TEST_F(TextFilterTest, AnIgnorableEntryOfAnUnknownKindIsDropped) {
    const std::string rtf =
        "{\\rtf1{\\stylesheet{\\qc\\snext0 Normal;}{\\*\\cs10 \\additive Default Paragraph Font;}"
        "{\\*\\ts11\\tsrowd\\trpaddl108\\tsvertalt\\qr\\sl259\\slmult1 \\snext11 \\ssemihidden Normal Table;}"
        "{\\s1\\sbasedon0\\b Head;}}\\pard\\plain\\s1 a\\par\\pard\\plain b}";
    const std::int32_t before = CountStyleSheets(true);
    EXPECT_EQ(Import("word.rtf", rtf, kTextFlagUseValue | kTextFlagValue), "a\rb\r");
    EXPECT_TRUE(gAlerts.empty()) << gAlerts[0];
    EXPECT_EQ(CountStyleSheets(true), before + 2);  // "*Normal" beside the document's own, and "Head"
    EXPECT_LT(StyleIndex("Normal Table"), 0);
    EXPECT_EQ(CharAt(0).style & 1, 1);
    EXPECT_EQ(ParaStyleAt(0), StyleIndex("Head") + 1);
    EXPECT_EQ(ParaStyleAt(2), StyleIndex("*Normal") + 1);
}

TEST_F(TextFilterTest, StyleBasedOnItselfIsReported) {
    const std::int32_t before = CountStyleSheets(true);
    Import("self.rtf", "{\\rtf1{\\stylesheet{\\s1\\sbasedon1 Self;}}\\s1 a}", kTextFlagUseValue | kTextFlagValue);
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0], "The RTF reader encountered an error (error #-65001).");
    EXPECT_EQ(CountStyleSheets(true), before);
}

}  // namespace

namespace {

// A metafile of a header and its end record: 18 + 6 bytes.
const std::string kMetafileHex = "010009000003" "0C0000000000" "030000000000" "030000000000";

std::string Dib8x2() {
    // One bit per pixel, 8 x 2, two palette entries, rows holding braces.
    std::string dib(40, '\0');
    auto put32 = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) dib[at + i] = static_cast<char>(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, 8);
    put32(8, 2);
    dib[12] = 1;
    dib[14] = 1;
    dib += std::string("\0\0\0\0\xff\xff\xff\0", 8);
    dib += std::string("{\0\0\0}\0\0\0", 8);
    return dib;
}

class RtfPictureTest : public TextFilterTest {
protected:
    PictureBoxRecord* Anchored() { return AsPictureBox(FindAnchoredItemAt(story_, 0, box_)); }
    static double Points(Fixed v) { return v / 65536.0; }
};

TEST_F(RtfPictureTest, MetafileGoalScaleAndCropMakeTheBox) {
    struct Case {
        std::string words;
        double width, height, offsetH, scaleH;
    };
    const Case cases[] = {
        {"", 72, 36, 0, 72.0 / 1000},
        {"\\picscalex50", 36, 36, 0, 36.0 / 1000},
        {"\\piccropl144", 64.8, 36, -7.2, 72.0 / 1000},
    };
    for (const Case& c : cases) {
        ClearStory(story_);
        SetStorySelection(story_, 0, 0);
        gAlerts.clear();
        ImportRtf("{\\rtf1 {\\pict\\wmetafile8\\picw1000\\pich500\\picwgoal1440\\pichgoal720" + c.words + " " +
                  kMetafileHex + "}x}");
        ASSERT_TRUE(gAlerts.empty()) << c.words << ": " << gAlerts[0];
        PictureBoxRecord* picture = Anchored();
        ASSERT_NE(picture, nullptr) << c.words;
        EXPECT_NEAR(Points(picture->geometry.box.right - picture->geometry.box.left), c.width, 0.01) << c.words;
        EXPECT_NEAR(Points(picture->geometry.box.bottom - picture->geometry.box.top), c.height, 0.01) << c.words;
        EXPECT_NEAR(Points(GetPictureField(picture, picture_fields::kOffsetH)), c.offsetH, 0.01) << c.words;
        EXPECT_NEAR(Points(GetPictureField(picture, picture_fields::kScaleH)), c.scaleH, 0.0001) << c.words;
        EXPECT_NEAR(Points(GetPictureField(picture, picture_fields::kResolutionH)), 1000.0 / 72, 0.001) << c.words;
        EXPECT_EQ(Text(story_).substr(Text(story_).size() - 2), "x\r");
    }
}

// A Macintosh picture is converted as Get Picture converts PICT files; its
// goal is its picw by pich points.
TEST_F(RtfPictureTest, AMacintoshPictureBecomesAPictureBox) {
    // Version 1: its size word, its frame 0,0 to 10 by 20, the version
    // opcode, a framed rectangle and the end.
    const std::string pict = "0000" "00000000000A0014" "1101" "30" "0001000100090013" "FF";
    ImportRtf("{\\rtf1 {\\pict\\macpict\\picw20\\pich10 " + pict + "}x}");
    ASSERT_TRUE(gAlerts.empty()) << gAlerts[0];
    PictureBoxRecord* picture = Anchored();
    ASSERT_NE(picture, nullptr);
    EXPECT_NEAR(Points(picture->geometry.box.right - picture->geometry.box.left), 20, 0.01);
    EXPECT_NEAR(Points(picture->geometry.box.bottom - picture->geometry.box.top), 10, 0.01);
    EXPECT_EQ(Text(story_).substr(Text(story_).size() - 2), "x\r");
    // What cannot be converted makes no box.
    ClearStory(story_);
    SetStorySelection(story_, 0, 0);
    gAlerts.clear();
    EXPECT_EQ(ImportRtf("{\\rtf1 a{\\pict\\macpict\\picw20\\pich10 000E0000}b}"), "a\r");
    EXPECT_EQ(FindAnchoredItemAt(story_, 1, box_), nullptr);
}

TEST_F(RtfPictureTest, ZeroGoalTakesThePicturesOwnSize) {
    ImportRtf("{\\rtf1 {\\pict\\wmetafile8\\picw100\\pich50 " + kMetafileHex + "}}");
    ASSERT_TRUE(gAlerts.empty()) << gAlerts[0];
    PictureBoxRecord* picture = Anchored();
    ASSERT_NE(picture, nullptr);
    EXPECT_NEAR(Points(picture->geometry.box.right - picture->geometry.box.left), 100, 0.01);
    EXPECT_NEAR(Points(picture->geometry.box.bottom - picture->geometry.box.top), 50, 0.01);
}

TEST_F(RtfPictureTest, BinaryDataKeepsBracesAndBadBitmapsAreRefused) {
    const std::string dib = Dib8x2();
    ImportRtf("{\\rtf1 {\\pict\\dibitmap0\\picwgoal160\\pichgoal40\\bin" + std::to_string(dib.size()) + " " + dib +
              "}y}");
    ASSERT_TRUE(gAlerts.empty()) << gAlerts[0];
    PictureBoxRecord* picture = Anchored();
    ASSERT_NE(picture, nullptr);
    EXPECT_NEAR(Points(picture->geometry.box.right - picture->geometry.box.left), 8, 0.01);
    ASSERT_GE(GetHandleSize(picture->content), 60 + static_cast<std::int32_t>(dib.size()));
    EXPECT_EQ(std::memcmp(DerefHandleAs<char>(picture->content) + 60, dib.data(), dib.size()), 0);
    EXPECT_EQ(Text(story_).substr(Text(story_).size() - 2), "y\r");

    std::string tall = dib;
    tall[8] = 100;  // a hundred rows said, two given
    for (const std::string& bad : {"\\dibitmap0\\bin" + std::to_string(tall.size()) + " " + tall,
                                   std::string("\\wbitmap0\\picw64\\pich64\\wbmbitspixel1 00FF"),
                                   std::string("\\wmetafile9\\picw10\\pich10 ") + kMetafileHex,
                                   "\\dibitmap\\bin" + std::to_string(dib.size()) + " " + dib,
                                   std::string("\\pmmetafile 0102")}) {
        ClearStory(story_);
        SetStorySelection(story_, 0, 0);
        gAlerts.clear();
        EXPECT_EQ(ImportRtf("{\\rtf1 a{\\pict" + bad + "}b}"), "a\r") << bad;
        EXPECT_EQ(gAlerts.size(), 1u) << bad;
        EXPECT_EQ(FindAnchoredItemAt(story_, 1, box_), nullptr) << bad;
    }
}

// A device-dependent bitmap goes through the system's bitmaps, which give it
// back as device-independent data: one bit and 32 bits keep their pixels (the
// referee, ImageMagick, reads the bitmap file the box holds); an 8-bit one,
// which the screen's context does not take, comes back light grey.
TEST_F(RtfPictureTest, DeviceBitmapsKeepTheirPixelsThroughTheSystem) {
    if (std::system("convert -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ImageMagick";
    struct Case {
        std::string words;
        std::vector<std::string> pixels;  // RRGGBB, rows from the top
    };
    const Case cases[] = {
        {"\\picw4\\pich2\\wbmbitspixel1 A000 5000",
         {"FFFFFF", "000000", "FFFFFF", "000000", "000000", "FFFFFF", "000000", "FFFFFF"}},
        {"\\picw2\\pich2\\wbmbitspixel32\\wbmplanes1 0000FF00 00FF0000 FF000000 80808000",
         {"FF0000", "00FF00", "0000FF", "808080"}},
        {"\\picw2\\pich1\\wbmbitspixel8 0102", {"C0C0C0", "C0C0C0"}},
    };
    for (const Case& c : cases) {
        ClearStory(story_);
        SetStorySelection(story_, 0, 0);
        gAlerts.clear();
        ImportRtf("{\\rtf1 {\\pict\\wbitmap0" + c.words + "}}");
        ASSERT_TRUE(gAlerts.empty()) << gAlerts[0];
        PictureBoxRecord* picture = Anchored();
        ASSERT_NE(picture, nullptr) << c.words;
        const auto* block = DerefHandleAs<char>(picture->content);
        const std::string bmp(block + 46, block + GetHandleSize(picture->content));
        const std::string in = WriteFile("device.bmp", bmp), out = temp_ + "/device.rgb";
        const std::string command = "convert '" + in + "' -depth 8 'rgb:" + out + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::string rgb = ReadFile(out);
        std::vector<std::string> pixels;
        for (std::size_t i = 0; i + 3 <= rgb.size(); i += 3) {
            char hex[7];
            std::snprintf(hex, sizeof hex, "%02X%02X%02X", static_cast<unsigned char>(rgb[i]),
                          static_cast<unsigned char>(rgb[i + 1]), static_cast<unsigned char>(rgb[i + 2]));
            pixels.push_back(hex);
        }
        EXPECT_EQ(pixels, c.pixels) << c.words;
    }
}

TEST_F(RtfPictureTest, AWrittenMetafileKeepsItsGoal) {
    ImportRtf("{\\rtf1 {\\pict\\wmetafile8\\picw1000\\pich500\\picwgoal1440\\pichgoal720 " + kMetafileHex + "}}");
    ASSERT_NE(Anchored(), nullptr);
    const std::string path = temp_ + "/picture.rtf";
    ASSERT_EQ(Save(path, 1, kTextFlagUseValue), 0);
    const std::string rtf = ReadFile(path);
    EXPECT_NE(rtf.find("{\\pict\\wmetafile8\\picw1000\\pich500\\picwgoal1440\\pichgoal720\r\n"), std::string::npos) << rtf;
    EXPECT_EQ(rtf.find("\\picscalex"), std::string::npos);
    EXPECT_NE(rtf.find("0100090000030C000000"), std::string::npos);
}

// Boxes a filter anchored with picture references: a file found beside the
// text file comes in, a missing one and an unreadable one leave a
// placeholder and are listed as missing.
TEST_F(RtfPictureTest, PendingPicturesComeInOrAreListedAsMissing) {
    const std::string pict = "{\\pict\\wmetafile8\\picw100\\pich50 " + kMetafileHex + "}";
    ImportRtf("{\\rtf1 " + pict + pict + pict + "}");
    std::vector<PictureBoxRecord*> boxes;
    for (std::int32_t at : {0, 3, 6}) boxes.push_back(AsPictureBox(FindAnchoredItemAt(story_, at, box_)));
    for (PictureBoxRecord* b : boxes) ASSERT_NE(b, nullptr);
    std::string bmp = "BM" + std::string(12, '\0') + Dib8x2();
    bmp[2] = static_cast<char>(bmp.size());
    bmp[10] = 14 + 40 + 8;
    WriteFile("found.bmp", bmp);
    WriteFile("garbage.bmp", "not a picture at all");
    const std::string text = WriteFile("story.abc", "text");
    const char* names[] = {"/nowhere/found.bmp", "missing.bmp", "garbage.bmp"};
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        std::string reference(6, '\0');
        reference += names[i];
        reference.push_back('\0');
        Handle data = AllocateHandleClear(static_cast<std::int32_t>(reference.size()));
        std::memcpy(DerefHandle(data), reference.data(), reference.size());
        ASSERT_EQ(SetTaggedData(TaggedItem(boxes[i]), kTaggedItem, kPictureReferenceTag, data), kTaggedDone);
        FreeHandle(data);
        ASSERT_TRUE(AddPendingTextPicture(boxes[i]));
    }
    EXPECT_FALSE(AddPendingTextPicture(box_)) << "a box without a reference";
    ImportPendingTextPictures(text);
    for (PictureBoxRecord* b : boxes) EXPECT_FALSE(HasTaggedData(TaggedItem(b), kTaggedItem, kPictureReferenceTag));
    ASSERT_NE(boxes[0]->pictureRecord, kNoHandle);
    EXPECT_NE(GetPictureFileRecordHead(boxes[0]->pictureRecord).fileType, 0x3F3F3F3Fu);
    EXPECT_EQ(std::string(GetPictureFileRecordPath(boxes[0]->pictureRecord)), temp_ + "/found.bmp");
    const std::vector<MissingPictureEntry>& missing = GetMissingPictureList();
    ASSERT_EQ(missing.size(), 2u);
    EXPECT_EQ(missing[0].box, boxes[1]);
    EXPECT_EQ(missing[0].status, kLinkMissing);
    EXPECT_EQ(missing[1].box, boxes[2]);
    EXPECT_EQ(missing[1].status, kLinkWrongType);
    for (const MissingPictureEntry& m : missing) {
        EXPECT_EQ(m.type, 0x3F3F3F3Fu);
        EXPECT_EQ(m.name, m.box == boxes[1] ? "missing.bmp" : "garbage.bmp");
    }
}

// A picture box saved as the second entry is a PICT file: a header of 512
// zero bytes and the PICT data of the file its picture came from, or for a
// picture of another kind the PICT data made of it.
TEST_F(RtfPictureTest, APictureBoxIsSavedAsAPictFile) {
    ImportRtf("{\\rtf1 {\\pict\\wmetafile8\\picw100\\pich50 " + kMetafileHex + "}}");
    PictureBoxRecord* picture = Anchored();
    ASSERT_NE(picture, nullptr);
    CurrentItem = picture;
    // A drawing: rendered at its size in points, read by the referee.
    const std::string out = WriteFile("picture.pct", "old");
    std::vector<std::uint8_t> built;
    ASSERT_EQ(BuildPictureBoxPict(picture, &built), 0);
    EXPECT_EQ(Save(out, 1, 0), 0);
    EXPECT_EQ(ReadFile(out), std::string(512, '\0') + std::string(built.begin(), built.end()));
    if (std::system("identify -version > /dev/null 2>&1") == 0) {
        const std::string size = temp_ + "/picture.size";
        ASSERT_EQ(std::system(("identify -format '%w %h' '" + out + "' > '" + size + "'").c_str()), 0);
        EXPECT_EQ(ReadFile(size), "100 50");
    }

    // Its size word, its frame 0,0 to 10 by 20, the version 2 opcode, a
    // framed rectangle and the end; behind a header of its own.
    const std::string data("\0\0" "\0\0\0\0\0\x0a\0\x14" "\0\x11\x02\xff" "\0\x30" "\0\x01\0\x01\0\x09\0\x13" "\0\xff", 26);
    const std::string source = WriteFile("source.pct", std::string(512, 'h') + data);
    ASSERT_EQ(GetPictureCommand(source.c_str()), 0);
    ASSERT_NE(picture->pictureRecord, kNoHandle);
    EXPECT_EQ(Save(out, 1, 0), 0);
    EXPECT_EQ(ReadFile(out), std::string(512, '\0') + data);
    // Any other entry writes nothing.
    EXPECT_EQ(Save(out, 0, 0), 0);
    EXPECT_EQ(ReadFile(out), "");

    // The source file gone: its error, the old file kept.
    WriteFile("picture.pct", "old");
    std::filesystem::remove(source);
    EXPECT_EQ(Save(out, 1, 0), kErrorNoSuchFile);
    EXPECT_EQ(ReadFile(out), "old");
    CurrentItem = box_;
}

// Bitmaps placed from TIFF files are saved as PICT files that the referee,
// ImageMagick, reads with the size and pixels of the bitmap the box keeps
// (here the import keeps fewer colours than the file has: 4-bit greys, an
// 8-bit palette and run-length 4-bit rows).
TEST_F(RtfPictureTest, PlacedBitmapsAreSavedAsPictFilesOfTheirPixels) {
    if (std::system("convert -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ImageMagick";
    ImportRtf("{\\rtf1 {\\pict\\wmetafile8\\picw100\\pich50 " + kMetafileHex + "}}");
    PictureBoxRecord* picture = Anchored();
    ASSERT_NE(picture, nullptr);
    CurrentItem = picture;
    const std::string in = temp_ + "/placed.tif", out = temp_ + "/placed.pct";
    auto rgb = [](const std::string& file) {
        const std::string pixels = file + ".rgb";
        const std::string command = "convert '" + file + "' -depth 8 'rgb:" + pixels + "' 2>/dev/null";
        return std::system(command.c_str()) == 0 ? ReadFile(pixels) : std::string();
    };
    for (const std::string options : {"-colorspace Gray -depth 8", "-depth 8", "-monochrome"}) {
        const std::string make = "convert -size 29x17 -seed 3 plasma: " + options + " -compress None '" + in + "'";
        ASSERT_EQ(std::system(make.c_str()), 0) << make;
        ASSERT_EQ(GetPictureCommand(in.c_str()), 0) << options;
        WriteFile("placed.pct", "old");
        ASSERT_EQ(Save(out, 1, 0), 0) << options;
        const std::string saved = ReadFile(out);
        ASSERT_GT(saved.size(), 512u) << options;
        EXPECT_EQ(saved.substr(0, 512), std::string(512, '\0')) << options;
        const std::vector<std::uint8_t> kept = ConvertedRgb(picture->content);
        const std::string expected(kept.begin(), kept.end());
        EXPECT_EQ(expected.size(), 29u * 17 * 3) << options;
        EXPECT_EQ(rgb(out), expected) << options;
    }
    CurrentItem = box_;
}

TEST_F(RtfPictureTest, AnEmptyPictureBoxIsSavedAsTheHeaderAlone) {
    ItemRecord* item = AllocItemRecord(kItemPictureBox, true);
    ASSERT_NE(item, nullptr);
    item->kind = kItemPictureBox;
    item->shape = kShapeRectangle;
    item->geometry.box = {Pt(72), Pt(72), Pt(144), Pt(144)};
    RelinkItemAfter(item, GetSpreadByIndex(1));
    CurrentItem = item;
    const std::string out = WriteFile("empty.pct", "old");
    EXPECT_EQ(Save(out, 1, 0), 0);
    EXPECT_EQ(ReadFile(out), std::string(512, '\0'));
    CurrentItem = box_;
}

std::uint64_t gFreeBytes = 0;
TEST_F(RtfPictureTest, SavingAPictureBoxNeedsTheRoomOfItsPictFile) {
    ImportRtf("{\\rtf1 {\\pict\\wmetafile8\\picw100\\pich50 " + kMetafileHex + "}}");
    PictureBoxRecord* picture = Anchored();
    ASSERT_NE(picture, nullptr);
    CurrentItem = picture;
    const std::string data("\0\0" "\0\0\0\0\0\x0a\0\x14" "\0\x11\x02\xff" "\0\x30" "\0\x01\0\x01\0\x09\0\x13" "\0\xff", 26);
    ASSERT_EQ(GetPictureCommand(WriteFile("source.pct", std::string(512, '\0') + data).c_str()), 0);
    SetTextFreeSpaceSource([](const std::string&, std::uint64_t* bytes) -> std::int16_t {
        *bytes = gFreeBytes;
        return 0;
    });
    gFreeBytes = 512 + data.size() - 1;
    EXPECT_EQ(Save(temp_ + "/picture.pct", 1, 0), kErrorDiskFull);
    EXPECT_FALSE(std::filesystem::exists(temp_ + "/picture.pct"));
    gFreeBytes = 512 + data.size();
    EXPECT_EQ(Save(temp_ + "/picture.pct", 1, 0), 0);

    // A picture of another kind needs the room of the PICT data made of it.
    CurrentItem = box_;
    ClearStory(story_);
    SetStorySelection(story_, 0, 0);
    ImportRtf("{\\rtf1 {\\pict\\wmetafile8\\picw100\\pich50 " + kMetafileHex + "}}");
    PictureBoxRecord* drawn = Anchored();
    ASSERT_NE(drawn, nullptr);
    CurrentItem = drawn;
    std::vector<std::uint8_t> built;
    ASSERT_EQ(BuildPictureBoxPict(drawn, &built), 0);
    std::filesystem::remove(temp_ + "/picture.pct");
    gFreeBytes = 512 + built.size() - 1;
    EXPECT_EQ(Save(temp_ + "/picture.pct", 1, 0), kErrorDiskFull);
    EXPECT_FALSE(std::filesystem::exists(temp_ + "/picture.pct"));
    gFreeBytes = 512 + built.size();
    EXPECT_EQ(Save(temp_ + "/picture.pct", 1, 0), 0);
    EXPECT_EQ(std::filesystem::file_size(temp_ + "/picture.pct"), 512 + built.size());
    CurrentItem = box_;
}

// A frame in the list's Double or Dotted style is read and written by its
// word; a plain frame stays solid.
TEST_F(RtfPictureTest, DoubleAndDottedFramesKeepTheirStyles) {
    const std::pair<std::string, std::uint16_t> cases[] = {{"\\brdrdb", 5}, {"\\brdrdot", 1}, {"\\brdrs", 0}};
    for (const auto& [word, style] : cases) {
        ClearStory(story_);
        SetStorySelection(story_, 0, 0);
        ImportRtf("{\\rtf1 {\\pict" + word + "\\wmetafile8\\picw1000\\pich500 " + kMetafileHex + "}}");
        PictureBoxRecord* picture = Anchored();
        ASSERT_NE(picture, nullptr) << word;
        EXPECT_EQ(picture->frameStyle, style) << word;
        EXPECT_EQ(picture->frameWidth, 1 << 16) << word;
        const std::string path = temp_ + "/framed.rtf";
        ASSERT_EQ(Save(path, 1, kTextFlagUseValue), 0);
        const std::string rtf = ReadFile(path);
        EXPECT_NE(rtf.find("{\\pict\\brdrhair" + std::string(style ? word : "")), std::string::npos) << rtf;
    }
}

// A picture whose data is on disk only (purged, or still in the document
// file) is written with its data read back, not left out.
TEST_F(RtfPictureTest, APictureWhoseDataIsOnDiskIsWrittenAllTheSame) {
    ImportRtf("{\\rtf1 {\\pict\\wmetafile8\\picw1000\\pich500\\picwgoal1440\\pichgoal720 " + kMetafileHex + "}}");
    PictureBoxRecord* picture = Anchored();
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(CreateScratchFiles(), 0);
    ASSERT_EQ(PurgeItemData(picture, kItemPictureData), 0);
    ASSERT_LT(picture->contentReference, 0);
    ClearRecentPictureMark();
    DisposeHandleAndClear(&picture->content);
    const std::string path = temp_ + "/purged.rtf";
    ASSERT_EQ(Save(path, 1, kTextFlagUseValue), 0);
    CloseScratchFiles();
    const std::string rtf = ReadFile(path);
    EXPECT_NE(rtf.find("{\\pict\\wmetafile8"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("0100090000030C000000"), std::string::npos);
}

}  // namespace

// --- Filter modules ------------------------------------------------------------------

namespace {

constexpr std::int16_t kModules = 5;
ModuleRecord gModuleTable[kModules] = {};
std::int16_t gCaller = -1;
std::vector<std::string> gCalls;  // "module:callback"
std::string gChunkText;            // what a reading module hands over
std::int32_t gChunkKind = 0, gChunkCount = -1;
std::string gExported;
std::vector<std::int16_t> gRefusing;

std::int16_t TableCount() { return kModules; }
ModuleRecord* TableRecord(std::int16_t i) { return i >= 0 && i < kModules ? &gModuleTable[i] : nullptr; }
std::uint32_t TableCreator(std::int16_t i) { return i == 2 ? MakeFourCharCode("MOD2") : 0; }
bool Caller(FilterCaller* caller) {
    caller->moduleIndex = gCaller;
    caller->moduleKind = gModuleTable[gCaller].kind;
    return true;
}

std::uint32_t Note(std::uint32_t callback) {
    gCalls.push_back(std::to_string(GetCurrentModuleIndex()) + ":" + std::to_string(callback));
    return 0;
}
// A current-interface module that takes every file, with or without its ids.
std::uint32_t ProbeWithoutIds(void* record) {
    Note(98);
    static_cast<TextProbeRecord*>(record)->taken = 1;
    return 0;
}
std::uint32_t ProbeWithIds(void* record) {
    Note(98);
    auto* probe = static_cast<TextProbeRecord*>(record);
    probe->taken = 1;
    probe->target = GetCurrentModuleIndex();
    probe->beginId = 14;
    probe->readId = 15;
    probe->endId = 16;
    return 0;
}
std::uint32_t Begin(void*) {
    Note(14);
    const std::int16_t me = GetCurrentModuleIndex();
    return std::find(gRefusing.begin(), gRefusing.end(), me) != gRefusing.end() ? 1 : 0;
}
std::uint32_t Read(void* record) {
    Note(15);
    auto* call = static_cast<TextImportCall*>(record);
    if (gChunkText.empty() && gChunkCount < 0) return 0;
    call->charAttributes->specialKind = static_cast<std::uint32_t>(gChunkKind);
    call->count = gChunkCount >= 0 ? gChunkCount : static_cast<std::int32_t>(gChunkText.size());
    std::memcpy(call->buffer, gChunkText.data(), gChunkText.size());
    gChunkText.clear();
    gChunkCount = -1;
    return 0;
}
std::uint32_t End(void*) { return Note(16); }
std::uint32_t ExportBegin(void*) { return Note(19); }
std::uint32_t ExportWrite(void* record) {
    Note(20);
    auto* call = static_cast<TextExportCall*>(record);
    gExported += "[" + std::string(reinterpret_cast<char*>(call->buffer), static_cast<size_t>(call->count)) + "]";
    return 0;
}
std::uint32_t ExportEnd(void*) { return Note(21); }

class FilterModuleTest : public TextFilterTest {
protected:
    void SetUp() override {
        TextFilterTest::SetUp();
        for (ModuleRecord& m : gModuleTable) m = ModuleRecord{};
        for (std::int16_t i = 1; i < kModules; ++i) gModuleTable[i].order = 100;
        gModuleTable[1].kind = gModuleTable[4].kind = kModuleKindCurrent;
        gModuleTable[2].kind = gModuleTable[3].kind = kModuleKindOlder;
        ModuleTableHooks hooks;
        hooks.moduleCount = TableCount;
        hooks.moduleRecord = TableRecord;
        hooks.moduleCreator = TableCreator;
        SetModuleTableHooks(hooks);
        ASSERT_TRUE(CreateCallbackRegistry());
        SetFilterCallerHook(&Caller);
        gCalls.clear();
        gRefusing.clear();
        gChunkText.clear();
        gChunkKind = 0;
        gChunkCount = -1;
        gExported.clear();
    }
    void TearDown() override {
        SetCurrentModuleIndex(static_cast<std::int16_t>(kNoModule));
        SetFilterCallerHook(nullptr);
        DisposeCallbackRegistry();
        SetModuleTableHooks({});
        TextFilterTest::TearDown();
    }
    static void Subscribe(std::int16_t module, std::int32_t callback, CallbackFunction function) {
        SetCurrentModuleIndex(module);
        std::uint16_t tag = 0;
        ASSERT_EQ(RegisterCallback(callback, function, kSubscriptionActive, 100, &tag), 0u);
        SetCurrentModuleIndex(static_cast<std::int16_t>(kNoModule));
    }
    static void ImportEntry(std::int16_t module, const char (&type)[5], const char* name) {
        gCaller = module;
        ASSERT_EQ(RegisterTextImportFilter(MakeFourCharCode(type), name, 0), 1);
    }
    static void Reader(std::int16_t module) {
        Subscribe(module, 14, Begin);
        Subscribe(module, 15, Read);
        Subscribe(module, 16, End);
    }
};

TEST_F(FilterModuleTest, ProbeIdsOfZeroDoNotEndTheRound) {
    Subscribe(1, 98, ProbeWithoutIds);
    Subscribe(4, 98, ProbeWithIds);
    Reader(4);
    gChunkText = "from the module";
    EXPECT_EQ(Import("any.abc", "file bytes"), "from the module");
    EXPECT_EQ(gCalls, (std::vector<std::string>{"1:98", "4:98", "4:14", "4:15", "4:15", "4:16"}));
}

TEST_F(FilterModuleTest, RefusalsWalkTheOlderFiltersFromEntryTwo) {
    ImportEntry(2, "XYZ\0", "Two");
    ImportEntry(3, "ABC\0", "Three");
    Reader(2);
    Reader(3);
    gRefusing = {3};
    gChunkText = "read by two";
    EXPECT_EQ(Import("f.abc", "bytes"), "read by two");
    // The type's own entry first, then from entry 2 on.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"3:14", "2:14", "2:15", "2:15", "2:16"}));

    ClearStory(story_);
    SetStorySelection(story_, 0, 0);
    gCalls.clear();
    gRefusing = {2, 3};
    EXPECT_EQ(Import("g.abc", "plain bytes"), "plain bytes");
    EXPECT_EQ(gCalls, (std::vector<std::string>{"3:14", "2:14", "3:14"}));
}

TEST_F(FilterModuleTest, GroupFilesGoOnlyToTheirOwnEntry) {
    ImportEntry(2, "ABC\0", "Two");
    Reader(2);
    EXPECT_EQ(Import("x.vtg", "group bytes"), "group bytes");
    EXPECT_TRUE(gCalls.empty());
    ImportEntry(3, "VTG\0", "Group");
    Reader(3);
    ClearStory(story_);
    SetStorySelection(story_, 0, 0);
    gChunkText = "group";
    EXPECT_EQ(Import("y.vtg", "bytes"), "group");
    EXPECT_EQ(gCalls.front(), "3:14");
}

TEST_F(FilterModuleTest, AnAnchoredChunkOfTwoBytesIsABadFormat) {
    ImportEntry(2, "ABC\0", "Two");
    Reader(2);
    gChunkKind = 1;
    gChunkCount = 2;
    EXPECT_EQ(ImportTextIntoBox(WriteFile("a.abc", "bytes").c_str(), kTextFlagNoProgress), kMessageBadFileFormat70);
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0], "Bad file format.");
    EXPECT_EQ(gCalls.back(), "2:16");  // the end call is still made
}

// A filter that reads "A", a picture box of its own, then "B".
std::string gPictureName;  // the file the box names, or none
int gBoxStep = 0;
std::int32_t gBoxCount = 1;  // the anchored chunk's byte count
std::uint32_t ReadWithABox(void* record) {
    Note(15);
    auto* call = static_cast<TextImportCall*>(record);
    switch (gBoxStep++) {
        case 0:
        case 2:
            call->count = 1;
            call->buffer[0] = gBoxStep == 1 ? 'A' : 'B';
            return 0;
        case 1: {
            std::uint8_t* copy = NewItemCopy(kItemPictureBox, kShapeRectangle, 0);
            if (!copy) return 1;
            const FixedRect rect{0, 0, Pt(36), Pt(72)};
            std::memcpy(copy + 4 + offsetof(ItemRecord, geometry), &rect, sizeof rect);
            call->charAttributes->specialKind = kSpecialAnchor;
            call->count = gBoxCount;
            call->itemDescription = copy;
            return 0;
        }
        default:
            return 0;
    }
}

// The box the description makes, with the picture reference a filter
// attaches to it when it names its picture's file.
ItemRecord* AnchorNamingAPicture(void* description, TextBoxRecord* box, std::int32_t offset) {
    ItemRecord* made = CreateAnchoredItemFromCopyEntry(static_cast<std::uint8_t*>(description), box, offset);
    if (made && !gPictureName.empty()) {
        std::string reference(6, '\0');
        reference += gPictureName;
        reference.push_back('\0');
        Handle data = AllocateHandleClear(static_cast<std::int32_t>(reference.size()));
        std::memcpy(DerefHandle(data), reference.data(), reference.size());
        SetTaggedData(TaggedItem(made), kTaggedItem, kPictureReferenceTag, data);
        FreeHandle(data);
    }
    return made;
}

class FilterBoxTest : public FilterModuleTest {
protected:
    void SetUp() override {
        FilterModuleTest::SetUp();
        InstallTextFilterItemHooks();
        windows_ = OpenDocumentWindowCount;
        OpenDocumentWindowCount = 2;  // a document is open besides the clipboard's
        gPictureName.clear();
        gBoxStep = 0;
        gBoxCount = 1;
        ResetMissingPictureList();
        ImportEntry(2, "ABC\0", "Two");
        Subscribe(2, 14, Begin);
        Subscribe(2, 15, ReadWithABox);
        Subscribe(2, 16, End);
    }
    void TearDown() override {
        OpenDocumentWindowCount = windows_;
        SetTextFilterItemHooks({});
        FilterModuleTest::TearDown();
    }
    std::int32_t windows_ = 0;
};

TEST_F(FilterBoxTest, AnAnchoredChunkBecomesABoxInTheText) {
    EXPECT_EQ(ImportTextIntoBox(WriteFile("a.abc", "bytes").c_str(), kTextFlagNoProgress), 0);
    const std::string text = Text(story_);
    ASSERT_EQ(text.size(), 5u) << "A, the anchor's 3 bytes, B";
    EXPECT_EQ(text.front(), 'A');
    EXPECT_EQ(text.back(), 'B');
    const PictureBoxRecord* picture = AsPictureBox(FindAnchoredItemAt(story_, 1, box_));
    ASSERT_NE(picture, nullptr);
    // A copy's rectangle is the box less its 2-point frame allowance.
    EXPECT_EQ(picture->geometry.box.bottom - picture->geometry.box.top, Pt(38));
    EXPECT_EQ(CharAt(4).specialKind, 0u) << "the text after the box is text again";
    EXPECT_TRUE(gAlerts.empty());
    EXPECT_TRUE(GetMissingPictureList().empty());
}

// A count of 0 ends the reading; a box handed over with it still comes in.
TEST_F(FilterBoxTest, ABoxWithTheLastReadIsAnchoredToo) {
    gBoxCount = 0;
    EXPECT_EQ(ImportTextIntoBox(WriteFile("a.abc", "bytes").c_str(), kTextFlagNoProgress), 0);
    EXPECT_EQ(Text(story_).size(), 4u) << "A and the anchor; no read after it";
    EXPECT_NE(AsPictureBox(FindAnchoredItemAt(story_, 1, box_)), nullptr);
    EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "2:15"), 2);
}

TEST_F(FilterBoxTest, ABoxWhosePictureIsMissingIsListedAndTheImportGoesOn) {
    TextFilterItemHooks hooks = GetTextFilterItemHooks();
    hooks.anchorItemFromDescription = &AnchorNamingAPicture;
    SetTextFilterItemHooks(hooks);
    gPictureName = "nowhere.bmp";
    EXPECT_EQ(ImportTextIntoBox(WriteFile("b.abc", "bytes").c_str(), kTextFlagNoProgress), 0);
    EXPECT_EQ(Text(story_).size(), 5u);
    PictureBoxRecord* picture = AsPictureBox(FindAnchoredItemAt(story_, 1, box_));
    ASSERT_NE(picture, nullptr);
    const std::vector<MissingPictureEntry>& missing = GetMissingPictureList();
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].box, picture);
    EXPECT_EQ(missing[0].name, "nowhere.bmp");
    EXPECT_EQ(missing[0].status, kLinkMissing);
    EXPECT_FALSE(HasTaggedData(TaggedItem(picture), kTaggedItem, kPictureReferenceTag));
    EXPECT_EQ(gCalls.back(), "2:16");
}

TEST_F(FilterBoxTest, ADescriptionTheBoxCannotTakeLeavesTheTextWhole) {
    // Without a document window open the description makes no item.
    OpenDocumentWindowCount = 1;
    EXPECT_EQ(ImportTextIntoBox(WriteFile("c.abc", "bytes").c_str(), kTextFlagNoProgress), 0);
    EXPECT_EQ(Text(story_), "AB");
}

// A filter that hands over paragraphs: each chunk with the alignment and
// the tab stops of the paragraph it is in.
struct FilterChunk {
    std::string text;
    std::uint8_t alignment;
    std::vector<TabStop> tabs;
    std::int8_t language = 0;
    std::int16_t paraStyle = -1, charStyle = -1;  // -1 leaves what the host passed
};
std::vector<FilterChunk> gParagraphChunks;
std::uint32_t ReadParagraphs(void* record) {
    Note(15);
    auto* call = static_cast<TextImportCall*>(record);
    if (gParagraphChunks.empty()) return 0;
    const FilterChunk chunk = gParagraphChunks.front();
    gParagraphChunks.erase(gParagraphChunks.begin());
    call->count = static_cast<std::int32_t>(chunk.text.size());
    std::memcpy(call->buffer, chunk.text.data(), chunk.text.size());
    call->paraAttributes->alignment = chunk.alignment;
    call->paraAttributes->language = chunk.language;
    if (chunk.paraStyle >= 0) call->paraStyle = chunk.paraStyle;
    if (chunk.charStyle >= 0) call->charStyle = chunk.charStyle;
    if (!chunk.tabs.empty()) {
        call->tabList = AllocateHandleClear(static_cast<std::int32_t>(chunk.tabs.size() * sizeof(TabStop)));
        std::memcpy(DerefHandle(call->tabList), chunk.tabs.data(), chunk.tabs.size() * sizeof(TabStop));
    }
    return 0;
}

TEST_F(FilterModuleTest, ParagraphBlocksAndTabListsGoToTheirParagraphs) {
    ImportEntry(2, "ABC\0", "Two");
    Subscribe(2, 14, Begin);
    Subscribe(2, 15, ReadParagraphs);
    Subscribe(2, 16, End);
    const TabStop stop{2, 0, 0, 90 * kPoint};
    // The first paragraph comes in two chunks and ends with a return; the
    // second is not closed by the filter; -1 asks for the program's language.
    // Style 0 (none) for the first paragraph and its text, which the host
    // keeps passing on, and style 1 for the second.
    gParagraphChunks = {{"cen", 1, {}, 0, 0, 0}, {"tred\r", 1, {stop}}, {"right", 2, {}, -1, 1, 1}};
    EXPECT_EQ(Import("p.abc", "bytes"), "centred\rright");
    EXPECT_EQ(ParaStyleAt(0), 222);
    EXPECT_EQ(ParaStyleAt(9), 1);
    for (const auto& [offset, style] : {std::pair{4, 0}, std::pair{9, 1}}) {
        std::int32_t index = 0, start = 0;
        CharFormatRecord character{};
        GetCharFormatRecord(slot_, FindCharRunAt(story_, offset, &index, &start, true), &character);
        EXPECT_EQ(character.styleSheet, style) << offset;
    }
    EXPECT_EQ(ParaAt(0).alignment, 1);
    const TabListEntry* entry = GetTabListEntry(slot_, ParaAt(0).tabList);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->stopCount, 1);
    EXPECT_EQ(DerefHandleAs<TabStop>(entry->stops)->position, 90 * kPoint);
    EXPECT_EQ(ParaAt(9).alignment, 2);
    EXPECT_EQ(ParaAt(9).language, static_cast<std::int8_t>(GetProgramLanguage()));

    // A story that ends with the filter's return: the empty paragraph after it
    // takes the block too.
    ClearStory(story_);
    SetStorySelection(story_, 0, 0);
    gParagraphChunks = {{"one\r", 3, {}}};
    EXPECT_EQ(Import("q.abc", "bytes"), "one\r");
    EXPECT_EQ(ParaAt(0).alignment, 3);
    EXPECT_EQ(ParaAt(4).alignment, 3);
}

// An older filter that names the format after the marker when it is asked
// to end; a current one that names it in the probe.
std::uint32_t EndWithFormatName(void* record) {
    Note(16);
    auto* call = static_cast<TextImportCall*>(record);
    const std::uint32_t marker = kFormatNameMarker;
    std::memcpy(call->buffer, &marker, 4);
    std::strcpy(reinterpret_cast<char*>(call->buffer) + 4, "Marked Format");
    return 0;
}
std::uint32_t ProbeNamingTheFormat(void* record) {
    ProbeWithIds(record);
    std::strcpy(static_cast<TextProbeRecord*>(record)->nameBuffer, "Probe Name");
    return 0;
}

TEST_F(FilterModuleTest, PreviewFormatNames) {
    ImportEntry(3, "VTG\0", "Group");
    const std::string path = WriteFile("f.vtg", "bytes");
    std::int16_t reference = 0;
    ASSERT_EQ(OpenFileReference(0, 0, path.c_str(), kPermissionRead, &reference), kFileOk);
    const FourCharCode group = MakeFourCharCode("VTG\0"), other = MakeFourCharCode("ABC\0");
    struct Case {
        const char* what;
        CallbackFunction probe;  // of the current module 4, or none
        CallbackFunction end;    // of the module that takes the file
        FourCharCode type;
        bool taken;
        const char* name;
    };
    const Case cases[] = {
        {"group entry, marked name", nullptr, EndWithFormatName, group, true, "Marked Format"},
        {"group entry, its own name", nullptr, End, group, true, "Group"},
        {"marked name before the probe's", ProbeNamingTheFormat, EndWithFormatName, other, true, "Marked Format"},
        {"probe's name", ProbeNamingTheFormat, End, other, true, "Probe Name"},
        {"nobody, RTF", nullptr, End, MakeFourCharCode("RTF\0"), false, "Rich Text Format"},
        {"nobody, other", nullptr, End, other, false, "ASCII Text"},
    };
    for (const Case& c : cases) {
        DisposeCallbackRegistry();
        ASSERT_TRUE(CreateCallbackRegistry());
        if (c.probe) Subscribe(4, 98, c.probe);
        Subscribe(c.probe ? 4 : 3, 16, c.end);
        std::string name;
        FourCharCode entry = 0;
        EXPECT_EQ(DescribeTextFileFormat(reference, c.type, &name, &entry), c.taken) << c.what;
        EXPECT_EQ(name, c.name) << c.what;
        if (c.taken && !c.probe) EXPECT_EQ(entry, group) << c.what;
    }
    CloseFileReference(reference);
}

TEST_F(FilterModuleTest, SpecialCharactersGoRawWhenTheFilterAsks) {
    // "ab", a character of the filter's own module with data "xyz", "cd",
    // a character of the host's own kind 3 with data "q".
    Import("s.txt", "abcd");
    const std::uint32_t own = (MakeFourCharCode("MOD2") & 0xFFFFFF00u) | 2;
    ASSERT_EQ(InsertSpecialRun(story_, 2, own, 3, "xyz", nullptr), 0);
    ASSERT_EQ(InsertSpecialRun(story_, 8, 3, 1, "q", nullptr), 0);
    ASSERT_EQ(DerefStory(story_)->length, 10);
    Subscribe(2, 19, ExportBegin);
    Subscribe(2, 20, ExportWrite);
    Subscribe(2, 21, ExportEnd);
    struct Case {
        std::uint32_t flags;
        const char* exported;
    };
    const Case cases[] = {
        {0, "[ab][xyz][cd][\x04]"},
        {kFilterTakesHostSpecialsRaw, "[ab][xyz][cd][\x04][q]"},
        {kFilterTakesEverySpecialRaw, "[ab][\x04][xyz][cd][\x04][q]"},
    };
    std::uint32_t type = MakeFourCharCode("AA\0\0");
    for (const Case& c : cases) {
        gCaller = 2;
        ASSERT_EQ(RegisterTextExportFilter(MakeFourCharCode("ZZZZ"), type, "Two", c.flags), 1);
        const std::int32_t index = TextExportFilterList().Count() - 1;
        gExported.clear();
        ASSERT_EQ(Save(temp_ + "/out.aa", static_cast<std::uint16_t>(index), kTextFlagUseValue), 0);
        EXPECT_EQ(gExported, c.exported) << c.flags;
        ++type;
    }
}

std::vector<FileTypeQueryRecord> gQueries;
std::uint32_t TakeAbcFiles(void* record) {
    auto* query = static_cast<FileTypeQueryRecord*>(record);
    gQueries.push_back(*query);
    if (query->askedType == MakeFourCharCode("ABC\0")) query->answer = 1;
    return 0;
}

TEST_F(FilterModuleTest, FileRecordsTakeTheTypeAModuleRecognises) {
    const std::string path = WriteFile(std::string(70, 'n') + ".zz", "bytes");
    Handle spec = Spec(path, 0);
    const FourCharCode asked[] = {MakeFourCharCode("QQQ\0"), MakeFourCharCode("ABC\0")};
    // Without a module neither type fits the file.
    EXPECT_EQ(FillReplyFromFileSpec(spec, 2, asked), kErrorNoSuchFile);
    EXPECT_FALSE(SaveTextReply().good);
    Subscribe(4, 140, TakeAbcFiles);
    ASSERT_EQ(FillReplyFromFileSpec(spec, 2, asked), 0);
    EXPECT_TRUE(SaveTextReply().good);
    const FourCharCode replied = SaveTextReply().fileType;
    EXPECT_EQ(replied, asked[1]);
    ASSERT_EQ(gQueries.size(), 2u);
    EXPECT_EQ(gQueries[0].askedType, asked[0]);
    EXPECT_EQ(gQueries[1].fileType, MakeFourCharCode("ZZ\0\0"));
    EXPECT_EQ(std::string(gQueries[1].name), path.substr(0, 63));
    EXPECT_EQ(gQueries[1].item, static_cast<void*>(box_));
    FreeHandle(spec);
    // A file that is not there yet is no error for Save Text.
    spec = Spec(temp_ + "/new.txt", 0);
    EXPECT_EQ(FillReplyFromFileSpec(spec, 1, asked), kErrorNoSuchFile);
    FreeHandle(spec);
    EXPECT_EQ(Save(temp_ + "/new.txt", 0, kTextFlagUseValue), 0);
}

CharAttributeSet gBegunChars{};
ParaAttributeSet gBegunPara{};
std::uint32_t BeginNotingAttributes(void* record) {
    Note(14);
    auto* call = static_cast<TextImportCall*>(record);
    gBegunChars = *call->charAttributes;
    gBegunPara = *call->paraAttributes;
    return 0;
}

TEST_F(FilterModuleTest, TheFilterBeginsWithTheAttributesAtTheSelection) {
    ImportRtf("{\\rtf1 \\qr ab{\\b cd}}");
    ImportEntry(2, "ABC\0", "Two");
    Subscribe(2, 14, BeginNotingAttributes);
    Subscribe(2, 15, Read);
    Subscribe(2, 16, End);
    SetStorySelection(story_, 2, 4);
    DerefStory(story_)->insertionChar.style = 0;  // stale: the selection's text decides
    DerefStory(story_)->insertionPara.alignment = 0;
    gChunkText = "new";
    EXPECT_EQ(Import("f.abc", "bytes"), "abnew\r");
    EXPECT_EQ(gBegunChars.style, CharAt(2).style);
    EXPECT_NE(gBegunChars.style, CharAt(0).style) << "the selection's text is bold";
    EXPECT_EQ(gBegunPara.alignment, 2);
    EXPECT_EQ(gBegunChars.specialKind, 0u);
}

std::uint32_t ExportBeginAskingForLineEnds(void* record) {
    static_cast<TextExportCall*>(record)->count = 1;
    return Note(19);
}
std::vector<std::string> gExportedChunks;
std::uint32_t ExportWriteChunk(void* record) {
    auto* call = static_cast<TextExportCall*>(record);
    gExportedChunks.emplace_back(reinterpret_cast<char*>(call->buffer), static_cast<size_t>(call->count));
    return Note(20);
}

// A filter that asks for line ends gets each composed line as a chunk of
// its own, ended by a zero byte and the line's end kind: 1 for a line that
// ends neither a paragraph nor with a break (the last line, before the
// story's end, as well).
TEST_F(FilterModuleTest, ExportOfTwoComposedLinesGivesTwoEndedChunks) {
    gCaller = 2;
    ASSERT_EQ(RegisterTextExportFilter(MakeFourCharCode("ZZZZ"), MakeFourCharCode("ABC\0"), "Two", 0), 1);
    Subscribe(2, 19, ExportBeginAskingForLineEnds);
    Subscribe(2, 20, ExportWriteChunk);
    Subscribe(2, 21, ExportEnd);
    gExportedChunks.clear();
    const std::string first = "first line of words ", second = "second";
    ASSERT_EQ(InsertStoryBytes(story_, 0, (first + second).data(), static_cast<std::int32_t>((first + second).size())), 0);
    // Room for the first words only: the composer wraps before "second".
    box_->geometry.box = {Pt(72), Pt(72), Pt(172), Pt(72 + 2 + 120)};
    box_->columnCount = 1;
    box_->frameWidth = 0;
    for (Fixed& inset : box_->textInsets) inset = 0;
    box_->recomposeState = kStateChainStart;
    ComposeTextChain(box_, 0, 0xFFFFFF, false, false);
    const std::vector<TextLineEnd> ends = ChainLineEnds(box_);
    ASSERT_EQ(ends.size(), 2u);
    ASSERT_EQ(ends[0].offset, static_cast<std::int32_t>(first.size()));
    ASSERT_EQ(Save(temp_ + "/lines.abc", 2, kTextFlagUseValue), 0);
    ASSERT_EQ(gExportedChunks.size(), 2u);
    EXPECT_EQ(gExportedChunks[0], first + std::string("\0\x01", 2));
    EXPECT_EQ(gExportedChunks[1], second + std::string("\0\x01", 2));
    DisposeHandleAndClear(&box_->lineTable);
    DisposeHandleAndClear(&box_->savedLines);
}

TEST_F(FilterModuleTest, ExportHandsTheRangeOverByRuns) {
    gCaller = 2;
    ASSERT_EQ(RegisterTextExportFilter(MakeFourCharCode("ZZZZ"), MakeFourCharCode("ABC\0"), "Two", 0), 1);
    Subscribe(2, 19, ExportBegin);
    Subscribe(2, 20, ExportWrite);
    Subscribe(2, 21, ExportEnd);
    ImportRtf("{\\rtf1 plain {\\b bold} end}");
    const std::string path = temp_ + "/out.abc";
    ASSERT_EQ(Save(path, 2, kTextFlagUseValue), 0);
    EXPECT_EQ(gExported, "[plain ][bold][ end\r]");
    EXPECT_EQ(gCalls.front(), "2:19");
    EXPECT_EQ(gCalls.back(), "2:21");
}

}  // namespace

namespace {

// Tab stops, rule styles, tracking and script offsets written and read back.
TEST_F(TextFilterTest, RtfRoundTripKeepsTabsRulesAndTracking) {
    ASSERT_EQ(InsertStoryBytes(story_, 0, "a\tb\tc\td", 7), 0);
    SetStorySelection(story_, 0, 7);
    const TabStop stops[] = {{0, 0, 0, 36 * kPoint}, {1, 0, '.', 72 * kPoint}, {3, 1, '=', 144 * kPoint},
                             {2, 0, '_', 200 * kPoint}};
    Handle list = AllocateHandle(sizeof stops);
    std::memcpy(DerefHandle(list), stops, sizeof stops);
    SetParaAttribute(story_, 54, static_cast<std::int32_t>(list), nullptr);
    FreeHandle(list);
    SetParaAttribute(story_, 6, 1, nullptr);             // a rule above
    SetParaAttribute(story_, 33, 5, nullptr);            // in the Double style
    SetCharAttribute(story_, 9, 20 * kPoint, nullptr, false);  // tracking 20
    SetParaAttribute(story_, 10, 0, nullptr);            // its offset in points
    SetParaAttribute(story_, 38, 6 * kPoint, nullptr);
    SetStorySelection(story_, 6, 7);
    CharAttributeSet superscript = CharAt(6);
    superscript.style |= kStyleSuperscript;
    SetCharAttribute(story_, 0, 0, &superscript, false);

    const std::string path = temp_ + "/tabs.rtf";
    ASSERT_EQ(Save(path, 1, kTextFlagUseValue), 0);
    const std::string rtf = ReadFile(path);
    EXPECT_NE(rtf.find("\\tx720\\tqc\\tldot\\tx1440\\tqdec\\tleq\\tx2880\\tqr\\tlul\\tx4000"), std::string::npos) << rtf;
    EXPECT_EQ(rtf.find("\\*\\tleq"), std::string::npos) << rtf;  // would hide the rest of the group
    EXPECT_NE(rtf.find("\\brdrdb"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\brsp"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\expnd"), std::string::npos) << rtf;
    // The superscript rises by the document's fraction of the size.
    const std::int64_t rise =
        std::llround(2.0 * CurrentDocument->settings.superscript[0] / 65536.0 * CharAt(6).size / 65536.0);
    ASSERT_GT(rise, 0);
    EXPECT_NE(rtf.find("\\up" + std::to_string(rise)), std::string::npos) << rtf;

    ClearStory(story_);
    SetStorySelection(story_, 0, 0);
    ASSERT_EQ(ImportTextIntoBox(path.c_str(), kTextFlagNoProgress), 0);
    ASSERT_TRUE(gAlerts.empty()) << gAlerts[0];
    ASSERT_EQ(Text(story_), "a\tb\tc\td\r");
    const ParaAttributeSet para = ParaAt(0);
    const TabListEntry* entry = GetTabListEntry(slot_, para.tabList);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->stopCount, 4);
    const auto* read = DerefHandleAs<TabStop>(entry->stops);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(read[i].kind, stops[i].kind) << i;
        EXPECT_EQ(read[i].fill, stops[i].fill) << i;
        EXPECT_EQ(read[i].alignOn, stops[i].alignOn) << i;
        EXPECT_EQ(read[i].position, stops[i].position) << i;
    }
    EXPECT_TRUE(para.flags & kParaRuleAbove);
    EXPECT_EQ(para.ruleAbove.style, 5);
    EXPECT_NEAR(para.ruleAbove.offset, 6 * kPoint, kPoint / 20);
    // \expnd counts quarter points: a step of 50 / (2 x the advance of "0").
    EXPECT_NEAR(CharAt(0).track, 20 * kPoint, 2 * kPoint);
    EXPECT_NEAR(-CharAt(6).baselineShift / 65536.0 * CharAt(6).size / 65536.0, rise / 2.0, 0.01);
    // A new paragraph starts without the tabs.
    ClearStory(story_);
    SetStorySelection(story_, 0, 0);
    ImportRtf("{\\rtf1\\pard\\tqr\\tx720 a\\par\\pard b}");
    EXPECT_GE(ParaAt(0).tabList, 0);
    EXPECT_LT(ParaAt(2).tabList, 0);
}

TEST_F(TextFilterTest, RtfWriterRoundsAbsoluteLeadingAfterItsSign) {
    ASSERT_EQ(InsertStoryBytes(story_, 0, "x", 1), 0);
    const std::pair<Fixed, std::string> cases[] = {
        {kPoint / 8, "\\sl-2\\"},  // -2.5 twips: the half goes up
        {12 * kPoint, "\\sl-240\\"},
    };
    const std::string path = temp_ + "/leading.rtf";
    for (const auto& [leading, word] : cases) {
        SetStorySelection(story_, 0, 1);
        SetParaAttribute(story_, 3, 0, nullptr);
        SetParaAttribute(story_, 29, leading, nullptr);
        ASSERT_EQ(Save(path, 1, kTextFlagUseValue), 0);
        const std::string rtf = ReadFile(path);
        EXPECT_NE(rtf.find(word), std::string::npos) << word << rtf;
    }
}

// A font the document lacks keeps its name and an RTF number readers take.
TEST_F(TextFilterTest, RtfWriterNumbersMissingFontsWithoutSign) {
    ASSERT_EQ(InsertStoryBytes(story_, 0, "m", 1), 0);
    FontNameEntry missing;
    missing.id = -2;
    std::strcpy(missing.familyName, "Nowhere Sans");
    Handle names = CurrentDocument->fontNameTables[0];
    if (names == kNoHandle) names = CurrentDocument->fontNameTables[0] = AllocateHandleClear(kFontNameListHeaderSize);
    ASSERT_EQ(AppendFontEntry(names, missing), 0);
    SetFontListCount(names, static_cast<std::int16_t>(GetFontListCount(names) + 1));
    SetStorySelection(story_, 0, 1);
    SetCharAttribute(story_, 1, -2, nullptr, false);
    ASSERT_EQ(CharAt(0).font, -2);
    const std::string path = temp_ + "/missing.rtf";
    ASSERT_EQ(Save(path, 1, kTextFlagUseValue), 0);
    const std::string rtf = ReadFile(path);
    EXPECT_NE(rtf.find("\\f65534\\fnil Nowhere Sans;"), std::string::npos) << rtf;
    EXPECT_EQ(rtf.find("\\f-"), std::string::npos) << rtf;
    ClearStory(story_);
    SetStorySelection(story_, 0, 0);
    ASSERT_EQ(ImportTextIntoBox(path.c_str(), kTextFlagNoProgress), 0);
    EXPECT_EQ(Text(story_), "m\r");
}

// The font table lists the fonts the text uses now, whatever the
// document's list last held, and writing it leaves the document alone.
TEST_F(TextFilterTest, RtfFontTableListsTheFontsInUseAndKeepsTheDocument) {
    ASSERT_EQ(InsertStoryBytes(story_, 0, "mn", 2), 0);
    Handle names = CurrentDocument->fontNameTables[0];
    if (names == kNoHandle) names = CurrentDocument->fontNameTables[0] = AllocateHandleClear(kFontNameListHeaderSize);
    for (const auto& [id, family] : {std::pair<std::int16_t, const char*>{-5, "Gone Serif"}, {-2, "Nowhere Sans"}}) {
        FontNameEntry entry;
        entry.id = id;
        std::strcpy(entry.familyName, family);
        ASSERT_EQ(AppendFontEntry(names, entry), 0);
        SetFontListCount(names, static_cast<std::int16_t>(GetFontListCount(names) + 1));
    }
    const std::int16_t installed = CharAt(1).font;
    SetStorySelection(story_, 0, 1);
    SetCharAttribute(story_, 1, -2, nullptr, false);
    const std::vector<std::uint8_t> listBefore(DerefHandleAs<std::uint8_t>(names),
                                               DerefHandleAs<std::uint8_t>(names) + GetHandleSize(names));
    const std::string path = temp_ + "/fonts.rtf";
    ASSERT_EQ(Save(path, 1, kTextFlagUseValue), 0);
    const std::string rtf = ReadFile(path);
    const std::string table = rtf.substr(0, rtf.find("}\r\n"));
    EXPECT_NE(table.find("\\f65534\\fnil Nowhere Sans;"), std::string::npos) << table;
    char name[256] = {};
    GetFontNameByNumber(installed, name);
    EXPECT_NE(table.find("\\f" + std::to_string(installed) + "\\fnil " + name + ";"), std::string::npos) << table;
    EXPECT_EQ(table.find("Gone Serif"), std::string::npos) << "a font no text uses is left out: " << table;
    EXPECT_EQ(CharAt(0).font, -2);
    EXPECT_EQ(CharAt(1).font, installed);
    ASSERT_EQ(CurrentDocument->fontNameTables[0], names);
    EXPECT_EQ(std::vector<std::uint8_t>(DerefHandleAs<std::uint8_t>(names),
                                        DerefHandleAs<std::uint8_t>(names) + GetHandleSize(names)),
              listBefore);
}

TEST_F(TextFilterTest, RtfWriterNamesStylesAfterTheirNumbers) {
    ParaStyleRecord style{};
    std::strcpy(style.header.name, "1st Level");
    style.header.basedOn = 1;
    style.paragraph.tabList = -1;
    std::int16_t index = -1;
    ASSERT_TRUE(AddStyleSheet(&index, &style, true));
    ASSERT_EQ(InsertStoryBytes(story_, 0, "x", 1), 0);
    const std::string path = temp_ + "/styles.rtf";
    ASSERT_EQ(Save(path, 1, kTextFlagUseValue), 0);
    const std::string rtf = ReadFile(path);
    EXPECT_NE(rtf.find("{\\s" + std::to_string(index + 1)), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\sbasedon1 1st Level;}\r\n"), std::string::npos) << rtf;
    // Read back without a message.
    ClearStory(story_);
    SetStorySelection(story_, 0, 0);
    EXPECT_EQ(ImportTextIntoBox(path.c_str(), kTextFlagNoProgress | kTextFlagUseValue | kTextFlagValue), 0);
    EXPECT_TRUE(gAlerts.empty()) << gAlerts[0];
    EXPECT_EQ(Text(story_), "x\r");
}

}  // namespace

namespace {

TEST_F(FilterModuleTest, SourcesThatAreNoFilesGoOnlyToModules) {
    ImportEntry(2, "ABC\0", "Two");
    Reader(2);
    gChunkText = "from memory";
    Handle source = AllocateHandleClear(8);
    const FourCharCode type = MakeFourCharCode("ABC\0");
    std::memcpy(DerefHandleAs<std::uint8_t>(source) + 4, &type, 4);
    EXPECT_EQ(ImportFileIntoBox(source, kTextFlagNotAFile | kTextFlagNoProgress), 0);
    EXPECT_EQ(Text(story_), "from memory");
    EXPECT_FALSE(HasTaggedData(0, kTaggedDocument, kImportedFileTag)) << "no file to record";
    // A type no module reads cannot come in.
    const FourCharCode other = MakeFourCharCode("QQQ\0");
    std::memcpy(DerefHandleAs<std::uint8_t>(source) + 4, &other, 4);
    gRefusing = {2};
    EXPECT_EQ(ImportFileIntoBox(source, kTextFlagNotAFile | kTextFlagNoProgress), kErrorNoSuchFile);
    FreeHandle(source);

    gCaller = 2;
    ASSERT_EQ(RegisterTextExportFilter(MakeFourCharCode("ZZZZ"), MakeFourCharCode("ABC\0"), "Two", 0), 1);
    Subscribe(2, 19, ExportBegin);
    Subscribe(2, 20, ExportWrite);
    Subscribe(2, 21, ExportEnd);
    Handle destination = AllocateHandleClear(sizeof(TextFileSpec));
    const std::uint16_t entry = 2;
    std::memcpy(DerefHandle(destination), &entry, 2);
    EXPECT_EQ(SaveTextCommand(destination, kTextFlagNotAFile | kTextFlagUseValue | kTextFlagNoProgress), 0);
    EXPECT_EQ(gExported, "[from memory]");
    const std::uint16_t plain = 0;
    std::memcpy(DerefHandle(destination), &plain, 2);
    EXPECT_NE(SaveTextCommand(destination, kTextFlagNotAFile | kTextFlagUseValue | kTextFlagNoProgress), 0);
    FreeHandle(destination);
}

}  // namespace

namespace {

int gMissingFontReports = 0;
std::int16_t CountMissingFontReport(MissingFontsHook* hook, DocumentRecord*) {
    ++gMissingFontReports;
    FontNameEntry entry;
    EXPECT_TRUE(FindFontEntry(hook->missing, kNoHandle, 30000, &entry, nullptr));
    EXPECT_STREQ(entry.familyName, "unknown");
    return 0;
}

TEST_F(TextFilterTest, TextInAMissingFontShowsMissingFontsUnlessAskedNot) {
    MissingFontsHook* hook = GetMissingFontsHook();
    const auto saved = hook->function;
    hook->function = &CountMissingFontReport;
    gMissingFontReports = 0;
    DerefStory(story_)->insertionChar.font = 30000;  // no such font
    Import("a.txt", "text", kTextFlagNoMissingFonts);
    EXPECT_EQ(gMissingFontReports, 0);
    ClearStory(story_);
    SetStorySelection(story_, 0, 0);
    DerefStory(story_)->insertionChar.font = 30000;
    Import("b.txt", "text");
    EXPECT_EQ(gMissingFontReports, 1);
    hook->function = saved;
}

}  // namespace

// RTF's \up and \dn are distances; the story keeps a fraction of the size.
TEST_F(TextFilterTest, RtfRoundTripKeepsShiftDistancesAtOtherSizes) {
    ASSERT_EQ(InsertStoryBytes(story_, 0, "ab", 2), 0);
    SetStorySelection(story_, 0, 2);
    SetCharAttribute(story_, 3, 24 * kPoint, nullptr, false);
    SetCharAttribute(story_, 10, -kPoint / 4, nullptr, false);  // 6 pt up
    SetStorySelection(story_, 1, 2);
    SetCharAttribute(story_, 3, 12 * kPoint, nullptr, false);  // the same fraction, 3 pt up
    const auto rise = [&](std::int32_t at) { return -CharAt(at).baselineShift / 65536.0 * CharAt(at).size / 65536.0; };
    const double before[] = {rise(0), rise(1)};
    const std::string path = temp_ + "/shift.rtf";
    ASSERT_EQ(Save(path, 1, kTextFlagUseValue), 0);
    ClearStory(story_);
    SetStorySelection(story_, 0, 0);
    ASSERT_EQ(ImportTextIntoBox(path.c_str(), kTextFlagNoProgress), 0);
    for (std::int32_t i = 0; i < 2; ++i) EXPECT_NEAR(rise(i), before[i], 0.01) << i << ReadFile(path);
    // Read alone, a size after \up keeps the distance.
    ClearStory(story_);
    SetStorySelection(story_, 0, 0);
    ImportRtf("{\\rtf1\\plain\\up12\\fs48 x}");
    EXPECT_NEAR(rise(0), 6.0, 0.01);
}
