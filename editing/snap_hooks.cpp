#include "editing/snap_hooks.h"

namespace {
SnapHooks Hooks;
}  // namespace

SnapHooks GetSnapHooks() { return Hooks; }
void SetSnapHooks(const SnapHooks& hooks) { Hooks = hooks; }

std::uint16_t SnapCornerToGuides(ShortPoint screen, bool snapH, bool snapV, Fixed dv, Fixed dh, Fixed height,
                                 Fixed width, FixedPoint* out, PageLocation* location) {
    return Hooks.snapToGuides ? Hooks.snapToGuides(screen, snapH, snapV, dv, dh, height, width, out, location) : 0;
}

FixedPoint SnapMouseCorner(std::uint16_t mask, QueueEventRecord* event, bool snapH, bool snapV, Fixed dv, Fixed dh,
                           Fixed height, Fixed width) {
    if (!Hooks.snapMouseToGuides) return FixedPoint{0, 0};
    return Hooks.snapMouseToGuides(mask, event, snapH, snapV, dv, dh, height, width);
}

void SnapCursor(bool snap) {
    if (Hooks.snapCursorToGuides) Hooks.snapCursorToGuides(snap);
}
