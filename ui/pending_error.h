// User errors: the pending error a dialog collects while it validates (the
// most important one wins and is shown once, with the focus on its
// control), the range checks and parsers that post it, the "^" parameters
// of the next message, and the error reporter and alerts that show message
// texts (negative codes from string list 501, 1 to 181 from list 502, 10000
// and above from modules' texts; alert texts are string-table entries
// 10000 + alert id).
//
// Used by every dialog, by the shell's start-up and by modules through the
// host interface.
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "system/window/window.h"

constexpr std::int16_t kNoPendingError = 32767;  // the priority of no pending error

// Messages of list 502 the framework posts itself.
constexpr std::int16_t kMessageImproperNumber = 25;  // "Improper number or measurement."
constexpr std::int16_t kMessageNumberRange = 26;     // "Number must be between ^ and ^."
constexpr std::int16_t kMessageValueRange = 27;      // "Value must be between ^ and ^."

constexpr std::int16_t kErrorListNegative = 501;
constexpr std::int16_t kErrorListMessages = 502;
constexpr std::int16_t kAlertTextList = 507;

// ---- The pending error ---------------------------------------------------------
// The priority word: the dialog item to select in its low byte, the priority in
// its high byte; the lowest word wins.
void ClearPendingError();
bool PostPendingError(std::int16_t code, std::int16_t priority);
void PostPendingErrorIf(bool condition, std::int16_t code, std::int16_t priority);
// For a control of the current window: among equal priorities the lowest item wins.
std::uint32_t PostControlError(std::int16_t code, std::int16_t priority, std::int32_t item, bool* outPosted);
std::int16_t GetPendingErrorCode();
std::int16_t GetPendingErrorPriority();
// Shows the pending error (and clears it), putting the focus on its control in
// the current window; answers its priority word, 0 when none was pending.
std::int16_t AlertPendingError();
// Makes the code the pending error and shows it at once; answers the code.
std::int16_t AlertErrorCode(std::int16_t code);

// ---- Range checks and parsing (true when an error was posted) ----------------------
bool ParseIntegerInRange(const char* text, std::int32_t minimum, std::int32_t maximum, std::int16_t format,
                         std::int16_t flag, std::int16_t errorCode, std::int16_t priority, std::int32_t* outValue);
bool ParseValueInRange(const char* text, Fixed minimum, Fixed maximum, std::int16_t unit, std::int16_t vertical,
                       std::int16_t errorCode, std::int16_t priority, Fixed* outValue);
bool CheckValueInRange(Fixed value, Fixed minimum, Fixed maximum, std::int16_t format, std::int16_t precision,
                       std::int16_t errorCode, std::int16_t priority);
bool CheckIntegerInRange(std::int32_t value, std::int32_t minimum, std::int32_t maximum, std::int16_t format,
                         std::int16_t precision, std::int16_t errorCode, std::int16_t priority);
// Reads a measurement of a dialog item; *inOutValue holds the current value,
// and an empty item showing the mixed value keeps it.
bool ReadItemValueInRange(sys::WindowHandle dialog, std::int32_t item, Fixed minimum, Fixed maximum,
                          std::int16_t unit, std::int16_t vertical, std::int16_t errorCode, std::int16_t priority,
                          Fixed* inOutValue);

// ---- Message parameters and texts ---------------------------------------------------
// unit 1000: p0 to p2 are texts (copied; none clears them); 107: plain
// integers; other units: 16.16 values shown in that unit.
void SetMessageParams(std::int16_t unit, std::int16_t flag, std::intptr_t p0, std::intptr_t p1, std::intptr_t p2);
// Copies the text into the shared 256-byte buffer with each "^" replaced by
// the next message parameter; numbered, "^0" to "^3" take the four alert
// parameter texts instead.
const char* ExpandMessageParams(const char* text, bool numbered);
// Sets the four alert parameter texts from entries of list 507 (0 leaves one empty).
void SetAlertTextsFromList(std::int16_t i0, std::int16_t i1, std::int16_t i2, std::int16_t i3);
// The text the error reporter shows for a code (expanded), "" for none.
const char* GetErrorMessageText(std::int16_t code);
// Modules' texts for codes of 10000 and above.
using ModuleErrorTextReader = bool (*)(std::int16_t code, char* buffer, std::int32_t size);
void SetModuleErrorTextReader(ModuleErrorTextReader reader);

// ---- Alerts ------------------------------------------------------------------------
constexpr std::int16_t kIconCaution = 0x30;
constexpr std::int16_t kIconStop = 0x10;
constexpr std::int16_t kIconInformation = 0x40;
constexpr std::int16_t kAlertButtonOk = 1;  // also Yes
constexpr std::int16_t kAlertButtonCancel = 2;
constexpr std::int16_t kAlertButtonNo = 3;
using AlertFilter = intptr_t (*)(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam, sys::LParam lParam);
std::int16_t RunAlert(std::int16_t iconKind, std::int16_t alertId, AlertFilter filter);
std::int16_t AlertWithWarningIcon(std::int16_t alertId, AlertFilter filter);
std::int16_t AlertWithStopIcon(std::int16_t alertId, AlertFilter filter);
std::int16_t AlertWithInfoIcon(std::int16_t alertId, AlertFilter filter);
// Offers the message to the modules first (callback 365); otherwise shows the
// text, followed by the number in brackets when it is nonzero.
std::int16_t ShowErrorAlert(std::int16_t alertId, std::int16_t iconKind, const char* text, std::int32_t number);
// The dialog procedure of alerts run from templates: centres the dialog, ends on any button.
intptr_t HandleAlertDialogMessage(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam,
                                  sys::LParam lParam);
// The system beep; counted so that callers' refusals can be seen.
void SystemBeep();
std::int32_t CountSystemBeeps();
// True while an alert is shown, or the focus goes back to the control in
// error (the framework's timed work and field checks wait meanwhile).
bool IsAlertInProgress();
