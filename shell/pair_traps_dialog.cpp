#include "shell/pair_traps_dialog.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "colour/colour_entries.h"
#include "colour/colour_swatches.h"
#include "colour/item_trap.h"
#include "colour/trap_specs.h"
#include "platform/control_resources.h"
#include "platform/menus.h"
#include "platform/resource_manager.h"
#include "shell/colors_dialog.h"
#include "system/controls/control_messages.h"
#include "system/controls/image_list.h"
#include "system/draw/draw.h"
#include "system/draw/text.h"
#include "system/menu/menu.h"
#include "system/window/window.h"
#include "typography/value_dialog.h"
#include "ui/cell_list.h"
#include "ui/control_handlers.h"
#include "ui/list_control.h"

namespace {

constexpr std::int16_t kTexts = 530, kIndeterminateText = 3, kTitleText = 10;
constexpr std::uint16_t kBackgroundStyle = 8;
constexpr std::int32_t kTrapTextLimit = 128;
constexpr std::int32_t kNoCustomTrap = static_cast<std::int32_t>(0x80000000u);
constexpr std::int16_t kTrapUnit = 112;
constexpr std::int32_t kTrapPrecision = 27;

Handle EditList() {
    const ColorsDialogState* s = GetColorsDialogState();
    return s ? s->editList : kNoHandle;
}
ColorId ObjectColor() {
    const ColorsDialogState* s = GetColorsDialogState();
    return s ? s->colorId : kNoColorId;
}

std::string NameOf(Handle list, ColorId id) {
    char name[256] = {};
    GetColorName(list, id, 0, sizeof name, name);
    return name;
}

bool RowData(std::int32_t row, TrapRowData* out) {
    *out = TrapRowData{};
    std::int32_t size = 0;
    return GetListRowDataSize(kTrapList, row, &size) == kFrameworkOk && size == static_cast<std::int32_t>(sizeof *out) &&
           GetListRowData(kTrapList, row, sizeof *out, out, nullptr) == kFrameworkOk;
}

std::vector<std::int32_t> SelectedRows() {
    std::vector<std::int32_t> rows;
    std::int32_t row = -1;
    while (GetNextSelectedRow(kTrapList, row, &row) == kFrameworkOk && row >= 0) rows.push_back(row);
    return rows;
}

// The stored value of a record, default without one.
std::int32_t RecordValue(std::uint32_t record) {
    TrapSpecData data{};
    if (record == 0 || !ReadTrapRecord(EditList(), static_cast<std::uint16_t>(record), &data)) return kTrapDefault;
    return data.value;
}

// Writes one direction of a pair as the dialog sets it. A dependent pair
// set to Default keeps no record.
void WriteTrap(ColorId object, ColorId background, std::int32_t value, bool independent) {
    const TrapSpecData data{object, background, kTrapIndeterminate, value, independent ? kTrapSpecIndependent : 0u};
    SetTrapSpec(EditList(), &data);
}

// Sets or clears the independent flag of a record; without one, makes a
// default record of the pair when it is to be independent.
void SetRecordIndependence(ColorId object, ColorId background, bool independent) {
    const Handle list = EditList();
    const std::uint16_t record = FindTrapRecord(list, object, background);
    if (record == 0) {
        if (!independent) return;
        const TrapSpecData data{object, background, kTrapIndeterminate, kTrapDefault, kTrapSpecIndependent};
        CreateTrapRecord(list, &data);
        return;
    }
    TrapSpecData data{};
    if (!ReadTrapRecord(list, record, &data)) return;
    if (((data.flags & kTrapSpecIndependent) != 0) == independent) return;
    data.flags = independent ? (data.flags | kTrapSpecIndependent) : (data.flags & ~kTrapSpecIndependent);
    UpdateTrapRecord(list, record, &data);
}

std::int32_t PopupRowOf(std::int32_t value) {
    switch (value) {
        case kTrapDefault: return kTrapRowDefault;
        case kTrapOverprint:
        case kTrapNeutral: return kTrapRowOverprint;
        case kTrapKnockoutSpec: return kTrapRowKnockout;
        case kTrapAutoPlus: return kTrapRowAutoPlus;
        case kTrapAutoMinus: return kTrapRowAutoMinus;
        case kTrapMixedValue:
        case kTrapNoneSelected: return -1;
        default: return kTrapRowCustom;
    }
}

// Opens a header's pop-up as a menu under the header.
void OpenHeaderMenu(std::int32_t header, std::int32_t popup) {
    sys::WindowHandle window = 0;
    if (GetControlWindow(header, &window) != kFrameworkOk || !window) return;
    const sys::Rect r = sys::GetWindowRect(window);
    std::int32_t chosen = -1;
    ShowPopupMenuControl(popup, sys::Point{r.left, r.bottom}, &chosen);
}

void FillPopup(std::int32_t popup, std::int16_t menuId) {
    DeleteAllListRows(popup);
    if (sys::MenuHandle menu = LoadMenuResource(menuId)) {
        const sys::MenuHandle rows = sys::GetSubMenu(menu, 0) ? sys::GetSubMenu(menu, 0) : menu;
        FillPopupFromMenu(popup, rows, 0);
        sys::DestroyMenu(menu);
    }
}

// The icons of the dependency column and pop-up, loaded while the dialog is up.
sys::IconHandle gIcons[2] = {0, 0};

sys::IconHandle DependencyIcon(bool independent) {
    sys::IconHandle& icon = gIcons[independent ? 1 : 0];
    if (!icon) icon = LoadIconFromResource(independent ? kIndependentIcon : kDependentIcon);
    return icon;
}

void FreeDependencyIcons() {
    for (sys::IconHandle& icon : gIcons) {
        if (icon) sys::DestroyIcon(icon);
        icon = 0;
    }
}

std::int32_t IconTop(const sys::Rect* rect) { return rect->top + (rect->bottom - rect->top - 16) / 2; }

// The dependency column: the pair's icon, none on the indeterminate row.
void DrawDependencyCell(std::int32_t item, std::int32_t row, std::uintptr_t deviceContext, const sys::Rect* rect) {
    TrapRowData data{};
    std::int32_t size = 0;
    if (GetListRowDataSize(item, row, &size) != kFrameworkOk || size != static_cast<std::int32_t>(sizeof data) ||
        GetListRowData(item, row, sizeof data, &data, nullptr) != kFrameworkOk || data.indeterminate)
        return;
    if (const sys::IconHandle icon = DependencyIcon(data.independent != 0))
        sys::DrawIconHandle(static_cast<sys::DeviceContext>(deviceContext), icon,
                            rect->left + (rect->right - rect->left - 16) / 2, IconTop(rect));
}

// The rows of the dependency pop-up: a check before the row the selection
// has, the icon, then the text.
constexpr std::int32_t kDependencyMenuWidth = 150;

void DrawDependencyRow(std::int32_t item, std::int32_t row, std::uintptr_t deviceContext, const sys::Rect* rect) {
    const auto dc = static_cast<sys::DeviceContext>(deviceContext);
    const std::int32_t middle = (rect->top + rect->bottom) / 2;
    std::int32_t chosen = -1;
    GetListSelection(item, &chosen);
    if (chosen == row) {
        sys::MoveTo(dc, rect->left + 3, middle);
        sys::LineTo(dc, rect->left + 5, middle + 3);
        sys::LineTo(dc, rect->left + 10, middle - 3);
    }
    if (const sys::IconHandle icon = DependencyIcon(row == kTrapRowIndependent))
        sys::DrawIconHandle(dc, icon, rect->left + 13, IconTop(rect));
    char text[kListCellTextSize] = {};
    GetListCellText(item, row, 0, text);
    sys::SetBackgroundMode(dc, sys::kBackgroundTransparent);
    sys::DrawTextOut(dc, rect->left + 33, middle - 7, text, static_cast<int>(std::strlen(text)));
}

// The pop-up's menu is as wide as its (hidden) control.
void SizeDependencyPopup() {
    sys::WindowHandle window = 0;
    if (GetControlWindow(kTrapDependencyPopup, &window) != kFrameworkOk || !window) return;
    const sys::Rect r = sys::GetWindowRect(window);
    sys::MoveWindow(window, 0, 0, kDependencyMenuWidth, std::max<std::int32_t>(r.bottom - r.top, kListRowHeight), false);
}

void SetHeaderIcon(std::int32_t item, std::int16_t iconId) {
    sys::WindowHandle window = 0;
    const sys::IconHandle icon = iconId ? LoadIconFromResource(iconId) : 0;
    if (GetControlWindow(item, &window) != kFrameworkOk || !window) {
        if (icon) sys::DestroyIcon(icon);
        return;
    }
    const sys::LResult old = sys::SendWindowMessage(window, sys::kButtonSetImage, sys::kImageIcon, static_cast<sys::LParam>(icon));
    if (old) sys::DestroyIcon(static_cast<sys::IconHandle>(old));
}

}  // namespace

