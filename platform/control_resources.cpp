#include "platform/control_resources.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "platform/graphics_device.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/controls/scroll_bars.h"
#include "system/window/messages.h"

namespace {

constexpr FourCharCode kBitmapType = 2;
constexpr FourCharCode kIconType = 3;
constexpr FourCharCode kDialogType = 5;
constexpr FourCharCode kIconGroupType = 14;

// One entry of an icon group resource (a 6-byte header, then 14-byte entries).
#pragma pack(push, 1)
struct IconGroupEntry {
    std::uint8_t width, height, colorCount, reserved;
    std::uint16_t planes, bitCount;
    std::uint32_t bytes;
    std::uint16_t id;
};
#pragma pack(pop)
static_assert(sizeof(IconGroupEntry) == 14);

std::vector<IconGroupEntry> GroupEntries(Handle group) {
    std::vector<IconGroupEntry> entries;
    std::int32_t size = GetHandleSize(group);
    if (size < 6) return entries;
    const auto* data = DerefHandleAs<const std::uint8_t>(group);
    std::uint16_t count;
    std::memcpy(&count, data + 4, 2);
    for (std::uint16_t i = 0; i < count && 6 + (i + 1) * 14 <= size; ++i) {
        IconGroupEntry e;
        std::memcpy(&e, data + 6 + i * 14, sizeof e);
        entries.push_back(e);
    }
    return entries;
}

sys::IconHandle IconFromEntry(const IconGroupEntry& entry) {
    Handle icon = LoadResourceByType(kIconType, static_cast<std::int16_t>(entry.id));
    if (icon == kNoHandle) return 0;
    sys::IconHandle made = sys::NewIconFromResource(DerefHandleAs<const std::uint8_t>(icon),
                                                    static_cast<std::size_t>(GetHandleSize(icon)));
    ReleaseResourceHandle(icon);
    return made;
}

// Planes × bits per pixel; a group entry that leaves them 0 takes them from
// the image's own header.
// Wide enough for any product of the two 16-bit fields a file gives.
std::int64_t Depth(const IconGroupEntry& e) {
    std::int64_t planes = e.planes, bits = e.bitCount;
    if (bits == 0) {
        Handle icon = LoadResourceByType(kIconType, static_cast<std::int16_t>(e.id));
        if (GetHandleSize(icon) >= 16) {
            std::uint16_t headerPlanes, headerBits;
            std::memcpy(&headerPlanes, DerefHandleAs<std::uint8_t>(icon) + 12, 2);
            std::memcpy(&headerBits, DerefHandleAs<std::uint8_t>(icon) + 14, 2);
            planes = headerPlanes;
            bits = headerBits;
        }
        if (icon) ReleaseResourceHandle(icon);
    }
    return std::max<std::int64_t>(planes, 1) * bits;
}

}  // namespace

sys::DrawObject LoadBitmapFromResource(std::int16_t id) {
    Handle resource = LoadResourceByType(kBitmapType, id);
    if (resource == kNoHandle) return 0;
    const auto* data = DerefHandleAs<const std::uint8_t>(resource);
    std::size_t size = static_cast<std::size_t>(GetHandleSize(resource));
    sys::DibDescription dib;
    std::size_t consumed = 0;
    sys::DrawObject bitmap = 0;
    if (sys::ReadDibDescription(data, size, dib, &consumed)) {
        sys::DeviceContext screen = sys::NewScreenInformationContext();
        bitmap = sys::NewBitmapFromDib(screen, dib, data + consumed, size - consumed, 0);
        sys::DeleteContext(screen);
    }
    ReleaseResourceHandle(resource);
    return bitmap;
}

Handle LoadIconGroupImage(std::int16_t id) {
    Handle group = LoadResourceByType(kIconGroupType, id);
    if (group == kNoHandle) return kNoHandle;
    std::vector<IconGroupEntry> entries = GroupEntries(group);
    ReleaseResourceHandle(group);
    if (entries.empty()) return kNoHandle;
    return LoadResourceByType(kIconType, static_cast<std::int16_t>(entries.front().id));
}

