// Control classes, control handlers and the framework's simple controls.
//
// A control class is a handler procedure registered with a class id; a
// control handler is a record in the current window's container, bound to a
// dialog item, that receives the control-class events of that control (and
// of chained controls). The framework's own controls (push buttons, check
// boxes, radio groups, statics, edit fields with units and ranges, editable
// pop-ups, scroll bars, sliders, splitter bars and progress bars) are dialog
// items of the current window, named by item id.
//
// Used by every dialog of the program and, through the host interface, by modules.
#pragma once

#include <cstdint>
#include <string>

#include "platform/fixed.h"
#include "platform/memory.h"
#include "system/draw/draw.h"
#include "system/window/window.h"
#include "ui/cell_list.h"

// ---- Control-class events -------------------------------------------------------
constexpr std::uint32_t kControlFocus = 36;
constexpr std::uint32_t kControlCharacter = 37;
constexpr std::uint32_t kControlKeyDown = 44;
constexpr std::uint32_t kControlPaint = 128;
constexpr std::uint32_t kControlTrackStep = 193;  // the press and each auto-repeat step
constexpr std::uint32_t kControlDrag = 194;
constexpr std::uint32_t kControlClassQuery = 195;
constexpr std::uint32_t kControlMouseDown = 224;
constexpr std::uint32_t kControlPaletteChange = 225;
constexpr std::uint32_t kControlUnclaimedChild = 288;
constexpr std::uint32_t kControlDestroy = 322;
constexpr std::uint32_t kControlValueChanged = 384;
constexpr std::uint32_t kControlValueChangedEnd = 385;

struct ControlEventRecord {
    std::uint32_t event;
    std::uint32_t handler;  // the handler the event is for
    std::int32_t item;
    std::intptr_t data1;
    std::intptr_t data2;
    std::int32_t result;  // set by the procedure: 1 handled
};
using ControlHandlerProc = void (*)(ControlEventRecord* event);

std::uint32_t RegisterControlClass(ControlHandlerProc procedure, std::uint32_t classId);
std::uint32_t UnregisterControlClass(ControlHandlerProc procedure);
bool IsControlClassRegistered(ControlHandlerProc procedure);
// One value shared by every control of a registered class (0 until set);
// kFrameworkNoHandler for a class that is not registered.
std::uint32_t GetControlClassData(ControlHandlerProc procedure, std::intptr_t* outData);
std::uint32_t SetControlClassData(ControlHandlerProc procedure, std::intptr_t data);
std::uint32_t CreateControlHandler(ControlHandlerProc procedure, std::intptr_t userData, std::uint32_t* outHandler);
std::uint32_t BindDialogControl(std::uint32_t handler, std::int32_t item);
std::uint32_t CompleteControlSetup(std::int32_t item);
std::uint32_t ChainControlHandler(std::uint32_t handler, std::uint32_t other);
std::uint32_t GetControlHandlerId(std::int32_t item, std::uint32_t* outHandler);
std::uint32_t GetControlHandlerData(std::uint32_t handler, std::uint32_t* outDataId, void** outData);
// Gives a handler's private data record a new size (the bytes that fit are
// kept, the rest zeroed); its data id changes.
std::uint32_t ResizeControlHandlerData(std::uint32_t handler, std::int32_t size);
std::uint32_t GetControlHandlerOwner(std::uint32_t handler, std::int32_t* outOwner);
std::uint32_t SetControlItemTag(std::int32_t item, std::uint16_t value);
std::uint32_t NewControlItemId(std::int32_t* outItem);
// Kinds of CreateDialogControl.
constexpr std::int16_t kDialogControlPushButton = 1;
constexpr std::int16_t kDialogControlCheckBox = 2;
constexpr std::int16_t kDialogControlRadioButton = 3;
constexpr std::int16_t kDialogControlEditField = 4;
constexpr std::int16_t kDialogControlStatic = 5;
constexpr std::int16_t kDialogControlHorizontalScrollBar = 6;
constexpr std::int16_t kDialogControlVerticalScrollBar = 7;
constexpr std::int16_t kDialogControlList = 8;
// Makes a child control of the kind in the current window (rectangle in its
// client coordinates), with the dialog's font, bound to the handler (0 none).
std::uint32_t CreateDialogControl(std::uint32_t handler, std::int32_t item, std::int16_t kind, const sys::Rect& rect);
std::uint32_t DisposeControl(std::int32_t item);
// The window procedure of "ZVKXDCC" controls: their messages go to the bound handler.
sys::LResult FrameworkWindowProc(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam,
                                 sys::LParam lParam);

