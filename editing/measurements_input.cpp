// What the Measurements palette does with the user's input: a field left
// is checked (and applied at once when its effect is local), a commit
// applies the geometry fields together, Escape puts the item's values
// back, and the buttons and lists act on the current item.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "editing/edit_commands.h"
#include "editing/item_redraw.h"
#include "editing/line_width.h"
#include "editing/measurements.h"
#include "editing/point_types.h"
#include "editing/selection_marks.h"
#include "editing/text_undo.h"
#include "editing/track_record.h"
#include "geometry/regions/shape_region.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_rewrap.h"
#include "model/line_drawing.h"
#include "model/measurements_requests.h"
#include "model/preference_records.h"
#include "model/selection.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "pictures/picture_box.h"
#include "pictures/picture_clip.h"
#include "pictures/picture_placement.h"
#include "platform/control_resources.h"
#include "platform/graphics_port.h"
#include "platform/measurement.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "text/attribute_steps.h"
#include "text/story.h"
#include "ui/field_edit_commands.h"
#include "ui/palette.h"
#include "ui/pending_error.h"
#include "ui/plain_dialogs.h"

namespace {

constexpr std::uint16_t kAnchorAscent = 0x0004;  // item flag word: aligned with the text ascent

bool IsEditField(std::int32_t id) {
    return (id >= 3 && id <= 25 && (id & 1)) || id == 50 || id == 51 || id == 63 || (id >= 67 && id <= 77 && (id & 1));
}

// Shows the pending error and gives its field the focus, whole text selected.
bool ShowFieldError() {
    const std::int16_t priority = AlertPendingError();
    if (priority == 0) return true;
    const std::int32_t field = priority & 0xFF;
    MeasurementsPalette& P = GetMeasurementsPalette();
    if (P.window && field) {
        if (const sys::WindowHandle control = sys::GetDialogItem(P.window, static_cast<std::uint32_t>(field))) {
            P.focusedField = field;
            sys::SetFocusWindow(control);
            SelectDialogItemText(P.window, static_cast<std::int16_t>(field), 0, -1);
        }
    }
    return false;
}

bool FieldError(std::int16_t code, std::int32_t field) {
    ClearPendingError();
    PostPendingError(code, static_cast<std::int16_t>(field));
    return ShowFieldError();
}

// The field's text parsed in its format; false (message 25 shown) when it does not parse.
bool ParseField(std::int32_t field, std::int16_t unit, Fixed* value) {
    const std::string text = GetMeasurementFieldText(field);
    const std::int16_t mode = unit == kCodeVertical ? kMeasureVertical : 0;
    if (!TextToMeasurement(unit, mode, value, text.c_str())) return FieldError(kMessageImproperNumber, field);
    return true;
}

bool CheckRange(Fixed value, Fixed minimum, Fixed maximum, std::int16_t unit, std::int16_t code, std::int32_t field) {
    ClearPendingError();
    if (CheckValueInRange(value, minimum, maximum, unit, 0, code, static_cast<std::int16_t>(field)))
        return ShowFieldError();
    return true;
}

bool LineModeNotEndpoints() {
    const MeasurementsPalette& P = GetMeasurementsPalette();
    return (P.fieldSet == 1 || P.fieldSet == 2) && GetLineMode() != 0;
}

bool TextPart() {
    const MeasurementsPalette& P = GetMeasurementsPalette();
    return P.fieldSet == 5 || ((P.fieldSet == 2 || P.fieldSet == 4) && CurrentTool == kToolContent);
}

// The palette's own port is current while it handles its controls: an
// item it changes is redrawn, with its marks, in the document.
class DocumentDrawing {
public:
    DocumentDrawing() : kept_(CurrentPort()) {
        if (GraphicsPort* port = GetDocumentPort(CurrentDocumentSlot)) SetCurrentPort(port);
        SetCurrentSpreadOrigin();
    }
    ~DocumentDrawing() { SetCurrentPort(kept_); }
    DocumentDrawing(const DocumentDrawing&) = delete;
    DocumentDrawing& operator=(const DocumentDrawing&) = delete;

private:
    GraphicsPort* kept_;
};

void QueueRefreshAndReturn(sys::WindowHandle window) {
    QueueUpdateBroadcast(kUpdateGeneral);
    sys::SendWindowMessage(window, sys::kMessageCommand, sys::kIdOk, 0);
}

// The palette's flip buttons record no undo state: the one recorded before
// stays, and its Undo and Redo carry the flip along with the rest of the
// item. The Style menu's flips are Item Changes of their own.
void FlipCurrentItem(sys::WindowHandle window, std::int32_t button, bool withUndo) {
    ItemRecord* item = CurrentItem;
    if (item == nullptr) return;
    if (withUndo) {
        PrepareUndo(kUndoItemChange);
        KeepUndoGeometryOf(item);
    }
    const DocumentDrawing drawing;
    ShapeRegion oldArea{};
    GetItemUpdateRegion(item, &oldArea);
    DrawSelectionMarks(nullptr, 0);
    // A picture that its clipping path lets out of the box is redrawn where it showed.
    if (PictureBoxRecord* box = AsPictureBox(item);
        box && box->clippingType >= 2 && box->clippingPath != kNoHandle && (box->clipOptions & 0x04)) {
        const ShapeRegion clip = GetPictureClipArea(box, kWantSystemRegion);
        if (ShapeRegionKind(clip) == kShapeRegionSystem) InvalidatePortRegion(static_cast<sys::DrawObject>(clip.handle));
    }
    if (item->kind == kItemTextBox && ShapeInMask(item->shape, kLineShapeMask)) InvalidateItem(item, 0, false);
    item->itemFlags ^= button == 31 ? kItemFlipHorizontal : kItemFlipVertical;
    InvalidateItemCaches(item, 0x8008);
    RedrawChangedItem(item, 3, &oldArea, true);
    DisposeShapeRegion(&oldArea);
    DrawSelectionMarks(nullptr, 1);
    UpdateMeasurements(kMeasureCurrentItem);
    (void)window;
}

void SwitchAnchorAlignment(std::int32_t button) {
    ItemRecord* item = CurrentItem;
    if (item == nullptr || item->anchorId == 0 || IsPointMode(GetMeasurementsPalette().points)) return;
    const bool ascent = (item->itemFlags & kAnchorAscent) != 0;
    if ((button == 29) == ascent) return;  // the pressed one changes nothing
    PrepareUndo(kUndoItemChange);
    KeepUndoGeometryOf(item);
    const DocumentDrawing drawing;
    DrawSelectionMarks(nullptr, 0);
    // The picture boxes of the item take their runarounds anew where they now stand.
    InvalidatePictureRunarounds(item);
    item->itemFlags ^= kAnchorAscent;
    RedrawChangedItem(item, 2, nullptr, true);
    DrawSelectionMarks(nullptr, 1);
    UpdateMeasurements(kMeasureCurrentItem);
}

void Escape(std::int32_t command) {
    MeasurementsPalette& P = GetMeasurementsPalette();
    UpdateMeasurements(kMeasureForcedCurrentItem);
    if (command == sys::kIdCancel) {
        P.focusedField = 0;
        P.leavingField = -1;
    } else if (P.focusedField) {
        SelectDialogItemText(P.window, static_cast<std::int16_t>(P.focusedField), 0, -1);
    }
}

// A field gains the focus: the one left is checked.
// The alert of a refused field moves the focus about; those moves are not field changes.
bool gChecking = false;

void FieldChange(sys::WindowHandle window, std::int32_t field) {
    MeasurementsPalette& P = GetMeasurementsPalette();
    if (gChecking || P.focusedField == field) return;
    P.leavingField = P.focusedField ? P.focusedField : -1;
    P.focusedField = field;
    if (P.leavingField <= 0 || P.leavingField == field) return;
    gChecking = true;
    const bool passed = ValidateMeasurementField(P.leavingField);
    if (!passed) {
        P.focusedField = P.leavingField;
        if (const sys::WindowHandle back = sys::GetDialogItem(window, static_cast<std::uint32_t>(P.leavingField)))
            sys::SetFocusWindow(back);
        SelectDialogItemText(window, static_cast<std::int16_t>(P.leavingField), 0, -1);
    } else {
        // Checked: nothing waits any more, the commit applies it with the rest.
        P.leavingField = -1;
    }
    gChecking = false;
}

// The picture offset spinners: the field is applied first, then the picture
// moves by the arrow keys' nudge step (a tenth of it with Alt).
void StepPictureOffset(sys::WindowHandle window, std::int32_t spinner, std::int32_t delta) {
    const std::int32_t field = spinner == 27 ? 19 : 21;
    if (!ApplyPictureField(field)) return;
    const ApplicationPreferences* preferences = GetApplicationPreferences();
    Fixed step = preferences ? preferences->nudgeDistance : kFixedOne;
    if (sys::GetKeyState(sys::kKeyMenu) < 0) step /= 10;
    if (preferences && preferences->nudgeScaled) step = FixedMultiply(step, GetMeasurementSettings().pointsPerInchRatio);
    if (delta < 0) step = -step;
    const Fixed dh = spinner == 27 ? step : 0, dv = spinner == 28 ? step : 0;
    // A step that moves the picture is an item change of its own, so that
    // Undo takes the step back and not the change before it.
    if (PictureBoxRecord* box = AsPictureBox(CurrentItem); box && !IsPictureLocked(box)) {
        const PictureOffsetLimits limits = GetPictureOffsetLimits(box, false);
        const auto moves = [](Fixed old, Fixed d, Fixed a, Fixed b) {
            return std::clamp(static_cast<Fixed>(old + d), std::min(a, b), std::max(a, b)) != old;
        };
        if (moves(GetPictureField(box, picture_fields::kOffsetH), dh, limits.minimumH, limits.maximumH) ||
            moves(GetPictureField(box, picture_fields::kOffsetV), dv, limits.minimumV, limits.maximumV))
            PrepareUndo(kUndoItemChange);
    }
    MovePictureContent(dh, dv);
    UpdateMeasurements(kMeasureCurrentItem);
    QueueRefreshAndReturn(window);
}

// The leading (58) and tracking or kerning (59) spinners: the field is
// applied first, then the selection steps as the keyboard steps it (the
// fine step with Alt).
void StepTextAttribute(sys::WindowHandle window, std::int32_t spinner, std::int32_t delta) {
    TextBoxRecord* box = AsTextBox(CurrentItem);
    if (box == nullptr) return;
    if (!(spinner == 58 ? ApplyLeadingField() : ApplyTrackingField())) return;
    std::int16_t command = delta > 0 ? 2 : 1;
    if (sys::GetKeyState(sys::kKeyMenu) < 0) command = static_cast<std::int16_t>(command + 2);
    if (spinner == 58) StepLeadingByKey(GetBoxStory(box), command);
    else StepCharAttributeByKey(box, command);
    UpdateMeasurements(kMeasureCurrentItem);
    QueueRefreshAndReturn(window);
}

// A width chosen from list 63: the Width menu's widths after its first
// entry, in points of the document's Points/Inch.
void ChooseLineWidth(sys::WindowHandle window) {
    ItemRecord* item = CurrentItem;
    const sys::LResult index = sys::SendDialogItemMessage(window, 63, sys::kComboGetCurSel, 0, 0);
    if (item == nullptr || index < 0 || index >= kLineWidthListSize) return;
    const Fixed width =
        FixedMultiply(GetLineWidthListEntry(static_cast<int>(index)), GetMeasurementSettings().pointsPerInchRatio);
    SetItemLineWidth(item, width);
    UpdateMeasurements(kMeasureCurrentItem);
    QueueRefreshAndReturn(window);
}


void FocusCommand(sys::WindowHandle window, std::uint16_t which) {
    MeasurementsPalette& P = GetMeasurementsPalette();
    std::int32_t field = 0;
    if (which == kFocusFirstField) {
        if (CurrentTool != kToolItem && CurrentTool != kToolContent && CurrentTool != 30 && CurrentTool != 31) return;
        field = (CurrentItem && CurrentItem->anchorId != 0) ? 7 : 3;
    } else if (which == kFocusFontField) {
        if (!CurrentItem || CurrentItem->kind != kItemTextBox || CurrentTool != kToolContent ||
            SelectionDisplaySuppressed(CurrentItem))
            return;
        field = 50;
    }
    const sys::WindowHandle control = sys::GetDialogItem(window, static_cast<std::uint32_t>(field));
    if (control == 0 || !sys::IsWindowVisible(control)) return;
    sys::SetFocusWindow(control);
    P.focusedField = field;
    SelectDialogItemText(window, static_cast<std::int16_t>(field), 0, -1);
}

}  // namespace

