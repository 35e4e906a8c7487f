// Menus built at run time and from templates; accelerator tables.
#include <gtest/gtest.h>

#include "system/menu/accelerator.h"
#include "system/menu/menu.h"
#include "system/module/module.h"

namespace {

std::vector<uint8_t> LoadResource(uint16_t type, uint16_t id) {
    sys::ModuleResourceTable table;
    EXPECT_EQ(sys::ReadModuleResources(MENU_FIXTURE, table), sys::ModuleError::kNone);
    const sys::ModuleResourceEntry* e =
        sys::FindModuleResource(table, sys::ResourceKey::Id(type), sys::ResourceKey::Id(id));
    std::vector<uint8_t> data;
    if (e) {
        EXPECT_TRUE(sys::LoadModuleResource(table, *e, data));
    }
    return data;
}

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override { sys::ResetMenus(); }
    void TearDown() override { sys::ResetMenus(); }
};

TEST_F(MenuTest, LoadsTemplateWithPopupsFlagsAndSeparators) {
    std::vector<uint8_t> data = LoadResource(sys::kResourceTypeMenu, 1);
    sys::MenuHandle bar = sys::LoadMenuFromTemplate(data.data(), data.size());
    ASSERT_NE(bar, 0u);
    EXPECT_FALSE(sys::IsPopupMenu(bar));
    ASSERT_EQ(sys::GetMenuItemCount(bar), 3);
    sys::MenuHandle file = sys::GetSubMenu(bar, 0);
    ASSERT_TRUE(sys::IsPopupMenu(file));
    EXPECT_EQ(sys::GetMenuString(bar, 0, sys::kMenuByPosition), "&File");
    EXPECT_EQ(sys::GetMenuItemCount(file), 5);
    EXPECT_EQ(sys::GetMenuItemId(file, 0), 102);
    EXPECT_EQ(sys::GetMenuString(bar, 102, sys::kMenuByCommand), "&Open...\tCtrl+O");
    EXPECT_EQ(sys::GetMenuState(bar, 104, 0) & sys::kMenuGrayed, int32_t(sys::kMenuGrayed));
    EXPECT_TRUE(sys::GetMenuState(file, 2, sys::kMenuByPosition) & sys::kMenuSeparator);
    EXPECT_EQ(sys::GetMenuItemId(file, 3), -1);  // a sub-menu entry
    // The sub-menu's entry count sits in bits 8-15 of its state.
    EXPECT_EQ((sys::GetMenuState(file, 3, sys::kMenuByPosition) >> 8) & 0xFF, 2);
    EXPECT_TRUE(sys::GetMenuState(bar, 302, 0) & sys::kMenuChecked);
    EXPECT_TRUE(sys::GetMenuState(bar, 2500, 0) & sys::kMenuOwnerDraw);
    EXPECT_TRUE(sys::GetMenuState(bar, 2502, 0) & sys::kMenuDisabled);
    EXPECT_TRUE(sys::GetMenuState(bar, 900, 0) & sys::kMenuHelp);
    EXPECT_EQ(sys::CountMenus(), 4u);
    EXPECT_TRUE(sys::DestroyMenu(bar));
    EXPECT_EQ(sys::CountMenus(), 0u);
}

TEST_F(MenuTest, RefusesDamagedTemplatesWithoutLeaks) {
    std::vector<uint8_t> data = LoadResource(sys::kResourceTypeMenu, 1);
    for (size_t n = 0; n < data.size(); ++n) {
        EXPECT_EQ(sys::LoadMenuFromTemplate(data.data(), n), 0u) << n;
        ASSERT_EQ(sys::CountMenus(), 0u) << n;
    }
    std::vector<uint8_t> bad = data;
    bad[0] = 1;  // another version
    EXPECT_EQ(sys::LoadMenuFromTemplate(bad.data(), bad.size()), 0u);
    // Pop-ups nested without end, up to the last byte, are refused too.
    std::vector<uint8_t> deep = {0, 0, 0, 0};
    for (int i = 0; i < 200; ++i) deep.insert(deep.end(), {0x10, 0, 'a', 0, 0, 0});
    EXPECT_EQ(sys::LoadMenuFromTemplate(deep.data(), deep.size()), 0u);
    EXPECT_EQ(sys::CountMenus(), 0u);
}

