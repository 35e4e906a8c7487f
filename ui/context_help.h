// Context help: what F1, Shift+F1 and the What's This? mode ask about a
// window, a control or a menu entry. The request's help context number comes
// from the control's own help id or from the HELP maps of the interface
// language (HELP 1 by control id, HELP 2 by menu command); the help viewer
// that shows it is installed by the shell.
//
// Used by the frame's help request handling.
#pragma once

#include <cstdint>

#include "system/controls/control_messages.h"
#include "system/window/window.h"

struct ContextHelpRequest {
    const char* helpFile;           // the program's help file
    sys::WindowHandle frame;        // the window the help belongs to
    const sys::HelpInfo* request;   // what was asked about
};

constexpr std::int16_t kHelpMapControls = 1;
constexpr std::int16_t kHelpMapMenuCommands = 2;
constexpr std::int16_t kHelpMapSpecial = 3;

// The context number of a key in a HELP map (the last matching record wins), 0 when none.
std::uint32_t LookupHelpContext(std::int16_t mapId, std::uint16_t key);

// Shows the help file at a context number; true when it did.
using HelpViewerProc = bool (*)(const char* helpFile, sys::WindowHandle frame, std::uint32_t context);
void SetHelpViewer(HelpViewerProc viewer);

// Shows the context help of the request; false (declined) when there is no
// help file, no context number for what was asked about, or no viewer.
bool ShowContextHelp(const ContextHelpRequest& request);
