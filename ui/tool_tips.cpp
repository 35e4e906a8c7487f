// The tool-tip table and the shared tool-tip window.
#include "ui/tool_tips.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/resource_manager.h"
#include "system/controls/control_messages.h"
#include "ui/framework_errors.h"
#include "ui/framework_internal.h"

namespace {

constexpr FourCharCode kToolTipType = MakeFourCharCode("TTIP");

struct Entry {
    std::uint16_t window;
    std::uint16_t control;
    std::uint16_t module;
    std::string text;
};

bool KeyLess(const Entry& a, const Entry& b) {
    return std::tie(a.window, a.control, a.module) < std::tie(b.window, b.control, b.module);
}

struct ToolTips {
    std::vector<Entry> table;
    bool loaded = false;
    std::int16_t programFile = -1;
    std::map<std::int16_t, std::int16_t> moduleFiles;  // module index -> file reference
    sys::WindowHandle window = 0;
    bool enabled = true;
    std::map<sys::WindowHandle, std::string> attached;
};
ToolTips gTips;

std::uint16_t Read16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// The strings of a STRZ list of the current file (1-based); empty when missing.
std::vector<std::string> ReadStringList(std::int16_t listId) {
    std::vector<std::string> strings;
    Handle list = LoadResourceFromCurrentFile(kStringListType, listId);
    const std::int32_t size = GetHandleSize(list);
    if (list == kNoHandle || size < 2) return strings;
    const auto* data = DerefHandleAs<const std::uint8_t>(list);
    const std::uint16_t count = Read16(data);
    const char* at = reinterpret_cast<const char*>(data + 2);
    const char* end = reinterpret_cast<const char*>(data + size);
    for (std::uint16_t i = 0; i < count && at < end; ++i) {
        const char* nul = static_cast<const char*>(std::memchr(at, 0, static_cast<std::size_t>(end - at)));
        if (!nul) break;
        strings.emplace_back(at, nul);
        at = nul + 1;
    }
    return strings;
}

// Adds the entries of every TTIP resource of one file. Entries whose string
// the list lacks are left out rather than given an empty tip.
void LoadFile(std::int16_t fileReference, std::uint16_t moduleIndex) {
    const std::int16_t previous = GetCurrentResourceFile();
    if (SetCurrentResourceFile(fileReference) == nullptr) return;
    const std::int16_t count = CountResourcesInCurrentFile(kToolTipType);
    for (std::int16_t n = 1; n <= count; ++n) {
        Handle resource = GetNthResourceInCurrentFile(kToolTipType, n);
        if (resource == kNoHandle) continue;
        std::int16_t id = 0;
        FourCharCode type = 0;
        std::string name;
        GetResourceInfo(resource, &id, &type, &name);
        const std::int32_t size = GetHandleSize(resource);
        if (size < 4) continue;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
        std::memcpy(bytes.data(), DerefHandle(resource), bytes.size());
        const std::uint16_t listId = Read16(&bytes[0]);
        std::uint16_t tips = Read16(&bytes[2]);
        tips = static_cast<std::uint16_t>(std::min<std::int32_t>(tips, (size - 4) / 2));
        if (tips == 0) continue;
        const std::vector<std::string> strings = ReadStringList(static_cast<std::int16_t>(listId));
        for (std::uint16_t i = 0; i < tips && i < strings.size(); ++i)
            gTips.table.push_back({static_cast<std::uint16_t>(id), Read16(&bytes[4 + 2 * i]), moduleIndex, strings[i]});
    }
    SetCurrentResourceFile(previous);
}

void LoadTable() {
    gTips.table.clear();
    const std::int16_t program = gTips.programFile >= 0 ? gTips.programFile : GetProgramResourceFile();
    if (program >= 0) LoadFile(program, kProgramModuleIndex);
    for (const auto& [index, file] : gTips.moduleFiles) LoadFile(file, static_cast<std::uint16_t>(index));
    std::stable_sort(gTips.table.begin(), gTips.table.end(), KeyLess);
    gTips.loaded = true;
}

void TellWindow() {
    if (gTips.window) sys::SendWindowMessage(gTips.window, sys::kToolTipActivate, gTips.enabled ? 1 : 0, 0);
}

}  // namespace

std::uint32_t ToolTipCreate(std::uintptr_t instance, std::int32_t) {
    ClearFrameworkError();
    if (gTips.window && sys::IsWindow(gTips.window)) return kFrameworkOk;
    gTips.window = sys::CreateWindowWithClass(0, sys::kToolTipClass, "", sys::kStylePopup, 0, 0, 0, 0, 0, 0, instance,
                                              nullptr);
    if (gTips.window == 0) return SetFrameworkError(kFrameworkMemoryShort);
    TellWindow();
    return kFrameworkOk;
}

