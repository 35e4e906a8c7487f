// Utilities > Hyphenation Exceptions: the exception words of one language
// at a time, with the edits of every language kept (parked) until Save
// commits them or Cancel drops them. It edits the preference lists, or the
// current document's own when it keeps them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "system/window/window.h"

constexpr std::int16_t kHyphenationExceptionsDialog = 140;
// Each language the dialog can show has a changed mark; codes from
// documents beyond them are offered disabled.
constexpr int kExceptionChangedMarks = 102;

// The language menu of the shell: the languages offered, sorted by name,
// and the row to start on.
struct ExceptionLanguage {
    std::int16_t code;
    std::string name;
};
struct ExceptionDialogHooks {
    std::vector<ExceptionLanguage> (*languages)(std::int32_t* defaultRow) = nullptr;
};
void SetExceptionDialogHooks(const ExceptionDialogHooks& hooks);

intptr_t HyphenationExceptionsProc(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam,
                                   sys::LParam lParam);
void RunHyphenationExceptionsDialog();
