// The program's document windows as windows: the MDI client that holds
// them, the window of each document slot and the fields of its bottom bar. The frame and the document
// windows record them as they are made and destroyed; drawing, selection
// and file code that must know whether a document's window is the active
// one, or draw into it, read them here.
#pragma once

#include <cstdint>

#include "system/window/window.h"

// The document slots a window can be recorded for (the document table's).
constexpr int kDocumentWindowSlots = 26;

void SetMdiClientWindow(sys::WindowHandle client);
sys::WindowHandle GetMdiClientWindow();  // 0 while there is no frame
// The active document window of the MDI client, 0 when none.
sys::WindowHandle GetActiveDocumentWindow();

// A slot's window, 0 once it is destroyed.
void SetDocumentWindowHandle(std::int16_t slot, sys::WindowHandle window);
sys::WindowHandle GetDocumentWindowHandle(std::int16_t slot);  // 0 when the slot has none

// The ids of a document window's bottom bar and of its view-percent and
// page fields, and the fields of a document window (0 when it has none).
constexpr std::uint32_t kBottomBarId = 5, kViewFieldId = 4, kPageFieldId = 7;
sys::WindowHandle GetViewPercentField(sys::WindowHandle documentWindow);
sys::WindowHandle GetPageField(sys::WindowHandle documentWindow);

// Set by drawing that stopped early for user input; each tick of the frame
// clears it.
extern bool DrawingInterrupted;
