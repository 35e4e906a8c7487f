// Bringing the Measurements palette up to date after a change of what it
// shows (the current item, the item being dragged, a guide or the tracking
// point). Every layer that changes an item asks here; the palette is the
// item editing code's (editing/measurements), which installs the hooks at
// start-up. Until it does there is no palette: nothing is refreshed.
#pragma once

#include <cstdint>

// ---- Requests of UpdateMeasurements -----------------------------------------------
constexpr std::int16_t kMeasureCurrentItem = -2;
constexpr std::int16_t kMeasureScratchItem = -1;
constexpr std::int16_t kMeasureNothing = 0;
constexpr std::int16_t kMeasureHorizontalGuide = 8;
constexpr std::int16_t kMeasureVerticalGuide = 9;
constexpr std::int16_t kMeasureTrackingPoint = 10;
// A request plus 1000 rewrites every field (998 forces the current item).
constexpr std::int16_t kMeasureForced = 1000;
constexpr std::int16_t kMeasureForcedCurrentItem = kMeasureCurrentItem + kMeasureForced;

void UpdateMeasurements(std::int16_t request);
// True while the palette window exists.
bool IsMeasurementsPaletteShown();

struct MeasurementsRequestHooks {
    void (*updateMeasurements)(std::int16_t request) = nullptr;
    bool (*isPaletteShown)() = nullptr;
};
// An installer takes the hooks, sets its own and puts them back.
MeasurementsRequestHooks GetMeasurementsRequestHooks();
void SetMeasurementsRequestHooks(const MeasurementsRequestHooks& hooks);
