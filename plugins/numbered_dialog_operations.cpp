#include "plugins/numbered_dialog_operations.h"
#include "callbacks/host_function_address.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "callbacks/callback_registry.h"
#include "callbacks/host_api_table.h"
#include "colour/colour_list.h"
#include "colour/colour_swatches.h"
#include "platform/folders.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "platform/memory.h"
#include "platform/offscreen.h"
#include "system/controls/dialog.h"
#include "system/window/cursor.h"
#include "system/window/messages.h"
#include "shell/page_field.h"
#include "ui/cell_list.h"
#include "ui/context_help.h"
#include "ui/document_windows.h"
#include "ui/field_edit_commands.h"
#include "ui/file_dialogs.h"
#include "ui/file_type_lists.h"
#include "ui/font_checks.h"
#include "ui/control_handlers.h"
#include "ui/event_polling.h"
#include "ui/framework.h"
#include "ui/framework_internal.h"
#include "ui/group_box_class.h"
#include "ui/list_control.h"
#include "ui/menu_utilities.h"
#include "ui/plain_dialogs.h"
#include "ui/scroll_pane.h"
#include "ui/tab_control.h"
#include "ui/text_utilities.h"
#include "ui/window_geometry.h"

namespace {

std::uint32_t NullResult() {
    ClearFrameworkError();
    return SetFrameworkError(kFrameworkNullResult);
}

}  // namespace

std::uint32_t HostSetCurrentWindowClientRect(const sys::Rect* rect) {
    if (rect == nullptr) return NullResult();
    return SetCurrentWindowClientRect(*rect);
}

std::uint32_t HostDrawXorFocusRect(sys::DeviceContext dc, const sys::Rect* rect) {
    if (rect == nullptr) return NullResult();
    ClearFrameworkError();
    DrawXorFocusRect(dc, *rect);
    return kFrameworkOk;
}

std::uint32_t HostRestoreFrameworkError(const LastErrorPair* pair) {
    if (pair == nullptr) return NullResult();
    RestoreFrameworkError(*pair);
    return kFrameworkOk;
}

std::uint32_t HostDialogToScreenRect(std::uint32_t windowId, const sys::Rect* in, sys::Rect* out,
                                     std::int32_t direction) {
    if (in == nullptr || out == nullptr) return NullResult();
    return DialogToScreenRect(windowId, *in, out, direction);
}

std::uint32_t HostCreateDialogControl(std::uint32_t handler, std::int32_t item, std::int16_t kind,
                                      const sys::Rect* rect) {
    if (rect == nullptr) return NullResult();
    return CreateDialogControl(handler, item, kind, *rect);
}

std::uint32_t HostDrawButtonFace(sys::WindowHandle window, sys::DeviceContext dc, const sys::Rect* rect,
                                 std::int32_t pressed, std::uint32_t flags) {
    if (rect == nullptr) return NullResult();
    return DrawButtonFace(window, dc, *rect, pressed != 0, flags);
}

std::uint32_t HostSetupDialogItemPair(std::int32_t item, std::int32_t secondItem, std::int32_t value,
                                      const sys::Rect* rect) {
    if (rect == nullptr) return NullResult();
    return SetupDialogItemPairEx(item, secondItem, value, *rect);
}

std::uint32_t HostDrawListRows(std::int32_t item, std::uintptr_t deviceContext, const sys::Rect* area) {
    if (area == nullptr) return NullResult();
    return DrawListRows(item, deviceContext, *area);
}

std::int32_t HostRouteFrameworkWindowMessage(const sys::QueuedMessage* message) {
    return message != nullptr && RouteFrameworkWindowMessage(*message) ? 1 : 0;
}

std::uint32_t HostZoomRectangle(const sys::Rect* from, const sys::Rect* to, std::int32_t steps) {
    constexpr std::int32_t kMostSteps = 64;
    if (from == nullptr || to == nullptr) return NullResult();
    ClearFrameworkError();
    ZoomRectangle(*from, *to, steps > kMostSteps ? kMostSteps : steps);
    return kFrameworkOk;
}

sys::DrawObject HostDrawBitmapInRect(const sys::Rect* rect, sys::DrawObject bitmap, std::int16_t mode) {
    if (rect == nullptr) return 0;
    return DrawBitmapInRect(*rect, bitmap, mode);
}

std::uint32_t HostRegisterCellKind(FourCharCode kind, CellKindProc procedure) {
    if (kind != 0 && procedure != nullptr && FindCellKind(kind) != nullptr) {
        ClearFrameworkError();
        return SetFrameworkError(kFrameworkAlreadyRegistered);
    }
    return RegisterCellKind(kind, procedure);
}

std::int32_t HostShowWindowAt(sys::WindowHandle window, std::uint32_t packedPoint) {
    constexpr std::int16_t kKeepPlace = 32767;
    if (window == 0 || !sys::IsWindow(window)) return 0;
    const auto x = static_cast<std::int16_t>(packedPoint & 0xFFFFu);
    const auto y = static_cast<std::int16_t>(packedPoint >> 16);
    if (x != kKeepPlace) sys::SetWindowPosition(window, sys::kInsertTop, x, y, 0, 0, sys::kPosNoSize);
    sys::ShowWindow(window, sys::kShowNormal);
    return 1;
}

std::int32_t HostCloseDialogWindow(sys::WindowHandle window, std::int32_t modal) {
    if (window == 0 || !sys::IsWindow(window)) return 0;
    if (modal != 0) return sys::EndDialog(window, 1) ? 1 : 0;
    const sys::Rect area = sys::GetWindowRect(window);
    sys::SendWindowMessage(window, sys::kMessageSetRedraw, 0, 0);
    const sys::WindowHandle desktop = sys::GetDesktopWindowHandle();
    sys::InvalidateWindowRect(desktop, &area, true);
    sys::UpdateWindow(desktop);
    return 1;
}

sys::WindowHandle HostGetCurrentDialog() {
    sys::WindowHandle window = 0;
    GetCurrentWindowHandle(&window);
    return window;
}

std::uint32_t HostSetCurrentDialog(sys::WindowHandle window) {
    ClearFrameworkError();
    // The window itself must be a framework window's, not one of its controls.
    const std::uint32_t id = window != 0 ? FindWindowIdForSystemWindow(window) : 0;
    if (id == 0 || GetFrameworkSystemWindow(id) != window) return SetFrameworkError(kFrameworkNoWindow);
    // The top of the current-window stack is replaced, so that the pushes and
    // pops of the program stay paired; with nothing pushed the window is pushed.
    if (CurrentWindowStackDepth() > 0) PopCurrentWindow();
    return PushCurrentWindow(id);
}

std::uint32_t HostCloseWindowEntry(std::uint32_t window) {
    constexpr std::int32_t kCloseCode = 10;
    ClearFrameworkError();
    std::uint32_t id = window;
    FrameworkWindowRecord* record = nullptr;
    if (FindWindowRecord(&id, &record) != kFrameworkOk) {
        const auto system = static_cast<sys::WindowHandle>(window);
        id = window != 0 ? FindWindowIdForSystemWindow(system) : 0;
        ClearFrameworkError();
        if (id == 0 || GetFrameworkSystemWindow(id) != system) return SetFrameworkError(kFrameworkNoWindow);
    }
    if (std::uint32_t error = PushCurrentWindow(id)) return error;
    const std::uint32_t error = EndCurrentDialog(kCloseCode);
    PopCurrentWindow();
    return error;
}

// ---- The value list dialog ---------------------------------------------------

