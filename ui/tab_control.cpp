// Tab controls and their pages.
#include "ui/tab_control.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/control_resources.h"
#include "system/controls/control_messages.h"
#include "platform/memory.h"
#include "system/controls/dialog.h"
#include "system/controls/dialog_template.h"
#include "ui/cell_list.h"
#include "ui/control_handlers.h"
#include "ui/framework_errors.h"
#include "ui/framework_internal.h"


namespace {

struct Page {
    DialogEventCallback callback = nullptr;
    std::int16_t templateId = 0;
    std::intptr_t userData = 0;
    std::uint32_t window = 0;  // 0 until created
    bool shown = false;
    std::string title;
};

struct Tabs {
    std::uint32_t dialog = 0;
    std::int32_t item = 0;
    std::intptr_t userData = 0;
    std::vector<Page> pages;
    std::int32_t current = -1;
};

using Key = std::pair<std::uint32_t, std::int32_t>;
std::map<Key, Tabs> gTabs;
std::map<std::uint32_t, std::pair<Key, std::size_t>> gPageWindows;  // page window -> its tab control and index
const std::pair<Key, std::size_t>* gOpening = nullptr;

std::uint32_t Fail(std::uint32_t code) { return SetFrameworkError(code); }

Tabs* Find(std::int32_t item, std::uint32_t* error) {
    *error = 0;
    if (item == -1) {
        *error = Fail(kFrameworkBadArgument);
        return nullptr;
    }
    FrameworkWindowRecord* record = CurrentRecord();
    if (record == nullptr) {
        *error = Fail(kFrameworkNoWindow);
        return nullptr;
    }
    auto it = gTabs.find({record->id, item});
    if (it == gTabs.end()) {
        *error = Fail(kFrameworkNoControl);
        return nullptr;
    }
    return &it->second;
}

Page* PageOf(Tabs* tabs, std::int32_t page, std::uint32_t* error) {
    if (page < 0 || page >= static_cast<std::int32_t>(tabs->pages.size())) {
        *error = Fail(kFrameworkIndexOutOfRange);
        return nullptr;
    }
    return &tabs->pages[static_cast<std::size_t>(page)];
}

bool Alive(std::uint32_t window) { return window != 0 && FindRecord(window) != nullptr; }

bool IsTabStrip(sys::WindowHandle w) { return w != 0 && sys::GetWindowClassName(w) == sys::kTabControlClass; }

// The dialog item that shows the row of tabs, 0 when it is gone.
sys::WindowHandle StripOf(const Tabs& tabs) {
    const sys::WindowHandle dialog = GetFrameworkSystemWindow(tabs.dialog);
    const sys::WindowHandle w = dialog ? sys::GetDialogItem(dialog, static_cast<std::uint32_t>(tabs.item)) : 0;
    return IsTabStrip(w) ? w : 0;
}

// A template may give the tab control's place with any item (a static frame):
// the item is replaced by a tab strip of the same id, place, order and font.
sys::WindowHandle MakeTabStrip(sys::WindowHandle dialog, sys::WindowHandle item) {
    if (IsTabStrip(item)) return item;
    const sys::Rect r = sys::GetWindowRect(item);
    const sys::Point at = sys::ScreenToClient(dialog, {r.left, r.top});
    const std::uint32_t id = sys::GetWindowId(item);
    const std::uint32_t style = sys::kStyleChild | sys::kStyleClipSiblings | (sys::GetWindowStyle(item) & (sys::kStyleVisible | sys::kStyleDisabled));
    const sys::WindowHandle strip = sys::CreateWindowWithClass(0, sys::kTabControlClass, "", style, at.x, at.y, r.Width(),
                                                               r.Height(), dialog, id, 0, nullptr);
    if (!strip) return 0;
    sys::SendWindowMessage(strip, sys::kMessageSetFont, static_cast<sys::WParam>(sys::GetDialogFont(dialog)), 0);
    sys::SetWindowPosition(strip, item, 0, 0, 0, 0, sys::kPosNoMove | sys::kPosNoSize | sys::kPosNoActivate);
    sys::DestroyWindow(item);
    return strip;
}

// The page area of the strip, in the dialog's client coordinates.
sys::Rect PageArea(const Tabs& tabs) {
    const sys::WindowHandle dialog = GetFrameworkSystemWindow(tabs.dialog);
    const sys::WindowHandle item = sys::GetDialogItem(dialog, static_cast<std::uint32_t>(tabs.item));
    if (!item) return {};
    const sys::Rect r = sys::GetWindowRect(item);
    const sys::Point at = sys::ScreenToClient(dialog, {r.left, r.top});
    sys::Rect area{at.x, at.y, at.x + r.Width(), at.y + r.Height()};
    if (IsTabStrip(item)) {
        sys::Rect inner{0, 0, r.Width(), r.Height()};
        sys::SendWindowMessage(item, sys::kTabAdjustRect, 0, reinterpret_cast<sys::LParam>(&inner));
        area = sys::Rect{at.x + inner.left, at.y + inner.top, at.x + std::max(inner.left, inner.right),
                         at.y + std::max(inner.top, inner.bottom)};
    }
    return area;
}

// Every page event goes through here: the template query is answered by the
// page's own callback, and the page is then made a child of the dialog.
void PageCallback(DialogEventRecord* event) {
    std::uint32_t id = 0;
    GetCurrentWindowId(&id);
    auto it = gPageWindows.find(id);
    if (it == gPageWindows.end() && event->event == kEventTemplateQuery && gOpening) {
        gPageWindows[id] = *gOpening;
        it = gPageWindows.find(id);
    }
    if (it == gPageWindows.end()) return;
    const auto [key, index] = it->second;
    auto tabs = gTabs.find(key);
    if (tabs == gTabs.end() || index >= tabs->second.pages.size()) return;
    Page& page = tabs->second.pages[index];
    page.window = id;
    const DialogEventCallback callback = page.callback;
    if (callback) callback(event);
    if (event->event == kEventTemplateQuery) {
        auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
        if (answer->templateId == 0) answer->templateId = page.templateId;
        answer->kind = kWindowModeless;
        answer->parentWindowId = key.first;
        answer->positionFlags = 0;
        event->result = kEventHandled;
    }
    if (event->event == kEventWindowEnds) {
        gPageWindows.erase(id);
        auto again = gTabs.find(key);
        if (again != gTabs.end() && index < again->second.pages.size()) again->second.pages[index].window = 0;
    }
}

// Creates the page's window over the tab item; false when it could not be made.
bool CreatePage(Tabs& tabs, std::size_t index) {
    Page& page = tabs.pages[index];
    if (Alive(page.window)) return true;
    const std::pair<Key, std::size_t> opening{{tabs.dialog, tabs.item}, index};
    gOpening = &opening;
    std::uint32_t window = 0;
    const std::uint32_t e = OpenDialogFromCallback(PageCallback, page.userData, &window);
    gOpening = nullptr;
    if (e != 0 || window == 0) return false;
    auto it = gTabs.find(opening.first);
    if (it == gTabs.end()) return false;
    it->second.pages[index].window = window;
    // Laid over the page area below the row of tabs, above the strip.
    const sys::WindowHandle pane = GetFrameworkSystemWindow(window);
    // The dialog's Tab and Alt letters reach the page's controls as its own.
    if (pane)
        sys::SetWindowLongValue(pane, sys::kLongExStyle,
                                static_cast<std::int32_t>(sys::GetWindowExStyle(pane) | sys::kExStyleControlParent));
    const sys::Rect area = PageArea(tabs);
    if (pane && !area.IsEmpty()) {
        sys::MoveWindow(pane, area.left, area.top, area.Width(), area.Height(), true);
        sys::SetWindowPosition(pane, sys::kInsertTop, 0, 0, 0, 0, sys::kPosNoMove | sys::kPosNoSize | sys::kPosNoActivate);
    }
    return true;
}

void ShowPage(Page& page, bool show) {
    if (const sys::WindowHandle w = GetFrameworkSystemWindow(page.window))
        sys::ShowWindow(w, show ? sys::kShowNa : sys::kShowHide);
}

std::string TemplateCaption(std::int16_t templateId) {
    void* block = LoadDialogTemplate(templateId);
    if (block == nullptr) return {};
    sys::DialogTemplate dialog;
    const sys::DialogTemplateError parsed = sys::ParseDialogTemplate(
        static_cast<const std::uint8_t*>(block), static_cast<std::size_t>(GetPointerSize(block)), dialog);
    FreePointer(block);
    return parsed == sys::DialogTemplateError::kNone ? dialog.title : std::string();
}

// Asks a page to let go: its fields, then its validation event.
bool PageValidates(Page& page) {
    if (!Alive(page.window)) return true;
    PushCurrentWindow(page.window);
    std::int32_t refused = 0;
    ValidateCurrentDialog(&refused);
    PopCurrentWindow();
    return refused == 0;
}

std::int32_t Deliver(std::uint32_t window, std::uint32_t event, std::int32_t item, std::intptr_t d1, std::intptr_t d2) {
    std::int32_t result = 0;
    SendDialogEvent(window, event, item, d1, d2, &result);
    return result;
}

// Shows the page, creating it on first use; the page being left is asked
// first unless the user's click already asked it. The strip follows.
std::uint32_t SwitchPage(const Key& key, std::int32_t page, bool validate) {
    Tabs* tabs = &gTabs[key];
    if (page == tabs->current) return kFrameworkOk;
    if (tabs->current >= 0 && validate) {
        Page& old = tabs->pages[static_cast<std::size_t>(tabs->current)];
        if (!PageValidates(old)) return kFrameworkOk;  // the page keeps the selection
        tabs = &gTabs[key];
    }
    if (!CreatePage(*tabs, static_cast<std::size_t>(page))) return GetLastFrameworkError().code ? GetLastFrameworkError().code : Fail(kFrameworkNoWindow);
    tabs = &gTabs[key];
    bool focusWasOnPage = false;
    if (tabs->current >= 0) {
        Page& old = tabs->pages[static_cast<std::size_t>(tabs->current)];
        const sys::WindowHandle oldPane = GetFrameworkSystemWindow(old.window);
        const sys::WindowHandle focus = sys::GetFocusWindow();
        focusWasOnPage = oldPane && focus && (focus == oldPane || sys::IsChildWindow(oldPane, focus));
        ShowPage(old, false);
        if (Alive(old.window)) Deliver(old.window, 23, -1, 0, 0);
        tabs = &gTabs[key];
    }
    tabs->current = page;
    if (const sys::WindowHandle strip = StripOf(*tabs))
        if (sys::SendWindowMessage(strip, sys::kTabGetCurSel, 0, 0) != page)
            sys::SendWindowMessage(strip, sys::kTabSetCurSel, static_cast<sys::WParam>(page), 0);
    Page& now = tabs->pages[static_cast<std::size_t>(page)];
    ShowPage(now, true);
    now.shown = true;
    // The focus does not stay behind on a hidden page: it goes to the first
    // control of the page shown.
    if (const sys::WindowHandle pane = GetFrameworkSystemWindow(now.window); pane && focusWasOnPage) {
        if (const sys::WindowHandle first = sys::GetNextDialogTabItem(pane, 0, false)) sys::MoveDialogFocus(pane, first);
        else if (const sys::WindowHandle strip = StripOf(*tabs)) sys::SetFocusWindow(strip);
    }
    Deliver(now.window, 22, -1, 0, 0);
    return kFrameworkOk;
}

}  // namespace

