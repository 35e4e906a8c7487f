// The Text page of the Modify dialog: a text box's columns, gutter, text
// inset, text angle and skew, flips, first baseline, vertical alignment and
// runaround on all sides, for a box or every member of a group.
#include <string>

#include "editing/modify_dialog.h"
#include "model/group.h"
#include "model/item_caches.h"
#include "model/item_outline.h"
#include "model/item_placement.h"
#include "platform/measurement.h"
#include "platform/menus.h"
#include "system/menu/menu.h"
#include "ui/control_handlers.h"
#include "ui/list_control.h"
#include "ui/pending_error.h"

namespace {

constexpr std::int32_t kColumnsLabel = 4, kColumns = 5, kGutterLabel = 6, kGutter = 7, kInsetLabel = 8, kInset = 9,
                       kAngleLabel = 10, kAngle = 11, kSkewLabel = 12, kSkew = 13, kFlipH = 14, kFlipV = 15,
                       kMinimumLabel = 18, kMinimum = 19, kOffsetLabel = 20, kOffset = 21, kTypeLabel = 24,
                       kType = 25, kMaxLabel = 26, kMax = 27, kAllSides = 28;
constexpr std::uint32_t kEventPageShown = 22, kEventPageRevert = 26;
constexpr std::int16_t kMinimumMenu = 3, kTypeMenu = 4;
constexpr std::int16_t kUnitTextInset = 113;
constexpr std::int16_t kMessageColumnsTooNarrow = 42, kMessageTooSmall = 43;
constexpr std::uint16_t kBaselineBits = 0x0018, kCapHeight = 0x0008, kCapAccent = 0x0018;
constexpr std::uint16_t kAllSidesBits = 0x00C0, kAllSidesOn = 0x0040;
constexpr std::uint8_t kMixedByte = 255;
constexpr std::uint8_t kJustified = 3;

TextBoxRecord* AsText(ItemRecord* item) {
    return item && item->kind == kItemTextBox ? static_cast<TextBoxRecord*>(item) : nullptr;
}

// The first baseline minimum as the pop-up's row: 0 Cap Height, 1 Cap + Accent, 2 Ascent.
std::int32_t MinimumRow(std::uint16_t bits) {
    switch (bits & kBaselineBits) {
        case kCapHeight: return 0;
        case kCapAccent: return 1;
        case 0: return 2;
        default: return -1;  // mixed
    }
}
constexpr std::uint16_t kMinimumBits[3] = {kCapHeight, kCapAccent, 0};

struct TextShown {
    std::int32_t columns = 1;
    Fixed gutter = 0, inset = 0, angle = 0, skew = 0, offset = 0, maximum = 0;
    std::int16_t flipH = 0, flipV = 0;
    std::uint16_t minimum = kCapAccent, allSides = 0;
    std::int32_t alignment = 0;
    bool alignable = true;
};

TextShown ValuesOf(TextBoxRecord* box) {
    TextShown v;
    v.columns = box->columnCount;
    v.gutter = box->gutter;
    const Fixed* in = box->textInsets;
    v.inset = (in[0] == in[1] && in[1] == in[2] && in[2] == in[3]) ? in[0] : kMixedValue;
    v.angle = box->textAngle;
    v.skew = box->textSkew;
    v.flipH = (box->itemFlags & kItemFlipHorizontal) ? 1 : 0;
    v.flipV = (box->itemFlags & kItemFlipVertical) ? 1 : 0;
    v.minimum = box->boxFlags & kBaselineBits;
    v.offset = box->firstBaselineOffset;
    v.alignment = box->verticalAlignment;
    v.maximum = box->interParagraphMax;
    v.allSides = box->boxFlags & kAllSidesBits;
    v.alignable = box->shape == kShapeRectangle;
    return v;
}

TextShown Shown(ItemRecord* item) {
    if (TextBoxRecord* box = AsText(item)) return ValuesOf(box);
    TextShown v;
    GroupRecord* group = AsGroup(item);
    if (!group) return v;
    const GroupMembers members(group);
    bool first = true;
    for (std::int16_t i = 0; i < members.Count(); ++i) {
        TextBoxRecord* box = AsText(members[i]);
        if (!box) {
            v.alignable = false;
            continue;
        }
        const TextShown c = ValuesOf(box);
        if (first) {
            v = c;
            first = false;
            continue;
        }
        if (c.columns != v.columns) v.columns = kMixedByte;
        if (c.gutter != v.gutter) v.gutter = kMixedValue;
        if (c.inset != v.inset) v.inset = kMixedValue;
        if (c.angle != v.angle) v.angle = kMixedValue;
        if (c.skew != v.skew) v.skew = kMixedValue;
        if (c.flipH != v.flipH) v.flipH = 2;
        if (c.flipV != v.flipV) v.flipV = 2;
        if (c.minimum != v.minimum) v.minimum = 0x0010;  // bit 4 without bit 3: mixed
        if (c.offset != v.offset) v.offset = kMixedValue;
        if (c.alignment != v.alignment) v.alignment = kMixedByte;
        if (c.maximum != v.maximum) v.maximum = kMixedValue;
        if (c.allSides != v.allSides) v.allSides = kAllSidesBits;
        v.alignable = v.alignable && c.alignable;
    }
    return v;
}

void FillFromMenu(std::int32_t popup, std::int16_t menuId) {
    const sys::MenuHandle menu = LoadMenuResource(menuId);
    if (!menu) return;
    const sys::MenuHandle inner = sys::GetSubMenu(menu, 0);
    FillPopupFromMenu(popup, inner ? inner : menu, 0);
    sys::DestroyMenu(menu);
}

void CreateControls() {
    CreateEditField(kColumns, 0, 1, kUnitNumber, IntToFixed(1), IntToFixed(30), 0);
    SetFieldRangeMessage(kColumns, kMessageNumberRange);
    CreateEditField(kGutter, 0, 0, kUnitDocumentHorizontal, IntToFixed(3), IntToFixed(288), 0);
    CreateEditField(kInset, 0, 0, kUnitTextInset, 0, IntToFixed(288), 0);
    CreateEditField(kAngle, 0, 7, kUnitDegrees, IntToFixed(-360), IntToFixed(360), 0);
    CreateEditField(kSkew, 0, 7, kUnitDegrees, IntToFixed(-75), IntToFixed(75), 0);
    for (std::int32_t box : {kFlipH, kFlipV, kAllSides}) CreateCheckBox(box, 0);
    CreatePopupControl(kMinimum, kMinimumLabel, 0, nullptr);
    CreateEditField(kOffset, 0, 0, kUnitDocumentVertical, 0, IntToFixed(3456), 0);
    CreatePopupControl(kType, kTypeLabel, 0, nullptr);
    CreateEditField(kMax, 0, 0, kUnitDocumentVertical, 0, IntToFixed(1080), 0);
}

void TypeChanged() {
    std::int32_t row = -1;
    GetListSelection(kType, &row);
    const bool on = IsPaneControlEnabled(kType) && row == kJustified;
    SetControlState(kMaxLabel, on ? kControlEnabled : kControlDisabled);
    SetControlState(kMax, on ? kControlEnabled : kControlDisabled);
}

void Load() {
    ItemRecord* item = ModifyScratchItem();
    if (!item) return;
    const TextShown v = Shown(item);
    ShowPaneValue(kInset, v.inset);
    ShowPaneValue(kColumns, v.columns == kMixedByte ? kMixedValue : IntToFixed(v.columns));
    ShowPaneValue(kGutter, v.gutter);
    ShowPaneValue(kAngle, v.angle);
    ShowPaneValue(kSkew, v.skew);
    SetCheckBoxValue(kFlipH, v.flipH);
    SetCheckBoxValue(kFlipV, v.flipV);
    SelectListRow(kMinimum, MinimumRow(v.minimum));
    ShowPaneValue(kOffset, v.offset);
    SelectListRow(kType, v.alignment == kMixedByte ? -1 : v.alignment);
    ShowPaneValue(kMax, v.maximum);
    const bool alignable = v.alignable && item->kind != kItemSpread;
    SetControlState(kType, alignable ? kControlEnabled : kControlDisabled);
    SetControlState(kTypeLabel, alignable ? kControlEnabled : kControlDisabled);
    if (alignable) {
        TypeChanged();
    } else {
        SetControlState(kMaxLabel, kControlDisabled);
        SetControlState(kMax, kControlDisabled);
    }
    SetCheckBoxValue(kAllSides, v.allSides == kAllSidesBits ? 2 : v.allSides != 0 ? 1 : 0);
}

}  // namespace

