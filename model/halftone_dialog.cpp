#include "model/halftone_dialog.h"

#include <cstring>
#include <string>

#include "model/document.h"
#include "model/item.h"
#include "model/picture_fields.h"
#include "model/selection.h"
#include "model/undo_recording.h"
#include "platform/measurement.h"
#include "platform/menus.h"
#include "platform/resource_manager.h"
#include "system/menu/menu.h"
#include "ui/command_handlers.h"
#include "ui/control_handlers.h"
#include "ui/list_control.h"
#include "ui/pending_error.h"

namespace {

constexpr std::int32_t kFunctionPopup = 5, kFrequencyLabel = 6, kUnitLabel = 7, kAngleLabel = 8, kAnglePopup = 9,
                       kFunctionLabel = 10, kFrequencyPopup = 11;
constexpr std::int16_t kFunctionMenu = 202, kFrequencyMenu = 203, kAngleMenu = 204;
constexpr std::int16_t kStringLinesPerCentimetre = 128;  // "(lpcm)" in list 500
constexpr std::uint8_t kOwnFrequency = 0x01, kOwnAngle = 0x02, kOwnFunction = 0x04;
constexpr std::int32_t kOrderedDitherRow = 5;
constexpr Fixed kDefaultFrequency = 0;
constexpr Fixed kDefaultAngle = -400 * 65536;
constexpr std::int32_t kEmptyValue = static_cast<std::int32_t>(0x80000000u);

// What the open dialog keeps in its window's container.
struct HalftoneWork {
    std::int16_t flags;
    std::int16_t row;  // the function pop-up's row
    Fixed frequency;
    Fixed angle;
};
static_assert(sizeof(HalftoneWork) == 12);

PictureBoxRecord* SelectedPictureBox() {
    return CurrentItem && CurrentItem->kind == kItemPictureBox ? static_cast<PictureBoxRecord*>(CurrentItem) : nullptr;
}

// Lines per centimetre are shown in metric documents, unless the
// preference keeps inches.
bool MetricFrequency() {
    if (!CurrentDocument || GetFrameworkPreferenceSwitch()) return false;
    const std::int16_t unit = CurrentDocument->settings.measures[0];
    return unit == kUnitMillimetres || unit == kUnitCiceros || unit == kUnitCentimetres || unit == kUnitQ;
}

// value / 2.54 and value x 2.54 on the 16.16 value, half of the last unit
// added before the fraction goes.
Fixed ToShown(Fixed linesPerInch) {
    if (!MetricFrequency()) return linesPerInch;
    return static_cast<Fixed>((static_cast<std::int64_t>(linesPerInch) * 100 + 127) / 254);
}
Fixed ToStored(Fixed shown) {
    if (!MetricFrequency()) return shown;
    return static_cast<Fixed>((static_cast<std::int64_t>(shown) * 254 + 50) / 100);
}

HalftoneWork* Work() {
    std::intptr_t entry = 0;
    GetWindowUserData(&entry);
    DataContainer container{};
    if (GetCurrentWindowContainer(&container) != kFrameworkOk) return nullptr;
    void* address = nullptr;
    if (GetContainerEntryPtr(container, static_cast<std::uint32_t>(entry), &address) != kFrameworkOk) return nullptr;
    return static_cast<HalftoneWork*>(address);
}

// The editable pop-ups' rows from their menus: "Default" carries the
// default value, the others the number they show.
void FillValueRows(std::int32_t item, std::int16_t menuId, Fixed defaultValue) {
    sys::MenuHandle menu = LoadMenuResource(menuId);
    if (!menu) return;
    const sys::MenuHandle rows = sys::GetSubMenu(menu, 0) ? sys::GetSubMenu(menu, 0) : menu;
    for (int i = 0; i < sys::GetMenuItemCount(rows); ++i) {
        const std::string text = sys::GetMenuString(rows, static_cast<std::uint32_t>(i), sys::kMenuByPosition);
        const Fixed value = i == 0 ? defaultValue : static_cast<Fixed>(std::atoi(text.c_str()) * 65536);
        AddComboFieldRow(item, text.c_str(), value);
    }
    sys::DestroyMenu(menu);
}

void ShowFrequency(Fixed stored, bool own) {
    if (own) SetComboFieldValue(kFrequencyPopup, nullptr, ToShown(stored), -1);
    else SetComboFieldValue(kFrequencyPopup, nullptr, 0, 0);
}
void ShowAngle(Fixed angle, bool own) {
    if (own) SetComboFieldValue(kAnglePopup, nullptr, angle, -1);
    else SetComboFieldValue(kAnglePopup, nullptr, 0, 0);
}

void EnableScreenFields(bool enable) {
    const std::int16_t state = enable ? kControlEnabled : kControlDisabled;
    SetControlState(kFrequencyPopup, state);
    SetControlState(kAnglePopup, state);
    SetControlState(kUnitLabel, state);
}

void EmptyScreenFields() {
    SetComboFieldValue(kFrequencyPopup, nullptr, kEmptyValue, -1);
    SetComboFieldValue(kAnglePopup, nullptr, kEmptyValue, -1);
    sys::WindowHandle window = 0;
    if (GetControlWindow(kFrequencyPopup, &window) == kFrameworkOk) sys::SetWindowText(window, "");
    if (GetControlWindow(kAnglePopup, &window) == kFrameworkOk) sys::SetWindowText(window, "");
}

// The box's settings shown: its own values, "Default" for the others; with
// Ordered Dither the screen fields are empty and disabled.
void ShowBoxSettings() {
    HalftoneWork* work = Work();
    PictureBoxRecord* box = SelectedPictureBox();
    if (!work || !box) return;
    const std::uint8_t flags = box->pictureSettings[picture_fields::kHalftoneFlags];
    const std::int32_t row = (flags & kOwnFunction) ? box->pictureSettings[picture_fields::kHalftoneFunction] + 1 : 0;
    ShowFrequency(GetPictureField(box, picture_fields::kScreenFrequency), (flags & kOwnFrequency) != 0);
    ShowAngle(GetPictureField(box, picture_fields::kScreenAngle), (flags & kOwnAngle) != 0);
    SelectListRow(kFunctionPopup, row);
    if (row == kOrderedDitherRow) {
        EmptyScreenFields();
        EnableScreenFields(false);
    } else {
        EnableScreenFields(true);
    }
    work->flags = flags;
    work->row = static_cast<std::int16_t>(row);
    work->frequency = GetPictureField(box, picture_fields::kScreenFrequency);
    work->angle = GetPictureField(box, picture_fields::kScreenAngle);
}

// A value field's reading: false when it is empty or shows its default.
bool ReadOwnValue(std::int32_t item, Fixed defaultValue, Fixed* out) {
    char text[256] = {};
    std::int32_t value = 0, row = -1;
    std::int16_t invalid = 0;
    ReadComboFieldValue(item, text, &value, &invalid, &row);
    if (text[0] == '\0' || invalid || value == kEmptyValue || value == defaultValue) return false;
    *out = value;
    return true;
}

void FunctionChosen(std::int32_t row) {
    HalftoneWork* work = Work();
    // The same row again is no change: the screen values kept for Ordered
    // Dither must not be read back from its empty fields.
    if (!work || row == work->row) return;
    if (row != kOrderedDitherRow) {
        if (work->row == kOrderedDitherRow) {
            ShowFrequency(work->frequency, (work->flags & kOwnFrequency) != 0);
            ShowAngle(work->angle, (work->flags & kOwnAngle) != 0);
            EnableScreenFields(true);
        }
    } else {
        Fixed value = 0;
        work->flags = static_cast<std::int16_t>(work->flags & ~(kOwnFrequency | kOwnAngle));
        if (ReadOwnValue(kFrequencyPopup, kDefaultFrequency, &value)) {
            work->frequency = ToStored(value);
            work->flags = static_cast<std::int16_t>(work->flags | kOwnFrequency);
        }
        if (ReadOwnValue(kAnglePopup, kDefaultAngle, &value)) {
            work->angle = value;
            work->flags = static_cast<std::int16_t>(work->flags | kOwnAngle);
        }
        EmptyScreenFields();
        EnableScreenFields(false);
    }
    work->row = static_cast<std::int16_t>(row);
}

void Accept() {
    PictureBoxRecord* box = SelectedPictureBox();
    if (!box) return;
    std::int32_t row = 0;
    GetListSelection(kFunctionPopup, &row);
    std::uint8_t flags = 0;
    Fixed frequency = GetPictureField(box, picture_fields::kScreenFrequency);
    Fixed angle = GetPictureField(box, picture_fields::kScreenAngle);
    std::uint8_t function = box->pictureSettings[picture_fields::kHalftoneFunction];
    if (row == kOrderedDitherRow) {
        frequency = 0;
        angle = 0;
    } else {
        Fixed value = 0;
        if (ReadOwnValue(kFrequencyPopup, kDefaultFrequency, &value)) {
            flags |= kOwnFrequency;
            frequency = ToStored(value);
        }
        if (ReadOwnValue(kAnglePopup, kDefaultAngle, &value)) {
            flags |= kOwnAngle;
            angle = value;
        }
    }
    if (row > 0) {
        flags |= kOwnFunction;
        function = static_cast<std::uint8_t>(row - 1);
    }
    const bool changed = flags != box->pictureSettings[picture_fields::kHalftoneFlags] ||
                         function != box->pictureSettings[picture_fields::kHalftoneFunction] ||
                         frequency != GetPictureField(box, picture_fields::kScreenFrequency) ||
                         angle != GetPictureField(box, picture_fields::kScreenAngle);
    if (!changed) return;
    PrepareUndo(0);
    box->pictureSettings[picture_fields::kHalftoneFlags] = flags;
    box->pictureSettings[picture_fields::kHalftoneFunction] = function;
    SetPictureField(box, picture_fields::kScreenFrequency, frequency);
    SetPictureField(box, picture_fields::kScreenAngle, angle);
    MarkDocumentModified();
}

void Initialise() {
    std::uint32_t place = 0;
    if (LookupWindowData(static_cast<std::uint32_t>(kPictureHalftoneTemplate), &place)) {
        sys::WindowHandle window = 0;
        GetCurrentWindowHandle(&window);
        sys::SetWindowPosition(window, 0, static_cast<std::int16_t>(place & 0xFFFF), static_cast<std::int16_t>(place >> 16),
                               0, 0, sys::kPosNoSize | sys::kPosNoZOrder | sys::kPosNoActivate);
    }
    FillValueRows(kFrequencyPopup, kFrequencyMenu, kDefaultFrequency);
    FillValueRows(kAnglePopup, kAngleMenu, kDefaultAngle);
    if (sys::MenuHandle menu = LoadMenuResource(kFunctionMenu)) {
        const sys::MenuHandle rows = sys::GetSubMenu(menu, 0) ? sys::GetSubMenu(menu, 0) : menu;
        FillPopupFromMenu(kFunctionPopup, rows, 0);
        sys::DestroyMenu(menu);
    }
    ShowBoxSettings();
}

void RememberPlace() {
    sys::Rect r{};
    if (GetWindowScreenRect(&r) != kFrameworkOk) return;
    const std::uint32_t place = (static_cast<std::uint32_t>(static_cast<std::uint16_t>(r.top)) << 16) |
                                static_cast<std::uint16_t>(r.left);
    StoreWindowData(static_cast<std::uint32_t>(kPictureHalftoneTemplate), place);
}

}  // namespace

