// Bringing the Measurements palette up to date: the layout for what is
// shown, each slot's value in ruler coordinates, and only the changed slots
// written (the palette is refreshed after every step of a drag).
#include <cmath>
#include <cstring>

#include "editing/line_width.h"
#include "editing/measurements.h"
#include "editing/rulers.h"
#include "geometry/items/fixed_geometry.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/geometry_snapshot.h"
#include "model/group.h"
#include "model/item_caches.h"
#include "model/item_outline.h"
#include "model/item_painting.h"
#include "model/measurements_requests.h"
#include "model/preference_records.h"
#include "model/selection.h"
#include "model/text_records.h"
#include "model/view_state.h"
#include "pictures/eps_export.h"
#include "platform/control_resources.h"
#include "platform/graphics_port.h"
#include "platform/measurement.h"
#include "platform/resource_manager.h"
#include "platform/transform.h"
#include "print/item_drawing.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "text/current_format.h"
#include "text/drop_cap_size.h"
#include "text/special_text.h"
#include "text/story.h"

FixedPoint MeasurementsTrackingPoint{};

namespace {

constexpr Fixed kOnePoint = kFixedOne;
constexpr std::uint16_t kLineModeShift = 13;
constexpr std::uint16_t kLineModeMask = 0x6000;

bool IsCreationTool(std::int16_t tool) {
    return tool != kToolItem && tool != kToolContent && tool != kToolRotation && tool != 3 && tool != kToolLinking &&
           tool != kToolUnlinking;
}

// Whether the pointer lies over the current document's view, inside its
// rulers and scroll bars.
bool PointerOverDocumentView() {
    GraphicsPort* const port = CurrentPort();
    ViewStateRecord state{};
    SaveViewState(&state);
    bool inside = false;
    if (UseCurrentDocumentPort()) {
        ResetViewOrigin();
        const sys::Point screen = sys::GetCursorPosition();
        ShortPoint p{static_cast<std::int16_t>(screen.x), static_cast<std::int16_t>(screen.y)};
        ScreenPointToPort(&p);
        ShortRect view{};
        GetDocViewRect(&view);
        inside = IsPointInShortRect(PackShortPoint(p.h, p.v), view);
    }
    RestoreViewState(state);
    if (port) SetCurrentPort(port);
    return inside;
}

Fixed DegreesOf(double radians) {
    return static_cast<Fixed>(std::trunc(radians * 180.0 / M_PI * 65536.0));
}

Fixed ReduceAngle(Fixed angle) {
    while (angle >= IntToFixed(360)) angle -= IntToFixed(360);
    while (angle < 0) angle += IntToFixed(360);
    return angle;
}

bool Visible(sys::WindowHandle palette, std::int32_t id, sys::WindowHandle* out) {
    const sys::WindowHandle control = sys::GetDialogItem(palette, static_cast<std::uint32_t>(id));
    if (control == 0 || !sys::IsWindowVisible(control)) return false;
    const sys::Rect r = sys::GetWindowRect(control);
    const sys::Point p = sys::ScreenToClient(palette, sys::Point{r.left, r.top});
    if (p.x > 8192) return false;
    *out = control;
    return true;
}

void SetLineLabels(std::int16_t mode, bool angleLabels) {
    static const std::int16_t kX[] = {kLabelX1, kLabelX1, kLabelXC, kLabelX2};
    static const std::int16_t kY[] = {kLabelY1, kLabelY1, kLabelYC, kLabelY2};
    SetPaletteLabel(4, kX[mode & 3]);
    SetPaletteLabel(6, kY[mode & 3]);
    if (mode == 0) {
        SetPaletteLabel(8, kLabelX2);
        SetPaletteLabel(10, kLabelY2);
    } else if (angleLabels) {
        SetPaletteLabel(8, 0);
        SetPaletteLabel(10, kLabelLength);
    }
}

void PressButton(sys::WindowHandle w, std::int32_t id, bool pressed) {
    sys::SendDialogItemMessage(w, static_cast<std::uint32_t>(id), sys::kButtonSetCheck,
                               pressed ? sys::kCheckChecked : sys::kCheckUnchecked, 0);
}

// Selects the row of a list whose data is the value (none when no row has it).
void SelectRowByData(sys::WindowHandle w, std::uint32_t list, std::uint32_t data) {
    const sys::LResult count = sys::SendDialogItemMessage(w, list, sys::kComboGetCount, 0, 0);
    sys::LResult chosen = -1;
    for (sys::LResult row = 0; row < count && chosen < 0; ++row)
        if (static_cast<std::uint32_t>(
                sys::SendDialogItemMessage(w, list, sys::kComboGetItemData, static_cast<sys::WParam>(row), 0)) == data)
            chosen = row;
    sys::SendDialogItemMessage(w, list, sys::kComboSetCurSel, static_cast<sys::WParam>(chosen), 0);
}

}  // namespace

