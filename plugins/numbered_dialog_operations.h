// The dialog framework's operations that modules reach by their grouped
// numbers, and the pointer forms of those whose program form takes
// references: a module passes addresses, and a null one is refused with
// 0x5A00040D before anything is read or written.
#pragma once

#include <cstdint>

#include "system/draw/draw.h"
#include "system/window/window.h"
#include "ui/cell_list.h"
#include "ui/framework_errors.h"

std::uint32_t HostSetCurrentWindowClientRect(const sys::Rect* rect);
std::uint32_t HostDrawXorFocusRect(sys::DeviceContext dc, const sys::Rect* rect);
std::uint32_t HostRestoreFrameworkError(const LastErrorPair* pair);
std::uint32_t HostDialogToScreenRect(std::uint32_t windowId, const sys::Rect* in, sys::Rect* out,
                                     std::int32_t direction);
std::uint32_t HostCreateDialogControl(std::uint32_t handler, std::int32_t item, std::int16_t kind,
                                      const sys::Rect* rect);
std::uint32_t HostDrawButtonFace(sys::WindowHandle window, sys::DeviceContext dc, const sys::Rect* rect,
                                 std::int32_t pressed, std::uint32_t flags);
std::uint32_t HostSetupDialogItemPair(std::int32_t item, std::int32_t secondItem, std::int32_t value,
                                      const sys::Rect* rect);
std::uint32_t HostDrawListRows(std::int32_t item, std::uintptr_t deviceContext, const sys::Rect* area);
// A queued message offered to the active framework window; false for none.
std::int32_t HostRouteFrameworkWindowMessage(const sys::QueuedMessage* message);

// The zoom of a rectangle into another, in at most 64 steps.
std::uint32_t HostZoomRectangle(const sys::Rect* from, const sys::Rect* to, std::int32_t steps);
// A bitmap drawn into a rectangle of the current port; the bitmap is
// answered back (0 for a null rectangle).
sys::DrawObject HostDrawBitmapInRect(const sys::Rect* rect, sys::DrawObject bitmap, std::int16_t mode);

// A module's cell kind: refused (0x5A000410) for a kind that is registered
// already, so that a module never replaces the program's own kinds.
std::uint32_t HostRegisterCellKind(FourCharCode kind, CellKindProc procedure);

void RegisterNumberedDialogOperations();
