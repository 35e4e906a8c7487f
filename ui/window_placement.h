// Window placement: where a palette or window was last, kept either in a
// named setting ("(left,top)-(right,bottom) flags") or in a WLOC resource of
// the preferences file, created from the defaults when missing; restoring
// it on the work area; writing it back.
//
// Used by the shell's frame and palettes (Document Layout, Colors,
// Measurements) and, through the host interface, by modules.
#pragma once

#include <cstdint>

#include "platform/memory.h"
#include "system/window/window.h"

struct WindowPlacementRecord {
    std::int16_t left;  // screen pixels of the window's top-left
    std::int16_t top;
    std::int16_t width;  // the client size
    std::int16_t height;
    std::uint16_t flags;  // the second byte is the window's own (the Colors palette's part)
    std::int16_t state;   // 10 once saved from a window
};
static_assert(sizeof(WindowPlacementRecord) == 12);

constexpr std::int16_t kPlacementSavedState = 10;

// The resource file whose WLOC resources hold placements (the preferences
// file); -1 means the current resource file.
void SetPlacementResourceFile(std::int16_t fileReference);

// A handle of a WindowPlacementRecord. The defaults are the window's
// rectangle (top-left and bottom-right, screen pixels). settingName null:
// WLOC resource id.
Handle LoadWindowPlacement(std::int16_t resourceId, sys::Point defaultTopLeft, sys::Point defaultBottomRight,
                           std::uint32_t flags, const char* settingName);
// Moves and sizes the window to its placement. keepOnScreen: the window stays
// inside its parent's client area, or the work area for a top-level window.
bool PlaceSavedWindow(sys::WindowHandle window, Handle placement, std::uint32_t flags, bool keepOnScreen);
// Stores the window's position and client size and the saved state into the placement.
void RecordWindowPlacement(sys::WindowHandle window, Handle placement);
// Writes the placement back to where it came from; true when written.
bool SaveWindowPlacement(Handle placement);
void DisposeWindowPlacement(Handle placement);

// The desktop's work area in screen pixels.
sys::Rect GetWorkArea();
// Moves rect (keeping its size where it can) inside bounds; true when it moved.
bool KeepRectInside(sys::Rect* rect, const sys::Rect& bounds);