std::int16_t GetLineMode() {
    const ApplicationPreferences* preferences = GetApplicationPreferences();
    return preferences ? static_cast<std::int16_t>((preferences->flags24 & kLineModeMask) >> kLineModeShift) : 0;
}

void SetLineMode(std::int16_t mode) {
    if (ApplicationPreferences* preferences = GetApplicationPreferences())
        preferences->flags24 = static_cast<std::uint16_t>((preferences->flags24 & ~kLineModeMask) |
                                                          ((mode & 3) << kLineModeShift));
}

FixedPoint PasteboardToRulerPoint(FixedPoint p) {
    p.h -= kOnePoint;
    p.v -= kOnePoint;
    if (CurrentDocument == nullptr) return p;
    const DocumentSettings& settings = CurrentDocument->settings;
    if (settings.displayFlags & kDisplaySpreadRulers) {
        p.v -= settings.zeroPoint[0];
        p.h -= settings.zeroPoint[1];
    } else {
        PasteboardToPagePoint(&p.h, &p.v);
        p.v -= settings.pageZeroPoint[0];
        p.h -= settings.pageZeroPoint[1];
    }
    return p;
}

FixedPoint RulerToPasteboardPoint(FixedPoint ruler, FixedPoint reference) {
    // The translation that took the reference point to ruler coordinates
    // brings the typed point back, on the reference point's page.
    const FixedPoint shown = PasteboardToRulerPoint(reference);
    return FixedPoint{ruler.v + (reference.v - shown.v), ruler.h + (reference.h - shown.h)};
}

void GetLineValues(ItemRecord* item, Fixed out[8], FixedPoint* translation) {
    if (AsGroup(item)) {
        // A group has an origin and an angle; its endpoints and length are mixed.
        FixedRect rect{};
        FixedPoint origin{};
        GetItemRulerOrigin(item, &rect, &origin);
        for (int k = 0; k < 8; ++k) out[k] = kMeasureMixed;
        out[0] = origin.h;
        out[1] = origin.v;
        out[7] = GetItemEffectiveAngle(item);
        if (translation) {
            const FixedPoint at = TransformPoint(rect.top, rect.left, GetItemTransform(item));
            *translation = FixedPoint{at.v - origin.v, at.h - origin.h};
        }
        return;
    }
    FixedPoint first{}, second{};
    GetItemBoundPoints(item, &first, &second);
    const TransformRecord* transform = GetItemTransform(item);
    const FixedPoint a = TransformPoint(first.v, first.h, transform);
    const FixedPoint b = TransformPoint(second.v, second.h, transform);
    FixedPoint tr{};
    if (CurrentDocument && (CurrentDocument->settings.displayFlags & kDisplaySpreadRulers)) {
        tr = FixedPoint{CurrentDocument->settings.zeroPoint[0] + kOnePoint,
                        CurrentDocument->settings.zeroPoint[1] + kOnePoint};
    } else {
        // Both endpoints are measured from the page of the left-hand one.
        const FixedPoint left = a.h < b.h ? a : b;
        const FixedPoint shown = PasteboardToRulerPoint(left);
        tr = FixedPoint{left.v - shown.v, left.h - shown.h};
    }
    out[0] = a.h - tr.h;
    out[1] = a.v - tr.v;
    out[2] = b.h - tr.h;
    out[3] = b.v - tr.v;
    out[4] = (out[0] + out[2]) >> 1;
    out[5] = (out[1] + out[3]) >> 1;
    const Fixed dh = out[2] - out[0], dv = out[3] - out[1];
    out[6] = ComputeVectorLength(dh, dv);
    if (item->shape == kShapeOrthogonalLine) {
        Fixed angle = GetItemEffectiveAngle(item);
        if (second.v < first.v) angle += IntToFixed(90);
        else if (second.h < first.h) angle += IntToFixed(180);
        else if (second.v > first.v) angle += IntToFixed(270);
        if (angle >= IntToFixed(360)) angle -= IntToFixed(360);
        out[7] = angle;
    } else {
        out[7] = (dh == 0 && dv == 0) ? 0 : DegreesOf(-std::atan2(static_cast<double>(dv), static_cast<double>(dh)));
    }
    if (translation) *translation = tr;
}

