// The Line page of the Modify dialog: style, width, arrowheads, colours and
// shades, Suppress Printout, and the geometry: four values by line mode for
// a straight line, origin and size for a Bezier line or a group of lines,
// the alignment and offset of a line anchored in text.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "colour/colour_list.h"
#include "colour/colour_swatches.h"
#include "editing/frame_styles.h"
#include "editing/line_width.h"
#include "editing/measurements.h"
#include "editing/modify_dialog.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_caches.h"
#include "model/item_placement.h"
#include "model/line_drawing.h"
#include "platform/control_resources.h"
#include "platform/measurement.h"
#include "platform/menus.h"
#include "platform/resource_manager.h"
#include "system/menu/menu.h"
#include "text/anchored_items.h"
#include "ui/control_handlers.h"
#include "ui/framework.h"
#include "ui/list_control.h"
#include "ui/pending_error.h"

namespace {

constexpr std::int32_t kStyleLabel = 4, kStyle = 5, kWidthLabel = 6, kWidth = 7, kArrowLabel = 9, kArrows = 10,
                       kModeLabel = 11, kMode = 12, kAlignGroup = 13, kAscent = 15, kBaseline = 16, kOffsetLabel = 17,
                       kOffset = 18, kSlot0Label = 19, kAcross = 20, kSlot1Label = 21, kDown = 22, kFirstLabel = 23,
                       kFirst = 24, kSecondLabel = 25, kSecond = 26, kThirdLabel = 27, kThird = 28, kFourthLabel = 29,
                       kFourth = 30, kColourLabel = 33, kColour = 34, kShadeLabel = 35, kShade = 36,
                       kGapColourLabel = 40, kGapColour = 41, kGapShadeLabel = 42, kGapShade = 43, kSuppress = 45;
constexpr std::uint32_t kEventPageShown = 22, kEventPageRevert = 26;
constexpr std::int16_t kTexts = 500, kHairlineText = 327, kNoneText = 58;
constexpr std::int16_t kUnitLineWidth = 108;
constexpr std::int16_t kModeMenu = 85, kArrowMenu = 502;
constexpr std::int16_t kMessageLineTooShort = 78;
constexpr std::uint8_t kPlacementMoveCheck = 0, kPlacementTypedCheck = 3;
constexpr std::uint16_t kSuppressPrint = 0x0010;
constexpr std::uint8_t kArrowMask = 0x3C;
constexpr std::uint8_t kMixedStyle = 255;
// The labels of the four slots by mode (entries of list 500).
constexpr std::int16_t kModeLabels[4][4] = {{83, 84, 87, 88}, {83, 84, 91, 92}, {85, 86, 91, 92}, {87, 88, 91, 92}};

bool IsStraight(const ItemRecord* item) { return ShapeInMask(item->shape, kStraightLineMask); }
bool ToolDefault(const ItemRecord* item) { return IsToolDefaultItem(item) || IsToolDefaultItem(ModifyDialogItem()); }
void Enable(std::int32_t item, bool on) { SetControlState(item, on ? kControlEnabled : kControlDisabled); }
void Show(std::int32_t item, bool on) { SetControlState(item, on ? kControlEnabled : kControlHidden); }


std::uint16_t ChosenColour(std::int32_t popup) {
    std::int32_t row = -1;
    GetListSelection(popup, &row);
    ColorId id = 0;
    if (row < 0 || GetColorPopupItemId(popup, row, &id) != kFrameworkOk) return 0xFFFF;
    return id;
}

std::int32_t ChosenRow(std::int32_t popup) {
    std::int32_t row = -1;
    GetListSelection(popup, &row);
    return row;
}

bool StyleIsSimple() {
    const std::int32_t row = ChosenRow(kStyle);
    if (row < 0) return true;
    std::uint8_t simple = 0;
    std::int32_t length = 0;
    if (GetListRowData(kStyle, row, sizeof simple, &simple, &length) != kFrameworkOk || length < 1) return false;
    return simple != 0;
}

Fixed Gap(const ItemRecord* item) {
    Fixed v = 0;
    std::memcpy(&v, &item->frameExtra[2], sizeof v);
    return v;
}
std::uint16_t GapColour(const ItemRecord* item) {
    std::uint16_t v = 0;
    std::memcpy(&v, &item->frameExtra[0], sizeof v);
    return v;
}

struct LineShown {
    Fixed width = 0, shade = 0, gapShade = 0;
    std::uint16_t styleId = 0;
    std::uint8_t styleKind = 0;
    std::int32_t arrows = 0;  // -1 mixed
    std::uint16_t colour = 0, gapColour = 0;
    std::int16_t suppress = 0;
};

LineShown ValuesOf(const ItemRecord* m) {
    LineShown v;
    v.width = m->frameWidth;
    v.shade = static_cast<Fixed>(m->frameShade);
    v.gapShade = Gap(m);
    v.styleId = m->frameStyle;
    v.styleKind = m->frameKind;
    v.arrows = (m->lineFlags & kArrowMask) >> 2;
    v.colour = (m->lineFlags & kLineColorNone) ? kColorNone : m->frameColor;
    v.gapColour = (m->lineFlags & kGapColorNone) ? kColorNone : GapColour(m);
    v.suppress = (m->flags & kSuppressPrint) ? 1 : 0;
    return v;
}

LineShown Shown(ItemRecord* item) {
    GroupRecord* group = AsGroup(item);
    if (!group) return ValuesOf(item);
    const GroupMembers members(group);
    LineShown v;
    bool first = true;
    for (std::int16_t i = 0; i < members.Count(); ++i) {
        if (!members[i]) continue;
        const LineShown c = ValuesOf(members[i]);
        if (first) {
            v = c;
            first = false;
            continue;
        }
        if (c.width != v.width) v.width = kMixedValue;
        if (c.shade != v.shade) v.shade = kMixedValue;
        if (c.gapShade != v.gapShade) v.gapShade = kMixedValue;
        if (c.styleId != v.styleId || c.styleKind != v.styleKind) v.styleId = v.styleKind = kMixedStyle;
        if (c.arrows != v.arrows) v.arrows = -1;
        if (c.colour != v.colour) v.colour = kColorMixed;
        if (c.gapColour != v.gapColour) v.gapColour = kColorMixed;
        if (c.suppress != v.suppress) v.suppress = 2;
    }
    return v;
}

// The field formats of the four slots in a mode: the fourth is Last Down
// (vertical) in Endpoints and the Length (horizontal) otherwise; the third
// Last Across in Endpoints and the Angle otherwise.
void FormatModeFields(std::int16_t mode) {
    const PanePositionRanges range = GetPanePositionRanges();
    if (mode == 0) {
        SetFieldUnits(kThird, kUnitDocumentHorizontal, 0);
        SetFieldRange(kThird, range.acrossMinimum, range.acrossMaximum);
        SetFieldUnits(kFourth, kUnitDocumentVertical, 0);
        SetFieldRange(kFourth, range.downMinimum, range.downMaximum);
    } else {
        SetFieldUnits(kThird, kUnitDegrees, 11);
        SetFieldRange(kThird, IntToFixed(-360), IntToFixed(360));
        SetFieldUnits(kFourth, kUnitDocumentHorizontal, 0);
        SetFieldRange(kFourth, static_cast<std::int32_t>(0x80000001), 0x7FFFFFFF);
    }
}

void ShowMode(std::int16_t mode) {
    ItemRecord* item = ModifyScratchItem();
    FormatModeFields(mode);
    Fixed values[4] = {};
    GetLineValuesByMode(item, mode, values);
    const std::int32_t labels[4] = {kFirstLabel, kSecondLabel, kThirdLabel, kFourthLabel};
    const std::int32_t fields[4] = {kFirst, kSecond, kThird, kFourth};
    for (int i = 0; i < 4; ++i) {
        SetDialogItemText(labels[i], GetIndexedString(kTexts, kModeLabels[mode][i]).c_str());
        ShowPaneValue(fields[i], values[i]);
    }
}

std::int16_t CurrentMode(ItemRecord* item) { return item->anchorId != 0 ? 1 : GetLineMode(); }

// An arrowhead row: the picture its text names, black on the row's
// background (the highlight for the chosen row).
void DrawArrowheadCell(std::int32_t item, std::int32_t row, std::uintptr_t deviceContext, const sys::Rect* rect) {
    if (!deviceContext || !rect) return;
    const auto dc = static_cast<sys::DeviceContext>(deviceContext);
    std::int32_t selected = -1;
    GetListSelection(item, &selected);
    const sys::DrawObject back = sys::NewSolidBrush(
        sys::GetSystemColor(row == selected && row >= 0 ? sys::kColorHighlight : sys::kColorWindow));
    sys::FillRectWithBrush(dc, {rect->left, rect->top, rect->right, rect->bottom}, back);
    sys::DeleteDrawingObject(back);
    char text[32] = {};
    if (row < 0 || GetListRowText(item, row, sizeof text, text, nullptr) != kFrameworkOk) return;
    const sys::DrawObject picture = LoadBitmapFromResource(static_cast<std::int16_t>(std::atoi(text)));
    if (!picture) return;
    sys::BitmapInfo info;
    sys::GetBitmapInfo(picture, &info);
    const sys::DeviceContext memory = sys::NewMemoryContext(dc);
    const sys::DrawObject old = sys::SelectDrawingObject(memory, picture);
    const std::int32_t top = rect->top + ((rect->bottom - rect->top) - info.height) / 2;
    const std::int32_t width = std::min<std::int32_t>(info.width, rect->right - rect->left - 4);
    sys::TransferBlock(dc, rect->left + 2, top, width, info.height, memory, 0, 0, sys::kRopSourceAnd);
    sys::SelectDrawingObject(memory, old);
    sys::DeleteContext(memory);
    sys::DeleteDrawingObject(picture);
}

void CreateControls() {
    for (std::int32_t label : {kOffsetLabel, kSlot0Label, kSlot1Label, kFirstLabel, kSecondLabel, kThirdLabel,
                               kFourthLabel})
        CreateOwnerDrawStatic(label, kStaticMnemonic);
    CreatePopupControl(kStyle, kStyleLabel, 0, DrawStylePopupCell);
    CreateComboField(0, 0, 0, kUnitLineWidth, 0, IntToFixed(864), 0, kWidth, kWidthLabel, 0, nullptr);
    CreatePopupControl(kArrows, kArrowLabel, 0, DrawArrowheadCell);
    CreatePopupControl(kMode, kModeLabel, 0, nullptr);
    CreateRadioGroup(kAscent, kBaseline, 0);
    const PanePositionRanges range = GetPanePositionRanges();
    CreateEditField(kOffset, 0, 0, kUnitDocumentVertical, range.downMinimum, range.downMaximum, 0);
    CreateEditField(kAcross, 0, 0, kUnitDocumentHorizontal, range.acrossMinimum, range.acrossMaximum, 0);
    CreateEditField(kDown, 0, 0, kUnitDocumentVertical, range.downMinimum, range.downMaximum, 0);
    CreateEditField(kFirst, 0, 0, kUnitDocumentHorizontal, range.acrossMinimum, range.acrossMaximum, 0);
    ItemRecord* item = ModifyScratchItem();
    if (item && item->kind != kItemGroup && item->anchorId != 0 && !IsStraight(item)) {
        // An anchored line that is not straight has no origin: its Width,
        // Height and Angle move one slot down, labels, units and ranges.
        CreateEditField(kSecond, 0, 0, kUnitDocumentHorizontal, range.acrossMinimum, range.acrossMaximum, 0);
        CreateEditField(kThird, 0, 0, kUnitDocumentVertical, range.downMinimum, range.downMaximum, 0);
        CreateEditField(kFourth, 0, 11, kUnitDegrees, IntToFixed(-360), IntToFixed(360), 0);
        char text[256] = {};
        for (const auto& [to, from] : {std::pair{kFourthLabel, kThirdLabel}, std::pair{kThirdLabel, kSecondLabel},
                                       std::pair{kSecondLabel, kFirstLabel}}) {
            GetDialogItemText(from, text, sizeof text);
            SetDialogItemText(to, text);
        }
    } else {
        CreateEditField(kSecond, 0, 0, kUnitDocumentVertical, range.downMinimum, range.downMaximum, 0);
        CreateEditField(kThird, 0, 11, kUnitDegrees, IntToFixed(-360), IntToFixed(360), 0);
        if (item && (item->kind == kItemGroup || !IsStraight(item)))
            CreateEditField(kFourth, 0, 3, kUnitDegrees, IntToFixed(-75), IntToFixed(75), 0);
        else
            CreateEditField(kFourth, 0, 0, kUnitDocumentHorizontal, static_cast<std::int32_t>(0x80000001), 0x7FFFFFFF,
                            0);
    }
    CreatePopupControl(kColour, kColourLabel, 0, nullptr);
    CreatePopupControl(kGapColour, kGapColourLabel, 0, nullptr);
    CreateComboField(0, 0, 11, kUnitPercent, 0, kFixedOne, 0, kShade, kShadeLabel, 0, nullptr);
    CreateComboField(0, 0, 11, kUnitPercent, 0, kFixedOne, 0, kGapShade, kGapShadeLabel, 0, nullptr);
    CreateCheckBox(kSuppress, 0);
}

void InitialiseLists() {
    if (const sys::MenuHandle modes = LoadMenuResource(kModeMenu)) {
        const sys::MenuHandle inner = sys::GetSubMenu(modes, 0);
        FillPopupFromMenu(kMode, inner ? inner : modes, 0);
        sys::DestroyMenu(modes);
    }
    FillPaneShadePopup(kGapShade);
    FillPaneShadePopup(kShade);
    // The six arrowheads of menu 502, each row named by the picture it shows.
    if (const sys::MenuHandle arrows = LoadMenuResource(kArrowMenu)) {
        const sys::MenuHandle inner = sys::GetSubMenu(arrows, 0);
        FillPopupFromMenu(kArrows, inner ? inner : arrows, 0);
        sys::DestroyMenu(arrows);
    }
    for (int i = 0; i < kLineWidthListSize; ++i) {
        const Fixed width = GetLineWidthListEntry(i);
        char text[64] = {};
        if (width == 0) std::strncpy(text, GetIndexedString(kTexts, kHairlineText).c_str(), sizeof text - 1);
        else MeasurementToText(kUnitLineWidth, width, text);
        AddComboFieldRow(kWidth, text, width);
    }
    FillPaneColorPopup(kGapColour, true);
    FillPaneColorPopup(kColour, AllowsNoneColor(ModifyScratchItem()));
    FillLineStylePopup(kStyle, ModifyScratchItem());
}

ColorId ColourRowId(std::int32_t row) {
    ColorId id = 0;
    return GetColorPopupItemId(kColour, row, &id) == kFrameworkOk ? id : 0xFFFF;
}

// Where the colour list's colours start: after the "Mixed Colors" row that
// a group of lines of different colours shows first.
std::int32_t FirstColourRow() { return ColourRowId(0) == kColorMixed ? 1 : 0; }

bool ColourListStartsWithNone() { return ColourRowId(FirstColourRow()) == kColorNone; }

void StyleChanged() {
    const std::int32_t row = ChosenRow(kStyle);
    const bool simple = StyleIsSimple();
    const bool styled = row >= 0 && !simple;
    Enable(kGapColourLabel, styled);
    Enable(kGapColour, styled);
    if (ColourListStartsWithNone() && styled) {
        // A dashed line is drawn in a colour: None gives way to Black.
        DeleteListRow(kColour, FirstColourRow());
        SelectColorRow(kColour, 1);
        UpdateShadeForColor(kColour, kShade);
    } else if (!ColourListStartsWithNone() && row >= 0 && simple) {
        // No style chosen (lines of different styles) leaves the list as it is.
        AppendColorPopupRow(kColour, FirstColourRow() == 0 ? kPositionFirst : 1, GetCurrentColorList(), kColorNone, 0,
                            GetIndexedString(kTexts, kNoneText).c_str());
    }
    UpdateShadeForColor(kGapColour, kGapShade);
}

// Set while the page itself chooses the mode row, which is no user's choice.
bool gChoosingMode = false;

void ChooseModeRow(std::int16_t mode) {
    gChoosingMode = true;
    SelectListRow(kMode, mode);
    gChoosingMode = false;
}

void Load() {
    ItemRecord* item = ModifyScratchItem();
    if (!item) return;
    const bool group = item->kind == kItemGroup;
    const bool toolDefault = ToolDefault(item);
    const bool anchored = item->anchorId != 0;
    const LineShown v = Shown(item);
    // Fields the item does not use read as empty, not as an improper 0.
    for (std::int32_t id : {kOffset, kAcross, kDown, kFirst, kSecond, kThird, kFourth}) ShowPaneValue(id, kMixedValue);
    SetCheckBoxValue(kSuppress, v.suppress);
    if (!anchored) {
        for (std::int32_t id : {kAlignGroup, kAscent, kBaseline, kOffsetLabel, kOffset}) Show(id, false);
    } else {
        for (std::int32_t id : {kModeLabel, kMode, kSlot0Label, kAcross, kSlot1Label, kDown}) Show(id, false);
    }
    if (toolDefault) {
        for (std::int32_t id = kSlot0Label; id <= kFourth; ++id) Enable(id, false);
        Enable(kMode, false);
    }
    if (!anchored && (!IsStraight(item) || group || toolDefault)) {
        Show(kModeLabel, false);
        Show(kMode, false);
        if (!toolDefault) {
            FixedRect rect{};
            FixedPoint origin{};
            GetItemRulerOrigin(item, &rect, &origin);
            ShowPaneValue(kAcross, origin.h);
            ShowPaneValue(kDown, origin.v);
            ShowPaneValue(kFirst, rect.right - rect.left);
            ShowPaneValue(kSecond, rect.bottom - rect.top);
            ShowPaneValue(kThird, GetItemEffectiveAngle(item));
            ShowPaneValue(kFourth, item->skew);
        }
        if (group) {
            Enable(kFirst, false);
            Enable(kSecond, false);
            Show(kFourthLabel, false);
            Show(kFourth, false);
        }
    } else {
        const int hidden = !anchored ? 4 : IsStraight(item) ? 8 : 6;
        for (int i = 0; i < hidden; ++i) Show(kSlot0Label + i, false);
        if (!anchored) {
            ChooseModeRow(GetLineMode());
            ShowMode(GetLineMode());
        } else {
            SetRadioGroupValue((item->itemFlags & kAnchorAscent) ? kAscent : kBaseline);
            ShowPaneValue(kOffset, -item->anchorOffset);
            if (IsStraight(item)) {
                ChooseModeRow(1);
                ShowMode(1);
            }
            if (!IsStraight(item)) {
                FixedRect rect{};
                FixedPoint origin{};
                GetItemRulerOrigin(item, &rect, &origin);
                ShowPaneValue(kSecond, rect.right - rect.left);
                ShowPaneValue(kThird, rect.bottom - rect.top);
                ShowPaneValue(kFourth, GetItemEffectiveAngle(item));
            }
        }
    }
    ShowPaneComboValue(kGapShade, v.gapShade);
    SelectColorRow(kGapColour, v.gapColour);
    ShowPaneComboValue(kShade, v.shade);
    SelectColorRow(kColour, v.colour);
    SelectListRow(kArrows, v.arrows);
    if (v.width == 0) SetComboFieldValue(kWidth, nullptr, 0, 0);
    else ShowPaneComboValue(kWidth, v.width);
    SelectStyleRow(kStyle, v.styleId, v.styleKind);
    Enable(kGapColourLabel, ChosenRow(kStyle) >= 0 && !StyleIsSimple());
    Enable(kGapColour, ChosenRow(kStyle) >= 0 && !StyleIsSimple());
    UpdateShadeForColor(kColour, kShade);
    UpdateShadeForColor(kGapColour, kGapShade);
    if (ModifyFocusField() == kShade) SetControlFocus(kShade, 0);
}

void ModeChanged() {
    const std::int32_t row = ChosenRow(kMode);
    ItemRecord* item = ModifyScratchItem();
    if (row < 0 || !item || gChoosingMode) return;
    const std::int16_t old = CurrentMode(item);
    if (row == old) return;  // the mode stays: nothing to check or show
    // The page is checked as OK checks it, the old mode's values going into
    // the scratch line with the placement rules; a refusal (shown to the
    // user) keeps the old mode and its values.
    std::int32_t refused = 0;
    if (ValidateCurrentDialog(&refused) != kFrameworkOk || refused) {
        ChooseModeRow(old);
        return;
    }
    const auto mode = static_cast<std::int16_t>(row);
    if (item->anchorId == 0) SetLineMode(mode);
    ShowMode(mode);
}

std::int16_t CheckPlacement(ItemRecord* item, std::uint8_t kind) {
    PlacementCheck check{};
    BeginPlacementCheck(item, kind, &check, nullptr);
    const std::uint16_t result = CheckItemPlacement(item, &check, true);
    EndPlacementCheck(&check);
    return static_cast<std::int16_t>(result);
}

}  // namespace

