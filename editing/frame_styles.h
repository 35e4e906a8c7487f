// Frame styles: one value names a dash or stripe style, a bitmap frame or a
// frame drawn by a plug-in module; the pop-ups, menus and list cells that
// offer them draw each with its sample.
#pragma once

#include <cstdint>
#include <string>

#include "geometry/stroke/dash_stripe.h"
#include "model/item.h"
#include "system/window/window.h"
#include "system/draw/draw.h"

struct OwnerDrawItem;

// Frame kinds of an item and the pop-up row value of a style: the dash or
// stripe id as it is, a bitmap frame number + 8000, a module frame + 16000.
constexpr std::uint8_t kFrameKindDash = 0;
constexpr std::uint8_t kFrameKindBitmap = 1;
constexpr std::uint8_t kFrameKindModule = 2;
constexpr std::uint16_t kBitmapFrameValueBase = 8000;
constexpr std::uint16_t kModuleFrameValueBase = 16000;
std::uint16_t FrameStyleValue(std::uint16_t number, std::uint8_t kind);
void FrameStyleFromValue(std::uint16_t value, std::uint16_t* number, std::uint8_t* kind);

// The cells: 20 pixels high; a name is shown (cut with "..." to the space
// left) only in a cell at least 125 pixels wide, its sample from 100 pixels
// in.
constexpr std::int32_t kFrameStyleCellHeight = 20;
constexpr std::int32_t kFrameStyleNameWidth = 100;
constexpr std::int32_t kFrameStyleNamedCellWidth = 125;
constexpr std::int32_t kFrameStyleSampleGap = 104;

// A dash or stripe entry: the name at the left and the sample (dashes 5
// points wide, stripes half the cell's height) in black on white, then the
// focus rectangle when the entry has the focus.
void DrawDashStyleCell(sys::DeviceContext dc, const DashStyleRecord& record, const sys::DrawRect& cell, bool showName,
                       bool selected, bool focused);

// Owner-drawn menu, combo and list entries whose item data is a frame style
// value (the Style menu's line styles, the Measurements palette's list).
// Measuring: height 20, width by the name (at most 100) plus 104 when the
// name is shown with the sample, else 100. A dash or stripe id the current
// list lacks measures as an empty name and draws the combo's current
// selection's style.
void HandleFrameStyleOwnerDraw(const OwnerDrawItem& item, std::uint64_t data);

// Pop-ups of frame styles (list pop-ups of the current framework window).
// One row per dash or stripe of the current list (its data: 1 when the
// style has fewer than two segments), then for a rectangular box, or a
// group of only rectangular boxes, one per bitmap frame, then with a
// document one per module frame that a module takes for the item. The
// first framework error stops the filling and is answered.
std::uint32_t FillLineStylePopup(std::int32_t popupItem, const ItemRecord* item);
std::uint32_t AddFrameStylePopupRow(std::int32_t popupItem, std::uint16_t number, std::uint8_t kind);
std::uint32_t GetFrameStylePopupValue(std::int32_t popupItem, std::int32_t row, std::uint16_t* number,
                                      std::uint8_t* kind);
// The pop-ups' row drawing: the style's sample with its name.
void DrawStylePopupCell(std::int32_t item, std::int32_t row, std::uintptr_t deviceContext, const sys::Rect* rect);
// A frame style's cell: the name at the left and its sample (a dash or
// stripe, or a bitmap frame's top edge and corners).
void DrawFrameStyleSample(sys::DeviceContext dc, std::uint16_t number, std::uint8_t kind, const sys::DrawRect& cell,
                          bool showName, bool selected, bool focused);
// Whether a module takes the frame for the item.
bool ModuleFrameApplies(const ItemRecord* item, std::uint16_t number);
