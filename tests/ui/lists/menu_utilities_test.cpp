#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/controls/control_messages.h"
#include "system/controls/controls.h"
#include "system/menu/menu.h"
#include "system/window/messages.h"
#include "ui/menu_utilities.h"
#include "window_fixture.h"

namespace {

class MenuUtilitiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        sys::ResetMenus();
        bar_ = sys::NewMenuBar();
        file_ = sys::NewPopupMenu();
        sub_ = sys::NewPopupMenu();
        sys::AppendMenuItem(sub_, 0, 301, "Deep");
        sys::AppendMenuItem(file_, 0, 201, "&New");
        sys::AppendMenuItem(file_, 0, 202, "&Open");
        sys::AppendMenuItem(file_, sys::kMenuPopup, sub_, "Recent");
        sys::AppendMenuItem(bar_, sys::kMenuPopup, file_, "&File");
        SetMainMenuBar(bar_);
    }
    void TearDown() override {
        SetMainMenuBar(0);
        sys::ResetMenus();
    }
    sys::MenuHandle bar_ = 0, file_ = 0, sub_ = 0;
};

TEST_F(MenuUtilitiesTest, EnableByCommandPositionAndAll) {
    const sys::MenuHandle other = sys::NewPopupMenu();
    sys::AppendMenuItem(other, 0, 201, "Same id elsewhere");
    EnableMenuEntry(other, 201, false);  // an id: looked up in the main menu bar
    EXPECT_FALSE(IsMenuEntryAvailable(GetMenuEntryFlags(file_, 201, false)));
    EXPECT_TRUE(IsMenuEntryAvailable(GetMenuEntryFlags(other, 201, false)));

    EnableMenuEntry(file_, 2, false);  // a position
    EXPECT_FALSE(IsMenuEntryAvailable(GetMenuEntryFlags(file_, 202, false)));
    EnableMenuEntry(file_, 0, true);  // every entry
    for (int position = 1; position <= 3; ++position)
        EXPECT_TRUE(IsMenuEntryAvailable(GetMenuEntryFlags(file_, position, true))) << position;
    EnableMenuEntry(file_, 0, false);
    EXPECT_FALSE(IsMenuEntryAvailable(GetMenuEntryFlags(file_, 3, true)));
    EXPECT_TRUE(IsMenuEntryAvailable(GetMenuEntryFlags(sub_, 301, false))) << "sub-menus keep their entries";

    EXPECT_EQ(GetMenuEntryFlags(file_, 999, false), -1);
    EXPECT_EQ(GetMenuEntryFlags(file_, 4, true), -1);
    EXPECT_EQ(GetMenuEntryFlags(file_, 0, true), -1);
    sys::CheckMenuItem(file_, 202, sys::kMenuChecked);
    EXPECT_EQ(GetMenuEntryFlags(file_, 202, false) & sys::kMenuChecked, static_cast<std::int32_t>(sys::kMenuChecked));
}

TEST_F(MenuUtilitiesTest, PopupIdsClearedAtEveryDepth) {
    const sys::MenuHandle deeper = sys::NewPopupMenu();
    sys::AppendMenuItem(deeper, 0, 401, "Deepest");
    sys::AppendMenuItem(sub_, sys::kMenuPopup, deeper, "More");
    ClearPopupItemIds(bar_);
    sys::MenuItemInfo info;
    info.mask = sys::kMenuInfoId;
    ASSERT_TRUE(sys::GetMenuItemInfo(bar_, 0, true, info));
    EXPECT_EQ(info.id, 0u);
    ASSERT_TRUE(sys::GetMenuItemInfo(file_, 2, true, info));
    EXPECT_EQ(info.id, 0u);
    ASSERT_TRUE(sys::GetMenuItemInfo(sub_, 1, true, info));
    EXPECT_EQ(info.id, 0u);
    EXPECT_EQ(sys::GetMenuItemId(deeper, 0), 401) << "command entries keep their ids";
    EXPECT_EQ(sys::GetMenuItemId(file_, 0), 201);
}

