// The Picture page of the Modify dialog: the picture's offsets in its box,
// its scales, angle and skew, flips, the colour and shade of pictures that
// take one, and Suppress Picture Printout.
#include <cstring>
#include <string>

#include "colour/colour_swatches.h"
#include "editing/modify_dialog.h"
#include "model/group.h"
#include "model/item_caches.h"
#include "model/picture_fields.h"
#include "pictures/picture_placement.h"
#include "platform/measurement.h"
#include "ui/control_handlers.h"
#include "ui/list_control.h"

namespace {

constexpr std::int32_t kAcrossLabel = 4, kAcross = 5, kDownLabel = 6, kDown = 7, kScaleAcrossLabel = 8,
                       kScaleAcross = 9, kScaleDownLabel = 10, kScaleDown = 11, kAngleLabel = 12, kAngle = 13,
                       kSkewLabel = 14, kSkew = 15, kFlipH = 16, kFlipV = 17, kSuppress = 18, kGroup = 19,
                       kColourLabel = 21, kColour = 22, kShadeLabel = 23, kShade = 24;
constexpr std::uint32_t kEventPageShown = 22, kEventPageRevert = 26;
constexpr Fixed kOffsetReach = IntToFixed(1080);
constexpr std::uint16_t kSuppressPrint = 0x0010;

PictureBoxRecord* AsPicture(ItemRecord* item) {
    return item && item->kind == kItemPictureBox ? static_cast<PictureBoxRecord*>(item) : nullptr;
}
bool TakesColour(const PictureBoxRecord* box) {
    return box->pictureContentType == 1 || box->pictureContentType == 2;
}
std::string PercentText(Fixed value) {
    char text[64] = {};
    MeasurementToText(kUnitPercent, value, text);
    return text;
}
std::string FieldText(std::int32_t item) {
    char text[256] = {};
    GetDialogItemText(item, text, sizeof text);
    return text;
}
std::uint16_t ChosenColour(std::int32_t popup) {
    std::int32_t row = -1;
    GetListSelection(popup, &row);
    ColorId id = 0;
    if (row < 0 || GetColorPopupItemId(popup, row, &id) != kFrameworkOk) return 0xFFFF;
    return id;
}

struct PictureShown {
    Fixed offsetH = 0, offsetV = 0, scaleH = 0, scaleV = 0, angle = 0, skew = 0, shade = 0;
    std::int16_t flipH = 0, flipV = 0, suppressPicture = 0, suppressBox = 0;
    std::uint16_t colour = 0;
    bool takesColour = true;
};

PictureShown ValuesOf(PictureBoxRecord* box) {
    PictureShown v;
    InvalidateItemCaches(box, kCacheContentTransform);
    GetPictureOffset(box, &v.offsetH, &v.offsetV);
    v.scaleH = DisplayedPictureScale(box, false);
    v.scaleV = DisplayedPictureScale(box, true);
    v.angle = GetPictureField(box, picture_fields::kAngle);
    v.skew = GetPictureField(box, picture_fields::kSkew);
    v.flipH = (box->itemFlags & kItemFlipHorizontal) ? 1 : 0;
    v.flipV = (box->itemFlags & kItemFlipVertical) ? 1 : 0;
    v.takesColour = TakesColour(box);
    v.colour = v.takesColour ? GetPictureColor(box) : kColorMixed;
    v.shade = GetPictureField(box, picture_fields::kShade);
    v.suppressPicture = (box->pictureFlags & kPictureNoPrint) ? 1 : 0;
    v.suppressBox = (box->flags & kSuppressPrint) ? 1 : 0;
    return v;
}

PictureShown Shown(ItemRecord* item) {
    if (PictureBoxRecord* box = AsPicture(item)) return ValuesOf(box);
    PictureShown v;
    GroupRecord* group = AsGroup(item);
    if (!group) return v;
    const GroupMembers members(group);
    bool first = true;
    for (std::int16_t i = 0; i < members.Count(); ++i) {
        PictureBoxRecord* box = AsPicture(members[i]);
        if (!box) continue;
        const PictureShown c = ValuesOf(box);
        if (first) {
            v = c;
            first = false;
            continue;
        }
        if (c.offsetH != v.offsetH) v.offsetH = kMixedValue;
        if (c.offsetV != v.offsetV) v.offsetV = kMixedValue;
        if (c.angle != v.angle) v.angle = kMixedValue;
        if (c.skew != v.skew) v.skew = kMixedValue;
        if (v.scaleH != kMixedValue && PercentText(c.scaleH) != PercentText(v.scaleH)) v.scaleH = kMixedValue;
        if (v.scaleV != kMixedValue && PercentText(c.scaleV) != PercentText(v.scaleV)) v.scaleV = kMixedValue;
        if (c.flipH != v.flipH) v.flipH = 2;
        if (c.flipV != v.flipV) v.flipV = 2;
        if (c.suppressPicture != v.suppressPicture) v.suppressPicture = 2;
        if (c.suppressBox != v.suppressBox) v.suppressBox = 2;
        if (!c.takesColour) v.takesColour = false, v.colour = kColorMixed;
        if (c.colour != v.colour) v.colour = kColorMixed;
        if (c.shade != v.shade) v.shade = kMixedValue;
    }
    return v;
}

void CreateControls() {
    CreateEditField(kAcross, 0, 0, kUnitDocumentHorizontal, -kOffsetReach, kOffsetReach, 0);
    CreateEditField(kDown, 0, 0, kUnitDocumentVertical, -kOffsetReach, kOffsetReach, 0);
    CreateEditField(kScaleAcross, 0, 11, kUnitPercent, FixedRatio(10, 100), IntToFixed(10), 0);
    CreateEditField(kScaleDown, 0, 11, kUnitPercent, FixedRatio(10, 100), IntToFixed(10), 0);
    CreateEditField(kAngle, 0, 7, kUnitDegrees, IntToFixed(-360), IntToFixed(360), 0);
    CreateEditField(kSkew, 0, 7, kUnitDegrees, IntToFixed(-75), IntToFixed(75), 0);
    for (std::int32_t box : {kFlipH, kFlipV, kSuppress}) CreateCheckBox(box, 0);
    CreatePopupControl(kColour, kColourLabel, 0, nullptr);
    CreateComboField(0, 0, 11, kUnitPercent, 0, kFixedOne, 0, kShade, kShadeLabel, 0, nullptr);
}

void InitialiseLists() {
    FillPaneShadePopup(kShade);
    FillPaneColorPopup(kColour, false);
    ItemRecord* item = ModifyScratchItem();
    PictureBoxRecord* box = AsPicture(item);
    if (box && !IsToolDefaultItem(item) && !IsToolDefaultItem(ModifyDialogItem())) {
        const PictureOffsetLimits limits = GetPictureOffsetLimits(box, true);
        SetFieldRange(kAcross, limits.minimumH, limits.maximumH);
        SetFieldRange(kDown, limits.minimumV, limits.maximumV);
    }
}

void Load() {
    ItemRecord* item = ModifyScratchItem();
    if (!item) return;
    const PictureShown v = Shown(item);
    ShowPaneValue(kAcross, v.offsetH);
    ShowPaneValue(kDown, v.offsetV);
    ShowPaneValue(kScaleAcross, v.scaleH);
    ShowPaneValue(kScaleDown, v.scaleV);
    ShowPaneValue(kAngle, v.angle);
    ShowPaneValue(kSkew, v.skew);
    SetCheckBoxValue(kFlipH, v.flipH);
    SetCheckBoxValue(kFlipV, v.flipV);
    ShowPaneComboValue(kShade, v.shade);
    SelectColorRow(kColour, v.colour);
    if (!v.takesColour)
        for (std::int32_t id : {kColourLabel, kColour, kShadeLabel, kShade, kGroup}) SetControlState(id, kControlDisabled);
    else
        UpdateShadeForColor(kColour, kShade);
    if (v.suppressBox == 1) {
        SetCheckBoxValue(kSuppress, 2);
        SetControlState(kSuppress, kControlDisabled);
    } else {
        SetControlState(kSuppress, kControlEnabled);
        SetCheckBoxValue(kSuppress, v.suppressPicture);
    }
    if (ModifyFocusField() == kShade) SetControlFocus(kShade, 0);
}

}  // namespace

