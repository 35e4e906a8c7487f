// The program's entry: one running instance per user, start-up, the main
// loop and shut-down. app/main.cpp turns argv into the arguments.
#pragma once

#include <cstdint>
#include <string>

#include "platform/four_char_code.h"
#include "system/window/window.h"

constexpr const char* kInstanceName = "ZovakVennar";  // the semaphore's name and the frame's class
constexpr const char* kClipboardWindowClass = "ZVP Clipboard";
constexpr const char* kHiddenShellWindowClass = "ZVP Hidden";

constexpr std::uint64_t kApplicationTimerId = 333;
constexpr std::uint32_t kApplicationTimerMs = 200;
// The start folder, FLDR 1 of the preferences file: made at the first start,
// entered at every start, rewritten with the current directory at quit.
constexpr FourCharCode kStartFolderType = MakeFourCharCode("FLDR");
constexpr std::int32_t kStartFolderSize = 260;
// The hand-over text is a command line: anything longer is not one.
constexpr std::size_t kMaxHandOverBytes = 64 * 1024;

struct ApplicationArguments {
    std::u16string commandLine;  // the whole command line, handed over to a running instance
    int showCommand = 1;
    // Posts the quit message as soon as the loop starts (the command line's
    // "--quit" or VENNAR_QUIT_AT_ONCE=1), for scripted and headless runs.
    bool quitAtOnce = false;
};

// The quit message's parameter after a normal run; 0 when start-up ends
// early or the command line went to a running instance.
int RunApplication(const ApplicationArguments& arguments);

// ---- System properties ---------------------------------------------------------
constexpr std::uint8_t kSystemMouseWarp = 0x02;
constexpr std::uint8_t kSystemNt = 0x08;
constexpr std::uint8_t kSystemVersion4 = 0x10;
constexpr std::uint8_t kSystemNewShell = 0x20;  // version 4 on NT, or a later build of the other family
extern std::uint8_t SystemFlags;
// True when the system may run the program; sets the bits above.
bool CheckSystemVersion(std::uint8_t* flags);

// ---- Process-wide interface resources (the fonts and brush are
// ui/interface_resources's) -------------------------------------------------------------
// 256 entries of two bytes by virtual key: the character without and with Shift.
bool BuildKeyTable();
void FreeKeyTable();
const std::uint8_t* GetKeyCharTable();  // null when not built
bool RegisterShellWindowClasses(bool unregister);

// ---- The frame (recorded in ui/program_frame) -----------------------------------------
sys::WindowHandle CreateFrameWindow(const char* className);
void ShowFrameWindow(sys::WindowHandle frame, int showCommand);
// Posts the hand-over message to a frame with the command line in shared
// memory (handle 0 when it cannot be made); whether the post was made.
bool ForwardCommandLine(sys::WindowHandle target, const std::u16string& commandLine);
// Checks a received hand-over and takes its text; the handle is closed in
// every case. False for a handle that holds no NUL-terminated UTF-16 text of
// at most kMaxHandOverBytes.
bool TakeHandOverText(sys::LParam handle, std::u16string* text);

// What the frame does with a command line (its own or a second start's)
// and with each tick of the application timer; the command-line and frame
// code install them. own: the program's own command line.
using CommandLineHandler = void (*)(const std::u16string& commandLine, bool own);
void SetCommandLineHandler(CommandLineHandler handler);
CommandLineHandler GetCommandLineHandler();
using FrameTickHandler = void (*)();
void SetFrameTickHandler(FrameTickHandler handler);
// The frame window's own procedure, which sees every message of the frame
// first; true when it answered the message in *result.
using FrameMessageHandler = bool (*)(sys::WindowHandle frame, std::uint32_t message, sys::WParam wParam,
                                     sys::LParam lParam, sys::LResult* result);
void SetFrameMessageHandler(FrameMessageHandler handler);