// ---- Controls in general ----------------------------------------------------------
constexpr std::int16_t kControlHidden = 1;
constexpr std::int16_t kControlDisabled = 2;
constexpr std::int16_t kControlDimmed = 3;
constexpr std::int16_t kControlEnabled = 4;
std::uint32_t SetControlState(std::int32_t item, std::int16_t state);
// The effective state: the lower of the control's own and its parent's.
std::uint32_t GetControlState(std::int32_t item, std::int16_t* outState);
std::uint32_t SetControlText(std::int32_t item, const char* text);
std::uint32_t GetControlText(std::int32_t item, char* buffer, std::int32_t size);
std::uint32_t SetDialogItemText(std::int32_t item, const char* text);
std::uint32_t GetDialogItemText(std::int32_t item, char* buffer, std::int32_t size);
std::uint32_t InvalidateControl(std::int32_t item, bool erase);
std::uint32_t RedrawControlNow(std::int32_t item);
std::uint32_t GetControlBounds(std::int32_t item, sys::Rect* out);  // in the window's client coordinates
std::uint32_t SetControlBounds(std::int32_t item, const sys::Rect& bounds, bool redraw);
std::uint32_t MoveControlTo(std::int32_t item, std::int32_t left, std::int32_t top, bool redraw);
// Lining controls up in a row: the row starts at the item, moved by (dh, dv)
// from where it lies ((0, 0) keeps it); each next control goes right of the
// previous one with its top dv lower and the gap of the kind between them.
constexpr std::int16_t kGapNone = 0;     // touching
constexpr std::int16_t kGapRelated = 1;  // 4 pixels, buttons of one group
constexpr std::int16_t kGapGroup = 2;    // 8 pixels, between groups
std::uint32_t ResetControlPlacement(std::int32_t item, std::int32_t dh, std::int32_t dv);
std::uint32_t PlaceControlAfter(std::int32_t item, std::int32_t previous, std::int32_t dv, std::int16_t gapKind);
std::uint32_t GetItemClientRect(std::int32_t item, sys::Rect* out);
std::uint32_t GetItemRectInWindow(std::int32_t item, sys::Rect* out);
std::uint32_t GetItemLocalRect(std::int32_t item, sys::Rect* out);  // moved to the origin
std::uint32_t GetControlWindow(std::int32_t item, sys::WindowHandle* outWindow);
std::uint32_t MoveFocusToControl(std::int32_t item, std::int16_t reason, bool* outDone);
std::uint32_t SetControlFocus(std::int32_t item, std::int16_t reason);
std::uint32_t GetFocusedControl(sys::WindowHandle* outWindow, std::int32_t* outItem);
std::uint32_t NotifyItemChanged(std::int32_t item, std::int32_t code, std::intptr_t value, std::int32_t* outResult);
std::uint32_t NotifyItemHit(std::int32_t item, std::int32_t code, std::intptr_t value, std::int32_t* outResult);
std::uint32_t BeginControlDrawing(std::int32_t item);
std::uint32_t EndControlDrawing(std::int32_t item);
std::uint32_t GetControlDrawingDC(std::int32_t item, sys::DeviceContext* outDc);
// While the left button stays down, the item's handler hears 193 every 83 ms.
std::uint32_t StartControlAutoRepeat(std::int32_t item, std::int32_t reserved);