void FlipBoxContent(bool horizontal) { FlipCurrentItem(0, horizontal ? 31 : 32, true); }

bool ApplyLineWidthText(ItemRecord* item) {
    if (item == nullptr) return true;
    const std::string text = GetMeasurementFieldText(63);
    Fixed width = 0;
    if (strcasecmp(text.c_str(), "Hairline") != 0) {
        if (!TextToMeasurement(kCodeLineWidth, 0, &width, text.c_str())) return FieldError(kMessageImproperNumber, 63);
        if (!CheckRange(width, 0, IntToFixed(864), kCodeLineWidth, kMessageValueRange, 63)) return false;
    }
    return SetItemLineWidth(item, width);
}

bool SetItemLineWidth(ItemRecord* item, Fixed width) {
    if (item == nullptr || width == item->frameWidth) return true;
    const DocumentDrawing drawing;
    ShapeRegion oldArea{};
    GetItemUpdateRegion(item, &oldArea);
    DrawSelectionMarks(nullptr, 0);
    // The wider line is put to the placement rules first.
    const bool changed = SetCurrentLineStyle(width, -1);
    if (changed) RedrawChangedItem(item, 0, &oldArea, true);
    DisposeShapeRegion(&oldArea);
    DrawSelectionMarks(nullptr, 1);
    return changed;
}

