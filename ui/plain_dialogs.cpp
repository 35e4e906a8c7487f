#include "ui/plain_dialogs.h"

#include "ui/framework.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/control_resources.h"
#include "platform/font_table.h"
#include "platform/measurement.h"
#include "platform/resource_manager.h"
#include "system/controls/control_messages.h"
#include "ui/pending_error.h"

namespace {

constexpr FourCharCode kDialogResourceType = 5;

struct CustomClass {
    const char* name;
    sys::WindowProcedure procedure;
};
CustomClass gCustomClasses[] = {
    {"MASTERPAGECONTROL", nullptr},
    {"LAYOUTCONTROL", nullptr},
    {"DIVIDERCONTROL", nullptr},
    {"graycontrast", nullptr},
};

template <int N>
sys::LResult CustomClassProc(sys::WindowHandle w, std::uint32_t m, sys::WParam wp, sys::LParam lp) {
    if (gCustomClasses[N].procedure) return gCustomClasses[N].procedure(w, m, wp, lp);
    return sys::DefaultWindowProcedure(w, m, wp, lp);
}
constexpr sys::WindowProcedure kCustomProcs[] = {CustomClassProc<0>, CustomClassProc<1>, CustomClassProc<2>,
                                                 CustomClassProc<3>};

std::string MeasurementText(std::int16_t unit, Fixed value) {
    if (value == kMixedValue) return {};
    char buffer[kMeasurementTextSize];
    MeasurementToText(unit, value, buffer);
    return buffer;
}

}  // namespace

intptr_t RunModalDialog(std::int16_t module, sys::WindowHandle owner, sys::DialogProcedure procedure,
                        std::int16_t templateId, sys::LParam parameter) {
    void* block = nullptr;
    if (module) {
        std::int16_t saved = GetCurrentResourceFile();
        if (SetCurrentResourceFile(module)) {
            Handle resource = LoadResourceFromCurrentFile(kDialogResourceType, templateId);
            if (resource != kNoHandle) {
                std::int32_t size = GetHandleSize(resource);
                block = AllocatePointer(size);
                if (block) std::memcpy(block, DerefHandle(resource), static_cast<std::size_t>(size));
                ReleaseResourceHandle(resource);
            }
        }
        SetCurrentResourceFile(saved);
    }
    if (!block) block = LoadDialogTemplate(templateId);
    if (!block) return -1;
    if (!owner) owner = sys::GetActiveWindow();
    intptr_t result = sys::RunDialogFromTemplateData(static_cast<const std::uint8_t*>(block),
                                                     static_cast<std::size_t>(GetPointerSize(block)), owner, procedure,
                                                     parameter);
    FreePointer(block);
    return result;
}

void SetDialogTextIfChanged(sys::WindowHandle dialog, std::int32_t item, const char* text) {
    std::string wanted = text ? text : "";
    if (sys::GetDialogItemText(dialog, static_cast<std::uint32_t>(item)) != wanted)
        sys::SetDialogItemText(dialog, static_cast<std::uint32_t>(item), wanted);
}

char* GetDialogTextClean(sys::WindowHandle dialog, std::int32_t item, char* buffer) {
    if (!buffer) buffer = const_cast<char*>(GetSharedMeasurementText());
    std::string text = sys::GetDialogItemText(dialog, static_cast<std::uint32_t>(item));
    std::size_t n = 0;
    for (char c : text) {
        if (n == 255) break;
        if (static_cast<unsigned char>(c) >= 0x20) buffer[n++] = c;
    }
    buffer[n] = 0;
    return buffer + n;
}

std::int32_t SetRadioGroup(sys::WindowHandle dialog, std::int32_t first, std::int32_t last, std::int32_t checked) {
    sys::CheckRadioButton(dialog, static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last),
                          static_cast<std::uint32_t>(checked));
    return checked >= first && checked <= last ? checked - first : -1;
}

std::int16_t SetCheckBoxState(sys::WindowHandle dialog, std::int32_t item, std::int16_t state) {
    std::uint32_t check = state < 0 ? sys::kCheckIndeterminate : (state ? sys::kCheckChecked : sys::kCheckUnchecked);
    sys::CheckDialogButton(dialog, static_cast<std::uint32_t>(item), check);
    return state;
}