std::int32_t ReverseTrapValue(std::int32_t value) {
    switch (value) {
        case kTrapDefault: return kTrapDefault;
        case kTrapOverprint:
        case kTrapNeutral: return kTrapAutoPlus;
        case kTrapAutoMinus: return kTrapAutoPlus;
        case kTrapKnockoutSpec: return kTrapKnockoutSpec;
        case kTrapAutoPlus: return kTrapAutoMinus;
        default: return -value;
    }
}

std::int32_t AskCustomTrap(std::int32_t initial) {
    ValueDialogRequest request{0, kTrapUnit, kTrapPrecision, kCustomTrapTemplate, -kTrapCustomLimit, kTrapCustomLimit,
                               initial == kNoCustomTrap ? kNoDialogValue : initial, nullptr, nullptr};
    RunValueDialog(&request);
    if (request.value == kNoDialogValue) return kTrapCancelled;
    return std::clamp<std::int32_t>(request.value, -kTrapCustomLimit, kTrapCustomLimit);
}

void BuildTrapRow(std::int32_t itemId, std::int32_t row, ColorId backgroundId) {
    const Handle list = EditList();
    const ColorId object = ObjectColor();
    const bool indeterminate = (backgroundId & kColorIdEndBit) != 0;
    TrapRowData data{};
    data.background = indeterminate ? kTrapIndeterminate : backgroundId;
    data.indeterminate = indeterminate ? 1 : 0;
    data.forwardRecord = FindTrapRecord(list, object, data.background);
    data.reverseRecord = indeterminate ? 0 : FindTrapRecord(list, data.background, object);
    TrapSpecData spec{};
    if (data.forwardRecord != 0 && ReadTrapRecord(list, static_cast<std::uint16_t>(data.forwardRecord), &spec))
        data.independent = (spec.flags & kTrapSpecIndependent) ? 1 : 0;
    else if (data.reverseRecord != 0 && ReadTrapRecord(list, static_cast<std::uint16_t>(data.reverseRecord), &spec))
        data.independent = (spec.flags & kTrapSpecIndependent) ? 1 : 0;

    CellList cells = kNoHandle;
    if (NewControlList(&cells) == kFrameworkOk) {
        if (indeterminate) {
            const std::string text = GetIndexedString(kTexts, kIndeterminateText);
            AddTextCell(cells, kPositionLast, 0, 0, -1, text.c_str());
        } else {
            ColorEntryDescriptor descriptor{};
            descriptor.list = static_cast<std::uint32_t>(list);
            descriptor.colorId = backgroundId;
            descriptor.style = kBackgroundStyle;
            descriptor.paletteEntry = kNoPaletteEntry;
            AddColorEntryCells(cells, descriptor, 0, NameOf(list, backgroundId).c_str());
        }
        SetListColumnCellList(itemId, row, kTrapColumnBackground, cells);
    }
    char text[kTrapTextLimit + 1] = {};
    TrapValueText(list, object, data.background, kTrapIndeterminate, kTrapTextLimit, text);
    SetListColumnText(itemId, row, kTrapColumnForward, -1, text);
    text[0] = 0;
    if (!indeterminate) TrapValueText(list, data.background, object, kTrapIndeterminate, kTrapTextLimit, text);
    SetListColumnText(itemId, row, kTrapColumnReverse, -1, text);
    SetListRowData(itemId, row, sizeof data, &data);
}

