// Files dropped on a window from the desktop: a window that accepts them
// (kExStyleAcceptFiles, set by AcceptDroppedFiles) gets kMessageDropFiles
// with a drop handle in wParam; the names are read through the handle, which
// the receiver finishes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "system/window/window.h"

namespace sys {

using DropHandle = uint32_t;

void AcceptDroppedFiles(WindowHandle window, bool accept);
// The backend (or a test) delivers a drop at a screen point; the first window
// under it, or an ancestor, that accepts files gets it. False when none does.
bool DeliverDroppedFiles(const std::vector<std::string>& paths, Point screen);
uint32_t GetDroppedFileCount(DropHandle drop);
std::string GetDroppedFileName(DropHandle drop, uint32_t index);  // "" out of range
bool GetDropPoint(DropHandle drop, Point* clientPoint);           // true when dropped in the client area
void FinishDrop(DropHandle drop);

}  // namespace sys
