// The Environment dialog: the program's version and a report of the system
// it runs on, with the loaded modules, opened by the About command with
// Control or Alt held. Three hidden gestures live in it (Shift and Control
// held with a press): the build number, the keyword dialog that sets hidden
// preference values, and an animation.
//
// The report texts are built by small functions of their own, so that each
// rule can be checked without a machine that has the case.
#pragma once

#include <cstdint>
#include <string>

#include "platform/four_char_code.h"
#include "platform/memory.h"
#include "system/draw/draw.h"
#include "system/window/window.h"

constexpr std::int16_t kEnvironmentTemplate = 134;
constexpr std::int16_t kKeywordTemplate = 32761;
// Asked of the keyword dialog for each character typed into its keyword
// field: wParam the field, lParam a byte that holds the character and takes
// the answer (1 accept, 0 refuse).
constexpr std::uint32_t kMessageFilterCharacter = 0x7F4;

// Items of template 134.
constexpr std::uint32_t kEnvironmentModuleList = 34;
constexpr std::uint32_t kEnvironmentDescription = 42;
constexpr std::uint32_t kEnvironmentBuildArea = 36;
constexpr std::uint32_t kEnvironmentKeywordArea = 37;
// Items of template 32761.
constexpr std::uint32_t kKeywordField = 3;
constexpr std::uint32_t kKeywordValueField = 4;
constexpr std::uint32_t kKeywordModifiedNote = 6;

// Runs the dialog over the owner; its answer, or -1 when it cannot be made.
std::intptr_t RunEnvironmentDialog(sys::WindowHandle owner);
std::intptr_t EnvironmentDialog(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam,
                                sys::LParam lParam);
std::intptr_t KeywordDialogProc(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam,
                                sys::LParam lParam);

// The build text of a 14-byte build record ("_040000PE094ZVP" for the
// program's own); empty for a record too short.
void FormatBuildNumber(Handle record, std::string& text);
// Shows the build text in the description item of the open dialog.
void ShowBuildNumber();

// seed = seed * 1103515245 + 12345; answers |upper half as signed| mod (n + 1).
std::int32_t NextRandom(std::uint32_t* seed, std::int32_t n);

// Draws a device-independent bitmap of the program's own resources at its
// own size; a resource of another type than a bitmap holds a whole bitmap
// file. 0 when the resource is missing or its header, colour table or rows
// do not fit in it.
int DrawFileBitmapResource(sys::DeviceContext dc, std::int32_t left, std::int32_t top, std::int16_t id,
                           FourCharCode type, std::uint32_t colorUse, std::uint32_t rop);
// The same for bitmap data in memory (wholeFile: it starts with the 14-byte
// file header).
int DrawFileBitmapData(sys::DeviceContext dc, std::int32_t left, std::int32_t top, const std::uint8_t* data,
                       std::size_t size, bool wholeFile, std::uint32_t colorUse, std::uint32_t rop);

// Appends "  v" and the file's version ("%d.%d.%d.%d") to the name, which
// names the file (a bare name: in the program folder). False, with the name
// unchanged, when the file tells no version.
bool GetFileVersionText(std::string& name);

// The report texts.
std::string FormatMemoryText(std::uint64_t freeBytes, std::uint64_t totalPhysicalBytes);  // "32768K (16384K RAM)"
std::string FormatSystemVersionText(std::uint32_t major, std::uint32_t minor, bool topBitSet);  // "4.00 (WIN95)"
// Entry of string list 497 for the processor: 1 "Unknown" ... 4 "Pentium".
std::int16_t ProcessorNameIndex(std::uint16_t architecture, std::uint32_t type);
std::string FormatColorDepthText(bool paletteDevice, std::int32_t paletteSize, std::int32_t bitsPerPixel);

// Item 24: the driver library's name without folder, its version (the one
// given, else the file's; without either the text is empty), date and size;
// empty without a file.
std::string FormatDisplayDriverVersionText(const std::string& file, const unsigned* version);
// Item 26: the driver file's name (else the driver's) without folder in
// capitals, with the file's version, date and size where they can be read;
// "-" without either.
std::string FormatPrinterDriverText(const std::string& file, const std::string& driver);

// The animation's grid of cells in a client area of the given size.
struct AnimationGrid {
    std::int32_t columns, rows, cellWidth, cellHeight, left, top;
};
AnimationGrid LayOutAnimationGrid(std::int32_t width, std::int32_t height);

// What a left-button press in the dialog starts. area: 1 over the first foot
// area, 2 over the second, 0 elsewhere.
enum class EnvironmentGesture { kNone, kBuildNumber, kKeywordDialog, kAnimation };
EnvironmentGesture ClassifyEnvironmentGesture(bool shift, bool control, bool alt, bool capsLockOn, int area);
