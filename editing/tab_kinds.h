// The tab ruler's distances in view pixels, and the mapping between a tab's
// stored alignment and the six tab kind buttons of the Tabs page (Left,
// Center, Right, Decimal, Comma, Align On).
//
// Called by the tab ruler control and the Tabs page of the paragraph
// attributes.
#pragma once

#include <cstdint>

#include "platform/fixed.h"

// A tab's stored alignments.
constexpr std::uint8_t kTabAlignLeft = 0;
constexpr std::uint8_t kTabAlignCentre = 1;
constexpr std::uint8_t kTabAlignRight = 2;
constexpr std::uint8_t kTabAlignOnCharacter = 3;
// The align-on kinds of alignment 3 (any other: the tab's own character).
constexpr std::uint8_t kTabAlignOnPoint = 1;
constexpr std::uint8_t kTabAlignOnComma = 2;

// The tab kind buttons, by index.
constexpr std::uint8_t kTabKindLeft = 0;
constexpr std::uint8_t kTabKindCentre = 1;
constexpr std::uint8_t kTabKindRight = 2;
constexpr std::uint8_t kTabKindDecimal = 3;
constexpr std::uint8_t kTabKindComma = 4;
constexpr std::uint8_t kTabKindAlignOn = 5;

// With scaled, the value at the current document's view scale; rounded to
// whole pixels, halves upwards.
std::int16_t FixedToViewPixels(Fixed value, bool scaled);
std::uint8_t TabAlignToKindIndex(std::uint8_t alignment, std::uint8_t alignOnKind);
// alignOnKind (may be null) receives the kind for Decimal and Comma and is
// left alone otherwise: for Align On the caller supplies the character.
std::uint8_t TabKindIndexToAlign(std::uint8_t index, std::uint8_t* alignOnKind);
