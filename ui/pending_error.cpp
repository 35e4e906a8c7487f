#include "ui/pending_error.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "callbacks/callback_registry.h"
#include "platform/control_resources.h"
#include "platform/measurement.h"
#include "platform/message_parameters.h"
#include "platform/resource_manager.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "ui/alert_answers.h"
#include "ui/framework_errors.h"
#include "ui/framework_internal.h"

namespace {

struct PendingErrorState {
    std::int16_t code = 0;
    std::int16_t priority = kNoPendingError;
    std::int32_t item = -1;  // the control's full id when posted for a control
};
PendingErrorState gPending;

// The "^" parameters of the next message (they belong to the pending error).
std::string gParams[3];
bool gAlertUp = false;
bool gRestoringFocus = false;
bool gOffering = false;
ModuleErrorTextReader gModuleTexts = nullptr;
char gShared[256];

// The negative codes whose texts list 501 holds, by index from 1; an
// unlisted code shows the last entry with its number.
constexpr std::int16_t kNegativeCodes[28] = {-34,  -35,  -36,  -37,  -39,  -40,  -42,  -43,  -44,  -45,
                                             -47,  -48,  -49,  -50,  -51,  -52,  -54,  -61,  -27,  -109,
                                             -108, -111, -112, -192, -193, -194, -199, 0};

std::int16_t NegativeCodeIndex(std::int16_t code) {
    for (int i = 0; i < 27; ++i)
        if (kNegativeCodes[i] == code) return static_cast<std::int16_t>(i + 1);
    return 28;
}

std::string ValueText(std::int16_t unit, std::intptr_t value) {
    if (unit == kUnitInteger) return std::to_string(static_cast<std::int32_t>(value));
    char buffer[kMeasurementTextSize];
    MeasurementToText(unit, static_cast<Fixed>(value), buffer);
    return buffer;
}

// Keeps the error when it is more important than the pending one.
bool Keep(std::int16_t code, std::int16_t priority, std::int32_t item) {
    if (code == 0) return false;
    if (priority > gPending.priority) return false;
    if (priority == gPending.priority && (gPending.item < 0 || item < 0 || item >= gPending.item)) return false;
    gPending.code = code;
    gPending.priority = priority;
    gPending.item = item;
    return true;
}

bool WouldKeep(std::int16_t priority, std::int32_t item) {
    if (priority < gPending.priority) return true;
    return priority == gPending.priority && item >= 0 && gPending.item >= 0 && item < gPending.item;
}

// Posts a range error with its two bounds as the parameters, shown in the unit.
void PostRangeError(std::int16_t code, std::int16_t priority, std::int32_t item, std::int16_t unit,
                    std::intptr_t minimum, std::intptr_t maximum) {
    if (!WouldKeep(priority, item)) return;
    gParams[0] = ValueText(unit, minimum);
    gParams[1] = ValueText(unit, maximum);
    gParams[2].clear();
    Keep(code, priority, item);
}

void PostUnreadable(std::int16_t priority, std::int32_t item) {
    if (!WouldKeep(priority, item)) return;
    for (auto& p : gParams) p.clear();
    Keep(kMessageImproperNumber, priority, item);
}

struct ShowMessageRecord {
    std::uint32_t header[2];
    std::uint16_t message;
    std::uint16_t alertId;
    std::uint16_t answer;
    std::uint16_t handled;
};
static_assert(sizeof(ShowMessageRecord) == 16);

sys::WindowHandle AlertOwner() {
    if (FrameworkWindowRecord* r = CurrentRecord()) return r->window;
    return sys::GetActiveWindow();
}

std::string AlertCaption() { return GetIndexedString(500, 397); }

std::uint32_t BoxIcon(std::int16_t iconKind) {
    switch (iconKind) {
        case kIconStop: return sys::kMessageBoxIconHand;
        case kIconInformation: return sys::kMessageBoxIconAsterisk;
        case 0: return 0;
        default: return sys::kMessageBoxIconExclamation;
    }
}

std::int16_t AnswerOfBox(int id) {
    switch (id) {
        case sys::kIdOk:
        case sys::kIdYes: return kAlertButtonOk;
        case sys::kIdNo: return kAlertButtonNo;
        default: return kAlertButtonCancel;
    }
}

// Shows a text as a message box (an alert in progress holds off nested ones
// and the framework's timed work).
std::int16_t ShowBox(const std::string& text, std::uint32_t type, std::int16_t alertId, std::int16_t code) {
    const std::int16_t answered = AnswerAlertWithoutScreen({alertId, code, text.c_str(), type & 0xF});
    if (answered >= 0) return answered;
    if (gAlertUp) {
        sys::MessageBeep(0);
        return kAlertButtonCancel;
    }
    gAlertUp = true;
    int id = sys::ShowMessageBox(AlertOwner(), text, AlertCaption(), type);
    gAlertUp = false;
    return AnswerOfBox(id);
}

// Offers a message to the modules; true with *answer when one took it.
bool OfferToModules(std::int16_t message, std::int16_t alertId, std::int16_t* answer) {
    if (gOffering) return false;
    gOffering = true;
    ShowMessageRecord record{{0, 0}, static_cast<std::uint16_t>(message), static_cast<std::uint16_t>(alertId), 0xFFFF, 0};
    DispatchModuleCallback(kTargetEveryone, kCallbackShowMessage, &record);
    gOffering = false;
    if (record.handled && record.answer != 0xFFFF) {
        *answer = static_cast<std::int16_t>(record.answer);
        return true;
    }
    return false;
}

// Shows the message of a code; the focus then goes to item in the current window.
void ShowMessageOfCode(std::int16_t code, std::int32_t item) {
    if (code == 0 || code == kNoPendingError) return;
    std::int16_t answer = 0;
    if (!OfferToModules(code, 0, &answer)) ShowBox(GetErrorMessageText(code), sys::kMessageBoxIconExclamation, 0, code);
    if (item >= 0)
        if (sys::WindowHandle control = CurrentItemWindow(item))
            if (sys::IsWindowVisible(control)) {
                // The control that loses the focus now does not check its value.
                gRestoringFocus = true;
                sys::MoveDialogFocus(CurrentRecord()->window, control);
                gRestoringFocus = false;
            }
}

// A whole number with optional blanks around it; false for anything else.
bool ParseWholeNumber(const char* text, std::int32_t* value) {
    if (!text) return false;
    while (*text == ' ' || *text == '\t') ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
    std::int64_t v = 0;
    while (std::isdigit(static_cast<unsigned char>(*text))) {
        v = v * 10 + (*text++ - '0');
        if (v > 0x80000000LL) return false;
    }
    while (*text == ' ' || *text == '\t') ++text;
    if (*text) return false;
    v = negative ? -v : v;
    if (v > 0x7FFFFFFF) return false;
    *value = static_cast<std::int32_t>(v);
    return true;
}

}  // namespace

