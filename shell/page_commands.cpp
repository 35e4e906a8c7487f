#include "shell/page_commands.h"

#include <vector>

#include "editing/master_view.h"
#include "model/document.h"
#include "model/master_pages.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "shell/command_dispatch.h"
#include "shell/document_menus.h"
#include "shell/menu_commands.h"
#include "shell/view_scrolling.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/current_event.h"
#include "ui/event_polling.h"
#include "ui/pending_error.h"

namespace {

// The first master page that is a user's; 1 and 2 are the blank masters.
constexpr std::uint16_t kFirstUserMaster = 3;
constexpr int kKeyF3 = sys::kKeyF1 + 2;
constexpr int kKeyF4 = sys::kKeyF1 + 3;

bool HaveDocument() {
    return CurrentDocument && CurrentDocumentSlot >= 0 && CurrentDocumentSlot < kClipboardDocumentSlot;
}

bool KeyDown(int key) { return (sys::GetKeyState(key) & 0x8000) != 0; }

void PageStep(std::uint16_t command, CommandOutcome*) {
    if (!HaveDocument()) return;
    const std::int32_t last = GetViewLastPageNumber();
    std::int32_t page = 1;
    switch (command) {
        case kCommandPreviousPage: page = GetCurrentPageIndex() - 1; break;
        case kCommandNextPage: page = GetCurrentPageIndex() + 1; break;
        case kCommandFirstPage: page = 1; break;
        default: page = last; break;
    }
    if (page >= 1 && page <= last) ScrollToPage(static_cast<std::int16_t>(-page));
}

// The masters the Display submenu lists after "Document", in its order.
std::vector<std::uint16_t> DisplayedMasters() {
    std::vector<std::uint16_t> masters;
    const std::int32_t users = CurrentDocument->settings.masterSpreadCount - 2;
    for (std::int32_t ordinal = 1; ordinal <= users; ordinal++)
        if (const std::uint16_t master = FindMasterByOrdinal(static_cast<std::uint8_t>(ordinal))) masters.push_back(master);
    return masters;
}

// The entry of the master shown (the one the submenu checks); -1 on the pages.
int ShownEntry(const std::vector<std::uint16_t>& masters) {
    if (!CurrentDocument->masterView) return -1;
    for (std::size_t i = 0; i < masters.size(); i++)
        if (masters[i] == CurrentDocument->shownMasterPage) return static_cast<int>(i);
    return -1;
}

void ShowMaster(std::uint16_t master) { SetMasterPageView(static_cast<std::int16_t>(master), true); }

// Shift+Ctrl+F4 the next master, Shift+Ctrl+F3 the previous, round the list.
void StepMaster(bool forward) {
    const std::vector<std::uint16_t> masters = DisplayedMasters();
    const int shown = ShownEntry(masters);
    if (shown < 0) {
        SystemBeep();
        return;
    }
    const int count = static_cast<int>(masters.size());
    const int next = forward ? (shown + 1) % count : (shown + count - 1) % count;
    if (next != shown) ShowMaster(masters[static_cast<std::size_t>(next)]);
}

// Shift+F4: from the pages to the current page's master and back.
void ToggleMaster() {
    if (CurrentDocument->masterView) {
        SetMasterPageView(0, true);
        return;
    }
    const PageEntry* page = FindPageEntry(GetCurrentPageIndex(), false);
    if (!page || page->master < kFirstUserMaster) {
        SystemBeep();
        return;
    }
    ShowMaster(page->master);
}

void DisplayCommand(std::uint16_t command, CommandOutcome*) {
    if (!HaveDocument()) return;
    const std::uint16_t keys = GetCurrentEvent().modifiers;
    const bool shift = keys & kModifierShift, control = keys & kModifierControl;
    if (shift && KeyDown(kKeyF4)) {
        if (control) StepMaster(true);
        else ToggleMaster();
        return;
    }
    if (shift && control && KeyDown(kKeyF3)) {
        StepMaster(false);
        return;
    }
    const std::int32_t entry = command - kCommandFirstDisplayEntry;
    if (entry == 0) {
        if (CurrentDocument->masterView) SetMasterPageView(0, true);
        else SystemBeep();
        return;
    }
    const std::uint16_t master = MasterIndexOfDisplayEntry(command);
    if (master == 0) return;
    if (CurrentDocument->masterView && CurrentDocument->shownMasterPage == master) SystemBeep();
    else ShowMaster(master);
}

}  // namespace

void RegisterPageCommands() {
    RegisterShellCommand(kCommandPreviousPage, kCommandLastPage, PageStep, false, true);
    RegisterShellCommand(kCommandFirstDisplayEntry, kCommandLastDisplayEntry, DisplayCommand, true, true);
}
