#include "editing/space_align.h"

#include <algorithm>
#include <cctype>
#include <numeric>
#include <string>

#include "editing/item_redraw.h"
#include "editing/point_editing.h"
#include "editing/selection_marks.h"
#include "editing/undo_state.h"
#include "geometry/regions/shape_region.h"
#include "model/document.h"
#include "model/geometry_snapshot.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_placement.h"
#include "model/item_regions.h"
#include "model/item_rewrap.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "pictures/picture_clip.h"
#include "platform/graphics_port.h"
#include "platform/measurement.h"
#include "platform/memory.h"
#include "platform/menus.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/menu/menu.h"
#include "text/reflow.h"
#include "ui/pending_error.h"
#include "ui/plain_dialogs.h"

namespace {

constexpr std::uint32_t kHorizontalCheck = 4, kHorizontalSpace = 5, kHorizontalDistribute = 6, kHorizontalField = 7,
                        kHorizontalList = 8, kVerticalCheck = 9, kVerticalSpace = 10, kVerticalDistribute = 11,
                        kVerticalField = 12, kVerticalList = 13, kHorizontalBetween = 16, kVerticalBetween = 17,
                        kApplyButton = 3;
constexpr std::int16_t kHorizontalMenu = 62, kVerticalMenu = 63;
constexpr Fixed kLargestSpace = IntToFixed(720);
constexpr Fixed kLargestPercentage = IntToFixed(10);

struct SideControls {
    std::uint32_t check, space, distribute, field, list, between;
    std::int16_t percentage, measure, distributeMode, measureUnit;
};
constexpr SideControls kSides[2] = {
    {kHorizontalCheck, kHorizontalSpace, kHorizontalDistribute, kHorizontalField, kHorizontalList, kHorizontalBetween, 4,
     5, 6, kUnitDocumentHorizontal},
    {kVerticalCheck, kVerticalSpace, kVerticalDistribute, kVerticalField, kVerticalList, kVerticalBetween, 9, 10, 11,
     kUnitDocumentVertical},
};

SpaceAlignSettings gKept = [] {
    SpaceAlignSettings s;
    s.side[0] = {false, 5, kSpaceBetweenItems, kUnitDocumentHorizontal, 0};
    s.side[1] = {false, 10, kSpaceBetweenItems, kUnitDocumentVertical, 0};
    return s;
}();

struct SpaceAlignDialog {
    SpaceAlignSettings current, applied;
    bool appliedAny = false;
    bool applyPressed = false;
    bool applying = false;
    GroupRecord* selection = nullptr;
    Handle snapshot = kNoHandle;
    std::int32_t cursor = 0;
    // The texts the fields were last given, standing for the exact spaces
    // behind them: a space written back rounded to the unit reads as it was.
    std::string shown[2];
} gDialog;
bool gPlaced = false;
sys::Point gPlace{};

std::int32_t MemberCount() { return gDialog.selection ? CountGroupMembers(gDialog.selection) : 0; }
bool IsDistribute(int side) { return gDialog.current.side[side].mode == kSides[side].distributeMode; }
bool IsSpaceMode(int side) { return gDialog.current.side[side].enabled && !IsDistribute(side); }

void Enable(sys::WindowHandle dialog, std::uint32_t id, bool on) {
    if (const sys::WindowHandle item = sys::GetDialogItem(dialog, id)) sys::EnableWindow(item, on);
}

void SelectFieldText(sys::WindowHandle dialog, std::uint32_t field) {
    sys::MoveDialogFocus(dialog, sys::GetDialogItem(dialog, field));
    sys::SendDialogItemMessage(dialog, field, sys::kEditSetSel, 0, -1);
}

void UpdateSpaceFieldState(sys::WindowHandle dialog, int side, bool on) {
    Enable(dialog, kApplyButton, gDialog.current.side[0].enabled || gDialog.current.side[1].enabled);
    Enable(dialog, kSides[side].field, on);
    if (on) {
        if (!IsDistribute(side)) SelectFieldText(dialog, kSides[side].field);
    } else if (IsSpaceMode(1 - side)) {
        SelectFieldText(dialog, kSides[1 - side].field);
    }
}

void SetSpaceAlignSideEnabled(sys::WindowHandle dialog, bool on, int side) {
    const SideControls& c = kSides[side];
    gDialog.current.side[side].enabled = on;
    sys::CheckDialogButton(dialog, c.check, on ? 1 : 0);
    Enable(dialog, c.between, on);
    Enable(dialog, c.list, on);
    const bool distribute = IsDistribute(side) && MemberCount() > 2;
    sys::CheckDialogButton(dialog, c.space, on && !distribute ? 1 : 0);
    sys::CheckDialogButton(dialog, c.distribute, on && distribute ? 1 : 0);
    Enable(dialog, c.space, on);
    Enable(dialog, c.distribute, on && MemberCount() != 2);
    UpdateSpaceFieldState(dialog, side, on);
}

void FillBetweenList(sys::WindowHandle dialog, std::uint32_t list, std::int16_t menuId) {
    const sys::MenuHandle menu = LoadMenuResource(menuId);
    if (!menu) return;
    const sys::MenuHandle inner = sys::GetSubMenu(menu, 0) ? sys::GetSubMenu(menu, 0) : menu;
    for (int i = 0; i < sys::GetMenuItemCount(inner); ++i) {
        std::string label = sys::GetMenuString(inner, static_cast<std::uint32_t>(i), sys::kMenuByPosition);
        label.erase(std::remove(label.begin(), label.end(), '&'), label.end());
        sys::SendDialogItemMessage(dialog, list, sys::kComboAddString, 0, reinterpret_cast<sys::LParam>(label.c_str()));
    }
    sys::DestroyMenu(menu);
}

void ShowSpace(sys::WindowHandle dialog, int side) {
    const SpaceAlignSide& s = gDialog.current.side[side];
    SetDialogMeasurement(dialog, static_cast<std::int32_t>(kSides[side].field), s.unit, side == 1 ? 1 : 0, s.space);
    gDialog.shown[side] = sys::GetDialogItemText(dialog, kSides[side].field);
}

void KeepPlace(sys::WindowHandle dialog) {
    const sys::Rect r = sys::GetWindowRect(dialog);
    gPlaced = true;
    gPlace = {r.left, r.top};
}

// The unit the text asks for: a percentage with "%", the side's measure
// with any unit letters, else the side's unit as it was.
std::int16_t UnitOfText(const std::string& text, int side) {
    if (text.find('%') != std::string::npos) return kUnitPercent;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (!(std::isdigit(c) || c == '.' || c == ',' || c == ' ' || c == 0xA0 || c == '-' || c == '+'))
            return kSides[side].measureUnit;
    }
    return gDialog.current.side[side].unit;
}