bool ValidateMeasurementField(std::int32_t L) {
    MeasurementsPalette& P = GetMeasurementsPalette();
    if (CurrentItem == nullptr || P.window == 0) return true;
    Fixed value = 0;
    if (L >= 3 && L <= 9) {
        std::int16_t unit = kCodeHorizontal;
        if (L == 5 || (L == 9 && !LineModeNotEndpoints())) unit = kCodeVertical;
        if (L == 7 && LineModeNotEndpoints()) unit = kCodeDegrees;
        if (!ParseField(L, unit, &value)) return false;
        if (unit == kCodeDegrees)
            return CheckRange(value, IntToFixed(-360), IntToFixed(360), kCodeDegrees, kMessageValueRange, L);
        return true;
    }
    if (IsPointMode(P.points) && L >= 67 && L <= 77) return ApplyPointField(L);
    if (L == 11) {
        if (!ParseField(L, kCodeDegrees, &value)) return false;
        return CheckRange(value, IntToFixed(-360), IntToFixed(360), kCodeDegrees, kMessageValueRange, L);
    }
    if (TextPart() && (L == 15 || L == 17 || L == 50 || L == 51)) {
        const bool passed = L == 15   ? ApplyLeadingField()
                            : L == 17 ? ApplyTrackingField()
                            : L == 50 ? ApplyFontField()
                                      : ApplyFontSizeText();
        if (passed) UpdateMeasurements(kMeasureCurrentItem);
        return passed;
    }
    if (TextPart() && L == 13) {
        if (!ParseField(L, kCodeNumber, &value)) return false;
        ClearPendingError();
        if (CheckIntegerInRange(value >> 16, 1, 30, kUnitInteger, 0, kMessageNumberRange, 13)) return ShowFieldError();
        return true;
    }
    if ((P.fieldSet == 1 || P.fieldSet == 3 || ((P.fieldSet == 2 || P.fieldSet == 4) && CurrentTool != kToolContent)) &&
        L == 63 && ShapeInMask(CurrentItem->shape, kStraightLineMask))
        return ApplyLineWidthText(CurrentItem);
    if (P.fieldSet == 6 && (L == 15 || L == 17 || L == 19 || L == 21 || L == 23 || L == 25))
        return ApplyPictureField(L);
    if (P.fieldSet == 6 && L == 13) {
        if (!ParseField(L, kCodeHorizontal, &value)) return false;
        return CheckRange(value, 0, IntToFixed(144), kCodeHorizontal, kMessageValueRange, L);
    }
    return true;
}

