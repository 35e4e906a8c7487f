// Dialogs from templates: modal and modeless dialogs with a dialog
// procedure, the dialog font and dialog units, keyboard navigation (tab
// order, groups, mnemonics, the default and cancel buttons), the
// dialog-message test for modeless dialogs, and message boxes.
//
// Called by the program's dialog framework, the common dialogs and modules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "system/controls/dialog_template.h"
#include "system/draw/draw.h"
#include "system/window/window.h"

namespace sys {

// Answers nonzero when it handled the message; the initialisation message's
// answer says whether the dialog should give the focus itself.
using DialogProcedure = intptr_t (*)(WindowHandle dialog, uint32_t message, WParam wParam, LParam lParam);

// ---- Creating and running -------------------------------------------------
// A modeless dialog (shown when the template's style says visible). 0 when
// the template is malformed or a control cannot be made.
WindowHandle CreateDialogFromTemplate(const DialogTemplate& dialog, WindowHandle owner, DialogProcedure procedure,
                                      LParam initParam, uintptr_t instance = 0);
WindowHandle CreateDialogFromTemplateData(const uint8_t* data, size_t size, WindowHandle owner,
                                          DialogProcedure procedure, LParam initParam, uintptr_t instance = 0);
// A modal dialog: the owner is disabled while it runs; the answer is the
// value given to EndDialog, or -1 when the dialog could not be made.
intptr_t RunDialogFromTemplate(const DialogTemplate& dialog, WindowHandle owner, DialogProcedure procedure,
                               LParam initParam, uintptr_t instance = 0);
intptr_t RunDialogFromTemplateData(const uint8_t* data, size_t size, WindowHandle owner, DialogProcedure procedure,
                                   LParam initParam, uintptr_t instance = 0);
// Ends a modal dialog (it closes when its loop next looks) or, for a
// modeless one, hides it; the caller destroys modeless dialogs.
bool EndDialog(WindowHandle dialog, intptr_t result);
bool IsDialogWindow(WindowHandle window);

// The answer of the dialog procedure to a message whose result is not its
// return value (notifications): set it before returning nonzero.
void SetDialogMessageResult(WindowHandle dialog, LResult result);

// The dialog manager's default handling, for dialogs of classes of their own
// (a template's class): their window procedure calls this.
LResult DefaultDialogProcedure(WindowHandle dialog, uint32_t message, WParam wParam, LParam lParam);

// ---- The dialog-message test ----------------------------------------------
// Gives a queued message to a dialog's keyboard handling (Tab, the arrows,
// Return, Escape, mnemonics); true when the message was used (it has then
// been dispatched or turned into a command). False for messages of other windows.
bool HandleDialogMessage(WindowHandle dialog, const QueuedMessage& message);

// Modal loops (dialogs and menus) offer each message to this filter first;
// true means the filter took it. Codes: kFilterDialog, kFilterMenu.
constexpr int kFilterDialog = 0;
constexpr int kFilterMessageBox = 1;
constexpr int kFilterMenu = 2;
using MessageFilter = bool (*)(int code, QueuedMessage& message);
MessageFilter SetMessageFilter(MessageFilter filter);  // answers the previous one
bool CallMessageFilter(int code, QueuedMessage& message);

// ---- Items ----------------------------------------------------------------
WindowHandle GetDialogItem(WindowHandle dialog, uint32_t id);
LResult SendDialogItemMessage(WindowHandle dialog, uint32_t id, uint32_t message, WParam wParam = 0, LParam lParam = 0);
bool SetDialogItemText(WindowHandle dialog, uint32_t id, std::string_view text);
std::string GetDialogItemText(WindowHandle dialog, uint32_t id);
bool SetDialogItemInteger(WindowHandle dialog, uint32_t id, int64_t value, bool isSigned);
// translated: false when the text is not a number in range.
int64_t GetDialogItemInteger(WindowHandle dialog, uint32_t id, bool* translated, bool isSigned);
bool CheckDialogButton(WindowHandle dialog, uint32_t id, uint32_t check);
uint32_t IsDialogButtonChecked(WindowHandle dialog, uint32_t id);
bool CheckRadioButton(WindowHandle dialog, uint32_t first, uint32_t last, uint32_t check);
// The next (or previous) control with a tab stop, wrapping; from 0: the first.
WindowHandle GetNextDialogTabItem(WindowHandle dialog, WindowHandle from, bool previous);
// The next (or previous) control of from's group, wrapping within the group.
WindowHandle GetNextDialogGroupItem(WindowHandle dialog, WindowHandle from, bool previous);
// Moves the focus the way Tab does, or to a given control (selecting an
// edit's text, moving the default button to a push button that gets it).
void MoveDialogFocus(WindowHandle dialog, WindowHandle to);

// ---- Dialog units -----------------------------------------------------------
struct DialogBaseUnits {
    int32_t x = 6;   // average character width
    int32_t y = 13;  // character height
};
// The base units of a font (the average width of the 52 letters, rounded).
DialogBaseUnits ComputeDialogBaseUnits(DrawObject font);
DialogBaseUnits GetDialogBaseUnits(WindowHandle dialog);  // of the dialog's font
// Dialog units to pixels: x * base.x / 4, y * base.y / 8, rounded as dialogs do.
Rect DialogUnitsToPixels(const Rect& units, const DialogBaseUnits& base);
Rect MapDialogRect(WindowHandle dialog, const Rect& units);
DrawObject GetDialogFont(WindowHandle dialog);

// Loads icons and bitmaps that templates name by ordinal (icon and bitmap
// statics); without a loader they stay empty.
using DialogImageLoader = uint32_t (*)(uintptr_t instance, uint16_t id, bool icon);
void SetDialogImageLoader(DialogImageLoader loader);
// Loads the menu a template names (a dialog with a menu bar); 0 when none.
using DialogMenuLoader = uint32_t (*)(uintptr_t instance, const NameOrOrdinal& menu);
void SetDialogMenuLoader(DialogMenuLoader loader);

// ---- Message boxes ------------------------------------------------------------
constexpr uint32_t kMessageBoxOk = 0x0000;
constexpr uint32_t kMessageBoxOkCancel = 0x0001;
constexpr uint32_t kMessageBoxAbortRetryIgnore = 0x0002;
constexpr uint32_t kMessageBoxYesNoCancel = 0x0003;
constexpr uint32_t kMessageBoxYesNo = 0x0004;
constexpr uint32_t kMessageBoxRetryCancel = 0x0005;
constexpr uint32_t kMessageBoxIconHand = 0x0010;
constexpr uint32_t kMessageBoxIconQuestion = 0x0020;
constexpr uint32_t kMessageBoxIconExclamation = 0x0030;
constexpr uint32_t kMessageBoxIconAsterisk = 0x0040;
constexpr uint32_t kMessageBoxDefaultButton2 = 0x0100;
constexpr uint32_t kMessageBoxDefaultButton3 = 0x0200;
constexpr uint32_t kMessageBoxSystemModal = 0x1000;
constexpr uint32_t kMessageBoxTaskModal = 0x2000;
// Answers the id of the button chosen (kIdOk, kIdCancel, kIdYes, ...).
int ShowMessageBox(WindowHandle owner, std::string_view text, std::string_view caption, uint32_t type);

}  // namespace sys
