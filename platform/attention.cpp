// The flash timer counts the caption flashes of one notice, switching the
// caption between its two looks. The notification-area icon is kept as a
// record the shell shows. This system has one sound, the warning beep: a
// named sound plays it too, so that a notice that asks for a sound is heard.
#include "platform/attention.h"

#include <cstdio>
#include <string>

namespace {

constexpr std::uint32_t kFlashIntervalMs = 530;  // the caret blink interval
int gFlashCount = 0;
bool gTimerRunning = false;
sys::WindowHandle gFlashWindow = 0;
bool gNotificationIcons = false;
NotificationIcon gIcon{};
bool gIconShown = false;

void FlashTick(sys::WindowHandle window, std::uint32_t, std::uint64_t, std::uint32_t) {
    if (gFlashCount < kAttentionFlashes) {
        ++gFlashCount;
        sys::FlashWindowCaption(window, gFlashCount % 2 == 1);
    } else {
        sys::KillWindowTimer(window, kAttentionFlashTimer);
        gTimerRunning = false;
    }
}

bool HasIcon(const AttentionNotice& notice) { return notice.icon != 0; }

}  // namespace

void SetAttentionNotificationIcons(bool on) { gNotificationIcons = on; }

const NotificationIcon* GetAttentionNotificationIcon() { return gIconShown ? &gIcon : nullptr; }

std::int16_t StartAttentionNotice(const AttentionNotice* notice) {
    if (!notice) return 0;
    if (!gTimerRunning && sys::SetWindowTimer(notice->window, kAttentionFlashTimer, kFlashIntervalMs, FlashTick)) {
        gTimerRunning = true;
        gFlashWindow = notice->window;
    }
    gFlashCount = 0;
    if (gNotificationIcons && HasIcon(*notice)) {
        gIcon = NotificationIcon{};
        gIcon.window = notice->window;
        gIcon.iconId = notice->iconId;
        gIcon.notifyMessage = notice->notifyMessage;
        gIcon.icon = notice->icon;
        if (notice->icon == kAttentionDefault) {
            sys::WindowClass info;
            gIcon.icon = sys::GetWindowClassInfo(sys::GetWindowClassName(notice->window), &info) ? info.icon : 0;
        }
        const std::string tip = notice->tip ? notice->tip : sys::GetWindowText(notice->window);
        std::snprintf(gIcon.tip, sizeof gIcon.tip, "%s", tip.c_str());
        gIconShown = true;
    }
    if (notice->sound != 0) sys::MessageBeep(0x30);  // the warning beep, also for a named sound
    return 0;
}

std::int16_t StopAttentionNotice(const AttentionNotice* notice) {
    if (!notice) return 0;
    sys::KillWindowTimer(notice->window, kAttentionFlashTimer);
    gTimerRunning = false;
    sys::FlashWindowCaption(notice->window, false);
    if (gFlashWindow && gFlashWindow != notice->window) sys::FlashWindowCaption(gFlashWindow, false);
    gFlashWindow = 0;
    if (gNotificationIcons && HasIcon(*notice) && gIconShown && gIcon.window == notice->window &&
        gIcon.iconId == notice->iconId)
        gIconShown = false;
    return 0;
}

int GetAttentionFlashCount() { return gFlashCount; }
