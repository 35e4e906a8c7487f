// Item geometry from typed values: the origin of an item in ruler
// coordinates, moving and resizing to a typed rectangle, turning about the
// centre, the minimum size of a box, and the palette's box fields applied
// together with undo and a placement check on a copy.
#include <cmath>

#include "editing/box_tracking.h"
#include "editing/chain_link_arrows.h"
#include "editing/item_redraw.h"
#include "editing/live_reshape.h"
#include "editing/measurements.h"
#include "editing/selection_marks.h"
#include "editing/text_undo.h"
#include "editing/track_record.h"
#include "geometry/items/fixed_geometry.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/geometry_snapshot.h"
#include "model/group.h"
#include "model/item_caches.h"
#include "model/item_delete.h"
#include "model/item_handles.h"
#include "model/item_invalidation.h"
#include "model/item_outline.h"
#include "model/item_painting.h"
#include "model/item_placement.h"
#include "model/item_rewrap.h"
#include "model/master_links.h"
#include "model/measurements_requests.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "platform/control_resources.h"
#include "platform/graphics_port.h"
#include "platform/measurement.h"
#include "platform/transform.h"
#include "system/controls/dialog.h"
#include "system/window/window.h"
#include "text/anchored_items.h"
#include "text/reflow.h"
#include "text/text_selection_display.h"
#include "ui/busy_cursor.h"
#include "ui/document_windows.h"
#include "ui/pending_error.h"
#include "ui/plain_dialogs.h"

namespace {

constexpr std::uint8_t kPlacementTyped = 3;

Fixed Width(const FixedRect& r) { return r.right - r.left; }
Fixed Height(const FixedRect& r) { return r.bottom - r.top; }

// An angle in [0, 360), as the palette shows it.
Fixed WithinTurn(Fixed angle) {
    while (angle >= IntToFixed(360)) angle -= IntToFixed(360);
    while (angle < 0) angle += IntToFixed(360);
    return angle;
}

FixedPoint Origin(ItemRecord* item, const FixedRect& r) { return TransformPoint(r.top, r.left, GetItemTransform(item)); }

void ShowStandardForm(std::int32_t field, std::uint8_t code, Fixed value) {
    SetMeasurementText(field, FormatMeasurement(code, value).c_str());
}

// Shows the pending error and focuses its field.
bool AlertField() {
    const std::int16_t priority = AlertPendingError();
    if (priority == 0) return true;
    const MeasurementsPalette& P = GetMeasurementsPalette();
    const std::int32_t field = priority & 0xFF;
    if (P.window && field)
        if (const sys::WindowHandle control = sys::GetDialogItem(P.window, static_cast<std::uint32_t>(field))) {
            GetMeasurementsPalette().focusedField = field;
            sys::SetFocusWindow(control);
            SelectDialogItemText(P.window, static_cast<std::int16_t>(field), 0, -1);
        }
    return false;
}

bool FieldShown(std::int32_t id) {
    const MeasurementsPalette& P = GetMeasurementsPalette();
    const sys::WindowHandle control = P.window ? sys::GetDialogItem(P.window, static_cast<std::uint32_t>(id)) : 0;
    return control != 0 && sys::IsWindowVisible(control);
}

// A rectangle with a radius rounds its corners; a radius of 0 squares them again.
void SetCornerShape(ItemRecord* item, Fixed radius) {
    if (item->shape == kShapeRectangle) {
        if (radius == 0) return;
        item->shape = kShapeRoundedRect;
    } else if (radius == 0) {
        item->shape = kShapeRectangle;
    }
    item->cornerRadius = 2 * radius;
    InvalidateItemCaches(item, 0x81FF);
}

// The constrained group whose box the item is (the scratch copy of such a
// box stands for its source), else none.
GroupRecord* ConstrainedGroupOf(ItemRecord* item) {
    if (item == nullptr) return nullptr;
    ItemRecord* self = item == ToolScratchItem && ToolScratchSource ? ToolScratchSource : item;
    GroupRecord* group = GroupAt(self->group);
    if (group == nullptr || (group->groupFlags & kGroupConstrained) == 0 || GetGroupMember(group, 0) != self)
        return nullptr;
    return group;
}

}  // namespace

void GetItemRulerOrigin(ItemRecord* item, FixedRect* rect, FixedPoint* origin) {
    GetItemShapeRect(item, rect, false);
    *origin = PasteboardToRulerPoint(Origin(item, *rect));
}