std::int16_t ApplyTextColumns(ItemRecord* item, std::int32_t* outControl) {
    TextBoxRecord* box = AsText(item);
    if (!box) return 0;
    const std::int32_t inset = ReadPaneValue(kInset);
    if (inset != kMixedValue && inset != box->textInsets[0]) {
        for (Fixed& side : box->textInsets) side = inset;
        NoteModifyChange(kModifyTextLayout);
    }
    const std::int32_t columns = ReadPaneValue(kColumns);
    if (columns != kMixedValue && (columns >> 16) != box->columnCount) {
        box->columnCount = static_cast<std::uint8_t>(columns >> 16);
        NoteModifyChange(kModifyTextLayout);
    }
    const std::int32_t gutter = ReadPaneValue(kGutter);
    if (gutter != kMixedValue && gutter != box->gutter) {
        box->gutter = gutter;
        NoteModifyChange(kModifyTextLayout);
    }
    if (outControl && !IsToolDefaultItem(item) && !IsToolDefaultItem(ModifyDialogItem())) {
        InvalidateItemCaches(box, 0x1FF);
        FixedRect rect{};
        GetItemShapeRect(box, &rect, false);
        Fixed minimumWidth = 0, minimumHeight = 0;
        GetMinimumBoxSize(box, box->columnCount, &minimumWidth, &minimumHeight);
        if (rect.right - rect.left < minimumWidth) {
            if (box->columnCount > 1) return *outControl = kColumns, kMessageColumnsTooNarrow;
            return *outControl = kInset, kMessageTooSmall;
        }
    }
    return 0;
}

