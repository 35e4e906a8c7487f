// Operations of the platform layer that modules reach by number and whose
// published form differs from the program's: text and results through a
// module's buffers of a fixed size, flags as full words, and handles or
// pointers checked before they are used.
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "platform/four_char_code.h"
#include "platform/memory.h"
#include "platform/offscreen.h"
#include "platform/offscreen_world.h"

// The reference of the resource file opened by its name (a full path, or a
// name in the current folder), or -1; -1 for a null name.
std::int16_t HostOpenResourceFileByName(const char* name);
// The resource's id, type and name (the name into at most 256 bytes, NUL
// included); each result may be null. A handle that is no resource leaves
// the results as they were (the resource error says so).
void HostGetResourceInfo(Handle handle, std::int16_t* id, FourCharCode* type, char* name);
// The full path of a name in a folder into at most 260 bytes; the file
// error, or 0x5A00040D for a null result.
std::int32_t HostBuildFullPath(std::int16_t volume, std::int32_t directory, const char* name, char* path);

// The arctangent of a / b (the angle of the point (b, a), in radians) and
// the square root (0 for a negative value), both 16.16.
Fixed FixedAtan2(Fixed a, Fixed b);
Fixed FixedSquareRoot(Fixed a);

// A menu entry's check mark; any non-zero word counts as set.
void HostSetMenuEntryCheck(std::uint32_t menu, std::int32_t position, std::int32_t checked, std::int32_t byPosition);

// The print record's defaults (pages 1 to 9999, one copy); nothing for a
// null handle.
void HostResetPrintRecord(Handle record);
// The printer's set-up dialog for the record; false for a null handle or
// when the user cancels.
std::int32_t HostRunPrintSetupDialog(Handle record);

// An offscreen world and a device for one: the bounds and the result must
// be given (the world's argument error, or null, otherwise).
std::int16_t HostNewOffscreenWorld(OffscreenWorld** out, std::int32_t depth, const ShortRect* bounds, Handle colorTable,
                                   Handle device, std::uint32_t flags);
Handle HostNewWorldDevice(std::int32_t depth, const ShortRect* bounds, Handle colorTable);

// Offscreen buffers handed back by a module: a handle that is no live
// buffer of the program (IsOffscreenBuffer) is neither read nor freed; the
// lock and select entries answer null for it.
void HostDisposeOffscreenBuffer(Handle buffer);
PixelMapRecord* HostLockOffscreenBuffer(Handle buffer);
void HostUnlockOffscreenBuffer(Handle buffer);
PixelMapRecord* HostSelectOffscreenBuffer(Handle buffer);

// Copies a pixel map record (its colour table cloned); handles too small
// for the record are left alone.
void HostCopyPixelMapRecord(Handle from, Handle to);

// The address of a device-independent bitmap's pixels: after its
// information header (the 12-byte core form with 3-byte colour entries, or
// the 40- to 124-byte forms with 4-byte entries and, for bit-field
// compression in the 40-byte form, the three masks) and its colour table
// (the used-colour count, else 2^depth up to 8 bits; never more than 256).
// Null for a null record or a header size no bitmap has.
const std::uint8_t* GetDibBits(const void* record);

// 1870: the address of a published copy of the standard pen patterns, five
// 8-byte patterns (black, dark grey, grey, light grey, white), refreshed at
// each call; what a module writes there changes no pattern of the program.
const std::uint8_t* GetPatternTableAddress();

// 1835 (string list handle, text, position, reserved): adds the text to a
// string list of the resources' layout (a 16-bit count, then the strings
// each ended by NUL) before the 1-based position, or at its end for 0 or a
// position past the count. The new string's position; -50 for a list that
// is not of that layout, a text without its NUL within 256 bytes or a full
// list; -108 when the handle cannot grow (the list unchanged).
std::int32_t AddStringToResource(Handle list, const char* text, std::int32_t position, std::int32_t reserved);

// 156: the resource file the program takes its dialog templates, menus and
// alert texts from: the interface language module's while one is loaded,
// else the program's own (GetProgramResourceFile). A reference number, so a
// module reads resources through it and can change nothing of the module's.
std::uint32_t GetResourceInstance();

void RegisterNumberedPlatformOperations();
