// Sending, posting and taking messages; timers; the clock; waiting.
#include <algorithm>
#include <cerrno>
#include <ctime>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "system/display/display.h"
#include "system/window/window_internal.h"

namespace sys {
namespace detail {

static int WakeDescriptor() {
    static int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return fd;
}

void WakeQueue() {
    uint64_t one = 1;
    ssize_t ignored = write(WakeDescriptor(), &one, sizeof one);
    (void)ignored;
}

static void DrainWake() {
    uint64_t v;
    while (read(WakeDescriptor(), &v, sizeof v) > 0) {
    }
}

uint64_t NowMs() {
    auto& s = State();
    if (s.manualClock) return s.manualNow;
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

void ForgetWindowInQueue(WindowHandle window) {
    auto& s = State();
    std::lock_guard<std::mutex> lock(s.postLock);
    s.posted.erase(std::remove_if(s.posted.begin(), s.posted.end(),
                                  [window](const QueuedMessage& m) { return m.window == window; }),
                   s.posted.end());
}

static bool Passes(const QueuedMessage& m, WindowHandle filter, uint32_t first, uint32_t last) {
    if (filter == 0xFFFFFFFF) {
        if (m.window != 0) return false;
    } else if (filter != 0 && m.window != filter && !IsChildWindow(filter, m.window)) {
        return false;
    }
    if (first == 0 && last == 0) return true;
    return m.message >= first && m.message <= last;
}

static bool RangeHas(uint32_t message, uint32_t first, uint32_t last) {
    return (first == 0 && last == 0) || (message >= first && message <= last);
}

// Depth first, parents before children: the first window that needs painting.
// Siblings go from the bottom of the z-order up, so that where they overlap
// the upper one paints last and stays in front.
static WindowRecord* FindPaintable(WindowHandle h, WindowHandle filter) {
    WindowRecord* w = Find(h);
    if (!w || !(w->style & kStyleVisible)) return nullptr;
    bool inFilter = filter == 0 || filter == h || IsChildWindow(filter, h);
    if (w->frameDirty && IsWindowVisible(h)) DrawWindowFrame(*w);
    if (inFilter && !w->update.empty()) return w;
    for (auto c = w->children.rbegin(); c != w->children.rend(); ++c)
        if (WindowRecord* found = FindPaintable(*c, filter)) return found;
    return nullptr;
}

static WindowRecord* NextPaint(WindowHandle filter) {
    for (WindowHandle t : State().topLevels)
        if (WindowRecord* w = FindPaintable(t, filter)) return w;
    return nullptr;
}

static TimerRecord* NextDueTimer(WindowHandle filter, uint64_t now) {
    TimerRecord* best = nullptr;
    for (TimerRecord& t : State().timers) {
        if (t.due > now) continue;
        if (filter == 0xFFFFFFFF ? t.window != 0 : (filter != 0 && t.window != filter && !IsChildWindow(filter, t.window)))
            continue;
        if (!best || t.due < best->due) best = &t;
    }
    return best;
}

static bool Take(QueuedMessage* out, WindowHandle filter, uint32_t first, uint32_t last, bool remove) {
    auto& s = State();
    CurrentDisplay().PollInput();
    {
        std::lock_guard<std::mutex> lock(s.postLock);
        for (auto it = s.posted.begin(); it != s.posted.end(); ++it) {
            if (!Passes(*it, filter, first, last)) continue;
            *out = *it;
            if (remove) s.posted.erase(it);
            return true;
        }
    }
    if (TakeInputMessage(out, filter, first, last, remove)) return true;
    if (s.quitPending && RangeHas(kMessageQuit, first, last) && filter != 0xFFFFFFFE) {
        *out = QueuedMessage{};
        out->message = kMessageQuit;
        out->wParam = static_cast<WParam>(s.quitCode);
        out->time = GetTickCount();
        out->point = s.cursor;
        if (remove) s.quitPending = false;
        return true;
    }
    if (RangeHas(kMessagePaint, first, last) && filter != 0xFFFFFFFF) {
        if (WindowRecord* w = NextPaint(filter)) {
            *out = QueuedMessage{w->handle, kMessagePaint, 0, 0, GetTickCount(), s.cursor};
            return true;  // a paint stays until the window is validated
        }
    }
    if (RangeHas(kMessageTimer, first, last)) {
        uint64_t now = NowMs();
        if (TimerRecord* t = NextDueTimer(filter, now)) {
            *out = QueuedMessage{t->window, kMessageTimer, t->id, reinterpret_cast<LParam>(t->procedure),
                                 static_cast<uint32_t>(now), s.cursor};
            if (remove) t->due = now + std::max<uint32_t>(t->period, 1);
            return true;
        }
    }
    return false;
}

static int64_t NextTimerDelay() {
    auto& s = State();
    if (s.timers.empty()) return -1;
    uint64_t now = NowMs();
    uint64_t due = UINT64_MAX;
    for (const TimerRecord& t : s.timers) due = std::min(due, t.due);
    return due <= now ? 0 : static_cast<int64_t>(due - now);
}

static bool ReadyFor(uint32_t kinds) {
    auto& s = State();
    CurrentDisplay().PollInput();
    {
        std::lock_guard<std::mutex> lock(s.postLock);
        if ((kinds & kQueuePostMessage) && !s.posted.empty()) return true;
    }
    if ((kinds & kQueuePostMessage) && s.quitPending) return true;
    if (InputWaiting(kinds)) return true;
    if ((kinds & kQueuePaint) && NextPaint(0)) return true;
    if ((kinds & kQueueTimer) && NextDueTimer(0, NowMs())) return true;
    return false;
}

static void RunWaitSources(const std::vector<pollfd>& fds) {
    auto sources = State().waitSources;
    for (const pollfd& p : fds) {
        if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
        for (const WaitSource& w : sources)
            if (w.fd == p.fd && w.callback) w.callback(w.data);
    }
}

// Whatever was drawn outside a paint goes to the screen before the loop waits.
static void FlushDrawing() {
    if (auto flush = State().drawingHooks.flush) flush();
}

// A loop that polls instead of waiting (a drag tracked with the button held)
// draws between messages and never waits: what it drew goes to the screen as
// it polls, at most once a frame, however often it polls.
static void FlushDrawingWhilePolling() {
    constexpr uint64_t kFrameMs = 16;
    static uint64_t last = 0;
    // Polled once for every item a paint draws: the coarse clock (a few
    // milliseconds fine) is plenty for a 16 ms frame, and far cheaper.
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    const uint64_t now = static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
    if (now - last < kFrameMs) return;
    last = now;
    FlushDrawing();
}

// One wait: for native input, the wake descriptor or a wait source.
static void BlockOnce(int timeoutMs) {
    auto& s = State();
    FlushDrawing();
    std::vector<int> fds{WakeDescriptor()};
    for (const WaitSource& w : s.waitSources) fds.push_back(w.fd);
    CurrentDisplay().WaitForInput(timeoutMs, fds);
    std::vector<pollfd> polls;
    for (int fd : fds) polls.push_back(pollfd{fd, POLLIN, 0});
    if (poll(polls.data(), polls.size(), 0) > 0) {
        DrainWake();
        RunWaitSources(polls);
    }
}

}  // namespace detail

using namespace detail;

LResult CallWindowProcedure(WindowProcedure procedure, WindowHandle window, uint32_t message, WParam wParam,
                            LParam lParam) {
    if (!procedure) return 0;
    return procedure(window, message, wParam, lParam);
}

LResult SendWindowMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
    WindowRecord* w = Find(window);
    if (!w || !w->procedure) return 0;
    return w->procedure(window, message, wParam, lParam);
}

bool PostWindowMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
    auto& s = State();
    QueuedMessage m{window, message, wParam, lParam, GetTickCount(), s.cursor};
    {
        std::lock_guard<std::mutex> lock(s.postLock);
        if (window != 0 && s.windows.find(window) == s.windows.end()) return false;
        s.posted.push_back(m);
        s.statusSinceLastCall |= kQueuePostMessage;
    }
    WakeQueue();
    return true;
}

