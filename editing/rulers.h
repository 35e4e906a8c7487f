// What the user does with the document window's rulers, apart from their
// drawing: the View menu's rulers, guides and baseline grid switches, the
// rulers' zero point (its storage, pasteboard positions as page positions,
// and dragging a new one out of the corner box), and the presses in the
// rulers that pull out or remove ruler guides.
//
// The command dispatcher runs 708, 709 and 711; the document window's press
// handling calls TrackRulerZeroPoint and RulerMouseDown; the Measurements
// palette, printing and the programming interface convert positions with
// PasteboardToPagePoint.
#pragma once

#include <cstdint>

#include "platform/fixed.h"

constexpr std::uint16_t kCommandToggleGuides = 708;
constexpr std::uint16_t kCommandToggleBaselineGrid = 709;
constexpr std::uint16_t kCommandToggleRulers = 711;
void RegisterRulerCommands();

void ToggleRulers();
// which non-zero: the guides; 0: the baseline grid.
void ToggleGuideDisplay(std::int16_t which);

// A pasteboard position as a position on its page: from the first page's
// top-left, less whole page widths horizontally.
void PasteboardToPagePoint(Fixed* h, Fixed* v);
// point {vertical, horizontal} in pasteboard coordinates, clamped in place.
void SetRulerZeroPoint(Fixed point[2]);
// A press in the corner box: a crosshair follows the (snapped) mouse; a
// release over a spread sets the zero point there, one in the corner box
// resets it.
void TrackRulerZeroPoint();

// Draws (XOR) the crosshair lines (bit 0 vertical, bit 1 horizontal)
// through a screen point: the point in the spread's view coordinates less
// one pixel on both axes (h low, v high) when drawn; 0 for the corner box
// with both lines asked; -1 otherwise.
std::int32_t DrawRulerCrosshair(std::int16_t spreadIndex, std::int16_t h, std::int16_t v, std::int16_t lines);

// A press in the vertical (1) or horizontal (2) ruler: a new guide, or with
// Alt the removal of the ruler's guides on the page under the press.
void RulerMouseDown(std::int16_t orientation);