void ToolTipDestroy() {
    gTips.enabled = false;
    if (gTips.window && sys::IsWindow(gTips.window)) {
        for (const auto& [control, text] : gTips.attached) {
            sys::ToolInfo info;
            info.flags = sys::kToolIdIsWindow;
            info.window = sys::GetParentWindow(control);
            info.id = control;
            sys::SendWindowMessage(gTips.window, sys::kToolTipDeleteTool, 0, reinterpret_cast<sys::LParam>(&info));
        }
        sys::DestroyWindow(gTips.window);
    }
    gTips.attached.clear();
    gTips.window = 0;
    gTips.enabled = true;
}

sys::WindowHandle GetToolTipWindow() { return gTips.window; }

void ShowToolTipWindow(bool show) {
    if (gTips.window) sys::ShowWindow(gTips.window, show ? sys::kShowNoActivate : sys::kShowHide);
}

void SetToolTipsEnabled(bool on) {
    if (gTips.enabled == on) return;
    gTips.enabled = on;
    TellWindow();
}

bool AreToolTipsEnabled() { return gTips.enabled; }

void SetToolTipProgramFile(std::int16_t fileReference) {
    gTips.programFile = fileReference;
    gTips.loaded = false;
}

void SetToolTipModuleFile(std::int16_t moduleIndex, std::int16_t fileReference) {
    if (moduleIndex <= 0) return;
    if (fileReference < 0)
        gTips.moduleFiles.erase(moduleIndex);
    else
        gTips.moduleFiles[moduleIndex] = fileReference;
    gTips.loaded = false;
}

const char* LookupToolTip(std::uint16_t windowId, std::uint16_t controlId, std::uint16_t moduleIndex) {
    if (!gTips.loaded || (windowId == 0 && controlId == 0 && moduleIndex == 0)) LoadTable();
    const Entry key{windowId, controlId, moduleIndex, {}};
    auto it = std::lower_bound(gTips.table.begin(), gTips.table.end(), key, KeyLess);
    if (it == gTips.table.end() || KeyLess(key, *it)) return nullptr;
    return it->text.c_str();
}

std::int32_t CountToolTips() {
    if (!gTips.loaded) LoadTable();
    return static_cast<std::int32_t>(gTips.table.size());
}

std::uint32_t AttachToolTip(sys::WindowHandle control, std::uint16_t listId, std::uint16_t itemId) {
    ClearFrameworkError();
    if (control == 0) return SetFrameworkError(kFrameworkBadArgument);
    RemoveToolTips(control);
    const char* text = LookupToolTip(listId, itemId, kProgramModuleIndex);
    if (text == nullptr) return kFrameworkOk;
    gTips.attached[control] = text;
    if (gTips.window) {
        sys::ToolInfo info;
        info.flags = sys::kToolIdIsWindow | sys::kToolSubclass;
        info.window = sys::GetParentWindow(control);
        info.id = control;
        info.text = gTips.attached[control].c_str();
        sys::SendWindowMessage(gTips.window, sys::kToolTipAddTool, 0, reinterpret_cast<sys::LParam>(&info));
    }
    return kFrameworkOk;
}

void RemoveToolTips(sys::WindowHandle control) {
    auto it = gTips.attached.find(control);
    if (it == gTips.attached.end()) return;
    if (gTips.window) {
        sys::ToolInfo info;
        info.flags = sys::kToolIdIsWindow;
        info.window = sys::GetParentWindow(control);
        info.id = control;
        sys::SendWindowMessage(gTips.window, sys::kToolTipDeleteTool, 0, reinterpret_cast<sys::LParam>(&info));
    }
    gTips.attached.erase(it);
}

const char* GetAttachedToolTip(sys::WindowHandle control) {
    auto it = gTips.attached.find(control);
    return it == gTips.attached.end() ? nullptr : it->second.c_str();
}

std::uint32_t SetControlToolTip(std::int32_t item, std::uint16_t dialogId, std::uint16_t key) {
    ClearFrameworkError();
    if (item < 0) return SetFrameworkError(kFrameworkBadArgument);
    if (CurrentRecord() == nullptr) return SetFrameworkError(kFrameworkNoWindow);
    const sys::WindowHandle control = CurrentItemWindow(item);
    if (control == 0) return SetFrameworkError(kFrameworkNoControl);
    return AttachToolTip(control, dialogId, key);
}
