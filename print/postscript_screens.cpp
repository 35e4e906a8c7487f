#include "print/postscript_screens.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "callbacks/callback_registry.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "print/postscript_stream.h"


namespace {

constexpr std::int32_t kRecordSize = 50;
constexpr std::uint16_t kNeutral[9] = {0x05DB, 0x0C68, 0x13D4, 0x1C66, 0x2688, 0x32F0, 0x42EE, 0x5978, 0x8000};
constexpr std::int16_t kCallbackCalibrationOffer = 103;
constexpr std::int16_t kCallbackCalibrationReadings = 104;

template <typename T>
T Read(const std::uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void Word(std::int16_t group, std::int16_t index, std::int16_t flags) { WritePsOperator(group, index, flags); }

// "0 F " for a value the device keeps; else the value and, unless all are
// set, "T ".
void SpecValue(std::uint8_t kind, Fixed value, bool allSet) {
    if (kind == 1) {
        WritePsInteger(0);
        Word(801, 83, kPsSpaceAfter);
        return;
    }
    WritePsFixed(value, 4);
    if (!allSet) Word(801, 82, kPsSpaceAfter);
}

// The measured dot areas of nine readings, with 0 and 0xFFFF around them.
void Areas(const std::uint16_t readings[9], double areas[11]) {
    areas[0] = 0;
    areas[10] = 0xFFFF;
    for (int i = 0; i < 9; ++i) {
        const double area = 65536.0 - std::trunc(std::pow(10.0, -2.0 * readings[i] / 65536.0) * 65536.0);
        areas[i + 1] = std::min(area, 65535.0);
    }
}

void Corrected(const std::uint16_t readings[9], double steps[9]) {
    double areas[11];
    Areas(readings, areas);
    for (int n = 1; n <= 9; ++n) {
        const double target = n * 0x1999;
        double step = 0xFFFF;
        for (int k = 1; k <= 10; ++k) {
            if (areas[k - 1] < target && target <= areas[k]) {
                step = areas[k] == areas[k - 1] ? ((2 * k - 1) * 0x1999) / 2.0
                                                : (target - areas[k - 1]) / (areas[k] - areas[k - 1]) * 0x1999 +
                                                      (k - 1) * 0x1999;
                break;
            }
        }
        steps[n - 1] = std::min(step, 65535.0);
    }
}

bool Neutral(const std::uint16_t readings[9]) {
    return std::equal(readings, readings + 9, kNeutral) ||
           std::all_of(readings, readings + 9, [](std::uint16_t r) { return r == 0; });
}

}  // namespace

bool FindScreenRecord(std::int16_t tableId, std::int16_t resolution, Fixed frequency, ScreenRecord* out) {
    const Handle table = LoadResourceByType(MakeFourCharCode("FREQ"), tableId);
    if (table == kNoHandle) return false;
    const std::int32_t size = GetHandleSize(table);
    const auto* bytes = DerefHandleAs<const std::uint8_t>(table);
    for (std::int32_t at = 0; bytes && at + kRecordSize <= size; at += kRecordSize) {
        const std::uint8_t* r = bytes + at;
        if (Read<std::int16_t>(r) != resolution) continue;
        const Fixed lowest = Read<Fixed>(r + 2), highest = Read<Fixed>(r + 6);
        if (frequency < lowest || frequency > highest) continue;
        out->resolution = resolution;
        out->lowest = lowest, out->highest = highest;
        for (int i = 0; i < 4; ++i) {
            out->frequency[i] = Read<Fixed>(r + 10 + 4 * i);
            out->angle[i] = Read<Fixed>(r + 26 + 4 * i);
            out->function[i] = Read<std::int16_t>(r + 42 + 2 * i);
        }
        return true;
    }
    return false;
}

std::uint8_t SpotFunctionKind(std::int16_t code, bool pictureScreen) {
    if (code >= 0 && code <= 3) return std::uint8_t(code + 2);
    if (code == 8) return 6;
    if (code == 4 && pictureScreen) return 7;
    return 2;
}

void ScreenSpecsFromRecord(const ScreenRecord& record, ScreenSpec specs[4]) {
    for (int i = 0; i < 4; ++i) {
        specs[i].frequencyKind = specs[i].angleKind = 2;
        specs[i].frequency = record.frequency[i];
        specs[i].angle = record.angle[i];
        specs[i].functionKind = SpotFunctionKind(record.function[i], false);
    }
}

int SpotFunctionNumber(std::uint8_t functionKind) {
    if (functionKind >= 2 && functionKind <= 5) return functionKind - 2;
    if (functionKind == 6) return 8;
    if (functionKind == 7) return 4;
    return 0;
}

void WriteScreenSpec(const ScreenSpec& spec, bool allSet) {
    SpecValue(spec.frequencyKind, spec.frequency, allSet);
    SpecValue(spec.angleKind, spec.angle, allSet);
    if (spec.functionKind == 1) {
        WritePsInteger(0);
        Word(801, 83, kPsSpaceAfter);
        return;
    }
    WritePsText(("sp" + std::to_string(SpotFunctionNumber(spec.functionKind)) + " ").c_str());
    if (!allSet) Word(801, 82, kPsSpaceAfter);
}

void WritePlateScreen(std::int16_t plate, bool picture, const ScreenSpec& spec) {
    if (!spec.SetsAnything()) return;
    WritePsInteger(plate);
    Word(801, picture ? 82 : 83, kPsSpaceAfter);
    WriteScreenSpec(spec, spec.SetsAll());
    Word(801, spec.SetsAll() ? 82 : 83, kPsSpaceAfter);
    Word(801, 27, kPsLineAfter);
}

void WriteColorScreens(const ScreenSpec specs[4]) {
    if (std::none_of(specs, specs + 4, [](const ScreenSpec& s) { return s.SetsAnything(); })) return;
    const bool all = std::all_of(specs, specs + 4, [](const ScreenSpec& s) { return s.SetsAll(); });
    for (int i = 0; i < 4; ++i) WriteScreenSpec(specs[i], all);
    Word(801, all ? 82 : 83, kPsSpaceAfter);
    Word(801, 81, kPsLineAfter);
}

bool CalibratedSteps(const CalibrationReadings& readings, bool spotFour, Fixed frequency, Fixed steps[9]) {
    double mixed[9];
    if (spotFour) {
        if (Neutral(readings.spotFour)) return false;
        Corrected(readings.spotFour, mixed);
    } else {
        if (Neutral(readings.lower) && Neutral(readings.upper)) return false;
        double low[9], high[9];
        Corrected(readings.lower, low);
        Corrected(readings.upper, high);
        // Where the screen lies between the two measured frequencies; with
        // both measured at one frequency the readings nearest it are taken.
        const double lpi = frequency / 65536.0;
        const double span = double(readings.upperFrequency) - readings.lowerFrequency;
        double t = span != 0 ? (lpi - readings.lowerFrequency) / span : (lpi > readings.lowerFrequency ? 1.0 : 0.0);
        t = std::clamp(t, 0.0, 1.0);
        for (int i = 0; i < 9; ++i) mixed[i] = low[i] * (1 - t) + high[i] * t;
    }
    for (int i = 0; i < 9; ++i) steps[i] = Fixed(std::lround(mixed[i]));
    return true;
}

void WriteTransferCurve(const ScreenSpec& spec, bool forPage, std::int16_t plate) {
    std::uint8_t request[28] = {};
    const bool separating = GetPsOutputFlags() & kPsOutputSeparations;
    request[10] = separating ? 1 : 0;
    request[11] = forPage ? 1 : 0;
    const std::int32_t plateWord = separating ? plate : 0;
    std::memcpy(request + 16, &plateWord, 4);
    const Fixed frequency = spec.frequencyKind == 1 ? Fixed(60 << 16) : spec.frequency;
    std::memcpy(request + 20, &frequency, 4);
    const std::int16_t function = std::int16_t(spec.functionKind == 1 ? 0 : SpotFunctionNumber(spec.functionKind));
    std::memcpy(request + 24, &function, 2);
    if (!forPage && spec.frequencyKind == 1) return;
    DispatchModuleCallback(kTargetEveryone, kCallbackCalibrationOffer, request);
    if (request[8] == 0 || request[9] == 0) return;
    const Handle record = AllocateHandle(sizeof(CalibrationReadings));
    if (record == kNoHandle) return;
    std::memset(DerefHandle(record), 0, sizeof(CalibrationReadings));
    std::memcpy(request + 12, &record, 4);
    DispatchModuleCallback(kTargetEveryone, kCallbackCalibrationReadings, request);
    CalibrationReadings readings;
    std::memcpy(&readings, DerefHandle(record), sizeof readings);
    FreeHandle(record);
    const bool spotFour = function == 4;
    Fixed steps[9];
    if (!CalibratedSteps(readings, spotFour, frequency, steps)) {
        if (forPage || spotFour) {
            Word(800, 113, 0);
            WritePsLine("");
        }
        return;
    }
    if (frequency == 0) return;
    WritePsInteger(0);
    for (const Fixed s : steps) WritePsFixed(s, 2);
    Word(800, 83, kPsLineAfter);
}
