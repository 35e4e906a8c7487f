// Menus loaded through the resource chain and their entry operations, by
// command id and by 1-based position, through both kinds of system calls.
#include "platform/menus.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/file_manager.h"
#include "platform/resource_manager.h"
#include "platform/startup.h"

namespace {

class Menus : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        SetPlatformFlag(kPlatformVersion4, GetParam());
        CloseAllResourceFiles();
        InitFileManager();
        std::int16_t reference = 0;
        ASSERT_EQ(OpenResourceFileWithRef(0, 0, PLATFORM_MENU_MODULE, kPermissionRead, &reference), kResourceOk);
        bar_ = LoadMenuResource(300);
        ASSERT_NE(bar_, 0u);
        style_ = sys::GetSubMenu(bar_, 0);
        ASSERT_NE(style_, 0u);
    }
    void TearDown() override {
        sys::DestroyMenu(bar_);
        CloseAllResourceFiles();
        CloseAllFiles();
        SetPlatformFlag(kPlatformVersion4, true);
    }
    std::string Text(sys::MenuHandle menu, std::int32_t item, bool byPosition) {
        char text[kMenuEntryTextSize] = "unchanged";
        GetMenuEntryText(menu, item, text, byPosition);
        return text;
    }
    std::int32_t State(std::uint32_t id) { return sys::GetMenuState(bar_, id, sys::kMenuByCommand); }
    sys::MenuHandle bar_ = 0, style_ = 0;
};

TEST_P(Menus, LoadFromTheResourceChain) {
    EXPECT_EQ(LoadMenuResource(301), 0u) << "missing resource";
    EXPECT_EQ(CountMenuEntries(bar_), 2);
    EXPECT_EQ(CountMenuEntries(style_), 5);
    EXPECT_EQ(CountMenuEntries(0), 0) << "an invalid menu";
    EXPECT_EQ(Text(bar_, 1, true), "&Style");
    EXPECT_EQ(Text(bar_, 403, false), "\xC9" "dition") << "code page 1252 text";
    EXPECT_EQ(Text(style_, 0, true), "") << "position 0 addresses nothing";
    EXPECT_TRUE(State(402) & sys::kMenuChecked);
}

TEST_P(Menus, CheckByIdAndByPosition) {
    CheckMenuEntry(bar_, 402, false, false);
    EXPECT_FALSE(State(402) & sys::kMenuChecked);
    CheckMenuEntry(style_, 1, true, true);
    EXPECT_TRUE(State(401) & sys::kMenuChecked);
    CheckMenuEntry(bar_, 411, true, false);  // found in a nested sub-menu
    EXPECT_TRUE(State(411) & sys::kMenuChecked);
    CheckMenuEntry(style_, 0, true, true);
    CheckMenuEntry(style_, 99, true, true);  // no such entries: nothing happens
}

TEST_P(Menus, EnableAndGrey) {
    EnableMenuEntries(style_, 0, false, true);
    for (std::uint32_t id : {401u, 402u, 403u}) EXPECT_TRUE(State(id) & sys::kMenuGrayed) << id;
    EXPECT_TRUE(sys::GetMenuState(style_, 3, sys::kMenuByPosition) & sys::kMenuGrayed) << "the sub-menu entry too";
    EnableMenuEntries(bar_, 412, true, false);
    EXPECT_FALSE(State(412) & (sys::kMenuGrayed | sys::kMenuDisabled));
    EnableMenuEntries(style_, 2, true, true);
    EXPECT_FALSE(State(402) & sys::kMenuGrayed);
    EXPECT_TRUE(State(401) & sys::kMenuGrayed);
    // Item 0 by command id addresses command 0, which no entry has.
    EnableMenuEntries(style_, 0, true, false);
    EXPECT_TRUE(State(401) & sys::kMenuGrayed);
}

TEST_P(Menus, RenameByIdAndByPosition) {
    SetMenuEntryText(bar_, 401, "Normal", false);
    EXPECT_EQ(Text(bar_, 401, false), "Normal");
    SetMenuEntryText(style_, 2, "Heavy \xE9", true);
    EXPECT_EQ(Text(style_, 2, true), "Heavy \xE9");
    EXPECT_TRUE(State(402) & sys::kMenuChecked) << "renaming keeps the state";
    SetMenuEntryText(style_, 4, "Renamed", true);  // the sub-menu entry has no command id
    EXPECT_EQ(Text(style_, 4, true), "&Size");
    EXPECT_NE(sys::GetSubMenu(style_, 3), 0u);
}

TEST_P(Menus, Delete) {
    EXPECT_FALSE(DeleteMenuEntry(style_, 0, true));
    EXPECT_TRUE(DeleteMenuEntry(style_, 1, true));
    EXPECT_EQ(State(401), -1);
    EXPECT_TRUE(DeleteMenuEntry(bar_, 501, false));
    EXPECT_EQ(CountMenuEntries(style_), 4);
}

INSTANTIATE_TEST_SUITE_P(ExtendedAndOlderCalls, Menus, ::testing::Bool());

}  // namespace