void ClearPendingError() {
    gPending = PendingErrorState{};
    for (auto& p : gParams) p.clear();
}

bool PostPendingError(std::int16_t code, std::int16_t priority) { return Keep(code, priority, -1); }

void PostPendingErrorIf(bool condition, std::int16_t code, std::int16_t priority) {
    if (condition) PostPendingError(code, priority);
}

std::uint32_t PostControlError(std::int16_t code, std::int16_t priority, std::int32_t item, bool* outPosted) {
    ClearFrameworkError();
    if (outPosted) *outPosted = false;
    if (item < 0) return SetFrameworkError(kFrameworkBadArgument);
    std::int16_t word = static_cast<std::int16_t>(((priority & 0x7F) << 8) | (item & 0xFF));
    bool kept = Keep(code, word, item);
    if (outPosted) *outPosted = kept;
    return 0;
}

std::int16_t GetPendingErrorCode() { return gPending.code; }
std::int16_t GetPendingErrorPriority() { return gPending.priority; }

std::int16_t AlertPendingError() {
    std::int16_t code = gPending.code;
    if (code == 0 || code == kNoPendingError) return 0;
    std::int16_t word = gPending.priority;
    std::int32_t item = gPending.item >= 0 ? gPending.item : (word & 0xFF);
    ShowMessageOfCode(code, item);
    ClearPendingError();
    return word;
}

std::int16_t AlertErrorCode(std::int16_t code) {
    if (code == 0 || code == kNoPendingError) return code;
    gPending.code = code;
    gPending.priority = 0;
    gPending.item = -1;
    ShowMessageOfCode(code, -1);
    gPending.code = 0;
    gPending.priority = kNoPendingError;
    for (auto& p : gParams) p.clear();
    return code;
}

// ---- Range checks ---------------------------------------------------------------------

bool ParseIntegerInRange(const char* text, std::int32_t minimum, std::int32_t maximum, std::int16_t format,
                         std::int16_t, std::int16_t errorCode, std::int16_t priority, std::int32_t* outValue) {
    std::int32_t value = 0;
    if (!ParseWholeNumber(text, &value)) {
        PostUnreadable(priority, -1);
        return true;
    }
    if (outValue) *outValue = value;
    return CheckIntegerInRange(value, minimum, maximum, format ? format : static_cast<std::int16_t>(kUnitInteger), 0, errorCode, priority);
}