void FillTrapList(std::int32_t itemId) {
    const Handle list = EditList();
    const ColorId object = ObjectColor();
    std::vector<ColorId> backgrounds{kTrapIndeterminate};
    for (ColorId id = GetFirstColorId(list, 0); (id & kColorIdEndBit) == 0; id = GetNextColorId(list, 0, id))
        if (id != object && GetColorAttribute(list, id, 103) != 0) backgrounds.push_back(id);
    SetListRedraw(itemId, false);
    std::int32_t rows = 0;
    GetListRowCount(itemId, &rows);
    for (std::size_t i = 0; i < backgrounds.size(); ++i) {
        const auto row = static_cast<std::int32_t>(i);
        if (row >= rows) {
            std::int32_t made = -1;
            if (InsertListRow(itemId, row, &made) != kFrameworkOk) break;
            ++rows;
        }
        BuildTrapRow(itemId, row, backgrounds[i]);
    }
    while (rows > static_cast<std::int32_t>(backgrounds.size())) DeleteListRow(itemId, --rows);
    SetListRedraw(itemId, true);
    InvalidateControl(itemId, true);
}

void RefreshTrapPopups(std::int32_t row) {
    ColorsDialogState* s = GetColorsDialogState();
    if (!s) return;
    const std::vector<std::int32_t> rows = row >= 0 ? std::vector<std::int32_t>{row} : SelectedRows();
    std::int32_t forward = kTrapNoneSelected, reverse = kTrapNoneSelected, dependency = -2;
    bool colourRow = false;
    const auto combine = [](std::int32_t& into, std::int32_t value) {
        into = into == kTrapNoneSelected ? value : (into == value ? into : kTrapMixedValue);
    };
    for (std::int32_t r : rows) {
        TrapRowData data{};
        if (!RowData(r, &data)) continue;
        combine(forward, RecordValue(data.forwardRecord));
        if (data.indeterminate) continue;
        colourRow = true;
        combine(reverse, RecordValue(data.reverseRecord));
        const std::int32_t state = data.independent ? kTrapRowIndependent : kTrapRowDependent;
        dependency = dependency == -2 ? state : (dependency == state ? dependency : -1);
    }
    SetControlState(kTrapForwardHeader, rows.empty() ? kControlDisabled : kControlEnabled);
    SetControlState(kTrapReverseHeader, colourRow ? kControlEnabled : kControlDisabled);
    SetControlState(kTrapDependencyHeader, colourRow ? kControlEnabled : kControlDisabled);
    SelectListRow(kTrapForwardPopup, PopupRowOf(forward));
    SelectListRow(kTrapReversePopup, PopupRowOf(reverse));
    SelectListRow(kTrapDependencyPopup, dependency >= 0 ? dependency : -1);
    // A custom value is offered again when the custom row is chosen next.
    const auto custom = [](std::int32_t value) {
        return PopupRowOf(value) == kTrapRowCustom && value >= -kTrapCustomLimit && value <= kTrapCustomLimit
                   ? value
                   : kNoCustomTrap;
    };
    s->customTrap = custom(forward);
    s->customReverseTrap = custom(reverse);
}