void PostQuitMessage(int exitCode) {
    auto& s = State();
    s.quitPending = true;
    s.quitCode = exitCode;
    WakeQueue();
}

bool PeekWindowMessage(QueuedMessage* out, WindowHandle filter, uint32_t first, uint32_t last, uint32_t flags) {
    QueuedMessage m;
    if (filter != 0 && filter != 0xFFFFFFFF && !Find(filter)) return false;
    FlushDrawingWhilePolling();
    if (!Take(&m, filter, first, last, (flags & kPeekRemove) != 0)) return false;
    if (flags & kPeekRemove) State().current = m;
    if (out) *out = m;
    return true;
}

int GetWindowMessage(QueuedMessage* out, WindowHandle filter, uint32_t first, uint32_t last) {
    auto& s = State();
    if (filter != 0 && filter != 0xFFFFFFFF && !Find(filter)) return -1;
    for (;;) {
        QueuedMessage m;
        if (Take(&m, filter, first, last, true)) {
            s.current = m;
            if (out) *out = m;
            return m.message == kMessageQuit ? 0 : 1;
        }
        if (s.idleHook) s.idleHook(s.idleData);
        QueuedMessage again;
        if (Take(&again, filter, first, last, false)) continue;
        int64_t delay = NextTimerDelay();
        if (s.manualClock && delay >= 0) {
            FlushDrawing();
            s.manualNow += static_cast<uint64_t>(delay);
            continue;
        }
        BlockOnce(delay < 0 ? -1 : static_cast<int>(std::min<int64_t>(delay, 1 << 30)));
    }
}

