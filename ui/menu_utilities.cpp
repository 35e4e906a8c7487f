// Menu utilities over the system's menus.
#include "ui/menu_utilities.h"

#include <algorithm>
#include <string>

#include "platform/menus.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/window/messages.h"
#include "system/window/window.h"

namespace {

sys::MenuHandle gMainMenuBar = 0;

constexpr std::int32_t kFirstCommandId = 100;
constexpr std::int32_t kMenuMargin = 40;  // the menu's frame and the taskbar

void SetType(sys::MenuHandle menu, int position, std::uint32_t set, std::uint32_t clear) {
    sys::MenuItemInfo info;
    info.mask = sys::kMenuInfoType | sys::kMenuInfoText | sys::kMenuInfoData;
    if (!sys::GetMenuItemInfo(menu, static_cast<std::uint32_t>(position), true, info)) return;
    const std::uint32_t type = (info.type & ~clear) | set;
    if (type == info.type) return;
    info.type = type;
    sys::SetMenuItemInfo(menu, static_cast<std::uint32_t>(position), true, info);
}

}  // namespace

void SetMainMenuBar(sys::MenuHandle menu) { gMainMenuBar = menu; }
sys::MenuHandle GetMainMenuBar() { return gMainMenuBar; }

void EnableMenuEntry(sys::MenuHandle menu, std::int32_t entry, bool enable) {
    if (entry >= kFirstCommandId) {
        EnableMenuEntries(gMainMenuBar, entry, enable, false);
    } else if (entry >= 0) {
        EnableMenuEntries(menu, entry, enable, true);
    }
}

std::int32_t GetMenuEntryFlags(sys::MenuHandle menu, std::int32_t item, bool byPosition) {
    std::int32_t state;
    if (byPosition) {
        if (item < 1) return -1;
        state = sys::GetMenuState(menu, static_cast<std::uint32_t>(item - 1), sys::kMenuByPosition);
    } else {
        state = sys::GetMenuState(menu, static_cast<std::uint32_t>(item), sys::kMenuByCommand);
    }
    if (state < 0) return -1;
    return state & (sys::kMenuGrayed | sys::kMenuDisabled | sys::kMenuChecked);
}

bool IsMenuEntryAvailable(std::int32_t flags) {
    return flags >= 0 && (flags & (sys::kMenuGrayed | sys::kMenuDisabled)) == 0;
}

void ClearPopupItemIds(sys::MenuHandle menu) {
    for (int position = sys::GetMenuItemCount(menu) - 1; position >= 0; --position) {
        const sys::MenuHandle sub = sys::GetSubMenu(menu, position);
        if (sub == 0) continue;
        ClearPopupItemIds(sub);
        sys::MenuItemInfo info;
        info.mask = sys::kMenuInfoId;
        info.id = 0;
        sys::SetMenuItemInfo(menu, static_cast<std::uint32_t>(position), true, info);
    }
}

std::int32_t MenuEntriesPerColumn() {
    const int screen = sys::GetSystemMetric(sys::kMetricScreenHeight);
    int entry = sys::GetSystemMetric(sys::kMetricMenuHeight);
    if (entry <= 0) entry = 18;
    const int n = (screen - kMenuMargin) / entry;
    return n < 1 ? 1 : n;
}

std::int32_t SplitOverlongMenu(sys::MenuHandle menu, std::int32_t firstPosition) {
    const int count = sys::GetMenuItemCount(menu);
    if (count <= 0) return 0;
    if (firstPosition < 0) firstPosition = 0;
    const std::int32_t perColumn = MenuEntriesPerColumn();
    std::int32_t columns = 1;
    // Earlier splits are undone first so that a menu that grew or shrank is laid out afresh.
    for (int position = firstPosition; position < count; ++position) {
        const bool breakHere = position > firstPosition && (position - firstPosition) % perColumn == 0;
        if (breakHere) ++columns;
        SetType(menu, position, breakHere ? sys::kMenuBarBreak : 0, breakHere ? 0 : sys::kMenuBarBreak | sys::kMenuBreak);
    }
    return columns;
}

bool AppendMenuEntry(sys::MenuHandle menu, std::uint32_t flags, std::uint64_t id, const char* text,
                     std::uint64_t itemData) {
    return sys::AppendMenuItem(menu, flags, id, text ? text : "", itemData);
}

bool InsertMenuEntry(sys::MenuHandle menu, std::int32_t position, std::uint32_t flags, std::uint64_t idOrSubMenu,
                     const char* text, std::uint64_t itemData) {
    return sys::InsertMenuItem(menu, static_cast<std::uint32_t>(position), flags | sys::kMenuByPosition, idOrSubMenu,
                               text ? text : "", itemData);
}