// ---- Buttons, check boxes, radio groups, statics --------------------------------------
constexpr std::int16_t kPushButtonDefault = 2;
std::uint32_t CreatePushButton(std::int32_t item, std::uint32_t flags, std::int16_t kind);
std::uint32_t SetButtonPressedLook(std::int32_t item, bool pressed);
// A framework button's check state: 0 off, 1 on (drawn sunken), 2 mixed.
std::uint32_t SetButtonTriState(std::int32_t item, std::int16_t state);
std::uint32_t GetButtonTriState(std::int32_t item, std::int16_t* outState);
std::uint32_t CreateCheckBox(std::int32_t item, std::uint32_t flags);
std::uint32_t GetCheckBoxValue(std::int32_t item, std::int16_t* outValue);
std::uint32_t SetCheckBoxValue(std::int32_t item, std::int16_t value);
std::uint32_t CreateRadioGroup(std::int32_t first, std::int32_t last, std::uint32_t flags);
std::uint32_t SetRadioGroupValue(std::int32_t item);
std::uint32_t GetRadioGroupValue(std::int32_t item, std::int32_t* outChecked);
std::uint32_t ClearRadioGroup(std::int32_t item);
// flags: 8 owner-drawn, 2 centred, 4 right-aligned; styles 8 heading, 12 label, 1 value.
// The text may switch bold on and off with "{b+}" and "{b-}" (headings start with "{b+}").
// With kStaticMnemonic the text is a label whose "&" underlines the next
// character ("&&" is one "&"), and Alt with that character (or the
// character alone where no field takes it) moves the focus to the next
// control; without it "&" is drawn as it stands.
constexpr std::uint32_t kStaticMnemonic = 0x10;
std::uint32_t CreateOwnerDrawStatic(std::int32_t item, std::uint32_t flags);

// An owner-drawn framework button whose label is a cell list (0: the
// button's own text); kind 2 makes it the default button. The list stays the
// caller's: it must outlive the control.
std::uint32_t CreateButtonControl(std::int32_t item, CellList cells, std::uint32_t flags, std::int16_t kind);
// A framework control of the given style showing the cell list (still the
// caller's, as above) in the rectangle (client coordinates of the current
// window); error 7 without one. A click reports item hit 1.
std::uint32_t CreateCustomControl(std::int32_t item, CellList cells, std::int32_t style, std::uint32_t flags,
                                  const sys::Rect* rect);
// The cell list a framework button or custom control shows, with its flags;
// 0x5A000C05 when the control has none.
std::uint32_t GetControlCellList(std::int32_t item, CellList* outCells, std::uint32_t* outFlags);
// Gives a framework button another label (still the caller's list) and
// repaints it; 0x5A000C05 for a control that is not such a button.
std::uint32_t SetButtonCellList(std::int32_t item, CellList cells);
// Shows a button pressed for a moment; a button that is not shown enabled is left alone.
std::uint32_t FlashButton(std::int32_t item);
// Paints a push-button face, raised or sunken when pressed, in the colours
// the window's parent gives for buttons (window 0: the button face colour);
// the caller draws the label. flags: kButtonFaceDefault adds the default
// button's dark frame.
constexpr std::uint32_t kButtonFaceDefault = 1;
std::uint32_t DrawButtonFace(sys::WindowHandle window, sys::DeviceContext dc, const sys::Rect& rect, bool pressed,
                             std::uint32_t flags);

// ---- Edit fields and editable pop-ups -------------------------------------------------
constexpr std::int16_t kUnitText = 1000;
// unit: a measurement unit code (platform/measurement.h) or 1000 plain text;
// minimum, maximum: 16.16 (integers for unit 107); precision as published.
// Unreadable text posts 25, a value out of range 27 (26 for integers) with both bounds.
std::uint32_t CreateEditField(std::int32_t item, std::uint32_t flags, std::int32_t style, std::int16_t unit,
                              std::int32_t minimum, std::int32_t maximum, std::int16_t precision);