namespace {

constexpr std::int16_t kValueListTemplate = 949;
constexpr std::int32_t kMostValuePairs = 64;
constexpr std::int32_t kValuePairHeight = 16;

struct ValueListDialog {
    std::uint32_t window = 0;
    std::int32_t count = 0;
};

ValueListDialog& ValueList() {
    static ValueListDialog dialog;
    return dialog;
}

void ValueListEvents(DialogEventRecord* event) {
    event->result = kEventNotHandled;
    switch (event->event) {
        case kEventTemplateQuery: {
            auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
            answer->templateId = kValueListTemplate;
            answer->kind = kWindowModeless;
            event->result = kEventHandled;
            break;
        }
        case kEventCreateControls:
            event->result = kEventHandled;
            break;
        case kEventInitialise: {
            const std::int32_t count = static_cast<std::int32_t>(event->data2);
            if (auto* initial = reinterpret_cast<InitialRectangle*>(event->data1)) {
                initial->left = 10;
                initial->top = 50;
                initial->width = 200;
                initial->height = kValuePairHeight * count;
            }
            for (std::int32_t k = 1; k <= count; ++k) {
                const std::int32_t top = kValuePairHeight * (k - 1);
                CreateDialogControl(0, 2 * k - 1, kDialogControlStatic, sys::Rect{0, top, 100, top + kValuePairHeight});
                CreateDialogControl(0, 2 * k, kDialogControlStatic, sys::Rect{100, top, 200, top + kValuePairHeight});
            }
            break;
        }
        case kEventWindowEnds:
            if (ValueList().window != 0) {
                std::uint32_t id = 0;
                GetCurrentWindowId(&id);
                if (id == ValueList().window) ValueList() = ValueListDialog{};
            }
            break;
        default:
            break;
    }
}

std::uint32_t SetValueListField(std::int32_t index, std::int32_t field, const char* text) {
    ClearFrameworkError();
    const ValueListDialog dialog = ValueList();
    if (index <= 0 || index > dialog.count) return SetFrameworkError(kFrameworkBadArgument);
    if (dialog.window == 0) return SetFrameworkError(kFrameworkNoWindow);
    if (std::uint32_t error = PushCurrentWindow(dialog.window)) return error;
    const std::uint32_t error = SetDialogItemText(2 * index - 1 + field, text != nullptr ? text : "");
    PopCurrentWindow();
    return error;
}

}  // namespace

std::uint32_t HostOpenValueListDialog(std::int32_t count) {
    ClearFrameworkError();
    if (count <= 0 || count > kMostValuePairs) return SetFrameworkError(kFrameworkOutOfRange);
    HostCloseValueListDialog();
    ClearFrameworkError();
    ValueList().count = count;
    std::uint32_t id = 0;
    const std::uint32_t error = OpenDialogFromCallback(&ValueListEvents, count, &id);
    if (error != kFrameworkOk || id == 0) {
        ValueList() = ValueListDialog{};
        return error != kFrameworkOk ? error : SetFrameworkError(kFrameworkNoWindow);
    }
    ValueList().window = id;
    return kFrameworkOk;
}

std::uint32_t HostSetValueListLabel(std::int32_t index, const char* text) {
    return SetValueListField(index, 0, text);
}

std::uint32_t HostSetValueListValue(std::int32_t index, const char* text) {
    return SetValueListField(index, 1, text);
}

std::uint32_t HostCloseValueListDialog() {
    ClearFrameworkError();
    const ValueListDialog dialog = ValueList();
    ValueList() = ValueListDialog{};
    if (dialog.window == 0) return kFrameworkOk;
    return DestroyFrameworkWindow(dialog.window);
}

std::int32_t HostRunSelectFolderDialog(const char* title, std::int32_t size, char* path) {
    if (path == nullptr || size <= 0) return 0;
    const void* end = std::memchr(path, 0, static_cast<std::size_t>(size));
    if (end == nullptr) return 0;  // the folder to start in runs past its buffer
    std::string chosen;
    if (!RunSelectFolderDialog(title != nullptr ? title : "", path, &chosen)) return 0;
    if (chosen.size() + 1 > static_cast<std::size_t>(size)) return 0;
    std::memcpy(path, chosen.c_str(), chosen.size() + 1);
    return 1;
}

// ---- Check boxes and item texts ---------------------------------------------

std::uint32_t HostToggleCheckBox(std::int32_t item) {
    std::int16_t value = 0;
    if (std::uint32_t error = GetCheckBoxValue(item, &value)) return error;
    return SetCheckBoxValue(item, value == 1 ? 0 : 1);
}

std::int32_t HostIsCheckBoxChecked(std::int32_t item) {
    std::int16_t value = 0;
    return GetCheckBoxValue(item, &value) == kFrameworkOk && value == 1 ? 1 : 0;
}

std::uint32_t HostGetDialogItemNumber(std::int32_t item, std::int32_t* outValue) {
    if (outValue == nullptr) return NullResult();
    char text[64] = {};
    if (std::uint32_t error = GetDialogItemText(item, text, sizeof text)) return error;
    const char* first = text;
    while (*first == ' ') ++first;
    const char* last = first + std::strlen(first);
    while (last > first && last[-1] == ' ') --last;
    std::int32_t value = 0;
    const auto parsed = std::from_chars(first, last, value);
    if (first == last || parsed.ec != std::errc() || parsed.ptr != last) return SetFrameworkError(kFrameworkOutOfRange);
    *outValue = value;
    return kFrameworkOk;
}

std::uint32_t HostSetDialogItemNumber(std::int32_t item, std::int32_t value) {
    return SetDialogItemText(item, std::to_string(value).c_str());
}

std::uint32_t HostGetDialogItemTextLength(std::int32_t item, std::int32_t* outLength) {
    if (outLength == nullptr) return NullResult();
    sys::WindowHandle window = 0;
    if (std::uint32_t error = GetControlWindow(item, &window)) return error;
    *outLength = static_cast<std::int32_t>(sys::GetWindowText(window).size());
    return kFrameworkOk;
}

std::uint32_t HostAppendDialogItemText(std::int32_t item, const char* text) {
    constexpr std::size_t kMostText = 255;
    if (text == nullptr) return NullResult();
    char current[kMostText + 2] = {};
    if (std::uint32_t error = GetDialogItemText(item, current, sizeof current)) return error;
    const std::size_t have = std::strlen(current);
    const void* end = std::memchr(text, 0, kMostText + 1);
    const std::size_t add = end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - text) : kMostText + 1;
    if (have + add > kMostText) return SetFrameworkError(kFrameworkOutOfRange);
    std::memcpy(current + have, text, add);
    current[have + add] = '\0';
    return SetDialogItemText(item, current);
}

std::uint32_t HostClearDialogItemText(std::int32_t item) { return SetDialogItemText(item, ""); }

std::int32_t HostIsDialogItemText(std::int32_t item, const char* text) {
    if (text == nullptr) return 0;
    sys::WindowHandle window = 0;
    if (GetControlWindow(item, &window) != kFrameworkOk) return 0;
    return sys::GetWindowText(window) == text ? 1 : 0;
}

std::int32_t HostIsRadioButtonChecked(std::int32_t item) {
    std::int32_t checked = -1;
    return GetRadioGroupValue(item, &checked) == kFrameworkOk && checked == item ? 1 : 0;
}

std::uint32_t HostSetCheckBoxFromFlags(std::int32_t item, std::uint32_t flags, std::uint32_t mask) {
    if (mask == 0) {
        ClearFrameworkError();
        return SetFrameworkError(kFrameworkBadArgument);
    }
    const std::uint32_t set = flags & mask;
    return SetCheckBoxValue(item, set == mask ? 1 : set == 0 ? 0 : 2);
}

