// The process-wide interface resources the entry routine prepares: the key
// table, the fonts and the grey brush, and the About box.
#include <gtest/gtest.h>

#include "platform/resource_manager.h"
#include "shell/application.h"
#include "shell/splash_window.h"
#include "system/controls/controls.h"
#include "system/display/display.h"
#include "system/module/module.h"
#include "system/window/input.h"
#include "system/window/messages.h"
#include "tests/program_resources.h"
#include "ui/framework.h"
#include "ui/interface_resources.h"

namespace {

TEST(KeyTable, CharactersWithAndWithoutShift) {
    ASSERT_TRUE(sys::SelectDisplay("headless"));
    sys::ResetWindowSystem();  // loads the keyboard layout
    ASSERT_TRUE(BuildKeyTable());
    const std::uint8_t* table = GetKeyCharTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[2 * 'A'], 'a');
    EXPECT_EQ(table[2 * 'A' + 1], 'A');
    EXPECT_EQ(table[2 * '1'], '1');
    EXPECT_EQ(table[2 * '1' + 1], 0) << "no entries for \"!\" to \"/\"";
    EXPECT_EQ(table[2 * sys::kKeySpace], ' ');
    FreeKeyTable();
    EXPECT_EQ(GetKeyCharTable(), nullptr);
}

// The program never resets the window system, so the layout must be there from the start: the
// check runs in a fresh copy of this test program where nothing has touched the window system.
TEST(KeyTable, BuiltInAFreshProcessWithoutAWindowSystemReset) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            sys::SelectDisplay("headless");
            bool built = BuildKeyTable();
            const std::uint8_t* table = GetKeyCharTable();
            bool filled = built && table && table[2 * 'Q'] == 'q' && table[2 * 'Q' + 1] == 'Q' &&
                          table[2 * sys::kKeyOem1] == ';' && sys::KeyScanForCharacter(u'z') != -1;
            std::_Exit(filled ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(AboutBox, RunsModallyAndEndsOnAKey) {
    ASSERT_TRUE(sys::SelectDisplay("headless"));
    sys::ResetWindowSystem();
    ASSERT_TRUE(sys::RegisterStandardControls());
    ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
    CreateInterfaceResources(false);
    static bool keyed = false;
    keyed = false;
    sys::SetIdleHook([](void*) {
        sys::WindowHandle about = sys::GetActiveWindow();
        if (keyed || about == 0) return;
        keyed = true;
        sys::PostWindowMessage(about, sys::kMessageKeyDown, 'X', 0);
    }, nullptr);
    EXPECT_EQ(RunAboutBox(0), 1);
    EXPECT_TRUE(keyed);
    sys::SetIdleHook(nullptr, nullptr);
    CreateInterfaceResources(true);
    sys::ResetWindowSystem();
}

}  // namespace
