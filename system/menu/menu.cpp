#include "system/menu/menu.h"

#include <unordered_map>
#include <unordered_set>

#include "system/controls/dialog_template.h"
#include "system/menu/menu_internal.h"

namespace sys {

namespace {

constexpr uint32_t kTypeBits = kMenuBitmap | kMenuBarBreak | kMenuBreak | kMenuOwnerDraw | kMenuSeparator | kMenuHelp;
constexpr uint32_t kStateBits = kMenuGrayed | kMenuDisabled | kMenuChecked | kMenuHilite | kMenuDefault;
// Sub-menus nest; a menu shared by several parents is fine, a loop is not
// followed past this depth.
constexpr int kMaxMenuDepth = 32;

std::unordered_map<MenuHandle, MenuRecord>& Menus() {
    static std::unordered_map<MenuHandle, MenuRecord> menus;
    return menus;
}
MenuHandle& NextHandle() {
    static MenuHandle next = 0x00A00001;
    return next;
}

MenuHandle NewMenuRecord(bool popup) {
    MenuHandle h = NextHandle()++;
    if (NextHandle() == 0) NextHandle() = 0x00A00001;
    MenuRecord r;
    r.popup = popup;
    Menus()[h] = std::move(r);
    return h;
}

bool FindByCommand(MenuHandle menu, uint32_t id, MenuHandle* owner, int* position, int depth) {
    if (depth > kMaxMenuDepth) return false;
    MenuRecord* r = FindMenuRecord(menu);
    if (!r) return false;
    for (size_t i = 0; i < r->entries.size(); ++i) {
        const MenuEntry& e = r->entries[i];
        if (e.subMenu) {
            if (FindByCommand(e.subMenu, id, owner, position, depth + 1)) return true;
            if (e.id == id && id != 0) {
                *owner = menu;
                *position = static_cast<int>(i);
                return true;
            }
        } else if (e.id == id) {
            *owner = menu;
            *position = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

MenuEntry* Locate(MenuHandle menu, uint32_t item, uint32_t flags, MenuHandle* ownerOut = nullptr,
                  int* positionOut = nullptr) {
    MenuHandle owner = 0;
    int position = -1;
    if (!FindMenuItem(menu, item, flags, &owner, &position)) return nullptr;
    if (ownerOut) *ownerOut = owner;
    if (positionOut) *positionOut = position;
    return &FindMenuRecord(owner)->entries[static_cast<size_t>(position)];
}

MenuEntry EntryFromFlags(uint32_t flags, uint64_t idOrSubMenu, std::string_view text, uint64_t itemData) {
    MenuEntry e;
    e.type = flags & kTypeBits;
    e.state = flags & kStateBits;
    if (flags & kMenuPopup) {
        e.subMenu = static_cast<MenuHandle>(idOrSubMenu);
        e.id = 0;
    } else {
        e.id = static_cast<uint32_t>(idOrSubMenu);
    }
    if (e.type & kMenuOwnerDraw) e.itemData = itemData;
    if (!(e.type & kMenuSeparator)) e.text = std::string(text);
    if (e.type & kMenuOwnerDraw) e.text = std::string(text);
    return e;
}

void DestroyRecursive(MenuHandle menu, std::unordered_set<MenuHandle>& seen) {
    if (!seen.insert(menu).second) return;
    auto it = Menus().find(menu);
    if (it == Menus().end()) return;
    std::vector<MenuHandle> subs;
    for (const MenuEntry& e : it->second.entries)
        if (e.subMenu) subs.push_back(e.subMenu);
    Menus().erase(it);
    for (MenuHandle s : subs) DestroyRecursive(s, seen);
}

// ---- Templates ----
class TemplateReader {
public:
    TemplateReader(const uint8_t* d, size_t n) : d_(d), n_(n) {}
    bool U16(uint16_t& v) {
        if (n_ - pos_ < 2) return false;
        v = static_cast<uint16_t>(d_[pos_] | (d_[pos_ + 1] << 8));
        pos_ += 2;
        return true;
    }
    bool Text(std::string& out) {
        std::u16string u;
        for (;;) {
            uint16_t c;
            if (!U16(c)) return false;
            if (c == 0) break;
            u.push_back(static_cast<char16_t>(c));
        }
        out = Utf16ToText(u);
        return true;
    }
    bool Skip(size_t k) {
        if (n_ - pos_ < k) return false;
        pos_ += k;
        return true;
    }

private:
    const uint8_t* d_;
    size_t n_;
    size_t pos_ = 0;
};

bool ReadLevel(TemplateReader& r, MenuHandle menu, int depth) {
    if (depth > kMaxMenuDepth) return false;
    for (;;) {
        uint16_t flags;
        if (!r.U16(flags)) return false;
        bool last = flags & kMenuEnd;
        uint32_t entryFlags = flags & ~kMenuEnd;
        if (flags & kMenuPopup) {
            std::string text;
            if (!r.Text(text)) return false;
            MenuHandle sub = NewMenuRecord(true);
            if (!AppendMenuItem(menu, entryFlags, sub, text)) {
                DestroyMenu(sub);
                return false;
            }
            if (!ReadLevel(r, sub, depth + 1)) return false;
        } else {
            uint16_t id;
            std::string text;
            if (!r.U16(id) || !r.Text(text)) return false;
            // An entry with no id, no text and no flags is a separator.
            if (id == 0 && text.empty() && (entryFlags & ~kMenuSeparator) == 0) entryFlags |= kMenuSeparator;
            AppendMenuItem(menu, entryFlags, id, text);
        }
        if (last) return true;
    }
}

}  // namespace

MenuRecord* FindMenuRecord(MenuHandle menu) {
    auto it = Menus().find(menu);
    return it == Menus().end() ? nullptr : &it->second;
}

MenuHandle NewMenuBar() { return NewMenuRecord(false); }
MenuHandle NewPopupMenu() { return NewMenuRecord(true); }

bool DestroyMenu(MenuHandle menu) {
    if (!IsMenu(menu)) return false;
    std::unordered_set<MenuHandle> seen;
    DestroyRecursive(menu, seen);
    return true;
}

bool IsMenu(MenuHandle menu) { return FindMenuRecord(menu) != nullptr; }

bool IsPopupMenu(MenuHandle menu) {
    MenuRecord* r = FindMenuRecord(menu);
    return r && r->popup;
}

bool FindMenuItem(MenuHandle menu, uint32_t item, uint32_t flags, MenuHandle* owner, int* position) {
    MenuRecord* r = FindMenuRecord(menu);
    if (!r) return false;
    if (flags & kMenuByPosition) {
        if (item >= r->entries.size()) return false;
        *owner = menu;
        *position = static_cast<int>(item);
        return true;
    }
    return FindByCommand(menu, item, owner, position, 0);
}

bool AppendMenuItem(MenuHandle menu, uint32_t flags, uint64_t idOrSubMenu, std::string_view text,
                    uint64_t itemData) {
    MenuRecord* r = FindMenuRecord(menu);
    if (!r) return false;
    if ((flags & kMenuPopup) && (!IsMenu(static_cast<MenuHandle>(idOrSubMenu)) || idOrSubMenu == menu)) return false;
    r->entries.push_back(EntryFromFlags(flags, idOrSubMenu, text, itemData));
    return true;
}

bool InsertMenuItem(MenuHandle menu, uint32_t item, uint32_t flags, uint64_t idOrSubMenu, std::string_view text,
                    uint64_t itemData) {
    if (!IsMenu(menu)) return false;
    if ((flags & kMenuPopup) && (!IsMenu(static_cast<MenuHandle>(idOrSubMenu)) || idOrSubMenu == menu)) return false;
    MenuHandle owner = menu;
    int position = -1;
    if (!FindMenuItem(menu, item, flags, &owner, &position)) {
        // A position past the end (or -1) appends; an unknown command fails.
        if (!(flags & kMenuByPosition)) return false;
        owner = menu;
        position = -1;
    }
    MenuRecord* r = FindMenuRecord(owner);
    MenuEntry e = EntryFromFlags(flags & ~kMenuByPosition, idOrSubMenu, text, itemData);
    if (position < 0) r->entries.push_back(std::move(e));
    else r->entries.insert(r->entries.begin() + position, std::move(e));
    return true;
}

bool ModifyMenuItem(MenuHandle menu, uint32_t item, uint32_t flags, uint64_t idOrSubMenu, std::string_view text,
                    uint64_t itemData) {
    MenuEntry* e = Locate(menu, item, flags);
    if (!e) return false;
    if ((flags & kMenuPopup) && !IsMenu(static_cast<MenuHandle>(idOrSubMenu))) return false;
    MenuEntry n = EntryFromFlags(flags & ~kMenuByPosition, idOrSubMenu, text, itemData);
    // A sub-menu that the entry no longer opens is destroyed, as it would be
    // by deleting the entry.
    if (e->subMenu && e->subMenu != n.subMenu) {
        MenuHandle old = e->subMenu;
        *e = std::move(n);
        DestroyMenu(old);
    } else {
        *e = std::move(n);
    }
    return true;
}

bool RemoveMenuItem(MenuHandle menu, uint32_t item, uint32_t flags) {
    MenuHandle owner;
    int position;
    if (!FindMenuItem(menu, item, flags, &owner, &position)) return false;
    MenuRecord* r = FindMenuRecord(owner);
    r->entries.erase(r->entries.begin() + position);
    return true;
}

bool DeleteMenuItem(MenuHandle menu, uint32_t item, uint32_t flags) {
    MenuHandle owner;
    int position;
    if (!FindMenuItem(menu, item, flags, &owner, &position)) return false;
    MenuRecord* r = FindMenuRecord(owner);
    MenuHandle sub = r->entries[static_cast<size_t>(position)].subMenu;
    r->entries.erase(r->entries.begin() + position);
    if (sub) DestroyMenu(sub);
    return true;
}

int32_t EnableMenuItem(MenuHandle menu, uint32_t item, uint32_t flags) {
    MenuEntry* e = Locate(menu, item, flags);
    if (!e) return -1;
    int32_t previous = static_cast<int32_t>(e->state & (kMenuGrayed | kMenuDisabled));
    e->state = (e->state & ~(kMenuGrayed | kMenuDisabled)) | (flags & (kMenuGrayed | kMenuDisabled));
    return previous;
}

int32_t CheckMenuItem(MenuHandle menu, uint32_t item, uint32_t flags) {
    MenuEntry* e = Locate(menu, item, flags);
    if (!e) return -1;
    int32_t previous = static_cast<int32_t>(e->state & kMenuChecked);
    e->state = (e->state & ~kMenuChecked) | (flags & kMenuChecked);
    return previous;
}

int32_t GetMenuState(MenuHandle menu, uint32_t item, uint32_t flags) {
    MenuEntry* e = Locate(menu, item, flags);
    if (!e) return -1;
    uint32_t v = e->state | e->type;
    if (e->subMenu) {
        int n = GetMenuItemCount(e->subMenu);
        v = (v & 0xFF) | kMenuPopup | (static_cast<uint32_t>(n < 0 ? 0 : (n > 255 ? 255 : n)) << 8);
        v |= (e->state | e->type) & ~0xFFFFu;
    }
    return static_cast<int32_t>(v);
}

int32_t GetMenuItemId(MenuHandle menu, int position) {
    MenuRecord* r = FindMenuRecord(menu);
    if (!r || position < 0 || static_cast<size_t>(position) >= r->entries.size()) return -1;
    const MenuEntry& e = r->entries[static_cast<size_t>(position)];
    return e.subMenu ? -1 : static_cast<int32_t>(e.id);
}

MenuHandle GetSubMenu(MenuHandle menu, int position) {
    MenuRecord* r = FindMenuRecord(menu);
    if (!r || position < 0 || static_cast<size_t>(position) >= r->entries.size()) return 0;
    return r->entries[static_cast<size_t>(position)].subMenu;
}

int GetMenuItemCount(MenuHandle menu) {
    MenuRecord* r = FindMenuRecord(menu);
    return r ? static_cast<int>(r->entries.size()) : -1;
}

std::string GetMenuString(MenuHandle menu, uint32_t item, uint32_t flags, bool* found) {
    MenuEntry* e = Locate(menu, item, flags);
    if (found) *found = e != nullptr;
    return e ? e->text : std::string();
}

bool GetMenuItemInfo(MenuHandle menu, uint32_t item, bool byPosition, MenuItemInfo& info) {
    MenuEntry* e = Locate(menu, item, byPosition ? kMenuByPosition : kMenuByCommand);
    if (!e) return false;
    if (info.mask & kMenuInfoState) info.state = e->state;
    if (info.mask & kMenuInfoId) info.id = e->id;
    if (info.mask & kMenuInfoSubMenu) info.subMenu = e->subMenu;
    if (info.mask & kMenuInfoData) info.itemData = e->itemData;
    if (info.mask & kMenuInfoType) info.type = e->type;
    if (info.mask & (kMenuInfoType | kMenuInfoText)) info.text = e->text;
    return true;
}

bool SetMenuItemInfo(MenuHandle menu, uint32_t item, bool byPosition, const MenuItemInfo& info) {
    MenuEntry* e = Locate(menu, item, byPosition ? kMenuByPosition : kMenuByCommand);
    if (!e) return false;
    if ((info.mask & kMenuInfoSubMenu) && info.subMenu && !IsMenu(info.subMenu)) return false;
    if (info.mask & kMenuInfoState) e->state = info.state & kStateBits;
    if (info.mask & kMenuInfoId) e->id = info.id;
    if (info.mask & kMenuInfoSubMenu) e->subMenu = info.subMenu;
    if (info.mask & kMenuInfoData) e->itemData = info.itemData;
    if (info.mask & kMenuInfoType) {
        e->type = info.type & kTypeBits;
        e->text = info.text;
    }
    if (info.mask & kMenuInfoText) e->text = info.text;
    return true;
}

bool InsertMenuItemInfo(MenuHandle menu, uint32_t item, bool byPosition, const MenuItemInfo& info) {
    if (!IsMenu(menu)) return false;
    if ((info.mask & kMenuInfoSubMenu) && info.subMenu && (!IsMenu(info.subMenu) || info.subMenu == menu)) return false;
    MenuHandle owner = menu;
    int position = -1;
    if (!FindMenuItem(menu, item, byPosition ? kMenuByPosition : kMenuByCommand, &owner, &position)) {
        if (!byPosition) return false;
        owner = menu;
        position = -1;
    }
    MenuEntry e;
    if (info.mask & kMenuInfoState) e.state = info.state & kStateBits;
    if (info.mask & kMenuInfoId) e.id = info.id;
    if (info.mask & kMenuInfoSubMenu) e.subMenu = info.subMenu;
    if (info.mask & kMenuInfoData) e.itemData = info.itemData;
    if (info.mask & kMenuInfoType) e.type = info.type & kTypeBits;
    if (info.mask & (kMenuInfoType | kMenuInfoText)) e.text = info.text;
    MenuRecord* r = FindMenuRecord(owner);
    if (position < 0) r->entries.push_back(std::move(e));
    else r->entries.insert(r->entries.begin() + position, std::move(e));
    return true;
}

MenuHandle LoadMenuFromTemplate(const uint8_t* data, size_t size, bool asPopup) {
    if (!data) return 0;
    TemplateReader r(data, size);
    uint16_t version, headerSize;
    if (!r.U16(version) || !r.U16(headerSize) || version != 0 || !r.Skip(headerSize)) return 0;
    MenuHandle menu = NewMenuRecord(asPopup);
    if (!ReadLevel(r, menu, 0)) {
        DestroyMenu(menu);
        return 0;
    }
    return menu;
}

char32_t MenuMnemonic(std::string_view text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        unsigned char c = static_cast<unsigned char>(text[i + 1]);
        if (c < 0x80) return static_cast<char32_t>(c >= 'a' && c <= 'z' ? c - 32 : c);
        std::u16string u = TextToUtf16(text.substr(i + 1, 1));
        char32_t v = u.empty() ? 0 : u[0];
        if (v >= 0xE0 && v <= 0xFE && v != 0xF7) v -= 32;  // Latin-1 letters
        return v;
    }
    return 0;
}

void SplitMenuText(std::string_view text, std::string* label, std::string* shortcut, bool* rightAligned) {
    size_t cut = text.find_first_of("\t\x08");
    if (label) *label = std::string(text.substr(0, cut));
    if (shortcut) *shortcut = cut == std::string_view::npos ? std::string() : std::string(text.substr(cut + 1));
    if (rightAligned) *rightAligned = cut != std::string_view::npos && text[cut] == '\x08';
}

size_t CountMenus() { return Menus().size(); }

void ResetMenus() { Menus().clear(); }

}  // namespace sys