void OpenDialog(sys::WindowHandle dialog) {
    if (!gPlaced) {
        CenterWindowOverParent(dialog);
        KeepPlace(dialog);
    } else {
        sys::SetWindowPosition(dialog, 0, gPlace.x, gPlace.y, 0, 0,
                               sys::kPosNoSize | sys::kPosNoZOrder | sys::kPosNoActivate);
    }
    gDialog.current = gDialog.applied = gKept;
    for (int side = 0; side < 2; ++side) {
        SpaceAlignSide& s = gDialog.current.side[side];
        if (s.mode == kSides[side].distributeMode && MemberCount() == 2)
            s.mode = s.unit == kUnitPercent ? kSides[side].percentage : kSides[side].measure;
    }
    gDialog.applied = gDialog.current;
    FillBetweenList(dialog, kHorizontalList, kHorizontalMenu);
    FillBetweenList(dialog, kVerticalList, kVerticalMenu);
    GeometrySnapshot = kNoHandle;
    SaveItemGeometry(gDialog.selection, true);
    gDialog.snapshot = GeometrySnapshot;
    gDialog.cursor = GeometrySnapshotCursor;
    GeometrySnapshot = kNoHandle;
    for (int side = 0; side < 2; ++side) {
        ShowSpace(dialog, side);
        sys::SendDialogItemMessage(dialog, kSides[side].list, sys::kComboSetCurSel,
                                   static_cast<sys::WParam>(gDialog.current.side[side].between));
    }
    SetSpaceAlignSideEnabled(dialog, gDialog.current.side[1].enabled, 1);
    SetSpaceAlignSideEnabled(dialog, gDialog.current.side[0].enabled, 0);
}