std::uint32_t HostGetCheckBoxIntoFlags(std::int32_t item, std::uint32_t* flags, std::uint32_t mask) {
    if (flags == nullptr) return NullResult();
    std::int16_t value = 0;
    if (std::uint32_t error = GetCheckBoxValue(item, &value)) return error;
    if (value == 1) *flags |= mask;
    if (value == 0) *flags &= ~mask;
    return kFrameworkOk;
}

// ---- Control calls ---------------------------------------------------------------

std::uint32_t HostEnableControl(std::int32_t item, std::int32_t enable) {
    return SetControlState(item, enable != 0 ? kControlEnabled : kControlDisabled);
}

std::int32_t HostIsControlEnabled(std::int32_t item) {
    std::int16_t state = 0;
    return GetControlState(item, &state) == kFrameworkOk && state >= kControlEnabled ? 1 : 0;
}

std::int32_t HostIsControlShown(std::int32_t item) {
    std::int16_t state = 0;
    return GetControlState(item, &state) == kFrameworkOk && state > kControlHidden ? 1 : 0;
}

std::uint32_t HostOffsetControl(std::int32_t item, std::int32_t dx, std::int32_t dy, std::int32_t redraw) {
    constexpr std::int32_t kMostOffset = 32767;
    sys::Rect bounds{};
    if (std::uint32_t error = GetControlBounds(item, &bounds)) return error;
    const std::int64_t left = std::int64_t{bounds.left} + dx;
    const std::int64_t top = std::int64_t{bounds.top} + dy;
    if (left < -kMostOffset || left > kMostOffset || top < -kMostOffset || top > kMostOffset)
        return SetFrameworkError(kFrameworkOutOfRange);
    return MoveControlTo(item, static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), redraw != 0);
}

std::uint32_t HostGetControlSize(std::int32_t item, std::int32_t* outWidth, std::int32_t* outHeight) {
    if (outWidth == nullptr || outHeight == nullptr) return NullResult();
    sys::Rect bounds{};
    if (std::uint32_t error = GetControlBounds(item, &bounds)) return error;
    *outWidth = bounds.Width();
    *outHeight = bounds.Height();
    return kFrameworkOk;
}

std::uint32_t HostInvalidateControlPart(std::int32_t item, const sys::Rect* part, std::int32_t erase) {
    if (part == nullptr) return NullResult();
    sys::WindowHandle window = 0;
    if (std::uint32_t error = GetControlWindow(item, &window)) return error;
    sys::InvalidateWindowRect(window, part, erase != 0);
    return kFrameworkOk;
}

// ---- Radio groups, panes and sliders --------------------------------

std::uint32_t HostGetRadioGroupIndex(std::int32_t first, std::int32_t last, std::int32_t* outIndex) {
    if (outIndex == nullptr) return NullResult();
    ClearFrameworkError();
    if (first > last) return SetFrameworkError(kFrameworkOutOfRange);
    std::int32_t checked = -1;
    if (std::uint32_t error = GetRadioGroupValue(first, &checked)) return error;
    *outIndex = checked >= first && checked <= last ? checked - first : -1;
    return kFrameworkOk;
}

std::uint32_t HostSetRadioGroupIndex(std::int32_t first, std::int32_t last, std::int32_t index) {
    ClearFrameworkError();
    if (first > last || index < 0 || std::int64_t{index} > std::int64_t{last} - first)
        return SetFrameworkError(kFrameworkOutOfRange);
    return SetRadioGroupValue(first + index);
}

std::uint32_t HostScrollPaneToEnd(std::int32_t item) {
    std::int32_t count = 0;
    if (std::uint32_t error = GetScrollPaneLineCount(item, &count)) return error;
    return ScrollPaneToLine(item, count > 0 ? count - 1 : 0);
}

std::uint32_t HostScrollPaneBy(std::int32_t item, std::int32_t lines) {
    std::int32_t top = 0;
    if (std::uint32_t error = GetScrollPaneTopLine(item, &top)) return error;
    const std::int64_t line = std::clamp<std::int64_t>(std::int64_t{top} + lines, 0, INT32_MAX);
    return ScrollPaneToLine(item, static_cast<std::int32_t>(line));
}

std::uint32_t HostStepSliderValue(std::int32_t item, std::int32_t step, std::int32_t* outValue) {
    std::int32_t value = 0;
    if (std::uint32_t error = GetSliderValue(item, &value)) return error;
    const std::int64_t next = std::clamp<std::int64_t>(std::int64_t{value} + step, INT32_MIN, INT32_MAX);
    std::int32_t shown = value;
    const std::uint32_t error = SetSliderValue(item, static_cast<std::int32_t>(next), &shown);
    if (error == kFrameworkOk && outValue != nullptr) *outValue = shown;
    return error;
}

const std::uint32_t* HostGetCurrentDialogAddress() {
    static std::uint32_t snapshot = 0;
    snapshot = static_cast<std::uint32_t>(HostGetCurrentDialog());
    return &snapshot;
}

// ---- More control calls and item utilities ---------------------------------------

namespace {

constexpr std::size_t kMostItemText = 255;

// The text a module hands in, when it ends within the most a dialog item holds.
bool BoundedText(const char* text, std::size_t most, std::size_t* outLength) {
    const void* end = std::memchr(text, 0, most + 1);
    if (end == nullptr) return false;
    *outLength = static_cast<std::size_t>(static_cast<const char*>(end) - text);
    return true;
}

sys::WindowHandle ItemWindowOf(std::int32_t item) {
    sys::WindowHandle window = 0;
    return GetControlWindow(item, &window) == kFrameworkOk ? window : 0;
}

}  // namespace

std::uint32_t HostShowControl(std::int32_t item, std::int32_t show) {
    std::int16_t state = 0;
    if (std::uint32_t error = GetControlState(item, &state)) return error;
    if (show == 0) return SetControlState(item, kControlHidden);
    return state == kControlHidden ? SetControlState(item, kControlEnabled) : kFrameworkOk;
}

std::uint32_t HostGetControlScreenRect(std::int32_t item, sys::Rect* out) {
    if (out == nullptr) return NullResult();
    const sys::WindowHandle window = ItemWindowOf(item);
    if (window == 0) return GetLastFrameworkError().code;
    *out = sys::GetWindowRect(window);
    return kFrameworkOk;
}

std::int32_t HostIsPointInControl(std::int32_t item, std::int32_t x, std::int32_t y) {
    sys::Rect bounds{};
    if (GetItemRectInWindow(item, &bounds) != kFrameworkOk) return 0;
    return x >= bounds.left && x < bounds.right && y >= bounds.top && y < bounds.bottom ? 1 : 0;
}

std::int32_t HostIsValueInFieldRange(std::int32_t item, std::int32_t value) {
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    if (GetFieldRange(item, &minimum, &maximum) != kFrameworkOk) return 0;
    return value >= minimum && value <= maximum ? 1 : 0;
}

std::uint32_t HostRedrawControlRange(std::int32_t first, std::int32_t last) {
    constexpr std::int64_t kMostItems = 1000;
    ClearFrameworkError();
    if (first < 0 || first > last || std::int64_t{last} - first >= kMostItems)
        return SetFrameworkError(kFrameworkOutOfRange);
    if (CurrentRecord() == nullptr) return SetFrameworkError(kFrameworkNoWindow);
    // Items the window lacks are passed over without reporting each one.
    for (std::int32_t item = first;; ++item) {
        if (CurrentItemWindow(item) != 0) RedrawControlNow(item);
        if (item == last) break;
    }
    ClearFrameworkError();
    return kFrameworkOk;
}

