// Style sheets as modules add, read, find and apply them by number.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../model/model_fixture.h"
#include "files/host_function_tables.h"
#include "model/text_records.h"
#include "plugins/program_host_functions.h"
#include "plugins/published_copies.h"
#include "plugins/style_sheet_entries.h"
#include "text/reflow.h"
#include "text/story.h"
#include "text/style_records.h"
#include "text/text_formats.h"
#include "typography/style_tables.h"

namespace {

using DeleteOfKindParagraph = std::uint32_t (*)(std::int32_t);
using DeleteOfKindCharacter = std::uint32_t (*)(std::int32_t);
using ReplaceOfKindParagraph = std::uint32_t (*)(std::int32_t, const void*, std::uint32_t);

template <typename F>
F Entry(std::uint32_t number) {
    HostFunctionAddress word = number;
    EXPECT_EQ(ResolveHostFunctions(0, &word, 1), 0) << number;
    return reinterpret_cast<F>(word);
}

class StyleSheetEntries : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        InstallProgramHostFunctions();
        ASSERT_GE(NewDocument(false), 0);
    }
    // A paragraph style record in a handle, with a tab list of one stop.
    static Handle ParagraphStyle(const char* name) {
        ParaStyleRecord record{};
        std::strncpy(record.header.name, name, sizeof record.header.name - 1);
        record.charStyle = kOwnCharStyle;
        const TabStop stop{0, 0, 0, Pt(36)};
        Handle tabs = kNoHandle;
        EXPECT_EQ(CopyBytesToNewHandle(&stop, &tabs, sizeof stop), 0);
        record.tabs = tabs;
        record.tabCount = 1;
        Handle h = kNoHandle;
        EXPECT_EQ(CopyBytesToNewHandle(&record, &h, sizeof record), 0);
        return h;
    }
    static Handle TabsOf(Handle record) {
        Handle tabs = kNoHandle;
        std::memcpy(&tabs, DerefHandleAs<std::uint8_t>(record) + offsetof(ParaStyleRecord, tabs), sizeof tabs);
        return tabs;
    }
};

TEST_F(StyleSheetEntries, AddedFoundReadAndNamesKeptApart) {
    auto add = Entry<decltype(&AddStyleSheetEntry)>(1840);
    const std::int32_t before = CountStyleSheets(true);
    const Handle body = ParagraphStyle("Body");
    std::int16_t index = -1;
    ASSERT_EQ(add(&index, body, 1), 1u);
    EXPECT_EQ(index, before);
    EXPECT_EQ(Entry<std::int32_t (*)()>(1850)(), before + 1);
    const Handle again = ParagraphStyle("body");
    EXPECT_EQ(add(&index, again, 1), 0u) << "the name without regard to case";

    Handle small = AllocateHandle(100);
    EXPECT_EQ(add(&index, small, 1), 0u) << "a handle smaller than the record";
    EXPECT_EQ(add(&index, kNoHandle, 1), 0u);
    FreeHandle(small);

    ParaStyleRecord read{};
    ASSERT_EQ(Entry<decltype(&GetStyleSheetEntry)>(1841)(before, &read, 1), 1u);
    EXPECT_STREQ(read.header.name, "Body");
    Handle readTabs = kNoHandle;
    std::memcpy(&readTabs, reinterpret_cast<std::uint8_t*>(&read) + offsetof(ParaStyleRecord, tabs), sizeof readTabs);
    ASSERT_NE(readTabs, kNoHandle);
    EXPECT_NE(readTabs, TabsOf(body)) << "the caller's own tab list";
    EXPECT_EQ(GetHandleSize(readTabs), static_cast<std::int32_t>(sizeof(TabStop)));
    FreeHandle(readTabs);
    EXPECT_EQ(Entry<decltype(&GetStyleSheetEntry)>(1841)(before + 1, &read, 1), 0u);

    std::int16_t found = -1;
    EXPECT_EQ(Entry<decltype(&FindStyleSheetEntry)>(1863)("BODY", nullptr, &found, 1), 1u);
    EXPECT_EQ(found, before);
    EXPECT_EQ(Entry<decltype(&FindStyleSheetEntry)>(1863)("Absent", nullptr, &found, 1), 0u);
    EXPECT_EQ(found, before + 1) << "the count when absent";
    for (Handle h : {body, again}) {
        FreeHandle(TabsOf(h));
        FreeHandle(h);
    }
}