std::uint32_t CreateTabControl(std::int32_t item, std::intptr_t userData) {
    ClearFrameworkError();
    if (item == -1) return Fail(kFrameworkBadArgument);
    FrameworkWindowRecord* record = CurrentRecord();
    if (record == nullptr) return Fail(kFrameworkNoWindow);
    const sys::WindowHandle itemWindow = CurrentItemWindow(item);
    if (itemWindow == 0) return Fail(kFrameworkNoControl);
    if (userData != kTabsHidden) {
        const sys::WindowHandle strip = MakeTabStrip(record->window, itemWindow);
        if (strip == 0) return Fail(kFrameworkMemoryShort);
        sys::SendWindowMessage(strip, sys::kTabDeleteAllItems, 0, 0);  // a tab control made again starts empty
    }
    for (auto it = gTabs.begin(); it != gTabs.end();)
        it = FindRecord(it->first.first) ? std::next(it) : gTabs.erase(it);
    Tabs& tabs = gTabs[{record->id, item}];
    tabs = Tabs{};
    tabs.dialog = record->id;
    tabs.item = item;
    tabs.userData = userData;
    return kFrameworkOk;
}

std::uint32_t AddTabPage(std::int32_t tabItem, DialogEventCallback callback, std::int32_t position,
                         std::int16_t templateId, std::intptr_t userData) {
    ClearFrameworkError();
    std::uint32_t e = 0;
    Tabs* tabs = Find(tabItem, &e);
    if (!tabs) return e;
    if (callback == nullptr) return Fail(kFrameworkBadArgument);
    const std::int32_t count = static_cast<std::int32_t>(tabs->pages.size());
    std::int32_t at;
    if (position == kPositionFirst) at = 0;
    else if (position == kPositionLast || position == -1 || position == count) at = count;
    else if (position >= 0 && position < count) at = position;
    else return Fail(kFrameworkIndexOutOfRange);
    Page page;
    page.callback = callback;
    page.templateId = templateId;
    page.userData = userData;
    page.title = TemplateCaption(templateId);
    tabs->pages.insert(tabs->pages.begin() + at, page);
    if (const sys::WindowHandle strip = StripOf(*tabs)) {
        sys::TabItemRecord tab;
        tab.mask = sys::kTabItemText;
        std::string text = tabs->pages[static_cast<std::size_t>(at)].title;
        tab.text = text.data();
        sys::SendWindowMessage(strip, sys::kTabInsertItem, static_cast<sys::WParam>(at), reinterpret_cast<sys::LParam>(&tab));
    }
    if (tabs->current >= at) ++tabs->current;
    // Page indexes of created pages moved.
    for (auto& [window, where] : gPageWindows)
        if (where.first == Key{tabs->dialog, tabItem} && static_cast<std::int32_t>(where.second) >= at) ++where.second;
    return kFrameworkOk;
}

