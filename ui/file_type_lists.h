// The file-type lists of the file dialogs, one per string list, built from the
// interface language's lists at start-up and again after a language switch.
#pragma once

#include <cstdint>

#include "ui/file_dialogs.h"

// The string lists that have a file-type list of the same number.
constexpr std::int16_t kFileTypeListIds[] = {610, 615, 616, 617, 618, 619, 620, 621,
                                             625, 627, 628, 630, 635, 640, 641};

// Also empties the filter lists that modules register in, leaving the two
// built-in text filters.
void BuildFileTypeLists();
void FreeFileTypeLists();
// The list built from the string list, null for another number or before start-up.
FileTypeList* GetFileTypeList(std::int16_t listId);
