// The palette toggles and the keyboard shortcuts that open, step or close
// palettes and dialogs. DispatchMenuCommand offers every command to
// HandlePaletteShortcut before its own table; the commands that show or hide
// the tool and trap information palettes, the keys that step through the
// tools, switch between the Item and Content tools, turn the Usage dialog's
// tabs and close Find/Change are served here.
//
// The owner of each window installs its framework event callback with
// SetShortcutWindowCallback; the window is opened and closed through the
// framework, and its id is kept here while it is open.
#pragma once

#include <cstdint>

#include "ui/framework.h"

enum ShortcutWindow : std::int32_t {
    kShortcutToolPalette,
    kShortcutStyleSheetsPalette,
    kShortcutTrapInfoPalette,
    kShortcutListsPalette,
    kShortcutUsageDialog,
    kShortcutFindChangeDialog,
    kShortcutWindowCount
};

// Commands served here.
constexpr std::uint16_t kCommandToolPalette = 714;
constexpr std::uint16_t kCommandTrapInfoPalette = 719;
constexpr std::uint16_t kCommandNextTool = 29003;
constexpr std::uint16_t kCommandPreviousTool = 29004;
constexpr std::uint16_t kCommandItemOrContentTool = 29029;
constexpr std::uint16_t kCommandSelectAllPoints = 29030;
constexpr std::uint16_t kCommandUsageSecondTab = 29036;
constexpr std::uint16_t kCommandUsageFirstTab = 29037;
constexpr std::uint16_t kCommandCloseFindChange = 29039;

// Framework events the shortcuts send: bring forward or step (data1 0 the
// next tool, 1 the previous), and the tab request (data1 the tab index).
constexpr std::uint32_t kEventBringForward = 0x20000000;
constexpr std::uint32_t kEventTabRequest = 0x30000003;

// The callback a window is opened with; null removes it (the window is then
// never opened). Installing one for a palette also lets the start-up open it
// when the preferences mark it as shown.
void SetShortcutWindowCallback(ShortcutWindow window, DialogEventCallback callback);
DialogEventCallback GetShortcutWindowCallback(ShortcutWindow window);
// Opens the window with a creation parameter for its callback (nothing when
// it is open); false when it did not open.
bool OpenShortcutWindow(ShortcutWindow window, std::intptr_t parameter);
// The record the Usage dialog is opened with: the page (-1 the page used
// last) and the flags; the menu command and F2 pass flags 2.
struct UsageOpening {
    std::int32_t page;
    std::uint32_t flags;
};
constexpr std::uint32_t kUsageMenuFlags = 2;
// The framework window id while it is open, else 0.
std::uint32_t GetShortcutWindowId(ShortcutWindow window);

// -1 when the command is not one of these; otherwise the outcome flags:
// kShortcutUpdate queues the update broadcast, 0 does not.
constexpr std::int32_t kShortcutNotHandled = -1;
constexpr std::int32_t kShortcutUpdate = 2;
std::int32_t HandlePaletteShortcut(std::uint16_t command);

// show: opens the palette unless the preferences mark it shown already;
// otherwise closes it (its callback hears the close request first).
void ToggleToolPalette(bool show);
void ToggleStyleSheetsPalette(bool show);
void ToggleTrapInfoPalette(bool show);
void ToggleListsPalette(bool show);

// 1 opens Find/Change and brings it forward, 0 only brings an open one
// forward, -1 closes it.
void ShowFindChange(std::int16_t mode);
