// The numeric core of colour: conversions between RGB, CMYK, HSB, CIE XYZ
// and CIE LAB on 16-bit components, the curve tables they read, the
// table-driven separation of RGB into inks and the shading of a screen
// colour toward white. Integer and 16.16 arithmetic only, so that every
// machine gives the same values. The built-in colour models, the colour
// lists and the conversion service call these; start-up loads the curves.
#pragma once

#include <cstdint>

#include "platform/fixed.h"

// A device-independent colour as models exchange it: kind 1 XYZ, kind 2 LAB.
struct TaggedColor {
    std::uint16_t kind;
    std::uint16_t components[3];
};
static_assert(sizeof(TaggedColor) == 8);

constexpr std::uint16_t kTaggedXyz = 1;
constexpr std::uint16_t kTaggedLab = 2;

// A curve resource (NLFN): point count, 28 zero bytes, then (x, y) pairs of
// 16.16 numbers, x strictly increasing.
struct CurveTableHeader {
    std::int32_t pointCount;
    std::uint8_t reserved[28];
};
static_assert(sizeof(CurveTableHeader) == 32);
struct CurvePoint {
    Fixed x;
    Fixed y;
};
static_assert(sizeof(CurvePoint) == 8);

constexpr std::int16_t kLightnessCurveId = 1000;  // Y to L / 100
constexpr std::int16_t kCubeRootCurveId = 1001;   // t to f(t) of the LAB formulas
constexpr std::int16_t kGammaCurveId = 1002;      // encoded RGB to linear light
constexpr std::int16_t kSeparationTableId = 10;   // RGBC: 16 x 16 x 16 lattice of inks

// Start-up loads the three curves into fixed memory: 0, or the resource or
// memory error (the ones already loaded are freed again).
std::int16_t LoadColorCurves();
void FreeColorCurves();
bool ColorCurvesLoaded();
// The loaded curve of an id (1000 to 1002), or null.
const CurveTableHeader* GetColorCurve(std::int16_t id);

// Curve lookups with linear interpolation between points; a null or empty
// table answers the value unchanged.
Fixed CurveLookup(Fixed value, const CurveTableHeader* table);
Fixed CurveLookupInverse(Fixed value, const CurveTableHeader* table);
// The same lookups without the remembered answers of the loaded curves
// (every answer of those must equal this one).
Fixed PlainCurveLookup(Fixed value, const CurveTableHeader* table, bool inverse);

void CmykToRgb(const std::uint16_t* cmyk, std::uint16_t* rgb);
void RgbToCmyk(const std::uint16_t* rgb, std::uint16_t* cmyk);
void RgbToCmykFullBlack(const std::uint16_t* rgb, std::uint16_t* cmyk);
void RgbToHsb(const std::uint16_t* rgb, std::uint16_t* hsb);
void HsbToRgb(const std::uint16_t* hsb, std::uint16_t* rgb);
// These need the curves; without them the output keeps what it held.
void RgbToXyz(const std::uint16_t* rgb, std::uint16_t* xyz);
void XyzToRgb(const std::uint16_t* xyz, std::uint16_t* rgb);
void XyzToLab(const std::uint16_t* xyz, std::uint16_t* lab);
// Both of the above for one colour; a null output is not made.
void XyzToRgbAndLab(const std::uint16_t* xyz, std::uint16_t* rgb, std::uint16_t* lab);
void LabToXyz(const std::uint16_t* lab, std::uint16_t* xyz);
void RgbToLab(const std::uint16_t* rgb, std::uint16_t* lab);
void LabToRgb(const std::uint16_t* lab, std::uint16_t* rgb);
// Copies when the kind already matches, converts otherwise.
void TaggedColorToXyz(const TaggedColor& in, std::uint16_t* xyz);
void TaggedColorToLab(const TaggedColor& in, std::uint16_t* lab);
// Moves a screen colour toward white as the shade (65535 full) falls:
// 1, or 0 for a null colour.
std::int16_t ShadeRgb(std::uint16_t* rgb, std::int32_t shade);

// The grey (ink) of an RGB colour scaled by a 16.16 factor, at most 65535.
std::uint16_t GrayFromRgb(const std::uint16_t* rgb, Fixed scale);