std::uint32_t SelectTabPage(std::int32_t tabItem, std::int32_t page) {
    ClearFrameworkError();
    std::uint32_t e = 0;
    Tabs* tabs = Find(tabItem, &e);
    if (!tabs) return e;
    if (!PageOf(tabs, page, &e)) return e;
    return SwitchPage({tabs->dialog, tabItem}, page, true);
}

std::uint32_t GetTabPageWindow(std::int32_t tabItem, std::int32_t page, std::uint32_t* outWindow) {
    ClearFrameworkError();
    if (outWindow == nullptr) return Fail(kFrameworkBadArgument);
    std::uint32_t e = 0;
    Tabs* tabs = Find(tabItem, &e);
    if (!tabs) return e;
    Page* p = PageOf(tabs, page, &e);
    if (!p) return e;
    *outWindow = Alive(p->window) ? p->window : 0;
    return kFrameworkOk;
}

std::uint32_t GetCurrentTabPage(std::int32_t tabItem, std::int32_t* outPage, std::uint32_t* outWindow) {
    ClearFrameworkError();
    std::uint32_t e = 0;
    Tabs* tabs = Find(tabItem, &e);
    if (!tabs) return e;
    if (outPage) *outPage = tabs->current;
    if (outWindow)
        *outWindow = tabs->current >= 0 && Alive(tabs->pages[static_cast<std::size_t>(tabs->current)].window)
                         ? tabs->pages[static_cast<std::size_t>(tabs->current)].window
                         : 0;
    return kFrameworkOk;
}

