// Hyphenating a word and editing an exception list as modules do, through
// the addresses their numbers resolve to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>
#include <string>

#include "../model/model_fixture.h"
#include "files/host_function_tables.h"
#include "platform/four_char_code.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "plugins/host_callback_record.h"
#include "plugins/hyphenation_services.h"
#include "plugins/program_host_functions.h"
#include "shell/main_initialisation.h"
#include "shell/quit_cleanup.h"
#include "shell/resource_tables.h"
#include "tests/program_resources.h"
#include "tests/typography/hyphenation_document.h"
#include "typography/exception_list_store.h"
#include "typography/hyphenation_exceptions.h"
#include "typography/hyphenation_methods.h"
#include "typography/hyphenation_word.h"
#include "typography/kerning_tables.h"

namespace {

template <typename F>
F Entry(std::uint32_t number) {
    HostFunctionAddress word = number;
    EXPECT_EQ(ResolveHostFunctions(0, &word, 1), 0) << number;
    return reinterpret_cast<F>(word);
}

class HyphenationServices : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        SetCurrentResourceFile(GetProgramResourceFile());
        AllocateStartupRecords();
        TakeHyphenationResourceTables();
        const Handle map = LoadResourceByType(MakeFourCharCode("LANG"), 2);
        ASSERT_NE(map, kNoHandle);
        SetHyphenationLanguageMap(DerefHandle(map), GetHandleSize(map));
        CurrentHyphenationSettings() = HyphenationSettings{};
        ResetDocumentHyphenation();
        CurrentHyphenationSettings().minimumBefore = 2;
        CurrentHyphenationSettings().minimumAfter = 2;
        CurrentHyphenationSettings().smallestWord = 3;
        InstallProgramHostFunctions();
    }
    void TearDown() override {
        Entry<void (*)()>(918)();
        SetDocumentUsesOwnTables(CurrentDocumentSlot, false);
        for (int n = 0; n < kHyphenationLanguageCount; ++n) SetHyphenationExceptions(n, kNoHandle);
        if (list_ != kNoHandle) FreeHandle(list_);
        ForgetResourceTables();
        FreeStartupRecords();
        ModelTest::TearDown();
    }
    // A preference list for language 0 holding the words.
    void GiveList(std::initializer_list<const char*> words) {
        list_ = AllocateHandleClear(kEmptyExceptionListSize);
        for (const char* w : words) ASSERT_TRUE(InsertExceptionWord(list_, w));
        SetHyphenationExceptions(0, list_);
    }
    Handle list_ = kNoHandle;
};

TEST_F(HyphenationServices, AWordIsGivenBackWithItsBreaks) {
    auto hyphenate = Entry<decltype(&HyphenateWord)>(943);
    char word[64] = "computer";
    ASSERT_EQ(hyphenate(word, -1), 1u);
    EXPECT_STREQ(word, "com-put-er");
    char given[64] = "computer";
    ASSERT_EQ(hyphenate(given, 0), 1u);
    EXPECT_STREQ(given, "com-put-er") << "language 0 named";
    EXPECT_EQ(CurrentHyphenationSettings().language, 0) << "the paragraph's language is left as it was";

    char none[64] = "at";
    EXPECT_EQ(hyphenate(none, -1), 0u);
    EXPECT_STREQ(none, "at") << "no break: the word stays";
    char empty[4] = "";
    EXPECT_EQ(hyphenate(empty, -1), 0u);
    EXPECT_EQ(hyphenate(nullptr, -1), 0u);

    // The user's exception wins over the patterns.
    GiveList({"compu-ter"});
    char excepted[64] = "computer";
    ASSERT_EQ(hyphenate(excepted, -1), 1u);
    EXPECT_STREQ(excepted, "compu-ter");
}

