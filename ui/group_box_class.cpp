#include "ui/group_box_class.h"

#include <cctype>
#include <string>

#include "system/controls/control_messages.h"
#include "ui/data_container.h"
#include "ui/framework.h"
#include "ui/framework_errors.h"

namespace {

// The framework's registry takes procedures without a result.
void GroupBoxClassProc(ControlEventRecord* event) { GroupBoxClassHandler(event); }

bool IsButtonClassName(const char* name) {
    if (!name) return false;
    const std::string button = "button";
    std::string given(name);
    if (given.size() != button.size()) return false;
    for (std::size_t i = 0; i < given.size(); i++) {
        if (std::tolower(static_cast<unsigned char>(given[i])) != button[i]) return false;
    }
    return true;
}

}  // namespace

std::uint32_t RegisterGroupBoxClass() { return RegisterControlClass(GroupBoxClassProc, kGroupBoxClassId); }

std::uint32_t UnregisterGroupBoxClass() {
    ClearFrameworkError();
    return 0;
}

std::uint32_t GroupBoxClassHandler(ControlEventRecord* event) {
    ClearFrameworkError();
    if (!event) return 0;
    if (event->event == kControlClassQuery) {
        event->result = 1;
    } else if (event->event == kControlUnclaimedChild) {
        const auto* className = reinterpret_cast<const char*>(event->data1);
        const auto window = static_cast<sys::WindowHandle>(event->data2);
        if (IsButtonClassName(className) && window &&
            (sys::GetWindowStyle(window) & sys::kButtonTypeMask) == sys::kButtonGroupBox) {
            event->result = 1;
            SetupDialogItemPair(event->item, -1, 0);
        }
    }
    return GetLastFrameworkError().code;
}

std::uint32_t SetupDialogItemPair(std::int32_t item, std::int32_t secondItem, std::int32_t value) {
    return BindGroupBoxControl(item, secondItem, value, nullptr);
}

std::uint32_t SetupDialogItemPairEx(std::int32_t item, std::int32_t secondItem, std::int32_t value,
                                    const sys::Rect& rect) {
    return BindGroupBoxControl(item, secondItem, value, &rect);
}

std::uint32_t BindGroupBoxControl(std::int32_t item, std::int32_t, std::int32_t value, const sys::Rect* rect) {
    ClearFrameworkError();
    DataContainer container = kNoHandle;
    sys::WindowHandle window = 0;
    if (std::uint32_t e = GetCurrentWindowContainer(&container)) return e;
    if (std::uint32_t e = GetCurrentWindowHandle(&window)) return e;
    std::uint32_t entry = 0;
    void* address = nullptr;
    if (std::uint32_t e = AllocContainerEntry(container, sizeof(GroupBoxBinding), &entry, &address)) return e;
    *static_cast<GroupBoxBinding*>(address) = GroupBoxBinding{value, -1, item};
    std::uint32_t handler = 0;
    if (std::uint32_t e = CreateControlHandler(GroupBoxClassProc, static_cast<std::intptr_t>(entry), &handler)) return e;
    const std::uint32_t bound =
        rect ? CreateDialogControl(handler, item, kDialogControlList, *rect) : BindDialogControl(handler, item);
    if (bound) return bound;
    return SetControlItemTag(item, 0);
}