LResult DispatchWindowMessage(const QueuedMessage& message) {
    if (message.message == kMessageTimer && message.lParam != 0) {
        auto procedure = reinterpret_cast<TimerProcedure>(message.lParam);
        procedure(message.window, kMessageTimer, message.wParam, message.time);
        return 0;
    }
    if (message.window == 0) return 0;
    WindowRecord* before = message.message == kMessagePaint ? Find(message.window) : nullptr;
    const uint32_t begunBefore = before ? before->paintsBegun : 0;
    LResult r = SendWindowMessage(message.window, message.message, message.wParam, message.lParam);
    if (message.message == kMessagePaint) {
        // A window that did not paint is validated here, so that it does not
        // get the same paint forever; what a real paint left pending was
        // invalidated during it and waits for the next paint.
        if (WindowRecord* w = Find(message.window)) {
            if (w->paintsBegun == begunBefore && !w->update.empty()) {
                w->update.clear();
                w->erasePending = false;
            }
        }
    }
    return r;
}

uint32_t GetQueueStatus(uint32_t kinds) {
    auto& s = State();
    FlushDrawingWhilePolling();
    CurrentDisplay().PollInput();
    uint32_t now = 0;
    {
        std::lock_guard<std::mutex> lock(s.postLock);
        if (!s.posted.empty()) now |= kQueuePostMessage;
    }
    if (s.quitPending) now |= kQueuePostMessage;
    if (InputWaiting(kQueueKey)) now |= kQueueKey;
    if (InputWaiting(kQueueMouseMove)) now |= kQueueMouseMove;
    if (InputWaiting(kQueueMouseButton)) now |= kQueueMouseButton;
    if (NextPaint(0)) now |= kQueuePaint;
    if (NextDueTimer(0, NowMs())) now |= kQueueTimer;
    uint32_t added = s.statusSinceLastCall & now;
    s.statusSinceLastCall &= ~kinds;
    return ((now & kinds) << 16) | (added & kinds);
}

bool WaitForQueueEvent(uint32_t kinds, int timeoutMs) {
    auto& s = State();
    uint64_t start = NowMs();
    for (;;) {
        if (ReadyFor(kinds)) return true;
        int64_t left = -1;
        if (timeoutMs >= 0) {
            uint64_t spent = NowMs() - start;
            if (spent >= static_cast<uint64_t>(timeoutMs)) return false;
            left = static_cast<int64_t>(timeoutMs) - static_cast<int64_t>(spent);
        }
        int64_t delay = (kinds & kQueueTimer) ? NextTimerDelay() : -1;
        int64_t wait = delay < 0 ? left : (left < 0 ? delay : std::min(left, delay));
        if (s.manualClock) {
            if (wait < 0) {
                BlockOnce(-1);
            } else {
                s.manualNow += static_cast<uint64_t>(wait);
                BlockOnce(0);
            }
            continue;
        }
        BlockOnce(wait < 0 ? -1 : static_cast<int>(std::min<int64_t>(wait, 1 << 30)));
    }
}

