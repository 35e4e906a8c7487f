// The selected points of the path being edited, as the palette shows them
// (position, and the angle and length of both control handles, blank where
// the points differ), and a typed value applied to every selected point.
#include <cmath>

#include "editing/item_redraw.h"
#include "editing/measurements.h"
#include "editing/point_types.h"
#include "editing/selection_marks.h"
#include "editing/text_undo.h"
#include "editing/track_record.h"
#include "geometry/paths/path_record.h"
#include "geometry/regions/shape_region.h"
#include "model/document.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_placement.h"
#include "model/item_rewrap.h"
#include "model/selection.h"
#include "model/undo_recording.h"
#include "platform/control_resources.h"
#include "platform/measurement.h"
#include "platform/memory.h"
#include "platform/transform.h"
#include "ui/pending_error.h"
#include "ui/plain_dialogs.h"

namespace {

constexpr std::uint8_t kPointCodes[6] = {kCodeHorizontal, kCodeVertical, kCodeDegrees,
                                         kCodeHorizontal, kCodeDegrees,   kCodeHorizontal};
constexpr std::uint8_t kPlacementTyped = 3;

struct EditedPath {
    Handle path = kNoHandle;
    std::uint8_t kind = 0;
    const TransformRecord* transform = nullptr;  // how the path's points are placed on the spread
};

EditedPath FindEditedPath(ItemRecord* item) {
    EditedPath e;
    e.path = GetEditablePath(item, &e.kind);
    if (e.path == kNoHandle) return e;
    if (e.kind == kTrackHitClipping) e.transform = GetPictureTransform(item);
    else if (e.kind == kTrackHitRunaround && !ShapeInMask(item->shape, kLineShapeMask))
        e.transform = GetPictureTransform(item);
    else e.transform = GetItemTransform(item);
    return e;
}

FixedPoint Placed(const EditedPath& e, FixedPoint p) { return TransformPoint(p.v, p.h, e.transform); }

// A handle's angle from its anchor, counter-clockwise with v pointing down.
Fixed HandleAngle(FixedPoint anchor, FixedPoint handle) {
    const double dh = handle.h - anchor.h, up = anchor.v - handle.v;
    if (dh == 0 && up == 0) return 0;
    return static_cast<Fixed>(std::trunc(std::atan2(up, dh) * 180.0 / M_PI * 65536.0));
}

Fixed HandleLength(FixedPoint anchor, FixedPoint handle) {
    const double dh = handle.h - anchor.h, dv = handle.v - anchor.v;
    return static_cast<Fixed>(std::trunc(std::sqrt(dh * dh + dv * dv)));
}

void GetPointValues(const EditedPath& e, std::int16_t s, std::int16_t k, std::int32_t out[6]) {
    const FixedPoint a = PathGetPoint(e.path, s, k);
    const FixedPoint h1 = PathGetControlBefore(e.path, s, k), h2 = PathGetControlAfter(e.path, s, k);
    const FixedPoint ruler = PasteboardToRulerPoint(Placed(e, a));
    out[0] = ruler.h;
    out[1] = ruler.v;
    out[2] = HandleAngle(a, h1);
    out[3] = HandleLength(a, h1);
    out[4] = HandleAngle(a, h2);
    out[5] = HandleLength(a, h2);
}

bool SameText(std::int32_t slot, std::int32_t a, std::int32_t b) {
    return FormatMeasurement(kPointCodes[slot], a) == FormatMeasurement(kPointCodes[slot], b);
}

// Clears the validity of the listed values that differ from the record's.
void Compare(PointFieldRecord* r, const std::int32_t values[6], std::initializer_list<int> slots) {
    for (int slot : slots)
        if (!SameText(slot, r->values[slot], values[slot])) r->valid[slot] = 0;
}

void Copy(PointFieldRecord* r, const std::int32_t values[6], std::initializer_list<int> slots) {
    for (int slot : slots) {
        r->values[slot] = values[slot];
        r->valid[slot] = 1;
    }
}

template <typename Visit>
void ForEachSelectedPoint(Handle path, Visit visit) {
    for (std::int16_t s = 0; PathData(path) && s < PathData(path)->subPathCount; ++s) {
        const std::int32_t n = CountDistinctAnchors(path, s);
        for (std::int16_t k = 0; k < n; ++k)
            if (PathGetPointFlags(path, s, k) & kSelectedPointFlag) visit(s, k);
    }
}

// The handle (first for 71 and 73, second for 75 and 77) at the angle and length.
void PlaceHandle(Handle path, std::int16_t s, std::int16_t k, bool second, double radians, double length) {
    const FixedPoint a = PathGetPoint(path, s, k);
    const Fixed h = static_cast<Fixed>(std::trunc(a.h + length * std::cos(radians)));
    const Fixed v = static_cast<Fixed>(std::trunc(a.v - length * std::sin(radians)));
    if (second) PathSetControlAfter(path, s, k, v, h);
    else PathSetControlBefore(path, s, k, v, h);
}

void SetHandleAngle(Handle path, std::int16_t s, std::int16_t k, bool second, Fixed angle) {
    const FixedPoint a = PathGetPoint(path, s, k);
    const FixedPoint handle = second ? PathGetControlAfter(path, s, k) : PathGetControlBefore(path, s, k);
    const double dh = handle.h - a.h, dv = handle.v - a.v;
    const double length = std::sqrt(dh * dh + dv * dv);
    if (length == 0) return;  // a retracted handle has no direction to turn
    PlaceHandle(path, s, k, second, FixedToDouble(angle) * M_PI / 180.0, length);
}

void SetSelectedHandleAngles(Handle path, std::int32_t field, Fixed angle) {
    const bool second = field == 75;
    ForEachSelectedPoint(path, [&](std::int16_t s, std::int16_t k) {
        SetHandleAngle(path, s, k, second, angle);
        if (PathGetPointFlags(path, s, k) & (kSmoothPointFlag | kSymmetricalPointFlag)) {
            const Fixed opposite = angle >= 0 ? angle - IntToFixed(180) : angle + IntToFixed(180);
            SetHandleAngle(path, s, k, !second, opposite);
        }
    });
}

void SetSelectedHandleLengths(Handle path, std::int32_t field, Fixed length) {
    const bool second = field == 77;
    ForEachSelectedPoint(path, [&](std::int16_t s, std::int16_t k) {
        const FixedPoint a = PathGetPoint(path, s, k);
        const FixedPoint h1 = PathGetControlBefore(path, s, k), h2 = PathGetControlAfter(path, s, k);
        const double angle1 = FixedToDouble(HandleAngle(a, h1)) * M_PI / 180.0;
        const double angle2 = FixedToDouble(HandleAngle(a, h2)) * M_PI / 180.0;
        PlaceHandle(path, s, k, second, second ? angle2 : angle1, length);
        if (PathGetPointFlags(path, s, k) & kSymmetricalPointFlag)
            PlaceHandle(path, s, k, !second, second ? angle1 : angle2, length);
    });
}

// Every selected point (with its handles) goes where the typed coordinate
// puts it as the palette shows it: through the same placement as the shown
// value, so that the field then shows what was typed. A turned item turns
// about the centre of its path, which the move shifts: the points are
// corrected until they stand where they were asked.
void MoveSelectedPoints(ItemRecord* item, std::int32_t field, Fixed value) {
    for (int pass = 0; pass < 4; ++pass) {
        const EditedPath e = FindEditedPath(item);
        if (e.path == kNoHandle) return;
        TransformRecord inverse{};
        const TransformRecord* back = e.transform ? InvertTransform(e.transform, &inverse) : nullptr;
        bool moved = false;
        ForEachSelectedPoint(e.path, [&](std::int16_t s, std::int16_t k) {
            const FixedPoint a = PathGetPoint(e.path, s, k);
            const FixedPoint placed = Placed(e, a);
            const FixedPoint ruler = PasteboardToRulerPoint(placed);
            FixedPoint target = placed;
            if (field == 67) target.h += value - ruler.h;
            else target.v += value - ruler.v;
            if (target.h == placed.h && target.v == placed.v) return;
            const FixedPoint to = back ? TransformPoint(target.v, target.h, back) : target;
            const Fixed dh = to.h - a.h, dv = to.v - a.v;
            if (dh == 0 && dv == 0) return;
            moved = true;
            const FixedPoint h1 = PathGetControlBefore(e.path, s, k), h2 = PathGetControlAfter(e.path, s, k);
            PathSetPoint(e.path, s, k, a.v + dv, a.h + dh);
            PathSetControlBefore(e.path, s, k, h1.v + dv, h1.h + dh);
            PathSetControlAfter(e.path, s, k, h2.v + dv, h2.h + dh);
        });
        if (!moved) return;
        UpdatePathBounds(e.path);
        InvalidatePathCache(e.path, -1);
        InvalidateItemCaches(item, 0x81FF);
    }
}

void EditPath(ItemRecord* item, const EditedPath& e, std::int32_t field, Fixed value) {
    if (field == 67 || field == 69) MoveSelectedPoints(item, field, value);
    else if (field == 71 || field == 75) SetSelectedHandleAngles(e.path, field, value);
    else SetSelectedHandleLengths(e.path, field, value);
    UpdatePathBounds(e.path);
    InvalidatePathCache(e.path, -1);
}

Handle CopyOf(Handle path) {
    Handle copy = path;
    if (CloneHandleInPlace(&copy) != 0 || copy == path) return kNoHandle;
    return copy;
}

}  // namespace