sys::LResult CommitMeasurements() {
    MeasurementsPalette& P = GetMeasurementsPalette();
    if (PagesMovedForOutput()) return 0;
    if (P.leavingField != -1 && P.leavingField != P.focusedField) return 0;
    P.leavingField = P.focusedField ? P.focusedField : -1;
    const ApplicationPreferences* preferences = GetApplicationPreferences();
    const bool shown = preferences == nullptr || (preferences->flags24 & 0x20);
    if (shown && P.focusedField > 0 && CurrentItem) {
        const std::int32_t field = P.focusedField;
        gChecking = true;
        const bool passed = ValidateMeasurementField(field);
        gChecking = false;
        if (!passed) return 1;
        const bool pointField = IsPointMode(P.points) && field >= 67 && field <= 77;
        bool applied = true;
        gChecking = true;
        if (ShapeInMask(CurrentItem->shape, kStraightLineMask)) applied = ApplyLineFields();
        else if (!pointField) applied = ApplyBoxFields();
        gChecking = false;
        if (!applied) return 1;
        if (P.focusedField != field) QueueUpdateBroadcast(kUpdateGeneral);
    }
    P.leavingField = -1;
    QueueUpdateBroadcast(kUpdateGeneral);
    BroadcastPendingUpdates();
    return 0;
}

