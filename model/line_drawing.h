// Drawing line items (straight and curved) into the current port with their
// colour and shade, dash or stripe style, gap colour and arrowheads, and the
// small commands of the line style. Lines two device pixels wide or more are
// painted as regions of their stroke outlines; thinner ones are traced with
// the pen along their (dashed) centre path. Called by item drawing.
#pragma once

#include <cstdint>

#include "geometry/regions/shape_region.h"
#include "geometry/stroke/dash_stripe.h"
#include "model/item.h"
#include "platform/fixed.h"

// Line flags byte: the line colour or the gap colour is None.
constexpr std::uint8_t kLineColorNone = 0x01;
constexpr std::uint8_t kGapColorNone = 0x02;

// The gap colour and shade of a line are kept beside its frame colour; the
// custom-style byte in the low byte of the frame word.
std::uint16_t GetLineGapColor(const ItemRecord* item);
Fixed GetLineGapShade(const ItemRecord* item);
void SetLineGapColor(ItemRecord* item, std::uint16_t color, Fixed shade);
std::uint8_t GetLineCustomStyle(const ItemRecord* item);

void DrawLineItem(ItemRecord* item);
// A line on a PostScript page is drawn by the page output, which installs
// its drawing here; without it such a line draws nothing.
struct LineOutputHooks {
  void (*drawPostScriptLine)(ItemRecord* item);
};
LineOutputHooks& GetLineOutputHooks();
std::int16_t DrawLineAsPath(ItemRecord* item, bool withStyle);
void AdjustDashesForCaps(DashStyleRecord* record, Fixed width);
// Gives the current line another dash or stripe style: the tool state is
// ended first, and the text around the line's old and new areas rewrapped.
void SetCurrentLineDashStyle(std::uint16_t id);
// What the dash style command needs of the editing tools: ending the current
// tool or text-editing state, and the area the item covers before a change
// (a new value; the area its runaround holds until the tools install the
// screen update region).
struct LineStyleCommandHooks {
  void (*endToolState)(std::int16_t mode);
  ShapeRegion (*itemUpdateRegion)(ItemRecord* item);
};
LineStyleCommandHooks& GetLineStyleCommandHooks();

// Key functions of the width keys (key table 500).
constexpr std::int16_t kWidthKeySmallerPreset = 1;
constexpr std::int16_t kWidthKeyLargerPreset = 2;
constexpr std::int16_t kWidthKeyPointLess = 3;
constexpr std::int16_t kWidthKeyPointMore = 4;
constexpr Fixed kLargestLineWidth = 864 * kFixedOne;
// The width a key function steps to from width; false when it does not
// step (no preset beyond, under a point, above 864 points).
bool StepLineWidth(Fixed width, std::int16_t keyFunction, const Fixed* presets, std::int16_t presetCount, Fixed* out);
// Handles the width keys for the current line; true when a width was set.
bool StepCurrentLineWidth();
// What the width keys need of the shell and the editing tools: the key
// function of the current event and the Width menu's presets (Hairline 0,
// 1, 2, 4, 6, 8 and 12 points until the shell installs its own).
struct LineWidthKeyHooks {
  std::int16_t (*currentKeyFunction)();
  std::int16_t (*widthPresets)(const Fixed** presets);
  // The line commands' one routine for a new width (placement check, undo,
  // redraw); the width is written here directly until it is installed.
  bool (*setLineWidth)(Fixed width) = nullptr;
};
LineWidthKeyHooks& GetLineWidthKeyHooks();
bool AreSelectedLinesSolid(ItemRecord* item);
