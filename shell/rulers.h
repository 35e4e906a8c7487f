// The rulers of a document window: the corner box, the ruler edges, and the
// divisions, ticks and labels of each ruler in the measurement unit chosen
// for its direction, restarting at each page or running across the spread
// as the document asks.
//
// The document window's paint calls DrawRulers with the view origin reset;
// the tab ruler of the paragraph dialogs takes ComputeRulerScale's record
// (SetupTabRulerDivisions) and draws its divisions, ticks and labels as
// DrawHorizontalRulerTicks does; editing marks a ruler for repainting with
// InvalidateRuler when the zero point moves.
#pragma once
#include <vector>

#include <cstdint>

#include "platform/fixed.h"
#include "platform/graphics_port.h"

// One ruler's divisions at one view scale.
struct RulerScale {
    Fixed division;      // pixels of one labelled division
    Fixed tickSpacing;   // division / tickCount
    Fixed labelStep;     // added to the label from one division to the next (may be a half)
    std::int16_t tickCount;
    const std::uint8_t* tickPattern;  // length code of each tick of a division
};

constexpr std::int16_t kHorizontalRuler = 0;
constexpr std::int16_t kVerticalRuler = 1;
// The program-wide ruler unit (ProgramRulerUnit), drawn as a horizontal ruler.
constexpr std::int16_t kProgramUnitRuler = 2;

// Measurement unit codes of the document settings' measures bytes.
constexpr std::uint8_t kUnitInches = 0;
constexpr std::uint8_t kUnitMillimetres = 1;
constexpr std::uint8_t kUnitPicas = 3;
constexpr std::uint8_t kUnitPoints = 4;
constexpr std::uint8_t kUnitInchesDecimal = 5;
constexpr std::uint8_t kUnitCiceros = 6;
constexpr std::uint8_t kUnitCentimetres = 7;
constexpr std::uint8_t kUnitQuarterMillimetres = 9;
constexpr std::uint8_t kUnitAgates = 10;

// The unit of ruler 2, set by the tab ruler.
extern std::uint8_t ProgramRulerUnit;
// The font of the ruler labels; 0 until one is chosen (the first ruler
// drawn picks a small sans-serif family).
extern std::uint16_t RulerFontNumber;

void ComputeRulerScale(std::int16_t ruler, Fixed viewScale, RulerScale* out);
// Draws the corner box and both rulers of the current document in the
// current port, whose view origin the caller has reset.
void DrawRulers();
// One ruler segment: origin is the window coordinate of the pasteboard's
// edge, start the scaled position of the segment's zero from there.
void DrawHorizontalRulerTicks(const RulerScale& scale, const ShortRect& rect, std::int16_t origin, Fixed start);
void DrawVerticalRulerTicks(const RulerScale& scale, const ShortRect& rect, std::int16_t origin, Fixed start);
// Marks the horizontal or the vertical ruler strip for repainting.
// While set, each ruler segment's clip box is appended to record (a strip's
// drawing is being written down rather than drawn).
void SetRulerClipRecord(std::vector<std::int32_t>* record);

void InvalidateRuler(bool horizontal);