std::int32_t FilterDialogCommand(sys::WindowHandle dialog, std::uint32_t, void*, sys::WParam wParam,
                                 sys::LParam lParam) {
    std::int32_t id = sys::LowWord(wParam);
    std::uint16_t code = sys::HighWord(wParam);
    sys::WindowHandle control = static_cast<sys::WindowHandle>(lParam);
    if (control && code == sys::kEditSetFocusNote && sys::GetWindowClassName(control) == sys::kEditClass)
        sys::SendWindowMessage(control, sys::kEditSetSel, 0, -1);
    (void)dialog;
    return id;
}

void EmptyDialogHook(std::intptr_t) {}

void SetDialogMeasurement(sys::WindowHandle dialog, std::int32_t item, std::int16_t unit, std::int16_t vertical,
                          Fixed value) {
    std::int16_t code = vertical ? static_cast<std::int16_t>(unit | kUnitVertical) : unit;
    sys::SetDialogItemText(dialog, static_cast<std::uint32_t>(item), MeasurementText(code, value));
}

std::int16_t ParseMeasurementIfChanged(std::int16_t unit, std::int16_t vertical, Fixed* inOutValue, const char* text) {
    std::string t = text ? text : "";
    bool blank = t.find_first_not_of(" \t") == std::string::npos;
    Fixed current = inOutValue ? *inOutValue : 0;
    if (blank && current == kMixedValue) return kMeasureUnchanged;
    // Compared as SetDialogMeasurement wrote it: a vertical field in the vertical unit.
    const std::int16_t shownUnit = vertical ? static_cast<std::int16_t>(unit | kUnitVertical) : unit;
    if (!blank && t == MeasurementText(shownUnit, current)) return kMeasureUnchanged;
    Fixed value = 0;
    if (blank || !TextToMeasurement(unit, vertical ? kMeasureVertical : 0, &value, t.c_str())) return kMeasureUnreadable;
    if (value == current) return kMeasureSameValue;
    if (inOutValue) *inOutValue = value;
    return kMeasureNewValue;
}

std::int16_t GetDialogMeasurement(sys::WindowHandle dialog, std::int32_t item, std::int16_t unit,
                                  std::int16_t vertical, Fixed* inOutValue) {
    std::string text = sys::GetDialogItemText(dialog, static_cast<std::uint32_t>(item));
    return ParseMeasurementIfChanged(unit, vertical, inOutValue, text.c_str());
}

void CenterWindowOverParent(sys::WindowHandle window) {
    sys::WindowHandle parent = sys::GetParentWindow(window);
    sys::Rect desktop = sys::GetWindowRect(sys::GetDesktopWindowHandle());
    sys::Rect over = parent && sys::IsWindowVisible(parent) ? sys::GetWindowRect(parent) : desktop;
    sys::Rect r = sys::GetWindowRect(window);
    std::int32_t left = over.left + (over.Width() - r.Width()) / 2;
    std::int32_t top = over.top + (over.Height() - r.Height()) / 2;
    left = std::max(desktop.left, std::min(left, desktop.right - r.Width()));
    top = std::max(desktop.top, std::min(top, desktop.bottom - r.Height()));
    sys::SetWindowPosition(window, 0, left, top, 0, 0, sys::kPosNoSize | sys::kPosNoZOrder | sys::kPosNoActivate);
}

void PlaceDialogAsRemembered(sys::WindowHandle dialog, std::int16_t templateId) {
    std::uint32_t place = 0;
    if (!LookupWindowData(static_cast<std::uint32_t>(templateId), &place)) {
        CenterWindowOverParent(dialog);
        return;
    }
    const sys::Rect desktop = sys::GetWindowRect(sys::GetDesktopWindowHandle());
    const sys::Rect r = sys::GetWindowRect(dialog);
    std::int32_t left = static_cast<std::int16_t>(place & 0xFFFF), top = static_cast<std::int16_t>(place >> 16);
    left = std::max(desktop.left, std::min(left, desktop.right - r.Width()));
    top = std::max(desktop.top, std::min(top, desktop.bottom - r.Height()));
    sys::SetWindowPosition(dialog, 0, left, top, 0, 0, sys::kPosNoSize | sys::kPosNoZOrder | sys::kPosNoActivate);
}

void RememberDialogPlace(sys::WindowHandle dialog, std::int16_t templateId) {
    if (!dialog) return;
    const sys::Rect r = sys::GetWindowRect(dialog);
    StoreWindowData(static_cast<std::uint32_t>(templateId),
                    static_cast<std::uint32_t>(static_cast<std::uint16_t>(r.top)) << 16 | static_cast<std::uint16_t>(r.left));
}