TEST_F(StyleSheetEntries, ReferenceByNumberIsOneBasedAndACopy) {
    std::int16_t index = -1;
    const Handle body = ParagraphStyle("Body");
    ASSERT_EQ(AddStyleSheetEntry(&index, body, 1), 1u);
    const std::int32_t count = CountStyleSheets(true);
    auto byNumber = Entry<decltype(&GetStyleSheetReferenceEntry)>(1833);
    ParaStyleRecord read{};
    ASSERT_EQ(byNumber(index + 1, &read, 1), 1u);
    EXPECT_STREQ(read.header.name, "Body");
    Handle readTabs = kNoHandle;
    std::memcpy(&readTabs, reinterpret_cast<std::uint8_t*>(&read) + offsetof(ParaStyleRecord, tabs), sizeof readTabs);
    EXPECT_NE(readTabs, TabsOf(body));
    FreeHandle(readTabs);
    const struct {
        std::int32_t number;
        const char* why;
    } refused[] = {{0, "No Style"}, {-1, "negative"}, {count + 1, "past the list"}, {0x8000, "past 16 bits"}};
    for (const auto& r : refused) {
        ParaStyleRecord untouched{};
        std::memset(&untouched, 0x5C, sizeof untouched);
        EXPECT_EQ(byNumber(r.number, &untouched, 1), 0u) << r.why;
        EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&untouched)[0], 0x5C) << r.why << ": nothing written";
    }
    FreeHandle(TabsOf(body));
    FreeHandle(body);
}

TEST_F(StyleSheetEntries, ApplyingNeedsACurrentItemAndTakesTheStyleToTheSelection) {
    std::int16_t index = -1;
    const Handle body = ParagraphStyle("Body");
    ASSERT_EQ(AddStyleSheetEntry(&index, body, 1), 1u);
    auto apply = Entry<decltype(&ApplyStyleSheetEntry)>(1862);
    SetCurrentItem(nullptr);
    EXPECT_EQ(apply(index, 1, 0), 0u) << "no current item";
    TextBoxRecord* box = AddStoryBox(GetSpreadByIndex(1), {Pt(100), Pt(100), Pt(200), Pt(200)});
    ASSERT_NE(box, nullptr);
    SetCurrentItem(box);
    CurrentTextBox = box;
    EXPECT_EQ(apply(index + 5, 1, 0), 0u) << "no such style";
    ASSERT_EQ(apply(index, 1, 1), 1u);
    const StoryRecord* story = DerefStory(box->content);
    ASSERT_GT(story->paraRunCount, 0);
    const TextRunEntry run = DerefHandleAs<TextRunEntry>(story->paraRuns)[0];
    ParaFormatRecord format{};
    ASSERT_TRUE(GetParaFormatRecord(CurrentDocumentSlot, run.format, &format));
    EXPECT_EQ(format.styleSheet, index + 1);

    // Redraw asked: the changed text is composed before the call returns;
    // without it the change waits for the caller.
    ASSERT_EQ(InsertStoryText(0, 5, "Words"), 0);
    ReflowChangedText(0);
    const Handle other = ParagraphStyle("Other");
    std::int16_t second = -1;
    ASSERT_EQ(AddStyleSheetEntry(&second, other, 1), 1u);
    SetStorySelection(box->content, 0, 5);
    ASSERT_EQ(apply(second, 1, 0), 1u);
    EXPECT_GT(CountPendingReflows(), 0) << "no redraw asked: left to the caller";
    ASSERT_EQ(apply(index, 1, 1), 1u);
    EXPECT_EQ(CountPendingReflows(), 0) << "redraw asked: reflowed";
    CurrentTextBox = nullptr;
    for (Handle h : {body, other}) {
        FreeHandle(TabsOf(h));
        FreeHandle(h);
    }
}