// The snapshot taken at opening, made the one the geometry calls use.
void UseSnapshot() {
    GeometrySnapshot = gDialog.snapshot;
    GeometrySnapshotCursor = gDialog.cursor;
}

// Reads the sides' fields into the current settings; false when a field
// was refused (its message shown and its text selected).
bool ReadSides(sys::WindowHandle dialog, bool* needed) {
    for (int side = 0; side < 2; ++side) {
        SpaceAlignSide& s = gDialog.current.side[side];
        const SpaceAlignSide& a = gDialog.applied.side[side];
        if (s.enabled != a.enabled || s.mode != a.mode || s.between != a.between) *needed = true;
        if (!s.enabled || IsDistribute(side)) continue;
        const std::string text = sys::GetDialogItemText(dialog, kSides[side].field);
        const bool asShown = text == gDialog.shown[side];
        const std::int16_t shownUnit = s.unit;
        s.unit = UnitOfText(text, side);
        s.mode = s.unit == kUnitPercent ? kSides[side].percentage : kSides[side].measure;
        if (s.mode != a.mode) *needed = true;
        ClearPendingError();
        Fixed space = 0;
        const Fixed largest = s.unit == kUnitPercent ? kLargestPercentage : kLargestSpace;
        if (ParseValueInRange(text.c_str(), 0, largest, s.unit, side == 1 ? 1 : 0, kMessageValueRange,
                              static_cast<std::int16_t>(kSides[side].field), &space)) {
            AlertPendingError();
            SelectFieldText(dialog, kSides[side].field);
            return false;
        }
        if (asShown && s.unit == shownUnit) space = s.space;
        if ((gDialog.applyPressed && s.mode == kSides[side].percentage) || space != a.space) *needed = true;
        s.space = space;
    }
    return true;
}

bool Apply(sys::WindowHandle dialog) {
    gDialog.applying = true;
    struct Clear {
        ~Clear() { gDialog.applying = false; }
    } clear;
    if (!gDialog.current.side[0].enabled && !gDialog.current.side[1].enabled) return true;
    bool needed = false;
    const bool read = ReadSides(dialog, &needed);
    gDialog.applyPressed = false;
    if (!read) return false;
    if (!needed) return true;
    GraphicsPort* const kept = CurrentPort();
    if (GraphicsPort* port = GetDocumentPort(CurrentDocumentSlot)) SetCurrentPort(port);
    SetCurrentSpreadOrigin();
    SetAllPathPointsSelected(gDialog.selection, 0);
    DrawSelectionMarks(nullptr, 0);
    ShapeRegion region{};
    const bool wrap = AffectsTextWrap(gDialog.selection);
    if (wrap) GetItemUpdateRegion(gDialog.selection, &region);
    bool moved = false;
    int side = 0;
    const std::int16_t error = ApplySpaceAlign(gDialog.selection, gDialog.current, &moved, &side);
    if (error != 0) {
        DisposeShapeRegion(&region);
        DrawSelectionMarks(nullptr, 1);
        SetCurrentPort(kept);
        ClearPendingError();
        PostPendingError(error, 255);
        AlertPendingError();
        if (!IsDistribute(side)) SelectFieldText(dialog, kSides[side].field);
        return false;
    }
    for (int side = 0; side < 2; ++side)
        if (gDialog.current.side[side].enabled) ShowSpace(dialog, side);
    if (moved) {
        MarkMovedTextBoxesForReflow(gDialog.selection);
        if (wrap) InvalidateItemAndWrap(gDialog.selection, &region, true);
        UpdateDocumentWindowNow();
        MarkDocumentModified();
    }
    DisposeShapeRegion(&region);
    DrawSelectionMarks(nullptr, 1);
    SetCurrentPort(kept);
    return true;
}