void ApplyTrapChoice(DialogEventRecord* event) {
    ColorsDialogState* s = GetColorsDialogState();
    if (!s || event->data2 < 0) return;
    const bool reverseColumn = event->item == kTrapReverseHeader || event->item == kTrapReversePopup;
    std::int32_t value = kTrapDefault;
    switch (static_cast<std::int32_t>(event->data2)) {
        case kTrapRowDefault: value = kTrapDefault; break;
        case kTrapRowOverprint: value = kTrapOverprint; break;
        case kTrapRowKnockout: value = kTrapKnockoutSpec; break;
        case kTrapRowAutoPlus: value = kTrapAutoPlus; break;
        case kTrapRowAutoMinus: value = kTrapAutoMinus; break;
        case kTrapRowCustom:
            value = AskCustomTrap(reverseColumn ? s->customReverseTrap : s->customTrap);
            if (value == kTrapCancelled) {
                RefreshTrapPopups(-1);
                return;
            }
            break;
        default: return;
    }
    const ColorId object = ObjectColor();
    SetListRedraw(kTrapList, false);
    for (std::int32_t row : SelectedRows()) {
        TrapRowData data{};
        if (!RowData(row, &data)) continue;
        if (reverseColumn && data.indeterminate) continue;
        const bool independent = data.independent != 0;
        if (reverseColumn) WriteTrap(data.background, object, value, independent);
        else WriteTrap(object, data.background, value, independent);
        if (!independent && !data.indeterminate) {
            if (reverseColumn) WriteTrap(object, data.background, ReverseTrapValue(value), false);
            else WriteTrap(data.background, object, ReverseTrapValue(value), false);
        }
        BuildTrapRow(kTrapList, row, data.background);
    }
    SetListRedraw(kTrapList, true);
    InvalidateControl(kTrapList, true);
    RefreshTrapPopups(-1);
}