std::int16_t CheckLinePlacement(ItemRecord* item, std::int32_t lengthControl, std::int32_t widthControl,
                                std::int32_t* outControl) {
    InvalidateItemCaches(item, 0x1FF);
    const std::uint16_t result = static_cast<std::uint16_t>(CheckPlacement(item, kPlacementMoveCheck));
    if (result == 0) return 0;
    const std::uint8_t code = PlacementMessage(result);
    // The mode the line is edited in: an anchored line's is First Point
    // whatever mode is remembered for lines that are not anchored.
    if (code == kMessageLineTooShort && CurrentMode(item) != 0) {
        // "Line must be at least ^ long." names 1 pt in the horizontal measure.
        SetMessageParams(kUnitDocumentHorizontal, 0, kFixedOne, 0, 0);
        *outControl = lengthControl;
    } else {
        *outControl = widthControl;
    }
    return code;
}

std::int16_t ApplyLineGeometry(ItemRecord* item, std::int32_t* outControl) {
    if (ToolDefault(item)) return 0;
    const bool anchored = item->anchorId != 0;
    if (anchored) {
        std::int32_t checked = 0;
        if (GetRadioGroupValue(kAscent, &checked) == kFrameworkOk && checked != 0 &&
            (checked == kAscent) != ((item->itemFlags & kAnchorAscent) != 0)) {
            item->itemFlags ^= kAnchorAscent;
            NoteModifyChange(kModifyGeometry);
        }
        const std::int32_t offset = ReadPaneValue(kOffset);
        if (offset != kMixedValue && offset != -item->anchorOffset) {
            item->anchorOffset = -offset;
            NoteModifyChange(kModifyGeometry);
        }
    }
    if (item->kind == kItemGroup || !IsStraight(item)) {
        FixedRect rect{};
        FixedPoint origin{};
        GetItemRulerOrigin(item, &rect, &origin);
        const auto or_ = [](std::int32_t v, Fixed fallback) { return v == kMixedValue ? fallback : v; };
        const FixedPoint at = anchored ? origin
                                       : FixedPoint{or_(ReadPaneValue(kDown), origin.v), or_(ReadPaneValue(kAcross), origin.h)};
        const FixedPoint size{or_(ReadPaneValue(anchored ? kThird : kSecond), rect.bottom - rect.top),
                              or_(ReadPaneValue(anchored ? kSecond : kFirst), rect.right - rect.left)};
        bool moved = false, resized = false;
        SetItemOriginAndSize(item, at, size, &moved, &resized);
        if (moved || resized) NoteModifyChange(kModifyContentShape);
        if (moved) NoteModifyChange(kModifyPosition);
        if (resized) NoteModifyChange(kModifyGeometry);
        if (outControl) {
            InvalidateItemCaches(item, 0x1FF);
            const std::uint16_t result = static_cast<std::uint16_t>(CheckPlacement(item, kPlacementTypedCheck));
            if (result != 0) {
                const std::uint8_t code = PlacementMessage(result), side = PlacementSide(result);
                std::int32_t control = kAcross;
                if (code == 38 || code == 39)
                    control = side == kSideTop ? kDown : side == kSideRight ? kFirst : side == kSideBottom ? kSecond : kAcross;
                else if (code == 43 || code == 44)
                    control = side == kSideTop || side == kSideBottom ? kSecond : kFirst;
                *outControl = control;
                return code;
            }
        }
        Fixed angle = ReadPaneValue(anchored ? kFourth : kThird);
        if (angle != kMixedValue && SetItemAngleAboutCentre(item, &angle)) {
            NoteModifyChange(kModifyGeometry);
            if (outControl) {
                const std::uint16_t result = static_cast<std::uint16_t>(CheckPlacement(item, kPlacementTypedCheck));
                if (result != 0) return *outControl = anchored ? kFourth : kThird, PlacementMessage(result);
            }
        }
        return 0;
    }
    Fixed values[4] = {ReadPaneValue(kFirst), ReadPaneValue(kSecond), ReadPaneValue(kThird), ReadPaneValue(kFourth)};
    for (Fixed& value : values)
        if (value == kMixedValue) return 0;
    if (LineValuesByMode(item, CurrentMode(item), values, true)) {
        NoteModifyChange(kModifyPosition | kModifyContentShape);
        if (outControl) return CheckLinePlacement(item, kFourth, kFirst, outControl);
    }
    return 0;
}

