// The warning with a "Don't Show This Warning Again" check box (dialog 304),
// whose state goes back to the caller so that it can stop asking.
//
// Used by the Item menu's Shape command.
//
// Also the value prompt (dialog 399) behind the "Other" entries of pop-ups:
// one number in a given unit and range.
#pragma once

#include <cstdint>
#include <string>

struct DialogEventRecord;

constexpr std::int16_t kWarningDialog = 304;
// The check box of dialog 304. Without a screen, an answer of this item
// stands for "ticked, then OK".
constexpr std::int16_t kWarningCheckBoxItem = 4;

// Shows entry message of STRZ 507; checkText an entry of STRZ 500 or -1 for
// the dialog's own text, template and icon -1 for the defaults. Answers 1
// when the check box was ticked.
std::int16_t ShowAlertMessage(std::int16_t message, std::int16_t checkText, std::int16_t templateId,
                              std::int16_t icon);
// The warning's window callback.
void AlertMessageProc(DialogEventRecord* event);

constexpr std::int16_t kValuePromptDialog = 399;
// The value a cancelled prompt leaves in its request.
constexpr std::int32_t kValuePromptCancelled = static_cast<std::int32_t>(0x80000000u);

// Filled by the caller, which opens ValuePromptProc with the framework's
// callback-window call and this record as its creation parameter.
struct ValuePromptRequest {
    std::int16_t style = 0;       // style word of the edit field
    std::int16_t unit = 0;        // unit kind of the edit field
    std::int16_t check = 0;       // the edit field's last creation argument
    std::int16_t templateId = 0;  // 0: dialog 399
    std::int32_t minimum = 0;     // 16.16
    std::int32_t maximum = 0;
    std::int32_t value = 0;  // in: shown; out: entered, or kValuePromptCancelled
    char prompt[20] = {};    // text before the field (empty: the dialog's)
    std::string suffix;      // text after the field (empty: the dialog's)
};

void ValuePromptProc(DialogEventRecord* event);
