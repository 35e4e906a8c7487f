// The Box page of the Modify dialog: position (or, anchored in text, the
// alignment and offset), size, angle, skew, corner radius, the box colour
// and shade, the two-colour blend and Suppress Printout.
#include <cstdlib>
#include <cstring>
#include <string>

#include "colour/blends.h"
#include "colour/colour_swatches.h"
#include "editing/measurements.h"
#include "editing/modify_dialog.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_caches.h"
#include "model/item_outline.h"
#include "model/item_placement.h"
#include "model/tagged_data.h"
#include "platform/measurement.h"
#include "platform/memory.h"
#include "platform/menus.h"
#include "platform/resource_manager.h"
#include "print/item_drawing.h"
#include "system/menu/menu.h"
#include "text/anchored_items.h"
#include "ui/control_handlers.h"
#include "ui/list_control.h"
#include "ui/pending_error.h"

namespace {

constexpr std::int32_t kAlignGroup = 4, kAscent = 6, kBaseline = 7, kAcrossLabel = 8, kAcross = 9, kOffsetLabel = 10,
                       kDownLabel = 11, kDown = 12, kWidthLabel = 13, kWidth = 14, kHeightLabel = 15, kHeight = 16,
                       kAngleLabel = 17, kAngle = 18, kSkewLabel = 19, kSkew = 20, kRadiusLabel = 21, kRadius = 22,
                       kBoxGroup = 23, kColourLabel = 25, kColour = 26, kShadeLabel = 27, kShade = 28,
                       kStyleLabel = 32, kStyle = 33, kBlendAngleLabel = 34, kBlendAngle = 35,
                       kSecondColourLabel = 37, kSecondColour = 38, kSecondShadeLabel = 39, kSecondShade = 40,
                       kSuppress = 42;
constexpr std::uint32_t kEventPageShown = 22, kEventPageRevert = 26;
constexpr std::int16_t kTexts = 500, kGroupText = 80, kSolidText = 462, kMixedFillsText = 316;
constexpr std::int16_t kMessageAtLeast = 28, kMessageTooSmall = 43;
constexpr std::int16_t kBlendAngleMenu = 144;
constexpr std::uint16_t kBoxNone = 0x0001;       // flag word: no box colour
constexpr std::uint16_t kSuppressPrint = 0x0010;  // flag word: left out of printing
constexpr std::uint8_t kLineNone = 0x01;          // a line's flag byte: no line colour
constexpr std::uint8_t kPlacementTypedCheck = 3, kPlacementTurnCheck = 2;

bool IsLine(const ItemRecord* item) { return ShapeInMask(item->shape, kLineShapeMask); }
bool IsCornered(const ItemRecord* item) { return item->shape >= kShapeRectangle && item->shape <= kShapeBevelledRect; }

std::int32_t ReadField(std::int32_t item) { return ReadPaneValue(item); }
std::int32_t ReadCombo(std::int32_t item) { return ReadPaneComboValue(item); }


std::uint16_t ChosenColour(std::int32_t popup) {
    std::int32_t row = -1;
    GetListSelection(popup, &row);
    ColorId id = 0;
    if (row < 0 || GetColorPopupItemId(popup, row, &id) != kFrameworkOk) return 0xFFFF;
    return id;
}

void Show(std::int32_t item, bool shown) { SetControlState(item, shown ? kControlEnabled : kControlHidden); }
void Enable(std::int32_t item, bool enabled) { SetControlState(item, enabled ? kControlEnabled : kControlDisabled); }

std::uint16_t IdOf(std::int16_t id) {
    return id == -3 ? kColorNone : id == -2 ? kColorMixed : static_cast<std::uint16_t>(id);
}

struct FillShown {
    std::uint16_t colour = 0, blendColour = 0;
    Fixed shade = 0, blendShade = 0, angle = 0;
    std::uint16_t style = 0;
    std::int16_t suppress = 0;
};

FillShown FillValuesOf(ItemRecord* item) {
    FillShown v;
    std::int16_t colour = 0, second = 0, style = 0;
    GetItemBackgroundColors(item, &colour, &v.shade, &v.angle, &second, &v.blendShade, &style);
    v.colour = IdOf(colour);
    v.blendColour = IdOf(second);
    v.style = style < 0 ? 0xFFFF : static_cast<std::uint16_t>(style);
    v.suppress = (item->flags & kSuppressPrint) ? 1 : 0;
    return v;
}

// A group's values: its boxes' fills and its lines' own colours, each
// difference making that value mixed.
FillShown GroupFillValues(GroupRecord* group) {
    const GroupMembers members(group);
    FillShown start;
    bool found = false;
    for (std::int16_t i = 0; i < members.Count() && !found; ++i)
        if (members[i] && !IsLine(members[i])) start = FillValuesOf(members[i]), found = true;
    FillShown v = start;
    bool first = !found;
    for (std::int16_t i = 0; i < members.Count(); ++i) {
        ItemRecord* m = members[i];
        if (!m) continue;
        std::uint16_t colour;
        Fixed shade;
        if (IsLine(m)) {
            colour = (m->lineFlags & kLineNone) ? kColorNone : m->frameColor;
            shade = static_cast<Fixed>(m->frameShade);
        } else {
            const FillShown c = FillValuesOf(m);
            colour = c.colour;
            shade = c.shade;
            if (c.style != start.style) v.style = 0xFFFF;
            if (c.blendColour != start.blendColour) v.blendColour = kColorMixed;
            if (c.blendShade != start.blendShade) v.blendShade = kMixedFixed;
            if (c.angle != start.angle) v.angle = kMixedFixed;
        }
        if (first) {
            // A group of lines only: the first line sets the start.
            start.colour = v.colour = colour;
            start.shade = v.shade = shade;
            start.suppress = v.suppress = (m->flags & kSuppressPrint) ? 1 : 0;
            first = false;
        }
        if (colour != start.colour) v.colour = kColorMixed;
        if (shade != start.shade) v.shade = kMixedFixed;
        if (((m->flags & kSuppressPrint) ? 1 : 0) != start.suppress) v.suppress = 2;
    }
    return v;
}

void CreateControls() {
    ItemRecord* item = ModifyScratchItem();
    const bool toolDefault = IsToolDefaultItem(item) || IsToolDefaultItem(ModifyDialogItem());
    CreateOwnerDrawStatic(kAcrossLabel, kStaticMnemonic);
    CreateOwnerDrawStatic(kDownLabel, kStaticMnemonic);
    if (!toolDefault && CurrentDocument) {
        const Fixed pageHeight = CurrentDocument->settings.pageSize[1];
        const PanePositionRanges range = GetPanePositionRanges();
        CreateEditField(kAcross, 0, 0, kUnitDocumentHorizontal, range.acrossMinimum, range.acrossMaximum, 0);
        CreateEditField(kDown, 0, 0, kUnitDocumentVertical, range.downMinimum, range.downMaximum, 0);
        CreateEditField(kWidth, 0, 0, kUnitDocumentHorizontal, 0, IntToFixed(3456), 0);
        CreateEditField(kHeight, 0, 0, kUnitDocumentVertical, 0, pageHeight, 0);
    }
    CreateEditField(kAngle, 0, 7, kUnitDegrees, IntToFixed(-360), IntToFixed(360), 0);
    CreateEditField(kSkew, 0, 7, kUnitDegrees, IntToFixed(-75), IntToFixed(75), 0);
    CreateEditField(kRadius, 0, 0, kUnitDocumentHorizontal, 0, IntToFixed(144), 0);
    CreateCheckBox(kSuppress, 0);
    CreateRadioGroup(kAscent, kBaseline, 0);
    CreatePopupControl(kStyle, kStyleLabel, 0, nullptr);
    CreateComboField(0, 0, 7, kUnitDegrees, IntToFixed(-360), IntToFixed(360), 0, kBlendAngle, kBlendAngleLabel, 0,
                     nullptr);
    CreatePopupControl(kColour, kColourLabel, 0, nullptr);
    CreatePopupControl(kSecondColour, kSecondColourLabel, 0, nullptr);
    CreateComboField(0, 0, 11, kUnitPercent, 0, kFixedOne, 0, kShade, kShadeLabel, 0, nullptr);
    CreateComboField(0, 0, 11, kUnitPercent, 0, kFixedOne, 0, kSecondShade, kSecondShadeLabel, 0, nullptr);
}

// The blend angles of menu 144, each row worth the degrees its text names.
void FillBlendAngles() {
    const sys::MenuHandle menu = LoadMenuResource(kBlendAngleMenu);
    if (!menu) return;
    const sys::MenuHandle inner = sys::GetSubMenu(menu, 0) ? sys::GetSubMenu(menu, 0) : menu;
    for (int i = 0; i < sys::GetMenuItemCount(inner); ++i) {
        const std::string label = sys::GetMenuString(inner, static_cast<std::uint32_t>(i), sys::kMenuByPosition);
        AddComboFieldRow(kBlendAngle, label.c_str(), IntToFixed(std::atoi(label.c_str())));
    }
    sys::DestroyMenu(menu);
}

void InitialiseLists() {
    FillBlendAngles();
    FillPaneShadePopup(kShade);
    FillPaneShadePopup(kSecondShade);
    FillBlendStylePopup(kStyle);
    FillPaneColorPopup(kSecondColour, false);
    FillPaneColorPopup(kColour, AllowsNoneColor(ModifyScratchItem()));
}

void ColourChanged();

std::uint16_t RowStyle(std::int32_t popup, std::int32_t row);

void StyleChanged() {
    std::int32_t row = -1;
    GetListSelection(kStyle, &row);
    // Solid is the first row unless "Mixed Fills" stands above it; neither
    // has blend values to set.
    const std::uint16_t style = row >= 0 ? RowStyle(kStyle, row) : 0;
    const bool on = IsPaneControlEnabled(kStyle) && style != 0 && style < 0xFFFE;
    for (std::int32_t item : {kBlendAngleLabel, kBlendAngle, kSecondColourLabel, kSecondColour}) Enable(item, on);
    UpdateShadeForColor(kSecondColour, kSecondShade);
}

void ColourChanged() {
    const std::uint16_t id = UpdateShadeForColor(kColour, kShade);
    ItemRecord* item = ModifyScratchItem();
    if (!item || item->kind == kItemGroup) return;
    Enable(kStyle, IsPaneControlEnabled(kColour) && id != kColorNone && !IsToolDefaultItem(item));
    StyleChanged();
}

void Load() {
    ItemRecord* item = ModifyScratchItem();
    if (!item) return;
    const bool group = item->kind == kItemGroup;
    const bool toolDefault = IsToolDefaultItem(item) || IsToolDefaultItem(ModifyDialogItem());
    if (group || toolDefault) Show(kSkewLabel, false), Show(kSkew, false);
    if (toolDefault)
        for (std::int32_t id : {kAcrossLabel, kAcross, kDownLabel, kDown, kWidthLabel, kWidth,
                                kHeightLabel, kHeight, kAngleLabel, kAngle, kStyleLabel, kStyle, kBlendAngleLabel,
                                kBlendAngle, kSecondColourLabel, kSecondColour, kSecondShadeLabel, kSecondShade})
            Enable(id, false);
    const bool anchored = item->anchorId != 0;
    const bool ascent = (item->itemFlags & kAnchorAscent) != 0;
    // Fields the item does not use read as empty, not as an improper 0.
    for (std::int32_t id : {kAcross, kDown, kWidth, kHeight, kAngle, kSkew, kRadius}) ShowPaneValue(id, kMixedValue);
    if (!anchored) {
        for (std::int32_t id : {kAlignGroup, kAscent, kBaseline, kOffsetLabel}) Show(id, false);
    } else {
        for (std::int32_t id : {kAcrossLabel, kAcross, kDownLabel}) Show(id, false);
        Enable(kOffsetLabel, !ascent);
        Enable(kDown, !ascent);
    }
    if (!group && IsCornered(item)) {
        ShowPaneValue(kRadius, item->cornerRadius / 2);
    } else {
        Show(kRadiusLabel, false);
        Show(kRadius, false);
    }
    if (!toolDefault) {
        FixedRect rect{};
        FixedPoint origin{};
        GetItemRulerOrigin(item, &rect, &origin);
        if (!anchored) {
            ShowPaneValue(kAcross, origin.h);
            ShowPaneValue(kDown, origin.v);
        } else {
            SetRadioGroupValue(ascent ? kAscent : kBaseline);
            ShowPaneValue(kDown, -item->anchorOffset);
        }
        ShowPaneValue(kAngle, GetItemEffectiveAngle(item));
        ShowPaneValue(kWidth, rect.right - rect.left);
        ShowPaneValue(kHeight, rect.bottom - rect.top);
        ShowPaneValue(kSkew, item->skew);
    }
    const FillShown v = group ? GroupFillValues(static_cast<GroupRecord*>(item)) : FillValuesOf(item);
    SetCheckBoxValue(kSuppress, v.suppress);
    ShowPaneComboValue(kSecondShade, v.blendShade);
    SelectColorRow(kSecondColour, v.blendColour);
    ShowPaneComboValue(kBlendAngle, v.angle);
    SelectBlendStyleRow(kStyle, v.style);
    ShowPaneComboValue(kShade, v.shade);
    SelectColorRow(kColour, v.colour);
    if (!toolDefault) {
        Fixed width = 0, height = 0;
        GetMinimumBoxSize(item, 0, &width, &height);
        SetFieldRange(kWidth, width, IntToFixed(3456));
        if (CurrentDocument) SetFieldRange(kHeight, height, CurrentDocument->settings.pageSize[1]);
    }
    ColourChanged();
}

BoxFillValues ReadFillControls(ItemRecord* item) {
    BoxFillValues v;
    if (item->anchorId != 0) {
        std::int32_t checked = 0;
        if (GetRadioGroupValue(kAscent, &checked) == kFrameworkOk) v.ascent = checked == kAscent ? 1 : 0;
        v.offset = ReadField(kDown);
    }
    // The radius field is there for a single box with corners.
    ItemRecord* whole = ModifyScratchItem();
    if (whole && whole->kind != kItemGroup && IsCornered(whole)) v.radius = ReadField(kRadius);
    v.colour = ChosenColour(kColour);
    v.shade = ReadCombo(kShade);
    std::int32_t row = -1;
    GetListSelection(kStyle, &row);
    if (row >= 0) {
        BlendStyleEntry entry{};
        std::int32_t length = 0;
        if (GetListRowData(kStyle, row, sizeof entry, &entry, &length) == kFrameworkOk) {
            v.styleChosen = true;
            v.styleCreator = entry.creator;
            v.style = entry.styleId;
            v.styleValue1 = entry.extra1;
            v.styleValue2 = entry.extra2;
        }
    }
    v.secondColour = ChosenColour(kSecondColour);
    v.secondShade = ReadCombo(kSecondShade);
    v.angle = ReadCombo(kBlendAngle);
    std::int16_t suppress = 2;
    GetCheckBoxValue(kSuppress, &suppress);
    v.suppress = suppress;
    return v;
}

// The control a placement refusal of the typed geometry belongs to.
std::int32_t ControlForPlacement(std::uint16_t result, bool group) {
    const std::uint8_t code = PlacementMessage(result), side = PlacementSide(result);
    switch (code) {
        case 28: case 43: case 44: case 172: return side == kSideTop || side == kSideBottom ? kHeight : kWidth;
        case 38: case 39:
            if (side == kSideTop) return kDown;
            if (side == kSideRight) return group ? kAcross : kWidth;
            if (side == kSideBottom) return group ? kDown : kHeight;
            return kAcross;
        default: return kAcross;
    }
}

std::uint16_t CheckPlacement(ItemRecord* item, std::uint8_t kind) {
    PlacementCheck check{};
    BeginPlacementCheck(item, kind, &check, nullptr);
    const std::uint16_t result = CheckItemPlacement(item, &check, true);
    EndPlacementCheck(&check);
    return result;
}

}  // namespace

