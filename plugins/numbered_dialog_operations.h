// The dialog framework's operations that modules reach by their grouped
// numbers, and the pointer forms of those whose program form takes
// references: a module passes addresses, and a null one is refused with
// 0x5A00040D before anything is read or written.
#pragma once

#include <cstdint>

#include "platform/graphics_port.h"
#include "system/draw/draw.h"
#include "ui/control_handlers.h"
#include "ui/framework.h"
#include "vennar_plugin.h"
#include "system/window/window.h"
#include "ui/cell_list.h"
#include "ui/framework_errors.h"

std::uint32_t HostSetCurrentWindowClientRect(const sys::Rect* rect);
std::uint32_t HostDrawXorFocusRect(sys::DeviceContext dc, const sys::Rect* rect);
std::uint32_t HostRestoreFrameworkError(const LastErrorPair* pair);
std::uint32_t HostDialogToScreenRect(std::uint32_t windowId, const sys::Rect* in, sys::Rect* out,
                                     std::int32_t direction);
std::uint32_t HostCreateDialogControl(std::uint32_t handler, std::int32_t item, std::int16_t kind,
                                      const sys::Rect* rect);
std::uint32_t HostDrawButtonFace(sys::WindowHandle window, sys::DeviceContext dc, const sys::Rect* rect,
                                 std::int32_t pressed, std::uint32_t flags);
std::uint32_t HostSetupDialogItemPair(std::int32_t item, std::int32_t secondItem, std::int32_t value,
                                      const sys::Rect* rect);
std::uint32_t HostDrawListRows(std::int32_t item, std::uintptr_t deviceContext, const sys::Rect* area);
// A queued message offered to the active framework window; false for none.
std::int32_t HostRouteFrameworkWindowMessage(const sys::QueuedMessage* message);

// The zoom of a rectangle into another, in at most 64 steps.
std::uint32_t HostZoomRectangle(const sys::Rect* from, const sys::Rect* to, std::int32_t steps);
// A bitmap drawn into a rectangle of the current port; the bitmap is
// answered back (0 for a null rectangle).
sys::DrawObject HostDrawBitmapInRect(const sys::Rect* rect, sys::DrawObject bitmap, std::int16_t mode);

// A module's cell kind: refused (0x5A000410) for a kind that is registered
// already, so that a module never replaces the program's own kinds.
std::uint32_t HostRegisterCellKind(FourCharCode kind, CellKindProc procedure);

// Windows a module names by their system handle: a handle that is no live
// window is refused (false) and nothing is done.
// Moves the window to the point (horizontal in the low 16 bits, vertical in
// the high 16; a horizontal 32767 leaves it where it is) and to the top, then
// shows it.
std::int32_t HostShowWindowAt(sys::WindowHandle window, std::uint32_t packedPoint);
// Ends a modal dialog with 1; a modeless window stops redrawing and the
// desktop is redrawn over it.
std::int32_t HostCloseDialogWindow(sys::WindowHandle window, std::int32_t modal);

// The current framework window: its system window (0 for none), and its
// replacement by another framework window named by its system window (any
// other handle is refused with 0x5A000C00 and nothing changes).
sys::WindowHandle HostGetCurrentDialog();
std::uint32_t HostSetCurrentDialog(sys::WindowHandle window);
// Closes a framework window, named by its id or its system window, with the
// close code 10.
std::uint32_t HostCloseWindowEntry(std::uint32_t window);

// The host's value list dialog: a modeless framework window of count label
// and value pairs (count 1 to 64); a second one replaces the first. Index
// from 1 to the count; any other index reports 4 through the framework.
std::uint32_t HostOpenValueListDialog(std::int32_t count);
std::uint32_t HostSetValueListLabel(std::int32_t index, const char* text);
std::uint32_t HostSetValueListValue(std::int32_t index, const char* text);
std::uint32_t HostCloseValueListDialog();

// The folder chooser for a module: path holds size bytes, in with the folder
// to start in (NUL within size, or empty) and out with the chosen folder when
// it fits; false when nothing was chosen, the path does not fit or an
// address is missing.
std::int32_t HostRunSelectFolderDialog(const char* title, std::int32_t size, char* path);

// Check boxes and item texts of the current framework window by item
// number; out addresses are checked before anything is written.
std::uint32_t HostToggleCheckBox(std::int32_t item);
std::int32_t HostIsCheckBoxChecked(std::int32_t item);
std::uint32_t HostGetDialogItemNumber(std::int32_t item, std::int32_t* outValue);
std::uint32_t HostSetDialogItemNumber(std::int32_t item, std::int32_t value);
std::uint32_t HostGetDialogItemTextLength(std::int32_t item, std::int32_t* outLength);

