// Framework windows: modal dialogs, modeless windows and floating palettes
// built from dialog templates and driven by one event callback each. The
// callback answers numbered events (the template query, creation, control
// creation, initialisation, item, timer, validation, accept, cancel and end
// events); a window has a 32-bit id, a record in the framework's window
// list, a user value and a data container. One framework window is current:
// the operations that take only an item id act on its controls. While a
// callback runs, its window is current.
//
// Started and stopped by the shell's main initialisation and quit clean-up;
// used by every dialog of the program and, through the host interface, by
// modules.
#pragma once

#include <cstdint>

#include "system/window/window.h"
#include "ui/data_container.h"
#include "ui/framework_errors.h"

// ---- Events -------------------------------------------------------------------
constexpr std::uint32_t kEventTemplateQuery = 0x80000000;
constexpr std::uint32_t kEventAfterCreation = 0x80000001;
constexpr std::uint32_t kEventCreateControls = 0x80000002;
constexpr std::uint32_t kEventInitialise = 0;
constexpr std::uint32_t kEventItemChanged = 1;
constexpr std::uint32_t kEventItemHit = 2;
constexpr std::uint32_t kEventFieldLeft = 3;
constexpr std::uint32_t kEventMouseTracked = 5;
constexpr std::uint32_t kEventTrackingEnded = 7;
constexpr std::uint32_t kEventDoubleClick = 12;
constexpr std::uint32_t kEventTimer = 24;
constexpr std::uint32_t kEventBeforeAccept = 25;
constexpr std::uint32_t kEventRevert = 0x08000000;
constexpr std::uint32_t kEventAccept = 0x08000001;
constexpr std::uint32_t kEventApply = 0x08000002;
constexpr std::uint32_t kEventCloseRequest = 0x08000003;
constexpr std::uint32_t kEventCancel = 0x08000004;
constexpr std::uint32_t kEventUpdate = 0x08000007;
constexpr std::uint32_t kEventValidate = 0x10000000;
constexpr std::uint32_t kEventModifiersChanged = 0x10000001;
constexpr std::uint32_t kEventWindowEnds = 0x48000000;
// A key pressed in one of the window's edit fields, before the field and the
// dialog's keys see it: item the field, data1 the key code. Answered
// handled, the key goes no further. Only windows whose record carries
// kWindowFieldKeys hear it.
constexpr std::uint32_t kEventFieldKey = 0x10000002;
// A control of the window took the keyboard focus: item the control, data1
// kFocusGained (typing in an edit field, the same event number, carries 0).
// Only windows whose record carries kWindowFocusEvents hear it.
constexpr std::uint32_t kEventControlFocused = 4;
constexpr std::intptr_t kFocusGained = 1;

// Event results.
constexpr std::int32_t kEventNotHandled = 0;
constexpr std::int32_t kEventHandled = 1;
constexpr std::int32_t kEventRefused = 2;

// Item-hit sub-codes (data1 of event 2) that the framework's own controls send.
constexpr std::int32_t kHitPressed = 1;
constexpr std::int32_t kHitDragStart = 2;
constexpr std::int32_t kHitDragEnd = 3;
constexpr std::int32_t kHitSelectionChanged = 21;
constexpr std::int32_t kHitDoubleClick = 22;

struct DialogEventRecord {
    std::uint32_t event;
    std::int32_t item;  // -1 none
    std::intptr_t data1;
    std::intptr_t data2;
    std::int32_t result;  // set by the callback
};

using DialogEventCallback = void (*)(DialogEventRecord* event);

// Window kinds answered to the template query.
constexpr std::int16_t kWindowDefault = 0;  // modal
constexpr std::int16_t kWindowModal = 1;
constexpr std::int16_t kWindowModeless = 2;
constexpr std::int16_t kWindowPalette = 3;
// A window that shows document items for themselves: spreads drawn into it
// show neither their page outlines nor their guides. Bit 8 marks a variant
// of a kind and is not part of it.
constexpr std::int16_t kWindowItemView = 0x19;
constexpr std::int16_t kWindowKindVariant = 0x0100;