std::int16_t ApplyLineShape(ItemRecord* item, std::int32_t* outControl) {
    const bool toolDefault = ToolDefault(item);
    ItemRecord* whole = outControl ? ModifyScratchItem() : ModifyDialogItem();
    const bool group = whole && whole->kind == kItemGroup;
    if (!toolDefault && !IsStraight(item) && !group && item->anchorId == 0) {
        const std::int32_t skew = ReadPaneValue(kFourth);
        if (skew != kMixedValue && skew != item->skew) {
            item->skew = skew;
            NoteModifyChange(kModifyGeometry);
            if (outControl) {
                InvalidateItemCaches(item, 0x1FF);
                const std::uint16_t result = static_cast<std::uint16_t>(CheckPlacement(item, kPlacementTypedCheck));
                if (result != 0) return *outControl = kAcross, PlacementMessage(result);
            }
        }
    }
    bool changed = false;
    const std::int32_t arrows = ChosenRow(kArrows);
    if (arrows >= 0 && arrows != ((item->lineFlags & kArrowMask) >> 2)) {
        item->lineFlags = static_cast<std::uint8_t>((item->lineFlags & ~kArrowMask) | (arrows << 2));
        NoteModifyChange(kModifyGeometry | kModifyContentShape);
        changed = true;
    }
    const std::int32_t width = ReadPaneComboValue(kWidth);
    if (width != kMixedValue && width != item->frameWidth) {
        item->frameWidth = width;
        NoteModifyChange(kModifyGeometry | kModifyContentShape);
        changed = true;
    }
    if (outControl && !toolDefault && changed) return CheckLinePlacement(item, kFourth, kFirst, outControl);
    return 0;
}