// A paragraph style record, as a module builds one, with no tab list.
ParaStyleRecord PlainStyle(const char* name, std::int16_t basedOn, std::int16_t next) {
    ParaStyleRecord record{};
    std::strncpy(record.header.name, name, sizeof record.header.name - 1);
    record.header.basedOn = basedOn;
    record.header.nextStyle = next;
    record.charStyle = kOwnCharStyle;
    return record;
}

std::int16_t AddPlain(const ParaStyleRecord& record) {
    Handle h = kNoHandle;
    EXPECT_EQ(CopyBytesToNewHandle(&record, &h, sizeof record), 0);
    std::int16_t index = -1;
    EXPECT_EQ(AddStyleSheetEntry(&index, h, 1), 1u);
    FreeHandle(h);
    return index;
}

// A style added without a next style gets its own number as its next
// style, one of -1 (0xFFFF) none; the working number is left as given.
TEST_F(StyleSheetEntries, AnAddedStyleWithoutANextStyleIsFollowedByItself) {
    const struct {
        bool paragraph;
        std::int16_t next;
        bool own;  // the new style's own number is expected
        std::int16_t expected;
    } cases[] = {
        {true, 0, true, 0}, {true, -1, false, 0}, {true, 1, false, 1},
        {false, 0, true, 0}, {false, -1, false, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "Next " + std::to_string(n++);
        std::uint8_t bytes[kParaStyleBytes] = {};
        auto* header = reinterpret_cast<StyleSheetHeader*>(bytes);
        std::strncpy(header->name, name.c_str(), sizeof header->name - 1);
        header->nextStyle = c.next;
        header->workingNumber = 0;
        if (c.paragraph) reinterpret_cast<ParaStyleRecord*>(bytes)->charStyle = kOwnCharStyle;
        Handle h = kNoHandle;
        ASSERT_EQ(CopyBytesToNewHandle(bytes, &h, c.paragraph ? kParaStyleBytes : kCharStyleBytes), 0);
        std::int16_t index = -1;
        ASSERT_EQ(AddStyleSheetEntry(&index, h, c.paragraph), 1u) << name;
        FreeHandle(h);
        std::uint8_t read[kParaStyleBytes] = {};
        ASSERT_EQ(GetStyleSheetEntry(index, read, c.paragraph), 1u) << name;
        StyleSheetHeader stored;
        std::memcpy(&stored, read, sizeof stored);
        EXPECT_EQ(stored.nextStyle, c.own ? index + 1 : c.expected) << name;
        EXPECT_EQ(stored.workingNumber, 0) << name << ": the working number is no next style";
    }
}

// A module's tab count is not believed past the stops its list holds: the
// style keeps the count of its own copy of the list.
TEST_F(StyleSheetEntries, TheTabCountIsThatOfTheListTheStyleHolds) {
    const Handle body = ParagraphStyle("Counted");
    std::uint16_t claimed = 40;
    std::memcpy(DerefHandleAs<std::uint8_t>(body) + offsetof(ParaStyleRecord, tabCount), &claimed, sizeof claimed);
    std::int16_t index = -1;
    ASSERT_EQ(AddStyleSheetEntry(&index, body, 1), 1u);
    ParaStyleRecord read{};
    ASSERT_EQ(GetStyleSheetEntry(index, &read, 1), 1u);
    EXPECT_EQ(read.tabCount, 1) << "added";
    FreeHandle(read.tabs);

    ParaStyleRecord next = PlainStyle("Counted", 0, 0);
    const TabStop stops[2] = {{0, 0, 0, Pt(18)}, {0, 0, 0, Pt(54)}};
    ASSERT_EQ(CopyBytesToNewHandle(stops, &next.tabs, sizeof stops), 0);
    next.tabCount = 300;
    ASSERT_EQ(ReplaceStyleSheetEntry(index, &next, 1, 0), 1u);
    ASSERT_EQ(GetStyleSheetEntry(index, &read, 1), 1u);
    EXPECT_EQ(read.tabCount, 2) << "replaced";
    FreeHandle(read.tabs);
    next.tabCount = 5;
    FreeHandle(next.tabs);
    next.tabs = kNoHandle;
    ASSERT_EQ(ReplaceStyleSheetEntry(index, &next, 1, 0), 1u);
    ASSERT_EQ(GetStyleSheetEntry(index, &read, 1), 1u);
    EXPECT_EQ(read.tabCount, 0) << "no list, no stops";
    EXPECT_EQ(read.tabs, kNoHandle);
    FreeHandle(TabsOf(body));
    FreeHandle(body);
}

// A copy handed out without the tab list it should own is no copy: when the
// list cannot be copied, reading and finding answer false.
TEST_F(StyleSheetEntries, ACopyWhoseTabListCannotBeMadeIsRefused) {
    const Handle body = ParagraphStyle("Tabbed Copy");
    std::int16_t index = -1;
    ASSERT_EQ(AddStyleSheetEntry(&index, body, 1), 1u);
    auto get = Entry<decltype(&GetStyleSheetEntry)>(1841);
    auto find = Entry<decltype(&FindStyleSheetEntry)>(1863);
    for (const bool finding : {false, true}) {
        ParaStyleRecord read{};
        std::int16_t at = -1;
        FailAllocationsAfter(0);
        const std::uint32_t result = finding ? find("Tabbed Copy", &read, &at, 1) : get(index, &read, 1);
        StopFailingAllocations();
        EXPECT_EQ(result, 0u) << (finding ? "find" : "get");
        if (read.tabs != kNoHandle) FreeHandle(read.tabs);
    }
    FreeHandle(TabsOf(body));
    FreeHandle(body);
}

// Names hold at most 63 characters: a longer name is no style's, even one
// whose first 63 characters it shares.
TEST_F(StyleSheetEntries, ANameTooLongForAStyleFindsNone) {
    const std::string longest(63, 'L');
    const Handle body = ParagraphStyle(longest.c_str());
    std::int16_t index = -1;
    ASSERT_EQ(AddStyleSheetEntry(&index, body, 1), 1u);
    std::int16_t at = -1;
    auto find = Entry<decltype(&FindStyleSheetEntry)>(1863);
    EXPECT_EQ(find(longest.c_str(), nullptr, &at, 1), 1u);
    EXPECT_EQ(at, index);
    EXPECT_EQ(find((longest + "LLLLLLL").c_str(), nullptr, &at, 1), 0u);
    EXPECT_EQ(at, CountStyleSheets(true)) << "the count when absent";
    FreeHandle(TabsOf(body));
    FreeHandle(body);
}

// The pool slot of a paragraph format with the style number.
std::int32_t FormatWithStyle(std::uint16_t number, Fixed leftIndent) {
    ParaFormatRecord format{};
    format.useCount = 1;
    format.styleSheet = number;
    format.attributes.leftIndent = leftIndent;
    format.attributes.tabList = -1;
    bool added = false;
    return FindOrAddParaFormatIn(CurrentDocumentSlot, format, &added);
}

std::uint16_t StyleOfFormat(std::int32_t slot) {
    ParaFormatRecord format{};
    EXPECT_TRUE(GetParaFormatRecord(CurrentDocumentSlot, slot, &format));
    return format.styleSheet;
}

TEST_F(StyleSheetEntries, DeletingMovesTheLaterNumbersDown) {
    auto remove = Entry<decltype(&DeleteStyleSheetEntry)>(1861);
    const std::int16_t body = AddPlain(PlainStyle("Body", 0, 0));
    const auto bodyNumber = static_cast<std::int16_t>(body + 1);
    const std::int16_t tail = AddPlain(PlainStyle("Tail", bodyNumber, static_cast<std::int16_t>(bodyNumber + 1)));
    ASSERT_EQ(tail, body + 1);
    // Body owns a tab list, which goes with it (the leak check sees it).
    {
        Handle tabs = kNoHandle;
        const TabStop stop{0, 0, 0, Pt(36)};
        ASSERT_EQ(CopyBytesToNewHandle(&stop, &tabs, sizeof stop), 0);
        auto* records = DerefHandleAs<std::uint8_t>(CurrentDocument->paragraphStyles);
        std::memcpy(records + body * kParaStyleBytes + offsetof(ParaStyleRecord, tabs), &tabs, sizeof tabs);
    }
    const std::int32_t ofBody = FormatWithStyle(static_cast<std::uint16_t>(bodyNumber), Pt(1));
    const std::int32_t ofTail = FormatWithStyle(static_cast<std::uint16_t>(bodyNumber + 1), Pt(2));
    const std::int32_t count = CountStyleSheets(true);
    CurrentDocument->changeFlags = 0;

    EXPECT_EQ(remove(count, 1), 0u) << "past the list";
    EXPECT_EQ(remove(-1, 1), 0u);
    EXPECT_EQ(CurrentDocument->changeFlags, 0);
    ASSERT_EQ(Entry<DeleteOfKindParagraph>(1848)(body), 1u);
    EXPECT_EQ(CountStyleSheets(true), count - 1);
    EXPECT_EQ(CurrentDocument->changeFlags, kChangedPrompt);
    ParaStyleRecord moved{};
    ASSERT_EQ(GetStyleSheetEntry(body, &moved, 1), 1u);
    EXPECT_STREQ(moved.header.name, "Tail");
    EXPECT_EQ(moved.header.basedOn, 0) << "based on the deleted style: none";
    EXPECT_EQ(moved.header.nextStyle, bodyNumber) << "itself, one place down";
    EXPECT_EQ(StyleOfFormat(ofBody), kNoStyleSheet) << "the deleted style's text";
    EXPECT_EQ(StyleOfFormat(ofTail), bodyNumber);
}

TEST_F(StyleSheetEntries, DeletingACharacterStyleLeavesItsAttributesWithTheParagraphStyles) {
    CharStyleRecord emphasis{};
    std::strncpy(emphasis.header.name, "Emphasis", sizeof emphasis.header.name - 1);
    emphasis.attributes.size = Pt(17);
    Handle h = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(&emphasis, &h, sizeof emphasis), 0);
    std::int16_t index = -1;
    ASSERT_EQ(AddStyleSheetEntry(&index, h, 0), 1u);
    FreeHandle(h);
    ParaStyleRecord user = PlainStyle("User", 0, 0);
    user.charStyle = static_cast<std::int16_t>(index + 1);
    const std::int16_t at = AddPlain(user);
    ASSERT_EQ(Entry<DeleteOfKindCharacter>(1856)(index), 1u);
    ParaStyleRecord read{};
    ASSERT_EQ(GetStyleSheetEntry(at, &read, 1), 1u);
    EXPECT_EQ(read.charStyle, kOwnCharStyle);
    EXPECT_EQ(read.ownChars.size, Pt(17));
}