void Accept(sys::WindowHandle dialog) {
    if (!Apply(dialog)) return;
    gKept = gDialog.current;
    UpdateGroupGeometry(gDialog.selection);
    // One step back to the positions at opening.
    UseSnapshot();
    PrepareUndo(kUndoItemChange);
    KeepGeometrySnapshotForUndo(true);
    FreeItemGeometrySnapshot();
    gDialog.snapshot = kNoHandle;
    KeepPlace(dialog);
    sys::EndDialog(dialog, sys::kIdOk);
}

void Cancel(sys::WindowHandle dialog) {
    UseSnapshot();
    if (gDialog.appliedAny) {
        GraphicsPort* const kept = CurrentPort();
        if (GraphicsPort* port = GetDocumentPort(CurrentDocumentSlot)) SetCurrentPort(port);
        SetCurrentSpreadOrigin();
        DrawSelectionMarks(nullptr, 0);
        InvalidateItem(gDialog.selection, 1, false);
        ShapeRegion region{};
        if (AffectsTextWrap(gDialog.selection)) GetItemUpdateRegion(gDialog.selection, &region);
        RestoreItemGeometry();
        InvalidatePictureRunarounds(gDialog.selection);
        RedrawChangedItem(gDialog.selection, 3, &region, true);
        DisposeShapeRegion(&region);
        DrawSelectionMarks(nullptr, 1);
        SetCurrentPort(kept);
    }
    FreeItemGeometrySnapshot();
    gDialog.snapshot = kNoHandle;
    KeepPlace(dialog);
    sys::EndDialog(dialog, sys::kIdCancel);
}

void Command(sys::WindowHandle dialog, std::uint32_t id, std::uint32_t code) {
    for (int side = 0; side < 2; ++side) {
        const SideControls& c = kSides[side];
        SpaceAlignSide& s = gDialog.current.side[side];
        if (id == c.check) {
            if (IsDistribute(side) && MemberCount() == 2) s.mode = c.measure;
            SetSpaceAlignSideEnabled(dialog, !s.enabled, side);
            return;
        }
        if (id == c.space) {
            if (IsDistribute(side)) {
                const std::string text = sys::GetDialogItemText(dialog, c.field);
                s.mode = text.find('%') != std::string::npos ? c.percentage : c.measure;
                UpdateSpaceFieldState(dialog, side, true);
            }
            sys::CheckRadioButton(dialog, c.space, c.distribute, c.space);
            return;
        }
        if (id == c.distribute) {
            if (!IsDistribute(side)) {
                s.mode = c.distributeMode;
                UpdateSpaceFieldState(dialog, side, true);
            }
            sys::CheckRadioButton(dialog, c.space, c.distribute, c.distribute);
            return;
        }
        if (id == c.field) {
            if (code == sys::kEditChange && IsDistribute(side) && !gDialog.applying) {
                const std::string text = sys::GetDialogItemText(dialog, c.field);
                s.mode = text.find('%') != std::string::npos ? c.percentage : c.measure;
                Enable(dialog, c.field, true);
                sys::CheckRadioButton(dialog, c.space, c.distribute, c.space);
            }
            return;
        }
        if (id == c.list) {
            if (code == sys::kComboSelChange) {
                const auto row = static_cast<std::int16_t>(sys::SendDialogItemMessage(dialog, c.list, sys::kComboGetCurSel));
                if (row >= 0) s.between = row;
            }
            return;
        }
    }
    switch (id) {
        case kApplyButton:
            gDialog.applyPressed = true;
            if (Apply(dialog)) {
                gDialog.applied = gDialog.current;
                for (int side = 0; side < 2; ++side)
                    if (IsSpaceMode(side)) {
                        SelectFieldText(dialog, kSides[side].field);
                        break;
                    }
                gDialog.appliedAny = true;
            }
            return;
        case sys::kIdOk: Accept(dialog); return;
        case sys::kIdCancel: Cancel(dialog); return;
        default: return;
    }
}