TEST_F(MenuTest, EntryOperationsByCommandAndPosition) {
    sys::MenuHandle bar = sys::NewMenuBar();
    sys::MenuHandle edit = sys::NewPopupMenu();
    sys::AppendMenuItem(edit, 0, 203, "Cu&t");
    sys::AppendMenuItem(edit, 0, 205, "&Paste");
    sys::InsertMenuItem(edit, 205, 0, 204, "&Copy");  // before Paste
    sys::InsertMenuItem(edit, 99, sys::kMenuByPosition, 206, "Clear");  // past the end appends
    ASSERT_TRUE(sys::AppendMenuItem(bar, sys::kMenuPopup, edit, "&Edit"));
    EXPECT_EQ(sys::GetMenuItemId(edit, 1), 204);
    EXPECT_EQ(sys::GetMenuItemId(edit, 3), 206);
    // Commands are found in sub-menus.
    EXPECT_EQ(sys::EnableMenuItem(bar, 204, sys::kMenuGrayed), 0);
    EXPECT_EQ(sys::EnableMenuItem(bar, 204, sys::kMenuEnabled), int32_t(sys::kMenuGrayed));
    EXPECT_EQ(sys::CheckMenuItem(bar, 205, sys::kMenuChecked), 0);
    EXPECT_EQ(sys::CheckMenuItem(bar, 1, sys::kMenuByPosition | sys::kMenuChecked), -1);  // the bar has one entry
    EXPECT_EQ(sys::EnableMenuItem(bar, 777, sys::kMenuGrayed), -1);
    // Owner-drawn entries keep their data.
    sys::ModifyMenuItem(edit, 0, sys::kMenuByPosition | sys::kMenuOwnerDraw, 203, "", 0x1234);
    sys::MenuItemInfo info;
    info.mask = sys::kMenuInfoData | sys::kMenuInfoType | sys::kMenuInfoId;
    ASSERT_TRUE(sys::GetMenuItemInfo(bar, 203, false, info));
    EXPECT_EQ(info.itemData, 0x1234u);
    EXPECT_TRUE(info.type & sys::kMenuTypeOwnerDraw);
    info = {};
    info.mask = sys::kMenuInfoText;
    info.text = "Cut &Box";
    ASSERT_TRUE(sys::SetMenuItemInfo(edit, 0, true, info));
    EXPECT_EQ(sys::GetMenuString(edit, 203, 0), "Cut &Box");
    // Remove keeps a sub-menu, delete destroys it.
    EXPECT_TRUE(sys::RemoveMenuItem(bar, 0, sys::kMenuByPosition));
    EXPECT_TRUE(sys::IsMenu(edit));
    sys::AppendMenuItem(bar, sys::kMenuPopup, edit, "&Edit");
    EXPECT_TRUE(sys::DeleteMenuItem(bar, 0, sys::kMenuByPosition));
    EXPECT_FALSE(sys::IsMenu(edit));
    EXPECT_EQ(sys::GetMenuItemCount(edit), -1);
    EXPECT_FALSE(sys::AppendMenuItem(bar, sys::kMenuPopup, edit, "gone"));
    sys::DestroyMenu(bar);
}