// More item texts and check boxes: appending (the text at most 255
// characters, else 0x5A000412 and the text unchanged), emptying and
// comparing texts (1 equal); a radio button's check (1 checked); a check
// box shown from flag bits (all of mask set 1, none 0, some mixed 2) and
// read back into them (mixed leaves them).
std::uint32_t HostAppendDialogItemText(std::int32_t item, const char* text);
std::uint32_t HostClearDialogItemText(std::int32_t item);
std::int32_t HostIsDialogItemText(std::int32_t item, const char* text);
std::int32_t HostIsRadioButtonChecked(std::int32_t item);
std::uint32_t HostSetCheckBoxFromFlags(std::int32_t item, std::uint32_t flags, std::uint32_t mask);
std::uint32_t HostGetCheckBoxIntoFlags(std::int32_t item, std::uint32_t* flags, std::uint32_t mask);

// Control calls by item number: enabling, the state asked (1 when enabled,
// 1 when shown), moving by an offset, the size and invalidating a part.
std::uint32_t HostEnableControl(std::int32_t item, std::int32_t enable);
std::int32_t HostIsControlEnabled(std::int32_t item);
std::int32_t HostIsControlShown(std::int32_t item);
std::uint32_t HostOffsetControl(std::int32_t item, std::int32_t dx, std::int32_t dy, std::int32_t redraw);
std::uint32_t HostGetControlSize(std::int32_t item, std::int32_t* outWidth, std::int32_t* outHeight);
std::uint32_t HostInvalidateControlPart(std::int32_t item, const sys::Rect* part, std::int32_t erase);

// Radio groups by position: the checked button's index from first (-1 for
// none) and the button at an index checked; first after last, or an index
// outside the group, is refused (0x5A000412) and nothing changes.
std::uint32_t HostGetRadioGroupIndex(std::int32_t first, std::int32_t last, std::int32_t* outIndex);
std::uint32_t HostSetRadioGroupIndex(std::int32_t first, std::int32_t last, std::int32_t index);

// The scrolling pane and the slider moved by steps: to the pane's last line,
// by a number of lines (kept in range), and the slider's value by a step
// (kept in its range; the new value out when the address is given).
std::uint32_t HostScrollPaneToEnd(std::int32_t item);
std::uint32_t HostScrollPaneBy(std::int32_t item, std::int32_t lines);
std::uint32_t HostStepSliderValue(std::int32_t item, std::int32_t step, std::int32_t* outValue);

// The address of a word that holds the current dialog's system window as
// it was when the address, or the current dialog, was last asked; writing
// it changes nothing (1549 replaces the current dialog, checked).
const std::uint32_t* HostGetCurrentDialogAddress();

// More control calls by item number: showing and hiding (a hidden control
// comes back enabled, a shown one stays as it is), the rectangle on the
// screen, whether a point of the window's client area lies in the control,
// whether a value lies in a field's range, repainting the items first to
// last (at most 1,000 of them) and setting a text only when it differs
// (at most 255 characters, else 0x5A000412).
std::uint32_t HostShowControl(std::int32_t item, std::int32_t show);
std::uint32_t HostGetControlScreenRect(std::int32_t item, sys::Rect* out);
std::int32_t HostIsPointInControl(std::int32_t item, std::int32_t x, std::int32_t y);
std::int32_t HostIsValueInFieldRange(std::int32_t item, std::int32_t value);
std::uint32_t HostRedrawControlRange(std::int32_t first, std::int32_t last);
std::uint32_t HostSetControlTextIfChanged(std::int32_t item, const char* text);

// Items of the current window: a text copied from one item to another (at
// most 255 characters), the count of its controls, whether it has a control
// of that item id (1), the window class of an item into a module's buffer
// of size bytes (cut, always ended), whether an item is one of the
// framework's custom controls (1), and a list row chosen by its text (the
// row out, -1 and nothing selected when no row has it).
std::uint32_t HostCopyDialogItemText(std::int32_t from, std::int32_t to);
std::uint32_t HostCountDialogItems(std::int32_t* outCount);
std::int32_t HostIsDialogItem(std::int32_t item);
std::uint32_t HostGetDialogItemClass(std::int32_t item, char* buffer, std::int32_t size);
std::int32_t HostIsCustomControl(std::int32_t item);
// Fills a combo with the current document's colours, replacing its rows.
std::uint32_t HostFillColorComboBox(std::int32_t item, std::uint32_t argument);
std::uint32_t HostSelectListRowByText(std::int32_t item, const char* text, std::int32_t* outRow);
// A slider's start and end values, read and replaced (its value kept within
// them); both outputs must be given.
std::uint32_t HostGetSliderEnds(std::int32_t item, std::int32_t* outStart, std::int32_t* outEnd);
std::uint32_t HostSetSliderEnds(std::int32_t item, std::int32_t start, std::int32_t end);
// A progress bar item shown at a percentage (0 to 100, else 0x5A000412 and
// the bar unchanged).
std::uint32_t HostSetProgressBarPercent(std::int32_t item, std::int32_t percent);
// The item id of a control window of a framework window (-1 for a handle
// that is no such control), and every custom control of the current window
// repainted (the count out when the address is given).
std::int32_t HostGetDialogItemId(sys::WindowHandle control);
std::uint32_t HostRedrawCustomControls(std::int32_t* outCount);
// A line of at most 254 characters added to a scrolling pane with its break.
std::uint32_t HostAddScrollPaneLine(std::int32_t item, const char* text, std::int16_t style);
// 1 while a modal loop of the program runs.
std::int32_t HostIsModalLoopRunning();

