// Plain modal dialogs run with a system dialog procedure, the utilities
// such dialogs use (published to modules), and the program's custom control
// window classes.
//
// Used by the folder dialog, the page and spacing dialogs, modules, and the
// entry routine (RegisterControlClasses).
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "system/controls/dialog.h"
#include "system/controls/dialog_template.h"

// module: an open resource file to take the template from first (0: the chain);
// owner 0: the active window. -1 when the template is missing or damaged.
intptr_t RunModalDialog(std::int16_t module, sys::WindowHandle owner, sys::DialogProcedure procedure,
                        std::int16_t templateId, sys::LParam parameter);
// Fills a combo box with the family name of every font of the font table,
// each with its technology (top-bit form) as the row's data, in font-number
// order; flags kFillFonts (0x8000). With flag 1 (kFillSizes, 0x8001) it
// appends the standard point sizes instead, the size in points as each row's
// data. width > 0 sets the width of the dropped list.
constexpr std::uint32_t kFillFonts = 0x8000;
constexpr std::uint32_t kFillSizes = 0x8001;
// The sizes of the Size menu, in points.
constexpr std::int16_t kStandardFontSizes[] = {7, 9, 10, 12, 14, 18, 24, 36, 48, 60, 72};
void FillFontComboBox(sys::WindowHandle combo, std::int32_t width, std::uint32_t flags);
// Completes the text typed into an editable combo box from its entries: the
// first entry that starts with it (ignoring case) replaces it, the part
// added selected so that typing goes on over it. True when one was found.
bool CompleteComboText(sys::WindowHandle dialog, std::int32_t comboId, const char* text, std::int32_t flag);
// Reads a dialog template of the resource chain; false when it is missing or malformed.
bool ReadDialogTemplate(std::int16_t templateId, sys::DialogTemplate* out);
void SetDialogTextIfChanged(sys::WindowHandle dialog, std::int32_t item, const char* text);
// At most 255 characters without control characters; a null buffer uses the
// shared measurement text buffer. Answers the end of the text.
char* GetDialogTextClean(sys::WindowHandle dialog, std::int32_t item, char* buffer);
// Answers the index of the checked button in the range (-1 when outside it).
std::int32_t SetRadioGroup(sys::WindowHandle dialog, std::int32_t first, std::int32_t last, std::int32_t checked);
// 0 off, 1 on, negative indeterminate; answers the state.
std::int16_t SetCheckBoxState(sys::WindowHandle dialog, std::int32_t item, std::int16_t state);
constexpr std::int32_t kRefreshCommand = 0x7FFF;
// Common handling of a command: a field gaining the focus has its text
// selected. Answers 1 OK, 2 Cancel, 0x7FFF the refresh command, else the id.
std::int32_t FilterDialogCommand(sys::WindowHandle dialog, std::uint32_t flags, void* reserved, sys::WParam wParam,
                                 sys::LParam lParam);
void EmptyDialogHook(std::intptr_t value);
// 0x80000000 shows the item empty.
void SetDialogMeasurement(sys::WindowHandle dialog, std::int32_t item, std::int16_t unit, std::int16_t vertical,
                          Fixed value);
// 0 the text does not parse, 1 the text shows the value unchanged (or is empty
// with the mixed value), 2 another text for the same value, 3 a new value (stored).
constexpr std::int16_t kMeasureUnreadable = 0;
constexpr std::int16_t kMeasureUnchanged = 1;
constexpr std::int16_t kMeasureSameValue = 2;
constexpr std::int16_t kMeasureNewValue = 3;
std::int16_t GetDialogMeasurement(sys::WindowHandle dialog, std::int32_t item, std::int16_t unit,
                                  std::int16_t vertical, Fixed* inOutValue);
std::int16_t ParseMeasurementIfChanged(std::int16_t unit, std::int16_t vertical, Fixed* inOutValue, const char* text);
// Centres a window over its visible parent (else the desktop), kept on the desktop.
void CenterWindowOverParent(sys::WindowHandle window);
// A dialog's place while the program runs, in the framework's table of
// window positions under its template id: put back where it was last
// closed (kept on the desktop), else centred; remembered on closing.
void PlaceDialogAsRemembered(sys::WindowHandle dialog, std::int16_t templateId);
void RememberDialogPlace(sys::WindowHandle dialog, std::int16_t templateId);

// The program's custom control window classes; their owners install the
// procedures (until then the classes behave as plain windows).
bool RegisterControlClasses(bool unregister);
void SetCustomControlProcedure(const char* className, sys::WindowProcedure procedure);