bool ParseValueInRange(const char* text, Fixed minimum, Fixed maximum, std::int16_t unit, std::int16_t vertical,
                       std::int16_t errorCode, std::int16_t priority, Fixed* outValue) {
    Fixed value = 0;
    if (!text || !*text || !TextToMeasurement(unit, vertical ? kMeasureVertical : 0, &value, text)) {
        PostUnreadable(priority, -1);
        return true;
    }
    if (outValue) *outValue = value;
    return CheckValueInRange(value, minimum, maximum, unit, 0, errorCode, priority);
}

bool CheckValueInRange(Fixed value, Fixed minimum, Fixed maximum, std::int16_t format, std::int16_t,
                       std::int16_t errorCode, std::int16_t priority) {
    if (value >= minimum && value <= maximum) return false;
    PostRangeError(errorCode, priority, -1, format, minimum, maximum);
    return true;
}

bool CheckIntegerInRange(std::int32_t value, std::int32_t minimum, std::int32_t maximum, std::int16_t,
                         std::int16_t, std::int16_t errorCode, std::int16_t priority) {
    if (value >= minimum && value <= maximum) return false;
    PostRangeError(errorCode, priority, -1, kUnitInteger, minimum, maximum);
    return true;
}

bool ReadItemValueInRange(sys::WindowHandle dialog, std::int32_t item, Fixed minimum, Fixed maximum,
                          std::int16_t unit, std::int16_t vertical, std::int16_t errorCode, std::int16_t priority,
                          Fixed* inOutValue) {
    std::string text = sys::GetDialogItemText(dialog, static_cast<std::uint32_t>(item));
    bool blank = text.find_first_not_of(" \t") == std::string::npos;
    if (blank && inOutValue && *inOutValue == kMixedValue) return false;
    Fixed value = 0;
    if (blank || !TextToMeasurement(unit, vertical ? kMeasureVertical : 0, &value, text.c_str())) {
        PostUnreadable(priority, item);
        return true;
    }
    if (value < minimum || value > maximum) {
        PostRangeError(errorCode, priority, item, unit, minimum, maximum);
        return true;
    }
    if (inOutValue) *inOutValue = value;
    return false;
}

// Shared with the edit fields: posting for a control with its item.
void PostFieldUnreadable(std::int16_t priority, std::int32_t item) { PostUnreadable(priority, item); }
void PostFieldRangeError(std::int16_t code, std::int16_t priority, std::int32_t item, std::int16_t unit,
                         std::int32_t minimum, std::int32_t maximum) {
    PostRangeError(code, priority, item, unit, minimum, maximum);
}

// ---- Texts --------------------------------------------------------------------------

void SetMessageParams(std::int16_t unit, std::int16_t, std::intptr_t p0, std::intptr_t p1, std::intptr_t p2) {
    std::intptr_t values[3] = {p0, p1, p2};
    for (int i = 0; i < 3; ++i) {
        if (unit == 1000) {
            const char* text = reinterpret_cast<const char*>(values[i]);
            gParams[i] = text ? text : "";
        } else {
            gParams[i] = ValueText(unit, values[i]);
        }
    }
}

const char* ExpandMessageParams(const char* text, bool numbered) {
    std::string out;
    int next = 0;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p != '^') {
            out += *p;
            continue;
        }
        if (numbered && p[1] >= '0' && p[1] <= '3') {
            out += GetMessageParameterText(static_cast<std::int16_t>(p[1] - '0'));
            ++p;
        } else if (next < 3) {
            out += gParams[next++];
        }
    }
    std::snprintf(gShared, sizeof gShared, "%s", out.c_str());
    return gShared;
}

void SetAlertTextsFromList(std::int16_t i0, std::int16_t i1, std::int16_t i2, std::int16_t i3) {
    std::int16_t indexes[4] = {i0, i1, i2, i3};
    std::string texts[4];
    for (int i = 0; i < 4; ++i)
        if (indexes[i]) texts[i] = ExpandMessageParams(GetIndexedString(kAlertTextList, indexes[i]).c_str(), false);
    SetMessageParameters(indexes[0] ? texts[0].c_str() : nullptr, indexes[1] ? texts[1].c_str() : nullptr,
                         indexes[2] ? texts[2].c_str() : nullptr, indexes[3] ? texts[3].c_str() : nullptr);
}

void SetModuleErrorTextReader(ModuleErrorTextReader reader) { gModuleTexts = reader; }

