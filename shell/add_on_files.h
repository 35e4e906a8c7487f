// Resource-only add-on files in the program folder, opened into the resource
// chain so that their resources are found like the program's own: files
// ending in "VTA" once at start-up for every language, files ending in "VTB"
// for the interface language, opened again at each language switch. A file
// is used only when its version resources 128 and 129 (the lowest and the
// highest program version it works with) admit the running program.
//
// Main initialisation and the interface-language switch call
// OpenAddOnResourceFiles; the quit clean-up closes what is open.
#pragma once

#include <cstdint>

#include "platform/memory.h"

constexpr std::uint16_t kEveryLanguage = 0xFFFF;
constexpr int kMostAddOnFiles = 10;

// Closes the files *opened lists (a handle of 16-bit file references, one per
// file the last listing found, 0 where one was not accepted), then opens the
// program folder's files with the suffix, checks their versions and stores
// the new list in *opened (0 when no file was found). A file that cannot be
// opened, or whose versions do not admit the program, is told to the user
// and left closed. The newest file opened is the current resource file.
// Answers the number of files opened, at most ten.
std::int32_t OpenAddOnResourceFiles(std::uint16_t language, Handle* opened, const char* suffix);
// The opening and checking step: opens each file of a search result (a
// 32-bit count and the names) in turn, keeps those whose versions admit the
// program in the positions of opened from the last towards the first, and
// tells the user of the others. Answers the number kept, ten at most.
std::int32_t CheckAddOnResourceFiles(Handle found, Handle opened);
// Closes the files of the list and frees it.
void CloseAddOnResourceFiles(Handle* opened);
// The program's two lists: the files of every language ("VTA") and those of
// the interface language ("VTB").
Handle* AddOnFilesOfEveryLanguage();
Handle* AddOnFilesOfTheLanguage();
