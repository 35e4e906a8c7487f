#include "system/menu/menu_tracking.h"

#include <algorithm>
#include <map>

#include "system/controls/control_messages.h"
#include "system/controls/control_support.h"
#include "system/controls/dialog.h"
#include "system/menu/menu_internal.h"

namespace sys {

using namespace controls;

namespace {

constexpr int kCheckColumn = 18;   // room for the check mark
constexpr int kArrowColumn = 16;   // room for a sub-menu's arrow
constexpr int kShortcutGap = 20;
constexpr int kSeparatorHeight = 8;
constexpr uint32_t kMenuSelectClosed = 0xFFFF;

struct ItemBox {
    Rect r;  // client coordinates of the level's window (bar: window coordinates)
    int index = 0;
};

struct Level {
    MenuHandle menu = 0;
    WindowHandle window = 0;
    std::vector<ItemBox> boxes;
    int hot = -1;
    int labelWidth = 0;  // where the shortcut column starts, per column (simplified: widest label)
};

struct Tracker {
    WindowHandle owner = 0;
    std::vector<Level> levels;
    bool barMode = false;
    WindowHandle barWindow = 0;
    int barHot = -1;
    bool barOpen = false;  // the hot bar entry's pop-up is showing
    bool ended = false;
    bool chose = false;
    uint32_t chosen = 0;
    bool notify = true;
    Point mouse;  // where the mouse was last seen: only a move from there counts
};

Tracker*& Current() {
    static Tracker* current = nullptr;
    return current;
}

DrawObject MenuFont() { return DefaultInterfaceFont(); }

int TextHeight() {
    static int h = [] {
        DeviceContext dc = NewScreenInformationContext();
        if (!dc) return 13;
        DrawObject old = SelectDrawingObject(dc, MenuFont());
        int v = LineHeight(dc);
        SelectDrawingObject(dc, old);
        DeleteContext(dc);
        return v;
    }();
    return h;
}

int MeasureText(const std::string& text) {
    DeviceContext dc = NewScreenInformationContext();
    if (!dc) return static_cast<int>(text.size()) * 6;
    DrawObject old = SelectDrawingObject(dc, MenuFont());
    Rect r{0, 0, 2000, 100};
    DrawLabel(dc, text, r, kLabelSingleLine | kLabelCalcRect);
    SelectDrawingObject(dc, old);
    DeleteContext(dc);
    return r.Width();
}

LResult MenuWindowProcedure(WindowHandle w, uint32_t m, WParam wp, LParam lp);

void EnsureMenuClass() {
    if (GetWindowClassInfo(kMenuWindowClass, nullptr)) return;
    WindowClass c;
    c.name = kMenuWindowClass;
    c.procedure = MenuWindowProcedure;
    c.style = kClassStyleSaveBits | kClassStyleGlobalClass;
    c.background = ClassBackground::System(kColorMenu);
    RegisterWindowClass(c);
}

bool Selectable(const MenuEntry& e) { return !(e.type & kMenuSeparator); }
bool Enabled(const MenuEntry& e) { return !(e.state & (kMenuGrayed | kMenuDisabled)); }

void SendMenuSelect(Tracker& t, MenuHandle menu, int index) {
    if (!t.notify) return;
    MenuRecord* r = FindMenuRecord(menu);
    if (!r || index < 0 || index >= static_cast<int>(r->entries.size())) {
        SendWindowMessage(t.owner, kMessageMenuSelect, MakeLong(0, kMenuSelectClosed), 0);
        return;
    }
    const MenuEntry& e = r->entries[static_cast<size_t>(index)];
    uint32_t flags = (e.state | e.type | (e.subMenu ? kMenuPopup : 0) | kMenuHilite) & 0xFFFF;
    uint32_t item = e.subMenu ? static_cast<uint32_t>(index) : e.id;
    SendWindowMessage(t.owner, kMessageMenuSelect, MakeLong(item, flags), static_cast<LParam>(menu));
}

// Measures the entries of a pop-up (owner-drawn ones by their owner) and
// sets them in columns: at breaks, and where the screen's height runs out.
std::vector<ItemBox> Layout(Tracker& t, MenuHandle menu, int* width, int* height) {
    std::vector<ItemBox> boxes;
    MenuRecord* r = FindMenuRecord(menu);
    if (!r) return boxes;
    int screenHeight = GetSystemMetric(kMetricScreenHeight) - 8;
    struct Measured {
        int w, h;
    };
    std::vector<Measured> sizes;
    int maxLabel = 0, maxShortcut = 0;
    for (size_t i = 0; i < r->entries.size(); ++i) {
        const MenuEntry& e = r->entries[i];
        if (e.type & kMenuSeparator) {
            sizes.push_back({0, kSeparatorHeight});
            continue;
        }
        if (e.type & kMenuOwnerDraw) {
            MeasureItemRecord mr;
            mr.controlType = kOwnerDrawMenu;
            mr.itemId = e.id;
            mr.itemHeight = static_cast<uint32_t>(TextHeight() + 6);
            mr.itemData = e.itemData;
            SendWindowMessage(t.owner, kMessageMeasureItem, 0, reinterpret_cast<LParam>(&mr));
            sizes.push_back({static_cast<int>(std::min<uint32_t>(mr.itemWidth, 2000)) + kCheckColumn,
                             static_cast<int>(std::clamp<uint32_t>(mr.itemHeight, 1, 1000))});
            continue;
        }
        std::string label, shortcut;
        SplitMenuText(e.text, &label, &shortcut);
        maxLabel = std::max(maxLabel, MeasureText(label));
        if (!shortcut.empty()) maxShortcut = std::max(maxShortcut, MeasureText(shortcut));
        sizes.push_back({0, TextHeight() + 6});
    }
    int textWidth = kCheckColumn + maxLabel + (maxShortcut ? kShortcutGap + maxShortcut : 0) + kArrowColumn;
    int x = 2, y = 2, columnWidth = 0, tallest = 0;
    std::vector<size_t> columnStart{0};
    for (size_t i = 0; i < sizes.size(); ++i) {
        const MenuEntry& e = r->entries[i];
        int w = (e.type & kMenuOwnerDraw) ? sizes[i].w + kArrowColumn : textWidth;
        if (e.type & kMenuSeparator) w = 0;
        bool breakHere = i > 0 && ((e.type & (kMenuBreak | kMenuBarBreak)) || y + sizes[i].h > screenHeight);
        if (breakHere) {
            // Every entry of the finished column gets its widest width.
            for (size_t k = columnStart.back(); k < i; ++k) boxes[k].r.right = boxes[k].r.left + columnWidth;
            x += columnWidth + ((e.type & kMenuBarBreak) ? 4 : 0);
            tallest = std::max(tallest, y);
            y = 2;
            columnWidth = 0;
            columnStart.push_back(i);
        }
        columnWidth = std::max(columnWidth, w);
        boxes.push_back(ItemBox{Rect{x, y, x + w, y + sizes[i].h}, static_cast<int>(i)});
        y += sizes[i].h;
    }
    for (size_t k = columnStart.back(); k < boxes.size(); ++k) boxes[k].r.right = boxes[k].r.left + columnWidth;
    tallest = std::max(tallest, y);
    *width = x + columnWidth + 2;
    *height = tallest + 2;
    (void)maxLabel;
    return boxes;
}

Level* LevelOf(WindowHandle w) {
    Tracker* t = Current();
    if (!t) return nullptr;
    for (Level& l : t->levels)
        if (l.window == w) return &l;
    return nullptr;
}

void DrawCheck(DeviceContext dc, const Rect& r, ColorRef c) {
    int x = r.left + 4, y = r.top + r.Height() / 2 - 1;
    for (int i = 0; i < 2; ++i) {
        DrawLine(dc, x, y + i, x + 2, y + 2 + i, c);
        DrawLine(dc, x + 2, y + 2 + i, x + 7, y - 3 + i, c);
    }
}

void PaintLevel(WindowHandle w, Level& level) {
    Tracker* t = Current();
    PaintScope ps(w, MenuFont());
    DeviceContext dc = ps.dc();
    MenuRecord* r = FindMenuRecord(level.menu);
    if (!dc || !r || !t) return;
    Rect rc = GetClientRect(w);
    FillSolid(dc, rc, SystemColor(kColorMenu));
    DrawEdge3d(dc, rc, false, true);
    int labelRight = 0;
    for (const ItemBox& b : level.boxes) labelRight = std::max(labelRight, b.r.right);
    for (const ItemBox& b : level.boxes) {
        if (b.index >= static_cast<int>(r->entries.size())) continue;
        const MenuEntry& e = r->entries[static_cast<size_t>(b.index)];
        bool hot = b.index == level.hot;
        if (e.type & kMenuSeparator) {
            int y = b.r.top + kSeparatorHeight / 2 - 1;
            FillSolid(dc, Rect{b.r.left + 1, y, b.r.right - 1, y + 1}, SystemColor(kColorButtonShadow));
            FillSolid(dc, Rect{b.r.left + 1, y + 1, b.r.right - 1, y + 2}, SystemColor(kColorButtonHighlight));
            continue;
        }
        if (e.type & kMenuOwnerDraw) {
            DrawItemRecord rec;
            rec.controlType = kOwnerDrawMenu;
            rec.itemId = e.id;
            rec.itemAction = kOwnerDrawActionDrawEntire;
            rec.itemState = (hot ? kOwnerDrawStateSelected : 0) | ((e.state & kMenuGrayed) ? kOwnerDrawStateGrayed : 0) |
                            ((e.state & kMenuDisabled) ? kOwnerDrawStateDisabled : 0) |
                            ((e.state & kMenuChecked) ? kOwnerDrawStateChecked : 0);
            rec.item = level.menu;
            rec.dc = dc;
            rec.rect = b.r;
            rec.itemData = e.itemData;
            SendWindowMessage(t->owner, kMessageDrawItem, 0, reinterpret_cast<LParam>(&rec));
            continue;
        }
        ColorRef text = SystemColor(kColorMenuText);
        if (hot) {
            FillSolid(dc, b.r, SystemColor(kColorHighlight));
            text = SystemColor(kColorHighlightText);
        }
        bool enabled = Enabled(e);
        SetTextColor(dc, enabled ? text : SystemColor(kColorGrayText));
        std::string label, shortcut;
        bool rightAligned;
        SplitMenuText(e.text, &label, &shortcut, &rightAligned);
        Rect lr{b.r.left + kCheckColumn, b.r.top, b.r.right - kArrowColumn, b.r.bottom};
        uint32_t flags = kLabelSingleLine | kLabelVCenter | ((!enabled && !hot) ? kLabelDisabled : 0);
        DrawLabel(dc, label, lr, flags);
        if (!shortcut.empty()) {
            Rect sr{b.r.left + kCheckColumn, b.r.top, b.r.right - kArrowColumn, b.r.bottom};
            DrawLabel(dc, shortcut, sr, flags | kLabelRight | kLabelNoPrefix);
        }
        if (e.state & kMenuChecked) DrawCheck(dc, b.r, enabled ? text : SystemColor(kColorGrayText));
        if (e.subMenu) {
            int cx = b.r.right - 8, cy = (b.r.top + b.r.bottom) / 2;
            for (int i = 0; i < 4; ++i) FillSolid(dc, Rect{cx - 2 + i, cy - 3 + i, cx - 1 + i, cy + 4 - i}, text);
        }
    }
}

LResult MenuWindowProcedure(WindowHandle w, uint32_t m, WParam wp, LParam lp) {
    switch (m) {
        case kMessagePaint:
            if (Level* l = LevelOf(w)) PaintLevel(w, *l);
            else {
                PaintInfo info;
                BeginPaint(w, &info);
                EndPaint(w, info);
            }
            return 0;
        case kMessageMouseActivate: return kMouseNoActivate;
        case kMessageEraseBackground: return 1;
    }
    return DefaultWindowProcedure(w, m, wp, lp);
}

void RedrawLevel(const Level& l) {
    if (!l.window) return;
    InvalidateWindowRect(l.window, nullptr, false);
    UpdateWindow(l.window);
}

// Where the parent entry of a sub-menu is on the screen.
Rect EntryScreenRect(const Level& l, int index) {
    for (const ItemBox& b : l.boxes)
        if (b.index == index) {
            Point tl = ClientToScreen(l.window, Point{b.r.left, b.r.top});
            return Rect{tl.x, tl.y, tl.x + b.r.Width(), tl.y + b.r.Height()};
        }
    return Rect{};
}

bool OpenLevel(Tracker& t, MenuHandle menu, int positionInParent, const Rect& anchor, bool beside, uint32_t align) {
    if (!IsMenu(menu)) return false;
    SendWindowMessage(t.owner, kMessageInitMenuPopup, menu, MakeLong(static_cast<uint32_t>(std::max(0, positionInParent)), 0));
    if (t.ended || !IsMenu(menu)) return false;
    EnsureMenuClass();
    Level l;
    l.menu = menu;
    int width, height;
    l.boxes = Layout(t, menu, &width, &height);
    if (l.boxes.empty()) return false;
    int sw = GetSystemMetric(kMetricScreenWidth), sh = GetSystemMetric(kMetricScreenHeight);
    int x, y;
    if (beside) {
        x = anchor.right - 2;
        y = anchor.top - 2;
        if (x + width > sw) x = anchor.left - width + 2;  // no room on the right: open to the left
    } else {
        x = anchor.left;
        y = anchor.bottom;
        if (align & kTrackCenterAlign) x -= width / 2;
        else if (align & kTrackRightAlign) x -= width;
        if (align & kTrackVCenterAlign) y -= height / 2;
        else if (align & kTrackBottomAlign) y -= height;
    }
    if (y + height > sh) y = std::max(0, beside ? sh - height : anchor.top - height);
    x = std::clamp(x, 0, std::max(0, sw - width));
    y = std::max(0, y);
    l.window = CreateWindowWithClass(kExStyleTopmost | kExStyleToolWindow, kMenuWindowClass, "", kStylePopup, x, y, width,
                                     height, t.owner, 0, 0, nullptr);
    if (!l.window) return false;
    t.levels.push_back(l);
    SetWindowPosition(l.window, kInsertTopmost, 0, 0, 0, 0, kPosNoMove | kPosNoSize | kPosNoActivate | kPosShowWindow);
    RedrawLevel(t.levels.back());
    return true;
}

// The hot entry of a level shows as hilited in its state, so that the owner
// (answering a typed character) can tell where the menu's place is.
void MarkHot(MenuHandle menu, int index, bool hot) {
    MenuRecord* r = FindMenuRecord(menu);
    if (!r || index < 0 || index >= static_cast<int>(r->entries.size())) return;
    uint32_t& state = r->entries[static_cast<size_t>(index)].state;
    state = hot ? state | kMenuHilite : state & ~kMenuHilite;
}

void CloseLevelsFrom(Tracker& t, size_t from) {
    while (t.levels.size() > from) {
        WindowHandle w = t.levels.back().window;
        MarkHot(t.levels.back().menu, t.levels.back().hot, false);
        t.levels.pop_back();
        if (w && IsWindow(w)) DestroyWindow(w);
    }
}

void SetHot(Tracker& t, size_t level, int index) {
    if (level >= t.levels.size()) return;
    Level& l = t.levels[level];
    if (l.hot == index) return;
    MarkHot(l.menu, l.hot, false);
    l.hot = index;
    MarkHot(l.menu, l.hot, true);
    RedrawLevel(l);
    if (index >= 0) SendMenuSelect(t, l.menu, index);
}

const MenuEntry* EntryOf(const Level& l, int index) {
    MenuRecord* r = FindMenuRecord(l.menu);
    if (!r || index < 0 || index >= static_cast<int>(r->entries.size())) return nullptr;
    return &r->entries[static_cast<size_t>(index)];
}

// Opens the sub-menu of the hot entry of a level, if it has one.
void OpenHotSubMenu(Tracker& t, size_t level, bool selectFirst) {
    if (level >= t.levels.size()) return;
    Level& l = t.levels[level];
    const MenuEntry* e = EntryOf(l, l.hot);
    CloseLevelsFrom(t, level + 1);
    if (!e || !e->subMenu || !Enabled(*e)) return;
    MenuHandle sub = e->subMenu;
    Rect anchor = EntryScreenRect(l, l.hot);
    if (OpenLevel(t, sub, l.hot, anchor, true, 0) && selectFirst) {
        Level& nl = t.levels.back();
        for (const ItemBox& b : nl.boxes)
            if (const MenuEntry* ne = EntryOf(nl, b.index); ne && Selectable(*ne)) {
                SetHot(t, t.levels.size() - 1, b.index);
                break;
            }
    }
}

void Choose(Tracker& t, size_t level, int index) {
    if (level >= t.levels.size()) return;
    const MenuEntry* e = EntryOf(t.levels[level], index);
    if (!e || !Selectable(*e)) return;
    if (e->subMenu) {
        SetHot(t, level, index);
        OpenHotSubMenu(t, level, true);
        return;
    }
    if (!Enabled(*e)) return;  // greyed and disabled entries send nothing
    t.chosen = e->id;
    t.chose = true;
    t.ended = true;
}

// The level and entry under a screen point; level -1 when none.
int HitLevel(Tracker& t, Point screen, int* index) {
    for (int i = static_cast<int>(t.levels.size()) - 1; i >= 0; --i) {
        Level& l = t.levels[static_cast<size_t>(i)];
        if (!GetWindowRect(l.window).Contains(screen)) continue;
        Point p = ScreenToClient(l.window, screen);
        *index = -1;
        for (const ItemBox& b : l.boxes)
            if (b.r.Contains(p)) *index = b.index;
        return i;
    }
    return -1;
}

// ---- The bar ----

Rect BarRect(WindowHandle w) {
    Rect wr = GetWindowRect(w);
    const int top = GetMenuBarTop(w);
    return Rect{0, top, wr.Width(), top + GetSystemMetric(kMetricMenuHeight)};
}

std::vector<ItemBox> BarLayout(WindowHandle w) {
    std::vector<ItemBox> boxes;
    MenuRecord* r = FindMenuRecord(static_cast<MenuHandle>(GetWindowMenu(w)));
    if (!r) return boxes;
    Rect bar = BarRect(w);
    int x = 4;
    int help = -1;
    for (size_t i = 0; i < r->entries.size(); ++i) {
        const MenuEntry& e = r->entries[i];
        int width = (e.type & kMenuSeparator) ? 8 : MeasureText(e.text) + 14;
        if (e.type & kMenuHelp) help = static_cast<int>(i);
        boxes.push_back(ItemBox{Rect{x, bar.top + 1, x + width, bar.bottom - 1}, static_cast<int>(i)});
        x += width;
    }
    // The help entry and those after it stand at the right end.
    if (help >= 0) {
        int right = bar.right - 4;
        for (int i = static_cast<int>(boxes.size()) - 1; i >= help; --i) {
            int width = boxes[static_cast<size_t>(i)].r.Width();
            boxes[static_cast<size_t>(i)].r.left = std::max(boxes[static_cast<size_t>(i)].r.left, right - width);
            boxes[static_cast<size_t>(i)].r.right = boxes[static_cast<size_t>(i)].r.left + width;
            right = boxes[static_cast<size_t>(i)].r.left;
        }
    }
    return boxes;
}

void PaintBar(WindowHandle w, int hot, bool open) {
    MenuRecord* r = FindMenuRecord(static_cast<MenuHandle>(GetWindowMenu(w)));
    if (!r || !IsWindowVisible(w)) return;
    DeviceContext dc = static_cast<DeviceContext>(GetWholeWindowDeviceContext(w));
    if (!dc) return;
    DrawObject old = SelectDrawingObject(dc, MenuFont());
    SetBackgroundMode(dc, kBackgroundTransparent);
    Rect bar = BarRect(w);
    FillSolid(dc, bar, SystemColor(kColorMenu));
    for (const ItemBox& b : BarLayout(w)) {
        const MenuEntry& e = r->entries[static_cast<size_t>(b.index)];
        bool isHot = b.index == hot;
        if (isHot) DrawEdge3d(dc, b.r, open, false);
        SetTextColor(dc, Enabled(e) ? SystemColor(kColorMenuText) : SystemColor(kColorGrayText));
        Rect tr = b.r;
        if (isHot && open) tr = OffsetRect(tr, 1, 1);
        DrawLabel(dc, e.text, tr, kLabelSingleLine | kLabelVCenter | kLabelCenter | (Enabled(e) ? 0 : kLabelDisabled));
    }
    SelectDrawingObject(dc, old);
    ReleaseWindowDeviceContext(w, dc);
}

void SetBarHot(Tracker& t, int index, bool open) {
    MenuRecord* r = FindMenuRecord(static_cast<MenuHandle>(GetWindowMenu(t.barWindow)));
    if (!r) return;
    int n = static_cast<int>(r->entries.size());
    if (n == 0) return;
    index = ((index % n) + n) % n;
    bool changed = index != t.barHot || open != t.barOpen;
    CloseLevelsFrom(t, 0);
    t.barHot = index;
    t.barOpen = false;
    const MenuEntry& e = r->entries[static_cast<size_t>(index)];
    SendMenuSelect(t, static_cast<MenuHandle>(GetWindowMenu(t.barWindow)), index);
    if (open && e.subMenu && Enabled(e)) {
        Rect box;
        GetMenuBarItemRect(t.barWindow, index, &box);
        t.barOpen = OpenLevel(t, e.subMenu, index, box, false, 0);
        if (t.barOpen) {
            Level& nl = t.levels.back();
            for (const ItemBox& b : nl.boxes)
                if (const MenuEntry* ne = EntryOf(nl, b.index); ne && Selectable(*ne)) {
                    SetHot(t, 0, b.index);
                    break;
                }
        }
    }
    if (changed || true) PaintBar(t.barWindow, t.barHot, t.barOpen);
}

int BarItemAtPoint(WindowHandle w, Point screen) {
    Rect wr = GetWindowRect(w);
    Point p{screen.x - wr.left, screen.y - wr.top};
    for (const ItemBox& b : BarLayout(w))
        if (b.r.Contains(p)) return b.index;
    return -1;
}

// A character typed in a menu: the entry whose mnemonic it is, else the owner's answer.
void Mnemonic(Tracker& t, char32_t c) {
    if (t.levels.empty()) {
        if (!t.barMode) return;
        MenuRecord* r = FindMenuRecord(static_cast<MenuHandle>(GetWindowMenu(t.barWindow)));
        for (size_t i = 0; r && i < r->entries.size(); ++i)
            if (MenuMnemonic(r->entries[i].text) == (c >= U'a' && c <= U'z' ? c - 32 : c)) {
                SetBarHot(t, static_cast<int>(i), true);
                if (!r->entries[i].subMenu) Choose(t, 0, static_cast<int>(i));
                return;
            }
        MessageBeep(0);
        return;
    }
    size_t level = t.levels.size() - 1;
    Level& l = t.levels[level];
    MenuRecord* r = FindMenuRecord(l.menu);
    char32_t want = (c >= U'a' && c <= U'z') ? c - 32 : c;
    std::vector<int> matches;
    for (size_t i = 0; r && i < r->entries.size(); ++i)
        if (!(r->entries[i].type & kMenuOwnerDraw) && MenuMnemonic(r->entries[i].text) == want) matches.push_back(static_cast<int>(i));
    if (matches.empty()) {
        LResult answer = SendWindowMessage(t.owner, kMessageMenuChar, MakeLong(static_cast<uint32_t>(c), kMenuPopup),
                                           static_cast<LParam>(l.menu));
        uint32_t how = HighWord(static_cast<uint64_t>(answer));
        if (how == 2) Choose(t, level, LowWord(static_cast<uint64_t>(answer)));
        else if (how == 3) SetHot(t, level, LowWord(static_cast<uint64_t>(answer)));
        else MessageBeep(0);
        return;
    }
    if (matches.size() == 1) {
        Choose(t, level, matches[0]);
        return;
    }
    // Several entries share it: each press moves to the next.
    int next = matches[0];
    for (int m : matches)
        if (m > l.hot) {
            next = m;
            break;
        }
    SetHot(t, level, next);
}

void MoveHot(Tracker& t, size_t level, int step) {
    Level& l = t.levels[level];
    MenuRecord* r = FindMenuRecord(l.menu);
    if (!r || r->entries.empty()) return;
    int n = static_cast<int>(r->entries.size());
    int i = l.hot < 0 ? (step > 0 ? -1 : n) : l.hot;
    for (int k = 0; k < n; ++k) {
        i = ((i + step) % n + n) % n;
        if (Selectable(r->entries[static_cast<size_t>(i)])) {
            SetHot(t, level, i);
            return;
        }
    }
}

void HandleKey(Tracker& t, uint32_t key) {
    if (t.levels.empty() && !t.barMode) {
        t.ended = true;
        return;
    }
    size_t level = t.levels.empty() ? 0 : t.levels.size() - 1;
    switch (key) {
        case kKeyEscape:
            if (t.levels.size() > 1) {
                CloseLevelsFrom(t, t.levels.size() - 1);
                return;
            }
            if (t.barMode && t.barOpen) {
                CloseLevelsFrom(t, 0);
                t.barOpen = false;
                PaintBar(t.barWindow, t.barHot, false);
                return;
            }
            t.ended = true;
            return;
        case kKeyUp:
        case kKeyDown:
            if (t.levels.empty()) {
                if (t.barMode) SetBarHot(t, t.barHot, true);
                return;
            }
            MoveHot(t, level, key == kKeyDown ? 1 : -1);
            return;
        case kKeyRight: {
            if (!t.levels.empty()) {
                const MenuEntry* e = EntryOf(t.levels[level], t.levels[level].hot);
                if (e && e->subMenu) {
                    OpenHotSubMenu(t, level, true);
                    return;
                }
            }
            if (t.barMode) SetBarHot(t, t.barHot + 1, t.barOpen || !t.levels.empty());
            return;
        }
        case kKeyLeft:
            if (t.levels.size() > 1) {
                CloseLevelsFrom(t, t.levels.size() - 1);
                return;
            }
            if (t.barMode) SetBarHot(t, t.barHot - 1, t.barOpen || !t.levels.empty());
            return;
        case kKeyReturn:
            if (t.levels.empty()) {
                if (t.barMode) SetBarHot(t, t.barHot, true);
                return;
            }
            Choose(t, level, t.levels[level].hot);
            return;
        case kKeyMenu:
        case kKeyF10:
            t.ended = true;
            return;
        case kKeyF1: {
            // Help about the highlighted entry; the menu stays open.
            HelpInfo info;
            info.contextType = kHelpContextMenuItem;
            if (!t.levels.empty()) {
                const Level& l = t.levels.back();
                const MenuEntry* e = EntryOf(l, l.hot);
                info.controlId = e ? static_cast<int32_t>(e->subMenu ? l.hot : e->id) : 0;
                info.item = l.menu;
            } else if (t.barMode) {
                info.controlId = t.barHot;
                info.item = GetWindowMenu(t.barWindow);
            }
            info.mousePosition = GetCursorPosition();
            SendWindowMessage(t.owner, kMessageHelp, 0, reinterpret_cast<LParam>(&info));
            return;
        }
    }
}

void HandleMouse(Tracker& t, const QueuedMessage& m) {
    // A menu that opens under a resting mouse (from the keyboard) keeps its
    // highlight until the mouse really moves.
    bool move = m.message == kMessageMouseMove || m.message == kMessageNcMouseMove;
    if (move && m.point == t.mouse) return;
    t.mouse = m.point;
    int index = -1;
    int level = HitLevel(t, m.point, &index);
    bool down = m.message == kMessageLeftButtonDown || m.message == kMessageRightButtonDown ||
                m.message == kMessageNcLeftButtonDown || m.message == kMessageNcRightButtonDown;
    bool up = m.message == kMessageLeftButtonUp || m.message == kMessageRightButtonUp ||
              m.message == kMessageNcLeftButtonUp;
    if (level < 0) {
        int bar = t.barMode ? BarItemAtPoint(t.barWindow, m.point) : -1;
        if (bar >= 0) {
            if (down && bar == t.barHot && t.barOpen) {
                t.ended = true;  // a second press on the open entry closes the menu
                return;
            }
            if (down || (bar != t.barHot && t.barOpen)) SetBarHot(t, bar, true);
            return;
        }
        if (down) t.ended = true;
        return;
    }
    size_t lv = static_cast<size_t>(level);
    if (index != t.levels[lv].hot) {
        CloseLevelsFrom(t, lv + 1);
        SetHot(t, lv, index);
        if (index >= 0) OpenHotSubMenu(t, lv, false);
    } else if (index >= 0 && lv + 1 == t.levels.size()) {
        // The mouse comes to rest on an entry that is highlighted already
        // (a menu opens with its first entry so): its sub-menu opens as it
        // would for any other entry the mouse reaches.
        OpenHotSubMenu(t, lv, false);
    }
    if (up && index >= 0) Choose(t, lv, index);
}

bool IsMouseMessage(uint32_t m) {
    return (m >= kMessageMouseMove && m <= kMessageMiddleButtonDoubleClick) ||
           (m >= kMessageNcMouseMove && m <= kMessageNcRightButtonUp);
}

// The loop of a tracked menu; answers whether an entry was chosen.
void RunLoop(Tracker& t) {
    WindowHandle captureWindow = t.barMode ? t.barWindow : (t.levels.empty() ? 0 : t.levels[0].window);
    if (captureWindow) SetCaptureWindow(captureWindow);
    t.mouse = GetMessagePosition();  // where the mouse was as the menu was asked for
    bool quit = false;
    int quitCode = 0;
    while (!t.ended) {
        QueuedMessage m;
        if (!PeekWindowMessage(&m, 0, 0, 0, kPeekNoRemove)) {
            SendWindowMessage(t.owner, kMessageEnterIdle, kFilterMenu,
                              static_cast<LParam>(t.levels.empty() ? 0 : t.levels.back().window));
            if (t.ended) break;
        }
        int got = GetWindowMessage(&m);
        if (got <= 0) {
            quit = got == 0;
            quitCode = static_cast<int>(m.wParam);
            break;
        }
        if (CallMessageFilter(kFilterMenu, m)) continue;
        if (IsMouseMessage(m.message)) {
            HandleMouse(t, m);
            continue;
        }
        if (m.message == kMessageKeyDown || m.message == kMessageSysKeyDown) {
            HandleKey(t, static_cast<uint32_t>(m.wParam));
            if (m.wParam != kKeyMenu && m.wParam != kKeyF10) TranslateWindowMessage(m);
            continue;
        }
        if (m.message == kMessageChar || m.message == kMessageSysChar) {
            if (m.wParam >= 0x20) Mnemonic(t, static_cast<char32_t>(m.wParam));
            continue;
        }
        if (m.message == kMessageKeyUp || m.message == kMessageSysKeyUp) continue;
        DispatchWindowMessage(m);
        if (captureWindow && GetCaptureWindow() != captureWindow && IsWindow(captureWindow)) SetCaptureWindow(captureWindow);
    }
    if (captureWindow && GetCaptureWindow() == captureWindow) ReleaseCaptureWindow();
    if (quit) PostQuitMessage(quitCode);
}

void Finish(Tracker& t) {
    CloseLevelsFrom(t, 0);
    if (t.notify) SendWindowMessage(t.owner, kMessageMenuSelect, MakeLong(0, kMenuSelectClosed), 0);
    if (t.barMode) PaintBar(t.barWindow, -1, false);
}

}  // namespace

int MenuItemHeight() { return TextHeight() + 6; }

int32_t TrackPopupMenu(MenuHandle menu, uint32_t flags, int32_t x, int32_t y, WindowHandle owner) {
    if (!IsMenu(menu) || !IsWindow(owner) || Current()) return 0;
    Tracker t;
    t.owner = owner;
    t.notify = !(flags & kTrackNoNotify);
    Current() = &t;
    SendWindowMessage(owner, kMessageInitMenu, menu, 0);
    bool shown = OpenLevel(t, menu, 0, Rect{x, y, x, y}, false, flags);
    if (shown) RunLoop(t);
    Finish(t);
    Current() = nullptr;
    if (!shown) return 0;
    if (flags & kTrackReturnCommand) return t.chose ? static_cast<int32_t>(t.chosen) : 0;
    if (t.chose) PostWindowMessage(owner, kMessageCommand, MakeLong(t.chosen, 0), 0);
    return 1;
}

void EndMenuTracking() {
    if (Current()) {
        Current()->ended = true;
        PostWindowMessage(Current()->owner, kMessageNull);
    }
}

bool IsTrackingMenu() { return Current() != nullptr; }

void PaintMenuBar(WindowHandle window) {
    Tracker* t = Current();
    if (t && t->barMode && t->barWindow == window) PaintBar(window, t->barHot, t->barOpen);
    else PaintBar(window, -1, false);
}

void DrawMenuBar(WindowHandle window) { PaintMenuBar(window); }

bool GetMenuBarItemRect(WindowHandle window, int position, Rect* out) {
    for (const ItemBox& b : BarLayout(window))
        if (b.index == position) {
            Rect wr = GetWindowRect(window);
            *out = OffsetRect(b.r, wr.left, wr.top);
            return true;
        }
    return false;
}

int MenuBarItemAt(WindowHandle window, Point screen) { return BarItemAtPoint(window, screen); }

static bool TrackBar(WindowHandle window, int startItem, bool open) {
    if (Current() || !IsMenu(static_cast<MenuHandle>(GetWindowMenu(window)))) return false;
    Tracker t;
    t.owner = window;
    t.barMode = true;
    t.barWindow = window;
    Current() = &t;
    SendWindowMessage(window, kMessageInitMenu, GetWindowMenu(window), 0);
    SetBarHot(t, std::max(0, startItem), open);
    if (!t.ended) RunLoop(t);
    Finish(t);
    Current() = nullptr;
    if (t.chose) PostWindowMessage(window, kMessageCommand, MakeLong(t.chosen, 0), 0);
    return t.chose;
}

bool TrackMenuBar(WindowHandle window, Point screen) {
    int item = BarItemAtPoint(window, screen);
    if (item < 0) return false;
    return TrackBar(window, item, true);
}

MenuHandle GetSystemMenu(WindowHandle window) {
    static std::map<WindowHandle, MenuHandle> menus;
    if (!IsWindow(window) || (GetWindowStyle(window) & kStyleChild) || !(GetWindowStyle(window) & kStyleSysMenu))
        return 0;
    if (auto it = menus.find(window); it != menus.end() && IsMenu(it->second)) return it->second;
    const uint32_t style = GetWindowStyle(window);
    const MenuHandle menu = NewPopupMenu();
    if (style & (kStyleMinimizeBox | kStyleMaximizeBox)) AppendMenuItem(menu, kMenuString, kSysCommandRestore, "&Restore");
    if (style & kStyleMinimizeBox) AppendMenuItem(menu, kMenuString, kSysCommandMinimize, "Mi&nimize");
    if (style & kStyleMaximizeBox) AppendMenuItem(menu, kMenuString, kSysCommandMaximize, "Ma&ximize");
    if (style & (kStyleMinimizeBox | kStyleMaximizeBox)) AppendMenuItem(menu, kMenuSeparator, 0, "");
    AppendMenuItem(menu, kMenuString, kSysCommandClose, "&Close\tAlt+F4");
    menus[window] = menu;
    return menu;
}

bool TrackMenuBarKey(WindowHandle window, uint32_t key) {
    if (key == 0) return TrackBar(window, 0, false);
    if (key == ' ') {
        const MenuHandle menu = GetSystemMenu(window);
        if (!menu) return false;
        SendWindowMessage(window, kMessageInitMenuPopup, static_cast<WParam>(menu), MakeLong(0, 1));
        const Rect r = GetWindowRect(window);
        const uint32_t command = static_cast<uint32_t>(
            TrackPopupMenu(menu, kTrackReturnCommand | kTrackNoNotify, r.left, r.top + GetMenuBarTop(window), window));
        if (command) SendWindowMessage(window, kMessageSysCommand, command, 0);
        return true;
    }
    MenuRecord* r = FindMenuRecord(static_cast<MenuHandle>(GetWindowMenu(window)));
    char32_t want = (key >= 'a' && key <= 'z') ? key - 32 : key;
    for (size_t i = 0; r && i < r->entries.size(); ++i)
        if (MenuMnemonic(r->entries[i].text) == want) return TrackBar(window, static_cast<int>(i), true);
    MessageBeep(0);
    return false;
}

// ---- Accelerators ----------------------------------------------------------------

bool TranslateAcceleratorMessage(WindowHandle window, AcceleratorHandle table, const QueuedMessage& message) {
    if (!IsWindow(window) || !IsAcceleratorTable(table) || GetCaptureWindow()) return false;
    int modifiers = ((GetKeyState(kKeyShift) & 0x8000) ? 1 : 0) | ((GetKeyState(kKeyControl) & 0x8000) ? 2 : 0) |
                    ((GetKeyState(kKeyMenu) & 0x8000) ? 4 : 0);
    std::vector<AcceleratorEntry> entries = GetAcceleratorEntries(table);
    const AcceleratorEntry* e = MatchAccelerator(entries, message.message, message.wParam, modifiers);
    if (!e) return false;
    uint32_t command = e->command;
    MenuHandle bar = static_cast<MenuHandle>(GetWindowMenu(window));
    MenuHandle owner = 0;
    int position = -1;
    if (bar && !IsIconic(window) && FindMenuItem(bar, command, kMenuByCommand, &owner, &position)) {
        // The menus are prepared as opening them would, so that their
        // entries' states are current when the command is judged.
        SendWindowMessage(window, kMessageInitMenu, bar, 0);
        if (owner != bar) SendWindowMessage(window, kMessageInitMenuPopup, owner, MakeLong(static_cast<uint32_t>(position), 0));
        int32_t state = GetMenuState(bar, command, kMenuByCommand);
        if (state >= 0 && (state & (kMenuGrayed | kMenuDisabled))) return true;
    }
    SendWindowMessage(window, kMessageCommand, MakeLong(command, 1), 0);
    return true;
}

}  // namespace sys
