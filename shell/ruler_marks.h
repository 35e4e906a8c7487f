// Small drawing and query operations that the document window, content
// clicks and the editing tools' tracking loops share: the XOR marks in the
// rulers that follow the mouse and the item being drawn, the region of the
// rulers, the marching outline of the Linking tool, off-screen painting and
// item tests. All drawing uses the current port of the current document and
// leaves the pen as it found it.
#pragma once

#include <cstdint>

#include "geometry/paths/path_hit_test.h"
#include "model/item.h"
#include "platform/fixed.h"
#include "system/draw/draw.h"

// The program-wide record of the handle or point being dragged.
extern HandleHitRecord DragHandleHit;

bool IsItemLocked(const ItemRecord* item);
// Both are text boxes and other is box itself or lies on box's chain,
// following the links forwards or backwards.
bool IsInSameTextChain(const ItemRecord* box, const ItemRecord* other);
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

// The marching outline's patterns are PAT 200 + phase (1, 3, 5, 7).
constexpr std::int16_t kMarchingPatternBase = 200;
// The document's window flag that the marching outline is shown.
constexpr std::uint16_t kWindowFlagMarchingOutline = 0x0008;

// The Linking tool's outline: draw starts it, animate steps it (at most every
// 2 ticks), neither removes it. Without an item the automatic text box icon
// of the outlined page is outlined.
void DrawMarchingOutline(bool draw, bool animate, ItemRecord* item);
std::int16_t GetMarchingPhase();
// Where the marching outline is: the outlined item (null for the icon), the
// page whose icon is outlined and its spread; the icon's rectangle in points.
void SetMarchingOutlineTarget(ItemRecord* item, std::int16_t page, std::int16_t spread, const ShortRect& iconRect);
ItemRecord* GetMarchingOutlineItem();
// The page (0 the left or single page) whose icon is outlined, and its spread.
std::int16_t GetMarchingOutlinePage();
std::int16_t GetMarchingOutlineSpread();

// Draws the feedback of an item drag again over a freshly painted spread,
// clipped to the drawable view and, for its ruler marks, to the rulers; only
// while a drag shows feedback.
void RedrawDragFeedback();

// Off-screen painting: mode 0 starts drawing the port's clip area into a
// buffer, 1 copies it to the window and ends, 2 ends without copying. True
// when a buffer exists after mode 0, or none after modes 1 and 2.
bool BeginOffscreenPaint(std::int16_t mode);
