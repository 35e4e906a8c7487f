// The program-wide filter lists that import and export modules register in:
// the text import and export lists (the built-in "ASCII Text" and "Rich Text
// Format" entries first), the picture import list and the list of file types
// the Open dialog offers. The file dialogs build their type lists from them.
//
// The host functions register for "the calling module"; who that is, the
// plug-in host answers through the caller hook (without it no module is
// calling and every registration is refused).
#pragma once

#include <cstdint>

#include "ui/file_dialogs.h"

FileTypeList& TextImportFilterList();
FileTypeList& TextExportFilterList();
FileTypeList& PictureImportFilterList();
// The types the Open dialog offers besides the program's own documents.
FileTypeList& OpenableFileTypeList();

// Empties every list and gives the text lists their two built-in entries from
// the two "name;TYPE;suffix" strings (at start-up and on a language switch,
// whose names the strings carry).
void ResetFilterLists(const char* textEntry, const char* richTextEntry);
// Gives the two built-in entries of both text lists the names of the two
// strings, keeping every entry modules registered and who serves each one
// (a language switch after the modules are loaded).
void RenameBuiltInFilters(const char* textEntry, const char* richTextEntry);

// The module making a host call: its index in the module table and its kind
// (kCurrentInterfaceModuleKind for modules of the current interface, lower
// for older ones).
struct FilterCaller {
    std::int16_t moduleIndex;
    std::uint16_t moduleKind;
};
constexpr std::uint16_t kCurrentInterfaceModuleKind = 4;
using FilterCallerHook = bool (*)(FilterCaller* caller);
void SetFilterCallerHook(FilterCallerHook hook);

// Import flags that also offer the type in the Open dialog; bit 0 counts only
// for older modules.
constexpr std::uint32_t kImportFlagsOffered = 0x36;
constexpr std::uint32_t kImportFlagOfferedOlder = 0x01;

// 1 an entry added (or a built-in one taken over), -1 the caller's entry of
// the type renamed, 0 refused (another module's type, no caller, bad input).
std::int32_t RegisterTextImportFilter(FourCharCode type, const char* name, std::uint32_t flags);
std::int32_t RegisterTextExportFilter(FourCharCode creator, FourCharCode type, const char* name,
                                      std::uint32_t flags);
// Adds an entry for the module, or renames the entry of the type.
bool RegisterPictureImportFilter(std::int16_t module, const char* name, FourCharCode type, std::uint32_t flags);
// Adds the extension (a four-character code, "TIF" or "tif ") to the
// entries of the type in every list; false when no list has the type.
bool AddImportFilterExtension(FourCharCode type, FourCharCode extension);
