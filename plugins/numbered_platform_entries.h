// Platform, file, resource, memory and control operations that modules reach
// by number in a published form: texts into a module's buffers of a fixed
// size, folders and suffixes checked before use, a module's resource table
// read from its own file only, and pointers and handles checked first.
#pragma once

#include <cstdint>

#include "platform/four_char_code.h"
#include "platform/graphics_port.h"
#include "platform/memory.h"

// 638: the message the error reporter shows for the code (its parameters
// expanded) into at most 256 bytes, NUL included; its length, 0 for a code
// without a message, -50 for a null buffer.
std::int32_t HostGetErrorMessage(std::int16_t code, char* buffer);
// 643: the text a module registered for the code (10000 and up, or one of
// the host's negative codes) into at most 256 bytes; 1 with the text, 0 with
// "" when none is registered, -50 for a null buffer.
std::int32_t HostGetErrorCodeText(std::int16_t code, char* buffer);

// 661: the full path of a folder the file layer knows into at most 260
// bytes and its directory number as a 16-bit word (the directory may be
// null). The file error: -51 for a folder the layer does not know (nothing
// written but an empty path), -37 for a path too long; 0x5A00040D for a null
// path.
std::int32_t HostResolveFolderPath(std::int16_t folder, std::int16_t* directory, char* path);

// 734: the calling module's text import filter of the type, as 732 registers
// it, together with the file name suffixes that choose it: "txt;text", at
// most 8 suffixes of 1 to 4 letters or digits, the text NUL-ended within 256
// bytes. 732's answer (1 added, -1 renamed, 0 refused); a suffix list that
// is not of that form is refused (0) before anything is registered.
std::int32_t HostRegisterFileFilterEx(FourCharCode type, const char* name, std::uint32_t flags, const char* suffixes);

// 1522: the calling module's own resource table, one 12-byte entry a
// resource (type, 16-bit id, 16-bit attributes, 32-bit size: the loaded
// data's size, else the size the table records, else 0xFFFFFFFF), as many
// as `capacity` bytes hold. The number of resources the table has (so a
// module can ask with capacity 0 first); -50 for a negative capacity or a
// null buffer with a capacity, -193 without a calling module or when it has
// no resource file of its own.
constexpr std::int32_t kPublishedResourceEntrySize = 12;
std::int32_t HostReadNeResourceTable(void* buffer, std::int32_t capacity);

// 1030: deletes the rows of the combo box of the current framework window,
// with the cell images, swatches and pictures they hold; the framework error.
std::uint32_t HostDisposeComboBoxItems(std::int32_t item, std::uint32_t argument);

// 1037: draws a colour swatch (the 30-byte swatch record of colour pop-ups:
// a colour list, 0 for the current one, and a colour id) with its label
// after it, the row's top-left corner at the current port's pen location.
// 1 when drawn; 0 for a null record, a label not NUL-ended within 256
// bytes, a list that is neither the current nor the default colour list, or
// no current port.
std::int32_t HostDrawLabelledSwatch(const void* swatch, const char* text);

// 1875: a menu entry's text with its ampersands doubled (strip 0) or its
// mnemonic marks removed ("&&" keeps one), into at most 256 bytes; the
// length, -50 for a null text or result or a text not NUL-ended within 256.
std::int32_t HostConvertMenuAmpersands(const char* text, std::int32_t strip, char* out);

// 2449: appends the entries of a list "One;Two;-;Three" to a menu, "-" as a
// separator and each other entry with the command id firstId + its position
// (0-based); the number of entries appended. -50 for a handle that is no
// menu, a null text, one not NUL-ended within 4,096 bytes, an empty entry,
// one over 255 bytes, more than 256 entries or ids past 65,535; the menu is
// unchanged then. -108 when the menu could not take an entry (those before
// it stay).
std::int32_t HostParseMenuItemList(std::uintptr_t menu, const char* text, std::int32_t firstId);

// 2579: the address of a published copy of the standard drawing procedures
// (InitDrawingProcs), refreshed at each call: a module writing there changes
// no port's procedures.
const DrawingProcs* GetStandardDrawingProcs();
// 2684: opens a graphics port in the module's storage (OpenGraphicsPort); 1,
// or 0 for a null port or one already open (opening it again would lose its
// drawing objects).
std::int32_t HostOpenGraphicsPort(GraphicsPort* port);

// 2732: the resource of the type and id from that one resource file (not the
// chain); null for a missing resource or a reference that names no open
// resource file. The current file is the same after.
Handle HostLoadResourceInFile(std::int16_t file, FourCharCode type, std::int16_t id);

// Enters the numbers above and the data container ones in the numbered
// host-function table.
void RegisterNumberedPlatformEntries();
