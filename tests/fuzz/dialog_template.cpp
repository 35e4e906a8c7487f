// Dialog templates, menu templates and accelerator tables come from modules:
// whatever the bytes, reading them must neither crash nor leak menus, and a
// template that reads must write back to something that reads the same.
#include <cstddef>
#include <cstdint>

#include "system/controls/dialog_template.h"
#include "system/menu/accelerator.h"
#include "system/menu/menu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sys::DialogTemplate d;
    if (sys::ParseDialogTemplate(data, size, d) == sys::DialogTemplateError::kNone) {
        std::vector<uint8_t> again = sys::WriteDialogTemplate(d);
        sys::DialogTemplate e;
        if (sys::ParseDialogTemplate(again.data(), again.size(), e) != sys::DialogTemplateError::kNone) __builtin_trap();
        if (e.items.size() != d.items.size() || e.title != d.title) __builtin_trap();
    }
    sys::MenuHandle menu = sys::LoadMenuFromTemplate(data, size);
    if (menu) sys::DestroyMenu(menu);
    if (sys::CountMenus() != 0) __builtin_trap();
    std::vector<sys::AcceleratorEntry> entries;
    sys::ParseAcceleratorResource(data, size, entries);
    return 0;
}
