// The XOR marks in the rulers that follow the mouse and the item being
// drawn, and the region of the rulers, which the document window and the
// editing tools' tracking loops share. All drawing uses the current port of
// the current document and leaves the pen as it found it.
#pragma once

#include <cstdint>

#include "geometry/paths/path_hit_test.h"
#include "model/item.h"
#include "platform/fixed.h"
#include "system/draw/draw.h"

// The program-wide record of the handle or point being dragged.
extern HandleHitRecord DragHandleHit;

// The rulers' area of the window (both strips without their corner square);
// a new system region that the caller deletes.
sys::DrawObject GetRulerRegion();

// The marks at the mouse: mode 0 removes them, 1 draws them at the stored
// position, 2 moves them to a document point. Drawn with XOR: drawing them
// twice leaves the rulers as they were.
constexpr std::int16_t kRulerMarksRemove = 0;
constexpr std::int16_t kRulerMarksDraw = 1;
constexpr std::int16_t kRulerMarksMove = 2;
void DrawRulerMouseMarks(std::int16_t mode, FixedPoint documentPoint);
// The stored mark position (window coordinates); h is -1 when none is shown.
ShortPoint GetRulerMousePosition();
// The current document's window shows no marks (without drawing).
void ForgetRulerMousePosition();
// Toggles the extent marks of the scratch item in the rulers.
void DrawRulerItemMarks();
