// Menu entry operations over system menus; positions are 1-based here and
// 0-based in system/menu.
#include "platform/menus.h"

#include <cstring>
#include <string>

#include "platform/resource_manager.h"
#include "platform/startup.h"
#include "system/font/font.h"
#include "system/locale/locale.h"

namespace {

constexpr FourCharCode kMenuResourceType = 4;

bool Extended() { return (GetPlatformFlags() & kPlatformVersion4) != 0; }

// The system's address of an entry: 0-based positions.
bool Address(std::int32_t item, bool byPosition, std::uint32_t* systemItem) {
    if (byPosition) {
        if (item <= 0) return false;
        *systemItem = static_cast<std::uint32_t>(item - 1);
    } else {
        *systemItem = static_cast<std::uint32_t>(item);
    }
    return true;
}

std::uint32_t PositionFlag(bool byPosition) { return byPosition ? sys::kMenuByPosition : sys::kMenuByCommand; }

}  // namespace

sys::MenuHandle LoadMenuResource(std::int16_t menuId) {
    Handle resource = LoadResourceByType(kMenuResourceType, menuId);
    if (resource == kNoHandle) return 0;
    sys::MenuHandle menu = sys::LoadMenuFromTemplate(DerefHandleAs<const std::uint8_t>(resource),
                                                     static_cast<std::size_t>(GetHandleSize(resource)));
    ReleaseResourceHandle(resource);
    return menu;
}

void CheckMenuEntry(sys::MenuHandle menu, std::int32_t item, bool checked, bool byPosition) {
    std::uint32_t at;
    if (!Address(item, byPosition, &at)) return;
    if (Extended()) {
        sys::MenuItemInfo info;
        info.mask = sys::kMenuInfoState;
        if (!sys::GetMenuItemInfo(menu, at, byPosition, info)) return;
        info.mask = sys::kMenuInfoState;
        info.state = checked ? (info.state | sys::kMenuStateChecked) : (info.state & ~sys::kMenuStateChecked);
        sys::SetMenuItemInfo(menu, at, byPosition, info);
    } else {
        sys::CheckMenuItem(menu, at, PositionFlag(byPosition) | (checked ? sys::kMenuChecked : 0));
    }
}

void GetMenuEntryText(sys::MenuHandle menu, std::int32_t item, char* text, bool byPosition) {
    if (!text) return;
    text[0] = 0;
    std::uint32_t at;
    if (!Address(item, byPosition, &at)) return;
    // Menus keep their texts in the program's code page.
    std::string entry;
    if (Extended()) {
        sys::MenuItemInfo info;
        info.mask = sys::kMenuInfoType | sys::kMenuInfoText;
        if (!sys::GetMenuItemInfo(menu, at, byPosition, info)) return;
        entry = info.text;
    } else {
        entry = sys::GetMenuString(menu, at, PositionFlag(byPosition));
    }
    std::string cut = entry.substr(0, kMenuEntryTextSize - 1);
    std::memcpy(text, cut.c_str(), cut.size() + 1);
}

void SetMenuEntryText(sys::MenuHandle menu, std::int32_t item, const char* text, bool byPosition) {
    std::uint32_t at;
    if (!Address(item, byPosition, &at)) return;
    std::uint32_t id = at;
    if (byPosition) {
        std::int32_t command = sys::GetMenuItemId(menu, static_cast<int>(at));
        if (command < 0) return;  // a sub-menu or no entry
        id = static_cast<std::uint32_t>(command);
    }
    if (Extended()) {
        sys::MenuItemInfo info;
        info.mask = sys::kMenuInfoText;
        info.text = text ? text : "";
        sys::SetMenuItemInfo(menu, id, false, info);
    } else {
        std::int32_t state = sys::GetMenuState(menu, id, sys::kMenuByCommand);
        if (state < 0) return;
        std::uint32_t flags = static_cast<std::uint32_t>(state) & 0xFF & ~sys::kMenuPopup;
        sys::ModifyMenuItem(menu, id, sys::kMenuByCommand | flags, id, text ? text : "");
    }
}

bool DeleteMenuEntry(sys::MenuHandle menu, std::int32_t item, bool byPosition) {
    std::uint32_t at;
    if (!Address(item, byPosition, &at)) return false;
    return sys::DeleteMenuItem(menu, at, PositionFlag(byPosition));
}

void EnableMenuEntries(sys::MenuHandle menu, std::int32_t item, bool enable, bool byPosition) {
    auto one = [&](std::uint32_t at, bool position) {
        if (Extended()) {
            sys::MenuItemInfo info;
            info.mask = sys::kMenuInfoState;
            if (!sys::GetMenuItemInfo(menu, at, position, info)) return;
            info.mask = sys::kMenuInfoState;
            info.state = enable ? (info.state & ~sys::kMenuStateGrayed) : (info.state | sys::kMenuStateGrayed);
            sys::SetMenuItemInfo(menu, at, position, info);
        } else {
            sys::EnableMenuItem(menu, at, PositionFlag(position) | (enable ? sys::kMenuEnabled : sys::kMenuGrayed));
        }
    };
    if (byPosition && item == 0) {
        for (std::int32_t i = CountMenuEntries(menu); i >= 1; --i) one(static_cast<std::uint32_t>(i - 1), true);
        return;
    }
    std::uint32_t at;
    if (!Address(item, byPosition, &at)) return;
    one(at, byPosition);
}

std::int32_t CountMenuEntries(sys::MenuHandle menu) {
    int count = sys::GetMenuItemCount(menu);
    if (count < 0) return 0;
    return count > 32767 ? 32767 : count;
}