const char* GetErrorMessageText(std::int16_t code) {
    std::string text;
    std::string number;
    char registered[256] = {};
    if (code < 0 && gModuleTexts && gModuleTexts(code, registered, sizeof registered)) {
        // A module's own text for one of the host's codes.
        text = registered;
    } else if (code < 0) {
        std::int16_t index = NegativeCodeIndex(code);
        text = GetIndexedString(kErrorListNegative, index);
        if (index == 28) number = std::to_string(code);
    } else if (code >= 1 && code <= 181) {
        text = GetIndexedString(kErrorListMessages, code);
    } else if (code >= 10000) {
        char buffer[256] = {};
        if (gModuleTexts && gModuleTexts(code, buffer, sizeof buffer)) text = buffer;
    } else {
        return "";
    }
    if (!number.empty()) {
        // The fallback text names the code.
        std::string saved = gParams[0];
        gParams[0] = number;
        ExpandMessageParams(text.c_str(), false);
        gParams[0] = saved;
        return gShared;
    }
    return ExpandMessageParams(text.c_str(), false);
}

// ---- Alerts --------------------------------------------------------------------------

bool IsAlertInProgress() { return gAlertUp || gRestoringFocus; }

intptr_t HandleAlertDialogMessage(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam, sys::LParam) {
    switch (message) {
        case sys::kMessageInitDialog: {
            sys::WindowHandle parent = sys::GetParentWindow(dialog);
            sys::Rect area = parent ? sys::GetWindowRect(parent)
                                    : sys::Rect{0, 0, sys::GetSystemMetric(0), sys::GetSystemMetric(1)};
            sys::Rect r = sys::GetWindowRect(dialog);
            sys::MoveWindow(dialog, area.left + (area.Width() - r.Width()) / 2,
                            area.top + (area.Height() - r.Height()) / 2, r.Width(), r.Height(), false);
            return 1;
        }
        case sys::kMessageCommand:
            if (sys::HighWord(wParam) == sys::kButtonClicked) {
                sys::EndDialog(dialog, sys::LowWord(wParam));
                return 1;
            }
            return 0;
    }
    return 0;
}

std::int16_t RunAlert(std::int16_t iconKind, std::int16_t alertId, AlertFilter filter) {
    std::string text;
    // An alert with buttons of its own is a dialog even where its text is
    // also a string.
    bool ownDialog = false;
    if (void* block = LoadDialogTemplate(alertId)) {
        ownDialog = true;
        FreePointer(block);
    }
    if (!ownDialog && LoadStringTableText(GetProgramResourceFile(), static_cast<std::uint16_t>(10000 + alertId), text)) {
        std::uint32_t buttons = sys::kMessageBoxOk;
        switch (alertId) {
            case 513:
            case 516: buttons = sys::kMessageBoxOkCancel; break;
            case 514:
            case 515:
            case 540: buttons = sys::kMessageBoxYesNoCancel; break;
            case 511:
            case 517:
            case 608: buttons = sys::kMessageBoxYesNo; break;
        }
        return ShowBox(ExpandMessageParams(text.c_str(), true), buttons | BoxIcon(iconKind), alertId, 0);
    }
    // An alert without a text is a dialog of its own; its button is the answer.
    const std::int16_t answered = AnswerAlertWithoutScreen({alertId, 0, "", kAlertOffersTemplate});
    if (answered >= 0) return answered;
    if (gAlertUp) return kAlertButtonCancel;
    gAlertUp = true;
    void* block = LoadDialogTemplate(alertId);
    intptr_t result = -1;
    if (block) {
        result = sys::RunDialogFromTemplateData(static_cast<const std::uint8_t*>(block),
                                                static_cast<std::size_t>(GetPointerSize(block)), AlertOwner(),
                                                filter ? filter : HandleAlertDialogMessage, 0);
        FreePointer(block);
    }
    gAlertUp = false;
    return static_cast<std::int16_t>(result < 0 ? kAlertButtonCancel : result);
}

std::int16_t AlertWithWarningIcon(std::int16_t alertId, AlertFilter filter) { return RunAlert(kIconCaution, alertId, filter); }
std::int16_t AlertWithStopIcon(std::int16_t alertId, AlertFilter filter) { return RunAlert(kIconStop, alertId, filter); }
std::int16_t AlertWithInfoIcon(std::int16_t alertId, AlertFilter filter) {
    return RunAlert(kIconInformation, alertId, filter);
}

std::int16_t ShowErrorAlert(std::int16_t alertId, std::int16_t iconKind, const char* text, std::int32_t number) {
    std::int16_t answer = 0;
    if (OfferToModules(0, alertId, &answer)) return answer;
    std::string shown = ExpandMessageParams(text ? text : "", true);
    if (number) shown += " [" + std::to_string(number) + "]";
    std::uint32_t buttons = alertId == 513 ? sys::kMessageBoxOkCancel : sys::kMessageBoxOk;
    return ShowBox(shown, buttons | BoxIcon(iconKind), alertId, 0);
}

namespace {

std::int32_t& BeepCount() {
    static std::int32_t count = 0;
    return count;
}

}  // namespace

void SystemBeep() {
    BeepCount()++;
    sys::MessageBeep(0);
}

std::int32_t CountSystemBeeps() { return BeepCount(); }