std::int16_t ApplyBoxGeometry(ItemRecord* item, std::int32_t* outControl) {
    if (IsToolDefaultItem(item)) return 0;
    const std::int32_t across = ReadField(kAcross), down = ReadField(kDown);
    const std::int32_t width = ReadField(kWidth), height = ReadField(kHeight);
    FixedRect rect{};
    FixedPoint origin{};
    GetItemRulerOrigin(item, &rect, &origin);
    const FixedPoint typed{item->anchorId != 0 ? origin.v : (down == kMixedValue ? origin.v : down),
                           across == kMixedValue ? origin.h : across};
    const FixedPoint size{height == kMixedValue ? rect.bottom - rect.top : height,
                          width == kMixedValue ? rect.right - rect.left : width};
    bool moved = false, resized = false;
    SetItemOriginAndSize(item, typed, size, &moved, &resized);
    if (moved || resized) NoteModifyChange(kModifyContentShape);
    if (moved) NoteModifyChange(kModifyPosition);
    if (resized) NoteModifyChange(kModifyGeometry);
    const bool group = item->kind == kItemGroup;
    if (outControl) {
        InvalidateItemCaches(item, 0x1FF);
        const std::uint16_t result = CheckPlacement(item, kPlacementTypedCheck);
        if (result != 0) {
            *outControl = ControlForPlacement(result, group);
            const std::uint8_t code = PlacementMessage(result);
            // "Value must be at least ^." names 0 in the measure of the field it goes to.
            if (code == kMessageAtLeast)
                SetMessageParams(*outControl == kHeight ? kUnitDocumentVertical : kUnitDocumentHorizontal, 0, 0, 0, 0);
            return code;
        }
        if (!group) {
            InvalidateItemCaches(item, 0x1FF);
            FixedRect now{};
            GetItemShapeRect(item, &now, false);
            Fixed minimumWidth = 0, minimumHeight = 0;
            GetMinimumBoxSize(item, 0, &minimumWidth, &minimumHeight);
            if (now.right - now.left < minimumWidth) return *outControl = kWidth, kMessageTooSmall;
            if (now.bottom - now.top < minimumHeight) return *outControl = kHeight, kMessageTooSmall;
        }
    }
    Fixed angle = ReadField(kAngle);
    if (angle == kMixedValue) return 0;
    if (SetItemAngleAboutCentre(item, &angle)) {
        NoteModifyChange(kModifyGeometry);
        if (outControl) {
            const std::uint16_t result = CheckPlacement(item, kPlacementTurnCheck);
            if (result != 0) return *outControl = kAngle, PlacementMessage(result);
        }
    }
    return 0;
}

