// Windows, window classes and the message queue of the user-interface thread.
//
// Every window is a 32-bit handle into one table. Top-level windows keep
// their pixels in a surface (system/display/surface.h); child windows are
// drawn into their top-level window's surface. Messages are delivered on the
// thread that runs the loop; PostWindowMessage alone may be called from any
// thread (it wakes the loop).
//
// Called by the window and dialog framework, the shell and the controls;
// the display backend feeds input in through system/window/input.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "system/window/messages.h"

namespace sys {

using WindowHandle = uint32_t;  // 0 is none
using CursorHandle = uint32_t;
using WParam = uint64_t;
using LParam = int64_t;
using LResult = int64_t;
using WindowProcedure = LResult (*)(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);
using TimerProcedure = void (*)(WindowHandle window, uint32_t message, uint64_t timerId, uint32_t time);

struct Point {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const Point&) const = default;
};

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    bool operator==(const Rect&) const = default;
};

Rect IntersectRects(const Rect& a, const Rect& b);
Rect UnionRects(const Rect& a, const Rect& b);  // empty inputs ignored
Rect OffsetRect(const Rect& r, int dx, int dy);

// A message as the queue hands it out.
struct QueuedMessage {
    WindowHandle window = 0;
    uint32_t message = 0;
    WParam wParam = 0;
    LParam lParam = 0;
    uint32_t time = 0;  // milliseconds, as GetTickCount
    Point point;        // cursor position in screen pixels at the message
};

// How a class paints its background: nothing, a system colour, or a colour.
struct ClassBackground {
    enum Kind : uint8_t { kNone, kSystemColor, kColor } kind = kNone;
    uint32_t value = 0;  // system colour index, or 0x00BBGGRR
    static ClassBackground None() { return {}; }
    static ClassBackground System(int index) { return {kSystemColor, static_cast<uint32_t>(index)}; }
    static ClassBackground Color(uint32_t rgb) { return {kColor, rgb}; }
};

struct WindowClass {
    std::string name;  // compared without regard to ASCII case
    uint32_t style = 0;
    WindowProcedure procedure = nullptr;
    int classExtraBytes = 0;
    int windowExtraBytes = 0;
    uintptr_t instance = 0;
    uint32_t icon = 0;
    CursorHandle cursor = 0;
    ClassBackground background;
    uint32_t menuId = 0;
};

// WM_CREATE and WM_NCCREATE carry a pointer to this record in lParam.
struct CreateParameters {
    void* createParams = nullptr;
    uintptr_t instance = 0;
    uint32_t menuOrId = 0;
    WindowHandle parent = 0;  // parent of a child, owner of a top-level window
    int32_t height = 0;
    int32_t width = 0;
    int32_t y = 0;
    int32_t x = 0;
    uint32_t style = 0;
    const char* name = nullptr;
    const char* className = nullptr;
    uint32_t exStyle = 0;
};

// WM_GETMINMAXINFO's record (lParam points at it).
struct MinMaxInfo {
    Point reserved;
    Point maxSize;
    Point maxPosition;
    Point minTrackSize;
    Point maxTrackSize;
};

// WM_WINDOWPOSCHANGING / WM_WINDOWPOSCHANGED.
struct WindowPosition {
    WindowHandle window = 0;
    WindowHandle insertAfter = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
    uint32_t flags = 0;
};

// The position a window is created at when the caller leaves it to the system.
constexpr int32_t kUseDefault = static_cast<int32_t>(0x80000000);

// ---- Classes ----------------------------------------------------------------
// RegisterWindowClass answers a class atom (0 when the name is taken or empty).
uint16_t RegisterWindowClass(const WindowClass& windowClass);
bool UnregisterWindowClass(std::string_view name, uintptr_t instance);
bool GetWindowClassInfo(std::string_view name, WindowClass* out);
std::string GetWindowClassName(WindowHandle window);
uint16_t GetClassAtom(WindowHandle window);
uint32_t GetClassLongValue(WindowHandle window, int offset);  // class extra bytes
void SetClassLongValue(WindowHandle window, int offset, uint32_t value);
void SetClassCursor(WindowHandle window, CursorHandle cursor);
CursorHandle GetClassCursor(WindowHandle window);

// ---- Creation and the tree ----------------------------------------------
// parent: the parent of a child window (kStyleChild), or the owner of a
// top-level one. menuOrId: the child id of a child, or the menu of a top-level.
WindowHandle CreateWindowWithClass(uint32_t exStyle, std::string_view className, std::string_view title,
                                   uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                                   WindowHandle parent, uint32_t menuOrId, uintptr_t instance,
                                   void* createParams);
