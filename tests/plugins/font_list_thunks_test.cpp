// The font list records that carry a module's routine, their lists and the
// thunks that call the module in the host's place.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plugins/font_list_thunks.h"
#include "plugins/published_records.h"
#include "ui/published_font_lists.h"

namespace {

Handle HandleOf(const std::vector<std::uint8_t>& bytes) {
    Handle h = kNoHandle;
    EXPECT_EQ(CopyBytesToNewHandle(bytes.data(), &h, static_cast<std::int32_t>(bytes.size())), 0);
    return h;
}
std::vector<std::uint8_t> Bytes(Handle h) {
    const auto* p = DerefHandleAs<const std::uint8_t>(h);
    return {p, p + GetHandleSize(h)};
}
void Put16(std::vector<std::uint8_t>* b, std::uint16_t v) {
    b->push_back(static_cast<std::uint8_t>(v));
    b->push_back(static_cast<std::uint8_t>(v >> 8));
}
void PutString(std::vector<std::uint8_t>* b, const char* s) { b->insert(b->end(), s, s + std::strlen(s) + 1); }

// Two fonts: id 3 and id 0x4200 (script 2).
std::vector<std::uint8_t> InternalNames() {
    std::vector<std::uint8_t> b;
    Put16(&b, 2);
    for (std::uint16_t id : {std::uint16_t(3), std::uint16_t(0x4200)}) {
        Put16(&b, id);
        b.push_back(id == 3 ? 0 : 2);
        b.push_back(0);
        PutString(&b, "Face");
        PutString(&b, "Other");
    }
    return b;
}
std::vector<std::uint8_t> InternalReferences() {
    std::vector<std::uint8_t> b(12, 0);
    for (std::uint16_t position : {std::uint16_t(10), std::uint16_t(50), std::uint16_t(100)}) {
        Put16(&b, 0);
        Put16(&b, position);
        b.insert(b.end(), 10, 0);
        PutString(&b, "a");
        PutString(&b, "b");
        PutString(&b, "c");
    }
    return b;
}

int gCalls = 0;
std::uint32_t ModuleRoutine(void* record, std::uint32_t argument) {
    auto* published = static_cast<PublishedFontListCallback*>(record);
    gCalls++;
    // The module sees the published lists: two fonts, without the script bytes.
    EXPECT_EQ(GetHandleSize(published->fontNames), static_cast<std::int32_t>(InternalNames().size()) - 4);
    published->value = 77;
    return argument + 1;
}

TEST(FontListThunks, TheThunkCallsTheModuleAndLeavesNoHandleBehind) {
    ForgetFontCallbackRoutines();
    FontListCallbackRecord record{};
    record.fontNames = HandleOf(InternalNames());
    record.fontReferences = HandleOf(InternalReferences());

    // The module hands its routine in with its own lists.
    PublishedFontListCallback fromModule{};
    fromModule.function = reinterpret_cast<std::uintptr_t>(&ModuleRoutine);
    fromModule.fontNames = AllocateHandleClear(2);
    fromModule.fontReferences = AllocateHandleClear(2);
    ASSERT_EQ(PublishFontNameList(record.fontNames, fromModule.fontNames), 0);
    ASSERT_EQ(CopyHandleData(record.fontReferences, fromModule.fontReferences), 0);
    ASSERT_EQ(PublishFontRefList(fromModule.fontReferences), 0);
    const std::int32_t before = CountLiveHandles();
    ASSERT_EQ(FontListCallbackFromPublished(fromModule, &record), 0);
    EXPECT_EQ(CountLiveHandles(), before) << "the replaced lists are freed";
    ASSERT_NE(record.function, nullptr);
    EXPECT_NE(reinterpret_cast<std::uintptr_t>(record.function), fromModule.function) << "the host's thunk";

    const std::int32_t beforeCall = CountLiveHandles();
    EXPECT_EQ(record.function(&record, 4), 5u);
    EXPECT_EQ(gCalls, 1);
    EXPECT_EQ(record.value, 77u) << "the module's changes come back";
    EXPECT_EQ(CountLiveHandles(), beforeCall) << "nothing leaks through the call";
    EXPECT_EQ(Bytes(record.fontNames), InternalNames());
    EXPECT_EQ(Bytes(record.fontReferences), InternalReferences());
    for (Handle h : {record.fontNames, record.fontReferences, fromModule.fontNames, fromModule.fontReferences})
        FreeHandle(h);
    ForgetFontCallbackRoutines();
}

}  // namespace