std::int16_t ApplyBoxSkew(ItemRecord* item, std::int32_t* outControl) {
    if (IsToolDefaultItem(item)) return 0;
    // A group's members keep their own skew: the field is hidden for a group.
    ItemRecord* whole = outControl ? ModifyScratchItem() : ModifyDialogItem();
    if (whole && whole->kind == kItemGroup) return 0;
    const std::int32_t skew = ReadField(kSkew);
    if (skew == kMixedValue || skew == item->skew) return 0;
    item->skew = skew;
    NoteModifyChange(kModifyGeometry);
    if (outControl) {
        InvalidateItemCaches(item, 0x1FF);
        const std::uint16_t result = CheckPlacement(item, kPlacementTurnCheck);
        if (result != 0) return *outControl = kSkew, PlacementMessage(result);
    }
    return 0;
}

void ApplyBoxFill(ItemRecord* item) { ApplyBoxFillValues(item, ReadFillControls(item)); }

void ApplyBoxFillValues(ItemRecord* item, const BoxFillValues& v) {
    const bool line = IsLine(item);
    if (item->anchorId != 0) {
        const bool ascent = (item->itemFlags & kAnchorAscent) != 0;
        if (v.ascent >= 0 && (v.ascent == 1) != ascent) {
            item->itemFlags ^= kAnchorAscent;
            NoteModifyChange(kModifyGeometry);
        }
        if (v.offset != kMixedValue && v.offset != -item->anchorOffset) {
            item->anchorOffset = -v.offset;
            NoteModifyChange(kModifyGeometry);
        }
    }
    if (IsCornered(item) && v.radius != kMixedValue && 2 * v.radius != item->cornerRadius) {
        if (item->shape == kShapeRectangle && v.radius != 0) item->shape = kShapeRoundedRect;
        else if (item->shape != kShapeRectangle && v.radius == 0) item->shape = kShapeRectangle;
        item->cornerRadius = 2 * v.radius;
        NoteModifyChange(kModifyGeometry | kModifyContentShape);
    }
    const bool picture = item->kind == kItemPictureBox && (item->content != kNoHandle || item->embeddedObject != 0);
    const std::uint16_t note = picture ? kModifyContentShape : kModifyAppearance;
    if (v.colour != 0xFFFF && v.colour != kColorMixed) {
        const bool none = v.colour == kColorNone;
        const std::uint16_t colour = none ? 0 : v.colour;
        if (line) {
            if (none != ((item->lineFlags & kLineNone) != 0) || (!none && item->frameColor != colour)) {
                item->lineFlags = static_cast<std::uint8_t>(none ? item->lineFlags | kLineNone : item->lineFlags & ~kLineNone);
                item->frameColor = colour;
                NoteModifyChange(note);
            }
        } else if (none != ((item->flags & kBoxNone) != 0) || (!none && item->backgroundColor != colour)) {
            item->flags = static_cast<std::uint16_t>(none ? item->flags | kBoxNone : item->flags & ~kBoxNone);
            item->backgroundColor = colour;
            NoteModifyChange(note);
        }
    }
    if (v.shade != kMixedValue) {
        std::uint32_t& shade = line ? item->frameShade : item->backgroundShade;
        if (shade != static_cast<std::uint32_t>(v.shade)) {
            shade = static_cast<std::uint32_t>(v.shade);
            NoteModifyChange(note);
        }
    }
    if (!IsToolDefaultItem(item) && !line && v.styleChosen) {
        BlendAttachment blend{};
        const bool had = GetBlendAttachment(item, &blend);
        if (!had) {
            blend = {};
            blend.secondColor = item->backgroundColor;
            blend.secondShade = static_cast<Fixed>(item->backgroundShade);
        }
        const BlendAttachment before = blend;
        bool removed = false;
        if (v.style != 0xFFFF && v.style != blend.styleId) {
            if (v.style != 0 && !(item->flags & kBoxNone)) {
                blend.creator = v.styleCreator;
                blend.styleId = v.style;
                blend.extra1 = v.styleValue1;
                blend.extra2 = v.styleValue2;
            } else {
                blend.styleId = 0;
                if (had) SetTaggedData(TaggedItem(item), kTaggedItem, kBlendTag, kNoHandle);
                removed = true;
            }
            NoteModifyChange(kModifyAppearance);
        }
        // A box made None keeps no blend either.
        if (!removed && had && (item->flags & kBoxNone)) {
            SetTaggedData(TaggedItem(item), kTaggedItem, kBlendTag, kNoHandle);
            removed = true;
            NoteModifyChange(kModifyAppearance);
        }
        if (!removed && blend.styleId != 0) {
            if (v.secondColour != 0xFFFF && v.secondColour != kColorMixed && v.secondColour != blend.secondColor)
                blend.secondColor = v.secondColour, NoteModifyChange(kModifyAppearance);
            if (v.secondShade != kMixedValue && v.secondShade != blend.secondShade)
                blend.secondShade = v.secondShade, NoteModifyChange(kModifyAppearance);
            if (v.angle != kMixedValue && v.angle != blend.angle)
                blend.angle = v.angle, NoteModifyChange(kModifyAppearance);
            if (!had || std::memcmp(&blend, &before, sizeof blend) != 0) {
                Handle data = kNoHandle;
                if (CopyBytesToNewHandle(&blend, &data, sizeof blend) == 0 && data != kNoHandle &&
                    SetTaggedData(TaggedItem(item), kTaggedItem, kBlendTag, data) != kTaggedDone)
                    FreeHandle(data);
            }
        }
    }
    if (v.suppress == 0 || v.suppress == 1)
        item->flags = static_cast<std::uint16_t>(v.suppress ? item->flags | kSuppressPrint : item->flags & ~kSuppressPrint);
}