bool WaitMessage() {
    auto& s = State();
    if (s.idleHook && !ReadyFor(kQueueAllEvents)) s.idleHook(s.idleData);
    return WaitForQueueEvent(kQueueAllEvents, -1);
}

uint32_t RegisterWindowMessage(std::string_view name) {
    auto& s = State();
    if (name.empty()) return 0;
    std::string key(name);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto it = s.registeredMessages.find(key);
    if (it != s.registeredMessages.end()) return it->second;
    if (s.nextRegisteredMessage > kMessageRegisteredLast) return 0;
    uint32_t id = s.nextRegisteredMessage++;
    s.registeredMessages[key] = id;
    return id;
}

uint32_t GetMessageTime() { return State().current.time; }
Point GetMessagePosition() { return State().current.point; }
bool InSendMessage() { return false; }

void SetIdleHook(IdleHook hook, void* data) {
    State().idleHook = hook;
    State().idleData = data;
}

bool AddQueueWaitSource(int fd, void (*callback)(void* data), void* data) {
    if (fd < 0 || !callback) return false;
    RemoveQueueWaitSource(fd);
    State().waitSources.push_back(WaitSource{fd, callback, data});
    return true;
}

void RemoveQueueWaitSource(int fd) {
    auto& v = State().waitSources;
    v.erase(std::remove_if(v.begin(), v.end(), [fd](const WaitSource& w) { return w.fd == fd; }), v.end());
}

uint64_t SetWindowTimer(WindowHandle window, uint64_t id, uint32_t periodMs, TimerProcedure procedure) {
    auto& s = State();
    if (window != 0 && !Find(window)) return 0;
    if (window == 0) id = s.nextThreadTimerId++;
    uint64_t due = NowMs() + std::max<uint32_t>(periodMs, 1);
    for (TimerRecord& t : s.timers) {
        if (t.window == window && t.id == id) {
            t.period = periodMs;
            t.due = due;
            t.procedure = procedure;
            return window ? (id ? id : 1) : id;
        }
    }
    s.timers.push_back(TimerRecord{window, id, periodMs, due, procedure});
    WakeQueue();
    return window ? (id ? id : 1) : id;
}

bool KillWindowTimer(WindowHandle window, uint64_t id) {
    auto& v = State().timers;
    auto it = std::remove_if(v.begin(), v.end(), [&](const TimerRecord& t) { return t.window == window && t.id == id; });
    bool found = it != v.end();
    v.erase(it, v.end());
    return found;
}

uint32_t GetTickCount() { return static_cast<uint32_t>(NowMs()); }

uint64_t GetTickCount64() { return NowMs(); }

uint64_t WidenTickCount(uint32_t time) {
    const uint64_t now = NowMs();
    const uint32_t age = static_cast<uint32_t>(now) - time;
    return age <= now ? now - age : 0;
}

namespace {
int gModalLoops = 0;
}  // namespace

void EnterModalLoop() { ++gModalLoops; }
void LeaveModalLoop() {
    if (gModalLoops > 0) --gModalLoops;
}
bool IsModalLoopRunning() { return gModalLoops > 0; }

void UseManualClock(bool manual) {
    auto& s = State();
    if (manual && !s.manualClock) s.manualNow = 1000;
    s.manualClock = manual;
}

void AdvanceManualClock(uint32_t ms) { State().manualNow += ms; }
uint32_t GetDoubleClickTime() { return State().doubleClickTime; }
void SetDoubleClickTime(uint32_t ms) { State().doubleClickTime = ms ? ms : 500; }
uint32_t GetWheelScrollLines() { return State().wheelScrollLines; }
void SetWheelScrollLines(uint32_t lines) { State().wheelScrollLines = lines; }

}  // namespace sys