sys::IconHandle LoadIconFromResource(std::int16_t id) {
    Handle group = LoadResourceByType(kIconGroupType, id);
    sys::IconHandle icon = 0;
    if (group != kNoHandle) {
        std::vector<IconGroupEntry> entries = GroupEntries(group);
        ReleaseResourceHandle(group);
        // The size nearest the default icon size (32 x 32); of that size the
        // most colours the screen shows, else the fewest.
        const int screenDepth = GetScreenDepth();
        auto distance = [](const IconGroupEntry& e) { return std::abs((e.width ? e.width : 256) - 32); };
        auto better = [&](const IconGroupEntry& a, const IconGroupEntry& b) {  // a before b
            if (distance(a) != distance(b)) return distance(a) < distance(b);
            const std::int64_t da = Depth(a), db = Depth(b);
            const bool fitsA = da <= screenDepth, fitsB = db <= screenDepth;
            if (fitsA != fitsB) return fitsA;
            return fitsA ? da > db : da < db;
        };
        const IconGroupEntry* best = nullptr;
        for (const IconGroupEntry& e : entries)
            if (!best || better(e, *best)) best = &e;
        if (best) icon = IconFromEntry(*best);
    }
    return icon ? icon : sys::LoadStandardIcon(static_cast<std::uint16_t>(id));
}

sys::IconHandle LoadIconOfType(FourCharCode type, std::int16_t id) {
    Handle image = LoadResourceByType(type, id);
    if (image == kNoHandle) return 0;
    const sys::IconHandle made = sys::NewIconFromResource(DerefHandleAs<const std::uint8_t>(image),
                                                          static_cast<std::size_t>(GetHandleSize(image)));
    ReleaseResourceHandle(image);
    return made;
}

sys::ImageListHandle LoadIconImageList(std::int16_t id) {
    Handle group = LoadResourceByType(kIconGroupType, id);
    if (group == kNoHandle) return 0;
    std::vector<IconGroupEntry> entries = GroupEntries(group);
    ReleaseResourceHandle(group);
    const int screenDepth = GetScreenDepth();
    const IconGroupEntry* chosen = nullptr;
    for (const IconGroupEntry& e : entries)
        if (Depth(e) <= screenDepth && (!chosen || Depth(e) > Depth(*chosen))) chosen = &e;
    if (!chosen) return 0;
    const IconGroupEntry* mono = nullptr;
    if (Depth(*chosen) != 1)
        for (const IconGroupEntry& e : entries)
            if (Depth(e) == 1 && e.width == chosen->width && e.height == chosen->height) mono = &e;
    std::int32_t width = chosen->width ? chosen->width : 256, height = chosen->height ? chosen->height : 256;
    sys::ImageListHandle list = sys::NewImageList(width, height, sys::kImageListMask);
    if (!list) return 0;
    for (const IconGroupEntry* e : {chosen, mono}) {
        if (!e) continue;
        sys::IconHandle icon = IconFromEntry(*e);
        if (icon) {
            sys::AddIconToImageList(list, icon);
            sys::DestroyIcon(icon);
        }
    }
    if (sys::GetImageCount(list) == 0) {
        sys::DestroyImageList(list);
        return 0;
    }
    return list;
}

void DestroyImageList(sys::ImageListHandle list) { sys::DestroyImageList(list); }

void DrawImageListImage(sys::DeviceContext dc, const ShortRect& rect, sys::ImageListHandle list) {
    std::int32_t width = 0, height = 0;
    const std::int32_t wantW = rect.right - rect.left, wantH = rect.bottom - rect.top;
    if (!sys::GetImageSize(list, &width, &height) || wantW <= 0 || wantH <= 0) return;
    if (width == wantW && height == wantH) {
        sys::DrawImageListImage(list, 0, dc, rect.left, rect.top, sys::kImageDrawNormal);
        return;
    }
    // The image is drawn at its own size over what the rectangle holds, and
    // the result stretched into the rectangle.
    sys::DeviceContext mem = sys::NewMemoryContext(dc);
    sys::DrawObject bitmap = mem ? sys::NewCompatibleBitmap(dc, width, height) : 0;
    if (!bitmap) {
        if (mem) sys::DeleteContext(mem);
        return;
    }
    sys::DrawObject old = sys::SelectDrawingObject(mem, bitmap);
    sys::StretchBlock(mem, 0, 0, width, height, dc, rect.left, rect.top, wantW, wantH, sys::kRopSourceCopy);
    sys::DrawImageListImage(list, 0, mem, 0, 0, sys::kImageDrawNormal);
    sys::StretchBlock(dc, rect.left, rect.top, wantW, wantH, mem, 0, 0, width, height, sys::kRopSourceCopy);
    sys::SelectDrawingObject(mem, old);
    sys::DeleteDrawingObject(bitmap);
    sys::DeleteContext(mem);
}

