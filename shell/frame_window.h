// The frame: the program's one top-level window, the MDI frame whose client
// holds the document windows and whose menu bar is menu 1. MainFrameProc
// creates the MDI client, passes menu commands to the dispatcher, adjusts
// the menus before one opens, forwards the 200 ms tick to the active
// document window, takes dropped files and closes every document window
// before the program ends.
//
// RunApplication installs it before the frame is made; the frame records
// its MDI client in ui/document_windows.h, where the dispatcher, the command
// line and the document windows read it.
#pragma once

#include <cstdint>

#include "system/window/window.h"
#include "ui/document_windows.h"

// Installs the frame procedure, the command-line hand-over and the tick.
void InstallFrameWindow();

// The frame's procedure, ahead of the application's own frame handling
// (FrameProcedure); true when it answered the message.
bool MainFrameProc(sys::WindowHandle frame, std::uint32_t message, sys::WParam wParam, sys::LParam lParam,
                   sys::LResult* result);

// Sends the message to every child of the MDI client, first to last.
void BroadcastToDocumentWindows(std::uint32_t message, sys::WParam wParam, sys::LParam lParam);

// True while What's This? waits for the command to explain.
bool IsContextHelpMode();

// Set while the frame closes every window (also WM_QUERYENDSESSION's answer).
extern bool FrameClosing;
