// The warning with a "Don't Show This Warning Again" check box (dialog 304),
// whose state goes back to the caller so that it can stop asking.
//
// Used by the Item menu's Shape command.
#pragma once

#include <cstdint>

constexpr std::int16_t kWarningDialog = 304;
// The check box of dialog 304. Without a screen, an answer of this item
// stands for "ticked, then OK".
constexpr std::int16_t kWarningCheckBoxItem = 4;

// Shows entry message of STRZ 507; checkText an entry of STRZ 500 or -1 for
// the dialog's own text, template and icon -1 for the defaults. Answers 1
// when the check box was ticked.
std::int16_t ShowAlertMessage(std::int16_t message, std::int16_t checkText, std::int16_t templateId,
                              std::int16_t icon);