void RulerRectToItemRect(ItemRecord* item, const FixedRect& current, FixedPoint origin, FixedRect* r) {
    const Fixed width = Width(*r), height = Height(*r);
    if (item == nullptr || item->anchorId != 0) {
        r->top = current.top;
        r->left = current.left;
    } else {
        r->top = r->top + current.top - origin.v;
        r->left = r->left + current.left - origin.h;
    }
    r->bottom = r->top + height;
    r->right = r->left + width;
}

void MoveResizeItemToRect(ItemRecord* item, const FixedRect& current, const FixedRect& target) {
    const Fixed dh = target.left - current.left, dv = target.top - current.top;
    if (Width(current) == Width(target) && Height(current) == Height(target)) {
        // A constraining box takes its group along (itself as a member; a
        // scratch copy of it besides).
        if (GroupRecord* constrained = ConstrainedGroupOf(item)) {
            MoveItemWithGroup(constrained, dh, dv, true);
            if (item == ToolScratchItem) MoveItemWithGroup(item, dh, dv, true);
            return;
        }
        MoveItemWithGroup(item, dh, dv, true);
        return;
    }
    if (GroupRecord* group = AsGroup(item)) {
        // The members follow the mapping of the group's rectangle onto the
        // typed one; a turned group maps its corners as they stand. Stored
        // boxes, the group's and its members', stand a point outside their
        // shape rectangles: mapping the outer rectangles gives the group
        // exactly the typed size.
        const FixedRect from = {current.top - kFixedOne, current.left - kFixedOne, current.bottom + kFixedOne,
                                current.right + kFixedOne};
        const FixedRect to = {target.top - kFixedOne, target.left - kFixedOne, target.bottom + kFixedOne,
                              target.right + kFixedOne};
        TransformRecord mapping;
        if (!IsItemTransformed(item)) {
            MakeRectMappingTransform(from, to, &mapping);
        } else {
            const TransformRecord* own = GetItemTransform(item);
            const FixedPoint a[3] = {TransformPoint(from.top, from.left, own), TransformPoint(from.bottom, from.right, own),
                                     TransformPoint(from.bottom, from.left, own)};
            const FixedPoint b[3] = {TransformPoint(to.top, to.left, own), TransformPoint(to.bottom, to.right, own),
                                     TransformPoint(to.bottom, to.left, own)};
            MakeThreePointTransform(a, b, &mapping);
        }
        TransformItemGeometry(group, &mapping, 0, nullptr);
        if (GroupRecord* parent = GroupAt(group->group)) UpdateGroupGeometry(parent);
        return;
    }
    const FixedPoint a = Origin(item, current);
    if (ShapeInMask(item->shape, kBoxShapeMask)) {
        SetItemBoxRect(item, target, false);
        InvalidateItemCaches(item, 0x8180);
    } else if (ShapeInMask(item->shape, kOwnPathShapeMask) && item->geometry.path != kNoHandle) {
        MapPathRect(item->geometry.path, current, target);
        InvalidateItemCaches(item, 0x8180);
    } else {
        // Straight lines take their ends from the line fields.
        MoveItemWithGroup(item, dh, dv, true);
        return;
    }
    const FixedPoint b = Origin(item, target);
    MoveItemWithGroup(item, (a.h - b.h) + dh, (a.v - b.v) + dv, true);
}

void SetItemOriginAndSize(ItemRecord* item, FixedPoint origin, FixedPoint size, bool* moved, bool* resized) {
    *moved = *resized = false;
    if (item == nullptr) return;
    FixedRect current{};
    FixedPoint at{};
    GetItemRulerOrigin(item, &current, &at);
    FixedRect typed{origin.v, origin.h, origin.v + size.v, origin.h + size.h};
    RulerRectToItemRect(item, current, at, &typed);
    if (typed == current) return;
    *moved = typed.top != current.top || typed.left != current.left;
    *resized = Width(typed) != Width(current) || Height(typed) != Height(current);
    MoveResizeItemToRect(item, current, typed);
    if (GroupRecord* group = AsGroup(item)) UpdateGroupGeometry(group);
    else if (GroupRecord* constrained = ConstrainedGroupOf(item)) UpdateGroupGeometry(constrained);
}

