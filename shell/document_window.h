// Document windows: every open document shows in an MDI child of the class
// VennarMDIClient. The window procedure makes the window's document current
// while it handles a message, paints the visible spreads (through an
// off-screen buffer, discarded when the user interrupts the drawing), asks
// before a changed document closes and disposes of the document with its
// window.
//
// The document model creates the windows (CreateDocumentWindow of
// model/document_slots), the frame forwards its tick to the active one,
// and the command line and the dispatcher find and close them here.
#pragma once

#include <cstdint>
#include <string>

#include "model/module_item_events.h"
#include "system/window/window.h"
#include "ui/document_windows.h"

constexpr const char* kDocumentWindowClass = "VennarMDIClient";

// Alerts asked before a changed document closes.
constexpr std::int16_t kAlertSaveChanges = 514;
constexpr std::int16_t kAlertSaveNewDocument = 515;


// The window flags word of the document record: set when the installed
// fonts changed, so that the document checks its fonts at its next activation.
constexpr std::uint16_t kWindowFlagVerifyFonts = 0x0400;

struct DocumentRecord;
struct ItemRecord;

// Modules subscribed to callback 313 hear what happens to document windows;
// the first module that takes it ends the round. Only a tick can be
// stopped: a module clears goOn.
constexpr std::int16_t kCallbackDocumentWindow = 313;
constexpr std::int16_t kWindowEventPaint = 0;
constexpr std::int16_t kWindowEventActivated = 1;
constexpr std::int16_t kWindowEventAfterActivation = 2;
constexpr std::int16_t kWindowEventClose = 3;
constexpr std::int16_t kWindowEventTick = 4;
constexpr std::int16_t kWindowEventCursor = 5;       // a module that answers has set the cursor
constexpr std::int16_t kWindowEventSize = 6;         // parameter: the size type
constexpr std::int16_t kWindowEventMinimumSize = 8;  // parameter: the sys::MinMaxInfo being filled
struct DocumentWindowCallbackRecord {
    std::int32_t callback;
    std::int32_t result;
    std::int16_t kind;
    std::uint8_t goOn;
    std::uint8_t reserved;
    sys::WindowHandle window;
    std::intptr_t parameter;
};
static_assert(sizeof(DocumentWindowCallbackRecord) == 24);
// Callback 313 to the first subscribed module that takes it; false when a
// module cleared the go-on flag. The paint is told once its drawing has
// begun, so that what a module draws goes where the view is drawn.
bool SendDocumentWindowEvent(std::int16_t kind, sys::WindowHandle window, std::intptr_t parameter);

void RegisterDocumentWindowClass();
// Gives the code below the document windows what it asks of them: the view
// (model/document_view_hooks.h), the drawing of items (model/item_painting.h),
// the mouse searches (model/mouse_hits.h), snapping (editing/snap_hooks.h)
// and new items (model/new_item_hooks.h). The frame installs them at
// start-up, and every new document window again.
void InstallDocumentWindowServices();
// The end of a document window's message: the slot, document and item that
// were current when it arrived become current again if it changed them (the
// quick switch; a slot below 0 leaves none current).
void RestoreCurrentDocument(std::int16_t slot, DocumentRecord* document, ItemRecord* item);
// A hidden MDI child for a claimed slot (the opening code shows it when the
// document is ready); 0 when there is no MDI client.
sys::WindowHandle CreateDocumentMdiChild(std::int16_t slot, const char* title);
// Gives the document slots their framed and hidden windows (start-up).
void InstallDocumentWindowHooks();
// The window's title, or the name the slot was opened under.
std::string GetDocumentWindowTitle(std::int16_t slot);
void FocusDocumentWindow(std::int16_t slot);
// Shows and activates the window of a document that is ready.
void ShowDocumentWindow(std::int16_t slot);
// True for a document window that is not the clipboard's.
bool IsDocumentWindow(sys::WindowHandle window);

// Sends WM_CLOSE with the code in the high word; the window's answer.
sys::LResult CloseDocWindow(sys::WindowHandle window, std::uint16_t code);
// Close All: each document window in turn until one refuses; true when
// every one closed.
bool CloseAllDocumentWindows(std::uint16_t flags);

sys::LResult HandleDocumentWindowMessage(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam,
                                         sys::LParam lParam);
