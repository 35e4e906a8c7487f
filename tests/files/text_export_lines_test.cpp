// An export filter that asks for line ends gets each chunk of a composed
// story cut at the ends of its lines, each such chunk ending in a zero byte
// and the line's end kind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../text/composition_fixture.h"
#include "callbacks/callback_registry.h"
#include "files/text/get_text.h"
#include "files/text/text_filters.h"
#include "ui/filter_registry.h"

namespace {

ModuleRecord gModules[3] = {};
std::int16_t TableCount() { return 3; }
ModuleRecord* TableRecord(std::int16_t i) { return i >= 0 && i < 3 ? &gModules[i] : nullptr; }
bool Caller(FilterCaller* caller) {
    caller->moduleIndex = 2;
    caller->moduleKind = kModuleKindOlder;
    return true;
}
std::vector<std::string> gChunks;
std::uint32_t AskForLineEnds(void* record) {
    static_cast<TextExportCall*>(record)->count = 1;
    return 0;
}
std::uint32_t Collect(void* record) {
    const auto* call = static_cast<TextExportCall*>(record);
    gChunks.emplace_back(reinterpret_cast<const char*>(call->buffer), static_cast<std::size_t>(call->count));
    return 0;
}
std::uint32_t Nothing(void*) { return 0; }

class TextExportLinesTest : public CompositionTest {
protected:
    void SetUp() override {
        CompositionTest::SetUp();
        ResetFilterLists("ASCII Text;TXT;txt", "Rich Text Format;RTF;rtf");
        for (ModuleRecord& m : gModules) m = ModuleRecord{};
        gModules[2].order = 100;
        gModules[2].kind = kModuleKindOlder;
        ModuleTableHooks hooks;
        hooks.moduleCount = TableCount;
        hooks.moduleRecord = TableRecord;
        SetModuleTableHooks(hooks);
        ASSERT_TRUE(CreateCallbackRegistry());
        SetFilterCallerHook(&Caller);
        ASSERT_EQ(RegisterTextExportFilter(MakeFourCharCode("ZZZZ"), MakeFourCharCode("ABC\0"), "Lines", 0), 1);
        SetCurrentModuleIndex(2);
        std::uint16_t tag = 0;
        ASSERT_EQ(RegisterCallback(kCallbackTextBeginExport, AskForLineEnds, kSubscriptionActive, 100, &tag), 0u);
        ASSERT_EQ(RegisterCallback(kCallbackTextWriteExport, Collect, kSubscriptionActive, 100, &tag), 0u);
        ASSERT_EQ(RegisterCallback(kCallbackTextEndExport, Nothing, kSubscriptionActive, 100, &tag), 0u);
        SetCurrentModuleIndex(static_cast<std::int16_t>(kNoModule));
        gChunks.clear();
    }
    void TearDown() override {
        CurrentItem = nullptr;
        SetFilterCallerHook(nullptr);
        DisposeCallbackRegistry();
        SetModuleTableHooks({});
        CompositionTest::TearDown();
    }
};

TEST_F(TextExportLinesTest, TwoComposedLinesGiveTwoChunksWithTheirEnds) {
    // Six-point characters in a 72-point box: twelve to a line.
    TextBoxRecord* box = Box(72, 200, "aaaaa bbbbb ccccc ddddd");
    Compose(box);
    ASSERT_EQ(Starts(box).size() >= 2, true);
    CurrentItem = box;
    CurrentTextBox = box;
    Handle destination = AllocateHandleClear(sizeof(TextFileSpec));
    const std::uint16_t entry = 2;
    std::memcpy(DerefHandle(destination), &entry, 2);
    ASSERT_EQ(SaveTextCommand(destination, kTextFlagNotAFile | kTextFlagUseValue | kTextFlagNoProgress), 0);
    FreeHandle(destination);
    ASSERT_EQ(gChunks.size(), 2u);
    EXPECT_EQ(gChunks[0], std::string("aaaaa bbbbb \0\x01", 14));
    EXPECT_EQ(gChunks[1], std::string("ccccc ddddd\0\x01", 13));
}

}  // namespace
