// Cursor and icon resources as modules and resource files hold them. The
// first byte chooses: a cursor image (hot spot, then a bitmap with its mask),
// an icon image (a bitmap with its mask), or an icon group and its image
// (a length byte, the group, then the image every entry of the group names).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
#include <algorithm>

#include "fuzz_support.h"
#include "platform/control_resources.h"
#include "system/controls/image_list.h"
#include "system/draw/draw.h"
#include "system/window/cursor.h"

namespace {

sys::DeviceContext Canvas() {
    static sys::DeviceContext dc = [] {
        sys::DeviceContext d = sys::NewMemoryContext(0);
        sys::BitmapInfoHeader h;
        h.width = 64;
        h.height = 64;
        h.bitCount = 32;
        std::uint8_t* bits = nullptr;
        sys::SelectDrawingObject(d, sys::NewDibSection(h, nullptr, sys::kDibRgbColors, nullptr, &bits));
        return d;
    }();
    return dc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::OverlayResources overlay;
    if (size < 1 || size > (1u << 18)) return 0;
    const std::uint8_t selector = data[0];
    const std::uint8_t* body = data + 1;
    const std::size_t length = size - 1;
    switch (selector % 3) {
        case 0: {
            const sys::CursorHandle cursor = sys::CreateCursorFromResource(body, length);
            if (cursor) {
                const sys::CursorImage* image = sys::GetCursorImage(cursor);
                if (!image || image->pixels.size() != std::size_t(image->width) * std::size_t(image->height))
                    __builtin_trap();
                const sys::CursorHandle previous = sys::SetCursorShape(cursor);
                sys::SetCursorShape(previous);
                sys::DestroyCursorShape(cursor);
            }
            break;
        }
        case 1: {
            const sys::IconHandle icon = sys::NewIconFromResource(body, length);
            if (icon) {
                sys::DrawIconHandle(Canvas(), icon, 8, 8);
                std::int32_t w = 0, h = 0;
                sys::GetIconSize(icon, &w, &h);
                if (const sys::ImageListHandle list = sys::NewImageList(w, h, sys::kImageListMask)) {
                    sys::AddIconToImageList(list, icon);
                    sys::DrawImageListImage(list, 0, Canvas(), 0, 0, sys::kImageDrawTransparent);
                    sys::DestroyImageList(list);
                }
                sys::DestroyIcon(icon);
            }
            break;
        }
        default: {
            if (length < 1) return 0;
            const std::size_t groupLength = std::min<std::size_t>(body[0], length - 1);
            const std::uint8_t* group = body + 1;
            const std::uint8_t* image = group + groupLength;
            const std::size_t imageLength = length - 1 - groupLength;
            constexpr std::int16_t kGroup = 30001, kFirstImage = 30100;
            // The entries name images of fixed ids (an image id only picks a
            // resource), so that the images of earlier inputs are never found.
            std::vector<std::uint8_t> groupBytes(group, group + groupLength);
            for (std::size_t at = 6 + 12, n = 0; at + 2 <= groupBytes.size(); at += 14, ++n) {
                const auto id = static_cast<std::uint16_t>(kFirstImage + std::min<std::size_t>(n, 3));
                std::memcpy(groupBytes.data() + at, &id, 2);
            }
            overlay.Set(14, kGroup, groupBytes.data(), groupBytes.size());
            for (std::int16_t n = 0; n < 4; ++n) overlay.Set(3, static_cast<std::int16_t>(kFirstImage + n), image, imageLength);
            if (const sys::ImageListHandle list = LoadIconImageList(kGroup)) {
                DrawImageListImage(Canvas(), ShortRect{0, 0, 20, 20}, list);
                DestroyImageList(list);
            }
            const sys::IconHandle icon = LoadIconFromResource(kGroup);
            if (icon) sys::DestroyIcon(icon);
            break;
        }
    }
    return 0;
}