void PictureHalftoneDialogProc(DialogEventRecord* event) {
    event->result = kEventHandled;
    switch (event->event) {
        case kEventTemplateQuery: {
            auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
            answer->templateId = kPictureHalftoneTemplate;
            answer->kind = kWindowModal;
            return;
        }
        case kEventAfterCreation: {
            DataContainer container{};
            std::uint32_t entry = 0;
            void* address = nullptr;
            if (GetCurrentWindowContainer(&container) == kFrameworkOk &&
                AllocContainerEntry(container, sizeof(HalftoneWork), &entry, &address) == kFrameworkOk) {
                std::memset(address, 0, sizeof(HalftoneWork));
                SetWindowUserData(static_cast<std::intptr_t>(entry));
            }
            return;
        }
        case kEventCreateControls: {
            const bool metric = MetricFrequency();
            const std::int32_t low = metric ? static_cast<std::int32_t>((15LL * 65536 * 100) / 254) : 15 * 65536;
            const std::int32_t high = metric ? static_cast<std::int32_t>((400LL * 65536 * 100) / 254) : 400 * 65536;
            CreateComboField(0, 0, 0, kUnitNumber, low, high, 0, kFrequencyPopup, kFrequencyLabel, 0, nullptr);
            if (metric) SetDialogItemText(kUnitLabel, GetIndexedString(500, kStringLinesPerCentimetre).c_str());
            CreateComboField(0, 0, 0, kUnitDegrees, -360 * 65536, 360 * 65536, 0, kAnglePopup, kAngleLabel, 0, nullptr);
            CreatePopupControl(kFunctionPopup, kFunctionLabel, 0, nullptr);
            return;
        }
        case kEventInitialise: Initialise(); return;
        case kEventRevert: ShowBoxSettings(); return;
        case kEventItemHit:
            // Selection changes of the value pop-ups are taken as they are;
            // OK and Cancel are the framework's.
            if (event->item == kFunctionPopup && event->data1 == kHitSelectionChanged) {
                std::int32_t row = 0;
                GetListSelection(kFunctionPopup, &row);
                FunctionChosen(row);
            } else if (event->item != kFrequencyPopup && event->item != kAnglePopup) {
                event->result = kEventNotHandled;
            }
            return;
        case kEventAccept: Accept(); return;
        case kEventCancel: return;
        case kEventWindowEnds: RememberPlace(); return;
        default: event->result = kEventNotHandled; return;
    }
}

bool RunPictureHalftoneDialog() {
    if (!SelectedPictureBox()) return false;
    std::uint32_t id = 0;
    if (OpenDialogFromCallback(PictureHalftoneDialogProc, 0, &id) != kFrameworkOk) return false;
    return GetLastDialogResult() == 2;
}

namespace {
void HalftoneCommand(std::uint16_t, CommandOutcome*) { RunPictureHalftoneDialog(); }
}  // namespace

void RegisterPictureHalftoneCommand() {
    RegisterCommandHandler(kCommandPictureHalftone, kCommandPictureHalftone, &HalftoneCommand, false, false);
}
