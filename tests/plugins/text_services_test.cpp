// Text services for modules: pooled formats and tab lists, a story's runs
// and the bit that hides its selection, through the numbers' addresses.
#include <gtest/gtest.h>

#include <cstring>

#include "../model/model_fixture.h"
#include "files/host_function_tables.h"
#include "model/text_records.h"
#include "plugins/program_host_functions.h"
#include "plugins/text_services.h"
#include "text/text_formats.h"
#include "platform/font_table.h"
#include "typography/font_info.h"
#include "typography/font_lists.h"

namespace {

template <typename F>
F Entry(std::uint32_t number) {
    HostFunctionAddress word = number;
    EXPECT_EQ(ResolveHostFunctions(0, &word, 1), 0) << number;
    return reinterpret_cast<F>(word);
}

class TextServices : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        InstallProgramHostFunctions();
        ASSERT_GE(NewDocument(false), 0);
        box = AddStoryBox(GetSpreadByIndex(1), {Pt(100), Pt(100), Pt(200), Pt(200)});
        ASSERT_NE(box, nullptr);
    }
    void TearDown() override {
        Entry<std::uint32_t (*)(std::uint32_t)>(1826)(0);
        ModelTest::TearDown();
    }
    TextBoxRecord* box = nullptr;
};

TEST_F(TextServices, TheSelectionHidingBitChangesOnlyForATextBoxAndSecondArgumentZero) {
    auto set = Entry<decltype(&SetStorySelectionHidden)>(1829);
    auto get = Entry<decltype(&GetStorySelectionHidden)>(1828);
    struct Case {
        ItemRecord* item;
        std::uint32_t second, value, result, bitAfter;
        const char* why;
    };
    ItemRecord* plain = AddBox(GetSpreadByIndex(1), kItemPlain, {Pt(10), Pt(10), Pt(20), Pt(20)});
    for (const Case c : {Case{box, 0, 1, 1, 1, "changed: the value"},
                         Case{box, 0, 1, 0, 1, "already set: 0 for value 1"},
                         Case{box, 5, 0, 1, 1, "second argument not 0: 1 for value 0"},
                         Case{plain, 0, 0, 1, 1, "no text box"},
                         Case{box, 0, 0, 0, 0, "cleared: the value"}}) {
        EXPECT_EQ(set(c.item, c.second, c.value), c.result) << c.why;
        EXPECT_EQ(get(box, 0), c.bitAfter) << c.why;
    }
    EXPECT_EQ(get(box, 1), 0u);
    EXPECT_EQ(Entry<decltype(&SetBoxSelectionHidden)>(1831)(box, 1), 1u);
    EXPECT_EQ(Entry<decltype(&GetBoxSelectionHidden)>(1830)(box), 1u);
}

TEST_F(TextServices, HidingTheCurrentBoxsSelectionUnderSuppressionEmptiesIt) {
    StoryRecord* story = DerefStory(box->content);
    story->selectionStart = 0;
    story->selectionEnd = 0;
    SetCurrentItem(box);
    story->selectionStart = 2;
    story->selectionEnd = 5;
    story->selectionDisplayCount = 1;
    Entry<std::uint32_t (*)(std::uint32_t)>(1826)(1);
    ASSERT_EQ(Entry<decltype(&SetBoxSelectionHidden)>(1831)(nullptr, 1), 1u) << "null: the current item";
    EXPECT_EQ(story->selectionStart, 0);
    EXPECT_EQ(story->selectionEnd, 0);
}

TEST_F(TextServices, FormatsTabListsAndRunsAreCopies) {
    CharFormatRecord format{};
    format.styleSheet = 3;
    format.attributes.size = Pt(12);
    bool added = false;
    const std::int32_t index = FindOrAddCharFormat(format, &added);
    ASSERT_GE(index, 0);
    std::uint8_t block[56] = {};
    std::uint16_t style = 0;
    ASSERT_EQ(Entry<decltype(&GetCharFormat)>(872)(index, block, &style), 1u);
    EXPECT_EQ(style, 3);
    CharAttributeSet read{};
    std::memcpy(&read, block, sizeof read);
    EXPECT_EQ(read.size, Pt(12));
    EXPECT_EQ(Entry<decltype(&GetCharFormat)>(872)(-1, block, &style), 0u);

    const TabStop stops[2] = {{0, 0, 0, Pt(36)}, {2, 0, 0, Pt(72)}};
    const std::int16_t tabs = AddSharedTabListIn(CurrentDocumentSlot, stops, 2);
    ASSERT_GE(tabs, 0);
    TabListEntry entry{};
    ASSERT_EQ(Entry<decltype(&GetTabList)>(874)(tabs, &entry), 0u);
    EXPECT_EQ(entry.stopCount, 2);
    const Handle own = GetTabListEntry(CurrentDocumentSlot, tabs)->stops;
    ASSERT_NE(entry.stops, kNoHandle);
    EXPECT_NE(entry.stops, own) << "the module's own copy";
    EXPECT_EQ(std::memcmp(DerefHandle(entry.stops), DerefHandle(own), 16), 0);
    FreeHandle(entry.stops);
    EXPECT_EQ(Entry<decltype(&GetTabList)>(874)(-1, &entry), 65535u);

    const StoryRecord* story = DerefStory(box->content);
    Handle into = AllocateEmptyHandle();
    std::int32_t count = -5;
    EXPECT_EQ(Entry<decltype(&CopyCharRuns)>(868)(box, &count, into), story->charRunCount);
    EXPECT_EQ(count, story->charRunCount);
    EXPECT_EQ(GetHandleSize(into), story->charRunCount * 8);
    FreeHandle(into);
    EXPECT_EQ(Entry<decltype(&CopyParaRuns)>(869)(box, &count, kNoHandle), -1);
}

}  // namespace

