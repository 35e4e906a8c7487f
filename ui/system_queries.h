// Questions the program asks of its resources, the user's settings and the
// file system: an entry of any string-list-shaped resource, the keyboard's
// language, the long form of a path, and search folders from a path text.
//
// Used by the shell's main initialisation (the keyboard language), the
// Colors dialog and the file commands.
#pragma once

#include <cstdint>
#include <string>

#include "platform/four_char_code.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"

// Copies entry index (from 1) of the resource of that type and id, shaped
// as a string list (a 16-bit count, then NUL-terminated strings), into
// buffer (size bytes with the NUL); an empty string when the resource is
// missing, malformed or has no such entry. Answers the resource error.
ResourceError GetIndexedStringOfType(char* buffer, std::int32_t size, std::int16_t resourceId, std::int16_t index,
                                     FourCharCode type);

// The program's region code of the keyboard the user's settings name
// ("Keyboard Layout\Preload", value "1", else the key's default value, as a
// hexadecimal language id). When neither can be read: negative, with the
// default language's region code in the low 16 bits.
std::int32_t GetKeyboardLanguageCode();

// The path with every component as the file system has it: a component
// that does not exist as written takes the name of the entry of its folder
// that matches it without regard to case. Components that match nothing
// stay as written.
std::string ExpandToLongPathName(const std::string& path);

// Adds the folders of a path text ("|" or ";" between them, blanks around
// them ignored, relative ones taken from the program folder) to a folder
// list (platform/folders.h) for CollectMatchingFiles. *outFirst is the
// number (from 1) of the first folder added and *inOutLast that of the last;
// both stay as they were when the text names none. False when the list
// cannot grow.
bool AddSearchFolders(Handle folderList, const char* text, std::uint16_t* outFirst, std::uint16_t* inOutLast);

// Replaces a module's path (path holds size bytes) by the file description
// of its version resource, followed by " (" the file name ")" when asked;
// without a description, by the file name alone.
void GetFileDescription(char* path, std::int32_t size, bool appendName);

// The display device's compatibility settings, read at start-up from its
// key of the machine's settings (kDisplayDeviceKey): "Brush ROPs to BitBlt",
// "Color Depth" and "Brush ROPS", each 0 when missing.
constexpr const char* kDisplayDeviceKey = "Hardware\\Display\\Device0";
void ReadDisplayCompatibility();
// The "Brush ROPs to BitBlt" value, which glyph painting reads.
std::uint16_t GetDisplayCompatibilityValue();
std::uint16_t GetDisplayColorDepthSetting();
std::uint16_t GetDisplayBrushRopsSetting();
// Nothing is held open: answers 0.
std::int32_t CloseDisplayCompatibility();
