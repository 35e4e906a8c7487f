// Multiple-document windows: the MDI client class "MDICLIENT" and the default
// procedures of the frame and of the document windows inside the client.
//
// The frame creates the client with a ClientCreateInfo as its creation
// parameter; documents are created with kMessageMdiCreate (or with
// kExStyleMdiChild). Children are numbered from the first child id on, in
// the order they were made; that is the window menu's list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "system/window/window.h"

namespace sys {

inline constexpr const char* kMdiClientClassName = "MDICLIENT";

struct ClientCreateInfo {
    uint32_t windowMenu = 0;  // the menu that lists the children
    uint32_t firstChildId = 0;
};

// lParam of kMessageMdiCreate; an MDI child's CreateParameters::createParams
// points at it.
struct MdiCreateInfo {
    const char* className = nullptr;
    const char* title = nullptr;
    uintptr_t instance = 0;
    int32_t x = kUseDefault, y = kUseDefault, width = kUseDefault, height = kUseDefault;
    uint32_t style = 0;
    LParam lParam = 0;
};

LResult DefaultFrameProcedure(WindowHandle frame, WindowHandle client, uint32_t message, WParam wParam,
                              LParam lParam);
LResult DefaultMdiChildProcedure(WindowHandle child, uint32_t message, WParam wParam, LParam lParam);
// Ctrl+F4 closes, Ctrl+F6 and Ctrl+Tab step to the next document (with Shift
// the previous): turned into system commands of the active child.
bool TranslateMdiSystemKey(WindowHandle client, const QueuedMessage& message);

// One line of the window menu's list of documents.
struct MdiMenuEntry {
    uint32_t commandId = 0;
    std::string text;  // "1 Name" with the number as the access key
    bool checked = false;
    WindowHandle child = 0;
};
std::vector<MdiMenuEntry> GetMdiWindowMenuEntries(WindowHandle client);
// The menu code is told when the list changes, to rebuild the window menu.
using MdiMenuChangedHook = void (*)(WindowHandle client, uint32_t windowMenu);
void SetMdiMenuChangedHook(MdiMenuChangedHook hook);

}  // namespace sys