void* LoadDialogTemplate(std::int16_t id) {
    Handle resource = LoadResourceByType(kDialogType, id);
    if (resource == kNoHandle) return nullptr;
    std::int32_t size = GetHandleSize(resource);
    void* copy = AllocatePointer(size);
    if (copy) std::memcpy(copy, DerefHandle(resource), static_cast<std::size_t>(size));
    ReleaseResourceHandle(resource);
    return copy;
}

void GetDialogItemInfo(sys::WindowHandle dialog, std::int16_t item, std::uint32_t* style, sys::WindowHandle* window,
                       ShortRect* rect) {
    if (style) *style = static_cast<std::uint32_t>(sys::GetWindowLongValue(dialog, sys::kLongStyle));
    sys::WindowHandle control = sys::GetDialogItem(dialog, static_cast<std::uint16_t>(item));
    if (window) *window = control;
    if (rect) {
        sys::Rect r = sys::GetWindowRect(control);
        sys::Point topLeft = sys::ScreenToClient(dialog, {r.left, r.top});
        sys::Point bottomRight = sys::ScreenToClient(dialog, {r.right, r.bottom});
        *rect = ShortRect{static_cast<std::int16_t>(topLeft.x), static_cast<std::int16_t>(topLeft.y),
                          static_cast<std::int16_t>(bottomRight.x), static_cast<std::int16_t>(bottomRight.y)};
    }
}

void SetControlHilite(sys::WindowHandle control, std::int16_t value) {
    sys::EnableWindow(control, !(value == 254 || value == 255));
}

std::int32_t AccessScrollBarRange(sys::WindowHandle scrollBar, std::int32_t value, std::int16_t operation) {
    sys::ScrollInfo info;
    info.mask = sys::kScrollInfoRange;
    if (!sys::GetWindowScrollInfo(scrollBar, sys::kScrollBarControlItself, &info)) return 0;
    switch (operation) {
        case 0: return info.min;
        case 1: return info.max;
        case 2:
        case 3: {
            std::int32_t old = operation == 2 ? info.min : info.max;
            (operation == 2 ? info.min : info.max) = value;
            info.mask = sys::kScrollInfoRange;
            sys::SetWindowScrollInfo(scrollBar, sys::kScrollBarControlItself, info, true);
            return old;
        }
        default: return 0;
    }
}

std::int32_t GetControlValue(sys::WindowHandle control) {
    std::string kind = sys::GetWindowClassName(control);
    if (strcasecmp(kind.c_str(), "ScrollBar") == 0)
        return sys::GetWindowScrollPosition(control, sys::kScrollBarControlItself);
    if (strcasecmp(kind.c_str(), "Button") == 0)
        return static_cast<std::int32_t>(sys::SendWindowMessage(control, sys::kButtonGetCheck));
    return 0;
}

void SetControlValue(sys::WindowHandle control, std::int32_t value) {
    std::string kind = sys::GetWindowClassName(control);
    if (strcasecmp(kind.c_str(), "ScrollBar") == 0)
        sys::SetWindowScrollPosition(control, sys::kScrollBarControlItself, value, true);
    else if (strcasecmp(kind.c_str(), "Button") == 0)
        sys::SendWindowMessage(control, sys::kButtonSetCheck, static_cast<sys::WParam>(value));
}

void SelectDialogItemText(sys::WindowHandle dialog, std::int16_t item, std::int32_t start, std::int32_t end) {
    sys::WindowHandle control = sys::GetDialogItem(dialog, static_cast<std::uint16_t>(item));
    if (!control) return;
    std::string kind = sys::GetWindowClassName(control);
    bool edit = strcasecmp(kind.c_str(), "EDIT") == 0 || strcasecmp(kind.c_str(), "FILTEREDIT") == 0;
    bool combo = strcasecmp(kind.c_str(), "COMBOBOX") == 0;
    if (!edit && !combo) return;
    if (combo) {
        std::vector<sys::WindowHandle> children = sys::GetChildWindows(control);
        if (children.empty() || sys::GetFocusWindow() != children.front()) sys::SetFocusWindow(control);
    } else {
        sys::SetFocusWindow(control);
    }
    std::uint32_t message = edit ? sys::kEditSetSel : sys::kComboSetEditSel;
    sys::WParam wParam = edit ? static_cast<sys::WParam>(start) : 0;
    sys::LParam lParam = edit ? static_cast<sys::LParam>(end)
                              : static_cast<sys::LParam>((static_cast<std::uint32_t>(end) << 16) |
                                                         (static_cast<std::uint32_t>(start) & 0xFFFF));
    if (sys::IsWindowVisible(control)) sys::SendWindowMessage(control, message, wParam, lParam);
    else sys::PostWindowMessage(control, message, wParam, lParam);
}
