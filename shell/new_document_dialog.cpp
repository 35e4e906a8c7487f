#include "shell/new_document_dialog.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "model/document.h"
#include "model/new_document.h"
#include "platform/measurement.h"
#include "platform/menus.h"
#include "platform/resource_manager.h"
#include "shell/document_window.h"
#include "shell/model_services_shell.h"
#include "shell/preference_records.h"
#include "shell/preferences_file.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/menu/menu.h"
#include "system/module/module.h"
#include "system/window/messages.h"
#include "ui/menu_utilities.h"
#include "ui/pending_error.h"
#include "ui/plain_dialogs.h"

bool NewDocumentDialogMode = false;

namespace {

constexpr std::int32_t kSizePopup = 39, kWidthField = 9, kHeightField = 10, kPortrait = 36, kLandscape = 37;
constexpr std::int32_t kColumnsField = 12, kGutterField = 13, kTopField = 14, kLeftLabel = 28, kRightLabel = 29;
constexpr std::int32_t kFacingBox = 11, kAutoTextBox = 33;
constexpr FourCharCode kUtilType = MakeFourCharCode("UTIL");
constexpr std::int16_t kPageSizesResource = 12;
constexpr Fixed kHalfPoint = kFixedHalf;
constexpr Fixed kSizeTolerance = 10;
constexpr std::int16_t kUnit = kUnitPoints;

// Messages of list 502.
constexpr std::int16_t kMessageColumnsTooNarrow = 42;
constexpr std::int16_t kMessageMarginsOverlap = 41;

struct DialogState {
    Fixed width = 0, height = 0;
    bool facing = false, automaticTextBox = true;
    std::int16_t columns = 1;
    Fixed gutter = 0;
    Fixed margins[4] = {};  // top, bottom, left (inside), right (outside)
    bool customShown = false;
    bool writingSize = false;  // the dialog itself rewrites the size fields
};
DialogState gState;
bool gAutomaticTextBox = true;  // the last choice, offered again

std::string CustomText() {
    std::string text = GetIndexedString(519, 6);
    return text.empty() ? "Custom" : text;
}

void SetPageSizeFields(sys::WindowHandle dialog, Fixed width, Fixed height) {
    gState.writingSize = true;
    SetDialogMeasurement(dialog, kWidthField, kUnit, 0, width);
    SetDialogMeasurement(dialog, kHeightField, kUnit, 1, height);
    gState.writingSize = false;
}

void SelectSizeEntry(sys::WindowHandle dialog) {
    const std::int16_t standard = FindStandardPageSize(gState.width, gState.height);
    if (standard >= 0) {
        if (gState.customShown) {
            sys::SendDialogItemMessage(dialog, kSizePopup, sys::kComboDeleteString, 0);
            gState.customShown = false;
        }
        sys::SendDialogItemMessage(dialog, kSizePopup, sys::kComboSetCurSel, static_cast<sys::WParam>(standard));
        return;
    }
    if (!gState.customShown) {
        const std::string custom = CustomText();
        sys::SendDialogItemMessage(dialog, kSizePopup, sys::kComboInsertString, 0,
                                   reinterpret_cast<sys::LParam>(custom.c_str()));
        gState.customShown = true;
    }
    sys::SendDialogItemMessage(dialog, kSizePopup, sys::kComboSetCurSel, 0);
}

void SetOrientationButtons(sys::WindowHandle dialog) {
    sys::CheckRadioButton(dialog, kPortrait, kLandscape, gState.width <= gState.height ? kPortrait : kLandscape);
}

void SetMarginLabels(sys::WindowHandle dialog) {
    sys::SetDialogItemText(dialog, kLeftLabel, GetIndexedString(500, gState.facing ? 63 : 62));
    sys::SetDialogItemText(dialog, kRightLabel, GetIndexedString(500, gState.facing ? 65 : 64));
}

void Open(sys::WindowHandle dialog) {
    DocumentSettings defaults;
    GetDefaultDocumentSettings(&defaults);
    gState = DialogState{};
    // The defaults keep the page height and width where a document keeps its spread's.
    gState.height = defaults.spreadHeight > 0 ? defaults.spreadHeight : IntToFixed(792);
    gState.width = defaults.spreadWidth > 0 ? defaults.spreadWidth : IntToFixed(612);
    gState.facing = (defaults.layoutFlags & kLayoutFacingPages) != 0;
    gState.columns = defaults.columns > 0 ? defaults.columns : 1;
    gState.gutter = defaults.gutter;
    for (int i = 0; i < 4; i++) gState.margins[i] = defaults.margins[i] - kHalfPoint;
    gState.automaticTextBox = gAutomaticTextBox;

    // The sizes are the entries of the menu's one pop-up.
    if (sys::MenuHandle menu = LoadMenuResource(kPageSizeMenu)) {
        const sys::MenuHandle sizes = sys::GetSubMenu(menu, 0);
        FillComboBoxFromMenu(dialog, kSizePopup, sizes != 0 ? sizes : menu, 1, kStandardPageSizeCount, true);
        sys::DestroyMenu(menu);
    }
    SelectSizeEntry(dialog);
    SetOrientationButtons(dialog);
    SetPageSizeFields(dialog, gState.width, gState.height);
    sys::SetDialogItemInteger(dialog, kColumnsField, gState.columns, true);
    SetDialogMeasurement(dialog, kGutterField, kUnit, 0, gState.gutter);
    for (int i = 0; i < 4; i++) SetDialogMeasurement(dialog, kTopField + i, kUnit, i < 2 ? 1 : 0, gState.margins[i]);
    sys::CheckDialogButton(dialog, kFacingBox, gState.facing ? 1 : 0);
    sys::CheckDialogButton(dialog, kAutoTextBox, gState.automaticTextBox ? 1 : 0);
    SetMarginLabels(dialog);
    sys::MoveDialogFocus(dialog, sys::GetDialogItem(dialog, kSizePopup));
}

void SizeTyped(sys::WindowHandle dialog) {
    if (gState.writingSize) return;
    Fixed width = gState.width, height = gState.height;
    if (GetDialogMeasurement(dialog, kWidthField, kUnit, 0, &width) == kMeasureUnreadable) width = 0;
    if (GetDialogMeasurement(dialog, kHeightField, kUnit, 1, &height) == kMeasureUnreadable) height = 0;
    gState.width = width;
    gState.height = height;
    SelectSizeEntry(dialog);
    SetOrientationButtons(dialog);
}

void SizeChosen(sys::WindowHandle dialog) {
    std::int32_t index = static_cast<std::int32_t>(sys::SendDialogItemMessage(dialog, kSizePopup, sys::kComboGetCurSel));
    if (gState.customShown) {
        if (index == 0) return;
        sys::SendDialogItemMessage(dialog, kSizePopup, sys::kComboDeleteString, 0);
        gState.customShown = false;
        index--;
        sys::SendDialogItemMessage(dialog, kSizePopup, sys::kComboSetCurSel, static_cast<sys::WParam>(index));
    }
    Fixed width, height;
    if (!GetStandardPageSize(static_cast<std::int16_t>(index), &width, &height)) return;
    const bool landscape = gState.width > gState.height;
    gState.width = landscape ? height : width;
    gState.height = landscape ? width : height;
    SetPageSizeFields(dialog, gState.width, gState.height);
}

void OrientationClicked(sys::WindowHandle dialog, std::int32_t button) {
    const bool portraitNow = gState.width <= gState.height;
    if ((button == kPortrait) == portraitNow) return;
    std::swap(gState.width, gState.height);
    SetPageSizeFields(dialog, gState.width, gState.height);
    SetOrientationButtons(dialog);
}

// Reads one measurement; false (and the error shown, the field selected) when it is out of range.
bool ReadMeasurement(sys::WindowHandle dialog, std::int32_t item, Fixed minimum, Fixed maximum, std::int16_t vertical,
                     Fixed* value) {
    ClearPendingError();
    ReadItemValueInRange(dialog, item, minimum, maximum, kUnit, vertical, kMessageValueRange, 1, value);
    return AlertPendingError() == 0;
}

void FocusField(sys::WindowHandle dialog, std::int32_t item) {
    sys::MoveDialogFocus(dialog, sys::GetDialogItem(dialog, item));
    sys::SendDialogItemMessage(dialog, static_cast<std::uint32_t>(item), sys::kEditSetSel, 0, -1);
}

bool CheckAndKeep(sys::WindowHandle dialog) {
    ClearPendingError();
    std::int32_t columns = gState.columns;
    const std::string columnsText = sys::GetDialogItemText(dialog, kColumnsField);
    ParseIntegerInRange(columnsText.c_str(), 1, 30, 0, 0, kMessageNumberRange, 1, &columns);
    if (AlertPendingError() != 0) return false;
    Fixed gutter = gState.gutter, width = gState.width, height = gState.height;
    if (!ReadMeasurement(dialog, kGutterField, IntToFixed(3), IntToFixed(288), 0, &gutter)) return false;
    if (!ReadMeasurement(dialog, kHeightField, IntToFixed(72), IntToFixed(3456), 1, &height)) return false;
    const bool facing = sys::IsDialogButtonChecked(dialog, kFacingBox) != 0;
    if (!ReadMeasurement(dialog, kWidthField, IntToFixed(72), IntToFixed(facing ? 1728 : 3456), 0, &width)) return false;
    Fixed margins[4];
    for (int i = 0; i < 4; i++) {
        margins[i] = gState.margins[i];
        if (!ReadMeasurement(dialog, kTopField + i, 0, i < 2 ? height : width, i < 2 ? 1 : 0, &margins[i])) return false;
    }
    const Fixed live = width - margins[2] - margins[3];
    if (live < (columns - 1) * gutter + columns * kFixedOne) {
        AlertErrorCode(columns == 1 ? kMessageMarginsOverlap : kMessageColumnsTooNarrow);
        FocusField(dialog, columns == 1 ? kTopField + 2 : kColumnsField);
        return false;
    }
    if (height - margins[0] - margins[1] < kFixedOne) {
        AlertErrorCode(kMessageMarginsOverlap);
        FocusField(dialog, kTopField);
        return false;
    }
    gState.columns = static_cast<std::int16_t>(columns);
    gState.gutter = gutter;
    gState.width = width;
    gState.height = height;
    gState.facing = facing;
    gState.automaticTextBox = sys::IsDialogButtonChecked(dialog, kAutoTextBox) != 0;
    for (int i = 0; i < 4; i++) gState.margins[i] = margins[i];
    return true;
}

// The next new document starts from what was chosen now.
void KeepAsDefaults() {
    gAutomaticTextBox = gState.automaticTextBox;
    DocumentPreferences* defaults = GetDefaultDocumentPreferences();
    if (!defaults) return;
    auto* settings = reinterpret_cast<DocumentSettings*>(defaults);
    settings->layoutFlags = static_cast<std::uint16_t>(gState.facing ? settings->layoutFlags | kLayoutFacingPages
                                                                      : settings->layoutFlags & ~kLayoutFacingPages);
    settings->columns = gState.columns;
    settings->gutter = gState.gutter;
    for (int i = 0; i < 4; i++) settings->margins[i] = gState.margins[i] + kHalfPoint;
    settings->spreadHeight = gState.height;
    settings->spreadWidth = gState.width;
    SavePreferencesFile(GetDefaultDocumentPreferencesHandle());
}

std::int16_t gNewSlot = -1;

}  // namespace