std::uint32_t GetTabPageCount(std::int32_t tabItem, std::int32_t* outCount) {
    ClearFrameworkError();
    if (outCount == nullptr) return Fail(kFrameworkBadArgument);
    std::uint32_t e = 0;
    Tabs* tabs = Find(tabItem, &e);
    if (!tabs) return e;
    *outCount = static_cast<std::int32_t>(tabs->pages.size());
    return kFrameworkOk;
}

std::uint32_t SetTabPageTitle(std::int32_t tabItem, std::int32_t page, const char* title) {
    ClearFrameworkError();
    if (title == nullptr) return Fail(kFrameworkBadArgument);
    std::uint32_t e = 0;
    Tabs* tabs = Find(tabItem, &e);
    if (!tabs) return e;
    Page* p = PageOf(tabs, page, &e);
    if (!p) return e;
    p->title = title;
    if (const sys::WindowHandle strip = StripOf(*tabs)) {
        sys::TabItemRecord tab;
        tab.mask = sys::kTabItemText;
        std::string text = p->title;
        tab.text = text.data();
        sys::SendWindowMessage(strip, sys::kTabSetItem, static_cast<sys::WParam>(page), reinterpret_cast<sys::LParam>(&tab));
    }
    return kFrameworkOk;
}

std::uint32_t GetTabPageTitle(std::int32_t tabItem, std::int32_t page, char* buffer, std::int32_t size) {
    ClearFrameworkError();
    if (buffer == nullptr || size <= 0) return Fail(kFrameworkBadArgument);
    std::uint32_t e = 0;
    Tabs* tabs = Find(tabItem, &e);
    if (!tabs) return e;
    Page* p = PageOf(tabs, page, &e);
    if (!p) return e;
    const std::size_t n = std::min(p->title.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, p->title.data(), n);
    buffer[n] = '\0';
    return kFrameworkOk;
}

