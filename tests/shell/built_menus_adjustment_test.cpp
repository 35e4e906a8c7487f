// Menu adjustment on the menus the program builds from its own resources,
// with its accelerator tables: the Size and Width presets the entries show,
// the zoom entries, a picture's entries, the shortcuts each Style menu shows,
// the function keys behind "ShowFKeysInMenu", Split for a member that stands
// for its group, the object entries, and the document left current when no
// document window is in front.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../model/model_fixture.h"
#include "editing/undo_state.h"
#include "geometry/tool_state.h"
#include "model/group.h"
#include "model/selection.h"
#include "model/text_records.h"
#include "pictures/picture_box.h"
#include "platform/menus.h"
#include "platform/resource_manager.h"
#include "platform/settings.h"
#include "shell/item_menu_mask.h"
#include "shell/keyboard_language.h"
#include "shell/language_modules.h"
#include "shell/menu_adjustment.h"
#include "shell/menu_bar.h"
#include "system/keyboard/keyboard_layout.h"
#include "system/menu/accelerator.h"
#include "system/menu/menu.h"
#include "system/module/module.h"
#include "tests/program_resources.h"
#include "text/story.h"
#include "text/undo_record.h"
#include "ui/key_function_tables.h"
#include "ui/menu_handle_table.h"
#include "ui/menu_utilities.h"

namespace fs = std::filesystem;

namespace {

class BuiltMenusTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        char pattern[] = "/tmp/vennar-adjust-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
        ResetLanguageModules();
        ResetMenuBar();
        ResetKeyboardModule();
        ResetMenuAdjustment();
        sys::SetKeyboardLanguageOverride(sys::kNoKeyboardOverride);
        for (int slot = 0; slot < kMenuSlotCount; ++slot) SetMenuSlot(0, -1, slot);
        bar_ = LoadMenuResource(1);
        ASSERT_NE(bar_, 0u);
        SetMainMenuBar(bar_);
        ASSERT_TRUE(LoadAcceleratorTables(0));
        BuildMenuBar();
        slot_ = NewDocument(false);
        ASSERT_GE(slot_, 0);
        facts_.documents = 2;
        facts_.documentSlot = slot_;
        facts_.frontWindow = true;
        CurrentTool = kToolItem;
        UndoState = {};
        UndoState.documentSlot = -1;
    }
    void TearDown() override {
        SetCurrentItem(nullptr);
        SettingsWriteNumber(0, kSettingPreferences, kSettingShowFKeysInMenu, 0);
        FreeKeyFunctionTables();
        ResetMenuBar();
        ResetKeyboardModule();
        ResetMenuAdjustment();
        SetShortcutKeyNamer(nullptr);  // the build installed the key names
        FreeStyleMenus();
        SetMainMenuBar(0);
        if (bar_ != 0) sys::DestroyMenu(bar_);
        for (int slot = 0; slot < kMenuSlotCount; ++slot) SetMenuSlot(0, -1, slot);
        CurrentTool = kToolItem;
        UndoState = {};
        fs::remove_all(root_);
        ModelTest::TearDown();
    }
    static bool Checked(int slot, int position) {
        return (GetMenuEntryFlags(GetMenuSlot(slot), position, true) & 0x08) != 0;
    }
    static bool GreyedAt(int slot, int position) {
        return (GetMenuEntryFlags(GetMenuSlot(slot), position, true) & 0x01) != 0;
    }
    static bool Greyed(std::int32_t id) { return (GetMenuEntryFlags(GetMainMenuBar(), id, false) & 0x01) != 0; }
    static int CheckedPosition(int slot) {
        const int count = sys::GetMenuItemCount(GetMenuSlot(slot));
        int found = 0;
        for (int p = 1; p <= count; p++)
            if (Checked(slot, p)) found = found ? -1 : p;  // -1: more than one
        return found;
    }
    static std::string TextIn(int slot, std::int32_t id) {
        return sys::GetMenuString(GetMenuSlot(slot), static_cast<std::uint32_t>(id), sys::kMenuByCommand);
    }
    // The shown key of the command in the table, as menus name it.
    static std::string KeyOf(AcceleratorTable table, std::uint16_t command) {
        for (const sys::AcceleratorEntry& e : sys::GetAcceleratorEntries(GetAcceleratorTable(table)))
            if (e.command == command && !(e.flags & sys::kAcceleratorNoInvert)) return KeyNameText(e);
        return {};
    }
    static FixedRect Rect(double left = 100) { return {Pt(100), Pt(left), Pt(200), Pt(left + 100)}; }
    static SpreadRecord* Spread() { return GetSpreadByIndex(1); }

    fs::path root_;
    sys::MenuHandle bar_ = 0;
    std::int16_t slot_ = -1;
    MenuFacts facts_;
};