// Window classes of modules' custom controls, which their dialog templates
// name: registered under the module's own name (1 to 63 characters), never
// over a class that exists already, the program's or the system's
// (0x5A000410); window extra bytes 0 to 64. A module removes and asks only
// the classes it registered (another name gives 0x5A000410, or 0).
std::uint32_t HostRegisterModuleControlClass(const char* name, sys::WindowProcedure procedure,
                                             std::int32_t windowExtraBytes);
std::uint32_t HostUnregisterModuleControlClass(const char* name);
std::int32_t HostIsModuleControlClass(const char* name);

// Controls of those classes in the current framework window: made at run
// time at a rectangle of the window's client area (an item id the window
// does not use, the class one the module registered), their 32-bit words of
// window extra bytes read and written (offsets in the class's extra bytes,
// multiples of 4), and destroyed. A control of any other class is refused
// (0x5A000C02), as is an offset outside its bytes (0x5A000412).
std::uint32_t HostCreateModuleControl(const char* className, std::int32_t item, const sys::Rect* rect);
std::uint32_t HostGetModuleControlWord(std::int32_t item, std::int32_t offset, std::uint32_t* outValue);
std::uint32_t HostSetModuleControlWord(std::int32_t item, std::int32_t offset, std::uint32_t value);
std::uint32_t HostDestroyModuleControl(std::int32_t item);

// A modal framework window run by the program's own loop, with the calling
// module's filter: each message of the loop is first offered to the module
// through the dispatcher under the callback id the module names (one of its
// own ids, above the host's), the record below; a filter that sets consumed
// takes the message. Host ids and callers outside a module are refused (4),
// as are a null callback (4) and a null window id result (0x5A00040D).
struct ModalFilterRecord {
    CallbackHeader header;
    std::uint32_t window;
    std::uint32_t message;
    std::uint32_t wParam;
    std::int32_t lParam;
    std::int32_t consumed;
};
static_assert(sizeof(ModalFilterRecord) == 28);
std::uint32_t HostRunModalDialog(DialogEventCallback callback, std::intptr_t parameter, std::int32_t filterId,
                                 std::uint32_t* outWindowId);

// Deferred callbacks: the calling module's own callback id (above the
// host's) called once through the dispatcher after delay milliseconds
// (0 to 60,000) from the program's loop, with the value in the record
// below. At most 64 wait at a time. The ticket (nonzero) cancels one; a
// module cancels only its own (0x5A000C00 for any other ticket).
struct DeferredCallbackRecord {
    CallbackHeader header;
    std::int32_t value;
    std::uint32_t ticket;
};
static_assert(sizeof(DeferredCallbackRecord) == 16);
std::uint32_t HostDeferModuleCallback(std::int32_t callbackId, std::int32_t delay, std::int32_t value,
                                      std::uint32_t* outTicket);
std::uint32_t HostCancelDeferredCallback(std::uint32_t ticket);

// Control classes of modules: a procedure that the program registered is
// never registered again nor removed for a module (0x5A000410); a module
// removes only the classes it registered.
std::uint32_t HostRegisterControlClass(ControlHandlerProc procedure, std::uint32_t classId);
std::uint32_t HostUnregisterControlClass(ControlHandlerProc procedure);

// Ports and offscreen buffers for modules. A port that is no open graphics
// port gives window 0 (null: the current port). The buffer entries take the
// rectangle as an 8-byte record (top-left, bottom-right packed points); a
// null rectangle, a format above 16 bits or a colour table handle that is no
// whole colour table gives no buffer. The buffer gets a copy of the table,
// so the module's own stays its own.
sys::WindowHandle HostGetPortWindow(const GraphicsPort* port);
Handle HostNewOffscreenBufferEntry(std::uint32_t format, const std::uint32_t* rect, std::int32_t checkMode,
                                   Handle colorTable, std::int32_t fill, std::int32_t fillIndex,
                                   const RGBColor* fillColor);
Handle HostBeginOffscreenPortEntry(std::uint32_t format, Handle colorTable, const std::uint32_t* rect,
                                   std::int32_t checkMode, const RGBColor* fillColor);

void RegisterNumberedDialogOperations();