TEST_F(MenuUtilitiesTest, OnlyOverlongMenusSplit) {
    EXPECT_EQ(SplitOverlongMenu(file_, 0), 1);
    EXPECT_EQ(sys::GetMenuState(file_, 1, sys::kMenuByPosition) & sys::kMenuBarBreak, 0);

    const sys::MenuHandle fonts = sys::NewPopupMenu();
    const int perColumn = MenuEntriesPerColumn();
    const int count = 2 * perColumn + 3;
    for (int i = 0; i < count; ++i) sys::AppendMenuItem(fonts, 0, 11556 + i, "Font");
    EXPECT_EQ(SplitOverlongMenu(fonts, 1), 3);
    for (int i = 0; i < count; ++i) {
        const bool expected = i == 1 + perColumn || i == 1 + 2 * perColumn;
        EXPECT_EQ((sys::GetMenuState(fonts, i, sys::kMenuByPosition) & sys::kMenuBarBreak) != 0, expected) << i;
    }
    // Fewer entries: the old breaks go.
    for (int i = 0; i < perColumn; ++i) sys::DeleteMenuItem(fonts, 0, sys::kMenuByPosition);
    EXPECT_EQ(SplitOverlongMenu(fonts, 0), 2);
    EXPECT_EQ(sys::GetMenuState(fonts, 1, sys::kMenuByPosition) & sys::kMenuBarBreak, 0);
}

TEST(MenuAmpersands, DoubledOrRemoved) {
    EXPECT_EQ(ConvertMenuAmpersands("Black & White", false), "Black && White");
    EXPECT_EQ(ConvertMenuAmpersands("&Open", true), "Open");
    EXPECT_EQ(ConvertMenuAmpersands("Black && &White", true), "Black & White");
    EXPECT_EQ(ConvertMenuAmpersands("", false), "");
}

}  // namespace


namespace {

class FillComboTest : public HeadlessWindowTest {
protected:
    void SetUp() override {
        HeadlessWindowTest::SetUp();
        ASSERT_TRUE(sys::RegisterStandardControls());
        combo_ = sys::CreateWindowWithClass(0, sys::kComboBoxClass, "", sys::kStyleChild | sys::kComboDropDownList, 0,
                                            0, 120, 100, window_, 9, 0, nullptr);
        ASSERT_NE(combo_, 0u);
        sys::ResetMenus();
        menu_ = sys::NewPopupMenu();
        sub_ = sys::NewPopupMenu();
        sys::AppendMenuItem(menu_, 0, 401, "&HSB");
        sys::AppendMenuItem(menu_, sys::kMenuSeparator, 0, "");
        sys::AppendMenuItem(menu_, 0, 402, "R&GB\tCtrl+R");
        sys::AppendMenuItem(menu_, sys::kMenuPopup, sub_, "More");
        sys::AppendMenuItem(menu_, sys::kMenuOwnerDraw, 403, "", 7);
        sys::AppendMenuItem(menu_, 0, 404, "C&&MY");
    }
    void TearDown() override {
        sys::ResetMenus();
        HeadlessWindowTest::TearDown();
    }
    // The rows as "text=data".
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        const auto n = sys::SendWindowMessage(combo_, sys::kComboGetCount);
        for (sys::LResult i = 0; i < n; ++i) {
            char text[64] = {};
            sys::SendWindowMessage(combo_, sys::kComboGetListText, static_cast<sys::WParam>(i),
                                   reinterpret_cast<sys::LParam>(text));
            rows.push_back(std::string(text) + "=" +
                           std::to_string(sys::SendWindowMessage(combo_, sys::kComboGetItemData,
                                                                 static_cast<sys::WParam>(i))));
        }
        return rows;
    }
    sys::WindowHandle combo_ = 0;
    sys::MenuHandle menu_ = 0, sub_ = 0;
};

TEST_F(FillComboTest, TextEntriesOfTheRangeBecomeRowsWithTheirCommandIds) {
    struct Case {
        std::int32_t first, last;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {0, 0, {"HSB=401", "RGB=402", "C&MY=404"}},
        {2, 3, {"RGB=402"}},
        {3, 99, {"RGB=402", "C&MY=404"}},
        {5, 2, {}},
    };
    for (const Case& c : cases) {
        sys::SendWindowMessage(combo_, sys::kComboResetContent);
        EXPECT_TRUE(FillComboBoxFromMenu(window_, 9, menu_, c.first, c.last, true));
        EXPECT_EQ(Rows(), c.rows) << c.first << "-" << c.last;
    }
}

TEST_F(FillComboTest, AMissingComboOrMenuAddsNothing) {
    EXPECT_FALSE(FillComboBoxFromMenu(window_, 10, menu_, 0, 0, true));
    EXPECT_FALSE(FillComboBoxFromMenu(window_, 9, menu_ + 1000, 0, 0, true));
    EXPECT_FALSE(FillComboBoxFromMenu(window_, 9, 32000, 0, 0, false));  // no such menu resource
    EXPECT_FALSE(FillComboBoxFromMenu(window_, 9, 0x12345, 0, 0, false));
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(sys::CountMenus(), 2u);  // nothing loaded was left behind
}

}  // namespace
