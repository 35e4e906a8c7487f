#include "shell/multi_ink_pane.h"

#include <algorithm>
#include <string>
#include <vector>

#include "colour/colour_copy.h"
#include "colour/colour_entries.h"
#include "colour/colour_models.h"
#include "colour/colour_swatches.h"
#include "colour/colour_tagged.h"
#include "platform/measurement.h"
#include "platform/menus.h"
#include "platform/resource_manager.h"
#include "shell/colors_dialog.h"
#include "system/menu/menu.h"
#include "system/window/window.h"
#include "typography/value_dialog.h"
#include "ui/control_handlers.h"
#include "ui/list_control.h"
#include "ui/pending_error.h"

namespace {

constexpr std::int32_t kInkList = 1, kInkHeader = 2, kShadeHeader = 3, kInkSetLabel = 4, kInkSetPopup = 5;
constexpr std::int32_t kShadePopup = 6;
constexpr std::uint32_t kEventShowModel = 0x20000001, kEventReload = 0x30000002, kEventPaneCode = 0xA0000002;
constexpr std::int16_t kTexts = 530, kNotPartText = 2, kSwitchSetText = 13, kAlertNumbered = 513;
constexpr std::int16_t kCustomShadeTemplate = 302;
constexpr std::int32_t kOtherRow = 11, kShadeStep = 6553;
constexpr std::int32_t kRedrawFromMultiInk = 6;
constexpr std::uint16_t kInkStyle = 9;
constexpr std::int32_t kPlateNameLimit = 128;

// Set while the pane itself selects a set: the pop-up's notice of it is no user choice.
bool gSelectingSet = false;

void SelectSetRow(std::int32_t row) {
    gSelectingSet = true;
    SelectListRow(kInkSetPopup, row);
    gSelectingSet = false;
}

std::string Text(std::int16_t list, std::int16_t index) { return GetIndexedString(list, index); }

std::string ModelName(FourCharCode model) {
    char name[256] = {};
    SendModelOperation(model, 3, 0, 0, {0, sizeof name, ColorRequestPointer(name)});
    return name[0] != 0 ? std::string(name) : FourCharCodeToString(model);
}

std::string Replace(std::string text, const char* key, const std::string& value) {
    const std::size_t at = text.find(key);
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

FourCharCode SetModel(std::int32_t row) {
    std::int32_t value = 0;
    if (row < 0 || GetListRowValue(kInkSetPopup, row, &value) != kFrameworkOk) return 0;
    return static_cast<FourCharCode>(value);
}

std::int32_t SetRowOf(FourCharCode model) {
    std::int32_t rows = 0;
    GetListRowCount(kInkSetPopup, &rows);
    for (std::int32_t r = 0; r < rows; ++r)
        if (SetModel(r) == model) return r;
    return -1;
}

// The model a colour is a process ink of (0 when it is none).
FourCharCode InkModel(Handle list, ColorId ink) {
    if (!GetColorAttribute(list, ink, 107)) return 0;
    FourCharCode model = 0;
    char value[kColorValueSize] = {};
    GetColorValue(list, ink, 1, &model, value);
    return model;
}

bool RowData(std::int32_t listId, std::int32_t row, InkRowData* out) {
    *out = InkRowData{};
    std::int32_t size = 0;
    return GetListRowDataSize(listId, row, &size) == kFrameworkOk && size == static_cast<std::int32_t>(sizeof *out) &&
           GetListRowData(listId, row, sizeof *out, out, nullptr) == kFrameworkOk;
}

std::vector<std::int32_t> SelectedRows() {
    std::vector<std::int32_t> rows;
    std::int32_t row = -1;
    while (GetNextSelectedRow(kInkList, row, &row) == kFrameworkOk && row >= 0) rows.push_back(row);
    return rows;
}

ColorId SelectedInk() {
    const std::vector<std::int32_t> rows = SelectedRows();
    InkRowData data{};
    return !rows.empty() && RowData(kInkList, rows[0], &data) ? data.ink : 0xFFFC;
}

void Redisplay() {
    GetMultiInkDisplayModel();
    RedrawEditColorSwatch(kRedrawFromMultiInk, 0);
}

void EnableShadeHeader() {
    SetControlState(kShadeHeader, SelectedRows().empty() ? kControlDisabled : kControlEnabled);
}

// The shade menu shows the first selected row's shade, then opens under its header.
void OpenShadeMenu() {
    const std::vector<std::int32_t> rows = SelectedRows();
    if (rows.empty()) return;
    InkRowData data{};
    RowData(kInkList, rows[0], &data);
    SelectListRow(kShadePopup, data.shade < 0 ? 0 : ShadeMenuRow(data.shade));
    sys::WindowHandle header = 0;
    if (GetControlWindow(kShadeHeader, &header) != kFrameworkOk || !header) return;
    const sys::Rect r = sys::GetWindowRect(header);
    std::int32_t chosen = -1;
    ShowPopupMenuControl(kShadePopup, sys::Point{r.left, r.bottom}, &chosen);
}

void ShadeChosen(std::int32_t menuRow) {
    ColorsDialogState* s = GetColorsDialogState();
    if (!s || menuRow < 0) return;
    const std::vector<std::int32_t> rows = SelectedRows();
    std::int32_t shade = 0;
    if (menuRow == kOtherRow) {
        // The shade the selected inks share, else an empty field.
        std::int32_t common = -1;
        bool same = true;
        for (std::int32_t row : rows) {
            InkRowData data{};
            if (!RowData(kInkList, row, &data) || data.component == 0) continue;
            if (common >= 0 && common != data.shade) same = false;
            common = data.shade;
        }
        shade = AskCustomShade(same ? common : -1);
    } else {
        shade = menuRow * 65535 / 10;
    }
    if (shade < 0 || !SetColorKindChecked(2)) return;
    s = GetColorsDialogState();
    const Handle list = s->editList;
    const ColorId colour = s->colorId;
    for (std::int32_t row : rows) {
        InkRowData data{};
        if (!RowData(kInkList, row, &data)) continue;
        const std::uint16_t component = FindMultiInkComponent(list, colour, data.ink);
        if (component == 0) {
            if (shade != 0) {
                MultiInkComponent added{};
                added.color = colour;
                added.ink = data.ink;
                added.shade = static_cast<std::uint32_t>(shade);
                AddMultiInkComponent(list, &added);
            }
        } else if (shade == 0) {
            RemoveMultiInkComponent(list, component);
        } else {
            MultiInkComponent changed{};
            GetMultiInkComponent(list, component, &changed);
            changed.shade = static_cast<std::uint32_t>(shade);
            SetMultiInkComponent(list, component, &changed);
        }
        RefreshInkRow(kInkList, row, data.ink);
    }
    Redisplay();
}

// The process ink set of the colour's first process-ink component, else the first.
std::int32_t InitialSetRow() {
    const ColorsDialogState* s = GetColorsDialogState();
    if (!s) return 0;
    for (std::uint16_t c = FirstMultiInkComponent(s->editList, s->colorId); c != 0; c = NextMultiInkComponent(s->editList, c)) {
        MultiInkComponent component{};
        if (GetMultiInkComponent(s->editList, c, &component) != 1) continue;
        if (const FourCharCode model = InkModel(s->editList, component.ink)) {
            const std::int32_t row = SetRowOf(model);
            if (row >= 0) return row;
        }
    }
    return 0;
}

void SelectInitialSet(bool reload) {
    if (reload) SelectSetRow(-1);
    SelectSetRow(InitialSetRow());
    ProcessInkSetChanged(nullptr);
}

}  // namespace

std::int32_t ShadeMenuRow(std::int32_t shade) {
    if (shade <= 0) return 0;
    const std::int32_t row = std::min(shade / kShadeStep, 10);
    return shade - row * kShadeStep > 16 ? kOtherRow : row;
}

void FillProcessInkSets(std::int32_t popupId) {
    DeleteAllListRows(popupId);
    std::int32_t row = 0;
    for (FourCharCode m = GetFirstColorModel(); m != 0; m = GetNextColorModel(m)) {
        if (!ModelHasProcessInks(m)) continue;
        const std::string name = ModelName(m);
        InsertListRowWithText(popupId, row, static_cast<std::int32_t>(name.size()), name.c_str());
        SetListRowValue(popupId, row, static_cast<std::int32_t>(m));
        ++row;
    }
}

void RefreshInkRow(std::int32_t listId, std::int32_t row, ColorId inkId) {
    const ColorsDialogState* s = GetColorsDialogState();
    if (!s) return;
    const Handle list = s->editList;
    InkRowData data{};
    const bool had = RowData(listId, row, &data);
    const bool rebuild = !had || data.ink != inkId;
    if (rebuild) {
        CellList cells = kNoHandle;
        if (NewControlList(&cells) == 0) {
            char plate[kPlateNameLimit + 1] = {};
            GetColorName(list, inkId, 1, sizeof plate, plate);
            ColorEntryDescriptor descriptor{};
            descriptor.list = static_cast<std::uint32_t>(list);
            descriptor.colorId = inkId;
            descriptor.style = kInkStyle;
            descriptor.paletteEntry = kNoPaletteEntry;
            AddColorEntryCells(cells, descriptor, 0, plate);
            SetListColumnCellList(listId, row, 0, cells);
        }
        data = InkRowData{inkId, -2, 0, 1, {0, 0, 0}};
    }
    std::int32_t shade = -1;
    std::uint32_t componentId = 0;
    if (GetColorKind(list, s->colorId) == kColorKindMultiInk)
        if (const std::uint16_t c = FindMultiInkComponent(list, s->colorId, inkId)) {
            MultiInkComponent component{};
            if (GetMultiInkComponent(list, c, &component) == 1) {
                shade = static_cast<std::int32_t>(component.shade);
                componentId = c;
            }
        }
    if (rebuild || shade != data.shade) {
        char text[64] = {};
        const std::string shown = shade < 0 ? Text(kTexts, kNotPartText) : std::string(MeasurementToText(kUnitPercent, shade, text));
        SetListColumnText(listId, row, 1, static_cast<std::int32_t>(shown.size()), shown.c_str());
    }
    data.ink = inkId;
    data.shade = shade;
    data.component = componentId;
    data.one = 1;
    SetListRowData(listId, row, sizeof data, &data);
}

void FillInkList(std::int32_t listId, FourCharCode model, ColorId selectInk) {
    ColorsDialogState* s = GetColorsDialogState();
    if (!s) return;
    SetListRedraw(listId, false);
    std::vector<ColorId> inks;
    for (FourCharCode m = model != 0 ? model : GetFirstColorModel(); m != 0; m = model != 0 ? 0 : GetNextColorModel(m)) {
        if (!ModelHasProcessInks(m)) continue;
        const std::int32_t count = GetModelComponentCount(m);
        for (std::int32_t c = 0; c < count; ++c) {
            const ColorId ink = FindProcessInkColor(GetColorsDialogState()->editList, m, c, kFindProcessInkCreate);
            if ((ink & 0x8000) == 0) inks.push_back(ink);
        }
    }
    s = GetColorsDialogState();
    const Handle list = s->editList;
    for (ColorId id = GetFirstColorId(list, 0); (id & 0x8000) == 0; id = GetNextColorId(list, 0, id)) {
        if (id <= 1 || (id >= 5 && id <= 8) || id == s->colorId) continue;
        if (GetColorAttribute(list, id, 1)) inks.push_back(id);
    }
    std::int32_t rows = 0;
    GetListRowCount(listId, &rows);
    SelectListRow(listId, -1);
    for (std::size_t i = 0; i < inks.size(); ++i) {
        const auto row = static_cast<std::int32_t>(i);
        if (row >= rows) {
            std::int32_t made = -1;
            if (InsertListRow(listId, row, &made) != kFrameworkOk) break;
            ++rows;
        }
        RefreshInkRow(listId, row, inks[i]);
        if (inks[i] == selectInk) SelectListRowRange(listId, row, 1, true);
    }
    while (rows > static_cast<std::int32_t>(inks.size())) DeleteListRow(listId, --rows);
    SetListRedraw(listId, true);
    InvalidateControl(listId, true);
}

std::int32_t AskCustomShade(std::int32_t initialShade) {
    ValueDialogRequest request{11, kUnitPercent, 27, kCustomShadeTemplate, 0, 0x10000,
                               initialShade < 0 ? kNoDialogValue : initialShade, nullptr, nullptr};
    RunValueDialog(&request);
    return request.value == kNoDialogValue ? -1 : std::clamp<std::int32_t>(request.value, 0, 0x10000);
}

void ProcessInkSetChanged(DialogEventRecord* event) {
    ColorsDialogState* s = GetColorsDialogState();
    if (!s) return;
    std::int32_t row = 0;
    GetListSelection(kInkSetPopup, &row);
    const FourCharCode chosen = SetModel(row);
    bool removed = false;
    if (event && event->event == kEventItemHit) {
        const Handle list = s->editList;
        const ColorId colour = s->colorId;
        std::vector<std::uint16_t> others;
        FourCharCode old = 0;
        for (std::uint16_t c = FirstMultiInkComponent(list, colour); c != 0; c = NextMultiInkComponent(list, c)) {
            MultiInkComponent component{};
            if (GetMultiInkComponent(list, c, &component) != 1) continue;
            const FourCharCode model = InkModel(list, component.ink);
            if (model == 0 || model == chosen) continue;
            if (others.empty()) old = model;
            others.push_back(c);
        }
        if (!others.empty()) {
            const std::string question =
                Replace(Replace(Text(kTexts, kSwitchSetText), "^1", ModelName(old)), "^2", ModelName(chosen));
            if (ShowErrorAlert(kAlertNumbered, kIconCaution, question.c_str(), 0) != kAlertButtonOk) {
                SelectSetRow(static_cast<std::int32_t>(GetColorsDialogState()->inkSetRow));
                return;
            }
            s = GetColorsDialogState();
            for (std::uint16_t c : others) RemoveMultiInkComponent(s->editList, c);
            removed = true;
        }
    }
    const ColorId keep = SelectedInk();
    GetColorsDialogState()->inkSetRow = static_cast<std::uint32_t>(std::max(row, 0));
    FillInkList(kInkList, chosen, keep);
    EnableShadeHeader();
    if (removed) Redisplay();
}

void MultiInkPaneProc(DialogEventRecord* event) {
    event->result = kEventNotHandled;
    switch (event->event) {
        case kEventTemplateQuery:
            reinterpret_cast<TemplateQueryAnswer*>(event->data1)->templateId = kMultiInkPaneTemplate;
            event->result = kEventHandled;
            return;
        case kEventPaneCode:
            event->result = 0;
            return;
        case kEventCreateControls: {
            CreatePopupControl(kInkSetPopup, kInkSetLabel, 0, nullptr);
            CreateListControl(kInkList, kListMultipleSelection);
            CreatePushButton(kInkHeader, 0, 0);
            CreatePushButton(kShadeHeader, 0, 0);
            SetListColumnHeader(kInkList, 0, kInkHeader, 0);
            std::int32_t popup = kShadePopup, column = 0;
            CreatePopupMenuControl(&popup, 0, nullptr);
            AddListColumn(kInkList, 0, kShadeHeader, popup, nullptr, &column);
            LayoutListColumns(kInkList);
            event->result = kEventHandled;
            return;
        }
        case kEventInitialise:
            if (sys::MenuHandle menu = LoadMenuResource(kShadeMenu)) {
                const sys::MenuHandle rows = sys::GetSubMenu(menu, 0) ? sys::GetSubMenu(menu, 0) : menu;
                FillPopupFromMenu(kShadePopup, rows, 0);
                sys::DestroyMenu(menu);
            }
            SetControlState(kShadeHeader, kControlDisabled);
            FillProcessInkSets(kInkSetPopup);
            SelectInitialSet(false);
            event->result = kEventHandled;
            return;
        case kEventReload:
            SelectInitialSet(true);
            event->result = kEventHandled;
            return;
        case kEventShowModel: {
            std::int32_t row = 0;
            GetListSelection(kInkSetPopup, &row);
            FillInkList(kInkList, SetModel(row), SelectedInk());
            EnableShadeHeader();
            event->result = kEventHandled;
            return;
        }
        case kEventItemChanged:
        case kEventItemHit:
            switch (event->item) {
                case kInkSetPopup:
                    if (gSelectingSet) return;
                    ProcessInkSetChanged(event);
                    break;
                case kInkList: EnableShadeHeader(); break;
                case kShadeHeader:
                    if (event->event != kEventItemHit) return;
                    OpenShadeMenu();
                    break;
                case kShadePopup:
                    if (event->event != kEventItemHit || event->data1 != kHitPopupMenuChoice) return;
                    ShadeChosen(static_cast<std::int32_t>(event->data2));
                    break;
                default: return;
            }
            event->result = kEventHandled;
            return;
        default: return;
    }
}
