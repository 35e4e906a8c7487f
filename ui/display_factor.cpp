// The display factor and the views that follow it.
#include "ui/display_factor.h"

namespace {
DisplayFactorHooks gHooks{};
}  // namespace

void SetDisplayFactorHooks(const DisplayFactorHooks& hooks) { gHooks = hooks; }

bool SetDisplayFactor(Fixed factor, std::int16_t mode) {
    if (factor <= 0) return false;
    const Fixed old = gHooks.current ? gHooks.current() : factor;
    if (gHooks.store) gHooks.store(factor);
    if (gHooks.openCount == nullptr || gHooks.openCount() <= 0) return true;
    if (gHooks.endToolState) gHooks.endToolState();
    if (gHooks.makeCurrent == nullptr || gHooks.rescaleView == nullptr) return true;
    const Fixed ratio = old > 0 ? FixedDivide(factor, old) : kFixedOne;
    const std::int16_t previous = gHooks.currentSlot ? gHooks.currentSlot() : -1;
    for (std::int16_t slot = 0; slot < kWindowSlotCount; ++slot)
        if (gHooks.makeCurrent(slot)) gHooks.rescaleView(factor, ratio, mode);
    if (previous >= 0) gHooks.makeCurrent(previous);
    return true;
}
