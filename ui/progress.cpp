// Progress display and the user-interrupt check.
#include "ui/progress.h"

#include <vector>

#include "platform/import_stream.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/event_polling.h"

namespace {

struct Range {
    double low;  // percent of the whole
    double high;
};

struct Progress {
    bool shown = false;
    std::int32_t percent = 0;
    std::string message;
    std::vector<Range> ranges;
    std::uint32_t lastPaint = 0;  // ticks
    bool painted = false;
    std::uint32_t lastCheckUpdate = 0;  // ticks
    bool checkUpdated = false;
    ProgressPaintProc paint = nullptr;
};

Progress gProgress;
std::int16_t gInterrupt = 0;
std::uint16_t gInterruptFlags = 0;

constexpr std::uint32_t kPaintInterval = 60;  // ticks
constexpr std::uint32_t kCheckInterval = 15;  // ticks

void Paint(bool now) {
    const std::uint32_t ticks = TicksNow();
    if (!now && gProgress.painted && ticks - gProgress.lastPaint < kPaintInterval) return;
    gProgress.lastPaint = ticks;
    gProgress.painted = true;
    if (gProgress.paint) gProgress.paint({gProgress.shown, gProgress.percent, gProgress.message.c_str()});
}

Range Current() { return gProgress.ranges.empty() ? Range{0, 100} : gProgress.ranges.back(); }

// Looks for Escape or Control+C among the waiting key presses; the other
// keys go back to the queue in their order.
bool TakeInterruptKey() {
    std::vector<sys::QueuedMessage> others;
    bool interrupted = false;
    sys::QueuedMessage m;
    while (sys::PeekWindowMessage(&m, 0, sys::kMessageKeyDown, sys::kMessageKeyDown,
                                  sys::kPeekRemove | sys::kPeekNoYield)) {
        const bool control = (sys::GetAsyncKeyState(sys::kKeyControl) & 0x8000) != 0;
        if (m.wParam == sys::kKeyEscape || (control && m.wParam == 'C')) {
            interrupted = true;
            break;
        }
        others.push_back(m);
    }
    for (const sys::QueuedMessage& k : others) sys::PostWindowMessage(k.window, k.message, k.wParam, k.lParam);
    return interrupted;
}

bool TakeInterruptClick() {
    if ((gInterruptFlags & kInterruptOnClick) == 0) return false;
    sys::QueuedMessage m;
    return sys::PeekWindowMessage(&m, 0, sys::kMessageLeftButtonDown, sys::kMessageLeftButtonDown,
                                  sys::kPeekRemove | sys::kPeekNoYield);
}

bool GeometryShown() { return IsProgressShown(); }

void ShowImportProgress(std::int32_t percent) { UpdateProgressBar(percent, 0); }

ProgressShownProc gGeometryProgressShown = nullptr;
UserInterruptProc gGeometryInterrupt = nullptr;

}  // namespace

void SetGeometryProgressHooks(ProgressShownProc shown, UserInterruptProc check) {
    gGeometryProgressShown = shown;
    gGeometryInterrupt = check;
}

bool GeometryProgressShown() { return gGeometryProgressShown && gGeometryProgressShown(); }

std::int16_t GeometryCheckInterrupt(std::int32_t done, std::int32_t total) {
    return gGeometryInterrupt ? gGeometryInterrupt(done, total) : 0;
}

std::int16_t& UserInterruptState() { return gInterrupt; }
void ClearUserInterrupt() { gInterrupt = 0; }
void SetUserInterruptFlags(std::uint16_t flags) { gInterruptFlags = flags; }

std::int16_t CheckUserInterrupt(std::int32_t done, std::int32_t total) {
    if (gInterrupt == kUserInterrupt) return kUserInterrupt;
    if (TakeInterruptKey() || TakeInterruptClick()) {
        gInterrupt = kUserInterrupt;
        return kUserInterrupt;
    }
    if (done >= 0 && gProgress.shown) {
        const std::uint32_t ticks = TicksNow();
        if (!gProgress.checkUpdated || ticks - gProgress.lastCheckUpdate >= kCheckInterval) {
            gProgress.checkUpdated = true;
            gProgress.lastCheckUpdate = ticks;
            UpdateProgressBar(done, total);
        }
    }
    return 0;
}

std::uint32_t UpdateProgressBar(std::int32_t done, std::int32_t total) {
    if (total <= 0) {
        if (done >= 100) {
            const bool was = gProgress.shown;
            gProgress.shown = false;
            gProgress.percent = 0;
            gProgress.ranges.clear();
            gProgress.checkUpdated = false;
            if (was) Paint(true);
            return 0;
        }
        gProgress.percent = done < 0 ? 0 : done;
    } else {
        const Range r = Current();
        double fraction = static_cast<double>(done) / total;
        if (fraction < 0) fraction = 0;
        if (fraction > 1) fraction = 1;
        gProgress.percent = static_cast<std::int32_t>(r.low + fraction * (r.high - r.low) + 0.5);
    }
    if (gProgress.percent > 100) gProgress.percent = 100;
    const bool appearing = !gProgress.shown;
    gProgress.shown = true;
    Paint(appearing);
    return 0;
}

void PushProgressRange(std::int32_t from, std::int32_t to, std::int32_t total) {
    const Range r = Current();
    if (total <= 0) total = 1;
    const double span = r.high - r.low;
    gProgress.ranges.push_back({r.low + span * from / total, r.low + span * to / total});
}

void PopProgressRange(bool complete) {
    if (gProgress.ranges.empty()) return;
    const Range r = gProgress.ranges.back();
    gProgress.ranges.pop_back();
    if (complete && gProgress.shown) {
        gProgress.percent = static_cast<std::int32_t>(r.high + 0.5);
        Paint(false);
    }
}

void ShowProgressMessage(const char* text) {
    gProgress.message = text ? text : "";
    if (gProgress.shown) Paint(true);
}

bool IsProgressShown() { return gProgress.shown; }
std::int32_t GetProgressPercent() { return gProgress.percent; }
std::string GetProgressMessage() { return gProgress.message; }
ProgressPaintProc SetProgressPaintProc(ProgressPaintProc procedure) {
    const ProgressPaintProc previous = gProgress.paint;
    gProgress.paint = procedure;
    return previous;
}

void InstallProgressHooks() {
    SetGeometryProgressHooks(GeometryShown, CheckUserInterrupt);
    SetImportProgressProc(ShowImportProgress);
}

void RemoveProgressHooks() {
    SetGeometryProgressHooks(nullptr, nullptr);
    SetImportProgressProc(nullptr);
}