void FillBlendStylePopup(std::int32_t popup) {
    const std::int32_t count = CountBlendStyles();
    for (std::int32_t i = 0; i < count; ++i) {
        BlendStyleEntry entry{};
        if (!GetBlendStyle(i, &entry)) continue;
        std::int32_t row = 0;
        InsertListRow(popup, kPositionLast, &row);
        SetListRowText(popup, row, -1, entry.name);
        SetListRowData(popup, row, sizeof entry, &entry);
    }
    BlendStyleEntry solid{};
    std::int32_t row = 0;
    InsertListRow(popup, kPositionFirst, &row);
    SetListRowText(popup, row, -1, GetIndexedString(kTexts, kSolidText).c_str());
    SetListRowData(popup, row, sizeof solid, &solid);
}

namespace {
std::uint16_t RowStyle(std::int32_t popup, std::int32_t row) {
    BlendStyleEntry entry{};
    std::int32_t length = 0;
    if (GetListRowData(popup, row, sizeof entry, &entry, &length) != kFrameworkOk) return 0xFFFE;
    return entry.styleId;
}
}  // namespace

void SelectBlendStyleRow(std::int32_t popup, std::uint16_t styleId) {
    std::int32_t count = 0;
    GetListRowCount(popup, &count);
    const bool mixedRow = count > 0 && RowStyle(popup, 0) == 0xFFFF;
    if (styleId == 0xFFFF) {
        if (!mixedRow) {
            BlendStyleEntry mixed{};
            mixed.styleId = 0xFFFF;
            std::int32_t row = 0;
            InsertListRow(popup, kPositionFirst, &row);
            SetListRowText(popup, row, -1, GetIndexedString(kTexts, kMixedFillsText).c_str());
            SetListRowData(popup, row, sizeof mixed, &mixed);
        }
        SelectListRow(popup, 0);
        return;
    }
    if (mixedRow) DeleteListRow(popup, 0), --count;
    for (std::int32_t row = count - 1; row >= 0; --row)
        if (RowStyle(popup, row) == styleId) {
            SelectListRow(popup, row);
            return;
        }
    SelectListRow(popup, -1);
}

