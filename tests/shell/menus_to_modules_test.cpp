// Callback 7 after a language switch: modules get the program's menus to put
// their entries back, behind a separator at the end of the Utilities menu
// that goes again unless a module put something below it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/language_switch.h"
#include "system/menu/menu.h"
#include "tests/callback_subscriber.h"
#include "ui/menu_handle_table.h"

namespace {

enum class Adds { kNothing, kAbove, kBelow };
Adds gAdds = Adds::kNothing;
int gHeard = 0;

std::uint32_t PutEntriesBack(void* record) {
    const auto* menus = static_cast<const MenusRebuiltRecord*>(record);
    ++gHeard;
    if (gAdds == Adds::kAbove) sys::InsertMenuItem(menus->utilities, 0, sys::kMenuByPosition, 30500, "Module &Tool");
    if (gAdds == Adds::kBelow) sys::AppendMenuItem(menus->utilities, 0, 30501, "Module &Report");
    return 0;
}

std::vector<std::string> Entries(sys::MenuHandle menu) {
    std::vector<std::string> out;
    for (int i = 0; i < sys::GetMenuItemCount(menu); ++i) {
        sys::MenuItemInfo info;
        info.mask = sys::kMenuInfoType;
        sys::GetMenuItemInfo(menu, static_cast<std::uint32_t>(i), true, info);
        out.push_back((info.type & sys::kMenuSeparator) ? "-"
                                                        : sys::GetMenuString(menu, static_cast<std::uint32_t>(i),
                                                                             sys::kMenuByPosition));
    }
    return out;
}

TEST(MenusToModules, TheSeparatorStaysOnlyAboveWhatModulesPutBelowIt) {
    struct {
        Adds adds;
        std::vector<std::string> after;
        const char* what;
    } cases[] = {
        {Adds::kNothing, {"&Usage..."}, "nothing from modules: the separator goes"},
        {Adds::kAbove, {"Module &Tool", "&Usage..."}, "an entry above it only: the separator goes"},
        {Adds::kBelow, {"&Usage...", "-", "Module &Report"}, "an entry below it: it stays"},
    };
    test_callbacks::Subscribe(kCallbackMenusRebuilt, PutEntriesBack);
    for (const auto& c : cases) {
        const sys::MenuHandle utilities = sys::NewPopupMenu();
        sys::AppendMenuItem(utilities, 0, 808, "&Usage...");
        SetMenuSlot(utilities, -1, kMenuSlotUtilities);
        gAdds = c.adds;
        gHeard = 0;
        SendMenusToModules();
        EXPECT_EQ(gHeard, 1) << c.what;
        EXPECT_EQ(Entries(utilities), c.after) << c.what;
        SetMenuSlot(0, -1, kMenuSlotUtilities);
        sys::DestroyMenu(utilities);
    }
    test_callbacks::StopHost();
}

}  // namespace
