// Access to the system's input method (East Asian text entry), loaded by
// name at platform start-up so that the program runs where it is missing.
// Without it every call answers false or does nothing; Western text needs no
// input method. Called by the text keystroke code and plug-in modules.
#pragma once

#include <cstdint>

// The selector IsInputMethodOpen answers.
constexpr std::int16_t kInputMethodOpenSelector = 22;

void LoadInputMethod();    // platform start-up
void UnloadInputMethod();  // platform shut-down
bool IsInputMethodLoaded();  // the module and all four entry points were found
bool IsInputMethodOpen(std::int16_t selector);
void OpenInputMethod(std::int32_t ignored);