bool DestroyWindow(WindowHandle window);
bool IsWindow(WindowHandle window);
bool IsChildWindow(WindowHandle parent, WindowHandle window);  // any depth
WindowHandle GetParentWindow(WindowHandle window);             // parent of a child, else the owner
WindowHandle GetOwnerWindow(WindowHandle window);
WindowHandle GetTopLevelWindow(WindowHandle window);           // the window itself for a top-level one
WindowHandle GetRelatedWindow(WindowHandle window, int relation);
WindowHandle GetDialogItemWindow(WindowHandle parent, uint32_t childId);
std::vector<WindowHandle> GetChildWindows(WindowHandle parent);  // direct children, top of z-order first
std::vector<WindowHandle> GetTopLevelWindows();                  // top of z-order first
WindowHandle SetParentWindow(WindowHandle window, WindowHandle newParent);
WindowHandle GetDesktopWindowHandle();
WindowHandle FindWindowByClass(std::string_view className, std::string_view title = {});  // top-level; empty title = any
uint32_t GetWindowThreadProcess(WindowHandle window, uint32_t* processId);

// ---- Attributes ---------------------------------------------------------
int64_t GetWindowLongValue(WindowHandle window, int index);
int64_t SetWindowLongValue(WindowHandle window, int index, int64_t value);
uint16_t GetWindowWordValue(WindowHandle window, int offset);  // window extra bytes
uint16_t SetWindowWordValue(WindowHandle window, int offset, uint16_t value);
uint32_t GetWindowExtraLong(WindowHandle window, int offset);
uint32_t SetWindowExtraLong(WindowHandle window, int offset, uint32_t value);
WindowProcedure GetWindowProcedure(WindowHandle window);
WindowProcedure SetWindowProcedure(WindowHandle window, WindowProcedure procedure);  // subclassing
uint32_t GetWindowStyle(WindowHandle window);
uint32_t GetWindowExStyle(WindowHandle window);
uint32_t GetWindowId(WindowHandle window);
bool SetWindowText(WindowHandle window, std::string_view text);
std::string GetWindowText(WindowHandle window);
bool SetWindowProperty(WindowHandle window, std::string_view name, uintptr_t value);
uintptr_t GetWindowProperty(WindowHandle window, std::string_view name);
uintptr_t RemoveWindowProperty(WindowHandle window, std::string_view name);
uint32_t GetWindowMenu(WindowHandle window);
// Where the window's menu bar starts, in window coordinates: below the
// caption of a floating window that has one, else 0.
int GetMenuBarTop(WindowHandle window);
bool SetWindowMenu(WindowHandle window, uint32_t menu);  // the menu bar changes the client area

// ---- Show state, geometry and z-order -----------------------------------
bool ShowWindow(WindowHandle window, int command);  // answers whether it was visible before
bool IsWindowVisible(WindowHandle window);          // it and every ancestor
bool IsIconic(WindowHandle window);
bool IsZoomed(WindowHandle window);
bool EnableWindow(WindowHandle window, bool enable);  // answers whether it was disabled before
bool IsWindowEnabled(WindowHandle window);
bool MoveWindow(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint);
bool SetWindowPosition(WindowHandle window, WindowHandle insertAfter, int32_t x, int32_t y, int32_t width,
                       int32_t height, uint32_t flags);
bool BringWindowToTop(WindowHandle window);
Rect GetWindowRect(WindowHandle window);  // screen coordinates
Rect GetClientRect(WindowHandle window);  // (0, 0, width, height)
Point ClientToScreen(WindowHandle window, Point p);
Point ScreenToClient(WindowHandle window, Point p);
Point MapWindowPoint(WindowHandle from, WindowHandle to, Point p);  // 0 = screen
WindowHandle WindowFromPoint(Point screen);  // deepest visible, enabled-or-not window
WindowHandle ChildWindowFromPoint(WindowHandle parent, Point client);
// The placement of a top-level or child window: show state and restored rectangle.
struct WindowPlacementInfo {
    int showCommand = kShowNormal;
    bool restoreToMaximized = false;
    Rect normalRect;  // parent client coordinates (screen for top-level windows)
};
bool GetWindowPlacementInfo(WindowHandle window, WindowPlacementInfo* out);
bool SetWindowPlacementInfo(WindowHandle window, const WindowPlacementInfo& placement);

