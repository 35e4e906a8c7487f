#include "shell/busy_cursor.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "system/window/messages.h"

namespace {

// The default timer: one waiting thread per armed request; cancel wakes it.
std::mutex gTimerMutex;
std::condition_variable gTimerWake;
std::thread gTimerThread;
std::uint64_t gTimerGeneration = 0;

void JoinTimerThread() {
    if (gTimerThread.joinable()) gTimerThread.join();
}

void ThreadCancel() {
    {
        std::lock_guard<std::mutex> lock(gTimerMutex);
        ++gTimerGeneration;
    }
    gTimerWake.notify_all();
    JoinTimerThread();
}

void ThreadStart(std::uint32_t delayMs, void (*fire)()) {
    ThreadCancel();
    std::uint64_t generation;
    {
        std::lock_guard<std::mutex> lock(gTimerMutex);
        generation = gTimerGeneration;
    }
    gTimerThread = std::thread([delayMs, fire, generation] {
        std::unique_lock<std::mutex> lock(gTimerMutex);
        bool cancelled = gTimerWake.wait_for(lock, std::chrono::milliseconds(delayMs),
                                             [generation] { return gTimerGeneration != generation; });
        if (!cancelled) fire();
    });
}

BusyTimer gTimer{ThreadStart, ThreadCancel};
bool gPending = false;
std::mutex gCursorMutex;  // the timer's thread and the interface thread both set the shape

void ShowWaitCursorFromTimer() {
    std::lock_guard<std::mutex> lock(gCursorMutex);
    sys::SetCursorShape(sys::LoadStandardCursor(sys::kCursorWait));
}

}  // namespace

void SetBusyTimer(const BusyTimer& timer) {
    if (gPending && gTimer.cancel) gTimer.cancel();
    gPending = false;
    gTimer = (timer.start && timer.cancel) ? timer : BusyTimer{ThreadStart, ThreadCancel};
}

bool IsBusyTimerPending() { return gPending; }

void SetCursorHandle(sys::CursorHandle cursor) {
    if (cursor != 0) {
        if (gPending) gTimer.cancel();
        gPending = false;
        std::lock_guard<std::mutex> lock(gCursorMutex);
        sys::SetCursorShape(cursor);
        return;
    }
    // Once fired the request stays pending, so further busy requests do nothing
    // until a real cursor is set.
    if (gPending) return;
    gPending = true;
    gTimer.start(kBusyCursorDelayMs, ShowWaitCursorFromTimer);
}

void StopBusyTimer() {
    if (gPending) gTimer.cancel();
    gPending = false;
    ThreadCancel();
}