std::uint32_t HostSetControlTextIfChanged(std::int32_t item, const char* text) {
    if (text == nullptr) return NullResult();
    std::size_t length = 0;
    if (!BoundedText(text, kMostItemText, &length)) {
        ClearFrameworkError();
        return SetFrameworkError(kFrameworkOutOfRange);
    }
    const sys::WindowHandle window = ItemWindowOf(item);
    if (window == 0) return GetLastFrameworkError().code;
    if (sys::GetWindowText(window) == std::string_view(text, length)) return kFrameworkOk;
    return SetControlText(item, text);
}

std::uint32_t HostCopyDialogItemText(std::int32_t from, std::int32_t to) {
    char text[kMostItemText + 1] = {};
    if (std::uint32_t error = GetDialogItemText(from, text, sizeof text)) return error;
    return SetDialogItemText(to, text);
}

std::uint32_t HostCountDialogItems(std::int32_t* outCount) {
    if (outCount == nullptr) return NullResult();
    sys::WindowHandle window = 0;
    if (std::uint32_t error = GetCurrentWindowHandle(&window)) return error;
    *outCount = static_cast<std::int32_t>(sys::GetChildWindows(window).size());
    return kFrameworkOk;
}

std::int32_t HostIsDialogItem(std::int32_t item) {
    ClearFrameworkError();
    return CurrentItemWindow(item) != 0 ? 1 : 0;
}

std::uint32_t HostGetDialogItemClass(std::int32_t item, char* buffer, std::int32_t size) {
    if (buffer == nullptr || size <= 0) return NullResult();
    const sys::WindowHandle window = ItemWindowOf(item);
    if (window == 0) return GetLastFrameworkError().code;
    const std::string name = sys::GetWindowClassName(window);
    const std::size_t copied = std::min(name.size(), static_cast<std::size_t>(size) - 1);
    std::memcpy(buffer, name.data(), copied);
    buffer[copied] = '\0';
    return kFrameworkOk;
}

std::int32_t HostIsCustomControl(std::int32_t item) {
    ClearFrameworkError();
    const sys::WindowHandle window = CurrentItemWindow(item);
    return window != 0 && sys::GetWindowClassName(window) == "ZVKXDCC" ? 1 : 0;
}

std::uint32_t HostGetSliderEnds(std::int32_t item, std::int32_t* outStart, std::int32_t* outEnd) {
    if (outStart == nullptr || outEnd == nullptr) return NullResult();
    std::int32_t settings[8] = {};
    if (std::uint32_t error = GetSliderSettings(item, settings)) return error;
    *outStart = settings[0];
    *outEnd = settings[1];
    return kFrameworkOk;
}

std::uint32_t HostSetSliderEnds(std::int32_t item, std::int32_t start, std::int32_t end) {
    std::int32_t settings[8] = {};
    if (std::uint32_t error = GetSliderSettings(item, settings)) return error;
    settings[0] = start;
    settings[1] = end;
    return SetSliderSettings(item, settings);
}

std::uint32_t HostSetProgressBarPercent(std::int32_t item, std::int32_t percent) {
    constexpr std::int32_t kWhole = 100;
    ClearFrameworkError();
    if (percent < 0 || percent > kWhole) return SetFrameworkError(kFrameworkOutOfRange);
    return SetProgressBarItem(item, kWhole, percent);
}

std::int32_t HostGetDialogItemId(sys::WindowHandle control) {
    ClearFrameworkError();
    if (control == 0 || !sys::IsWindow(control)) return -1;
    const sys::WindowHandle parent = sys::GetParentWindow(control);
    const std::uint32_t owner = parent != 0 ? FindWindowIdForSystemWindow(parent) : 0;
    if (owner == 0 || GetFrameworkSystemWindow(owner) != parent) return -1;
    return static_cast<std::int32_t>(sys::GetWindowId(control));
}

std::uint32_t HostRedrawCustomControls(std::int32_t* outCount) {
    sys::WindowHandle window = 0;
    if (std::uint32_t error = GetCurrentWindowHandle(&window)) return error;
    std::int32_t count = 0;
    for (sys::WindowHandle child : sys::GetChildWindows(window)) {
        if (sys::GetWindowClassName(child) != "ZVKXDCC") continue;
        sys::RedrawWindowNow(child);
        ++count;
    }
    if (outCount != nullptr) *outCount = count;
    return kFrameworkOk;
}

std::uint32_t HostSelectListRowByText(std::int32_t item, const char* text, std::int32_t* outRow) {
    if (text == nullptr || outRow == nullptr) return NullResult();
    std::int32_t count = 0;
    if (std::uint32_t error = GetListRowCount(item, &count)) return error;
    for (std::int32_t row = 0; row < count; ++row) {
        char rowText[kMostItemText + 1] = {};
        std::int32_t length = 0;
        if (GetListRowText(item, row, sizeof rowText, rowText, &length) != kFrameworkOk) continue;
        if (std::strcmp(rowText, text) != 0) continue;
        if (std::uint32_t error = SelectListRow(item, row)) return error;
        *outRow = row;
        return kFrameworkOk;
    }
    *outRow = -1;
    return kFrameworkOk;
}

std::uint32_t HostAddScrollPaneLine(std::int32_t item, const char* text, std::int16_t style) {
    if (text == nullptr) return NullResult();
    std::size_t length = 0;
    if (!BoundedText(text, kMostItemText - 1, &length)) {
        ClearFrameworkError();
        return SetFrameworkError(kFrameworkOutOfRange);
    }
    std::string line(text, length);
    line += '\n';
    return AddScrollPaneText(item, line.c_str(), static_cast<std::int32_t>(line.size()), style);
}

std::int32_t HostIsModalLoopRunning() { return sys::IsModalLoopRunning() ? 1 : 0; }

// ---- The modal loop with a module's filter -----------------------------------

namespace {

struct ModalFilter {
    std::int16_t module;
    std::int32_t callbackId;
    sys::MessageFilter previous;
};

std::vector<ModalFilter>& ModalFilters() {
    static std::vector<ModalFilter> filters;
    return filters;
}

// A callback id a module was given: above the host's ids, within those handed out.
bool IsModulesOwnId(std::int32_t callbackId) {
    std::uint32_t ids = 0;
    GetCallbackIdCount(&ids);
    return callbackId >= kHostCallbackIdCount && static_cast<std::uint32_t>(callbackId) < ids;
}

bool OfferToModuleFilter(int code, sys::QueuedMessage& message) {
    std::vector<ModalFilter>& filters = ModalFilters();
    if (filters.empty()) return false;
    const ModalFilter filter = filters.back();
    if (code == sys::kFilterDialog) {
        ModalFilterRecord record{};
        record.window = static_cast<std::uint32_t>(message.window);
        record.message = message.message;
        record.wParam = static_cast<std::uint32_t>(message.wParam);
        record.lParam = static_cast<std::int32_t>(message.lParam);
        DispatchModuleCallback(filter.module, filter.callbackId, &record);
        if (record.consumed != 0) return true;
    }
    return filter.previous != nullptr && filter.previous(code, message);
}

}  // namespace