bool ModifyMenuEntry(sys::MenuHandle menu, std::int32_t position, std::uint32_t flags, std::uint64_t id,
                     const char* text, std::uint64_t itemData) {
    return sys::ModifyMenuItem(menu, static_cast<std::uint32_t>(position), flags | sys::kMenuByPosition, id,
                               text ? text : "", itemData);
}

std::string ConvertMenuAmpersands(const std::string& text, bool strip) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '&') {
            out += c;
        } else if (!strip) {
            out += "&&";
        } else if (i + 1 < text.size() && text[i + 1] == '&') {
            out += '&';
            ++i;
        }
    }
    return out;
}

bool FillComboBoxFromMenu(sys::WindowHandle dialog, std::int32_t comboId, std::uint32_t menu, std::int32_t first,
                          std::int32_t last, bool isHandle) {
    sys::WindowHandle combo = sys::GetDialogItem(dialog, static_cast<std::uint32_t>(comboId));
    if (!combo) return false;
    if (!isHandle) {
        if (menu > 0x7FFF) return false;
        menu = LoadMenuResource(static_cast<std::int16_t>(menu));
    } else if (!sys::IsMenu(menu)) {
        return false;
    }
    if (menu == 0) return false;
    const int count = sys::GetMenuItemCount(menu);
    const int from = std::max(first, 1);
    const int to = last <= 0 || last > count ? count : last;
    bool ok = true;
    for (int position = from - 1; position < to && ok; ++position) {
        sys::MenuItemInfo info;
        info.mask = sys::kMenuInfoType | sys::kMenuInfoId | sys::kMenuInfoText | sys::kMenuInfoSubMenu;
        if (!sys::GetMenuItemInfo(menu, static_cast<std::uint32_t>(position), true, info)) continue;
        if (info.type & (sys::kMenuTypeSeparator | sys::kMenuTypeOwnerDraw | sys::kMenuTypeBitmap) || info.subMenu)
            continue;
        std::string text;
        sys::SplitMenuText(info.text, &text, nullptr);
        text = ConvertMenuAmpersands(text, true);
        const sys::LResult row =
            sys::SendWindowMessage(combo, sys::kComboAddString, 0, reinterpret_cast<sys::LParam>(text.c_str()));
        if (row < 0) {
            ok = false;
        } else {
            sys::SendWindowMessage(combo, sys::kComboSetItemData, static_cast<sys::WParam>(row), info.id);
        }
    }
    if (!isHandle) sys::DestroyMenu(menu);
    return ok;
}

namespace {

sys::MenuHandle SubmenuStartingWith(sys::MenuHandle menu, std::int32_t firstCommand, int depth) {
    for (int i = 0; menu && depth < 4 && i < sys::GetMenuItemCount(menu); i++) {
        const sys::MenuHandle sub = sys::GetSubMenu(menu, i);
        if (!sub) continue;
        if (sys::GetMenuItemId(sub, 0) == firstCommand) return sub;
        if (const sys::MenuHandle inner = SubmenuStartingWith(sub, firstCommand, depth + 1)) return inner;
    }
    return 0;
}

}  // namespace

sys::MenuHandle LoadSubmenuStartingWith(std::int32_t firstCommand, sys::MenuHandle* root) {
    *root = 0;
    // The frame's menus, then the Style menus of pictures and lines (menu 2),
    // which hold the Width menu.
    for (std::int16_t id : {1, 2}) {
        const sys::MenuHandle frame = LoadMenuResource(id);
        if (const sys::MenuHandle menu = SubmenuStartingWith(frame, firstCommand, 0)) {
            *root = frame;
            return menu;
        }
        if (frame) sys::DestroyMenu(frame);
    }
    return 0;
}

std::vector<std::string> SubmenuLabelsAfter(std::int32_t firstCommand) {
    std::vector<std::string> labels;
    sys::MenuHandle root = 0;
    const sys::MenuHandle menu = LoadSubmenuStartingWith(firstCommand, &root);
    for (int i = 1; menu && i < sys::GetMenuItemCount(menu); i++) {
        std::string label;
        sys::SplitMenuText(sys::GetMenuString(menu, static_cast<std::uint32_t>(i), sys::kMenuByPosition), &label, nullptr);
        label.erase(std::remove(label.begin(), label.end(), '&'), label.end());
        labels.push_back(label);
    }
    if (root) sys::DestroyMenu(root);
    return labels;
}