void ApplyLineStyle(ItemRecord* item) {
    const auto colourInto = [&](std::uint16_t chosen, std::uint8_t noneBit, auto get, auto set) {
        if (chosen == 0xFFFF || chosen == kColorMixed) return;
        const bool none = chosen == kColorNone;
        if (none != ((item->lineFlags & noneBit) != 0) || (!none && get() != chosen)) {
            item->lineFlags = static_cast<std::uint8_t>(none ? item->lineFlags | noneBit : item->lineFlags & ~noneBit);
            set(none ? 0 : chosen);
            NoteModifyChange(kModifyAppearance);
        }
    };
    colourInto(ChosenColour(kColour), kLineColorNone, [&] { return item->frameColor; },
               [&](std::uint16_t c) { item->frameColor = c; });
    const std::int32_t shade = ReadPaneComboValue(kShade);
    if (shade != kMixedValue && static_cast<std::uint32_t>(shade) != item->frameShade) {
        item->frameShade = static_cast<std::uint32_t>(shade);
        NoteModifyChange(kModifyAppearance);
    }
    colourInto(ChosenColour(kGapColour), kGapColorNone, [&] { return GapColour(item); },
               [&](std::uint16_t c) { std::memcpy(&item->frameExtra[0], &c, sizeof c); });
    const std::int32_t gapShade = ReadPaneComboValue(kGapShade);
    if (gapShade != kMixedValue && gapShade != Gap(item)) {
        std::memcpy(&item->frameExtra[2], &gapShade, sizeof gapShade);
        NoteModifyChange(kModifyAppearance);
    }
    const std::int32_t row = ChosenRow(kStyle);
    std::int32_t code = 0;
    if (row >= 0 && GetListRowValue(kStyle, row, &code) == kFrameworkOk && (code & 0xFFFF) != kMixedStyle) {
        std::uint16_t number = 0;
        std::uint8_t kind = 0;
        FrameStyleFromValue(static_cast<std::uint16_t>(code), &number, &kind);
        if (number != item->frameStyle || kind != item->frameKind) {
            item->frameStyle = number;
            item->frameKind = kind;
            if ((item->lineFlags & kLineColorNone) && number != 0) {
                // A patterned line is drawn in a colour.
                item->lineFlags = static_cast<std::uint8_t>(item->lineFlags & ~kLineColorNone);
                item->frameColor = 1;
            }
            NoteModifyChange(kModifyFrameGeometry | kModifyGeometry);
        }
    }
    std::int16_t suppress = 2;
    GetCheckBoxValue(kSuppress, &suppress);
    if (suppress == 0 || suppress == 1)
        item->flags = static_cast<std::uint16_t>(suppress ? item->flags | kSuppressPrint : item->flags & ~kSuppressPrint);
}