TEST_F(MenuTest, SharedSubMenusAndLoops) {
    // One sub-menu in two menus, and a menu inside its own sub-menu: the
    // searches and destruction stop.
    sys::MenuHandle a = sys::NewPopupMenu(), b = sys::NewPopupMenu(), shared = sys::NewPopupMenu();
    sys::AppendMenuItem(shared, 0, 50, "Red");
    sys::AppendMenuItem(a, sys::kMenuPopup, shared, "Color");
    sys::AppendMenuItem(b, sys::kMenuPopup, shared, "Color");
    sys::AppendMenuItem(shared, sys::kMenuPopup, a, "Loop");
    EXPECT_EQ(sys::GetMenuString(b, 50, 0), "Red");
    EXPECT_EQ(sys::EnableMenuItem(a, 9999, 0), -1);
    sys::DestroyMenu(b);
    EXPECT_EQ(sys::CountMenus(), 0u);
}

TEST_F(MenuTest, MnemonicsAndShortcutText) {
    EXPECT_EQ(sys::MenuMnemonic("&Open"), U'O');
    EXPECT_EQ(sys::MenuMnemonic("Save &as"), U'A');
    EXPECT_EQ(sys::MenuMnemonic("Fish && &Chips"), U'C');
    EXPECT_EQ(sys::MenuMnemonic("None"), 0u);
    EXPECT_EQ(sys::MenuMnemonic("&\xE9t\xE9"), 0xC9u);
    std::string label, shortcut;
    bool right;
    sys::SplitMenuText("Open...\x08" "Ctrl+O", &label, &shortcut, &right);
    EXPECT_EQ(label, "Open...");
    EXPECT_EQ(shortcut, "Ctrl+O");
    EXPECT_TRUE(right);
}

TEST_F(MenuTest, AcceleratorTablesFromResources) {
    std::vector<uint8_t> data = LoadResource(sys::kResourceTypeAccelerator, 100);
    std::vector<sys::AcceleratorEntry> entries;
    ASSERT_TRUE(sys::ParseAcceleratorResource(data.data(), data.size(), entries));
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[0].key, 'O');
    EXPECT_EQ(entries[0].flags, sys::kAcceleratorVirtualKey | sys::kAcceleratorControl);
    EXPECT_EQ(entries[3].key, 0x13);  // "^S"
    EXPECT_EQ(entries[5].flags & sys::kAcceleratorLast, 0);
    constexpr uint32_t kKeyDown = 0x100, kChar = 0x102, kSysKeyDown = 0x104;
    struct Case {
        uint32_t message;
        uint64_t key;
        int modifiers;
        int command;  // -1 none
    } cases[] = {
        {kKeyDown, 'O', 2, 102},        {kKeyDown, 'O', 0, -1},  {kKeyDown, 'O', 3, -1},
        {kKeyDown, 0x70, 0, 900},       {kSysKeyDown, 0x70, 4, -1}, {kChar, 0x13, 2, 105},
        {kChar, 'z', 0, 106},           {kChar, 'Z', 1, -1},     {kKeyDown, 0x71, 1, 107},
        {0x101 /* key up */, 'O', 2, -1},
    };
    for (const Case& c : cases) {
        const sys::AcceleratorEntry* e = sys::MatchAccelerator(entries, c.message, c.key, c.modifiers);
        EXPECT_EQ(e ? e->command : -1, c.command) << c.message << " " << c.key << " " << c.modifiers;
    }
    sys::AcceleratorHandle h = sys::LoadAcceleratorTableFromResource(data.data(), data.size());
    ASSERT_TRUE(sys::IsAcceleratorTable(h));
    EXPECT_EQ(sys::GetAcceleratorEntries(h).size(), 6u);
    EXPECT_TRUE(sys::DestroyAcceleratorTable(h));
    // A table without its last entry, or cut short, is refused.
    EXPECT_FALSE(sys::ParseAcceleratorResource(data.data(), data.size() - 8, entries));
    EXPECT_FALSE(sys::ParseAcceleratorResource(data.data(), 7, entries));
    EXPECT_EQ(sys::LoadAcceleratorTableFromResource(data.data(), 0), 0u);
}

}  // namespace
