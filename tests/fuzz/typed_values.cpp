// Text the user types into dialog fields: dates, times and measurements
// (numbers with units, percentages, degrees and small formulas). The first
// two bytes choose the unit code and the parsing mode; the rest is the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dates.h"
#include "platform/fixed.h"
#include "platform/measurement.h"

namespace {

// Unit codes as dialog fields pass them: a base unit with its modifiers.
constexpr std::int16_t kBaseUnits[] = {kUnitInches,      kUnitMillimetres,  kUnitPicas,          kUnitPoints,
                                       kUnitDecimalInches, kUnitCiceros,    kUnitCentimetres,    kUnitQ,
                                       kUnitAgates,      kUnitNumber,       kUnitPercent,        kUnitDocument,
                                       kUnitDocumentMetric, kUnitPointsUnlessCiceros, kUnitDegrees, kUnitRawPoints,
                                       kUnitInteger,     kUnitFieldFirst,   kUnitDocumentHorizontal,
                                       kUnitDocumentVertical};
constexpr std::int16_t kModes[] = {0, kMeasureVertical, kMeasureDouble, kMeasureDouble + kMeasureVertical,
                                   kMeasureKeepExact, kMeasureKeepExact + kMeasureVertical};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 4096) return 0;
    const std::uint8_t unitByte = data[0], modeByte = data[1];
    std::int16_t unit = kBaseUnits[unitByte % (sizeof kBaseUnits / sizeof kBaseUnits[0])];
    if (unit != kUnitInteger) {
        if (unitByte & 0x20) unit = static_cast<std::int16_t>(unit + kUnitDotSeparator);
        unit = static_cast<std::int16_t>(unit + DecimalsModifier(1 + (unitByte >> 6)));
    }
    if (modeByte & 0x80) unit = static_cast<std::int16_t>(static_cast<std::uint16_t>(unit) | kUnitNoSuffix);
    if (modeByte & 0x40) unit = static_cast<std::int16_t>(static_cast<std::uint16_t>(unit) | kUnitVertical);
    const std::int16_t mode = kModes[modeByte % (sizeof kModes / sizeof kModes[0])];
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);

    DateTimeFields fields{};
    ParseDateText(text.c_str(), &fields);
    fields = DateTimeFields{};
    ParseTimeText(text.c_str(), &fields);

    if (mode >= kMeasureDouble && mode < kMeasureKeepExact) {
        double value = 0;
        TextToMeasurement(unit, mode, &value, text.c_str());
    } else {
        // An int32 for plain integers, else 16.16; the current value for keep-exact formulas.
        Fixed value = 0x00120000;
        if (TextToMeasurement(unit, mode, &value, text.c_str()) && unit != kUnitInteger) {
            char shown[kMeasurementTextSize];
            MeasurementToText(unit, value, shown);
        }
    }
    // The length-prefixed single term, as the formula reader hands it on.
    if (text.size() < 256) {
        std::uint8_t term[256];
        term[0] = static_cast<std::uint8_t>(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) term[1 + i] = static_cast<std::uint8_t>(text[i]);
        Fixed value = 0;
        if (mode < kMeasureDouble) ParseMeasurementTerm(unit, mode, &value, term);
    }
    return 0;
}