void CollectSelectedPointValues(ItemRecord* item, PointFieldRecord* record) {
    *record = PointFieldRecord{kPointsNone, {}, {}};
    if (item == nullptr) return;
    if (!(item->itemFlags & kItemBusy)) record->flags |= 0x2000;
    const EditedPath e = FindEditedPath(item);
    if (e.path == kNoHandle || !PathData(e.path)) return;
    std::int32_t firstSet[6] = {}, lastSet[6] = {}, values[6] = {};
    bool middleSeen = false, allClosed = true;
    std::uint16_t& f = record->flags;
    for (std::int16_t s = 0; s < PathData(e.path)->subPathCount; ++s) {
        const SubPathRecord* sub = PathSubPath(e.path, s);
        const std::int32_t n = CountDistinctAnchors(e.path, s);
        if (sub == nullptr || n == 0) continue;
        const bool closed = n > 1 && IsSubPathClosed(sub);
        if (!closed) allClosed = false;
        bool firstHere = false, lastHere = false;
        bool previousSelected = closed && (PathGetPointFlags(e.path, s, static_cast<std::int16_t>(n - 1)) & kSelectedPointFlag);
        std::uint8_t previousFlags = closed ? PathGetPointFlags(e.path, s, static_cast<std::int16_t>(n - 1)) : 0;
        for (std::int16_t k = 0; k < n; ++k) {
            const std::uint8_t flags = PathGetPointFlags(e.path, s, k);
            if (flags & kSelectedPointFlag) {
                GetPointValues(e, s, k, values);
                if (k == 0) {
                    std::copy(values, values + 6, firstSet);
                    f |= 0x0200;
                    firstHere = true;
                } else if (k == n - 1) {
                    std::copy(values, values + 6, lastSet);
                    f |= 0x0800;
                    lastHere = true;
                } else {
                    f |= 0x0400;
                    if (!middleSeen) Copy(record, values, {0, 1, 2, 3, 4, 5});
                    else Compare(record, values, {0, 1, 2, 3, 4, 5});
                    middleSeen = true;
                }
                if (previousSelected) {
                    f |= 0x0100;
                    f |= (previousFlags & kStraightSegmentFlag) ? 0x0008 : 0x0010;
                }
                const std::uint16_t count = f & kPointCountMask;
                f = static_cast<std::uint16_t>((f & ~kPointCountMask) | (count == kPointsNone ? 0x40 : 0x80));
                if (flags & kSymmetricalPointFlag) f |= 0x0001;
                else if (flags & kSmoothPointFlag) f |= 0x0002;
                else f |= 0x0004;
            }
            previousSelected = (flags & kSelectedPointFlag) != 0;
            previousFlags = flags;
        }
        // What middle points, or earlier sub-paths, put in the record is compared with.
        const bool filled = middleSeen;
        if (firstHere) {
            if (!filled) Copy(record, firstSet, {0, 1, 2, 3, 4, 5});
            else Compare(record, firstSet, {0, 1, 4, 5});  // a first point's incoming handle does not count
        }
        if (lastHere) {
            if (!filled && !firstHere) {
                Copy(record, lastSet, {0, 1, 2, 3, 4, 5});
            } else {
                Compare(record, lastSet, {0, 1});  // nor does a last point's outgoing one
                if (!filled) Copy(record, lastSet, {2, 3});
                else Compare(record, lastSet, {2, 3});
            }
        }
        if (firstHere || lastHere) middleSeen = true;
    }
    if (allClosed) f |= 0x1000;
}

