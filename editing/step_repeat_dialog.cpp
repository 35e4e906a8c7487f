#include "editing/step_repeat_dialog.h"

#include <cstdlib>
#include <string>

#include "editing/duplicate.h"
#include "editing/track_record.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_placement.h"
#include "model/selection.h"
#include "platform/measurement.h"
#include "system/controls/dialog.h"
#include "ui/busy_cursor.h"
#include "ui/pending_error.h"
#include "ui/plain_dialogs.h"

namespace {

constexpr std::int32_t kCountField = 3, kHorizontalField = 4, kVerticalField = 5;

// No copy may be offset more than 24 inches from the one before.
constexpr Fixed kLargestOffset = 1728 * kFixedOne;
// Nor may the copies reach further than 16,384 points, counted in 1/256 point.
constexpr long long kLargestTotalOffset = 4194304;

struct StepAndRepeatState {
    bool placed = false;  // centred over the parent until the dialog has been closed once
    sys::Point topLeft{};
    std::int16_t count = 0;  // what OK accepted, for the copies made after the dialog closes
} gStep;

void RememberPlace(sys::WindowHandle dialog) {
    const sys::Rect r = sys::GetWindowRect(dialog);
    gStep.placed = true;
    gStep.topLeft = {r.left, r.top};
}

void SelectField(sys::WindowHandle dialog, std::int32_t item) {
    sys::MoveDialogFocus(dialog, sys::GetDialogItem(dialog, item));
    sys::SendDialogItemMessage(dialog, static_cast<std::uint32_t>(item), sys::kEditSetSel, 0, -1);
}

void ShowValues(sys::WindowHandle dialog) {
    SetDialogMeasurement(dialog, kHorizontalField, kUnitDocumentHorizontal, 0, DuplicateOffsets.h);
    SetDialogMeasurement(dialog, kVerticalField, kUnitDocumentVertical, 1, DuplicateOffsets.v);
    sys::SetDialogItemText(dialog, kCountField, "1");
    SelectField(dialog, kCountField);
}

void OpenStepAndRepeat(sys::WindowHandle dialog) {
    ShowValues(dialog);
    if (!gStep.placed) {
        CenterWindowOverParent(dialog);
        return;
    }
    sys::SetWindowPosition(dialog, 0, gStep.topLeft.x, gStep.topLeft.y, 0, 0,
                           sys::kPosNoSize | sys::kPosNoZOrder | sys::kPosNoActivate);
}

bool ExceedsTotalOffset(std::int32_t count, Fixed offset) {
    return std::llabs(static_cast<long long>(count) * (offset >> 8)) > kLargestTotalOffset;
}

// The farthest copy, tried in the scratch item against the placement
// rules; a refusal is posted on the field of the direction at fault.
void TryFarthestCopy(ItemRecord* item, Fixed dh, Fixed dv) {
    const std::uint16_t result = CheckMovedCopyPlacement(item, dh, dv);
    if (result == 0 || result == kNoTrialCopy) return;
    const std::uint8_t side = PlacementSide(result);
    PostPendingError(kMessageTooManyDuplicates,
                     side == kSideTop || side == kSideBottom ? kVerticalField : kHorizontalField);
}

// OK's checks; true when the dialog may close with the offsets remembered.
bool AcceptStepAndRepeat(sys::WindowHandle dialog) {
    SetCursorById(-1);
    ClearPendingError();
    Fixed h = 0, v = 0;
    std::int32_t count = 0;
    const std::string horizontal = sys::GetDialogItemText(dialog, kHorizontalField);
    const std::string vertical = sys::GetDialogItemText(dialog, kVerticalField);
    const std::string repeat = sys::GetDialogItemText(dialog, kCountField);
    ParseValueInRange(horizontal.c_str(), -kLargestOffset, kLargestOffset, kUnitDocumentHorizontal, 0,
                      kMessageValueRange, kHorizontalField, &h);
    ParseValueInRange(vertical.c_str(), -kLargestOffset, kLargestOffset, kUnitDocumentVertical, 1,
                      kMessageValueRange, kVerticalField, &v);
    ParseIntegerInRange(repeat.c_str(), 1, 99, 0, 0, kMessageNumberRange, kCountField, &count);
    // Every check runs whatever an earlier one posted: the refusal on the
    // lowest field is the one shown.
    const bool tooFarAcross = ExceedsTotalOffset(count, h);
    const bool tooFarDown = ExceedsTotalOffset(count, v);
    PostPendingErrorIf(tooFarAcross, kMessageTooManyDuplicates, kHorizontalField);
    PostPendingErrorIf(tooFarDown, kMessageTooManyDuplicates, kVerticalField);
    // The trial only runs with offsets the coordinates can hold.
    if (!tooFarAcross && !tooFarDown) TryFarthestCopy(CurrentItem, h * count, v * count);
    if (GetPendingErrorPriority() != kNoPendingError) {
        const std::int32_t item = AlertPendingError() & 0xFF;
        if (item != 0) SelectField(dialog, item);
        return false;
    }
    DuplicateOffsets = {v, h};
    gStep.count = static_cast<std::int16_t>(count);
    return true;
}

}  // namespace

intptr_t StepAndRepeatDialogProc(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam, sys::LParam) {
    switch (message) {
        case sys::kMessageInitDialog: OpenStepAndRepeat(dialog); return 0;
        case sys::kMessageCommand: {
            const std::int32_t id = sys::LowWord(wParam);
            if (id == kRefreshCommand) {
                OpenStepAndRepeat(dialog);
            } else if (id == sys::kIdOk) {
                if (!AcceptStepAndRepeat(dialog)) return 1;
                RememberPlace(dialog);
                sys::EndDialog(dialog, sys::kIdOk);
            } else if (id == sys::kIdCancel) {
                RememberPlace(dialog);
                sys::EndDialog(dialog, sys::kIdCancel);
            }
            return 1;
        }
        default: return 0;
    }
}

bool RunStepAndRepeatDialog() {
    if (!CurrentDocument || !CurrentItem) return false;
    gStep.count = 0;
    if (RunModalDialog(0, 0, StepAndRepeatDialogProc, kStepAndRepeatTemplate, 0) != sys::kIdOk) return false;
    DuplicateSelectedItems(CurrentItem, gStep.count);
    return true;
}
