// Halftone screens of PostScript output: the screen records by device
// resolution, the screen words of a page or picture, and the transfer curve
// a calibration module may offer for a screen.
#pragma once

#include <cstdint>

#include "platform/fixed.h"

// One 50-byte screen record of the FREQ table.
struct ScreenRecord {
    std::int16_t resolution;
    Fixed lowest, highest;  // the frequencies the record serves, both included
    Fixed frequency[4];     // cyan, magenta, yellow, black
    Fixed angle[4];
    std::int16_t function[4];
};

// Kinds: 1 the device keeps its value; 2 the value is used. Function kinds
// 2 to 7 name the prolog's spot functions sp0, sp1, sp2, sp3, sp8, sp4.
struct ScreenSpec {
    std::uint8_t frequencyKind = 1, angleKind = 1, functionKind = 1;
    Fixed frequency = 0, angle = 0;
    bool SetsAnything() const { return frequencyKind != 1 || angleKind != 1 || functionKind != 1; }
    bool SetsAll() const { return frequencyKind != 1 && angleKind != 1 && functionKind != 1; }
};

constexpr std::int16_t kScreenTableId = 100;

// The first record of the table for the resolution whose range holds the
// frequency; false when none does (or the table is missing).
bool FindScreenRecord(std::int16_t tableId, std::int16_t resolution, Fixed frequency, ScreenRecord* out);
// The function kind of a spot function code: 0-3 give 2-5, 8 gives 6, 4
// gives 7 for picture screens; anything else 2.
std::uint8_t SpotFunctionKind(std::int16_t code, bool pictureScreen);
// The four process screens of a record (cyan, magenta, yellow, black).
void ScreenSpecsFromRecord(const ScreenRecord& record, ScreenSpec specs[4]);
// The prolog's spot function number of a kind (sp0 ... sp8).
int SpotFunctionNumber(std::uint8_t functionKind);

void WriteScreenSpec(const ScreenSpec& spec, bool allSet);
// One plate's screen: "plate F|T spec T|F vpscrn", nothing when the spec
// leaves everything to the device.
void WritePlateScreen(std::int16_t plate, bool picture, const ScreenSpec& spec);
// Composite colour: the four screens and "vpcscrn" when any sets anything.
void WriteColorScreens(const ScreenSpec specs[4]);

// A calibration module's readings of the nine dot steps at a lower and an
// upper screen frequency (and for spot function 4).
struct CalibrationReadings {
    std::int16_t lowerFrequency;
    std::uint16_t lower[9];
    std::int16_t upperFrequency;
    std::uint16_t upper[9];
    std::uint16_t spotFour[9];
};
static_assert(sizeof(CalibrationReadings) == 58);

// The nine corrected dot steps (16.16 fractions) for a screen frequency in
// lines per inch; false when the readings are neutral or all zero.
bool CalibratedSteps(const CalibrationReadings& readings, bool spotFour, Fixed frequency, Fixed steps[9]);
// Offers the screen to calibration modules (callbacks 103 and 104) and
// writes the curve they give ("0 steps 1 setdg"), or "st0" for a page or
// spot function 4 screen whose readings are neutral.
void WriteTransferCurve(const ScreenSpec& spec, bool forPage, std::int16_t plate);