std::uint32_t HostRunModalDialog(DialogEventCallback callback, std::intptr_t parameter, std::int32_t filterId,
                                 std::uint32_t* outWindowId) {
    ClearFrameworkError();
    if (outWindowId == nullptr) return NullResult();
    const std::int16_t module = GetCurrentModuleIndex();
    const bool ownId = IsModulesOwnId(filterId);
    if (callback == nullptr || module < 0 || static_cast<std::uint16_t>(module) == kNoModule || !ownId)
        return SetFrameworkError(kFrameworkBadArgument);
    ModalFilters().push_back({module, filterId, nullptr});
    ModalFilters().back().previous = sys::SetMessageFilter(&OfferToModuleFilter);
    const std::uint32_t error = OpenDialogFromCallback(callback, parameter, outWindowId);
    sys::SetMessageFilter(ModalFilters().back().previous);
    ModalFilters().pop_back();
    return error;
}

// ---- Deferred callbacks ----------------------------------------------------------

namespace {

struct DeferredCallback {
    std::uint64_t timer;
    std::int16_t module;
    std::int32_t callbackId;
    std::int32_t value;
};

std::vector<DeferredCallback>& DeferredCallbacks() {
    static std::vector<DeferredCallback> waiting;
    return waiting;
}

void RunDeferredCallback(sys::WindowHandle, std::uint32_t, std::uint64_t timer, std::uint32_t) {
    sys::KillWindowTimer(0, timer);
    std::vector<DeferredCallback>& waiting = DeferredCallbacks();
    const auto due = std::find_if(waiting.begin(), waiting.end(),
                                  [&](const DeferredCallback& d) { return d.timer == timer; });
    if (due == waiting.end()) return;
    const DeferredCallback call = *due;
    waiting.erase(due);
    DeferredCallbackRecord record{};
    record.value = call.value;
    record.ticket = static_cast<std::uint32_t>(call.timer);
    const std::int16_t saved = GetCurrentModuleIndex();
    DispatchModuleCallback(call.module, call.callbackId, &record);
    SetCurrentModuleIndex(saved);
}

}  // namespace

std::uint32_t HostDeferModuleCallback(std::int32_t callbackId, std::int32_t delay, std::int32_t value,
                                      std::uint32_t* outTicket) {
    constexpr std::int32_t kLongestDelay = 60000;
    constexpr std::size_t kMostWaiting = 64;
    ClearFrameworkError();
    if (outTicket == nullptr) return NullResult();
    const std::int16_t module = GetCurrentModuleIndex();
    if (module < 0 || static_cast<std::uint16_t>(module) == kNoModule || !IsModulesOwnId(callbackId))
        return SetFrameworkError(kFrameworkBadArgument);
    if (delay < 0 || delay > kLongestDelay || DeferredCallbacks().size() >= kMostWaiting)
        return SetFrameworkError(kFrameworkOutOfRange);
    const std::uint64_t timer = sys::SetWindowTimer(0, 0, static_cast<std::uint32_t>(delay), &RunDeferredCallback);
    if (timer == 0 || timer > UINT32_MAX) {
        if (timer != 0) sys::KillWindowTimer(0, timer);
        return SetFrameworkError(kFrameworkNoWindow);
    }
    DeferredCallbacks().push_back({timer, module, callbackId, value});
    *outTicket = static_cast<std::uint32_t>(timer);
    return kFrameworkOk;
}

std::uint32_t HostCancelDeferredCallback(std::uint32_t ticket) {
    ClearFrameworkError();
    std::vector<DeferredCallback>& waiting = DeferredCallbacks();
    const std::int16_t module = GetCurrentModuleIndex();
    const auto found = std::find_if(waiting.begin(), waiting.end(), [&](const DeferredCallback& d) {
        return ticket != 0 && d.timer == ticket && d.module == module;
    });
    if (found == waiting.end()) return SetFrameworkError(kFrameworkNoWindow);
    sys::KillWindowTimer(0, found->timer);
    waiting.erase(found);
    return kFrameworkOk;
}

// ---- Control classes of modules ------------------------------------------------

namespace {

std::vector<ControlHandlerProc>& ModuleControlClasses() {
    static std::vector<ControlHandlerProc> classes;
    return classes;
}

bool IsModuleControlClass(ControlHandlerProc procedure) {
    const std::vector<ControlHandlerProc>& classes = ModuleControlClasses();
    return std::find(classes.begin(), classes.end(), procedure) != classes.end();
}

}  // namespace

std::uint32_t HostRegisterControlClass(ControlHandlerProc procedure, std::uint32_t classId) {
    ClearFrameworkError();
    if (procedure == nullptr) return SetFrameworkError(kFrameworkBadArgument);
    if (IsControlClassRegistered(procedure))
        return IsModuleControlClass(procedure) ? kFrameworkOk : SetFrameworkError(kFrameworkAlreadyRegistered);
    if (std::uint32_t error = RegisterControlClass(procedure, classId)) return error;
    ModuleControlClasses().push_back(procedure);
    return kFrameworkOk;
}

std::uint32_t HostUnregisterControlClass(ControlHandlerProc procedure) {
    ClearFrameworkError();
    if (procedure == nullptr) return SetFrameworkError(kFrameworkBadArgument);
    if (!IsModuleControlClass(procedure)) {
        return IsControlClassRegistered(procedure) ? SetFrameworkError(kFrameworkAlreadyRegistered) : kFrameworkOk;
    }
    std::vector<ControlHandlerProc>& classes = ModuleControlClasses();
    classes.erase(std::find(classes.begin(), classes.end(), procedure));
    return UnregisterControlClass(procedure);
}

// ---- Window classes of modules' custom controls -------------------------------

namespace {

constexpr std::size_t kMostClassName = 63;
constexpr std::int32_t kMostExtraBytes = 64;

std::vector<std::string>& ModuleWindowClasses() {
    static std::vector<std::string> names;
    return names;
}

// Window class names compare without regard to ASCII case, as the system's do.
std::vector<std::string>::iterator FindModuleWindowClass(std::string_view name) {
    std::vector<std::string>& names = ModuleWindowClasses();
    return std::find_if(names.begin(), names.end(), [&](const std::string& known) {
        return known.size() == name.size() &&
               std::equal(known.begin(), known.end(), name.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               });
    });
}

bool ClassName(const char* name, std::string_view* out) {
    if (name == nullptr) return false;
    const void* end = std::memchr(name, 0, kMostClassName + 1);
    if (end == nullptr || end == name) return false;
    *out = std::string_view(name, static_cast<std::size_t>(static_cast<const char*>(end) - name));
    return true;
}

}  // namespace

std::uint32_t HostRegisterModuleControlClass(const char* name, sys::WindowProcedure procedure,
                                             std::int32_t windowExtraBytes) {
    ClearFrameworkError();
    std::string_view className;
    if (!ClassName(name, &className) || procedure == nullptr || windowExtraBytes < 0 ||
        windowExtraBytes > kMostExtraBytes) {
        return SetFrameworkError(kFrameworkBadArgument);
    }
    sys::WindowClass existing;
    if (sys::GetWindowClassInfo(className, &existing)) return SetFrameworkError(kFrameworkAlreadyRegistered);
    sys::WindowClass windowClass;
    windowClass.name = std::string(className);
    windowClass.procedure = procedure;
    windowClass.windowExtraBytes = windowExtraBytes;
    windowClass.style = sys::kClassStyleDoubleClicks;
    windowClass.cursor = sys::LoadStandardCursor(sys::kCursorArrow);
    if (sys::RegisterWindowClass(windowClass) == 0) return SetFrameworkError(kFrameworkAlreadyRegistered);
    ModuleWindowClasses().push_back(windowClass.name);
    return kFrameworkOk;
}