std::uint32_t SendEventToTabPages(std::int32_t tabItem, std::uint32_t selector, std::uint32_t event,
                                  std::int32_t item, std::intptr_t data1, std::intptr_t data2, std::int32_t* outAnswer) {
    ClearFrameworkError();
    std::uint32_t e = 0;
    Tabs* tabs = Find(tabItem, &e);
    if (!tabs) return e;
    const Key key{tabs->dialog, tabItem};
    std::vector<std::uint32_t> windows;
    for (const Page& p : tabs->pages)
        if (Alive(p.window) && ((selector & kAllTabPages) || p.shown)) windows.push_back(p.window);
    std::int32_t answer = 0;
    for (std::uint32_t w : windows) {
        if (!Alive(w)) continue;
        answer = Deliver(w, event, item, data1, data2);
        if (answer == kEventRefused) break;
    }
    if (outAnswer) *outAnswer = answer;
    return kFrameworkOk;
}

bool ValidateTabPagesOf(std::uint32_t dialogId) {
    std::vector<std::uint32_t> windows;
    for (const auto& [key, tabs] : gTabs)
        if (key.first == dialogId && tabs.current >= 0) windows.push_back(tabs.pages[static_cast<std::size_t>(tabs.current)].window);
    for (std::uint32_t w : windows) {
        if (!Alive(w)) continue;
        PushCurrentWindow(w);
        std::int32_t refused = 0;
        ValidateCurrentDialog(&refused);
        PopCurrentWindow();
        if (refused) return false;
    }
    return true;
}

bool HandOverToTabPages(std::uint32_t dialogId, std::uint32_t event) {
    std::vector<std::uint32_t> windows;
    for (const auto& [key, tabs] : gTabs)
        if (key.first == dialogId)
            for (const Page& p : tabs.pages)
                if (Alive(p.window)) windows.push_back(p.window);
    for (std::uint32_t w : windows)
        if (Alive(w) && Deliver(w, event, -1, 0, 0) == kEventRefused) return false;
    return true;
}

bool StepTabPage(std::uint32_t dialogId, bool forward) {
    // The keys usually arrive in a control of the page shown: they step the
    // tab control that holds the page.
    std::pair<Key, std::size_t> holder{};
    bool isPage = false;
    if (auto page = gPageWindows.find(dialogId); page != gPageWindows.end()) {
        holder = page->second;
        isPage = true;
    }
    for (auto& [key, tabs] : gTabs) {
        if (key.first != dialogId || tabs.pages.empty()) continue;
        isPage = false;
        break;
    }
    if (isPage && gTabs.count(holder.first)) dialogId = holder.first.first;
    for (auto& [key, tabs] : gTabs) {
        if (key.first != dialogId || tabs.pages.empty()) continue;
        if (isPage && key != holder.first) continue;
        if (tabs.userData == kTabsHidden) return false;  // its pages follow the dialog's own choice
        const std::int32_t count = static_cast<std::int32_t>(tabs.pages.size());
        const std::int32_t next = ((tabs.current < 0 ? 0 : tabs.current) + (forward ? 1 : count - 1)) % count;
        PushCurrentWindow(dialogId);
        SelectTabPage(key.second, next);
        PopCurrentWindow();
        return true;
    }
    return false;
}

bool HandleTabStripNotify(std::uint32_t dialogId, std::int32_t item, std::int32_t code, bool* refuse) {
    *refuse = false;
    auto it = gTabs.find({dialogId, item});
    if (it == gTabs.end() || (code != sys::kTabSelChanging && code != sys::kTabSelChange)) return false;
    const Key key = it->first;
    if (code == sys::kTabSelChanging) {
        // A page that refuses to let go keeps its tab.
        Tabs& tabs = it->second;
        if (tabs.current >= 0) *refuse = !PageValidates(tabs.pages[static_cast<std::size_t>(tabs.current)]);
        return true;
    }
    const sys::WindowHandle strip = StripOf(it->second);
    const std::int32_t page = strip ? static_cast<std::int32_t>(sys::SendWindowMessage(strip, sys::kTabGetCurSel, 0, 0)) : -1;
    if (page < 0 || page >= static_cast<std::int32_t>(it->second.pages.size())) return true;
    PushCurrentWindow(dialogId);
    SwitchPage(key, page, false);
    PopCurrentWindow();
    auto again = gTabs.find(key);
    // A page that could not be made leaves the strip on the page still shown.
    if (again != gTabs.end() && again->second.current != page && strip && sys::IsWindow(strip))
        sys::SendWindowMessage(strip, sys::kTabSetCurSel, static_cast<sys::WParam>(again->second.current), 0);
    return true;
}