constexpr std::uint32_t kPositionGiven = 1;  // bit 0 of the answer's position flags

// The template query's data1 points at this record, which the callback fills.
struct TemplateQueryAnswer {
    std::int16_t templateId;
    std::int16_t kind;
    std::uint32_t positionFlags;  // kPositionGiven: the window's top-left is left, top
    std::int32_t left;            // screen pixels
    std::int32_t top;
    std::uint32_t options;
    std::uint32_t parentWindowId;  // 0: the current window's system window owns it
};

// The initialise event's data1 points at this record.
struct InitialRectangle {
    std::uint32_t options;
    std::int32_t left;  // screen pixels of the window's outer rectangle
    std::int32_t top;
    std::int32_t width;
    std::int32_t height;
};

// The timer event's data1 points at this record; a delay written into rearm
// fires the timer again after that many milliseconds.
struct TimerEventData {
    std::intptr_t data;
    std::uint32_t rearm;
};

// Window mouse tracking: data1 of events 5 and 7 is the point in client
// coordinates (x in the low 16 bits, y in the high 16 bits), item the control under it.

// ---- Start and stop ---------------------------------------------------------------
std::uint32_t StartDialogFramework();
std::uint32_t StopDialogFramework();
bool IsDialogFrameworkStarted();
// Two values the program hands the framework at start-up: the switch of the
// application preferences' flags (bit 1 of the word at byte 24) and the
// 16-bit value of LANG 10.
void SetFrameworkPreferenceSwitch(bool on);
bool GetFrameworkPreferenceSwitch();
void SetFrameworkLanguageValue(std::int16_t value);
std::int16_t GetFrameworkLanguageValue();
std::uint32_t InitWindowDataTable();
void DisposeWindowDataTable();
// The window data table's 4-byte records by key (a window id, a template id).
bool StoreWindowData(std::uint32_t key, std::uint32_t value);
bool LookupWindowData(std::uint32_t key, std::uint32_t* value);
// The current window's screen place packed as a window data value (top in
// the high 16 bits, left in the low 16; 0 without a current window), and the
// current window moved to the place stored under key, if any.
std::uint32_t PackedCurrentWindowPlace();
void MoveCurrentWindowToStoredPlace(std::int16_t key);

// The framework's tab-page commands (Control+Tab, Control+Shift+Tab).
constexpr std::uint16_t kCommandNextTabPage = 29022;
constexpr std::uint16_t kCommandPreviousTabPage = 29023;
// The framework's own window class of custom controls.
constexpr const char* kFrameworkControlClass = "ZVKXDCC";

// ---- Opening, events and closing ---------------------------------------------------
std::uint32_t OpenDialogFromCallback(DialogEventCallback callback, std::intptr_t creationParameter,
                                     std::uint32_t* outWindowId);
// windowId 0: the current window. The callback's answer goes to *outResult.
std::uint32_t SendDialogEvent(std::uint32_t windowId, std::uint32_t event, std::int32_t item, std::intptr_t data1,
                              std::intptr_t data2, std::int32_t* outResult);
// mode 0 cancels (asks with the close request, answer 2 refuses), 1 accepts
// (validates first), 2 closes without asking with the given code.
constexpr std::int16_t kCloseCancel = 0;
constexpr std::int16_t kCloseAccept = 1;
constexpr std::int16_t kCloseAtOnce = 2;
std::uint32_t CloseCurrentDialog(std::int16_t mode, std::int32_t code, bool* outClosed);
std::uint32_t EndCurrentDialog(std::int32_t closeCode);
std::uint32_t DestroyFrameworkWindow(std::uint32_t windowId);
std::uint32_t AcceptWithoutClosing();
std::uint32_t PressApplyButton();
// Validates the focused field and then the window; *outRefused is nonzero when
// an error was shown (the focus is then on the control in error).
std::uint32_t ValidateCurrentDialog(std::int32_t* outRefused);
// The close code of the last window that ended (1 cancelled, 2 accepted, or the code given).
std::int32_t GetLastDialogResult();

