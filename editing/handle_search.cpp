#include "editing/handle_search.h"

#include <algorithm>
#include <cstdlib>

#include "editing/track_record.h"
#include "model/geometry_snapshot.h"
#include "model/item_bounds.h"
#include "model/item_handles.h"
#include "model/model_strings.h"
#include "system/window/window.h"

namespace {

// The pointer may wander this far (pixels) before a search that has had
// its first passes gives up for the next step.
constexpr int kSearchPointerSlack = 3;
constexpr int kSearchPassesBeforeGivingUp = 4;

std::uint16_t ProbeAt(const HandleHit& hit, PlacementCheck* check, FixedPoint p, std::int16_t mode, std::int16_t content) {
    MoveItemHandle(hit, p.v, p.h, mode, content);
    return CheckItemPlacement(hit.item, check, true);
}

FixedPoint ClampInto(FixedPoint p, const FixedRect& r) {
    return {std::clamp(p.v, r.top, std::max(r.top, r.bottom)), std::clamp(p.h, r.left, std::max(r.left, r.right))};
}

}  // namespace

FixedPoint SearchLineEndPosition(FixedPoint* position, const HandleHitRecord& record, PlacementCheck* check,
                                 std::uint16_t modifiers) {
    const HandleHit hit = ToHandleHit(record);
    if (!hit.item) return *position;
    FixedPoint r = *position;
    const FixedPoint present = GetItemHandlePoint(hit);
    const std::int16_t mode = ConstrainModeFor(modifiers);
    std::uint16_t result = ProbeAt(hit, check, r, mode, 0);
    const std::uint8_t message = PlacementMessage(result);
    if (result != 0 && PlacementSide(result) != 0 &&
        (message == kMessageOffPasteboard || message == kMessageOutsideConstrainingBox)) {
        r = ClampInto(r, check->limitRect);
        result = ProbeAt(hit, check, r, mode, 0);
    }
    if (result != 0) {
        FixedPoint s = present;
        if (!check->shapeTest) {
            // Well inside the limits first: the line's width must fit on both sides.
            const Fixed inset = 3 * std::max<Fixed>(hit.item->frameWidth, kFixedOne);
            FixedRect inner = check->limitRect;
            InsetFixedRect(inner, inset, inset);
            const FixedPoint c = ClampInto(r, inner);
            if (ProbeAt(hit, check, c, mode, 0) == 0) s = c;
        }
        // Halve the way from s towards r, each axis on its own, keeping
        // every half step that stays valid.
        Fixed dh = r.h - s.h, dv = r.v - s.v;
        FixedPoint at = s;
        while (dh != 0 || dv != 0) {
            if (dh != 0) {
                dh /= 2;
                at.h += dh;
                if (ProbeAt(hit, check, at, mode, 0) != 0) at.h -= dh;
            }
            if (dv != 0) {
                dv /= 2;
                at.v += dv;
                if (ProbeAt(hit, check, at, mode, 0) != 0) at.v -= dv;
            }
        }
        r = at;
    }
    MoveItemHandle(hit, r.v, r.h, mode, 0);
    *position = GetItemHandlePoint(hit);
    return *position;
}

void SearchHandlePosition(FixedPoint* position, const HandleHitRecord& record, PlacementCheck* check,
                          std::int16_t constrainMode, bool content) {
    const HandleHit hit = ToHandleHit(record);
    if (!hit.item) return;
    const std::int16_t scale = content ? 1 : 0;
    const sys::Point pointer = sys::GetCursorPosition();
    FixedPoint good = GetItemHandlePoint(hit);
    if (constrainMode != kConstrainNone && ProbeAt(hit, check, good, constrainMode, scale) != 0) {
        RestoreItemGeometry();
        good = GetItemHandlePoint(hit);
    }
    FixedPoint bad = *position;
    if (ProbeAt(hit, check, bad, constrainMode, scale) == 0) return;
    if (hit.handle == 0 && !check->shapeTest && !check->membersRectTest && !check->membersShapeTest) {
        // A whole item slides along a rectangular limit instead of stopping.
        FixedRect bounds;
        GetItemGeometryBounds(hit.item, &bounds);
        const FixedRect& limit = check->limitRect;
        FixedPoint pushed = bad;
        if (limit.left > bounds.left) pushed.h += limit.left - bounds.left;
        if (limit.right < bounds.right) pushed.h += limit.right - bounds.right;
        if (limit.top > bounds.top) pushed.v += limit.top - bounds.top;
        if (limit.bottom < bounds.bottom) pushed.v += limit.bottom - bounds.bottom;
        if (ProbeAt(hit, check, pushed, constrainMode, scale) == 0) {
            *position = pushed;
            return;
        }
    }
    for (int pass = 0;; pass++) {
        if (pass >= kSearchPassesBeforeGivingUp) {
            const sys::Point now = sys::GetCursorPosition();
            if (std::abs(now.x - pointer.x) > kSearchPointerSlack || std::abs(now.y - pointer.y) > kSearchPointerSlack) break;
        }
        if (std::abs(good.h - bad.h) <= 1 && std::abs(good.v - bad.v) <= 1) break;
        if (good.h != bad.h) {
            const Fixed mid = static_cast<Fixed>((static_cast<std::int64_t>(good.h) + bad.h) / 2);
            if (ProbeAt(hit, check, {good.v, mid}, constrainMode, scale) == 0) good.h = mid;
            else bad.h = mid;
        }
        if (good.v != bad.v) {
            const Fixed mid = static_cast<Fixed>((static_cast<std::int64_t>(good.v) + bad.v) / 2);
            if (ProbeAt(hit, check, {mid, good.h}, constrainMode, scale) == 0) good.v = mid;
            else bad.v = mid;
        }
    }
    // Nudge the last good position off the edge at fault, or round its
    // four neighbours when the check names no side.
    std::uint16_t result = ProbeAt(hit, check, good, constrainMode, scale);
    for (int attempt = 0; attempt < 5 && result != 0; attempt++) {
        const int code = PlacementSide(result) != 0 ? PlacementSide(result) : 10 + attempt;
        switch (code) {
            case kSideTop: good.v += kHandleNudgeStep; break;
            case kSideLeft: good.h += kHandleNudgeStep; break;
            case kSideRight: good.h -= kHandleNudgeStep; break;
            case kSideBottom: good.v -= kHandleNudgeStep; break;
            case 10: good.h += kHandleNudgeStep; break;
            case 11: good.h -= 2 * kHandleNudgeStep; break;
            case 12:
                good.h += kHandleNudgeStep;
                good.v += kHandleNudgeStep;
                break;
            case 13: good.v -= 2 * kHandleNudgeStep; break;
            default: break;
        }
        result = ProbeAt(hit, check, good, constrainMode, scale);
    }
    *position = good;
    if (result != 0) RestoreItemGeometry();
}