bool SetItemAngleAboutCentre(ItemRecord* item, Fixed* angle) {
    if (GetItemEffectiveAngle(item) == *angle) return false;
    FixedRect r{};
    GetItemShapeRect(item, &r, false);
    const Fixed v = (r.top + r.bottom) / 2, h = (r.left + r.right) / 2;
    if (GroupRecord* group = ConstrainedGroupOf(item)) {
        // The box turns its whole group (a scratch copy of it turns as well).
        const Fixed groupAngle = *angle + (GetItemEffectiveAngle(group) - GetItemEffectiveAngle(item));
        if (item == ToolScratchItem) RotateItemAboutPoint(item, *angle, v, h, false);
        RotateItemAboutPoint(group, groupAngle, v, h, false);
        return true;
    }
    RotateItemAboutPoint(item, *angle, v, h, false);
    return true;
}

bool ApplyBoxFields() {
    MeasurementsPalette& P = GetMeasurementsPalette();
    ItemRecord* const current = CurrentItem;
    if (current == nullptr || P.window == 0) return true;
    // A table's cell stands for its whole table: the values are the table
    // box's (the grid's first member), as the palette shows them.
    const bool tableCell = (current->itemFlags & kItemTableFlag) != 0;
    ItemRecord* target = current;
    if (tableCell) {
        GroupRecord* grid = current->kind == kItemGroup ? AsGroup(current) : GroupAt(current->group);
        if (ItemRecord* box = grid ? GetGroupMember(grid, 0) : nullptr) target = box;
    }
    FixedRect R{};
    FixedPoint O{};
    GetItemRulerOrigin(target, &R, &O);
    const bool anchored = target->anchorId != 0;
    struct Field {
        std::int32_t id;
        std::uint8_t code;
        Fixed value;
        std::int16_t answer;
    };
    Field fields[] = {{3, kCodeHorizontal, O.h, kMeasureUnchanged},
                      {5, kCodeVertical, O.v, kMeasureUnchanged},
                      {7, kCodeHorizontal, Width(R), kMeasureUnchanged},
                      {9, kCodeVertical, Height(R), kMeasureUnchanged},
                      {11, kCodeDegrees, GetItemEffectiveAngle(target), kMeasureUnchanged}};
    if (fields[4].value < 0) fields[4].value += IntToFixed(360);
    std::int32_t firstChanged = 0;
    for (Field& f : fields) {
        if (anchored && (f.id == 3 || f.id == 5)) continue;
        const Fixed before = f.value;
        f.answer = ReadMeasurementField(f.id, f.code, &f.value);
        if (f.answer == kMeasureUnreadable) {
            ClearPendingError();
            PostPendingError(kMessageImproperNumber, static_cast<std::int16_t>(f.id));
            return AlertField();
        }
        if (f.id == 11 && f.answer == kMeasureNewValue && before == 0 &&
            (f.value == IntToFixed(360) || f.value == IntToFixed(-360))) {
            f.answer = kMeasureSameValue;
            f.value = 0;
        }
        if (f.answer == kMeasureNewValue && firstChanged == 0) firstChanged = f.id;
        if (f.answer == kMeasureSameValue) ShowStandardForm(f.id, f.code, f.value);
    }
    // Field 13: a picture box's corner radius or a text box's columns.
    const bool field13 = FieldShown(13);
    const bool rounded = target->shape >= kShapeRoundedRect && target->shape <= kShapeBevelledRect;
    TextBoxRecord* text = AsTextBox(target);
    const bool radiusField = field13 && target->kind == kItemPictureBox &&
                             (target->shape == kShapeRectangle || rounded);
    const bool columnsField = field13 && text != nullptr && !ShapeInMask(target->shape, kLineShapeMask);
    const Fixed currentRadius = rounded ? target->cornerRadius / 2 : 0;
    Fixed radius = currentRadius;
    std::int32_t columns = text ? text->columnCount : 1;
    bool radiusChanged = false, columnsChanged = false;
    if (radiusField || columnsField) {
        const std::uint8_t code = radiusField ? kCodeHorizontal : kCodeNumber;
        Fixed value = radiusField ? currentRadius : IntToFixed(columns);
        std::int16_t answer = ReadMeasurementField(13, code, &value);
        if (answer == kMeasureUnreadable) {
            ClearPendingError();
            PostPendingError(kMessageImproperNumber, 13);
            return AlertField();
        }
        // Only whole columns count.
        if (columnsField && answer == kMeasureNewValue && (value >> 16) == columns) answer = kMeasureSameValue;
        if (answer == kMeasureSameValue) ShowStandardForm(13, code, radiusField ? currentRadius : IntToFixed(columns));
        if (answer == kMeasureNewValue) {
            if (radiusField) radius = value, radiusChanged = true;
            else columns = value >> 16, columnsChanged = true;
            if (firstChanged == 0) firstChanged = 13;
        }
    }
    // A Bezier line's width is applied at once, before its geometry.
    bool widthChanged = false;
    if (ShapeInMask(target->shape, kLineShapeMask) && FieldShown(63) &&
        !(target->kind == kItemTextBox && CurrentTool == kToolContent)) {
        const Fixed width = target->frameWidth;
        if (!ApplyLineWidthText(target)) return false;
        widthChanged = target->frameWidth != width;
    }
    if (firstChanged == 0) return true;
    ClearPendingError();
    Fixed minimumWidth = 0, minimumHeight = 0;
    GetMinimumBoxSize(target, columns, &minimumWidth, &minimumHeight);
    if (ShapeInMask(target->shape, kBoxShapeMask)) {
        if (fields[3].value < minimumHeight) {
            SetMessageParams(kCodeVertical, 0, minimumHeight, 0, 0);
            PostPendingError(28, 9);
        }
        if (fields[2].value < minimumWidth) {
            SetMessageParams(kCodeHorizontal, 0, minimumWidth, 0, 0);
            if (columns > 1) PostPendingError(42, 256 + 13);
            else PostPendingError(28, 256 + 7);
        }
        if (GetPendingErrorPriority() != kNoPendingError) return AlertField();
    }
    FixedRect typed{fields[1].value, fields[0].value, fields[1].value + fields[3].value,
                    fields[0].value + fields[2].value};
    if (anchored) typed = FixedRect{O.v, O.h, O.v + fields[3].value, O.h + fields[2].value};
    RulerRectToItemRect(target, R, O, &typed);
    const bool moved = typed.top != R.top || typed.left != R.left;
    const bool resized = Width(typed) != Width(R) || Height(typed) != Height(R);
    Fixed angle = fields[4].value;
    const bool turned = fields[4].answer == kMeasureNewValue;
    const bool geometry =
        moved || resized || turned || radiusChanged || (columnsChanged && target->shape != kShapeRectangle);
    if (!geometry) {
        // Columns alone: the text flows anew, the box stays.
        SetCursorById(-1);
        if (tableCell) NoteTableChangeTool(CurrentTool != kToolItem);
        if (!widthChanged) PrepareUndo(kUndoItemChange);
        KeepUndoGeometryOf(target);
        SetCurrentItem(tableCell && CurrentTool != kToolItem ? target : current);
        if (columnsChanged && text) {
            text->columnCount = static_cast<std::uint8_t>(columns);
            InvalidateItem(target, 16, true);
            ReflowChangedText(0);
            MarkDocumentModified();
        }
        return true;
    }
    // Tried on a copy first: a refused change leaves the item as it was.
    // A group's copy shares its members, so the trial moves the real ones:
    // their geometry is saved first and written back after it.
    // A constraining box stands for its group, whose members the trial moves.
    GroupRecord* constrained = ConstrainedGroupOf(target);
    ItemRecord* whole = constrained ? constrained : target;
    const bool group = AsGroup(target) != nullptr || constrained != nullptr;
    const Handle working = GeometrySnapshot;
    const std::int32_t cursor = GeometrySnapshotCursor;
    auto releaseSaved = [&] {
        if (!group) return;
        FreeItemGeometrySnapshot();
        GeometrySnapshot = working;
        GeometrySnapshotCursor = cursor;
    };
    if (group) {
        GeometrySnapshot = kNoHandle;
        SaveItemGeometry(whole, true);
    }
    ItemRecord* copy = CopyItemRecord(target);
    if (copy == nullptr) {
        releaseSaved();
        return false;
    }
    MoveResizeItemToRect(copy, R, typed);
    if (turned) SetItemAngleAboutCentre(copy, &angle);
    if (radiusChanged) SetCornerShape(copy, radius);
    InvalidateItemCaches(copy, 0x1FF);
    PlacementCheck check{};
    BeginPlacementCheck(copy, kPlacementTyped, &check, nullptr);
    const std::uint16_t result = CheckItemPlacement(copy, &check, true);
    EndPlacementCheck(&check);
    DisposeItemCopy();
    if (group) {
        RestoreItemGeometry();
        releaseSaved();
        if (GroupRecord* parent = GroupAt(target->group)) UpdateGroupGeometry(parent);
    }
    if (result != 0) {
        const std::uint8_t code = PlacementMessage(result), side = PlacementSide(result);
        std::int32_t field = 9;
        if (code == 38 || code == 39) {
            if (side == 0 || firstChanged > 9) field = firstChanged;
            else if (side == 4 || side == 5) field = fields[0].answer == kMeasureNewValue ? 3 : 7;
            else field = fields[1].answer == kMeasureNewValue ? 5 : 9;
        } else if (code == 43 || code == 44 || code == 172) {
            if (side == 0) field = firstChanged == 7 ? 7 : 9;
            else field = (side == 2 || side == 7) ? 9 : 7;
        }
        if (code == 38 || code == 39 || code == 43 || code == 44 || code == 172) {
            ClearPendingError();
            PostPendingError(code, static_cast<std::int16_t>(256 + field));
            return AlertField();
        }
    }
    SetCursorById(-1);
    if (tableCell) NoteTableChangeTool(CurrentTool != kToolItem);
    if (!widthChanged) PrepareUndo(kUndoItemChange);
    KeepUndoGeometryOf(whole);
    // Under the Item tool a cell stays current; the other tools go on with the table.
    SetCurrentItem(tableCell && CurrentTool != kToolItem ? target : current);
    PageLocation pageBefore{};
    LocateItemPage(&pageBefore, target, true);
    // The palette's own port is current while it commits: the marks and
    // the chain's arrows are drawn in the document, from its spread.
    GraphicsPort* const keptPort = CurrentPort();
    if (GraphicsPort* port = GetDocumentPort(CurrentDocumentSlot)) SetCurrentPort(port);
    SetCurrentSpreadOrigin();
    DrawSelectionMarks(nullptr, 0);
    if (CurrentTool == kToolContent && AsTextBox(CurrentItem) && TextCaretVisible) SetTextCaretShown(false);
    // The chain's arrows are drawn by inversion: they are taken away where
    // they stand before the box moves.
    ToggleChainLinksOf(CurrentItem);
    ChainLinksSuppressed = true;
    InvalidateItem(whole, moved ? 3 : 2, false);
    ShapeRegion oldArea{};
    GetItemUpdateRegion(whole, &oldArea);
    if (moved || resized) MoveResizeItemToRect(target, R, typed);
    if (columnsChanged && text) text->columnCount = static_cast<std::uint8_t>(columns);
    if (turned) SetItemAngleAboutCentre(target, &angle);
    // Items anchored in the text go where the box (or group) went.
    if (whole->kind == kItemTextBox || whole->kind == kItemGroup) ClearAnchoredItemCaches(whole);
    if (radiusChanged) SetCornerShape(target, radius);
    InvalidateItemCaches(target, 0x81FF);
    if (constrained) UpdateGroupGeometry(constrained);
    // A group takes the angle most of its members share, which need not be
    // the one typed: the field shows what the group has.
    if (turned && AsGroup(target)) {
        UpdateGroupGeometry(AsGroup(target));
        const Fixed actual = WithinTurn(GetItemEffectiveAngle(target));
        if (actual != WithinTurn(angle)) ShowStandardForm(11, kCodeDegrees, actual);
    }
    if (resized && target->kind == kItemModule) NotifyModuleOfResize(target);
    // An anchored box's place follows from its text: the palette shows it
    // before the text around it is redrawn.
    if (anchored) UpdateMeasurements(kMeasureCurrentItem);
    RedrawChangedItem(whole, moved ? 3 : 2, &oldArea, true);
    DisposeShapeRegion(&oldArea);
    DrawSelectionMarks(nullptr, 1);
    ChainLinksSuppressed = false;
    // The redraw painted the arrows anew inside the item's area only (each
    // painting draws them): inverting them once more would take them away
    // there. The whole view is painted instead, arrows and all.
    if ((CurrentTool == kToolLinking || CurrentTool == kToolUnlinking) && AsTextBox(CurrentItem))
        if (const sys::WindowHandle window = GetDocumentWindowHandle(CurrentDocumentSlot)) {
            sys::InvalidateWindowRect(window, nullptr, true);
            sys::UpdateWindow(window);
        }
    SetCurrentPort(keptPort);
    // A turned or resized member changes the bounds of the group it is in.
    if (GroupRecord* parent = GroupAt(whole->group)) UpdateGroupGeometry(parent);
    // An item from a master page taken off its page is no longer that master item.
    FollowMasterLinkAfterChange(target, pageBefore.pageNumber);
    return true;
}