struct FrameworkWindowRecord;
std::uint32_t FindWindowRecord(const std::uint32_t* windowId, FrameworkWindowRecord** outRecord);
std::uint32_t WindowExists(std::uint32_t windowId, std::int32_t* outId);
// The flag word of a window record (windowId 0: the current window). When the
// framework stops, a window with kWindowDestroyAtStop is destroyed without
// asking its callback, and one with kWindowPassOverAtStop is not asked to
// cancel (it is destroyed with what remains). The bits of mask take those of flags.
constexpr std::uint32_t kWindowPassOverAtStop = 0x08;
constexpr std::uint32_t kWindowDestroyAtStop = 0x10;
constexpr std::uint32_t kWindowFieldKeys = 0x20;
// The window hears kEventControlFocused when the keyboard focus moves to one
// of its own controls (not to a control of a window it holds, such as a tab
// page, which is told itself when it asks).
constexpr std::uint32_t kWindowFocusEvents = 0x40;
std::uint32_t SetWindowRecordFlags(std::uint32_t windowId, std::uint32_t mask, std::uint32_t flags);
std::uint32_t GetWindowRecordFlags(std::uint32_t windowId, std::uint32_t* outFlags);
// A window's own keys: while it is the active modeless window, a key down
// (or system key down) that matches an entry arrives as an item hit of the
// entry's command, before the dialog's own key handling (Escape, Return).
// Each entry: accelerator flags (virtual key, Shift, Control, Alt), key, command.
struct WindowKeyEntry {
    std::uint16_t flags;
    std::uint16_t key;
    std::uint16_t command;
};
std::uint32_t SetWindowKeys(std::uint32_t windowId, const WindowKeyEntry* entries, std::int32_t count);
// The framework window of a system window (the dialog or one of its controls), 0 when none.
std::uint32_t FindWindowIdForSystemWindow(sys::WindowHandle window);
sys::WindowHandle GetFrameworkSystemWindow(std::uint32_t windowId);
// The kind the framework window of a system window was opened with, -1 when
// the system window belongs to none.
std::int16_t GetFrameworkWindowKind(sys::WindowHandle window);
// Whether drawing into the system window's port leaves out the page outlines
// and guides of spreads (a window of kind kWindowItemView, either variant).
bool IsItemViewWindow(sys::WindowHandle window);

// ---- The current window ------------------------------------------------------------
std::uint32_t GetCurrentWindowId(std::uint32_t* outId);
std::uint32_t GetCurrentWindowHandle(sys::WindowHandle* outWindow);
std::uint32_t PushDrawingWindow(std::uint32_t windowId);
std::uint32_t PushCurrentWindow(std::uint32_t windowId);
std::uint32_t PopCurrentWindow();
std::uint32_t SetWindowUserData(std::intptr_t value);
std::uint32_t GetWindowUserData(std::intptr_t* outValue);
std::uint32_t GetCurrentWindowContainer(DataContainer* outContainer);
std::uint32_t GetParentWindowId(std::uint32_t windowId, std::uint32_t* outParent);
std::uint32_t SetTopWindowTitle(const char* text);
std::uint32_t UpdateCurrentWindow();
std::uint32_t GetWindowScreenRect(sys::Rect* out);
std::uint32_t GetClientScreenRect(sys::Rect* out);

// ---- Timers and mouse tracking ----------------------------------------------------
// A one-shot timer of the current window: event 24 after delay ms (0: at the
// next tick), again only when the callback re-arms it.
std::uint32_t StartWindowTimer(std::uint32_t delayMs, std::intptr_t data, std::uint32_t* outTimerId);
std::uint32_t StopWindowTimer(std::uint32_t timerId);
// Sends the timer events that are due; run by the framework's 20 ms timer.
void RunFrameworkTimers();
// The current window captures the mouse and hears events 5 and 7 until the button is released.
std::uint32_t BeginWindowMouseTracking(std::intptr_t data);

// The message loop's offer to the active modeless window: the same as
// RouteModelessWindowMessage (ui/palette.h); true when taken.
bool RouteFrameworkWindowMessage(const sys::QueuedMessage& message);
