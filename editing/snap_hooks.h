// Snapping to guides for the editing tracks: the reference corner of the
// extent being drawn or dragged snaps to the page margins, column and ruler
// guides and the baseline grid within the snap distance, and the mouse
// cursor follows what it snapped to. The document window's snapping
// (shell/snapping.h) installs what each one does; until it does, nothing
// snaps and the answers are those given without a current document.
#pragma once

#include <cstdint>

#include "model/spread.h"
#include "platform/fixed.h"
#include "ui/event_polling.h"

constexpr std::uint16_t kSnappedHorizontally = 1;
constexpr std::uint16_t kSnappedVertically = 2;

struct SnapHooks {
    // The corner (dh, dv) from the mouse at the screen point, snapped; the
    // bits say which axes snapped.
    std::uint16_t (*snapToGuides)(ShortPoint screen, bool snapH, bool snapV, Fixed dv, Fixed dh, Fixed height,
                                  Fixed width, FixedPoint* out, PageLocation* location) = nullptr;
    // The mouse position snapped, the system cursor moved onto it and the
    // event's point with it when given; the corner.
    FixedPoint (*snapMouseToGuides)(std::uint16_t mask, QueueEventRecord* event, bool snapH, bool snapV, Fixed dv,
                                    Fixed dh, Fixed height, Fixed width) = nullptr;
    void (*snapCursorToGuides)(bool snap) = nullptr;
};
// An installer takes the hooks, sets its own and puts them back.
SnapHooks GetSnapHooks();
void SetSnapHooks(const SnapHooks& hooks);

// The snapping, each through its hook.
std::uint16_t SnapCornerToGuides(ShortPoint screen, bool snapH, bool snapV, Fixed dv, Fixed dh, Fixed height,
                                 Fixed width, FixedPoint* out, PageLocation* location);
FixedPoint SnapMouseCorner(std::uint16_t mask, QueueEventRecord* event, bool snapH, bool snapV, Fixed dv, Fixed dh,
                           Fixed height, Fixed width);
void SnapCursor(bool snap);
