// Measurement text: 16.16 points shown and typed in the user's units
// (inches, millimetres, centimetres, picas and points, points, ciceros, Q,
// agates), as percentages, degrees or plain numbers, including small
// formulas such as "1.5 + 2p6" or "3 * 12pt". Used by every dialog field
// that holds a measurement.
//
// A unit code is a base code (below) plus modifiers: + 2000 the decimal
// separator is "." whatever the language; + 4000 * n: n + 1 decimal places
// (n from 1 to 3); | kUnitNoSuffix, | kUnitVertical.
#pragma once

#include <cstdint>

#include "platform/fixed.h"

enum MeasurementUnit : std::int16_t {
    kUnitInches = 0,
    kUnitMillimetres = 1,
    kUnitPicas = 3,
    kUnitPoints = 4,
    kUnitDecimalInches = 5,
    kUnitCiceros = 6,
    kUnitCentimetres = 7,
    kUnitQ = 9,
    kUnitAgates = 10,
    kUnitNumber = 100,
    kUnitPercent = 101,
    kUnitDocument = 102,        // the document's horizontal (or vertical) unit
    kUnitDocumentMetric = 103,  // mm for mm or ciceros, cm for cm, else inches
    kUnitPointsUnlessCiceros = 104,
    kUnitDegrees = 105,
    kUnitRawPoints = 106,  // points without the points-per-inch ratio
    kUnitInteger = 107,    // a plain 32-bit integer
    kUnitFieldFirst = 108,  // 108 to 114 and 117: units stored per field kind in the preferences
    kUnitDocumentHorizontal = 115,
    kUnitDocumentVertical = 116,
    kUnitFieldLast = 117,
};
constexpr std::uint16_t kUnitVertical = 0x8000;
constexpr std::uint16_t kUnitNoSuffix = 0x4000;
constexpr std::int16_t kUnitDotSeparator = 2000;
// Places from 2 to 4 (without a modifier: 3, and 1 for percentages).
constexpr std::int16_t DecimalsModifier(int places) { return static_cast<std::int16_t>(4000 * (places - 1)); }

// Parsing modes: 0 horizontal, 1 vertical; + 100 the value is a double;
// + 1000 (formulas) terms that show the current value unchanged keep it exactly.
constexpr std::int16_t kMeasureVertical = 1;
constexpr std::int16_t kMeasureDouble = 100;
constexpr std::int16_t kMeasureKeepExact = 1000;

// What measurement reads of the current document or the preferences.
struct MeasurementSettings {
    std::int16_t horizontalUnit;
    std::int16_t verticalUnit;
    Fixed pointsPerInchRatio;  // points and picas
    Fixed cicerosRatio;        // ciceros per centimetre
    Fixed agateRatio;
    std::int16_t fieldUnits[10];    // codes 108 to 117
    bool specialSpacesSignificant;  // the typing preference for non-breaking and special spaces
};
using MeasurementSettingsReader = MeasurementSettings (*)();
// Without a reader: inches, ratios of 1.0, special spaces ignored.
void SetMeasurementSettingsReader(MeasurementSettingsReader reader);
MeasurementSettings GetMeasurementSettings();

constexpr std::int32_t kMeasurementTextSize = 256;

// The text of value (16.16, or an integer for code 107) in the buffer, or in
// the shared buffer when buffer is null (at least kMeasurementTextSize bytes).
char* MeasurementToText(std::int16_t unitCode, Fixed value, char* buffer);
std::int32_t MeasurementToSharedText(std::int16_t unitCode, Fixed value);
const char* GetSharedMeasurementText();

// True when the whole text was understood. value points to a Fixed (mode
// below 100; an int32 for code 107) or a double (mode 100 and above); with
// mode + 1000 it holds the current value on entry. Text null: the shared buffer.
bool TextToMeasurement(std::int16_t unitCode, std::int16_t mode, void* value, const char* text);
bool SharedTextToMeasurement(std::int16_t unitCode, std::int16_t mode, void* value);
// One number with an optional unit, from a length-prefixed term.
bool ParseMeasurementTerm(std::int16_t unitCode, std::int16_t mode, void* value, const std::uint8_t* term);