TEST_F(StyleSheetEntries, ReplacingKeepsNamesApartAndCanTakeTheTextAlong) {
    auto replace = Entry<decltype(&ReplaceStyleSheetEntry)>(1864);
    const std::int16_t body = AddPlain(PlainStyle("Body", 0, 0));
    const std::int16_t tail = AddPlain(PlainStyle("Tail", 0, 0));
    ParaStyleRecord next = PlainStyle("tail", 0, 0);
    EXPECT_EQ(replace(body, &next, 1, 0), 0u) << "another style's name";
    EXPECT_EQ(replace(tail + 1, &next, 1, 0), 0u) << "past the list";
    EXPECT_EQ(replace(body, nullptr, 1, 0), 0u);

    // Text with the style, and a new record with its own tab list.
    TextBoxRecord* box = AddStoryBox(GetSpreadByIndex(1), {Pt(100), Pt(100), Pt(200), Pt(200)});
    ASSERT_NE(box, nullptr);
    SetCurrentItem(box);
    CurrentTextBox = box;
    ASSERT_EQ(ApplyStyleSheetEntry(body, 1, 0), 1u);
    next = PlainStyle("Body Text", 0, 0);
    next.paragraph.leftIndent = Pt(24);
    next.paragraph.tabList = -1;
    const TabStop stop{0, 0, 0, Pt(36)};
    ASSERT_EQ(CopyBytesToNewHandle(&stop, &next.tabs, sizeof stop), 0);
    next.tabCount = 1;
    CurrentDocument->changeFlags = 0;
    ASSERT_EQ(Entry<ReplaceOfKindParagraph>(1847)(body, &next, 1), 1u);
    EXPECT_EQ(CurrentDocument->changeFlags, kChangedPrompt);
    ParaStyleRecord read{};
    ASSERT_EQ(GetStyleSheetEntry(body, &read, 1), 1u);
    EXPECT_STREQ(read.header.name, "Body Text");
    EXPECT_EQ(read.header.workingNumber, 0);
    ASSERT_NE(read.tabs, kNoHandle);
    EXPECT_NE(read.tabs, next.tabs) << "the list keeps a copy of its own";
    FreeHandle(read.tabs);
    FreeHandle(next.tabs);

    const StoryRecord* story = DerefStory(box->content);
    ASSERT_GT(story->paraRunCount, 0);
    const TextRunEntry run = DerefHandleAs<TextRunEntry>(story->paraRuns)[0];
    ParaFormatRecord format{};
    ASSERT_TRUE(GetParaFormatRecord(CurrentDocumentSlot, run.format, &format));
    EXPECT_EQ(format.styleSheet, body + 1);
    EXPECT_EQ(format.attributes.leftIndent, Pt(24)) << "the text took the new style";
    CurrentTextBox = nullptr;
}