bool GetStandardPageSize(std::int16_t index, Fixed* width, Fixed* height) {
    if (index < 0 || index >= kStandardPageSizeCount) return false;
    static const Fixed kFallback[2 * kStandardPageSizeCount] = {
        IntToFixed(612), IntToFixed(612), 0x0253468D, 0x01F2E5C9, IntToFixed(792),
        IntToFixed(792), IntToFixed(1008), 0x0349E3C8, 0x02C4A95F, IntToFixed(1224)};
    const Fixed* sizes = kFallback;
    Handle resource = LoadResourceByType(kUtilType, kPageSizesResource);
    if (resource != kNoHandle && GetHandleSize(resource) >= static_cast<std::int32_t>(sizeof kFallback))
        sizes = DerefHandleAs<const Fixed>(resource);
    *width = sizes[index];
    *height = sizes[kStandardPageSizeCount + index];
    return true;
}

std::int16_t FindStandardPageSize(Fixed width, Fixed height) {
    for (std::int16_t i = 0; i < kStandardPageSizeCount; i++) {
        Fixed w, h;
        GetStandardPageSize(i, &w, &h);
        if ((std::abs(w - width) < kSizeTolerance && std::abs(h - height) < kSizeTolerance) ||
            (std::abs(h - width) < kSizeTolerance && std::abs(w - height) < kSizeTolerance))
            return i;
    }
    return -1;
}