std::uint32_t HostUnregisterModuleControlClass(const char* name) {
    ClearFrameworkError();
    std::string_view className;
    if (!ClassName(name, &className)) return SetFrameworkError(kFrameworkBadArgument);
    const auto known = FindModuleWindowClass(className);
    if (known == ModuleWindowClasses().end()) return SetFrameworkError(kFrameworkAlreadyRegistered);
    // A class whose windows still exist stays registered, and stays the module's.
    if (!sys::UnregisterWindowClass(*known, 0)) return SetFrameworkError(kFrameworkOutOfRange);
    ModuleWindowClasses().erase(known);
    return kFrameworkOk;
}

std::int32_t HostIsModuleControlClass(const char* name) {
    std::string_view className;
    return ClassName(name, &className) && FindModuleWindowClass(className) != ModuleWindowClasses().end() ? 1 : 0;
}

namespace {

// The control of the current window with that item, when its class is one a
// module registered; its extra bytes in outBytes.
sys::WindowHandle ModuleControl(std::int32_t item, std::int32_t* outBytes, std::uint32_t* outError) {
    *outError = kFrameworkOk;
    const sys::WindowHandle window = CurrentItemWindow(item);
    if (window == 0) {
        *outError = CurrentRecord() == nullptr ? kFrameworkNoWindow : kFrameworkNoControl;
        return 0;
    }
    const std::string name = sys::GetWindowClassName(window);
    sys::WindowClass windowClass;
    if (FindModuleWindowClass(name) == ModuleWindowClasses().end() || !sys::GetWindowClassInfo(name, &windowClass)) {
        *outError = kFrameworkNoControl;
        return 0;
    }
    *outBytes = windowClass.windowExtraBytes;
    return window;
}

bool WordInside(std::int32_t offset, std::int32_t bytes) {
    return offset >= 0 && offset % 4 == 0 && offset <= bytes - 4;
}

}  // namespace

std::uint32_t HostCreateModuleControl(const char* className, std::int32_t item, const sys::Rect* rect) {
    ClearFrameworkError();
    if (rect == nullptr) return SetFrameworkError(kFrameworkNullResult);
    std::string_view name;
    if (!ClassName(className, &name) || item < 0) return SetFrameworkError(kFrameworkBadArgument);
    if (FindModuleWindowClass(name) == ModuleWindowClasses().end())
        return SetFrameworkError(kFrameworkAlreadyRegistered);
    FrameworkWindowRecord* record = CurrentRecord();
    if (record == nullptr) return SetFrameworkError(kFrameworkNoWindow);
    if (rect->IsEmpty() || rect->Width() > 32767 || rect->Height() > 32767) return SetFrameworkError(kFrameworkNoRectangle);
    if (CurrentItemWindow(item) != 0) return SetFrameworkError(kFrameworkAlreadyRegistered);
    const sys::WindowHandle control = sys::CreateWindowWithClass(
        0, name, "", sys::kStyleChild | sys::kStyleVisible, rect->left, rect->top, rect->Width(), rect->Height(),
        record->window, static_cast<std::uint32_t>(item), 0, nullptr);
    return control != 0 ? kFrameworkOk : SetFrameworkError(kFrameworkMemoryShort);
}

std::uint32_t HostGetModuleControlWord(std::int32_t item, std::int32_t offset, std::uint32_t* outValue) {
    ClearFrameworkError();
    if (outValue == nullptr) return SetFrameworkError(kFrameworkNullResult);
    std::int32_t bytes = 0;
    std::uint32_t error = 0;
    const sys::WindowHandle control = ModuleControl(item, &bytes, &error);
    if (control == 0) return SetFrameworkError(error);
    if (!WordInside(offset, bytes)) return SetFrameworkError(kFrameworkOutOfRange);
    *outValue = sys::GetWindowExtraLong(control, offset);
    return kFrameworkOk;
}

std::uint32_t HostSetModuleControlWord(std::int32_t item, std::int32_t offset, std::uint32_t value) {
    ClearFrameworkError();
    std::int32_t bytes = 0;
    std::uint32_t error = 0;
    const sys::WindowHandle control = ModuleControl(item, &bytes, &error);
    if (control == 0) return SetFrameworkError(error);
    if (!WordInside(offset, bytes)) return SetFrameworkError(kFrameworkOutOfRange);
    sys::SetWindowExtraLong(control, offset, value);
    return kFrameworkOk;
}

std::uint32_t HostDestroyModuleControl(std::int32_t item) {
    ClearFrameworkError();
    std::int32_t bytes = 0;
    std::uint32_t error = 0;
    const sys::WindowHandle control = ModuleControl(item, &bytes, &error);
    if (control == 0) return SetFrameworkError(error);
    sys::DestroyWindow(control);
    return kFrameworkOk;
}

// Fills a combo of the current dialog with the current document's colours
// (the default list when no document is open), one swatch row each. Its rows
// are replaced, so filling again lists each colour once. The second argument
// has no meaning of its own and is not read.
std::uint32_t HostFillColorComboBox(std::int32_t item, std::uint32_t /*argument*/) {
    ClearFrameworkError();
    std::int32_t count = 0;
    if (std::uint32_t error = GetListRowCount(item, &count)) return error;
    if (count > 0)
        if (std::uint32_t error = DeleteAllListRows(item)) return error;
    return FillColorPopup(item, GetCurrentColorList());
}

namespace {

bool FindOpenPort(GraphicsPort* port, void* data) {
    auto* wanted = static_cast<std::pair<const GraphicsPort*, bool>*>(data);
    if (port == wanted->first) wanted->second = true;
    return !wanted->second;
}

// A copy of a module's colour table, so the buffer owns a table of its own
// and the module's stays the module's. A handle that is no whole colour
// table gives 0 with *refused set.
Handle CopyModuleColorTable(Handle table, bool* refused) {
    *refused = false;
    if (table == kNoHandle) return kNoHandle;
    const std::int32_t size = GetHandleSize(table);
    PixelColorTable header{};
    if (size < kColorTableHeaderSize) return *refused = true, kNoHandle;
    std::memcpy(&header, DerefHandle(table), kColorTableHeaderSize);
    const std::int32_t wanted = ColorTableSize(std::int32_t(header.count) + 1);
    if (header.count > 255 || size < wanted) return *refused = true, kNoHandle;
    Handle copy = kNoHandle;
    if (CopyBytesToNewHandle(DerefHandle(table), &copy, wanted) != kMemoryOk || copy == kNoHandle)
        return *refused = true, kNoHandle;
    auto* own = static_cast<PixelColorTable*>(DerefHandle(copy));
    own->flags = std::uint16_t(own->flags & ~kDeviceColorTable);
    return copy;
}

bool ReadModuleRect(const std::uint32_t* rect, std::uint32_t* topLeft, std::uint32_t* bottomRight) {
    if (!rect) return false;
    std::uint32_t words[2];
    std::memcpy(words, rect, sizeof words);
    *topLeft = words[0];
    *bottomRight = words[1];
    return true;
}

}  // namespace

sys::WindowHandle HostGetPortWindow(const GraphicsPort* port) {
    if (!port) port = CurrentPort();
    if (!port) return 0;
    std::pair<const GraphicsPort*, bool> search{port, false};
    ForEachGraphicsPort(FindOpenPort, &search);
    return search.second ? port->window : 0;
}

Handle HostNewOffscreenBufferEntry(std::uint32_t format, const std::uint32_t* rect, std::int32_t checkMode,
                                   Handle colorTable, std::int32_t fill, std::int32_t fillIndex,
                                   const RGBColor* fillColor) {
    std::uint32_t topLeft = 0, bottomRight = 0;
    if (format > 0xFFFF || !ReadModuleRect(rect, &topLeft, &bottomRight)) return kNoHandle;
    bool refused = false;
    const Handle table = CopyModuleColorTable(colorTable, &refused);
    if (refused) return kNoHandle;
    return NewOffscreenBuffer(PixelFormat(format), topLeft, bottomRight, checkMode, table, fill != 0,
                              std::int16_t(fillIndex), fillColor);
}

