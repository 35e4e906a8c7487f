// The bits of the view flags word of the document settings (displayFlags),
// which item drawing reads as well as the view.
#pragma once

#include <cstdint>

// The view flags word of the document settings (displayFlags).
constexpr std::uint16_t kViewGreekPictures = 0x0002;
constexpr std::uint16_t kViewRulersShown = 0x0004;
constexpr std::uint16_t kViewInvisiblesShown = 0x0008;
constexpr std::uint16_t kViewSnapToGuides = 0x0010;
constexpr std::uint16_t kViewGuidesShown = 0x0040;
constexpr std::uint16_t kViewFitInWindow = 0x0080;
constexpr std::uint16_t kViewSpreadRulers = 0x0100;
constexpr std::uint16_t kViewThumbnails = 0x0200;
constexpr std::uint16_t kViewBaselineGrid = 0x1000;
// Bit 3 of the first preference byte: guides drawn in front of the items.
constexpr std::uint16_t kPreferenceGuidesInFront = 0x0008;
