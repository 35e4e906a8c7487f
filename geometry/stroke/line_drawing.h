// Drawing line items (straight and curved) into the current port with their
// colour and shade, dash or stripe style, gap colour and arrowheads, and the
// small commands of the line style. Lines two device pixels wide or more are
// painted as regions of their stroke outlines; thinner ones are traced with
// the pen along their (dashed) centre path. Called by item drawing.
#pragma once

#include <cstdint>

#include "editing/dash_stripe.h"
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
std::int16_t DrawLineAsPath(ItemRecord* item, bool withStyle);
void AdjustDashesForCaps(DashStyleRecord* record, Fixed width);
// Gives the current line another dash or stripe style.
void SetCurrentLineDashStyle(std::uint16_t id);
bool AreSelectedLinesSolid(ItemRecord* item);
