// The Document Layout palette's window: the floating palette of template
// 191 with its blank-master icons, its Duplicate and Delete buttons, the
// master area, the splitter and the page area with its scroll bars and page
// field; the View command that shows and hides it; the page gestures of
// its page area.
#pragma once

#include <cstdint>

#include "model/layout_palette_state.h"
#include "system/window/window.h"

constexpr std::uint16_t kCommandDocumentLayout = 716;
constexpr std::int16_t kDocumentLayoutTemplate = 191;
constexpr std::int32_t kDocumentLayoutSlot = 4;

// Registers the palette's control classes, its command and its start-up opener.
void InstallDocumentLayoutPalette();
bool IsDocumentLayoutPaletteShown();
void ToggleDocumentLayoutPalette();
sys::WindowHandle GetDocumentLayoutPalette();
// The page area's control, and its client rectangle.
sys::WindowHandle GetLayoutPageArea();

// A press at the point (client pixels of the page area): selection, jumps,
// page moves and shifts, with the mouse followed until its release.
void TrackPageAreaClick(sys::WindowHandle window, sys::Point press, std::uint16_t modifiers);
// A master (number) dragged into the page area from the master area.
std::int32_t DragMasterIntoPageArea(sys::WindowHandle palette, std::uint16_t master, std::int32_t dx, std::int32_t dy);
// While a drag is followed: a pointer beyond the page area scrolls it a
// column or a spread row that way; true when it scrolled.
bool AutoScrollPageArea(sys::Point at);
// Redraws both areas, the blank-master icons and the page field.
void InvalidateLayoutAreas();
// Returns the document window from master view to the document pages and
// redraws the row of the master it showed; false when the view refused.
bool LeaveLayoutMasterView();
// The Delete button with pages selected.
void DeleteSelectedPages(std::int32_t pageIndex, bool alt);
