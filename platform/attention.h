// Drawing the user's attention to a window (a finished long job, a message
// from a peer): its caption flashes up to seven times and a sound plays.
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

std::int16_t StartAttentionNotice(const AttentionNotice* notice);
std::int16_t StopAttentionNotice(const AttentionNotice* notice);
// Flashes done for the current notice (the caption flashes while it counts).
int GetAttentionFlashCount();
