// A person uses a module of the older interface in the real program on an
// X server of its own (Xvfb) with the SDL backend, through XTEST: the module
// puts "Older Zoom" in the Utilities menu when it is given the menus; a new
// document by the keys; Utilities > Older Zoom by the keys sends the module
// its command as a message, and the module writes the document preference
// block back with the view scale 200%, which zooms the view. The screens are
// kept (test output folder e2e_older_menu).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/document.h"
#include "module_folders.h"
#include "plugins/module_table.h"
#include "system/menu/menu.h"
#include "system/module/module.h"
#include "tests/e2e/xtest_session.h"
#include "ui/menu_handle_table.h"

// X's headers last: their macros clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace e2e {
namespace {

using Step = XtestStep;

std::int32_t ModuleValue(const char* symbol) {
    ModuleRecord* module = module_folders::Record("OlderMenu");
    if (!module || !module->instance) return -1;
    const void* cell = sys::FindModuleEntryPoint(module->instance, symbol);
    return cell ? *static_cast<const std::int32_t*>(cell) : -1;
}

// The Utilities menu's entries by their texts.
bool UtilitiesHolds(const std::string& text) {
    const sys::MenuHandle menu = GetMenuSlot(kMenuSlotUtilities);
    for (int i = 0; i < sys::GetMenuItemCount(menu); ++i)
        if (sys::GetMenuString(menu, static_cast<std::uint32_t>(i), sys::kMenuByPosition) == text) return true;
    return false;
}

class XtestOlderMenu : public XtestProgramTest {
protected:
    XtestOlderMenu() : XtestProgramTest("e2e_older_menu") {}
    void SetUp() override {
        ASSERT_TRUE(folders.locked());
        folders.Put("OlderMenu");
        XtestProgramTest::SetUp();
    }
    module_folders::Folders folders;
};

TEST_F(XtestOlderMenu, ItsMenuCommandComesAsAMessageAndZoomsThroughThePreferenceBlock) {
    Fixed before = 0, after = 0;
    ScreenPixels unzoomed;
    std::vector<Step> steps = NewDocumentByKeys();
    std::vector<Step> more = {
        {"the module's entry in Utilities, the document at its first scale", nullptr,
         [&] {
             EXPECT_TRUE(UtilitiesHolds("Older &Zoom"));
             EXPECT_GT(ModuleValue("older_menu_command"), 0);
             before = CurrentDocument->settings.viewScale;
             unzoomed = Look();
             Keep(unzoomed, "before.png");
             return true;
         }},
        {"Alt+U", [this] { Key(XK_u, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }},
        {"the open menu with the module's entry", nullptr,
         [this] {
             KeepScreen("utilities_menu.png");
             return true;
         }},
        {"Z for Older Zoom", [this] { Key(XK_z); },
         [] { return ModuleValue("older_menu_runs") == 1 && !sys::IsTrackingMenu(); }},
        {"the view at 200%", nullptr,
         [&] {
             after = CurrentDocument->settings.viewScale;
             if (after != 0x00020000) return false;
             // Drawn again at the new scale a few ticks later.
             const ScreenPixels zoomed = Look();
             if (zoomed.Differences(unzoomed, sys::Rect{0, 0, kXtestWidth, kXtestHeight}) < 1000) return false;
             Keep(zoomed, "after.png");
             return true;
         }},
    };
    steps.insert(steps.end(), more.begin(), more.end());
    Play(steps);
    EXPECT_NE(before, 0x00020000);
    EXPECT_EQ(after, 0x00020000);
}

}  // namespace
}  // namespace e2e