void LinePaneProc(DialogEventRecord* event) {
    if (HandlePaneAcceptEvents(event, ApplyLineGeometry, ApplyLineShape, ApplyLineStyle)) return;
    event->result = kEventHandled;
    switch (event->event) {
        case kEventTemplateQuery:
            reinterpret_cast<TemplateQueryAnswer*>(event->data1)->templateId = kLinePaneTemplate;
            return;
        case kEventCreateControls: CreateControls(); return;
        case kEventInitialise: InitialiseLists(); return;
        case kEventPageShown:
        case kEventPageRevert: Load(); return;
        case kEventItemChanged:
        case kEventItemHit:
            switch (event->item) {
                case kStyle: StyleChanged(); break;
                case kMode:
                    if (event->event == kEventItemHit && event->data1 == kHitSelectionChanged) ModeChanged();
                    break;
                case kColour: UpdateShadeForColor(kColour, kShade); break;
                case kGapColour: UpdateShadeForColor(kGapColour, kGapShade); break;
                case kAscent: Enable(kOffsetLabel, false), Enable(kOffset, false); break;
                case kBaseline: Enable(kOffsetLabel, true), Enable(kOffset, true); break;
                default: break;
            }
            event->result = kEventNotHandled;
            return;
        default: event->result = kEventNotHandled; return;
    }
}