intptr_t SpaceAlignDialogProc(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    switch (message) {
        case sys::kMessageInitDialog: {
            OpenDialog(dialog);
            for (int side = 0; side < 2; ++side)
                if (IsSpaceMode(side)) {
                    SelectFieldText(dialog, kSides[side].field);
                    return 0;
                }
            return 1;
        }
        case sys::kMessageCommand:
            Command(dialog, static_cast<std::uint32_t>(FilterDialogCommand(dialog, 0, nullptr, wParam, lParam)),
                    sys::HighWord(wParam));
            return 1;
        default: return 0;
    }
}

}  // namespace

SpaceAlignSettings& KeptSpaceAlignSettings() { return gKept; }

void MarkMovedTextBoxesForReflow(GroupRecord* group) {
    const GroupMembers members(group);
    for (std::int16_t i = 0; i < members.Count(); ++i) {
        ItemRecord* member = members[i];
        if (!member) continue;
        if (GroupRecord* inner = AsGroup(member)) {
            MarkMovedTextBoxesForReflow(inner);
        } else if (TextBoxRecord* box = AsTextBox(member)) {
            // The wrap area cached at the old place goes before the reflow.
            box->wrapAreaFlags[kWrapAreaComputed] = 0;
            DisposePathAndClear(&box->wrapAreaPath);
            MarkBoxForReflow(box);
        }
    }
}

std::vector<std::size_t> SpacingOrder(const std::vector<AxisExtent>& along, const std::vector<AxisExtent>& across) {
    std::vector<std::size_t> order(along.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Among equal edges the later member comes first.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (along[a].lo != along[b].lo) return along[a].lo < along[b].lo;
        if (across[a].lo != across[b].lo) return across[a].lo < across[b].lo;
        return a > b;
    });
    return order;
}

std::vector<Fixed> SpacingMoves(const std::vector<AxisExtent>& sorted, AxisExtent end, std::int16_t between,
                                SpacingMode mode, Fixed space) {
    std::vector<Fixed> moves(sorted.size(), 0);
    if (sorted.size() < 2) return moves;
    const AxisExtent& first = sorted.front();
    if (mode == SpacingMode::kDistribute) {
        std::int64_t total = 0;
        switch (between) {
            case kSpaceBetweenItems:
                for (std::size_t k = 1; k < sorted.size(); ++k) total += sorted[k].lo - sorted[k - 1].hi;
                break;
            case kSpaceBetweenLeading: total = static_cast<std::int64_t>(end.lo) - first.lo; break;
            case kSpaceBetweenCentres:
                total = (static_cast<std::int64_t>(end.lo) + end.hi - first.lo - first.hi) / 2;
                break;
            default: total = static_cast<std::int64_t>(end.hi) - first.hi; break;
        }
        space = static_cast<Fixed>(total / static_cast<std::int64_t>(sorted.size() - 1));
    }
    AxisExtent P = first, P0 = first;
    for (std::size_t k = 1; k < sorted.size(); ++k) {
        const AxisExtent C = sorted[k];
        Fixed s = space;
        if (mode == SpacingMode::kPercentage) {
            Fixed earlier = 0;
            switch (between) {
                case kSpaceBetweenItems: earlier = C.lo - P0.hi; break;
                case kSpaceBetweenLeading: earlier = C.lo - P0.lo; break;
                case kSpaceBetweenCentres: earlier = ((C.lo + C.hi) - (P0.lo + P0.hi)) / 2; break;
                default: earlier = C.hi - P0.hi; break;
            }
            s = FixedMultiply(earlier, space);
        }
        Fixed newLo = 0;
        switch (between) {
            case kSpaceBetweenItems: newLo = P.hi + s; break;
            case kSpaceBetweenLeading: newLo = P.lo + s; break;
            case kSpaceBetweenCentres: newLo = s + (C.lo - C.hi + P.lo + P.hi) / 2; break;
            default: newLo = s + C.lo - C.hi + P.hi; break;
        }
        moves[k] = newLo - C.lo;
        P0 = C;
        P = {C.lo + moves[k], C.hi + moves[k]};
    }
    return moves;
}

