// The registrations of modules: tools for their item types (ten slots),
// frame styles and blend styles, through the addresses their numbers
// resolve to.
#include <gtest/gtest.h>

#include "system/draw/draw.h"

#include <cstring>
#include <string>

#include "../model/model_fixture.h"
#include "callbacks/callback_registry.h"
#include "colour/blends.h"
#include "editing/dash_sample.h"
#include "editing/item_undo.h"
#include "model/tagged_data.h"
#include "files/host_function_tables.h"
#include "model/item.h"
#include "plugins/plugin_tools.h"
#include "plugins/program_host_functions.h"
#include "shell/new_items.h"
#include "shell/tools.h"
#include "tests/program_resources.h"

namespace {

template <typename F>
F Entry(std::uint32_t number) {
    HostFunctionAddress word = number;
    EXPECT_EQ(ResolveHostFunctions(0, &word, 1), 0) << number;
    return reinterpret_cast<F>(word);
}

class PluginTools : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        InstallProgramHostFunctions();
        ForgetPluginTools();
    }
    void TearDown() override {
        SetCurrentModuleIndex(-1);
        ForgetPluginTools();
        SetModuleToolTypeSource(nullptr);
        SetBitmapFrameSource(nullptr);
        ModelTest::TearDown();
    }
};

TEST_F(PluginTools, TenSlotsThenNoMoreAndNoIdTwice) {
    auto reg = Entry<decltype(&RegisterPluginItemType)>(2541);
    SetCurrentModuleIndex(3);
    EXPECT_EQ(reg(0x41414141, 0, 0x77, 1), 5u) << "the slot's own number";
    EXPECT_EQ(reg(0x41414141, 0, 0x77, 1), 0u) << "the id is registered";
    EXPECT_EQ(reg(0x42424242, 40, 0, 2), 40u) << "the number given; no picture still takes the slot";
    ASSERT_NE(GetPluginToolSlot(6), nullptr);
    EXPECT_EQ(GetPluginToolSlot(6)->id, 0x42424242u);
    EXPECT_EQ(GetPluginToolSlot(6)->module, 3);
    for (std::uint32_t id = 3; id <= 10; id++) EXPECT_EQ(reg(id, 0, 1, 0), id + 4) << id;
    EXPECT_EQ(CountPluginTools(), 10);
    EXPECT_EQ(reg(99, 0, 1, 0), 0u) << "the eleventh";
    EXPECT_EQ(GetPluginToolSlot(15), nullptr);
    EXPECT_EQ(GetPluginToolSlot(4), nullptr);
}

// At quit the slots' picture objects go with them.
TEST_F(PluginTools, QuitDeletesTheSlotsPictures) {
    const sys::DrawObject pictures[3] = {sys::NewPen(0, 1, 0), sys::NewPen(0, 2, 0), sys::NewPen(0, 3, 0)};
    for (const sys::DrawObject p : pictures) ASSERT_NE(sys::GetDrawingObjectKind(p), 0);
    ASSERT_EQ(Entry<decltype(&RegisterPluginItemType)>(2541)(0x51000001, 0, pictures[0], 0), 5u);
    ASSERT_EQ(RegisterOlderPluginItemType(0x51000002, pictures[1], pictures[2]), 6u);
    DisposePluginTools();
    for (const sys::DrawObject p : pictures) EXPECT_EQ(sys::GetDrawingObjectKind(p), 0) << p;
    EXPECT_EQ(CountPluginTools(), 0);
    EXPECT_EQ(GetPluginToolSlot(5), nullptr);
}

TEST_F(PluginTools, AnItemMadeWithTheToolTakesTheSlotsTypeAndModule) {
    SetCurrentModuleIndex(2);
    ASSERT_EQ(Entry<decltype(&RegisterPluginItemType)>(2541)(0x5A5A0001, 0, 0x10, 0), 5u);
    ASSERT_GE(NewDocument(false), 0);
    ItemRecord* item = AllocItemRecord(GetToolItemKind(5), true);
    ASSERT_NE(item, nullptr);
    item->kind = GetToolItemKind(5);
    InitNewItem(item, 5, GetSpreadByIndex(1), Pt(100), Pt(100));
    ModuleItemRecord* module = AsModuleItem(item);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->moduleItemType, 0x5A5A0001u);
    EXPECT_EQ(module->moduleIndex, 2);
    ItemRecord* other = AllocItemRecord(GetToolItemKind(6), true);
    other->kind = GetToolItemKind(6);
    InitNewItem(other, 6, GetSpreadByIndex(1), Pt(100), Pt(100));
    EXPECT_EQ(AsModuleItem(other)->moduleIndex, -1) << "a free slot's tool";
    FreeItemRecord(item);
    FreeItemRecord(other);
}