void BoxPaneProc(DialogEventRecord* event) {
    if (HandlePaneAcceptEvents(event, ApplyBoxGeometry, ApplyBoxSkew, ApplyBoxFill)) return;
    event->result = kEventHandled;
    switch (event->event) {
        case kEventTemplateQuery:
            reinterpret_cast<TemplateQueryAnswer*>(event->data1)->templateId = kBoxPaneTemplate;
            return;
        case kEventCreateControls: CreateControls(); return;
        case kEventInitialise: InitialiseLists(); return;
        case kEventPageShown:
        case kEventPageRevert: Load(); return;
        case kEventItemChanged:
        case kEventItemHit:
            switch (event->item) {
                case kAscent: Enable(kOffsetLabel, false), Enable(kDown, false); break;
                case kBaseline: Enable(kOffsetLabel, true), Enable(kDown, true); break;
                case kColour: ColourChanged(); break;
                case kStyle: StyleChanged(); break;
                case kSecondColour: UpdateShadeForColor(kSecondColour, kSecondShade); break;
                // The framework's check box itself turns checked into clear,
                // clear and mixed into checked (what ToggleTriStateBox does).
                case kSuppress: break;
                default: break;
            }
            event->result = kEventNotHandled;
            return;
        default: event->result = kEventNotHandled; return;
    }
}
