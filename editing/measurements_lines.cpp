// The four values of a straight line by line mode (two endpoints, or a
// reference point with angle and length), compared with typed values and
// applied to the line, and the palette's line fields committed together.
#include <cmath>

#include "editing/item_redraw.h"
#include "editing/measurements.h"
#include "editing/selection_marks.h"
#include "editing/text_undo.h"
#include "editing/track_record.h"
#include "geometry/items/fixed_geometry.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_placement.h"
#include "model/item_rewrap.h"
#include "model/master_links.h"
#include "model/spread.h"
#include "model/undo_recording.h"
#include "platform/control_resources.h"
#include "platform/measurement.h"
#include "platform/transform.h"
#include "system/controls/dialog.h"
#include "ui/pending_error.h"
#include "ui/plain_dialogs.h"

namespace {

// Value index and code of each slot, by mode.
constexpr int kIndex[4][4] = {{0, 1, 2, 3}, {0, 1, 7, 6}, {4, 5, 7, 6}, {2, 3, 7, 6}};
constexpr std::uint8_t kCodes[2][4] = {{kCodeHorizontal, kCodeVertical, kCodeHorizontal, kCodeVertical},
                                       {kCodeHorizontal, kCodeVertical, kCodeDegrees, kCodeHorizontal}};

FixedPoint Transformed(ItemRecord* item, bool second) {
    FixedPoint a{}, b{};
    GetItemBoundPoints(item, &a, &b);
    const FixedPoint p = second ? b : a;
    return TransformPoint(p.v, p.h, GetItemTransform(item));
}

// The line at an angle with the length, then moved so that its reference
// point lands where it was asked. The line lies along its own axis and is
// turned by its angle, so that an orthogonal line stays one.
void SetAngleAndLength(ItemRecord* item, std::int16_t mode, Fixed angle, Fixed length, FixedPoint reference) {
    SetItemBoundPoints(item, FixedPoint{0, 0}, FixedPoint{0, length}, true);
    SetItemAngle(item, angle);
    InvalidateItemCaches(item, 0x1FF);
    FixedPoint now{};
    if (mode == 3) now = Transformed(item, true);
    else if (mode == 2) {
        const FixedPoint a = Transformed(item, false), b = Transformed(item, true);
        now = FixedPoint{(a.v + b.v) >> 1, (a.h + b.h) >> 1};
    } else now = Transformed(item, false);
    MoveItemWithGroup(item, reference.h - now.h, reference.v - now.v, false);
}

}  // namespace

void GetLineValuesByMode(ItemRecord* item, std::int16_t mode, Fixed values[4]) {
    mode = static_cast<std::int16_t>(mode & 3);
    Fixed current[8];
    FixedPoint tr{};
    GetLineValues(item, current, &tr);
    for (int slot = 0; slot < 4; ++slot) values[slot] = current[kIndex[mode][slot]];
}

bool LineValuesByMode(ItemRecord* item, std::int16_t mode, Fixed values[4], bool apply) {
    mode = static_cast<std::int16_t>(mode & 3);
    Fixed current[8];
    FixedPoint tr{};
    GetLineValues(item, current, &tr);
    Fixed N[8];
    for (int k = 0; k < 8; ++k) N[k] = current[k];
    bool changed[4] = {};
    bool any = false;
    for (int slot = 0; slot < 4; ++slot) {
        const int k = kIndex[mode][slot];
        const std::uint8_t code = kCodes[mode ? 1 : 0][slot];
        // Compared as the palette shows them: a value that formats to the
        // same text is the line's own.
        const std::string shown = FormatMeasurement(code, current[k]);
        Fixed given = values[slot];
        std::int16_t answer = kMeasureUnchanged;
        if (FormatMeasurement(code, given) != shown) {
            Fixed parsed = 0;
            TextToMeasurement(code, code == kCodeVertical ? kMeasureVertical : 0, &parsed, shown.c_str());
            answer = parsed == given ? kMeasureSameValue : kMeasureNewValue;
        }
        if (answer == kMeasureNewValue) {
            changed[slot] = true;
            any = true;
            N[k] = values[slot];
            values[slot] = current[k];
        }
    }
    if (!apply || !any) return any;
    if (mode == 0) {
        if (item->shape != kShapeOrthogonalLine) {
            FixedPoint a = Transformed(item, false), b = Transformed(item, true);
            if (changed[0] || changed[1]) a = FixedPoint{N[1] + tr.v, N[0] + tr.h};
            if (changed[2] || changed[3]) b = FixedPoint{N[3] + tr.v, N[2] + tr.h};
            // The endpoints are stored untransformed: a straight line keeps no angle of its own here.
            item->angle = 0;
            SetItemBoundPoints(item, a, b, true);
            InvalidateItemCaches(item, 0x1FF);
        } else {
            const Fixed dh = N[2] - N[0], dv = N[3] - N[1];
            const Fixed angle =
                (dh == 0 && dv == 0) ? 0
                                     : static_cast<Fixed>(std::trunc(-std::atan2(static_cast<double>(dv),
                                                                                 static_cast<double>(dh)) *
                                                                     180.0 / M_PI * 65536.0));
            SetAngleAndLength(item, 1, angle, ComputeVectorLength(dh, dv), FixedPoint{N[1] + tr.v, N[0] + tr.h});
        }
        return true;
    }
    const bool shapeChanged = changed[2] || changed[3];
    const int rv = kIndex[mode][1], rh = kIndex[mode][0];
    const FixedPoint reference{N[rv] + tr.v, N[rh] + tr.h};
    if (shapeChanged) {
        SetAngleAndLength(item, mode, N[7], N[6], reference);
    } else {
        MoveItemWithGroup(item, N[rh] - current[rh], N[rv] - current[rv], false);
    }
    return true;
}

