// Window placements in settings and WLOC resources.
#include "ui/window_placement.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/resource_manager.h"
#include "platform/settings.h"
#include "system/window/messages.h"

namespace {

constexpr FourCharCode kPlacementType = MakeFourCharCode("WLOC");

struct Source {
    std::int16_t resourceId = 0;
    std::string settingName;  // empty: the resource
};

std::map<Handle, Source> gSources;
std::int16_t gPlacementFile = -1;

std::int16_t Clamp16(std::int64_t v) {
    return static_cast<std::int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

WindowPlacementRecord FromRect(sys::Point topLeft, sys::Point bottomRight, std::uint16_t flags) {
    WindowPlacementRecord r{};
    r.left = Clamp16(topLeft.x);
    r.top = Clamp16(topLeft.y);
    r.width = Clamp16(bottomRight.x - topLeft.x);
    r.height = Clamp16(bottomRight.y - topLeft.y);
    r.flags = flags;
    return r;
}

// Reads "(l,t)-(r,b) f": the whole text or nothing.
bool ParseSetting(const char* text, WindowPlacementRecord* out) {
    long v[5];
    const char* p = text;
    const char* expect[] = {"(", ",", ")-(", ",", ") "};
    for (int i = 0; i < 5; ++i) {
        const std::size_t n = std::strlen(expect[i]);
        if (std::strncmp(p, expect[i], n) != 0) return false;
        p += n;
        char* end = nullptr;
        v[i] = std::strtol(p, &end, 10);
        if (end == p || v[i] < -32768 || v[i] > 32767) return false;
        p = end;
    }
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (*p != '\0' || v[2] < v[0] || v[3] < v[1]) return false;
    *out = FromRect({static_cast<std::int32_t>(v[0]), static_cast<std::int32_t>(v[1])},
                    {static_cast<std::int32_t>(v[2]), static_cast<std::int32_t>(v[3])}, static_cast<std::uint16_t>(v[4]));
    return true;
}

template <typename F>
auto InPlacementFile(F f) {
    const std::int16_t previous = GetCurrentResourceFile();
    if (gPlacementFile >= 0) SetCurrentResourceFile(gPlacementFile);
    auto result = f();
    SetCurrentResourceFile(previous);
    return result;
}

}  // namespace

void SetPlacementResourceFile(std::int16_t fileReference) { gPlacementFile = fileReference; }

Handle LoadWindowPlacement(std::int16_t resourceId, sys::Point defaultTopLeft, sys::Point defaultBottomRight,
                           std::uint32_t flags, const char* settingName) {
    WindowPlacementRecord record = FromRect(defaultTopLeft, defaultBottomRight, static_cast<std::uint16_t>(flags));
    Source source;
    source.resourceId = resourceId;
    if (settingName && *settingName) {
        source.settingName = settingName;
        char text[128] = {};
        std::uint32_t size = sizeof text - 1;
        WindowPlacementRecord saved{};
        if (SettingsRead(0, SettingName(), SettingName(settingName), text, &size) == 0 && ParseSetting(text, &saved))
            record = saved;
    } else {
        const bool found = InPlacementFile([&] {
            Handle resource = LoadResourceFromCurrentFile(kPlacementType, resourceId);
            if (resource != kNoHandle && GetHandleSize(resource) >= static_cast<std::int32_t>(sizeof record)) {
                std::memcpy(&record, DerefHandle(resource), sizeof record);
                return true;
            }
            return false;
        });
        if (!found) {
            // Created from the defaults so that the next save has a place to go.
            InPlacementFile([&] {
                Handle resource = kNoHandle;
                if (CopyBytesToNewHandle(&record, &resource, sizeof record) != 0) return false;
                AddResource(resource, kPlacementType, resourceId, nullptr);
                if (GetResourceError() != kResourceOk) {
                    FreeHandle(resource);
                    return false;
                }
                WriteResourceData(resource);
                return true;
            });
        }
    }
    Handle placement = kNoHandle;
    if (CopyBytesToNewHandle(&record, &placement, sizeof record) != 0 || placement == kNoHandle) return kNoHandle;
    gSources[placement] = source;
    return placement;
}

sys::Rect GetWorkArea() {
    int width = sys::GetSystemMetric(sys::kMetricFullScreenWidth);
    int height = sys::GetSystemMetric(sys::kMetricFullScreenHeight);
    if (width <= 0 || height <= 0) {
        width = sys::GetSystemMetric(sys::kMetricScreenWidth);
        height = sys::GetSystemMetric(sys::kMetricScreenHeight);
    }
    return {0, 0, width, height};
}

bool KeepRectInside(sys::Rect* rect, const sys::Rect& bounds) {
    const sys::Rect before = *rect;
    std::int32_t width = rect->Width(), height = rect->Height();
    if (width > bounds.Width()) width = bounds.Width();
    if (height > bounds.Height()) height = bounds.Height();
    std::int32_t left = rect->left, top = rect->top;
    if (left + width > bounds.right) left = bounds.right - width;
    if (top + height > bounds.bottom) top = bounds.bottom - height;
    if (left < bounds.left) left = bounds.left;
    if (top < bounds.top) top = bounds.top;
    *rect = {left, top, left + width, top + height};
    return !(*rect == before);
}

bool PlaceSavedWindow(sys::WindowHandle window, Handle placement, std::uint32_t, bool keepOnScreen) {
    if (!sys::IsWindow(window) || placement == kNoHandle ||
        GetHandleSize(placement) < static_cast<std::int32_t>(sizeof(WindowPlacementRecord)))
        return false;
    const WindowPlacementRecord r = *DerefHandleAs<WindowPlacementRecord>(placement);
    // The frame around the client area stays as the window has it.
    const sys::Rect frame = sys::GetWindowRect(window);
    const sys::Rect client = sys::GetClientRect(window);
    const std::int32_t extraWidth = frame.Width() - client.Width();
    const std::int32_t extraHeight = frame.Height() - client.Height();
    sys::Rect wanted{r.left, r.top, r.left + (r.width > 0 ? r.width : client.Width()) + extraWidth,
                     r.top + (r.height > 0 ? r.height : client.Height()) + extraHeight};
    const sys::WindowHandle parent = (sys::GetWindowStyle(window) & sys::kStyleChild) ? sys::GetParentWindow(window) : 0;
    if (keepOnScreen) {
        sys::Rect bounds = GetWorkArea();
        if (parent) {
            const sys::Rect c = sys::GetClientRect(parent);
            const sys::Point origin = sys::ClientToScreen(parent, {0, 0});
            bounds = sys::OffsetRect(c, origin.x, origin.y);
        }
        KeepRectInside(&wanted, bounds);
    }
    sys::Point at{wanted.left, wanted.top};
    if (parent) at = sys::ScreenToClient(parent, at);
    return sys::MoveWindow(window, at.x, at.y, wanted.Width(), wanted.Height(), true);
}

void RecordWindowPlacement(sys::WindowHandle window, Handle placement) {
    if (!sys::IsWindow(window) || placement == kNoHandle ||
        GetHandleSize(placement) < static_cast<std::int32_t>(sizeof(WindowPlacementRecord)))
        return;
    auto* r = DerefHandleAs<WindowPlacementRecord>(placement);
    const sys::Rect frame = sys::GetWindowRect(window);
    const sys::Rect client = sys::GetClientRect(window);
    r->left = Clamp16(frame.left);
    r->top = Clamp16(frame.top);
    r->width = Clamp16(client.Width());
    r->height = Clamp16(client.Height());
    r->state = kPlacementSavedState;
}

bool SaveWindowPlacement(Handle placement) {
    auto it = gSources.find(placement);
    if (it == gSources.end() || GetHandleSize(placement) < static_cast<std::int32_t>(sizeof(WindowPlacementRecord)))
        return false;
    const WindowPlacementRecord r = *DerefHandleAs<WindowPlacementRecord>(placement);
    if (!it->second.settingName.empty()) {
        const std::string text = "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" +
                                 std::to_string(r.left + r.width) + "," + std::to_string(r.top + r.height) + ") " +
                                 std::to_string(r.flags);
        return SettingsWrite(0, SettingName(), SettingName(it->second.settingName.c_str()), text.c_str(),
                             static_cast<std::uint32_t>(text.size() + 1), sys::kSettingString) == 0;
    }
    const std::int16_t id = it->second.resourceId;
    return InPlacementFile([&] {
        Handle resource = LoadResourceFromCurrentFile(kPlacementType, id);
        if (resource == kNoHandle) {
            if (CopyBytesToNewHandle(&r, &resource, sizeof r) != 0) return false;
            AddResource(resource, kPlacementType, id, nullptr);
            if (GetResourceError() != kResourceOk) {
                FreeHandle(resource);
                return false;
            }
        } else {
            if (GetHandleSize(resource) != static_cast<std::int32_t>(sizeof r) && !ResizeHandle(resource, sizeof r))
                return false;
            std::memcpy(DerefHandle(resource), &r, sizeof r);
            MarkResourceChanged(resource);
        }
        WriteResourceData(resource);
        return GetResourceError() == kResourceOk;
    });
}

void DisposeWindowPlacement(Handle placement) {
    gSources.erase(placement);
    FreeHandle(placement);
}
