// The hook of every Open dialog of the program (template 170): the
// selected file's kind, the program version that wrote its format and,
// where it is older, the version that created it, in a line under the file
// list (item 22). Used by the Open command, Append and the book dialogs.
#pragma once

#include <cstdint>
#include <string>

#include "platform/four_char_code.h"
#include "system/controls/dialog.h"

intptr_t OpenFileDialogHook(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam, sys::LParam lParam);
// Fills item 22 with the line of the file (hidden when the line is empty);
// the same file a second time in a row clears it.
void OpenDialogVersionHook(sys::WindowHandle dialog, FourCharCode type, const char* path);
// The line for a file, "" when it names nothing (not a file, unreadable,
// or its prefix check fails with anything but 17).
std::string BuildVersionLine(FourCharCode type, const char* path);
// The version of the program that created the document, from the header
// block at the file's current position: 0 (also for versions up to 47) or
// the read error.
std::int16_t ReadCreatorVersion(std::int16_t fileRef, std::uint16_t formatVersion, std::int16_t* out);
// Forgets the last file shown (the dialog's initialisation).
void ForgetLastVersionFile();
