// Item > Shape: the current item takes another shape and stays the same
// item (kind, content, colours, runaround, stacking place and group stay);
// a box can become a line and a line a box. The new geometry is built and
// checked on the scratch item before the item changes.
//
// Called by the menu dispatcher (commands 1301 to 1309; -1 for the Bezier
// box chosen with Alt held).
#pragma once

#include <cstdint>

constexpr std::int16_t kCommandShapeFirst = 1301;  // rectangle
constexpr std::int16_t kCommandShapeBezierBox = 1306;
constexpr std::int16_t kCommandShapeLast = 1309;   // Bezier line
// The Bezier box made from the line's own path, closed.
constexpr std::int16_t kCommandShapeBezierBoxFromPath = -1;

// The application preference (flags at offset 30) that stops the hollow-box warning.
constexpr std::uint16_t kAppFlagsNoHollowBoxWarning = 0x1000;

// The shape code a command gives (0 for any other value).
std::uint8_t ShapeForCommand(std::int16_t command);
void DoShapeCommand(std::int16_t command);