// ---- Activation and focus -----------------------------------------------
WindowHandle SetActiveWindow(WindowHandle window);  // top-level windows; answers the previous one
WindowHandle GetActiveWindow();
bool SetForegroundWindow(WindowHandle window);
WindowHandle GetForegroundWindow();
WindowHandle SetFocusWindow(WindowHandle window);   // answers the previous focus
WindowHandle GetFocusWindow();
// Called after the keyboard focus has moved to a window (never for a move to
// no window), once the window has heard its set-focus message; the previous
// hook is answered.
using FocusChangeHook = void (*)(WindowHandle gained, WindowHandle lost);
FocusChangeHook SetFocusChangeHook(FocusChangeHook hook);
// The application gains or loses the desktop's activation (the backend calls it).
void SetApplicationActive(bool active);
bool IsApplicationActive();

// ---- Messages and the queue ---------------------------------------------
LResult SendWindowMessage(WindowHandle window, uint32_t message, WParam wParam = 0, LParam lParam = 0);
bool PostWindowMessage(WindowHandle window, uint32_t message, WParam wParam = 0, LParam lParam = 0);
void PostQuitMessage(int exitCode);
// GetWindowMessage blocks; answers 1 for a message, 0 for the quit message,
// -1 for an invalid window filter.
int GetWindowMessage(QueuedMessage* out, WindowHandle filter = 0, uint32_t first = 0, uint32_t last = 0);
bool PeekWindowMessage(QueuedMessage* out, WindowHandle filter, uint32_t first, uint32_t last, uint32_t flags);
LResult DispatchWindowMessage(const QueuedMessage& message);
bool TranslateWindowMessage(const QueuedMessage& message);  // posts the character of a key-down
// High word: kinds of messages waiting now; low word: kinds added since the last call.
uint32_t GetQueueStatus(uint32_t kinds);
// Blocks until a message of the kinds is ready or the time runs out (-1 = no
// limit); timers count. Answers whether something is ready.
bool WaitForQueueEvent(uint32_t kinds, int timeoutMs);
bool WaitMessage();
uint32_t RegisterWindowMessage(std::string_view name);  // same name, same number
uint32_t GetMessageTime();
Point GetMessagePosition();
bool InSendMessage();
LResult CallWindowProcedure(WindowProcedure procedure, WindowHandle window, uint32_t message, WParam wParam,
                            LParam lParam);
LResult DefaultWindowProcedure(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);
// Run whenever the queue is about to wait with nothing to deliver.
using IdleHook = void (*)(void* data);
void SetIdleHook(IdleHook hook, void* data);
// A file descriptor the queue's waits watch; the callback runs on the loop's
// thread when it is readable (the single-instance listener uses it).
bool AddQueueWaitSource(int fd, void (*callback)(void* data), void* data);
void RemoveQueueWaitSource(int fd);

// ---- Timers -------------------------------------------------------------
// A window timer posts WM_TIMER (wParam the id) each period; with a procedure
// the dispatch calls the procedure instead. Window 0 makes a thread timer
// whose id is chosen here.
uint64_t SetWindowTimer(WindowHandle window, uint64_t id, uint32_t periodMs, TimerProcedure procedure = nullptr);
bool KillWindowTimer(WindowHandle window, uint64_t id);

// ---- Modal loops ----------------------------------------------------------
// A modal dialog or alert owns the activation and the input while its loop
// runs: its loop says so on entering and leaving (nested loops count).
void EnterModalLoop();
void LeaveModalLoop();
bool IsModalLoopRunning();

// ---- Time ---------------------------------------------------------------
uint32_t GetTickCount();  // milliseconds
// The same clock in 64 bits: it never wraps (the 32-bit count wraps after 49.7 days).
uint64_t GetTickCount64();
// A message's 32-bit time on the 64-bit clock, for a time no older than 49.7 days.
uint64_t WidenTickCount(uint32_t time);
// Tests run on a manual clock: it moves only when advanced, and a wait with
// nothing else to do jumps to the next timer.
void UseManualClock(bool manual);
void AdvanceManualClock(uint32_t ms);
uint32_t GetDoubleClickTime();
void SetDoubleClickTime(uint32_t ms);
// Lines one wheel notch scrolls (3 unless set); kWheelPageScroll scrolls a page.
constexpr uint32_t kWheelPageScroll = 0xFFFFFFFF;
uint32_t GetWheelScrollLines();
void SetWheelScrollLines(uint32_t lines);