bool SelectionDisplaySuppressed(ItemRecord* item) {
    if (item == nullptr || item->kind != kItemTextBox) return false;
    Handle story = kNoHandle;
    GetStorySelection(item, &story, nullptr, nullptr, nullptr);
    const StoryRecord* record = story != kNoHandle ? DerefStory(story) : nullptr;
    return record != nullptr && (record->flagsWord & kStoryHiddenBySuppression) != 0;
}

bool PagesMovedForOutput() { return EpsOutputMode != 0 || PrintDeviceKind() != kDeviceScreen; }

namespace {

// Fields 13 and 17 are shown or hidden with the current port's pen hidden,
// as their texts are written, so that no selection marks are drawn meanwhile.
void ShowWithPenHidden(sys::WindowHandle control, bool show) {
    GraphicsPort* port = CurrentPort();
    if (port) --port->penVisibility;
    sys::ShowWindow(control, show ? sys::kShowNoActivate : sys::kShowHide);
    if (port) ++port->penVisibility;
}

void RefreshMeasurements(std::int16_t request) {
    MeasurementsPalette& P = GetMeasurementsPalette();
    P.points = PointFieldRecord{kPointsNone, {}, {}};
    if (P.window == 0 || PagesMovedForOutput()) return;
    bool force = false;
    if (request > 900) {
        request = static_cast<std::int16_t>(request - kMeasureForced);
        force = true;
    }
    if (CurrentDocument == nullptr || (CurrentDocument->settings.displayFlags & kViewThumbnails)) request = 0;
    ItemRecord* item = nullptr;
    if (request == kMeasureCurrentItem) {
        item = CurrentItem;
        // A creation tool shows where the pointer was last tracked.
        if (IsCreationTool(CurrentTool)) request = PointerOverDocumentView() ? kMeasureTrackingPoint : 0;
        else if (item == nullptr) request = 0;
    } else if (request == kMeasureScratchItem) {
        request = kMeasureCurrentItem;
        item = ToolScratchItem;
        if (item == nullptr) request = 0;
    }
    // The text part.
    bool T = P.lastTextPart;
    if (CurrentDocument) {
        T = false;
        if (item && CurrentTool == kToolContent) T = !SelectionDisplaySuppressed(item);
        else if (item && CurrentTool == kToolItem) T = item->kind == kItemPictureBox;
        if (item && item != CurrentItem && item != ToolScratchItem) T = false;
    }
    std::int32_t v[kMeasurementSlots];
    std::memcpy(v, P.lastValues, sizeof v);
    std::int16_t layout = 0;
    bool anchored = false, tableCell = false;
    ItemRecord* target = item;
    std::int32_t alignment = -1;
    bool textRange = false, textFields = false;
    if (request == kMeasureCurrentItem && item) {
        tableCell = (item->itemFlags & kItemTableFlag) && item->kind != kItemGroup;
        // A cell shows its table: the grid's first member (while the table
        // itself is dragged, the scratch copy standing for it).
        const ItemRecord* self = item == ToolScratchItem && ToolScratchSource ? ToolScratchSource : item;
        if (tableCell)
            if (GroupRecord* grid = GroupAt(self->group))
                if (ItemRecord* box = GetGroupMember(grid, 0); box && box != self) target = box;
        CollectSelectedPointValues(item, &P.points);
        const std::uint8_t shape = item->shape;
        const bool straight = ShapeInMask(shape, kStraightLineMask);
        if (!straight) {
            FixedRect r{};
            GetItemShapeRect(target, &r, false);
            anchored = target->anchorId != 0;
            if (!anchored) {
                const FixedPoint o = TransformPoint(r.top, r.left, GetItemTransform(target));
                v[0] = o.h;
                v[1] = o.v;
            } else {
                v[0] = (target->itemFlags & 0x0004) ? 1 : 0;  // aligned with the text ascent
            }
            v[2] = r.right - r.left;
            v[3] = r.bottom - r.top;
            v[4] = ReduceAngle(GetItemEffectiveAngle(target));
        }
        const bool pointMode = IsPointMode(P.points);
        if (straight) layout = (item->kind == kItemTextBox && (T || pointMode)) ? kLayoutLineTextPath : kLayoutLine;
        else if (ShapeInMask(shape, kLineShapeMask))
            layout = (item->kind == kItemTextBox && (T || pointMode)) ? kLayoutBezierTextPath : kLayoutBezierLine;
        else if (item->kind == kItemTextBox) layout = kLayoutTextBox;
        else if (item->kind == kItemPictureBox) layout = kLayoutPictureBox;
        else layout = kLayoutOtherItem;
        if (!pointMode && (layout == kLayoutLine || layout == kLayoutBezierLine)) {
            v[5] = item->frameStyle;
            v[6] = item->frameWidth;
            v[7] = (item->lineFlags >> 2) & 0x0F;
        }
        if (layout == kLayoutLine || layout == kLayoutLineTextPath) {
            Fixed values[8];
            GetLineValues(item, values, nullptr);
            const std::int16_t mode = GetLineMode();
            std::uint8_t* codes = GetMeasurementsLayout(layout);
            if (mode == 0) {
                v[0] = values[0], v[1] = values[1], v[2] = values[2], v[3] = values[3];
                codes[3] = kCodeHorizontal, codes[4] = kCodeVertical;
            } else {
                const int k = mode == 1 ? 0 : mode == 2 ? 4 : 2;
                v[0] = values[k], v[1] = values[k + 1], v[2] = values[7], v[3] = values[6];
                codes[3] = kCodeDegrees, codes[4] = kCodeHorizontal;
            }
            v[4] = mode;
        }
        if (layout == kLayoutTextBox && item->kind == kItemTextBox && !tableCell)
            v[5] = IntToFixed(AsTextBox(item)->columnCount);
        if (layout == kLayoutPictureBox && !tableCell) {
            v[5] = (shape >= kShapeRoundedRect && shape <= kShapeBevelledRect) ? item->cornerRadius / 2 : 0;
        }
        if (pointMode) {
            // The point layout: the item's own fields first, then the points'.
            std::uint8_t* points = GetMeasurementsLayout(kLayoutPathPoints);
            const std::uint8_t* own = GetMeasurementsLayout(layout);
            const bool line = layout == kLayoutLine || layout == kLayoutLineTextPath;
            for (int slot = 0; slot < 4; ++slot) points[slot + 1] = own[slot + 1];
            points[5] = line ? kCodeControl : kCodeDegrees;
            points[6] = line ? kCodeControl : kCodeNumber;
            for (int k = 0; k < 6; ++k) v[6 + k] = P.points.values[k];
            const std::uint16_t f = P.points.flags;
            const std::uint16_t type = f & 0x0007, segment = f & 0x0018;
            v[12] = type == 0x0001 ? 33 : type == 0x0002 ? 34 : type == 0x0004 ? 35 : 0;
            v[13] = (f & 0x0100) ? (segment == 0x0008 ? 36 : segment == 0x0010 ? 37 : 0) : 0;
        } else if (T && (layout == kLayoutTextBox || layout == kLayoutLineTextPath ||
                         layout == kLayoutBezierTextPath)) {
            const std::int16_t modeBefore = P.lastLeadingMode;
            GetTextPartValues(item, v, &textRange);
            if (P.lastLeadingMode != modeBefore) P.lastValues[6] = kRewriteValue;
            alignment = v[11];
            textFields = true;
        } else if (T && layout == kLayoutPictureBox) {
            if (PictureBoxRecord* picture = AsPictureBox(item))
                for (std::int32_t slot = 6; slot <= 11; ++slot)
                    v[slot] = GetPictureFieldValue(picture, 2 * slot + 3);
        }
        if (T && (layout == kLayoutPictureBox || layout == kLayoutTextBox || layout == kLayoutLineTextPath ||
                  layout == kLayoutBezierTextPath)) {
            v[12] = (item->itemFlags & kItemFlipHorizontal) ? 1 : 0;
            v[13] = (item->itemFlags & kItemFlipVertical) ? 1 : 0;
        }
    } else if (request == kMeasureHorizontalGuide || request == kMeasureVerticalGuide ||
               request == kMeasureTrackingPoint) {
        layout = static_cast<std::int16_t>(request);
        v[0] = MeasurementsTrackingPoint.h;
        v[1] = MeasurementsTrackingPoint.v;
    }
    // Everything but the lines shows its first two slots in ruler coordinates.
    if (layout != 0 && layout != kLayoutLine && layout != kLayoutLineTextPath && !(anchored)) {
        const FixedPoint ruler = PasteboardToRulerPoint(FixedPoint{v[1], v[0]});
        v[0] = ruler.h;
        v[1] = ruler.v;
    }
    anchored = anchored && (layout == kLayoutTextBox || layout == kLayoutPictureBox || layout == kLayoutOtherItem);
    const std::uint16_t flags = static_cast<std::uint16_t>((anchored ? 2 : 0) | (tableCell ? 4 : 0));
    const bool P_mode = IsPointMode(P.points);
    if (layout != P.lastLayout || T != P.lastTextPart || flags != P.lastFlags ||
        P.points.flags != P.lastPoints.flags) {
        if (layout != P.lastLayout) force = true;
        if (P_mode != IsPointMode(P.lastPoints) ||
            (layout != 0 && layout != P.fieldSet && (layout < 7 || P.fieldSet == 1))) {
            if (layout != 0) P.fieldSet = layout > 6 ? 6 : layout;
            force = true;
        }
        P.focusedField = 0;
        ShowMeasurementFields(layout, T, anchored);
        // A table's cells have no columns of their own.
        if (layout == kLayoutTextBox && tableCell) {
            ShowWithPenHidden(sys::GetDialogItem(P.window, 13), false);
            sys::ShowWindow(sys::GetDialogItem(P.window, 14), sys::kShowHide);
        }
        // The buttons and lists of another layout show this item's values,
        // whatever the same slots held for the layout before (a picture's
        // angle 0 is no line style 0).
        if (layout != P.lastLayout)
            if (const std::uint8_t* shown = GetMeasurementsLayout(P_mode && layout != 0 ? kLayoutPathPoints : layout))
                for (int slot = 0; slot < shown[0]; ++slot)
                    if (shown[slot + 1] == kCodeControl) P.lastValues[slot] = kRewriteValue;
        if (layout == kLayoutHorizontalGuide) v[0] = P.lastValues[0] ^ 1;
        if (layout == kLayoutVerticalGuide) v[1] = P.lastValues[1] ^ 1;
    }
    const sys::WindowHandle w = P.window;
    // The corner radius of picture boxes.
    if (layout == kLayoutPictureBox && item) {
        const bool radius = item->shape >= kShapeRectangle && item->shape <= kShapeBevelledRect && !tableCell;
        // A radius field shown again after a Bezier box holds no text of its
        // own (its slot was passed over while hidden): it is written anew.
        const sys::WindowHandle field = sys::GetDialogItem(w, 13);
        if (radius && field && !sys::IsWindowVisible(field)) P.lastValues[5] = kRewriteValue;
        ShowWithPenHidden(field, radius);
        sys::ShowWindow(sys::GetDialogItem(w, 14), radius ? sys::kShowNoActivate : sys::kShowHide);
        if (radius) SetPaletteLabel(14, 0);
        else if (P.focusedField == 13) P.focusedField = 0;
        GetMeasurementsLayout(P_mode ? kLayoutPathPoints : layout)[6] = radius ? kCodeHorizontal : kCodeNumber;
    }
    if (P_mode && (layout == kLayoutBezierLine || layout == kLayoutBezierTextPath)) {
        ShowWithPenHidden(sys::GetDialogItem(w, 13), false);
        sys::ShowWindow(sys::GetDialogItem(w, 14), sys::kShowHide);
    }
    if (layout == kLayoutLineTextPath || layout == kLayoutBezierTextPath)
        sys::ShowWindow(sys::GetDialogItem(w, 32), sys::kShowHide);
    Handle sizeStory = kNoHandle;
    // Kerning needs a character before the caret; tracking needs a range.
    if (textFields) {
        std::int32_t start = 0;
        Handle story = kNoHandle;
        GetStorySelection(item, &story, &start, nullptr, nullptr);
        // A caret kerns against the character before it: none at the start,
        // nor after a control character (an anchored item's place counts).
        bool kerning = textRange;
        if (!kerning && start > 0 && story != kNoHandle) {
            const std::uint8_t before = GetCharBeforeSpecialGroup(story, start);
            kerning = before >= 0x20 ||
                      (before == kCharSpecial &&
                       (CurrentTextFormats.character.attributes.specialKind & 0xFF) == kSpecialAnchor);
        }
        ShowWithPenHidden(sys::GetDialogItem(w, 17), kerning);
        ShowWithPenHidden(sys::GetDialogItem(w, 59), kerning);
        if (!kerning && P.focusedField == 17) P.focusedField = 0;
        // Inside a drop cap the size list offers percentages of the text after it.
        const bool dropCap = story != kNoHandle && GetDropCapSize(story) > 0;
        if (dropCap != P.dropCapSizes) {
            P.dropCapSizes = dropCap;
            FillSizeList(dropCap);
            P.lastValues[10] = kRewriteValue;
        }
        sizeStory = story;
    }
    // A change of units rewrites every field.
    const MeasurementSettings units = GetMeasurementSettings();
    if (units.horizontalUnit != P.units[0] || units.verticalUnit != P.units[1] ||
        units.pointsPerInchRatio != P.unitFactors[0] || units.cicerosRatio != P.unitFactors[1] ||
        units.agateRatio != P.unitFactors[2]) {
        force = true;
        P.units[0] = units.horizontalUnit;
        P.units[1] = units.verticalUnit;
        P.unitFactors[0] = units.pointsPerInchRatio;
        P.unitFactors[1] = units.cicerosRatio;
        P.unitFactors[2] = units.agateRatio;
    }
    const std::uint8_t* codes = GetMeasurementsLayout(P_mode && layout != 0 ? kLayoutPathPoints : layout);
    const int count = codes ? codes[0] : 0;
    if (force)
        for (int slot = 0; slot < count; ++slot)
            if (codes[slot + 1] != kCodeControl) P.lastValues[slot] = kRewriteValue;
    const bool lineModeShownBefore = P.lastValues[4] == 0;
    for (int slot = count - 1; slot >= 0; --slot) {
        const std::uint8_t code = codes[slot + 1];
        const bool pointsChanged =
            P_mode && (P.points.flags != P.lastPoints.flags ||
                       (slot >= 6 && slot <= 11 && P.points.valid[slot - 6] != P.lastPoints.valid[slot - 6]));
        if (v[slot] == P.lastValues[slot] && !force && !pointsChanged) continue;
        if (slot == 0 && anchored) {
            PressButton(w, 29, v[0] == 1);
            PressButton(w, 30, v[0] != 1);
            P.lastValues[slot] = v[slot];
            continue;
        }
        const std::int32_t id = GetSlotControl(layout, slot, P_mode, alignment, v[12], v[13]);
        sys::WindowHandle control = 0;
        if (code == kCodeControl) {
            if (slot == 4 && (layout == kLayoutLine || layout == kLayoutLineTextPath)) {
                sys::SendDialogItemMessage(w, 60, sys::kComboSetCurSel, static_cast<sys::WParam>(v[4]), 0);
                if (const sys::WindowHandle icon = sys::GetDialogItem(w, 61)) sys::InvalidateWindowRect(icon, nullptr, true);
                SetLineLabels(static_cast<std::int16_t>(v[4]), lineModeShownBefore || force);
            } else if (!P_mode && slot == 5 && (layout == kLayoutLine || layout == kLayoutBezierLine)) {
                FillLineStyleList(true);
                SelectRowByData(w, 64, static_cast<std::uint32_t>(v[5]));
            } else if (!P_mode && slot == 7 && (layout == kLayoutLine || layout == kLayoutBezierLine)) {
                SelectRowByData(w, 65, kCommandFirstArrowheads + static_cast<std::uint32_t>(v[7]));
            } else if (P_mode && slot == 12) {
                for (std::int32_t button = 33; button <= 35; ++button) PressButton(w, button, v[12] == button);
            } else if (P_mode && slot == 13) {
                const bool segment = (P.points.flags & 0x0100) != 0;
                for (std::int32_t button = 36; button <= 37; ++button) {
                    sys::EnableWindow(sys::GetDialogItem(w, static_cast<std::uint32_t>(button)), segment);
                    PressButton(w, button, segment && v[13] == button);
                }
            } else if (slot == 12 || slot == 13) {
                const bool flipped = v[slot] == 1;
                const bool textPath = item && item->kind == kItemTextBox && ShapeInMask(item->shape, kLineShapeMask);
                if (slot == 12) SetFlipButtonTip(textPath);
                const std::int16_t bitmap = slot == 12 ? (textPath ? (flipped ? 185 : 184) : (flipped ? 181 : 180))
                                                       : (flipped ? 182 : 183);
                if (const sys::DrawObject picture = LoadBitmapFromResource(bitmap)) {
                    const sys::LResult old = sys::SendDialogItemMessage(w, static_cast<std::uint32_t>(id),
                                                                        sys::kButtonSetImage, sys::kImageBitmap, picture);
                    if (old) sys::DeleteDrawingObject(static_cast<sys::DrawObject>(old));
                }
                PressButton(w, id, flipped);
            } else if (textFields && slot == 8) {
                SetStyleBoxBits(static_cast<std::uint32_t>(v[8]) & 0xFFFF, static_cast<std::uint32_t>(v[8]) >> 16);
            } else if (textFields && slot == 11) {
                for (std::int32_t button = 53; button <= 57; ++button) PressButton(w, button, v[11] == button - 53);
            } else if (slot == 0 && anchored) {
                PressButton(w, 29, v[0] == 1);
                PressButton(w, 30, v[0] != 1);
            }
            P.lastValues[slot] = v[slot];
            continue;
        }
        if (id == 0 || !Visible(w, id, &control)) {
            // A hidden field shows nothing: it is written when it shows again.
            P.lastValues[slot] = id == 0 ? v[slot] : kRewriteValue;
            continue;
        }
        if (code == kCodeEmpty) {
            SetMeasurementText(id, "");
        } else if (code == kCodeFontName || code == kCodeLeading || code == kCodeFontSize) {
            // Without the text part shown the fields keep their text.
            if (textFields) {
                if (code == kCodeFontName) SetMeasurementText(id, FontNameOf(v[slot]).c_str());
                else if (code == kCodeLeading)
                    SetMeasurementText(id, FormatLeadingField(v[slot], P.lastLeadingMode == 1).c_str());
                else SetMeasurementText(id, FormatFontSizeField(sizeStory, v[slot]).c_str());
            }
        } else if (P_mode && slot >= 6 && slot <= 11 && !P.points.valid[slot - 6]) {
            SetMeasurementText(id, "");
        } else if (!P_mode && (layout == kLayoutLine || layout == kLayoutBezierLine) && slot == 6 && v[slot] == 0) {
            SetMeasurementText(id, GetIndexedString(500, 327).c_str());
        } else if (v[slot] == kMeasureMixed) {
            SetMeasurementText(id, "");
        } else {
            SetMeasurementText(id, FormatMeasurement(code, v[slot]).c_str());
        }
        P.lastValues[slot] = v[slot];
    }
    if (layout != 0 && layout != kLayoutPoint) P.lastTextPart = T;
    P.lastFlags = flags;
    P.lastLayout = layout;
    P.lastPoints = P.points;
    sys::UpdateWindow(w);
}

// The layers below the palette refresh it through the document model.
const bool gInstalled = [] {
    MeasurementsRequestHooks hooks = GetMeasurementsRequestHooks();
    hooks.updateMeasurements = RefreshMeasurements;
    SetMeasurementsRequestHooks(hooks);
    return true;
}();

}  // namespace
