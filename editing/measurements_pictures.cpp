// The picture fields of a picture box (X%, Y%, X+, Y+, angle, skew): a
// field left is checked against its limits and applied to the picture at
// once, with Alt meaning both axes for the scales and the offsets.
#include "editing/item_redraw.h"
#include "editing/measurements.h"
#include "editing/selection_marks.h"
#include "editing/text_undo.h"
#include "editing/track_record.h"
#include "model/document.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_outline.h"
#include "model/item_rewrap.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "pictures/picture_box.h"
#include "pictures/picture_clip.h"
#include "pictures/picture_placement.h"
#include "platform/control_resources.h"
#include "platform/graphics_port.h"
#include "platform/measurement.h"
#include "platform/transform.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/pending_error.h"
#include "ui/plain_dialogs.h"

namespace {

constexpr Fixed kAngleLimit = 360 * kFixedOne;

std::uint8_t CodeOf(std::int32_t field) {
    switch (field) {
        case 15: case 17: return kCodePercent;
        case 19: return kCodeHorizontal;
        case 21: return kCodeVertical;
        default: return kCodeDegrees;
    }
}

Fixed ShownScale(PictureBoxRecord* box, bool vertical) {
    return FixedMultiply(GetPictureScale(box, vertical), GetPictureResolutionFactor(box, vertical));
}

// Where the picture's (0, 0) falls in the box's own coordinates.
FixedPoint PictureOrigin(PictureBoxRecord* box) {
    const FixedPoint onSpread = TransformPoint(0, 0, GetPictureTransform(box));
    return TransformPoint(onSpread.v, onSpread.h, GetItemInverseTransform(box));
}

bool Refuse(std::int32_t field) {
    const MeasurementsPalette& P = GetMeasurementsPalette();
    if (P.window) SelectDialogItemText(P.window, static_cast<std::int16_t>(field), 0, -1);
    return false;
}

}  // namespace

Fixed GetPictureFieldValue(PictureBoxRecord* box, std::int32_t field) {
    switch (field) {
        case 15: return ShownScale(box, false);
        case 17: return ShownScale(box, true);
        case 19: case 21: {
            Fixed h = 0, v = 0;
            GetPictureOffset(box, &h, &v);
            return field == 19 ? h : v;
        }
        case 23: return GetPictureField(box, picture_fields::kAngle);
        default: return GetPictureField(box, picture_fields::kSkew);
    }
}

bool ApplyPictureField(std::int32_t field) {
    PictureBoxRecord* box = AsPictureBox(CurrentItem);
    const MeasurementsPalette& P = GetMeasurementsPalette();
    if (box == nullptr || P.window == 0) return true;
    const bool both = sys::GetKeyState(sys::kKeyMenu) < 0;
    const std::uint8_t code = CodeOf(field);
    const Fixed current = GetPictureFieldValue(box, field);
    Fixed value = current;
    std::int16_t answer = ReadMeasurementField(field, code, &value);
    if (field == 23 && answer == kMeasureNewValue && current == 0 && (value == kAngleLimit || value == -kAngleLimit)) {
        answer = kMeasureSameValue;
        value = 0;
    }
    if (answer == kMeasureUnreadable) {
        AlertErrorCode(kMessageImproperNumber);
        return Refuse(field);
    }
    if (answer == kMeasureUnchanged) return true;
    if (answer == kMeasureSameValue) {
        SetMeasurementText(field, FormatMeasurement(code, value).c_str());
        return true;
    }
    ClearPendingError();
    Fixed minimum = 0, maximum = 0;
    switch (field) {
        case 15: case 17: minimum = kFixedOne / 10, maximum = 10 * kFixedOne; break;
        case 19: case 21: {
            const PictureOffsetLimits limits = GetPictureOffsetLimits(box, true);
            minimum = field == 19 ? limits.minimumH : limits.minimumV;
            maximum = field == 19 ? limits.maximumH : limits.maximumV;
            break;
        }
        case 23: minimum = -kAngleLimit, maximum = kAngleLimit; break;
        default: minimum = -75 * kFixedOne, maximum = 75 * kFixedOne; break;
    }
    if (CheckValueInRange(value, minimum, maximum, code, 0, kMessageValueRange, static_cast<std::int16_t>(field)) &&
        AlertPendingError() != 0)
        return Refuse(field);

    SetSpreadOrigin(GetItemSpreadIndex(box));
    PrepareUndo(kUndoItemChange);
    const bool wrapped = box->runaroundType != 1;
    ShapeRegion oldArea{};
    if (wrapped) {
        DrawSelectionMarks(nullptr, 0);
        GetItemUpdateRegion(box, &oldArea);
    }
    if (box->clippingType >= 2 && (box->clipOptions & 0x04)) {
        const ShapeRegion clip = GetPictureClipArea(box, kWantSystemRegion);
        if (ShapeRegionKind(clip) == kShapeRegionSystem) InvalidatePortRegion(static_cast<sys::DrawObject>(clip.handle));
    }
    switch (field) {
        case 15: case 17: {
            // The picture's origin keeps its place in the box as far as the offsets allow.
            const FixedPoint before = PictureOrigin(box);
            if (field == 15 || both)
                SetPictureField(box, picture_fields::kScaleH, FixedDivide(value, GetPictureResolutionFactor(box, false)));
            if (field == 17 || both)
                SetPictureField(box, picture_fields::kScaleV, FixedDivide(value, GetPictureResolutionFactor(box, true)));
            InvalidatePictureCaches(box, kPictureChangeScale | kPictureChangeRunaround);
            const FixedPoint after = PictureOrigin(box);
            SetPictureField(box, picture_fields::kOffsetH,
                            GetPictureField(box, picture_fields::kOffsetH) - (after.h - before.h));
            SetPictureField(box, picture_fields::kOffsetV,
                            GetPictureField(box, picture_fields::kOffsetV) - (after.v - before.v));
            InvalidatePictureCaches(box, kPictureChangeScale | kPictureChangeRunaround);
            break;
        }
        case 19: case 21: {
            const Fixed moved = value - current;
            if (field == 19 || both)
                SetPictureField(box, picture_fields::kOffsetH, GetPictureField(box, picture_fields::kOffsetH) + moved);
            if (field == 21 || both)
                SetPictureField(box, picture_fields::kOffsetV, GetPictureField(box, picture_fields::kOffsetV) + moved);
            InvalidatePictureCaches(box, kPictureChangeOffset | kPictureChangeRunaround);
            break;
        }
        case 23: {
            Fixed angle = value;
            if (angle >= kAngleLimit) angle -= kAngleLimit;
            if (angle <= -kAngleLimit) angle += kAngleLimit;
            SetPictureField(box, picture_fields::kAngle, angle);
            InvalidatePictureCaches(box, kPictureChangeScale | kPictureChangeRunaround);
            break;
        }
        default:
            SetPictureField(box, picture_fields::kSkew, value);
            InvalidatePictureCaches(box, kPictureChangeScale | kPictureChangeRunaround);
            break;
    }
    if (!wrapped) {
        InvalidateItem(box, 16, false);
        MarkDocumentModified();
    } else {
        RedrawChangedItem(box, 16, &oldArea, true);
        DisposeShapeRegion(&oldArea);
        DrawSelectionMarks(nullptr, 1);
    }
    ResetViewOrigin();
    return true;
}