// A module of the older interface sees a style's number and flags in one
// word: the number at most 127 in the low byte, flag bits 8-12 in place,
// flag bits 14-15 as bits 13-14; writing the word back clears 14-15.
TEST_F(StyleSheetEntries, ThePublishedFlagsWordCarriesNumberAndFlags) {
    ParaStyleRecord style{};
    std::strcpy(style.header.name, "Numbered");
    style.header.workingNumber = 200;
    style.header.flags = 0xC300 | 0x0012;
    style.charStyle = kOwnCharStyle;
    style.paragraph.tabList = -1;
    Handle record = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(&style, &record, sizeof style), 0);
    std::int16_t index = -1;
    ASSERT_EQ(AddStyleSheetEntry(&index, record, 1), 1u);
    FreeHandle(record);

    const StyleSheetCopyKey key{static_cast<std::uint16_t>(index)};
    auto* copy = static_cast<std::uint8_t*>(GetPublishedCopy(kCopyStyleSheet, &key));
    ASSERT_NE(copy, nullptr);
    std::uint16_t word = 0;
    std::memcpy(&word, copy, 2);
    EXPECT_EQ(word & 0x00FF, 127) << "number 200 is published as 127";
    EXPECT_EQ(word & 0x1F00, 0x0300) << "flag bits 8-12 in place";
    EXPECT_EQ(word & 0xE000, 0x6000) << "flag bits 14-15 as bits 13-14, bit 15 clear";

    WriteBackPublishedCopies(kCopyStyleSheet);
    DropPublishedCopies(kCopyAllKinds);
    ParaStyleRecord after{};
    ASSERT_EQ(GetStyleSheetEntry(index, &after, 1), 1u);
    EXPECT_EQ(after.header.flags & 0xE000, 0) << "bits 13-15 cleared coming back";
    EXPECT_EQ(after.header.flags & 0x1FFF, 0x0312) << "bits 8-12 back, the low byte kept";
    FreeHandle(after.tabs);
    FreeAllPublishedCopies();
}

}  // namespace