TEST_F(HyphenationServices, TheExceptionListIsAPrivateCopyUntilItCloses) {
    auto open = Entry<decltype(&OpenExceptionList)>(917);
    auto add = Entry<decltype(&AddException)>(919);
    auto remove = Entry<decltype(&RemoveException)>(915);
    auto count = Entry<decltype(&CountExceptions)>(920);
    auto get = Entry<decltype(&GetException)>(921);
    char out[64];

    EXPECT_EQ(count(), -1) << "no current list";
    EXPECT_EQ(add("hy-phen"), 0u);
    EXPECT_EQ(get(0, out), 0u);
    EXPECT_EQ(open(0), 0u) << "the language has no list";
    EXPECT_EQ(open(100), 0u);

    GiveList({"print-er"});
    ASSERT_EQ(open(0), 1u);
    EXPECT_EQ(count(), 1);
    struct Case {
        const char* word;
        std::uint32_t result;
        std::int32_t countAfter;
    };
    for (const Case c : {Case{"hy-phen-ate", 1, 2}, Case{"ab1cd-ef", 0, 2} /* a digit */,
                         Case{"fo-ur", 1, 2} /* four letters: not added */, Case{"a-bs.cd", 0, 2},
                         Case{"hyphen-ate", 1, 2} /* held already: new breaks */,
                         Case{"hy-dra", 1, 3} /* five letters */}) {
        EXPECT_EQ(add(c.word), c.result) << c.word;
        EXPECT_EQ(count(), c.countAfter) << c.word;
    }
    // By first letter, h before p; within a letter the shorter words first.
    ASSERT_EQ(get(0, out), 1u);
    EXPECT_STREQ(out, "hy-dra");
    ASSERT_EQ(get(1, out), 1u);
    EXPECT_STREQ(out, "hyphen-ate");
    ASSERT_EQ(get(2, out), 1u);
    EXPECT_STREQ(out, "print-er");
    EXPECT_EQ(get(3, out), 0u);
    EXPECT_EQ(get(-1, out), 0u);
    remove("printer");
    EXPECT_EQ(count(), 2);
    std::string held;
    EXPECT_TRUE(FindExceptionWord(list_, "printer", &held)) << "the language's list is untouched while open";
    EXPECT_FALSE(FindExceptionWord(list_, "hyphenate", &held));

    // Closed with a change: stored as the language's list (here the
    // document's own, as the current document keeps its own lists).
    ASSERT_GE(NewDocument(false), 0);
    SetDocumentUsesOwnTables(CurrentDocumentSlot, true);
    Entry<void (*)()>(918)();
    EXPECT_EQ(count(), -1);
    const DocumentExceptionEntry* entry = GetDocumentExceptionEntry(0);
    ASSERT_NE(entry, nullptr);
    const Handle stored = entry->list;
    ASSERT_NE(stored, kNoHandle);
    EXPECT_TRUE(FindExceptionWord(stored, "hyphenate", &held));
    EXPECT_EQ(held, "hyphen-ate");
    EXPECT_FALSE(FindExceptionWord(stored, "printer", &held));
}

TEST_F(HyphenationServices, AnUnchangedListIsNotStoredBack) {
    GiveList({"print-er"});
    ASSERT_EQ(Entry<decltype(&OpenExceptionList)>(917)(0), 1u);
    Entry<decltype(&RemoveException)>(915)("absent");
    ASSERT_GE(NewDocument(false), 0);
    SetDocumentUsesOwnTables(CurrentDocumentSlot, true);
    Entry<void (*)()>(918)();
    const DocumentExceptionEntry* entry = GetDocumentExceptionEntry(0);
    EXPECT_TRUE(entry == nullptr || entry->list == kNoHandle);
}

TEST_F(HyphenationServices, AListMayNotReach32768Bytes) {
    GiveList({"print-er"});
    const std::int32_t size = GetHandleSize(list_);
    ASSERT_TRUE(ResizeHandle(list_, 32768 - 8 - 4 - 104 + 1));
    std::memset(DerefHandleAs<std::uint8_t>(list_) + size, 0, 32768 - 8 - 4 - 104 + 1 - size);
    ASSERT_EQ(Entry<decltype(&OpenExceptionList)>(917)(0), 1u);
    EXPECT_EQ(Entry<decltype(&AddException)>(919)("abcd-efgh"), 0u) << "8 letters, a new length: 104 more";
    EXPECT_EQ(Entry<decltype(&CountExceptions)>(920)(), 1);
}

// The older interface's slots reach the same services, every argument a
// full register.
TEST_F(HyphenationServices, TheOlderInterfacesSlotsAreTheSameServices) {
    HostCallbackRecord* record = CreateHostCallbackRecord();
    ASSERT_NE(record, nullptr);
    auto slot = [&](std::size_t offset) {
        std::uintptr_t routine = 0;
        std::memcpy(&routine, reinterpret_cast<const std::uint8_t*>(record) + offset, sizeof routine);
        return routine;
    };
    using Two = std::uintptr_t (*)(std::uintptr_t, std::uintptr_t);
    using One = std::uintptr_t (*)(std::uintptr_t);
    using None = std::uintptr_t (*)();
    char word[64] = "computer";
    EXPECT_EQ(reinterpret_cast<Two>(slot(offsetof(HostCallbackRecord, HyphenateWord)))(
                  reinterpret_cast<std::uintptr_t>(word), std::uintptr_t(0xFFFFFFFFu) | (std::uintptr_t(1) << 40)) &
                  0xFF,
              1u)
        << "language -1 in the low 32 bits of its register";
    EXPECT_STREQ(word, "com-put-er");
    GiveList({"print-er"});
    ASSERT_EQ(reinterpret_cast<One>(slot(offsetof(HostCallbackRecord, OpenExceptionList)))(0) & 0xFF, 1u);
    EXPECT_EQ(reinterpret_cast<None>(slot(offsetof(HostCallbackRecord, CountExceptions)))() & 0xFFFFFFFFu, 1u);
    reinterpret_cast<None>(slot(offsetof(HostCallbackRecord, CloseExceptionList)))();
    EXPECT_EQ(CountExceptions(), -1);
    const std::vector<std::string> missing = ListSlotsNotBuilt();
    for (const char* name : {"HyphenateWord", "OpenExceptionList", "GetException", "CountGuides", "RegisterFileType"})
        EXPECT_EQ(std::count(missing.begin(), missing.end(), name), 0) << name;
    DisposeHostCallbackRecord();
}

}  // namespace
