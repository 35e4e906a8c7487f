// The main message loop of the user-interface thread. RunApplication runs
// the loop once the frame is up; it fills the program-wide current event
// (ui/current_event) from every message, and modules get it with callback
// 10. The modifier word is ui/event_polling's, read by ReadModifierKeys for
// every message.
#pragma once

#include <cstdint>

#include "system/menu/accelerator.h"
#include "system/window/window.h"
#include "ui/event_polling.h"

constexpr std::int16_t kCallbackEvent = 10;

// What modules receive with callback 10.
struct ModuleEventRecord {
    std::int32_t callback;  // kCallbackEvent
    std::int32_t result;
    QueueEventRecord* event;
};

// Left-button presses seen by the loop (the drawing tools read it).
std::uint16_t GetMousePressCount();

// The windows and tables the loop translates with; set once the frame and
// the accelerator tables exist, cleared at shut-down.
struct MessageLoopTables {
    sys::WindowHandle frame = 0;
    sys::WindowHandle mdiClient = 0;
    sys::AcceleratorHandle main = 0;         // 100 (or 1100) plus the keyboard offset
    sys::AcceleratorHandle style = 0;        // the Style menu's table in the menu bar
    sys::AcceleratorHandle functionKeys = 0; // the 500 series
    std::uint32_t wheelMessage = 0;          // the old wheel driver's message, 0 when none
};
void SetMessageLoopTables(const MessageLoopTables& tables);
const MessageLoopTables& GetMessageLoopTables();

// A style sheet's keyboard equivalent: a key code, a scan code and the
// modifier set (kModifierShift, kModifierControl).
struct StyleSheetKey {
    std::uint16_t keyCode;
    std::uint8_t scanCode;
    std::uint8_t modifiers;
};
// The style sheet subsystem answers the keyboard equivalents of the current
// document's character style sheets, then of its paragraph style sheets;
// without a source no key is a style sheet's.
using StyleSheetKeySource = int (*)(StyleSheetKey* keys, int capacity);
void SetStyleSheetKeySource(StyleSheetKeySource source);
bool IsStyleSheetShortcut(const QueueEventRecord& event);

// Who took a message, in the loop's order.
enum class MessageRoute {
    kWheel,            // turned into standard wheel messages up the focus chain
    kModule,           // a module consumed it
    kModelessWindow,   // the active modeless window or palette took it
    kMainTable,
    kMdiSystemKey,
    kStyleTable,
    kFunctionKeyTable,
    kDispatched,       // translated and dispatched to its window
};
// One message through the loop's stages.
MessageRoute RouteQueuedMessage(const sys::QueuedMessage& message);
// Runs until the quit message or a failed retrieval; answers the quit code.
int RunMessageLoop();