// The presets are the sizes the entries name ("1&0 pt" is 10 pt, not 1 pt).
TEST_F(BuiltMenusTest, SizeAndWidthPresetsAreTheValuesTheirEntriesName) {
    TextBoxRecord* box = AddStoryBox(Spread(), Rect());
    ASSERT_NE(box, nullptr);
    SetCurrentItem(box);
    CurrentTool = kToolContent;
    StoryRecord* story = DerefStory(GetBoxStory(box));
    struct Case {
        double size;
        int checked;  // position in the Size menu; 1 is Other
    } sizes[] = {{10, 4}, {7, 2}, {72, 12}, {12, 5}, {11, 1}};
    for (const Case& c : sizes) {
        story->insertionChar.size = Pt(c.size);
        AdjustMenusWith(facts_, 0);
        EXPECT_EQ(CheckedPosition(kMenuSlotSize), c.checked) << c.size << " pt";
    }

    ItemRecord* line = AddBox(Spread(), kItemPlain, Rect(300));
    line->shape = kShapeOrthogonalLine;
    SetCurrentItem(line);
    CurrentTool = kToolItem;
    // Hairline names no measurement: it stands for a width of nothing.
    const Case widths[] = {{0, 2}, {1, 3}, {12, 8}, {3, 1}};
    for (const Case& c : widths) {
        line->frameWidth = Pt(c.size);
        AdjustMenusWith(facts_, 0);
        EXPECT_EQ(CheckedPosition(kMenuSlotWidth), c.checked) << c.size << " pt wide";
    }
}

// 100 % is the page at its size on the screen, whatever the screen's pixels per point.
TEST_F(BuiltMenusTest, TheZoomEntriesNameTheScaleAsTheUserSeesIt) {
    CurrentDocument->settings.displayFlags &= static_cast<std::uint16_t>(~0x0280);  // neither fit nor thumbnails
    struct Case {
        Fixed shown;
        int checked;  // View position, 0 none of 2-5
    } cases[] = {{0x8000, 2}, {0x10000, 4}, {0x20000, 5}, {0x18000, 0}};
    for (const Case& c : cases) {
        CurrentDocument->pixelScale = static_cast<std::uint32_t>(c.shown);
        CurrentDocument->settings.viewScale = FixedMultiply(c.shown, 0x15555);  // a screen of 96 pixels per inch
        AdjustMenusWith(facts_, 0);
        for (int p = 2; p <= 5; p++) EXPECT_EQ(Checked(kMenuSlotView, p), p == c.checked) << c.shown << " at " << p;
    }
}

TEST_F(BuiltMenusTest, APictureShowsItsNegativeContrastAndColourChoices) {
    auto* box = AsPictureBox(AddBox(Spread(), kItemPictureBox, Rect()));
    ASSERT_NE(box, nullptr);
    SetCurrentItem(box);
    // An empty box has no picture Style menu to offer.
    AdjustMenusWith(facts_, 0);
    EXPECT_EQ(GetLastAppliedMenuMask() & kBarPictureStyle, 0u);
    box->pictureContentType = 2;  // greyscale
    box->pictureFlags |= kPictureNegative;
    box->pictureSettings[picture_fields::kContrastKind] = 1;  // high contrast
    SetPictureField(box, picture_fields::kShade, (3 * 65536 + 5) / 10);
    AdjustMenusWith(facts_, 0);
    EXPECT_TRUE(Checked(kMenuSlotPictureStyle, 3));  // Negative
    EXPECT_TRUE(Checked(kMenuSlotPictureStyle, 5));  // Contrast
    EXPECT_FALSE(GreyedAt(kMenuSlotColor, 1));
    EXPECT_EQ(CheckedPosition(kMenuSlotShade), 5);  // 30 %

    // A colour picture takes no colour or shade, in the sub-menus either.
    box->pictureContentType = 4;
    box->pictureFlags &= static_cast<std::uint16_t>(~kPictureNegative);
    box->pictureSettings[picture_fields::kContrastKind] = 0;
    AdjustMenusWith(facts_, 0);
    EXPECT_FALSE(Checked(kMenuSlotPictureStyle, 3));
    EXPECT_FALSE(Checked(kMenuSlotPictureStyle, 5));
    EXPECT_TRUE(GreyedAt(kMenuSlotPictureStyle, 1));
    for (int slot : {kMenuSlotColor, kMenuSlotShade})
        for (int p = 1; p <= sys::GetMenuItemCount(GetMenuSlot(slot)); p++) EXPECT_TRUE(GreyedAt(slot, p)) << slot << ":" << p;

    // An item that shows no shade leaves none of the picture's checked.
    TextBoxRecord* text = AddStoryBox(Spread(), Rect(300));
    SetCurrentItem(text);
    AdjustMenusWith(facts_, 0);
    EXPECT_EQ(CheckedPosition(kMenuSlotShade), 1);  // Other
}