void SetRowIndependence(bool independent, std::int32_t row) {
    TrapRowData data{};
    if (!RowData(row, &data) || data.indeterminate) return;
    const ColorId object = ObjectColor();
    SetRecordIndependence(object, data.background, independent);
    SetRecordIndependence(data.background, object, independent);
    BuildTrapRow(kTrapList, row, data.background);
}

void DependencyChosen(DialogEventRecord* event) {
    if (event->data2 < 0) return;
    const bool independent = event->data2 == kTrapRowIndependent;
    SetListRedraw(kTrapList, false);
    for (std::int32_t row : SelectedRows()) SetRowIndependence(independent, row);
    SetListRedraw(kTrapList, true);
    InvalidateControl(kTrapList, true);
    RefreshTrapPopups(-1);
}

void ToggleRowIndependence(std::int32_t row) {
    TrapRowData data{};
    if (!RowData(row, &data) || data.indeterminate) return;
    // The row shows the pair's state: the forward record's flag, else the reverse one's.
    SetRowIndependence(data.independent == 0, row);
    RefreshTrapPopups(row);
}

void TrapSpecDialogProc(DialogEventRecord* event) {
    event->result = kEventNotHandled;
    ColorsDialogState* s = GetColorsDialogState();
    switch (event->event) {
        case kEventTemplateQuery: {
            auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
            answer->templateId = kTrapSpecTemplate;
            answer->kind = kWindowModal;
            event->result = kEventHandled;
            return;
        }
        case kEventAfterCreation:
            if (s) s->accepted = 0;
            return;
        case kEventCreateControls: {
            CreateListControl(kTrapList, kListMultipleSelection);
            for (std::int32_t header : {kTrapBackgroundHeader, kTrapForwardHeader, kTrapDependencyHeader, kTrapReverseHeader})
                CreatePushButton(header, 0, 0);
            CreatePushButton(kTrapOkButton, 0, kPushButtonDefault);
            CreatePushButton(kTrapCancelButton, 0, 0);
            std::int32_t forward = kTrapForwardPopup, dependency = kTrapDependencyPopup, reverse = kTrapReversePopup;
            CreatePopupMenuControl(&forward, 0, nullptr);
            CreatePopupMenuControl(&dependency, 0, DrawDependencyRow);
            CreatePopupMenuControl(&reverse, 0, nullptr);
            SetListColumnHeader(kTrapList, kTrapColumnBackground, kTrapBackgroundHeader, 0);
            std::int32_t column = 0;
            AddListColumn(kTrapList, 0, kTrapForwardHeader, forward, nullptr, &column);
            AddListColumn(kTrapList, 0, kTrapDependencyHeader, dependency, DrawDependencyCell, &column);
            AddListColumn(kTrapList, 0, kTrapReverseHeader, reverse, nullptr, &column);
            LayoutListColumns(kTrapList);
            SetHeaderIcon(kTrapDependencyHeader, kDependencyHeaderIcon);
            SizeDependencyPopup();
            event->result = kEventHandled;
            return;
        }
        case kEventInitialise: {
            MoveCurrentWindowToStoredPlace(kTrapSpecTemplate);
            if (!s) return;
            FillPopup(kTrapForwardPopup, kTrapChoiceMenu);
            FillPopup(kTrapReversePopup, kTrapChoiceMenu);
            FillPopup(kTrapDependencyPopup, kTrapDependencyMenu);
            FillTrapList(kTrapList);
            std::string title = GetIndexedString(kTexts, kTitleText);
            const std::size_t at = title.find("^1");
            if (at != std::string::npos) title.replace(at, 2, NameOf(EditList(), ObjectColor()));
            SetTopWindowTitle(title.c_str());
            RefreshTrapPopups(-1);
            event->result = kEventHandled;
            return;
        }
        case kEventItemChanged:
        case kEventItemHit:
            switch (event->item) {
                case kTrapForwardHeader:
                    if (event->event == kEventItemHit) OpenHeaderMenu(kTrapForwardHeader, kTrapForwardPopup);
                    break;
                case kTrapReverseHeader:
                    if (event->event == kEventItemHit) OpenHeaderMenu(kTrapReverseHeader, kTrapReversePopup);
                    break;
                case kTrapDependencyHeader:
                    if (event->event == kEventItemHit) OpenHeaderMenu(kTrapDependencyHeader, kTrapDependencyPopup);
                    break;
                case kTrapForwardPopup:
                case kTrapReversePopup:
                    if (event->event != kEventItemHit || event->data1 != kHitPopupMenuChoice) return;
                    ApplyTrapChoice(event);
                    break;
                case kTrapDependencyPopup:
                    if (event->event != kEventItemHit || event->data1 != kHitPopupMenuChoice) return;
                    DependencyChosen(event);
                    break;
                case kTrapList:
                    if (event->data1 == kHitCellClick && event->data2 != 0) {
                        const auto* click = reinterpret_cast<const ListCellClick*>(event->data2);
                        if (click->column == kTrapColumnDependency) ToggleRowIndependence(click->row);
                    } else if (event->data1 == kHitSelectionChanged) {
                        RefreshTrapPopups(-1);
                    }
                    break;
                default: return;
            }
            event->result = kEventHandled;
            return;
        case kEventAccept:
            if (s) s->accepted = 1;
            event->result = kEventHandled;
            return;
        case kEventWindowEnds:
            StoreWindowData(static_cast<std::uint32_t>(kTrapSpecTemplate), PackedCurrentWindowPlace());
            FreeDependencyIcons();
            return;
        default: return;
    }
}

bool RunTrapSpecDialog() {
    std::uint32_t opened = 0;
    OpenDialogFromCallback(TrapSpecDialogProc, 0, &opened);
    const ColorsDialogState* s = GetColorsDialogState();
    return s && s->accepted != 0;
}
