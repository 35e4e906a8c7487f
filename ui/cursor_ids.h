// The ids of the program's cursors (the cursor table that start-up loads;
// SetCursorById shows one), as the cursor choice and the tracks that set
// the cursor themselves name them.
#pragma once

#include <cstdint>

constexpr std::int16_t kCursorArrow = 0;
constexpr std::int16_t kCursorGrabber = 3;
constexpr std::int16_t kCursorResize = 4;
constexpr std::int16_t kCursorCrosshair = 5;
constexpr std::int16_t kCursorMove = 6;
constexpr std::int16_t kCursorLinkBox = 9;
constexpr std::int16_t kCursorUnlinkBox = 10;
constexpr std::int16_t kCursorLocked = 11;
constexpr std::int16_t kCursorPointAdd = 13;
constexpr std::int16_t kCursorPoint = 14;
constexpr std::int16_t kCursorRunaroundPointAdd = 15;
constexpr std::int16_t kCursorZoomIn = 16;
constexpr std::int16_t kCursorZoomOut = 17;
constexpr std::int16_t kCursorRotation = 27;
constexpr std::int16_t kCursorHandPointFirst = 40;  // 40 kind 0, 42 kind 1, 41 kind 2
constexpr std::int16_t kCursorHandSegment = 43;
// The text code sets a text box's cursor itself.
constexpr std::int16_t kCursorFromText = -2;
// The modules set the cursor over an item of theirs.
constexpr std::int16_t kCursorFromModules = -3;