bool ApplyPointField(std::int32_t field) {
    ItemRecord* item = CurrentItem;
    MeasurementsPalette& P = GetMeasurementsPalette();
    if (item == nullptr || P.window == 0 || field < 67 || field > 77 || !(field & 1)) return true;
    PointFieldRecord record{};
    CollectSelectedPointValues(item, &record);
    if (!IsPointMode(record)) return true;
    const int slot = (field - 67) / 2;
    const std::uint8_t code = kPointCodes[slot];
    Fixed value = record.valid[slot] ? record.values[slot] : kMeasureMixed;
    const std::int16_t answer = ReadMeasurementField(field, code, &value);
    if (answer == kMeasureSameValue) {
        SetMeasurementText(field, FormatMeasurement(code, value).c_str());
        return true;
    }
    const std::string text = GetMeasurementFieldText(field);
    const bool blank = text.find_first_not_of(' ') == std::string::npos;
    if (blank && !record.valid[slot]) return true;
    auto refuse = [&](std::int16_t message) {
        ClearPendingError();
        PostPendingError(message, static_cast<std::int16_t>(field));
        AlertPendingError();
        P.focusedField = field;
        SelectDialogItemText(P.window, static_cast<std::int16_t>(field), 0, -1);
        return false;
    };
    if (answer == kMeasureUnreadable) return refuse(kMessageImproperNumber);
    // A field left as it was is applied too: the selected points take the
    // value as shown, at the precision shown.
    if (!TextToMeasurement(code, code == kCodeVertical ? kMeasureVertical : 0, &value, text.c_str()))
        return refuse(kMessageImproperNumber);
    if (field == 71 || field == 75) {
        ClearPendingError();
        if (CheckValueInRange(value, IntToFixed(-360), IntToFixed(360), kCodeDegrees, 0, kMessageValueRange,
                              static_cast<std::int16_t>(field))) {
            AlertPendingError();
            P.focusedField = field;
            SelectDialogItemText(P.window, static_cast<std::int16_t>(field), 0, -1);
            return false;
        }
    }
    const EditedPath e = FindEditedPath(item);
    if (e.path == kNoHandle) return true;
    // Tried first on the item, then taken back: the undo state is recorded
    // from the path as it was, and a refused value leaves it untouched.
    const Handle before = CopyOf(e.path);
    if (before == kNoHandle) return refuse(kMessageImproperNumber);
    EditPath(item, e, field, value);
    InvalidateItemCaches(item, 0x1FF);
    PlacementCheck check{};
    BeginPlacementCheck(item, kPlacementTyped, &check, nullptr);
    const std::uint16_t result = CheckItemPlacement(item, &check, true);
    EndPlacementCheck(&check);
    const Handle after = CopyOf(e.path);
    CopyHandleData(before, e.path);
    InvalidatePathCache(e.path, -1);
    InvalidateItemCaches(item, 0x1FF);
    FreeHandle(before);
    if (result != 0 || after == kNoHandle) {
        if (after != kNoHandle) FreeHandle(after);
        ClearPendingError();
        PostPendingError(result != 0 ? PlacementMessage(result) : kMessageImproperNumber, 1);
        AlertPendingError();
        P.focusedField = field;
        SelectDialogItemText(P.window, static_cast<std::int16_t>(field), 0, -1);
        return false;
    }
    PrepareUndo(kUndoItemChange);
    KeepUndoGeometryOf(item);
    ShapeRegion oldArea{};
    GetItemUpdateRegion(item, &oldArea);
    DrawSelectionMarks(nullptr, 0);
    InvalidateItem(item, 0, false);
    CopyHandleData(after, e.path);
    FreeHandle(after);
    InvalidatePathCache(e.path, -1);
    InvalidateItemCaches(item, 0x1FF);
    // A runaround that follows the clipping path is made again from it.
    if (e.kind == kTrackHitClipping && item->runaroundType == 7) DiscardRunaroundPath(item);
    RedrawChangedItem(item, 0, &oldArea, true);
    DisposeShapeRegion(&oldArea);
    DrawSelectionMarks(nullptr, 1);
    return true;
}
