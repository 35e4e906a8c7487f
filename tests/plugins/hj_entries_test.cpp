// H&J records as modules add, find, replace and delete them by number.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../model/model_fixture.h"
#include "files/host_function_tables.h"
#include "plugins/hj_entries.h"
#include "plugins/program_host_functions.h"
#include "text/style_records.h"
#include "text/text_formats.h"
#include "vennar_plugin.h"

namespace {

template <typename F>
F Entry(std::uint32_t number) {
    HostFunctionAddress word = number;
    EXPECT_EQ(ResolveHostFunctions(0, &word, 1), 0) << number;
    return reinterpret_cast<F>(word);
}

class HJEntries : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        InstallProgramHostFunctions();
        ASSERT_GE(NewDocument(false), 0);
    }
    static Handle Record(const char* name, std::uint8_t smallest = 6) {
        HJRecord record{};
        record.smallestWord = smallest;
        std::strncpy(record.name, name, sizeof record.name - 1);
        Handle h = kNoHandle;
        EXPECT_EQ(CopyBytesToNewHandle(&record, &h, sizeof record), 0);
        return h;
    }
    static std::int32_t Count() { return GetHandleSize(CurrentDocument->hjList) / kHJBytes; }
};

// A name past the 63 characters a name holds is no H&J's.
TEST_F(HJEntries, ANameTooLongForAnHJFindsNone) {
    const std::string longest(63, 'H');
    const Handle record = Record(longest.c_str());
    std::int16_t index = -1;
    ASSERT_EQ(AddHJRecord(&index, record), 1u);
    std::int16_t found = -1;
    EXPECT_EQ(FindHJRecord(longest.c_str(), nullptr, &found, kNoHandle), 1u);
    EXPECT_EQ(FindHJRecord((longest + "H").c_str(), nullptr, &found, kNoHandle), 0u);
    HJRecord* live = nullptr;
    EXPECT_EQ(FindHJInList((longest + "H").c_str(), &live, &found, kNoHandle), 0u);
    FreeHandle(record);
}

TEST_F(HJEntries, NamesStayUniqueAndRecordsAreCopies) {
    auto add = Entry<decltype(&AddHJRecord)>(913);
    const std::int32_t before = Count();
    const Handle tight = Record("Tight", 4);
    std::int16_t index = 0;
    ASSERT_EQ(add(&index, tight), 1u);
    EXPECT_EQ(index, before);
    const Handle again = Record("TIGHT");
    EXPECT_EQ(add(&index, again), 0u);
    EXPECT_EQ(index, -1) << "65535 when refused";
    EXPECT_EQ(Count(), before + 1);

    HJRecord read{};
    std::int16_t found = -1;
    ASSERT_EQ(Entry<decltype(&FindHJRecord)>(906)("tight", &read, &found, kNoHandle), 1u);
    EXPECT_EQ(found, before);
    EXPECT_EQ(read.smallestWord, 4);
    EXPECT_EQ(Entry<decltype(&GetHJRecord)>(905)(before + 1, &read, kNoHandle), kPluginLimitBelowCount);
    EXPECT_EQ(Entry<decltype(&GetHJRecord)>(905)(before, nullptr, kNoHandle), kPluginNullResult);
    HJRecord* live = nullptr;
    ASSERT_EQ(Entry<decltype(&GetHJPointer)>(909)(before, &live, kNoHandle), 1u);
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(live),
              DerefHandleAs<std::uint8_t>(CurrentDocument->hjList) + before * kHJBytes) << "into the list";

    // Replacing keeps the names apart: another's name is refused.
    const Handle other = Record("Other");
    ASSERT_EQ(add(&index, other), 1u);
    live = DerefHandleAs<HJRecord>(CurrentDocument->hjList) + before;  // the list has moved
    HJRecord renamed = read;
    std::strcpy(renamed.name, "other");
    EXPECT_EQ(Entry<decltype(&ReplaceHJRecord)>(912)(before, &renamed, kNoHandle), 0u);
    FreeHandle(other);
    std::strcpy(renamed.name, "Loose");
    renamed.smallestWord = 9;
    ASSERT_EQ(Entry<decltype(&ReplaceHJRecord)>(912)(before, &renamed, kNoHandle), 1u);
    EXPECT_EQ(live->smallestWord, 9);
    EXPECT_EQ(Entry<decltype(&FindHJ)>(910)("Tight", &live, &found), 0u);
    FreeHandle(tight);
    FreeHandle(again);
}

TEST_F(HJEntries, DeletingMovesTheReferencesOfTheLaterOnesDown) {
    std::int16_t first = 0, second = 0;
    const Handle a = Record("First"), b = Record("Second");
    ASSERT_EQ(AddHJRecord(&first, a), 1u);
    ASSERT_EQ(AddHJRecord(&second, b), 1u);
    ParaFormatRecord format{};
    format.attributes.hjIndex = second;
    bool added = false;
    const std::int32_t pooled = FindOrAddParaFormatIn(CurrentDocumentSlot, format, &added);
    ASSERT_GE(pooled, 0);
    RetainParaFormatIn(CurrentDocumentSlot, pooled);
    const std::int32_t before = Count();
    ASSERT_EQ(Entry<decltype(&DeleteHJRecord)>(914)(first), 1u);
    EXPECT_EQ(Count(), before - 1);
    ParaFormatRecord read{};
    ASSERT_TRUE(GetParaFormatRecord(CurrentDocumentSlot, pooled, &read));
    EXPECT_EQ(read.attributes.hjIndex, second - 1);
    EXPECT_EQ(Entry<decltype(&DeleteHJRecord)>(914)(before), 0u) << "no such index";
    FreeHandle(a);
    FreeHandle(b);
}

}  // namespace