// text for text fields; value (0x80000000 shows the field empty) for numeric ones.
std::uint32_t SetFieldValue(std::int32_t item, const char* text, std::int32_t value);
// outText: 256 bytes or null. *outInvalid is 1 when the text does not parse or
// lies out of range (the value is then not stored); an empty field that shows
// the mixed value reads as 0x80000000 and valid.
std::uint32_t ReadFieldValue(std::int32_t item, char* outText, std::int32_t* outValue, std::int16_t* outInvalid);
std::uint32_t SetFieldRange(std::int32_t item, std::int32_t a, std::int32_t b);
// The message (string list 502) that reports a value out of the range:
// 27 "Value must be between ^ and ^." unless told, 26 "Number ..." for counts.
std::uint32_t SetFieldRangeMessage(std::int32_t item, std::int16_t message);
std::uint32_t GetFieldRange(std::int32_t item, std::int32_t* outMinimum, std::int32_t* outMaximum);
std::uint32_t SetFieldUnits(std::int32_t item, std::int16_t unit, std::int32_t style);
std::uint32_t GetFieldUnits(std::int32_t item, std::int16_t* outUnit, std::int32_t* outStyle);
std::uint32_t SetFieldMaxLength(std::int32_t item, std::int32_t length);
// A filtering field: a typed character that the 256-byte table maps to 0 is
// refused and reported at once with the message (list 502), "^" the
// character; pasted text loses such characters. A null table lifts it.
std::uint32_t SetFieldCharacterTable(std::int32_t item, const std::uint8_t* table, std::int16_t message);
// Checks a field against a temporary range (a null bound keeps the field's
// own) and posts the field's range error with the priority; the field's own
// range is kept. *outOutOfRange 1 when the value lies outside.
std::uint32_t CheckFieldRange(std::int32_t item, const std::int32_t* minimum, const std::int32_t* maximum,
                              std::int16_t priority, std::int16_t* outOutOfRange, bool* outPosted);
// Sets a text field from the text in a handle (description fields).
std::uint32_t SetFieldTextFromHandle(std::int32_t item, Handle text);
std::uint32_t SelectFieldText(std::int32_t item, std::int32_t start, std::int32_t end);
// Validates a field or an editable pop-up now (posting its error); *outValid
// 1 when it holds a good value (for a pop-up, also the text of one of its rows).
std::uint32_t ValidateField(std::int32_t item, std::int16_t* outValid);

// An editable pop-up: a combo box item whose edit part reads like an edit
// field (the numeric part of CreateEditField) and whose list offers values.
std::uint32_t CreateComboField(std::uint32_t fieldFlags, std::int32_t unused, std::int32_t style, std::int16_t unit,
                               std::int32_t minimum, std::int32_t maximum, std::int16_t precision, std::int32_t item,
                               std::int32_t labelItem, std::uint32_t popupFlags, void* drawProcedure);
// Appends a row with its text and its 32-bit value.
std::uint32_t AddComboFieldRow(std::int32_t item, const char* text, std::int32_t value);
std::uint32_t SetListRowLong(std::int32_t item, std::int32_t row, std::int32_t value);
// Inserts a row before row (out of range: at the end); deletes every row.
std::uint32_t InsertComboFieldRow(std::int32_t item, std::int32_t row, const char* text, std::int32_t value);
std::uint32_t DeleteComboFieldRows(std::int32_t item);
// The row's text and value (row -1: only the count).
std::uint32_t GetComboFieldRow(std::int32_t item, std::int32_t row, std::string* outText, std::int32_t* outValue,
                               std::int32_t* outCount);
// *outRow is the row whose text the field shows, -1 when typed.
std::uint32_t ReadComboFieldValue(std::int32_t item, char* outText, std::int32_t* outValue, std::int16_t* outInvalid,
                                  std::int32_t* outRow);