namespace {

TEST_F(TextServices, FontMetricsNeedASelectorOneToThreeAndARecord) {
    auto metric = Entry<decltype(&GetFontMetric)>(777);
    for (const std::int32_t selector : {0, 4, -1}) EXPECT_EQ(metric(0, Pt(12), selector), -1) << selector;
    EXPECT_EQ(metric(0x7ABC, Pt(12), 1), -1) << "a font without an information record";
}

// The run tables a module reads are the story's own; a box that is no live
// text box gives nothing, its outputs left as they were.
TEST_F(TextServices, StoryRunsAreTheStorysOwnTables) {
    using Runs = std::int32_t (*)(ItemRecord*, std::int32_t*, Handle*);
    const StoryRecord* story = DerefStory(box->content);
    const Handle charRuns = story->charRuns, paraRuns = story->paraRuns;
    const std::int32_t charCount = story->charRunCount, paraCount = story->paraRunCount;
    struct Case {
        std::uint32_t number;
        Handle runs;
        std::int32_t count;
    };
    for (const Case c : {Case{875, charRuns, charCount}, Case{876, paraRuns, paraCount}}) {
        std::int32_t count = -5;
        Handle runs = kNoHandle;
        EXPECT_EQ(Entry<Runs>(c.number)(box, &count, &runs), c.count) << c.number;
        EXPECT_EQ(count, c.count) << c.number;
        EXPECT_EQ(runs, c.runs) << c.number << ": not a copy";
        SetCurrentItem(box);
        count = -5;
        EXPECT_EQ(Entry<Runs>(c.number)(nullptr, &count, &runs), c.count) << c.number << ": the current item";
        SetCurrentItem(nullptr);

        ItemRecord* plain = AddBox(GetSpreadByIndex(1), kItemPlain, {Pt(10), Pt(10), Pt(20), Pt(20)});
        alignas(8) std::uint8_t copy[sizeof(TextBoxRecord)];
        std::memcpy(copy, box, sizeof copy);
        for (ItemRecord* bad : {plain, reinterpret_cast<ItemRecord*>(copy)}) {
            count = -5;
            runs = 77;
            EXPECT_EQ(Entry<Runs>(c.number)(bad, &count, &runs), -1) << c.number;
            EXPECT_EQ(count, -5);
            EXPECT_EQ(runs, 77u);
        }
        EXPECT_EQ(Entry<Runs>(c.number)(box, nullptr, nullptr), -1) << c.number << ": nowhere to write";
    }
}

// A copy of a live box's record is no item: the story bits it names stay.
TEST_F(TextServices, ServicesTakeOnlyLiveItems) {
    alignas(8) std::uint8_t copy[sizeof(TextBoxRecord)];
    std::memcpy(copy, box, sizeof copy);
    auto* fake = reinterpret_cast<ItemRecord*>(copy);
    EXPECT_EQ(Entry<decltype(&SetStorySelectionHidden)>(1829)(fake, 0, 1), 0u);
    EXPECT_EQ(Entry<decltype(&GetStorySelectionHidden)>(1828)(box, 0), 0u) << "the live story unchanged";
    Handle into = AllocateEmptyHandle();
    std::int32_t count = -5;
    EXPECT_EQ(Entry<decltype(&CopyCharRuns)>(868)(fake, &count, into), -1);
    EXPECT_EQ(GetHandleSize(into), 0);
    FreeHandle(into);
}

}  // namespace

#include "tests/typography/font_fixture.h"

namespace {

// A metric of 0 is no metric; the others scale with the size.
class FontMetricEntry : public font_fixture::FontFolderTest {};

TEST_F(FontMetricEntry, AMetricOfZeroIsNone) {
    ASSERT_EQ(BuildInstalledFontList(), 0);
    struct Forget {
        ~Forget() {
            FreeInstalledFontLists();
            FreeFontInfoTables();
        }
    } forget;
    InstallProgramHostFunctions();
    auto metric = Entry<decltype(&GetFontMetric)>(777);
    auto* info = const_cast<FontInfoRecord*>(GetFontInfoRecord(font_fixture::kFourFaces));
    ASSERT_NE(info, nullptr);
    const std::uint16_t heights[3] = {0, 2048, 4096};
    std::memcpy(reinterpret_cast<std::uint8_t*>(info) + offsetof(FontInfoRecord, heights), heights, sizeof heights);
    EXPECT_EQ(metric(font_fixture::kFourFaces, Pt(12), 1), -1);
    EXPECT_EQ(metric(font_fixture::kFourFaces, Pt(12), 2), Pt(6));
    EXPECT_EQ(metric(font_fixture::kFourFaces, Pt(12), 3), Pt(12));
}

}  // namespace