void ApplyTextAttributes(ItemRecord* item) {
    TextBoxRecord* box = AsText(item);
    if (!box) return;
    const auto take = [](Fixed* into, std::int32_t value, std::uint16_t note) {
        if (value == kMixedValue || value == *into) return;
        *into = value;
        NoteModifyChange(note);
    };
    take(&box->textAngle, ReadPaneValue(kAngle), kModifyContentShape);
    take(&box->textSkew, ReadPaneValue(kSkew), kModifyContentShape);
    for (const auto& [control, bit] : {std::pair{kFlipH, kItemFlipHorizontal}, std::pair{kFlipV, kItemFlipVertical}}) {
        std::int16_t value = 2;
        GetCheckBoxValue(control, &value);
        if (value == 2 || (value == 1) == ((box->itemFlags & bit) != 0)) continue;
        box->itemFlags ^= bit;
        NoteModifyChange(kModifyContentShape);
    }
    std::int32_t row = -1;
    GetListSelection(kMinimum, &row);
    if (row >= 0 && row < 3 && (box->boxFlags & kBaselineBits) != kMinimumBits[row]) {
        box->boxFlags = static_cast<std::uint16_t>((box->boxFlags & ~kBaselineBits) | kMinimumBits[row]);
        NoteModifyChange(kModifyTextLayout);
    }
    take(&box->firstBaselineOffset, ReadPaneValue(kOffset), kModifyTextLayout);
    row = -1;
    GetListSelection(kType, &row);
    if (IsPaneControlEnabled(kType) && row >= 0 && row != box->verticalAlignment) {
        box->verticalAlignment = static_cast<std::uint8_t>(row);
        NoteModifyChange(kModifyTextLayout);
    }
    take(&box->interParagraphMax, ReadPaneValue(kMax), kModifyTextLayout);
    std::int16_t allSides = 2;
    GetCheckBoxValue(kAllSides, &allSides);
    const std::uint16_t wanted = allSides == 1 ? kAllSidesOn : 0;
    if (allSides != 2 && (box->boxFlags & kAllSidesBits) != wanted) {
        box->boxFlags = static_cast<std::uint16_t>((box->boxFlags & ~kAllSidesBits) | wanted);
        NoteModifyChange(kModifyContentShape);
    }
}

void TextPaneProc(DialogEventRecord* event) {
    if (HandlePaneAcceptEvents(event, nullptr, ApplyTextColumns, ApplyTextAttributes)) return;
    event->result = kEventHandled;
    switch (event->event) {
        case kEventTemplateQuery:
            reinterpret_cast<TemplateQueryAnswer*>(event->data1)->templateId = kTextPaneTemplate;
            return;
        case kEventCreateControls: CreateControls(); return;
        case kEventInitialise:
            FillFromMenu(kMinimum, kMinimumMenu);
            FillFromMenu(kType, kTypeMenu);
            return;
        case kEventPageShown:
        case kEventPageRevert: Load(); return;
        case kEventItemChanged:
        case kEventItemHit:
            // The framework's three-state boxes turn themselves as ToggleTriStateBox does.
            if (event->item == kType) TypeChanged();
            event->result = kEventNotHandled;
            return;
        default: event->result = kEventNotHandled; return;
    }
}