intptr_t NewDocumentDialogProc(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam, sys::LParam) {
    switch (message) {
        case sys::kMessageInitDialog: Open(dialog); return 0;
        case sys::kMessageCommand: {
            const std::int32_t id = sys::LowWord(wParam), code = sys::HighWord(wParam);
            if ((id == kWidthField || id == kHeightField) && code == sys::kEditChange) SizeTyped(dialog);
            else if (id == kSizePopup && code == sys::kComboSelChange) SizeChosen(dialog);
            else if ((id == kPortrait || id == kLandscape) && code == sys::kButtonClicked) OrientationClicked(dialog, id);
            else if (id == kFacingBox && code == sys::kButtonClicked) {
                gState.facing = sys::IsDialogButtonChecked(dialog, kFacingBox) != 0;
                SetMarginLabels(dialog);
            } else if (id == sys::kIdOk) {
                if (!CheckAndKeep(dialog)) return 1;
                KeepAsDefaults();
                NewDocumentDialogMode = false;
                sys::EndDialog(dialog, sys::kIdOk);
            } else if (id == sys::kIdCancel) {
                NewDocumentDialogMode = false;
                sys::EndDialog(dialog, sys::kIdCancel);
            }
            return 1;
        }
        default: return 0;
    }
}

std::int16_t RunNewDocumentDialog() {
    std::error_code error;
    const std::filesystem::path before = std::filesystem::current_path(error);
    const bool restore = !error;
    std::filesystem::current_path(sys::GetProgramFolder(), error);
    NewDocumentDialogMode = true;
    MasterGuidesMode = true;
    gNewSlot = -1;
    const intptr_t answer = RunModalDialog(0, 0, NewDocumentDialogProc, kNewDocumentTemplate, 0);
    NewDocumentDialogMode = false;
    if (answer == sys::kIdOk) {
        gNewSlot = ApplyDocumentSetup(true, nullptr, gState.height, gState.width, gState.margins, gState.facing,
                                      gState.columns, gState.gutter, gState.automaticTextBox, 1);
    }
    MasterGuidesMode = false;
    if (restore) std::filesystem::current_path(before, error);
    if (gNewSlot >= 0) {
        // The document is ready: its window shows now.
        ShowDocumentWindow(gNewSlot);
    }
    return gNewSlot;
}