sys::LResult MeasurementsPaletteInput(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam,
                                      sys::LParam lParam, bool* handled) {
    *handled = false;
    if (message == kMessageMeasurementsFocus) {
        FocusCommand(window, static_cast<std::uint16_t>(wParam));
        *handled = true;
        return 1;
    }
    if (message == kMessagePaletteRefresh) {
        if (wParam != 0) UpdateMeasurements(kMeasureCurrentItem);
        *handled = true;
        return 0;
    }
    if (message == kMessagePaletteCommit) {
        *handled = true;
        return CommitMeasurements();
    }
    if (message == sys::kMessageNotify && lParam != 0) {
        const auto* note = reinterpret_cast<const sys::UpDownNotify*>(lParam);
        const std::int32_t id = static_cast<std::int32_t>(note->header.idFrom);
        if (note->header.code == sys::kUpDownDeltaPos && (id == 27 || id == 28) &&
            GetMeasurementsPalette().fieldSet == 6) {
            StepPictureOffset(window, id, note->delta);
            *handled = true;
            return 1;  // the spinner keeps no position of its own
        }
        if (note->header.code == sys::kUpDownDeltaPos && (id == 58 || id == 59) && TextPart()) {
            StepTextAttribute(window, id, note->delta);
            *handled = true;
            return 1;
        }
        return 0;
    }
    if (message != sys::kMessageCommand) return 0;
    const std::int32_t id = sys::LowWord(wParam);
    const std::uint32_t note = sys::HighWord(wParam);
    if ((note == sys::kEditSetFocusNote || (note == sys::kComboSetFocusNote && (id == 50 || id == 51 || id == 63))) &&
        IsEditField(id)) {
        // While a field has the focus the Edit commands of the menus are the
        // palette's: they work on the field's text, not on the document.
        if (FocusedPaletteWindow() == 0) SetFocusedPaletteWindow(window);
        FieldChange(window, id);
        *handled = true;
        return 0;
    }
    if ((note == sys::kEditKillFocusNote || (note == sys::kComboKillFocusNote && (id == 50 || id == 51 || id == 63))) &&
        IsEditField(id)) {
        if (FocusedPaletteWindow() == window) SetFocusedPaletteWindow(0);
        return 0;
    }
    if (const std::uint32_t edit = FieldEditMessage(static_cast<std::uint32_t>(id)); edit != 0 && note == 1) {
        const sys::WindowHandle focus = sys::GetFocusWindow();
        if (focus != 0 && sys::IsChildWindow(window, focus)) sys::SendWindowMessage(focus, edit, 0, 0);
        *handled = true;
        return 0;
    }
    if (id == sys::kIdCancel || id == kCommandReselectField) {
        Escape(id);
        *handled = true;
        return 0;
    }
    if (id == sys::kIdOk) {
        *handled = true;  // Enter: the commit follows when the activation moves
        return 0;
    }
    if (note == sys::kButtonClicked) {
        switch (id) {
            case 29: case 30:
                SwitchAnchorAlignment(id);
                QueueRefreshAndReturn(window);
                *handled = true;
                return 0;
            case 33: case 34: case 35: case 36: case 37:
                if (IsPointMode(GetMeasurementsPalette().points) &&
                    (id < 36 || (GetMeasurementsPalette().points.flags & 0x0100))) {
                    static const std::int16_t kTypes[] = {kPointTypeSymmetrical, kPointTypeSmooth, kPointTypeCorner,
                                                          kSegmentTypeStraight, kSegmentTypeCurved};
                    ApplyPointTypeCommand(kTypes[id - 33]);
                    UpdateMeasurements(kMeasureCurrentItem);
                }
                QueueRefreshAndReturn(window);
                *handled = true;
                return 0;
            case 53: case 54: case 55: case 56: case 57:
                if (TextPart() && !IsPointMode(GetMeasurementsPalette().points)) {
                    ApplyParagraphAlignment(static_cast<std::int16_t>(id - 53 + 1));
                    UpdateMeasurements(kMeasureCurrentItem);
                }
                QueueRefreshAndReturn(window);
                *handled = true;
                return 0;
            case 31: case 32:
                FlipCurrentItem(window, id, false);
                QueueRefreshAndReturn(window);
                *handled = true;
                return 0;
            default: break;
        }
    }
    if (id == 50 && note == sys::kComboEditChange) {
        // Typing on completes the font name; deleting does not bring it back.
        static bool completing = false;
        static std::size_t typedLength = 0;
        const std::string text = GetMeasurementFieldText(50);
        if (!completing && text.size() > typedLength) {
            completing = true;
            CompleteComboText(window, 50, text.c_str(), 0);
            completing = false;
        }
        typedLength = text.size();
        *handled = true;
        return 0;
    }
    if ((id == 50 || id == 51) && note == sys::kComboSelEndOk) {
        const MeasurementsPalette& P = GetMeasurementsPalette();
        const sys::LResult index = sys::SendDialogItemMessage(window, static_cast<std::uint32_t>(id), sys::kComboGetCurSel, 0, 0);
        if (!IsPointMode(P.points) && (P.fieldSet == 2 || P.fieldSet == 4 || P.fieldSet == 5) && index >= 0) {
            char text[256] = {};
            sys::SendDialogItemMessage(window, static_cast<std::uint32_t>(id), sys::kComboGetListText,
                                       static_cast<sys::WParam>(index), reinterpret_cast<sys::LParam>(text));
            SetMeasurementText(id, text);
            // A drop cap's percentage waits in the field for the commit.
            const bool percentage = id == 51 && P.dropCapSizes;
            if (id == 50) {
                if (!ApplyFontField()) SelectDialogItemText(window, 50, 0, 0);
            } else if (!percentage) {
                ApplyFontSizeMenuItem(static_cast<std::int32_t>(index));
            }
            if (!percentage) {
                UpdateMeasurements(kMeasureCurrentItem);
                if (P.focusedField == id) GetMeasurementsPalette().focusedField = 0;
            }
            QueueRefreshAndReturn(window);
        }
        *handled = true;
        return 0;
    }
    if ((id == 64 || id == 65) && note == sys::kComboSelEndOk) {
        MeasurementsPalette& P = GetMeasurementsPalette();
        if (!IsPointMode(P.points) && P.fieldSet >= 1 && P.fieldSet <= 4 && CurrentItem) {
            const sys::LResult row = sys::SendDialogItemMessage(window, static_cast<std::uint32_t>(id), sys::kComboGetCurSel, 0, 0);
            const auto data = static_cast<std::uint32_t>(
                sys::SendDialogItemMessage(window, static_cast<std::uint32_t>(id), sys::kComboGetItemData,
                                           static_cast<sys::WParam>(row), 0));
            if (row >= 0 && id == 64) {
                if (data != CurrentItem->frameStyle) QueueUpdateBroadcast(kUpdateGeneral);
                const DocumentDrawing drawing;
                SetCurrentLineDashStyle(static_cast<std::uint16_t>(data));
            } else if (row >= 0 && id == 65 && data >= kCommandFirstArrowheads && data <= kCommandLastArrowheads) {
                const DocumentDrawing drawing;
                // Refused, the list shows the arrowheads the line kept.
                if (!SetCurrentLineStyle(-1, static_cast<std::int16_t>(data - kCommandFirstArrowheads)))
                    P.lastValues[7] = kRewriteValue;
            }
            UpdateMeasurements(kMeasureCurrentItem);
            if (P.focusedField == id) P.focusedField = 0;
            QueueRefreshAndReturn(window);
        }
        *handled = true;
        return 0;
    }
    if (id == 63 && note == sys::kComboSelEndOk) {
        const MeasurementsPalette& P = GetMeasurementsPalette();
        if (!IsPointMode(P.points) && P.fieldSet >= 1 && P.fieldSet <= 4) ChooseLineWidth(window);
        *handled = true;
        return 0;
    }
    if (id == 60 && (note == sys::kComboSelEndOk || note == sys::kComboSelChange)) {
        const MeasurementsPalette& P = GetMeasurementsPalette();
        if (P.fieldSet == 1 || P.fieldSet == 2) {
            const sys::LResult index = sys::SendDialogItemMessage(window, 60, sys::kComboGetCurSel, 0, 0);
            if (index >= 0 && index <= 3) {
                SetLineMode(static_cast<std::int16_t>(index));
                UpdateMeasurements(kMeasureCurrentItem);
            }
        }
        *handled = true;
        return 0;
    }
    return 0;
}