// A Style menu shows its own keys even while another stands in the bar, and a
// command with a function key alone shows it only with "ShowFKeysInMenu".
TEST_F(BuiltMenusTest, EachMenuShowsTheKeysOfItsOwnTable) {
    const std::string negative = KeyOf(AcceleratorTable::kPictureStyle, 403);
    ASSERT_FALSE(negative.empty());
    ASSERT_EQ(GetStyleMenuKind(), kStyleMenuText);
    SetMenuTextWithShortcut(GetMenuSlot(kMenuSlotPictureStyle), 403, "&Negative");
    EXPECT_EQ(TextIn(kMenuSlotPictureStyle, 403), "&Negative\b" + negative);
    const std::string width = KeyOf(AcceleratorTable::kLineStyle, 1201);
    ASSERT_FALSE(width.empty());
    SetMenuTextWithShortcut(GetMenuSlot(kMenuSlotLineStyle), 1201, "&Other...");
    EXPECT_EQ(TextIn(kMenuSlotWidth, 1201), "&Other...\b" + width);

    const std::string lock = KeyOf(AcceleratorTable::kFunctionKeys, 513);
    ASSERT_FALSE(lock.empty());
    SettingsWriteNumber(0, kSettingPreferences, kSettingShowFKeysInMenu, 0);
    SetMenuTextWithShortcut(GetMenuSlot(kMenuSlotItem), 513, "&Lock");
    EXPECT_EQ(TextIn(kMenuSlotItem, 513), "&Lock");
    SettingsWriteNumber(0, kSettingPreferences, kSettingShowFKeysInMenu, 1);
    SetMenuTextWithShortcut(GetMenuSlot(kMenuSlotItem), 513, "&Lock");
    EXPECT_EQ(TextIn(kMenuSlotItem, 513), "&Lock\b" + lock);
}

// A member that stands for its group is split by its own path: a plain
// rectangle has nothing to split.
TEST_F(BuiltMenusTest, SplitAsksTheMembersOwnPath) {
    ItemRecord* member = AddPathBox(Spread(), Rect());
    ItemRecord* other = AddBox(Spread(), kItemPlain, Rect(300));
    MakePermanentGroup(Spread(), {member, other});
    member->itemFlags |= kItemBoundMember;
    SetCurrentItem(member);
    AdjustMenusWith(facts_, 0);
    EXPECT_TRUE(GreyedAt(kMenuSlotItem, 15));
}

// With an empty clipboard and no linked object: Links and Paste Special
// stay greyed, Insert Object only goes with a picture box.
TEST_F(BuiltMenusTest, TheObjectEntriesFollowThePictureBox) {
    AdjustMenusWith(facts_, 0);
    for (std::int32_t id : {206, 210, 211, 212}) EXPECT_TRUE(Greyed(id)) << id;
    SetCurrentItem(AddBox(Spread(), kItemPictureBox, Rect()));
    AdjustMenusWith(facts_, 0);
    EXPECT_FALSE(Greyed(212));
    for (std::int32_t id : {206, 210, 211}) EXPECT_TRUE(Greyed(id)) << id;
}

// Without a document window in front no document stays current for the rules
// or after them.
TEST_F(BuiltMenusTest, NoDocumentWindowInFrontLeavesNoDocumentCurrent) {
    ASSERT_EQ(CurrentDocumentSlot, slot_);
    RunMenuAdjustment(0);
    EXPECT_EQ(CurrentDocumentSlot, -1);
    EXPECT_TRUE(Greyed(104));  // Close: nothing in front
    EXPECT_EQ(GetLastAppliedMenuMask() & kBarItem, 0u);
}

}  // namespace