Handle HostBeginOffscreenPortEntry(std::uint32_t format, Handle colorTable, const std::uint32_t* rect,
                                   std::int32_t checkMode, const RGBColor* fillColor) {
    std::uint32_t topLeft = 0, bottomRight = 0;
    if (format > 0xFFFF || !ReadModuleRect(rect, &topLeft, &bottomRight)) return kNoHandle;
    bool refused = false;
    const Handle table = CopyModuleColorTable(colorTable, &refused);
    if (refused) return kNoHandle;
    // The port's buffer owns the copy (and frees it when refused).
    return BeginOffscreenPort(PixelFormat(format), table, topLeft, bottomRight, checkMode, fillColor);
}

// Operations that would stop, unregister or replace what the program itself
// relies on (starting and stopping the framework and its control families,
// the program's own hooks) are not given to modules; nor are those that
// block in a message loop of their own or fill records a module cannot
// make (a parsed dialog template holds the program's strings).
void RegisterNumberedDialogOperations() {
    struct Entry {
        std::uint32_t number;
        HostFunctionAddress address;
    };
    static const Entry entries[] = {
        // Ports and offscreen buffers.
        {175, HostAddress<&HostGetPortWindow>()},
        {184, HostAddress<&HostNewOffscreenBufferEntry>()},
        {185, HostAddress<&HostBeginOffscreenPortEntry>()},
        // Dialogs from templates, deferred callbacks and the modal loop.
        {2080, HostAddress<&OpenDialogFromCallback>()},
        {2081, HostAddress<&FindWindowRecord>()},
        {2082, HostAddress<&IsDialogFrameworkStarted>()},
        {2138, HostAddress<&PlaceDialogAsRemembered>()},
        {2350, HostAddress<&RememberDialogPlace>()},
        {2366, HostAddress<&ValidateTabPagesOf>()},
        {2367, HostAddress<&HandOverToTabPages>()},
        {2369, HostAddress<&HostRouteFrameworkWindowMessage>()},
        {2379, HostAddress<&PollEventQueue>()},
        {2392, HostAddress<&TakeQueuedEvent>()},
        {2368, HostAddress<&HostRunModalDialog>()},
        {2388, HostAddress<&HostIsModalLoopRunning>()},
        {2408, HostAddress<&HostDeferModuleCallback>()},
        {2414, HostAddress<&HostCancelDeferredCallback>()},
        {2083, HostAddress<&HostIsModalLoopRunning>()},
        // The current dialog, closing framework windows and the value list dialog.
        {1547, HostAddress<&HostGetCurrentDialogAddress>()},
        {1548, HostAddress<&HostGetCurrentDialog>()},
        {1549, HostAddress<&HostSetCurrentDialog>()},
        {955, HostAddress<&HostCloseWindowEntry>()},
        {460, HostAddress<&HostOpenValueListDialog>()},
        {461, HostAddress<&HostSetValueListLabel>()},
        {462, HostAddress<&HostSetValueListValue>()},
        {463, HostAddress<&HostCloseValueListDialog>()},
        {2055, HostAddress<&HostShowWindowAt>()},
        {2058, HostAddress<&HostCloseDialogWindow>()},
        {652, HostAddress<&HostRunSelectFolderDialog>()},
        // Check boxes and item texts by item number.
        {2155, HostAddress<&HostToggleCheckBox>()},
        {2157, HostAddress<&HostIsCheckBoxChecked>()},
        {2161, HostAddress<&HostGetDialogItemNumber>()},
        {2168, HostAddress<&HostSetDialogItemNumber>()},
        {2169, HostAddress<&HostGetDialogItemTextLength>()},
        {2277, HostAddress<&HostAppendDialogItemText>()},
        {2278, HostAddress<&HostClearDialogItemText>()},
        {2280, HostAddress<&HostIsDialogItemText>()},
        {2281, HostAddress<&HostIsRadioButtonChecked>()},
        {2282, HostAddress<&HostSetCheckBoxFromFlags>()},
        {2283, HostAddress<&HostGetCheckBoxIntoFlags>()},
        {2279, HostAddress<&HostGetRadioGroupIndex>()},
        {2284, HostAddress<&HostSetRadioGroupIndex>()},
        {2285, HostAddress<&HostCopyDialogItemText>()},
        // The control calls of the dialog framework (rectangles, painting, tracking).
        {2145, HostAddress<&GetWindowClientRect>()},
        {2146, HostAddress<&GetWindowFrameRect>()},
        {2147, HostAddress<&SetCurrentWindowBounds>()},
        {2148, HostAddress<&HostSetCurrentWindowClientRect>()},
        {2149, HostAddress<&ItemPointToWindow>()},
        {2342, HostAddress<&FindWindowItemAtScreenPoint>()},
        {2343, HostAddress<&HostDrawXorFocusRect>()},
        {2344, HostAddress<&BeginWindowMouseTracking>()},
        {2345, HostAddress<&SetDropCursor>()},
        {2346, HostAddress<&RefreshCursorUnderMouse>()},
        {2347, HostAddress<&FitRectToClientArea>()},
        {2351, HostAddress<&GetButtonCellList>()},
        {2354, HostAddress<&GetButtonProcedureProperty>()},
        {2358, HostAddress<&HostEnableControl>()},
        {2363, HostAddress<&HostIsControlEnabled>()},
        {2364, HostAddress<&HostIsControlShown>()},
        {2365, HostAddress<&HostOffsetControl>()},
        {2389, HostAddress<&HostGetControlSize>()},
        {2404, HostAddress<&HostInvalidateControlPart>()},
        {2407, HostAddress<&HostShowControl>()},
        {2410, HostAddress<&HostGetControlScreenRect>()},
        {2411, HostAddress<&HostIsPointInControl>()},
        {2415, HostAddress<&HostIsValueInFieldRange>()},
        {2419, HostAddress<&HostRedrawControlRange>()},
        {2420, HostAddress<&HostSetControlTextIfChanged>()},
        // Dialog controls by item number (lists, pop-ups, combo boxes, edit fields).
        {2209, HostAddress<&ShowPopupMenuControl>()},
        {2210, HostAddress<&SetListColumnHeader>()},
        {2213, HostAddress<&GetListColumnCount>()},
        {2214, HostAddress<&GetListColumnRect>()},
        {2216, HostAddress<&GetListColumnCellList>()},
        {2217, HostAddress<&GetListRowDataSize>()},
        {2222, HostAddress<&IsListRowHit>()},
        {2227, HostAddress<&HostDrawListRows>()},
        {2231, HostAddress<&SetListColumnCellProc>()},
        {2248, HostAddress<&GetListRowLong>()},
        {2249, HostAddress<&GetCompareSelection>()},
        {2250, HostAddress<&CompleteComboText>()},
        {2252, HostAddress<&FillFontComboBox>()},
        {2255, HostAddress<&ParseMeasurementIfChanged>()},
        {2256, HostAddress<&HostSelectListRowByText>()},
        // Dialog item utilities and custom controls.
        {2188, HostAddress<&HostCreateDialogControl>()},
        {2189, HostAddress<&HostDrawButtonFace>()},
        {2329, HostAddress<&GetCellWindowBrush>()},
        {2330, HostAddress<&GetCellHighlightBrush>()},
        {2331, HostAddress<&GetCellImageReferences>()},
        {2332, HostAddress<&GetCellImageData>()},
        {2335, HostAddress<&GetComboFieldRowCells>()},
        {2336, HostAddress<&SetComboFieldRowCells>()},
        {2337, HostAddress<&HostCountDialogItems>()},
        {2340, HostAddress<&HostIsDialogItem>()},
        {2341, HostAddress<&HostGetDialogItemClass>()},
        {2338, HostAddress<&HostGetDialogItemId>()},
        {2339, HostAddress<&HostIsDialogItem>()},
        // Custom controls.
        {2205, HostAddress<&HostIsCustomControl>()},
        {2242, HostAddress<&HostRedrawCustomControls>()},
        {2254, HostAddress<&HostIsCustomControl>()},
        // A custom control class of the dialog framework ("ZVKXDCC") and its control calls.
        {2260, HostAddress<&FrameworkWindowProc>()},
        {2262, HostAddress<&SendControlEvent>()},
        {2263, HostAddress<&SetControlHandlerOwner>()},
        {2264, HostAddress<&HostRegisterModuleControlClass>()},
        {2265, HostAddress<&HostUnregisterModuleControlClass>()},
        {2266, HostAddress<&HostIsModuleControlClass>()},
        {2267, HostAddress<&HostCreateModuleControl>()},
        {2268, HostAddress<&HostGetModuleControlWord>()},
        {2269, HostAddress<&HostSetModuleControlWord>()},
        {2270, HostAddress<&HostDestroyModuleControl>()},
        // The group's further numbers reach the same checked calls.
        {2271, HostAddress<&HostIsModuleControlClass>()},
        {2272, HostAddress<&HostGetModuleControlWord>()},
        {2273, HostAddress<&HostIsCustomControl>()},
        {2274, HostAddress<&HostSetModuleControlWord>()},
        {2275, HostAddress<&HostCreateModuleControl>()},
        {2276, HostAddress<&HostDestroyModuleControl>()},
        // A control class of the dialog framework and its calls.
        {2200, HostAddress<&GroupBoxClassHandler>()},
        {2201, HostAddress<&BindGroupBoxControl>()},
        // Control classes that modules register and remove: their own only.
        {2349, HostAddress<&HostRegisterControlClass>()},
        {2184, HostAddress<&HostUnregisterControlClass>()},
        {2320, HostAddress<&HostSetupDialogItemPair>()},
        {2321, HostAddress<&RegisterGroupBoxClass>()},
        // The group box class's further numbers: its handler, binding, item
        // pair and registration again (never its stop routine).
        {2322, HostAddress<&GroupBoxClassHandler>()},
        {2324, HostAddress<&BindGroupBoxControl>()},
        {2326, HostAddress<&HostSetupDialogItemPair>()},
        {2327, HostAddress<&RegisterGroupBoxClass>()},
        // User-item widgets for module dialogs (scrolling pane, tab pages).
        {2296, HostAddress<&AddScrollPaneText>()},
        {2297, HostAddress<&ClearScrollPane>()},
        {2298, HostAddress<&SetScrollPaneCellList>()},
        {2299, HostAddress<&GetScrollPaneLineCount>()},
        {2300, HostAddress<&GetScrollPaneTopLine>()},
        {2301, HostAddress<&ScrollPaneToLine>()},
        {2302, HostAddress<&GetScrollPaneLineText>()},
        {2303, HostAddress<&AddTabPage>()},
        {2304, HostAddress<&GetTabPageTitle>()},
        {2305, HostAddress<&SetTabPageTitle>()},
        {2306, HostAddress<&GetShownTabPageWindow>()},
        {2307, HostAddress<&StepTabPage>()},
        {2308, HostAddress<&HostScrollPaneToEnd>()},
        {2309, HostAddress<&HostScrollPaneBy>()},
        {2310, HostAddress<&HostStepSliderValue>()},
        {2311, HostAddress<&HostAddScrollPaneLine>()},
        {2312, HostAddress<&HostSetProgressBarPercent>()},
        {2314, HostAddress<&HostGetSliderEnds>()},
        {2315, HostAddress<&HostSetSliderEnds>()},
        // The pop-up menu and list item model (cell rows of pop-up menus and lists).
        {2447, HostAddress<&MeasurePopupMenuRow>()},
        {2448, HostAddress<&DrawPopupMenuRow>()},
        {2450, HostAddress<&AnswerPopupMenuCharacter>()},
        {2451, HostAddress<&FindListCellProc>()},
        {2452, HostAddress<&GetListCellEntry>()},
        {2453, HostAddress<&HostRegisterCellKind>()},
        {2454, HostAddress<&FindCellKind>()},
        {2455, HostAddress<&SetCustomCellData>()},
        {2457, HostAddress<&GetSwatchCellData>()},
        {2458, HostAddress<&MeasureCellList>()},
        {2459, HostAddress<&DrawCellList>()},
        {2460, HostAddress<&GetCellListText>()},
        {2461, HostAddress<&CellListsStarted>()},
        // The entries of pop-up menus (state flags, adding, changing).
        {2462, HostAddress<&GetMenuEntryFlags>()},
        {2463, HostAddress<&IsMenuEntryAvailable>()},
        {2464, HostAddress<&AppendMenuEntry>()},
        {2465, HostAddress<&InsertMenuEntry>()},
        {2466, HostAddress<&ModifyMenuEntry>()},
        {2473, HostAddress<&MenuEntriesPerColumn>()},
        // The error status of the dialog framework and its rectangle utilities.
        {2439, HostAddress<&ClearFrameworkError>()},
        {2440, HostAddress<&SetFrameworkError>()},
        {2441, HostAddress<&SaveFrameworkError>()},
        {2442, HostAddress<&HostRestoreFrameworkError>()},
        {2484, HostAddress<&InsetRectBy>()},
        {2485, HostAddress<&FitRectOnScreen>()},
        {2486, HostAddress<&HostDialogToScreenRect>()},
        // Window utilities (bitmaps, fonts, menu items).
        {474, HostAddress<&IsAnsiTextFont>()},
        {1066, HostAddress<&HostFillColorComboBox>()},
        {1151, HostAddress<&ClearPopupItemIds>()},
        {1152, HostAddress<&HostZoomRectangle>()},
        {1155, HostAddress<&HostDrawBitmapInRect>()},
        // The document window bottom bar.
        {2197, HostAddress<&GetViewPercentField>()},
        {2198, HostAddress<&GetPageField>()},
        {2199, HostAddress<&PageFieldUpdate>()},
        // The common file dialogs.
        {2054, HostAddress<&SetRememberedFileType>()},
        {2066, HostAddress<&MakeAutoSaveFileName>()},
        {2067, HostAddress<&GetFileTypeList>()},
        // The window framework core.
        {2106, HostAddress<&GetFrameworkPreferenceSwitch>()},
        {2348, HostAddress<&GetFrameworkLanguageValue>()},
        {2395, HostAddress<&GetMdiClientWindow>()},
        // Other operations of the dialog and window framework (events, help, field commands).
        {470, HostAddress<&FieldEditMessage>()},
        {482, HostAddress<&LookupHelpContext>()},
        {656, HostAddress<&TicksNow>()},
        {1542, HostAddress<&GetMessageBeingDispatched>()},
        {2194, HostAddress<&IsUserInterruptPending>()},
        {2195, HostAddress<&CopyModifiersToEvent>()},
    };
    for (const Entry& e : entries) RegisterHostFunction(e.number, e.address);
}