std::int16_t ApplySpaceAlign(GroupRecord* selection, const SpaceAlignSettings& settings, bool* moved,
                             int* refusedSide) {
    if (moved) *moved = false;
    if (!selection) return 0;
    std::vector<ItemRecord*> members;
    {
        const GroupMembers list(selection);
        for (std::int16_t i = 0; i < list.Count(); ++i)
            if (list[i]) members.push_back(list[i]);
    }
    // Every move of this application, to be taken back on a refusal.
    std::vector<std::pair<ItemRecord*, FixedPoint>> done;
    const auto takeBack = [&] {
        for (auto it = done.rbegin(); it != done.rend(); ++it) {
            InvalidateItem(it->first, 1, false);
            MoveItemWithGroup(it->first, -it->second.h, -it->second.v, true);
            InvalidateItem(it->first, 1, true);
        }
    };
    for (int side = 0; side < 2; ++side) {
        const SpaceAlignSide& s = settings.side[side];
        if (!s.enabled) continue;
        const bool vertical = side == 1;
        std::vector<AxisExtent> along, across;
        for (ItemRecord* m : members) {
            FixedRect r{};
            GetItemBounds(m, &r, true, 0);
            along.push_back(vertical ? AxisExtent{r.top, r.bottom} : AxisExtent{r.left, r.right});
            across.push_back(vertical ? AxisExtent{r.left, r.right} : AxisExtent{r.top, r.bottom});
        }
        std::size_t endIndex = 0;
        for (std::size_t i = 1; i < along.size(); ++i)
            if (along[i].hi > along[endIndex].hi) endIndex = i;
        const std::vector<std::size_t> order = SpacingOrder(along, across);
        std::vector<AxisExtent> sorted;
        for (std::size_t i : order) sorted.push_back(along[i]);
        const SpacingMode mode = s.mode == kSides[side].distributeMode ? SpacingMode::kDistribute
                                 : s.mode == kSides[side].percentage   ? SpacingMode::kPercentage
                                                                       : SpacingMode::kMeasure;
        const std::vector<Fixed> moves = SpacingMoves(sorted, along.empty() ? AxisExtent{} : along[endIndex],
                                                      s.between, mode, s.space);
        for (std::size_t k = 1; k < order.size(); ++k) {
            if (moves[k] == 0) continue;
            ItemRecord* m = members[order[k]];
            const FixedPoint delta = vertical ? FixedPoint{moves[k], 0} : FixedPoint{0, moves[k]};
            InvalidateItem(m, 1, false);
            MoveItemWithGroup(m, delta.h, delta.v, true);
            InvalidateItem(m, 1, true);
            done.push_back({m, delta});
            PlacementCheck check{};
            BeginPlacementCheck(m, kPlacementMove, &check, nullptr);
            const std::uint16_t result = CheckItemPlacement(m, &check, true);
            EndPlacementCheck(&check);
            if (result != 0) {
                takeBack();
                if (refusedSide) *refusedSide = side;
                return PlacementMessage(result);
            }
        }
    }
    if (moved) *moved = !done.empty();
    return 0;
}

bool RunSpaceAlignDialog() {
    GroupRecord* selection = AsGroup(CurrentItem);
    // Only a multiple selection: a group's own members keep their places.
    if (!CurrentDocument || !selection || !(selection->groupFlags & kGroupTemporary) ||
        CountGroupMembers(selection) < 2)
        return false;
    gDialog = SpaceAlignDialog{};
    gDialog.selection = selection;
    const intptr_t result = RunModalDialog(0, 0, SpaceAlignDialogProc, kSpaceAlignTemplate, 0);
    if (gDialog.snapshot != kNoHandle) {
        UseSnapshot();
        FreeItemGeometrySnapshot();
        gDialog.snapshot = kNoHandle;
    }
    gDialog.selection = nullptr;
    return result == sys::kIdOk;
}
