// The window system's own records, shared by its source files only.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "system/window/input.h"
#include "system/window/window.h"

namespace sys::detail {

// A set of disjoint rectangles.
using RectList = std::vector<Rect>;
void AddRect(RectList& list, const Rect& r);
void SubtractRect(RectList& list, const Rect& r);
RectList IntersectList(const RectList& list, const Rect& r);
Rect BoundsOf(const RectList& list);
void OffsetList(RectList& list, int dx, int dy);

struct ClassRecord {
    WindowClass info;
    uint16_t atom = 0;
    std::vector<uint8_t> extra;
};

struct Insets {
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct WindowRecord {
    WindowHandle handle = 0;
    std::shared_ptr<ClassRecord> windowClass;
    std::string title;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    WindowHandle parent = 0;  // children only
    WindowHandle owner = 0;   // top-level only
    uint32_t id = 0;          // child id
    uint32_t menu = 0;        // top-level menu bar
    uintptr_t instance = 0;
    WindowProcedure procedure = nullptr;
    int64_t userData = 0;
    std::vector<uint8_t> extra;
    Rect rect;                          // parent client coordinates; screen for top-level windows
    Rect normalRect;                    // restored rectangle while minimised or maximised
    bool restoreToMaximized = false;
    std::vector<WindowHandle> children;  // top of z-order first
    RectList update;                     // client coordinates
    bool erasePending = false;
    bool frameDirty = false;
    bool captionFlashed = false;  // the caption shows the opposite of its state
    bool destroying = false;
    bool created = false;
    std::map<std::string, uintptr_t> properties;
    // Top-level windows only: the pixels.
    std::vector<uint8_t> pixels;
    int32_t surfaceWidth = 0;
    int32_t surfaceHeight = 0;
    int32_t surfaceStride = 0;  // bytes from one row to the next
    // While BeginPaint..EndPaint: what is being painted (client coordinates).
    RectList painting;
    bool inPaint = false;
    // Counts BeginPaint calls, so UpdateWindow can tell whether its paint
    // message was answered with a real paint.
    uint32_t paintsBegun = 0;
};

struct TimerRecord {
    WindowHandle window = 0;
    uint64_t id = 0;
    uint32_t period = 0;
    uint64_t due = 0;  // in the clock's milliseconds (64-bit, no wrap)
    TimerProcedure procedure = nullptr;
};

enum class RawKind : uint8_t { kMove, kButton, kWheel, kKey };
struct RawInput {
    RawKind kind = RawKind::kMove;
    Point point;
    MouseButton button = MouseButton::kLeft;
    bool down = false;
    int wheel = 0;
    int key = 0;
    uint32_t scan = 0;
    bool extended = false;
    bool repeat = false;
    uint32_t time = 0;
};

struct ClickRecord {
    WindowHandle window = 0;
    MouseButton button = MouseButton::kLeft;
    uint32_t time = 0;
    Point point;
    bool valid = false;
};

struct WaitSource {
    int fd = -1;
    void (*callback)(void* data) = nullptr;
    void* data = nullptr;
};

struct WindowState {
    std::map<WindowHandle, std::unique_ptr<WindowRecord>> windows;
    std::vector<std::shared_ptr<ClassRecord>> classes;
    std::vector<WindowHandle> topLevels;  // top of z-order first
    WindowHandle nextHandle = 0x00010002;
    uint16_t nextAtom = 0xC000;
    WindowHandle desktop = 0x00010000;
    bool loneAlt = false;  // Alt went down with no other key or click since
    WindowHandle active = 0;
    WindowHandle lastActive = 0;
    WindowHandle focus = 0;
    WindowHandle capture = 0;
    bool appActive = false;

    // Queue.
    std::mutex postLock;  // posted messages may come from other threads
    std::deque<QueuedMessage> posted;
    uint32_t statusSinceLastCall = 0;
    bool quitPending = false;
    int quitCode = 0;
    std::deque<RawInput> input;
    std::vector<TimerRecord> timers;
    uint64_t nextThreadTimerId = 0x7FFF0001;
    QueuedMessage current;  // the message being handled
    IdleHook idleHook = nullptr;
    FocusChangeHook focusHook = nullptr;
    void* idleData = nullptr;
    std::map<std::string, uint32_t> registeredMessages;
    uint32_t nextRegisteredMessage = kMessageRegisteredFirst;
    std::vector<WaitSource> waitSources;

    // Input state.
    std::array<uint8_t, 256> asyncKeys{};
    std::array<uint8_t, 256> syncKeys{};
    Point cursor{0, 0};
    ClickRecord lastClick;
    uint32_t doubleClickTime = 500;
    uint32_t wheelScrollLines = 3;

    // Clock.
    bool manualClock = false;
    uint64_t manualNow = 1000;

    WindowDrawingHooks drawingHooks;
    uint32_t beeps = 0;
};

WindowState& State();
WindowRecord* Find(WindowHandle window);
uint64_t NowMs();
bool IsChild(const WindowRecord& w);
// A caption this system draws and moves the window by: a child window's,
// or a floating tool window's (no desktop frame would give it one alike).
bool HasOwnCaption(const WindowRecord& w);
int OwnCaptionHeight(const WindowRecord& w);
// A dialog over another dialog: it draws its frame and caption itself, so
// that the two read as two windows where no desktop frame tells them apart.
bool HasOwnDialogFrame(const WindowRecord& w);
Insets NonClientInsets(const WindowRecord& w);
// The top of a window's menu bar within the window: below the caption the
// system draws for it, else at the window's top.
int MenuBarTop(const WindowRecord& w);
Point WindowOriginOnScreen(const WindowRecord& w);
Point ClientOriginOnScreen(const WindowRecord& w);
Rect ClientRectOf(const WindowRecord& w);  // parent client coordinates (screen for top-level)
WindowRecord* TopLevelOf(WindowRecord* w);
void Invalidate(WindowRecord& w, const Rect* clientRect, bool erase, bool children);
void InvalidateArea(WindowRecord* parentOrNull, const Rect& area);  // parent client coords, or screen
void ResizeSurface(WindowRecord& w);
void SetGeometry(WindowRecord& w, const Rect& rect, bool sendMessages);
void DrawWindowFrame(WindowRecord& w);
NonClientHooks& GetNonClientHooks();
void FillRectsWithBackground(WindowRecord& w, const RectList& rects);
void WakeQueue();
void ForgetWindowInQueue(WindowHandle window);
void ForgetWindowInInput(WindowHandle window);
void ForgetWindowInMdi(WindowHandle window);
void ForgetWindowInClipboard(WindowHandle window);
void ActivateAfterLoss(WindowHandle lost);
// Turns the first raw input event that passes the filter into a message;
// removes it and applies its effects when remove is set. Answers false when
// no such event waits.
bool TakeInputMessage(QueuedMessage* out, WindowHandle filter, uint32_t first, uint32_t last, bool remove);
bool InputWaiting(uint32_t kinds);
void RegisterSystemClasses();
void ResetInputState();
void ResetMdiState();
void ResetCursorState();
void ResetClipboardState();
void ResetDropState();
uint16_t RegisterClassRecord(const WindowClass& windowClass);
bool ClassExists(std::string_view name);

}  // namespace sys::detail