TEST_F(PluginTools, FrameAndBlendStylesAreAppended) {
    auto frame = Entry<decltype(&RegisterFrameStyle)>(787);
    EXPECT_EQ(frame(0x46524D31, 7, 0x101, 2), 0);
    EXPECT_EQ(frame(0x46524D32, 8, 3, 4), 0);
    ASSERT_EQ(CountFrameStyles(), 2);
    FrameStyleEntry e{};
    ASSERT_TRUE(GetFrameStyle(1, &e));
    EXPECT_EQ(e.id, 0x46524D32u);
    EXPECT_EQ(e.value, 8u);
    EXPECT_EQ(e.first, 3);
    EXPECT_EQ(e.second, 4);
    EXPECT_FALSE(GetFrameStyle(2, &e));

    const std::int32_t before = CountBlendStyles();
    const std::string longName(80, 'b');
    EXPECT_EQ(Entry<decltype(&RegisterBlendStyleEntry)>(333)(longName.c_str(), 0x424C4E44, 12, 1, 2), 0);
    ASSERT_EQ(CountBlendStyles(), before + 1);
    BlendStyleEntry blend{};
    ASSERT_TRUE(GetBlendStyle(before, &blend));
    EXPECT_EQ(blend.creator, 0x424C4E44u);
    EXPECT_EQ(blend.styleId, 12);
    EXPECT_EQ(std::string(blend.name), longName.substr(0, 63)) << "63 characters and the NUL";
}

// A frame chosen from the frame table's entries (negative style ids)
// leaves the registered style's id and two values on the item as ZFR2.
TEST_F(PluginTools, AnItemFramedWithAModuleStyleKeepsItsEntry) {
    InstallPluginToolSources();
    auto frame = Entry<decltype(&RegisterFrameStyle)>(787);
    ASSERT_EQ(frame(0x46524D31, 7, 0x101, 2), 0);
    ASSERT_EQ(frame(0x46524D32, 8, 3, 0xFFFE), 0);
    ItemRecord* item = AddBox(GetSpreadByIndex(0), kItemPlain, {Pt(10), Pt(10), Pt(100), Pt(100)});
    ASSERT_NE(item, nullptr);
    FrameRecord record{kFrameUnchanged, kFrameUnchanged, kColourUnchanged, kColourUnchanged, kFrameUnchanged, 0, 1, -2};
    ApplyFrameRecord(item, record);
    const Handle data = GetTaggedData(TaggedItem(item), kTaggedItem, MakeTag("ZFR2"));
    ASSERT_NE(data, kNoHandle);
    ASSERT_EQ(GetHandleSize(data), 8);
    BitmapFrameEntry kept{};
    std::memcpy(&kept, DerefHandle(data), sizeof kept);
    EXPECT_EQ(static_cast<std::uint32_t>(kept.value), 0x46524D32u) << "the second style's id";
    EXPECT_EQ(kept.first, 3);
    EXPECT_EQ(static_cast<std::uint16_t>(kept.second), 0xFFFEu);

    BitmapFrameEntry none{1, 2, 3};
    EXPECT_FALSE(GetBitmapFrameEntry(3, &none)) << "no third style";
    EXPECT_FALSE(GetBitmapFrameEntry(0, &none));
    EXPECT_EQ(none.value, 1) << "left as it was";

    record.styleId = 4;  // a dash or stripe again: the data goes
    ApplyFrameRecord(item, record);
    EXPECT_EQ(GetTaggedData(TaggedItem(item), kTaggedItem, MakeTag("ZFR2")), kNoHandle);
}

}  // namespace
