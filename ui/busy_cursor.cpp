#include "ui/busy_cursor.h"

#include <chrono>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <unistd.h>

#include "callbacks/callback_registry.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "system/window/messages.h"
#include "ui/framework_errors.h"

namespace {

// The default timer: one waiting thread, made at the first request and kept,
// for a paint arms it and disarms it each time and a thread apiece costs more
// than most paints. A request fires under the timer's lock, so that once
// cancel has returned the request it disarmed can no longer fire. The thread
// is woken only when it would otherwise sleep past the new deadline: a
// thread that wakes early for a request since cancelled or replaced finds
// the generation moved and waits again, which spares a paint the system
// calls of a wake-up at both ends.
struct TimerThread {
    using Clock = std::chrono::steady_clock;
    std::mutex mutex;
    std::condition_variable wake;
    std::thread thread;
    std::uint64_t generation = 0;
    bool armed = false;
    bool stopping = false;
    Clock::time_point deadline;
    Clock::time_point sleepsUntil = Clock::time_point::max();  // when the waiting thread wakes by itself
    void (*fire)() = nullptr;
    pid_t owner = 0;  // a forked child has no copy of the thread

    ~TimerThread() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        if (!thread.joinable()) return;
        if (owner == getpid()) thread.join();
        else thread.detach();
    }

    void Run() {
        std::unique_lock<std::mutex> lock(mutex);
        while (!stopping) {
            if (!armed) {
                sleepsUntil = Clock::time_point::max();
                wake.wait(lock);
                continue;
            }
            const std::uint64_t armedGeneration = generation;
            sleepsUntil = deadline;
            const bool changed = wake.wait_until(lock, deadline, [&] { return stopping || generation != armedGeneration; });
            if (changed) continue;
            armed = false;
            if (fire) fire();
        }
    }
};

TimerThread& Timer() {
    static TimerThread timer;
    return timer;
}

void ThreadCancel() {
    TimerThread& timer = Timer();
    // The thread, if it waits for the request, wakes at its deadline, finds
    // it cancelled and waits again: it need not be woken now.
    std::lock_guard<std::mutex> lock(timer.mutex);
    ++timer.generation;
    timer.armed = false;
}

void ThreadStart(std::uint32_t delayMs, void (*fire)()) {
    TimerThread& timer = Timer();
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(timer.mutex);
        ++timer.generation;
        timer.armed = true;
        timer.fire = fire;
        timer.deadline = TimerThread::Clock::now() + std::chrono::milliseconds(delayMs);
        if (timer.thread.joinable() && timer.owner != getpid()) timer.thread.detach();
        if (!timer.thread.joinable()) {
            timer.owner = getpid();
            timer.sleepsUntil = TimerThread::Clock::time_point::max();
            timer.thread = std::thread([&timer] { timer.Run(); });
        }
        wake = timer.deadline < timer.sleepsUntil;
    }
    if (wake) timer.wake.notify_all();
}

BusyTimer gTimer{ThreadStart, ThreadCancel};
bool gPending = false;
std::mutex gCursorMutex;  // the timer's thread and the interface thread both set the shape

void ShowWaitCursorFromTimer() {
    std::lock_guard<std::mutex> lock(gCursorMutex);
    sys::SetCursorShape(sys::LoadStandardCursor(sys::kCursorWait));
}

// Slot by slot: a system cursor (negative: its standard id) or a program cursor resource.
constexpr std::int32_t kCursorSources[kCursorTableSize] = {
    -static_cast<std::int32_t>(sys::kCursorArrow), -static_cast<std::int32_t>(sys::kCursorIBeam),
    -static_cast<std::int32_t>(sys::kCursorCross),
    1001, 1002, 1004, 1005, 1008, 1009, 1006, 1007, 1003, 1010, 1011, 1012,
    1029, 1013, 1014, 1015, 1016, 1017, 1018, 1025, 1019, 1020, 1022, 1023, 1024, 1026, 1027, 1028,
    -static_cast<std::int32_t>(sys::kCursorWait),
    1030, 1035, 1032, 1033, 1034,
    -static_cast<std::int32_t>(sys::kCursorHelp),
    1037, 1038, 1039, 1040, 1041, 1042, 1050, 1051, 1052};

constexpr FourCharCode kCursorType = 1;
constexpr FourCharCode kCursorGroupType = 12;

sys::CursorHandle gCursorTable[kCursorTableSize] = {};
bool gCursorLocked = false;

// The first image of a cursor group of the resource chain.
sys::CursorHandle LoadCursorResource(std::int16_t id) {
    Handle group = LoadResourceByType(kCursorGroupType, id);
    if (group == kNoHandle) return 0;
    std::int16_t imageId = -1;
    if (GetHandleSize(group) >= 6 + 14) {
        std::uint16_t raw = 0;
        std::memcpy(&raw, DerefHandleAs<const std::uint8_t>(group) + 6 + 12, 2);
        imageId = static_cast<std::int16_t>(raw);
    }
    ReleaseResourceHandle(group);
    Handle image = imageId < 0 ? kNoHandle : LoadResourceByType(kCursorType, imageId);
    if (image == kNoHandle) return 0;
    sys::CursorHandle cursor = sys::CreateCursorFromResource(DerefHandleAs<const std::uint8_t>(image),
                                                             static_cast<std::size_t>(GetHandleSize(image)));
    ReleaseResourceHandle(image);
    return cursor;
}

}  // namespace

sys::CursorHandle LoadProgramCursor(std::int16_t id) { return LoadCursorResource(id); }

void LoadCursorTable() {
    FreeCursorTable();
    for (int slot = 0; slot < kCursorTableSize; ++slot) {
        std::int32_t source = kCursorSources[slot];
        sys::CursorHandle cursor = source < 0 ? sys::LoadStandardCursor(static_cast<std::uint32_t>(-source))
                                              : LoadCursorResource(static_cast<std::int16_t>(source));
        gCursorTable[slot] = cursor != 0 ? cursor : sys::LoadStandardCursor(sys::kCursorArrow);
    }
}

void FreeCursorTable() {
    for (sys::CursorHandle& cursor : gCursorTable) {
        if (cursor != 0) sys::DestroyCursorShape(cursor);  // standard cursors stay
        cursor = 0;
    }
}

sys::CursorHandle GetTableCursor(std::int16_t id) {
    return id >= 0 && id < kCursorTableSize ? gCursorTable[id] : 0;
}

void SetCursorLock(bool locked) { gCursorLocked = locked; }
bool IsCursorLocked() { return gCursorLocked; }

void SetCursorById(std::int16_t id) {
    if (gCursorLocked) return;
    // The first module that takes the request may change the id or set its own cursor.
    if (IsCallbackSubscribed(kCallbackCursorRequest) > 0) {
        CursorRequestRecord request{{0, 0}, id, 0};
        DispatchModuleCallback(kTargetFirstEligible, kCallbackCursorRequest, &request);
        if (request.handled != 0) return;
        id = request.cursorId;
    }
    if (id < 0) {
        SetCursorHandle(0);
        return;
    }
    sys::CursorHandle cursor = GetTableCursor(id);
    // Before the table is loaded the first slots are the system's.
    if (cursor == 0) cursor = sys::LoadStandardCursor(id == kCursorIdWait ? sys::kCursorWait : sys::kCursorArrow);
    SetCursorHandle(cursor);
}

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