bool RegisterControlClasses(bool unregister) {
    bool ok = true;
    for (int i = 0; i < 4; ++i) {
        if (unregister) {
            sys::UnregisterWindowClass(gCustomClasses[i].name, 0);
            continue;
        }
        sys::WindowClass existing;
        if (sys::GetWindowClassInfo(gCustomClasses[i].name, &existing)) continue;
        sys::WindowClass c;
        c.name = gCustomClasses[i].name;
        c.style = sys::kClassStyleGlobalClass | sys::kClassStyleDoubleClicks;
        c.procedure = kCustomProcs[i];
        c.windowExtraBytes = 8;
        c.background = sys::ClassBackground::System(sys::kColorButtonFace);
        ok = sys::RegisterWindowClass(c) != 0 && ok;
    }
    return ok;
}

void SetCustomControlProcedure(const char* className, sys::WindowProcedure procedure) {
    for (auto& c : gCustomClasses)
        if (className && std::strcmp(c.name, className) == 0) c.procedure = procedure;
}

bool ReadDialogTemplate(std::int16_t templateId, sys::DialogTemplate* out) {
    if (out == nullptr) return false;
    void* block = LoadDialogTemplate(templateId);
    if (block == nullptr) return false;
    const bool parsed = sys::ParseDialogTemplate(static_cast<const std::uint8_t*>(block),
                                                 static_cast<std::size_t>(GetPointerSize(block)),
                                                 *out) == sys::DialogTemplateError::kNone;
    FreePointer(block);
    return parsed;
}

void FillFontComboBox(sys::WindowHandle combo, std::int32_t width, std::uint32_t flags) {
    if (combo == 0) return;
    if (flags & 1) {
        for (const std::int16_t size : kStandardFontSizes) {
            const std::string text = std::to_string(size);
            const sys::LResult row =
                sys::SendWindowMessage(combo, sys::kComboInsertString, static_cast<sys::WParam>(-1),
                                       reinterpret_cast<sys::LParam>(text.c_str()));
            if (row >= 0) sys::SendWindowMessage(combo, sys::kComboSetItemData, static_cast<sys::WParam>(row), size);
        }
        if (width > 0) sys::SendWindowMessage(combo, sys::kComboSetDroppedWidth, static_cast<sys::WParam>(width), 0);
        return;
    }
    // From the last number to the first, each at the top: the list ends in number order.
    for (std::int16_t number = CountFontFamilies(); number >= 1; --number) {
        char name[kFontFamilyNameSize] = {};
        GetFontNameByNumber(number, name);
        if (name[0] == '\0') continue;
        const sys::LResult row =
            sys::SendWindowMessage(combo, sys::kComboInsertString, 0, reinterpret_cast<sys::LParam>(name));
        if (row < 0) continue;
        const std::uint16_t technology = GetFontTechnology(static_cast<std::uint16_t>(number | 0x8000));
        sys::SendWindowMessage(combo, sys::kComboSetItemData, static_cast<sys::WParam>(row), technology);
    }
    if (width > 0) sys::SendWindowMessage(combo, sys::kComboSetDroppedWidth, static_cast<sys::WParam>(width), 0);
}

bool CompleteComboText(sys::WindowHandle dialog, std::int32_t comboId, const char* text, std::int32_t) {
    const sys::WindowHandle combo = sys::GetDialogItem(dialog, static_cast<std::uint32_t>(comboId));
    if (combo == 0 || text == nullptr || *text == '\0') return false;
    const std::size_t typed = std::strlen(text);
    const auto count = static_cast<std::int32_t>(sys::SendWindowMessage(combo, sys::kComboGetCount, 0, 0));
    for (std::int32_t row = 0; row < count; ++row) {
        const sys::LResult length = sys::SendWindowMessage(combo, sys::kComboGetListTextLength, static_cast<sys::WParam>(row), 0);
        if (length < static_cast<sys::LResult>(typed) || length > 255) continue;
        char entry[256] = {};
        sys::SendWindowMessage(combo, sys::kComboGetListText, static_cast<sys::WParam>(row), reinterpret_cast<sys::LParam>(entry));
        if (strncasecmp(entry, text, typed) != 0) continue;
        sys::SetWindowText(combo, entry);
        sys::SendWindowMessage(combo, sys::kComboSetEditSel, 0,
                               sys::MakeLong(static_cast<std::uint32_t>(typed), static_cast<std::uint32_t>(length)));
        return true;
    }
    return false;
}