Fixed DisplayedPictureScale(const PictureBoxRecord* box, bool vertical) {
    return FixedMultiply(GetPictureScale(box, vertical), GetPictureResolutionFactor(box, vertical));
}

Fixed StoredPictureScale(const PictureBoxRecord* box, bool vertical, Fixed displayed) {
    // A base factor never set is 1.0: the scale is then the one typed.
    return FixedDivide(displayed, GetPictureResolutionFactor(box, vertical));
}

void ApplyPictureValues(ItemRecord* item) {
    PictureBoxRecord* box = AsPicture(item);
    if (!box) return;
    const std::uint16_t runaround = (box->runaroundType != 0 && box->runaroundType != 1) ? kModifyGeometry : 0;
    InvalidateItemCaches(box, kCacheContentTransform);
    Fixed offsetH = 0, offsetV = 0;
    GetPictureOffset(box, &offsetH, &offsetV);
    const std::int32_t across = ReadPaneValue(kAcross), down = ReadPaneValue(kDown);
    if (across != kMixedValue && across != offsetH) {
        SetPictureField(box, picture_fields::kOffsetH, GetPictureField(box, picture_fields::kOffsetH) + across - offsetH);
        NoteModifyChange(static_cast<std::uint16_t>(kModifyTextLayout | runaround));
    }
    if (down != kMixedValue && down != offsetV) {
        SetPictureField(box, picture_fields::kOffsetV, GetPictureField(box, picture_fields::kOffsetV) + down - offsetV);
        NoteModifyChange(static_cast<std::uint16_t>(kModifyTextLayout | runaround));
    }
    const auto setField = [&](std::int32_t control, int offset) {
        const std::int32_t value = ReadPaneValue(control);
        if (value != kMixedValue && value != GetPictureField(box, offset)) {
            SetPictureField(box, offset, value);
            NoteModifyChange(static_cast<std::uint16_t>(kModifyContentShape | runaround));
        }
    };
    setField(kAngle, picture_fields::kAngle);
    setField(kSkew, picture_fields::kSkew);
    for (const bool vertical : {false, true}) {
        const std::int32_t field = vertical ? kScaleDown : kScaleAcross;
        const std::int32_t value = ReadPaneValue(field);
        if (value == kMixedValue) continue;
        const Fixed shown = DisplayedPictureScale(box, vertical);
        // A scale that reads as the field does is the picture's own: two
        // pictures at 50 % and 50.001 % both keep theirs.
        if (shown == value || PercentText(shown) == FieldText(field)) continue;
        SetPictureField(box, vertical ? picture_fields::kScaleV : picture_fields::kScaleH,
                        StoredPictureScale(box, vertical, value));
        NoteModifyChange(static_cast<std::uint16_t>(kModifyContentShape | runaround));
    }
    for (const auto& [control, bit] : {std::pair{kFlipH, kItemFlipHorizontal}, std::pair{kFlipV, kItemFlipVertical}}) {
        std::int16_t value = 2;
        GetCheckBoxValue(control, &value);
        if (value == 2 || (value == 1) == ((box->itemFlags & bit) != 0)) continue;
        box->itemFlags ^= bit;
        NoteModifyChange(static_cast<std::uint16_t>(kModifyContentShape | runaround));
    }
    if (TakesColour(box)) {
        const std::uint16_t colour = ChosenColour(kColour);
        if (colour != 0xFFFF && colour != kColorMixed && colour != GetPictureColor(box)) {
            SetPictureColor(box, colour);
            NoteModifyChange(kModifyContentShape);
        }
        const std::int32_t shade = ReadPaneComboValue(kShade);
        if (shade != kMixedValue && shade != GetPictureField(box, picture_fields::kShade)) {
            SetPictureField(box, picture_fields::kShade, shade);
            NoteModifyChange(kModifyContentShape);
        }
    }
    std::int16_t suppress = 2;
    GetCheckBoxValue(kSuppress, &suppress);
    if (suppress == 0 || suppress == 1)
        box->pictureFlags = static_cast<std::uint16_t>(suppress ? box->pictureFlags | kPictureNoPrint
                                                               : box->pictureFlags & ~kPictureNoPrint);
    if (NoteModifyChange(0) & kModifyContentShape) InvalidateItemCaches(box, kCacheContentTransform);
}

void PicturePaneProc(DialogEventRecord* event) {
    if (HandlePaneAcceptEvents(event, nullptr, nullptr, ApplyPictureValues)) return;
    event->result = kEventHandled;
    switch (event->event) {
        case kEventTemplateQuery:
            reinterpret_cast<TemplateQueryAnswer*>(event->data1)->templateId = kPicturePaneTemplate;
            return;
        case kEventCreateControls: CreateControls(); return;
        case kEventInitialise: InitialiseLists(); return;
        case kEventPageShown:
        case kEventPageRevert: Load(); return;
        case kEventItemChanged:
        case kEventItemHit:
            // The framework's three-state boxes turn themselves as ToggleTriStateBox does.
            if (event->item == kColour) UpdateShadeForColor(kColour, kShade);
            event->result = kEventNotHandled;
            return;
        default: event->result = kEventNotHandled; return;
    }
}
