// Style sheets as modules add, read, find and apply them by number.
#include <gtest/gtest.h>

#include <cstring>

#include "../model/model_fixture.h"
#include "files/host_function_tables.h"
#include "model/text_records.h"
#include "plugins/program_host_functions.h"
#include "plugins/style_sheet_entries.h"
#include "text/story.h"
#include "text/style_records.h"
#include "text/text_formats.h"
#include "typography/style_tables.h"

namespace {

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
    CurrentTextBox = nullptr;
    FreeHandle(TabsOf(body));
    FreeHandle(body);
}

}  // namespace
