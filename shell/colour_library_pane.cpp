#include "shell/colour_library_pane.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "colour/colour_models.h"
#include "colour/colour_swatches.h"
#include "colour/swatch_grid.h"
#include "platform/control_resources.h"
#include "shell/colors_dialog.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/window/window.h"
#include "ui/control_handlers.h"

namespace {

constexpr std::int32_t kFirstInfo = 1, kEntryField = 2, kSecondInfo = 3, kGrid = 4, kGridScrollBar = 5, kFindButton = 6;
constexpr std::uint32_t kEventShowModel = 0x20000001, kEventName = 0x20000002, kEventSpot = 0x20000003,
                        kEventReload = 0x30000002, kEventPaneCode = 0xA0000002;
constexpr std::int32_t kFromGrid = 4, kFromField = 5, kFromModel = 9;
constexpr std::int32_t kNameShort = 2, kNameLong = 1;
constexpr std::int16_t kFindIcon = 8633;

sys::WindowHandle PaneWindow() {
    std::uint32_t page = 0;
    GetCurrentWindowId(&page);
    return GetFrameworkSystemWindow(page);
}

void SetFindIcon(sys::IconHandle icon) {
    const sys::WindowHandle window = PaneWindow();
    if (!window) {
        if (icon) sys::DestroyIcon(icon);
        return;
    }
    const sys::LResult old =
        sys::SendDialogItemMessage(window, kFindButton, sys::kButtonSetImage, sys::kImageIcon, static_cast<sys::LParam>(icon));
    if (old) sys::DestroyIcon(static_cast<sys::IconHandle>(old));
}

std::string EntryName(FourCharCode model, const char* entry, std::int32_t form) {
    char name[256] = {};
    SendModelOperation(model, 11, 0, ColorRequestPointer(entry), {static_cast<std::uint32_t>(form), sizeof name, ColorRequestPointer(name)});
    return name;
}

void ShowInfoTexts(FourCharCode model) {
    for (auto [item, selector] : {std::pair{kFirstInfo, 3}, std::pair{kSecondInfo, 4}}) {
        char text[256] = {};
        if (model != 0)
            SendModelOperation(model, 3, 0, 0, {static_cast<std::uint32_t>(selector), sizeof text, ColorRequestPointer(text)});
        SetControlText(item, text);
    }
}

void ClearGridSelection() {
    GridSelection s{};
    if (!GetGridSelection(kGrid, &s)) return;
    s.page = s.entry = -1;
    SetGridSelection(kGrid, s, false);
}

// The entry becomes the colour's value; the dialog takes its long name and
// the library's spot setting. False when the colour may not become a
// library colour (the user kept its Multi-Ink definition).
bool TakeEntry(FourCharCode model, const char* entry, std::int32_t source) {
    if (!SetColorKindChecked(1)) {
        ClearGridSelection();
        return false;
    }
    SetFieldValue(kEntryField, EntryName(model, entry, kNameShort).c_str(), 0);
    SetPaneValue(model, entry, true);
    RedrawEditColorSwatch(source, 0);
    const ColorsDialogState* s = GetColorsDialogState();
    if (!s || !s->editWindow) return true;
    const std::uint32_t dialog = s->editWindow;
    const std::string name = EntryName(model, entry, kNameLong);
    SendDialogEvent(dialog, kEventName, 0, reinterpret_cast<std::intptr_t>(name.c_str()), 0, nullptr);
    const std::int32_t spot = SendModelOperation(model, 10, 0, 0);
    SendDialogEvent(dialog, kEventSpot, 0, spot, 0, nullptr);
    return true;
}

void GridHit() {
    char entry[kColorValueSize] = {};
    if (!GetSelectedEntry(kGrid, entry)) return;
    TakeEntry(GetGridModel(kGrid), entry, kFromGrid);
}

// The entry named in the field, found by the library, is selected and taken.
void FieldHit() {
    char typed[256] = {};
    GetControlText(kEntryField, typed, sizeof typed);
    const FourCharCode model = GetGridModel(kGrid);
    if (typed[0] == 0 || model == 0) return;
    char found[kColorValueSize] = {};
    if (SendModelOperation(model, 101, 0, 0, {ColorRequestPointer(typed), 3, ColorRequestPointer(found)}) != 1) return;
    std::int32_t page = -1, row = -1;
    if (SendModelOperation(model, 501, 0, ColorRequestPointer(found), {ColorRequestPointer(&page), ColorRequestPointer(&row)}) == 1)
        SelectGridCell(kGrid, page, row, true);
    TakeEntry(model, found, kFromField);
}

void ShowModel(FourCharCode model) {
    const ColorsDialogState* s = GetColorsDialogState();
    if (!s) return;
    const bool committed = s->committedModel == model;
    char text[sizeof s->committedValue];
    std::snprintf(text, sizeof text, "%s", s->committedValue);
    if (committed) {
        SetPaneValue(model, text, false);
        RedrawEditColorSwatch(kFromModel, 0);
    }
    SetGridModel(kGrid, model);
    std::string shortName;
    if (committed && text[0] != 0) {
        std::int32_t page = -1, row = -1;
        if (SendModelOperation(model, 501, 0, ColorRequestPointer(text), {ColorRequestPointer(&page), ColorRequestPointer(&row)}) == 1)
            SelectGridCell(kGrid, page, row, true);
        shortName = EntryName(model, text, kNameShort);
    }
    SetFieldValue(kEntryField, shortName.c_str(), 0);
}

// The focus is in the entry field and the user typed there since it was last taken.
bool EntryFieldTypedIn() {
    std::uint32_t page = 0;
    GetCurrentWindowId(&page);
    const sys::WindowHandle focus = sys::GetFocusWindow(), window = GetFrameworkSystemWindow(page);
    return focus && window && sys::GetDialogItem(window, kEntryField) == focus &&
           sys::SendWindowMessage(focus, sys::kEditGetModify) != 0;
}

}  // namespace

