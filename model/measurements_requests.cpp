#include "model/measurements_requests.h"

namespace {

MeasurementsRequestHooks Hooks;

}  // namespace

MeasurementsRequestHooks GetMeasurementsRequestHooks() { return Hooks; }
void SetMeasurementsRequestHooks(const MeasurementsRequestHooks& hooks) { Hooks = hooks; }

void UpdateMeasurements(std::int16_t request) {
    if (Hooks.updateMeasurements) Hooks.updateMeasurements(request);
}

bool IsMeasurementsPaletteShown() { return Hooks.isPaletteShown && Hooks.isPaletteShown(); }