// row >= 0 shows that row; else a text (text fields) or a value.
std::uint32_t SetComboFieldValue(std::int32_t item, const char* text, std::int32_t value, std::int32_t row);

// ---- Scroll bars, sliders, splitter bars, progress bars ---------------------------------
constexpr std::uint32_t kScrollBarFlagHorizontal = 1;
constexpr std::uint32_t kScrollBarFlagVertical = 2;
// The value runs from 0 to count - page; a line moves by step, a page by page.
std::uint32_t CreateScrollBarControl(std::int32_t item, std::int32_t count, std::int32_t page, std::int32_t step,
                                     std::uint32_t flags);
// values: position, count, page, step.
std::uint32_t GetScrollBarValues(std::int32_t item, std::int32_t values[4]);
std::uint32_t SetScrollBarValues(std::int32_t item, const std::int32_t values[4]);
std::uint32_t CreateSlider(std::int32_t item, std::int32_t start, std::int32_t end, std::int32_t a, std::int32_t b,
                           std::uint32_t flags);
std::uint32_t GetSliderValue(std::int32_t item, std::int32_t* outValue);
std::uint32_t SetSliderValue(std::int32_t item, std::int32_t value, std::int32_t* outValue);
// The settings: start, end, line step, page step, flags, value and two words kept for the caller.
std::uint32_t GetSliderSettings(std::int32_t item, std::int32_t settings[8]);
// Applies them (the value clamped to the range), redrawing only when they changed.
std::uint32_t SetSliderSettings(std::int32_t item, const std::int32_t settings[8]);
// A bar dragged up and down in steps between two limits (its top, in the
// window's client coordinates); item hits 2 at the start, 1 at each step, 3 at the end.
std::uint32_t CreateSplitterBar(std::int32_t item, std::int32_t minimum, std::int32_t maximum, std::int32_t step);
std::uint32_t InitProgressBarItem(std::int32_t item);
std::uint32_t SetProgressBarItem(std::int32_t item, std::int32_t total, std::int32_t done);
std::uint32_t GetProgressBarItem(std::int32_t item, std::int32_t* outPercent);

// ---- Families (started and stopped by the framework) -------------------------------------
// The group box family is in ui/group_box_class.h.
std::uint32_t RegisterSystemButtonClass();
std::uint32_t UnregisterSystemButtonClass();
// Also makes the buttons' cell list (one icon cell) and the window-property
// atom for the previous procedure of subclassed controls; error 1 when
// memory is short. Stopping disposes of the list.
std::uint32_t RegisterButtonClass();
std::uint32_t UnregisterButtonClass();
CellList GetButtonCellList();                // kNoHandle while the family is stopped
std::uint32_t GetButtonProcedureProperty();  // 0 while the family is stopped
std::uint32_t RegisterOwnerDrawClasses();
std::uint32_t UnregisterOwnerDrawClasses();
std::uint32_t RegisterComboFieldClass();
std::uint32_t UnregisterComboFieldClass();
std::uint32_t RegisterEditFieldClass();
std::uint32_t UnregisterEditFieldClass();
std::uint32_t RegisterPopupListClasses();
std::uint32_t UnregisterPopupListClasses();
// The custom control types (framework buttons with cell lists, custom
// controls); started and stopped with the pop-up lists.
std::uint32_t RegisterControlTypes();
std::uint32_t UnregisterControlTypes();
std::uint32_t RegisterTabClass();
std::uint32_t UnregisterTabClass();
std::uint32_t RegisterScrollBarClass();
std::uint32_t UnregisterScrollBarClass();
std::uint32_t RegisterSliderClass();
std::uint32_t UnregisterSliderClass();
std::uint32_t RegisterSplitterBarClass();
std::uint32_t UnregisterSplitterBarClass();
std::uint32_t RegisterScrollPaneClass();
std::uint32_t UnregisterScrollPaneClass();
std::uint32_t StartFrameworkExtras();
std::uint32_t StopFrameworkExtras();
std::int32_t CountControlClasses();