void ShowLibraryEntryName(FourCharCode model, const char* entry) {
    SetFieldValue(kEntryField, entry && entry[0] ? EntryName(model, entry, kNameShort).c_str() : "", 0);
}

void LibraryPaneProc(DialogEventRecord* event) {
    event->result = kEventNotHandled;
    switch (event->event) {
        case kEventTemplateQuery:
            reinterpret_cast<TemplateQueryAnswer*>(event->data1)->templateId = kLibraryPaneTemplate;
            event->result = kEventHandled;
            return;
        case kEventPaneCode:
            event->result = static_cast<std::int32_t>(kLibraryPaneCode);
            return;
        case kEventAfterCreation: {
            const Handle palette = NewSwatchPalette(kGridPaletteSize);
            SetGridPalette(palette);
            SetGridPaletteInstalled(palette != kNoHandle && InstallSwatchPalette(palette) != 0);
            return;
        }
        case kEventWindowEnds:
            if (const Handle palette = GetGridPalette(); palette != kNoHandle) {
                if (IsGridPaletteInstalled()) RemoveSwatchPalette(palette);
                DisposeSwatchPalette(palette);
            }
            SetGridPalette(kNoHandle);
            SetGridPaletteInstalled(false);
            SetFindIcon(0);
            return;
        case kEventCreateControls:
            CreateOwnerDrawStatic(kFirstInfo, 8);
            CreateOwnerDrawStatic(kSecondInfo, 8);
            CreateEditField(kEntryField, 0, 0, kUnitText, 0, 0, 0);
            CreateSwatchGrid(kGrid, kGridScrollBar);
            SetFindIcon(LoadIconFromResource(kFindIcon));
            event->result = kEventHandled;
            return;
        case kEventInitialise:
            SetControlState(kFindButton, kControlHidden);
            event->result = kEventHandled;
            return;
        case kEventShowModel:
            ShowModel(static_cast<FourCharCode>(event->data1));
            event->result = kEventHandled;
            return;
        case kEventReload:
            event->result = kEventHandled;
            return;
        case kEventValidate:
            // An entry typed and confirmed with Return at once: the field was never left.
            if (EntryFieldTypedIn()) FieldHit();
            return;
        case kEventFieldLeft:
            if (event->item != kEntryField) return;
            FieldHit();
            event->result = kEventHandled;
            return;
        case kEventItemChanged:
        case kEventItemHit:
            if (event->item == kGrid) {
                if (event->event == kEventItemHit && event->data1 == kGridSelectionChanged) GridHit();
                else if (event->event == kEventItemChanged && event->data1 == kGridModelSet) ShowInfoTexts(GetGridModel(kGrid));
                else return;
            } else if (event->item == kEntryField && event->event == kEventItemHit) {
                FieldHit();
            } else {
                return;
            }
            event->result = kEventHandled;
            return;
        default: return;
    }
}
