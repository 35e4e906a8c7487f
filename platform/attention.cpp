// The flash timer counts the caption flashes of one notice. There is no
// notification area or sound service on this system: the warning beep is
// the only sound, and named sounds are not played.
#include "platform/attention.h"

namespace {

constexpr std::uint32_t kFlashIntervalMs = 530;  // the caret blink interval
int gFlashCount = 0;
bool gTimerRunning = false;

void FlashTick(sys::WindowHandle window, std::uint32_t, std::uint64_t, std::uint32_t) {
    if (gFlashCount < kAttentionFlashes) {
        ++gFlashCount;
    } else {
        sys::KillWindowTimer(window, kAttentionFlashTimer);
        gTimerRunning = false;
    }
}

}  // namespace

std::int16_t StartAttentionNotice(const AttentionNotice* notice) {
    if (!notice) return 0;
    if (!gTimerRunning && sys::SetWindowTimer(notice->window, kAttentionFlashTimer, kFlashIntervalMs, FlashTick))
        gTimerRunning = true;
    gFlashCount = 0;
    if (notice->sound == kAttentionDefault) sys::MessageBeep(0x30);  // the warning beep
    return 0;
}

std::int16_t StopAttentionNotice(const AttentionNotice* notice) {
    if (!notice) return 0;
    sys::KillWindowTimer(notice->window, kAttentionFlashTimer);
    gTimerRunning = false;
    return 0;
}

int GetAttentionFlashCount() { return gFlashCount; }