// ---- Painting -----------------------------------------------------------
bool InvalidateWindowRect(WindowHandle window, const Rect* rect, bool erase);  // client coordinates
bool ValidateWindowRect(WindowHandle window, const Rect* rect);
bool InvalidateWindowRects(WindowHandle window, const std::vector<Rect>& rects, bool erase);
bool GetUpdateRect(WindowHandle window, Rect* out, bool erase);  // answers whether it is not empty
std::vector<Rect> GetUpdateRects(WindowHandle window);           // disjoint rectangles, client coordinates
bool UpdateWindow(WindowHandle window);                          // paints at once when needed
bool RedrawWindowNow(WindowHandle window);                       // invalidates all and updates
// Flashing a caption to ask for the user's attention: on draws the caption
// in the opposite of its state (an inactive window's looks active and the
// other way round), off draws it as it is. Answers whether the caption
// looked active before the call; false for no window.
bool FlashWindowCaption(WindowHandle window, bool on);
bool IsWindowCaptionFlashed(WindowHandle window);
struct PaintInfo {
    uintptr_t deviceContext = 0;  // from the drawing hooks, 0 without them
    bool erase = false;           // true when the window must still erase (WM_ERASEBKGND answered 0)
    Rect paint;                   // bounding box of what is painted, client coordinates
    std::vector<Rect> rects;      // what is painted, client coordinates
};
uintptr_t BeginPaint(WindowHandle window, PaintInfo* out);
void EndPaint(WindowHandle window, const PaintInfo& info);
// Device contexts for windows come through these; system/display installs
// drawing contexts over the window surfaces (a window's clip is what is
// visible of it within the rectangles given, client or window coordinates).
struct WindowDrawingHooks {
    uintptr_t (*acquire)(WindowHandle window, bool wholeWindow, const std::vector<Rect>& clip) = nullptr;
    void (*release)(WindowHandle window, uintptr_t deviceContext) = nullptr;
    // Before the queue waits: what contexts still lent out drew is shown.
    void (*flush)() = nullptr;
};
void SetWindowDrawingHooks(const WindowDrawingHooks& hooks);
// The menu and control code own two parts of a window's frame: the menu bar
// and the standard scroll bars. The window code fills their place and then
// lets these hooks draw them (into the window's surface, whole-window
// coordinates) and take the clicks and keys that open them.
struct NonClientHooks {
    void (*paintMenuBar)(WindowHandle window, const Rect& bar) = nullptr;
    // how: 0 a click at the screen point, 1 the keyboard (key: the mnemonic
    // character, 0 for Alt or F10 alone).
    void (*trackMenuBar)(WindowHandle window, int how, Point screen, uint32_t key) = nullptr;
    void (*paintScrollBar)(WindowHandle window, bool vertical, const Rect& bar) = nullptr;
    void (*clickScrollBar)(WindowHandle window, bool vertical, Point screen) = nullptr;
    // The title in a child window's caption bar, once the bar is filled
    // (whole-window coordinates).
    void (*paintCaption)(WindowHandle window, const Rect& caption, bool active) = nullptr;
};
void SetNonClientHooks(const NonClientHooks& hooks);
uintptr_t GetWindowDeviceContext(WindowHandle window);  // client area, clipped to what is visible
uintptr_t GetWholeWindowDeviceContext(WindowHandle window);
void ReleaseWindowDeviceContext(WindowHandle window, uintptr_t deviceContext);
// The part of a window that is visible, in its client coordinates (or window
// coordinates with wholeWindow), after ancestors, clip-children and
// clip-siblings have taken their share.
std::vector<Rect> GetVisibleRects(WindowHandle window, bool wholeWindow);

// ---- Capture, mouse and keys -----------------------------------------------
WindowHandle SetCaptureWindow(WindowHandle window);
bool ReleaseCaptureWindow();
WindowHandle GetCaptureWindow();
Point GetCursorPosition();
bool SetCursorPosition(Point screen);
int16_t GetKeyState(int virtualKey);       // as of the message being handled: 0x8000 down, 1 toggled
int16_t GetAsyncKeyState(int virtualKey);  // now: 0x8000 down
void GetKeyboardStateBytes(uint8_t state[256]);
// The character a key gives with a shift state (bit 0 Shift, 1 Control, 2 Alt),
// and the reverse. -1 when none.
int KeyScanForCharacter(char16_t character);  // low byte the key, high byte the shift state
int CharacterForKey(int virtualKey, int shiftState, bool capsLock);
uint32_t ScanCodeForKey(int virtualKey, bool* extended);
// The keyboard layout: what each key gives without and with Shift (0 none).
void SetKeyboardLayoutKey(int virtualKey, char16_t normal, char16_t shifted);
void ResetKeyboardLayout();  // the US layout

// ---- System values -----------------------------------------------------
int GetSystemMetric(int index);
uint32_t GetSystemColor(int index);  // 0x00BBGGRR
void MessageBeep(uint32_t kind);
uint32_t GetMessageBeepCount();      // for tests: beeps so far

// ---- Whole-system control (tests and start-up) --------------------------
// Destroys every window and forgets classes, timers, queue and input state.
void ResetWindowSystem();

}  // namespace sys
