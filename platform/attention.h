// Drawing the user's attention to a window (a finished long job, a message
// from a peer): its caption flashes up to seven times, a sound plays and,
// when the preference asks for it, an icon shows in the notification area.
// Used by the printing and book code and by plug-in modules.
#pragma once

#include <cstdint>

#include "system/window/window.h"

constexpr std::uint64_t kAttentionFlashTimer = 7622;
constexpr int kAttentionFlashes = 7;
constexpr std::uintptr_t kAttentionDefault = 0xFFFFFFFF;  // the class icon, the warning beep

struct AttentionNotice {
    sys::WindowHandle window;
    std::uint32_t notifyMessage;  // 0: none
    std::uint32_t reserved1;
    std::uintptr_t icon;          // 0: none; kAttentionDefault: the class's icon
    std::uintptr_t sound;         // 0: none; kAttentionDefault: the warning beep; else a sound name
    const char* tip;              // none: the window's title
    std::uint32_t reserved2;
    std::uint32_t iconId;
};

// The notification-area icon of the current notice, for the shell to show.
struct NotificationIcon {
    sys::WindowHandle window;
    std::uint32_t iconId;
    std::uint32_t notifyMessage;  // sent to the window for clicks on the icon; 0: none
    std::uintptr_t icon;          // the notice's icon, or its window class's
    char tip[65];                 // at most 64 characters
};
// The preference for notification-area icons (off until the settings turn it on).
void SetAttentionNotificationIcons(bool on);
// The icon shown, or none.
const NotificationIcon* GetAttentionNotificationIcon();

std::int16_t StartAttentionNotice(const AttentionNotice* notice);
std::int16_t StopAttentionNotice(const AttentionNotice* notice);
// Flashes done for the current notice (the caption flashes while it counts).
int GetAttentionFlashCount();