bool ApplyLineFields() {
    MeasurementsPalette& P = GetMeasurementsPalette();
    ItemRecord* item = CurrentItem;
    if (item == nullptr || P.window == 0) return true;
    const std::int16_t mode = GetLineMode();
    Fixed current[8];
    GetLineValues(item, current, nullptr);
    Fixed values[4];
    std::int16_t answers[4];
    static const std::int32_t kFields[4] = {3, 5, 7, 9};
    for (int slot = 0; slot < 4; ++slot) {
        const std::uint8_t code = kCodes[mode ? 1 : 0][slot];
        values[slot] = current[kIndex[mode][slot]];
        answers[slot] = ReadMeasurementField(kFields[slot], code, &values[slot]);
        if (answers[slot] == kMeasureUnreadable) {
            ClearPendingError();
            PostPendingError(kMessageImproperNumber, static_cast<std::int16_t>(kFields[slot]));
            AlertPendingError();
            P.focusedField = kFields[slot];
            SelectDialogItemText(P.window, static_cast<std::int16_t>(kFields[slot]), 0, -1);
            return false;
        }
    }
    if (mode != 0) {
        ClearPendingError();
        if (CheckValueInRange(values[2], IntToFixed(-360), IntToFixed(360), kCodeDegrees, 0, kMessageValueRange, 7)) {
            AlertPendingError();
            P.focusedField = 7;
            SelectDialogItemText(P.window, 7, 0, -1);
            return false;
        }
    }
    for (int slot = 0; slot < 4; ++slot)
        if (answers[slot] == kMeasureSameValue) {
            SetMeasurementText(kFields[slot], FormatMeasurement(kCodes[mode ? 1 : 0][slot], values[slot]).c_str());
        }
    bool anyNew = false;
    for (std::int16_t a : answers) anyNew = anyNew || a == kMeasureNewValue;
    if (!anyNew) return true;
    ItemRecord* copy = CopyItemRecord(item);
    if (copy == nullptr) return false;
    Fixed trial[4] = {values[0], values[1], values[2], values[3]};
    std::uint16_t result = 0;
    if (LineValuesByMode(copy, mode, trial, true)) {
        InvalidateItemCaches(copy, 0x1FF);
        Fixed after[8];
        GetLineValues(copy, after, nullptr);
        PlacementCheck check{};
        BeginPlacementCheck(copy, 0, &check, nullptr);
        result = CheckItemPlacement(copy, &check, true);
        EndPlacementCheck(&check);
        if (result == 0 && after[6] < kFixedOne) result = 78;
    }
    DisposeItemCopy();
    if (result != 0) {
        std::int32_t field = 3;
        for (int slot = 0; slot < 4; ++slot)
            if (answers[slot] == kMeasureNewValue) {
                field = kFields[slot];
                break;
            }
        if (mode != 0 && answers[3] == kMeasureNewValue) field = 9;
        if (PlacementMessage(result) == 78) {
            ClearPendingError();
            SetMessageParams(kCodeHorizontal, 0, kFixedOne, 0, 0);
            PostPendingError(78, static_cast<std::int16_t>(field));
            AlertPendingError();
        } else {
            AlertErrorCode(PlacementMessage(result));
        }
        P.focusedField = field;
        SelectDialogItemText(P.window, static_cast<std::int16_t>(field), 0, -1);
        return false;
    }
    PrepareUndo(kUndoItemChange);
    KeepUndoGeometryOf(item);
    InvalidateItem(item, 0, false);
    DrawSelectionMarks(nullptr, 0);
    ShapeRegion oldArea{};
    GetItemUpdateRegion(item, &oldArea);
    PageLocation pageBefore{};
    LocateItemPage(&pageBefore, item, true);
    Fixed typed[4] = {values[0], values[1], values[2], values[3]};
    LineValuesByMode(item, mode, typed, true);
    InvalidateItemCaches(item, 0x1FF);
    if (GroupRecord* group = GroupAt(item->group)) UpdateGroupGeometry(group);
    // A master item typed off its page is no longer that master item.
    FollowMasterLinkAfterChange(item, pageBefore.pageNumber);
    RedrawChangedItem(item, 0, &oldArea, true);
    DisposeShapeRegion(&oldArea);
    DrawSelectionMarks(nullptr, 1);
    return true;
}
